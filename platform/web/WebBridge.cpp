/*
 * Packs the calls a page can make into one Call shape and hands each to the single receiver
 * synchronously; with no receiver set, the call is dropped.
 */
#include "platform/web/WebBridge.h"

namespace ui {

WebBridge::WebBridge(QObject *parent)
    : QObject(parent)
{
}

void WebBridge::post(const QString &name, const QString &json, const QString &token)
{
    if (m_receiver)
        m_receiver({ QStringLiteral("post"), name, json, token });
}

// The href travels in `name`, and `json` stays empty.
void WebBridge::linkClicked(const QString &href, const QString &token)
{
    if (m_receiver)
        m_receiver({ QStringLiteral("link"), href, QString(), token });
}

void WebBridge::mirror(const QString &name, const QString &json, const QString &token)
{
    if (m_receiver)
        m_receiver({ QStringLiteral("mirror"), name, json, token });
}

// The sequence number stays text and travels in `name`.
void WebBridge::applied(const QString &sequence, const QString &token)
{
    if (m_receiver)
        m_receiver({ QStringLiteral("applied"), sequence, QString(), token });
}

void WebBridge::editing(const QString &state, const QString &token)
{
    if (m_receiver)
        m_receiver({ QStringLiteral("editing"), state, QString(), token });
}

} // namespace ui
