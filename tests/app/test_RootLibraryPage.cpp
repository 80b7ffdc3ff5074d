// The library page on its own, in a bare root view: where a window's size puts its views, what a
// theme change repaints, and which of the bar's buttons reach the owner's actions.
#include "app/CvUIWebView.h"
#include "app/RootLibraryPage.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "outline/DigestTableView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/View.h"

#include <gtest/gtest.h>

namespace {

// A page built in a bare root view; `chosen` lists the actions its buttons reached, with their senders.
struct Page
{
    // The four lambdas fill Actions by position, so their order here must match the order of its
    // members or the recorded names go to the wrong buttons. They capture this, so a Page has to
    // stay where it was constructed; a copy or move would leave them writing to the old object.
    explicit Page(const QSizeF &size)
        : root(std::make_shared<ui::View>(QRectF(QPointF(0, 0), size)))
        , page(RootLibraryPage::Actions {
              [this](ui::View *sender) {
                  chosen.append({ QStringLiteral("add"), sender });
              },
              [this](ui::View *sender) {
                  chosen.append({ QStringLiteral("settings"), sender });
              },
              [this](ui::View *sender) {
                  chosen.append({ QStringLiteral("guide"), sender });
              },
              [this](ui::View *sender) {
                  chosen.append({ QStringLiteral("tags"), sender });
              },
          })
    {
        // The page puts its views into the root before finish() runs, and the tests read those
        // views through the page's accessors afterwards.
        page.build(*root);
        page.finish(nullptr);
    }
    // Declared before the page, so it exists before a button can fire and outlives the page whose
    // actions append to it.
    QList<std::pair<QString, ui::View *>> chosen;
    std::shared_ptr<ui::View> root;
    RootLibraryPage page;
};

} // namespace

// Lays the page out once wide and once tall and compares frames. The pane takes half of the longer
// side; its children's frames are in the pane's own coordinates, which is why their expected
// values use its width and height but not its origin.
TEST(RootLibraryPage, AWindowsLongerSidePlacesTheBooksPaneAndTheTableAndItsBarsFollow)
{
    struct Case
    {
        QSizeF size;
        QRectF pane, table;
        qreal headerWidth;
        const char *why;
    };
    // At 1200 x 800 the pane starts at x 600 and the table fills the left half; at 800 x 1200 the
    // pane starts at y 600 and the table loses 20 on both sides, 800 - 40 = 760. In both, the
    // table starts at 50 and ends 8 above the bottom of its area: 50 + 742 = 792 of 800, and 50 +
    // 542 = 592 of 600.
    const Case cases[] = {
        { { 1200, 800 }, { 600, 0, 600, 800 }, { 0, 50, 600, 742 }, 600, "wide: pane on the right half" },
        { { 800, 1200 }, { 0, 600, 800, 600 }, { 20, 50, 760, 542 }, 800, "tall: pane below, table inset" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Page p({ 1024, 768 }); // built at one size, laid out at another
        // The root gets its new frame before layout() is told the same size, so the expected
        // frames cannot be left over from the 1024 x 768 build.
        p.root->setFrame(QRectF(QPointF(0, 0), c.size));
        p.page.layout(c.size);
        RootLibraryPage &page = p.page;
        EXPECT_EQ(page.booksPane()->frame(), c.pane);
        EXPECT_EQ(page.noteTable()->frame(), c.table);
        EXPECT_EQ(page.webView()->frame(), c.table) << "the home page lies over the table's place";
        EXPECT_EQ(page.headerBorder()->frame().width(), c.headerWidth);
        // The bar is 44 high, so its top is at 800 - 44 = 756 when wide and 600 - 44 = 556 when
        // tall. The shelf background ends exactly there, without gap or overlap.
        const QRectF bar = page.toolBar()->frame();
        EXPECT_EQ(bar, QRectF(0, c.pane.height() - 44, c.pane.width(), 44)) << "docked at the pane's bottom";
        EXPECT_EQ(page.shelfBackground()->frame(), QRectF(0, 0, c.pane.width(), c.pane.height() - 44));
        EXPECT_EQ(page.toolBarBorder()->frame(), QRectF(0, 0, c.pane.width(), 1));
        EXPECT_EQ(page.searchBar()->frame().width(), 300);
        const ui::View *settings = page.settingsButton();
        // QRectF::right() is x plus width, so equality with the pane's width means the button
        // touches the edge exactly.
        EXPECT_EQ(settings->frame().right(), c.pane.width()) << "settings keeps to the bar's right end";
    }
}

TEST(RootLibraryPage, ARefreshRepaintsThePageAndItsStatusStripsOnlyWhenTheLibraryShows)
{
    Page p({ 1200, 800 });
    // Read before the theme changes, as the reference for a strip that was not repainted.
    const QColor before = p.page.statusView()->backgroundColor();
    InterfaceTheme::setCurrentTheme("Gray", nullptr);
    const QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
    // If both themes had the same background, the check after refreshTheme(false) could not tell a
    // skipped repaint from a done one, so the test stops here in that case.
    ASSERT_NE(before, background) << "the test theme differs from the default";
    // With false the status strip keeps its old colour while the search bar, shelf and table
    // backgrounds already take the new theme's.
    p.page.refreshTheme(false);
    EXPECT_EQ(p.page.statusView()->backgroundColor(), before) << "the reader's workspace paints the strips";
    EXPECT_EQ(p.page.searchBar()->backgroundColor(), background);
    EXPECT_EQ(p.page.shelfBackground()->backgroundColor(), toQColor(InterfaceTheme::defaultBookShelfColor()));
    EXPECT_EQ(p.page.noteTable()->backgroundColor(), toQColor(InterfaceTheme::defaultNotebookColor()));
    EXPECT_EQ(p.page.tableBackground()->backgroundColor(), toQColor(InterfaceTheme::defaultNotebookColor()));
    p.page.refreshTheme(true);
    EXPECT_EQ(p.page.statusView()->backgroundColor(), background)
        << "with the library showing, the page does";
    // The current theme is static state shared by the whole process, so the default is put back
    // for the tests that follow.
    InterfaceTheme::setCurrentTheme("Default", nullptr);
}

TEST(RootLibraryPage, OnlyAddTagsSettingsAndHelpHaveActionsOfTheirOwnEachNamingItsButton)
{
    Page p({ 1200, 800 });
    RootLibraryPage &page = p.page;
    // Presses seven buttons in a row. The three without an action of their own are mixed in
    // between, so an entry from one of them would show up as an extra element in the list.
    for (ui::Button *b : { page.addFileButton(), page.editShelfButton(), page.tagsButton(),
             page.settingsButton(), page.helpButton(), page.supportButton(), page.dropboxButton() })
        b->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The entries follow the order of the presses, and the sender is compared by pointer: an
    // action that ran with another view as its sender fails even if its name is right.
    const QList<std::pair<QString, ui::View *>> expected
        = { { "add", page.addFileButton() }, { "tags", page.tagsButton() },
              { "settings", page.settingsButton() }, { "guide", page.helpButton() } };
    EXPECT_EQ(p.chosen, expected) << "edit, support and Dropbox belong to the shelf and dialogs";
}
