// The flashcard panel's filter list: the rows a user ticks become the notebook pane's filter text,
// and the text the pane holds ticks its rows again when the panel shows; books without notes in
// the notebook cannot be chosen, and the commands and their badge follow the due count.
#include "model/EditCommit.h"
#include "model/QueryFixture.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/Window.h"
#include "review/FlashcardsSettingCommands.h"
#include "review/FlashcardsSettingController.h"

namespace {

using Panel = FlashcardsSettingController;

// The notebook pane's side: its filter text and the due count.
struct PaneFilter : FlashcardsSettingCommands
{
    void study(ui::View *) override { }
    void review(ui::View *) override { }
    void repetition(ui::View *) override { }
    void speech(ui::View *) override { }
    bool speaking() const override { return false; }
    QString filterText() const override { return text; }
    // Replaces the held text whole and counts the call. The count lets a test tell a panel that
    // wrote something back from one that only read the text.
    void filterNotes(const QString &filter) override
    {
        text = filter;
        ++listed;
    }
    int dueCount() const override { return due; }
    // The tags expected from the panel once its notebook id is null; with T1 set they come from
    // the notebook instead.
    QStringList libraryHashtags() const override { return { "#Library" }; }

    QString text;
    int listed = 0;
    int due = 0;
};

class FilterPanel : public modeltest::QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // T1's books: A (main), B and C; it has notes of A and B only.
        topic("T1").get()->setString("hashtags", "#Definition #apple\n#Zebra");
        auto t1 = tool()->getTopicFromId("T1");
        t1->setString("booklist", kBookB + "|" + kBookC);
        note("a", "T1", { { "bookmd5", kBookA }, { "zindex", 0 } });
        note("b", "T1", { { "bookmd5", kBookB }, { "zindex", 0 } });
        ASSERT_TRUE(EditCommit::save().isStored());
        window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 900));
        panel = std::make_shared<Panel>();
        panel->setCommands(&pane);
        panel->setCurrTopic("T1");
        panel->view()->setFrame(QRectF(0, 0, 200, 800));
        window->addSubview(panel->sharedView());
    }
    void TearDown() override
    {
        // The panel goes before the window and before the fixture's own tear-down, while the pane
        // it was given by address is still alive as a member.
        panel.reset();
        window.reset();
        QueryFixture::TearDown();
    }
    std::shared_ptr<CvTopic> topic(const QString &id) { return tool()->getTopicFromId(id); }
    // Stands in for the panel appearing on screen. The layout is forced here, so a test can read
    // ticks and frames straight after the call instead of waiting for a layout pass.
    void show()
    {
        panel->viewWillAppear(false);
        panel->view()->setNeedsLayout();
        panel->view()->layoutIfNeeded();
    }
    // Ticks a row as a click does: through the table's delegate.
    void tick(int section, int row)
    {
        ui::TableView *table = panel->tableView();
        const ui::IndexPath path { section, row };
        // The delegate may refuse the row, and then nothing is selected. Otherwise the path it
        // returned is used for both later calls, not the path asked for.
        const auto allowed = panel->willSelectRowAtIndexPath(table, path);
        if (!allowed)
            return;
        table->selectRowAtIndexPath(*allowed, false, ui::TableView::ScrollPosition::None);
        panel->didSelectRowAtIndexPath(table, *allowed);
    }
    QStringList ticked() const
    {
        QStringList out;
        for (const ui::IndexPath &p : panel->tableView()->indexPathsForSelectedRows())
            out << QStringLiteral("%1.%2").arg(p.section).arg(p.row);
        // Sorted as text, so the order of ticking does not matter to a comparison. Text order puts
        // 3.10 before 3.2, so this is not the rows' order in the table.
        out.sort();
        return out;
    }

    PaneFilter pane;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Panel> panel;
};

} // namespace

TEST_F(FilterPanel, TickedRowsBecomeTheFilterTextAndTheTextTicksThemAgain)
{
    EXPECT_EQ(panel->hashtagList(), (QStringList { "#apple", "#Definition", "#Zebra" }))
        << "sorted ignoring case";
    EXPECT_EQ(panel->bookmd5List(), (QStringList { kBookA, kBookB, kBookC }));
    struct Case
    {
        const char *what;
        QList<QPair<int, int>> rows;
        QString text;
    };
    // The first case ticks its rows out of order, yet the text comes out as Q & A, colours,
    // hashtags, books, each group by rising row. A space parts the groups and a bar the choices
    // inside one. A colour is written as a hexadecimal digit, so row 10 gives COLORA; a hashtag is
    // written as itself, so row 1 of the sorted list gives #Definition.
    const Case cases[] = {
        { "every group, in its order",
            { { Panel::BookSection, 1 }, { Panel::ColorSection, 10 }, { Panel::QASection, 0 },
                { Panel::TagSection, 1 }, { Panel::ColorSection, 2 }, { Panel::BookSection, 0 } },
            "#QA# ###COLOR2|###COLORA #Definition ###BOOK0|###BOOK1" },
        { "Q & A alone", { { Panel::QASection, 0 } }, "#QA#" },
        { "a colour alone has no leading space", { { Panel::ColorSection, 15 } }, "###COLORF" },
        { "two hashtags are alternatives", { { Panel::TagSection, 2 }, { Panel::TagSection, 0 } },
            "#apple|#Zebra" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No row matches these words, so showing the panel must also clear the ticks the case
        // before left in the table.
        pane.text = "old words";
        show();
        ASSERT_TRUE(ticked().isEmpty());
        for (const auto &[section, row] : c.rows)
            tick(section, row);
        EXPECT_EQ(pane.text, c.text) << "the text replaces what the field held";
        const QStringList rows = ticked();
        // Shown again, the text ticks the same rows.
        show();
        EXPECT_EQ(ticked(), rows);
    }
    // Unticking everything empties the filter.
    for (const ui::IndexPath &p : panel->tableView()->indexPathsForSelectedRows()) {
        panel->tableView()->deselectRowAtIndexPath(p, false);
        panel->didDeselectRowAtIndexPath(panel->tableView(), p);
    }
    EXPECT_EQ(pane.text, "");
}

TEST_F(FilterPanel, ReadingTheTextTicksOnlyRowsThatExist)
{
    struct Case
    {
        QString text;
        QStringList rows;
    };
    // The rows are written section.row, with Q & A as 0, hashtags 1, books 2 and colours 3. The
    // colour digit is read in either case, so F and f both give row 15, while G and 12 name no
    // colour. Words that match no row are passed over and do not stop the rest from being read.
    const Case cases[] = {
        { "###COLORF", { "3.15" } },
        { "###COLORf", { "3.15" } },
        { "###COLORG ###COLOR12", {} },
        { "###BOOK7", {} },
        { "###BOOK2", {} }, // a book without notes in the notebook
        { "###BOOKx|###BOOK1", { "2.0", "2.1" } }, // no number reads as 0
        { "#Unknown word #OnlyDue# #QA#", { "0.0" } },
        { "#Zebra|#apple mitosis", { "1.0", "1.2" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        pane.text = c.text;
        // The pane is shared by the cases, so the count is compared with its value just before the
        // show, not with zero.
        const int listed = pane.listed;
        show();
        EXPECT_EQ(ticked(), c.rows);
        EXPECT_EQ(pane.listed, listed) << "reading writes nothing back";
    }
}

TEST_F(FilterPanel, ABookWithoutNotesIsZeroHighAndCannotBeChosen)
{
    show();
    ui::TableView *table = panel->tableView();
    EXPECT_EQ(panel->heightForRowAtIndexPath(table, { Panel::BookSection, 1 }), Panel::kRowHeight);
    // Book C keeps its row at zero height, so the row numbers still equal the indexes in
    // bookmd5List, which are the numbers the BOOK words carry.
    EXPECT_EQ(panel->heightForRowAtIndexPath(table, { Panel::BookSection, 2 }), 0);
    tick(Panel::BookSection, 2);
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_EQ(pane.listed, 0);
    const auto second = panel->cellForRowAtIndexPath(table, { Panel::BookSection, 1 });
    EXPECT_TRUE(second->textLabel()->text().startsWith("(1) ")) << "later books show their index";

    // Without a notebook: the library's hashtags, and no book can be chosen.
    panel->setCurrTopic(QString());
    EXPECT_EQ(panel->hashtagList(), QStringList { "#Library" });
    EXPECT_EQ(panel->heightForRowAtIndexPath(table, { Panel::BookSection, 0 }), 0);
}

TEST_F(FilterPanel, TheCommandsAndTheBadgeFollowTheDueCardsAndTheMode)
{
    pane.due = 3;
    show();
    ui::Button *repetition = panel->commandButton(Panel::RepetitionCommand);
    EXPECT_FALSE(repetition->isHidden());
    EXPECT_EQ(panel->tableView()->frame().y(), 200);
    ASSERT_TRUE(panel->badge());
    EXPECT_EQ(panel->badge()->text(), "3");

    pane.due = 0;
    show();
    EXPECT_TRUE(repetition->isHidden());
    EXPECT_EQ(panel->tableView()->frame().y(), 150) << "the list moves up 50 points";
    EXPECT_FALSE(panel->badge());

    // The count is put back to 3, so that the missing badge and repetition button can come only
    // from the mode and not from an empty due count.
    pane.due = 3;
    panel->setSearchBookMarkMode(true);
    show();
    for (auto command :
        { Panel::StudyCommand, Panel::ReviewCommand, Panel::SpeechCommand, Panel::RepetitionCommand })
        EXPECT_TRUE(panel->commandButton(command)->isHidden());
    EXPECT_FALSE(panel->badge()) << "no badge in search-bookmark mode";
    EXPECT_EQ(panel->tableView()->frame().y(), 0);
}
