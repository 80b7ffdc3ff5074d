// The note menu's commands on their own, over a stand-in reader whose view sits in a window and
// whose focus note the test sets: the key commands leave an EPUB, or a reader with no PDF, to its
// page views, and the card editor adds text on its own only for the reader's double click.
#include "reader/NoteCommands.h"

#include "model/CvBookNote.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderMenuHost.h"
#include "reader/ReaderMenus.h"

#include <gtest/gtest.h>

namespace {

// A reader whose selection menu allows nothing and whose note menus point nowhere.
struct StandInMenuHost : ReaderMenuHost
{
    // Null, false or empty answers are enough here: the tests drive the commands directly and no
    // menu has to open.
    ui::View *menuReaderView() const override { return nullptr; }
    bool canPerformMenuAction(const QString &) const override { return false; }
    void performMenuAction(const QString &) override { }
    void selectionMenuShown() override { }
    void refreshWebLookUp() override { }
    std::optional<QPointF> noteMenuPoint(const CvBookNote &, bool *) const override { return std::nullopt; }
    QList<NoteMenuItems::Item> noteMenuItemsFor(const std::shared_ptr<CvBookNote> &) const override
    {
        return {};
    }
    void openDrawingEditor() override { }
    void closeDrawingEditor() override { }
};

// The state the stand-in reader shows; the test keeps it while the commands own the reader.
struct ReaderState
{
    std::shared_ptr<CvBookNote> focus;
    bool pdf = true;
    bool epub = false;
    bool drawing = false; // a drawing editor is open
    // As large as the fixture's window and placed at its origin, so the menu point (200, 300)
    // falls inside the window.
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(QRectF(0, 0, 800, 1000));
    // Only the address of this member identifies the double click; its value is never read.
    const char doubleClick = 0; // the reader's one-finger double click
};

// A reader with one page whose menu point for every note is (200, 300) of its view.
struct StandInReader : NoteCommands::Reader
{
    explicit StandInReader(ReaderState &state)
        : s(state)
    {
    }
    std::shared_ptr<CvBookNote> focusNote() const override { return s.focus; }
    bool showsPdf() const override { return s.pdf; }
    bool showsEpub() const override { return s.epub; }
    ui::View *view() const override { return s.view.get(); }
    QPointF menuPoint(const SelectionPieces &) const override { return { 200, 300 }; }
    PDFPageView *pageViewAt(const QPointF &) const override { return nullptr; }
    QList<PDFPageView *> pageViews() const override { return {}; }
    bool isNoteEditable(const CvBookNote *) const override { return true; }
    bool forumMode() const override { return false; }
    StudyDisplayMode displayMode() const override { return StudyDisplayMode::DocumentOnly; }
    bool isActiveReader() const override { return true; }
    QString topicId() const override { return QStringLiteral("T1"); }
    std::shared_ptr<ReaderPane> pane() const override { return nullptr; }
    bool isDoubleClick(const QVariant &sender) const override
    {
        // Compares addresses. A sender without a value gives a null pointer, which can't equal the
        // address of a member, so the menu item is no double click.
        return sender.value<void *>() == static_cast<const void *>(&s.doubleClick);
    }
    HighlightViewController *drawingEditor() const override { return nullptr; }
    void editDrawing(std::shared_ptr<CvBookNote>) override { s.drawing = true; }
    void closeDrawingEditor() override { s.drawing = false; }
    void turnDrawingPenOn() override { }
    void appendComment(const std::shared_ptr<CvBookNote> &) override { }
    void deleteFocusNote() override { s.focus.reset(); }

    // A reference, because NoteCommands takes the reader by unique_ptr and the tests still have to
    // change and inspect its state. The state must outlive the commands.
    ReaderState &s;
};

class NoteCommandsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The view has to be in a window before the commands are asked whether the focus note's
        // menu point is on screen.
        window->addSubview(state.view);
        state.focus = std::make_shared<CvBookNote>();
        // The empty name lets notifications of different names through, and the tag limits them to
        // those posted for this reader. They are kept in the order they arrive.
        fnd::NotificationCenter::defaultCenter().addObserver(
            static_cast<const void *>(this), {}, &tag, [this](const fnd::Notification &n) { posted << n; });
    }
    void TearDown() override
    {
        // The callback captures this fixture and appends to its list, so it must be gone before
        // the fixture is destroyed.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        state.view->removeFromSuperview();
        modeltest::StoreTest::TearDown();
    }
    // Keeps the posting order, so comparing with an expected list checks the sequence as well as
    // the names.
    QStringList postedNames() const
    {
        QStringList names;
        for (const fnd::Notification &n : posted)
            names << n.name();
        return names;
    }

    // Its address is the sender that the menus, the commands and the observer share; the value
    // means nothing.
    const char tag = 0; // the reader the commands post for
    ReaderState state;
    ReaderHosts hosts;
    StandInMenuHost menuHost;
    std::shared_ptr<ReaderMenus> menus = std::make_shared<ReaderMenus>(menuHost, &tag);
    // Declared after the state, the hosts and the menus because its initialiser uses them. Members
    // are destroyed in reverse order, so the commands also go before what they refer to.
    NoteCommands commands { std::make_unique<StandInReader>(state), *menus, hosts, &tag };
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 1000));
    QList<fnd::Notification> posted;
};

TEST_F(NoteCommandsTest, TheKeyCommandsLeaveAnEpubOrAReaderWithoutAPdfToItsPageViews)
{
    const struct
    {
        const char *why;
        bool pdf, epub;
        bool runs;
    } cases[] = {
        { "a PDF shown: the commands run", true, false, true },
        { "an EPUB shown: its page views answer", true, true, false },
        { "no PDF open", false, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        state.pdf = c.pdf;
        state.epub = c.epub;
        // A new note for each case, since the case before may have deleted its own.
        state.focus = std::make_shared<CvBookNote>();
        const std::shared_ptr<CvBookNote> focus = state.focus;
        // Visibility depends on the EPUB flag alone: in the last case no PDF is open, yet the note
        // still counts as visible, although no command runs.
        EXPECT_EQ(commands.visibleFocusNote(), c.epub ? nullptr : focus) << "its menu point is on screen";
        commands.doCommand(QStringLiteral("EditAddText"));
        // Where the command runs, the popup must be posted before the edit command. Elsewhere the
        // list must be empty, so a lone popup fails too.
        EXPECT_EQ(postedNames(), c.runs ? QStringList({ "PopupEditNote", "NoteEditCommand" }) : QStringList())
            << "the card editor opens with the command";
        commands.doCommand(QStringLiteral("EditDeleteNote"));
        // Checks both directions: the note is gone where the commands run and still there where
        // they don't.
        EXPECT_EQ(state.focus == nullptr, c.runs) << "the focus note goes";
    }
}

TEST_F(NoteCommandsTest, TheCardEditorAddsTextOnItsOwnOnlyForTheReadersDoubleClick)
{
    // A second char with an address of its own: a sender that is not null and still not the
    // reader's double click.
    const char elsewhere = 0;
    const struct
    {
        const char *why;
        const void *sender;
        bool autoAddText;
    } cases[] = {
        { "the reader's double click", &state.doubleClick, true },
        { "another sender", &elsewhere, false },
        { "the menu item (no sender)", nullptr, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        // Set again for each case, so finding it false afterwards proves that this call closed the
        // editor.
        state.drawing = true;
        commands.noteHighlight(c.sender ? QVariant::fromValue(const_cast<void *>(c.sender)) : QVariant());
        // Stops the test on a mismatch, because taking the first element of an empty list below
        // would be invalid.
        ASSERT_EQ(postedNames(), QStringList({ "PopupEditNote" }));
        const QVariantMap info = posted.first().userInfo();
        EXPECT_EQ(info.value("note").value<std::shared_ptr<CvBookNote>>(), state.focus);
        EXPECT_EQ(info.value("autoAddText").toBool(), c.autoAddText);
        EXPECT_FALSE(info.value("hasNoteLine").toBool()) << "no pane holds the reader";
        EXPECT_FALSE(state.drawing) << "the drawing editor closes first";
    }
    state.focus.reset();
    posted.clear();
    commands.noteHighlight({});
    EXPECT_TRUE(posted.isEmpty()) << "no focus note: no card editor";
}

} // namespace
