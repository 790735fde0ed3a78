#include "app/tasks/EbookTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "app/tasks/SavePage.h"
#include "app/tasks/ebook/BookKindPage.h"
#include "app/tasks/ebook/BookmarksPage.h"
#include "app/tasks/ebook/ChinesePage.h"
#include "app/tasks/ebook/EbookModePage.h"
#include "app/tasks/ebook/EbookOptionsPage.h"
#include "app/tasks/ebook/LineBreaksPage.h"
#include "app/tasks/ebook/TabsPage.h"
#include "app/tasks/ebook/TranslationPage.h"
#include "app/tasks/ebook/TrimPage.h"
#include "ebook/MakeEbooks.h"
#include "platform/Paths.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <string>
#include <vector>

namespace folidex::app {

namespace {

// Where a Quick Convert book goes beside its "source": the folder of the list's last entry, else the
// user's documents folder (the home folder when there is none), never the program's working folder.
std::string quickFolder(const std::vector<std::string>& sources) {
    if (!sources.empty()) {
        std::string folder;
        if (isDirectoryEntry(sources.back(), &folder) || !(folder = directoryPart(sources.back())).empty()) {
            return folder;
        }
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return toNativePath(withSeparator(QFileInfo(documents).isDir() ? documents : QDir::homePath()));
}

using Options = EbookOptions;
template <class T> using Field = OptionTable<Options>::Field<T>;

// A field of the conversion options.
template <class T> Field<T> conversionField(T ConversionOptions::*member) {
    return [member](Options& o) -> T& { return o.conversion.*member; };
}

} // namespace

EbookTask::EbookTask(Prompter& prompter, DeviceCodePage& codePage, QWidget* parent)
    : QStackedWidget(parent), m_prompter(prompter) {
    setObjectName("p1");
    m_mode = new EbookModePage(this);
    addWidget(m_mode);
    m_editor = new QuickEditPage(prompter, codePage, this);
    addWidget(m_editor);
    m_save = new SavePage(
        prompter,
        {"p1p1", "p1Title2", "L1", "UList1", "L2", QStringLiteral("In the same directory as origin"), "L3",
         QStringLiteral("In the follow directory"), "Folder1", "BtnB1", QStringLiteral("the e-books"),
         QStringLiteral("The user to install the e-books to"), QStringLiteral("The folder the e-books are saved to"),
         QStringLiteral("Tips:\nYou can save your e-Books to anywhere you want, or install them to one user of "
                        "PalmDeskTop.")},
        this);
    m_save->setBrowseFallback([this] { return lastFolder(); });
    addWidget(m_save);
    m_mode->leadsTo(m_editor, m_save);
    addWidget(m_lineBreaks = new LineBreaksPage(this));
    addWidget(m_translation = new TranslationPage(this));
    addWidget(m_tabs = new TabsPage(this));
    addWidget(m_trim = new TrimPage(this));
    addWidget(m_chinese = new ChinesePage(this));
    addWidget(m_flags = new EbookOptionsPage(this));
    addWidget(m_bookmarks = new BookmarksPage(prompter, this));
    addWidget(m_kind = new BookKindPage(this));

    // Each option once, in the order its value is stored.
    OptionTable<Options>& t = m_options;
    t.group(m_lineBreaks->lineBreaks, conversionField(&ConversionOptions::removeLineBreaks), "Doc_O1", "--breaks");
    t.group(m_translation->translation, conversionField(&ConversionOptions::translateLineBreaks), "Doc_O2",
            "--translate");
    t.group(m_tabs->tabs, conversionField(&ConversionOptions::tabs), "Doc_O3", "--tabs",
            std::optional(TabHandling::Keep));
    t.upDown(m_tabs->breaksPerTab, conversionField(&ConversionOptions::lineBreaksPerTab), "Doc_O31", "--tab-breaks");
    t.upDown(m_tabs->spacesPerTab, conversionField(&ConversionOptions::spacesPerTab), "Doc_O32", "--tab-spaces");
    t.group(m_chinese->chinese, conversionField(&ConversionOptions::chinese), "Doc_O4", "--chinese");
    t.group(m_trim->trim, conversionField(&ConversionOptions::trim), "Doc_O5", "--trim");
    t.encoding<SourceEncoding>(m_chinese->sourceEncoding, conversionField(&ConversionOptions::sourceEncoding),
                               conversionField(&ConversionOptions::sourceEncodingName), "Doc_O6", "Doc_O6N",
                               "--source-encoding");
    t.codePage(m_chinese->codePage, codePage, "Doc_CP", "--codepage");
    t.check(m_flags->compress, conversionField(&ConversionOptions::compress), "Doc_CO1", "--no-compress");
    t.check(m_flags->removeTags, conversionField(&ConversionOptions::removeHtmlTags), "Doc_CO2", "--keep-tags");
    t.check(m_flags->ignoreSingleBreaks, conversionField(&ConversionOptions::ignoreSingleLineBreaks), "Doc_CO3",
            "--keep-single-breaks");
    t.check(m_flags->titleFromText, conversionField(&ConversionOptions::titleFromText), "Doc_CO4", "--no-auto-title");
    t.check(m_flags->deleteOriginal, conversionField(&ConversionOptions::deleteOriginal), "Doc_CO5",
            "--delete-original");
    t.check(m_flags->backup, conversionField(&ConversionOptions::backup), "Doc_CO6", "--no-backup");
    t.check(m_flags->convertEntities, conversionField(&ConversionOptions::convertHtmlEntities), "Doc_CO7",
            "--keep-entities");
    t.check(m_flags->removeSpaces, conversionField(&ConversionOptions::removeAllSpaces), "Doc_CO8", "--remove-spaces");
    t.list(m_flags->compression, conversionField(&ConversionOptions::compression), "Doc_O7", "--compression");
    t.group(m_bookmarks->bookmarks, conversionField(&ConversionOptions::bookmarks), "Doc_O8", "--bookmarks");
    t.text(m_bookmarks->pattern, conversionField(&ConversionOptions::bookmarkPattern), TextForm::Utf8, "Doc_O8N");
    t.check(m_lineBreaks->reflow, conversionField(&ConversionOptions::reflow), "Doc_CO9", "--reflow");
    t.list(m_bookmarks->dateEpoch, Field<DateEpoch>([](Options& o) -> DateEpoch& { return o.dateEpoch; }), "Doc_O9",
           "--date-epoch");
    t.group(m_kind->format, conversionField(&ConversionOptions::format), "Doc_O10", "--format");
    t.list(m_kind->device, conversionField(&ConversionOptions::device), "Doc_O11", "--device");
    // A stored number other than 1 or 2 means "Auto install to"; a missing one, beside the source.
    const auto destination = [](Options& o) -> Destination& { return o.destination; };
    m_save->bindKind(t, destination, "Doc_L", DestinationKind::BesideSource);
    m_save->bindFolder(t, destination, "Doc_LF", "--out-dir");
    m_save->bindUser(t, destination);
    t.setRules([this] {
        m_flags->compressRule();
        m_bookmarks->bookmarksRule();
        m_kind->deviceRule();
        m_save->rule();
    });

    // A choice of code page is in force at once, for every task.
    connect(m_chinese->codePage, &QComboBox::currentIndexChanged, this,
            [list = m_chinese->codePage, &codePage] { optionrow::chooseCodePage(list, codePage); });

    // The editor takes the title field's font.
    m_editor->MEdit->setFont(m_editor->MEditTitle->font());
}

int EbookTask::skinButton() const {
    return SkinConvert;
}

bool EbookTask::isQuick() const {
    return m_mode->isQuick();
}

void EbookTask::setQuick(bool quick) {
    m_mode->setQuick(quick);
}

OpenFilter EbookTask::openFilter() const {
    return {SetOFile(true, false, false), true};
}

void EbookTask::storedValues(StoredValues& v) {
    m_options.storedValues(v);
    storeLastFolder(v, "Doc_Dir");
}

bool EbookTask::readyToRun(const std::vector<std::string>& sources) {
    if (!isQuick() && sources.empty()) {
        return true; // the engine does nothing for an empty list
    }
    if (isQuick() && m_editor->MEdit->toPlainText().trimmed().isEmpty()) {
        // Nothing to convert: the editor is shown to take the text, and nothing is written.
        setCurrentWidget(m_editor);
        m_editor->MEdit->setFocus();
        m_prompter.inform(QStringLiteral("The editor is empty: type or paste the text to make an e-book of, then "
                                         "press Convert."),
                          QStringLiteral("Quick Convert"));
        return false;
    }
    return m_bookmarks->ready() && m_save->ready();
}

TaskReport EbookTask::run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
    EbookRequest request;
    request.options = options();
    request.setup = setup;
    if (isQuick()) {
        request.quick =
            QuickText{m_editor->editorBytes(), toUtf8(m_editor->MEditTitle->text()), quickFolder(sources), true};
    } else {
        request.sources = sources;
    }
    return makeEbooks(request, host);
}

void EbookTask::acceptClosing(const TaskReport& report, SourceList& list) {
    if (isQuick()) {
        m_editor->MEdit->clear();
    } else {
        WindowTask::acceptClosing(report, list);
    }
}

} // namespace folidex::app
