/*
 * Checks two pure questions about a corvane URL: which file on disk a path names, and which type a
 * file name is served as. The first test builds a real folder tree with links in it, because the
 * answer depends on where a path ends up on disk and not only on its text; an empty answer means
 * refusal. The second needs no files at all. Both run a table whose last column is printed when a
 * case fails.
 */
#include "platform/web/CorvanePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, since opening a file for writing does not make them.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

} // namespace

TEST(CorvanePath, ServesOnlyFilesInsideTheRoot)
{
    QTemporaryDir dir;
    // The root is one level below the temporary folder, so secret.txt can be a real file next to
    // it: a climbing path would find something to serve, and a refusal is not just a missing file.
    const QString root = dir.filePath(QStringLiteral("book"));
    touch(root + QStringLiteral("/images/a b.png"));
    touch(root + QStringLiteral("/style.css"));
    touch(dir.filePath(QStringLiteral("secret.txt")));
    QFile::link(dir.filePath(QStringLiteral("secret.txt")), root + QStringLiteral("/out.txt"));
    QFile::link(root + QStringLiteral("/style.css"), root + QStringLiteral("/in.css"));
    // The temporary folder may itself be reached through a link, so expected paths start from the
    // canonical root. That is also why /in.css is expected as style.css, the link's target.
    const QString realRoot = QFileInfo(root).canonicalFilePath();

    struct Case
    {
        const char *path;
        QString expected;
        const char *why;
    };
    // Decoding happens once: a%20b becomes "a b", while %252e would become %2e and is still
    // refused. The NUL case matters because a C string would end at style.css and drop the .png.
    const Case cases[] = {
        { "/style.css", realRoot + "/style.css", "a file of the root" },
        { "/images/a%20b.png", realRoot + "/images/a b.png", "encoded spaces decode once" },
        { "//style.css", realRoot + "/style.css", "an empty segment collapses" },
        { "/in.css", realRoot + "/style.css", "a symlink staying inside" },
        { "/out.txt", {}, "a symlink pointing out of the root" },
        { "/../secret.txt", {}, "a parent segment" },
        { "/images/../style.css", {}, "a parent segment even when it stays inside" },
        { "/%2e%2e/secret.txt", {}, "an encoded parent segment" },
        { "/%2E./secret.txt", {}, "a half-encoded parent segment" },
        { "/%252e%252e/secret.txt", {}, "a doubly encoded parent segment" },
        { "/..%2fsecret.txt", {}, "an encoded slash" },
        { "/..%5csecret.txt", {}, "an encoded backslash" },
        { "/..\\secret.txt", {}, "a backslash" },
        { "/style.css%00.png", {}, "an encoded NUL" },
        { "/images/..%rf/style.css", {}, "a broken escape that a lenient decoder turns into \"../\"" },
        { "/style%zz.css", {}, "a percent sign without two hex digits" },
        { "/./style.css", {}, "a current-folder segment" },
        { "/images", {}, "a folder" },
        { "/missing.css", {}, "a missing file" },
        { "style.css", {}, "a path without its leading slash" },
        { "/", {}, "the root itself" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ui::CorvanePath::resolve(root, QString::fromLatin1(c.path)), c.expected);
    }
}

TEST(CorvanePath, TypesComeFromTheExtensionOnly)
{
    struct Case
    {
        const char *name;
        QByteArray expected;
        const char *why;
    };
    // The names are not files on disk, so the answer can come from the text after the dot alone.
    const Case cases[] = {
        { "page.html", "text/html; charset=utf-8", "pages read as UTF-8 without a meta tag" },
        { "page.xhtml", "application/xhtml+xml; charset=utf-8", "EPUB chapters are XHTML" },
        { "style.css", "text/css; charset=utf-8", "styles must be text/css to apply" },
        { "MathJax.js", "application/javascript; charset=utf-8", "scripts must be a script type to run" },
        { "a.png", "image/png", "pictures" },
        { "a.svg", "image/svg+xml; charset=utf-8", "vector pictures" },
        { "font.woff", "font/woff", "MathJax web fonts" },
        { "no-extension", "application/octet-stream", "unknown content is never sniffed into a page" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ui::CorvanePath::mimeTypeForName(QString::fromLatin1(c.name)), c.expected);
    }
}
