/*
 * Turns the bare "directory changed" signal into lists of added, removed and renamed entries by
 * comparing a fresh listing with the stored one. arm() decides whether the folder or its parent is
 * watched, and folderChanged() calls it again when the folder was missing or its inode differs.
 * The new listing is stored before the handler runs.
 */
#include "platform/services/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace services {

namespace {

// 0 when the path is missing.
quint64 inodeOf(const QString &path)
{
    struct stat st;
    // lstat() doesn't follow links, so a symbolic link is identified by its own inode, not its
    // target's.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

FolderWatch::FolderWatch(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
    arm();
    // Entries present at the start become the baseline and are not reported as added.
    if (m_watching)
        m_entries = listing();
}

QHash<QString, quint64> FolderWatch::listing() const
{
    QHash<QString, quint64> entries;
    const QDir dir(m_folder);
    const QStringList names
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        entries.insert(name, inodeOf(m_folder + QLatin1Char('/') + name));
    }
    return entries;
}

// Watches the folder when it is there, else its parent; answers through m_watching.
void FolderWatch::arm()
{
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_folderInode = inodeOf(m_folder);
    m_watching = QFileInfo(m_folder).isDir() && m_watcher.addPath(m_folder);
    if (!m_watching) {
        const QString parentFolder = QFileInfo(m_folder).absolutePath();
        if (QFileInfo(parentFolder).isDir())
            m_watcher.addPath(parentFolder);
    }
}

void FolderWatch::folderChanged()
{
    const bool wasWatching = m_watching;
    // A folder removed and made again between two events is another inode: watch the new one.
    if (!wasWatching || inodeOf(m_folder) != m_folderInode)
        arm();
    // A folder that has just disappeared gives an empty listing, so each stored entry comes out as
    // removed below.
    const QHash<QString, quint64> now = m_watching ? listing() : QHash<QString, quint64>();
    if (!wasWatching && !m_watching)
        return; // the parent changed, the folder is still missing

    Change change;
    QStringList removed;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!now.contains(it.key()))
            removed.append(it.key());
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // Entries are matched by name first, so a file replaced under the same name is not
        // reported.
        if (m_entries.contains(it.key()))
            continue;
        const quint64 inode = it.value();
        // If "a" with inode 7 is gone and "b" with inode 7 is new, the pair ("a", "b") becomes a
        // rename and "a" leaves the removed list. Inode 0 means the lookup failed and must not
        // match.
        const auto old = std::find_if(removed.begin(), removed.end(),
            [&](const QString &name) { return inode != 0 && m_entries.value(name) == inode; });
        if (old != removed.end()) {
            change.renamed.append({ *old, it.key() });
            removed.erase(old);
        } else {
            change.added.append(it.key());
        }
    }
    change.removed = removed;
    m_entries = now;
    std::sort(change.added.begin(), change.added.end());
    std::sort(change.removed.begin(), change.removed.end());
    std::sort(change.renamed.begin(), change.renamed.end());
    if (!change.isEmpty() && m_handler)
        m_handler(change);
}

} // namespace services
