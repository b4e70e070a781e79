#include "portlist.h"

#include <QSerialPortInfo>

QStringList enumeratedPortNames()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names.append(port.portName());
    return names;
}

QStringList portChoices(const QStringList &givenNames, const QStringList &enumeratedNames)
{
    return givenNames + enumeratedNames;
}
