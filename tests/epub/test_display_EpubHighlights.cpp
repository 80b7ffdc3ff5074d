// A book page with its notes on a real X display: each highlight shows in its colour over its
// passage, the comments of a note show under it while notes are embedded and not otherwise, and a
// click on a highlight (xdotool) gives it the page's focus, so the fill command restyles it in the
// page and in the store file (sqlite3). The shots go to $VL_JOURNEY_SHOTS.
#include "EpubPageTestSupport.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebPage.h"
#include "support/HostWidgetShot.h"
#include "support/OutsideTools.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

const QString kShownTopic = QStringLiteral("T1");

// Keeps the load results and answers the few questions the view asks here; the rest is left to the
// delegate's defaults.
class ShownReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    QString currTopicId() const override { return kShownTopic; }
    std::vector<bool> loads;
};

// "rgb(r, g, b)" or "rgba(r, g, b, a)" as the page computes a colour.
QColor cssColor(const QString &text)
{
    // Keeps what stands between the brackets: "rgb(12, 34, 56)" becomes "12, 34, 56".
    const QString inner = text.section('(', 1).section(')', 0, 0);
    const QStringList parts = inner.split(',');
    // Text that is no such colour gives an invalid QColor, which callers test with isValid().
    if (parts.size() < 3)
        return {};
    // A page reports an element with no background as "rgba(0, 0, 0, 0)". Returning an invalid
    // colour keeps that from being read as black; any other alpha is left out of the result.
    if (parts.size() == 4 && parts[3].trimmed().toDouble() == 0)
        return {}; // transparent
    return QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
}

// How many pixels of `rect` lie within a small distance of `colour`.
int pixelsNear(const QImage &shot, const QRect &rect, const QColor &colour)
{
    int n = 0;
    // Clipped to the picture, since a box from the page may reach past its edge and pixelColor()
    // needs a valid position. A box wholly outside counts 0.
    const QRect r = rect.intersected(shot.rect());
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The three channel differences are added up: 10, 10 and 3 make 23 and count, 8, 8 and
            // 8 make 24 and do not.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green())
                    + qAbs(c.blue() - colour.blue())
                < 24)
                ++n;
        }
    }
    return n;
}

// Counts the pixels of dark text on a light ground, again only inside the picture; each comparison
// adds 1 or 0.
int darkPixels(const QImage &shot, const QRect &rect)
{
    int n = 0;
    const QRect r = rect.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += shot.pixelColor(x, y).lightness() < 100;
    return n;
}

// Gives each test a store with one topic and a chapter of three plain paragraphs; tests add notes
// with stored() and then show the view.
class EpubHighlightsOnDisplay : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // Set before a view exists, so that the first load of the highlights already shows the
        // comments.
        fnd::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("corvane_epubembedded"));
        insert(entity::kTopic, { { attr::kTopicid, kShownTopic } });
        ASSERT_TRUE(tool()->savedb());
        chapter = dir.filePath(QStringLiteral("OEBPS/c.xhtml"));
        QDir().mkpath(dir.filePath(QStringLiteral("OEBPS")));
        QFile f(chapter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body>"
                "<p>The first passage runs here in plain words.</p>"
                "<p>A second passage follows it on the next line.</p>"
                "<p>The third passage closes the little chapter.</p></body></html>");
    }
    void TearDown() override
    {
        if (view)
            view->setControllerThatObserves(nullptr);
        // Released before the base closes the store, since the view holds notes that live there.
        view.reset();
        // Removed and not just set back, so later tests find the default as if it had never been
        // set.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("corvane_epubembedded"));
        modeltest::StoreTest::TearDown();
    }
    // A position such as "0/0|4" names paragraph 0 and character 4, and the end is the first
    // character not included.
    std::shared_ptr<CvBookNote> stored(const QString &start, const QString &end, const QString &style)
    {
        return epubtest::storeNote({ .topic = kShownTopic,
            .book = QStringLiteral("0123456789abcdef0123456789abcdef"),
            .start = start,
            .end = end,
            .style = style });
    }
    QVariant inPage(const QString &script) { return epubtest::inPage(*view, script); }
    // The box of a note's first span in view points.
    QRect markRect(const QString &id)
    {
        // The script answers with JSON text, which is parsed back into the four numbers.
        // toAlignedRect() rounds outwards: a span from 10.4 to 20.2 takes the pixels from 10 up to
        // 21, so none of its edge is lost.
        const QJsonArray r = QJsonDocument::fromJson(
            inPage("JSON.stringify((function () { var b = noteMarks('" + id
                + "')[0].getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; })())")
                .toString()
                .toUtf8())
                                 .array();
        return QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()).toAlignedRect();
    }
    // Reads the style the page has computed, not the class name, so it shows what the style sheet
    // really gives the span. Invalid when that part is transparent.
    QColor markColor(const QString &id, const char *property)
    {
        return cssColor(
            inPage("getComputedStyle(noteMarks('" + id + "')[0])." + QString::fromLatin1(property))
                .toString());
    }

    QTemporaryDir dir;
    QString chapter;
    ShownReader reader;
    std::shared_ptr<EPubWebView> view;
};

} // namespace

TEST_F(EpubHighlightsOnDisplay, NotesShowInTheirColoursAndAClickedOneTakesTheFillCommand)
{
    auto filled = stored("0/0|4", "0/0|17", "tarnel-annotation01"); // "first passage"
    // Only this note gets a comment, so the one comment box in the page belongs to it and pushes
    // the passages below it down.
    filled->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "Remember this one" } } });
    // The comment is added after stored() has made the note, so it needs a save of its own.
    ASSERT_TRUE(EditCommit::save().isStored());
    auto plain = stored("1/0|2", "1/0|16", "tarnel-annotation14"); // "second passage"
    auto border = stored("2/0|4", "2/0|17", "tarnel-annotation29"); // "third passage"

    ui::HostWidget host;
    view = epubtest::showInHost(host, QSize(800, 500), reader, dir.path(), { filled, plain, border });
    ASSERT_TRUE(epubtest::loadChapter(*view, reader.loads, chapter));
    vltest::waitUntil([] { return false; }, 500); // painted

    // Taken once the page has settled; the boxes measured below fit this picture because nothing
    // moves the page in between.
    QImage shot = vltest::shootHost(host);
    ASSERT_TRUE(shot.save(epubtest::shotPath("epub-highlights-embedded.png")));
    struct Shown
    {
        std::shared_ptr<CvBookNote> note;
        const char *property;
        // The count that must be passed: high for a fill behind the words, low for a border, which
        // is just a thin line.
        int least;
        const char *why;
    };
    const Shown shown[] = {
        { filled, "backgroundColor", 200, "colour 1 filled with a border" },
        { plain, "backgroundColor", 200, "colour 4 filled" },
        { border, "borderBottomColor", 30, "colour 9 as a border under the words" },
    };
    for (const Shown &s : shown) {
        SCOPED_TRACE(s.why);
        const QColor colour = markColor(s.note->noteid(), s.property);
        ASSERT_TRUE(colour.isValid());
        // The colour comes from the page and is then looked for on the screen, so the test fails
        // if the style is set but not painted. Three more rows at the bottom take in a border
        // drawn under the words.
        EXPECT_GT(pixelsNear(shot, markRect(s.note->noteid()).adjusted(0, 0, 0, 3), colour), s.least);
    }
    const QJsonArray b
        = QJsonDocument::fromJson(inPage("JSON.stringify((function () { var b = noteBox('" + filled->noteid()
                                      + "').getBoundingClientRect(); return [b.left, b.top, "
                                        "b.width, b.height]; })())")
                                      .toString()
                                      .toUtf8())
              .array();
    const QRect comment
        = QRectF(b[0].toDouble(), b[1].toDouble(), b[2].toDouble(), b[3].toDouble()).toAlignedRect();
    // The box must take up room in the page before its dark pixels mean anything.
    EXPECT_GT(comment.height(), 10);
    EXPECT_GT(darkPixels(shot, comment), 40) << "the comment's words show under the highlight";

    // Embedding off: no comments in the page.
    const int secondTop = markRect(plain->noteid()).top();
    fnd::UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("corvane_epubembedded"));
    // Changing the setting does not redraw the page by itself here; the highlights are loaded
    // again and the boxes are then waited for.
    view->loadHighlights();
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return inPage("document.querySelectorAll('div[data-tarnel-box]').length").toInt() == 0; },
        30000));
    vltest::waitUntil([] { return false; }, 300);
    shot = vltest::shootHost(host);
    ASSERT_TRUE(shot.save(epubtest::shotPath("epub-highlights-not-embedded.png")));
    // secondTop was measured while the comment was still in place. Half the comment's height is
    // asked for, which leaves room for differences in margins.
    EXPECT_LT(markRect(plain->noteid()).top(), secondTop - comment.height() / 2)
        << "the comment's place is gone: the next passage moved up";

    // A click on the second highlight gives it the focus; the fill command restyles it.
    ASSERT_TRUE(epubtest::clickAt(host, markRect(plain->noteid()).center()));
    // Waited for and asserted because the fill command below works on the note that has the focus.
    ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == plain; }, 20000));

    // The first digit of the style number follows the fill type and the second the colour, so
    // tarnel-annotation14 becomes tarnel-annotation24: still colour 4, now as a border.
    view->setFillType(2);
    ASSERT_TRUE(vltest::waitUntil(
        [&] {
            // The whole class text is compared, so the old style must be gone and the focus must
            // have survived the change.
            return inPage("noteMarks('" + plain->noteid() + "')[0].className").toString()
                == "tarnel-annotation24 tarnel-focus";
        },
        20000));
    vltest::waitUntil([] { return false; }, 300);
    shot = vltest::shootHost(host);
    ASSERT_TRUE(shot.save(epubtest::shotPath("epub-highlights-fill-border.png")));
    const QColor line = markColor(plain->noteid(), "borderBottomColor");
    ASSERT_TRUE(line.isValid());
    // cssColor() gives an invalid colour for a transparent background, which is how a missing fill
    // shows.
    EXPECT_FALSE(markColor(plain->noteid(), "backgroundColor").isValid()) << "no fill any more";
    EXPECT_GT(pixelsNear(shot, markRect(plain->noteid()).adjusted(0, 0, 0, 3), line), 30);
    // The test saves nothing after the fill command, so the new style can only be in the file if
    // the command stored it.
    const vltest::ToolRun run = vltest::runOutsideTool(QStringLiteral("sqlite3"),
        { m_services->storePath(),
            "SELECT highlight_style FROM e_BookNote WHERE noteid = '" + plain->noteid() + "'" });
    ASSERT_TRUE(run.ok()) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "tarnel-annotation24");
}
