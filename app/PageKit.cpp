#include "app/PageKit.h"

#include "app/AccessibleControls.h"
#include "app/AnsiText.h"
#include "app/TipsLabel.h"
#include "core/PalmDate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVariant>

namespace folidex::app {

void setHint(QWidget* widget, const QString& hint) {
    widget->setProperty("hint", hint);
}

QString hintOf(const QWidget* widget) {
    return widget->property("hint").toString();
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect place, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makeTitle(QWidget* page, const char* name, const QString& text) {
    QLabel* label = makeLabel(page, name, text, QRect(8, 4, 263, 18));
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(13);
    label->setFont(font);
    label->setProperty("role", "title");
    return label;
}

QLabel* makeTips(QWidget* page, const QString& text) {
    return new TipsLabel(page, text);
}

QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    radio->setGeometry(place);
    return radio;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text, QRect place, bool checked) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    check->setGeometry(place);
    check->setChecked(checked);
    return check;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, QRect place, int maxLength) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
    }
    return edit;
}

QComboBox* makeUserList(QWidget* parent, const char* name, QRect place) {
    auto* list = new ChoiceBox(parent);
    list->setObjectName(name);
    list->setGeometry(place);
    return list;
}

QComboBox* makeEncodingList(QWidget* parent, const char* name, QRect place,
                            const std::vector<std::pair<QString, QString>>& fixed,
                            const std::vector<std::string>& names) {
    QComboBox* list = makeUserList(parent, name, place);
    for (const auto& [text, word] : fixed) {
        list->addItem(text, word);
    }
    for (const std::string& encoding : names) {
        list->addItem(QString::fromStdString(encoding), QString());
    }
    return list;
}

void selectEncoding(QComboBox* list, const QString& wordOrName) {
    for (int i = 0; i < list->count(); ++i) {
        const QString word = list->itemData(i).toString();
        if (word.isEmpty() ? list->itemText(i).compare(wordOrName, Qt::CaseInsensitive) == 0 : word == wordOrName) {
            list->setCurrentIndex(i);
            return;
        }
    }
    list->addItem(wordOrName, QString());
    list->setCurrentIndex(list->count() - 1);
}

QString encodingChoice(const QComboBox* list) {
    const QString word = list->currentData().toString();
    return word.isEmpty() ? list->currentText() : word;
}

QComboBox* makeChoiceList(QWidget* parent, const char* name, QRect place,
                          std::initializer_list<std::pair<QString, int>> items) {
    QComboBox* list = makeUserList(parent, name, place);
    for (const auto& [text, number] : items) {
        list->addItem(text, number);
    }
    return list;
}

int listChoice(const QComboBox* list) {
    return list->currentData().toInt();
}

void selectListChoice(QComboBox* list, int number) {
    const int index = list->findData(number);
    list->setCurrentIndex(index >= 0 ? index : 0);
}

QComboBox* makeDateEpochRow(QWidget* page, const char* name, int y) {
    QLabel* label = makeLabel(page, "", QStringLiteral("Dates count from"), QRect(16, y + 1, 106, 18));
    label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    QComboBox* list = makeChoiceList(page, name, QRect(124, y, 138, 20),
                                     {{QStringLiteral("1970 (Unix)"), choiceNumber(DateEpoch::Unix1970)},
                                      {QStringLiteral("1904 (Palm OS)"), choiceNumber(DateEpoch::Palm1904)}});
    label->setBuddy(list);
    setAccessible(list, QStringLiteral("Dates count from"),
                  QStringLiteral("The epoch of the dates written into the databases: 1970, as this program always "
                                 "wrote them, or 1904, as Palm OS writes them"));
    return list;
}

QToolButton* makeGlyphButton(QWidget* parent, const char* name, Glyph glyph, QRect place, const QString& hint,
                             const QString& accessibleName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setIcon(glyphIcon(glyph, 14));
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::TabFocus);
    if (!hint.isEmpty()) {
        setHint(button, hint);
    }
    setAccessible(button, accessibleName.isEmpty() ? hint : accessibleName, hint);
    return button;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

QString defaultFolder() {
    return withSeparator(QDir::homePath());
}

QString withSeparator(const QString& folder) {
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

void applyChosenFolder(QLineEdit* edit, const QString& chosen) {
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) {
        edit->setText(withSeparator(chosen));
    }
}

std::string folderOf(const QLineEdit* edit) {
    const QString text = edit->text();
    return text.isEmpty() ? std::string() : toNativePath(withSeparator(text));
}

void browseFolder(QWidget* parent, QLineEdit* edit, const QString& fallback) {
    const QString start = edit->text().isEmpty() ? fallback : edit->text();
    const QString chosen = QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
    applyChosenFolder(edit, chosen);
}

void setAccessible(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description.isEmpty() ? name : description);
}

QButtonGroup* makeGroup(QObject* owner, std::initializer_list<QRadioButton*> buttons) {
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (QRadioButton* button : buttons) {
        group->addButton(button, id++);
    }
    return group;
}

void selectChoice(QButtonGroup* group, int number) {
    QAbstractButton* button = group->button(number);
    if (button == nullptr) {
        button = group->buttons().value(0);
    }
    button->setChecked(true);
}

int choiceOf(const QButtonGroup* group) {
    return group->checkedId();
}

} // namespace folidex::app
