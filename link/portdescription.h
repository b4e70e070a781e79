// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the system tells about one serial port without opening it.
struct PortDescription
{
    QString name;
    QString systemLocation;
    QString description;
    QString manufacturer;
    QString serialNumber;
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool hasUsbIds = false;
    // Why this user may not open it, where that is known without opening; else empty.
    QString accessProblem;
    // Offered on the command line rather than enumerated.
    bool given = false;

    bool isUsbAdapter() const { return hasUsbIds; }
    bool mayBeOpened() const { return accessProblem.isEmpty(); }
    // Whether `portName` ("ttyUSB0", "/dev/ttyUSB0", "pts/3") names this port's device.
    bool isNamedBy(const QString &portName) const;
    // "FT232R USB UART (FTDI, 0403:6001, A12345)"; empty when the system knows nothing.
    QString facts() const;
    // "ttyUSB0 — FT232R USB UART (FTDI, 0403:6001, A12345)", marked when it may not be opened.
    QString summary() const;
    // The summary, then why it may not be opened.
    QString details() const;
};

// A device's own text made safe to show on one line: control and direction-formatting
// characters removed, whitespace collapsed, at most `maximumLength` characters.
QString displaySafe(const QString &text, int maximumLength);
