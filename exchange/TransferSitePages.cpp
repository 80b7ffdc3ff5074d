/*
 * Builds the HTML of the transfer site from the library and the page templates. A page function
 * reads its template first and gives an empty string if there is none; otherwise it gathers the
 * rows or the cover list from CvModelTool and sets them into the template's percent fields. Values
 * are escaped while the markup is being built, because fill() inserts whatever it is handed
 * unchanged. Without a CvModelTool the lists come out empty.
 */
#include "exchange/TransferSitePages.h"

#include "base/HighlightText.h"
#include "base/Localized.h"
#include "library/BookCover.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

QString esc(const QString &text)
{
    return HighlightText::escapeHtml(text);
}

// Path inside the library: "a/b" and "c.pdf" give "a/b/c.pdf", and an empty path gives just the
// file name.
QString bookRelativePath(const CvBook &book)
{
    return book.path().isEmpty() ? book.file() : book.path() + QLatin1Char('/') + book.file();
}

QString templateText(const QString &name)
{
    QFile file(QStringLiteral(":/web/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Fills "%KEY%" fields in one pass, so a value that looks like a field is never filled again.
QString fill(const QString &text, const QMap<QString, QString> &values)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('%'), i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            break;
        const QString key = text.mid(open + 1, close - open - 1);
        const auto found = values.constFind(key);
        // An unknown key is copied as text without its closing percent sign, which may open the
        // next field. In "50% of %MyFiles%" the first pair, at 2 and 7, encloses " of "; "50% of "
        // is copied, i becomes 7, and the search then finds MyFiles.
        if (found == values.cend()) {
            out += text.mid(i, close - i);
            i = close;
            continue;
        }
        out += text.mid(i, open - i);
        out += *found;
        i = close + 1;
    }
    out += text.mid(i);
    return out;
}

} // namespace

QString TransferSitePages::linkComponent(const QString &text)
{
    // Percent-encoding yields ASCII only, so fromLatin1 loses nothing: "a b/c" becomes
    // "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The date is converted to UTC first, which is what makes the fixed " +0000" true: 20:05:09 at two
// hours east of UTC is written as 18:05:09. An invalid date gives an empty string.
QString TransferSitePages::dateText(const QDateTime &date)
{
    return date.isValid()
        ? date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")
        : QString();
}

QList<TransferSitePages::BookEntry> TransferSitePages::getBookFiles()
{
    QList<BookEntry> entries;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return entries;
    for (const std::shared_ptr<CvBook> &book : tool->getBooks()) {
        const QString path = CvModelTool::libraryFilePath(bookRelativePath(*book));
        const QFileInfo info(path);
        // A book with no path or whose file is gone is left out, so each entry had a file when the
        // list was built.
        if (path.isEmpty() || !info.isFile())
            continue;
        BookEntry entry;
        entry.file = book->file();
        entry.md5real = book->md5real();
        entry.modified = info.lastModified();
        entry.size = info.size();
        for (const std::shared_ptr<CvTopic> &topic : tool->getTopicsOfBook(entry.md5real)) {
            // A topic for which no newest note is found is not listed; otherwise that note's date
            // is the one shown in its row.
            const std::shared_ptr<CvBookNote> newest = tool->newestNote(topic->topicid());
            if (!newest)
                continue;
            entry.notebooks.append(
                { topic->topicid(), topic->title(), topic->string(attr::kAuthor), newest->note_date() });
        }
        entries.append(entry);
    }
    // A stable sort keeps books with the same modification time in library order.
    std::stable_sort(entries.begin(), entries.end(),
        [](const BookEntry &a, const BookEntry &b) { return a.modified > b.modified; });
    return entries;
}

QString TransferSitePages::fileListRows(const QList<BookEntry> &entries)
{
    QString rows;
    for (const BookEntry &entry : entries) {
        rows += QStringLiteral(
            "<tr><td><a href=\"/books/%1\">%2</a></td><td>&nbsp;</td><td></td><td>&nbsp;</td>"
            "<td style=\"font-size:9pt;\">%3</td><td>&nbsp;</td>"
            "<td style=\"text-align:right; font-size:9pt;\">%4</td></tr>\n")
                    .arg(esc(linkComponent(entry.file)), esc(entry.file), esc(dateText(entry.modified)))
                    .arg(entry.size);
        for (const NotebookEntry &notebook : entry.notebooks) {
            // The topic id comes last, after an underscore: the title "My Notes" with the id T1
            // gives "notebooks/My%20Notes_T1.vellorances".
            const QString link = QStringLiteral("notebooks/") + linkComponent(notebook.title)
                + QLatin1Char('_') + linkComponent(notebook.topicid) + QStringLiteral(".vellorances");
            const QString name = notebook.author.isEmpty()
                ? QString()
                : QStringLiteral("Notebook:(%1 %2)").arg(notebook.title, notebook.author);
            rows += QStringLiteral(
                "<tr><td>&nbsp;</td><td>&nbsp;</td><td><a href=\"%1\">%2</a></td><td>&nbsp;</td>"
                "<td style=\"font-size:9pt;\">%3</td><td>&nbsp;</td>"
                "<td style=\"text-align:right; font-size:9pt;\"></td></tr>\n")
                        .arg(esc(link), esc(name), esc(dateText(notebook.newestNote)));
        }
        rows += QStringLiteral("<tr><td colspan=\"7\"><hr></td></tr>\n");
    }
    return rows;
}

QString TransferSitePages::getBookListString(
    const QList<std::shared_ptr<CvBook>> &books, int offset, int maxCnt)
{
    QString html = QStringLiteral("  <div class=\"mod\">") + QString(38, QLatin1Char(' '))
        + QStringLiteral("<div class=\"sub-list\">") + QString(38, QLatin1Char(' '))
        + QStringLiteral("<ul class=\"list-s clearfix\">");
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The range is clamped to the list: with 8 books, offset 5 and maxCnt 10 give 5 up to 8, so
    // three covers. A negative offset counts as 0, and a negative maxCnt or an offset past the end
    // gives no covers.
    const qsizetype first = qMax(0, offset);
    const qsizetype end = qMin<qsizetype>(books.size(), first + qMax(0, maxCnt));
    for (qsizetype i = first; i < end; ++i) {
        const std::shared_ptr<CvBook> &book = books[i];
        const QString title = tool ? tool->getBookTitle(book) : book->file();
        const QString cover = BookCover::getBookFile(book);
        const QString coverLink
            = cover.isEmpty() ? QString() : QStringLiteral("/resource/") + QFileInfo(cover).fileName();
        // One arg call takes all three values, so percent escapes in the encoded name are not
        // mistaken for place markers.
        html += QStringLiteral("<li><a href=\"/books/%1\" class=\"cover\"><img width=\"70\" title=\"%2\" "
                               "alt=\"%2\" src=\"%3\"></a></li>")
                    .arg(esc(linkComponent(book->file())), esc(title), esc(coverLink));
    }
    html += QStringLiteral(" </ul></div></div>");
    return html;
}

// notebookList goes into the page as markup, so the caller must pass it escaped. BookList stops at
// maxCount while BookCount gives the whole library: 25 books with maxCount 10 show ten covers and
// the count 25.
QString TransferSitePages::booksPageFrom(
    const QString &templateName, int maxCount, const QString &notebookList, const QString &user)
{
    const QString text = templateText(templateName);
    if (text.isEmpty())
        return {};
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QList<std::shared_ptr<CvBook>> books = tool ? tool->getBooks() : QList<std::shared_ptr<CvBook>>();
    const QMap<QString, QString> values {
        { QStringLiteral("NotebookList"), notebookList },
        { QStringLiteral("HomeLink"), QStringLiteral("/corvane_home.html") },
        { QStringLiteral("BooksViewLink"), QStringLiteral("/booksview.html") },
        { QStringLiteral("LocalSearchLink"), QStringLiteral("/localsearch") },
        { QStringLiteral("BookHomeUser"), esc(user) },
        { QStringLiteral("BookList"), getBookListString(books, 0, maxCount) },
        { QStringLiteral("BookCount"),
            esc(localized("BookCount").replace(QLatin1String("%d"), QString::number(books.size()))) },
    };
    return fill(text, values);
}

QString TransferSitePages::fileListPage()
{
    const QString text = templateText(QStringLiteral("index.html"));
    return text.isEmpty() ? QString()
                          : fill(text, { { QStringLiteral("MyFiles"), fileListRows(getBookFiles()) } });
}

QString TransferSitePages::homePage(const QString &user)
{
    return booksPageFrom(QStringLiteral("corvane_home.html"), kHomeBookCount,
        esc(localized("NoteListHtml").replace(QLatin1String("%@"), QString())), user);
}

QString TransferSitePages::booksPage(const QString &user)
{
    return booksPageFrom(QStringLiteral("booksview.html"), kBooksPageCount, QString(), user);
}
