// The map's scroll view: zoom limits for its size, the map loaded from the store and zoomed to a
// note, a merged note or the whole map, the selection kept over a reload, the wait display around
// the first tiles, the scrolled-off check, and the whole map printed into one PDF page with a link
// over every badge (read back with qpdf, pdfinfo and pdftotext).
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace mindmaptest;

namespace {

// Merged into a note's fields, these give its node the badge that the PDF test looks for a link
// over.
const QVariantMap kPage { { "startpage", 12 }, { "startpos", "1.0,2.0" } };

// Arguments go to the program directly, without a shell, so paths need no quoting. A program that
// is missing, slower than 30 seconds or exits with an error fails the test here, and callers go on
// with whatever it printed.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// URI -> its link rectangle (PDF user space, y up) from qpdf's JSON of the file.
QHash<QString, QRectF> linkAreas(const QString &pdf)
{
    const QJsonDocument doc = QJsonDocument::fromJson(run("qpdf", { "--json", pdf }).toUtf8());
    QJsonObject objects;
    // The "qpdf" value is an array of objects. They are merged into one table, whose keys for PDF
    // objects look like "obj:7 0 R".
    for (const QJsonValue &part : doc.object().value("qpdf").toArray()) {
        const QJsonObject o = part.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            objects.insert(it.key(), it.value());
    }
    // A value may be written in place or as a reference. The string "7 0 R" is looked up as "obj:7
    // 0 R" and its value taken; anything that is not a string is returned as it is.
    auto resolve = [&](const QJsonValue &v) {
        return v.isString() ? objects.value("obj:" + v.toString()).toObject().value("value") : v;
    };
    QHash<QString, QRectF> areas;
    for (const QJsonValue &entry : objects) {
        const QJsonObject value = entry.toObject().value("value").toObject();
        if (value.value("/Subtype").toString() != "/Link")
            continue;
        // qpdf marks text strings with a leading "u:", so the first two characters are dropped to
        // get the URI itself.
        const QString uri = resolve(value.value("/A")).toObject().value("/URI").toString().mid(2);
        // The array holds two opposite corners, which PDF allows in any order; normalized() makes
        // width and height positive. With y up, top() of the result is the lower edge on the page.
        const QJsonArray r = resolve(value.value("/Rect")).toArray();
        areas.insert(uri,
            QRectF(QPointF(r[0].toDouble(), r[1].toDouble()), QPointF(r[2].toDouble(), r[3].toDouble()))
                .normalized());
    }
    // Keyed by URI, so two links to the same note would count as one entry.
    return areas;
}

} // namespace

class MindMapScrollViewTest : public MindMapDrawTest
{
protected:
    // Zooms land at once: what is checked is where they end.
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        // This switch is static and applies to all views, so TearDown has to turn it back on for
        // the tests that follow.
        ui::View::setAnimationsEnabled(false);
    }
    void TearDown() override
    {
        ui::View::setAnimationsEnabled(true);
        // The handlers registered with this test as observer capture its local counters by
        // reference, and those ended with the test body. They must go before the base TearDown
        // does anything more.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        MindMapDrawTest::TearDown();
    }
    // Has no window, so its tiles do not draw. The book and topic are named here, but tests call
    // initTemplate themselves once their notes are saved.
    std::shared_ptr<MindMapScrollView> view(const QSizeF &size = QSizeF(1000, 800))
    {
        auto v = std::make_shared<MindMapScrollView>(QRectF(QPointF(0, 0), size));
        v->setCurrBook(kBook);
        v->setCurrTopic("T1");
        return v;
    }
    // The view in a window, as the notebook pane shows it.
    std::shared_ptr<MindMapScrollView> shownView()
    {
        auto v = view();
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        m_window->addSubview(v);
        return v;
    }
    // Asks for a note as the rest of the application does, by notification. The map has to be
    // listening, so call it after the view exists.
    void focus(const QString &id)
    {
        fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, nullptr,
            { { "note", QVariant::fromValue(tool()->getNoteFromId(id)) } });
    }
    // Held by the fixture so that the window outlives shownView and the view stays on screen for
    // the whole test.
    std::shared_ptr<ui::Window> m_window;
    // Null when the map has no node for the id, as for a hidden note or one outside the focus. A
    // reload builds new nodes, so look them up again after refreshFromDB.
    std::shared_ptr<MindMapNote> nodeOf(const MindMapScrollView &v, const QString &id)
    {
        for (const auto &n : v.mindmapView()->notes())
            if (n->noteid() == id)
                return n;
        return nullptr;
    }
    // Keeps the order of the selection, so expected lists must name the notes in that order.
    QStringList selectedIds(const MindMapScrollView &v)
    {
        QStringList ids;
        for (const auto &e : v.mindmapView()->selViewLst())
            ids << e.note->noteid();
        return ids;
    }
    // The canvas rectangle the view shows.
    static QRectF visible(const MindMapScrollView &v)
    {
        // Offset and bounds are in zoomed points, and dividing by the scale gives canvas units. At
        // zoom 0.5, offset (500, 200) and a 1000 x 800 view show the canvas from (1000, 400), 2000
        // x 1600 in size.
        return QRectF(v.contentOffset() / v.zoomScale(), v.bounds().size() / v.zoomScale());
    }
};

TEST_F(MindMapScrollViewTest, ZoomLimitsFollowTheSizeAndAResizeAtTheMinimumStaysThere)
{
    const struct
    {
        QSizeF size;
        // The minimum is the shorter side divided by a million: 800 gives 0.0008 whichever way the
        // view is turned, and 1500 gives 0.0015.
        qreal minimum;
    } cases[] = { { { 1000, 800 }, 0.0008 }, { { 800, 1000 }, 0.0008 }, { { 2000, 1500 }, 0.0015 } };
    for (const auto &c : cases) {
        auto v = view(c.size);
        v->layoutIfNeeded();
        EXPECT_NEAR(v->minimumZoomScale(), c.minimum, 1e-9) << c.size.width();
        EXPECT_DOUBLE_EQ(v->maximumZoomScale(), 2.0);
    }
    auto v = view();
    v->layoutIfNeeded();
    v->setZoomScale(v->minimumZoomScale());
    // The shorter side grows from 800 to 1200, so the minimum rises from 0.0008 to 0.0012. A map
    // that stood at the old minimum has to move to the new one.
    v->setFrame(QRectF(0, 0, 1500, 1200));
    v->layoutIfNeeded();
    EXPECT_NEAR(v->minimumZoomScale(), 0.0012, 1e-9);
    EXPECT_NEAR(v->zoomScale(), 0.0012, 1e-9) << "still at the (new) minimum";
}

TEST_F(MindMapScrollViewTest, AnEmptyMapNeitherZoomsNorWaits)
{
    int waits = 0;
    // Registered before the view is made, so a wait display posted at any point of loading would
    // be counted.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kWaitHUD, nullptr, [&](const fnd::Notification &) { ++waits; });
    auto v = view();
    const QPointF offset = v->contentOffset();
    const qreal scale = v->zoomScale();
    v->initTemplate();
    EXPECT_TRUE(v->isEmpty());
    EXPECT_EQ(v->contentOffset(), offset);
    EXPECT_EQ(v->zoomScale(), scale);
    v->delayCheckContentVisible();
    EXPECT_EQ(v->contentOffset(), offset) << "a visibility check does nothing";
    EXPECT_EQ(waits, 0);
}

TEST_F(MindMapScrollViewTest, FirstLoadShowsTheWholeMapAndStopsWaitingOnceTilesAreQuiet)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "1000,1000;;;" } });
    note("b", 2, { { "notetitle", "Beta" }, { "mindpos", "3000,2000;;;" } });
    ASSERT_TRUE(tool()->savedb());
    int waits = 0, stops = 0;
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(this, notif::kWaitHUD, nullptr, [&](const fnd::Notification &) { ++waits; });
    center.addObserver(this, notif::kStopWaitHUD, nullptr, [&](const fnd::Notification &) { ++stops; });
    auto v = view();
    v->initTemplate();
    ASSERT_EQ(v->mindmapView()->notes().size(), 2);
    EXPECT_EQ(waits, 1);
    const QRectF shown = visible(*v);
    // Whole frames have to be inside, not just touch the view, and loading must leave nothing
    // selected.
    for (const char *id : { "a", "b" })
        EXPECT_TRUE(shown.contains(nodeOf(*v, id)->frame())) << id;
    EXPECT_TRUE(v->mindmapView()->selViewLst().isEmpty());
    // No tile has drawn (nothing on screen): the poll ends at its first look after 0.3 s quiet.
    fnd::Clock::advance(400);
    modeltest::pumpUntil([&] { return stops == 1; });
    EXPECT_EQ(stops, 1);
}

TEST_F(MindMapScrollViewTest, OneNoteKeepsTheScaleWithinTheMarginsElseTakesOneHundred)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "1000,1000;;;" } });
    // A note with a groupnoteid is merged into that leader and gets no node of its own, so the map
    // holds one node here.
    note("m", 2, { { "notetitle", "Merged" }, { "groupnoteid", "a" } });
    ASSERT_TRUE(tool()->savedb());
    auto v = view();
    v->initTemplate();
    const auto a = nodeOf(*v, "a");
    ASSERT_TRUE(a);
    const qreal width = a->frame().width();
    // The visible width leaves room between 100 and space on each side: the scale stays.
    v->setZoomScale(1000 / (width + 2 * 300));
    const qreal scale = v->zoomScale();
    v->zoomSelectionSet({ tool()->getNoteFromId("a") }, false, 400);
    EXPECT_NEAR(v->zoomScale(), scale, 1e-6);
    EXPECT_NEAR(visible(*v).center().x(), a->frame().center().x(), 0.5);
    EXPECT_EQ(selectedIds(*v), QStringList { "a" });
    // Wider than the visible width: 100 points of margin.
    v->setZoomScale(1000 / (width / 2));
    v->zoomSelectionSet({ tool()->getNoteFromId("a") }, false, 400);
    // The result fits the node's width plus 100 on each side into the 1000 points of the view. A
    // node 400 wide ends at 1000 / 600, about 1.67.
    EXPECT_NEAR(v->zoomScale(), 1000 / (width + 200), 1e-6);
    // A merged note shows its leader's node.
    v->zoomSelectionSet({}, false);
    v->zoomSelectionSet({ tool()->getNoteFromId("m") }, false);
    EXPECT_EQ(selectedIds(*v), QStringList { "a" });
    EXPECT_EQ(v->mindmapView()->notes().last(), nodeOf(*v, "a")) << "drawn last, on top";
}

TEST_F(MindMapScrollViewTest, ARefreshKeepsSelectedNodesThatStillShow)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindlinks", "b,c" } });
    note("b", 2, { { "notetitle", "Beta" } });
    note("c", 3, { { "notetitle", "Gamma" } });
    note("d", 4, { { "notetitle", "Delta" } });
    ASSERT_TRUE(tool()->savedb());
    auto v = view();
    v->initTemplate();
    // d is a root of its own, so the selection covers a parent, its child and an unrelated note
    // before two of them disappear.
    v->zoomSelectionSet(
        { tool()->getNoteFromId("a"), tool()->getNoteFromId("b"), tool()->getNoteFromId("d") }, false);
    ASSERT_EQ(selectedIds(*v), (QStringList { "a", "b", "d" }));
    tool()->deleteBookNote("d");
    // -1 has bit 31 set, the bit that marks a hidden note.
    tool()->getNoteFromId("b")->setValue("zindex", -1); // hidden
    ASSERT_TRUE(tool()->savedb());
    v->refreshFromDB();
    EXPECT_EQ(selectedIds(*v), QStringList { "a" });
    // The reload replaced the node objects, so the selection has to point at the new a and not at
    // the one it held before.
    EXPECT_EQ(v->mindmapView()->selViewLst().first().note, nodeOf(*v, "a")) << "the new node";
}

TEST_F(MindMapScrollViewTest, AMapScrolledOffItsNodesZoomsBackToTheWholeMap)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "1000,1000;;;" } });
    ASSERT_TRUE(tool()->savedb());
    auto v = view();
    v->initTemplate();
    v->setZoomScale(1);
    // At scale 1 the view now shows the canvas from (10000, 10000) to (11000, 10800), far from the
    // note near (1000, 1000). The ASSERT below makes sure of that first, or the final check would
    // prove nothing.
    v->setContentOffset(QPointF(10000, 10000));
    ASSERT_FALSE(visible(*v).intersects(nodeOf(*v, "a")->frame()));
    v->delayCheckContentVisible();
    // Checked straight after the call: the map is back before delayCheckContentVisible returns.
    EXPECT_TRUE(visible(*v).contains(nodeOf(*v, "a")->frame()));
}

TEST_F(MindMapScrollViewTest, TheTilesOfAShownMapTakeWhatTheScreenShowsAtEveryZoom)
{
    // Two notes far apart: the whole map shows at about a sixth of full size.
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "1000,1000;;;" } });
    note("b", 2, { { "notetitle", "Beta" }, { "mindpos", "6000,4000;;;" } });
    ASSERT_TRUE(tool()->savedb());
    auto v = shownView();
    v->initTemplate();
    const auto &tiles = v->mindmapView()->tiledView();
    // The cache keeps other levels' tiles up to its budget; the current level's tiles on screen
    // stay whatever they take, and at the zoom's level that is a few.
    const qint64 budget = tiles->tileCacheBudget();
    // The steps run in order on one view, so tiles kept from earlier zooms count towards the bytes
    // of later ones. Going back to the whole map checks that the total does not grow with use.
    const struct
    {
        const char *name;
        std::function<void()> zoom;
    } zooms[] = {
        { "the whole map", [] {} },
        { "a quarter", [&] { v->setZoomScale(0.25); } },
        { "full size", [&] { v->setZoomScale(1); } },
        { "the whole map again", [&] { v->zoomSelectionSet({}, false); } },
    };
    for (const auto &z : zooms) {
        z.zoom();
        // Drawing the window is what makes the map ask for tiles. They are made apart from this
        // call, so the byte counts mean something only after waitForTiles.
        ui::ViewRenderer(1).renderToImage(*m_window, 1);
        tiles->waitForTiles();
        EXPECT_DOUBLE_EQ(tiles->zoomScale(), v->zoomScale()) << z.name;
        EXPECT_GT(tiles->tileCacheBytes(), 0) << z.name << ": the map is drawn";
        EXPECT_LE(tiles->tileCacheBytes(), budget) << z.name << " at zoom " << v->zoomScale() << ": "
                                                   << tiles->tileCacheBytes() << " bytes of tiles";
    }
}

TEST_F(MindMapScrollViewTest, APdfPageHoldsTheWholeMapWithALinkOverEveryBadge)
{
    QVariantMap a { { "notetitle", "Alpha" }, { "mindpos", "1000,1000;;;" } },
        b { { "notetitle", "Beta" }, { "mindpos", "2500,1800;;;" } };
    a.insert(kPage);
    b.insert(kPage);
    note("a", 1, a);
    note("b", 2, b);
    ASSERT_TRUE(tool()->savedb());
    auto v = view(QSizeF(1000, 800));
    v->initTemplate();
    // An odd zoom and offset, unlike those of the whole map, so that the checks after rendering
    // would notice a view left as the page needed it.
    v->setZoomScale(0.7);
    v->setContentOffset(v->contentOffset() + QPointF(35, 12));
    const QPointF offset = v->contentOffset();
    const qreal scale = v->zoomScale();
    const QSizeF content = v->contentSize();

    QTemporaryDir dir;
    const QString path = dir.filePath("map.pdf");
    const QSizeF page(612, 792);
    pdfkit::PdfOutput out(path, page);
    v->renderToPDFPages(out, page);
    // Rendering fits the map to the page, so frame, zoom, offset and content size must all be put
    // back for the user's view.
    EXPECT_EQ(v->frame(), QRectF(0, 0, 1000, 800));
    EXPECT_EQ(v->zoomScale(), scale);
    EXPECT_EQ(v->contentOffset(), offset);
    EXPECT_EQ(v->contentSize(), content);
    // Where the page showed the badges: the whole map fitted into 612 x 792.
    auto shown = view(page);
    shown->initTemplate();
    shown->zoomSelectionSet({}, false);
    // The file is complete only once it is closed, so this comes before the tools read it.
    ASSERT_TRUE(out.close()) << out.errorString().toStdString();

    run("qpdf", { "--check", path });
    const QString info = run("pdfinfo", { path });
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+1\n)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+612 x 792 pts)"))) << info.toStdString();
    const QString text = run("pdftotext", { path, "-" });
    // Compared without regard to case, so the check does not depend on how the map capitalises
    // titles.
    EXPECT_TRUE(text.contains("ALPHA", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains("BETA", Qt::CaseInsensitive)) << text.toStdString();
    const auto areas = linkAreas(path);
    // Two different URIs, one for each note. Keys are listed on failure to show which is missing.
    ASSERT_EQ(areas.size(), 2) << QStringList(areas.keys()).join(' ').toStdString();
    for (const char *id : { "a", "b" }) {
        SCOPED_TRACE(id);
        const QRectF badge = nodeOf(*shown, id)->badgeFrame();
        ASSERT_FALSE(badge.isEmpty());
        const qreal z = shown->zoomScale();
        // The reverse of visible(): canvas units times zoom, less the offset. A badge at x 1000
        // with zoom 0.3 and offset 250 lies at 50 on the page.
        const QRectF onPage(badge.topLeft() * z - shown->contentOffset(), badge.size() * z);
        const QRectF link = areas.value(QStringLiteral("revuvivudivud://note/%1").arg(id));
        EXPECT_NEAR(link.left(), onPage.left(), 0.5);
        EXPECT_NEAR(link.width(), onPage.width(), 0.5);
        // The map measures y down and the PDF up. A badge whose bottom is at 300 on a page 792
        // high has its lower edge at 492 in the file.
        EXPECT_NEAR(link.top(), page.height() - onPage.bottom(), 0.5) << "y up in the file";
    }
}

TEST_F(MindMapScrollViewTest, APdfPageOfManyTreesHoldsEveryTree)
{
    const QStringList titles { "Ares", "Boreas", "Cronus", "Dione", "Eos", "Gaia", "Helios", "Iris", "Leto" };
    // Lays nine roots out in a 3 x 3 grid. For i = 5 the column is 2 and the row 1, so the
    // position is 2400,1500.
    for (int i = 0; i < titles.size(); ++i)
        note(QStringLiteral("n%1").arg(i), i,
            { { "notetitle", titles.at(i) },
                { "mindpos",
                    QStringLiteral("%1,%2;;;").arg(1000 + 700 * (i % 3)).arg(1000 + 500 * (i / 3)) } });
    ASSERT_TRUE(tool()->savedb());
    auto v = view(QSizeF(1000, 800));
    v->initTemplate();
    QTemporaryDir dir;
    const QString path = dir.filePath("map.pdf");
    const QSizeF page(612, 792);
    pdfkit::PdfOutput out(path, page);
    v->renderToPDFPages(out, page);
    ASSERT_TRUE(out.close()) << out.errorString().toStdString();

    run("qpdf", { "--check", path });
    const QString text = run("pdftotext", { path, "-" });
    for (const QString &title : titles)
        EXPECT_TRUE(text.contains(title, Qt::CaseInsensitive))
            << title.toStdString() << " in " << text.toStdString();
}

TEST_F(MindMapScrollViewTest, FocusingANoteOutsideTheFocusSubtreeDropsTheFocusInOneStep)
{
    // With this option the map shows just the tree of a, so c has no node until the focus is
    // dropped.
    ASSERT_TRUE(tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "a" } }));
    note("a", 1, { { "notetitle", "Alpha" }, { "mindlinks", "b" } });
    note("b", 2, { { "notetitle", "Beta" } });
    note("c", 3, { { "notetitle", "Gamma" }, { "mindpos", "4000,4000;;;" } });
    note("h", 4, { { "notetitle", "Hidden" }, { "zindex", -1 } });
    ASSERT_TRUE(tool()->savedb());
    int refreshes = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kRefreshAfterDBChange, nullptr, [&](const fnd::Notification &) { ++refreshes; });
    auto v = shownView();
    v->initTemplate();
    ASSERT_FALSE(nodeOf(*v, "c"));
    focus("h");
    // The option is stored as text in the forumowner column, so the count is 1 while the notebook
    // has a focus and 0 once it is gone.
    EXPECT_EQ(rows("select count(*) from e_Topic where forumowner like '%FocusNoteId%'"), QStringList { "1" })
        << "a hidden note keeps the focus";
    focus("c");
    EXPECT_EQ(
        rows("select count(*) from e_Topic where forumowner like '%FocusNoteId%'"), QStringList { "0" });
    ASSERT_TRUE(nodeOf(*v, "c")) << "the whole notebook shows";
    EXPECT_EQ(selectedIds(*v), QStringList { "c" });
    EXPECT_TRUE(visible(*v).contains(nodeOf(*v, "c")->frame()));
    fnd::Clock::advance(1500);
    // The refresh comes after a delay, so the clock is moved on and events are run. The counter
    // started before both requests, so a total of 1 also means that the hidden note caused none.
    modeltest::pumpUntil([&] { return refreshes == 1; });
    EXPECT_EQ(refreshes, 1) << "the views beside the map reload";
    // One undo step puts the focus back.
    ASSERT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    CvUndoManager::sharedInstance()->undo();
    // The last check reads the file, so what undo changed is saved first.
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(
        rows("select count(*) from e_Topic where forumowner like '%FocusNoteId%'"), QStringList { "1" });
}

TEST_F(MindMapScrollViewTest, AReadOnlyMapNeverWritesToShowANote)
{
    ASSERT_TRUE(tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "a" } }));
    note("a", 1, { { "notetitle", "Alpha" } });
    note("c", 3, { { "notetitle", "Gamma" } });
    ASSERT_TRUE(tool()->savedb());
    // A dump holds the whole database as SQL, so a write to any table would show up, not just one
    // to the focus.
    const QStringList before = rows(".dump");
    auto v = shownView();
    // Set before initTemplate, so that loading the map is covered by the comparison too.
    v->setReadOnly(true);
    v->initTemplate();
    const QPointF offset = v->contentOffset();
    focus("c");
    EXPECT_EQ(rows(".dump"), before);
    EXPECT_EQ(v->contentOffset(), offset) << "the view stays where it is";
    EXPECT_TRUE(v->mindmapView()->selViewLst().isEmpty());
}

TEST_F(MindMapScrollViewTest, EachPauseOfTheFocusScrollRestartsItsFifteenSeconds)
{
    auto v = view();
    // Moves the test clock and then runs the event loop several times, so that due timers fire
    // without real waiting.
    const auto wait = [](int ms) {
        fnd::Clock::advance(ms);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };
    v->tempDisableFocusScroll();
    wait(10000);
    v->tempDisableFocusScroll();
    wait(10000);
    // 20 s have passed. A pause counted from the first call would have ended at 15 s; counted from
    // the second, made at 10 s, it lasts until 25 s.
    EXPECT_TRUE(v->disableFocusScroll()) << "15 s after the last call, not the first";
    // Brings the total to 26 s, just past that end.
    wait(6000);
    EXPECT_FALSE(v->disableFocusScroll());
}
