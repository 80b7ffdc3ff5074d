// The browser's address rules: typed text, the https probe, the file names responses suggest and
// the translation page's target language.
#include "epub/BrowserAddress.h"

#include <gtest/gtest.h>

namespace {

// A row passes through both functions in turn: the typed text becomes a URL, and that same URL is
// judged. Refused schemes therefore come back unaltered from the first step and are turned down in
// the second.
TEST(BrowserAddress, TypedTextBecomesAWebAddressAndOnlyWebAddressesLoad)
{
    struct Case
    {
        const char *why;
        const char *text;
        const char *address;
        bool loads;
    };
    const Case kCases[] = {
        { "no scheme: http in front", "example.org/a", "http://example.org/a", true },
        { "white space around is dropped", "  example.org  ", "http://example.org", true },
        { "a loopback address with its port", "127.0.0.1:8080/x", "http://127.0.0.1:8080/x", true },
        { "https stays", "https://example.org/", "https://example.org/", true },
        { "a file address is never loaded", "file:///etc/passwd", "file:///etc/passwd", false },
        { "a script address is never loaded", "javascript:alert(1)", "javascript:alert(1)", false },
        { "our action links are not pages", "revuvivudivud://note/1", "revuvivudivud://note/1", false },
        { "empty text: no address", "   ", "", false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const QUrl url = browser::addressFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(url.toString(), QString::fromUtf8(c.address));
        EXPECT_EQ(browser::isWebAddress(url), c.loads);
    }
}

TEST(BrowserAddress, TheProbeAsksOverHttpsAndABookAddressOpensItsSite)
{
    // The address has http twice, as its scheme and inside the query, and both become https while
    // host and path stay.
    EXPECT_EQ(browser::probeAddress(QUrl("HTTP://example.org/a?u=http://b")).toString(),
        "https://example.org/a?u=https://b")
        << "every http:// of the address, any case";
    // Scheme, host and port stay; path, query and fragment go. The port has to survive, or the
    // address would name another server on that host.
    EXPECT_EQ(browser::hostAddress(QUrl("http://127.0.0.1:81/docs/book.pdf?x#y")).toString(),
        "http://127.0.0.1:81");
}

TEST(BrowserAddress, TheSuggestedFileNameComesFromTheHeaderElseThePath)
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Case
    {
        const char *why;
        Headers headers;
        const char *url;
        const char *name;
        // Judged from the resulting name alone: "Book.PDF" counts in spite of its capitals, and an
        // empty name does not.
        bool book;
    };
    // Header names are matched without regard to case, as the second and third rows spell theirs
    // differently. In the third row %C3%A9 is the two UTF-8 bytes of é, so the encoded name gives
    // "été.pdf".
    const Case kCases[] = {
        { "the path's last part", {}, "http://h/a/Book.PDF", "Book.PDF", true },
        { "a quoted header name wins", { { "Content-Disposition", "attachment; filename=\"x.epub\"" } },
            "http://h/get", "x.epub", true },
        { "the UTF-8 name wins over the plain one",
            { { "content-disposition",
                "attachment; filename=\"a.pdf\"; filename*=UTF-8''%C3%A9t%C3%A9.pdf" } },
            "http://h/get", "été.pdf", true },
        { "an archive is no book", {}, "http://h/a.zip", "a.zip", false },
        { "a page is no book", {}, "http://h/", "", false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const QString name = browser::suggestedFileName(c.headers, QUrl(QString::fromUtf8(c.url)));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(browser::isBookFileName(name), c.book);
    }
}

TEST(BrowserAddress, TheTranslationTargetIsTheFirstPartThatIsALanguageCode)
{
    // Asserted, not just expected, because first() and last() below need a list that is not empty.
    ASSERT_EQ(browser::translationCodes().size(), 149);
    EXPECT_EQ(browser::translationCodes().first(), "af");
    EXPECT_EQ(browser::translationCodes().last(), "zu");
    struct Case
    {
        const char *why;
        const char *address;
        const char *code;
    };
    // In the first row "#auto" is no code, so the next part, "fr", is taken and "bonjour" no
    // longer matters. In the second, "#en" is passed over for the same reason although "en" alone
    // would be a language, which leaves "zh-CN".
    const Case kCases[] = {
        { "a source part with # is not a code", "https://translate.example/#auto/fr/bonjour", "fr" },
        { "codes with a region", "https://translate.example/#en/zh-CN/hi", "zh-CN" },
        { "white space around a part", "https://translate.example/ de /x", "de" },
        { "no code at all", "https://translate.example/about", "" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(browser::translationTarget(QString::fromUtf8(c.address)), QString::fromUtf8(c.code));
    }
}

} // namespace
