// The rich note page: the template's five values, the formula test, the cleaning of the note's
// outside HTML and how the page must be shown.
#include "RootTestSupport.h"

#include "notes/comments/RichNotePage.h"

#include <QDir>
#include <QFile>

namespace {

using roottest::RootFixture;

// Each test drives the static chain of RichNotePage: build or fill makes the page text, and
// restriction then reads that finished text to decide what the page may do. No page is rendered
// here; the checks compare strings and settings.
class RichNotePageTest : public RootFixture
{
protected:
    QString folder() { return QString::fromStdString(vltest::makeTempDir("richpage")); }
    // The local QFile closes when this returns, so the text is on disk before the caller reads the
    // path. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    QString templateFile(const QByteArray &text)
    {
        const QString path = folder() + QStringLiteral("/template.html");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
};

TEST_F(RichNotePageTest, OnlyAFormulaSpanOfClassMathTexAsksForTheScript)
{
    struct Case
    {
        const char *why;
        const char *html;
        bool formula;
    };
    const Case kCases[] = {
        { "the editor's formula span", "<p><span class=\"math-tex\">\\(x^2\\)</span></p>", true },
        { "single quotes, any case and spacing", "<SPAN  Class = 'math-tex' >x</span>", true },
        { "the ungrouped test matched this plain text", "a quote: 'math-tex'> is no tag", false },
        { "a double-quoted fragment alone is no tag either", "\"math-tex\">", false },
        { "another class", "<span class=\"math\">x</span>", false },
        { "a class list is not the formula class", "<span class=\"math-tex big\">x</span>", false },
    };
    // Three answers must agree for each row: the test on the note's HTML, the script tag in the
    // built page, and the script setting read back from that page.
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RichNotePage::hasFormula(QString::fromUtf8(c.html)), c.formula);
        const QString page = RichNotePage::build(QString::fromUtf8(c.html), {}, folder(), QSizeF(300, 200));
        EXPECT_EQ(page.contains(RichNotePage::formulaScriptTag()), c.formula);
        EXPECT_EQ(RichNotePage::restriction(page).scripts == ui::WebRestriction::Scripts::Bundled, c.formula)
            << "only a formula page runs a script";
    }
    // The loop compares the page with whatever formulaScriptTag returns, so a changed tag would
    // pass there; this literal pins its exact text.
    EXPECT_EQ(RichNotePage::formulaScriptTag(),
        "<script type=\"text/javascript\" "
        "src=\"/corvane-assets/MathJax/MathJax.js?config=TeX-AMS_HTML\"></script>");
}

TEST_F(RichNotePageTest, TheFiveValuesGoInOrderInOnePassAndAMissingTemplateGivesAnEmptyPage)
{
    const QString templ = templateFile("%1|%2|%3|%4|%5");
    // 0.5 x 255 = 127.5 truncates to 7F; 300.9 and 200.7 truncate too.
    const QString page = RichNotePage::fill(
        templ, QSizeF(300.9, 200.7), QStringLiteral("note %1 %5 text"), RgbaColor { 1, 0.5, 0.0039, 1 });
    // The third value is empty because the note has no formula, hence the two bars together. Blue
    // is 0.0039 x 255 = 0.99, which truncates to 00 where rounding would give 01. A second scan
    // over inserted text would turn the note's own %1 into 300.
    EXPECT_EQ(page, "300|200||#FF7F00|note %1 %5 text") << "placeholder-like text of the note stays";
    EXPECT_EQ(
        RichNotePage::fill(templ, QSizeF(10, 10), "<span class='math-tex'>x</span>", RgbaColor::black()),
        "10|10|" + RichNotePage::formulaScriptTag() + "|#000000|<span class='math-tex'>x</span>");
    EXPECT_EQ(RichNotePage::build("<p>x</p>", {}, folder(), QSizeF(300, 200), folder() + "/missing.html"), "")
        << "a missing template gives an empty page";
    EXPECT_TRUE(RichNotePage::build("<p>x</p>", {}, folder(), QSizeF(300, 200)).contains("<p>x</p>"))
        << "the bundled template is found";
}

TEST_F(RichNotePageTest, OutsideHtmlLosesItsScriptsHandlersAndRemotePictures)
{
    const QString dir = folder();
    // The first picture must lose its onload yet keep its source, so removing the whole element
    // would fail the test.
    const QString page = RichNotePage::build(
        "<p>kept</p><script>document.title='ran'</script>"
        "<img src=\"pic.png\" onload=\"document.title='ran'\">"
        "<img src=\"http://127.0.0.1:9/track.png\"><a href=\"javascript:alert(1)\">x</a>",
        {}, dir, QSizeF(300, 200));
    EXPECT_TRUE(page.contains("<p>kept</p>"));
    EXPECT_TRUE(page.contains("pic.png")) << "a picture of the resource folder stays";
    for (const char *gone : { "document.title", "onload", "127.0.0.1", "javascript:" })
        EXPECT_FALSE(page.contains(QLatin1String(gone))) << gone;
    // This searches the whole page, so the bundled template may not bring a script element of its
    // own either.
    EXPECT_FALSE(page.contains("<script")) << "no formula: no script element at all";
    const ui::WebRestriction r = RichNotePage::restriction(page);
    EXPECT_EQ(r.scripts, ui::WebRestriction::Scripts::Off);
    EXPECT_EQ(r.remotePictures, ui::WebRestriction::RemotePictures::Refused);
    // Only the path is compared; richnote.html is never created here.
    EXPECT_EQ(RichNotePage::baseFile(dir), QDir(dir).absoluteFilePath("richnote.html"))
        << "served from the resource folder";
}

} // namespace
