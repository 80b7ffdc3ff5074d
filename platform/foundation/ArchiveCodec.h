#pragma once
// The archive form of archived values: CBOR (RFC 8949) behind the self-describe tag 55799, with
// private tags for the typed values:
//
//   date   tag 0x564C0001 over an integer: milliseconds since 1970-01-01T00:00:00Z
//   image  tag 0x564C0002 over a byte string: PNG bytes (signature checked)
//   point  tag 0x564C0003 over [x, y]        (doubles)
//   size   tag 0x564C0004 over [w, h]
//   rect   tag 0x564C0005 over [x, y, w, h]
//
// Data is a byte string, strings are text strings, dictionaries are maps with text keys written
// in ascending key order. Encoding the same value always gives the same bytes.
//
// Decoding reads input from files, packages and sync peers: it never crashes, and what it
// allocates stays proportional to the input's size (declared lengths are checked against the
// bytes left before anything is read); it refuses (with a Status, answering an invalid QVariant) truncated or
// malformed CBOR, unknown tags and simple values, non-text or duplicate map keys, integers outside
// qint64, input larger than Limits::maxBytes, nesting deeper than Limits::maxDepth containers and
// more than Limits::maxItems values.
//
// Thread contract: stateless; any thread.
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace fnd {

class ArchiveCodec
{
public:
    enum class Status {
        Ok,
        Empty, // no bytes at all
        NotAnArchive, // no self-describe tag in front
        Truncated, // the input ends inside a value
        Malformed, // not well-formed CBOR, or a typed value with the wrong shape
        TrailingData, // bytes after the one top-level value
        UnknownTag, // a tag this codec does not know
        UnsupportedValue, // a value kind the model has no place for (encode or decode)
        DuplicateKey, // a map names the same key twice
        TooLarge, // input, or item count, past the limits
        TooDeep, // nesting past the limit
    };

    struct Limits
    {
        qsizetype maxBytes = 64 * 1024 * 1024;
        int maxDepth = 64;
        qsizetype maxItems = 4 * 1024 * 1024;
    };

    // The archive of `value`; empty with `status` UnsupportedValue or TooDeep when the value
    // holds a kind outside the model or nests deeper than the default depth limit.
    static QByteArray encode(const QVariant &value, Status *status = nullptr);
    static QVariant decode(const QByteArray &archive, Status *status = nullptr);
    static QVariant decode(const QByteArray &archive, const Limits &limits, Status *status);

    // English text of a status, for logs.
    static QString statusText(Status status);
};

} // namespace fnd
