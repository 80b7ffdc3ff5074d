/*
 * Plays both directions of a connection from memory: receive deals out the input in the given
 * piece sizes, and send collects the answer.
 */
#include "platform/services/HttpMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace services {

HttpMemoryStream::HttpMemoryStream(QByteArray input, QList<int> pieceSizes, const HttpLimits &limits)
    : HttpStream(limits)
    , m_input(std::move(input))
    , m_pieceSizes(std::move(pieceSizes))
{
}

ssize_t HttpMemoryStream::receive(char *ptr, size_t size, int, bool &)
{
    qsizetype n = std::min<qsizetype>(qsizetype(size), m_input.size() - m_offset);
    if (!m_pieceSizes.isEmpty()) {
        // Ten bytes with sizes 3 and 2 arrive as 3, 2, 2, 2, 1. A size below 1 counts as 1, since
        // a zero return would look like the end of input.
        n = std::min<qsizetype>(n, std::max(1, m_pieceSizes[std::min(m_piece, m_pieceSizes.size() - 1)]));
        ++m_piece;
    }
    std::memcpy(ptr, m_input.constData() + m_offset, size_t(n));
    m_offset += n;
    return ssize_t(n);
}

ssize_t HttpMemoryStream::send(const char *ptr, size_t size)
{
    m_output.append(ptr, qsizetype(size));
    return ssize_t(size);
}

void HttpMemoryStream::peer(std::string &ip, int &port, bool local) const
{
    ip = "127.0.0.1";
    port = local ? 80 : 40000;
}

} // namespace services
