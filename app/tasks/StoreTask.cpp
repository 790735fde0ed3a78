#include "app/tasks/StoreTask.h"

#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/tasks/SavePage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace folidex::app {

StoreTask::StoreTask(Prompter& prompter, QWidget* parent) : QStackedWidget(parent) {
    setObjectName("p3");

    auto* page = new QWidget(this);
    page->setObjectName("p3p0");
    addWidget(page);
    QRadioButton* each = makeRadio(page, "File2PDB", QStringLiteral("Same as file name"), QRect(16, 26, 250, 18));
    QRadioButton* archive = makeRadio(
        page, "Dir2PDB", QStringLiteral("Archive them into one .ZIP file then titled it as:"), QRect(16, 50, 258, 18));
    m_archiveTitle = makeEdit(page, "ZIPPDBTitle", QStringLiteral("Archive.zip"), QRect(34, 71, 228, 20), 31);
    setAccessible(m_archiveTitle, QStringLiteral("Archive title"),
                  QStringLiteral("The title of the archive's database"));
    QComboBox* dateEpoch = makeDateEpochRow(page, "StoreDateEpoch", 100);
    m_mode = makeGroup(this, {each, archive});
    archive->setChecked(true);

    m_save =
        new SavePage(prompter,
                     {"p3p1", nullptr, "ZIPAI", "UList2", "ZIPL2", QStringLiteral("In the directory same as origin"),
                      "ZIPL3", QStringLiteral("In follow directory"), "ZIPL2F", "BtnB7",
                      QStringLiteral("the databases"), QStringLiteral("The user to install the databases to"),
                      QStringLiteral("The folder the databases are saved to"), QString()},
                     this);
    m_save->setBrowseFallback([this] { return lastFolder(); });
    addWidget(m_save);

    const auto destination = [](StoreOptions& o) -> Destination& { return o.destination; };
    m_options.group<StorageMode>(
        m_mode, [](StoreOptions& o) -> StorageMode& { return o.mode; }, nullptr, "--each");
    m_options.text(
        m_archiveTitle, [](StoreOptions& o) -> std::string& { return o.archiveTitle; }, TextForm::Path, nullptr,
        "--archive");
    m_save->bindFolder(m_options, destination, "File_T5", "--out-dir");
    m_save->bindKind(m_options, destination, "File_L1", DestinationKind::BesideSource);
    m_save->bindUser(m_options, destination);
    m_options.list<DateEpoch>(
        dateEpoch, [](StoreOptions& o) -> DateEpoch& { return o.dateEpoch; }, "File_D3", "--date-epoch");
    // The page rules run again after options are set, which may change a loaded choice: with the
    // archive naming, chosen at every start, a destination beside the source gives way to the folder.
    m_options.setRules([this] { namingRule(); });

    connect(m_mode, &QButtonGroup::idClicked, this, &StoreTask::namingRule);
    namingRule();
}

int StoreTask::skinButton() const {
    return 0; // shown through the file-transfer chooser
}

OpenFilter StoreTask::openFilter() const {
    // Any file is stored: every file is a supported one.
    return {storageFileFilter(), true};
}

void StoreTask::namingRule() {
    const bool archive = choiceOf(m_mode) == choiceNumber(StorageMode::Archive);
    m_save->setBesideAllowed(!archive);
    m_archiveTitle->setEnabled(archive);
}

void StoreTask::storedValues(StoredValues& v) {
    m_options.storedValues(v);
    storeLastFolder(v, "File_Dir3");
}

bool StoreTask::readyToRun(const std::vector<std::string>& sources) {
    return sources.empty() || m_save->ready();
}

TaskReport StoreTask::run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
    return storeFiles({sources, options(), setup}, host);
}

} // namespace folidex::app
