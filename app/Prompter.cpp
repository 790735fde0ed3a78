/*
 * Shows modal boxes and, where there is a choice, turns the button pressed into a bool. For a
 * MessageList entry, messageBox joins the text and caption taken from that one entry; the other
 * boxes get their text ready made. exec runs an event loop of its own, so the caller waits while
 * window events are still handled. The owner, set beforehand, is the parent of each box and the
 * source of the default caption.
 */
#include "app/Prompter.h"

#include "app/AnsiText.h"
#include "app/ResultsDialog.h"

#include <QApplication>
#include <QMessageBox>

namespace folidex::app {

// The id is used as the index itself, so MessageList must keep the order of MessageId.
QString Prompter::messageText(MessageId id, std::string_view v1, std::string_view v2, std::string_view v3) {
    return fromNativePath(MessagePart(MessageList[static_cast<std::size_t>(id)], v1, v2, v3, false));
}

QString Prompter::captionText(MessageId id) {
    return fromNativePath(MessagePart(MessageList[static_cast<std::size_t>(id)], {}, {}, {}, true));
}

bool Prompter::message(MessageId id, PromptKind kind, std::string_view v1, std::string_view v2, std::string_view v3,
                       const QString& detail) {
    const std::unique_ptr<QMessageBox> box = messageBox(id, kind, m_owner, v1, v2, v3);
    box->setInformativeText(detail);
    const int answer = box->exec();
    // Closing a Yes/No box counts as No; a box with OK alone gives true however it is closed.
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

// The owner is also the box's Qt parent, so the returned box must be destroyed before its owner,
// or it would be deleted twice.
std::unique_ptr<QMessageBox> Prompter::messageBox(MessageId id, PromptKind kind, QWidget* owner, std::string_view v1,
                                                  std::string_view v2, std::string_view v3) {
    QMessageBox::Icon icon = QMessageBox::Question;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    switch (kind) {
    case PromptKind::Question:
        break;
    // A warning still asks: it keeps the Yes and No buttons set above.
    case PromptKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case PromptKind::Information:
        icon = QMessageBox::Information;
        buttons = QMessageBox::Ok;
        break;
    case PromptKind::Error:
        icon = QMessageBox::Critical;
        buttons = QMessageBox::Ok;
        break;
    }
    return std::make_unique<QMessageBox>(icon, captionText(id), messageText(id, v1, v2, v3), buttons, owner);
}

void Prompter::inform(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, m_owner);
    box.exec();
}

void Prompter::error(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Critical, caption.isEmpty() ? windowCaption() : caption, text, QMessageBox::Ok,
                    m_owner);
    box.exec();
}

void Prompter::plain(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, windowCaption(), text, QMessageBox::Ok, m_owner);
    box.exec();
}

bool Prompter::ask(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, m_owner);
    // Enter alone answers No, so a file to be replaced is kept unless the user picks Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool Prompter::results(const RunResults& results) {
    ResultsDialog dialog(results, windowCaption(), m_owner);
    return dialog.exec() == QDialog::Accepted;
}

QString Prompter::windowCaption() const {
    // The owner may be a widget inside the window; window() climbs to the top-level one for its
    // title.
    return m_owner != nullptr ? m_owner->window()->windowTitle() : QApplication::applicationName();
}

} // namespace folidex::app
