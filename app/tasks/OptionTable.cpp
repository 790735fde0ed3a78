#include "app/tasks/OptionTable.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"
#include "app/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <utility>

namespace folidex::app::optionrow {

bool checked(const QCheckBox* box) {
    return box->isChecked();
}

void setChecked(QCheckBox* box, bool on) {
    box->setChecked(on);
}

int chosen(const QButtonGroup* group) {
    return choiceOf(group);
}

void choose(QButtonGroup* group, int number) {
    selectChoice(group, number);
}

int listed(const QComboBox* list) {
    return listChoice(list);
}

void list(QComboBox* list, int number) {
    selectListChoice(list, number);
}

std::string encoding(const QComboBox* list) {
    return encodingChoice(list).toStdString();
}

void setEncoding(QComboBox* list, const std::string& wordOrName) {
    selectEncoding(list, QString::fromStdString(wordOrName));
}

int position(const UpDown* upDown) {
    return upDown->position();
}

void setPosition(UpDown* upDown, int position) {
    upDown->setPosition(position);
}

std::string text(const QLineEdit* edit, TextForm form) {
    switch (form) {
    case TextForm::Path:
        return toNativePath(edit->text());
    case TextForm::Utf8:
        break;
    }
    return toUtf8(edit->text());
}

void setText(QLineEdit* edit, const std::string& text, TextForm form) {
    switch (form) {
    case TextForm::Path:
        edit->setText(fromNativePath(text));
        return;
    case TextForm::Utf8:
        break;
    }
    edit->setText(QString::fromStdString(text));
}

std::string deviceText(const QLineEdit* edit, const DeviceCodePage& codePage) {
    return codePage.toAnsi(edit->text());
}

void setDeviceText(QLineEdit* edit, const std::string& bytes, const DeviceCodePage& codePage) {
    edit->setText(codePage.fromAnsi(bytes));
}

void chooseCodePage(const QComboBox* list, DeviceCodePage& codePage) {
    const QString choice = encodingChoice(list);
    codePage.choose(choice == QStringLiteral("auto") ? std::string() : choice.toStdString());
}

void showCodePage(QComboBox* list, const DeviceCodePage& codePage) {
    const std::string& name = codePage.chosen();
    selectEncoding(list, name.empty() ? QStringLiteral("auto") : QString::fromStdString(name));
}

void storeCodePage(StoredValues& values, const char* name, DeviceCodePage& codePage) {
    std::string chosen = codePage.chosen();
    values.text(name, chosen);
    codePage.choose(std::move(chosen));
}

std::string folder(const QLineEdit* edit) {
    return folderOf(edit);
}

} // namespace folidex::app::optionrow
