// The default style of new highlights, the colour and fill commands on the focus note, and the edit
// menu's colour images from the colour queue.
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "reader/BookViewController.h"
#include "reader/NoteCommands.h"

#include "NoteFixture.h"
#include "model/CvUndoManager.h"
#include "model/HighlightStyle.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MenuController.h"
#include "reader/ActiveReader.h"
#include "reader/FocusNote.h"

#include <gtest/gtest.h>

namespace {

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Records refresh notifications and their senders in step, so the same index in both lists belongs
// to the same post. The handler captures this fixture and has to be removed in TearDown() before
// the fixture goes.
class HighlightColors : public vltest::NoteStoreTest
{
protected:
    void SetUp() override
    {
        NoteStoreTest::SetUp();
        clearDefaults();
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kRefreshAfterDBChange, nullptr, [this](const fnd::Notification &n) {
                m_refreshes.append(n.userInfo());
                m_senders.append(n.sender());
            });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        // The active reader and the defaults are shared by the whole process, so they are reset
        // here and cannot leak into the next test.
        ActiveReader::setReader(nullptr);
        clearDefaults();
        NoteStoreTest::TearDown();
    }
    static void clearDefaults()
    {
        defaults().removeObjectForKey(HighlightColorQueue::kQueueKey);
        defaults().removeObjectForKey(HighlightColorQueue::kDefaultStyleKey);
    }
    // Saved before it is returned, so the store file already holds the style from which the
    // commands and undos start.
    std::shared_ptr<CvBookNote> styledNote(const QString &style)
    {
        auto n = note(QStringLiteral("N1"), 1, QStringLiteral("10,20"), 1, QStringLiteral("90,20"));
        n->setTopicid(QStringLiteral("T1"));
        n->setHighlight_style(style);
        EXPECT_TRUE(tool()->savedb());
        return n;
    }

    BookViewController reader;
    QList<QVariantMap> m_refreshes;
    QList<const void *> m_senders;
    fnd::NotificationCenter::ObserverId m_observer = 0;
};

TEST(HighlightStyleStrings, ColourAndFillMakeTheStyleName)
{
    struct Case
    {
        const char *why;
        // A fill of -1 leaves the fill digit out. With two digits after the name the first is the
        // fill, and a single digit is the colour: 12 with fill 1 gives 1c, 10 without a fill gives
        // a.
        int color, fill;
        QString style;
    } const cases[] = {
        { "fill digit then the colour as one lower-case hex digit", 12, 1, "tarnel-annotation1c" },
        { "no fill: the colour digit alone", 10, -1, "tarnel-annotationa" },
        { "the default style of new highlights", 0, -1, "tarnel-annotation0" },
        { "fill 2 with the last colour", 15, 2, "tarnel-annotation2f" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteCommands::getHighlightStyleFromColorType(c.color, c.fill), c.style);
    }
}

// Passing false limits the command to the default style. The number is a slot in the queue, not a
// colour: slot 2 of {5, 0, 2, 9} is colour 2, and the fill 1 of tarnel-annotation14 stays, giving
// tarnel-annotation12. With no queue stored, slot 3 takes colour 3 and turns 2f into 23.
TEST_F(HighlightColors, AColourCommandWithoutRefreshChangesOnlyTheDefaultStyle)
{
    struct Case
    {
        const char *why;
        QVariantList queue;
        QString before; // default_highlightStyle; empty: unset
        int slot;
        QString after;
    } const cases[] = {
        { "the third highlight command takes the queue's third colour and keeps the fill", { 5, 0, 2, 9 },
            "tarnel-annotation14", 2, "tarnel-annotation12" },
        { "unset default: no fill digit", { 5, 0, 2, 9 }, "", 0, "tarnel-annotation5" },
        { "missing queue: the seeded colour of the slot", {}, "tarnel-annotation2f", 3,
            "tarnel-annotation23" },
    };
    const auto existing = styledNote(QStringLiteral("tarnel-annotation2c"));
    reader.focus().setNote(existing);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case writes the default style, which would become the next case's starting point if
        // it were not cleared.
        clearDefaults();
        if (!c.queue.isEmpty())
            defaults().setObject(c.queue, HighlightColorQueue::kQueueKey);
        if (!c.before.isEmpty())
            defaults().setObject(c.before, HighlightColorQueue::kDefaultStyleKey);
        reader.noteCommands().setColorType(c.slot, false);
        EXPECT_EQ(HighlightColorQueue::defaultStyle(), c.after);
        EXPECT_EQ(existing->highlight_style(), "tarnel-annotation2c") << "existing notes stay as they are";
    }
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
    EXPECT_TRUE(m_refreshes.isEmpty());
}

TEST_F(HighlightColors, AColourItemRecoloursTheFocusNoteAsOneUndoStepAndBecomesTheDefault)
{
    // Slot 2 holds colour 7, so slot number and colour cannot be confused. The note starts as 2c,
    // becomes 27 by the colour command and 17 by the fill command; the undos go back through 27 to
    // 2c.
    defaults().setObject(QVariantList { 0, 1, 7, 3 }, HighlightColorQueue::kQueueKey);
    const auto focus = styledNote(QStringLiteral("tarnel-annotation2c"));
    reader.focus().setNote(focus);

    // The style as the store file holds it.
    const auto stored = [this] {
        // Fetches the note from disk again at each call, so a change made in memory alone would
        // not be seen.
        return store::recordCast<CvBookNote>(noteOnDisk(QStringLiteral("N1")))->highlight_style();
    };
    reader.noteCommands().setColorType(2);
    EXPECT_EQ(stored(), "tarnel-annotation27") << "colour 7 with the note's own fill 2, on disk at once";
    EXPECT_EQ(HighlightColorQueue::defaultStyle(), "tarnel-annotation27");
    EXPECT_EQ(defaults().arrayForKey(HighlightColorQueue::kQueueKey), (QVariantList { 0, 1, 7, 3 }))
        << "a colour from the queue leaves its order";
    ASSERT_EQ(m_refreshes.size(), 1);
    EXPECT_EQ(m_refreshes.first().value("topicid"), "T1");
    EXPECT_EQ(m_senders.first(), static_cast<const void *>(&reader)) << "the reader has redrawn already";

    reader.noteCommands().setFillType(1);
    EXPECT_EQ(stored(), "tarnel-annotation17") << "fill 1 with the note's own colour";
    EXPECT_EQ(HighlightColorQueue::defaultStyle(), "tarnel-annotation17");

    CvUndoManager *undo = CvUndoManager::sharedInstance();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(stored(), "tarnel-annotation27");
    undo->undo();
    EXPECT_EQ(stored(), "tarnel-annotation2c") << "each command is one step, each undo on disk at once";
}

TEST_F(HighlightColors, ColourAndFillCommandsWithoutAFocusNoteDoNothing)
{
    reader.noteCommands().setColorType(1);
    reader.noteCommands().setFillType(2);
    // The raw stored value is looked at, so a built-in default could not pass for a written one.
    EXPECT_FALSE(defaults().objectForKey(HighlightColorQueue::kDefaultStyleKey).isValid());
    EXPECT_TRUE(m_refreshes.isEmpty());
}

TEST_F(HighlightColors, OnlyTheActiveReaderGivesTheMenuItsSwatchesFromTheQueue)
{
    ui::MenuController &menu = ui::MenuController::shared();
    // The menu controller is shared, so swatches left by an earlier test are blanked first.
    for (int s = 0; s < HighlightColorQueue::kSlots; ++s)
        menu.setImageForTitle(HighlightColorQueue::menuItemTitle(s), {});

    // The fixture's own reader is not the active one, so this call may touch neither the queue nor
    // the menu.
    reader.noteCommands().updateColorQueueMenu();
    EXPECT_FALSE(defaults().objectForKey(HighlightColorQueue::kQueueKey).isValid())
        << "not the active reader";
    EXPECT_TRUE(menu.imageForTitle(QStringLiteral("HighlightType1")).isNull());

    auto active = std::make_shared<BookViewController>();
    ActiveReader::setReader(active);
    // With no queue stored, the active reader's call writes the seed 0, 1, 2, 3; once a queue is
    // there, the second call below takes its colours from it.
    active->noteCommands().updateColorQueueMenu();
    EXPECT_EQ(defaults().arrayForKey(HighlightColorQueue::kQueueKey), (QVariantList { 0, 1, 2, 3 }));

    defaults().setObject(QVariantList { 5, 0, 2, 9 }, HighlightColorQueue::kQueueKey);
    active->noteCommands().updateColorQueueMenu();
    const int expected[] = { 5, 0, 2, 9 };
    for (int s = 0; s < HighlightColorQueue::kSlots; ++s) {
        SCOPED_TRACE(s);
        // Slots count from 0 but menu titles from 1, so slot 0 is HighlightType1.
        const QImage image = menu.imageForTitle(QStringLiteral("HighlightType%1").arg(s + 1));
        ASSERT_FALSE(image.isNull());
        const RgbaColor c = HighlightStyle::colorFromIndex(expected[s]);
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // One 255th is a single step of an 8-bit channel, the rounding allowed between the drawn
        // pixel and the exact colour.
        EXPECT_NEAR(centre.redF(), c.red, 1.0 / 255);
        EXPECT_NEAR(centre.greenF(), c.green, 1.0 / 255);
        EXPECT_NEAR(centre.blueF(), c.blue, 1.0 / 255);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "no ring: the item is not a chosen colour";
    }
}

} // namespace
