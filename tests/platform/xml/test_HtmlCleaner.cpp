/*
 * Checks how outside HTML is reduced to text, formatting and permitted references. The first test
 * feeds a table of inputs through the cleaner, and the second runs one snippet twice to show what
 * the optional picture argument changes. Results are compared as exact markup, so the tests also
 * fix the way the cleaner writes HTML: attribute values in double quotes and no wrapper element
 * around the result.
 */
#include "platform/xml/HtmlCleaner.h"

#include <gtest/gtest.h>

using ui::HtmlCleaner;

TEST(HtmlCleaner, KeepsTextAndFormattingAndDropsWhatRunsOrReachesOut)
{
    struct Case
    {
        const char *in;
        const char *out;
        const char *why;
    };
    // Removal happens at three levels in these rows. A bad attribute goes and its element stays,
    // as with a javascript: link that becomes a bare a element; an unknown element goes and its
    // content stays; a form goes with everything inside it, so its paragraph is lost too. In the
    // tab row the literal holds a real tab, while the doubled backslash in the CSS row reaches the
    // cleaner as one backslash, and u\rl is url to a CSS parser.
    const Case cases[] = {
        { "<p>Hello <b>bold</b> &amp; <i>it</i></p>", "<p>Hello <b>bold</b> &amp; <i>it</i></p>",
            "formatting stays" },
        { "<p>a<script>alert(1)</script>b</p>", "<p>ab</p>", "scripts go with their code" },
        { "<img src=x.png onerror=alert(1)>", "<img src=\"x.png\">", "event attributes go" },
        { "<a href='javascript:alert(1)'>x</a>", "<a>x</a>", "javascript: links go" },
        { "<a href=' java\tscript:alert(1)'>x</a>", "<a>x</a>",
            "a scheme split by a tab is still javascript:" },
        { "<a href='JAVASCRIPT:alert(1)'>x</a>", "<a>x</a>", "schemes compare without case" },
        { "<a href='https://example.org/a'>x</a>", "<a href=\"https://example.org/a\">x</a>",
            "web links stay" },
        { "<a href='#n1'>x</a>", "<a href=\"#n1\">x</a>", "footnote links stay" },
        { "<a href='mailto:a@b.c'>x</a>", "<a href=\"mailto:a@b.c\">x</a>", "mail links stay" },
        { "<iframe src='https://evil'></iframe><p>t</p>", "<p>t</p>", "frames go" },
        { "<p>t</p><object data=x><param name=movie></object><embed src=x>", "<p>t</p>", "plug-ins go" },
        { "<form action=https://evil><input name=p><p>t</p></form>", "", "forms go with their fields" },
        { "<img src='https://cdn/x.png'>", "<img>", "remote pictures fetch nothing" },
        { "<img src='//cdn/x.png'>", "<img>", "protocol-relative pictures are remote" },
        { "<img src='file:///etc/passwd'>", "<img>", "file URLs read nothing" },
        { "<img src='data:image/svg+xml,<svg onload=alert(1)>'>", "<img>", "data URLs go" },
        { "<img src='images/a.png' alt='A'>", "<img src=\"images/a.png\" alt=\"A\">",
            "relative pictures stay" },
        { "<p style='color:red'>t</p>", "<p style=\"color:red\">t</p>", "plain styles stay" },
        { "<p style='background:url(https://evil/t.png)'>t</p>", "<p>t</p>", "styles that fetch go" },
        { "<p style='background:u\\rl(x)'>t</p>", "<p>t</p>", "a CSS escape spelling url( goes" },
        { "<style>@import 'https://evil';</style><p>t</p>", "<p>t</p>", "style sheets go" },
        { "<custom-tag><b>t</b></custom-tag>", "<b>t</b>", "unknown elements give way to their content" },
        { "<en-media type='image/png' hash='0a1b' onclick='x()'></en-media>",
            "<en-media type=\"image/png\" hash=\"0a1b\"></en-media>", "stored picture references stay" },
        { "<p>a<!-- <script>x</script> -->b</p>", "<p>ab</p>", "comments go" },
        { "<html><head><title>T</title><meta http-equiv=refresh "
          "content='0;url=x'></head><body><p>t</p></body></html>",
            "<p>t</p>", "the head and its refresh go" },
        { "<svg><script>alert(1)</script></svg><p>t</p>", "<p>t</p>", "scripts inside svg go with it" },
        { "<p title='&lt;script&gt;'>t</p>", "<p title=\"&lt;script&gt;\">t</p>",
            "markup in attributes stays escaped" },
        { "", "", "nothing gives nothing" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Only the result is trimmed, so white space left around the markup does not fail a row,
        // while a difference inside it does.
        EXPECT_EQ(HtmlCleaner::clean(QString::fromUtf8(c.in)).trimmed(), QString::fromUtf8(c.out));
    }
}

TEST(HtmlCleaner, RemotePicturesOnlyWhereTheCallerAllowsThem)
{
    // Picture and link point at the same host, which shows that the picture policy leaves the link
    // alone in both calls.
    const QString html = QStringLiteral("<img src='https://site/a.png'><a href='https://site/'>s</a>");
    EXPECT_EQ(HtmlCleaner::clean(html, HtmlCleaner::RemotePictures::Allowed),
        "<img src=\"https://site/a.png\"><a href=\"https://site/\">s</a>")
        << "a web-captured book keeps its pictures";
    EXPECT_EQ(HtmlCleaner::clean(html), "<img><a href=\"https://site/\">s</a>")
        << "other outside HTML does not";
}
