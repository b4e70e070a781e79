// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What each platform's half of the diagnosis gives the shared part.
namespace PortDiagnosis {

// Why the port did not open, as far as this system tells; empty when it tells nothing more than
// its own error text.
QString platformFailureReason(const QString &portName, const QString &systemError);

} // namespace PortDiagnosis
