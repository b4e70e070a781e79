// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowlook.h"

#include "parameterhelp.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QPalette>

using namespace Protocol;

namespace WindowLook {

void paintBackground(QWidget *window)
{
    window->setAutoFillBackground(true);
    QPalette background = window->palette();
    background.setBrush(QPalette::Window, QColor(Qt::lightGray));
    // The grey is fixed, so the texts on it must be too: a dark desktop theme would otherwise
    // put light text on it. Boxes and buttons get light faces for their dark text.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        background.setColor(group, QPalette::WindowText, Qt::black);
        background.setColor(group, QPalette::ButtonText, Qt::black);
        background.setColor(group, QPalette::Text, Qt::black);
        background.setColor(group, QPalette::Base, Qt::white);
        background.setColor(group, QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
    }
    background.setColor(QPalette::Disabled, QPalette::Window, QColor(Qt::lightGray));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        background.setColor(QPalette::Disabled, role, QColor(0x40, 0x40, 0x40));
    background.setColor(QPalette::Disabled, QPalette::Base, QColor(0xE8, 0xE8, 0xE8));
    background.setColor(QPalette::Disabled, QPalette::Button, QColor(0xD8, 0xD8, 0xD8));
    window->setPalette(background);
}

void describeBoxes(const FlashMarks::Boxes &boxes)
{
    for (const Parameter &parameter : parameterTable()) {
        QAbstractSpinBox *box = boxes[parameter.reportPosition];
        // The labels sit in other layouts than their boxes, so a screen reader cannot pair them.
        box->setAccessibleName(QCoreApplication::translate("MainWindow", parameter.spokenName));
        const int decimals = parameter.boxDecimals();
        box->setAccessibleDescription(QCoreApplication::translate("MainWindow", "From %1 to %2. %3")
                                          .arg(QString::number(parameter.boxMinimum, 'f', decimals),
                                               QString::number(parameter.boxMaximum, 'f', decimals),
                                               parameterPurpose(parameter)));
        const QString help = parameterHelp(parameter);
        box->setToolTip(help);
        box->setWhatsThis(help);
    }
}

} // namespace WindowLook
