#pragma once
// The frames two sharing devices exchange over their stream pair:
//
//   "CV0" hello body   "VELLORANCE" zero byte    hello: "IP:<address>|<sharing name>|<version>"
//   "CV1" JSON object  "VELLORANCE" zero byte    message: {"message": name, further keys}
//
// The reader (SharingFrameReader) is fed whatever each read of the stream brought. A frame ends
// at the trailer followed by its zero byte (a body holds no zero byte, so a title containing the
// trailer's word never cuts a frame); several frames in one read are each taken, a frame may take
// any number of reads, and zero bytes between frames are dropped. A read that begins with a tag
// while an earlier frame is incomplete drops the earlier one (the peer started over). A frame that
// is not valid UTF-8 or has no known tag is ignored. Pending bytes past kMaxPending without an
// end are a broken peer: the reader says so and the connection ends.
// Thread contract: none (a plain value per connection).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class SharingFrames
{
public:
    static constexpr const char *kVersion = "2.1";

    struct Hello
    {
        QString address;
        QString name;
        std::optional<QString> version; // unset: no third field, or an empty one
    };

    // The frame texts, zero byte included.
    static QByteArray hello(const QString &address, const QString &name);
    static QByteArray message(const QByteArray &json);
    // A hello body ("IP:a|b|c"); nullopt for one of under two fields or without "IP:".
    static std::optional<Hello> parseHello(const QString &body);
    // The peer's version as a number (unset or unreadable: 0).
    static double versionNumber(const std::optional<QString> &version);
};

class SharingFrameReader
{
public:
    static constexpr qsizetype kMaxPending = 1024 * 1024;

    struct Frame
    {
        enum class Kind { Hello, Message };
        Kind kind;
        QString body;
    };

    // Takes one read's bytes; answers the frames it completed, in order.
    QList<Frame> feed(const QByteArray &bytes);
    // The pending data passed kMaxPending; nothing more is read.
    bool isBroken() const { return m_broken; }
    qsizetype pending() const { return m_pending.size(); }
    void clear();

private:
    QByteArray m_pending;
    bool m_broken = false;
};
