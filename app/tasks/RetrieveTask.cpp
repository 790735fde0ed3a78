#include "app/tasks/RetrieveTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/SkinObject.h"
#include "app/tasks/RunChecks.h"
#include "platform/CodePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace folidex::app {

RetrieveTask::RetrieveTask(Prompter& prompter, QWidget* parent) : QStackedWidget(parent), m_prompter(prompter) {
    setObjectName("p2");

    auto* page = new QWidget(this);
    page->setObjectName("p2p0");
    addWidget(page);
    makeLabel(page, "p2Text",
              QStringLiteral("Retrieve\n\nThis function allows you to transform Palm e-Book PDB files to plain "
                             "text.\n\nStart by adding files you want to retrieve into the file list."),
              QRect(8, 4, 263, 170), true);

    page = new QWidget(this);
    page->setObjectName("p2p1");
    addWidget(page);
    makeTitle(page, "p2Title1", QStringLiteral("Save files to"));
    m_folder = makeEdit(page, "TxtDoc", QString(), QRect(16, 26, 222, 20));
    setAccessible(m_folder, QStringLiteral("Save files to"), QStringLiteral("The folder the text files are saved to"));
    m_browse = makeGlyphButton(page, "BtnB9", Glyph::Browse, QRect(241, 26, 22, 20), QString(),
                               QStringLiteral("Browse for the folder"));
    m_titleAsName = makeCheck(page, "udt", QStringLiteral("Use doc title as file name (or same as original file)"),
                              QRect(8, 56, 271, 18), false);
    m_completeLineEnds =
        makeCheck(page, "aad", QStringLiteral("Automatic complete CR/LF"), QRect(16, 78, 250, 18), false);
    m_chinese = makeCheck(page, "C4C2", QStringLiteral("Handle Chinese characters"), QRect(16, 100, 250, 18), false);
    m_big5ToGb = makeRadio(page, "C4C2R1", QStringLiteral("BIG5 => GB2312"), QRect(36, 121, 230, 18));
    m_gbToBig5 = makeRadio(page, "C4C2R2", QStringLiteral("GB2312 => BIG5"), QRect(36, 141, 230, 18));
    makeLabel(page, "TxtEncLabel", QStringLiteral("Text encoding"), QRect(16, 160, 100, 18));
    std::vector<std::string> names;
    for (const std::string& name : deviceCodePageChoices())
        if (name != "UTF-8")
            names.push_back(name);
    m_encoding = makeEncodingList(
        page, "TxtEnc", QRect(120, 159, 142, 20),
        {{QStringLiteral("As stored"), QStringLiteral("device")}, {QStringLiteral("UTF-8"), QStringLiteral("utf-8")}},
        names);
    setAccessible(m_encoding, QStringLiteral("Text encoding"), QStringLiteral("The encoding of the text files"));

    page = new QWidget(this);
    page->setObjectName("p2p2");
    addWidget(page);
    makeTitle(page, "p2Title2", QStringLiteral("Save as"));
    m_format = new QButtonGroup(this);
    const struct {
        ExportFormat format;
        const char* name;
        const char* text;
        const char* description;
    } formats[] = {
        {ExportFormat::Text, "FormatText", "Text files",
         "The text as the book holds it (an eReader, Plucker or MOBI book's a paragraph a line), NAME.pdb.txt"},
        {ExportFormat::Epub, "FormatEpub", "EPUB books",
         "An EPUB book for today's e-book readers, with the book's chapters, pictures and notes, NAME.epub"},
        {ExportFormat::Html, "FormatHtml", "HTML pages",
         "One web page in UTF-8 with its contents at the top, NAME.html"},
    };
    int y = 28;
    for (const auto& f : formats) {
        QRadioButton* button = makeRadio(page, f.name, QString::fromUtf8(f.text), QRect(16, y, 246, 18));
        setAccessible(button, button->text(), QString::fromUtf8(f.description));
        m_format->addButton(button, choiceNumber(f.format));
        y += 20;
    }
    selectChoice(m_format, choiceNumber(ExportFormat::Text));
    m_stripTags = makeCheck(page, "StripTags", QStringLiteral("Remove TealDoc tags from the text"),
                            QRect(16, 94, 246, 18), false);
    setAccessible(m_stripTags, m_stripTags->text(),
                  QStringLiteral("TealDoc's tags, such as <HEADER> and <BOOKMARK>, taken out of the text; EPUB "
                                 "and HTML draw them in any DOC book"));
    makeLabel(page, "p2Folders",
              QStringLiteral("A folder in the list is searched with its subfolders; its books are saved in the same "
                             "layout, and other databases are named and passed over."),
              QRect(8, 128, 263, 48), true);

    m_direction = new QButtonGroup(this);
    m_direction->addButton(m_big5ToGb, choiceNumber(ChineseConversion::Big5ToGb));
    m_direction->addButton(m_gbToBig5, choiceNumber(ChineseConversion::GbToBig5));
    m_big5ToGb->setChecked(true);
    using O = ExtractOptions;
    OptionTable<O>& t = m_options;
    t.folder(
        m_folder, [](O& o) -> std::string& { return o.saveTo; }, "File_T9", "--out-dir");
    t.check(
        m_titleAsName, [](O& o) -> bool& { return o.titleAsFileName; }, "File_T10", "--use-title");
    t.check(
        m_completeLineEnds, [](O& o) -> bool& { return o.completeLineEnds; }, "File_C1", "--complete-crlf");
    t.check(
        m_chinese, [](O& o) -> bool& { return o.convertChinese; }, "File_C2", "--chinese");
    // The direction is kept as a yes for BIG5 to GB2312.
    t.add({"File_C3", "--chinese",
           [this](O& o) {
               o.chineseDirection = choiceOf(m_direction) == choiceNumber(ChineseConversion::GbToBig5)
                                        ? ChineseConversion::GbToBig5
                                        : ChineseConversion::Big5ToGb;
           },
           [this](O o) {
               chineseRule();
               selectChoice(m_direction, choiceNumber(o.chineseDirection == ChineseConversion::GbToBig5
                                                          ? ChineseConversion::GbToBig5
                                                          : ChineseConversion::Big5ToGb));
           },
           [](StoredValues& v, O& o) {
               bool big5ToGb = o.chineseDirection == ChineseConversion::Big5ToGb;
               v.flag("File_C3", big5ToGb);
               o.chineseDirection = big5ToGb ? ChineseConversion::Big5ToGb : ChineseConversion::GbToBig5;
           }});
    t.encoding<TextEncoding>(
        m_encoding, [](O& o) -> TextEncoding& { return o.encoding; },
        [](O& o) -> std::string& { return o.encodingName; }, "File_C4", "File_C4N", "--encoding");
    t.add({"File_C5", "--format",
           [this](O& o) { o.format = choiceFromNumber<ExportFormat>(std::max(0, choiceOf(m_format))); },
           [this](O o) { selectChoice(m_format, choiceNumber(o.format)); },
           [](StoredValues& v, O& o) { v.choice("File_C5", o.format); }});
    t.check(
        m_stripTags, [](O& o) -> bool& { return o.stripTags; }, "File_C6", "--strip-tags");
    t.setRules([this] {
        chineseRule();
        formatRule();
    });
    connect(m_chinese, &QCheckBox::toggled, this, &RetrieveTask::chineseRule);
    connect(m_format, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            formatRule();
        }
    });
    connect(m_browse, &QToolButton::clicked, this, [this] { browseFolder(window(), m_folder, lastFolder()); });
    chineseRule();
    formatRule();
}

int RetrieveTask::skinButton() const {
    return SkinExtract;
}

OpenFilter RetrieveTask::openFilter() const {
    return {SetOFile(false, false, true), true};
}

void RetrieveTask::formatRule() {
    const bool text = choiceOf(m_format) == choiceNumber(ExportFormat::Text);
    m_completeLineEnds->setEnabled(text);
    m_encoding->setEnabled(text);
}

void RetrieveTask::chineseRule() {
    m_big5ToGb->setEnabled(m_chinese->isChecked());
    m_gbToBig5->setEnabled(m_chinese->isChecked());
}

void RetrieveTask::storedValues(StoredValues& v) {
    m_options.storedValues(v);
    storeLastFolder(v, "File_Dir2");
}

bool RetrieveTask::readyToRun(const std::vector<std::string>& sources) {
    return sources.empty() || folderReady(m_prompter, m_folder, QStringLiteral("the text files"));
}

TaskReport RetrieveTask::run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
    ExtractRequest request{sources, options(), setup};
    request.walkFolders = true;
    return extractText(request, host);
}

} // namespace folidex::app
