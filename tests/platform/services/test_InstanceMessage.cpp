/*
 * Tests the message that carries a start's arguments to the running instance: words become file or
 * URL items, items become bytes, and a decoder fed with bytes turns them back into items. The
 * decoder keeps its state between feeds and reports incomplete, complete or invalid, so bytes may
 * arrive in any pieces. The last test gives it input it must refuse, some of it before the
 * announced data has arrived.
 */
#include "platform/services/InstanceMessage.h"

#include <gtest/gtest.h>

using services::InstanceItem;
using services::InstanceMessage;

namespace {

const InstanceItem::Kind F = InstanceItem::Kind::File;
const InstanceItem::Kind U = InstanceItem::Kind::Url;

QList<InstanceItem> roundTrip(const QByteArray &bytes, int pieceSize)
{
    InstanceMessage decoder;
    // The last piece may be shorter, as mid() stops at the end of the data. The state is checked
    // only after the loop, because earlier feeds are expected to be incomplete.
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
        decoder.feed(bytes.mid(at, pieceSize));
    EXPECT_EQ(decoder.state(), InstanceMessage::State::Complete);
    return decoder.items();
}

} // namespace

TEST(InstanceMessage, WordsBecomeAbsoluteFilesOrUrlsAsGiven)
{
    struct Case
    {
        const char *why;
        QString word;
        InstanceItem expected;
    };
    // Relative words are resolved against the folder passed in and not the test's own:
    // ../b/./c.pdf from /home/u/work gives /home/u/b/c.pdf. URLs must come through unchanged,
    // query included.
    const Case cases[] = {
        { "a relative file is made absolute against the start's folder", "book.pdf",
            { F, "/home/u/work/book.pdf" } },
        { "dot segments are folded, links are not followed", "../b/./c.pdf", { F, "/home/u/b/c.pdf" } },
        { "an absolute file stays", "/tmp/x.pdf", { F, "/tmp/x.pdf" } },
        { "a web address is handed on as given", "https://example.org/a?b=1&c",
            { U, "https://example.org/a?b=1&c" } },
        { "our own scheme is a URL", "revuvivudivud://open?id=3", { U, "revuvivudivud://open?id=3" } },
        { "a drive-like single letter is no scheme", "C:notes", { F, "/home/u/work/C:notes" } },
        { "shell syntax is data, not run", "$(rm -rf ~); `x` \"q\" 'q'",
            { F, "/home/u/work/$(rm -rf ~); `x` \"q\" 'q'" } },
        { "a word that looks like an option is still a file", "--help", { F, "/home/u/work/--help" } },
        { "a newline stays inside the name", "a\nb", { F, "/home/u/work/a\nb" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto items = InstanceMessage::itemsFromArguments({ c.word }, "/home/u/work");
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].kind, c.expected.kind);
        EXPECT_EQ(items[0].text, c.expected.text);
    }
}

TEST(InstanceMessage, ItemsSurviveTheWireInAnyPieces)
{
    // Chosen to trip a careless encoding: multi-byte characters, quotes, an empty text and a line
    // break inside a name.
    const QList<InstanceItem> items
        = { { F, "/a b/ü 漢字.pdf" }, { U, "https://x.test/?q=\"'; $(y)" }, { F, "" }, { F, "/new\nline" } };
    const QByteArray bytes = InstanceMessage::encode(items);
    // Pieces of one byte cut through the length fields and through the middle of multi-byte
    // characters, so the decoder may not interpret either before it is whole. The last size sends
    // everything at once.
    for (int piece : { 1, 3, 7, int(bytes.size()) }) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(roundTrip(bytes, piece), items);
    }
    // An empty list is still a complete message, which lets a start without arguments reach the
    // listener.
    EXPECT_TRUE(roundTrip(InstanceMessage::encode({}), 1).isEmpty());
}

TEST(InstanceMessage, MalformedOrOversizedMessagesAreRefused)
{
    const QByteArray good = InstanceMessage::encode({ { F, "/x" } });
    QByteArray badKind = good;
    // The first four bytes are the item count, so index 4 is the kind letter of the first item.
    badKind[4] = 'x';
    QByteArray badUtf8 = InstanceMessage::encode({ { F, "ab" } });
    // The text is the last thing in the message, and the byte 0xff occurs nowhere in valid UTF-8.
    badUtf8[badUtf8.size() - 1] = char(0xff);
    // The count is big-endian: 00 01 00 01 is 65536 + 1. These four bytes alone must be refused,
    // without waiting for items. The explicit length keeps the NUL bytes.
    QByteArray tooMany("\x00\x01\x00\x01", 4); // 65537 items
    // Announces one file item of 0x7fffffff bytes, about 2 GiB, and sends none of them. The
    // literal is split so that the "f" is not read as another digit of the hex escape before it.
    QByteArray hugeItem = QByteArray("\x00\x00\x00\x01"
                                     "f\x7f\xff\xff\xff",
        9);
    struct Case
    {
        const char *why;
        QByteArray bytes;
        InstanceMessage::State expected;
    };
    const Case cases[] = {
        { "half a message waits for more", good.left(good.size() - 1), InstanceMessage::State::Incomplete },
        { "an unknown kind is refused", badKind, InstanceMessage::State::Invalid },
        { "bytes that are not UTF-8 are refused", badUtf8, InstanceMessage::State::Invalid },
        { "an item count past the bound is refused at once", tooMany, InstanceMessage::State::Invalid },
        { "an item length past the bound is refused before its bytes", hugeItem,
            InstanceMessage::State::Invalid },
        { "trailing bytes after a whole message are refused", good + "z", InstanceMessage::State::Invalid },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new decoder for each case, so that one refusal cannot colour the next result.
        InstanceMessage decoder;
        EXPECT_EQ(decoder.feed(c.bytes), c.expected);
    }
}
