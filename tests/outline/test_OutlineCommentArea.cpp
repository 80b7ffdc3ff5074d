// The outline row's comment area: where each comment item's view lands against the measured
// height, the link bars and arrows, pictures through the outline's cache and its background loads,
// the audio buttons following the player, and the hot words of comment texts.
#include "OutlineFixture.h"

#include "base/HotWordScanner.h"
#include "base/InterfaceTheme.h"
#include "base/MediaCacheFile.h"
#include "base/media/MediaImageSources.h"
#include "base/views/CvUILabel.h"
#include "base/views/STTweetLabel.h"
#include "base/views/TextHelpers.h"
#include "model/ModelNotifications.h"
#include "notes/comments/AudioButton.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/RichRenderHandoff.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/media/FakeAudioPlayback.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Window.h"
#include "support/FakeOutlineHost.h"
#include "support/WaitUntil.h"
#include "support/WavBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <cmath>

using namespace outlinetest;

namespace {

// Encodes one solid colour as PNG bytes in memory, so that pictures take the same decoding path as
// real media. With a single colour throughout, one pixel is enough to tell which picture a view
// shows.
QByteArray pngOf(const QSize &size, const QColor &color)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The ids have 32 characters, like an MD5 digest in hex. The media source set in SetUp knows kRed
// and kBlue; kGone matches neither and gets empty bytes, which is how a missing medium is
// simulated.
const QString kRed = QString(32, QLatin1Char('1'));
const QString kBlue = QString(32, QLatin1Char('2'));
const QString kGone = QString(32, QLatin1Char('9'));

// Takes a QVariant rather than a string so that a test can also build malformed items, such as a
// number or a list where the text belongs.
QVariantMap text(const QVariant &t)
{
    return { { "type", "TextNote" }, { "text", t } };
}
// The size is the one stored in the comment item and need not match the pixels: kRed decodes to
// 100 x 50 even when an item claims 2000 x 400.
QVariantMap picture(const QString &hash, const QSizeF &size)
{
    return { { "type", "PaintNote" }, { "paint", hash }, { "size", size } };
}
QVariantMap audio(const QString &hash)
{
    return { { "type", "AudioNote" }, { "audio", hash } };
}

// Builds single rows by hand instead of letting the table lay them out, so each test decides when
// a row gets its note and whether it stands in a window. Pictures come from a stub source that
// lasts for one test.
class OutlineCommentAreaTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        topic("T1");
        // The source is set for the whole process. The function captures nothing, so it stays
        // valid whichever thread calls it and however late a load runs.
        MediaImageSources::setMediaData([](const QString &hash) {
            if (hash == kRed)
                return pngOf(QSize(100, 50), Qt::red);
            if (hash == kBlue)
                return pngOf(QSize(60, 60), Qt::blue);
            return QByteArray();
        });
    }
    void TearDown() override
    {
        // Taken out before the base class tears down, so that the stub pictures do not reach tests
        // of other fixtures.
        MediaImageSources::setMediaData({});
        OutlineTest::TearDown();
    }

    // A row of `table` showing `note`, placed in the window unless `window` is null.
    std::shared_ptr<DigestTableViewCell> rowFor(
        DigestTableView &table, const std::shared_ptr<CvBookNote> &note, ui::Window *window = nullptr)
    {
        // The row gets its height, its frame and, if wanted, its window before setNote. What
        // setNote builds or requests therefore already finds the final width and knows whether the
        // row is on screen; with setNote first, views would be laid out against an empty frame.
        auto cell = table.newCell();
        cell->initCell(&table);
        // Measured from the note and the table's template cell, because the new row holds no note
        // yet at this point.
        const int height = DigestTableViewCell::getHeight(*note, *table.tempCell(), 0);
        cell->setFrame(QRectF(0, 0, table.bounds().width(), height));
        cell->contentView()->setFrame(cell->bounds());
        if (window)
            window->addSubview(cell);
        cell->setNote(note);
        return cell;
    }
    std::shared_ptr<DigestTableView> table()
    {
        // initTemplate runs before any row is built, as rowFor dereferences the table's
        // tempCell().
        auto t = outline("T1", 500);
        t->initTemplate();
        return t;
    }
    // Returns the comment area's views in subview order, which is also their stacking order: a
    // lower index lies underneath. The pointers are borrowed and last only as long as the row
    // keeps those views.
    static QList<ui::View *> viewsOf(const DigestTableViewCell &cell)
    {
        QList<ui::View *> views;
        for (const auto &v : cell.noteContainer()->subviews())
            views.append(v.get());
        return views;
    }
    // Selects by dynamic_cast, so views of derived classes count too. When nothing matches the
    // list is empty, and value(0) on it gives a null pointer.
    template <typename T> static QList<T *> viewsOfKind(const DigestTableViewCell &cell)
    {
        QList<T *> out;
        for (ui::View *v : viewsOf(cell))
            if (auto *t = dynamic_cast<T *>(v))
                out.append(t);
        return out;
    }
    ui::Window window { QRectF(0, 0, 500, 800) };
};

} // namespace

// Compares two computations that must agree: the frames given to the views and the height
// getNoteHeight2 reports. If they drift apart, a row is cut off or leaves a gap. One mixed note is
// checked gap by gap, then further kinds of item by their lowest edge alone.
TEST_F(OutlineCommentAreaTest, ItemsStackFromFiveAndFillExactlyTheMeasuredHeight)
{
    host.syncLoad = true; // rich comments answer at once, without a picture, on this thread
    auto t = table();
    auto n = note("n", 1, { { "notetitle", "A title" } });
    n->setNotes(
        { text("A comment that is long enough to wrap onto a second line of the comment area, surely"),
            picture(kRed, QSizeF(100, 50)), audio("aa") });
    const auto cell = rowFor(*t, n);
    const QList<ui::View *> views = viewsOf(*cell);
    ASSERT_EQ(views.size(), 3);
    const QRectF label = views[0]->frame();
    const QRectF pic = views[1]->frame();
    const QRectF button = views[2]->frame();
    EXPECT_EQ(label.y(), 5);
    EXPECT_GT(label.height(), 20) << "two lines";
    EXPECT_EQ(pic.y(), 5 + label.height() + 5);
    EXPECT_EQ(pic.size(), QSizeF(100, 50));
    // A button takes 10 points above it where a picture takes 5, so the gap depends on the item
    // that follows.
    EXPECT_EQ(button.y(), pic.bottom() + 10);
    EXPECT_EQ(button.size(), QSizeF(30, 30));
    const int measured = DigestTableViewCell::getNoteHeight2(*n, *cell);
    // With a label 40 points high, the picture runs from 50 to 100 and the button from 110 to 140.
    // The sum is 5 + 40 + 50 + 10 + 40 = 145, which leaves 5 points below the button.
    EXPECT_EQ(measured, int(5 + label.height() + 50 + 10 + 40));
    EXPECT_EQ(cell->noteContainer()->frame().height(), measured);
    EXPECT_FALSE(cell->noteContainer()->isHidden());
    // Only the text has an entry. The picture and the recording at positions 1 and 2 would have
    // the keys 4 and 5, and both are absent.
    EXPECT_EQ(cell->subLabelMap().keys(), QList<int> { 3 }) << "the text, numbered by its position + 3";

    // More notes: the lowest view plus what its item adds after it is the measured height.
    struct Case
    {
        const char *why;
        QVariantList items;
        qreal after; // what the last item adds below its view's bottom
    };
    // Pictures and recordings leave 5 points below their view, while rich comments end exactly at
    // their view's bottom, with or without a stored size.
    const Case cases[] = {
        { "a wide picture scaled to the area", { picture(kRed, QSizeF(2000, 400)) }, 5 },
        { "two audio comments", { audio("aa"), audio("bb") }, 5 },
        { "a rich comment without stored size",
            { QVariantMap { { "type", "HtmlNote" }, { "text", "x" }, { "html", "<b>x</b>" } } }, 0 },
        { "a rich comment with its size",
            { text("first"),
                QVariantMap { { "type", "HtmlNote" }, { "text", "y" }, { "html", "<i>y</i>" },
                    { "htmlSize", QSizeF(700, 350) } } },
            0 },
    };
    for (const Case &c : cases) {
        // The address difference is the case's index and gives each case its own note id: m0, m1
        // and so on. It works only because the loop variable is a reference into the array.
        auto m = note(QStringLiteral("m%1").arg(&c - cases), 2);
        m->setNotes(c.items);
        const auto row = rowFor(*t, m);
        // Takes the maximum over all views instead of the last one, since one item may add several
        // views and subview order need not run from top to bottom.
        qreal bottom = 0;
        for (ui::View *v : viewsOf(*row))
            bottom = std::max(bottom, v->frame().bottom());
        EXPECT_EQ(int(bottom + c.after), DigestTableViewCell::getNoteHeight2(*m, *row)) << c.why;
    }
}

// Each case links to one of three notes. The saved text equals the target's highlight text for
// "cur" and "mrg" but not for "chg" ("old words" against "new words"), so only "chg" goes without
// a bar. Printing takes away the arrow and leaves the bar.
TEST_F(OutlineCommentAreaTest, LinksShowTheirBarForACurrentOrMergedTargetAndTheirArrowUnlessMergedOrPrinting)
{
    note("cur", 1, { { "highlight_text", "seen words" } });
    note("chg", 2, { { "highlight_text", "new words" } });
    // The groupnoteid naming another note is what makes this target a merged one.
    note("mrg", 3, { { "highlight_text", "merged words" }, { "groupnoteid", "cur" } });
    auto t = table();
    struct Case
    {
        const char *target;
        const char *saved;
        bool printing;
        bool bar;
        bool arrow;
    };
    const Case cases[] = {
        { "cur", "seen words", false, true, true },
        { "chg", "old words", false, false, true },
        { "mrg", "merged words", false, true, false },
        { "cur", "seen words", true, true, false },
    };
    for (const Case &c : cases) {
        // Set before rowFor, because the bar and the arrow are created while the row takes its
        // note; changing it later would not affect views already built.
        host.readerSyncMode = c.printing;
        auto n = note(QStringLiteral("L%1").arg(&c - cases), 10);
        n->setNotes(
            { QVariantMap { { "type", "LinkNote" }, { "noteid", c.target }, { "q_htext", c.saved } } });
        const auto cell = rowFor(*t, n);
        const auto label = std::dynamic_pointer_cast<STTweetLabel>(
            viewsOfKind<STTweetLabel>(*cell).value(0)->sharedFromThis());
        ASSERT_TRUE(label) << c.target;
        const QRectF f = label->frame();
        // The 10 points come on top of the area's usual 5, so a link that is the first item starts
        // at 15.
        EXPECT_EQ(f.y(), 5 + 10) << "below the link's 10 points";
        int bars = 0;
        int arrows = 0;
        for (ui::View *v : viewsOf(*cell)) {
            // The bar is recognised by its geometry alone: 3 points wide, as high as the label and
            // starting 14 points left of it. For a label at x = 30 it covers 16 to 19.
            if (v->frame() == QRectF(f.x() - 14, f.y(), 3, f.height()))
                ++bars;
            // The arrow is told from other pictures by its 25 x 25 size. It must end flush with
            // the label's right edge.
            if (dynamic_cast<ui::ImageView *>(v) && v->frame().size() == QSizeF(25, 25)) {
                ++arrows;
                EXPECT_EQ(v->frame().right(), f.right());
            }
        }
        EXPECT_EQ(bars, c.bar ? 1 : 0) << c.target << (c.printing ? " printing" : "");
        EXPECT_EQ(arrows, c.arrow ? 1 : 0) << c.target << (c.printing ? " printing" : "");
        // Tap areas are stored by the target's note id; value() gives null when the link has none.
        const auto tap = cell->linkNotesMap().value(c.target);
        ASSERT_TRUE(tap) << c.target;
        // The tap area reaches 5 points past the label on each side, so a 200 x 20 label gets one
        // of 210 x 30.
        EXPECT_EQ(tap->frame(), f.adjusted(-5, -5, 5, 5));
        // A lower index means further back. The label has to lie on top so that its text is not
        // covered by the tap area.
        EXPECT_LT(viewsOf(*cell).indexOf(tap.get()), viewsOf(*cell).indexOf(label.get()))
            << "under its label";
        EXPECT_EQ(cell->subLabelMap().contains(3), QString(c.target) == "mrg")
            << "a merged target's text is editable";
        // For a label 20 points high this gives 5 + 10 + 20 + 10 = 45. The bar, arrow and tap area
        // add nothing to the height.
        EXPECT_EQ(DigestTableViewCell::getNoteHeight2(*n, *cell), int(5 + 10 + f.height() + 10));
    }
}

// The drawing is passed as the second argument of setNotes and ends up as the note's question
// part, not among the comments. The area therefore measures only its 5 points of top margin, while
// the picture shows in the row's compact image view.
TEST_F(OutlineCommentAreaTest, AnOcclusionDrawingAddsNoViewYetReachesTheCompactPicture)
{
    // The picture is read straight after the row is built, without pumping events, so loads have
    // to finish on this thread.
    host.syncLoad = true;
    auto t = table();
    auto n = note("occ", 1);
    QVariantMap mask = picture(kBlue, QSizeF(60, 60));
    mask.insert("multiquestionindices", QVariantList { 1 });
    n->setNotes({}, mask);
    ASSERT_EQ(n->questionPart().toMap().value("paint"), kBlue);
    const auto cell = rowFor(*t, n);
    EXPECT_TRUE(viewsOf(*cell).isEmpty());
    EXPECT_EQ(DigestTableViewCell::getNoteHeight2(*n, *cell), 5);
    const QImage compact = cell->highlightImgViewMin()->image().qimage();
    ASSERT_FALSE(compact.isNull());
    // The centre is compared so that the check depends neither on the compact picture's size nor
    // on how its edges are scaled.
    EXPECT_EQ(compact.pixelColor(compact.width() / 2, compact.height() / 2), QColor(Qt::blue));
    EXPECT_FALSE(cell->highlightImgViewMin()->isHidden());
}

// Three rows use one table in turn: the first leaves the window during its load, the second stays,
// the third finds the picture cached. The order matters, because the empty cache after the first
// stage is what forces the second row to load again.
TEST_F(OutlineCommentAreaTest, ADeliveryForARowThatLeftTheWindowChangesNothingAndClearsItsPendingEntry)
{
    auto t = table();
    auto n = note("p", 1);
    n->setNotes({ picture(kRed, QSizeF(100, 50)) });
    const auto gone = rowFor(*t, n, &window);
    auto *gonePicture = viewsOfKind<ui::ImageView>(*gone).value(0);
    ASSERT_NE(gonePicture, nullptr);
    // The load has been asked for but not delivered, since no events have been pumped yet. The row
    // is therefore sure to be out of the window before the result arrives.
    EXPECT_EQ(t->pendingImageLoads(), 1);
    gone->removeFromSuperview();
    modeltest::pumpUntil([&] { return t->pendingImageLoads() == 0; });
    // The view can still be read because the test holds the row even after it has left the window.
    EXPECT_TRUE(gonePicture->image().isNull());
    EXPECT_EQ(t->imageCache().count(), 0) << "an unused result is not kept";

    const auto shown = rowFor(*t, n, &window);
    auto *shownPicture = viewsOfKind<ui::ImageView>(*shown).value(0);
    modeltest::pumpUntil([&] { return t->pendingImageLoads() == 0; });
    ASSERT_FALSE(shownPicture->image().isNull()) << "a row still in the window takes its picture";
    EXPECT_EQ(shownPicture->image().qimage().pixelColor(10, 10), QColor(Qt::red));

    const auto second = rowFor(*t, n, &window);
    auto *secondPicture = viewsOfKind<ui::ImageView>(*second).value(0);
    EXPECT_EQ(t->pendingImageLoads(), 0) << "two rows share one cached picture";
    // Equal cache keys mean both QImages share the same pixel data. Comparing contents would also
    // pass for a picture decoded twice.
    EXPECT_EQ(secondPicture->image().qimage().cacheKey(), shownPicture->image().qimage().cacheKey());
}

// Pending loads are kept by picture, not by row. When a second row asks for the same picture, its
// request replaces the first, and only the newer row is served.
TEST_F(OutlineCommentAreaTest, ASecondRequestForAPendingKeyCancelsTheFirst)
{
    auto t = table();
    auto n = note("p", 1);
    n->setNotes({ picture(kRed, QSizeF(100, 50)) });
    // Hold the queue so both requests wait behind one load.
    std::atomic<bool> open { false };
    // The blocker reads a local flag by reference, so it must have ended before the test returns.
    // The wait for an empty queue further down ensures that. The flag is atomic because two
    // threads use it.
    t->queue().addOperation([&] {
        while (!open)
            QThread::msleep(1);
    });
    const auto first = rowFor(*t, n, &window);
    const auto second = rowFor(*t, n, &window);
    // Two rows have asked, yet there is one entry: the second request took the place of the first
    // under the same key.
    EXPECT_EQ(t->pendingImageLoads(), 1);
    open = true;
    modeltest::pumpUntil([&] { return t->pendingImageLoads() == 0 && t->queue().operationCount() == 0; });
    // Gives a stray delivery to the first row the chance to arrive. Without this pass an empty
    // picture could simply mean that nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewsOfKind<ui::ImageView>(*first).value(0)->image().isNull())
        << "the first load was cancelled";
    EXPECT_FALSE(viewsOfKind<ui::ImageView>(*second).value(0)->image().isNull());
}

// Both buttons share one player but notice its changes on the clock, not at once. A button whose
// sound was displaced may therefore look as if it were playing for a moment, and 200 ms is the
// limit tested.
TEST_F(OutlineCommentAreaTest, WhenAnotherAudioStartsAPlayingButtonReturnsToPlayWithin200Ms)
{
    // Declared before the player, whose lookup function refers to it, so that it is destroyed
    // after the player. Each sound lasts 5000 ms, which makes the ring's expected value easy to
    // work out.
    QHash<QString, QByteArray> media { { "aa", vltest::wavBytes(5000) }, { "bb", vltest::wavBytes(5000) } };
    CvAudioPlayer player(
        [] {
            return std::make_unique<media::FakeAudioPlayback>(
                [](const QByteArray &bytes) { return vltest::wavDurationMs(bytes); });
        },
        [&](const QString &md5) { return media.value(md5); });
    auto t = table();
    // The table is given a plain pointer to a local player. The player is declared before the
    // table and so is destroyed after it.
    t->setAudioPlayer(&player);
    auto n = note("a", 1);
    n->setNotes({ audio("aa"), audio("bb") });
    const auto cell = rowFor(*t, n, &window);
    const QList<AudioButton *> buttons = viewsOfKind<AudioButton>(*cell);
    ASSERT_EQ(buttons.size(), 2);
    // The buttons show tinted pictures, so the expected ones must be tinted with the same colour
    // before their pixels can be compared.
    const QColor tint = QColor::fromRgbF(float(InterfaceTheme::defaultTintColor().red),
        float(InterfaceTheme::defaultTintColor().green), float(InterfaceTheme::defaultTintColor().blue),
        float(InterfaceTheme::defaultTintColor().alpha));
    const QImage play = ui::Image::imageNamed("play60.png").imageWithTintColor(tint).qimage();
    const QImage pause = ui::Image::imageNamed("pause60.png").imageWithTintColor(tint).qimage();
    ASSERT_FALSE(pause.isNull());
    // If the two pictures were equal, the later comparisons would pass whatever the button showed.
    ASSERT_NE(play, pause);

    buttons[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(player.currentPlay(), "aa");
    EXPECT_EQ(buttons[0]->image().qimage(), pause);
    // The fake learns the sound's length on a clock step; the ring's tick may run before it in the
    // same step (listeners run in the order they were added), so the length is known first.
    fnd::Clock::advance(1);
    // Together with the first millisecond this makes 1000 of 5000 ms, hence a progress of 0.2. The
    // tolerance of 0.01 allows for 50 ms.
    fnd::Clock::advance(999);
    EXPECT_NEAR(buttons[0]->progress(), 0.2, 0.01) << "the ring follows the sound";

    buttons[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(player.currentPlay(), "bb");
    fnd::Clock::advance(200);
    EXPECT_EQ(buttons[0]->image().qimage(), play);
    // The ring must go back to empty as well; a stopped button that kept its 0.2 would look paused
    // halfway.
    EXPECT_EQ(buttons[0]->progress(), 0);
    EXPECT_EQ(buttons[1]->image().qimage(), pause) << "the one playing keeps its look";

    buttons[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(player.currentPlay(), "") << "pressing the playing one pauses it";
    fnd::Clock::advance(200);
    EXPECT_EQ(buttons[1]->image().qimage(), play);
}

// Unlike the buttons in the comment area, which play one recording each, the row's own button runs
// through the note's recordings in order. Its picture has to stay the same across the change from
// one to the next.
TEST_F(OutlineCommentAreaTest, TheRowsAudioButtonPlaysTheNotesRecordingsAndIsBackToPlayWithin300MsOfTheirEnd)
{
    QHash<QString, QByteArray> media { { "aa", vltest::wavBytes(400) }, { "bb", vltest::wavBytes(400) } };
    CvAudioPlayer player(
        [] {
            return std::make_unique<media::FakeAudioPlayback>(
                [](const QByteArray &bytes) { return vltest::wavDurationMs(bytes); });
        },
        [&](const QString &md5) { return media.value(md5); });
    auto t = table();
    t->setAudioPlayer(&player);
    auto n = note("a", 1);
    n->setNotes({ audio("aa"), audio("bb") });
    const auto cell = rowFor(*t, n, &window);
    ASSERT_FALSE(cell->mediaView()->isHidden()) << "a note with recordings shows the row's audio button";
    const QColor tint = QColor::fromRgbF(float(InterfaceTheme::defaultTintColor().red),
        float(InterfaceTheme::defaultTintColor().green), float(InterfaceTheme::defaultTintColor().blue),
        float(InterfaceTheme::defaultTintColor().alpha));
    const QImage play = ui::Image::imageNamed("play60.png").imageWithTintColor(tint).qimage();
    const QImage pause = ui::Image::imageNamed("pause60.png").imageWithTintColor(tint).qimage();
    ASSERT_NE(play, pause);
    AudioButton *button = cell->mediaBtn();
    EXPECT_EQ(button->image().qimage(), play);

    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(player.currentPlay(), "aa") << "the first recording plays";
    // The row's own tint: the pause picture is the one shown now.
    const QImage paused = button->image().qimage();
    EXPECT_NE(paused, play);
    // Both recordings play one after the other; the button keeps its pause picture meanwhile.
    int waited = 0;
    bool heardSecond = false;
    // Two sounds of 400 ms should end after roughly 800 ms. The limit of 5000 ms only keeps the
    // loop from running forever if playback never ends.
    while (!player.currentPlay().isEmpty() && waited < 5000) {
        fnd::Clock::advance(10);
        waited += 10;
        // Remembered once seen, because the player's current id is empty again by the time the
        // loop has ended.
        heardSecond = heardSecond || player.currentPlay() == "bb";
        // Asked again after the clock step: that step may have ended playback, and from then on
        // the button may change its picture.
        if (!player.currentPlay().isEmpty())
            ASSERT_EQ(button->image().qimage(), paused) << "still playing after " << waited << " ms";
    }
    ASSERT_TRUE(player.currentPlay().isEmpty()) << "playback ended";
    EXPECT_TRUE(heardSecond) << "the second recording followed the first";
    // One check period is enough, since the button learns of the end through its periodic check
    // and not from the player directly.
    fnd::Clock::advance(DigestTableViewCell::kAudioCheckMs);
    EXPECT_NE(button->image().qimage(), paused) << "back to play within 0.3 s of the end";
    EXPECT_FALSE(button->image().qimage().isNull());
    EXPECT_FALSE(cell->audioCheckRunning()) << "the watch stops";
}

// Calls the label's detection block directly with a kind and a word, so the result depends on how
// the row handles a hot word and not on how words are found in the text.
TEST_F(OutlineCommentAreaTest, HotWordsOpenOnlyWebAddressesAndNothingWhileTheNoteLineReviews)
{
    auto t = table();
    auto n = note("h", 1);
    n->setNotes({ text("see https://example.org and #topic") });
    const auto cell = rowFor(*t, n);
    const auto label = std::dynamic_pointer_cast<STTweetLabel>(cell->subLabelMap().value(3));
    ASSERT_TRUE(label);
    ASSERT_TRUE(label->detectionBlock());
    QStringList posted;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Both handlers write to a local list, so they must be removed before the test returns. The
    // checks between here and the removal are EXPECTs, which do not leave the test early.
    const auto web = center.addHandler(notif::kWebDownload, nullptr,
        [&](const fnd::Notification &note) { posted << "web " + note.userInfo().value("url").toString(); });
    const auto search = center.addHandler(notif::kUpdateSearch, nullptr, [&](const fnd::Notification &note) {
        posted << "search " + note.userInfo().value("text").toString();
    });
    struct Case
    {
        bool reviewing;
        int kind;
        const char *word;
        const char *posts;
    };
    const Case cases[] = {
        { false, HotWordLink, "https://example.org", "web https://example.org" },
        { false, HotWordLink, "www.example.org", "web http://www.example.org" },
        { false, HotWordLink, "javascript:alert(1)", "" },
        { false, HotWordLink, "file:///etc/passwd", "" },
        { false, HotWordHashtag, "#topic", "search #topic" },
        { false, HotWordHandle, "@someone", "" },
        { true, HotWordLink, "https://example.org", "" },
        { true, HotWordHashtag, "#topic", "" },
    };
    for (const Case &c : cases) {
        // The same block serves all cases, so the reviewing state has to be read at each tap and
        // not when the row was built.
        host.reviewing = c.reviewing;
        posted.clear();
        label->detectionBlock()(c.kind, QString::fromUtf8(c.word), QString(), 0, 0);
        // Joining the posts makes an unexpected second notification show up as a longer string, so
        // duplicates fail too.
        EXPECT_EQ(posted.join(""), QString::fromUtf8(c.posts)) << c.word << (c.reviewing ? " reviewing" : "");
    }
    center.removeObserverById(web);
    center.removeObserverById(search);
}

// An empty text, a number, a list and an unknown type are skipped without leaving a gap. A picture
// whose bytes are missing keeps its stored size, so the row's height does not depend on whether
// the medium is there.
TEST_F(OutlineCommentAreaTest, BadItemsAddNothingAndAMissingMediumLeavesAnEmptyPictureOfItsSize)
{
    host.syncLoad = true;
    auto t = table();
    auto n = note("bad", 1);
    n->setNotes({ text(""), text(5), text(QVariantList { "a" }), picture(kGone, QSizeF(80, 40)),
        QVariantMap { { "type", "Unknown" } } });
    const auto cell = rowFor(*t, n, &window);
    const QList<ui::View *> views = viewsOf(*cell);
    ASSERT_EQ(views.size(), 1) << "only the picture";
    EXPECT_TRUE(cell->subLabelMap().isEmpty());
    // The picture stands at 10, the area's 5 plus its own 5, exactly as if the skipped items
    // before it did not exist.
    EXPECT_EQ(views[0]->frame(), QRectF(8, 10, 80, 40));
    EXPECT_TRUE(dynamic_cast<ui::ImageView *>(views[0])->image().isNull());
    EXPECT_EQ(t->pendingImageLoads(), 0);
    // The view ends at 10 + 40 = 50 and 5 points follow, which gives 55.
    EXPECT_EQ(DigestTableViewCell::getNoteHeight2(*n, *cell), 5 + 40 + 10);
}

// The test plays the page that renders rich comments: it catches the render request, closes the
// outline and only then delivers a picture. The stored file is the proof that the work outlived
// the row and the table.
TEST_F(OutlineCommentAreaTest, ClosingTheOutlineWhileACommentRendersLeavesTheRenderRunning)
{
    const QString html = QStringLiteral("<p>rendering while the outline closes</p>");
    std::shared_ptr<RichRenderHandoff> handoff;
    auto &center = fnd::NotificationCenter::defaultCenter();
    const auto observer
        = center.addHandler(notif::kRenderRichView, nullptr, [&](const fnd::Notification &note) {
              // Keeps a shared pointer to the handoff, so that it can still be answered once the
              // outline is gone.
              handoff = note.userInfo().value("retImageDic").value<std::shared_ptr<RichRenderHandoff>>();
          });
    auto t = table();
    auto n = note("r", 1);
    n->setNotes({ QVariantMap {
        { "type", "HtmlNote" }, { "text", "x" }, { "html", html }, { "htmlSize", QSizeF(60, 30) } } });
    auto cell = rowFor(*t, n, &window);
    ASSERT_TRUE(vltest::waitUntil([&] { return bool(handoff); }, 20000)) << "the render is asked for";
    // The worker now waits for the page. Closing the outline must not wait with it: were it to,
    // the worker would give up first and the picture below would be dropped.
    cell.reset();
    t.reset();
    QImage picture(60, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    handoff->deliver(picture);
    const QDir cache(MediaCacheFile::folder());
    // The stored file's name begins with the MD5 of the HTML and an underscore. The rest is left
    // to a wildcard, so this test does not fix it.
    const QString prefix = MD5HexString(html) + QLatin1Char('_');
    EXPECT_TRUE(vltest::waitUntil(
        [&] { return !cache.entryList({ prefix + QStringLiteral("*.png") }, QDir::Files).isEmpty(); }, 10000))
        << "the render went on and stored its picture";
    center.removeObserverById(observer);
}
