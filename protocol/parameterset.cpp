// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterset.h"

#include "parametertable.h"

namespace Protocol {

// Picks a parameter's field by its box kind and returns it as a double.
double ParameterSet::boxValue(const Parameter &parameter) const
{
    return parameter.isDecimal() ? this->*parameter.decimalField : this->*parameter.integerField;
}

} // namespace Protocol
