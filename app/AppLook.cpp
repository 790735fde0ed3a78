#include "app/AppLook.h"

#include "app/AccessibleControls.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QStyleFactory>

namespace folidex::app {

void applyApplicationLook() {
    QApplication::setApplicationName(QStringLiteral("Folidex"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont::insertSubstitutions(QStringLiteral("Liberation Sans"),
                               {QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    installAccessibleControls();
}

QPalette skinPalette() {
    const QColor ink(0x10, 0x23, 0x3F);
    const QColor faint(0x2B, 0x3D, 0x5C);
    const QColor navy(0x0A, 0x24, 0x6A);
    QPalette palette(QColor(0xEA, 0xF3, 0xFD), QColor(0x10, 0x23, 0x40));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(group, role, disabled ? faint : ink);
        }
        palette.setColor(group, QPalette::Base, disabled ? QColor(0x99, 0xCC, 0xFF) : QColor(Qt::white));
        palette.setColor(group, QPalette::Highlight, navy);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, navy);
        palette.setColor(group, QPalette::LinkVisited, navy);
        palette.setColor(group, QPalette::PlaceholderText, faint);
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        palette.setColor(group, QPalette::ToolTipText, ink);
    }
    return palette;
}

} // namespace folidex::app
