#include "app/tasks/ebook/BookKindPage.h"

#include "app/PageKit.h"
#include "ebook/EbookOptions.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

namespace folidex::app {

BookKindPage::BookKindPage(QWidget* parent) : TaskPage("p1p9", parent) {
    makeTitle(this, "p1Title10", QStringLiteral("Kind of book"));
    format = makeGroup(
        this, {makeRadio(this, "FormatDoc", QStringLiteral("DOC: text and bookmarks"), pageRow(28)),
               makeRadio(this, "FormatZtxt", QStringLiteral("zTXT: smaller, with bookmarks"), pageRow(48)),
               makeRadio(this, "FormatPlucker", QStringLiteral("Plucker: pages, links, pictures"), pageRow(68))});
    const std::pair<EbookFormat, const char*> described[] = {
        {EbookFormat::Doc, "A DOC e-book, which every handheld reader reads: the text and its bookmarks"},
        {EbookFormat::Ztxt, "A zTXT book: the text compressed by zlib, about a fifth smaller, with its bookmarks"},
        {EbookFormat::Plucker, "A Plucker book: the contents as its home page, the chapters as pages with their "
                               "styles, links, tables and pictures"},
    };
    for (const auto& [choice, description] : described) {
        QAbstractButton* button = format->button(choiceNumber(choice));
        setAccessible(button, button->text(), QString::fromUtf8(description));
    }
    makeLabel(this, "DeviceLabel", QStringLiteral("Handheld"), QRect(kPageRowX, 97, 106, 18));
    device = makeChoiceList(this, "Device", QRect(124, 96, 138, 20),
                            {{QStringLiteral("Grey, 1 bit"), choiceNumber(HandheldDevice::Mono)},
                             {QStringLiteral("Grey, 4 shades"), choiceNumber(HandheldDevice::Grey4)},
                             {QStringLiteral("Grey, 16 shades"), choiceNumber(HandheldDevice::Grey)},
                             {QStringLiteral("Colour, 256"), choiceNumber(HandheldDevice::Colour256)},
                             {QStringLiteral("Colour"), choiceNumber(HandheldDevice::Colour)},
                             {QStringLiteral("Colour, high resolution"), choiceNumber(HandheldDevice::HiRes)}});
    setAccessible(device, QStringLiteral("Handheld"),
                  QStringLiteral("The screen a Plucker book's pictures are made for: 160 x 160 in grey or colour, "
                                 "or 320 x 320 in colour"));
    selectListChoice(device, choiceNumber(HandheldDevice::Colour));
    makeTips(this, QStringLiteral("Tips:\nPlucker books keep the pictures, links and styles of HTML and EPUB "
                                  "books; zTXT books are the smallest."));
    selectChoice(format, choiceNumber(EbookFormat::Doc));
    connect(format, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            deviceRule();
        }
    });
    deviceRule();
}

void BookKindPage::deviceRule() {
    device->setEnabled(choiceOf(format) == choiceNumber(EbookFormat::Plucker));
}

} // namespace folidex::app
