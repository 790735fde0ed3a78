/*
 * Builds the two pages of the retrieval task, an introduction and the settings, and translates
 * between the settings' controls and an ExtractOptions. The options and setOptions methods are
 * each other's reverse, so a new control has to be added to both. The controls themselves hold the
 * state; no copy of the options is kept.
 */
#include "app/RetrievePages.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"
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

RetrievePages::RetrievePages(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("p2");

    // The order of the addWidget calls fixes the page numbers: the introduction is index 0, the
    // settings are index 1.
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
    TxtDoc = makeEdit(page, "TxtDoc", QString(), QRect(16, 26, 222, 20));
    BtnB9 = makeGlyphButton(page, "BtnB9", Glyph::Browse, QRect(241, 26, 22, 20));
    udt = makeCheck(page, "udt", QStringLiteral("Use doc title as file name (or same as original file)"),
                    QRect(8, 56, 271, 18), false);
    aad = makeCheck(page, "aad", QStringLiteral("Automatic complete CR/LF"), QRect(16, 78, 250, 18), false);
    C4C2 = makeCheck(page, "C4C2", QStringLiteral("Handle Chinese characters"), QRect(16, 100, 250, 18), false);
    C4C2R1 = makeRadio(page, "C4C2R1", QStringLiteral("BIG5 => GB2312"), QRect(36, 121, 230, 18));
    C4C2R2 = makeRadio(page, "C4C2R2", QStringLiteral("GB2312 => BIG5"), QRect(36, 141, 230, 18));
    makeLabel(page, "TxtEncLabel", QStringLiteral("Text encoding"), QRect(16, 160, 100, 18));
    std::vector<std::string> names;
    // UTF-8 is left out of the names because the list already has it as a fixed choice; otherwise
    // it would appear twice.
    for (const std::string& name : deviceCodePageChoices())
        if (name != "UTF-8")
            names.push_back(name);
    TxtEnc = makeEncodingList(
        page, "TxtEnc", QRect(120, 159, 142, 20),
        {{QStringLiteral("As stored"), QStringLiteral("device")}, {QStringLiteral("UTF-8"), QStringLiteral("utf-8")}},
        names);
    // Radio buttons with the same parent exclude each other, so from here on one direction is
    // always chosen and options needs to look at C4C2R1 alone.
    C4C2R1->setChecked(true);
    connect(C4C2, &QCheckBox::clicked, this, &RetrievePages::C4C2Click);
    connect(BtnB9, &QToolButton::clicked, this, [this] { browseFolder(window(), TxtDoc); });
    // Brings the direction buttons into line with the box at the start, as no click has happened
    // yet.
    C4C2Click();
}

ExtractOptions RetrievePages::options() const {
    ExtractOptions o;
    o.saveTo = toNativePath(TxtDoc->text());
    o.titleAsFileName = udt->isChecked();
    o.completeLineEnds = aad->isChecked();
    o.convertChinese = C4C2->isChecked();
    // The direction is recorded even when the conversion is off, so the choice is not lost when
    // the options are set again.
    o.chineseDirection = C4C2R1->isChecked() ? ChineseConversion::Big5ToGb : ChineseConversion::GbToBig5;
    const std::string encoding = encodingChoice(TxtEnc).toStdString();
    const std::optional<TextEncoding> chosen = choiceFromWord<TextEncoding>(encoding);
    // A word that stands for a fixed choice gives that choice and leaves encodingName empty. A
    // word that choiceFromWord does not know, or that means Named itself, is kept as the name of
    // an encoding.
    o.encoding = chosen && *chosen != TextEncoding::Named ? *chosen : TextEncoding::Named;
    o.encodingName = o.encoding == TextEncoding::Named ? encoding : std::string();
    return o;
}

void RetrievePages::setOptions(const ExtractOptions& o) {
    TxtDoc->setText(fromNativePath(o.saveTo));
    udt->setChecked(o.titleAsFileName);
    aad->setChecked(o.completeLineEnds);
    C4C2->setChecked(o.convertChinese);
    // C4C2 is connected by its clicked signal, which setChecked does not send, so the direction
    // buttons have to be updated by hand.
    C4C2Click();
    (o.chineseDirection == ChineseConversion::GbToBig5 ? C4C2R2 : C4C2R1)->setChecked(true);
    // The list is searched by word: the encoding's own name for Named, else the word that options
    // turns back into the same choice.
    selectEncoding(TxtEnc,
                   QString::fromStdString(o.encoding == TextEncoding::Named ? o.encodingName
                                                                            : std::string(choiceWord(o.encoding))));
}

void RetrievePages::C4C2Click() {
    C4C2R1->setEnabled(C4C2->isChecked());
    C4C2R2->setEnabled(C4C2->isChecked());
}

} // namespace folidex::app
