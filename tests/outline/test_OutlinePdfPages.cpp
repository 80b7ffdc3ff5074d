// The outline drawn into PDF pages, checked on the written file with independent tools: the pages'
// sizes (pdfinfo), the link annotations over the page badges (qpdf --json), the row texts
// (pdftotext) and the file's soundness (qpdf --check); and the table as it was afterwards.
#include "OutlineFixture.h"

#include "base/views/CvUILabel.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/uikit/Window.h"
#include "support/FakePdfRenderingServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace outlinetest;

namespace {

// Renders the outline of six linked notes into PDF files and reads them back through command-line
// tools. The fixture builds the notebook and a live table. render() writes one file per call,
// closes it, has qpdf check it and hands back its path, and pageSizes() and links() parse what
// pdfinfo and qpdf print about that path. The tests compare those numbers with the table's own row
// heights and badge rectangles. Each tool call goes through this function, which needs the tool on
// the search path and reports a failure without stopping the test, so callers may get empty text.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // The wait also fails when the program could not be started, so a tool that isn't installed
    // shows up here under its name.
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    // qpdf also exits with a code other than 0 for mere warnings, so a file that is readable but
    // draws a warning fails too.
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every page's size in points, in order (pdfinfo).
QList<QSizeF> pageSizes(const QString &pdf)
{
    // Matches lines such as "Page    1 size: 500 x 146 pts". The box lines that -box adds have no
    // "size:" and are passed over.
    static const QRegularExpression size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    QList<QSizeF> sizes;
    // pdfinfo prints a size per page only when given a page range; a last page beyond the end of
    // the file is cut to the real count.
    for (auto it = size.globalMatch(run("pdfinfo", { "-f", "1", "-l", "999", "-box", pdf })); it.hasNext();) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

// links() fills this by position, page first and then rectangle, so the order of the two fields
// matters.
struct Link
{
    int page = 0; // from 1
    QRectF rect; // PDF user space, y up
};

// URI -> where its links are (qpdf --json of the file).
QMultiHash<QString, Link> links(const QString &pdf)
{
    // The "qpdf" entry is an array whose parts are objects. Merging them all into one map makes
    // each PDF object reachable by its "obj:" key, whichever part holds it.
    const QJsonObject doc = QJsonDocument::fromJson(run("qpdf", { "--json", pdf }).toUtf8()).object();
    QJsonObject objects;
    for (const QJsonValue &part : doc.value("qpdf").toArray()) {
        const QJsonObject o = part.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            objects.insert(it.key(), it.value());
    }
    // A reference is written as a string such as "12 0 R" and looked up as "obj:12 0 R"; anything
    // else is a direct value and comes back as it is. Names are strings as well and would be taken
    // for references, so use this only where an array or a dictionary is expected.
    const auto resolve = [&](const QJsonValue &v) {
        return v.isString() ? objects.value("obj:" + v.toString()).toObject().value("value") : v;
    };
    // A multi-hash keeps two links with the same URI apart, so a badge linked twice can be
    // counted.
    QMultiHash<QString, Link> out;
    const QJsonArray pages = doc.value("pages").toArray();
    for (int p = 0; p < pages.size(); ++p) {
        const QJsonObject page = resolve(pages.at(p).toObject().value("object")).toObject();
        // A page without annotations resolves to an undefined value, whose array is empty, so it
        // adds nothing.
        for (const QJsonValue &annot : resolve(page.value("/Annots")).toArray()) {
            const QJsonObject value = resolve(annot).toObject();
            // Read without resolve(), because a name such as "/Link" is a string and would be
            // looked up as an object.
            if (value.value("/Subtype").toString() != "/Link")
                continue;
            // qpdf puts the two characters "u:" before a text string; they are cut off here.
            const QString uri = resolve(value.value("/A")).toObject().value("/URI").toString().mid(2);
            // A PDF rectangle is two opposite corners in either order. Once normalized, top() is
            // the smaller y, which is the lower edge because y goes up in the file.
            const QJsonArray r = resolve(value.value("/Rect")).toArray();
            out.insert(uri,
                { p + 1,
                    QRectF(
                        QPointF(r[0].toDouble(), r[1].toDouble()), QPointF(r[2].toDouble(), r[3].toDouble()))
                        .normalized() });
        }
    }
    return out;
}

// Keeps a table in a window whose frame is much shorter than its rows, so drawing only what is on
// screen would lose rows and fail the tests.
class OutlinePdfPagesTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        // The mindlinks give the order of the rows, which the last check of the set-up confirms,
        // while the numbers passed to note() fall from 10 to 5.
        topic("P", { { "mindlinks", "n1|n2|n3|n4|n5|n6" } });
        const char *titles[] = { "Orchard", "Quince jelly", "Medlar", "Rowan berries", "Sloe gin", "Damson" };
        for (int i = 0; i < 6; ++i) {
            // The start page gives each row a page badge, which the link test needs on all six
            // rows.
            QVariantMap values { { "topicid", "P" }, { "startpage", i + 1 }, { "startpos", "10,700" },
                { "notetitle", QString::fromLatin1(titles[i]) } };
            if (i == 2) // a long excerpt: a tall row
                values.insert(
                    "highlight_text", QString("the medlar is eaten bletted, soft and brown. ").repeated(12));
            note(QStringLiteral("n%1").arg(i + 1), 10 - i, values);
        }
        ASSERT_TRUE(tool()->savedb());
        window = std::make_shared<ui::Window>(QRectF(0, 0, 700, 1000));
        holder = std::make_shared<ui::View>(QRectF(0, 0, 700, 1000));
        window->addSubview(holder);
        // Not at its superview's origin: the links are measured in the table's own space.
        table = std::make_shared<DigestTableView>(kFrame);
        table->setHost(&host);
        table->setCurrTopic("P");
        holder->addSubview(table);
        table->initTemplate();
        table->layoutIfNeeded();
        ASSERT_EQ(shown(*table), QStringList({ "n1", "n2", "n3", "n4", "n5", "n6" }));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of making and before the base fixture, whose host the
        // table points to.
        table.reset();
        holder.reset();
        window.reset();
        OutlineTest::TearDown();
    }
    // The heights the row model holds now, top to bottom; the expected page heights are sums of
    // these.
    QList<qreal> rowHeights() const
    {
        QList<qreal> heights;
        for (const auto &row : table->infoLst())
            heights.append(row->currHeight);
        return heights;
    }
    // Draws the outline into a file of pages `page` wide and tall and answers its path.
    QString render(const QSizeF &page)
    {
        // The counter gives each call its own file, so several renders in one test don't overwrite
        // each other.
        const QString path = dir.filePath(QStringLiteral("outline-%1.pdf").arg(++files));
        pdfkit::PdfOutput out(path, page);
        table->renderToPDFPages(out, page);
        // The file has to be closed before qpdf reads it, or the check would run on an unfinished
        // file.
        EXPECT_TRUE(out.close()) << out.errorString().toStdString();
        run("qpdf", { "--check", path });
        return path;
    }

    static constexpr QRectF kFrame { 40, 70, 500, 300 };
    // Its rendering flag tells the third test whether a PDF is being drawn at that moment.
    vltest::FakePdfRenderingServices services;
    // Removes its files when the fixture goes, so paths from render() are good only within one
    // test.
    QTemporaryDir dir;
    int files = 0;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> holder;
    std::shared_ptr<DigestTableView> table;
};

TEST_F(OutlinePdfPagesTest, PagesEndAfterWholeRowsAndHoldAtLeastThePageHeightButTheLast)
{
    const QList<qreal> heights = rowHeights();
    const qreal tallest = *std::max_element(heights.begin(), heights.end());
    const qreal lowest = *std::min_element(heights.begin(), heights.end());
    // Without a clearly taller row, the case in which one row passes the page height alone would
    // prove nothing.
    ASSERT_GT(tallest, lowest + 20) << "the long excerpt makes one row taller";
    qreal total = 0;
    for (const qreal h : heights)
        total += h;
    // A page ends with the row that takes it past the asked height, and reaching the height
    // exactly is not passing it. With two rows of 73 and a height of 146, the page is exactly
    // full, takes a third row and becomes higher than 146.
    const struct
    {
        qreal pageHeight;
        const char *why;
    } cases[] = {
        { lowest - 1, "every row is taller than the page: each gets a page as tall as itself" },
        { heights[0] + heights[1], "a page just filled takes one more row" },
        { tallest - 1, "the tall row passes the page height alone" },
        { 200, "an ordinary page height" },
        { total + 100, "every row fits on one page, as tall as the rows" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QList<QSizeF> pages = pageSizes(render(QSizeF(500, c.pageHeight)));
        ASSERT_FALSE(pages.isEmpty());
        // Runs on across the pages, so each page has to start with the row after the last one of
        // the page before.
        int row = 0;
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_NEAR(pages[p].width(), 500, 0.01);
            // The page is the sum of whole rows: find them, one after another.
            float sum = 0;
            float beforeLast = 0;
            // The margin of 0.01 keeps a rounding difference from pulling in the next row. The
            // check on the row count ends the search when a page is higher than the rows left, and
            // the sum then fails to match.
            while (row < heights.size() && sum < float(pages[p].height()) - 0.01f) {
                beforeLast = sum;
                sum += float(heights[row++]);
            }
            EXPECT_NEAR(sum, pages[p].height(), 0.01) << "no row is cut";
            // Together with the next check this fixes the break from both sides: without its last
            // row the page had not passed the height, and with it, it has. The last page is
            // excused from the second check.
            EXPECT_LE(beforeLast, float(c.pageHeight)) << "the page ends with the row that passes the height";
            if (p + 1 < pages.size())
                EXPECT_GT(pages[p].height(), c.pageHeight) << "only the last page may be shorter";
        }
        EXPECT_EQ(row, heights.size()) << "every row is on a page";
    }
}

TEST_F(OutlinePdfPagesTest, EachBadgeCarriesOneLinkToItsNoteAndTheRowsGoInAsText)
{
    // At 100 high, two rows of 73 share a page: the first doesn't pass 100 and the second takes
    // the page to 146.
    const QSizeF page(500, 100);
    const QString path = render(page);
    const QList<QSizeF> pages = pageSizes(path);
    ASSERT_GE(pages.size(), 3) << "rows on several pages";
    // Where each badge lies in the table's content, with every row shown.
    table->setFrame(QRectF(kFrame.topLeft(), QSizeF(500, 5000)));
    table->layoutIfNeeded();
    const auto found = links(path);
    // Counts links of all kinds of URI, so a stray one fails here even if each note has its own.
    EXPECT_EQ(found.size(), 6);
    // The content y at which the current page starts; it moves on together with pageNo.
    float pageTop = 0;
    int pageNo = 1;
    for (int i = 0; i < table->infoLst().size(); ++i) {
        const QString id = table->infoLst().at(i)->note->noteid();
        SCOPED_TRACE(id.toStdString());
        const auto *cell
            = dynamic_cast<DigestTableViewCell *>(table->cellForRowAtIndexPath(ui::IndexPath { 0, i }));
        ASSERT_TRUE(cell && cell->pageNoView());
        const QRectF rowRect = table->rectForRowAtIndexPath(ui::IndexPath { 0, i });
        // Adds the height of the page being left and steps to the next. With a first page of 146,
        // a row at 146 is on page 2 and pageTop becomes 146; the margin keeps rounding from
        // leaving such a row on page 1.
        while (rowRect.top() >= pageTop + float(pages[pageNo - 1].height()) - 0.01f)
            pageTop += float(pages[pageNo++ - 1].height());
        const QRectF badge = cell->pageNoView()->convertRectTo(cell->pageNoView()->bounds(), table.get());
        ASSERT_FALSE(badge.isEmpty());
        const QList<Link> forNote = found.values("revuvivudivud://note/" + id);
        ASSERT_EQ(forNote.size(), 1);
        const qreal h = pages[pageNo - 1].height();
        EXPECT_EQ(forNote[0].page, pageNo);
        EXPECT_NEAR(forNote[0].rect.left(), badge.left(), 0.5);
        EXPECT_NEAR(forNote[0].rect.width(), badge.width(), 0.5);
        EXPECT_NEAR(forNote[0].rect.height(), badge.height(), 0.5);
        // Turns content y, which goes down, into file y. A badge bottom at 180 on a page that
        // starts at 146 and is 146 high lies 34 below the page's top, so its lower edge is at 146
        // - 34 = 112.
        EXPECT_NEAR(forNote[0].rect.top(), h - (badge.bottom() - pageTop), 0.5) << "y up in the file";
    }
    // The dash sends the text to standard output. Words can be found there only if the labels went
    // in as text and not as pictures.
    const QString text = run("pdftotext", { path, "-" });
    for (const char *title : { "Orchard", "Quince jelly", "Medlar", "Rowan berries", "Sloe gin", "Damson" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(title), Qt::CaseInsensitive)) << title << "\n"
                                                                                    << text.toStdString();
    EXPECT_TRUE(text.contains("bletted")) << "the excerpt too";
}

TEST_F(OutlinePdfPagesTest, TheTableIsAsBeforeAfterTheCall)
{
    // An offset other than zero, so that a table left scrolled to the top would be noticed.
    table->setContentOffset(QPointF(0, 12));
    const QPointF offset = table->contentOffset();
    host.syncLoad = false;
    bool loadedAtOnce = false;
    bool textWhileDrawing = false;
    // Whatever a row loads while it is drawn loads at once; the labels meanwhile go in as text.
    table->imageCache().clear();
    const QString path = dir.filePath("state.pdf");
    {
        pdfkit::PdfOutput out(path, QSizeF(500, 200));
        // A view that reports when it is drawn, to look at the state in the middle of the
        // rendering, which can't be seen from outside the call.
        struct Probe : ui::View
        {
            using ui::View::View;
            std::function<void()> onDraw;
            bool drawLayerInContext(QPainter &) override
            {
                if (onDraw)
                    onDraw();
                return true;
            }
        };
        auto probe = std::make_shared<Probe>(QRectF(0, 0, 10, 10));
        probe->onDraw = [&] {
            // Both flags start false, so they also stay false, and the test fails, if the probe is
            // not drawn at all.
            loadedAtOnce = table->loadsSynchronously() && host.syncLoad;
            textWhileDrawing = services.rendering;
        };
        ui::TableViewCell *first = table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 });
        ASSERT_TRUE(first);
        // Put into the cell now shown for the first row, so the rendering has to draw that very
        // cell for the probe to be reached.
        first->contentView()->addSubview(probe);
        table->renderToPDFPages(out, QSizeF(500, 200));
        ASSERT_TRUE(out.close());
    }
    EXPECT_TRUE(loadedAtOnce);
    EXPECT_TRUE(textWhileDrawing);
    EXPECT_EQ(table->frame(), kFrame);
    EXPECT_EQ(table->contentOffset(), offset);
    EXPECT_FALSE(host.syncLoad);
    EXPECT_FALSE(table->loadsSynchronously());
    EXPECT_FALSE(services.rendering);
    // A table moved to another parent for the drawing has to be back in its own.
    EXPECT_EQ(table->superview(), holder.get());
}

TEST_F(OutlinePdfPagesTest, AnOutlineWithoutRowsGivesOnePageOfTheSizeAsked)
{
    // With no heights to sum, the page takes the asked size, unlike a short outline, whose single
    // page is only as high as its rows.
    table->setRowNotes({});
    table->reloadData();
    const QString path = render(QSizeF(612, 792));
    const QList<QSizeF> pages = pageSizes(path);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0], QSizeF(612, 792));
    EXPECT_TRUE(links(path).isEmpty());
}

} // namespace
