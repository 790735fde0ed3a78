// Walks the real window through every task page and dialog and takes a screenshot of the X
// display after each step with ImageMagick's import. Run by tools/screenshot.sh under Xvfb.
#include "app/AboutDialog.h"
#include "app/AppLook.h"
#include "app/DateDialog.h"
#include "app/EbookPages.h"
#include "app/HeaderPage.h"
#include "app/MainWindow.h"
#include "app/MergePages.h"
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
#include <QProcess>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <vector>

using namespace folidex::app;

namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void shoot(const QString& dir, const QString& name) {
    settle(350);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 dir + QLatin1Char('/') + name + QStringLiteral(".png")});
}

void press(MainWindow& w, int id) {
    const QRect place = findSkinObject(id)->place;
    w.skin->pressAt(place.center(), Qt::LeftButton);
    w.skin->releaseAt(place.center(), Qt::LeftButton);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    applyApplicationLook();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    QDir().mkpath(out);
    const QString samples = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    MainWindow w;
    w.show();
    if (!samples.isEmpty()) {
        for (const QString& name : QDir(samples).entryList(QDir::Files)) {
            w.sourceList->AddF(samples + QLatin1Char('/') + name);
        }
        w.sourceList->AddF(samples);
    }
    shoot(out, QStringLiteral("00-welcome"));
    w.skin->hoverAt(findSkinObject(SkinConvert)->place.center());
    shoot(out, QStringLiteral("01-hover-convert"));

    press(w, SkinConvert);
    shoot(out, QStringLiteral("10-p1-page0"));
    w.p1->p1r2->setChecked(true);
    w.BNextClick();
    w.p1->editor->MEdit->setPlainText(QStringLiteral("A quick book\n\n    Typed into the editor,\nwith a tab\there."));
    shoot(out, QStringLiteral("11-p1-page1-editor"));
    for (int page = 2; page <= 8; ++page) {
        w.BNextClick();
        shoot(out, QStringLiteral("1%1-p1-page%1").arg(page));
    }
    w.sourceList->toggleWidth();
    shoot(out, QStringLiteral("19-list-wide"));
    w.sourceList->toggleWidth();

    press(w, SkinExtract);
    shoot(out, QStringLiteral("20-p2-page0"));
    w.BNextClick();
    shoot(out, QStringLiteral("21-p2-page1"));

    press(w, SkinBinary);
    shoot(out, QStringLiteral("30-p30"));
    w.BNextClick();
    shoot(out, QStringLiteral("31-p3-page0"));
    w.BNextClick();
    shoot(out, QStringLiteral("32-p3-page1"));
    press(w, SkinBinary);
    w.p30->p30r2->setChecked(true);
    w.BNextClick();
    shoot(out, QStringLiteral("40-p4"));

    press(w, SkinView);
    shoot(out, QStringLiteral("50-p5"));
    w.p5->setAttributesOpen(true);
    shoot(out, QStringLiteral("51-p5-attributes"));
    w.p5->setAttributesOpen(false);

    press(w, SkinFile);
    shoot(out, QStringLiteral("60-p6-page0"));
    for (int page = 1; page <= 3; ++page) {
        w.BNextClick();
        shoot(out, QStringLiteral("6%1-p6-page%1").arg(page));
    }

    w.SetEnable(false);
    w.skin->setProgress(620);
    shoot(out, QStringLiteral("70-busy"));
    w.SetEnable(true);
    w.skin->setProgress(0);

    {
        AboutDialog about(&w);
        about.show();
        shoot(out, QStringLiteral("80-about"));
    }
    {
        DateDialog dialog(&w);
        dialog.setRange(1940, 2100);
        dialog.setDate(2001, 2, 15);
        dialog.show();
        shoot(out, QStringLiteral("81-date"));
    }
    return 0;
}
