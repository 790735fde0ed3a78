#include "app/tasks/MergeTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/SkinObject.h"
#include "app/tasks/SavePage.h"
#include "core/ByteText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace folidex::app {

MergeTask::MergeTask(Prompter& prompter, const DeviceCodePage& codePage, QWidget* parent) : QStackedWidget(parent) {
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
    QComboBox* dateEpoch = makeDateEpochRow(page, "MergeDateEpoch", 128);
    m_firstCodes->setChecked(true);

    m_save = new SavePage(prompter,
                          {"p6p2", nullptr, "MSR1", "UList3", nullptr, QString(), "MSR2",
                           QStringLiteral("In follow directory"), "MSText", "BTNB3",
                           QStringLiteral("the merged database"), QStringLiteral("The user to install the database to"),
                           QStringLiteral("The folder the merged database is saved to"), QString()},
                          this);
    m_save->setBrowseFallback([this] { return lastFolder(); });
    addWidget(m_save);

    const auto destination = [](MergeOptions& o) -> Destination& { return o.destination; };
    m_options.text(
        m_name, [](MergeOptions& o) -> std::string& { return o.outputName; }, TextForm::Path, nullptr, "--output");
    m_options.add({nullptr,
                   "--title",
                   [this](MergeOptions& o) { o.newTitle = m_newTitle->isChecked(); },
                   [this](MergeOptions o) { (o.newTitle ? m_newTitle : m_firstTitle)->setChecked(true); },
                   {}});
    m_options.text(
        m_title, [](MergeOptions& o) -> std::string& { return o.title; }, TextForm::Utf8);
    // One choice for both codes.
    m_options.add(
        {nullptr,
         "--type",
         [this](MergeOptions& o) { o.newType = o.newCreator = m_newCodes->isChecked(); },
         [this](MergeOptions o) { (o.newType || o.newCreator ? m_newCodes : m_firstCodes)->setChecked(true); },
         {}});
    m_options.deviceText(
        m_creator, [](MergeOptions& o) -> std::string& { return o.creator; }, codePage, nullptr, "--creator");
    m_options.deviceText(
        m_type, [](MergeOptions& o) -> std::string& { return o.type; }, codePage);
    m_save->bindKind(m_options, destination, nullptr, DestinationKind::IntoFolder);
    m_save->bindFolder(m_options, destination, nullptr, "--out-dir");
    m_save->bindUser(m_options, destination);
    // Of the merge only the epoch of its dates (and the folder its dialogs start in) are kept.
    m_options.list<DateEpoch>(
        dateEpoch, [](MergeOptions& o) -> DateEpoch& { return o.dateEpoch; }, "File_D5", "--date-epoch");
    m_options.setRules([this] {
        titleRule();
        codesRule();
        m_save->rule();
    });

    for (QRadioButton* button : {m_firstTitle, m_newTitle}) {
        connect(button, &QRadioButton::toggled, this, &MergeTask::titleRule);
    }
    for (QRadioButton* button : {m_firstCodes, m_newCodes}) {
        connect(button, &QRadioButton::toggled, this, &MergeTask::codesRule);
    }
    titleRule();
    codesRule();
}

int MergeTask::skinButton() const {
    return SkinFile;
}

OpenFilter MergeTask::openFilter() const {
    return {SetOFile(false, false, true), true};
}

void MergeTask::titleRule() {
    m_title->setEnabled(m_newTitle->isChecked());
}

void MergeTask::codesRule() {
    m_creator->setEnabled(m_newCodes->isChecked());
    m_type->setEnabled(m_newCodes->isChecked());
}

void MergeTask::storedValues(StoredValues& v) {
    m_options.storedValues(v);
    storeLastFolder(v, "File_Dir5");
}

bool MergeTask::readyToRun(const std::vector<std::string>& sources) {
    if (sources.empty()) {
        return true; // the engine does nothing for an empty list
    }
    return m_save->ready();
}

TaskReport MergeTask::run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
    const MergeOptions o = options();
    TaskReport report = mergeDatabases({sources, o, setup}, host);
    if (o.newTitle && !report.stopped) {
        m_title->setText(QString::fromStdString(std::string(trimBlankBytes(o.title))));
    }
    return report;
}

} // namespace folidex::app
