#pragma once
// The one message a second start of the application sends to the running instance: the files and
// URLs it was started with, in order. Wire form (all integers big-endian):
//   u32 item count, then per item: u8 kind ('f' file, 'u' URL), u32 byte length, UTF-8 bytes.
// The receiver answers a whole, valid message with the single byte kAcknowledgement.
//
// Items are data and nothing else: a file is an absolute path, a URL the text it was given as.
// No item is ever expanded, split or interpreted by a shell on either side.
//
// Decoding is incremental (bytes arrive in any pieces) and bounded: a message past kMaxItems items
// or kMaxBytes bytes, an unknown kind or text that is not valid UTF-8 makes the decoder Invalid,
// and it stays so. Thread contract: none (plain values).
#include <QByteArray>
#include <QList>
#include <QString>

namespace services {

struct InstanceItem
{
    enum class Kind { File, Url };
    Kind kind = Kind::File;
    QString text;

    bool operator==(const InstanceItem &other) const = default;
};

class InstanceMessage
{
public:
    static constexpr int kMaxItems = 65536;
    static constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;
    static constexpr char kAcknowledgement = '\x06';

    enum class State { Incomplete, Complete, Invalid };

    // The command-line words of a start, split into items: a word that starts with a URL scheme of
    // two or more letters ("https:", "revuvivudivud:", not "C:") is a URL handed on as given; any
    // other word is a file, made absolute against `workingFolder` (not resolved through links).
    static QList<InstanceItem> itemsFromArguments(const QStringList &words, const QString &workingFolder);

    static QByteArray encode(const QList<InstanceItem> &items);

    // Appends received bytes; answers the state after them. Bytes past a complete message make
    // it Invalid (one message per connection).
    State feed(const QByteArray &bytes);
    State state() const { return m_state; }
    // The items of a Complete message.
    const QList<InstanceItem> &items() const { return m_items; }

private:
    State parse();

    QByteArray m_buffer;
    qsizetype m_received = 0;
    QList<InstanceItem> m_items;
    State m_state = State::Incomplete;
};

} // namespace services
