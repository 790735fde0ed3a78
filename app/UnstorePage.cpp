/*
 * Shows one folder edit with a browse button and converts its text to and from the engine's native
 * path. The edit holds the only copy of the folder.
 */
#include "app/UnstorePage.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"

#include <QLineEdit>
#include <QToolButton>

namespace folidex::app {

UnstorePage::UnstorePage(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("p4");
    auto* page = new QWidget(this);
    page->setObjectName("p4p0");
    addWidget(page);
    makeTitle(page, "p4Title", QStringLiteral("Save files to this directory"));
    ToFileDir = makeEdit(page, "ToFileDir", defaultFolder(), QRect(16, 28, 222, 20));
    BtnB8 = makeGlyphButton(page, "BtnB8", Glyph::Browse, QRect(241, 28, 22, 20));
    connect(BtnB8, &QToolButton::clicked, this, [this] { browseFolder(window(), ToFileDir); });
}

UnstoreOptions UnstorePage::options() const {
    // The text is converted without adding a final separator; runUnstore puts that into the edit
    // before calling this.
    return {toNativePath(ToFileDir->text())};
}

void UnstorePage::setOptions(const UnstoreOptions& o) {
    ToFileDir->setText(fromNativePath(o.folder));
}

} // namespace folidex::app
