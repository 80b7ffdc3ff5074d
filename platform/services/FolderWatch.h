#pragma once
// Tells what changed in one folder: entries added, removed and renamed (by name, not recursive).
// QFileSystemWatcher says only that the folder changed; each change is compared with the last
// listing, and an entry that disappears under one name and appears under another with the same
// inode counts as renamed. Several file operations may arrive as one change, and one operation may
// come as several: receivers debounce.
//
// States: watching (the folder exists; changes are reported) or waiting (the folder is missing; its
// parent is watched meanwhile and no change is reported). When the folder disappears, its entries
// are reported removed once and the watch waits; when it returns, it is watched again and the
// entries it came back with are reported added. A folder whose parent is missing too waits without
// a watch (nothing to report, nothing fails).
// Thread contract: the thread the object lives on (changes arrive from its event loop).
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace services {

class FolderWatch : public QObject
{
    Q_OBJECT
public:
    struct Change
    {
        QStringList added; // entry names, sorted
        QStringList removed;
        QList<QPair<QString, QString>> renamed; // (old name, new name)

        bool isEmpty() const { return added.isEmpty() && removed.isEmpty() && renamed.isEmpty(); }
    };
    using Handler = std::function<void(const Change &change)>;

    explicit FolderWatch(const QString &folder, QObject *parent = nullptr);

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QString folder() const { return m_folder; }
    bool isWatching() const { return m_watching; }

private:
    void arm();
    void folderChanged();
    QHash<QString, quint64> listing() const;

    QString m_folder;
    QFileSystemWatcher m_watcher;
    QHash<QString, quint64> m_entries; // name -> inode
    quint64 m_folderInode = 0; // of the folder when it was last armed
    bool m_watching = false;
    Handler m_handler;
};

} // namespace services
