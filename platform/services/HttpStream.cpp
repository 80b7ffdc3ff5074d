/*
 * Stands between cpp-httplib and the connection: read() serves from one buffer, which fill()
 * refills through the subclass's receive(), and counts what it hands over. Head bytes pass through
 * watchHeadByte(), which switches to the body phase at the empty line; a passed bound goes to
 * refuse(), which breaks the stream. beginRequest() has to run between requests: it resets the
 * counters and the head deadline, but keeps unread bytes and the broken state.
 */
#include "platform/services/HttpStream.h"

#include <algorithm>
#include <cstring>

namespace services {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

} // namespace

HttpStream::HttpStream(const HttpLimits &limits)
    : m_limits(limits)
    , m_buffer(kBufferSize)
{
    beginRequest();
}

void HttpStream::beginRequest()
{
    m_phase = Phase::Head;
    m_headDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.headTimeoutMs);
    m_lineIndex = 0;
    m_lineBytes = 0;
    m_headBytes = 0;
    m_bodyLimit = -1;
    m_bodyBytes = 0;
}

bool HttpStream::is_readable() const
{
    return m_begin < m_end;
}

bool HttpStream::is_writable() const
{
    return !m_answered;
}

int HttpStream::readTimeoutMs() const
{
    if (m_phase == Phase::Body)
        return m_limits.readTimeoutMs;
    // All reads of the head share one deadline, so sending byte by byte gains a peer no time: with
    // 10000 ms allowed and 7000 used, the next wait is at most 3000. A passed deadline gives 0,
    // since poll() would take a negative timeout as endless.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_headDeadline - std::chrono::steady_clock::now());
    return int(std::clamp<qint64>(left.count(), 0, m_limits.headTimeoutMs));
}

bool HttpStream::fill(int timeoutMs)
{
    // Bytes of a following request may already be buffered; they are served without waiting.
    if (m_begin < m_end)
        return true;
    if (m_broken)
        return false;
    bool timedOut = false;
    const ssize_t n = receive(m_buffer.data(), m_buffer.size(), timeoutMs, timedOut);
    if (n <= 0) {
        m_broken = true;
        if (timedOut) {
            // A stalled peer gets no answer: it may not be reading either.
            m_breach = Breach::Timeout;
            m_answered = true;
        }
        return false;
    }
    m_begin = 0;
    m_end = size_t(n);
    return true;
}

bool HttpStream::waitForRequest()
{
    return fill(m_limits.keepAliveTimeoutMs);
}

void HttpStream::refuse(Breach why)
{
    m_breach = why;
    m_broken = true;
    if (why != Breach::RequestLine && why != Breach::Head)
        return; // the connection's handler answers 413 for body bounds
    const char *answer = why == Breach::RequestLine
        ? "HTTP/1.1 414 URI Too Long\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
        : "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(answer, std::strlen(answer));
    m_answered = true;
}

// Watches one byte of the head; false when it passed a bound (the peer has been answered).
bool HttpStream::watchHeadByte(char c)
{
    ++m_lineBytes;
    // Lines are checked while still open, line end included, so an endless line fails without its
    // newline. m_headBytes holds finished header lines only, hence the sum.
    if (m_lineIndex == 0) {
        if (m_lineBytes > m_limits.requestLineBytes) {
            refuse(Breach::RequestLine);
            return false;
        }
    } else if (m_lineBytes > m_limits.headerLineBytes || m_headBytes + m_lineBytes > m_limits.headerBytes) {
        refuse(Breach::Head);
        return false;
    }
    if (c != '\n')
        return true;
    // The request line has index 0, so a header's index is its number: with headerCount 100,
    // header 100 passes and 101 is refused. The empty line is tested first and does not count.
    if (m_lineIndex > 0) {
        if (m_lineBytes <= 2) { // "\r\n" or "\n": the head is complete
            m_phase = Phase::Body;
            m_bodyBytes = 0;
        } else if (m_lineIndex > m_limits.headerCount) {
            refuse(Breach::Head);
            return false;
        }
        m_headBytes += m_lineBytes;
    }
    ++m_lineIndex;
    m_lineBytes = 0;
    return true;
}

ssize_t HttpStream::read(char *ptr, size_t size)
{
    if (m_broken || size == 0)
        return m_broken ? -1 : 0;
    // An error without a timeout gives 0 here, like the end of the stream. Later reads give -1, as
    // fill() has set m_broken.
    if (!fill(readTimeoutMs()))
        return m_breach == Breach::None ? 0 : -1;
    size_t n = std::min(size, m_end - m_begin);
    if (m_phase == Phase::Head) {
        // Hand over no byte past the end of the head, so the body is counted from its first byte.
        for (size_t i = 0; i < n; ++i) {
            if (!watchHeadByte(m_buffer[m_begin + i]))
                return -1;
            if (m_phase == Phase::Body) {
                n = i + 1;
                break;
            }
        }
    } else {
        // Counted before copying, so a piece that crosses the limit is withheld whole: with a
        // limit of 1000 and 900 read, a piece of 200 fails.
        m_bodyBytes += qint64(n);
        if (m_bodyLimit >= 0 && m_bodyBytes > m_bodyLimit) {
            refuse(Breach::Body);
            return -1;
        }
    }
    std::memcpy(ptr, m_buffer.data() + m_begin, n);
    m_begin += n;
    return ssize_t(n);
}

ssize_t HttpStream::write(const char *ptr, size_t size)
{
    if (m_answered)
        return -1;
    return send(ptr, size);
}

void HttpStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    peer(ip, port, false);
}

void HttpStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    peer(ip, port, true);
}

socket_t HttpStream::socket() const
{
    return fd();
}

} // namespace services
