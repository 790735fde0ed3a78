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
#include "app/UpDown.h"
#include "ebook/Batch.h"
#include "ebook/EntityTable.h"
#include "ebook/TitleList.h"
#include "palmdesktop/InstallQueue.h"
#include "platform/Files.h"
#include "transfer/FileRetrieve.h"
#include "transfer/Merge.h"
#include "transfer/Retrieve.h"
#include "transfer/Storage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace folidex::app {

TaskRunner::TaskRunner(MainWindow& window)
    : m_window(window), m_titles(std::make_unique<TitleList>()), m_entities(std::make_unique<EntityTable>()),
      m_runDate(folidex::runDate(SystemClock())), m_tempDirectory(tempDirectory()) {
    addfilter(*m_entities);
    Prompter& prompter = m_window.prompter();
    m_install = std::make_unique<PalmInstallQueue>([&prompter](const std::string& text, const std::string& caption) {
        prompter.error(fromAnsi(text), fromAnsi(caption));
    });
}

void TaskRunner::fillUserLists() {
    const TPalmUserData users;
    for (QComboBox* list : {m_window.p1->UList1, m_window.p3->UList2, m_window.p6->UList3}) {
        list->clear();
        for (int i = 0; i < users.UserCount(); ++i) {
            list->addItem(fromAnsi(users.UserName(i)));
        }
        list->setCurrentIndex(users.UserCount() > 0 ? users.LastUserIndex() : -1);
    }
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
    c.UList1 = m_install.get();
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

void TaskRunner::runRetrieve(QtTaskHost& host) {
    const RetrievePages& p2 = *m_window.p2;
    RetrieveOptions options;
    options.TxtDoc = toNativePath(p2.TxtDoc->text());
    options.udt = p2.udt->isChecked();
    options.aad = p2.aad->isChecked();
    options.C4C2 = p2.C4C2->isChecked();
    options.C4C2R1 = p2.C4C2R1->isChecked();
    if (BtnC4Click(m_window.sourceList->nativeEntries(), options, host).clearList) {
        m_window.sourceList->clear();
    }
}

void TaskRunner::runStorage(QtTaskHost& host) {
    const StoragePages& p3 = *m_window.p3;
    StorageOptions options;
    options.File2PDB = p3.File2PDB->isChecked();
    options.ZIPPDBTitle = toNativePath(p3.ZIPPDBTitle->text());
    options.destination = p3.ZIPAI->isChecked()   ? StorageDestination::ZIPAI
                          : p3.ZIPL3->isChecked() ? StorageDestination::ZIPL3
                                                  : StorageDestination::ZIPL2;
    options.ZIPL2F = toNativePath(p3.ZIPL2F->text());
    options.install = m_install.get();
    options.UList2 = p3.UList2->currentIndex();
    options.runDate = m_runDate;
    options.temporaryDirectory = m_tempDirectory;
    BtnC1Click(m_window.sourceList->nativeEntries(), options, host);
}

void TaskRunner::runUnstore(QtTaskHost& host) {
    UnstorePage& p4 = *m_window.p4;
    FileRetrieveOptions options;
    options.ToFileDir = toNativePath(p4.ToFileDir->text());
    const std::vector<std::string> entries = m_window.sourceList->nativeEntries();
    if (entries.empty()) {
        return;
    }
    // The batch leaves the folder with its final separator; the edit shows it so at once.
    p4.ToFileDir->setText(withSeparator(p4.ToFileDir->text()));
    const FileRetrieveResult result = BtnC2Click(entries, options, host);
    p4.ToFileDir->setText(fromNativePath(result.ToFileDir));
    if (result.clearList) {
        m_window.sourceList->clear();
    }
}

void TaskRunner::runMerge(QtTaskHost& host) {
    MergePages& p6 = *m_window.p6;
    MergeOptions options;
    options.MPDB = toNativePath(p6.MPDB->text());
    options.MTR2 = p6.MTR2->isChecked();
    options.MTText = toAnsi(p6.MTText->text());
    options.MCR2 = p6.MCR2->isChecked();
    options.MCC = toAnsi(p6.MCC->text());
    options.MCT = toAnsi(p6.MCT->text());
    options.destination = p6.MSR1->isChecked() ? MergeDestination::MSR1 : MergeDestination::MSR2;
    options.MSText = toNativePath(p6.MSText->text());
    options.install = m_install.get();
    options.UList3 = p6.UList3->currentIndex();
    options.runDate = m_runDate;
    options.temporaryDirectory = m_tempDirectory;
    const MergeResult result = MergePDB(m_window.sourceList->nativeEntries(), options, host);
    if (options.MTR2) {
        p6.MTText->setText(fromAnsi(result.MTText));
    }
    if (result.clearList) {
        m_window.sourceList->clear();
    }
}

} // namespace folidex::app
