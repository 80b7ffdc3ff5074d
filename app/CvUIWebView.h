#pragma once
// The home web view of the library page. Until the home page is built on the web view it is a
// plain view that loads nothing; it keeps what the root sets on it.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class CvUIWebView : public ui::View
{
public:
    explicit CvUIWebView(const QRectF &frame = {});

    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    // The object told about loads (an identity until pages load).
    const void *controllerThatObserves() const { return m_observer; }
    void setControllerThatObserves(const void *observer) { m_observer = observer; }

private:
    bool m_scalesPageToFit = false;
    const void *m_observer = nullptr;
};
