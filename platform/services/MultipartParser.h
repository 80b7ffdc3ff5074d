#pragma once
// A streaming reader of multipart/form-data bodies (RFC 7578 over RFC 2046), fed the body in
// pieces of any size; the parts it finds are the same however the body is cut.
//
// cpp-httplib 0.11 has a form parser of its own, but it refuses a body with a preamble and loses
// or refuses parts when a piece ends near a boundary, which on a real network is a matter of
// chance; so the server hands it the body as plain bytes and reads the form here.
//
// States: Preamble → (Headers → Data)* → Epilogue, or Invalid (final). The body is read as if a
// CRLF came before it, so the first delimiter is found like every other ("\r\n--" boundary). After
// a delimiter come optional blanks and CRLF (another part) or "--" (the end; the epilogue is
// ignored). A part's headers, and the preamble, may together hold at most `headerLimit` bytes.
// Parts reach the sink only when their Content-Disposition is form-data with a name; other parts
// are read and dropped. Thread contract: one thread.
#include "platform/services/HttpUploadPart.h"

#include <QByteArray>
#include <QByteArrayView>

namespace services {

class MultipartParser
{
public:
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void partBegan(const HttpUploadPart &part) = 0;
        virtual void partData(QByteArrayView bytes) = 0;
        virtual void partEnded() = 0;
    };

    enum class State { Preamble, Delimiter, Headers, Data, Epilogue, Invalid };
    enum class Fault { None, Malformed, HeadersTooLong };

    MultipartParser(QByteArray boundary, int headerLimit, Sink &sink);

    // The boundary parameter of a multipart/form-data Content-Type, or empty when the type is
    // another one or names no usable boundary (1 to 70 characters).
    static QByteArray boundaryOf(const QByteArray &contentType);

    // Reads the next piece; false once the body is known to be malformed (see fault()).
    bool feed(QByteArrayView bytes);
    // True once the closing delimiter was read.
    bool isFinished() const { return m_state == State::Epilogue; }
    State state() const { return m_state; }
    Fault fault() const { return m_fault; }

private:
    qsizetype step(QByteArrayView in);
    qsizetype readPreamble(QByteArrayView in);
    qsizetype readDelimiterEnd(QByteArrayView in);
    qsizetype readHeaders(QByteArrayView in);
    qsizetype readData(QByteArrayView in);
    qsizetype keptBack(QByteArrayView in) const;
    void beginPart(QByteArrayView headers);
    void fail(Fault fault);

    QByteArray m_delimiter; // "\r\n--" + boundary
    int m_headerLimit;
    Sink &m_sink;
    State m_state = State::Preamble;
    Fault m_fault = Fault::None;
    QByteArray m_pending; // bytes kept back until more arrive: a possible delimiter start, headers
    qsizetype m_headerBytes = 0;
    bool m_partOpen = false;
};

} // namespace services
