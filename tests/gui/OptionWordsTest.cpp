// An option has two homes a user meets: the window's control and the command line's word. Every word
// an option table gives is one its command's --help shows, so the two cannot drift apart.
#include "GuiTest.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/MergeTask.h"
#include "app/tasks/RetrieveTask.h"
#include "app/tasks/StoreTask.h"
#include "app/tasks/UnstoreTask.h"
#include "cli/Cli.h"

#include <QTest>
#include <cctype>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace folidex;
using namespace folidex::app;
using folidex::app::test::Window;

namespace {

template <class Options> std::vector<std::string> wordsOf(const TaskWithOptions<Options>& task) {
    std::vector<std::string> words;
    for (const auto& row : task.optionTable().rows())
        if (row.word != nullptr)
            words.emplace_back(row.word);
    return words;
}

std::string helpOf(const char* command) {
    std::istringstream in;
    std::ostringstream out, err;
    cli::CliStreams streams{in, out, err, false};
    cli::runCli({"folidex-cli", command, "--help"}, streams);
    return out.str() + err.str();
}

// The word as a whole, not the start of a longer one ("--chinese" in "--chinese-x").
bool showsWord(const std::string& help, const std::string& word) {
    for (std::size_t at = help.find(word); at != std::string::npos; at = help.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if (end == help.size() || (help[end] != '-' && !std::isalnum(static_cast<unsigned char>(help[end]))))
            return true;
    }
    return false;
}

} // namespace

class OptionWordsTest : public QObject {
    Q_OBJECT
private slots:
    void everyTableWordIsInItsCommandsHelp() {
        Window w;
        const std::pair<const char*, std::vector<std::string>> commands[] = {
            {"ebook", wordsOf(w->task<EbookTask>())}, {"extract", wordsOf(w->task<RetrieveTask>())},
            {"store", wordsOf(w->task<StoreTask>())}, {"unstore", wordsOf(w->task<UnstoreTask>())},
            {"merge", wordsOf(w->task<MergeTask>())},
        };
        for (const auto& [command, words] : commands) {
            const std::string help = helpOf(command);
            QVERIFY2(!words.empty(), command);
            for (const std::string& word : words) {
                QVERIFY2(showsWord(help, word),
                         qPrintable(QStringLiteral("%1 --help shows no %2:\n%3")
                                        .arg(command, QString::fromStdString(word), QString::fromStdString(help))));
            }
        }
    }
};

FOLIDEX_GUI_TEST(OptionWordsTest);
#include "OptionWordsTest.moc"
