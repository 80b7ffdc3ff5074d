// The local dictionary client against a fake DICT server on loopback, against none, and its
// command line for words that try to break out of it.
#include "base/DictClient.h"

#include "support/FakeDictServer.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The header line that precedes a definition's text: the word, the database name and its
// description, each of which is read back in a later test.
const QByteArray kGcide
    = "151 \"lexicon\" gcide \"The Collaborative International Dictionary of English\"\r\n";

// Runs the blocking look-up on a thread of its own while this thread serves the fake.
DictClient::Result lookUp(int port, const QString &word, int timeoutMs = DictClient::kDefaultTimeoutMs)
{
    // Written by the look-up thread through a reference and read here only after wait(). Should
    // the 20 s limit pass, the failure is recorded and wait() still blocks, so the thread cannot
    // write to a variable that is gone.
    DictClient::Result result;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { result = DictClient(port, timeoutMs).define(word); }));
    thread->start();
    EXPECT_TRUE(vltest::waitUntil([&] { return thread->isFinished(); }, 20000));
    thread->wait();
    return result;
}

TEST(DictClient, ReadsTheServersAnswer)
{
    // `commands` shows how far the conversation got: 2 is DEFINE followed by QUIT, 1 is a DEFINE
    // after which the client gave up without QUIT, and 0 means it left at the greeting.
    struct Case
    {
        const char *why;
        QByteArray banner, answer;
        bool closeAfterAnswer;
        DictClient::Status status;
        QStringList texts; // of the definitions found
        int commands; // lines the server read
    } const cases[] = {
        { "one definition", {},
            "150 1 definitions retrieved\r\n" + kGcide
                + "Lexicon \\Lex\"i*con\\, n.\r\n   A dictionary.\r\n.\r\n250 ok\r\n",
            false, DictClient::Status::Found, { "Lexicon \\Lex\"i*con\\, n.\n   A dictionary." }, 2 },
        { "two databases; a dot-stuffed line and a text line that looks like a status stay text", {},
            "150 2 definitions retrieved\r\n" + kGcide + "..dotted\r\n250 not the end\r\n.\r\n"
                + "151 \"lexicon\" wn \"WordNet\"\r\nn 1: a word list\r\n.\r\n250 ok\r\n",
            false, DictClient::Status::Found, { ".dotted\n250 not the end", "n 1: a word list" }, 2 },
        { "no match", {}, "552 no match\r\n", false, DictClient::Status::NoMatch, {}, 2 },
        { "no databases: refused, nothing more said", {}, "554 no databases present\r\n", false,
            DictClient::Status::Failed, {}, 1 },
        { "refused at the greeting: nothing is asked", "530 access denied\r\n", {}, false,
            DictClient::Status::Failed, {}, 0 },
        { "broken off inside a definition", {}, "150 1 definitions retrieved\r\n" + kGcide + "Lexicon\r\n",
            true, DictClient::Status::Failed, {}, 1 },
        { "an answer past the bound fails instead of growing without end", {},
            "150 1 definitions retrieved\r\n" + kGcide + QByteArray(DictClient::kMaxResponseBytes + 10, 'a')
                + "\r\n.\r\n250 ok\r\n",
            false, DictClient::Status::Failed, {}, 1 },
        { "a 150 followed by no definition is no match", {}, "150 1 definitions retrieved\r\n250 ok\r\n",
            false, DictClient::Status::NoMatch, {}, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::FakeDictServer server;
        // An empty banner in a case means that the fake keeps its own greeting, not that it stays
        // silent.
        if (!c.banner.isEmpty())
            server.banner = c.banner;
        server.answer = c.answer;
        server.closeAfterAnswer = c.closeAfterAnswer;
        const DictClient::Result result = lookUp(server.port(), QStringLiteral("lexicon"));
        EXPECT_EQ(result.status, c.status) << qPrintable(result.error);
        QStringList texts;
        for (const DictClient::Definition &d : result.definitions)
            texts.append(d.text);
        EXPECT_EQ(texts, c.texts);
        if (c.status == DictClient::Status::Failed) {
            EXPECT_FALSE(result.error.isEmpty());
        }
        // The look-up may return before the fake has read the final QUIT, so the count is awaited
        // first. The result of the wait is ignored because the comparison below reports a
        // shortfall.
        vltest::waitUntil([&] { return server.commands.size() >= c.commands; }, 2000);
        EXPECT_EQ(server.commands.size(), c.commands);
        if (!server.commands.isEmpty()) {
            EXPECT_EQ(server.commands.first(), "DEFINE * \"lexicon\"\r\n");
        }
    }
}

TEST(DictClient, NamesTheDatabaseOfEachDefinition)
{
    vltest::FakeDictServer server;
    server.answer = "150 1 definitions retrieved\r\n" + kGcide + "A dictionary.\r\n.\r\n250 ok\r\n";
    const DictClient::Result result = lookUp(server.port(), QStringLiteral("lexicon"));
    ASSERT_EQ(result.definitions.size(), 1);
    EXPECT_EQ(result.definitions[0].word, "lexicon");
    EXPECT_EQ(result.definitions[0].database, "gcide");
    EXPECT_EQ(
        result.definitions[0].databaseDescription, "The Collaborative International Dictionary of English");
}

TEST(DictClient, WithoutAServerTheAnswerIsNoServer)
{
    // Nothing listens on this port, so the connection itself fails; that has a status of its own,
    // apart from a server that answers badly or not at all.
    const DictClient::Result result = lookUp(vltest::FakeDictServer::closedPort(), QStringLiteral("lexicon"));
    EXPECT_EQ(result.status, DictClient::Status::NoServer);
}

TEST(DictClient, ASilentServerFailsAtTheDeadlineInsteadOfHanging)
{
    vltest::FakeDictServer server;
    // The connection is accepted but no greeting follows, so only the 200 ms limit can end the
    // look-up. The outcome is Failed and not NoServer, since a server was reached.
    server.banner.clear();
    const DictClient::Result result = lookUp(server.port(), QStringLiteral("lexicon"), 200);
    EXPECT_EQ(result.status, DictClient::Status::Failed);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(DictClient, AnEmptyWordAsksNothing)
{
    vltest::FakeDictServer server;
    // Once the white space is gone no word is left, so the answer is NoMatch and no connection is
    // opened.
    EXPECT_EQ(lookUp(server.port(), QStringLiteral(" \r\n\t ")).status, DictClient::Status::NoMatch);
    EXPECT_EQ(server.connections, 0);
}

TEST(DictClient, AWordIsOneQuotedParameterOfOneCommandLine)
{
    // Runs of white space and control characters collapse into one space and the ends are trimmed
    // before quoting, so `  look   up ` becomes `look up`. Quotes and backslashes each gain a
    // backslash, which keeps them inside the parameter.
    struct Case
    {
        const char *why;
        QString word;
        QByteArray command;
    } const cases[] = {
        { "a word", "lexicon", "DEFINE * \"lexicon\"\r\n" },
        { "a phrase stays one parameter", "  look   up ", "DEFINE * \"look up\"\r\n" },
        { "line breaks cannot start a second command", "evil\r\nQUIT\nSHOW DB",
            "DEFINE * \"evil QUIT SHOW DB\"\r\n" },
        { "quotes and backslashes are escaped", "say \"hi\" \\ now",
            "DEFINE * \"say \\\"hi\\\" \\\\ now\"\r\n" },
        { "other control characters become spaces", QString("a") + QChar(0) + "b" + QChar(0x7f) + "c",
            "DEFINE * \"a b c\"\r\n" },
        { "UTF-8",
            QString::fromUtf8("Stra\xc3\x9f"
                              "e"),
            "DEFINE * \"Stra\xc3\x9f"
            "e\"\r\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DictClient::defineCommand(c.word), c.command);
    }

    // Long words are cut to the protocol's line length on a character boundary.
    const QByteArray longLine = DictClient::defineCommand(QString(2000, QChar(0x00e9)));
    EXPECT_LE(longLine.size(), 1024);
    EXPECT_TRUE(longLine.endsWith("\"\r\n"));
    EXPECT_EQ(longLine.count('\n'), 1);
    // Half a character would decode to a replacement character and encode to different bytes, so
    // an unchanged round trip shows that the cut fell between characters.
    EXPECT_EQ(QString::fromUtf8(longLine).toUtf8(), longLine) << "no split character";
    // Each quote turns into two bytes, 3000 in all. The line must end in an escaped quote and then
    // the closing one; a cut after a lone backslash would escape the closing quote and leave the
    // parameter open.
    const QByteArray quotes = DictClient::defineCommand(QString(1500, QChar('"')));
    EXPECT_LE(quotes.size(), 1024);
    EXPECT_TRUE(quotes.endsWith("\\\"\"\r\n")) << "an escape is never cut in half";

    // End to end: the server reads one DEFINE line, then QUIT.
    vltest::FakeDictServer server;
    server.answer = "552 no match\r\n";
    lookUp(server.port(), QStringLiteral("evil\r\nQUIT"));
    // QUIT can arrive after the look-up has returned, so the list is compared only once both lines
    // are in or two seconds have passed.
    vltest::waitUntil([&] { return server.commands.size() >= 2; }, 2000);
    EXPECT_EQ(server.commands, (QByteArrayList { "DEFINE * \"evil QUIT\"\r\n", "QUIT\r\n" }));
}

TEST(DictClient, MalformedAnswersFailSoft)
{
    // Handed straight to the parser, with no server involved. They range from no bytes at all to a
    // missing header, an unclosed quote, a text without its final dot and an unknown status;
    // either NoMatch or Failed is accepted, but not Found.
    const QByteArray answers[] = { "", "garbage", "150 x\r\n151\r\n", "150 x\r\n151 \"w\" db\r\nunterminated",
        "150 x\r\n151 \"unclosed db\r\ntext\r\n.\r\n250 ok\r\n", "150 x\r\n999 what\r\n" };
    for (const QByteArray &a : answers) {
        SCOPED_TRACE(a.constData());
        const DictClient::Result r = DictClient::parseDefinitions(a);
        EXPECT_NE(r.status, DictClient::Status::Found);
    }
}

} // namespace
