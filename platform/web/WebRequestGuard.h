#pragma once
// The engine-side half of a view's restriction (WebRestriction): while the view shows a
// restricted page, every request the page makes is checked here as well as by the page's own
// policy. Allowed: our corvane scheme (the handler serves only the page's own site and assets),
// navigations of the main frame by http(s) (the view's delegate decides those), and http(s)
// pictures when the restriction allows remote pictures. Refused: every file URL, every other
// network request, every other scheme.
// Thread contract: the engine calls interceptRequest on the main thread (Qt 6); the view sets the
// restriction there too.
#include "platform/web/WebRestriction.h"

#include <QWebEngineUrlRequestInterceptor>
#include <optional>

namespace ui {

class WebRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit WebRequestGuard(QObject *parent = nullptr);

    // No restriction: requests pass (network pages, our own templates).
    void setRestriction(const std::optional<WebRestriction> &restriction) { m_restriction = restriction; }
    bool isRestricted() const { return m_restriction.has_value(); }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    // The rule itself, without a request.
    static bool allows(const WebRestriction &restriction, const QUrl &url, int resourceType);

private:
    std::optional<WebRestriction> m_restriction;
};

} // namespace ui
