/*
 * Lays out the naming page and the destination page and carries their state to and from a
 * StoreOptions value. The two pages depend on each other: an archive cannot go beside its source,
 * so the click rules move such a choice to ZIPL3 and enable only the controls that count. The
 * rules look only at which buttons are checked, so they can be run again at no cost. Setting a
 * button from code emits no clicked signal, so whoever does that must run both rules afterwards.
 */
#include "app/StoragePages.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace folidex::app {

StoragePages::StoragePages(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("p3");

    auto* page = new QWidget(this);
    page->setObjectName("p3p0");
    addWidget(page);
    File2PDB = makeRadio(page, "File2PDB", QStringLiteral("Same as file name"), QRect(16, 26, 250, 18));
    Dir2PDB = makeRadio(page, "Dir2PDB", QStringLiteral("Archive them into one .ZIP file then titled it as:"),
                        QRect(16, 50, 258, 18));
    ZIPPDBTitle = makeEdit(page, "ZIPPDBTitle", QStringLiteral("Archive.zip"), QRect(34, 71, 228, 20), 31);
    Dir2PDB->setChecked(true);

    page = new QWidget(this);
    page->setObjectName("p3p1");
    addWidget(page);
    ZIPAI = makeRadio(page, "ZIPAI", QStringLiteral("Auto install to"), QRect(16, 26, 250, 18));
    UList2 = makeUserList(page, "UList2", QRect(34, 45, 228, 20));
    ZIPL2 = makeRadio(page, "ZIPL2", QStringLiteral("In the directory same as origin"), QRect(16, 70, 250, 18));
    ZIPL3 = makeRadio(page, "ZIPL3", QStringLiteral("In follow directory"), QRect(16, 90, 250, 18));
    ZIPL2F = makeEdit(page, "ZIPL2F", defaultFolder(), QRect(34, 109, 204, 20));
    BtnB7 = makeGlyphButton(page, "BtnB7", Glyph::Browse, QRect(241, 109, 22, 20));
    ZIPL2->setChecked(true);

    for (QRadioButton* button : {File2PDB, Dir2PDB}) {
        connect(button, &QRadioButton::clicked, this, &StoragePages::namingClick);
    }
    for (QRadioButton* button : {ZIPAI, ZIPL2, ZIPL3}) {
        connect(button, &QRadioButton::clicked, this, &StoragePages::destinationClick);
    }
    connect(BtnB7, &QToolButton::clicked, this, [this] { browseFolder(window(), ZIPL2F); });
    // The buttons checked above, Dir2PDB and ZIPL2, are a pair the rules do not allow. This call
    // moves the destination to ZIPL3 and enables its folder edit; namingClick then disables ZIPL2.
    destinationClick();
    namingClick();
}

StoreOptions StoragePages::options() const {
    StoreOptions o;
    o.mode = File2PDB->isChecked() ? StorageMode::EachFile : StorageMode::Archive;
    o.archiveTitle = toNativePath(ZIPPDBTitle->text());
    // BesideSource is also the result when no button is checked; destinationChoiceMade tells the
    // two cases apart.
    o.destination.kind = ZIPAI->isChecked()   ? DestinationKind::PalmDesktopUser
                         : ZIPL3->isChecked() ? DestinationKind::IntoFolder
                                              : DestinationKind::BesideSource;
    o.destination.folder = toNativePath(ZIPL2F->text());
    o.destination.palmUser = UList2->currentIndex();
    return o;
}

void StoragePages::setOptions(const StoreOptions& o) {
    (o.mode == StorageMode::EachFile ? File2PDB : Dir2PDB)->setChecked(true);
    ZIPPDBTitle->setText(fromNativePath(o.archiveTitle));
    const DestinationKind kind = o.destination.kind;
    (kind == DestinationKind::PalmDesktopUser ? ZIPAI
     : kind == DestinationKind::IntoFolder    ? ZIPL3
                                              : ZIPL2)
        ->setChecked(true);
    ZIPL2F->setText(fromNativePath(o.destination.folder));
    // The user list must be filled before this. With two users, 0 and 1 are taken; -1 (no user) or
    // 2 leaves the selection as it is.
    if (o.destination.palmUser >= 0 && o.destination.palmUser < UList2->count()) {
        UList2->setCurrentIndex(o.destination.palmUser);
    }
    destinationClick();
    namingClick();
}

bool StoragePages::destinationChoiceMade() const {
    return checkedIndex({ZIPAI, ZIPL2, ZIPL3}) >= 0;
}

void StoragePages::namingClick() {
    // The choice has to leave ZIPL2 before the button is disabled below, or a disabled button
    // would stay checked and options() would still return BesideSource.
    if (Dir2PDB->isChecked() && ZIPL2->isChecked()) {
        ZIPL3->setChecked(true);
        destinationClick();
    }
    ZIPL2->setEnabled(File2PDB->isChecked());
    ZIPPDBTitle->setEnabled(Dir2PDB->isChecked());
}

void StoragePages::destinationClick() {
    // Repeated here because applySettings checks ZIPL2 from a stored value and runs this rule
    // before namingClick.
    if (Dir2PDB->isChecked() && ZIPL2->isChecked()) {
        ZIPL3->setChecked(true);
    }
    UList2->setEnabled(ZIPAI->isChecked());
    ZIPL2F->setEnabled(ZIPL3->isChecked());
    BtnB7->setEnabled(ZIPL3->isChecked());
}

} // namespace folidex::app
