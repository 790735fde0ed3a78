#include "app/AppLook.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace folidex::app {

void applyApplicationLook() {
    QApplication::setApplicationName(QStringLiteral("Folidex"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont::insertSubstitutions(QStringLiteral("Liberation Sans"),
                               {QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
}

} // namespace folidex::app
