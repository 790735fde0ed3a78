// The user guide from the window: F1, the Help button and a page's "Tips:" open it at the section of the
// page shown, in one viewer; the guide the build made holds every section the window links to.
#include "app/Guide.h"

#include "GuiTest.h"
#include "app/ProcessParam.h"
#include "app/SkinObject.h"
#include "app/tasks/TransferChooser.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

QString builtGuide() {
    return guideFile(programFolder());
}

// The heading at the top of the viewer's page.
QString headingShown(QTextBrowser* browser) {
    return browser->cursorForPosition(QPoint(20, 8)).block().text();
}

} // namespace

class GuideTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!QFile::exists(builtGuide())) {
            QSKIP("the guide was not built (pandoc missing)");
        }
    }

    void everyLinkedSectionIsInTheGuide() {
        QFile file(builtGuide());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (const QString& section : guideSections()) {
            QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(section)), qPrintable(section));
        }
        // Its pictures came along.
        QVERIFY(QFile::exists(QFileInfo(builtGuide()).dir().filePath(QStringLiteral("pictures/ebook.png"))));
    }

    // Steps: a digit presses that task button, N is Next; then Help. Expected: the heading at the top of
    // the guide's viewer.
    void helpOpensTheSectionOfThePageShown_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("heading");
        QTest::newRow("welcome") << ""
                                 << "The window";
        QTest::newRow("e-book task") << "1"
                                     << "Making e-books";
        QTest::newRow("e-book save files to") << "1N"
                                              << "Save files to";
        QTest::newRow("e-book tabs") << "1NNNN"
                                     << "Line breaks, tabs and spaces";
        QTest::newRow("retrieval") << "2N"
                                   << "E-books back to text";
        QTest::newRow("storage") << "3N"
                                 << "Storing files";
        QTest::newRow("header") << "4"
                                << "A database's header";
        QTest::newRow("merge last page") << "5NNN"
                                         << "Merging databases";
    }
    void helpOpensTheSectionOfThePageShown() {
        QFETCH(QString, steps);
        QFETCH(QString, heading);
        Window w;
        w->show();
        for (const QChar step : steps) {
            if (step == QLatin1Char('N')) {
                w->BNextClick();
            } else {
                w.press(step.digitValue());
                w.release(step.digitValue());
            }
        }
        w.press(SkinHelp);
        w.release(SkinHelp);
        GuideViewer* viewer = GuideViewer::of(w.window.get());
        QVERIFY(viewer != nullptr && viewer->isVisible());
        QCOMPARE(headingShown(viewer->browser()), heading);
        QVERIFY(w.prompter->shown.empty());
    }

    void f1AgainComesBackToTheSameViewer() {
        Window w;
        showActive(*w.window);
        QTest::keyClick(w.window.get(), Qt::Key_F1);
        GuideViewer* viewer = GuideViewer::of(w.window.get());
        QVERIFY(viewer != nullptr);
        // Scrolled away, then F1 on another page: the same viewer, at that page's section.
        viewer->browser()->verticalScrollBar()->setValue(viewer->browser()->verticalScrollBar()->maximum());
        showActive(*w.window);
        QTest::keyClick(w.window.get(), Qt::Key_5, Qt::ControlModifier);
        QTest::keyClick(w.window.get(), Qt::Key_F1);
        QCOMPARE(w->findChildren<GuideViewer*>().size(), 1);
        QCOMPARE(headingShown(viewer->browser()), QStringLiteral("Merging databases"));
    }

    void tipsLinkToTheirPage() {
        Window w;
        w->show();
        w.press(SkinConvert);
        w.release(SkinConvert);
        auto* tips = get<QLabel>(*w, "Tips_p1p6");
        QCOMPARE(tips->textFormat(), Qt::RichText);
        QVERIFY(tips->text().startsWith(QStringLiteral("<a href=")));
        // The words stay the page's own.
        QVERIFY(tips->text().contains(QStringLiteral("Transfer between two Chinese character coding method")));
        emit tips->linkActivated(QStringLiteral("guide"));
        GuideViewer* viewer = GuideViewer::of(w.window.get());
        QVERIFY(viewer != nullptr && viewer->isVisible());
        QCOMPARE(headingShown(viewer->browser()), QStringLiteral("Chinese text and code pages"));
    }
};

FOLIDEX_GUI_TEST(GuideTest);
#include "GuideTest.moc"
