#include "app/AccessibleControls.h"

#include "app/MainWindow.h"
#include "app/UpDown.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace folidex::app {

namespace {

constexpr const char* kDecorative = "folidex.decorative";

// A label whose buddy is the widget: the words beside it.
QString labelOf(const QWidget* widget) {
    if (widget->parentWidget() == nullptr) {
        return {};
    }
    for (const QLabel* label : widget->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == widget) {
            return label->text();
        }
    }
    return {};
}

class ChoiceBoxAccessible : public QAccessibleWidget {
public:
    explicit ChoiceBoxAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QComboBox*>(widget());
        if (t == QAccessible::Value) {
            return box->currentText();
        }
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? labelOf(widget()) : name;
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            static_cast<QComboBox*>(widget())->showPopup();
        }
    }
};

class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::SpinBox) {}

    UpDown* upDown() const { return static_cast<UpDown*>(widget()); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                : QAccessibleWidget::interface_cast(t);
    }
    // The arrows are the control's own parts, not controls of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? QString::number(upDown()->position()) : QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return upDown()->position(); }
    void setCurrentValue(const QVariant& value) override { upDown()->setPosition(value.toInt()); }
    QVariant maximumValue() const override { return upDown()->maximum(); }
    QVariant minimumValue() const override { return upDown()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }
};

// A window whose decorative children are left out of its tree.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> all = children();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* w = child != nullptr ? qobject_cast<QWidget*>(child->object()) : nullptr;
        return w != nullptr ? int(children().indexOf(w)) : -1;
    }

private:
    QList<QWidget*> children() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(object);
            if (w != nullptr && !w->isWindow() && !w->property(kDecorative).toBool()) {
                shown << w;
            }
        }
        return shown;
    }
};

QAccessibleInterface* accessibleControl(const QString& key, QObject* object) {
    if (key == QLatin1String("folidex::app::ChoiceBox")) {
        return new ChoiceBoxAccessible(static_cast<QWidget*>(object));
    }
    if (key == QLatin1String("folidex::app::UpDown")) {
        return new UpDownAccessible(static_cast<QWidget*>(object));
    }
    if (key == QLatin1String("folidex::app::MainWindow")) {
        return new WindowAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void setDecorative(QWidget* widget) {
    widget->setProperty(kDecorative, true);
}

void installAccessibleControls() {
    QAccessible::installFactory(accessibleControl);
}

} // namespace folidex::app
