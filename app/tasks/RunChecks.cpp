#include "app/tasks/RunChecks.h"

#include "app/AnsiText.h"
#include "app/Prompter.h"
#include "platform/Files.h"

#include <QComboBox>
#include <QLineEdit>

namespace folidex::app {

bool folderReady(Prompter& prompter, const QLineEdit* edit, const QString& what) {
    const QString folder = edit->text();
    if (folder.trimmed().isEmpty()) {
        prompter.error(QStringLiteral("No folder is given for %1: type one into the folder field or choose one "
                                      "with its browse button.")
                           .arg(what),
                       QStringLiteral("No folder"));
        return false;
    }
    if (!directoryExists(toNativePath(folder))) {
        prompter.error(
            QStringLiteral("The folder \"%1\" for %2 does not exist: choose an existing folder.").arg(folder, what),
            QStringLiteral("No such folder"));
        return false;
    }
    return true;
}

bool palmUserReady(Prompter& prompter, const QComboBox* users) {
    if (users->count() == 0) {
        prompter.error(QStringLiteral("There is no Palm Desktop user to install to on this computer: choose "
                                      "another place to save the files."),
                       QStringLiteral("No Palm Desktop user"));
        return false;
    }
    if (users->currentIndex() < 0) {
        prompter.error(QStringLiteral("Choose the Palm Desktop user to install to."),
                       QStringLiteral("No Palm Desktop user"));
        return false;
    }
    return true;
}

} // namespace folidex::app
