/*
 * Copies the note store and the books into a folder, and asks the desktop whether a scheme has a
 * program. The methods share no changing state: copyFiles works on the paths it is given, and
 * folder only names a place.
 */
#include "app/DatabaseMigration.h"

#include "platform/foundation/StandardFolders.h"
#include "platform/store/StoreFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

const QString DatabaseMigration::kFolderName = QStringLiteral("Migration");
const QString DatabaseMigration::kSuccessorScheme = QStringLiteral("vellorance3app");
const QString DatabaseMigration::kSuccessorUrl = QStringLiteral("vellorance3app://migrate_database/0");

namespace {
const QString kStoreFileName = QStringLiteral("Vellorances.sqlite");
} // namespace

QString DatabaseMigration::folder()
{
    return fnd::StandardFolders::dataFolder() + QLatin1Char('/') + kFolderName;
}

bool DatabaseMigration::copyFiles(
    const QString &storePath, const QString &documentsFolder, const QString &migrationFolder)
{
    if (!QDir().mkpath(migrationFolder)) {
        qWarning("Migration: cannot make \"%s\"", qPrintable(migrationFolder));
        return false;
    }
    QString error;
    // A failed store copy is logged but does not stop the book copies; the return value reports it
    // at the end.
    const bool storeCopied
        = store::StoreFileCopy::copy(storePath, migrationFolder + QLatin1Char('/') + kStoreFileName, &error);
    if (!storeCopied)
        qWarning("Migration: %s", qPrintable(error));
    const QDir documents(documentsFolder);
    const QFileInfoList entries = documents.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Only the part after the last dot counts: "Notes.v2.PDF" gives "pdf" and is copied,
        // "Notes.pdf.zip" gives "zip" and is skipped.
        const QString suffix = entry.suffix().toLower();
        if (suffix != QLatin1String("pdf") && suffix != QLatin1String("epub"))
            continue;
        const QString target = migrationFolder + QLatin1Char('/') + entry.fileName();
        // exists() follows links and is false for a broken one, so the link itself is tested too.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue; // copied by an earlier request
        if (!QFile::copy(entry.absoluteFilePath(), target))
            qWarning("Migration: cannot copy \"%s\"", qPrintable(entry.fileName()));
    }
    return storeCopied;
}

bool DatabaseMigration::hasSchemeHandler(const QString &scheme)
{
    QProcess query;
    // Keeps error text out of the standard output, where any text counts as a program's name.
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.start(QStringLiteral("xdg-mime"),
        { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme });
    // Also false when the tool cannot be started. A tool that hangs is killed and given one more
    // second to end, so the call can block for about 6 s.
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}
