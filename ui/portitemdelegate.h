// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

// Draws each entry of the opened port list as its summary ("ttyUSB0 — FT232R USB UART (FTDI,
// 0403:6001, A12345)"), while the closed list keeps showing the bare name.
class PortItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int SummaryRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
