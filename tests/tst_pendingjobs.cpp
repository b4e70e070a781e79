// SPDX-License-Identifier: GPL-3.0-or-later
#include "pendingjobs.h"

#include <QTest>

namespace {

// One step of the little language of the table, and what it says back:
//   read N, apply N, write N, save N FILE, calibrate: starts ("started" or "same job");
//   report N: what a report to request N answers, which then ends ("read apply write
//   save:FILE"; saves not answered wait);
//   end: ends every job, what was running ("read apply saves:A,B write calibration").
QString perform(PendingJobs &jobs, const QString &step)
{
    // A step is cut at single spaces, so a file name in the table can't contain one.
    const QStringList words = step.split(u' ');
    const QString &verb = words.first();
    // For "end" and "calibrate" there is no second word: value(1) then gives an empty string,
    // which converts to 0, and neither step uses it.
    const quint64 number = words.value(1).toULongLong();
    const auto started = [](bool first) {
        return first ? QStringLiteral("started") : QStringLiteral("same job");
    };
    if (verb == u"read")
        return started(jobs.startRead(number));
    if (verb == u"apply") {
        // Ending comes before starting: the other way round, endApply() would take the new apply,
        // and every apply would count as a replacement.
        const bool replaced = jobs.endApply().has_value();
        jobs.startApply({number, {3}, number});
        return replaced ? QStringLiteral("replaced") : QStringLiteral("started");
    }
    if (verb == u"write")
        return started(jobs.startWrite({number, number, {}}));
    if (verb == u"save")
        return started(jobs.startSave(number, words.value(2)));
    if (verb == u"calibrate")
        return started(jobs.startCalibration());
    // Whatever isn't a starting verb or "report" falls through to the end branch, so a misspelt
    // verb ends every job.
    QStringList said;
    if (verb == u"report") {
        // The && keeps a job that this report doesn't answer: after "read 2", "report 1" says
        // nothing and the read still waits for "report 2".
        if (jobs.answersRead(number) && jobs.endRead())
            said.append(QStringLiteral("read"));
        if (jobs.answersApply(number) && jobs.endApply())
            said.append(QStringLiteral("apply"));
        if (jobs.answersWrite(number) && jobs.endWrite())
            said.append(QStringLiteral("write"));
        for (const PendingJobs::Save &save : jobs.takeAnsweredSaves(number))
            said.append(QStringLiteral("save:") + save.fileName);
        // With nothing answered this is an empty string, written in the table as nothing between
        // two bars.
        return said.join(u' ');
    }
    // From here jobs end without a request number being asked, and the order of the checks is the
    // order of the words in the answer.
    if (jobs.endRead())
        said.append(QStringLiteral("read"));
    if (jobs.endApply())
        said.append(QStringLiteral("apply"));
    QStringList files;
    for (const PendingJobs::Save &save : jobs.endSaves())
        files.append(save.fileName);
    // Without this check an end with no saves would say "saves:" instead of nothing.
    if (!files.isEmpty())
        said.append(QStringLiteral("saves:") + files.join(u','));
    if (jobs.endWrite())
        said.append(QStringLiteral("write"));
    if (jobs.endCalibration())
        said.append(QStringLiteral("calibration"));
    return said.join(u' ');
}

// Steps or what they say, separated by '|'.
QStringList listed(const char *text)
{
    // Empty parts are kept, as they stand for silent steps: "started||read|" gives four answers,
    // the second and the last empty. Dropping them would shift later answers to the wrong steps.
    return QString::fromUtf8(text).split(u'|');
}

} // namespace

class PendingJobsTest : public QObject
{
    Q_OBJECT

private slots:
    void stepsSay_data();
    void stepsSay();
};

void PendingJobsTest::stepsSay_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("a read ends with a report to its request")
        << listed("read 2|report 1|report 2|end") << listed("started||read|");
    // The second read leaves the first request in force, so report 2 is enough; a write asked
    // again moves on to the later request instead.
    QTest::newRow("a read asked again is the same job: an older request's report ends it")
        << listed("read 2|read 3|report 2") << listed("started|same job|read");
    QTest::newRow("an apply asked again replaces the waiting one")
        << listed("apply 2|apply 3|report 2|report 3") << listed("started|replaced||apply");
    QTest::newRow("each save from its own request")
        << listed("save 2 a|save 3 b|report 2|report 3|end")
        << listed("started|same job|save:a|save:b|");
    QTest::newRow("a later report answers both saves")
        << listed("save 2 a|save 3 b|report 4") << listed("started|same job|save:a save:b");
    QTest::newRow("the same file asked again is written once, from the later request")
        << listed("save 2 a|save 3 a|report 2|report 3") << listed("started|same job||save:a");
    QTest::newRow("a write asked again waits for the later request")
        << listed("write 2|write 3|report 2|report 3") << listed("started|same job||write");
    QTest::newRow("a calibration is answered by no report")
        << listed("calibrate|calibrate|report 9|end|end")
        << listed("started|same job||calibration|");
    // Report 2 answers requests 1 and 2 together, while the write of request 3 waits for report 3.
    QTest::newRow("one report, every job it answers")
        << listed("read 1|apply 2|save 2 a|write 3|report 2|report 3")
        << listed("started|started|started|started|read apply save:a|write");
    QTest::newRow("end all tells each end once")
        << listed("read 1|apply 2|save 2 a|save 3 b|write 3|calibrate|end|end|report 9")
        << listed("started|started|started|same job|started|started|read apply saves:a,b write "
                  "calibration||");
}

void PendingJobsTest::stepsSay()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, said);
    PendingJobs jobs;
    // Both lists need the same length, since at() takes only a valid index. The first mismatch
    // leaves the function, so later steps of that row don't run.
    for (qsizetype step = 0; step < steps.size(); ++step)
        QCOMPARE(perform(jobs, steps.at(step)), said.at(step));
    // Calibration is left out because no report answers it.
    QCOMPARE(jobs.awaitsReport(),
             jobs.isReading() || jobs.isApplying() || jobs.isSaving() || jobs.isWriting());
}

QTEST_GUILESS_MAIN(PendingJobsTest)
#include "tst_pendingjobs.moc"
