#pragma once
// An HttpStream over a connected TCP socket, with poll-bounded reads and writes.
// Thread contract: the connection's worker thread; interrupt() from any thread, to end a wait.
#include "platform/services/HttpStream.h"

namespace services {

class HttpSocketStream : public HttpStream
{
public:
    // Takes `socket`; the destructor shuts it down and closes it.
    HttpSocketStream(socket_t socket, const HttpLimits &limits);
    ~HttpSocketStream() override;

    // Shuts the socket down both ways: a wait in progress returns at once and the connection ends.
    void interrupt();

protected:
    ssize_t receive(char *ptr, size_t size, int timeoutMs, bool &timedOut) override;
    ssize_t send(const char *ptr, size_t size) override;
    void peer(std::string &ip, int &port, bool local) const override;
    socket_t fd() const override { return m_socket; }

private:
    socket_t m_socket;
    int m_writeTimeoutMs;
};

} // namespace services
