#include "app/tasks/MergeTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/SkinObject.h"
#include "app/tasks/RunChecks.h"
#include "core/ByteText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace folidex::app {

MergeTask::MergeTask(Prompter& prompter, QWidget* parent) : QStackedWidget(parent), m_prompter(prompter) {
    setObjectName("p6");

    auto* page = new QWidget(this);
    page->setObjectName("p6p0");
    addWidget(page);
    makeLabel(page, "p6Text",
              QStringLiteral("Merge\n\nThis function allows you combine all PDB files in the list into a large one. "
                             "But this is really not a common used function, so please make sure what is your want "
                             "before continue."),
              QRect(8, 4, 263, 112), true);
    makeLabel(page, "LMPDB", QStringLiteral("PDB file name"), QRect(16, 128, 240, 16));
    m_name = makeEdit(page, "MPDB", QStringLiteral("Package.pdb"), QRect(16, 146, 246, 20));
    setAccessible(m_name, QStringLiteral("PDB file name"), QStringLiteral("The name of the merged database"));

    page = new QWidget(this);
    page->setObjectName("p6p1");
    addWidget(page);
    makeTitle(page, "LMTitle", QStringLiteral("Title"));
    m_firstTitle = makeRadio(page, "MTR1", QStringLiteral("Same as the first file"), QRect(16, 28, 250, 18));
    m_newTitle = makeRadio(page, "MTR2", QStringLiteral("New"), QRect(16, 50, 250, 18));
    setAccessible(m_firstTitle, QStringLiteral("Title same as the first file"));
    setAccessible(m_newTitle, QStringLiteral("New title"));
    m_title = makeEdit(page, "MTText", QStringLiteral("Untitled"), QRect(34, 70, 228, 20), 31);
    setAccessible(m_title, QStringLiteral("Title"), QStringLiteral("The title of the merged database"));
    m_firstTitle->setChecked(true);

    page = new QWidget(this);
    page->setObjectName("p6p3");
    addWidget(page);
    m_firstCodes = makeRadio(page, "MCR1", QStringLiteral("Same as the first file"), QRect(16, 28, 250, 18));
    m_newCodes = makeRadio(page, "MCR2", QStringLiteral("New"), QRect(16, 50, 250, 18));
    setAccessible(m_firstCodes, QStringLiteral("Type and creator same as the first file"));
    setAccessible(m_newCodes, QStringLiteral("New type and creator"));
    makeLabel(page, "LMCC", QStringLiteral("Creator ID"), QRect(34, 75, 80, 16));
    m_creator = makeEdit(page, "MCC", QStringLiteral("REAd"), QRect(120, 72, 60, 20), 4);
    setAccessible(m_creator, QStringLiteral("Creator ID"));
    makeLabel(page, "LMCT", QStringLiteral("Type"), QRect(34, 99, 80, 16));
    m_type = makeEdit(page, "MCT", QStringLiteral("TEXt"), QRect(120, 96, 60, 20), 4);
    setAccessible(m_type, QStringLiteral("Type"));
    m_firstCodes->setChecked(true);

    page = new QWidget(this);
    page->setObjectName("p6p2");
    addWidget(page);
    m_install = makeRadio(page, "MSR1", QStringLiteral("Auto install to"), QRect(16, 26, 250, 18));
    m_users = makeUserList(page, "UList3", QRect(34, 45, 228, 20));
    setAccessible(m_users, QStringLiteral("Palm Desktop user"), QStringLiteral("The user to install the database to"));
    m_into = makeRadio(page, "MSR2", QStringLiteral("In follow directory"), QRect(16, 70, 250, 18));
    m_folder = makeEdit(page, "MSText", defaultFolder(), QRect(34, 89, 204, 20));
    setAccessible(m_folder, QStringLiteral("Folder"), QStringLiteral("The folder the merged database is saved to"));
    m_browse = makeGlyphButton(page, "BTNB3", Glyph::Browse, QRect(241, 89, 22, 20), QString(),
                               QStringLiteral("Browse for the folder"));
    m_destination = new QButtonGroup(this);
    m_destination->addButton(m_install, choiceNumber(DestinationKind::PalmDesktopUser));
    m_destination->addButton(m_into, choiceNumber(DestinationKind::IntoFolder));
    m_into->setChecked(true);

    for (QRadioButton* button : {m_firstTitle, m_newTitle}) {
        connect(button, &QRadioButton::toggled, this, &MergeTask::titleRule);
    }
    for (QRadioButton* button : {m_firstCodes, m_newCodes}) {
        connect(button, &QRadioButton::toggled, this, &MergeTask::codesRule);
    }
    for (QRadioButton* button : {m_install, m_into}) {
        connect(button, &QRadioButton::toggled, this, &MergeTask::destinationRule);
    }
    connect(m_browse, &QToolButton::clicked, this, [this] { browseFolder(window(), m_folder, lastFolder()); });
    titleRule();
    codesRule();
    destinationRule();
}

int MergeTask::skinButton() const {
    return SkinFile;
}

OpenFilter MergeTask::openFilter() const {
    return {SetOFile(false, false, true), true};
}

MergeOptions MergeTask::options() const {
    MergeOptions o;
    o.outputName = toNativePath(m_name->text());
    o.newTitle = m_newTitle->isChecked();
    o.title = toUtf8(m_title->text());
    o.newType = o.newCreator = m_newCodes->isChecked(); // one choice for both codes
    o.creator = toAnsi(m_creator->text());
    o.type = toAnsi(m_type->text());
    o.destination.kind = choiceOf(m_destination) == choiceNumber(DestinationKind::PalmDesktopUser)
                             ? DestinationKind::PalmDesktopUser
                             : DestinationKind::IntoFolder;
    o.destination.folder = folderOf(m_folder);
    o.destination.palmUser = m_users->currentIndex();
    return o;
}

void MergeTask::setOptions(const MergeOptions& o) {
    m_name->setText(fromNativePath(o.outputName));
    (o.newTitle ? m_newTitle : m_firstTitle)->setChecked(true);
    m_title->setText(QString::fromStdString(o.title));
    (o.newType || o.newCreator ? m_newCodes : m_firstCodes)->setChecked(true);
    m_creator->setText(fromAnsi(o.creator));
    m_type->setText(fromAnsi(o.type));
    selectChoice(m_destination,
                 choiceNumber(o.destination.kind == DestinationKind::PalmDesktopUser ? DestinationKind::PalmDesktopUser
                                                                                     : DestinationKind::IntoFolder));
    m_folder->setText(fromNativePath(o.destination.folder));
    if (o.destination.palmUser >= 0 && o.destination.palmUser < m_users->count()) {
        m_users->setCurrentIndex(o.destination.palmUser);
    }
    titleRule();
    codesRule();
    destinationRule();
}

void MergeTask::titleRule() {
    m_title->setEnabled(m_newTitle->isChecked());
}

void MergeTask::codesRule() {
    m_creator->setEnabled(m_newCodes->isChecked());
    m_type->setEnabled(m_newCodes->isChecked());
}

void MergeTask::destinationRule() {
    m_users->setEnabled(m_install->isChecked());
    m_folder->setEnabled(m_into->isChecked());
    m_browse->setEnabled(m_into->isChecked());
}

void MergeTask::storedValues(StoredValues& v) {
    // Nothing of the merge is kept but the folder its dialogs start in.
    storeLastFolder(v, "File_Dir5");
}

void MergeTask::setPalmUsers(const QStringList& names, int lastUser) {
    m_users->clear();
    m_users->addItems(names);
    m_users->setCurrentIndex(names.isEmpty() ? -1 : lastUser);
}

bool MergeTask::readyToRun(const std::vector<std::string>& sources) {
    if (sources.empty()) {
        return true; // the engine does nothing for an empty list
    }
    if (m_install->isChecked()) {
        return palmUserReady(m_prompter, m_users);
    }
    return folderReady(m_prompter, m_folder, QStringLiteral("the merged database"));
}

TaskReport MergeTask::run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
    const MergeOptions o = options();
    TaskReport report = mergeDatabases({sources, o, setup}, host);
    if (o.newTitle && !report.stopped) {
        m_title->setText(QString::fromStdString(std::string(trimBlankBytes(o.title))));
    }
    return report;
}

QString MergeTask::queuedFor() const {
    return m_users->currentText();
}

} // namespace folidex::app
