// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of handling one received chunk: split, classify and decode, against the same pipeline
// built on the obvious regular-expression split.
#include "replyparser.h"
#include "testdata.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>

using namespace Protocol;

namespace {

// Times two pipelines that differ only in their split function, on a report from the test data and
// on 4096 random bytes. handleChunk runs the shared work, and RatioReporter collects the timings
// by benchmark name and divides the pairs at the end.
const QByteArray realisticReport = TestData::standardReport;

QByteArray garbageChunk()
{
    // The fixed seed gives both pipelines the same bytes in every run.
    std::mt19937 random(42);
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(1 + random() % 255); // no zero byte, so the whole chunk is split
    return bytes;
}

QStringList regexSplit(const QByteArray &chunk)
{
    // Static, so the pattern is built once and its construction is not paid per chunk.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const qsizetype zero = chunk.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? chunk : chunk.left(zero)).split(whitespace);
}

template <QStringList (*Split)(const QByteArray &)>
void handleChunk(benchmark::State &state, const QByteArray &chunk)
{
    for (auto _ : state) {
        const QStringList parts = Split(chunk);
        WireValues values{};
        // A chunk that fails either test is not decoded, so its time covers splitting and checking
        // only.
        if (classifyReply(parts) == ReplyKind::ParameterReport && reportMarkerValid(parts))
            values = decodeReportWireValues(parts);
        // Keeps the optimiser from dropping a result nobody reads.
        benchmark::DoNotOptimize(values);
    }
}

void report_ours(benchmark::State &state)
{
    handleChunk<splitReply>(state, realisticReport);
}
void report_regex(benchmark::State &state)
{
    handleChunk<regexSplit>(state, realisticReport);
}
void garbage4k_ours(benchmark::State &state)
{
    handleChunk<splitReply>(state, garbageChunk());
}
void garbage4k_regex(benchmark::State &state)
{
    handleChunk<regexSplit>(state, garbageChunk());
}

BENCHMARK(report_ours);
BENCHMARK(report_regex);
BENCHMARK(garbage4k_ours);
BENCHMARK(garbage4k_regex);

// Prints the usual table, then how many times slower the regex pipeline is.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Adjusted time is per iteration; a later run of the same name overwrites the earlier.
        for (const Run &run : runs)
            nsPerCall[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *name : {"report", "garbage4k"}) {
            // The names must match the registered functions: a missing one reads as 0, and with
            // ours at 0 the line is skipped. 500 ns against 2000 ns prints 4.0x.
            const double ours = nsPerCall[std::string(name) + "_ours"];
            const double regex = nsPerCall[std::string(name) + "_regex"];
            if (ours > 0)
                std::printf("%-10s ours %10.1f ns  regex %10.1f ns  regex/ours %.1fx\n", name, ours,
                            regex, regex / ours);
        }
    }

private:
    std::map<std::string, double> nsPerCall;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
