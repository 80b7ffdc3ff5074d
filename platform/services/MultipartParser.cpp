#include "platform/services/MultipartParser.h"

#include <QList>
#include <QPair>

namespace services {

namespace {

constexpr qsizetype kMaxBoundary = 70;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && (isBlank(v.back()) || v.back() == '\r' || v.back() == '\n'))
        v.chop(1);
    return v;
}

// The parameters of a header value such as `form-data; name="a;b"; filename="x \"y\".pdf"`:
// the first word (the type) and then name/value pairs. Quoted values may hold ';' and an escaped
// quote or backslash. Names are lowered.
QList<QPair<QByteArray, QByteArray>> parameters(QByteArrayView value, QByteArray *type)
{
    QList<QPair<QByteArray, QByteArray>> out;
    qsizetype i = value.indexOf(';');
    *type = trimmed(value.first(i < 0 ? value.size() : i)).toByteArray().toLower();
    if (i < 0)
        return out;
    ++i;
    while (i < value.size()) {
        while (i < value.size() && (isBlank(value[i]) || value[i] == ';'))
            ++i;
        const qsizetype nameStart = i;
        while (i < value.size() && value[i] != '=' && value[i] != ';')
            ++i;
        const QByteArray name = trimmed(value.sliced(nameStart, i - nameStart)).toByteArray().toLower();
        QByteArray v;
        if (i < value.size() && value[i] == '=') {
            ++i;
            while (i < value.size() && isBlank(value[i]))
                ++i;
            if (i < value.size() && value[i] == '"') {
                ++i;
                while (i < value.size() && value[i] != '"') {
                    // Only a quote or a backslash is escaped: clients send Windows paths with bare
                    // backslashes ("C:\\docs\\book.pdf" arrives with single ones).
                    if (value[i] == '\\' && i + 1 < value.size()
                        && (value[i + 1] == '"' || value[i + 1] == '\\'))
                        ++i;
                    v += value[i++];
                }
                ++i; // the closing quote
                while (i < value.size() && value[i] != ';')
                    ++i;
            } else {
                const qsizetype start = i;
                while (i < value.size() && value[i] != ';')
                    ++i;
                v = trimmed(value.sliced(start, i - start)).toByteArray();
            }
        }
        if (!name.isEmpty())
            out.append({ name, v });
    }
    return out;
}

} // namespace

MultipartParser::MultipartParser(QByteArray boundary, int headerLimit, Sink &sink)
    : m_delimiter("\r\n--" + boundary)
    , m_headerLimit(headerLimit)
    , m_sink(sink)
    , m_pending("\r\n")
{
}

QByteArray MultipartParser::boundaryOf(const QByteArray &contentType)
{
    QByteArray type;
    const auto params = parameters(contentType, &type);
    if (type != "multipart/form-data")
        return {};
    for (const auto &[name, value] : params) {
        if (name == "boundary")
            return value.size() <= kMaxBoundary ? value : QByteArray();
    }
    return {};
}

void MultipartParser::fail(Fault fault)
{
    m_state = State::Invalid;
    m_fault = fault;
    m_pending.clear();
}

bool MultipartParser::feed(QByteArrayView bytes)
{
    QByteArray joined;
    QByteArrayView view = bytes;
    if (!m_pending.isEmpty()) {
        joined = m_pending;
        joined.append(bytes);
        m_pending.clear();
        view = joined;
    }
    while (!view.isEmpty() && m_state != State::Invalid && m_state != State::Epilogue) {
        const qsizetype used = step(view);
        if (used == 0) {
            if (m_state != State::Invalid)
                m_pending = view.toByteArray();
            break;
        }
        view = view.sliced(used);
    }
    return m_state != State::Invalid;
}

// Consumes what it can of `in`; 0 when it needs more bytes first.
qsizetype MultipartParser::step(QByteArrayView in)
{
    switch (m_state) {
    case State::Preamble:
        return readPreamble(in);
    case State::Delimiter:
        return readDelimiterEnd(in);
    case State::Headers:
        return readHeaders(in);
    case State::Data:
        return readData(in);
    case State::Epilogue:
        return in.size();
    case State::Invalid:
        return 0;
    }
    return 0;
}

qsizetype MultipartParser::readPreamble(QByteArrayView in)
{
    const qsizetype at = in.indexOf(m_delimiter);
    if (at >= 0) {
        m_headerBytes += at;
        if (m_headerBytes > m_headerLimit) {
            fail(Fault::HeadersTooLong);
            return 0;
        }
        m_state = State::Delimiter;
        return at + m_delimiter.size();
    }
    // Keep back what could be the start of the delimiter; the rest is preamble.
    const qsizetype skip = in.size() - (m_delimiter.size() - 1);
    if (skip <= 0)
        return 0;
    m_headerBytes += skip;
    if (m_headerBytes > m_headerLimit)
        fail(Fault::HeadersTooLong);
    return skip;
}

qsizetype MultipartParser::readDelimiterEnd(QByteArrayView in)
{
    if (in.size() < 2)
        return 0;
    if (in.startsWith("--")) {
        m_state = State::Epilogue;
        return in.size();
    }
    qsizetype i = 0;
    while (i < in.size() && isBlank(in[i]))
        ++i;
    if (i + 2 > in.size())
        return i; // blanks (transport padding) so far; the line end is still to come
    if (in[i] != '\r' || in[i + 1] != '\n') {
        fail(Fault::Malformed);
        return 0;
    }
    m_state = State::Headers;
    m_headerBytes = 0;
    return i + 2;
}

qsizetype MultipartParser::readHeaders(QByteArrayView in)
{
    if (in.startsWith("\r\n")) { // a part without headers
        beginPart({});
        return 2;
    }
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0) {
        // Up to three bytes of the blank line may be here already: the bound is the same
        // however the headers are cut.
        if (in.size() > m_headerLimit + 3)
            fail(Fault::HeadersTooLong);
        return 0;
    }
    if (end > m_headerLimit) {
        fail(Fault::HeadersTooLong);
        return 0;
    }
    beginPart(in.first(end + 2));
    return end + 4;
}

qsizetype MultipartParser::readData(QByteArrayView in)
{
    const qsizetype at = in.indexOf(m_delimiter);
    if (at >= 0) {
        if (m_partOpen) {
            if (at > 0)
                m_sink.partData(in.first(at));
            m_sink.partEnded();
        }
        m_partOpen = false;
        m_state = State::Delimiter;
        return at + m_delimiter.size();
    }
    const qsizetype safe = in.size() - keptBack(in);
    if (safe <= 0)
        return 0;
    if (m_partOpen)
        m_sink.partData(in.first(safe));
    return safe;
}

// How many bytes at the end of `in` (which holds no whole delimiter) could begin one and so must
// wait for the next piece. Usually none, which spares copying them ahead of the next piece.
qsizetype MultipartParser::keptBack(QByteArrayView in) const
{
    const qsizetype window = std::min(in.size(), m_delimiter.size() - 1);
    for (qsizetype at = in.size() - window; at < in.size(); ++at) {
        if (in[at] == '\r' && QByteArrayView(m_delimiter).startsWith(in.sliced(at)))
            return in.size() - at;
    }
    return 0;
}

void MultipartParser::beginPart(QByteArrayView headers)
{
    m_state = State::Data;
    QByteArray dispositionType;
    HttpUploadPart part;
    bool named = false;
    qsizetype start = 0;
    while (start < headers.size()) {
        qsizetype end = headers.indexOf("\r\n", start);
        if (end < 0)
            end = headers.size();
        const QByteArrayView line = headers.sliced(start, end - start);
        start = end + 2;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = trimmed(line.first(colon));
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            part.contentType = value.toByteArray();
        } else if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
            for (const auto &[key, v] : parameters(value, &dispositionType)) {
                if (key == "name") {
                    part.name = QString::fromUtf8(v);
                    named = !v.isEmpty();
                } else if (key == "filename") {
                    part.rawFileName = v;
                    part.fileName = HttpUploadPart::safeFileName(v);
                }
            }
        }
    }
    m_partOpen = named && dispositionType == "form-data";
    if (m_partOpen)
        m_sink.partBegan(part);
}

} // namespace services
