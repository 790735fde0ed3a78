#pragma once
// Building blocks of the task pages: controls made with their form name (the one place the window's
// control names live: the skin, the stored values and the tests know the controls by them), caption
// and place; the hint and accessible texts; radio groups whose ids are a choice's numbers; and the
// shared folder-selection rule of the browse buttons.
#include "app/Glyphs.h"

#include <QRect>
#include <QString>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace folidex::app {

// Where the window keeps a control's hint ("short|long" or plain text).
void setHint(QWidget* widget, const QString& hint);
QString hintOf(const QWidget* widget);

// What a screen reader says of a control: its name (a caption or hint) and its description.
void setAccessible(QWidget* widget, const QString& name, const QString& description = QString());

// A radio group whose buttons' ids are the choice's numbers, in the order given (0, 1, 2, ...).
QButtonGroup* makeGroup(QObject* owner, std::initializer_list<QRadioButton*> buttons);
// Selects the button of a choice's number (the group's first one for a number outside it) as a click
// would; the number of the selected button, or -1 when none is.
void selectChoice(QButtonGroup* group, int number);
int choiceOf(const QButtonGroup* group);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect place, bool wrap = false);
// A page's title label at its top, and its "Tips:" label at its foot, made after the page's other
// controls (TipsLabel.h).
QLabel* makeTitle(QWidget* page, const char* name, const QString& text);
QLabel* makeTips(QWidget* page, const QString& text);
// The row of a page's radio button or check box at y: the page's left margin and width.
constexpr int kPageRowX = 16;
constexpr int kPageRowWidth = 250;
constexpr int kPageRowHeight = 18;
inline QRect pageRow(int y) {
    return QRect(kPageRowX, y, kPageRowWidth, kPageRowHeight);
}
QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text, QRect place);
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text, QRect place, bool checked);
QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, QRect place, int maxLength = 0);
QComboBox* makeUserList(QWidget* parent, const char* name, QRect place);
// A list of fixed choices (each item's data the stored word) followed by encoding names (data empty:
// the item's text is the name). selectEncoding picks the item of a word or a name, adding a name not
// listed; encodingChoice gives the word, or the name when an encoding is picked.
QComboBox* makeEncodingList(QWidget* parent, const char* name, QRect place,
                            const std::vector<std::pair<QString, QString>>& fixed,
                            const std::vector<std::string>& names);
void selectEncoding(QComboBox* list, const QString& wordOrName);
QString encodingChoice(const QComboBox* list);
// A drop-down list of a choice: each item's text and the choice's number. listChoice gives the number
// of the item shown; selectListChoice shows the item of a number (the first item for a number outside
// the list).
QComboBox* makeChoiceList(QWidget* parent, const char* name, QRect place,
                          std::initializer_list<std::pair<QString, int>> items);
int listChoice(const QComboBox* list);
void selectListChoice(QComboBox* list, int number);
// The row that says which epoch the dates of the databases a task writes count from: its label and
// its list of DateEpoch's numbers, at the top y of a page.
QComboBox* makeDateEpochRow(QWidget* page, const char* name, int y);
// A button that shows a glyph alone: its hint (or, without one, accessibleName) is what it says.
QToolButton* makeGlyphButton(QWidget* parent, const char* name, Glyph glyph, QRect place,
                             const QString& hint = QString(), const QString& accessibleName = QString());
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect place);

// The home folder with its trailing separator: the default folder of the directory fields.
QString defaultFolder();
// A folder with one separator at its end.
QString withSeparator(const QString& folder);
// The folder an edit holds, as the engine takes it: with its separator at the end (empty stays empty).
std::string folderOf(const QLineEdit* edit);

// The browse rule: the chosen folder goes into the edit, with a separator appended, when the user
// confirmed one that exists; otherwise the edit stays as it is.
void applyChosenFolder(QLineEdit* edit, const QString& chosen);
// Runs the folder-selection dialog starting at the edit's text (or at fallback when it is empty) and
// applies its answer.
void browseFolder(QWidget* parent, QLineEdit* edit, const QString& fallback = QString());

} // namespace folidex::app
