#pragma once
// The one browser profile of the process's web views: off the record (cookies and cache live as
// long as the process), with the corvane scheme handler installed. Created on first use, deleted
// with the QApplication.
// Thread contract: main thread.
#include <QWebEngineProfile>

namespace ui {

class CorvaneSchemeHandler;

class WebProfile
{
public:
    static QWebEngineProfile *shared();
    static CorvaneSchemeHandler *schemeHandler();
};

} // namespace ui
