// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator.h"

#include "parametertable.h"
#include "simulatedworld.h"

#include <QStringList>

#include <numeric>
#include <ostream>

using namespace Protocol;
using Kind = Act::Kind;

namespace {

// RapidCheck's inRange narrows with size; at its nominal size it spans the whole range.
rc::Gen<int> uniform(int from, int to)
{
    // The upper end is left out, as in inRange, so callers add 1 where the last value should be
    // drawn too.
    return rc::gen::resize(rc::kNominalSize, rc::gen::inRange(from, to));
}

rc::Gen<int> pause()
{
    // The first number of each pair is its weight. They add up to 19, so 6 draws in 19 wait until
    // quiet and 3 in 19 do not pause at all.
    return rc::gen::weightedElement<int>(
        {{6, Act::UntilQuiet}, {3, 0}, {2, 100}, {3, 1000}, {3, 3000}, {2, 7000}});
}

// A value the box can take: a bound or a step of its grid.
rc::Gen<int> boxValue(int position)
{
    const Parameter &parameter = parameterTable()[position];
    // The division rounds down. With a minimum of 0, a maximum of 25 and a step of 10 there are 2
    // steps, so the grid gives 0, 10 and 20, and 25 comes only from the branch for the maximum.
    const int steps = (parameter.wireMaximum() - parameter.wireMinimum()) / parameter.wireStep();
    return rc::gen::weightedOneOf<int>(
        {{1, rc::gen::just(int(parameter.wireMinimum()))},
         {1, rc::gen::just(int(parameter.wireMaximum()))},
         {4, rc::gen::map(uniform(0, steps + 1), [&parameter](int step) {
              return int(parameter.wireMinimum() + step * parameter.wireStep());
          })}});
}

// A value a profile may hold: the box's, off its grid, or beyond its range.
rc::Gen<int> profileValue(int position)
{
    const Parameter &parameter = parameterTable()[position];
    const int step = parameter.wireStep();
    // Half a step lands between two grid points: a step of 10 gives 5. A step of 1 has nothing in
    // between, so 1 is added, which leaves the range only when the box value was the maximum.
    const int offStep = step > 1 ? step / 2 : 1;
    // The weights add up to 7: four draws in seven are box values, one is shifted by offStep, and
    // one each lies a full step below the minimum or above the maximum.
    return rc::gen::weightedOneOf<int>(
        {{4, boxValue(position)},
         {1, rc::gen::map(boxValue(position), [offStep](int value) { return value + offStep; })},
         {1, rc::gen::just(int(parameter.wireMinimum() - step))},
         {1, rc::gen::just(int(parameter.wireMaximum() + step))}});
}

rc::Gen<std::pair<int, int>> boxEdit()
{
    // The position has to be drawn first, since the range and step of the value depend on it;
    // hence mapcat and not a pair of independent draws.
    return rc::gen::mapcat(uniform(0, ParameterCount), [](int position) {
        return rc::gen::map(boxValue(position),
                            [position](int value) { return std::pair(position, value); });
    });
}

// The digits of a box value typed one after another: each prefix the box takes is sent.
QList<std::pair<int, int>> typed(int position, int wire)
{
    const Parameter &parameter = parameterTable()[position];
    const QString text = QString::number(toBoxValue(parameter, wire), 'f', parameter.boxDecimals());
    QList<std::pair<int, int>> values;
    // For the text 12.5 the prefixes are 1, 12, 12. and 12.5. The one ending in the point is
    // skipped, and so is a lone minus sign, which is not a number.
    for (qsizetype length = 1; length <= text.size(); ++length) {
        bool ok = false;
        const double box = text.left(length).toDouble(&ok);
        if (!ok || text.at(length - 1) == u'.')
            continue;
        const qint32 value = toWireValue(parameter, box);
        // Prefixes out of range are left out, and so is one that gives the same wire value as the
        // last kept: 5.0 yields a single value, because 5 and 5.0 are equal.
        if (parameter.inWireRange(value) && (values.isEmpty() || values.last().second != value))
            values.append({position, value});
    }
    // No prefix may have been in range; the drawn value then stands in, so that the list is not
    // empty.
    if (values.isEmpty())
        values.append({position, wire});
    return values;
}

// An arrow key held: from a value, a step each repeat, within the box.
QList<std::pair<int, int>> held(int position, int from, int repeats, bool up)
{
    const Parameter &parameter = parameterTable()[position];
    QList<std::pair<int, int>> values;
    qint32 value = from;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        // The clamp keeps a held key at the bound. From 90 with a step of 10 and a maximum of 100,
        // three repeats up give 100, 100, 100: repeats at the bound stay in the list, and the
        // starting value is not in it.
        value = std::clamp<qint32>(value + (up ? 1 : -1) * parameter.wireStep(),
                                   parameter.wireMinimum(), parameter.wireMaximum());
        values.append({position, value});
    }
    return values;
}

Act make(Kind kind, int target, int amount, QList<std::pair<int, int>> values, int pauseMs)
{
    Act act;
    act.kind = kind;
    act.target = target;
    act.amount = amount;
    act.values = std::move(values);
    act.pauseMs = pauseMs;
    return act;
}

rc::Gen<Act> plain(Kind kind)
{
    return rc::gen::map(pause(), [kind](int p) { return make(kind, 0, 0, {}, p); });
}

rc::Gen<QList<std::pair<int, int>>> profile()
{
    // Some values ticked, the others left out of the apply.
    return rc::gen::mapcat(uniform(1, ParameterCount + 1), [](int ticked) {
        // Positions are drawn independently, so one can come up more than once, with different
        // values; the number drawn is that of the entries, not of distinct parameters.
        return rc::gen::map(
            rc::gen::container<std::vector<std::pair<int, int>>>(
                std::size_t(ticked), rc::gen::mapcat(uniform(0, ParameterCount),
                                                     [](int position) {
                                                         return rc::gen::map(
                                                             profileValue(position),
                                                             [position](int value) {
                                                                 return std::pair(position, value);
                                                             });
                                                     })),
            [](const std::vector<std::pair<int, int>> &values) {
                return QList<std::pair<int, int>>(values.begin(), values.end());
            });
    });
}

rc::Gen<Act> withValues(Kind kind, rc::Gen<QList<std::pair<int, int>>> values)
{
    return rc::gen::map(rc::gen::pair(std::move(values), pause()),
                        [kind](const auto &a) { return make(kind, 0, 0, a.first, a.second); });
}

rc::Gen<QList<std::pair<int, int>>> oneEdit()
{
    return rc::gen::map(boxEdit(), [](const std::pair<int, int> &edit) {
        return QList<std::pair<int, int>>{edit};
    });
}

rc::Gen<QList<std::pair<int, int>>> typing()
{
    return rc::gen::map(
        boxEdit(), [](const std::pair<int, int> &edit) { return typed(edit.first, edit.second); });
}

rc::Gen<QList<std::pair<int, int>>> holding()
{
    // The upper end is excluded, so a key is held for 2 to 12 repeats.
    return rc::gen::map(rc::gen::tuple(boxEdit(), uniform(2, 13), rc::gen::arbitrary<bool>()),
                        [](const std::tuple<std::pair<int, int>, int, bool> &a) {
                            const auto &[edit, repeats, up] = a;
                            return held(edit.first, edit.second, repeats, up);
                        });
}

rc::Gen<Act> cli(Kind kind, bool kills)
{
    // Only CliSet carries a value, and just one; CliRead and CliWrite get an empty list.
    const auto values =
        kind == Kind::CliSet ? oneEdit() : rc::gen::just(QList<std::pair<int, int>>{});
    // The target is one of three port indexes. An amount of -1 is the only one drawn when kills
    // are off, so it means a run that is not killed; with kills on it is listed twice among seven.
    return rc::gen::map(rc::gen::tuple(uniform(0, 3), values,
                                       kills ? rc::gen::element(-1, -1, 0, 100, 1000, 3000, 7000)
                                             : rc::gen::just(-1),
                                       pause()),
                        [kind](const auto &a) {
                            return make(kind, std::get<0>(a), std::get<2>(a), std::get<1>(a),
                                        std::get<3>(a));
                        });
}

rc::Gen<Act> userAct(const WorldModel &model)
{
    if (!model.windowRuns) {
        // Between windows: a new one, or a gimbal-cli run where their rates allow them.
        std::vector<rc::Gen<Act>> choices{plain(Kind::OpenWindow), plain(Kind::OpenWindow)};
        // A rate only decides whether a kind is offered here, not how often. With all three above
        // 0, opening a window is 2 of 5 choices; with none, it is the only one.
        for (const Kind kind : {Kind::CliRead, Kind::CliSet, Kind::CliWrite})
            if (model.rates.value(kind) > 0)
                choices.push_back(cli(kind, model.cliKills));
        // The lambda copies the choices, since it runs when a value is drawn, after this function
        // has returned.
        return rc::gen::mapcat(uniform(0, int(choices.size())),
                               [choices](int index) { return choices[size_t(index)]; });
    }
    // The model's connection is not looked at here, so Read or Disconnect can be drawn without
    // one; modelAllows() is what turns them down.
    return rc::gen::weightedOneOf<Act>({{4, rc::gen::map(rc::gen::pair(uniform(0, 3), pause()),
                                                         [](const std::pair<int, int> &a) {
                                                             return make(Kind::Connect, a.first, 0,
                                                                         {}, a.second);
                                                         })},
                                        {1, plain(Kind::Disconnect)},
                                        {4, withValues(Kind::Edit, oneEdit())},
                                        {1, withValues(Kind::Type, typing())},
                                        {1, withValues(Kind::Hold, holding())},
                                        {2, plain(Kind::Undo)},
                                        {1, plain(Kind::Redo)},
                                        {3, plain(Kind::Read)},
                                        {2, plain(Kind::Write)},
                                        {1, plain(Kind::WriteFromEndedConnection)},
                                        {2, plain(Kind::Calibrate)},
                                        {2, withValues(Kind::Apply, profile())},
                                        {1, withValues(Kind::ApplyFromEndedConnection, profile())},
                                        {2, plain(Kind::Save)},
                                        {1, plain(Kind::Revert)}});
}

rc::Gen<int> amounts(Kind kind)
{
    switch (kind) {
    case Kind::AnswerLate:
        return rc::gen::element(20, 500, 2500, 6500);
    case Kind::IgnoreReads:
    case Kind::Garble:
    case Kind::DropAcknowledgements:
    case Kind::IgnoreValueLines:
    case Kind::WrongNumber:
    case Kind::FailFlashWrites:
        // The upper end is excluded, so the amount is 1, 2 or 3.
        return uniform(1, 4);
    case Kind::Split:
        return rc::gen::element(0, 5, 9, 40);
    case Kind::SlowAcknowledgements:
        return rc::gen::element(20, 1000, 5000, 12000);
    case Kind::Jitter:
        return rc::gen::element(0, 50, 500, 3000);
    case Kind::GoSilent:
    case Kind::RestartOnOpen:
    case Kind::BootText:
    case Kind::Echo:
        return rc::gen::element(0, 1);
    default:
        return rc::gen::just(0);
    }
}

// The machine's programs: windows and gimbal-cli runs.
const QList<Kind> ProgramKinds{Kind::KillWindow, Kind::CloseWindow, Kind::CliRead, Kind::CliSet,
                               Kind::CliWrite};

QList<Kind> worldKinds()
{
    QList<Kind> kinds;
    // This leans on the order of the enum: AnswerLate and every kind after it count as the
    // world's. A new kind declared on the wrong side of it would land in the wrong group. The
    // list's order also ties the drawn rates to their kinds in worldModel().
    for (const Kind kind : Act::allKinds())
        if (kind >= Kind::AnswerLate || ProgramKinds.contains(kind))
            kinds.append(kind);
    return kinds;
}

rc::Gen<Act> worldActOf(Kind kind, bool cliKills)
{
    if (kind == Kind::KillWindow || kind == Kind::CloseWindow)
        return plain(kind);
    if (ProgramKinds.contains(kind))
        return cli(kind, cliKills);
    // The target is a board here, 0 or 1, whereas cli() draws a port from 0 to 2.
    return rc::gen::map(rc::gen::tuple(uniform(0, 2), amounts(kind), pause()),
                        [kind](const std::tuple<int, int, int> &a) {
                            return make(kind, std::get<0>(a), std::get<1>(a), {}, std::get<2>(a));
                        });
}

// A misdeed or a program, each as often as its rate says.
rc::Gen<Act> worldAct(const WorldModel &model)
{
    QList<std::pair<int, Kind>> weighted;
    int total = 0;
    for (auto it = model.rates.begin(); it != model.rates.end(); ++it) {
        const bool endsWindow = it.key() == Kind::KillWindow || it.key() == Kind::CloseWindow;
        // Ending a window is left out while none runs, so the total covers only what can happen
        // now.
        if (it.value() <= 0 || (endsWindow && !model.windowRuns))
            continue;
        // Each entry stores the running sum, not its own rate. Rates of 2, 0 and 1 give entries 2
        // and 3: draws 0 and 1 pick the first kind, draw 2 the third.
        total += it.value();
        weighted.append({total, it.key()});
    }
    // With every rate at 0 the range to draw from would be empty, so an ordinary act for the
    // window's state takes its place.
    if (weighted.isEmpty())
        return plain(model.windowRuns ? Kind::Read : Kind::OpenWindow);
    const bool kills = model.cliKills;
    // Both captures are copies, because the model may have changed or gone by the time the act is
    // drawn.
    return rc::gen::mapcat(uniform(0, total), [weighted, kills](int drawn) {
        for (const auto &[upTo, kind] : weighted)
            if (drawn < upTo)
                return worldActOf(kind, kills);
        return worldActOf(weighted.last().second, kills);
    });
}

} // namespace

// RapidCheck finds this overload through the argument's namespace when it prints a WorldModel, so
// it has to stay in the same one as the struct.
void showValue(const WorldModel &model, std::ostream &os)
{
    os << model.ratesText().toStdString();
    // A line of its own, as a row of tests/sim/*.txt marks such a world.
    if (!model.runtimeFolder)
        os << '\n' << NoRuntimeFolderWord;
}

QString WorldModel::ratesText() const
{
    QStringList parts;
    // Rates of 0 are listed as well, so the text gives the whole map, in the order of the enum.
    for (auto it = rates.begin(); it != rates.end(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(Act::kindWord(it.key())).arg(it.value()));
    return QStringLiteral("rates: ") + parts.join(QStringLiteral(", ")) +
           (runtimeFolder ? QString()
                          : QStringLiteral("; ") + QLatin1StringView(NoRuntimeFolderWord));
}

rc::Gen<WorldModel> worldModel(const QList<Kind> &leftOut, bool cliKills)
{
    const QList<Kind> kinds = worldKinds();
    // Two of the five elements are 0, so a kind is absent from about two worlds in five. Without
    // noShrink, shrinking a failing sequence would also change the rates it was drawn from.
    return rc::gen::map(
        rc::gen::noShrink(rc::gen::container<std::vector<int>>(std::size_t(kinds.size()),
                                                               rc::gen::element(0, 0, 1, 2, 4))),
        [kinds, leftOut, cliKills](const std::vector<int> &drawn) {
            WorldModel model;
            model.cliKills = cliKills;
            QMap<Kind, int> rates;
            // A kind left out still uses up its draw and is set to 0 afterwards, so leaving one
            // out does not shift the numbers the others get.
            for (qsizetype index = 0; index < kinds.size(); ++index)
                rates.insert(kinds[index],
                             leftOut.contains(kinds[index]) ? 0 : drawn[size_t(index)]);
            // Half of the worlds whose window never ends have no runtime folder: another program
            // would start there with nothing handed on. Decided by the rates already drawn, not
            // a draw of its own, so that a seed generates the sequences it did before.
            const bool oneWindow =
                rates.value(Kind::KillWindow) == 0 && rates.value(Kind::CloseWindow) == 0;
            // The sum is taken over the raw draws, including those of kinds left out. When neither
            // way of ending the window has a rate, a sum of 6 gives a world without the folder and
            // a sum of 7 one with it.
            const int sum = std::accumulate(drawn.begin(), drawn.end(), 0);
            model.runtimeFolder = !oneWindow || sum % 2 != 0;
            // The folder is decided from the complete rates, so the programs can be zeroed only in
            // this second pass. The two window endings are already 0 in such a world; what changes
            // is the gimbal-cli kinds.
            for (auto it = rates.begin(); it != rates.end(); ++it)
                model.rates.insert(it.key(), !model.runtimeFolder && ProgramKinds.contains(it.key())
                                                 ? 0
                                                 : it.value());
            return model;
        });
}

rc::Gen<Act> nextAct(const WorldModel &model)
{
    // Three acts in four come from the user and one from the world.
    return rc::gen::weightedOneOf<Act>({{3, userAct(model)}, {1, worldAct(model)}});
}

bool modelAllows(const WorldModel &model, const Act &act)
{
    if (act.kind == Kind::OpenWindow)
        return !model.windowRuns;
    // This too relies on the enum's order: the kinds declared before OpenWindow are those that
    // need a running window.
    if (act.kind < Kind::OpenWindow && !model.windowRuns)
        return false;
    // What needs a connection is pressed on one (the window refuses the rest as it runs).
    const QList<Kind> needsConnection{Kind::Disconnect, Kind::Read, Kind::Write, Kind::Calibrate,
                                      Kind::Save};
    return model.connected || !needsConnection.contains(act.kind);
}

void applyToModel(WorldModel &model, const Act &act)
{
    // Any Connect counts as a connection, whichever port it names and whatever becomes of it, so
    // this is a guess that can be wrong.
    if (act.kind == Kind::Connect)
        model.connected = true;
    // The board kinds clear the connection without asking which board they hit. The window may
    // still be connected to the other one, and modelAllows() then refuses Read or Write until the
    // next Connect.
    const QList<Kind> disconnects{Kind::Disconnect, Kind::KillWindow, Kind::CloseWindow,
                                  Kind::Vanish,     Kind::SwapPorts,  Kind::Unplug};
    if (disconnects.contains(act.kind))
        model.connected = false;
    if (act.kind == Kind::KillWindow || act.kind == Kind::CloseWindow)
        model.windowRuns = false;
    if (act.kind == Kind::OpenWindow)
        model.windowRuns = true;
}

void GeneratedCounts::count(const Act &act, bool refused)
{
    const QString kind = Act::kindWord(act.kind);
    // A refused act is counted here as well as under its refusal, so the refusals are a part of
    // this number.
    ++counted[QStringLiteral("act %1").arg(kind)];
    if (refused)
        ++counted[QStringLiteral("refused by the window: %1").arg(kind)];
    if (act.kind == Kind::Connect || act.kind == Kind::CliRead || act.kind == Kind::CliSet ||
        act.kind == Kind::CliWrite)
        ++counted[QStringLiteral("port %1").arg(SimulatedWorld::portNames().value(act.target))];
    if (act.isBoards())
        ++counted[QStringLiteral("board %1").arg(QChar(u'A' + act.target))];
    for (const auto &[position, wire] : act.values) {
        const Parameter &parameter = parameterTable()[position];
        // The order of the tests decides the label. With a range of 0 to 25 and a step of 10, 25
        // is the maximum although it is off the grid, 15 is off the grid and 30 is above the
        // range.
        QString what = QStringLiteral("on the grid");
        if (wire < parameter.wireMinimum())
            what = QStringLiteral("below the range");
        else if (wire > parameter.wireMaximum())
            what = QStringLiteral("above the range");
        else if (wire == parameter.wireMinimum())
            what = QStringLiteral("the minimum");
        else if (wire == parameter.wireMaximum())
            what = QStringLiteral("the maximum");
        else if ((wire - parameter.wireMinimum()) % parameter.wireStep() != 0)
            what = QStringLiteral("off the grid");
        ++counted[QStringLiteral("value %1 %2").arg(QLatin1StringView(parameter.wireName), what)];
    }
}

void GeneratedCounts::countRates(const WorldModel &model)
{
    if (!model.runtimeFolder)
        ++counted[QStringLiteral("sequences without a runtime folder")];
    // A kind counts here once its rate is above 0, even if no such act was drawn in the sequence.
    for (auto it = model.rates.begin(); it != model.rates.end(); ++it)
        if (it.value() > 0)
            ++counted[QStringLiteral("sequences with %1").arg(Act::kindWord(it.key()))];
}

QString GeneratedCounts::text() const
{
    QStringList lines;
    // The map is sorted by key, so lines with the same first word, such as act, port or value,
    // stand together.
    for (auto it = counted.begin(); it != counted.end(); ++it)
        lines.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    return lines.join(u'\n');
}

GeneratedCounts &generatedCounts()
{
    // One object serves the whole process, so the counts add up over all sequences.
    static GeneratedCounts counts;
    return counts;
}
