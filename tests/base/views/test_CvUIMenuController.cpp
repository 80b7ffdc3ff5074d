// The command menu: sections and headers, row fonts, disabled rows, and what a chosen row sends.
#include "base/views/CvUIMenuCell.h"
#include "base/views/CvUIMenuController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

namespace {

using Selector = CvUIMenuController::Selector;

// Holds what the last chosen row delivered, and how many deliveries there were in total. The count
// reveals a click that sent nothing, which the values alone could not.
struct Sent
{
    QVariant object, param;
    int count = 0;
};

// Builds one menu row whose selector writes into sent. The lambda keeps a reference, so sent must
// outlive the command. Entries of extra go in last and replace defaults with the same key.
QVariantMap command(const QString &title, Sent &sent, const QVariantMap &extra = {})
{
    QVariantMap c { { "title", title }, { "object", title },
        { "selector", QVariant::fromValue<Selector>([&sent](const QVariant &object, const QVariant &param) {
             sent.object = object;
             sent.param = param;
             ++sent.count;
         }) } };
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

// A menu of five commands shown in a window at 300 points wide.
struct Menu
{
    Menu()
        : window(std::make_shared<ui::Window>(QRectF(0, 0, 300, 600)))
        , menu(std::make_shared<CvUIMenuController>())
    {
        // With the shared clock in manual mode, time moves only when advanceTo is called, so
        // clicks do not depend on real time.
        ui::AnimationClock::shared().setManual(true);
        for (int i = 0; i < 5; ++i)
            menu->commandTable << command(QString("Row %1").arg(i), sent,
                i == 4 ? QVariantMap { { "disabled", true } } : QVariantMap {});
        // The cell check that expects a title 40 points high relies on this value.
        menu->rowHeight = 40;
    }
    // Call it after the command table and sections are filled in. The appearance callback is
    // invoked by hand, and the forced layout makes row rectangles and cells available at once.
    void show()
    {
        menu->view()->setFrame(window->bounds());
        window->addSubview(menu->sharedView());
        menu->viewWillAppear(false);
        menu->menuTableView->layoutIfNeeded();
    }
    // Finds the row's centre in window coordinates and taps there. From a clock at 0, the touch
    // begins at 1, ends at 1.05, and the clock then runs to 2, so that work the click scheduled
    // within that time is done before the caller checks.
    void click(const ui::IndexPath &path)
    {
        const QRectF row = menu->menuTableView->rectForRowAtIndexPath(path);
        const QPointF p = menu->menuTableView->convertPointTo(row.center(), nullptr);
        const double t = ui::AnimationClock::shared().now() + 1;
        ui::AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 1);
    }
    // Declared first and so destroyed last, after the menu whose commands refer to it.
    Sent sent;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIMenuController> menu;
};

TEST(CommandMenu, SectionsGroupRowsAndOnlyTitledSectionsHaveHeaders)
{
    struct Case
    {
        QVariantList sections;
        // This list and the two after it run in parallel, with one entry per section.
        QList<int> rows; // per section
        QList<qreal> headers; // header heights per section
        QStringList firstTitles; // first row title per section
        const char *why;
    };
    const Case cases[] = {
        { {}, { 5 }, { 0 }, { "Row 0" }, "no sections: one headerless section of every row" },
        { { QVariantMap { { "offset", 0 }, { "count", 3 }, { "noheader", true } },
              QVariantMap { { "offset", 3 }, { "count", 2 }, { "title", "View" } } },
            { 3, 2 }, { 0, 30 }, { "Row 0", "Row 3" }, "a header over the last two rows only" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Menu m;
        m.menu->sections = c.sections;
        m.show();
        ui::TableView *table = m.menu->menuTableView.get();
        ASSERT_EQ(table->numberOfSections(), c.rows.size());
        for (int s = 0; s < c.rows.size(); ++s) {
            EXPECT_EQ(table->numberOfRowsInSection(s), c.rows[s]);
            EXPECT_EQ(table->rectForHeaderInSection(s).height(), c.headers[s]);
            // A path counts rows within its section, while the command table is flat. Section 1
            // has offset 3, so its row 0 is command 3, "Row 3".
            EXPECT_EQ(m.menu->commandAt({ s, 0 }).value("title").toString(), c.firstTitles[s]);
            auto *cell = dynamic_cast<CvUIMenuCell *>(table->cellForRowAtIndexPath({ s, 0 }));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->textLabel()->frame().top(), 0);
            EXPECT_EQ(cell->textLabel()->frame().height(), 40) << "the title takes the full row";
        }
        // True for the second case alone, the one that has both an untitled and a titled section.
        if (c.sections.size() == 2) {
            EXPECT_TRUE(m.menu->viewForHeaderInSection(table, 1));
            EXPECT_FALSE(m.menu->viewForHeaderInSection(table, 0)) << "a header of height 0 has no view";
        }
    }
}

TEST(CommandMenu, RowFontsDefaultToSixteenAndBoldIsTwelveTenths)
{
    struct Case
    {
        int fontSize;
        bool bold;
        qreal points;
        const char *why;
    };
    const Case cases[] = {
        { 0, false, 16, "0 means 16" },
        { 14, true, 16.8, "bold at 14 is 16.8" },
        { 20, false, 20, "a size is taken as given" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CvUIMenuController menu;
        menu.fontSize = c.fontSize;
        // The font depends on the menu's size and the command's bold flag, so no view or window is
        // needed. Bold at 14 gives 14 * 1.2 = 16.8.
        const QFont font = menu.fontForCommand({ { "bold", c.bold } });
        EXPECT_DOUBLE_EQ(font.pointSizeF(), c.points);
        EXPECT_EQ(font.bold(), c.bold);
    }
}

TEST(CommandMenu, ADisabledRowIsGreyAndIgnoresAClickAndAMissingParamSendsNothing)
{
    Menu m;
    // Replaced before show(), and it reports into the same Sent as the other rows, so the counts
    // below add up across rows.
    m.menu->commandTable[1] = command("With param", m.sent, { { "param", 42 } });
    m.show();
    auto *disabled = m.menu->menuTableView->cellForRowAtIndexPath({ 0, 4 });
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->textLabel()->textColor(), QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3));
    // Row 4 has a working selector like the others, so a count of 0 shows that the disabled flag
    // stopped it.
    m.click({ 0, 4 });
    EXPECT_EQ(m.sent.count, 0) << "a disabled row is inert";

    m.click({ 0, 0 });
    EXPECT_EQ(m.sent.count, 1);
    EXPECT_EQ(m.sent.object, "Row 0");
    EXPECT_FALSE(m.sent.param.isValid()) << "no param: the message gets nil";
    m.click({ 0, 1 });
    EXPECT_EQ(m.sent.param, 42);
    EXPECT_EQ(m.sent.count, 2);
}

} // namespace
