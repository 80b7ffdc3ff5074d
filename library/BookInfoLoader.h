#pragma once
// Book information loading: the cover, title and author of each library book that has no cover
// yet, computed off the main thread. PDF covers are the first page drawn 232 points wide (the
// owner stores them at half that pixel size); EPUB books are unpacked into their cache folder and
// their package read for title, author and cover page (the owner renders that page).
//
// One job list at a time: start() cancels the previous list, which stops before its next book;
// all lists run on one low-priority thread (priority level 0.2) that lives as long as the
// application object, so no caller ever waits for it to end (it is ended when that object goes). Per book, in
// order: the book-opening mark is set on the main thread (the worker waits, so the mark is stored before
// parsing starts), the book is parsed, the mark is cleared the same way; a cancel is checked before each
// book. When the list ends (also after a cancel) `finished` is posted to the main thread.
//
// Results cross to the main thread as maps of plain values (strings and a QImage), never as store
// records; the worker touches no store.
// Thread contract: start(), cancel() and the destructor on the main thread; the hooks run on the
// main thread.
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>

class BookInfoLoader
{
public:
    static constexpr int kCoverWidth = 232;

    struct Hooks
    {
        std::function<void(const QString &bookmd5)> setBookOpening; // null clears the mark
        std::function<void(const QVariantMap &result)> loadPdfInfo; // {image, md5, title, author?}
        std::function<void(const QVariantMap &result)> loadEpubInfo; // {title, author, cover, md5}
        std::function<void()> finished;
    };

    // `jobs`: {"file", "md5", "bookurl"} each. `passwords`: book path -> PDF password.
    BookInfoLoader(QVariantList jobs, QVariantMap passwords, Hooks hooks);
    // Cancels; never waits for the thread.
    ~BookInfoLoader();
    BookInfoLoader(const BookInfoLoader &) = delete;
    BookInfoLoader &operator=(const BookInfoLoader &) = delete;

    void start();
    void cancel();
    bool isCancelled() const;

    // The cover of a PDF as {image, md5, title (always empty), author (absent when the "Author"
    // bytes are not UTF-8)}; empty when the file does not open as a PDF or has no first page.
    static QVariantMap calcPdfInfo(const QVariantMap &job, const QByteArray &password);
    // {title, author, cover (full path, or empty), md5}; empty when the book does not unpack
    // into a package with "META-INF/container.xml" or the package does not open.
    static QVariantMap calcEpubInfo(const QVariantMap &job);
    // The drawing size of a first page with crop box `crop` and rotation `degrees` (360 as 0).
    static QSizeF coverSize(const QRectF &crop, int degrees);
    // Half the pixel size, each side rounded down to an even number.
    static QImage halfSize(const QImage &image);
    // Main thread: stores a result on the book of its "md5" (cover, the settings' title, the
    // author when the result has one), makes sure the book has its own notebook and posts
    // RefreshBookThumbmails from `sender`. Nothing when no book has that identity.
    static void storeResult(const QVariantMap &result, const QImage &cover, const void *sender);

    struct State; // shared by the loader and its list on the thread

private:
    std::shared_ptr<State> m_state;
};
