// Search bar: the delegate's calls in order through a search session typed and clicked as a user
// does, what the bar draws for its buttons, and an editor that keeps its focus while the list
// beside the bar reloads.
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/Typing.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace ui;
using vltest::click;
using vltest::key;
using vltest::type;

namespace {

// Appends one string per delegate call, with the arguments written into it, so a single list
// comparison checks which calls came, in what order and with which values.
struct Recorder : SearchBarDelegate
{
    QStringList calls;
    // The comma operator logs the call first and then yields true as the result. True lets editing
    // go on; a false here would stop the session before its first step was done.
    bool searchBarShouldBeginEditing(SearchBar *) override { return calls << "shouldBegin", true; }
    void searchBarTextDidBeginEditing(SearchBar *) override { calls << "didBegin"; }
    bool searchBarShouldEndEditing(SearchBar *) override { return calls << "shouldEnd", true; }
    void searchBarTextDidEndEditing(SearchBar *) override { calls << "didEnd"; }
    bool searchBarShouldChangeTextInRange(SearchBar *, const TextRange &r, const QString &t) override
    {
        // The range is the part of the old text about to be replaced. Typing b after a logs
        // "shouldChange 1,0 b": at position 1, nothing replaced. Logging it before the answer puts
        // it ahead of the matching textDidChange.
        calls << QString("shouldChange %1,%2 %3").arg(r.location).arg(r.length).arg(t);
        return true;
    }
    void searchBarTextDidChange(SearchBar *, const QString &text) override
    {
        calls << "textDidChange " + text;
    }
    void searchBarSearchButtonClicked(SearchBar *) override { calls << "search"; }
    void searchBarBookmarkButtonClicked(SearchBar *) override { calls << "bookmark"; }
    void searchBarCancelButtonClicked(SearchBar *) override { calls << "cancel"; }
};

struct Rows : TableViewDataSource
{
    int numberOfRowsInSection(TableView *, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView *t, const IndexPath &p) override
    {
        return t->dequeueReusableCell(QStringLiteral("row"), p);
    }
};

// The null target asks for window coordinates, which is what click needs, so the same helper works
// for the bar's nested field and buttons and for a plain subview of the window.
QPointF centreOf(const View &v)
{
    return v.convertPointTo(v.bounds().center(), nullptr);
}

} // namespace

TEST(SearchBar, DelegateHearsASearchSessionInOrder)
{
    HostWidget host;
    host.resize(400, 300);
    auto bar = std::make_shared<SearchBar>(QRectF(0, 0, 400, 44));
    auto other = std::make_shared<TextField>(QRectF(10, 200, 200, 30));
    host.window()->addSubview(bar);
    host.window()->addSubview(other);
    bar->setShowsCancelButton(true);
    bar->setShowsBookmarkButton(true);
    Recorder rec;
    bar->setDelegate(&rec);
    host.syncNow();
    // A lambda, so the editor is looked up when a step runs and not when the table of steps is
    // built, which is before the first click has begun editing.
    const auto editor = [&] { return bar->searchField()->editorWidget(); };

    // One user action and the exact calls it must cause. The actions capture the locals by
    // reference and run only in the loop below.
    struct Step
    {
        const char *why;
        std::function<void()> act;
        QStringList calls;
    };
    // The steps form one session and can't be reordered: typing needs the focus from the first
    // click, and the bookmark button can be clicked only because the step before it emptied the
    // field of "ab". No step before the last expects shouldEnd, so neither Return, Escape nor the
    // cancel button ends editing by itself.
    const Step steps[] = {
        { "a click into the field begins editing", [&] { click(host, centreOf(*bar->searchField())); },
            { "shouldBegin", "didBegin" } },
        { "typing asks, then tells each change", [&] { type(editor(), "ab"); },
            { "shouldChange 0,0 a", "textDidChange a", "shouldChange 1,0 b", "textDidChange ab" } },
        { "Return is the search button", [&] { type(editor(), "\n"); }, { "search" } },
        { "Escape is the cancel button", [&] { key(editor(), Qt::Key_Escape, Qt::NoModifier, "\x1b"); },
            { "cancel" } },
        { "so is a click on the cancel button", [&] { click(host, centreOf(*bar->cancelButton())); },
            { "cancel" } },
        { "text set by code is told too", [&] { bar->setText(QString()); }, { "textDidChange " } },
        { "the bookmark button shows in an empty field",
            [&] { click(host, centreOf(*bar->bookmarkButton())); }, { "bookmark" } },
        { "a click into another field ends editing", [&] { click(host, centreOf(*other)); },
            { "shouldEnd", "didEnd" } },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.why);
        // Cleared before the action so that the comparison covers this step alone; a surplus call
        // fails it just as a missing one does.
        rec.calls.clear();
        step.act();
        // Synced before comparing, so calls made during the sync count for this step and the next
        // click meets an up-to-date layout.
        host.syncNow();
        EXPECT_EQ(rec.calls, step.calls);
    }
    EXPECT_FALSE(bar->isEditing());
}

TEST(SearchBar, TheFieldMakesRoomForTheCancelButtonAndTheBookmarkGivesWayToText)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 320, 44));
    auto bar = std::make_shared<SearchBar>(QRectF(0, 0, 320, 44));
    window->addSubview(bar);
    bar->setBarTintColor(QColor(200, 0, 0));
    bar->setSearchFieldBackgroundColor(QColor(0, 0, 200));
    bar->setPlaceholder(QStringLiteral("Search studyboards"));
    bar->layoutIfNeeded();
    // With no buttons the field keeps 8 points free on all sides: 320 - 16 = 304 wide and 44 - 16
    // = 28 high.
    EXPECT_EQ(bar->searchField()->frame(), QRectF(8, 8, 304, 28));
    QImage shot = ViewRenderer(1).renderToImage(*window, 1);
    // Point (2, 2) lies in the 8 point margin and so shows the bar, while (300, 12) lies inside
    // the field, which spans x 8 to 312 and y 8 to 36.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(200, 0, 0)) << "the bar's ground";
    EXPECT_EQ(shot.pixelColor(300, 12), QColor(0, 0, 200)) << "the field's ground";

    bar->setShowsCancelButton(true);
    // Read straight after the setter with no layoutIfNeeded between, so the new frame must be in
    // force without the caller asking for a layout.
    const QRectF field = bar->searchField()->frame();
    EXPECT_LT(field.right(), 320 - 40);
    EXPECT_FALSE(bar->cancelButton()->isHidden());
    // The button fills the strip from the field's right edge to the bar's own edge at 320, with no
    // gap on either side. QRectF::right is left plus width, so the edges compare exactly.
    EXPECT_EQ(bar->cancelButton()->frame().left(), field.right());
    EXPECT_EQ(bar->cancelButton()->frame().right(), 320);
    shot = ViewRenderer(1).renderToImage(*window, 1);
    // x 315 is within the button's strip, so finding the bar's tint there shows that the button
    // paints no ground of its own over it.
    EXPECT_EQ(shot.pixelColor(315, 40), QColor(200, 0, 0)) << "the cancel button lies on the bar";

    bar->setShowsBookmarkButton(true);
    EXPECT_TRUE(bar->searchField()->rightViewRect().isValid());
    EXPECT_NE(bar->bookmarkButton()->superview(), nullptr);
    bar->setText(QStringLiteral("abc"));
    // The bar and then the field are laid out, as the bookmark sits in the field's right view. The
    // check accepts a button that was detached as well as one that is merely hidden.
    bar->layoutIfNeeded();
    bar->searchField()->layoutIfNeeded();
    EXPECT_TRUE(bar->bookmarkButton()->superview() == nullptr || bar->bookmarkButton()->isHidden())
        << "text takes the bookmark's place";
    bar->setShowsCancelButton(false);
    EXPECT_EQ(bar->searchField()->frame(), QRectF(8, 8, 304, 28));
}

TEST(SearchBar, EditingKeepsItsEditorAndFocusAcrossReloadsBeside)
{
    HostWidget host;
    host.resize(400, 400);
    // The host is shown and activated because hasFocus below can be true only for a widget in the
    // active window.
    host.show();
    host.activateWindow();
    auto bar = std::make_shared<SearchBar>(QRectF(0, 0, 400, 44));
    auto table = std::make_shared<TableView>(QRectF(0, 44, 400, 356));
    Rows rows;
    table->setDataSource(&rows);
    host.window()->addSubview(bar);
    host.window()->addSubview(table);
    table->reloadData();
    host.syncNow();
    click(host, centreOf(*bar->searchField()));
    host.syncNow();
    // Kept as a raw pointer to compare identity: a new editor with the same text would still fail
    // the checks in the loop.
    QWidget *const editor = bar->searchField()->editorWidget();
    ASSERT_NE(editor, nullptr);
    // Half the word is typed before the reloads and the rest after them. "new" comes out only if
    // the text and the caret both survive.
    type(editor, "ne");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        table->reloadData();
        // The passes use widths 400, 390 and 380 with the cancel button on, off and on, so the
        // field's room changes under the open editor.
        bar->setFrame(QRectF(0, 0, 400 - 10 * i, 44)); // the pane lays the bar out again too
        bar->setShowsCancelButton(i % 2 == 0);
        host.syncNow();
        // Runs queued events, so a focus change that was posted rather than made at once is seen
        // by the checks.
        QApplication::processEvents();
        EXPECT_EQ(bar->searchField()->editorWidget(), editor) << "the same native editor";
        EXPECT_TRUE(bar->isEditing());
        EXPECT_TRUE(editor->hasFocus());
    }
    type(editor, "w");
    EXPECT_EQ(bar->text(), QStringLiteral("new"));
    // rows was declared after the table and so is destroyed first; the table lets go of it while
    // it still exists.
    table->setDataSource(nullptr);
}
