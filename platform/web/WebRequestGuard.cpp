/*
 * Checks each request the engine hands over against the view's current restriction, by scheme
 * first and then by resource type; it can only block, so an unrestricted view leaves requests
 * untouched.
 */
#include "platform/web/WebRequestGuard.h"

#include "platform/web/WebSetup.h"

#include <QWebEngineUrlRequestInfo>

namespace ui {

WebRequestGuard::WebRequestGuard(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void WebRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (m_restriction && !allows(*m_restriction, info.requestUrl(), int(info.resourceType())))
        info.block(true);
}

bool WebRequestGuard::allows(const WebRestriction &restriction, const QUrl &url, int resourceType)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(WebSetup::corvaneScheme()))
        return true;
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web)
        return false; // file:, ftp:, data: fetches, blob:, filesystem: and any other scheme
    // An http(s) main-frame load passes even when remote pictures are refused, while an http(s)
    // script or subframe fails both this test and the next.
    if (resourceType == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return true;
    return resourceType == QWebEngineUrlRequestInfo::ResourceTypeImage
        && restriction.remotePictures == WebRestriction::RemotePictures::Allowed;
}

} // namespace ui
