// The reader's menus on their own, over a stand-in reader whose view sits in a window: what the
// selection menu offers and where it points, the spacing of note menu openings, items chosen after
// the menus went, and the pen strips of picture and text notes.
#include "reader/ReaderMenus.h"

#include "drawing/CvContextMenu.h"
#include "model/CvBookNote.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/store/Record.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderMenuHost.h"
#include "reader/ReaderWorkspace.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// A reader with a view, an allow rule of the actions listed in `allowed`, a copy command that
// copies, a note menu point for notes on page 1 only, and a drawing editor that opens and closes.
struct StandInReader : ReaderMenuHost
{
    ui::View *menuReaderView() const override { return view.get(); }
    // An exact match, colon included: "copy" would not allow "copy:".
    bool canPerformMenuAction(const QString &action) const override { return allowed.contains(action); }
    void performMenuAction(const QString &action) override
    {
        // Other actions are accepted and ignored, so `copied` tells whether the copy command in
        // particular got through.
        if (action == QLatin1String("copy:"))
            copied = true;
    }
    void selectionMenuShown() override { active = true; }
    void refreshWebLookUp() override { }
    std::optional<QPointF> noteMenuPoint(const CvBookNote &note, bool *atTop) const override
    {
        // The caller may pass null when it has no use for the flag.
        if (atTop)
            *atTop = false;
        // Every expected note menu rectangle in these tests derives from (200, 300). An empty
        // result stands for a note that no visible page shows.
        return note.startpage() == 1 ? std::optional(QPointF(200, 300)) : std::nullopt;
    }
    QList<NoteMenuItems::Item> noteMenuItemsFor(const std::shared_ptr<CvBookNote> &) const override
    {
        // The note itself is ignored; a test shapes the note menu by setting `conditions`.
        return NoteMenuItems::items(conditions);
    }
    void openDrawingEditor() override { drawing = true; }
    void closeDrawingEditor() override { drawing = false; }

    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(QRectF(0, 0, 800, 1000));
    QStringList allowed;
    NoteMenuItems::Conditions conditions;
    bool copied = false;
    bool active = false;
    bool drawing = false;
};

// The workspace around the reader: its view, and whether the note line's card editor shows.
struct StandInWorkspace : ReaderWorkspace
{
    ui::View *workspaceView() const override { return view.get(); }
    // Without a root view, a rectangle asked for in the root falls back to the window's
    // coordinates.
    ui::View *rootView() const override { return nullptr; }
    bool webBrowserShown() const override { return false; }
    QString webBrowserUrl() const override { return {}; }
    // Stands for the open card editor, the state in which the note menu is held back.
    bool notePopupShown() const override { return cardEditor; }
    bool cardEditorOpenOutsideReview() const override { return false; }
    void closeCardEditor() override { }
    void saveBookViewStatus() override { }

    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(QRectF(0, 0, 1200, 1000));
    bool cardEditor = false;
};

// The menus run against real views in a real window, because anchors, rectangles and tool tips are
// all worked out through the view tree.
class ReaderMenusTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // With a manual clock the interval between note menu openings passes only when a test
        // advances it, so results don't depend on how fast the tests run.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 1000));
        window->addSubview(reader.view);
        // The second argument comes back as the shown menu's tag, by which a test can tell whose
        // menu is up.
        menus = std::make_shared<ReaderMenus>(reader, &reader);
    }
    void TearDown() override
    {
        // The shown menu is reached through a static call and outlasts a test, so one left open
        // would be found by the next.
        ui::PopupMenu::dismissShownMenu(false);
        menus.reset();
        reader.view->removeFromSuperview();
        // The clock is shared as well; left manual, it would stand still for the tests that
        // follow.
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A note of two points on a page, with an excerpt text or picture.
    std::shared_ptr<CvBookNote> note(int page, const QString &text, bool picture)
    {
        // Inserted into the store's main context rather than built on its own, so the note is a
        // record like those the reader works with.
        auto n = store::recordCast<CvBookNote>(main()->insertNewObject(QStringLiteral("BookNote")));
        n->setStartpage(page);
        n->setEndpage(page);
        // The start and end must differ: a note whose two positions are equal is a point note,
        // which gets no menu.
        n->setStartpos(QStringLiteral("10,10"));
        n->setEndpos(QStringLiteral("90,20"));
        n->setHighlight_text(text);
        if (picture)
            n->setHighlight_pic({ { "image", QByteArray("png") } });
        return n;
    }

    // Declared before the menus that refer to it, so it is destroyed after them.
    StandInReader reader;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ReaderMenus> menus;
};

// The cases share one reader, so each first dismisses the last menu and sets the allowed actions,
// the active flag and the hidden state afresh.
TEST_F(ReaderMenusTest, TheSelectionMenuOffersCopyThenTheAllowedItemsAndPointsBelowThePoint)
{
    struct Case
    {
        const char *why;
        // The first case lists the actions back to front, so copy coming first shows that the
        // order is the menu's own and not the list's.
        QStringList allowed;
        bool hidden;
        int items; // 0: no menu
    } const cases[] = {
        { "copy first, then speech and look-up in menu order", { "goWiki:", "speechText:", "copy:" }, false,
            3 },
        { "nothing allowed: no menu", {}, false, 0 },
        { "a hidden reader shows no menu", { "copy:" }, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::PopupMenu::dismissShownMenu(false);
        reader.allowed = c.allowed;
        reader.active = false;
        reader.view->setHidden(c.hidden);
        menus->openContextualMenuAt(QPointF(100, 200), false);
        const std::shared_ptr<ui::PopupMenu> shown = ui::PopupMenu::shownMenu();
        ASSERT_EQ(shown != nullptr, c.items > 0);
        EXPECT_EQ(reader.active, c.items > 0) << "showing it makes its reader the active one";
        if (!shown)
            continue;
        ASSERT_EQ(shown->items().size(), c.items);
        EXPECT_EQ(shown->items().at(0).title, "CopyHighlight");
        // Items 1 and 2 are read in every case that shows a menu, so a new case that shows one
        // needs at least three items.
        EXPECT_FALSE(shown->items().at(1).image.isNull()) << "speech shows its picture";
        EXPECT_FALSE(shown->items().at(2).image.isNull()) << "the look-up shows its picture";
        EXPECT_EQ(shown->menuTag(), &reader);
        // A square of 10 centred 20 below the point: (100, 200) gives the centre (100, 220) and so
        // the corner (95, 215).
        EXPECT_EQ(menus->lastContextMenuRect(), QRectF(95, 215, 10, 10)) << "20 points below the point";
    }
    reader.view->setHidden(false);
}

// The steps run on one clock and build on each other, so their order matters.
TEST_F(ReaderMenusTest, TheNoteMenuOpensAtMostOncePerIntervalAndOnlyForANoteOnAVisiblePage)
{
    const auto onPage = note(1, "text", false);
    auto pointNote = note(1, "text", false);
    // Equal start and end make this a point note.
    pointNote->setEndpos(pointNote->startpos());
    struct Step
    {
        const char *why;
        // Time that passes before the step, counted from the step before it. The second and third
        // waits add up to exactly one interval after the first opening, so the refused attempt
        // between them must not restart the interval.
        qint64 waitMs;
        std::shared_ptr<CvBookNote> note;
        bool shown;
    } const steps[] = {
        { "a note on a visible page", 0, onPage, true },
        { "again within the interval: nothing", ReaderMenus::kNoteMenuInterval - 1, onPage, false },
        { "once the interval passed", 1, onPage, true },
        { "a note on no visible page", 1000, note(2, "text", false), false },
        { "a point note", 1000, pointNote, false },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        ui::PopupMenu::dismissShownMenu(false);
        fnd::Clock::advance(s.waitMs);
        menus->openNoteEditContextMenu(s.note);
        const std::shared_ptr<ui::PopupMenu> shown = ui::PopupMenu::shownMenu();
        EXPECT_EQ(shown != nullptr, s.shown);
        // The note's point (200, 300) moved down by 20 is the centre of the square.
        if (shown)
            EXPECT_EQ(menus->lastContextMenuRect(), QRectF(195, 315, 10, 10));
    }
}

TEST_F(ReaderMenusTest, InAWorkspaceTheMenusPointInItsViewAndTheCardEditorHoldsTheNoteMenuBack)
{
    // The reader stands 300 points right of the workspace's left edge.
    StandInWorkspace workspace;
    // Rebuilds the tree as window, workspace, reader, so that a point of the reader's view and the
    // same point in the workspace differ by 300 in x.
    reader.view->removeFromSuperview();
    window->addSubview(workspace.view);
    reader.view->setFrame(QRectF(300, 0, 800, 1000));
    workspace.view->addSubview(reader.view);
    menus->setWorkspace(&workspace);
    const auto onPage = note(1, "text", false);

    workspace.cardEditor = true;
    // This attempt shows nothing but still starts the interval, which is why the one made a
    // millisecond short of it is refused with the card editor already gone.
    menus->openNoteEditContextMenu(onPage);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "the card editor shows: no note menu";
    fnd::Clock::advance(ReaderMenus::kNoteMenuInterval - 1);
    workspace.cardEditor = false;
    menus->openNoteEditContextMenu(onPage);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "the held-back opening still counts";
    fnd::Clock::advance(1);
    menus->openNoteEditContextMenu(onPage);
    ASSERT_NE(ui::PopupMenu::shownMenu(), nullptr);
    EXPECT_EQ(menus->menuAnchorView(), workspace.view.get());
    // x is 300 for the reader's place plus 200 for the note, less half the square: 495. y is 300 +
    // 20 - 5 = 315.
    EXPECT_EQ(menus->lastContextMenuRect(), QRectF(495, 315, 10, 10)) << "in the workspace's view";
    // The workspace's view sits at the window's origin, so both rectangles have the same numbers.
    EXPECT_EQ(menus->lastContextMenuRectInRoot(), QRectF(495, 315, 10, 10)) << "the window's, without a root";

    ui::PopupMenu::dismissShownMenu(false);
    workspace.view->removeFromSuperview();
    // The workspace is still set here; being out of the window is enough to make the anchor fall
    // back.
    EXPECT_EQ(menus->menuAnchorView(), reader.view.get())
        << "a workspace out of the window: the reader's view";
    reader.view->removeFromSuperview();
    window->addSubview(reader.view);
    // The workspace is a local and dies with the test body, while the menus live on until
    // TearDown; they must not keep a pointer to it.
    menus->setWorkspace(nullptr);
}

TEST_F(ReaderMenusTest, EveryPictureItemOfTheMenusNamesItselfUnderThePointer)
{
    // Every selection menu item allowed; the note menu of an editable note with its colour and
    // fill items (a roomy workspace with the quick styles on).
    for (const char *action : { "copy:", "setTitleHighlight:", "dragDrop:", "speechText:", "highlightType1:",
             "highlightType2:", "highlightType3:", "highlightType4:", "textHighlight:", "audioHighlight:",
             "goDictionary:", "goWiki:", "shareSelection:" })
        reader.allowed << QString::fromLatin1(action);
    // These conditions decide which items NoteMenuItems gives, and so the count of 15 below;
    // changing one changes that number.
    reader.conditions.hasText = true;
    reader.conditions.quickStyles = true;
    reader.conditions.roomy = true;
    struct Case
    {
        const char *why;
        // A function, so that the menu opens inside the loop, after the previous one was dismissed
        // and the clock moved on.
        std::function<void()> open;
        int pictures; // items shown as a picture only
        QString speechName; // the name of the read-aloud item, where the menu has one
    } const cases[] = {
        { "the selection menu", [&] { menus->openContextualMenuAt(QPointF(100, 200), false); }, 11,
            QStringLiteral("Speech") },
        { "the note menu", [&] { menus->openNoteEditContextMenu(note(1, "text", false)); }, 15, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::PopupMenu::dismissShownMenu(false);
        // A whole interval passes before each opening, so the spacing rule can't hold the note
        // menu back.
        fnd::Clock::advance(ReaderMenus::kNoteMenuInterval);
        c.open();
        const std::shared_ptr<ui::PopupMenu> shown = ui::PopupMenu::shownMenu();
        ASSERT_NE(shown, nullptr);
        QSet<QString> names;
        int pictures = 0;
        for (int i = 0; i < shown->items().size(); ++i) {
            const ui::PopupMenu::Item &item = shown->items().at(i);
            // An item with a title already says what it is; the check is for those shown by their
            // picture alone.
            if (item.image.isNull() || !item.title.isEmpty())
                continue;
            ++pictures;
            // Converting to a null view gives window coordinates, the ones in which the tool tip
            // is looked up.
            const QRectF row = shown->convertRectTo(shown->itemRect(i), nullptr);
            const ui::ToolTip tip = ui::ToolTip::at(*window, row.center());
            EXPECT_FALSE(tip.text.isEmpty()) << "item " << i << " has no name";
            EXPECT_EQ(tip.text, item.toolTip) << "item " << i;
            EXPECT_EQ(tip.area, row) << "the name holds over the item's row";
            names.insert(tip.text);
        }
        EXPECT_EQ(pictures, c.pictures);
        // The set drops duplicates, so two pictures with the same name make it smaller than the
        // count.
        EXPECT_EQ(names.size(), pictures) << "each item has a name of its own";
        if (!c.speechName.isEmpty())
            EXPECT_TRUE(names.contains(c.speechName));
    }
}

TEST_F(ReaderMenusTest, AnItemRunsThroughTheReaderUnlessTheMenusWentAway)
{
    // The function is kept beyond the menus it came from. Once the fixture's pointer is reset,
    // calling it must do nothing, neither reaching the reader nor keeping the menus alive.
    const std::function<void()> copy = menus->menuAction(QStringLiteral("copy:"));
    copy();
    EXPECT_TRUE(reader.copied);
    reader.copied = false;
    menus.reset();
    copy();
    EXPECT_FALSE(reader.copied) << "chosen after its reader closed: nothing runs";
}

TEST_F(ReaderMenusTest, APictureNotesStripHasFourPenButtonsThatOpenTheDrawingEditor)
{
    const auto text = menus->getContextMenuOfNote(note(1, "text", false), 1);
    ASSERT_TRUE(text);
    // Looks at the strip's direct subviews only; a button nested deeper would not be found.
    for (const auto &sub : text->subviews())
        EXPECT_EQ(dynamic_cast<ui::Button *>(sub.get()), nullptr) << "no pens for a text note";
    EXPECT_EQ(text->frame().size(), QSizeF(282, 44));

    const auto picture = menus->getContextMenuOfNote(note(3, {}, true), 3);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pageNo(), 3);
    // Plain pointers into the strip's subviews, usable while `picture` keeps the strip alive.
    QList<ui::Button *> pens;
    for (const auto &sub : picture->subviews())
        if (auto *button = dynamic_cast<ui::Button *>(sub.get()))
            pens << button;
    ASSERT_EQ(pens.size(), 4);
    EXPECT_EQ(pens.at(1)->frame(), QRectF(62, 0, 44, 44));
    // Sends the event of a finished touch to the third pen, running the button's own action
    // instead of calling the editor directly.
    pens.at(2)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(reader.drawing);
    EXPECT_EQ(menus->getContextMenuOfNote(nullptr, 1), nullptr);
}

} // namespace
