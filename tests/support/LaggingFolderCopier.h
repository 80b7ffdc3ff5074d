#pragma once
// A file-sync client between two folders, slow and careless: copy() brings every file of `from`
// that `to` lacks or holds in another version, late (only when asked), in the order asked (the
// listing's, or reversed), keeping each file's modification time as sync clients do; with
// Halves, each file first gets only its first half, and finishHalves() writes the rest.
// Hidden names (our temporaries) are not copied; nothing is ever deleted (deletions travel by a
// later copy of the status, as a client that has not seen them yet).
// Thread contract: the test's thread.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace vltest {

class LaggingFolderCopier
{
public:
    enum class Order { Listing, Reversed };
    enum class Pieces { Whole, Halves };

    LaggingFolderCopier(QString from, QString to)
        : m_from(std::move(from))
        , m_to(std::move(to))
    {
    }

    // Copies the files whose path relative to `from` passes `only` (all when empty); answers the
    // relative paths copied, in the order they were written.
    QStringList copy(Order order = Order::Reversed, Pieces pieces = Pieces::Whole,
        const std::function<bool(const QString &)> &only = {})
    {
        QStringList paths;
        QDirIterator it(m_from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(m_from).relativeFilePath(it.next());
            if (rel.startsWith('.') || rel.contains("/."))
                continue;
            if (!only || only(rel))
                paths.append(rel);
        }
        std::sort(paths.begin(), paths.end());
        if (order == Order::Reversed)
            std::reverse(paths.begin(), paths.end());
        QStringList copied;
        for (const QString &rel : paths) {
            const QFileInfo source(m_from + "/" + rel);
            const QFileInfo target(m_to + "/" + rel);
            if (target.exists() && target.size() == source.size()
                && target.lastModified() == source.lastModified())
                continue;
            QFile in(source.filePath());
            if (!in.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = in.readAll();
            QDir().mkpath(target.absolutePath());
            const QByteArray first = pieces == Pieces::Halves ? bytes.left(bytes.size() / 2) : bytes;
            write(target.filePath(), first, source.lastModified());
            if (pieces == Pieces::Halves)
                m_pending.append({ target.filePath(), bytes, source.lastModified() });
            copied.append(rel);
        }
        return copied;
    }
    void finishHalves()
    {
        for (const Pending &p : std::as_const(m_pending))
            write(p.path, p.bytes, p.mtime);
        m_pending.clear();
    }

private:
    struct Pending
    {
        QString path;
        QByteArray bytes;
        QDateTime mtime;
    };
    static void write(const QString &path, const QByteArray &bytes, const QDateTime &mtime)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        out.write(bytes);
        out.flush();
        out.setFileTime(mtime, QFileDevice::FileModificationTime);
    }

    QString m_from;
    QString m_to;
    QList<Pending> m_pending;
};

} // namespace vltest
