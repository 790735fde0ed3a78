/*
 * Builds the stacked pages of the e-book task and translates between their widgets and an
 * EbookOptions value. The constructor adds the pages in index order and sets the defaults;
 * options() then reads the widgets, and setOptions() writes them back. For four radio groups the
 * value travels through a tag on the title label, which bindGroup() keeps equal to the tag of the
 * selected button. The device code page is handled apart from the options: DevCP passes its choice
 * straight to the shared setting that the window's text conversions use.
 */
#include "app/EbookPages.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"
#include "app/QuickEditPage.h"
#include "app/UpDown.h"
#include "platform/CodePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

namespace folidex::app {

namespace {

constexpr int kRadioX = 16;

// What a source may be read as besides the device code pages.
std::vector<std::string> sourceEncodingNames() {
    std::vector<std::string> names{"UTF-8", "UTF-16LE", "UTF-16BE"};
    // UTF-8 already heads the list, so it is skipped among the device code pages and is not
    // offered twice.
    for (const std::string& name : deviceCodePageChoices())
        if (name != "UTF-8")
            names.push_back(name);
    for (const char* name : {"ISO-8859-1", "ISO-8859-2", "ISO-8859-5", "ISO-8859-7", "KOI8-R", "KOI8-U", "GB18030"})
        names.push_back(name);
    return names;
}
constexpr int kRadioWidth = 250;
constexpr int kRadioHeight = 18;

QRect row(int y) {
    return QRect(kRadioX, y, kRadioWidth, kRadioHeight);
}

// A radio group whose clicks copy the button's tag into the title label's tag.
void bindGroup(QLabel* title, std::initializer_list<QRadioButton*> buttons) {
    for (QRadioButton* button : buttons) {
        // Listens to toggled rather than clicked, so selecting a button from code updates the tag
        // too. Switching from f1r0 to f1r2 emits two signals: the one for f1r0 going off is
        // ignored, and the one for f1r2 going on writes 2.
        QObject::connect(button, &QRadioButton::toggled, title, [title, button](bool on) {
            if (on) {
                setTag(title, tagOf(button));
            }
        });
    }
}

} // namespace

QWidget* EbookPages::addPage(const char* name) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    // Pages get their index from the order in which they are added, so moving a block in the
    // constructor renumbers the pages.
    addWidget(page);
    return page;
}

EbookPages::EbookPages(Prompter& prompter, QWidget* parent) : QStackedWidget(parent) {
    setObjectName("p1");

    QWidget* page = addPage("p1p0");
    makeLabel(
        page, "p1Text",
        QStringLiteral("Make e-Book\n\nYou may make e-Books from Text/HTML/MS Word files using batch work, simply "
                       "drag&drop them into the file list.\n\nIf you add a directory to the list, all files in "
                       "that directory will be merged into one HTML file before conversion."),
        QRect(8, 4, 263, 132), true);
    p1r1 = makeRadio(page, "p1r1", QStringLiteral("Convert files"), row(138));
    p1r2 = makeRadio(page, "p1r2", QStringLiteral("Quick Convert"), row(158));
    p1r1->setChecked(true);

    // Added between the first and second addPage() calls, which gives the editor index 1.
    editor = new QuickEditPage(prompter, this);
    addWidget(editor);

    page = addPage("p1p1");
    makeTitle(page, "p1Title2", QStringLiteral("Save files to"));
    L1 = makeRadio(page, "L1", QStringLiteral("Auto install to"), row(26));
    UList1 = makeUserList(page, "UList1", QRect(34, 45, 228, 20));
    L2 = makeRadio(page, "L2", QStringLiteral("In the same directory as origin"), row(70));
    L3 = makeRadio(page, "L3", QStringLiteral("In the follow directory"), row(90));
    Folder1 = makeEdit(page, "Folder1", defaultFolder(), QRect(34, 109, 204, 20));
    BtnB1 = makeGlyphButton(page, "BtnB1", Glyph::Browse, QRect(241, 109, 22, 20));
    makeTips(page, QStringLiteral("Tips:\nYou can save your e-Books to anywhere you want, or install them to one user "
                                  "of PalmDeskTop."));
    // Selects the default before the clicks are connected. Selecting from code emits toggled but
    // not clicked, so L1Click() has to be called by hand at the end of the constructor.
    L2->setChecked(true);
    for (QRadioButton* button : {L1, L2, L3}) {
        connect(button, &QRadioButton::clicked, this, &EbookPages::L1Click);
    }
    connect(BtnB1, &QToolButton::clicked, this, [this] { browseFolder(window(), Folder1); });

    page = addPage("p1p2");
    F1 = makeTitle(page, "F1", QStringLiteral("Remove LF/CR"));
    f1r0 = makeRadio(page, "f1r0", QStringLiteral("None"), row(28), 0);
    f1r1 = makeRadio(page, "f1r1", QStringLiteral("Remove LF(0x0A)"), row(48), 1);
    f1r2 = makeRadio(page, "f1r2", QStringLiteral("Remove CR(0x0D)"), row(68), 2);
    f1r3 = makeRadio(page, "f1r3", QStringLiteral("Remove both"), row(88), 3);
    makeTips(page, QStringLiteral("Tips:\nMost of Palm e-Book reader need only CR or LF to presents a line-breaks, so "
                                  "you can remove one of them for reduce file size."));
    // Must come before the default is selected: f1r2 turning on is what first stores 2 in F1's
    // tag, as this group sets no tag beforehand.
    bindGroup(F1, {f1r0, f1r1, f1r2, f1r3});
    f1r2->setChecked(true);

    page = addPage("p1p3");
    F2 = makeTitle(page, "F2", QStringLiteral("CR/LF Translation"));
    F2r0 = makeRadio(page, "F2r0", QStringLiteral("None"), row(28), 0);
    F2r1 = makeRadio(page, "F2r1", QStringLiteral("LF(0x0A) =>CR(0x0D)"), row(48), 1);
    F2r2 = makeRadio(page, "F2r2", QStringLiteral("CR(0x0D) => LF(0x0A)"), row(68), 2);
    makeTips(page, QStringLiteral("Tips:\nYou can translate between LF and CR."));
    // The starting tag matches the default button F2r0, whose selection below writes the same 0
    // again.
    setTag(F2, 0);
    bindGroup(F2, {F2r0, F2r1, F2r2});
    F2r0->setChecked(true);

    page = addPage("p1p4");
    makeTitle(page, "p1Title5", QStringLiteral("Tabs(0x09) Translation"));
    F31 = makeRadio(page, "F31", QStringLiteral("None"), row(28));
    F32 = makeRadio(page, "F32", QStringLiteral("Convert to"), QRect(kRadioX, 50, 86, kRadioHeight));
    // The arguments are lowest, highest and starting position. The start has to agree with the
    // text given to LF31 below, since the label follows the up-down only from its first change on.
    UD1 = new UpDown(page, 1, 10, 1);
    UD1->setObjectName("UD1");
    UD1->setGeometry(104, 49, 15, 20);
    LF31 = makeLabel(page, "LF31", QStringLiteral("1"), QRect(124, 51, 20, 16));
    LF31->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeLabel(page, "LF31Unit", QStringLiteral("Line-Breaks"), QRect(150, 51, 110, 16));
    F33 = makeRadio(page, "F33", QStringLiteral("Convert to"), QRect(kRadioX, 74, 86, kRadioHeight));
    UD2 = new UpDown(page, 2, 50, 5);
    UD2->setObjectName("UD2");
    UD2->setGeometry(104, 73, 15, 20);
    LF32 = makeLabel(page, "LF32", QStringLiteral("5"), QRect(124, 75, 20, 16));
    LF32->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeLabel(page, "LF32Unit", QStringLiteral("Spaces"), QRect(150, 75, 110, 16));
    makeTips(page, QStringLiteral("Tips:\nDisplay a Tabs(0x09) in some Palm e-Book reader may cause messy, so you can "
                                  "translate it to some other symbol that easier to be recognized clearly."));
    // Radio buttons with the same parent exclude one another in Qt, so F31, F32 and F33 form one
    // group simply by sharing this page. A second, independent group on a page would need its own
    // container.
    F31->setChecked(true);
    connect(UD1, &UpDown::valueChanged, LF31, [this](int value) { LF31->setText(QString::number(value)); });
    connect(UD2, &UpDown::valueChanged, LF32, [this](int value) { LF32->setText(QString::number(value)); });

    page = addPage("p1p5");
    F5 = makeTitle(page, "F5", QStringLiteral("Trim the line"));
    f5r0 = makeRadio(page, "f5r0", QStringLiteral("None"), row(28), 0);
    f5r1 = makeRadio(page, "f5r1", QStringLiteral("Trim left"), row(48), 1);
    f5r2 = makeRadio(page, "f5r2", QStringLiteral("Trim right"), row(68), 2);
    f5r3 = makeRadio(page, "f5r3", QStringLiteral("Trim both"), row(88), 3);
    makeTips(page, QStringLiteral("Tips:\nTrim means cut leading and trailing spaces. It is good for keep original "
                                  "formats and reduce size."));
    setTag(F5, 0);
    bindGroup(F5, {f5r0, f5r1, f5r2, f5r3});
    f5r0->setChecked(true);

    page = addPage("p1p6");
    F4 = makeTitle(page, "F4", QStringLiteral("Chinese characters process"));
    f4r0 = makeRadio(page, "f4r0", QStringLiteral("None"), row(28), 0);
    f4r1 = makeRadio(page, "f4r1", QStringLiteral("BIG5 => GB2312"), row(48), 1);
    f4r2 = makeRadio(page, "f4r2", QStringLiteral("GB2312 => GB5"), row(68), 2);
    // f4r3 and f4r4 repeat the tags 1 and 2 of f4r1 and f4r2, so options() cannot tell them apart.
    // They are hidden, and setOptions() leaves them out of its list, so a stored 1 selects f4r1.
    f4r3 = makeRadio(page, "f4r3", QStringLiteral("GBK => GB2312"), row(88), 1);
    f4r4 = makeRadio(page, "f4r4", QStringLiteral("GBK => GB5"), row(108), 2);
    f4r3->hide();
    f4r4->hide();
    makeLabel(page, "SrcEncLabel", QStringLiteral("Source text"), QRect(kRadioX, 92, 106, 18));
    // Every entry has a shown text and a word behind it. The fixed entries come first with the
    // words auto and keep; options() later decides from the word whether it is a rule or the name
    // of an encoding.
    SrcEnc = makeEncodingList(
        page, "SrcEnc", QRect(124, 91, 138, 20),
        {{QStringLiteral("Automatic"), QStringLiteral("auto")}, {QStringLiteral("Keep bytes"), QStringLiteral("keep")}},
        sourceEncodingNames());
    makeLabel(page, "DevCPLabel", QStringLiteral("Handheld code page"), QRect(kRadioX, 116, 106, 18));
    DevCP = makeEncodingList(
        page, "DevCP", QRect(124, 115, 138, 20),
        {{QStringLiteral("Automatic (%1)").arg(QString::fromStdString(deviceCodePage())), QStringLiteral("auto")}},
        deviceCodePageChoices());
    // Takes effect at once, without waiting for a conversion, because the window's own text
    // conversions depend on this setting as well.
    connect(DevCP, &QComboBox::currentIndexChanged, this, [this] { setChosenCodePage(codePageChoice()); });
    makeTips(page, QStringLiteral("Tips:\nTransfer between two Chinese character coding method"));
    setTag(F4, 0);
    bindGroup(F4, {f4r0, f4r1, f4r2, f4r3, f4r4});
    f4r0->setChecked(true);

    page = addPage("p1p7");
    makeTitle(page, "p1Title8", QStringLiteral("Options"));
    const auto check = [page](const char* name, const char* text, int index, bool on) {
        // The index is the row on the page, 19 pixels apart, so index 7 lands at y = 158. It has
        // nothing to do with the number in the widget's name.
        return makeCheck(page, name, QString::fromUtf8(text), QRect(kRadioX, 25 + index * 19, 258, kRadioHeight), on);
    };
    O1 = check("O1", "Compress", 0, true);
    o8 = check("o8", "Remove all spaces", 1, false);
    O2 = check("O2", "Remove HTML tags", 2, true);
    // A single & in a check box text marks a shortcut letter, so it is doubled here to be shown as
    // itself.
    o7 = check("o7", "Convert HTML phrase (e.g. &&uml; => \")", 3, true);
    O4 = check("O4", "Automatic extract title ( or same as original file)", 4, true);
    O3 = check("O3", "Ignore single Line-Breaks", 5, true);
    O5 = check("O5", "Delete original files", 6, false);
    O6 = check("O6", "Backup while HotSync", 7, true);

    // Brings the enabled states in line with the default L2: the user list, the folder and the
    // browse button all start disabled.
    L1Click();
}

void EbookPages::L1Click() {
    // The states are computed from the buttons and not from the click itself, so this can be
    // called at any time, as the constructor and setOptions() do.
    UList1->setEnabled(L1->isChecked());
    Folder1->setEnabled(L3->isChecked());
    BtnB1->setEnabled(L3->isChecked());
}

EbookOptions EbookPages::options() const {
    EbookOptions o;
    ConversionOptions& c = o.conversion;
    // Read from the label's tag, not from the buttons; this relies on bindGroup() having seen the
    // last change of selection.
    c.removeLineBreaks = choiceFromNumber<LineBreakRemoval>(tagOf(F1));
    c.translateLineBreaks = choiceFromNumber<LineBreakTranslation>(tagOf(F2));
    // With none of the three selected, the result is Keep. Callers can detect that case with
    // tabChoiceMade().
    c.tabs = F33->isChecked() ? TabHandling::Spaces : F32->isChecked() ? TabHandling::LineBreaks : TabHandling::Keep;
    // Both counts are stored whichever tab handling is selected, so an unused number survives a
    // round trip through setOptions().
    c.lineBreaksPerTab = UD1->position();
    c.spacesPerTab = UD2->position();
    c.chinese = choiceFromNumber<ChineseConversion>(tagOf(F4));
    const std::string source = encodingChoice(SrcEnc).toStdString();
    const std::optional<SourceEncoding> rule = choiceFromWord<SourceEncoding>(source);
    // A word that stands for a rule is stored as that rule. Anything else, such as KOI8-R, yields
    // no rule and becomes Named, with the word kept as the encoding's name in the next line.
    c.sourceEncoding = rule && *rule != SourceEncoding::Named ? *rule : SourceEncoding::Named;
    c.sourceEncodingName = c.sourceEncoding == SourceEncoding::Named ? source : std::string();
    c.trim = choiceFromNumber<SpaceTrim>(tagOf(F5));
    c.compress = O1->isChecked();
    c.removeHtmlTags = O2->isChecked();
    c.ignoreSingleLineBreaks = O3->isChecked();
    c.titleFromText = O4->isChecked();
    c.deleteOriginal = O5->isChecked();
    c.backup = O6->isChecked();
    c.convertHtmlEntities = o7->isChecked();
    c.removeAllSpaces = o8->isChecked();
    // L2 is not tested: BesideSource is also the result when no button is selected, which
    // destinationChoiceMade() can tell.
    o.destination.kind = L1->isChecked()   ? DestinationKind::PalmDesktopUser
                         : L3->isChecked() ? DestinationKind::IntoFolder
                                           : DestinationKind::BesideSource;
    o.destination.folder = toNativePath(Folder1->text());
    // Qt reports -1 when the list has no selection, for instance when it is empty, so whoever uses
    // this number must expect that.
    o.destination.palmUser = UList1->currentIndex();
    return o;
}

void EbookPages::setOptions(const EbookOptions& o) {
    const ConversionOptions& c = o.conversion;
    // options() reads the title's tag, so the title is passed along with the buttons. The list is
    // in the order of the tags, starting at 0.
    selectOption(F1, {f1r0, f1r1, f1r2, f1r3}, choiceNumber(c.removeLineBreaks));
    selectOption(F2, {F2r0, F2r1, F2r2}, choiceNumber(c.translateLineBreaks));
    (c.tabs == TabHandling::LineBreaks ? F32 : c.tabs == TabHandling::Spaces ? F33 : F31)->setChecked(true);
    UD1->setPosition(c.lineBreaksPerTab);
    UD2->setPosition(c.spacesPerTab);
    // The labels are written from the positions read back from the up-downs, so they show what was
    // actually taken over and do not depend on a change signal being emitted.
    LF31->setText(QString::number(UD1->position()));
    LF32->setText(QString::number(UD2->position()));
    selectOption(F4, {f4r0, f4r1, f4r2}, choiceNumber(c.chinese));
    // The reverse of the choice in options(): a named encoding is looked up by its name, any other
    // rule by its word.
    selectEncoding(SrcEnc, QString::fromStdString(c.sourceEncoding == SourceEncoding::Named
                                                      ? c.sourceEncodingName
                                                      : std::string(choiceWord(c.sourceEncoding))));
    selectOption(F5, {f5r0, f5r1, f5r2, f5r3}, choiceNumber(c.trim));
    O1->setChecked(c.compress);
    O2->setChecked(c.removeHtmlTags);
    O3->setChecked(c.ignoreSingleLineBreaks);
    O4->setChecked(c.titleFromText);
    O5->setChecked(c.deleteOriginal);
    O6->setChecked(c.backup);
    o7->setChecked(c.convertHtmlEntities);
    o8->setChecked(c.removeAllSpaces);
    const DestinationKind kind = o.destination.kind;
    (kind == DestinationKind::PalmDesktopUser ? L1 : kind == DestinationKind::IntoFolder ? L3 : L2)->setChecked(true);
    Folder1->setText(fromNativePath(o.destination.folder));
    // A stored index may no longer fit the current user list. With three users, 0 to 2 are
    // accepted; -1 or 3 leaves the present selection as it is.
    if (o.destination.palmUser >= 0 && o.destination.palmUser < UList1->count()) {
        UList1->setCurrentIndex(o.destination.palmUser);
    }
    // Needed because selecting the destination button from code emits no clicked signal, so the
    // enabled states would otherwise still belong to the former choice.
    L1Click();
}

std::string EbookPages::codePageChoice() const {
    const QString choice = encodingChoice(DevCP);
    // The word auto serves only inside the list; outside it, an empty name stands for the
    // automatic choice.
    return choice == QStringLiteral("auto") ? std::string() : choice.toStdString();
}

void EbookPages::setCodePageChoice(const std::string& name) {
    selectEncoding(DevCP, name.empty() ? QStringLiteral("auto") : QString::fromStdString(name));
    // Applied directly as well, because the combo box signals only a change of index: choosing the
    // entry already shown would otherwise leave the shared setting untouched. The value is read
    // back from the list, so the setting follows what DevCP really shows.
    setChosenCodePage(codePageChoice());
}

bool EbookPages::tabChoiceMade() const {
    // A negative index means that no button of the group is selected. options() hides that case
    // behind its fallback value, so it has to be asked for separately.
    return checkedIndex({F31, F32, F33}) >= 0;
}

bool EbookPages::destinationChoiceMade() const {
    return checkedIndex({L1, L2, L3}) >= 0;
}

} // namespace folidex::app
