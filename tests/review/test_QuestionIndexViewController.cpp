// The question settings over stored notes: which rows show and start ticked, what Save stores (one
// part, or a picture question with its picture, indices and masks) as read back from the store
// file, the fall-back to the automatic part half a second after the last tick goes, and a Save
// that cannot draw a picture, which keeps the screen and says why.
#include "model/ModelTestSupport.h"
#include "review/MaskEditController.h"
#include "review/MaskShape.h"
#include "review/QuestionIndexViewController.h"
#include "support/OutsideTools.h"

#include "base/InterfaceTheme.h"
#include "base/MD5Additions.h"
#include "base/media/MediaImageSources.h"
#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/Window.h"
#include "review/ReviewNotifications.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace {

// Runs the question settings screen over a test store. note() saves note n1 in topic T1, open()
// lays a controller over it in a window, the tests tick rows and set masks, and stored() reads
// back what saveQuestion() left in the file. Rows and question numbers differ by one: row 0 is the
// title and stands for the automatic part, row 1 is the excerpt and row 2 the first comment, while
// number n names row n - 1 and 0 means automatic. The fixture's clock is manual, so the delayed
// fall-back waits until a test advances it.
const QString kLink = QStringLiteral("revuvivudivud://note/AB12-CD34");

QVariantMap text(const QString &t)
{
    return { { "type", "TextNote" }, { "text", t } };
}

// Builds the item that a picture question keeps among the comments. indices are question numbers,
// not rows: { 1, 5 } ticks rows 0 and 4.
QVariantMap pictureItem(const QVariantList &indices, const QVariantList &masks = {})
{
    return { { "type", "PaintNote" }, { "paint", "0123456789abcdef0123456789abcdef" },
        { "size", QSizeF(700, 300) }, { CvBookNote::kMultiQuestionKey, indices }, { "masks", masks } };
}

// Uses the record form that the mask editor takes and the store returns, so tests can compare
// masks by plain equality.
QVariantMap mask(const QRectF &r)
{
    return MaskShape { r, {} }.toRecord();
}

// Names the notifications posted while it lives.
struct Posts
{
    Posts()
    {
        auto &center = fnd::NotificationCenter::defaultCenter();
        // name is captured by value because the list it comes from is gone once the loop ends,
        // while the handler runs later.
        for (const QString &name :
            { notif::kQuestionSaved, notif::kReloadDigestNotes, notif::kRefreshAfterDBChange })
            ids << center.addHandler(
                name, nullptr, [this, name](const fnd::Notification &) { names << name; });
    }
    // The handlers hold a pointer to this object and the centre outlives it, so they must be
    // removed here or a later post would write into a dead object.
    ~Posts()
    {
        for (auto id : ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    }
    QStringList names;
    QList<fnd::NotificationCenter::ObserverId> ids;
};

class QuestionIndexTest : public modeltest::StoreTest
{
protected:
    // The base opens the store first. The theme and clock are then fixed before any screen is
    // made, so a screen starts from the same state in each test.
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().setObject(
            QStringLiteral("Default"), InterfaceTheme::kThemeKey);
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 768, 550));
    }
    // Takes things down in reverse: the screen goes before the window that shows it, and both go
    // before the base closes the store they were built over.
    void TearDown() override
    {
        screen.reset();
        window.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A stored note with a title, the excerpt "the passage" and `comments`.
    std::shared_ptr<CvBookNote> note(
        const QVariantList &comments, int questionIndex = 0, const QString &title = "Q")
    {
        insert("Topic", { { "topicid", "T1" }, { "title", "Deck" } });
        auto record = std::dynamic_pointer_cast<CvBookNote>(insert("BookNote",
            { { "noteid", "n1" }, { "topicid", "T1" }, { "notetitle", title },
                { "highlight_text", "the passage" }, { "notes", comments } }));
        // The question index is set on the record after the insert, so the savedb() below is what
        // brings it to the file.
        record->setQuestionIndex(questionIndex);
        EXPECT_TRUE(tool()->savedb());
        return record;
    }
    // The screen over the note, laid out 768 x 550 in a window.
    QuestionIndexViewController &open(const std::shared_ptr<CvBookNote> &n)
    {
        // A test may open the note twice in the one window, so the earlier view has to leave
        // before its controller is replaced. A reference returned by an earlier open() must not be
        // used after that.
        if (screen)
            screen->view()->removeFromSuperview();
        screen = std::make_shared<QuestionIndexViewController>();
        screen->setNote(n);
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->sharedView());
        // The view is added to the window directly, with no presenting controller, so the layout
        // and appearance calls are made by hand, in the order a presentation would make them.
        screen->viewWillLayoutSubviews();
        screen->viewDidAppear(false);
        return *screen;
    }
    // Adds to the ticks already there. On a new note row 0 starts ticked, so tick(2) leaves rows 0
    // and 2.
    void tick(int row)
    {
        screen->tableView()->selectRowAtIndexPath(
            ui::IndexPath::forRow(row, 0), false, ui::TableView::ScrollPosition::None);
    }
    void untickAll()
    {
        for (int row : screen->selectedRows())
            screen->tableView()->deselectRowAtIndexPath(ui::IndexPath::forRow(row, 0), false);
    }
    // What the store file holds for the note: its comments and its question index.
    std::pair<QVariantList, int> stored()
    {
        // Reads the file and not the record in memory, so a change that was never saved shows up
        // here as the old value.
        const auto record = noteOnDisk("n1");
        EXPECT_TRUE(record);
        // ASSERT_TRUE cannot be used in a function that returns a value, hence the EXPECT above
        // and this early return.
        if (!record)
            return {};
        // The question index occupies the 14 bits of zindex from bit 16 up: index 4 is stored as 4
        // << 16 = 262144, and the shift and mask give 4 again whatever the other bits hold.
        return { record->listValue("notes"), int((record->intValue("zindex") >> 16) & 0x3fff) };
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<QuestionIndexViewController> screen;
};

} // namespace

TEST_F(QuestionIndexTest, RowsShowThePartsThatCanAskAndStartTickedAsStored)
{
    struct Case
    {
        QVariantList comments;
        // 0 is the automatic part; n above 0 is row n - 1, which may be the picture item's own
        // row.
        int questionIndex;
        // One entry for each row, hidden ones included, so its length also checks rowCount().
        QList<bool> shows;
        QList<int> ticked;
        const char *why;
    };
    // In the first case number 6 is row 5, the picture item, so its own indices decide the ticks:
    // 1 and 5 give rows 0 and 4. In the second, index 9 would be row 8 of four rows and is
    // dropped, leaving index 2 as row 1.
    const Case cases[] = {
        { { text(kLink), text(""), text("a comment"), pictureItem({ 1, 5 }) }, 6,
            { true, true, false, false, true, false }, { 0, 4 },
            "links to notes, empty texts and the picture item show no row; its parts are ticked" },
        { { text("a"), pictureItem({ 2, 9 }) }, 4, { true, true, true, false }, { 1 },
            "an index beyond the rows ticks nothing" },
        { { text("a") }, 7, { true, true, true }, { 0 }, "a question beyond the rows: the automatic part" },
        { { pictureItem({ 1 }), text("a") }, 3, { true, true, false, true }, { 0 },
            "an item not stored last hides its own row" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Restarts the fixture so that T1 and n1 can be inserted again for each case. The calls
        // still pair up: this first ends the SetUp made by the test runner, whose own TearDown
        // ends the last one made here.
        TearDown();
        SetUp();
        QuestionIndexViewController &s = open(note(c.comments, c.questionIndex));
        QList<bool> shows;
        for (int row = 0; row < s.rowCount(); ++row)
            shows << s.rowShows(row);
        EXPECT_EQ(shows, c.shows);
        EXPECT_EQ(s.selectedRows(), c.ticked);
    }
}

// The note has this drawing as its one comment, so it is row 2, after the title and the excerpt.
TEST_F(QuestionIndexTest, APictureCommentsRowShowsItsPictureAndNoText)
{
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    tool()->setMedia(png, QStringLiteral("feedfacefeedfacefeedfacefeedface"));
    // Media pictures come from the store, as the application installs it.
    MediaImageSources::setMediaData(
        [](const QString &md5) { return CvModelTool::sharedInstance()->getMediaFromHash(md5); });
    QuestionIndexViewController &s = open(note({ QVariantMap { { "type", "PaintNote" },
        { "paint", "feedfacefeedfacefeedfacefeedface" }, { "size", QSizeF(60, 40) } } }));
    ASSERT_TRUE(s.rowShows(2));
    // Cells are made during layout, so asking for one before this could return null.
    s.tableView()->layoutIfNeeded();
    ui::TableViewCell *cell = s.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0));
    ASSERT_TRUE(cell) << "the row is on screen";
    EXPECT_TRUE(cell->textLabel()->text().isEmpty());
    const QImage shown = cell->imageView()->image().qimage();
    ASSERT_FALSE(shown.isNull()) << "the drawing shows";
    // The cell may scale the picture, so the test looks at the middle pixel instead of comparing
    // sizes or edges.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).rgb(), QColor(Qt::red).rgb());
    // The source is global and outlives the test, so it is cleared again.
    MediaImageSources::setMediaData({});
}

// Save drops the old picture item, then numbers the ticked rows by the comments that remain. With
// { item, c1 } and rows 0 and 3 ticked, c1 moves from number 4 to 3, so the new item stores { 1, 3
// }. A picture item is written when several parts are ticked or there is a mask; one part without
// masks is stored as a plain question index.
TEST_F(QuestionIndexTest, SaveStoresOnePartOrAPictureQuestionAsTheStoreFileShows)
{
    struct Case
    {
        QVariantList comments;
        int questionIndex;
        QList<int> ticks;
        QVariantList masks;
        QVariantList storedComments; // without a picture item
        QVariantList indices; // of the stored picture item; none: no item
        const char *why;
    };
    const QVariantMap m = mask({ 20, 20, 100, 40 });
    const Case cases[] = {
        { { text("c1"), pictureItem({ 1, 2 }) }, 4, { 0 }, {}, { text("c1") }, {},
            "the automatic part alone, no masks: automatic, the picture item goes" },
        { { pictureItem({ 1 }), text("c1") }, 4, { 3 }, {}, { text("c1") }, {},
            "one other part: its number counts the comments as shown" },
        { { text("c1") }, 0, { 1 }, { m }, { text("c1") }, { 2 }, "one part with a mask: a picture item" },
        { { text("c1") }, 0, { 0 }, { m }, { text("c1") }, QVariantList {},
            "the automatic part with masks: an empty index list" },
        { { pictureItem({ 1 }), text("c1") }, 3, { 0, 3 }, {}, { text("c1") }, { 1, 3 },
            "two parts around an item not stored last: the new item goes last" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        QuestionIndexViewController &s = open(note(c.comments, c.questionIndex));
        // Clears the ticks that came from the stored question, so that only the case's own rows
        // count.
        untickAll();
        for (int row : c.ticks)
            tick(row);
        s.maskController()->setMasks(c.masks);
        // Listening starts after the setup, so the names caught come from the save alone.
        Posts posts;
        s.saveQuestion();
        EXPECT_TRUE(posts.names.contains(notif::kQuestionSaved));
        const auto [comments, index] = stored();
        // No indices and no masks means a plain question. The automatic part with masks also has
        // no indices, but it does store an item and goes on to the checks below.
        if (c.indices.isEmpty() && c.masks.isEmpty()) {
            EXPECT_EQ(comments, c.storedComments);
            // Ticking row 0 alone stores 0 and not 1. The other plain case ticks row 3, number 4,
            // which becomes 3 once the item before it is gone.
            EXPECT_EQ(index, c.ticks.size() == 1 && c.ticks.first() == 0 ? 0 : 3);
            continue;
        }
        ASSERT_EQ(comments.size(), c.storedComments.size() + 1);
        EXPECT_EQ(comments.mid(0, c.storedComments.size()), c.storedComments);
        const QVariantMap item = comments.last().toMap();
        EXPECT_EQ(item.value(CvBookNote::kMultiQuestionKey).toList(), c.indices);
        EXPECT_EQ(item.value("masks").toList(), c.masks);
        // The item is the last comment. With two comments it stands in row 3, after the title, the
        // excerpt and c1, which is number 4 = 2 + 2.
        EXPECT_EQ(index, comments.size() + 2) << "the question is the item";
        const auto media = onDisk("Media", "md5", item.value("paint").toString());
        ASSERT_TRUE(media) << "the picture is stored";
    }
}

TEST_F(QuestionIndexTest, APictureQuestionReopensAsSavedAndOneUndoRestoresTheNote)
{
    const auto n = note({ text("c1") });
    QuestionIndexViewController &s = open(n);
    // Row 0 is ticked from the start, so this makes two parts and the save writes a picture item.
    tick(2);
    const QVariantMap m = mask({ 30, 10, 200, 30 });
    s.maskController()->setMasks({ m });
    s.saveQuestion();
    ASSERT_EQ(n->notes().size(), 2);

    QuestionIndexViewController &again = open(n);
    // The note's question is now the item itself, so the ticks come from the item's indices and
    // not from the question number.
    EXPECT_EQ(again.selectedRows(), (QList<int> { 0, 2 }));
    EXPECT_EQ(again.maskController()->masks(), QVariantList { m });

    // A save changes both the comments and the question index; a single undo has to bring back
    // both.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(n->notes(), QVariantList { text("c1") });
    EXPECT_EQ(n->questionIndex(), 0);
}

TEST_F(QuestionIndexTest, TheStoredPictureIsAPngNamedByItsMd5InEveryTheme)
{
    QStringList md5s;
    for (const char *theme : { "Sepia", "Default" }) {
        SCOPED_TRACE(theme);
        TearDown();
        SetUp();
        // SetUp has just put the theme back to Default, so this must follow it, and must come
        // before open() builds the screen.
        fnd::UserDefaults::standardUserDefaults().setObject(
            QString::fromLatin1(theme), InterfaceTheme::kThemeKey);
        QuestionIndexViewController &s = open(note({ text("a comment") }));
        tick(1);
        s.maskController()->setMasks({ mask({ 10, 10, 120, 30 }) });
        s.saveQuestion();
        // The picture item is stored after the other comments, so the last one is it.
        const QVariantMap item = stored().first.last().toMap();
        const QString md5 = item.value("paint").toString();
        const auto media = onDisk("Media", "md5", md5);
        ASSERT_TRUE(media);
        const QByteArray png = media->dataValue("data");
        EXPECT_EQ(DataMD5Hex(png), md5);
        const QString file = QDir::temp().filePath(QStringLiteral("question-%1.png").arg(theme));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(png);
        // Closing flushes the bytes, so the outside tool reads the whole picture.
        out.close();
        const vltest::ToolRun check = vltest::runOutsideTool(QStringLiteral("pngcheck"), { file });
        EXPECT_TRUE(check.ok()) << check.out.toStdString() << check.err.toStdString();
        md5s << md5;
    }
    // The name is the MD5 of the bytes, so equal names mean that the theme's colours did not get
    // into the stored picture.
    EXPECT_EQ(md5s.first(), md5s.last()) << "the same picture under Sepia and Default";
}

TEST_F(QuestionIndexTest, UntickingEveryRowTicksTheAutomaticPartHalfASecondLater)
{
    QuestionIndexViewController &s = open(note({ text("c1") }));
    tick(2);
    ASSERT_EQ(s.selectedRows(), (QList<int> { 0, 2 }));
    // Unticked by the user: taps on the rows' check marks.
    for (int row : { 0, 2 }) {
        const QRectF rect = s.tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        // A null target converts to window coordinates, which beginTouch() expects.
        const QPointF at
            = s.tableView()->convertPointTo(QPointF(rect.left() + 20, rect.center().y()), nullptr);
        // Static so that the value survives from one pass to the next: the taps begin at 11 and 12
        // and last 0.05 s each, so touch times keep rising.
        static double time = 10;
        time += 1;
        const int id = window->beginTouch(at, time);
        window->endTouch(id, at, time + 0.05);
    }
    EXPECT_TRUE(s.selectedRows().isEmpty());
    // 450 ms is short of the half second and the further 100 ms makes 550, so the two checks
    // enclose the delay without resting on its exact edge.
    fnd::Clock::advance(450);
    EXPECT_TRUE(s.selectedRows().isEmpty()) << "not yet";
    fnd::Clock::advance(100);
    EXPECT_EQ(s.selectedRows(), QList<int> { 0 });
}

// The masks are what make this save need a picture: the automatic part without masks would be
// stored as a plain index. With no title, excerpt or comment there is nothing to draw the picture
// from.
TEST_F(QuestionIndexTest, ASaveWithoutAPictureKeepsTheScreenStoresNothingAndSaysWhy)
{
    const auto n = note({}, 0, QString());
    n->setHighlight_text(QString());
    ASSERT_TRUE(tool()->savedb());
    // 0 here means that no part was found, so even the automatic choice has no row to offer.
    ASSERT_FALSE(n->autoQuestionIndex()) << "a note with no part that can ask";
    QuestionIndexViewController &s = open(n);
    s.maskController()->setMasks({ mask({ 0, 0, 10, 10 }) });
    Posts posts;
    s.saveQuestion();
    EXPECT_TRUE(posts.names.isEmpty()) << "nothing is announced";
    EXPECT_EQ(stored().first, QVariantList {});
    ASSERT_TRUE(s.saveFailureAlert()) << "the user is told";
    EXPECT_FALSE(s.saveFailureAlert()->message().isEmpty());
}
