#pragma once
// The open EPUB book of one reader: the package's page addresses, cover, contents and source
// address, the translation between stored pages and list positions, and the count of every spine
// file's screen pages for the reader's layout (its page slider and labels span the whole book).
//
// Counting: refreshPages() looks the layout up in the store's cache (EpubRangeCache; a hit makes
// no view and loads no file); on a miss,
// after the caller's delay, a pass thread (EpubPassThread) has one spine file after another
// loaded into a hidden page view, and each load appends a range (a file that fails adds length 0).
// When every file is in, pageRangeOK() holds and the ranges are cached, unless a file failed (its
// ranges serve this open book only). Nothing announces the end: the reader polls pageRangeOK().
// Each refreshPages() starts a new generation (startIndex): loads an earlier one asked for are
// ignored, so the list only ever holds the latest layout's ranges.
// States: idle (after creation or stopRefresh) -> waiting (delay) -> counting -> complete.
// Thread contract: main thread only (the pass thread only asks the main thread for steps).
#include "epub/EPubWebViewDelegate.h"
#include "epub/EpubPackage.h"
#include "epub/EpubPassThread.h"
#include "epub/EpubPassView.h"
#include "epub/EpubRangeCache.h"

#include <QSizeF>
#include <memory>
#include <vector>

class CvBook;
class EpubPackageHandle;
namespace store {
class Context;
}

class EPubDocument : public EPubWebViewDelegate, private EpubPassSteps
{
public:
    // Null when the folder is no readable package.
    static std::unique_ptr<EPubDocument> initWithFilename(
        const QString &folder, std::shared_ptr<CvBook> book);
    ~EPubDocument() override;

    // ---- The package -------------------------------------------------------------------------
    QString fileURL() const { return m_fileURL; }
    int pageCount() const;
    // Escapes resolved as UTF-8, or the path as stored when they are no UTF-8.
    QString getPageUrl(int position) const;
    QString getCoverUrl() const;
    int findUrlIndex(const QString &path) const;
    const std::vector<EpubTocEntry> &getTOC() const;
    int transPageToDB(int position) const;
    int transPageToMem(int spine) const;
    QString getSourceUrl() const;

    // ---- Counting ----------------------------------------------------------------------------
    // The store context of the cache (the reader sets the main one; default: this thread's).
    void setManagedObjectContext(std::shared_ptr<store::Context> context) { m_context = std::move(context); }
    void refreshPages(
        const QSizeF &size, int fontSize, const QString &fontName, qreal marginPro, double delaySeconds);
    // Stops counting (about 1 s at most) and empties the ranges.
    void stopRefresh();
    const QList<EpubPageRange> &pageRangeLst() const { return m_pageRangeLst; }
    // The reader's correction of a range a shown view counted otherwise (not cached): the ranges
    // after it move along.
    void correctRange(int position, int length);
    bool pageRangeOK() const { return m_pageRangeOK; }
    // The hidden view counting now, or null.
    EPubWebView *webView() const { return m_webView.get(); }

    void webViewLoadedWithSuccess(EPubWebView &view, bool success) override;

private:
    EPubDocument(std::shared_ptr<const EpubPackageHandle> package, const QString &folder,
        std::shared_ptr<CvBook> book);
    void passLoadPage(int number) override;
    void passOver() override;
    void startRefresh();
    EpubRangeKey cacheKey() const;
    store::Context *context() const;

    std::shared_ptr<const EpubPackageHandle> m_package;
    std::shared_ptr<CvBook> m_book;
    std::shared_ptr<store::Context> m_context;
    QString m_fileURL;
    EpubPassThread m_pass;
    std::shared_ptr<EPubWebView> m_webView;
    EpubPassLayout m_layout; // the counting view's, kept for the cache key
    QList<EpubPageRange> m_pageRangeLst;
    bool m_pageRangeOK = false;
    bool m_anyFailed = false;
    int m_startIndex = 0;
};
