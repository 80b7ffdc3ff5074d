#include "epub/EpubPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtGlobal>

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

struct EpubPackage
{
    QString coverPath; // at most kEpubMaxValueBytes UTF-16 units
    std::map<int, int> pageToDB; // list position -> spine number
    std::map<int, int> pageToMem; // spine number -> list position
    quint32 spineCount = 0;
    QByteArray author; // at most kEpubMaxValueBytes bytes
    QByteArray title;
    QString sourceUrl; // null when none
    std::vector<QString> pages; // reading order; empty for an entry that loads as failed
    std::vector<EpubTocEntry> toc;
};

namespace {

// Package files are small; a bigger one is not a book's and is refused before it is parsed.
constexpr qint64 kMaxXmlBytes = 16ll * 1024 * 1024;
// TinyXML parses nested elements by recursion; a document nested deeper is refused before that.
constexpr int kMaxNesting = 256;

const char kNcxMediaType[] = "application/x-dtbncx+xml";

// `bytes` cut to kEpubMaxValueBytes, never inside a UTF-8 sequence.
QByteArray cut(const QByteArray &bytes)
{
    if (bytes.size() <= kEpubMaxValueBytes)
        return bytes;
    qsizetype end = kEpubMaxValueBytes;
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

QByteArray cut(const char *text)
{
    return text ? cut(QByteArray(text)) : QByteArray();
}

// Null when `bytes` is not valid UTF-8.
QString strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text.isNull() ? QStringLiteral("") : text;
}

// Whether `xml` nests elements deeper than `limit`, read the way TinyXML reads tags (comments,
// CDATA sections, declarations and quoted attribute values skipped). It only has to be no
// shallower than what TinyXML will recurse into.
bool nestsDeeperThan(const QByteArray &xml, int limit)
{
    const char *p = xml.constData();
    const char *end = p + xml.size();
    int depth = 0;
    const auto skipPast = [&](const char *from, const char *token) {
        const char *found = static_cast<const char *>(memmem(from, size_t(end - from), token, strlen(token)));
        return found ? found + strlen(token) : end;
    };
    while (p < end) {
        p = static_cast<const char *>(memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        const qsizetype left = end - p;
        if (left >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (left >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (left >= 2 && (p[1] == '!' || p[1] == '?')) {
            p = skipPast(p + 2, ">");
        } else if (left >= 2 && p[1] == '/') {
            --depth;
            p = skipPast(p + 2, ">");
        } else {
            // A quote opens a value only right after "=" (TinyXML reads an unquoted value, quotes
            // and all, up to white space or ">").
            char quote = 0;
            char lastSeen = 0;
            const char *q = p + 1;
            for (; q < end; ++q) {
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if ((*q == '"' || *q == '\'') && lastSeen == '=') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
                if (!quote && !std::isspace(uchar(*q)))
                    lastSeen = *q;
            }
            if (q >= end || q[-1] != '/') {
                if (++depth > limit)
                    return true;
            }
            p = q < end ? q + 1 : end;
        }
    }
    return false;
}

bool loadXml(const QString &path, TiXmlDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kMaxXmlBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxXmlBytes || nestsDeeperThan(bytes, kMaxNesting))
        return false;
    document.Parse(bytes.constData(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

bool hasLocalName(const TiXmlElement *element, const char *name)
{
    const char *qualified = element->Value();
    const char *colon = std::strrchr(qualified, ':');
    return std::strcmp(colon ? colon + 1 : qualified, name) == 0;
}

const TiXmlElement *firstChild(const TiXmlNode *node, const char *name)
{
    if (!node)
        return nullptr;
    for (const TiXmlElement *e = node->FirstChildElement(); e; e = e->NextSiblingElement())
        if (hasLocalName(e, name))
            return e;
    return nullptr;
}

const TiXmlElement *nextSibling(const TiXmlElement *element, const char *name)
{
    for (const TiXmlElement *e = element->NextSiblingElement(); e; e = e->NextSiblingElement())
        if (hasLocalName(e, name))
            return e;
    return nullptr;
}

// The value of the element's first child when that child is text; null otherwise.
const char *textOf(const TiXmlElement *element)
{
    if (!element || !element->FirstChild())
        return nullptr;
    const TiXmlText *text = element->FirstChild()->ToText();
    return text ? text->Value() : nullptr;
}

const TiXmlElement *path(const TiXmlNode *node, std::initializer_list<const char *> names)
{
    const TiXmlElement *e = nullptr;
    for (const char *name : names) {
        e = firstChild(node, name);
        if (!e)
            return nullptr;
        node = e;
    }
    return e;
}

bool isUnknown(const char *text)
{
    return qstricmp(text, "unknown") == 0;
}

void offerTitle(EpubPackage &package, const char *text)
{
    if (package.title.isEmpty() && text && *text && !isUnknown(text))
        package.title = cut(text);
}

// An href as a path: escapes undone (callers undo them before they open it), backslashes as
// slashes, the fragment gone.
QByteArray hrefPath(const QByteArray &href)
{
    QByteArray raw = href;
    const qsizetype hash = raw.indexOf('#');
    if (hash >= 0)
        raw.truncate(hash);
    QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    decoded.replace('\\', '/');
    return decoded;
}

// Whether `href` names a place of its own rather than one below the package's folder: an absolute
// path or an address with a scheme ("http:", "file:", "C:").
bool isAbsolute(const QByteArray &href)
{
    const QByteArray path = hrefPath(href);
    if (path.startsWith('/'))
        return true;
    const qsizetype colon = path.indexOf(':');
    const qsizetype slash = path.indexOf('/');
    return colon >= 0 && (slash < 0 || colon < slash);
}

// Whether `relative` (a path from the book folder, escapes and all) names a file inside `book`:
// not absolute, no scheme, and every step of it inside the book, as the file system resolves it
// (a ".." above the top or a symbolic link out, planted by the archive, leaves). Past the first
// part that does not exist nothing can be a link, so the rest is resolved by its text.
bool staysInside(const QString &book, const QByteArray &relative)
{
    const QByteArray decoded = hrefPath(relative);
    if (decoded.isEmpty() || isAbsolute(relative) || decoded.contains('\0'))
        return false;
    const QString root = QFileInfo(book).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const auto inside
        = [&root](const QString &path) { return path == root || path.startsWith(root + QLatin1Char('/')); };
    QString at = root;
    bool onDisk = true;
    for (const QByteArray &segment : decoded.split('/')) {
        if (segment.isEmpty() || segment == ".")
            continue;
        const QString next = at + QLatin1Char('/') + QFile::decodeName(segment);
        if (onDisk) {
            const QFileInfo info(next);
            if (info.exists() || info.isSymLink()) {
                at = info.canonicalFilePath();
                if (at.isEmpty() || !inside(at))
                    return false; // a dangling link, or one out of the book
                continue;
            }
            onDisk = false;
        }
        at = QDir::cleanPath(next);
        if (!inside(at))
            return false;
    }
    return true;
}

struct SpineEntry
{
    QString path;
    int spine = 0;
    bool linear = true;
};

struct ManifestItem
{
    QByteArray id;
    QByteArray href;
};

// A package path: `base` then the href, cut to the limit, or empty when it leaves the book.
struct PathMaker
{
    QString book; // the folder given to the open
    QByteArray baseUtf8; // book, "/", the package document's folder
    QByteArray packageFolder; // the package document's folder, from the book

    // The full path in UTF-8, cut; empty when it leaves the book folder.
    QByteArray make(const QByteArray &href) const
    {
        const QByteArray full = cut(baseUtf8 + href);
        const QByteArray prefix = book.toUtf8() + '/';
        if (isAbsolute(href) || !full.startsWith(prefix) || !staysInside(book, full.mid(prefix.size())))
            return {};
        return full;
    }
};

void readToc(EpubPackage &package, const TiXmlElement *ncx, const QByteArray &base)
{
    const auto link = [&base](const char *src) {
        QByteArray joined = base;
        const char *rest = src;
        while (*rest == '/' && joined.endsWith('/'))
            ++rest;
        joined += rest;
        return QString::fromUtf8(joined);
    };
    // The label and content of a navPoint; false when either is missing.
    const auto entryOf = [&](const TiXmlElement *point, EpubTocEntry &entry) {
        const char *label = textOf(path(point, { "navLabel", "text" }));
        const TiXmlElement *content = firstChild(point, "content");
        if (!content)
            content = nextSibling(point, "content");
        const char *src = content ? content->Attribute("src") : nullptr;
        if (!label || !src)
            return false;
        entry.title = QString::fromUtf8(label);
        entry.link = link(src);
        return true;
    };
    for (const TiXmlElement *top = path(ncx, { "navMap", "navPoint" }); top;
         top = nextSibling(top, "navPoint")) {
        EpubTocEntry entry;
        for (const TiXmlElement *child = firstChild(top, "navPoint"); child;
             child = nextSibling(child, "navPoint")) {
            EpubTocEntry childEntry;
            if (entryOf(child, childEntry))
                entry.children.push_back(std::move(childEntry));
        }
        if (entryOf(top, entry))
            package.toc.push_back(std::move(entry));
    }
}

bool read(EpubPackage &package, const QString &book)
{
    const QString containerPath = book + QStringLiteral("/META-INF/container.xml");
    TiXmlDocument container;
    if (!loadXml(containerPath, container)) {
        qWarning("fail to load:%s", qPrintable(containerPath));
        return false;
    }
    const TiXmlElement *rootfile = path(&container, { "container", "rootfiles", "rootfile" });
    const char *fullPath = rootfile ? rootfile->Attribute("full-path") : nullptr;
    if (!fullPath || !staysInside(book, cut(fullPath)))
        return false;
    const QByteArray packageRelative = cut(fullPath);
    const qsizetype slash = packageRelative.lastIndexOf('/');
    PathMaker paths;
    paths.book = book;
    paths.packageFolder = slash >= 0 ? packageRelative.left(slash + 1) : QByteArray();
    paths.baseUtf8 = book.toUtf8() + '/' + paths.packageFolder;

    const QString packagePath = book + QLatin1Char('/') + QString::fromUtf8(packageRelative);
    TiXmlDocument document;
    if (!loadXml(packagePath, document)) {
        qWarning("fail to load:%s", qPrintable(packagePath));
        return false;
    }
    const TiXmlElement *root = firstChild(&document, "package");
    if (!root)
        return false;
    const TiXmlElement *metadata = firstChild(root, "metadata");
    const TiXmlElement *manifest = firstChild(root, "manifest");
    const TiXmlElement *spine = firstChild(root, "spine");
    const TiXmlElement *guide = firstChild(root, "guide");

    offerTitle(package, textOf(firstChild(metadata, "title")));
    const char *publisher = textOf(firstChild(metadata, "publisher"));
    const char *source = textOf(firstChild(metadata, "source"));
    if (publisher && std::strstr(publisher, kEpubPublisherMarker) && source && *source)
        package.sourceUrl = QString::fromUtf8(cut(source));

    // The cover keeps its href as written (backslashes too); one that leaves the book is none.
    const auto coverFrom = [&paths](const char *href) {
        const QByteArray full = href ? paths.make(cut(href)) : QByteArray();
        const QString cover = strictUtf8(full);
        return cover.isNull() ? QStringLiteral("") : cover;
    };
    if (const TiXmlElement *first = firstChild(guide, "reference")) {
        for (const TiXmlElement *r = first; r; r = r->NextSiblingElement()) {
            const char *type = r->Attribute("type");
            if (type && std::strcmp(type, "cover") == 0)
                package.coverPath = coverFrom(r->Attribute("href"));
        }
    }

    std::vector<ManifestItem> items;
    QByteArray ncxHref;
    bool hasNcx = false;
    if (const TiXmlElement *first = firstChild(manifest, "item")) {
        for (const TiXmlElement *item = first; item; item = item->NextSiblingElement()) {
            const char *href = item->Attribute("href");
            const char *mediaType = item->Attribute("media-type");
            const char *id = item->Attribute("id");
            if ((mediaType && std::strcmp(mediaType, kNcxMediaType) == 0)
                || (id && std::strcmp(id, "ncx") == 0)) {
                ncxHref = cut(href);
                hasNcx = href != nullptr;
            }
            if (id && std::strcmp(id, "cover") == 0)
                package.coverPath = coverFrom(href);
            items.push_back({ cut(id), cut(href) });
        }
    }

    std::vector<SpineEntry> entries;
    package.spineCount = 0;
    if (const TiXmlElement *first = firstChild(spine, "itemref")) {
        for (const TiXmlElement *ref = first; ref; ref = ref->NextSiblingElement()) {
            const char *idref = ref->Attribute("idref");
            if (!idref)
                continue;
            const auto found = std::find_if(
                items.begin(), items.end(), [idref](const ManifestItem &m) { return m.id == idref; });
            if (found == items.end())
                continue;
            QByteArray href = found->href;
            href.replace('\\', '/');
            const QString page = strictUtf8(paths.make(href));
            const char *linear = ref->Attribute("linear");
            entries.push_back({ page.isNull() ? QStringLiteral("") : page, int(package.spineCount),
                !(linear && qstricmp(linear, "no") == 0) });
            ++package.spineCount;
        }
    }
    for (const bool linear : { true, false }) {
        for (const SpineEntry &entry : entries) {
            if (entry.linear != linear)
                continue;
            const int position = int(package.pages.size());
            package.pages.push_back(entry.path);
            package.pageToDB[position] = entry.spine;
            package.pageToMem[entry.spine] = position;
        }
    }

    if (!hasNcx)
        return false;
    ncxHref.replace('\\', '/');
    const QByteArray ncxPath = paths.make(ncxHref);
    if (ncxPath.isEmpty())
        return false; // an NCX outside the book is none
    TiXmlDocument ncxDocument;
    if (!loadXml(QString::fromUtf8(ncxPath), ncxDocument))
        return false;
    const TiXmlElement *ncx = firstChild(&ncxDocument, "ncx");
    if (!ncx)
        return false;
    offerTitle(package, textOf(path(ncx, { "docTitle", "text" })));
    if (const char *author = textOf(path(ncx, { "docAuthor", "text" })))
        package.author = cut(author);
    readToc(package, ncx, paths.baseUtf8);
    return true;
}

QByteArray lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return (slash >= 0 ? path.mid(slash + 1) : path).toUtf8();
}

} // namespace

EpubPackage *EpubPackageOpen(const char *folderUtf8)
{
    if (!folderUtf8)
        return nullptr;
    auto *package = new EpubPackage();
    if (!read(*package, QString::fromUtf8(folderUtf8))) {
        EpubPackageClose(package);
        return nullptr;
    }
    return package;
}

void EpubPackageClose(EpubPackage *package)
{
    delete package;
}

int EpubPackagePageCount(const EpubPackage *package)
{
    return package ? int(package->pages.size()) : 0;
}

QString EpubPackagePagePath(const EpubPackage *package, int position)
{
    if (!package || position < 0 || position >= int(package->pages.size()))
        return {};
    return package->pages[size_t(position)];
}

int EpubPackageFindPage(const EpubPackage *package, const char *pathUtf8)
{
    if (!package || !pathUtf8)
        return -1;
    const QString wanted = QString::fromUtf8(pathUtf8);
    const QByteArray name = lastComponent(wanted);
    for (size_t i = 0; i < package->pages.size(); ++i) {
        const QString &page = package->pages[i];
        if (page.isEmpty())
            continue;
        if (page == wanted || lastComponent(page) == name)
            return int(i);
    }
    return -1;
}

QString EpubPackageCoverPath(const EpubPackage *package)
{
    return package ? package->coverPath : QString();
}

QByteArray EpubPackageTitle(const EpubPackage *package)
{
    return package ? package->title : QByteArray();
}

QByteArray EpubPackageAuthor(const EpubPackage *package)
{
    return package ? package->author : QByteArray();
}

const std::vector<EpubTocEntry> &EpubPackageToc(const EpubPackage *package)
{
    static const std::vector<EpubTocEntry> none;
    return package ? package->toc : none;
}

int EpubPackagePageToDB(const EpubPackage *package, int position)
{
    if (!package)
        return -1;
    const auto it = package->pageToDB.find(position);
    return it == package->pageToDB.end() ? -1 : it->second;
}

int EpubPackagePageToMem(const EpubPackage *package, int spine)
{
    if (!package)
        return -1;
    const auto it = package->pageToMem.find(spine);
    return it == package->pageToMem.end() ? -1 : it->second;
}

QString EpubPackageSourceUrl(const EpubPackage *package)
{
    return package ? package->sourceUrl : QString();
}
