#include "app/tasks/EbookTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "app/UpDown.h"
#include "app/tasks/RunChecks.h"
#include "ebook/BookStructure.h"
#include "ebook/MakeEbooks.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

namespace folidex::app {

namespace {

constexpr int kRadioX = 16;
constexpr int kRadioWidth = 250;
constexpr int kRadioHeight = 18;
constexpr int kEditorPage = 1;
constexpr int kDestinationPage = 2;
constexpr int kBookmarksPage = 9;

QRect row(int y) {
    return QRect(kRadioX, y, kRadioWidth, kRadioHeight);
}

// What a source may be read as besides the device code pages.
std::vector<std::string> sourceEncodingNames() {
    std::vector<std::string> names{"UTF-8", "UTF-16LE", "UTF-16BE"};
    for (const std::string& name : deviceCodePageChoices())
        if (name != "UTF-8")
            names.push_back(name);
    for (const char* name : {"ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "ISO-8859-7", "KOI8-R", "KOI8-U", "GB18030"})
        names.push_back(name);
    return names;
}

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

} // namespace

QWidget* EbookTask::addPage(const char* name) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    addWidget(page);
    return page;
}

EbookTask::EbookTask(Prompter& prompter, QWidget* parent) : QStackedWidget(parent), m_prompter(prompter) {
    setObjectName("p1");

    QWidget* page = addPage("p1p0");
    makeLabel(
        page, "p1Text",
        QStringLiteral("Make e-Book\n\nYou may make e-Books from Text/HTML/MS Word files using batch work, simply "
                       "drag&drop them into the file list.\n\nIf you add a directory to the list, all files in "
                       "that directory will be merged into one HTML file before conversion."),
        QRect(8, 4, 263, 132), true);
    QRadioButton* files = makeRadio(page, "p1r1", QStringLiteral("Convert files"), row(138));
    QRadioButton* quick = makeRadio(page, "p1r2", QStringLiteral("Quick Convert"), row(158));
    m_mode = makeGroup(this, {files, quick});
    files->setChecked(true);

    m_editor = new QuickEditPage(prompter, this);
    addWidget(m_editor);

    page = addPage("p1p1");
    makeTitle(page, "p1Title2", QStringLiteral("Save files to"));
    QRadioButton* install = makeRadio(page, "L1", QStringLiteral("Auto install to"), row(26));
    m_users = makeUserList(page, "UList1", QRect(34, 45, 228, 20));
    setAccessible(m_users, QStringLiteral("Palm Desktop user"), QStringLiteral("The user to install the e-books to"));
    QRadioButton* beside = makeRadio(page, "L2", QStringLiteral("In the same directory as origin"), row(70));
    QRadioButton* into = makeRadio(page, "L3", QStringLiteral("In the follow directory"), row(90));
    m_folder = makeEdit(page, "Folder1", defaultFolder(), QRect(34, 109, 204, 20));
    setAccessible(m_folder, QStringLiteral("Folder"), QStringLiteral("The folder the e-books are saved to"));
    m_browse = makeGlyphButton(page, "BtnB1", Glyph::Browse, QRect(241, 109, 22, 20), QString(),
                               QStringLiteral("Browse for the folder"));
    makeTips(page, QStringLiteral("Tips:\nYou can save your e-Books to anywhere you want, or install them to one user "
                                  "of PalmDeskTop."));
    m_destination = new QButtonGroup(this);
    m_destination->addButton(install, choiceNumber(DestinationKind::PalmDesktopUser));
    m_destination->addButton(beside, choiceNumber(DestinationKind::BesideSource));
    m_destination->addButton(into, choiceNumber(DestinationKind::IntoFolder));
    beside->setChecked(true);
    connect(m_destination, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            destinationRule();
        }
    });
    connect(m_browse, &QToolButton::clicked, this, [this] { browseFolder(window(), m_folder, lastFolder()); });

    page = addPage("p1p2");
    makeTitle(page, "F1", QStringLiteral("Remove LF/CR"));
    m_lineBreaks = makeGroup(this, {makeRadio(page, "f1r0", QStringLiteral("None"), row(28)),
                                    makeRadio(page, "f1r1", QStringLiteral("Remove LF(0x0A)"), row(48)),
                                    makeRadio(page, "f1r2", QStringLiteral("Remove CR(0x0D)"), row(68)),
                                    makeRadio(page, "f1r3", QStringLiteral("Remove both"), row(88))});
    m_reflow = makeCheck(page, "Reflow", QStringLiteral("Join the lines of each paragraph"), row(108), false);
    setAccessible(m_reflow, m_reflow->text(),
                  QStringLiteral("Hard-wrapped lines joined with one space; blank lines, indented lines and "
                                 "sentence ends keep paragraphs apart, and verse keeps its lines"));
    makeTips(page, QStringLiteral("Tips:\nMost of Palm e-Book reader need only CR or LF to presents a line-breaks, so "
                                  "you can remove one of them for reduce file size."));
    selectChoice(m_lineBreaks, choiceNumber(LineBreakRemoval::CarriageReturns));

    page = addPage("p1p3");
    makeTitle(page, "F2", QStringLiteral("CR/LF Translation"));
    m_translation = makeGroup(this, {makeRadio(page, "F2r0", QStringLiteral("None"), row(28)),
                                     makeRadio(page, "F2r1", QStringLiteral("LF(0x0A) =>CR(0x0D)"), row(48)),
                                     makeRadio(page, "F2r2", QStringLiteral("CR(0x0D) => LF(0x0A)"), row(68))});
    makeTips(page, QStringLiteral("Tips:\nYou can translate between LF and CR."));
    selectChoice(m_translation, 0);

    page = addPage("p1p4");
    makeTitle(page, "p1Title5", QStringLiteral("Tabs(0x09) Translation"));
    QRadioButton* keepTabs = makeRadio(page, "F31", QStringLiteral("None"), row(28));
    QRadioButton* tabBreaks =
        makeRadio(page, "F32", QStringLiteral("Convert to"), QRect(kRadioX, 50, 86, kRadioHeight));
    setAccessible(tabBreaks, QStringLiteral("Convert to line breaks"), QStringLiteral("Each tab becomes line breaks"));
    m_breaksPerTab = new UpDown(page, 1, 10, 1);
    m_breaksPerTab->setObjectName("UD1");
    m_breaksPerTab->setGeometry(104, 49, 15, 20);
    setAccessible(m_breaksPerTab, QStringLiteral("Line breaks per tab"));
    m_breaksPerTabShown = makeLabel(page, "LF31", QStringLiteral("1"), QRect(124, 51, 20, 16));
    m_breaksPerTabShown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeLabel(page, "LF31Unit", QStringLiteral("Line-Breaks"), QRect(150, 51, 110, 16));
    QRadioButton* tabSpaces =
        makeRadio(page, "F33", QStringLiteral("Convert to"), QRect(kRadioX, 74, 86, kRadioHeight));
    setAccessible(tabSpaces, QStringLiteral("Convert to spaces"), QStringLiteral("Each tab becomes spaces"));
    m_spacesPerTab = new UpDown(page, 2, 50, 5);
    m_spacesPerTab->setObjectName("UD2");
    m_spacesPerTab->setGeometry(104, 73, 15, 20);
    setAccessible(m_spacesPerTab, QStringLiteral("Spaces per tab"));
    m_spacesPerTabShown = makeLabel(page, "LF32", QStringLiteral("5"), QRect(124, 75, 20, 16));
    m_spacesPerTabShown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeLabel(page, "LF32Unit", QStringLiteral("Spaces"), QRect(150, 75, 110, 16));
    makeTips(page, QStringLiteral("Tips:\nDisplay a Tabs(0x09) in some Palm e-Book reader may cause messy, so you can "
                                  "translate it to some other symbol that easier to be recognized clearly."));
    m_tabs = makeGroup(this, {keepTabs, tabBreaks, tabSpaces});
    keepTabs->setChecked(true);
    connect(m_breaksPerTab, &UpDown::valueChanged, this,
            [this](int value) { m_breaksPerTabShown->setText(QString::number(value)); });
    connect(m_spacesPerTab, &UpDown::valueChanged, this,
            [this](int value) { m_spacesPerTabShown->setText(QString::number(value)); });

    page = addPage("p1p5");
    makeTitle(page, "F5", QStringLiteral("Trim the line"));
    m_trim = makeGroup(this, {makeRadio(page, "f5r0", QStringLiteral("None"), row(28)),
                              makeRadio(page, "f5r1", QStringLiteral("Trim left"), row(48)),
                              makeRadio(page, "f5r2", QStringLiteral("Trim right"), row(68)),
                              makeRadio(page, "f5r3", QStringLiteral("Trim both"), row(88))});
    makeTips(page, QStringLiteral("Tips:\nTrim means cut leading and trailing spaces. It is good for keep original "
                                  "formats and reduce size."));
    selectChoice(m_trim, 0);

    page = addPage("p1p6");
    makeTitle(page, "F4", QStringLiteral("Chinese characters process"));
    m_chinese = makeGroup(this, {makeRadio(page, "f4r0", QStringLiteral("None"), row(28)),
                                 makeRadio(page, "f4r1", QStringLiteral("BIG5 => GB2312"), row(48)),
                                 makeRadio(page, "f4r2", QStringLiteral("GB2312 => GB5"), row(68))});
    // Two choices the page holds but never shows.
    makeRadio(page, "f4r3", QStringLiteral("GBK => GB2312"), row(88))->hide();
    makeRadio(page, "f4r4", QStringLiteral("GBK => GB5"), row(108))->hide();
    makeLabel(page, "SrcEncLabel", QStringLiteral("Source text"), QRect(kRadioX, 92, 106, 18));
    m_sourceEncoding = makeEncodingList(
        page, "SrcEnc", QRect(124, 91, 138, 20),
        {{QStringLiteral("Automatic"), QStringLiteral("auto")}, {QStringLiteral("Keep bytes"), QStringLiteral("keep")}},
        sourceEncodingNames());
    setAccessible(m_sourceEncoding, QStringLiteral("Source text"),
                  QStringLiteral("How the sources' text becomes the handheld's code page"));
    makeLabel(page, "DevCPLabel", QStringLiteral("Handheld code page"), QRect(kRadioX, 116, 106, 18));
    m_codePage = makeEncodingList(
        page, "DevCP", QRect(124, 115, 138, 20),
        {{QStringLiteral("Automatic (%1)").arg(QString::fromStdString(deviceCodePage())), QStringLiteral("auto")}},
        deviceCodePageChoices());
    setAccessible(m_codePage, QStringLiteral("Handheld code page"),
                  QStringLiteral("The code page of the text inside the e-books"));
    connect(m_codePage, &QComboBox::currentIndexChanged, this, [this] { setChosenCodePage(codePageChoice()); });
    makeTips(page, QStringLiteral("Tips:\nTransfer between two Chinese character coding method"));
    selectChoice(m_chinese, 0);

    page = addPage("p1p7");
    makeTitle(page, "p1Title8", QStringLiteral("Options"));
    const auto check = [page](const char* name, const char* text, int index, bool on) {
        return makeCheck(page, name, QString::fromUtf8(text), QRect(kRadioX, 25 + index * 19, 258, kRadioHeight), on);
    };
    m_compress = check("O1", "Compress", 0, true);
    m_compress->setFixedWidth(100);
    m_compression = makeChoiceList(page, "Compression", QRect(124, 24, 138, 20),
                                   {{QStringLiteral("Standard"), choiceNumber(DocCompression::Standard)},
                                    {QStringLiteral("Best (smallest)"), choiceNumber(DocCompression::Smallest)}});
    setAccessible(m_compression, QStringLiteral("Compression"),
                  QStringLiteral("Standard, or the smallest records the format allows (a few per cent smaller, "
                                 "slower to make); every reader reads both"));
    connect(m_compress, &QCheckBox::toggled, m_compression, &QWidget::setEnabled);
    m_removeSpaces = check("o8", "Remove all spaces", 1, false);
    m_removeTags = check("O2", "Remove HTML tags", 2, true);
    m_convertEntities = check("o7", "Convert HTML phrase (e.g. &&uml; => \")", 3, true);
    m_titleFromText = check("O4", "Automatic extract title ( or same as original file)", 4, true);
    m_ignoreSingleBreaks = check("O3", "Ignore single Line-Breaks", 5, true);
    m_deleteOriginal = check("O5", "Delete original files", 6, false);
    m_backup = check("O6", "Backup while HotSync", 7, true);

    page = addPage("p1p8");
    makeTitle(page, "p1Title9", QStringLiteral("Bookmarks and dates"));
    m_bookmarks = makeGroup(this, {makeRadio(page, "BookmarksAuto", QStringLiteral("Automatic"), row(28)),
                                   makeRadio(page, "BookmarksNone", QStringLiteral("None"), row(48)),
                                   makeRadio(page, "BookmarksContents", QStringLiteral("Table of contents"), row(68)),
                                   makeRadio(page, "BookmarksHeadings", QStringLiteral("Headings (h1 to h3)"), row(88)),
                                   makeRadio(page, "BookmarksLines", QStringLiteral("Lines matching"),
                                             QRect(kRadioX, 108, 106, kRadioHeight))});
    const std::pair<BookmarkSource, const char*> described[] = {
        {BookmarkSource::Auto, "The table of contents of EPUB and FictionBook books, no bookmarks for other sources"},
        {BookmarkSource::None, "No bookmarks: the text alone"},
        {BookmarkSource::Contents, "The source's table of contents: an EPUB's, a FictionBook's sections, the "
                                   "headings of HTML and of documents"},
        {BookmarkSource::Headings, "A bookmark at each h1, h2 and h3 heading of HTML and of documents"},
        {BookmarkSource::Pattern, "A bookmark at each line that matches the pattern"},
    };
    for (const auto& [choice, description] : described) {
        QAbstractButton* button = m_bookmarks->button(choiceNumber(choice));
        setAccessible(button, button->text(), QString::fromUtf8(description));
    }
    m_bookmarkPattern = makeEdit(page, "BookmarkPattern", QString(), QRect(124, 107, 138, 20));
    m_bookmarkPattern->setPlaceholderText(QStringLiteral("e.g. ^(Chapter|CHAPTER) "));
    setAccessible(m_bookmarkPattern, QStringLiteral("Bookmark pattern"),
                  QStringLiteral("The extended regular expression of the lines that get a bookmark"));
    m_dateEpoch = makeDateEpochRow(page, "DateEpoch", 140);
    selectChoice(m_bookmarks, choiceNumber(BookmarkSource::Auto));
    connect(m_bookmarks, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            bookmarksRule();
        }
    });

    // The editor takes the title field's font.
    m_editor->MEdit->setFont(m_editor->MEditTitle->font());
    destinationRule();
    bookmarksRule();
}

int EbookTask::skinButton() const {
    return SkinConvert;
}

bool EbookTask::isQuick() const {
    return choiceOf(m_mode) == 1;
}

void EbookTask::setQuick(bool quick) {
    m_mode->button(quick ? 1 : 0)->setChecked(true);
}

int EbookTask::nextPage(int page) const {
    // Converting files, the editor's page is passed by.
    return !isQuick() && page == 0 ? kDestinationPage : page + 1;
}

int EbookTask::previousPage(int page) const {
    return !isQuick() && page == kDestinationPage ? 0 : page - 1;
}

OpenFilter EbookTask::openFilter() const {
    return {SetOFile(true, false, false), true};
}

void EbookTask::bookmarksRule() {
    m_bookmarkPattern->setEnabled(choiceOf(m_bookmarks) == choiceNumber(BookmarkSource::Pattern));
}

void EbookTask::destinationRule() {
    const int kind = choiceOf(m_destination);
    m_users->setEnabled(kind == choiceNumber(DestinationKind::PalmDesktopUser));
    m_folder->setEnabled(kind == choiceNumber(DestinationKind::IntoFolder));
    m_browse->setEnabled(kind == choiceNumber(DestinationKind::IntoFolder));
}

EbookOptions EbookTask::options() const {
    EbookOptions o;
    ConversionOptions& c = o.conversion;
    c.removeLineBreaks = choiceFromNumber<LineBreakRemoval>(choiceOf(m_lineBreaks));
    c.translateLineBreaks = choiceFromNumber<LineBreakTranslation>(choiceOf(m_translation));
    c.tabs = choiceFromNumber<TabHandling>(choiceOf(m_tabs));
    c.lineBreaksPerTab = m_breaksPerTab->position();
    c.spacesPerTab = m_spacesPerTab->position();
    c.chinese = choiceFromNumber<ChineseConversion>(choiceOf(m_chinese));
    const std::string source = encodingChoice(m_sourceEncoding).toStdString();
    const std::optional<SourceEncoding> rule = choiceFromWord<SourceEncoding>(source);
    c.sourceEncoding = rule && *rule != SourceEncoding::Named ? *rule : SourceEncoding::Named;
    c.sourceEncodingName = c.sourceEncoding == SourceEncoding::Named ? source : std::string();
    c.trim = choiceFromNumber<SpaceTrim>(choiceOf(m_trim));
    c.compress = m_compress->isChecked();
    c.compression = choiceFromNumber<DocCompression>(listChoice(m_compression));
    c.removeHtmlTags = m_removeTags->isChecked();
    c.ignoreSingleLineBreaks = m_ignoreSingleBreaks->isChecked();
    c.titleFromText = m_titleFromText->isChecked();
    c.deleteOriginal = m_deleteOriginal->isChecked();
    c.backup = m_backup->isChecked();
    c.convertHtmlEntities = m_convertEntities->isChecked();
    c.removeAllSpaces = m_removeSpaces->isChecked();
    c.bookmarks = choiceFromNumber<BookmarkSource>(choiceOf(m_bookmarks));
    c.bookmarkPattern = toUtf8(m_bookmarkPattern->text());
    c.reflow = m_reflow->isChecked();
    // No destination chosen yet: beside the source.
    const int destination = choiceOf(m_destination);
    o.destination.kind =
        destination < 0 ? DestinationKind::BesideSource : choiceFromNumber<DestinationKind>(destination);
    o.destination.folder = folderOf(m_folder);
    o.destination.palmUser = m_users->currentIndex();
    return o;
}

void EbookTask::setOptions(const EbookOptions& o) {
    const ConversionOptions& c = o.conversion;
    selectChoice(m_lineBreaks, choiceNumber(c.removeLineBreaks));
    selectChoice(m_translation, choiceNumber(c.translateLineBreaks));
    selectChoice(m_tabs, choiceNumber(c.tabs));
    m_breaksPerTab->setPosition(c.lineBreaksPerTab);
    m_spacesPerTab->setPosition(c.spacesPerTab);
    m_breaksPerTabShown->setText(QString::number(m_breaksPerTab->position()));
    m_spacesPerTabShown->setText(QString::number(m_spacesPerTab->position()));
    selectChoice(m_chinese, choiceNumber(c.chinese));
    selectEncoding(m_sourceEncoding, QString::fromStdString(c.sourceEncoding == SourceEncoding::Named
                                                                ? c.sourceEncodingName
                                                                : std::string(choiceWord(c.sourceEncoding))));
    selectChoice(m_trim, choiceNumber(c.trim));
    m_compress->setChecked(c.compress);
    selectListChoice(m_compression, choiceNumber(c.compression));
    m_compression->setEnabled(c.compress);
    m_removeTags->setChecked(c.removeHtmlTags);
    m_ignoreSingleBreaks->setChecked(c.ignoreSingleLineBreaks);
    m_titleFromText->setChecked(c.titleFromText);
    m_deleteOriginal->setChecked(c.deleteOriginal);
    m_backup->setChecked(c.backup);
    m_convertEntities->setChecked(c.convertHtmlEntities);
    m_removeSpaces->setChecked(c.removeAllSpaces);
    selectChoice(m_bookmarks, choiceNumber(c.bookmarks));
    m_bookmarkPattern->setText(QString::fromStdString(c.bookmarkPattern));
    bookmarksRule();
    m_reflow->setChecked(c.reflow);
    selectChoice(m_destination, choiceNumber(o.destination.kind));
    m_folder->setText(fromNativePath(o.destination.folder));
    if (o.destination.palmUser >= 0 && o.destination.palmUser < m_users->count()) {
        m_users->setCurrentIndex(o.destination.palmUser);
    }
    destinationRule();
}

std::string EbookTask::codePageChoice() const {
    const QString choice = encodingChoice(m_codePage);
    return choice == QStringLiteral("auto") ? std::string() : choice.toStdString();
}

void EbookTask::setCodePageChoice(const std::string& name) {
    selectEncoding(m_codePage, name.empty() ? QStringLiteral("auto") : QString::fromStdString(name));
    setChosenCodePage(codePageChoice());
}

void EbookTask::storedValues(StoredValues& v) {
    EbookOptions o = options();
    // The folder as it stands in its field.
    o.destination.folder = toNativePath(m_folder->text());
    std::string codePage = codePageChoice();
    ConversionOptions& c = o.conversion;
    v.choice("Doc_O1", c.removeLineBreaks);
    v.choice("Doc_O2", c.translateLineBreaks);
    v.choice("Doc_O3", c.tabs, choiceOf(m_tabs) >= 0, TabHandling::Keep);
    v.number("Doc_O31", c.lineBreaksPerTab);
    v.number("Doc_O32", c.spacesPerTab);
    v.choice("Doc_O4", c.chinese);
    v.choice("Doc_O5", c.trim);
    v.choice("Doc_O6", c.sourceEncoding);
    v.text("Doc_O6N", c.sourceEncodingName);
    v.text("Doc_CP", codePage);
    v.flag("Doc_CO1", c.compress);
    v.flag("Doc_CO2", c.removeHtmlTags);
    v.flag("Doc_CO3", c.ignoreSingleLineBreaks);
    v.flag("Doc_CO4", c.titleFromText);
    v.flag("Doc_CO5", c.deleteOriginal);
    v.flag("Doc_CO6", c.backup);
    v.flag("Doc_CO7", c.convertHtmlEntities);
    v.flag("Doc_CO8", c.removeAllSpaces);
    v.choice("Doc_O7", c.compression);
    v.choice("Doc_O8", c.bookmarks);
    v.text("Doc_O8N", c.bookmarkPattern);
    v.flag("Doc_CO9", c.reflow);
    DateEpoch epoch = dateEpoch();
    v.choice("Doc_O9", epoch);
    // A stored number other than 1 or 2 means "Auto install to"; a missing one, beside the source.
    v.choice("Doc_L", o.destination.kind, choiceOf(m_destination) >= 0, DestinationKind::BesideSource);
    v.text("Doc_LF", o.destination.folder);
    storeLastFolder(v, "Doc_Dir");
    if (v.isLoading()) {
        setOptions(o);
        setCodePageChoice(codePage);
        setDateEpoch(epoch);
    }
}

void EbookTask::setPalmUsers(const QStringList& names, int lastUser) {
    m_users->clear();
    m_users->addItems(names);
    m_users->setCurrentIndex(names.isEmpty() ? -1 : lastUser);
}

bool EbookTask::readyToRun(const std::vector<std::string>& sources) {
    if (!isQuick() && sources.empty()) {
        return true; // the engine does nothing for an empty list
    }
    if (isQuick() && m_editor->MEdit->toPlainText().trimmed().isEmpty()) {
        // Nothing to convert: the editor is shown to take the text, and nothing is written.
        setCurrentIndex(kEditorPage);
        m_editor->MEdit->setFocus();
        m_prompter.inform(QStringLiteral("The editor is empty: type or paste the text to make an e-book of, then "
                                         "press Convert."),
                          QStringLiteral("Quick Convert"));
        return false;
    }
    if (!bookmarkPatternReady()) {
        return false;
    }
    const int kind = choiceOf(m_destination);
    if (kind == choiceNumber(DestinationKind::PalmDesktopUser) && !palmUserReady(m_prompter, m_users)) {
        return false;
    }
    return kind != choiceNumber(DestinationKind::IntoFolder) ||
           folderReady(m_prompter, m_folder, QStringLiteral("the e-books"));
}

bool EbookTask::bookmarkPatternReady() {
    if (choiceOf(m_bookmarks) != choiceNumber(BookmarkSource::Pattern)) {
        return true;
    }
    const QString pattern = m_bookmarkPattern->text();
    QString why;
    if (pattern.isEmpty()) {
        why = QStringLiteral("No bookmark pattern is given: type the regular expression that the lines to mark "
                             "match (e.g. ^Chapter ), or choose other bookmarks.");
    } else if (const std::string error = patternError(toUtf8(pattern)); !error.empty()) {
        why = QStringLiteral("The bookmark pattern \"%1\" cannot be used: %2.\nCorrect it, or choose other "
                             "bookmarks.")
                  .arg(pattern, QString::fromStdString(error));
    } else {
        return true;
    }
    setCurrentIndex(kBookmarksPage);
    m_bookmarkPattern->setFocus();
    m_prompter.error(why, QStringLiteral("Bookmark pattern"));
    return false;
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

DateEpoch EbookTask::dateEpoch() const {
    return choiceFromNumber<DateEpoch>(listChoice(m_dateEpoch));
}

void EbookTask::setDateEpoch(DateEpoch epoch) {
    selectListChoice(m_dateEpoch, choiceNumber(epoch));
}

QString EbookTask::queuedFor() const {
    return m_users->currentText();
}

void EbookTask::acceptClosing(const TaskReport& report, const std::vector<std::string>& taken, SourceList& list) {
    if (isQuick()) {
        m_editor->MEdit->clear();
    } else {
        WindowTask::acceptClosing(report, taken, list);
    }
}

} // namespace folidex::app
