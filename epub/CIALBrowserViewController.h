#pragma once
// The in-app web browser, shown by the root as an overlay. A stand-in until the browser is built:
// its view is empty, its calls are recorded (CallTrace) and url() answers the last address
// loaded; tests drive downloads through the observer themselves.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QUrl>

class CIALBrowserObserver;

class CIALBrowserViewController : public ui::ViewController
{
public:
    CIALBrowserViewController();

    // Loads an address (before the view exists it becomes the start address).
    void loadURL(const QUrl &url);
    // The current address (the stand-in's: the last one loaded); empty before any.
    QUrl url() const { return m_url; }
    // 1 over the reader pane, 2 over the note line, anything else over the reader pane without
    // its note margin.
    void setBrowserMode(int mode);
    int browserMode() const { return m_browserMode; }
    // Whether links to PDF and EPUB files are downloaded into the library.
    void setEnableWebDownload(bool enable);
    bool enableWebDownload() const { return m_enableWebDownload; }
    // The object asked before a book download and told after one (weak: it outlives the browser
    // or clears itself).
    void setControllerThatObserves(CIALBrowserObserver *observer) { m_observer = observer; }
    CIALBrowserObserver *controllerThatObserves() const { return m_observer; }

private:
    QUrl m_url;
    int m_browserMode = 0;
    bool m_enableWebDownload = false;
    CIALBrowserObserver *m_observer = nullptr;
};
