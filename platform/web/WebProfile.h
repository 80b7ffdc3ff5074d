#pragma once
// The one browser profile of the process's web views: off the record (cookies and cache live as
// long as the process), with the corvane scheme handler installed. Created on first use, deleted
// with the QApplication.
//
// The engine writes no downloads: a response it would save is offered to the page's view
// (WebPage::offerDownload()) and cancelled in the engine. cookies() mirrors the profile's cookie
// store, so that a download taken out of the engine carries the page's cookies.
// Thread contract: main thread.
#include <QList>
#include <QNetworkCookie>
#include <QWebEngineProfile>

namespace ui {

class CorvaneSchemeHandler;

class WebProfile
{
public:
    static QWebEngineProfile *shared();
    static CorvaneSchemeHandler *schemeHandler();
    // The cookies the profile holds now (as last reported by its store).
    static QList<QNetworkCookie> cookies();
};

} // namespace ui
