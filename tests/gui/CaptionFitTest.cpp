// Text that fits: every caption of every page measured against its control at the desktop's font
// sizes the window scales to, the skin's logo clear of the version text, and captions readable on the
// panel, disabled ones too, whatever colours a high-contrast desktop gives. CTest runs this class at
// scale 1 and again with QT_SCALE_FACTOR=2.
#include "GuiTest.h"
#include "app/MainWindow.h"
#include "app/SkinObject.h"
#include "app/SkinPictures.h"
#include "app/TipsLabel.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/RetrieveTask.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <cmath>
#include <map>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

// What a caption needs, and what its control gives it, in logical pixels.
struct Fit {
    int needed = 0;
    int given = 0;
    const char* what = "";
};

QList<Fit> fitsOf(QWidget* widget) {
    QList<Fit> fits;
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().trimmed().isEmpty()) {
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            // Margins and all, as the label measures itself.
            fits << Fit{label->heightForWidth(label->width()), label->height(), "height"};
        } else {
            const QSize size = metrics.size(0, label->text());
            fits << Fit{size.width(), room.width(), "width"} << Fit{size.height(), room.height(), "height"};
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && !button->text().isEmpty()) {
        if (qobject_cast<QPushButton*>(button) != nullptr) {
            // The style's size hint of a push button has a minimum width; the text, its icon, the
            // padding and the border are what must fit.
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            fits << Fit{metrics.horizontalAdvance(button->text()) + icon + 10, button->width(), "width"};
        } else {
            fits << Fit{button->sizeHint().width(), button->width(), "width"};
        }
        fits << Fit{metrics.height(), button->height(), "height"};
    }
    return fits;
}

} // namespace

class CaptionFitTest : public QObject {
    Q_OBJECT
private slots:
    // The skin and the pages are laid out for this face (the package depends on fonts-liberation2).
    void theDeclaredFontIsThere() {
        Window w;
        QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(get(*w, "L1")->font()).family(), QStringLiteral("Liberation Sans"));
    }

    // Whatever the desktop's family and size: the window draws in its own face at the size the
    // desktop's font asks for, so the family must change nothing.
    void everyCaptionFits_data() { desktopFontRows(); }
    void everyCaptionFits() {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        if (!fontInstalled(family)) {
            QSKIP("the family is not installed");
        }
        const std::map<qreal, QSize> sizes{
            {9.0, {511, 308}}, {12.0, {703, 424}}, {16.0, {894, 539}}, {20.0, {1150, 693}}};
        const DesktopFont desktop(points, family);
        Window w;
        QCOMPARE(w->size(), sizes.at(points));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QStringList cut;
        int measured = 0;
        forEachPage(w, [&](const QString& state, QWidget* scope) {
            for (QWidget* widget : scope->findChildren<QWidget*>()) {
                if (!widget->isVisible()) {
                    continue;
                }
                if (auto* tips = qobject_cast<TipsLabel*>(widget); tips != nullptr && tips->isShortened()) {
                    cut << QStringLiteral("%1: %2 is cut short").arg(state, tips->objectName());
                }
                for (const Fit& fit : fitsOf(widget)) {
                    ++measured;
                    if (fit.needed > fit.given) {
                        cut << QStringLiteral("%1: %2 \"%3\" needs %4 of %5 pixels, has %6")
                                   .arg(state, widget->objectName(), widget->property("text").toString().left(40),
                                        QString::number(fit.needed), QString::fromLatin1(fit.what),
                                        QString::number(fit.given));
                    }
                }
            }
        });
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QVERIFY(measured > 300);
    }

    // A high-contrast desktop's colours leave every caption readable on the skin's blues: the window
    // draws its text in its own colours, never in the desktop's light text on its light panel.
    void captionsReadableUnderAHighContrastDesktop_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("yellow on navy") << QColor(Qt::yellow) << QColor(0x00, 0x00, 0x40);
    }
    void captionsReadableUnderAHighContrastDesktop() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const QPalette before = QApplication::palette();
        QPalette desktop(text, background);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            desktop.setColor(role, text);
        }
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            desktop.setColor(role, background);
        }
        QApplication::setPalette(desktop);
        QStringList faint;
        {
            Window w;
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
            forEachPage(w, [&](const QString& state, QWidget* scope) {
                for (QWidget* widget : scope->findChildren<QWidget*>()) {
                    const QString caption = widget->property("text").toString().trimmed();
                    if (!widget->isVisible() || caption.isEmpty() ||
                        (qobject_cast<QLabel*>(widget) == nullptr &&
                         qobject_cast<QAbstractButton*>(widget) == nullptr)) {
                        continue;
                    }
                    const double ratio = textContrast(shownImage(widget));
                    if (ratio < 4.5) {
                        faint << QStringLiteral("%1: %2 \"%3\" %4:1")
                                     .arg(state, widget->objectName(), caption.left(30))
                                     .arg(ratio, 0, 'f', 1);
                    }
                }
            });
        }
        QApplication::setPalette(before);
        faint.removeDuplicates();
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join('\n')));
    }

    // Tips in a font too large for the room below a page's controls: cut after a whole word, with the
    // whole text as tooltip and for a screen reader, never over the control; whole again in a font
    // that fits.
    void tipsCutShortWhereTheirRoomIsTooSmall() {
        QWidget page;
        page.setObjectName("page");
        QFont font = page.font();
        font.setFamily(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        page.setFont(font);
        auto* check = new QCheckBox(QStringLiteral("Lowest"), &page);
        check->setGeometry(16, 100, 250, 18);
        const QString whole = QStringLiteral("Tips:\nEach word of these tips must stay a whole word, and the tips "
                                             "must stay below the lowest control of their page.");
        auto* tips = new TipsLabel(&page, whole);
        QVERIFY(tips->geometry().top() > check->geometry().bottom());
        QVERIFY(tips->geometry().bottom() < 180);
        QVERIFY(!tips->isShortened());

        font.setPixelSize(20);
        tips->setFont(font);
        QVERIFY(tips->isShortened());
        QVERIFY(tips->heightForWidth(tips->width()) <= tips->height());
        QTextDocument shown;
        shown.setHtml(tips->text());
        const QString text = shown.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
        QVERIFY2(text.endsWith(QChar(0x2026)) && text.size() > 7, qPrintable(text));
        QVERIFY2(whole.startsWith(text.chopped(1) + QLatin1Char(' ')), qPrintable(text));
        QVERIFY(tips->text().startsWith(QStringLiteral("<a href=")));
        QCOMPARE(tips->toolTip(), whole);
        QCOMPARE(tips->accessibleName(), whole);
        QVERIFY(tips->geometry().top() > check->geometry().bottom());

        font.setPixelSize(11);
        tips->setFont(font);
        QVERIFY(!tips->isShortened());
        QVERIFY(tips->toolTip().isEmpty());
        shown.setHtml(tips->text());
        QCOMPARE(shown.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')), whole);
    }

    // The window keeps pop-up hints off, but tips cut short show their whole text under the mouse.
    void cutShortTipsShowTheirWholeText() {
        Window w;
        showActive(*w.window);
        w.press(SkinConvert);
        w->BNextClick();
        auto* tips = get<TipsLabel>(*w, "Tips_p1p1");
        const auto hover = [&] {
            QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), tips->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(tips, &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QVERIFY(hover().isEmpty());
        QFont font = tips->font();
        font.setPixelSize(40);
        tips->setFont(font);
        QVERIFY(tips->isShortened());
        QCOMPARE(hover(), tips->wholeText());
        QToolTip::hideText();
    }

    void logoKeepsClearOfTheVersion() {
        const SkinTextPlaces places = skinTextPlaces(MainWindow::versionText());
        QVERIFY2(places.logo.right() < places.version.left(),
                 qPrintable(QStringLiteral("logo ends at %1, version starts at %2")
                                .arg(places.logo.right())
                                .arg(places.version.left())));
        QVERIFY(places.logo.height() > 0 && places.version.width() > 0);
        // The version ends before the always-on-top switch.
        QVERIFY(places.version.right() < 407);
    }

    void disabledCaptionsAreReadable() {
        Window w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.press(2);
        w->BNextClick();
        QVERIFY(!get<QRadioButton>(*w, "C4C2R1")->isEnabled());
        w.press(1);
        w->BNextClick();
        QVERIFY(!get<QLineEdit>(*w, "Folder1")->isEnabled());
        for (QWidget* widget :
             std::initializer_list<QWidget*>{get<QRadioButton>(*w, "C4C2R1"), get<QLineEdit>(*w, "Folder1")}) {
            const double ratio = textContrast(shownImage(widget));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(widget->objectName()).arg(ratio)));
        }
        w.press(1);
        QVERIFY(!get<QPushButton>(*w, "BPrevious")->isEnabled());
        const double ratio = textContrast(shownImage(get<QPushButton>(*w, "BPrevious")));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("BPrevious: %1:1").arg(ratio)));
    }
};

FOLIDEX_GUI_TEST(CaptionFitTest);
#include "CaptionFitTest.moc"
