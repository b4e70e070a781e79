// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "portdescription.h"

#include <QComboBox>
#include <QList>

#include <functional>

// The list of serial ports to connect to. Adapters come and go while the tool runs, so it
// lists the ports again each time it opens. Closed, it shows the chosen device's short name
// (portShortIdentity: pts/0, ttyUSB0, COM3), cut in the middle where the box is still too
// narrow (two ports differ mostly at the end), the whole name and what is known about the port
// in its tooltip.
class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortComboBox(QWidget *parent = nullptr);

    // Asked for the ports each time the list opens.
    void setPortSource(const std::function<QList<PortDescription>()> &describePorts);
    // Names the port of the newest read-back, asked only when the choice depends on it.
    void setNewestReadBackPort(const std::function<QString()> &newestReadBackPort);

    // Lists these ports, keeping a port the user chose chosen (else choosing the likely one).
    void offerPorts(const QList<PortDescription> &ports);
    // What the source lists now.
    QList<PortDescription> listedPorts() const;

    // The chosen name as the closed box shows it in `width` pixels.
    QString shownText(int width) const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fill(const QList<PortDescription> &ports);
    void fitListToNames();
    void showChosenPortDetails();

    std::function<QList<PortDescription>()> portSource;
    std::function<QString()> newestReadBack;
    // The port chosen by the box itself, until the user chooses another.
    QString automaticChoice;
};
