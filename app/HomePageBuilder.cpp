/*
 * Fills HTML templates with the library's books, counts, account name and nearby devices. homePage
 * and booksPage differ only in template, list length and notebook markup and share booksPageFrom,
 * which reads the books and has getBookListString build the list; friendsPage does the same with
 * deviceRows. Outside text passes through escapeHtml where it is put into markup, so pieces that
 * are already markup must not be escaped again. Covers are named relative to the media cache
 * folder, the same folder baseFile points into.
 */
#include "app/HomePageBuilder.h"

#include "base/Localized.h"
#include "base/MediaCacheFile.h"
#include "library/BookCover.h"
#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/EverNoteSyncManager.h"
#include "platform/pdfkit/PdfDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

namespace {

// Every link on the pages starts with this, followed by a route such as "homeindex", "book/<md5>"
// or "friend/<index>"; the code that handles the links has to know the same routes.
const QString kLinkBase = QStringLiteral("corvane://corvane/");

// A word under the cover of a PDF that will not open, so the library does not list it like a good
// book: empty when the book has its cover (it was read) or is no PDF of the library. Only books
// without a cover are looked at, so the home page opens no file a reader has already shown.
QString bookStateWord(const CvBook &book)
{
    if (!BookCover::thumbnailPng(book).isEmpty()
        || !book.file().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return {};
    const QString relative
        = book.path().isEmpty() ? book.file() : book.path() + QLatin1Char('/') + book.file();
    const QString path = CvModelTool::libraryFilePath(relative);
    if (path.isEmpty())
        return {};
    // QFileInfo also reports size 0 when no file exists at the path, so that case gets this word
    // too.
    if (QFileInfo(path).size() == 0)
        return localized("BookStateEmpty");
    const std::unique_ptr<pdfkit::PdfDocument> document = pdfkit::PdfDocument::open(path);
    if (!document)
        return localized("BookStateDamaged");
    // Asked before the page count, so a document that needs a password is called locked and not
    // damaged, whatever its page count says.
    if (document->isLocked())
        return localized("BookStateLocked");
    // Bytes without a page that can be read: a cut-off download or a broken page tree.
    return document->pageCount() > 0 ? QString() : localized("BookStateDamaged");
}

// The signed-in name, or an empty string if the services, the sync manager or the user info is
// absent; booksPageFrom then leaves the user line out.
QString accountName()
{
    AppStoreServices *services = AppStoreServices::current();
    EverNoteSyncManager *engine = services ? services->evernoteSyncManager() : nullptr;
    const auto info = engine ? engine->userInfo() : std::nullopt;
    return info ? info->value(QStringLiteral("username")).toString() : QString();
}

} // namespace

// Works in one pass over the input, so the & of an entity just written is not escaped again:
// "a<b&c" becomes "a&lt;b&amp;c". Calling it twice on the same text would show the entities
// themselves.
QString HomePageBuilder::escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString HomePageBuilder::baseFile(const QString &templateName)
{
    return MediaCacheFile::folder() + QLatin1Char('/') + templateName;
}

// Draws the picture only if the file is missing, so a change to the drawing shows up only once the
// old file is gone from the folder. The name is returned even when writing fails, and the next
// call tries again.
QString HomePageBuilder::blankCover()
{
    const QString name = QStringLiteral("bookcover_blank.png");
    const QString path = MediaCacheFile::folder() + QLatin1Char('/') + name;
    if (QFile::exists(path))
        return name;
    // The size of a drawn cover: a pale page with a frame, a darker spine and grey lines where a
    // title would be.
    QImage image(kBlankCoverSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(247, 246, 242));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 10, image.height()), QColor(214, 211, 204));
    painter.setPen(QColor(190, 188, 182));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
    // rectangle shrinks by 1 to keep the right and bottom edges inside the image.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(205, 203, 198));
    // Three bars 6 high at y 40, 54 and 68; the last is 50 wide instead of 78, like the short end
    // of a paragraph.
    for (int line = 0; line < 3; ++line)
        painter.drawRect(QRect(24, 40 + line * 14, line == 2 ? 50 : 78, 6));
    painter.end();
    // QSaveFile replaces the target only on commit, so a failed encode leaves no partial picture
    // that the exists() check would accept from then on.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG"))
        file.commit();
    return name;
}

QString HomePageBuilder::getBookListString(
    const QList<std::shared_ptr<CvBook>> &books, int offset, int maxCnt)
{
    QString html
        = QStringLiteral("<div class=\"mod\"><div class=\"sub-list\"><ul class=\"list-s clearfix\">");
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Added in 64 bits so that a large offset plus maxCnt cannot overflow. With 12 books, offset
    // 10 and maxCnt 10, the end is min(12, 20) = 12 and books 10 and 11 are listed. Negative
    // arguments count as 0.
    const int end = int(qMin<qint64>(books.size(), qint64(qMax(0, offset)) + qMax(0, maxCnt)));
    for (int i = qMax(0, offset); i < end; ++i) {
        const std::shared_ptr<CvBook> &book = books[i];
        const QString md5 = book->md5real();
        const QString title = escapeHtml(tool ? tool->getBookTitle(book) : book->file());
        // A book whose cover is not drawn (yet, or ever: a file no first page can be drawn from)
        // shows the blank cover, never a broken picture with its alternative text.
        const QString own = BookCover::getBookFile(book);
        // The file is checked by its path, but the page gets only the bare name, which resolves
        // against the base file's folder.
        const QString cover
            = !own.isEmpty() && QFile::exists(own) ? BookCover::coverFileName(md5) : blankCover();
        const QString state = bookStateWord(*book);
        const QString caption = state.isEmpty()
            ? QString()
            : QStringLiteral("<br><span class=\"bookstate\" style=\"font-size:11px;color:#a33\">%1</span>")
                  .arg(escapeHtml(state));
        // All values go into one arg() call, which fills the markers in a single step. Chained
        // calls would treat a "%4" inside a title as a marker and put the cover name there.
        html += QStringLiteral("<li><a href=\"%1book/%2\" class=\"cover\"><img width=\"70\" title=\"%3\" "
                               "alt=\"%3\" src=\"%4\">%5</a></li>")
                    .arg(kLinkBase, escapeHtml(md5), title, escapeHtml(cover), caption);
    }
    html += QStringLiteral(" </ul></div></div>");
    return html;
}

QString HomePageBuilder::deviceRows(const QVariantList &services)
{
    QString rows;
    for (int i = 0; i < services.size(); ++i) {
        const QString name = escapeHtml(services[i].toMap().value(QStringLiteral("name")).toString());
        // The link carries the row's position in `services`, not the device's name, so it is only
        // meaningful against a list in the same order. The name is filled in last, so a "%1"
        // inside it is left alone.
        rows += QStringLiteral("<tr><td><a href=\"%1friend/%2\">%3</a></td><td>&nbsp;</td>"
                               "<td style=\"font-size:9pt;\"></td><td>&nbsp;</td>"
                               "<td style=\"text-align:right; font-size:9pt;\"></td></tr>"
                               "<tr><td colspan=\"5\"><hr></td></tr>\n")
                    .arg(kLinkBase)
                    .arg(i)
                    .arg(name);
    }
    return rows;
}

// Reads a template from the resources built into the application. booksPageFrom stops on an empty
// result before it touches the library.
QString HomePageBuilder::templateText(const QString &name)
{
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString HomePageBuilder::booksPageFrom(const QString &templateName, int maxCount, const QString &notebookList)
{
    QString html = templateText(templateName);
    if (html.isEmpty())
        return {};
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QList<std::shared_ptr<CvBook>> books = tool ? tool->getBooks() : QList<std::shared_ptr<CvBook>>();
    const QString user = accountName();
    // The list goes in last: titles may hold text that looks like a placeholder.
    html.replace(QLatin1String("%HomeLink%"), kLinkBase + QStringLiteral("homeindex"));
    html.replace(QLatin1String("%BooksViewLink%"), kLinkBase + QStringLiteral("booksview"));
    html.replace(QLatin1String("%LocalSearchLink%"), kLinkBase + QStringLiteral("localsearch"));
    // Counts the whole library, not the rows shown: with 25 books the home page says 25 and lists
    // 10. One book has its own string because its wording differs.
    html.replace(QLatin1String("%BookCount%"),
        escapeHtml(books.size() == 1
                ? localized("BookCountOne")
                : localized("BookCount").replace(QLatin1String("%d"), QString::number(books.size()))));
    html.replace(QLatin1String("%BookHomeUser%"),
        user.isEmpty() ? QString()
                       : escapeHtml(localized("BookHomeUser").replace(QLatin1String("%@"), user)));
    // Goes in unescaped, since it is expected to be markup; a caller must escape any outside text
    // in it first.
    html.replace(QLatin1String("%NotebookList%"), notebookList);
    html.replace(QLatin1String("%BookList%"), getBookListString(books, 0, maxCount));
    return html;
}

QString HomePageBuilder::homePage()
{
    // The "%@" in the localized markup is replaced with nothing, so the notebook section appears
    // without entries and without a stray marker.
    return booksPageFrom(QStringLiteral("corvane_home.html"), kHomeBookCount,
        localized("NoteListHtml").replace(QLatin1String("%@"), QString()));
}

QString HomePageBuilder::booksPage()
{
    return booksPageFrom(QStringLiteral("booksview.html"), kBooksPageCount, QString());
}

QString HomePageBuilder::friendsPage(const QVariantList &services)
{
    // No check for an empty template is needed: replacing in an empty string changes nothing, and
    // the empty page is returned.
    QString html = templateText(QStringLiteral("friendsindex.html"));
    html.replace(QLatin1String("%Bonjours%"), deviceRows(services));
    return html;
}
