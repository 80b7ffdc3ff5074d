// The comment editor's text popover: a text comment opens in a 450 x 300 popover over a cover,
// loaded with the item's text; closing it (a click outside or another opening) saves what was
// typed once into that item and tells the asking pane; without an editor or a view nothing opens.
#include "tests/notes/comments/CommentEditFixture.h"

#include "base/views/CvUIGradientView.h"
#include "base/views/CvUIPopoverController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/FakeCommentTextEditor.h"

using commenttest::CommentWindowTest;

namespace {

// The host's editor maker also keeps each fake editor in made, so a test can set what was typed
// and read what was loaded on the same object the popover uses.
class TextPopoverTest : public CommentWindowTest
{
protected:
    void SetUp() override
    {
        CommentWindowTest::SetUp();
        host.textEditors = [this] {
            made = std::make_shared<vltest::FakeCommentTextEditor>();
            return made;
        };
        observers << fnd::NotificationCenter::defaultCenter().addHandler(notif::kShowBar, nullptr,
            [this](const fnd::Notification &n) { bars << n.value("show").toBool(); });
    }
    // An index of -1 asks for a new comment; 0 and up names an item in the note's list, and one
    // past the end is treated as new too.
    void open(int index)
    {
        NotePopoverEditor::noteHighlight(note, root->view(), pane, QRectF(500, 300, 20, 20), index);
    }
    // Even a 450 x 300 popover starting at the source rect's far corner, (520, 320), would end at
    // (970, 620), so this point lies outside it.
    void tapOutside() { tap(QPointF(1100, 700)); }

    std::shared_ptr<vltest::FakeCommentTextEditor> made;
    QList<bool> bars;
};

} // namespace

TEST_F(TextPopoverTest, ANewCommentOpensInAPopoverOverACoverAndAClickOutsideSavesItOnce)
{
    open(-1);
    ASSERT_TRUE(made);
    ASSERT_TRUE(editor().popover() && editor().popover()->isPopoverVisible());
    EXPECT_TRUE(NotePopoverEditor::editing());
    EXPECT_EQ(editor().popover()->popoverContentSize(), QSizeF(450, 300));
    EXPECT_EQ(editor().popover()->contentViewController(), made.get()) << "the editor is the content";
    ASSERT_TRUE(editor().gradientView());
    EXPECT_EQ(editor().gradientView()->frame(), root->view()->bounds());
    EXPECT_DOUBLE_EQ(editor().gradientView()->alpha(), 0.4);
    EXPECT_TRUE(made->loaded.isEmpty());

    made->content = QStringLiteral("typed");
    tapOutside();
    ASSERT_EQ(note->notes().size(), 1);
    EXPECT_EQ(item(0).value("type"), "TextNote");
    EXPECT_EQ(item(0).value("text"), "typed");
    // Comparing the whole list fixes the order, the text first and then the end of editing, and a
    // second save would add an entry.
    EXPECT_EQ(pane->heard, QStringList({ "text typed N1 0", "editOver" }));
    EXPECT_FALSE(NotePopoverEditor::editing());
    EXPECT_FALSE(editor().gradientView()) << "the cover goes with the popover";
    EXPECT_EQ(bars, QList<bool> { true }) << "the workspace shows its bars again";
    EXPECT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    CvUndoManager::sharedInstance()->undo();
    EXPECT_TRUE(note->notes().isEmpty()) << "one step";
}

TEST_F(TextPopoverTest, AnExistingItemLoadsItsTextAndSavesRichContentIntoTheSameItem)
{
    struct Case
    {
        const char *why;
        QVariantMap item;
        QString loaded;
    };
    // In the first case text and html are both present and html wins; in the second the break tag
    // becomes a newline; the third reads q_htext, as the link has no text field.
    const Case kCases[] = {
        { "HTML first", { { "type", "HtmlNote" }, { "text", "old" }, { "html", "<b>old</b>" } },
            "<b>old</b>" },
        { "plain text with its line breaks", { { "type", "TextNote" }, { "text", "a<br/>b" } }, "a\nb" },
        { "a link's quoted text", { { "type", "LinkNote" }, { "noteid", "X" }, { "q_htext", "quoted" } },
            "quoted" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // The first item is a guard: the edit targets index 1, so a save into the wrong slot or as
        // an appended item shows in item 0 or in the count.
        setItems({ QVariantMap { { "type", "TextNote" }, { "text", "first" } }, c.item });
        open(1);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->loaded, c.loaded);
        made->content = QStringLiteral("<p><i>new</i></p>");
        made->rich = true;
        made->plain = QStringLiteral("new");
        NotePopoverEditor::dismiss();
        ASSERT_EQ(note->notes().size(), 2) << "saved into the opened item";
        EXPECT_EQ(item(0).value("text"), "first");
        // A link keeps only the plain form, in its quoted text, while a text item given rich
        // content becomes an HtmlNote that holds both forms.
        if (c.item.value("type") == "LinkNote") {
            EXPECT_EQ(item(1).value("q_htext"), "new");
        } else {
            EXPECT_EQ(item(1).value("type"), "HtmlNote");
            EXPECT_EQ(item(1).value("html"), "<p><i>new</i></p>");
            EXPECT_EQ(item(1).value("text"), "new");
        }
        // Without this, the next round's check of made could pass on the editor left from this
        // one, even if opening asked for no new editor.
        made.reset();
    }
}

TEST_F(TextPopoverTest, EditorStates)
{
    struct Case
    {
        const char *why;
        std::function<void()> act;
        bool popover;
        int items;
    };
    const Case kCases[] = {
        { "a wrong kind opens nothing",
            [this] {
                setItems({ QVariantMap { { "type", "AudioNote" }, { "audio", "h" } } });
                open(0);
            },
            false, 1 },
        { "no view to point from opens nothing",
            [this] { NotePopoverEditor::noteHighlight(note, nullptr, pane, {}, -1); }, false, 0 },
        { "no editor from the workspace opens nothing",
            [this] {
                host.textEditors = nullptr;
                open(-1);
            },
            false, 0 },
        { "an index past the end edits a new item", [this] { open(7); }, true, 0 },
        { "a second opening saves the first text, then opens",
            [this] {
                open(-1);
                made->content = QStringLiteral("one");
                open(-1);
            },
            true, 1 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        setItems({});
        c.act();
        EXPECT_EQ(NotePopoverEditor::editing(), c.popover);
        EXPECT_EQ(editor().gradientView() != nullptr, c.popover) << "a cover only with a popover";
        // Counted before the dismissal: opening with index 7 leaves 0 items, since nothing is
        // stored until a save, while the second opening has already stored "one" and counts 1.
        EXPECT_EQ(note->notes().size(), c.items);
        // This runs for the cases without a popover too and must change nothing there; for the
        // others it closes the popover before the next case.
        NotePopoverEditor::dismiss();
        EXPECT_EQ(note->notes().size(), c.items) << "an empty new text adds nothing";
        // One case clears the maker, so it is set again after each round; otherwise the cases
        // after it could open no popover.
        host.textEditors = [this] {
            made = std::make_shared<vltest::FakeCommentTextEditor>();
            return made;
        };
    }
}
