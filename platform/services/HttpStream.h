#pragma once
// The byte stream of one HTTP connection as cpp-httplib reads and writes it, holding the peer to
// the server's limits (HttpLimits) while it reads. cpp-httplib parses the request; this class only
// watches the bytes it hands over:
//   - in the head (request line and headers, which cpp-httplib reads byte by byte) it counts line
//     lengths, the lines and their total, and ends the head at the empty line. Past a bound it sends
//     414 or 431 itself, fails the read, and drops whatever cpp-httplib then tries to write (its
//     own 400), so the peer sees exactly one answer and the connection closes;
//   - in the body it counts bytes against the body limit of the request; past it the read fails
//     and breach() says why; the connection's handler answers 413;
//   - a read that waits past its timeout (the head's total time, or one body read) fails, and the
//     connection closes without an answer.
// States of one request: Head → Body → (next request: beginRequest) Head ...; Broken is final.
// Subclasses carry the bytes: a socket (HttpSocketStream) or memory (HttpMemoryStream).
// Thread contract: one connection's worker thread, except interrupt() of subclasses.
#include "platform/services/HttpLimits.h"

#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

namespace services {

class HttpStream : public httplib::Stream
{
public:
    enum class Breach { None, RequestLine, Head, Body, Timeout };

    explicit HttpStream(const HttpLimits &limits);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override;

    // Waits up to the keep-alive time for the first byte of another request; false when none came.
    bool waitForRequest();
    // Starts watching a new request's head.
    void beginRequest();
    // The body bound of the current request (-1: none).
    void setBodyLimit(qint64 limit) { m_bodyLimit = limit; }

    Breach breach() const { return m_breach; }
    // True once the connection cannot carry another request (a breach, a read error, the end).
    bool isBroken() const { return m_broken; }

protected:
    // Reads at most `size` bytes, waiting up to `timeoutMs` for the first: the count, 0 at the end
    // of the stream, -1 on an error or when the wait ran out (then `timedOut` is set).
    virtual ssize_t receive(char *ptr, size_t size, int timeoutMs, bool &timedOut) = 0;
    // Writes all of `size` bytes or fails (-1).
    virtual ssize_t send(const char *ptr, size_t size) = 0;
    virtual void peer(std::string &ip, int &port, bool local) const = 0;
    virtual socket_t fd() const { return INVALID_SOCKET; }

private:
    enum class Phase { Head, Body };

    bool fill(int timeoutMs);
    int readTimeoutMs() const;
    void refuse(Breach why);
    bool watchHeadByte(char c);

    HttpLimits m_limits;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    Phase m_phase = Phase::Head;
    std::chrono::steady_clock::time_point m_headDeadline;
    int m_lineIndex = 0;
    int m_lineBytes = 0;
    int m_headBytes = 0;
    qint64 m_bodyLimit = -1;
    qint64 m_bodyBytes = 0;
    Breach m_breach = Breach::None;
    bool m_broken = false;
    bool m_answered = false;
};

} // namespace services
