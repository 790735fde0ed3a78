/*
 * Runs the engine's tasks for the pages. Each run method builds a request from the list's entries,
 * the page's options and a new setup(), calls the engine, and hands the report to finish. finish
 * shows the outcome and returns true only for a Yes to the closing question, which is when a
 * caller may clear its input. A failed task therefore leaves the list and the editor as they were,
 * ready for another try.
 */
#include "app/TaskRunner.h"

#include "app/AnsiText.h"
#include "app/EbookPages.h"
#include "app/MainWindow.h"
#include "app/MergePages.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/QtTaskHost.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/RetrievePages.h"
#include "app/SourceList.h"
#include "app/StoragePages.h"
#include "app/UnstorePage.h"
#include "core/ByteText.h"
#include "ebook/MakeEbooks.h"
#include "palmdesktop/PalmDesktop.h"
#include "platform/Files.h"
#include "transfer/ExtractText.h"
#include "transfer/MergeDatabases.h"
#include "transfer/StoreFiles.h"
#include "transfer/UnstoreFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>

namespace folidex::app {

namespace {

// Where a Quick Convert book goes beside its "source": the folder of the list's last entry, else the
// user's documents folder (the home folder when there is none), never the program's working folder.
std::string quickFolder(const std::vector<std::string>& sources) {
    // Only the last entry counts. A directory entry gives its own folder through the out
    // parameter; otherwise the right side of the || assigns the file's directory part. A bare file
    // name has an empty one and falls through to the documents folder.
    if (!sources.empty()) {
        std::string folder;
        if (isDirectoryEntry(sources.back(), &folder) || !(folder = directoryPart(sources.back())).empty()) {
            return folder;
        }
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // isDir is false for an empty path as well as for a folder that does not exist, so both cases
    // end at the home folder.
    return toNativePath(withSeparator(QFileInfo(documents).isDir() ? documents : QDir::homePath()));
}

} // namespace

// The queue and the run date are made once and shared by every task of this object, so a session
// that runs past midnight keeps the date it started with.
TaskRunner::TaskRunner(MainWindow& window)
    : m_window(window), m_install(std::make_unique<PalmDesktopQueue>()), m_runDate(folidex::runDate(SystemClock())) {}

// Defined here because the header only declares InstallQueue, and unique_ptr needs the complete
// type to delete it.
TaskRunner::~TaskRunner() = default;

void TaskRunner::fillUserLists() {
    const PalmDesktop users;
    for (QComboBox* list : {m_window.p1->UList1, m_window.p3->UList2, m_window.p6->UList3}) {
        // Users are added in the order of their index, so a row in the list is the user's number.
        // StoragePages::options relies on this when it passes the current row as palmUser.
        list->clear();
        for (int i = 0; i < users.userCount(); ++i) {
            list->addItem(fromAnsi(users.userName(i)));
        }
        // -1 leaves the list without a selection when there are no users.
        list->setCurrentIndex(users.userCount() > 0 ? users.lastUserIndex() : -1);
    }
}

TaskSetup TaskRunner::setup() const {
    TaskSetup s;
    s.runDate = m_runDate;
    // A plain pointer: m_install keeps ownership, so a setup must not be used after this object is
    // gone.
    s.installQueue = m_install.get();
    // The first failing entry ends the task, which is why finish has a single failure to show.
    s.onFailure = FailurePolicy::StopTask;
    s.codePage = windowCodePage();
    return s;
}

bool TaskRunner::finish(const TaskReport& report, QtTaskHost& host, const QString& detail) {
    // A stopped task without a failed entry shows nothing at all and still returns false.
    if (report.stopped) {
        if (const EntryReport* failure = report.failure()) {
            m_window.prompter().error(QString::fromLocal8Bit(failure->message.c_str()));
        }
        return false;
    }
    // Without a closing prompt the && skips the question and the result is false, so the input is
    // kept.
    return report.closing && host.show(*report.closing, detail);
}

void TaskRunner::runEbook(QtTaskHost& host) {
    const EbookPages& p1 = *m_window.p1;
    EbookRequest request;
    request.options = p1.options();
    request.setup = setup();
    const bool quick = p1.p1r2->isChecked();
    if (quick) {
        // In quick mode the list only helps to choose the folder; its entries are not converted
        // and request.sources stays empty.
        request.quick = QuickText{p1.editor->editorBytes(), toUtf8(p1.editor->MEditTitle->text()),
                                  quickFolder(m_window.sourceList->nativeEntries()), true};
    } else {
        request.sources = m_window.sourceList->nativeEntries();
    }
    const TaskReport report = makeEbooks(request, host);
    QString detail;
    if (quick && !report.outputs().empty()) {
        // The book of the editor's text shows in no list: the closing question says where it went.
        const EntryReport& written = report.entries.back();
        detail = (written.queued ? QStringLiteral("Queued for installation as %1") : QStringLiteral("Written to %1"))
                     .arg(fromNativePath(written.output));
    }
    if (finish(report, host, detail)) {
        // Only what was converted is cleared: a quick book empties the editor and leaves the list
        // alone, although the list may have supplied the folder.
        if (quick) {
            p1.editor->MEdit->clear();
        } else {
            m_window.sourceList->clear();
        }
    }
}

void TaskRunner::runRetrieve(QtTaskHost& host) {
    const TaskReport report =
        extractText({m_window.sourceList->nativeEntries(), m_window.p2->options(), setup()}, host);
    if (finish(report, host)) {
        m_window.sourceList->clear();
    }
}

void TaskRunner::runStorage(QtTaskHost& host) {
    finish(storeFiles({m_window.sourceList->nativeEntries(), m_window.p3->options(), setup()}, host), host);
}

void TaskRunner::runUnstore(QtTaskHost& host) {
    UnstorePage& p4 = *m_window.p4;
    const std::vector<std::string> sources = m_window.sourceList->nativeEntries();
    // An empty list ends here, before the folder edit is changed and without a prompt.
    if (sources.empty()) {
        return;
    }
    // The folder is used with its final separator; the edit shows it so at once.
    if (!p4.ToFileDir->text().isEmpty()) {
        // This must come before p4.options(), which reads the folder from the edit. An empty edit
        // is passed on as it is.
        p4.ToFileDir->setText(withSeparator(p4.ToFileDir->text()));
    }
    if (finish(unstoreFiles({sources, p4.options(), setup()}, host), host)) {
        m_window.sourceList->clear();
    }
}

void TaskRunner::runMerge(QtTaskHost& host) {
    MergePages& p6 = *m_window.p6;
    const MergeOptions options = p6.options();
    const TaskReport report = mergeDatabases({m_window.sourceList->nativeEntries(), options, setup()}, host);
    // Done before finish, so the trimmed title already stands in the edit while the closing
    // question is open, and stays there whatever the answer.
    if (options.newTitle && !report.stopped) {
        p6.MTText->setText(QString::fromStdString(std::string(trimBlankBytes(options.title))));
    }
    if (finish(report, host)) {
        m_window.sourceList->clear();
    }
}

} // namespace folidex::app
