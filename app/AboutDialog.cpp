#include "app/AboutDialog.h"

#include "app/MainWindow.h"
#include "app/WindowScale.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>

namespace folidex::app {

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("Form3");
    setFont(designFont());
    setWindowTitle(QStringLiteral("About Folidex"));
    setFixedSize(640, 400);
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAccessibleName(QStringLiteral("Folidex %1").arg(MainWindow::versionText()));
    Image1->setAccessibleDescription(QStringLiteral("The program's picture: a fan of pages"));
    Image1->setGeometry(0, 0, 640, 120);
    // Painted for the main window's scale on this screen, shown as large as the window is scaled.
    const qreal scale = scaleOf(parent);
    QPixmap image = picture(scale * devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    Image1->setPixmap(image);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setAccessibleName(QStringLiteral("Notes"));
    Memo1->setAccessibleDescription(QStringLiteral("About the program"));
    Memo1->setGeometry(0, 120, 640, 280);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    Memo1->setPalette(palette);
    Memo1->setPlainText(notes());

    applyScale(this, scale);
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

QPixmap AboutDialog::picture(qreal scale) {
    QPixmap pixmap(QSize(640, 120) * scale);
    pixmap.setDevicePixelRatio(scale);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 640, 120);
    sky.setColorAt(0, QColor(0x18, 0x35, 0x5E));
    sky.setColorAt(1, QColor(0x10, 0x23, 0x40));
    p.fillRect(QRect(0, 0, 640, 120), sky);

    // A fan of pages, rising from the left.
    for (int i = 0; i < 7; ++i) {
        p.save();
        p.translate(92, 104);
        p.rotate(-62 + i * 11);
        p.setPen(QPen(QColor(0x99, 0xCC, 0xFF, 150), 1));
        p.setBrush(QColor(0x99, 0xCC, 0xFF, 28 + i * 12));
        p.drawRoundedRect(QRectF(-9, -86, 18, 78), 3, 3);
        p.restore();
    }
    // A handheld with a page of text on it.
    p.setPen(QPen(QColor(0x0B, 0x18, 0x2C), 2));
    p.setBrush(QColor(0x3D, 0x8F, 0xF0));
    p.drawRoundedRect(QRectF(150, 18, 58, 86), 9, 9);
    p.setBrush(QColor(0xEE, 0xF5, 0xFC));
    p.drawRect(QRectF(158, 27, 42, 54));
    p.setPen(QPen(QColor(0x7A, 0x8A, 0x9E), 1.2));
    for (int i = 0; i < 8; ++i) {
        p.drawLine(QPointF(162, 33 + i * 6), QPointF(i % 3 == 2 ? 186 : 196, 33 + i * 6));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xF5, 0xFC));
    p.drawEllipse(QPointF(179, 92), 5, 5);

    QFont title("Liberation Sans");
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xEE, 0xF5, 0xFC));
    p.drawText(QRectF(236, 14, 390, 54), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Folidex"));
    QFont sub("Liberation Sans");
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(0x99, 0xCC, 0xFF));
    p.drawText(QRectF(238, 66, 390, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("e-Books and files for your Palm handheld"));
    QFont version("Z003");
    version.setPixelSize(18);
    version.setItalic(true);
    p.setFont(version);
    p.setPen(QColor(0xD3, 0xE5, 0xF8));
    p.drawText(QRectF(238, 88, 390, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("version ") + MainWindow::versionText());
    p.end();
    return pixmap;
}

QString AboutDialog::notes() {
    const QString text = QStringLiteral(
        "Folidex %1\n"
        "\n"
        "Folidex makes and handles Palm database files (.pdb and .prc), above all Palm DOC e-books.\n"
        "\n"
        "What it does\n"
        "  Convert  - makes e-books from text, HTML and word-processor files, from whole directories of "
        "them, or from text typed or pasted into the quick-convert editor.\n"
        "  Extract  - turns e-books back into plain text files.\n"
        "  Binary   - stores any file, or a ZIP archive of many, inside a database, and takes it out again.\n"
        "  View     - shows and edits the header of any database: title, attributes, dates, type and creator.\n"
        "  File     - merges several databases into one.\n"
        "\n"
        "How to use it\n"
        "  Drop files or directories on the list at the left, or add them with the buttons under it. Choose a "
        "task on the left, walk its pages with Previous and Next, and press Convert. The line at the bottom "
        "right tells what the control under the mouse does.\n"
        "\n"
        "Keys\n"
        "  Ctrl+1 to Ctrl+5 choose the five tasks, F1 is Help, Ctrl+F1 this window, Ctrl+T keeps the window on "
        "top, Ctrl+M minimizes it and Ctrl+Q closes it. Tab walks the list, its buttons, the page and Previous, "
        "Next and Convert; in the editor Ctrl+Tab moves on. In the list Delete removes the selected files and "
        "Insert adds files.\n"
        "\n"
        "Books can be written next to their sources, into a directory of your choice, or queued for a Palm "
        "Desktop user, who receives them at the next HotSync.\n"
        "\n"
        "Website: https://folidex.org\n"
        "Email: support@folidex.org\n"
        "\n"
        "This is a beta version. Please send us what you notice.");
    return text.arg(MainWindow::versionText());
}

} // namespace folidex::app
