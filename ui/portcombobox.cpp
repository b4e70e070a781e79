// SPDX-License-Identifier: GPL-3.0-or-later
#include "portcombobox.h"

#include "portidentity.h"
#include "portitemdelegate.h"
#include "portlist.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyle>
#include <QStylePainter>

#include <algorithm>

PortComboBox::PortComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new PortItemDelegate(this));
    connect(this, &QComboBox::currentIndexChanged, this, &PortComboBox::showChosenPortDetails);
}

void PortComboBox::setPortSource(const std::function<QList<PortDescription>()> &describePorts)
{
    portSource = describePorts;
}

void PortComboBox::setNewestReadBackPort(const std::function<QString()> &newestReadBackPort)
{
    newestReadBack = newestReadBackPort;
}

QList<PortDescription> PortComboBox::listedPorts() const
{
    return portSource ? portSource() : QList<PortDescription>();
}

void PortComboBox::showPopup()
{
    // Opened by mouse or by any key the style knows: the list is read again first.
    if (portSource)
        offerPorts(portSource());
    QComboBox::showPopup();
}

void PortComboBox::offerPorts(const QList<PortDescription> &ports)
{
    const QString chosen = currentText();
    const bool userChose = !chosen.isEmpty() && chosen != automaticChoice;
    {
        const QSignalBlocker blocker(this);
        fill(ports);
        const int kept = userChose ? findText(chosen) : -1;
        setCurrentIndex(kept >= 0 ? kept : likelyPortIndex(ports, newestReadBack));
        if (kept < 0)
            automaticChoice = currentText();
    }
    showChosenPortDetails();
}

void PortComboBox::fill(const QList<PortDescription> &ports)
{
    clear();
    for (PortDescription port : ports) {
        const qsizetype nul = port.name.indexOf(QChar(u'\0'));
        if (nul >= 0)
            port.name.truncate(nul);
        addItem(port.name);
        const int item = count() - 1;
        setItemData(item, port.summary(), PortItemDelegate::SummaryRole);
        setItemData(item, port.details(), Qt::ToolTipRole);
        setItemData(item, port.summary(), Qt::AccessibleTextRole);
    }
    fitListToNames();
}

void PortComboBox::fitListToNames()
{
    // The box is 80 px wide; its drop-down shows every name whole, and what is known about each
    // port up to a bound (the delegate cuts longer lines), so a driver's long text cannot make
    // the list run off the screen.
    constexpr int WidestList = 560;
    const QFontMetrics metrics(view()->font());
    int widestName = 0;
    int widestSummary = 0;
    for (int i = 0; i < count(); ++i) {
        widestName = std::max(widestName, metrics.horizontalAdvance(itemText(i)));
        widestSummary = std::max(
            widestSummary,
            metrics.horizontalAdvance(itemData(i, PortItemDelegate::SummaryRole).toString()));
    }
    const int margins =
        2 * view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    view()->setMinimumWidth(std::max(widestName, std::min(widestSummary, WidestList)) + margins);
}

void PortComboBox::showChosenPortDetails()
{
    const QVariant details = currentData(Qt::ToolTipRole);
    setToolTip(details.isValid() ? details.toString() : currentText());
}

QString PortComboBox::shownText(int width) const
{
    // The device's short name reads better in 80 px than a path cut to "/de…s/0"; what is still
    // too long is cut in the middle, as "/dev/pts/0" and "/dev/pts/1" must not both end in "…".
    const QString name = currentText().isEmpty() ? QString() : portShortIdentity(currentText());
    return fontMetrics().elidedText(name, Qt::ElideMiddle, width);
}

void PortComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = shownText(field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
