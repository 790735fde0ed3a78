// Walks the real window through every task page, dialog and prompt and saves a picture of the screen
// after each step, plus the skin's header (logo and version) on its own. Run by tools/screenshot.sh
// under Xvfb, once per scale.
//   folidex-screentour OUTPUT-FOLDER [SAMPLES-FOLDER]
#include "app/AboutDialog.h"
#include "app/AppLook.h"
#include "app/DateDialog.h"
#include "app/EbookPages.h"
#include "app/FileFilters.h"
#include "app/HeaderPage.h"
#include "app/MainWindow.h"
#include "app/MergePages.h"
#include "app/Prompter.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/RetrievePages.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/StoragePages.h"
#include "app/TransferChooser.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

using namespace folidex;
using namespace folidex::app;

namespace {

QString g_out;
int g_failed = 0;

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(const QPixmap& picture, const QString& name) {
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "screentour: cannot save %s\n", qPrintable(path));
        ++g_failed;
    }
}

void shoot(const QString& name) {
    settle(300);
    save(QGuiApplication::primaryScreen()->grabWindow(0), name);
}

void press(MainWindow& w, int id) {
    const QRect place = findSkinObject(id)->place;
    w.skin->pressAt(place.center(), Qt::LeftButton);
    w.skin->releaseAt(place.center(), Qt::LeftButton);
}

// Shows a dialog without waiting for it, takes the picture and closes it.
void shootDialog(QWidget* dialog, const QString& name) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    shoot(name);
    dialog->close();
}

void walkPages(MainWindow& w, QStackedWidget* group, const QString& prefix) {
    for (;;) {
        shoot(QStringLiteral("%1-page%2").arg(prefix).arg(group->currentIndex()));
        if (!w.BNext->isEnabled()) {
            break;
        }
        w.BNextClick();
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    applyApplicationLook();
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_out);
    const QString samples = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    MainWindow w;
    w.show();
    if (!samples.isEmpty()) {
        for (const QString& name : QDir(samples).entryList(QDir::Files)) {
            w.sourceList->AddF(samples + QLatin1Char('/') + name);
        }
        w.sourceList->AddF(samples);
    }
    shoot(QStringLiteral("00-welcome"));
    save(w.skin->grab(QRect(0, 0, 220, 38)), QStringLiteral("logo"));
    w.skin->hoverAt(findSkinObject(SkinConvert)->place.center());
    shoot(QStringLiteral("01-hover-convert"));

    press(w, SkinConvert);
    w.p1->p1r2->setChecked(true);
    w.p1->editor->MEdit->setPlainText(QStringLiteral("A quick book\n\n    Typed into the editor,\nwith a tab\there."));
    // A UTF-8 file in the editor, under a title out of ASCII.
    const QString unicodeSample = samples + QStringLiteral("/Gr\u00FC\u00DFe.txt");
    if (!samples.isEmpty() && QFile::exists(unicodeSample)) {
        w.p1->editor->loadFile(unicodeSample);
        w.p1->editor->MEditTitle->setText(QStringLiteral("Gr\u00F6\u00DFe \u00DCber"));
    }
    walkPages(w, w.p1, QStringLiteral("10-ebook"));
    w.p1->setCurrentIndex(2);
    w.p1->L3->click();
    w.p1->Folder1->setFocus();
    shoot(QStringLiteral("12-ebook-save-files-to-folder"));
    w.sourceList->toggleWidth();
    shoot(QStringLiteral("19-list-wide"));
    w.sourceList->toggleWidth();

    press(w, SkinExtract);
    walkPages(w, w.p2, QStringLiteral("20-extract"));
    w.p2->C4C2->click();
    shoot(QStringLiteral("22-extract-chinese-on"));

    press(w, SkinBinary);
    shoot(QStringLiteral("30-transfer-chooser"));
    w.BNextClick();
    walkPages(w, w.p3, QStringLiteral("31-storage"));
    press(w, SkinBinary);
    w.p30->p30r2->setChecked(true);
    w.BNextClick();
    shoot(QStringLiteral("40-binary-retrieval"));

    press(w, SkinView);
    shoot(QStringLiteral("50-header"));
    w.p5->setEnabled(true);
    w.p5->NewTitle->setText(QStringLiteral("A Palm Book"));
    w.p5->if1->setText(QStringLiteral("7"));
    w.p5->if2->setText(QStringLiteral("TEXt"));
    w.p5->if3->setText(QStringLiteral("REAd"));
    shoot(QStringLiteral("51-header-enabled"));
    w.p5->setAttributesOpen(true);
    shoot(QStringLiteral("52-header-attributes"));
    w.p5->setAttributesOpen(false);
    w.p5->ClearInfoP();

    press(w, SkinFile);
    walkPages(w, w.p6, QStringLiteral("60-merge"));

    w.SetEnable(false);
    w.skin->setProgress(620);
    shoot(QStringLiteral("70-busy"));
    w.SetEnable(true);
    w.skin->setProgress(0);

    {
        AboutDialog about(&w);
        shootDialog(&about, QStringLiteral("80-about"));
    }
    {
        DateDialog dialog(&w);
        dialog.setRange(1940, 2100);
        dialog.setDate(2001, 2, 15);
        shootDialog(&dialog, QStringLiteral("81-date"));
    }
    {
        QFileDialog folder(&w);
        folder.setFileMode(QFileDialog::Directory);
        folder.setOption(QFileDialog::ShowDirsOnly);
        folder.setDirectory(QDir::homePath());
        shootDialog(&folder, QStringLiteral("82-folder-selection"));
    }
    {
        QFileDialog open(&w);
        open.setFileMode(QFileDialog::ExistingFiles);
        open.setOption(QFileDialog::HideNameFilterDetails);
        open.setNameFilters(qtNameFilters(SetOFile(true, false, false)));
        open.setDirectory(samples.isEmpty() ? QDir::homePath() : samples);
        shootDialog(&open, QStringLiteral("83-add-files"));
    }

    // Every prompt of the message list (entry 9 is the date dialog's "Today", not a box).
    const struct {
        MessageId id;
        PromptKind kind;
    } prompts[] = {
        {MsgBatchComplete, PromptKind::Question}, {MsgDeleteSelected, PromptKind::Question},
        {MsgClearList, PromptKind::Question},     {MsgStoreComplete, PromptKind::Information},
        {MsgNotStorage, PromptKind::Error},       {MsgHeaderSaved, PromptKind::Information},
        {MsgNotDoc, PromptKind::Error},           {MsgExtractComplete, PromptKind::Information},
        {MsgStillRunning, PromptKind::Warning},   {MsgHelpMissing, PromptKind::Question},
        {MsgQuickComplete, PromptKind::Question}, {MsgPasteOver, PromptKind::Question},
        {MsgMergeComplete, PromptKind::Question},
    };
    for (const auto& prompt : prompts) {
        const auto box = Prompter::messageBox(prompt.id, prompt.kind, &w, "3", "/home/user/books/story.pdb");
        shootDialog(box.get(), QStringLiteral("90-prompt-%1").arg(int(prompt.id), 2, 10, QLatin1Char('0')));
    }
    const struct {
        QMessageBox::Icon icon;
        const char* caption;
        const char* text;
        const char* name;
    } boxes[] = {
        {QMessageBox::Information, "Beta version", "Help file is not available while BETA version.", "help"},
        {QMessageBox::Information, "Setup complete", "Setup for first run complete.", "setup"},
        {QMessageBox::Critical, nullptr, "Cannot open file /tmp/0Folidex0.temp", "error"},
    };
    for (const auto& box : boxes) {
        // An error box carries the window's caption.
        const QString caption = box.caption != nullptr ? QString::fromLatin1(box.caption) : w.windowTitle();
        QMessageBox shown(box.icon, caption, QString::fromLatin1(box.text), QMessageBox::Ok, &w);
        shootDialog(&shown, QStringLiteral("99-box-%1").arg(QString::fromLatin1(box.name)));
    }
    return g_failed == 0 ? 0 : 1;
}
