// The frames of the sharing connection as a peer's stream delivers them: in pieces, several at
// once, cut inside a character, padded or never ending.
#include "exchange/SharingFrames.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace frametest {

using Kind = SharingFrameReader::Frame::Kind;

// A frame reduced to what the cases compare, so that expected frames can be written as plain
// initialisers.
struct Expected
{
    Kind kind;
    QString body;
};

QList<Expected> taken(const QList<SharingFrameReader::Frame> &frames)
{
    QList<Expected> out;
    for (const auto &f : frames)
        out.append({ f.kind, f.body });
    return out;
}

// QList's comparison finds this by the argument's namespace, so it has to stay in the same one as
// Expected.
bool operator==(const Expected &a, const Expected &b)
{
    return a.kind == b.kind && a.body == b.body;
}

// GoogleTest finds this by its name and the argument's namespace. Without it a failed comparison
// would print raw bytes instead of the frame's text.
void PrintTo(const Expected &e, std::ostream *os)
{
    *os << (e.kind == Kind::Hello ? "hello " : "message ") << e.body.toStdString();
}

TEST(SharingFrames, ReadsAreJoinedAndSplitIntoFrames)
{
    const QByteArray hello = SharingFrames::hello("192.168.1.4", "Ann's laptop");
    const QByteArray message = SharingFrames::message(R"({"message":"share_notebooks"})");
    const QByteArray accented = SharingFrames::message(R"({"sharename":"Café"})");
    // indexOf gives the position of the first byte of "é". Adding one makes left(inE) end with
    // that byte and mid(inE) begin with the second one.
    const qsizetype inE = accented.indexOf("\xc3") + 1; // between the two bytes of "é"
    // Read i of a case must give exactly the frames in perRead[i]. pendingAfter is the number of
    // bytes still held after the last read: 7 when a whole message is followed by the first 7
    // bytes of the next.
    const struct
    {
        QList<QByteArray> reads;
        QList<QList<Expected>> perRead;
        qsizetype pendingAfter;
        const char *why;
    } kCases[] = {
        { { message.left(5), message.mid(5, 10), message.mid(15) },
            { {}, {}, { { Kind::Message, R"({"message":"share_notebooks"})" } } }, 0,
            "one frame in three reads is taken once its end arrived" },
        { { message.chopped(1), QByteArray(1, '\0') },
            { {}, { { Kind::Message, R"({"message":"share_notebooks"})" } } }, 0,
            "a lone zero byte ends the frame and leaves nothing pending" },
        { { accented.left(inE), accented.mid(inE) },
            { {}, { { Kind::Message, QString::fromUtf8(R"({"sharename":"Café"})") } } }, 0,
            "a character cut between two reads" },
        { { message.left(12), message }, { {}, { { Kind::Message, R"({"message":"share_notebooks"})" } } }, 0,
            "a read beginning with a tag drops the incomplete frame before it" },
        { { hello + message },
            { { { Kind::Hello, "IP:192.168.1.4|Ann's laptop|2.1" },
                { Kind::Message, R"({"message":"share_notebooks"})" } } },
            0, "two frames in one read are both taken" },
        { { message + message.left(7) }, { { { Kind::Message, R"({"message":"share_notebooks"})" } } }, 7,
            "the start of the next frame waits for its end" },
        { { SharingFrames::message(R"({"title":"VELLORANCE here"})") },
            { { { Kind::Message, R"({"title":"VELLORANCE here"})" } } }, 0,
            "the trailer's word inside a body does not end the frame" },
        { { QByteArray("CV1\xff\xfe") + "VELLORANCE" + QByteArray(1, '\0'), message },
            { {}, { { Kind::Message, R"({"message":"share_notebooks"})" } } }, 0,
            "a frame that is no UTF-8 is dropped" },
        { { QByteArray("XX9{}VELLORANCE") + QByteArray(1, '\0') }, { {} }, 0, "an unknown tag is dropped" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Each case needs its own reader, because bytes left pending would run into the next case.
        SharingFrameReader reader;
        // value(i) gives an empty list past the end of perRead, so a read without an entry is
        // expected to give no frames.
        for (int i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(taken(reader.feed(c.reads[i])), c.perRead.value(i)) << "read " << i;
        EXPECT_EQ(reader.pending(), c.pendingAfter);
        // Dropped frames, such as bad UTF-8 or an unknown tag, must not stop the reader for good.
        EXPECT_FALSE(reader.isBroken());
    }
}

TEST(SharingFrames, AFrameWithoutAnEndPastOneMebibyteBreaksTheReader)
{
    SharingFrameReader reader;
    // The first piece has 102,403 bytes and each later one 102,400. After nine more the total is
    // 1,024,003, still under 1,048,576; the tenth brings it to 1,126,403. The later pieces carry
    // no tag, since a read beginning with one would drop the frame instead of growing it.
    const QByteArray piece = "CV1" + QByteArray(100 * 1024, 'a');
    EXPECT_TRUE(reader.feed(piece).isEmpty());
    for (int i = 0; i < 10; ++i)
        reader.feed(QByteArray(100 * 1024, 'a'));
    EXPECT_TRUE(reader.isBroken());
    // A fresh reader would return this complete frame, so the empty result comes from the broken
    // state.
    EXPECT_TRUE(reader.feed(SharingFrames::message("{}")).isEmpty()) << "a broken reader reads nothing more";
}

TEST(SharingFrames, HellosGiveAddressNameAndVersion)
{
    const struct
    {
        QString body;
        bool parsed;
        QString address, name;
        // Kept apart from the number: an unset version and one that is no number, such as "Lee",
        // both count as 0, but only the first is nullopt.
        std::optional<QString> version;
        double number;
        const char *why;
    } kCases[] = {
        { "IP:10.0.0.2|Ann|2.1", true, "10.0.0.2", "Ann", QString("2.1"), 2.1, "a current peer" },
        { "IP:10.0.0.2|Ann|2.0", true, "10.0.0.2", "Ann", QString("2.0"), 2.0, "an older peer" },
        { "IP:10.0.0.2|Ann", true, "10.0.0.2", "Ann", std::nullopt, 0, "no version: unset, counted as 0" },
        { "IP:10.0.0.2|Ann|", true, "10.0.0.2", "Ann", std::nullopt, 0, "an empty version is unset" },
        { "IP:10.0.0.2|Ann|Lee|2.1", true, "10.0.0.2", "Ann", QString("Lee"), 0,
            "a \"|\" in the name shifts the fields" },
        { "IP:10.0.0.2", false, {}, {}, std::nullopt, 0, "under two fields sets nothing" },
        { "hello", false, {}, {}, std::nullopt, 0, "no hello at all" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const auto hello = SharingFrames::parseHello(c.body);
        // Must be an ASSERT, since the checks below read through the optional.
        ASSERT_EQ(bool(hello), c.parsed);
        if (!hello)
            continue;
        EXPECT_EQ(hello->address, c.address);
        EXPECT_EQ(hello->name, c.name);
        EXPECT_EQ(hello->version, c.version);
        EXPECT_DOUBLE_EQ(SharingFrames::versionNumber(hello->version), c.number);
    }
    // The whole layout in bytes: tag, body, trailer word, zero byte. The zero is appended as a
    // character because a QByteArray made from a literal stops at the first zero.
    EXPECT_EQ(SharingFrames::hello("127.0.0.2", "B"), QByteArray("CV0IP:127.0.0.2|B|2.1VELLORANCE") + '\0');
}

} // namespace frametest
