#include "app/TaskRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/AnsiText.h"
#include "app/EbookPages.h"
#include "app/MainWindow.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/QtTaskHost.h"
#include "app/QuickEditPage.h"
#include "app/QuickEdit.h"
#include "app/SourceList.h"
#include "app/UpDown.h"
#include "ebook/Batch.h"
#include "ebook/EntityTable.h"
#include "ebook/TitleList.h"
#include "platform/Files.h"

namespace folidex::app {

TaskRunner::TaskRunner(MainWindow& window)
    : m_window(window), m_titles(std::make_unique<TitleList>()), m_entities(std::make_unique<EntityTable>()),
      m_runDate(folidex::runDate(SystemClock())), m_tempDirectory(tempDirectory()) {
    addfilter(*m_entities);
}

TaskRunner::~TaskRunner() = default;

void TaskRunner::runEbook(QtTaskHost& host) {
    const EbookPages& p1 = *m_window.p1;
    EbookBatch batch;
    batch.FList = m_window.sourceList->nativeEntries();

    ConversionOptions& o = batch.options;
    o.removeLineBreaks = tagOf(p1.F1);
    o.lineBreakTranslation = tagOf(p1.F2);
    o.tabMode = p1.tabMode();
    o.lineBreaksPerTab = p1.UD1->position();
    o.spacesPerTab = p1.UD2->position();
    o.chineseConversion = tagOf(p1.F4);
    o.trim = tagOf(p1.F5);
    o.compress = p1.O1->isChecked();
    o.removeHtmlTags = p1.O2->isChecked();
    o.ignoreSingleLineBreaks = p1.O3->isChecked();
    o.automaticTitle = p1.O4->isChecked();
    o.deleteOriginal = p1.O5->isChecked();
    o.backup = p1.O6->isChecked();
    o.convertHtmlEntities = p1.o7->isChecked();
    o.removeAllSpaces = p1.o8->isChecked();

    PdbContext& c = batch.context;
    const bool quick = p1.p1r2->isChecked();
    c.mode = quick ? ConvertMode::QuickConvert : ConvertMode::ConvertFiles;
    const std::string editorText = quick ? p1.editor->editorBytes() : std::string();
    c.MEdit = editorText;
    c.MEditTitle = toAnsi(p1.editor->MEditTitle->text());
    if (p1.L1->isChecked()) {
        c.destination = DestinationChoice::L1;
    } else if (p1.L3->isChecked()) {
        c.destination = DestinationChoice::L3;
    } else {
        c.destination = DestinationChoice::L2;
    }
    c.userIndex = p1.UList1->currentIndex();
    c.Folder1 = toNativePath(p1.Folder1->text());
    c.titleList = m_titles.get();
    c.entityTable = m_entities.get();
    c.runDate = m_runDate;
    c.tempDirectory = m_tempDirectory;
    c.host = &host;

    if (BtnCovertClick(batch)) {
        if (quick) {
            p1.editor->MEdit->clear();
        } else {
            m_window.sourceList->clear();
        }
    }
}

void TaskRunner::runRetrieve(QtTaskHost&) {
    m_window.prompter().error(QStringLiteral("Retrieval is not available in this build."));
}

void TaskRunner::runStorage(QtTaskHost&) {
    m_window.prompter().error(QStringLiteral("File storage is not available in this build."));
}

void TaskRunner::runUnstore(QtTaskHost&) {
    m_window.prompter().error(QStringLiteral("File retrieval is not available in this build."));
}

void TaskRunner::runMerge(QtTaskHost&) {
    m_window.prompter().error(QStringLiteral("Merge is not available in this build."));
}

} // namespace folidex::app
