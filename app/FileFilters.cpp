#include "app/FileFilters.h"

namespace folidex::app {

QString SetOFile(bool documents, bool archives, bool palm) {
    QString filter = QStringLiteral("All Files|*.*");
    if (documents) {
        filter.prepend(QStringLiteral("WordPerfect Files(*.wpd)|*.wpd|"));
        filter.prepend(QStringLiteral("OpenDocument Text Files(*.odt)|*.odt|"));
        filter.prepend(QStringLiteral("MS Word Files(*.doc;*.docx)|*.doc;*.docx|"));
        filter.prepend(QStringLiteral("RTF Files(*.rtf)|*.rtf|"));
        filter.prepend(QStringLiteral("EPUB Books(*.epub)|*.epub|"));
        filter.prepend(QStringLiteral("Text Files(*.txt;*.htm;*.html)|*.txt;*.htm;*.html|"));
    }
    if (archives) {
        filter.prepend(QStringLiteral("Archive Files(*.zip;*.rar;*.CAB;*.exe)|*.zip;*.rar;*.cab;*.exe|"));
    }
    if (palm) {
        filter.prepend(QStringLiteral("Palm Data Files(*.pdb)|*.pdb|"));
    }
    return filter;
}

QString initialFileFilter() {
    return QStringLiteral("Text Files(*.txt;*.htm;*.html)|*.txt;*.htm;*.html|"
                          "Archive Files(*.zip;*.rar;*.CAB)|*.zip;*.rar;*.cab|All Files|*.*");
}

QString editorFileFilter() {
    return QStringLiteral("Text Files(*.txt;*.htm;*.html)|*.txt;*.htm;*.html|RTF Files(*.rtf)|*.rtf|"
                          "MS Word Files(*.doc)|*.doc|All Files|*.*");
}

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*")) {
                pattern = QStringLiteral("*");
            }
        }
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return result;
}

QStringList filterDescriptions(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        result << parts[i];
    }
    return result;
}

} // namespace folidex::app
