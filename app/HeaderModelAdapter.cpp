#include "app/HeaderModelAdapter.h"

#include <QFileInfo>

#include "app/HeaderPage.h"
#include "app/Prompter.h"

namespace folidex::app {

void readHeaderInto(HeaderPage& page, const QString& path, Prompter& prompter, QString& shownPath) {
    if (!QFileInfo(path).isFile()) {
        return;
    }
    page.setEnabled(true);
    shownPath = path;
    prompter.error(QStringLiteral("Reading database headers is not available in this build."));
}

bool writeHeaderFrom(HeaderPage&, const QString& path, Prompter& prompter) {
    if (!QFileInfo(path).isFile()) {
        return true;
    }
    prompter.error(QStringLiteral("Writing database headers is not available in this build."));
    return false;
}

} // namespace folidex::app
