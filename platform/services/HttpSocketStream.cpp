/*
 * Carries one connection's bytes over a TCP socket, with a poll() before each recv() or send() so
 * that a silent peer cannot hold the worker for good. HttpStream calls receive() to refill its
 * buffer and send() for answers. The object owns the descriptor until its destructor closes it.
 */
#include "platform/services/HttpSocketStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services {

HttpSocketStream::HttpSocketStream(socket_t socket, const HttpLimits &limits)
    : HttpStream(limits)
    , m_socket(socket)
    , m_writeTimeoutMs(limits.writeTimeoutMs)
{
    // cpp-httplib writes an answer's head and body separately; with Nagle's algorithm the body
    // then waits for the peer's delayed acknowledgement, some 40 ms per request.
    int yes = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

HttpSocketStream::~HttpSocketStream()
{
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
}

// Leaves the descriptor open: closing it here could let the system reuse the number while the
// worker still polls it.
void HttpSocketStream::interrupt()
{
    ::shutdown(m_socket, SHUT_RDWR);
}

ssize_t HttpSocketStream::receive(char *ptr, size_t size, int timeoutMs, bool &timedOut)
{
    pollfd p { m_socket, POLLIN, 0 };
    int ready;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        timedOut = true;
        return -1;
    }
    if (ready < 0)
        return -1;
    // poll() also reports a closed or failed socket as ready, so recv() tells data from the end
    // (0) and an error (-1).
    ssize_t n;
    do {
        n = ::recv(m_socket, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t HttpSocketStream::send(const char *ptr, size_t size)
{
    // One call may take only part: if 600 of 1000 bytes went out, the next round waits again and
    // offers the last 400. The timeout bounds each wait, not the whole answer.
    size_t sent = 0;
    while (sent < size) {
        pollfd p { m_socket, POLLOUT, 0 };
        const int ready = ::poll(&p, 1, m_writeTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        // Without MSG_NOSIGNAL, writing to a closed connection raises SIGPIPE, which by default
        // ends the process.
        const ssize_t n = ::send(m_socket, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        sent += size_t(n);
    }
    return ssize_t(size);
}

void HttpSocketStream::peer(std::string &ip, int &port, bool local) const
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    const int rc = local ? ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length)
                         : ::getpeername(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
    ip.clear();
    port = 0;
    if (rc != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&address);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
        port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&address);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

} // namespace services
