#include "app/tasks/UnstoreTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/tasks/RunChecks.h"

#include <QLineEdit>
#include <QToolButton>

namespace folidex::app {

UnstoreTask::UnstoreTask(Prompter& prompter, QWidget* parent) : QStackedWidget(parent), m_prompter(prompter) {
    setObjectName("p4");
    auto* page = new QWidget(this);
    page->setObjectName("p4p0");
    addWidget(page);
    makeTitle(page, "p4Title", QStringLiteral("Save files to this directory"));
    m_folder = makeEdit(page, "ToFileDir", defaultFolder(), QRect(16, 28, 222, 20));
    setAccessible(m_folder, QStringLiteral("Save files to this directory"),
                  QStringLiteral("The folder the stored files are written to"));
    m_browse = makeGlyphButton(page, "BtnB8", Glyph::Browse, QRect(241, 28, 22, 20), QString(),
                               QStringLiteral("Browse for the folder"));
    // Only the folder part of the stored text is used.
    m_options.folder(
        m_folder, [](UnstoreOptions& o) -> std::string& { return o.folder; }, "File_T7", "--out-dir", true);
    connect(m_browse, &QToolButton::clicked, this, [this] { browseFolder(window(), m_folder, lastFolder()); });
}

int UnstoreTask::skinButton() const {
    return 0; // shown through the file-transfer chooser
}

OpenFilter UnstoreTask::openFilter() const {
    return {SetOFile(false, false, true), true};
}

void UnstoreTask::storedValues(StoredValues& v) {
    m_options.storedValues(v);
    storeLastFolder(v, "File_Dir4");
}

bool UnstoreTask::readyToRun(const std::vector<std::string>& sources) {
    if (sources.empty()) {
        return false; // nothing to do, nothing to say
    }
    const bool ready = folderReady(m_prompter, m_folder, QStringLiteral("the stored files"));
    if (ready) {
        // The folder is used with its final separator; the field shows it so at once.
        m_folder->setText(withSeparator(m_folder->text()));
    }
    return ready;
}

TaskReport UnstoreTask::run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
    return unstoreFiles({sources, options(), setup}, host);
}

} // namespace folidex::app
