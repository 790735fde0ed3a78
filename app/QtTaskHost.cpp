#include "app/QtTaskHost.h"

#include "app/AnsiText.h"
#include "app/Prompter.h"
#include "app/SkinWidget.h"
#include "platform/Paths.h"

#include <QCoreApplication>

namespace folidex::app {

QtTaskHost::QtTaskHost(SkinWidget& skin, Prompter& prompter, const bool& cancelled)
    : m_skin(skin), m_prompter(prompter), m_cancelled(cancelled) {
    m_sinceEvents.start();
}

void QtTaskHost::setProgress(int value) {
    m_skin.setProgress(value);
}

void QtTaskHost::yield() {
    if (m_sinceEvents.elapsed() >= kYieldIntervalMs) {
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
    if (m_cancelled) {
        throw TaskCancelled{};
    }
}

bool QtTaskHost::show(const Prompt& prompt, const QString& detail) {
    // The strip shows where the task stands while its box is open.
    m_skin.repaint();
    return m_prompter.message(prompt.id, prompt.kind, prompt.value1, {}, {}, detail);
}

void QtTaskHost::notice(std::string_view text) {
    m_skin.repaint();
    m_prompter.plain(fromNativePath(text));
}

void QtTaskHost::warning(std::string_view text) {
    // Shown as a notice is: the window has one place for what the user should read mid-task.
    notice(text);
}

bool QtTaskHost::confirmReplace(const std::string& path) {
    m_skin.repaint();
    return m_prompter.ask(QStringLiteral("\"%1\" already exists.\nReplace it?").arg(fromNativePath(path)),
                          QStringLiteral("Replace file"));
}

} // namespace folidex::app
