#include "app/tasks/EbookPages.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/UpDown.h"
#include "core/DocCompressor.h"
#include "ebook/BookStructure.h"
#include "ebook/EbookOptions.h"
#include "platform/CodePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <string>
#include <vector>

namespace folidex::app {

namespace {

constexpr int kRadioX = 16;
constexpr int kRadioWidth = 250;
constexpr int kRadioHeight = 18;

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

// A count of an up-down, shown beside it.
QLabel* shownCount(QWidget* page, UpDown* upDown, const char* name, QRect place) {
    QLabel* shown = makeLabel(page, name, QString::number(upDown->position()), place);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(upDown, &UpDown::valueChanged, shown,
                     [shown](int value) { shown->setText(QString::number(value)); });
    return shown;
}

} // namespace

EbookModePage::EbookModePage(QWidget* parent) : TaskPage("p1p0", parent) {
    makeLabel(
        this, "p1Text",
        QStringLiteral("Make e-Book\n\nYou may make e-Books from Text/HTML/MS Word files using batch work, simply "
                       "drag&drop them into the file list.\n\nIf you add a directory to the list, all files in "
                       "that directory will be merged into one HTML file before conversion."),
        QRect(8, 4, 263, 132), true);
    QRadioButton* files = makeRadio(this, "p1r1", QStringLiteral("Convert files"), row(138));
    QRadioButton* quick = makeRadio(this, "p1r2", QStringLiteral("Quick Convert"), row(158));
    m_mode = makeGroup(this, {files, quick});
    files->setChecked(true);
}

void EbookModePage::leadsTo(const QWidget* editor, const QWidget* save) {
    m_editor = editor;
    m_save = save;
}

int EbookModePage::nextId() const {
    // Converting files, the editor's page is passed by.
    return indexOf(isQuick() ? m_editor : m_save);
}

bool EbookModePage::isQuick() const {
    return choiceOf(m_mode) == 1;
}

void EbookModePage::setQuick(bool quick) {
    m_mode->button(quick ? 1 : 0)->setChecked(true);
}

LineBreaksPage::LineBreaksPage(QWidget* parent) : TaskPage("p1p2", parent) {
    makeTitle(this, "F1", QStringLiteral("Remove LF/CR"));
    lineBreaks = makeGroup(this, {makeRadio(this, "f1r0", QStringLiteral("None"), row(28)),
                                  makeRadio(this, "f1r1", QStringLiteral("Remove LF(0x0A)"), row(48)),
                                  makeRadio(this, "f1r2", QStringLiteral("Remove CR(0x0D)"), row(68)),
                                  makeRadio(this, "f1r3", QStringLiteral("Remove both"), row(88))});
    reflow = makeCheck(this, "Reflow", QStringLiteral("Join the lines of each paragraph"), row(108), false);
    setAccessible(reflow, reflow->text(),
                  QStringLiteral("Hard-wrapped lines joined with one space; blank lines, indented lines and "
                                 "sentence ends keep paragraphs apart, and verse keeps its lines"));
    makeTips(this, QStringLiteral("Tips:\nMost of Palm e-Book reader need only CR or LF to presents a line-breaks, so "
                                  "you can remove one of them for reduce file size."));
    selectChoice(lineBreaks, choiceNumber(LineBreakRemoval::CarriageReturns));
}

TranslationPage::TranslationPage(QWidget* parent) : TaskPage("p1p3", parent) {
    makeTitle(this, "F2", QStringLiteral("CR/LF Translation"));
    translation = makeGroup(this, {makeRadio(this, "F2r0", QStringLiteral("None"), row(28)),
                                   makeRadio(this, "F2r1", QStringLiteral("LF(0x0A) =>CR(0x0D)"), row(48)),
                                   makeRadio(this, "F2r2", QStringLiteral("CR(0x0D) => LF(0x0A)"), row(68))});
    makeTips(this, QStringLiteral("Tips:\nYou can translate between LF and CR."));
    selectChoice(translation, 0);
}

TabsPage::TabsPage(QWidget* parent) : TaskPage("p1p4", parent) {
    makeTitle(this, "p1Title5", QStringLiteral("Tabs(0x09) Translation"));
    QRadioButton* keepTabs = makeRadio(this, "F31", QStringLiteral("None"), row(28));
    QRadioButton* tabBreaks =
        makeRadio(this, "F32", QStringLiteral("Convert to"), QRect(kRadioX, 50, 86, kRadioHeight));
    setAccessible(tabBreaks, QStringLiteral("Convert to line breaks"), QStringLiteral("Each tab becomes line breaks"));
    breaksPerTab = new UpDown(this, 1, 10, 1);
    breaksPerTab->setObjectName("UD1");
    breaksPerTab->setGeometry(104, 49, 15, 20);
    setAccessible(breaksPerTab, QStringLiteral("Line breaks per tab"));
    shownCount(this, breaksPerTab, "LF31", QRect(124, 51, 20, 16));
    makeLabel(this, "LF31Unit", QStringLiteral("Line-Breaks"), QRect(150, 51, 110, 16));
    QRadioButton* tabSpaces =
        makeRadio(this, "F33", QStringLiteral("Convert to"), QRect(kRadioX, 74, 86, kRadioHeight));
    setAccessible(tabSpaces, QStringLiteral("Convert to spaces"), QStringLiteral("Each tab becomes spaces"));
    spacesPerTab = new UpDown(this, 2, 50, 5);
    spacesPerTab->setObjectName("UD2");
    spacesPerTab->setGeometry(104, 73, 15, 20);
    setAccessible(spacesPerTab, QStringLiteral("Spaces per tab"));
    shownCount(this, spacesPerTab, "LF32", QRect(124, 75, 20, 16));
    makeLabel(this, "LF32Unit", QStringLiteral("Spaces"), QRect(150, 75, 110, 16));
    makeTips(this, QStringLiteral("Tips:\nDisplay a Tabs(0x09) in some Palm e-Book reader may cause messy, so you can "
                                  "translate it to some other symbol that easier to be recognized clearly."));
    tabs = makeGroup(this, {keepTabs, tabBreaks, tabSpaces});
    keepTabs->setChecked(true);
}

TrimPage::TrimPage(QWidget* parent) : TaskPage("p1p5", parent) {
    makeTitle(this, "F5", QStringLiteral("Trim the line"));
    trim = makeGroup(this, {makeRadio(this, "f5r0", QStringLiteral("None"), row(28)),
                            makeRadio(this, "f5r1", QStringLiteral("Trim left"), row(48)),
                            makeRadio(this, "f5r2", QStringLiteral("Trim right"), row(68)),
                            makeRadio(this, "f5r3", QStringLiteral("Trim both"), row(88))});
    makeTips(this, QStringLiteral("Tips:\nTrim means cut leading and trailing spaces. It is good for keep original "
                                  "formats and reduce size."));
    selectChoice(trim, 0);
}

ChinesePage::ChinesePage(QWidget* parent) : TaskPage("p1p6", parent) {
    makeTitle(this, "F4", QStringLiteral("Chinese characters process"));
    chinese = makeGroup(this, {makeRadio(this, "f4r0", QStringLiteral("None"), row(28)),
                               makeRadio(this, "f4r1", QStringLiteral("BIG5 => GB2312"), row(48)),
                               makeRadio(this, "f4r2", QStringLiteral("GB2312 => GB5"), row(68))});
    // Two choices the page holds but never shows.
    makeRadio(this, "f4r3", QStringLiteral("GBK => GB2312"), row(88))->hide();
    makeRadio(this, "f4r4", QStringLiteral("GBK => GB5"), row(108))->hide();
    makeLabel(this, "SrcEncLabel", QStringLiteral("Source text"), QRect(kRadioX, 92, 106, 18));
    sourceEncoding = makeEncodingList(
        this, "SrcEnc", QRect(124, 91, 138, 20),
        {{QStringLiteral("Automatic"), QStringLiteral("auto")}, {QStringLiteral("Keep bytes"), QStringLiteral("keep")}},
        sourceEncodingNames());
    setAccessible(sourceEncoding, QStringLiteral("Source text"),
                  QStringLiteral("How the sources' text becomes the handheld's code page"));
    makeLabel(this, "DevCPLabel", QStringLiteral("Handheld code page"), QRect(kRadioX, 116, 106, 18));
    m_codePage = makeEncodingList(
        this, "DevCP", QRect(124, 115, 138, 20),
        {{QStringLiteral("Automatic (%1)").arg(QString::fromStdString(deviceCodePage())), QStringLiteral("auto")}},
        deviceCodePageChoices());
    setAccessible(m_codePage, QStringLiteral("Handheld code page"),
                  QStringLiteral("The code page of the text inside the e-books"));
    connect(m_codePage, &QComboBox::currentIndexChanged, this, [this] { setChosenCodePage(codePageChoice()); });
    makeTips(this, QStringLiteral("Tips:\nTransfer between two Chinese character coding method"));
    selectChoice(chinese, 0);
}

std::string ChinesePage::codePageChoice() const {
    const QString choice = encodingChoice(m_codePage);
    return choice == QStringLiteral("auto") ? std::string() : choice.toStdString();
}

void ChinesePage::setCodePageChoice(const std::string& name) {
    selectEncoding(m_codePage, name.empty() ? QStringLiteral("auto") : QString::fromStdString(name));
    setChosenCodePage(codePageChoice());
}

EbookOptionsPage::EbookOptionsPage(QWidget* parent) : TaskPage("p1p7", parent) {
    makeTitle(this, "p1Title8", QStringLiteral("Options"));
    const auto check = [this](const char* name, const char* text, int index, bool on) {
        return makeCheck(this, name, QString::fromUtf8(text), QRect(kRadioX, 25 + index * 19, 258, kRadioHeight), on);
    };
    compress = check("O1", "Compress", 0, true);
    compress->setFixedWidth(100);
    compression = makeChoiceList(this, "Compression", QRect(124, 24, 138, 20),
                                 {{QStringLiteral("Standard"), choiceNumber(DocCompression::Standard)},
                                  {QStringLiteral("Best (smallest)"), choiceNumber(DocCompression::Smallest)}});
    setAccessible(compression, QStringLiteral("Compression"),
                  QStringLiteral("Standard, or the smallest records the format allows (a few per cent smaller, "
                                 "slower to make); every reader reads both"));
    connect(compress, &QCheckBox::toggled, compression, &QWidget::setEnabled);
    removeSpaces = check("o8", "Remove all spaces", 1, false);
    removeTags = check("O2", "Remove HTML tags", 2, true);
    convertEntities = check("o7", "Convert HTML phrase (e.g. &&uml; => \")", 3, true);
    titleFromText = check("O4", "Automatic extract title ( or same as original file)", 4, true);
    ignoreSingleBreaks = check("O3", "Ignore single Line-Breaks", 5, true);
    deleteOriginal = check("O5", "Delete original files", 6, false);
    backup = check("O6", "Backup while HotSync", 7, true);
}

void EbookOptionsPage::compressRule() {
    compression->setEnabled(compress->isChecked());
}

BookmarksPage::BookmarksPage(Prompter& prompter, QWidget* parent) : TaskPage("p1p8", parent), m_prompter(prompter) {
    makeTitle(this, "p1Title9", QStringLiteral("Bookmarks and dates"));
    bookmarks = makeGroup(this, {makeRadio(this, "BookmarksAuto", QStringLiteral("Automatic"), row(28)),
                                 makeRadio(this, "BookmarksNone", QStringLiteral("None"), row(48)),
                                 makeRadio(this, "BookmarksContents", QStringLiteral("Table of contents"), row(68)),
                                 makeRadio(this, "BookmarksHeadings", QStringLiteral("Headings (h1 to h3)"), row(88)),
                                 makeRadio(this, "BookmarksLines", QStringLiteral("Lines matching"),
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
        QAbstractButton* button = bookmarks->button(choiceNumber(choice));
        setAccessible(button, button->text(), QString::fromUtf8(description));
    }
    pattern = makeEdit(this, "BookmarkPattern", QString(), QRect(124, 107, 138, 20));
    pattern->setPlaceholderText(QStringLiteral("e.g. ^(Chapter|CHAPTER) "));
    setAccessible(pattern, QStringLiteral("Bookmark pattern"),
                  QStringLiteral("The extended regular expression of the lines that get a bookmark"));
    dateEpoch = makeDateEpochRow(this, "DateEpoch", 140);
    selectChoice(bookmarks, choiceNumber(BookmarkSource::Auto));
    connect(bookmarks, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            bookmarksRule();
        }
    });
    bookmarksRule();
}

void BookmarksPage::bookmarksRule() {
    pattern->setEnabled(choiceOf(bookmarks) == choiceNumber(BookmarkSource::Pattern));
}

bool BookmarksPage::ready() {
    if (choiceOf(bookmarks) != choiceNumber(BookmarkSource::Pattern)) {
        return true;
    }
    const QString text = pattern->text();
    QString why;
    if (text.isEmpty()) {
        why = QStringLiteral("No bookmark pattern is given: type the regular expression that the lines to mark "
                             "match (e.g. ^Chapter ), or choose other bookmarks.");
    } else if (const std::string error = patternError(toUtf8(text)); !error.empty()) {
        why = QStringLiteral("The bookmark pattern \"%1\" cannot be used: %2.\nCorrect it, or choose other "
                             "bookmarks.")
                  .arg(text, QString::fromStdString(error));
    } else {
        return true;
    }
    if (auto* group = qobject_cast<QStackedWidget*>(parentWidget())) {
        group->setCurrentWidget(this);
    }
    pattern->setFocus();
    m_prompter.error(why, QStringLiteral("Bookmark pattern"));
    return false;
}

} // namespace folidex::app
