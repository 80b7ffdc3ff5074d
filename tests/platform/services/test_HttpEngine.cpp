// The web server's request handling over bytes in memory: the same cpp-httplib parsing and the
// same limits as over a socket, with the input cut wherever a test likes.
#include "RecordingHooks.h"
#include "platform/services/HttpEngine.h"
#include "platform/services/HttpMemoryStream.h"

#include <gtest/gtest.h>

#include <climits>

namespace services {
namespace {

using test::HookLog;
using test::RecordedPart;
using test::RecordingHooks;

struct Served
{
    QByteArray output;
    QStringList events;
    QList<RecordedPart> parts;
};

// Runs one connection from start to end inside the call, so the log can be a local that the hooks
// refer to. As the tests use it, `pieces` gives the sizes in which the input arrives: { 1 } is
// byte by byte, { cut, INT_MAX } is a first piece and then the rest.
Served serve(const QByteArray &input, QList<int> pieces = {}, HttpLimits limits = {})
{
    HookLog log;
    HttpEngine engine(
        limits, HttpDocumentRoot(), [&log] { return std::make_unique<RecordingHooks>(log); }, 1);
    HttpMemoryStream stream(input, std::move(pieces), limits);
    engine.serveConnection(stream);
    return { stream.output(), log.events, log.parts };
}

// Content-Length is taken from the body given here, so a test that shortens the finished request
// gets a body smaller than the one declared.
QByteArray post(const QByteArray &body, const QByteArray &contentType = "multipart/form-data; boundary=XyZ")
{
    return "POST /upload HTTP/1.1\r\nHost: t\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Counts status lines, which shows whether the server went on to a further request on the same
// connection.
int answers(const QByteArray &output)
{
    return int(output.count("HTTP/1.1 "));
}

// Full of near misses: a line with one dash too few, a blank line as after part headers, a
// delimiter cut off after "Xy" and one with a wrong last letter. A reader that drops or repeats
// bytes when a match fails halfway would change this content.
const QByteArray kFileContent = "%PDF-1.4\r\n-XyZ half a delimiter\r\n\r\n--Xy\r\n--XyY\r\nend";

const QByteArray kForm = "--XyZ\r\n"
                         "Content-Disposition: form-data; name=\"title\"\r\n\r\n"
                         "Notes\r\n"
                         "--XyZ\r\n"
                         "Content-Disposition: form-data; name=\"file\"; filename=\"C:\\docs\\book.pdf\"\r\n"
                         "Content-Type: application/pdf\r\n\r\n"
    + kFileContent
    + "\r\n"
      "--XyZ--\r\n";

// For the file, the second value is the name reduced to its last component and the third is the
// name as the client sent it.
const QList<RecordedPart> kFormParts = {
    { "title", "", "", "Notes" },
    { "file", "book.pdf", "C:\\docs\\book.pdf", kFileContent },
};

TEST(HttpEngine, FormPartsAreTheSameHoweverTheBodyIsCut)
{
    const QByteArray request = post(kForm);
    struct Case
    {
        const char *why;
        QList<int> pieces;
    };
    QList<Case> cases = { { "the body whole", {} }, { "byte by byte", { 1 } } };
    // Every cut within two bytes of every boundary, before or inside it.
    for (qsizetype at = request.indexOf("--XyZ"); at >= 0; at = request.indexOf("--XyZ", at + 1)) {
        // Twelve cuts for each of the three boundaries. They run from before the line break ahead
        // of "--XyZ" to at + 9, which is just past the closing "--XyZ--" and its line break (7 + 2
        // bytes).
        for (qsizetype cut = at - 2; cut <= at + 9; ++cut)
            cases.append({ "cut near a boundary", { int(cut), INT_MAX } });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.why << " " << (c.pieces.isEmpty() ? 0 : c.pieces.first()));
        const Served s = serve(request, c.pieces);
        EXPECT_TRUE(s.output.startsWith("HTTP/1.1 200")) << s.output.left(60).constData();
        EXPECT_EQ(s.parts, kFormParts);
        EXPECT_EQ(s.events.last(), "end yes") << s.events.join(" | ").toStdString();
    }
}

TEST(HttpEngine, FormEdgeCases)
{
    // The part without a name comes first, so the test also shows that the reader finds its way to
    // the named part after dropping it.
    const QByteArray nameless
        = "--XyZ\r\nContent-Disposition: form-data; filename=\"x.txt\"\r\n\r\nlost\r\n"
          "--XyZ\r\nContent-Disposition: form-data; name=\"kept\"\r\n\r\nhere\r\n--XyZ--\r\n";
    struct Case
    {
        const char *why;
        QByteArray request;
        const char *status;
        QList<RecordedPart> parts;
        const char *lastEvent;
    };
    // Two cases end early in different ways. chopped(20) takes the last 11 bytes, which are the
    // closing boundary with its line breaks, and 9 bytes of the file, so fewer bytes arrive than
    // were declared. The form without its closing boundary arrives complete by its Content-Length
    // and is refused for its content.
    const Case cases[] = {
        { "a preamble before the first boundary is ignored", post("This is a preamble.\r\n" + kForm),
            "HTTP/1.1 200", kFormParts, "end yes" },
        { "a form without a boundary is refused unread", post(kForm, "multipart/form-data"), "HTTP/1.1 400",
            {}, "" },
        { "quoted parameters keep their semicolons and escaped quotes",
            post("--XyZ\r\nContent-Disposition: form-data; name=\"a;b\"; filename=\"say "
                 "\\\"hi\\\".txt\"\r\n\r\n"
                 "x\r\n--XyZ--"),
            "HTTP/1.1 200", { { "a;b", "say \"hi\".txt", "say \"hi\".txt", "x" } }, "end yes" },
        { "blanks after a delimiter and an epilogue are allowed",
            post("--XyZ  \r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nv\r\n--XyZ--\r\nepilogue"),
            "HTTP/1.1 200", { { "n", "", "", "v" } }, "end yes" },
        { "a delimiter followed by junk is malformed",
            post("--XyZjunk\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nv\r\n--XyZ--"),
            "HTTP/1.1 400", {}, "end no" },
        { "a part without a name is read and dropped", post(nameless), "HTTP/1.1 200",
            { { "kept", "", "", "here" } }, "end yes" },
        { "a body that stops short ends unfinished", post(kForm).chopped(20), "", kFormParts.mid(0, 1),
            "end no" },
        { "a form without its closing boundary ends unfinished", post(kForm.left(kForm.indexOf("--XyZ--"))),
            "HTTP/1.1 400", kFormParts.mid(0, 1), "end no" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const Served s = serve(c.request);
        EXPECT_TRUE(s.output.startsWith(c.status)) << s.output.left(60).constData();
        // At most one and not exactly one, because a request whose body stops short need not be
        // answered.
        EXPECT_LE(answers(s.output), 1);
        // A part cut short by the end is recorded with what arrived; only its name matters here.
        ASSERT_GE(s.parts.size(), c.parts.size());
        // The size check above keeps the index in range, since an ASSERT leaves the test when it
        // fails.
        for (qsizetype i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(s.parts[i].name, c.parts[i].name);
        // Only a form that was accepted must match in full, with file names, contents and the
        // number of parts.
        if (QByteArray(c.status) == "HTTP/1.1 200") {
            EXPECT_EQ(s.parts, c.parts);
        }
        // last() must not be called on an empty list, and a form refused unread leaves no events.
        EXPECT_EQ(s.events.isEmpty() ? QString() : s.events.last(), c.lastEvent);
    }
}

TEST(HttpEngine, BoundsAreAnsweredBeforeReadingOn)
{
    HttpLimits limits;
    limits.requestLineBytes = 200;
    limits.headerLineBytes = 300;
    limits.headerBytes = 1000;
    limits.headerCount = 10;
    limits.partHeaderBytes = 500;
    // Eleven lines against a limit of ten, but under 100 bytes together, so that only the count is
    // exceeded.
    QByteArray manyHeaders = "GET /ok HTTP/1.1\r\n";
    for (int i = 0; i < 11; ++i)
        manyHeaders += "X-" + QByteArray::number(i) + ": v\r\n";
    // Each line is 5 + 250 + 2 = 257 bytes, under the 300 allowed, and five lines are under the
    // ten allowed. Together they make 1285 bytes, so only the limit of 1000 for all headers is
    // exceeded.
    QByteArray bigHeaders = "GET /ok HTTP/1.1\r\n";
    for (int i = 0; i < 5; ++i)
        bigHeaders += "X-" + QByteArray::number(i) + ": " + QByteArray(250, 'v') + "\r\n";
    // Ends the headers where they are still open and adds a good request behind. If the server
    // read on after refusing, that request would bring a second answer.
    const QByteArray followed = "\r\nGET /ok HTTP/1.1\r\nHost: t\r\n\r\n";
    // Declares 2 TiB but sends only a few bytes, so the refusal has to come from the header alone.
    const QByteArray hugeUpload = "POST /upload HTTP/1.1\r\nHost: t\r\nContent-Type: multipart/form-data; "
                                  "boundary=XyZ\r\nContent-Length: 2199023255552\r\n\r\n--XyZ\r\n";
    const QByteArray longPartHeader = post("--XyZ\r\nContent-Disposition: form-data; name=\"f\"\r\nX-Pad: "
        + QByteArray(5000, 'p') + "\r\n\r\nx\r\n--XyZ--\r\n");
    struct Case
    {
        const char *why;
        QByteArray request;
        const char *status;
        // True only where the fault lies inside the body: a part's headers cannot be judged before
        // the body is being read.
        bool bodyBegan;
    };
    const Case cases[] = {
        { "a long request line", "GET /" + QByteArray(300, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414",
            false },
        { "a long header line", "GET /ok HTTP/1.1\r\nX-Big: " + QByteArray(400, 'b') + followed,
            "HTTP/1.1 431", false },
        { "too many header lines", manyHeaders + followed, "HTTP/1.1 431", false },
        { "too many header bytes", bigHeaders + followed, "HTTP/1.1 431", false },
        { "a declared body past the route's limit", hugeUpload + followed, "HTTP/1.1 413", false },
        { "a body to a route that takes none",
            "POST /ok HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" + followed, "HTTP/1.1 405", false },
        { "a compressed body, whose inflated size no limit holds",
            "POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Encoding: "
            "gzip\r\nContent-Length: 5\r\n\r\nhello"
                + followed,
            "HTTP/1.1 415", false },
        { "a part's headers past their bound", longPartHeader + followed, "HTTP/1.1 413", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const Served s = serve(c.request, {}, limits);
        EXPECT_TRUE(s.output.startsWith(c.status)) << s.output.left(60).constData();
        EXPECT_EQ(answers(s.output), 1) << "the connection closes after the refusal";
        EXPECT_EQ(!s.events.filter("begin").isEmpty(), c.bodyBegan) << "no body is read before the refusal";
    }
}

TEST(HttpEngine, KeptAliveConnectionAnswersEveryPipelinedRequest)
{
    const QByteArray one = "GET /ok HTTP/1.1\r\nHost: t\r\n\r\n";
    // Each request is 29 bytes, so pieces of 7 do not line up with them: the fifth piece holds the
    // last byte of the first request and six bytes of the second. What was read too far must be
    // kept for the next request.
    const Served s = serve(one + one + one, { 7 });
    EXPECT_EQ(answers(s.output), 3);
    EXPECT_EQ(s.output.count("ok\n"), 3);
}

TEST(HttpEngine, UploadFileNamesReachTheHooksAsTheirLastComponent)
{
    struct Case
    {
        const char *why;
        QByteArray raw;
        QString safe;
    };
    // Both kinds of slash separate components, whatever system the server runs on. An empty result
    // means that no usable name is left: a control character rejects the whole name instead of
    // being cut out of it.
    const Case cases[] = {
        { "a plain name", "book.pdf", "book.pdf" },
        { "a path climbing out keeps its last component", "../../etc/passwd", "passwd" },
        { "a Windows client path", "C:\\Users\\ada\\notes.vellorances", "notes.vellorances" },
        { "a bare dot-dot", "..", "" },
        { "a bare dot after a path", "dir/.", "" },
        { "a trailing slash leaves no name", "dir/", "" },
        { "a control character", "evil\x01name.pdf", "" },
        { "a newline", "two\nlines.pdf", "" },
        { "UTF-8 stays", "R\xc3\xa9sum\xc3\xa9.pdf", QString::fromUtf8("R\xc3\xa9sum\xc3\xa9.pdf") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(HttpUploadPart::safeFileName(c.raw), c.safe);
    }
}

} // namespace
} // namespace services
