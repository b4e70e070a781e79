#include "parameterset.h"

#include "parametertable.h"

namespace Protocol {

double ParameterSet::boxValue(const Parameter &parameter) const
{
    return parameter.isDecimal() ? this->*parameter.decimalField : this->*parameter.integerField;
}

void ParameterSet::setBoxValue(const Parameter &parameter, double value)
{
    if (parameter.isDecimal())
        this->*parameter.decimalField = value;
    else
        this->*parameter.integerField = static_cast<qint32>(value);
}

} // namespace Protocol
