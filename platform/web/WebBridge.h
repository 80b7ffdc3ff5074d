#pragma once
// The object our pages reach over the web channel (as `vellorance`). Everything a page sends
// arrives here as strings and is handed on with the page URL it came under; the view decides
// whether it counts (origin, load token, declared name, argument types). Nothing here trusts
// the caller.
// Thread contract: main thread (the channel delivers there).
#include <QObject>
#include <QString>
#include <functional>

namespace ui {

class WebBridge : public QObject
{
    Q_OBJECT
public:
    struct Call
    {
        QString kind; // "post", "link", "mirror", "applied" or "editing"
        QString name;
        QString json;
        QString token;
    };
    using Receiver = std::function<void(const Call &)>;

    explicit WebBridge(QObject *parent = nullptr);
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

    // A page message: a declared name and its arguments as one JSON text.
    Q_INVOKABLE void post(const QString &name, const QString &json, const QString &token);
    // A click on a link of one of our pages, its default prevented by the injected listener.
    Q_INVOKABLE void linkClicked(const QString &href, const QString &token);
    // A page state value changed (the mirror the view reads without asking the page).
    Q_INVOKABLE void mirror(const QString &name, const QString &json, const QString &token);
    // The page ran the setter with this sequence number (and mirrored what it changed before).
    Q_INVOKABLE void applied(const QString &sequence, const QString &token);
    // An editable element of the page took ("1") or gave up ("0") the page's focus.
    Q_INVOKABLE void editing(const QString &state, const QString &token);

private:
    Receiver m_receiver;
};

} // namespace ui
