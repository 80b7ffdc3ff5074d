#pragma once
// The view that shows one spine file of an EPUB book in a web view. Built so far: the load of a
// file as it is (type 1, a book's cover), or of the cover page naming it when the file is no text
// (a picture); the load's end told to the observer; and the settled picture of what it shows.
// The page template of type 0 is not built yet: type 0 loads as type 1 does.
//
// The page is restricted (WebRestriction): no script of the book runs, nothing outside the book's
// folder is reached. Its site serves the whole book folder, so a chapter in "OEBPS/Text" shows
// "../Images/…", and the page parses as HTML whatever its file's extension (a book's ".xhtml" is
// often no well-formed XML).
// The web view fills this view: in a window it is this view's subview (these views, covers now,
// page counting and search later, lie out of sight); outside any window it is shown off screen at
// this view's size, so it draws all the same.
// States: idle -> loading (loadUrl) -> loaded (the observer told) ; clear() or a newer load
// replaces a load that has not ended, which is then never told.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "platform/web/WebView.h"

#include <QImage>
#include <functional>
#include <memory>

class EPubWebView : public ui::View
{
public:
    // Told when a load has finished; `success` is false when the file could not be read.
    using LoadObserver = std::function<void(EPubWebView &view, bool success)>;

    explicit EPubWebView(const QRectF &frame = {});
    ~EPubWebView() override;

    void setControllerThatObserves(LoadObserver observer) { m_observer = std::move(observer); }
    // The book's folder: the site of each load serves it whole. Empty: the file's own folder.
    void setBookFolder(const QString &folder) { m_bookFolder = folder; }
    // Type 1 loads the file as it is, without the EPUB page template.
    void loadUrl(const QString &path, int type);
    void clear();
    // Whether the last load has ended (and was told).
    bool loaded() const { return m_loaded; }
    QString currentUrl() const { return m_currentUrl; }

    // The settled picture of the whole view at `size` pixels; null when it shows nothing. Not
    // called once the view is gone.
    void settledPicture(const QSize &size, ui::WebView::PictureResult done);

    // The page a file that is no text shows: the picture `fileName`, as high as the page.
    static QString coverPage(const QString &fileName);
    // What a file of `bytes` shows as a page: its text (with the book fixes applied), or, when
    // it is no UTF-8 text, the cover page of `fileName`.
    static QString pageText(const QByteArray &bytes, bool readable, const QString &fileName);
    // Whether `bytes` are UTF-8 text (a picture is not).
    static bool isText(const QByteArray &bytes);

private:
    class Delegate;
    void loadEnded(bool finished);

    LoadObserver m_observer;
    QString m_bookFolder;
    QString m_currentUrl;
    bool m_readable = false;
    bool m_loading = false;
    bool m_loaded = false;
    std::unique_ptr<Delegate> m_delegate;
    std::shared_ptr<ui::WebView> m_web;
};
