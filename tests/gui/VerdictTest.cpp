// One verdict for every host: each outcome of a run, the command line's exit status and the window's
// headline, from the same report.
#include "GuiTest.h"
#include "cli/Cli.h"

#include <QTest>
#include <functional>
#include <string>
#include <vector>

using namespace folidex;
using namespace folidex::app;

namespace {

EntryReport written(const std::string& source, bool queued = false) {
    EntryReport e;
    e.source = source;
    e.output = source + ".PDB";
    e.queued = queued;
    return e;
}

EntryReport skipped(const std::string& source, SkipReason reason) {
    EntryReport e;
    e.source = source;
    e.outcome = EntryOutcome::Skipped;
    e.reason = reason;
    e.message = "\"" + source + "\" skipped";
    return e;
}

EntryReport failed(const std::string& source) {
    EntryReport e;
    e.source = source;
    e.outcome = EntryOutcome::Failed;
    e.message = "Cannot read \"" + source + "\"";
    return e;
}

TaskReport report(std::vector<std::string> list, std::vector<EntryReport> entries, bool stopped = false) {
    TaskReport r;
    r.list = std::move(list);
    r.entries = std::move(entries);
    r.stopped = stopped;
    if (!stopped) {
        r.closing = Prompt{MsgBatchComplete, PromptKind::Question, "0"};
    }
    return r;
}

struct VerdictCase {
    const char* name;
    std::function<TaskReport()> make;
    int exitStatus;
    PromptKind kind;
    const char* headline;
};

const std::vector<VerdictCase>& cases() {
    static const std::vector<VerdictCase> table = {
        {"all written",
         [] {
             return report({"/b/a", "/b/c"}, {written("/b/a"), written("/b/c")});
         },
         0, PromptKind::Question, "2 files (directorys) convert complete.\n Clear the list?"},
        {"queued", [] { return report({"/b/a"}, {written("/b/a", true)}); }, 0, PromptKind::Question,
         "1 files (directorys) convert complete.\n Clear the list?"},
        {"taken into one output",
         [] {
             TaskReport r = report({"/b/a", "/b/c"}, {written("Archive.zip")});
             r.closing = Prompt{MsgStoreComplete, PromptKind::Information, ""};
             return r;
         },
         0, PromptKind::Information, "Convert successfully."},
        {"kept",
         [] {
             return report({"/b/a", "/b/c"}, {written("/b/a"), skipped("/b/c", SkipReason::Kept)});
         },
         1, PromptKind::Question,
         "1 of 2 entries converted; 1 skipped.\nRemove the 1 entries converted from the list?"},
        {"of the wrong kind", [] { return report({"/b/a"}, {skipped("/b/a", SkipReason::WrongKind)}); }, 1,
         PromptKind::Warning, "None of the 1 entries was converted: 1 skipped."},
        {"missing",
         [] {
             return report({"/b/a", "/b/c"}, {written("/b/a"), skipped("/b/c", SkipReason::Missing)});
         },
         1, PromptKind::Question, "1 of 2 entries converted; 1 failed.\nRemove the 1 entries converted from the list?"},
        {"failed", [] { return report({"/b/a"}, {failed("/b/a")}); }, 1, PromptKind::Warning,
         "None of the 1 entries was converted: 1 failed."},
        {"not reached",
         [] {
             return report({"/b/a", "/b/c"}, {failed("/b/a")}, true);
         },
         1, PromptKind::Error,
         "Cannot read \"/b/a\"\nThe run stopped there: 0 of 2 entries converted; 1 failed, 1 not tried."},
        {"a walked folder with books and other kinds",
         [] {
             return report({"/b/*.*"}, {written("/b/x/one.pdb"), skipped("/b/memo.pdb", SkipReason::NotTaken)});
         },
         0, PromptKind::Question, "1 files (directorys) convert complete.\n Clear the list?"},
        {"a walked folder with other kinds alone",
         [] {
             return report({"/b/a", "/o"}, {written("/b/a"), skipped("/o/memo.pdb", SkipReason::NotTaken)});
         },
         0, PromptKind::Question,
         "1 of 2 entries converted; 1 passed over.\nRemove the 1 entries converted from the list?"},
        {"a book below a walked folder kept",
         [] {
             return report({"/b"}, {written("/b/one.pdb"), skipped("/b/two.pdb", SkipReason::Kept)});
         },
         1, PromptKind::Warning, "None of the 1 entries was converted: 1 skipped."},
        {"a run over no list", [] { return report({}, {written("Q")}); }, 0, PromptKind::Question,
         "1 files (directorys) convert complete.\n Clear the list?"},
    };
    return table;
}

} // namespace

class VerdictTest : public QObject {
    Q_OBJECT
private slots:
    void eachOutcomeHasItsExitStatusAndHeadline_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < cases().size(); ++i) {
            QTest::newRow(cases()[i].name) << int(i);
        }
    }

    void eachOutcomeHasItsExitStatusAndHeadline() {
        QFETCH(int, index);
        const VerdictCase& c = cases()[std::size_t(index)];
        const TaskReport r = c.make();
        QCOMPARE(cli::exitStatus(r.verdict()), c.exitStatus);
        const RunResults results = runResults(r);
        QCOMPARE(results.kind, c.kind);
        QCOMPARE(results.text, QString::fromUtf8(c.headline));
        // The closing prompt, which says the run is complete, only when no entry asked for failed.
        QCOMPARE(results.complete, c.exitStatus == 0);
    }

    // The counts by outcome, each list entry once.
    void theCountsTellEachOutcome() {
        const TaskReport r = report({"/b/a", "/b/c", "/b/d", "/b/e", "/w/*.*", "/b/f"},
                                    {written("/b/a", true), skipped("/b/c", SkipReason::Kept),
                                     skipped("/b/d", SkipReason::WrongKind), skipped("/b/e", SkipReason::Missing),
                                     skipped("/w/memo.pdb", SkipReason::NotTaken), failed("/b/f")});
        const TaskCounts c = r.verdict().counts;
        QCOMPARE(c.done, std::size_t(1));
        QCOMPARE(c.queued, std::size_t(1));
        QCOMPARE(c.kept, std::size_t(1));
        QCOMPARE(c.wrongKind, std::size_t(1));
        QCOMPARE(c.missing, std::size_t(1));
        QCOMPARE(c.passedOver, std::size_t(1));
        QCOMPARE(c.failed, std::size_t(1));
        QCOMPARE(c.notReached, std::size_t(0));
        QCOMPARE(c.failures(), std::size_t(4));
        QCOMPARE(doneEntries(r), std::vector<std::string>{"/b/a"});
    }
};

FOLIDEX_GUI_TEST(VerdictTest);
#include "VerdictTest.moc"
