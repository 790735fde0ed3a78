// Walks the real window through every task page, dialog and prompt and saves a picture of the screen
// after each step, plus the skin's header (logo and version) on its own. Run by tools/screenshot.sh
// under Xvfb, once per scale.
//   folidex-screentour OUTPUT-FOLDER [SAMPLES-FOLDER] [--desktop-font POINTS]
// --desktop-font stands in for a desktop whose font has that size: the application font a platform
// theme would give.
#include "app/AboutDialog.h"
#include "app/AppLook.h"
#include "app/DateDialog.h"
#include "app/FileFilters.h"
#include "app/Guide.h"
#include "app/MainWindow.h"
#include "app/Prompter.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/ResultsDialog.h"
#include "app/RunResults.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/HeaderTask.h"
#include "app/tasks/TransferChooser.h"
#include "core/DocLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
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
    w.skin().pressAt(place.center(), Qt::LeftButton);
    w.skin().releaseAt(place.center(), Qt::LeftButton);
}

template <class T = QWidget> T* control(MainWindow& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Shows a dialog without waiting for it, takes the picture and closes it.
void shootDialog(QWidget* dialog, const QString& name) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    shoot(name);
    dialog->close();
}

void walkPages(MainWindow& w, TaskId task, const QString& prefix) {
    QStackedWidget* group = w.task(task).pages();
    for (;;) {
        shoot(QStringLiteral("%1-page%2").arg(prefix).arg(group->currentIndex()));
        if (!control<QPushButton>(w, "BNext")->isEnabled()) {
            break;
        }
        w.BNextClick();
    }
}

// Answers every box of a run without waiting, and takes the picture of the results view.
class TourPrompter : public Prompter {
public:
    QString name;
    bool message(MessageId, PromptKind, std::string_view, std::string_view, std::string_view, const QString&) override {
        return false;
    }
    void plain(const QString&) override {}
    void inform(const QString&, const QString&) override {}
    void error(const QString& text, const QString&) override {
        std::fprintf(stderr, "screentour: %s\n", qPrintable(text));
    }
    bool ask(const QString&, const QString&) override { return false; }
    bool results(const RunResults& results) override {
        ResultsDialog dialog(results, owner()->windowTitle(), owner());
        shootDialog(&dialog, name);
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    applyApplicationLook();
    QStringList args = QApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--desktop-font")); at > 0 && at + 1 < args.size()) {
        QFont desktop = QApplication::font();
        desktop.setPointSizeF(args[at + 1].toDouble());
        QApplication::setFont(desktop);
        args.remove(at, 2);
    }
    g_out = args.size() > 1 ? args[1] : QStringLiteral("screenshots");
    QDir().mkpath(g_out);
    const QString samples = args.size() > 2 ? args[2] : QString();

    auto prompter = std::make_unique<TourPrompter>();
    TourPrompter* tour = prompter.get();
    MainWindow w(std::move(prompter));
    w.show();
    if (!samples.isEmpty()) {
        for (const QString& name : QDir(samples).entryList(QDir::Files)) {
            w.sourceList().AddF(samples + QLatin1Char('/') + name);
        }
        w.sourceList().AddF(samples);
    }
    shoot(QStringLiteral("00-welcome"));
    save(w.skin().grab(QRect(0, 0, 220, 38)), QStringLiteral("logo"));
    w.skin().hoverAt(findSkinObject(SkinConvert)->place.center());
    shoot(QStringLiteral("01-hover-convert"));

    press(w, SkinConvert);
    EbookTask& ebook = w.task<EbookTask>();
    ebook.setQuick(true);
    ebook.editor().MEdit->setPlainText(QStringLiteral("A quick book\n\n    Typed into the editor,\nwith a tab\there."));
    // A UTF-8 file in the editor, under a title out of ASCII.
    const QString unicodeSample = samples + QStringLiteral("/Gr\u00FC\u00DFe.txt");
    if (!samples.isEmpty() && QFile::exists(unicodeSample)) {
        ebook.editor().loadFile(unicodeSample);
        ebook.editor().MEditTitle->setText(QStringLiteral("Gr\u00F6\u00DFe \u00DCber"));
    }
    walkPages(w, TaskId::Ebook, QStringLiteral("10-ebook"));
    ebook.setCurrentIndex(2);
    control<QRadioButton>(w, "L3")->click();
    control(w, "Folder1")->setFocus();
    shoot(QStringLiteral("12-ebook-save-files-to-folder"));
    ebook.setCurrentIndex(8);
    control<QComboBox>(w, "Compression")->showPopup();
    shoot(QStringLiteral("13-ebook-compression-list"));
    control<QComboBox>(w, "Compression")->hidePopup();
    ebook.setCurrentIndex(9);
    control<QRadioButton>(w, "BookmarksLines")->click();
    control<QLineEdit>(w, "BookmarkPattern")->setText(QStringLiteral("^(Chapter|CHAPTER) "));
    control<QComboBox>(w, "DateEpoch")->setCurrentIndex(1);
    control(w, "BookmarkPattern")->setFocus();
    shoot(QStringLiteral("14-ebook-bookmarks-pattern"));
    w.sourceList().toggleWidth();
    shoot(QStringLiteral("19-list-wide"));
    w.sourceList().toggleWidth();

    press(w, SkinExtract);
    walkPages(w, TaskId::Retrieve, QStringLiteral("20-extract"));
    control<QCheckBox>(w, "C4C2")->click();
    shoot(QStringLiteral("22-extract-chinese-on"));

    press(w, SkinBinary);
    shoot(QStringLiteral("30-transfer-chooser"));
    w.BNextClick();
    walkPages(w, TaskId::Store, QStringLiteral("31-storage"));
    press(w, SkinBinary);
    w.task<TransferChooser>().choose(TaskId::Unstore);
    w.BNextClick();
    shoot(QStringLiteral("40-binary-retrieval"));

    press(w, SkinView);
    shoot(QStringLiteral("50-header"));
    HeaderTask& header = w.task<HeaderTask>();
    header.setEnabled(true);
    control<QLineEdit>(w, "NewTitle")->setText(QStringLiteral("A Palm Book"));
    control<QLineEdit>(w, "if1")->setText(QStringLiteral("7"));
    control<QLineEdit>(w, "if2")->setText(QStringLiteral("TEXt"));
    control<QLineEdit>(w, "if3")->setText(QStringLiteral("REAd"));
    shoot(QStringLiteral("51-header-enabled"));
    header.setAttributesOpen(true);
    shoot(QStringLiteral("52-header-attributes"));
    header.setAttributesOpen(false);
    header.ClearInfoP();
    if (!samples.isEmpty()) {
        // A file with a database's length whose header is noise: named as no database.
        header.GetPDBInfo(samples + QStringLiteral("/noise.pdb"));
        shoot(QStringLiteral("53-header-no-database"));
        header.ClearInfoP();
    }

    press(w, SkinFile);
    walkPages(w, TaskId::Merge, QStringLiteral("60-merge"));

    if (!samples.isEmpty()) {
        // A retrieval with one entry of each outcome: a book written, a database that is no book
        // skipped, and a file gone since it was listed, which fails and stops the run.
        const QString runs = samples + QStringLiteral("/run");
        QDir(runs).removeRecursively(); // the tour of the scale before made its own
        QDir().mkpath(runs + QStringLiteral("/texts"));
        const std::string book = BuildDocDatabase("Chapter one.\r\nIt was a dark night.", "Night", {});
        QFile written(runs + QStringLiteral("/night.pdb"));
        if (written.open(QIODevice::WriteOnly)) {
            written.write(book.data(), qint64(book.size()));
            written.close();
        }
        QFile::copy(samples + QStringLiteral("/noise.pdb"), runs + QStringLiteral("/address.pdb"));
        QFile gone(runs + QStringLiteral("/gone.pdb"));
        if (gone.open(QIODevice::WriteOnly)) {
            gone.close();
        }
        w.sourceList().clear();
        for (const char* name : {"night.pdb", "address.pdb", "gone.pdb"}) {
            w.sourceList().AddF(runs + QLatin1Char('/') + QLatin1String(name));
        }
        QFile::remove(runs + QStringLiteral("/gone.pdb"));
        press(w, SkinExtract);
        control<QLineEdit>(w, "TxtDoc")->setText(runs + QStringLiteral("/texts"));
        tour->name = QStringLiteral("75-results-written-skipped-failed");
        w.BConvertClick();
        // The same run without the file that is gone, into a folder of its own: it ends, and says
        // what was not done.
        w.sourceList().removeEntries({(runs + QStringLiteral("/gone.pdb")).toStdString()});
        QDir().mkpath(runs + QStringLiteral("/texts2"));
        control<QLineEdit>(w, "TxtDoc")->setText(runs + QStringLiteral("/texts2"));
        tour->name = QStringLiteral("76-results-not-all-converted");
        w.BConvertClick();
        // And a run where every entry is done keeps the closing question.
        w.sourceList().removeEntries({(runs + QStringLiteral("/address.pdb")).toStdString()});
        QDir().mkpath(runs + QStringLiteral("/texts3"));
        control<QLineEdit>(w, "TxtDoc")->setText(runs + QStringLiteral("/texts3"));
        tour->name = QStringLiteral("77-results-complete");
        w.BConvertClick();
    }

    // The user guide, opened by Help on the e-book task's first page.
    press(w, SkinConvert);
    press(w, SkinHelp);
    if (GuideViewer* guide = GuideViewer::of(&w)) {
        shoot(QStringLiteral("85-guide-ebook"));
        guide->close();
    }

    w.SetEnable(false);
    w.skin().setProgress(620);
    shoot(QStringLiteral("70-busy"));
    w.SetEnable(true);
    w.skin().setProgress(0);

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
