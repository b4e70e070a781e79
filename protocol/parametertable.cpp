// SPDX-License-Identifier: GPL-3.0-or-later
#include "parametertable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace Protocol {

namespace {

// Holds the table of controller parameters and the conversions between box values and wire values
// that rest on it. Two helpers build the rows at compile time, numberedByOrder gives each its
// report position, and static assertions check the row count and the purposes. The finished table
// is constant and is read through parameterTable and findParameter. Wire limits are not stored:
// they come from toWireValue, which applies a row's scale and saturates, so changing a row's range
// or scale moves its limits too.
struct Names
{
    const char *wire;
    const char *box;
    const char *spoken;
};

constexpr Parameter integerParameter(Names names, HelpText help, qint32 scale, int minimum,
                                     int maximum)
{
    // The values follow the order of Parameter's members, so a member added or moved there must be
    // matched here and in decimalParameter. The 0 holds the place of reportPosition until
    // numberedByOrder sets it.
    return {names.wire,       names.box,       names.spoken,    0,   scale,
            BoxKind::Integer, double(minimum), double(maximum), help};
}

// Decimal rows share one scale and one range, 0 to 99.99, so their largest wire value is 99990.
constexpr Parameter decimalParameter(Names names, HelpText help)
{
    return {names.wire,       names.box, names.spoken, 0,   DecimalBoxScale,
            BoxKind::Decimal, 0.0,       99.99,        help};
}

// Shared by the rows of one kind; in the "ParameterHelp" context, as the purposes.
constexpr const char *proportionalHint = QT_TRANSLATE_NOOP(
    "ParameterHelp",
    "Tuning: raise P until the axis starts to oscillate, then back it off a little.");
constexpr const char *integralHint =
    QT_TRANSLATE_NOOP("ParameterHelp", "Tuning: I corrects slow drift away from the held angle; "
                                       "too much makes the camera sway slowly.");
constexpr const char *derivativeHint = QT_TRANSLATE_NOOP(
    "ParameterHelp", "Tuning: D damps oscillation; too much makes the motor buzz or vibrate.");
constexpr const char *powerHint =
    QT_TRANSLATE_NOOP("ParameterHelp", "Tuning: use the least power that holds the camera steady; "
                                       "too much heats the motors.");
constexpr const char *rcHint = QT_TRANSLATE_NOOP(
    "ParameterHelp", "Tuning: min and max set how far the stick can turn the camera; "
                     "a narrower range gives finer control.");
constexpr const char *angleHint = QT_TRANSLATE_NOOP(
    "ParameterHelp", "Tuning: use it to level a camera that sits slightly tilted on its mount.");
constexpr const char *weightHint = QT_TRANSLATE_NOOP(
    "ParameterHelp",
    "Tuning: higher values ride out a vehicle's accelerations better but correct drift "
    "more slowly; lower values correct drift sooner but let accelerations tilt the camera.");

// In report order: a row's place is its report position. Each row: the names, then what it does
// (one sentence, the unit of its range, a tuning hint or nullptr), then its scale and range.
constexpr Parameter rows[] = {
    integerParameter(
        {"gyroPitchKp", "PitchPspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch P")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "How strongly the pitch motor pushes the camera back when it tips away from the "
             "pitch angle it holds (proportional gain)."),
         Unit::None, proportionalHint},
        1000, 0, 99),
    decimalParameter(
        {"gyroPitchKi", "PitchIdoubleSpinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch I")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "Corrects a pitch error that lasts, such as a camera that slowly droops (integral "
             "gain)."),
         Unit::None, integralHint}),
    integerParameter(
        {"gyroPitchKd", "PitchDspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch D")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "Brakes the pitch motor as the camera moves, so that it does not overshoot "
             "(derivative gain)."),
         Unit::None, derivativeHint},
        1000, 0, 99),
    integerParameter(
        {"gyroRollKp", "RollPspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll P")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "How strongly the roll motor pushes the camera back when it tips away from the roll "
             "angle it holds (proportional gain)."),
         Unit::None, proportionalHint},
        1000, 0, 99),
    decimalParameter(
        {"gyroRollKi", "RollIdoubleSpinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll I")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "Corrects a roll error that lasts, such as a horizon that slowly tilts (integral "
             "gain)."),
         Unit::None, integralHint}),
    integerParameter(
        {"gyroRollKd", "RollDspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll D")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "Brakes the roll motor as the camera moves, so that it does not overshoot "
             "(derivative gain)."),
         Unit::None, derivativeHint},
        1000, 0, 99),
    integerParameter(
        {"maxPWMmotorPitch", "PitchPOWERspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch power")},
        {QT_TRANSLATE_NOOP("ParameterHelp", "The most power the controller gives the pitch motor."),
         Unit::PowerSteps, powerHint},
        1, 0, 255),
    integerParameter(
        {"maxPWMmotorRoll", "RollPOWERspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll power")},
        {QT_TRANSLATE_NOOP("ParameterHelp", "The most power the controller gives the roll motor."),
         Unit::PowerSteps, powerHint},
        1, 0, 255),
    integerParameter(
        {"minRCPitch", "PitchrcminspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch RC min")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "The pitch angle the camera turns to when the pitch RC input is at its lowest."),
         Unit::Degrees, rcHint},
        1, -100, 100),
    integerParameter(
        {"maxRCPitch", "PitchrcmaxspinBox", QT_TRANSLATE_NOOP("MainWindow", "Pitch RC max")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "The pitch angle the camera turns to when the pitch RC input is at its highest."),
         Unit::Degrees, rcHint},
        1, -100, 100),
    integerParameter(
        {"minRCRoll", "RollrcminspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll RC min")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "The roll angle the camera turns to when the roll RC input is at its lowest."),
         Unit::Degrees, rcHint},
        1, -100, 100),
    integerParameter(
        {"maxRCRoll", "RollrcmaxspinBox", QT_TRANSLATE_NOOP("MainWindow", "Roll RC max")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "The roll angle the camera turns to when the roll RC input is at its highest."),
         Unit::Degrees, rcHint},
        1, -100, 100),
    integerParameter(
        {"angleOffsetRoll", "RolloffsetspinBox",
         QT_TRANSLATE_NOOP("MainWindow", "Roll custom angle")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "The roll angle the controller holds instead of level; 0 holds the horizon level."),
         Unit::Degrees, angleHint},
        100, -80, 80),
    integerParameter(
        {"angleOffsetPitch", "PitchoffsetspinBox",
         QT_TRANSLATE_NOOP("MainWindow", "Pitch custom angle")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "The pitch angle the controller holds instead of level; 0 points the camera "
             "straight ahead."),
         Unit::Degrees, angleHint},
        100, -80, 80),
    integerParameter(
        {"accTimeConstant", "accspinBox", QT_TRANSLATE_NOOP("MainWindow", "Gyroscope weight")},
        {QT_TRANSLATE_NOOP(
             "ParameterHelp",
             "How long the controller trusts the gyroscope before the accelerometer pulls the "
             "angle back to the true horizon; higher values trust the gyroscope longer."),
         Unit::None, weightHint},
        1, 0, 50),
};

// `rows` takes its size from its initialisers. Without this check a sixteenth row would compile
// and be silently left out, as numberedByOrder copies just ParameterCount rows.
static_assert(std::size(rows) == ParameterCount, "ParameterCount counts the rows of the table");

constexpr bool everyRowSaysWhatItDoes()
{
    for (const Parameter &row : rows) {
        // The null test comes first, as the second test reads the text's first character; an empty
        // purpose counts as missing.
        if (!row.help.purpose || !row.help.purpose[0])
            return false;
    }
    return true;
}

static_assert(everyRowSaysWhatItDoes(), "every parameter's help has its purpose");

// Derives each position from the row order, so the two cannot disagree: gyroRollKp, the fourth
// row, gets 3. Moving a row therefore changes which element of WireValues belongs to it.
constexpr std::array<Parameter, ParameterCount> numberedByOrder()
{
    std::array<Parameter, ParameterCount> numbered{};
    for (int position = 0; position < ParameterCount; ++position) {
        numbered[position] = rows[position];
        numbered[position].reportPosition = position;
    }
    return numbered;
}

// Built at compile time, so it is ready before any code runs, and pointers and references to its
// rows stay valid for the whole program.
constexpr std::array<Parameter, ParameterCount> table = numberedByOrder();

// Rounds to the nearest whole number, halves away from zero (2.5 gives 3, -2.5 gives -3), and
// stops at the type's limits: 3000000000 gives 2147483647.
qint32 saturateToInt32(double value)
{
    // This must come before the clamp, which lets NaN through to llround, where the result is
    // unspecified. Infinities also give 0 here, not the nearest limit.
    if (!std::isfinite(value))
        return 0;
    // A double holds both limits exactly, so a clamped value still fits the cast below.
    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::llround(std::clamp(value, lowest, highest)));
}

} // namespace

// The trailing space separates the name from the number that setParameterLine appends: "vmp
// gyroRollKp " and 50000 make "vmp gyroRollKp 50000 \n".
QByteArray Parameter::setParameterPrefix() const
{
    return QByteArrayLiteral("vmp ") + wireName + ' ';
}

// Goes through the same conversion as a value being sent: a custom angle's -80 with scale 100
// gives -8000.
qint32 Parameter::wireMinimum() const
{
    return toWireValue(*this, boxMinimum);
}

// For gyroRollKp 99 gives 99000; for gyroRollKi 99.99 gives 99990, where rounding absorbs any
// error in the product.
qint32 Parameter::wireMaximum() const
{
    return toWireValue(*this, boxMaximum);
}

// Takes a double so that a number too large for qint32 can be tested before it is narrowed. Both
// ends are included, and NaN fails both comparisons. A fraction within the range passes, so this
// does not show that a value is whole.
bool Parameter::inWireRange(double wireValue) const
{
    return wireValue >= wireMinimum() && wireValue <= wireMaximum();
}

// With two decimals and scale 1000 this is 1000 / 100 = 10; an integer gain gives 1000 / 1 = 1000.
// The division is whole, so a scale must be a multiple of the power of ten. lround guards against
// a pow result just below it.
qint32 Parameter::wireStep() const
{
    return scale / qint32(std::lround(std::pow(10.0, boxDecimals())));
}

// Scales 1, 100 and 1000 give 0, 2 and 3. The result is exact only for powers of ten, and the
// scale must be positive.
int Parameter::scaleDecimals() const
{
    return int(std::lround(std::log10(double(scale))));
}

const std::array<Parameter, ParameterCount> &parameterTable()
{
    return table;
}

// Compares whole names with case, so "gyrorollkp" finds nothing. An unknown name gives nullptr,
// which the caller has to check for; a found row belongs to the table and must not be deleted.
const Parameter *findParameter(QAnyStringView wireName)
{
    for (const Parameter &parameter : table) {
        if (QAnyStringView::compare(wireName, QLatin1StringView(parameter.wireName)) == 0)
            return &parameter;
    }
    return nullptr;
}

qint32 toWireValue(const Parameter &parameter, int boxValue)
{
    // The cast selects the double overload; without it this function would call itself without
    // end.
    return toWireValue(parameter, double(boxValue));
}

qint32 toWireValue(const Parameter &parameter, double boxValue)
{
    // Rounded, not truncated: 2.01 is stored as 2.0099999... and must still go out as 2010.
    if (parameter.isDecimal())
        return saturateToInt32(boxValue * parameter.scale);
    // The fraction goes before scaling, as an integer box cannot hold it: 5.9 with scale 1000
    // gives 5000, not 5900.
    return saturateToInt32(std::trunc(boxValue) * parameter.scale);
}

// Undoes toWireValue only for values on the box's grid. A wire value of 5900 for an integer gain
// gives 5, which would go back out as 5000; exactBoxValue keeps the 5.9.
double toBoxValue(const Parameter &parameter, double wireValue)
{
    if (parameter.isDecimal())
        return wireValue / parameter.scale;
    return std::trunc(wireValue / parameter.scale);
}

double shownBoxValue(const Parameter &parameter, double boxValue)
{
    // The factor 100 matches the two decimals of boxDecimals: 2.016 becomes 2.02, while an integer
    // parameter's 5.9 becomes 5.
    const double rounded =
        parameter.isDecimal() ? std::round(boxValue * 100.0) / 100.0 : std::trunc(boxValue);
    // Clamping comes last because rounding can leave the range: 99.996 rounds to 100 and is then
    // held at 99.99.
    return std::clamp(rounded, parameter.boxMinimum, parameter.boxMaximum);
}

} // namespace Protocol
