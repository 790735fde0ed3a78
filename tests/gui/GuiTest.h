#pragma once
// What the window tests share: a registry of test classes run by one program, a prompter whose
// answers are scripted and which records every box, and a fresh main window.
#include "app/MainWindow.h"
#include "app/Prompter.h"
#include "app/RunResults.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace folidex::app::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
void registerTest(const char* name, TestFactory factory);

struct RegisterTest {
    RegisterTest(const char* name, TestFactory factory) { registerTest(name, std::move(factory)); }
};

#define FOLIDEX_GUI_TEST(Class)                                                                                        \
    static const ::folidex::app::test::RegisterTest registered##Class(#Class, [] { return std::make_unique<Class>(); })

struct ShownBox {
    int id = -1; // MessageList index; -1 for inform and error boxes
    PromptKind kind = PromptKind::Information;
    QString text;
    QString caption;
    QString detail;
    std::vector<ResultRow> rows; // the results view's rows
};

class ScriptedPrompter : public Prompter {
public:
    // Answers given in order; when they run out, the answer is `fallback`.
    QList<bool> answers;
    bool fallback = false;
    std::vector<ShownBox> shown;
    // Called as each MessageList box is shown, before it is answered.
    std::function<void()> onMessage;

    bool message(MessageId id, PromptKind kind, std::string_view v1, std::string_view v2, std::string_view v3,
                 const QString& detail) override {
        if (onMessage) {
            onMessage();
        }
        shown.push_back({static_cast<int>(id), kind, messageText(id, v1, v2, v3), captionText(id), detail, {}});
        return answers.isEmpty() ? fallback : answers.takeFirst();
    }
    void inform(const QString& text, const QString& caption) override {
        shown.push_back({-1, PromptKind::Information, text, caption, {}, {}});
    }
    void error(const QString& text, const QString& caption) override {
        shown.push_back({-1, PromptKind::Error, text, caption, {}, {}});
    }
    void plain(const QString& text) override {
        shown.push_back({-1, PromptKind::Information, text, QString(), {}, {}});
    }
    bool results(const RunResults& r) override {
        if (onMessage) {
            onMessage();
        }
        shown.push_back({r.id ? int(*r.id) : -1, r.kind, r.text, r.caption, {}, r.rows});
        return answers.isEmpty() ? fallback : answers.takeFirst();
    }
    bool ask(const QString& text, const QString& caption) override {
        shown.push_back({-1, PromptKind::Question, text, caption, {}, {}});
        return answers.isEmpty() ? fallback : answers.takeFirst();
    }
};

// A control of a window by its name.
template <class T = QWidget> T* get(QWidget& root, const char* name) {
    T* control = root.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}

// A main window with a scripted prompter.
struct Window {
    ScriptedPrompter* prompter;
    std::unique_ptr<MainWindow> window;
    Window();
    MainWindow* operator->() { return window.get(); }
    MainWindow& operator*() { return *window; }
    // A control of the window by its name.
    template <class T = QWidget> T* get(const char* name) const {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) {
            qFatal("no control %s", name);
        }
        return control;
    }
    void press(int id);
    void release(int id);
};

// Walks the window through every state a user can reach: the welcome text, each page of every task
// (Next through them, the editor page and both file-transfer choices included), the header page with
// its attributes box closed and open. `visit` gets a name for the state and the widget whose controls
// are in reach there (the window, or the open attributes box lying over the header page's fields).
// Drawn from the table of tasks: a task added to the table is walked too.
void forEachPage(Window& w, const std::function<void(const QString& state, QWidget* scope)>& visit);

// The controls a user works inside a scope: buttons, edits, combo boxes, lists, the editor and the
// up-down arrows, visible in the window; not the parts of a composite control (a combo box's inner
// edit, a list's scroll bars).
QList<QWidget*> inputControls(QWidget* scope);

// Shows a window and waits until it is the active one, as keys need it (a failed wait fails the test).
void showActive(QWidget& window);

// Writes a file and returns its path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The WCAG contrast ratio of two colours (1 to 21).
double contrast(QColor a, QColor b);
// The contrast of a picture's text with its background: its most frequent colour against the pixel
// farthest from it.
double textContrast(const QImage& image);
// A control as the window shows it, with what lies behind it (a transparent label's own picture has
// no background).
QImage shownImage(QWidget* control);

// The desktop's font at a size in points, in its family or in another, as a platform theme gives it,
// while this lives: windows made meanwhile scale to it.
class DesktopFont {
public:
    explicit DesktopFont(qreal points, const QString& family = QString());
    ~DesktopFont();
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont m_before;
};

// The desktop fonts a window is laid out for, as the columns "family" and "points" of a data table:
// each family the build installs and DejaVu Sans (many desktops' own), at 9, 12, 16 and 20 pt.
void desktopFontRows();
// Whether a family is installed (DejaVu Sans is not on every machine): its rows skip where it is not.
bool fontInstalled(const QString& family);

} // namespace folidex::app::test
