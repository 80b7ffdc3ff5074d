#pragma once
// An HttpStream over bytes in memory: what a peer would send, handed over in pieces of given sizes
// (the last size repeats; none given: all at once), and what the server answered. The server's request and
// form parsing run over it exactly as over a socket, so tests and the fuzz target can cut one input at every
// position without a network. The end of the input is the peer closing its side. Thread contract: one thread.
#include "platform/services/HttpStream.h"

#include <QByteArray>
#include <QList>

namespace services {

class HttpMemoryStream : public HttpStream
{
public:
    HttpMemoryStream(QByteArray input, QList<int> pieceSizes, const HttpLimits &limits);

    const QByteArray &output() const { return m_output; }

protected:
    ssize_t receive(char *ptr, size_t size, int timeoutMs, bool &timedOut) override;
    ssize_t send(const char *ptr, size_t size) override;
    void peer(std::string &ip, int &port, bool local) const override;

private:
    QByteArray m_input;
    QList<int> m_pieceSizes;
    qsizetype m_offset = 0;
    qsizetype m_piece = 0;
    QByteArray m_output;
};

} // namespace services
