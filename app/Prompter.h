#pragma once
// The window's boxes. Every prompt of a MessageList entry, every plain notice and every error
// report goes through one Prompter, so tests can script the answers and read what was shown.
#include "task/Messages.h"

#include <QString>
#include <memory>
#include <string_view>

class QMessageBox;
class QWidget;

namespace folidex::app {

struct RunResults;

class Prompter {
public:
    virtual ~Prompter() = default;

    // MessageList[id] with %1..%3 filled, in a box of the given kind, with detail (when given) below
    // the message. Returns true for Yes, and for OK.
    virtual bool message(MessageId id, PromptKind kind, std::string_view value1 = {}, std::string_view value2 = {},
                         std::string_view value3 = {}, const QString& detail = {});
    // An information box with an OK button.
    virtual void inform(const QString& text, const QString& caption);
    // The error report of a failed operation: one box with the error's text (and the window's
    // caption when none is given).
    virtual void error(const QString& text, const QString& caption = QString());
    // A plain box with the text, an OK button and no icon.
    virtual void plain(const QString& text);
    // The results view at the end of a run (ResultsDialog); true for Yes, and for OK.
    virtual bool results(const RunResults& results);
    // A question box with the text, Yes and No; true for Yes.
    virtual bool ask(const QString& text, const QString& caption);

    void setOwner(QWidget* owner) { m_owner = owner; }
    QWidget* owner() const { return m_owner; }

    // The box of an entry as message() shows it (the screenshot tour shows it without waiting).
    static std::unique_ptr<QMessageBox> messageBox(MessageId id, PromptKind kind, QWidget* owner,
                                                   std::string_view v1 = {}, std::string_view v2 = {},
                                                   std::string_view v3 = {});

    // The text and caption of an entry as the box shows them.
    static QString messageText(MessageId id, std::string_view v1, std::string_view v2, std::string_view v3);
    static QString captionText(MessageId id);

private:
    QString windowCaption() const;

    QWidget* m_owner = nullptr;
};

} // namespace folidex::app
