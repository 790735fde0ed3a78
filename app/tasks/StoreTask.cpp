#include "app/tasks/StoreTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/tasks/RunChecks.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace folidex::app {

namespace {
constexpr int kInstall = choiceNumber(DestinationKind::PalmDesktopUser);
constexpr int kBeside = choiceNumber(DestinationKind::BesideSource);
constexpr int kInto = choiceNumber(DestinationKind::IntoFolder);
constexpr int kArchive = choiceNumber(StorageMode::Archive);
} // namespace

StoreTask::StoreTask(Prompter& prompter, QWidget* parent) : QStackedWidget(parent), m_prompter(prompter) {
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
    m_mode = new QButtonGroup(this);
    m_mode->addButton(each, choiceNumber(StorageMode::EachFile));
    m_mode->addButton(archive, kArchive);
    archive->setChecked(true);

    page = new QWidget(this);
    page->setObjectName("p3p1");
    addWidget(page);
    QRadioButton* install = makeRadio(page, "ZIPAI", QStringLiteral("Auto install to"), QRect(16, 26, 250, 18));
    m_users = makeUserList(page, "UList2", QRect(34, 45, 228, 20));
    setAccessible(m_users, QStringLiteral("Palm Desktop user"), QStringLiteral("The user to install the databases to"));
    QRadioButton* beside =
        makeRadio(page, "ZIPL2", QStringLiteral("In the directory same as origin"), QRect(16, 70, 250, 18));
    QRadioButton* into = makeRadio(page, "ZIPL3", QStringLiteral("In follow directory"), QRect(16, 90, 250, 18));
    m_folder = makeEdit(page, "ZIPL2F", defaultFolder(), QRect(34, 109, 204, 20));
    setAccessible(m_folder, QStringLiteral("Folder"), QStringLiteral("The folder the databases are saved to"));
    m_browse = makeGlyphButton(page, "BtnB7", Glyph::Browse, QRect(241, 109, 22, 20), QString(),
                               QStringLiteral("Browse for the folder"));
    m_destination = new QButtonGroup(this);
    m_destination->addButton(install, kInstall);
    m_destination->addButton(beside, kBeside);
    m_destination->addButton(into, kInto);
    beside->setChecked(true);

    connect(m_mode, &QButtonGroup::idClicked, this, &StoreTask::namingRule);
    connect(m_destination, &QButtonGroup::idClicked, this, &StoreTask::destinationRule);
    connect(m_browse, &QToolButton::clicked, this, [this] { browseFolder(window(), m_folder, lastFolder()); });
    destinationRule();
    namingRule();
}

int StoreTask::skinButton() const {
    return 0; // shown through the file-transfer chooser
}

OpenFilter StoreTask::openFilter() const {
    // Any file is stored: every file is a supported one.
    return {storageFileFilter(), true};
}

StoreOptions StoreTask::options() const {
    StoreOptions o;
    o.mode = choiceOf(m_mode) == kArchive ? StorageMode::Archive : StorageMode::EachFile;
    o.archiveTitle = toNativePath(m_archiveTitle->text());
    const int kind = choiceOf(m_destination);
    o.destination.kind = kind == kInstall ? DestinationKind::PalmDesktopUser
                         : kind == kInto  ? DestinationKind::IntoFolder
                                          : DestinationKind::BesideSource;
    o.destination.folder = folderOf(m_folder);
    o.destination.palmUser = m_users->currentIndex();
    return o;
}

void StoreTask::setOptions(const StoreOptions& o) {
    m_mode->button(choiceNumber(o.mode) == kArchive ? kArchive : choiceNumber(StorageMode::EachFile))->setChecked(true);
    m_archiveTitle->setText(fromNativePath(o.archiveTitle));
    selectChoice(m_destination, choiceNumber(o.destination.kind));
    m_folder->setText(fromNativePath(o.destination.folder));
    if (o.destination.palmUser >= 0 && o.destination.palmUser < m_users->count()) {
        m_users->setCurrentIndex(o.destination.palmUser);
    }
    destinationRule();
    namingRule();
}

void StoreTask::namingRule() {
    const bool archive = choiceOf(m_mode) == kArchive;
    if (archive && choiceOf(m_destination) == kBeside) {
        m_destination->button(kInto)->setChecked(true);
        destinationRule();
    }
    m_destination->button(kBeside)->setEnabled(!archive);
    m_archiveTitle->setEnabled(archive);
}

void StoreTask::destinationRule() {
    if (choiceOf(m_mode) == kArchive && choiceOf(m_destination) == kBeside) {
        m_destination->button(kInto)->setChecked(true);
    }
    m_users->setEnabled(choiceOf(m_destination) == kInstall);
    m_folder->setEnabled(choiceOf(m_destination) == kInto);
    m_browse->setEnabled(choiceOf(m_destination) == kInto);
}

void StoreTask::storedValues(StoredValues& v) {
    StoreOptions o = options();
    o.destination.folder = toNativePath(m_folder->text());
    v.text("File_T5", o.destination.folder);
    v.choice("File_L1", o.destination.kind, choiceOf(m_destination) >= 0, DestinationKind::BesideSource);
    storeLastFolder(v, "File_Dir3");
    if (v.isLoading()) {
        // The page rules run again, which may change a loaded choice: with the archive naming, chosen
        // at every start, a destination beside the source gives way to the folder.
        setOptions(o);
    }
}

void StoreTask::setPalmUsers(const QStringList& names, int lastUser) {
    m_users->clear();
    m_users->addItems(names);
    m_users->setCurrentIndex(names.isEmpty() ? -1 : lastUser);
}

bool StoreTask::readyToRun(const std::vector<std::string>& sources) {
    if (sources.empty()) {
        return true;
    }
    const int kind = choiceOf(m_destination);
    if (kind == kInstall) {
        return palmUserReady(m_prompter, m_users);
    }
    return kind != kInto || folderReady(m_prompter, m_folder, QStringLiteral("the databases"));
}

TaskReport StoreTask::run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
    return storeFiles({sources, options(), setup}, host);
}

QString StoreTask::queuedFor() const {
    return m_users->currentText();
}

} // namespace folidex::app
