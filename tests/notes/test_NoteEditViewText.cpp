// The web editor's text rules without its page: which texts are plain-like, what the editor gets
// for a text, plain text from HTML, the formula test, and reads before the page has loaded.
#include "notes/NoteEditViewController.h"

#include <gtest/gtest.h>

namespace {
using C = NoteEditViewController;
}

// Each row runs a text through both conversions, into the editor's content and back, so the two
// are checked as inverses. The one row that does not return its own text is the line break tag,
// which comes back as a newline.
TEST(NoteEditViewText, PlainLikeTextKeepsItsCharactersThroughTheEditor)
{
    struct Case
    {
        const char *why;
        QString text;
        QString content; // what the editor gets
        QString back; // plain text read from that content
    };
    // The third row shows why ampersands must be escaped too: a typed "&lt;" becomes "&amp;lt;"
    // and reads back as typed. Passed on unescaped, it would come back as "<".
    const Case cases[] = {
        { "a literal < would start a tag", "a<b", "a&lt;b", "a<b" },
        { "an ampersand", "x & y", "x &amp; y", "x & y" },
        { "a typed entity stays an entity", "&lt;", "&amp;lt;", "&lt;" },
        { "newlines become line breaks", "two\nwords", "two<br/>words", "two\nwords" },
        { "a <br/> tag counts as a line break", "two<br/>words", "two<br/>words", "two\nwords" },
        { "quotes and backslashes", "say \"hi\" \\o/", "say &quot;hi&quot; \\o/", "say \"hi\" \\o/" },
        { "runs of spaces survive HTML's collapsing", "a  b", "a &nbsp;b", "a  b" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(C::testHtmlPlain(c.text));
        EXPECT_EQ(C::editorContent(c.text), c.content);
        EXPECT_EQ(C::processPlainText(c.content), c.back);
    }
}

TEST(NoteEditViewText, RichContentGoesInAsItIsWithoutNewlines)
{
    EXPECT_FALSE(C::testHtmlPlain("<b>x</b>"));
    EXPECT_TRUE(C::testHtmlPlain("<p>one</p><p>two<br /></p>")) << "only paragraphs and line breaks";
    // Bold and italic tags make this text rich, so its tags pass unescaped. Its "\n" and "\r\n"
    // are removed, where plain-like text would get line break tags for them.
    EXPECT_EQ(C::editorContent("<b>x</b>\n<i>y</i>\r\n"), "<b>x</b><i>y</i>");
    EXPECT_EQ(C::processPlainText("<p>one</p><ul><li>a</li></ul>"), "one\n\n\na")
        << "a line break before the list";
    EXPECT_EQ(C::processPlainText("<p>one</p>\n\n<p>two <b>2</b></p>\n"), "one\ntwo 2")
        << "the editor's newlines between blocks are no text";
}

TEST(NoteEditViewText, TheFormulaTestNeedsTheWholeClassInEitherQuotes)
{
    struct Case
    {
        const char *why;
        QString html;
        bool math;
    };
    // The second row allows an upper-case tag name and spaces around the equals sign and before
    // the closing bracket. The third has the class text but no span tag, so matching on the class
    // alone would be wrong.
    const Case cases[] = {
        { "double quotes", "<span class=\"math-tex\">x</span>", true },
        { "single quotes", "<SPAN class = 'math-tex' >x</SPAN>", true },
        { "the class text outside a span", "it reads 'math-tex'> in prose", false },
        { "another class", "<span class=\"math\">x</span>", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(C::hasMathSpan(c.html), c.math);
    }
}

TEST(NoteEditViewText, BeforeThePageLoadedReadsAnswerTheStoredText)
{
    C plain;
    plain.setEditText("a<b\nc");
    EXPECT_EQ(plain.editText(), "a<b\nc");
    // Plain-like text gives an empty optional, not a copy of itself, so a caller must be ready to
    // use editText() instead. Rich text, as below, gives its words without tags.
    EXPECT_EQ(plain.htmlPlainText(), std::nullopt);
    // Storing a text with setEditText() is not an edit by the user.
    EXPECT_FALSE(plain.dirty());

    C rich;
    rich.setEditText("<b>bold</b> word");
    EXPECT_EQ(rich.editText(), "<b>bold</b> word");
    EXPECT_EQ(rich.htmlPlainText(), QString("bold word"));

    C huge;
    // 1 << 20 is 1,048,576 characters.
    const QString megabyte(1 << 20, QLatin1Char('x'));
    huge.setEditText(megabyte);
    EXPECT_EQ(huge.editText(), megabyte) << "a 1 MB comment comes back whole";
}
