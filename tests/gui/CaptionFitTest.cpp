// Text that fits: every caption of every page measured against its control, the skin's logo clear of
// the version text, and disabled captions readable on the panel. CTest runs this class at scale 1
// and again with QT_SCALE_FACTOR=2.
#include "GuiTest.h"
#include "app/MainWindow.h"
#include "app/SkinPictures.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/RetrieveTask.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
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
            fits << Fit{label->heightForWidth(room.width()), room.height(), "height"};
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

// The contrast of a control's caption with what lies behind it: the darkest pixel of its picture
// against its most frequent one.
double captionContrast(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    std::map<QRgb, int> counts;
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            ++counts[colour.rgb()];
            if (colour.lightnessF() < darkest.lightnessF()) {
                darkest = colour;
            }
        }
    }
    const auto background = std::max_element(counts.begin(), counts.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
    return contrast(darkest, QColor::fromRgb(background->first));
}

} // namespace

class CaptionFitTest : public QObject {
    Q_OBJECT
private slots:
    // The skin and the pages are laid out for this face (the package depends on fonts-liberation2).
    void theDeclaredFontIsThere() {
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Liberation Sans"));
    }

    void everyCaptionFits() {
        Window w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QStringList cut;
        int measured = 0;
        forEachPage(w, [&](const QString& state, QWidget* scope) {
            for (QWidget* widget : scope->findChildren<QWidget*>()) {
                if (!widget->isVisible()) {
                    continue;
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
            const double ratio = captionContrast(widget);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(widget->objectName()).arg(ratio)));
        }
        w.press(1);
        QVERIFY(!get<QPushButton>(*w, "BPrevious")->isEnabled());
        const double ratio = captionContrast(get<QPushButton>(*w, "BPrevious"));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("BPrevious: %1:1").arg(ratio)));
    }
};

FOLIDEX_GUI_TEST(CaptionFitTest);
#include "CaptionFitTest.moc"
