#include "app/TipsLabel.h"

#include "app/WindowScale.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace folidex::app {

namespace {

// The tips' column on a page; their foot, the bottom of a page that has the navigation buttons below
// it, and the margin the text keeps above it while it has room to; the space kept between the tips and
// the control above.
constexpr int kLeft = 8;
constexpr int kWidth = 263;
constexpr int kFoot = 180;
constexpr int kFootMargin = 4;
constexpr int kGap = 2;

const QString& tipsWord() {
    static const QString word = QStringLiteral("Tips:");
    return word;
}

// The room below a page's children (but `except`) down to the foot, in the page's coordinates; empty
// when they reach the foot.
QRect roomBelow(const QWidget* page, const QWidget* except) {
    int top = 0;
    for (const QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != except) {
            top = std::max(top, child->geometry().bottom() + 1 + kGap);
        }
    }
    return QRect(kLeft, top, kWidth, std::max(0, kFoot - top));
}

} // namespace

TipsLabel::TipsLabel(QWidget* page, const QString& text) : QLabel(page), m_whole(text) {
    setObjectName(QStringLiteral("Tips_%1").arg(page->objectName()));
    setProperty("role", "tips");
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    if (text.startsWith(tipsWord())) {
        setTextFormat(Qt::RichText);
        // F1 opens the same section from the keyboard, so the link takes no place in the Tab order.
        setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    } else {
        setTextFormat(Qt::PlainText);
    }
    setAccessibleName(text);
    setGeometry(roomBelow(page, this));
    fit();
}

void TipsLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fit();
    }
}

void TipsLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

QString TipsLabel::shown(qsizetype length) const {
    QString text = m_whole.left(length);
    if (length < m_whole.size()) {
        text += QChar(0x2026);
    }
    if (textFormat() != Qt::RichText) {
        return text;
    }
    // "Tips:" is a link to the page's section of the guide; the rest is the text as it is.
    return QStringLiteral("<a href=\"guide\" style=\"color: #0A246A;\">%1</a>%2")
        .arg(tipsWord(),
             text.mid(tipsWord().size()).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

void TipsLabel::fit() {
    setContentsMargins(0, 0, 0, 0);
    const auto fits = [this](qsizetype length) {
        setText(shown(length));
        return heightForWidth(width()) <= height();
    };
    m_shortened = false;
    if (fits(m_whole.size())) {
        setToolTip(QString());
        const int margin = static_cast<int>(std::lround(kFootMargin * scaleOf(this)));
        setContentsMargins(0, 0, 0, std::min(margin, height() - heightForWidth(width())));
        return;
    }
    // Where the text may be cut: after "Tips:", and after each whole word.
    const qsizetype lead = textFormat() == Qt::RichText ? tipsWord().size() : 0;
    std::vector<qsizetype> cuts{lead};
    for (qsizetype i = lead + 1; i < m_whole.size(); ++i) {
        if (m_whole[i].isSpace() && !m_whole[i - 1].isSpace()) {
            cuts.push_back(i);
        }
    }
    // The most words that fit; a taller text never fits where a shorter one does not.
    const auto past = std::partition_point(cuts.begin() + 1, cuts.end(), fits);
    fits(*std::prev(past));
    m_shortened = true;
    setToolTip(m_whole);
}

} // namespace folidex::app
