#include "app/tasks/ebook/ChinesePage.h"

#include "app/PageKit.h"
#include "platform/CodePage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <string>
#include <vector>

namespace folidex::app {

namespace {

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

} // namespace

ChinesePage::ChinesePage(QWidget* parent) : TaskPage("p1p6", parent) {
    makeTitle(this, "F4", QStringLiteral("Chinese characters process"));
    chinese = makeGroup(this, {makeRadio(this, "f4r0", QStringLiteral("None"), pageRow(28)),
                               makeRadio(this, "f4r1", QStringLiteral("BIG5 => GB2312"), pageRow(48)),
                               makeRadio(this, "f4r2", QStringLiteral("GB2312 => GB5"), pageRow(68))});
    // Two choices the page holds but never shows.
    makeRadio(this, "f4r3", QStringLiteral("GBK => GB2312"), pageRow(88))->hide();
    makeRadio(this, "f4r4", QStringLiteral("GBK => GB5"), pageRow(108))->hide();
    makeLabel(this, "SrcEncLabel", QStringLiteral("Source text"), QRect(kPageRowX, 92, 106, 18));
    sourceEncoding = makeEncodingList(
        this, "SrcEnc", QRect(124, 91, 138, 20),
        {{QStringLiteral("Automatic"), QStringLiteral("auto")}, {QStringLiteral("Keep bytes"), QStringLiteral("keep")}},
        sourceEncodingNames());
    setAccessible(sourceEncoding, QStringLiteral("Source text"),
                  QStringLiteral("How the sources' text becomes the handheld's code page"));
    makeLabel(this, "DevCPLabel", QStringLiteral("Handheld code page"), QRect(kPageRowX, 116, 106, 18));
    codePage = makeEncodingList(
        this, "DevCP", QRect(124, 115, 138, 20),
        {{QStringLiteral("Automatic (%1)").arg(QString::fromStdString(deviceCodePage())), QStringLiteral("auto")}},
        deviceCodePageChoices());
    setAccessible(codePage, QStringLiteral("Handheld code page"),
                  QStringLiteral("The code page of the text inside the e-books"));
    makeTips(this, QStringLiteral("Tips:\nTransfer between two Chinese character coding method"));
    selectChoice(chinese, 0);
}

} // namespace folidex::app
