#pragma once
// The library home's own pages, filled from the templates in the application's resources
// (":/web/corvane_home.html", ":/web/booksview.html", ":/web/friendsindex.html").
//
// Everything outside that goes into a page (titles, device and account names, identities) is
// HTML-escaped: a title "<script>" shows as text. Covers are "bookcover_<md5real>.png" in the media
// cache folder, referred to by that relative name only; the pages load with their base file in that
// folder, so the corvane scheme serves them and no file URL appears. An identity that is not 32 or
// 64 hex digits names no cover file (identities come from sync peers and packages too). A book
// without a cover file (not drawn yet, or a file no cover can be drawn from, or such an identity)
// shows the blank cover "bookcover_blank.png", drawn into that folder when missing, so no page
// shows a broken picture.
// Thread contract: main thread (reads the main store context).
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>
#include <memory>

class CvBook;

class HomePageBuilder
{
public:
    static constexpr int kHomeBookCount = 10;
    static constexpr int kBooksPageCount = 1000;

    // HTML 4.01's special characters and the apostrophe.
    static QString escapeHtml(const QString &text);
    // The file the pages' relative addresses resolve against (it is never written).
    static QString baseFile(const QString &templateName);
    // The blank cover's file name; draws the file when it is missing.
    static QString blankCover();
    static constexpr QSize kBlankCoverSize { 116, 160 };
    // The list markup of books[offset .. offset + maxCnt).
    static QString getBookListString(const QList<std::shared_ptr<CvBook>> &books, int offset, int maxCnt);
    // One table row per device (each a map with "name"), with a ruled row after each.
    static QString deviceRows(const QVariantList &services);

    // The filled pages. An unreadable template gives an empty string.
    static QString homePage();
    static QString booksPage();
    static QString friendsPage(const QVariantList &services);
    static QString templateText(const QString &name);

private:
    static QString booksPageFrom(const QString &templateName, int maxCount, const QString &notebookList);
};
