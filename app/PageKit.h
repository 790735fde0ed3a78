#pragma once
// Building blocks of the task pages: controls made with their form name, caption, place and tag,
// the hint and tag properties, and the shared folder-selection rule of the browse buttons.
#include "app/Glyphs.h"

#include <QRect>
#include <QString>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

// Where the window keeps a control's hint ("short|long" or plain text) and a radio button's tag.
void setHint(QWidget* widget, const QString& hint);
QString hintOf(const QWidget* widget);
void setTag(QObject* object, int tag);
int tagOf(const QObject* object);

// A radio group whose value lives in its title label's tag: selects the button of value (the first
// one for a value outside the group), which copies its tag into the label as a click would.
void selectOption(QLabel* label, std::initializer_list<QRadioButton*> buttons, int value);
// The index of the checked button, or -1 when none is.
int checkedIndex(std::initializer_list<const QRadioButton*> buttons);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect place, bool wrap = false);
// A page's title label at its top, and its "Tips:" label at its bottom.
QLabel* makeTitle(QWidget* page, const char* name, const QString& text);
QLabel* makeTips(QWidget* page, const QString& text);
QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text, QRect place, int tag = -1);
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
QToolButton* makeGlyphButton(QWidget* parent, const char* name, Glyph glyph, QRect place,
                             const QString& hint = QString());
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect place);

// The home folder with its trailing separator: the default folder of the directory fields.
QString defaultFolder();
// A folder with one separator at its end.
QString withSeparator(const QString& folder);

// The browse rule: the chosen folder goes into the edit, with a separator appended, when the user
// confirmed one that exists; otherwise the edit stays as it is.
void applyChosenFolder(QLineEdit* edit, const QString& chosen);
// Runs the folder-selection dialog starting at the edit's text and applies its answer.
void browseFolder(QWidget* parent, QLineEdit* edit);

} // namespace folidex::app
