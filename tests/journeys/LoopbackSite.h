#pragma once
// A small web site on 127.0.0.1 for the browser journeys, served by a python3 process of its own
// (the journey itself runs no event loop while it waits). Its pages:
//   /          "Loopback probe page", a link "Second page" and a link "The book" to /book.pdf
//   /second    "Second loopback page"
//   /auth      Basic authentication, user "reader", password "secret": "Behind the password"
//   /book.pdf  the bytes of the file given to start(), as application/pdf with a download name
// Over TLS (Tls::SelfSigned) it presents a certificate made for 127.0.0.1 that no system trusts.
// Nothing of it reaches past this machine.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace vltest {

class LoopbackSite
{
public:
    enum class Tls { None, SelfSigned };

    LoopbackSite() = default;
    ~LoopbackSite();
    LoopbackSite(const LoopbackSite &) = delete;
    LoopbackSite &operator=(const LoopbackSite &) = delete;

    // Starts the server; false (with failure()) when python3 or openssl cannot make it.
    bool start(Tls tls = Tls::None, const QByteArray &book = {});
    QUrl url(const QString &path) const;
    QString failure() const { return m_failure; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    bool m_tls = false;
    QString m_failure;
};

} // namespace vltest
