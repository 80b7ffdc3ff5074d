// The outline table around its rows: selection that goes stale, the rebuild after a resize or an
// orientation change, row shading, the multi-selection across a rebuild, the height cache across
// builds, and the section headers of the sorted modes.
#include "OutlineFixture.h"

#include "base/InterfaceTheme.h"
#include "model/AppStoreServices.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "outline/DigestHeaderView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>

using namespace outlinetest;

namespace {

// Builds outlines over a filled note store and checks what they hold after the store, their width
// or their settings change. A test usually makes an outline, calls initTemplate to build its rows,
// changes something, and then reads back rows, counters or headers. Delayed work runs only when
// the test advances the fake clock, so the steps between two advances happen at one instant. Rows
// are compared by note id through noteAt wherever they may have moved. Settings, services and
// translators are shared by the whole process, so a test that changes them puts them back before
// it ends.
class OutlineTableTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
    }
    // Goes through rowAt, so a path without a row gives a null string instead of a crash.
    static QString noteAt(DigestTableView &table, const ui::IndexPath &path)
    {
        const auto row = table.rowAt(path);
        return row ? row->note->noteid() : QString();
    }
    // Shades are compared for equality, so the theme's component values are turned into the same
    // type that a view's background has.
    static QColor colorOf(const RgbaColor &c)
    {
        return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    }
};

// Encodes a 30 by 30 square of one colour as a cover thumbnail. PNG is lossless, so the picture
// test can compare exact colours after decoding and scaling.
QByteArray png(const QColor &color)
{
    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Stands in for a signed-in account whose user name equals the author given to T7, which is the
// match that authorSuffix needs for its Evernote text.
class LinkedEvernote : public EverNoteSyncManager
{
public:
    std::optional<QVariantMap> userInfo() const override
    {
        return QVariantMap { { "username", "ann" }, { "ischina", false } };
    }
};

} // namespace

TEST_F(OutlineTableTest, AStaleSelectionReadsAsNothing)
{
    auto table = outline();
    table->initTemplate();
    table->setSelIndexPath(ui::IndexPath { 0, 3 });
    ASSERT_TRUE(table->selIndexPath());
    // The row equals the row count, one past the end: with 10 rows the last valid one is 9, and 10
    // must read as no selection.
    table->setSelIndexPath(ui::IndexPath { 0, int(table->infoLst().size()) });
    EXPECT_FALSE(table->selIndexPath());
    table->setSelIndexPath(ui::IndexPath { 2, 0 });
    EXPECT_FALSE(table->selIndexPath()) << "a section that does not exist";
}

// The three widths are set at 0, 300 and 600 ms and checked 300 ms after each. A delay that did
// not restart would fire at 500 ms and fail the check at 600. The last advance reaches 1100 ms,
// exactly 500 after the final width.
TEST_F(OutlineTableTest, AResizeRebuildsOnceHalfASecondAfterTheLastAndReselects)
{
    auto table = outline("T1", 600);
    const auto window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 800));
    window->addSubview(table); // on screen at 600 before the resize
    table->initTemplate();
    // The counter adds up over builds. If the first build measures 14 rows, one rebuild brings it
    // to 28 and an unwanted second one to 42.
    const int measuredFirst = table->rowsMeasured();
    table->setSelIndexPath(ui::IndexPath { 0, 4 });
    const QString selected = noteAt(*table, { 0, 4 });
    for (const qreal width : { 550.0, 480.0, 400.0 }) {
        table->setFrame(QRectF(0, 0, width, 800));
        // Layout is run by hand, since no display pass would otherwise happen between two widths.
        table->layoutSubviews();
        fnd::Clock::advance(300);
        EXPECT_EQ(table->lastWidthOnLoadBookNotes(), 600) << "no rebuild while the resize goes on";
    }
    fnd::Clock::advance(200);
    EXPECT_EQ(table->lastWidthOnLoadBookNotes(), 400);
    EXPECT_EQ(table->rowsMeasured(), 2 * measuredFirst) << "one rebuild, every row measured at the new width";
    ASSERT_TRUE(table->selIndexPath());
    EXPECT_EQ(noteAt(*table, *table->selIndexPath()), selected);
}

// Compares row heights with those of a reference outline built at the final width from the start.
// The clock stands still between the new frame and the checks, so a rebuild left to the
// half-second delay would come too late to pass.
TEST_F(OutlineTableTest, RowsBuiltBeforeTheOutlineTookItsWidthAreLaidOutAtThatWidthFirst)
{
    const struct
    {
        const char *why;
        qreal built; // the width the outline was built at
        bool inWindow; // the outline on screen while built
    } kCases[] = {
        { "built narrower than its pane, off screen, as at launch", 320, false },
        { "built wider, off screen", 900, false },
        { "built at no width in the window", 0, true },
    };
    constexpr qreal kFinal = 600;
    auto reference = outline("T1", kFinal);
    reference->initTemplate();
    QList<qreal> heights;
    for (const auto &row : reference->infoLst())
        heights << row->currHeight;
    // Keeps the comparison from passing on an empty or nearly empty list.
    ASSERT_GT(heights.size(), 3);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        auto table = outline("T1", c.built);
        const auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        if (c.inWindow)
            window->addSubview(table);
        // The order around this call is what separates the cases: the outline joins the window
        // before the build in one and only after it in the others.
        table->initTemplate();
        if (!c.inWindow)
            window->addSubview(table);
        table->setFrame(QRectF(0, 0, kFinal, 800));
        table->layoutSubviews(); // the first layout at the pane's width: what is drawn first
        EXPECT_EQ(table->lastWidthOnLoadBookNotes(), kFinal) << "measured at the width drawn at";
        QList<qreal> drawn;
        for (const auto &row : table->infoLst())
            drawn << row->currHeight;
        EXPECT_EQ(drawn, heights);
        for (ui::TableViewCell *cell : table->visibleCells()) {
            const auto path = table->indexPathForCell(cell);
            ASSERT_TRUE(path);
            EXPECT_EQ(cell->frame().width(), kFinal);
            // Indexing by row alone works because this unsorted outline has a single section. A
            // row outside the list would read as height 0 and fail rather than crash.
            EXPECT_EQ(cell->frame().height(), heights.value(path->row)) << "row " << path->row;
        }
        const int measured = table->rowsMeasured();
        // One second is twice the resize delay, so a rebuild still waiting from the new frame
        // would have run by now.
        fnd::Clock::advance(1000);
        EXPECT_EQ(table->rowsMeasured(), measured) << "no second build once the width holds";
    }
}

// Reads the height cache through the running total of rowsMeasured: an unchanged rebuild adds 0,
// one changed note adds 1.
TEST_F(OutlineTableTest, AtTheSameWidthOnlyChangedNotesAreMeasured)
{
    auto table = outline();
    table->initTemplate();
    const int first = table->rowsMeasured();
    EXPECT_EQ(first, table->infoLstBack().size());
    table->loadBookNotes(nullptr);
    EXPECT_EQ(table->rowsMeasured(), first) << "nothing changed: nothing measured";
    // The new date makes the cached height of e1 out of date while the other notes keep theirs.
    tool()->getNoteFromId("e1")->setNote_date(kNow.addSecs(5));
    table->loadBookNotes(nullptr);
    EXPECT_EQ(table->rowsMeasured(), first + 1);

    // An empty topic id gives the list over all notebooks. Its second build measures every row
    // again, so the total doubles.
    auto all = outline(QString());
    all->initTemplate();
    const int once = all->rowsMeasured();
    all->loadBookNotes(nullptr);
    EXPECT_EQ(all->rowsMeasured(), 2 * once) << "the list over all notebooks measures every build";
}

// The dates put s1 alone in the first section, and s2 and s3, a minute apart on the day before, in
// the second. Their absolute rows are 0, 1 and 2, so the shades run first, second, first. Counting
// from each section's start would give s2 the first shade.
TEST_F(OutlineTableTest, ShadingAlternatesByAbsoluteRow)
{
    const QDateTime day(QDate(2025, 3, 1), QTime(12, 0));
    topic("T3");
    note("s1", 0, { { "topicid", "T3" }, { "note_date", day.addDays(1) } });
    note("s2", 0, { { "topicid", "T3" }, { "note_date", day } });
    note("s3", 0, { { "topicid", "T3" }, { "note_date", day.addSecs(-60) } });
    ASSERT_TRUE(tool()->savedb());
    auto table = outline("T3");
    table->setSortType(1);
    table->initTemplate();
    ASSERT_EQ(table->sectionLst().size(), 2);
    // Offset is the number of rows before the section. The shade follows offset plus row: 1 + 0 is
    // odd, 1 + 1 is even.
    ASSERT_EQ(table->sectionLst()[1].offset, 1);
    const QColor first = colorOf(InterfaceTheme::defaultOutlineColor1());
    const QColor second = colorOf(InterfaceTheme::defaultOutlineColor2());
    auto shade = [&](const ui::IndexPath &path) {
        return table->cellForRowAtIndexPath(table.get(), path)->contentView()->backgroundColor();
    };
    EXPECT_EQ(shade({ 0, 0 }), first);
    EXPECT_EQ(shade({ 1, 0 }), second) << "the first row of a section at an odd offset";
    EXPECT_EQ(shade({ 1, 1 }), first);
}

TEST_F(OutlineTableTest, AnOrientationChangeRebuildsOnlyWithANotebook)
{
    auto table = outline();
    table->initTemplate();
    auto none = outline(QString());
    none->initTemplate();
    const qsizetype before = table->infoLst().size();
    const qsizetype beforeAll = none->infoLst().size();
    // Saved without a rebuild, so the note shows up in infoLst only once the notification has
    // caused one.
    note("late", 50, { { "startpage", 1 } });
    ASSERT_TRUE(tool()->savedb());
    fnd::NotificationCenter::defaultCenter().post(outline::kDeviceOrientationDidChange);
    // The wait has two stages, the second starting when the first ends. Advancing by 100 and then
    // 199 stops one millisecond short of the total of 300.
    fnd::Clock::advance(100);
    fnd::Clock::advance(199);
    EXPECT_EQ(table->infoLst().size(), before);
    fnd::Clock::advance(1);
    EXPECT_EQ(table->infoLst().size(), before + 1) << "0.1 s plus 0.2 s later";
    EXPECT_EQ(none->infoLst().size(), beforeAll) << "no notebook: no rebuild";
}

// The new note sorts to the top and moves the picked notes from rows 1 and 5 to rows 2 and 6.
// Restoring by path would select their neighbours, so the ids are compared, as sets because order
// does not matter.
TEST_F(OutlineTableTest, EditingSelectionSurvivesARebuild)
{
    auto table = outline();
    table->initTemplate();
    table->setAllowsMultipleSelection(true);
    table->setEditing(true, false);
    table->selectRowAtIndexPath(ui::IndexPath { 0, 1 }, false, ui::TableView::ScrollPosition::None);
    table->selectRowAtIndexPath(ui::IndexPath { 0, 5 }, false, ui::TableView::ScrollPosition::None);
    const QSet<QString> picked { noteAt(*table, { 0, 1 }), noteAt(*table, { 0, 5 }) };
    note("first", 60, { { "startpage", 1 }, { "startpos", "0,900" } }); // moves every row down one
    ASSERT_TRUE(tool()->savedb());
    table->loadBookNotes(nullptr);
    QSet<QString> after;
    for (const ui::IndexPath &path : table->indexPathsForSelectedRows())
        after.insert(noteAt(*table, path));
    EXPECT_EQ(after, picked);
}

// Covers the header from its picture to its clicks and author text. The sort key, the translator
// and both sync managers are process-wide, so the end of the test puts them back.
TEST_F(OutlineTableTest, NotebookSectionHeaders)
{
    Texts texts;
    QCoreApplication::installTranslator(&texts);
    insert(QStringLiteral("Book"), { { "md5", "m1" }, { "thumbnail", png(Qt::red) } });
    insert(QStringLiteral("Book"), { { "md5", "m2" }, { "thumbnail", png(Qt::green) } });
    insert(QStringLiteral("Book"), { { "md5", "m3" }, { "thumbnail", png(Qt::blue) } });
    // The first cover comes from localbookmd5 and the next two from booklist, split at the bar.
    topic("T7", { { "localbookmd5", "m1" }, { "booklist", "m2|m3" }, { "author", "ann" }, { "usn", 3 } });
    note("n7", 0, { { "topicid", "T7" }, { "notetitle", "Seven" } });
    ASSERT_TRUE(tool()->savedb());

    // Covers at full, 2/3 and 4/9 size against the bottom right.
    const QImage picture
        = DigestHeaderView::getTopicImage(tool()->getTopicFromId("T7").get(), QSizeF(90, 90));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(34, 34), QColor(Qt::green)) << "the second cover from (30, 30)";
    EXPECT_EQ(picture.pixelColor(86, 86), QColor(Qt::blue)) << "the third from (50, 50)";
    EXPECT_EQ(picture.pixelColor(45, 45), QColor(Qt::green));
    EXPECT_EQ(DigestHeaderView::getTopicImage(nullptr, QSizeF(40, 40)).pixelColor(20, 20).alpha(), 0);

    // Value 1 makes the sorted sections follow notebooks instead of dates. It has to be stored
    // before initTemplate builds them.
    fnd::UserDefaults::standardUserDefaults().setInteger(1, DigestTableView::kCurrentNoteSortKey);
    auto table = outline("T7");
    table->setSortType(1);
    table->initTemplate();
    const auto header
        = std::dynamic_pointer_cast<DigestHeaderView>(table->viewForHeaderInSection(table.get(), 0));
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->topicBtn());
    EXPECT_EQ(header->label()->text(), "T7 (nobody)") << "no account linked";

    // A click on the picture's part below the header opens the notebook with arrow 4.
    QVariantMap opened;
    // The handler writes to a local variable, so it is removed again before the test ends.
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        outline::kPopNotebook, nullptr, [&](const fnd::Notification &n) { opened = n.userInfo(); });
    // The picture spans y 6 to 46 and the header ends at 40, so a point at y 44 is found only
    // because the hit test reaches beyond the header's bounds.
    ui::View *hit = header->hitTest(QPointF(30, 44), nullptr);
    ASSERT_EQ(hit, header->topicBtn()) << "the picture reaches 6 points below the header";
    // Press and release are sent together so that the handlers of both run; the picture's frame is
    // checked afterwards for what the press changed.
    header->topicBtn()->sendActionsForControlEvents(
        ui::ControlEventTouchDown | ui::ControlEventTouchUpInside);
    EXPECT_EQ(opened.value("arrow"), 4);
    EXPECT_EQ(opened.value("topicid"), "T7");
    EXPECT_EQ(opened.value("bookmd5"), "m1");
    EXPECT_EQ(header->imageView()->frame(), QRectF(12, 6, 40, 40))
        << "the pressed picture is back to its size";
    header->headerBtn()->sendActionsForControlEvents(
        ui::ControlEventTouchDown | ui::ControlEventTouchUpInside);
    EXPECT_EQ(opened.value("arrow"), 1);
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);

    // Author texts for a linked Dropbox account and a matching Evernote user.
    AppStoreServices *services = AppStoreServices::current();
    ASSERT_TRUE(services);
    // The old pointers are kept because the replacements are locals and must be out of the
    // services before they are destroyed.
    DropboxSyncManager *const oldDropbox = services->dropboxSyncManager();
    EverNoteSyncManager *const oldEvernote = services->evernoteSyncManager();
    DropboxSyncManager dropbox;
    // The account name differs from the author, so the expected suffix shows that the name comes
    // from the topic.
    dropbox.linkAccountForTesting("someone");
    services->setDropboxSyncManager(&dropbox);
    const auto t7 = tool()->getTopicFromId("T7");
    EXPECT_EQ(DigestHeaderView::authorSuffix(*t7), " (Dropbox ann)");
    LinkedEvernote evernote;
    // Dropbox is unset first, so the next suffix can come only from the Evernote user.
    services->setDropboxSyncManager(nullptr);
    services->setEvernoteSyncManager(&evernote);
    EXPECT_EQ(DigestHeaderView::authorSuffix(*t7), " (Evernote ann)");
    services->setEvernoteSyncManager(oldEvernote);
    services->setDropboxSyncManager(oldDropbox);
    QCoreApplication::removeTranslator(&texts);
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DigestTableView::kCurrentNoteSortKey);
}

// Uses the same sort type as the notebook headers but no stored sort key, which leaves date
// sections. A key left at 1 by another test would change the result.
TEST_F(OutlineTableTest, DateSectionsShowOnlyText)
{
    auto table = outline();
    table->setSortType(1);
    table->initTemplate();
    const auto header
        = std::dynamic_pointer_cast<DigestHeaderView>(table->viewForHeaderInSection(table.get(), 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->topicBtn(), nullptr);
    EXPECT_EQ(header->imageView(), nullptr);
    EXPECT_EQ(header->label()->text(), table->sectionLst().first().modifiedDate);
    EXPECT_FALSE(header->label()->text().isEmpty());
}
