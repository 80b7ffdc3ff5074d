// The comment editor with its real page and Debian's CKEditor: what comes back from the editor
// for plain, rich and formula content, untouched and typed into.
#include "notes/NoteEditViewController.h"
#include "platform/web/WebView.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {
// Shared limit in milliseconds for a page load and for each typed change to show up in the mirror.
constexpr int kWaitMs = 20000;

// A comment editor on `text`, its page loaded and its editor reporting.
std::shared_ptr<NoteEditViewController> loaded(const QString &text)
{
    auto editor = std::make_shared<NoteEditViewController>();
    // The text goes in before the view is asked for and sized, so the wait below is for a page
    // that already has its content.
    editor->setEditText(text);
    editor->view()->setFrame(QRectF(0, 0, 650, 400));
    // Ready means that the mirrored editorData is a string. An empty string counts as well, so
    // blank content would not run into the time limit.
    const bool ready = vltest::waitUntil(
        [&] { return editor->webEditor()->mirrorValue(QStringLiteral("editorData")).isString(); }, kWaitMs);
    // EXPECT rather than ASSERT, because a fatal assertion needs a void function. After a timeout
    // the caller still gets the editor and its own checks go on.
    EXPECT_TRUE(ready) << "the editor page reports its content";
    return editor;
}

// Inserts HTML at the caret as typing would, and waits until the page mirrored the change.
void type(NoteEditViewController &editor, const QString &html)
{
    // Read before the insertion, since the wait compares against it. HTML that leaves the content
    // the same would never end the wait early and would fail here.
    const QString before = editor.webEditor()->mirrorValue(QStringLiteral("editorData")).toString();
    editor.webEditor()->call(QStringLiteral("CKEDITOR.instances.editor1.insertHtml"), { html });
    EXPECT_TRUE(vltest::waitUntil(
        [&] { return editor.webEditor()->mirrorValue(QStringLiteral("editorData")).toString() != before; },
        kWaitMs));
}
} // namespace

TEST(NoteEditViewControllerPage, PlainTextComesBackAsItWentIn)
{
    struct Case
    {
        const char *why;
        QString text;
        QString back;
    };
    const Case cases[] = {
        { "a line break tag is a line end", "two<br/>words", "two\nwords" },
        { "a literal <", "a<b", "a<b" },
        { "an ampersand", "x & y", "x & y" },
        { "a typed entity", "&lt;", "&lt;" },
        { "quotes and backslashes", "say \"hi\" \\o/", "say \"hi\" \\o/" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto editor = loaded(c.text);
        EXPECT_EQ(editor->editText(), c.back);
        EXPECT_EQ(editor->htmlPlainText(), std::nullopt) << "line breaks only: saved as plain text";
        EXPECT_FALSE(editor->dirty()) << "untouched";
    }
}

TEST(NoteEditViewControllerPage, RichContentArrivesAsFormattingAndTypingMakesItDirty)
{
    auto editor = loaded("<b>x</b>");
    const QString data = editor->webEditor()->mirrorValue("editorData").toString();
    // CKEditor may write bold as strong or keep b; either shows that the tag arrived as formatting
    // and not as text.
    EXPECT_TRUE(data.contains("<strong>x</strong>") || data.contains("<b>x</b>")) << data.toStdString();
    EXPECT_EQ(editor->htmlPlainText(), QString("x"));
    EXPECT_FALSE(editor->dirty());
    // type() returns after the mirror has changed, so dirty() and htmlSize() below see the edited
    // page.
    type(*editor, "<b>bold</b>");
    EXPECT_TRUE(editor->dirty());
    const QSizeF size = editor->htmlSize();
    EXPECT_GT(size.width(), 400);
    EXPECT_GT(size.height(), 40);
}

TEST(NoteEditViewControllerPage, AFormulaIsMeasuredAtItsOwnWidth)
{
    auto editor = loaded("<p><span class=\"math-tex\">\\(x^2\\)</span></p>");
    const QSizeF size = editor->htmlSize();
    // The editing area of an editor resized to the formula width, less its margins.
    EXPECT_LE(size.width(), NoteEditViewController::kMathWidth);
    EXPECT_GT(size.width(), NoteEditViewController::kMathWidth - 80);
    // The class name stands here as quoted words before an escaped ">", not on an element. A plain
    // search of the HTML for it would squeeze this prose to the formula width.
    auto prose = loaded("<p>it reads 'math-tex'&gt; in <i>prose</i></p>");
    EXPECT_GT(prose->htmlSize().width(), 500) << "measured at the page's width";
}

TEST(NoteEditViewControllerPage, FormattingWithoutAToolbarButtonIsKept)
{
    struct Case
    {
        const char *why;
        QString html;
        // A fragment that must survive, not the whole output. The heading's "head</h2>" still
        // matches if the "!" lands in front of the word.
        QString kept;
    };
    const Case cases[] = {
        { "a link", "<p><a href=\"https://example.org/\">site</a></p>",
            "<a href=\"https://example.org/\">site</a>" },
        { "a coloured word", "<p><span style=\"color:#ff0000\">red</span></p>", "color:#ff0000" },
        { "a heading", "<h2>head</h2>", "head</h2>" },
        { "a table", "<table><tbody><tr><td>cell</td></tr></tbody></table>", "<td>cell</td>" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto editor = loaded(c.html);
        // Typing first makes this an edited document, so the check covers formatting that survives
        // an edit and not just a load.
        type(*editor, "!");
        const QString data = editor->editText();
        EXPECT_TRUE(data.contains(c.kept)) << data.toStdString();
    }
}
