#include "epub/CIALBrowserViewController.h"

#include "base/CallTrace.h"

CIALBrowserViewController::CIALBrowserViewController() = default;

void CIALBrowserViewController::loadURL(const QUrl &url)
{
    CallTrace::record(QStringLiteral("CIALBrowserViewController::loadURL:"), { { "url", url.toString() } });
    m_url = url;
}

void CIALBrowserViewController::setBrowserMode(int mode)
{
    CallTrace::record(QStringLiteral("CIALBrowserViewController::setBrowserMode:"), { { "mode", mode } });
    m_browserMode = mode;
}

void CIALBrowserViewController::setEnableWebDownload(bool enable)
{
    CallTrace::record(
        QStringLiteral("CIALBrowserViewController::setEnableWebDownload:"), { { "enable", enable } });
    m_enableWebDownload = enable;
}
