/*
 * Answers corvane URLs from memory or disk. addSite() stores a page under a random token,
 * siteUrl() puts that token in the URL's host, and requestStarted() passes the URL to answer(),
 * which finds the site by host and then picks one of three sources: a shared asset folder, the
 * page's own bytes, or a file under the site's root. Whatever matches none of them fails as not
 * found, and so does each URL of a site once removeSite() has dropped its token.
 */
#include "platform/web/CorvaneSchemeHandler.h"

#include "platform/web/CorvanePath.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

namespace ui {

namespace {

// Each word is padded to 8 lower-case hex digits (0x1f gives "0000001f"), so a token has 32. Lower
// case matters: QUrl lower-cases hosts, and answer() looks the token up exactly.
QString newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return token;
}

} // namespace

CorvaneSchemeHandler::CorvaneSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
    const QString mathJax = QStringLiteral("/usr/share/javascript/mathjax");
    const QString ckEditor = QStringLiteral("/usr/share/javascript/ckeditor");
    if (QFileInfo(mathJax).isDir())
        setAssetFolder(QStringLiteral("MathJax"), mathJax);
    if (QFileInfo(ckEditor).isDir())
        setAssetFolder(QStringLiteral("ckeditor"), ckEditor);
    // Our own page scripts, built into the program as resources.
    setAssetFolder(QStringLiteral("vellorance"), QStringLiteral(":/web-assets"));
}

QString CorvaneSchemeHandler::assetsSegment()
{
    return QStringLiteral("corvane-assets");
}

QString CorvaneSchemeHandler::actionHost()
{
    return QStringLiteral("corvane");
}

void CorvaneSchemeHandler::setAssetFolder(const QString &name, const QString &folder)
{
    m_assetFolders.insert(name, folder);
}

QString CorvaneSchemeHandler::addSite(const QString &baseFile, const QByteArray &mainBytes,
    const QString &servedRoot, const QByteArray &mainType)
{
    Site site;
    site.baseFile = QDir::cleanPath(QFileInfo(baseFile).absoluteFilePath());
    site.root = QFileInfo(site.baseFile).path();
    if (!servedRoot.isEmpty()) {
        // The slash added for the comparison keeps "/a/bo" from passing as a parent of "/a/book".
        // With a page in "/a/book", "/a" becomes the root; a refused root leaves the page's own
        // folder.
        const QString root = QDir::cleanPath(QFileInfo(servedRoot).absoluteFilePath());
        // A root that does not hold the page would serve files the page has no business with.
        if (root != QLatin1String("/") && site.root.startsWith(root + QLatin1Char('/')))
            site.root = root;
    }
    site.mainType = mainType;
    site.mainBytes = mainBytes;
    // Null means no bytes were given, so the page is read from disk; an empty but non-null array
    // is served as an empty page.
    site.hasMainBytes = !mainBytes.isNull();
    QString token = newToken();
    while (m_sites.contains(token))
        token = newToken(); // defensive: 128 random bits do not collide in practice
    m_sites.insert(token, site);
    return token;
}

void CorvaneSchemeHandler::removeSite(const QString &token)
{
    m_sites.remove(token);
}

// Cleans the path just as addSite() does, so that answer() can match it against the stored base
// file.
QUrl CorvaneSchemeHandler::siteUrl(const QString &token, const QString &baseFile)
{
    QUrl url;
    url.setScheme(QStringLiteral("corvane"));
    url.setHost(token);
    url.setPath(QDir::cleanPath(QFileInfo(baseFile).absoluteFilePath()));
    return url;
}

CorvaneSchemeHandler::Answer CorvaneSchemeHandler::answer(const QUrl &url) const
{
    Answer a;
    const auto site = m_sites.constFind(url.host());
    if (site == m_sites.constEnd())
        return a;
    const QString decoded = CorvanePath::decodedSegments(url.path(QUrl::FullyEncoded));
    if (decoded.isEmpty())
        return a;

    QString file;
    const QString assetsPrefix = assetsSegment() + QLatin1Char('/');
    if (decoded.startsWith(assetsPrefix)) {
        const QString rest = decoded.mid(assetsPrefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        // Without a slash the index is -1 and left() returns the whole rest, so a bare folder name
        // can be found here; the slash test below still refuses it.
        const auto folder = m_assetFolders.constFind(rest.left(slash));
        if (slash <= 0 || folder == m_assetFolders.constEnd())
            return a;
        file = CorvanePath::resolveDecoded(*folder, rest.mid(slash + 1));
    } else if (QLatin1Char('/') + decoded == site->baseFile && site->hasMainBytes) {
        a.bytes = site->mainBytes;
        a.mimeType = site->mainType.isEmpty() ? CorvanePath::mimeTypeForName(site->baseFile) : site->mainType;
        if (a.mimeType.startsWith("application/octet-stream"))
            a.mimeType = QByteArrayLiteral("text/html; charset=utf-8"); // a string page without extension
        a.found = true;
        return a;
    } else {
        // Decoded paths have no leading slash, so the root loses its own: "/a/book" becomes
        // "a/book/", and "a/book/img/x.png" resolves as "img/x.png" under the root.
        const QString folderPrefix = site->root.mid(1) + QLatin1Char('/');
        if (site->root == QLatin1String("/") || !decoded.startsWith(folderPrefix))
            return a; // outside the served root (a base file at the root serves nothing else)
        file = CorvanePath::resolveDecoded(site->root, decoded.mid(folderPrefix.size()));
    }
    if (file.isEmpty())
        return a;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return a;
    a.bytes = f.readAll();
    a.mimeType = CorvanePath::mimeTypeForName(file);
    a.found = true;
    return a;
}

void CorvaneSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (url.host() == actionHost()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied); // action links are the delegate's
        return;
    }
    Answer a = answer(url);
    if (!a.found) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job is the buffer's parent, so the buffer lives until the job is destroyed, while the
    // reply is still being read from it.
    auto *buffer = new QBuffer(job);
    buffer->setData(a.bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(a.mimeType, buffer);
}

} // namespace ui
