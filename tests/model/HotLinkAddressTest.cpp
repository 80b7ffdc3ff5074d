// Which tapped link words open, and the address each opens.
#include "model/HotLinkAddress.h"

#include <gtest/gtest.h>

TEST(HotLinkAddressTest, OnlyWebAddressesOpen)
{
    struct Case
    {
        const char *word;
        const char *opens; // "" when the word opens nothing
    };
    const Case cases[] = {
        { "http://example.org/a?b=1", "http://example.org/a?b=1" },
        { "https://example.org", "https://example.org" },
        { "HTTPS://Example.org/x", "https://example.org/x" },
        { "www.example.org", "http://www.example.org" },
        { "WWW.example.org/path", "http://www.example.org/path" },
        { " https://example.org ", "https://example.org" },
        { "javascript:alert(1)", "" },
        { "JavaScript://example.org/%0Aalert(1)", "" },
        { "file:///etc/passwd", "" },
        { "file://host/share", "" },
        { "ftp://example.org/f", "" },
        { "mailto:someone@example.org", "" },
        { "data:text/html,<b>x</b>", "" },
        { "corvane://asset/x", "" },
        { "example.org/path", "" },
        { "//example.org", "" },
        { "http://", "" },
        { "https:///path-only", "" },
        { "www.", "" },
        { "", "" },
    };
    for (const Case &c : cases) {
        const QUrl url = HotLinkAddress::addressToOpen(QString::fromUtf8(c.word));
        if (*c.opens == 0) {
            EXPECT_TRUE(url.isEmpty()) << c.word << " opened " << url.toString().toStdString();
        } else {
            // The comparison is with the normalised text: QUrl writes scheme and host in lower
            // case, so the upper-case rows expect lower-case results.
            EXPECT_EQ(url.toString().toStdString(), c.opens) << c.word;
        }
    }
}
