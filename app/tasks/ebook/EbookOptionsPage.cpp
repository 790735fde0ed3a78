#include "app/tasks/ebook/EbookOptionsPage.h"

#include "app/PageKit.h"
#include "core/DocCompressor.h"

#include <QCheckBox>
#include <QComboBox>

namespace folidex::app {

EbookOptionsPage::EbookOptionsPage(QWidget* parent) : TaskPage("p1p7", parent) {
    makeTitle(this, "p1Title8", QStringLiteral("Options"));
    const auto check = [this](const char* name, const char* text, int index, bool on) {
        return makeCheck(this, name, QString::fromUtf8(text), QRect(kPageRowX, 25 + index * 19, 258, kPageRowHeight),
                         on);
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

} // namespace folidex::app
