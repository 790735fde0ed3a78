#include "app/FileFilters.h"

namespace folidex::app {

namespace {

const QString kAllFiles = QStringLiteral("All Files|*.*");

// "All supported files" with every pattern of the groups ("Desc|patterns|..."), in front of them.
QString withAllSupported(const QString& groups) {
    const QStringList parts = groups.split(QLatin1Char('|'));
    QStringList patterns;
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (pattern != QLatin1String("*.*") && !patterns.contains(pattern, Qt::CaseInsensitive)) {
                patterns << pattern;
            }
        }
    }
    return QStringLiteral("All supported files|%1|%2").arg(patterns.join(QLatin1Char(';')), groups);
}

} // namespace

QString SetOFile(bool documents, bool archives, bool palm) {
    QString groups;
    if (palm) {
        groups += QStringLiteral("Palm Data Files(*.pdb;*.prc)|*.pdb;*.prc|");
    }
    if (archives) {
        groups += QStringLiteral("Archive Files(*.zip;*.rar;*.CAB;*.exe)|*.zip;*.rar;*.cab;*.exe|");
    }
    if (documents) {
        groups += QStringLiteral("Text Files(*.txt;*.htm;*.html)|*.txt;*.htm;*.html|"
                                 "EPUB Books(*.epub)|*.epub|"
                                 "Handheld Books(*.pdb;*.prc;*.mobi)|*.pdb;*.prc;*.mobi|"
                                 "RTF Files(*.rtf)|*.rtf|"
                                 "MS Word Files(*.doc;*.docx)|*.doc;*.docx|"
                                 "OpenDocument Text Files(*.odt)|*.odt|"
                                 "WordPerfect Files(*.wpd)|*.wpd|");
    }
    return groups.isEmpty() ? kAllFiles : withAllSupported(groups + kAllFiles);
}

QString storageFileFilter() {
    return kAllFiles + QStringLiteral("|Archive Files(*.zip;*.rar;*.CAB;*.exe)|*.zip;*.rar;*.cab;*.exe");
}

QString initialFileFilter() {
    return withAllSupported(QStringLiteral("Text Files(*.txt;*.htm;*.html)|*.txt;*.htm;*.html|"
                                           "Archive Files(*.zip;*.rar;*.CAB)|*.zip;*.rar;*.cab|") +
                            kAllFiles);
}

QString editorFileFilter() {
    return withAllSupported(QStringLiteral("Text Files(*.txt;*.htm;*.html)|*.txt;*.htm;*.html|RTF Files(*.rtf)|*.rtf|"
                                           "MS Word Files(*.doc)|*.doc|") +
                            kAllFiles);
}

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (pattern == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << pattern.toLower();
            if (pattern.toUpper() != pattern.toLower()) {
                patterns << pattern.toUpper();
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
