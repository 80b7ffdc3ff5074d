// Retyping a title or excerpt in place: the card's overlay with its 250-character title limit, and
// the outline's overlay that follows its label, keeps the caret in view and hands editing on to
// the clicked row.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "notes/NoteTitleEditView.h"
#include "notes/TitleEditView.h"
#include "outline/DigestTableView.h"
#include "outline/DigestView.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"
#include "support/Typing.h"

#include <QClipboard>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using vltest::key;
using vltest::type;

// Puts the text on the application clipboard and sends Ctrl+V, so the insertion goes through the
// editor's own paste handling, which setText would bypass. The "\x16" is the control character
// that belongs to Ctrl+V. The clipboard keeps the text until the next call replaces it.
void paste(QWidget *editor, const QString &text)
{
    QApplication::clipboard()->setText(text);
    key(editor, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
}

// Builds one mouse event by hand and delivers it with sendEvent, which returns after the event was
// handled, so the result can be checked on the next line. The same point serves as local and
// global position.
void mouse(QWidget &host, QEvent::Type type, const QPointF &at)
{
    // Qt reports in buttons() what is down after the event and in button() what caused it. A press
    // is therefore Left with Left held, a move is NoButton with Left held, and a release is Left
    // with nothing held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(
        type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&host, &event);
}

// A card's title overlay over a 400 x 300 pane, its box at (20, 20, 300, 40), editing.
struct CardOverlay
{
    // The default note is built anew for every call, so two overlays made without a note do not
    // share one. The text goes in before the overlay takes the keyboard, and the caret is set last
    // because it depends on the text.
    CardOverlay(bool highlightMode, const QString &text,
        std::shared_ptr<CvBookNote> note = std::make_shared<CvBookNote>())
    {
        host.resize(400, 300);
        overlay = std::make_shared<TitleEditView>(
            QRectF(0, 0, 400, 300), QRectF(20, 20, 300, 40), std::move(note), card, highlightMode);
        host.window()->addSubview(overlay);
        overlay->textView()->setText(text);
        EXPECT_TRUE(overlay->textView()->becomeFirstResponder());
        // An empty range behind the last character: for "ab" it is { 2, 0 }. Typed text is
        // appended unless a test moves the selection afterwards.
        overlay->textView()->setSelectedRange({ int(text.size()), 0 });
    }
    QWidget *editor() const { return overlay->textView()->editorWidget(); }
    ui::HostWidget host;
    // Already built when the constructor body runs, because default member initialisers come
    // first. The body can pass it to the overlay without creating it.
    std::shared_ptr<DigestView> card = std::make_shared<DigestView>(QRectF(0, 0, 300, 200), true);
    std::shared_ptr<TitleEditView> overlay;
};

// Each row starts from a text and a selection, performs one edit, then compares the whole text and
// whether the alert exists. What counts is the length after the edit: 250 + 1 and 249 + 2 both
// give 251 and are refused, while 250 - 2 + 2 stays at 250 and goes through.
TEST(TitleEditView, ATitleTakesAtMost250CharactersByNetGrowth)
{
    const QString full(250, QLatin1Char('t'));
    struct Case
    {
        const char *why;
        QString start;
        ui::TextRange selection;
        std::function<void(QWidget *)> act;
        // A refused edit must leave the start text as it was. Cutting a paste down to the room
        // left would fail here: 249 characters plus "ab" stays 249, not 250.
        QString after;
        bool alert;
    };
    const Case cases[] = {
        { "a full title accepts no further character", full, { 250, 0 }, [](QWidget *e) { type(e, "x"); },
            full, true },
        { "a paste passing 250 is refused whole", QString(249, QLatin1Char('t')), { 249, 0 },
            [](QWidget *e) { paste(e, "ab"); }, QString(249, QLatin1Char('t')), true },
        // Refused before it goes in: laid out first, a word this long takes minutes.
        { "a megabyte without spaces is refused whole", "ab", { 2, 0 },
            [](QWidget *e) { paste(e, QString(1 << 20, QLatin1Char('w'))); }, "ab", true },
        { "replacing a selection counts only the net growth", full, { 0, 2 },
            [](QWidget *e) { paste(e, "xy"); }, "xy" + full.mid(2), false },
        { "a short title grows freely", "ab", { 2, 0 }, [](QWidget *e) { type(e, "c"); }, "abc", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new overlay for each row, so an alert raised by one row cannot be mistaken for the
        // alert of the next.
        CardOverlay o(false, c.start);
        // Replaces the caret position the constructor chose. The net growth row needs it, since {
        // 0, 2 } selects the two characters that "xy" takes the place of.
        o.overlay->textView()->setSelectedRange(c.selection);
        c.act(o.editor());
        EXPECT_EQ(o.overlay->textView()->text(), c.after);
        EXPECT_EQ(o.overlay->lengthAlert() != nullptr, c.alert);
        if (c.alert)
            EXPECT_EQ(o.overlay->lengthAlert()->message(), QStringLiteral("TitleLengthPrompt"));
    }
}

TEST(TitleEditView, AnExcerptTakesLineBreaksAndAnyLength)
{
    // The excerpt is past the title limit from the start, at 300 characters, and the typing takes
    // it to 305. The same line break would end a title, so the text and isEditing() together show
    // that neither title rule applies.
    CardOverlay o(true, QString(300, QLatin1Char('e')));
    type(o.editor(), "\nmore");
    EXPECT_EQ(o.overlay->textView()->text(), QString(300, QLatin1Char('e')) + "\nmore");
    EXPECT_TRUE(o.overlay->textView()->isEditing());
    EXPECT_EQ(o.overlay->lengthAlert(), nullptr);
}

// Adds nothing to StoreTest but a name of its own. GoogleTest does not allow TEST and TEST_F in
// one suite, and the suite TitleEditView already uses TEST.
class TitleEditEnding : public modeltest::StoreTest
{
};

TEST_F(TitleEditEnding, EndingHandsTheTextToTheCardWhichStoresItAndTheOverlayGoes)
{
    struct Case
    {
        const char *why;
        bool highlightMode;
        // Takes the whole CardOverlay instead of the editor widget, because one ending types into
        // the editor and the other clicks on the host.
        std::function<void(CardOverlay &)> end;
    };
    // The click at (350, 250) lies inside the 400 x 300 overlay but outside the box, which covers
    // x 20 to 320 and y 20 to 60.
    const Case cases[] = {
        { "Return ends a title without typing the line break", false,
            [](CardOverlay &o) { type(o.editor(), "\n"); } },
        { "a click on the overlay outside the box ends an excerpt", true,
            [](CardOverlay &o) { vltest::click(o.host, QPointF(350, 250)); } },
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The rows use the ids n1 and n2, so the record read back from disk cannot be one left by
        // the row before.
        const QString id = QStringLiteral("n%1").arg(++made);
        // Title and excerpt both start as "Old". After the edit one must read "Chapter" and the
        // other still "Old", which shows a write to the wrong field as well as a missing one.
        auto note = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
            { { "noteid", id }, { "topicid", "T1" }, { "notetitle", "Old" }, { "highlight_text", "Old" } }));
        CardOverlay o(c.highlightMode, QStringLiteral("Chapter"), note);
        // Set by hand because this overlay was not opened by the card. Without it the later check
        // that writing() is false would hold from the start and prove nothing.
        o.card->setWriting(true);
        c.end(o);
        // Reads the record from disk instead of looking at the note object, which could hold the
        // new text without having been saved.
        const auto onFile = store::recordCast<CvBookNote>(noteOnDisk(id));
        ASSERT_TRUE(onFile) << "stored when editing ends";
        EXPECT_EQ(
            c.highlightMode ? onFile->highlight_text() : onFile->notetitle(), QStringLiteral("Chapter"));
        EXPECT_EQ(c.highlightMode ? onFile->notetitle() : onFile->highlight_text(), QStringLiteral("Old"));
        EXPECT_FALSE(o.card->writing()) << "the card heard that editing is over";
        EXPECT_EQ(o.overlay->superview(), nullptr);
    }
}

// A table of `count` plain rows in one section.
struct RowsOf : ui::TableViewDataSource
{
    explicit RowsOf(int count)
        : count(count)
    {
    }
    int numberOfRowsInSection(ui::TableView *, int) override { return count; }
    // Makes a new cell on each call and does not reuse old ones. The section is ignored here and
    // in the row count.
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *, const ui::IndexPath &path) override
    {
        auto cell
            = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, QStringLiteral("row"));
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row));
        return cell;
    }
    int count;
};

// An outline 400 x 300 whose label at (40, 100) is edited by an overlay over it, its box glued to
// the label: a 200 x 30 container.
struct OutlineOverlay
{
    // Time is put under manual control before the overlay exists, so whatever it schedules moves
    // with Clock::advance alone. The label is a child of the outline and scrolls with it, while
    // the overlay is a child of the window and does not, which is why the box has to be moved
    // after its label.
    OutlineOverlay()
    {
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        host.resize(400, 300);
        host.window()->addSubview(outline);
        // Content 3000 high in a frame 300 high leaves room to scroll, which the caret and follow
        // tests depend on.
        outline->setContentSize(QSizeF(400, 3000));
        label->setText(QStringLiteral("Row title"));
        outline->addSubview(label);
        overlay = std::make_shared<NoteTitleEditView>(QRectF(0, 0, 400, 300), QRectF(40, 100, 200, 30),
            std::make_shared<CvBookNote>(), outline.get(), label, 2);
        // The input frame is the part of the pane counted as visible. It starts as the whole pane,
        // and the caret test narrows it.
        overlay->setInputFrame(QRectF(0, 0, 400, 300));
        outline->setTitleEditingView(overlay);
        host.window()->addSubview(overlay);
        overlay->textView()->setText(QStringLiteral("Row title"));
    }
    // The clock is shared by the whole program, so it goes back to system time here. Otherwise
    // later tests would run on a clock that stands still.
    ~OutlineOverlay() { fnd::Clock::setSystem(); }
    QWidget *editor() const { return overlay->textView()->editorWidget(); }
    ui::HostWidget host;
    // The overlay is given only outline.get(), so this pointer has to keep the outline alive while
    // the overlay is in use.
    std::shared_ptr<DigestTableView> outline = std::make_shared<DigestTableView>(QRectF(0, 0, 400, 300));
    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>(QRectF(40, 100, 200, 30));
    std::shared_ptr<NoteTitleEditView> overlay;
};

// Press at (300, 250), move, release. The press is outside the box, which covers x 40 to 240 and y
// 100 to 130. Moving 10 or 17 points before the release must make no difference to the ending.
TEST(NoteTitleEditView, AClickOrADragOnTheOverlayEndsEditingAndTakesItDown)
{
    struct Case
    {
        const char *why;
        QPointF moveTo;
    };
    const Case cases[] = {
        { "a click that wandered 10 points", { 310, 250 } },
        { "a drag of 17 points", { 317, 250 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        OutlineOverlay o;
        RowsOf rows(10);
        QList<std::shared_ptr<CvBookNote>> notes;
        for (int i = 0; i < rows.count; ++i)
            notes << std::make_shared<CvBookNote>();
        // One note per row, so that every row of the data source has a note at its index.
        o.outline->setRowNotes(notes);
        o.outline->setDataSource(&rows);
        o.outline->reloadData();
        o.outline->layoutIfNeeded();
        // Asks the outline itself whether a row lies at the click point. If none did, the checks
        // below could pass without the hand-over to a row being tried.
        const std::optional<ui::IndexPath> clicked = o.outline->indexPathForRowAtPoint(QPointF(300, 250));
        ASSERT_TRUE(clicked.has_value()) << "a row lies under the click";
        NoteTitleEditing editing;
        o.outline->setTitleEditor(&editing);
        ASSERT_TRUE(o.overlay->textView()->becomeFirstResponder());
        mouse(o.host, QEvent::MouseButtonPress, QPointF(300, 250));
        mouse(o.host, QEvent::MouseMove, c.moveTo);
        mouse(o.host, QEvent::MouseButtonRelease, c.moveTo);
        EXPECT_EQ(o.overlay->superview(), nullptr);
        // These plain rows show no note text: a click asks the row under it, which has none.
        EXPECT_EQ(o.outline->titleEditingView(), nullptr);
        EXPECT_EQ(o.overlay->editor(), nullptr);
        // The repeating check that moves the box after its label must stop once the overlay is
        // down.
        EXPECT_FALSE(o.overlay->frameCheckRunning());
        // The outline was given the plain addresses of rows and editing. Both are declared after o
        // and so are destroyed before it, hence the outline must let go of them here.
        o.outline->setTitleEditingView(nullptr);
        o.outline->setDataSource(nullptr);
        o.outline->setTitleEditor(nullptr);
    }
}

TEST(NoteTitleEditView, ReturnEndsEditingUnlessReturnIsSupported)
{
    for (const bool supportReturn : { false, true }) {
        SCOPED_TRACE(supportReturn ? "supportReturn: a line break" : "plain: Return ends editing");
        OutlineOverlay o;
        o.overlay->setSupportReturn(supportReturn);
        ASSERT_TRUE(o.overlay->textView()->becomeFirstResponder());
        // The caret stands behind "Row". With Return supported the text becomes "Row\n title";
        // otherwise it must be untouched, so a break typed before the ending would be noticed.
        o.overlay->textView()->setSelectedRange({ 3, 0 });
        type(o.editor(), "\n");
        EXPECT_EQ(o.overlay->textView()->text(), supportReturn ? "Row\n title" : "Row title");
        EXPECT_EQ(o.overlay->textView()->isEditing(), supportReturn);
    }
}

TEST(NoteTitleEditView, TheCaretStaysFiftyPointsAboveTheVisibleBottom)
{
    OutlineOverlay o;
    // Needed for the typing below: without it the first "\n" would end editing.
    o.overlay->setSupportReturn(true);
    // Leaves the upper 200 points visible. The caret's bottom is then expected at 200 less
    // kCaretMargin.
    o.overlay->setInputFrame(QRectF(0, 0, 400, 200));
    ASSERT_TRUE(o.overlay->textView()->becomeFirstResponder());
    // Position 9 is the end of "Row title".
    o.overlay->textView()->setSelectedRange({ 9, 0 });
    for (int line = 0; line < 6; ++line)
        type(o.editor(), "\nline");
    ui::TextView *box = o.overlay->textView();
    // The caret rectangle is in the text view's coordinates. Converted to the overlay, which
    // starts at the pane's origin, it can be compared with the input frame.
    const QRectF caret = box->convertRectTo(box->caretRect(box->selectedRange().location), o.overlay.get());
    EXPECT_GT(o.outline->contentOffset().y(), 0) << "the outline scrolled down";
    EXPECT_NEAR(caret.bottom() + NoteTitleEditView::kCaretMargin, 200, 1);
    EXPECT_NEAR(o.overlay->container()->frame().y(), 100 - o.outline->contentOffset().y(), 0.5)
        << "the box moved up by what the outline scrolled";

    // Back at the start, above the visible top: the outline scrolls back.
    o.overlay->setInputFrame(QRectF(0, 150, 400, 150));
    key(o.editor(), Qt::Key_Home, Qt::ControlModifier);
    const QRectF top = box->convertRectTo(box->caretRect(0), o.overlay.get());
    EXPECT_NEAR(top.top(), 150, 1);
}

TEST(NoteTitleEditView, TheBoxFollowsItsLabelWithinAFifthOfASecond)
{
    OutlineOverlay o;
    ASSERT_TRUE(o.overlay->textView()->becomeFirstResponder());
    EXPECT_TRUE(o.overlay->frameCheckRunning());
    // Scrolls the outline directly and tells the overlay nothing, so the box can only catch up
    // through its own timed check: 100 - 40 gives y 60 after 200 ms, and an offset of 70 gives y
    // 30 at the next check.
    o.outline->setContentOffset(QPointF(0, 40)); // the label scrolls up 40 points
    fnd::Clock::advance(199);
    EXPECT_EQ(o.overlay->container()->frame().topLeft(), QPointF(40, 100)) << "not yet";
    fnd::Clock::advance(1);
    EXPECT_EQ(o.overlay->container()->frame().topLeft(), QPointF(40, 60));
    EXPECT_EQ(o.overlay->container()->frame().size(), QSizeF(200, 30)) << "the size is kept";
    o.outline->setContentOffset(QPointF(0, 70));
    fnd::Clock::advance(200);
    EXPECT_EQ(o.overlay->container()->frame().topLeft(), QPointF(40, 30)) << "the check repeats";
}

TEST(TitleEditView, AMegabytePastedIntoATitleIsRefused)
{
    CardOverlay o(false, QStringLiteral("Short"));
    // The division rounds down to 209715 repeats of five characters, 1,048,575 in all. Unlike the
    // megabyte in the table above, this one has spaces where lines can break.
    paste(o.editor(), QStringLiteral("mega ").repeated((1 << 20) / 5));
    EXPECT_EQ(o.overlay->textView()->text(), QStringLiteral("Short"));
    ASSERT_NE(o.overlay->lengthAlert(), nullptr);
    EXPECT_EQ(o.overlay->lengthAlert()->message(), QStringLiteral("TitleLengthPrompt"));
}

// Runs the whole route from the card: editNoteTitle asks the editor set on it, which puts the
// overlay into the window, and ending the edit stores the note and clears writing().
TEST_F(TitleEditEnding, TheCardRetypesItsTitleInTheOverlayItsEditorOpens)
{
    CardTitleEditing editing;
    ui::HostWidget host;
    host.resize(400, 300);
    // The card is off the window's origin, so the frame check below would fail if the title's
    // rectangle were used without converting it to window coordinates.
    auto card = std::make_shared<DigestView>(QRectF(50, 40, 300, 200), true);
    card->setTitleEditor(&editing);
    host.window()->addSubview(card);
    auto note = store::recordCast<CvBookNote>(insert(
        QStringLiteral("BookNote"), { { "noteid", "n1" }, { "topicid", "T1" }, { "notetitle", "Old" } }));
    card->setNotes({ note });

    card->editNoteTitle(note);
    EXPECT_TRUE(card->writing());
    ASSERT_FALSE(host.window()->subviews().isEmpty());
    // The overlay is taken to be the window's last subview. The cast gives null if something else
    // lies there, and the assertion stops the test before it is used.
    auto overlay = std::dynamic_pointer_cast<TitleEditView>(host.window()->subviews().last());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->textView()->frame(), card->convertRectTo(card->titleRect(), host.window()))
        << "the box lies over the card's title";
    ASSERT_TRUE(overlay->textView()->isEditing());
    // The test sets neither text nor caret. That "Old and new" is stored shows the overlay opened
    // with the note's title and the caret at its end.
    type(overlay->textView()->editorWidget(), " and new\n");
    const auto onFile = store::recordCast<CvBookNote>(noteOnDisk(QStringLiteral("n1")));
    ASSERT_TRUE(onFile);
    EXPECT_EQ(onFile->notetitle(), QStringLiteral("Old and new")) << "on disk when editing ends";
    EXPECT_FALSE(card->writing());
    EXPECT_EQ(overlay->superview(), nullptr);
    card->setTitleEditor(nullptr);
}

TEST_F(TitleEditEnding, AnOutlineRowsTitleIsRetypedInTheOverlayItsOutlineOpens)
{
    NoteTitleEditing editing;
    ui::HostWidget host;
    host.resize(400, 300);
    auto outline = std::make_shared<DigestTableView>(QRectF(0, 20, 400, 280));
    outline->setTitleEditor(&editing);
    host.window()->addSubview(outline);
    // The first row has no title, so opening the wrong row would show in both the note and the
    // text checked below.
    auto first = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), { { "noteid", "r1" } }));
    auto second = store::recordCast<CvBookNote>(
        insert(QStringLiteral("BookNote"), { { "noteid", "r2" }, { "notetitle", "Second row" } }));
    outline->initTemplate();
    outline->setRowNotes({ first, second });
    outline->reloadData();
    outline->layoutIfNeeded();

    outline->beginEditNote(second);
    auto overlay = std::dynamic_pointer_cast<NoteTitleEditView>(outline->titleEditingView());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->superview(), host.window()) << "over the whole board";
    EXPECT_EQ(overlay->note(), second);
    EXPECT_EQ(overlay->textView()->text(), QStringLiteral("Second row"));
    EXPECT_TRUE(overlay->textView()->isEditing());
    overlay->textView()->setText(QStringLiteral("Renamed row"));
    // Giving up the keyboard is the third way to end an edit, beside Return and a click outside
    // the box, and it must store the text just the same.
    overlay->textView()->resignFirstResponder();
    const auto onFile = store::recordCast<CvBookNote>(noteOnDisk(QStringLiteral("r2")));
    ASSERT_TRUE(onFile);
    EXPECT_EQ(onFile->notetitle(), QStringLiteral("Renamed row")) << "on disk when editing ends";
    EXPECT_EQ(overlay->superview(), nullptr);
    outline->setTitleEditor(nullptr);
}

} // namespace
