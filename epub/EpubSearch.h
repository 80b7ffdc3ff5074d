#pragma once
// The full-text search of an open EPUB book, and its skim (the search text "###SKIM###"): a pass
// over the spine files one at a time (EpubPassThread) in a hidden page view laid out like the
// reader's page. The page marks the owner's search text as it loads; each hit gets a picture of
// the crop around it, each screen page of a skim a picture of its own (EpubSearchPictures), posted
// on the default centre as "AppendSearchResult" (the entry with "image" PNG bytes, "page" the
// file's stored page, "bookpage" the screen page in the whole book, 1-based) after
// "InitSearchResult" at the start of a pass; the sender is this search. The owner's progress bar
// shows the share of files done and hides at the end.
// A stopped pass posts nothing more and touches no later pass's counters: its late script answers
// and settle steps belong to a view that is no longer the current one.
// Thread contract: main thread only.
#include "epub/EPubWebViewDelegate.h"
#include "epub/EpubPassThread.h"
#include "epub/EpubPassView.h"

#include <QJsonArray>
#include <QSizeF>
#include <memory>
#include <optional>

class CvBook;
class EpubPackageHandle;
class EpubSearchOwner;

class EpubSearch : public EPubWebViewDelegate, private EpubPassSteps
{
public:
    static inline const QString kSkimText = QStringLiteral("###SKIM###");
    static constexpr int kSettleMs = 200;

    // Null when the folder is no readable package.
    static std::unique_ptr<EpubSearch> initWithFilename(const QString &folder, std::shared_ptr<CvBook> book);
    ~EpubSearch() override;

    void setOwner(EpubSearchOwner *owner) { m_owner = owner; }

    // Starts a pass for the owner's text now, its thread after `delaySeconds`.
    void refreshPages(
        const QSizeF &size, int fontSize, const QString &fontName, qreal marginPro, double delaySeconds);
    // Stops a pass; the counters start again at 0. The results posted stay the owner's.
    void stopRefresh();
    int pageCountLoaded() const { return m_pageCountLoaded; }
    int bookpageCountLoaded() const { return m_bookpageCountLoaded; }
    // The hidden view of the file worked on, or null.
    EPubWebView *webView() const { return m_webView.get(); }

    // The package, its escapes strict: paths whose escapes are no UTF-8 give null.
    int pageCount() const;
    QString getPageUrl(int position) const;
    QString getCoverUrl() const;
    int findUrlIndex(const QString &path) const;
    int transPageToDB(int position) const;
    int transPageToMem(int spine) const;

    void webViewLoadedWithSuccess(EPubWebView &view, bool success) override;
    QString searchText() const override;

private:
    EpubSearch(std::shared_ptr<const EpubPackageHandle> package, const QString &folder,
        std::shared_ptr<CvBook> book);
    void passLoadPage(int number) override;
    void passOver() override;
    bool isCurrent(const EPubWebView *view, int generation) const;
    void listed(const QString &answer);
    void delayGeneratePageSkim();
    void webViewDelayLoad(const std::optional<QJsonArray> &entries);
    void renderNext(const QJsonArray &entries, int next);
    void fileDone();
    void progress(bool shown, double value);

    std::shared_ptr<const EpubPackageHandle> m_package;
    std::shared_ptr<CvBook> m_book;
    QString m_folder;
    EpubSearchOwner *m_owner = nullptr;
    EpubPassThread m_pass;
    std::shared_ptr<EPubWebView> m_webView;
    EpubPassLayout m_layout;
    int m_startIndex = 0;
    int m_generation = 0; // every pass and every stop starts a new one
    int m_pageCountLoaded = 0;
    int m_bookpageCountLoaded = 0;
    double m_progress = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
