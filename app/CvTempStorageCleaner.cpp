#include "app/CvTempStorageCleaner.h"

#include "sync/iCloudSyncManager.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const QStringList CvTempStorageCleaner::kRemovedExtensions { QStringLiteral("apkg"), QStringLiteral("mmap"),
    QStringLiteral("vellorances"), QStringLiteral("vellorapkg"), QStringLiteral("oo3"),
    QStringLiteral("vellorabackup"), QStringLiteral("docx") };
const QString CvTempStorageCleaner::kInboxName = QStringLiteral("Inbox");

namespace {

// Opening a folder never follows a link in its last component; every walk goes down by folder
// descriptors, so no path is resolved again after it was read.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Folder
{
public:
    Folder(int parent, const char *name)
        : m_fd(::openat(parent, name, kDirFlags))
    {
    }
    explicit Folder(const QString &path)
        : m_fd(path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), kDirFlags))
    {
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The names in an open folder (without "." and ".."), read to the end before the caller deletes
// anything in it. An unreadable folder lists nothing.
std::vector<std::string> listNames(int fd)
{
    std::vector<std::string> out;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); // closedir closes the copy, not `fd`
    if (copy < 0)
        return out;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return out;
    }
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        out.emplace_back(n);
    }
    ::closedir(dir);
    return out;
}

qint64 removeBelow(int fd);

// Removes one entry of the open folder `parent`: a link or file by unlinking it (counting the
// size read just before), a folder with its contents. An entry that cannot be read stays.
qint64 removeEntry(int parent, const char *name)
{
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISDIR(st.st_mode)) {
        qint64 freed = 0;
        {
            Folder child(parent, name);
            if (child.isOpen())
                freed = removeBelow(child.fd());
        }
        ::unlinkat(parent, name, AT_REMOVEDIR); // fails, harmlessly, when something stayed inside
        return freed;
    }
    return ::unlinkat(parent, name, 0) == 0 ? qint64(st.st_size) : 0;
}

qint64 removeBelow(int fd)
{
    qint64 freed = 0;
    for (const std::string &name : listNames(fd))
        freed += removeEntry(fd, name.c_str());
    return freed;
}

bool isFolder(int parent, const char *name)
{
    struct stat st;
    return ::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The extension as a path shows it: after the last dot, not for a name that only starts with one.
QString lowerExtension(const std::string &name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return QFile::decodeName(name.substr(dot + 1).c_str()).toLower();
}

qint64 removeMatching(int fd, const QStringList &extensions)
{
    qint64 freed = 0;
    for (const std::string &name : listNames(fd)) {
        if (extensions.contains(lowerExtension(name))) {
            freed += removeEntry(fd, name.c_str());
        } else if (isFolder(fd, name.c_str())) {
            Folder child(fd, name.c_str());
            if (child.isOpen())
                freed += removeMatching(child.fd(), extensions);
        }
    }
    return freed;
}

// A listed entry and, for a folder, what it held when listed.
struct Listed
{
    std::string name;
    std::vector<Listed> children;
    bool folder = false;
};

std::vector<Listed> listTree(int fd)
{
    std::vector<Listed> out;
    for (std::string &name : listNames(fd)) {
        Listed entry;
        entry.folder = isFolder(fd, name.c_str());
        if (entry.folder) {
            Folder child(fd, name.c_str());
            if (child.isOpen())
                entry.children = listTree(child.fd());
        }
        entry.name = std::move(name);
        out.push_back(std::move(entry));
    }
    return out;
}

// Deepest first: a folder's listed entries go before the folder; whatever appeared in it since the
// listing goes with it.
qint64 removeListed(int fd, const std::vector<Listed> &entries)
{
    qint64 freed = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->folder && !it->children.empty()) {
            Folder child(fd, it->name.c_str());
            if (child.isOpen())
                freed += removeListed(child.fd(), it->children);
        }
        freed += removeEntry(fd, it->name.c_str());
    }
    return freed;
}

qint64 fileSize(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

} // namespace

CvTempStorageCleaner::CvTempStorageCleaner(Places places, Media media)
    : m_places(std::move(places))
    , m_media(std::move(media))
{
}

qint64 CvTempStorageCleaner::removeContents(const QString &folder)
{
    const Folder top(folder);
    return top.isOpen() ? removeBelow(top.fd()) : 0;
}

qint64 CvTempStorageCleaner::removeWithExtensions(const QString &folder, const QStringList &extensions)
{
    const Folder top(folder);
    return top.isOpen() ? removeMatching(top.fd(), extensions) : 0;
}

qint64 CvTempStorageCleaner::removeListedContents(const QString &folder)
{
    const Folder top(folder);
    if (!top.isOpen())
        return 0;
    const std::vector<Listed> listed = listTree(top.fd());
    return removeListed(top.fd(), listed);
}

qint64 CvTempStorageCleaner::clean()
{
    qint64 freed = removeContents(m_places.cacheFolder);
    if (m_places.temporaryFolder)
        freed += removeContents(m_places.temporaryFolder());
    if (!m_places.documentsFolder.isEmpty()) {
        freed += removeWithExtensions(m_places.documentsFolder, kRemovedExtensions);
        freed += removeListedContents(m_places.documentsFolder + QLatin1Char('/') + kInboxName);
    }
    const qint64 before = fileSize(m_places.storeFile);
    if (m_media.clearUnused && !(m_media.busy && m_media.busy()))
        m_media.clearUnused();
    const qint64 after = fileSize(m_places.storeFile);
    return freed + (before - after);
}

QString CvTempStorageCleaner::freedText(qint64 bytes)
{
    return QString::number(double(wholeMebibytes(bytes)));
}

bool CvTempStorageCleaner::iCloudKeepsMedia(const iCloudSyncManager *engine)
{
    return engine && (engine->isSyncing() || !engine->syncStatus().isEmpty());
}
