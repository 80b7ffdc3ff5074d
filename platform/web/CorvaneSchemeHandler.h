#pragma once
// Serves the corvane scheme: our pages, templates and books, and the read-only page libraries.
//
// URLs:
//   corvane://<load token>/<absolute base file path>   the page a view loaded (string or file)
//   corvane://<load token>/<absolute path in the served root>   what that page refers to
//   corvane://<load token>/corvane-assets/<library>/<path>      MathJax, CKEditor, our scripts
// Each load registers a site under a fresh token (32 hex digits); the view drops its old site when
// it loads the next, so an old token reaches nothing. A site serves its base file's folder, or a
// wider root holding it (a book's folder, whose chapters name "../Images/…"). The host "corvane" is never a
// token: action links on it go to the view's delegate and are never served. Anything the site does not name,
// and any path CorvanePath refuses, answers "not found".
// Thread contract: main thread (Qt WebEngine calls requestStarted there).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace ui {

class CorvaneSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit CorvaneSchemeHandler(QObject *parent = nullptr);

    // The first path segment under which the asset libraries are served.
    static QString assetsSegment();
    // The host of action links.
    static QString actionHost();

    // A library folder served read-only at /corvane-assets/<name>/ on every site. MathJax and
    // CKEditor are added from Debian's folders when installed; our own scripts ("vellorance") from
    // the program's resources.
    void setAssetFolder(const QString &name, const QString &folder);

    // Registers a site: `mainBytes` is served as `baseFile` itself (a null array: read the file),
    // everything else from `servedRoot` (empty, or a folder not holding the base file: the base
    // file's folder). `mainType` types the main page (empty: by the base file's extension), so a
    // page made for an ".xhtml" file can still be parsed as HTML. Answers the site's token.
    QString addSite(const QString &baseFile, const QByteArray &mainBytes, const QString &servedRoot = {},
        const QByteArray &mainType = {});
    void removeSite(const QString &token);
    bool hasSite(const QString &token) const { return m_sites.contains(token); }
    // The URL of a site's main page.
    static QUrl siteUrl(const QString &token, const QString &baseFile);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // What a request resolves to, without a job (also used by the tests of the rules).
    struct Answer
    {
        QByteArray bytes;
        QByteArray mimeType;
        bool found = false;
    };
    Answer answer(const QUrl &url) const;

private:
    struct Site
    {
        QString baseFile; // as given, absolute and cleaned
        QString root; // the folder served: the base file's, or a wider one holding it
        QByteArray mainBytes;
        QByteArray mainType; // empty: by extension
        bool hasMainBytes = false;
    };
    QHash<QString, Site> m_sites;
    QHash<QString, QString> m_assetFolders;
};

} // namespace ui
