#pragma once
// The pages of the local transfer site, filled from the templates ":/web/index.html" (the file
// list with its upload form), ":/web/corvane_home.html" (the library page) and
// ":/web/booksview.html" (the books page).
//
// Everything the library holds (file names, titles, authors, account names) is HTML-escaped in
// text and attributes, and every link path is percent-encoded, so a book named "<script>" shows as
// text in a browser and in a peer's home view. Links point only at the site's own routes:
// "/books/<file>", "/notebooks/<title>_<topicid>.vellorances", "/resource/bookcover_<md5>.png".
// Thread contract: any thread; reads the calling thread's store context.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class CvBook;

class TransferSitePages
{
public:
    static constexpr int kHomeBookCount = 10;
    static constexpr int kBooksPageCount = 1000;

    struct NotebookEntry
    {
        QString topicid;
        QString title;
        QString author;
        QDateTime newestNote;
    };
    struct BookEntry
    {
        QString file; // the file name
        QString md5real;
        QDateTime modified;
        qint64 size = 0;
        QList<NotebookEntry> notebooks;
    };

    // One entry per library book whose file exists, newest modification first; each with its
    // notebooks (main book, not history, at least one note) in the store's order.
    static QList<BookEntry> getBookFiles();
    // The rows of the file list page.
    static QString fileListRows(const QList<BookEntry> &entries);
    // The cover list markup of books[offset .. offset + maxCnt).
    static QString getBookListString(const QList<std::shared_ptr<CvBook>> &books, int offset, int maxCnt);

    // The filled pages; empty when the template cannot be read.
    static QString fileListPage();
    // `user`: the note-service account's name shown on the page (empty: none).
    static QString homePage(const QString &user);
    static QString booksPage(const QString &user);

    // `text` percent-encoded for a link path (UTF-8; "/" encoded too).
    static QString linkComponent(const QString &text);
    // A date as the file list writes it: "2024-01-31 18:05:09 +0000".
    static QString dateText(const QDateTime &date);

private:
    static QString booksPageFrom(
        const QString &templateName, int maxCount, const QString &notebookList, const QString &user);
};
