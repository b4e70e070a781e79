// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed 507 x 219 main window with the same kinds and number of widgets as gimbal-config's,
// placed by hand: no form, no layouts, no serial port library, no guard.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(507, 219);
    window.setWindowTitle(QStringLiteral("floor"));
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    QGroupBox *groups[4];
    for (int i = 0; i < 4; ++i) {
        groups[i] = new QGroupBox(QStringLiteral("Group"), central);
        groups[i]->setGeometry(10 + (i % 2) * 250, (i / 2) * 100, 240, 95);
        auto *container = new QWidget(groups[i]);
        container->setGeometry(5, 15, 230, 78);
    }
    for (int i = 0; i < 13; ++i)
        (new QLabel(QStringLiteral("Label"), groups[i % 4]))->move(5, 18 + (i / 4) * 18);
    for (int i = 0; i < 13; ++i)
        (new QSpinBox(groups[i % 4]))->setGeometry(60 + (i / 4) * 45, 20, 44, 22);
    for (int i = 0; i < 2; ++i)
        (new QDoubleSpinBox(groups[0]))->setGeometry(60 + i * 60, 50, 56, 22);
    (new QComboBox(groups[2]))->setGeometry(5, 30, 70, 22);
    for (int i = 0; i < 5; ++i)
        (new QPushButton(QStringLiteral("Button"), groups[2]))
            ->setGeometry(80 + (i % 3) * 50, 30 + (i / 3) * 28, 48, 24);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Not connected !")));
    window.show();
    return app.exec();
}
