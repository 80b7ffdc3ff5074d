// The notebook pane's Anki and DEVONthink export starts: which notes go (the multi-edit selection's
// cards, else the note line's cards for the kept filter), the Anki export's filter option and
// focus restriction, the title, the wait display and the queued export; afterwards the filter and
// the shown notebooks are cleared.
#include "notebook/NotebookPaneFixture.h"

#include "exchange/AnkiExportOperation.h"
#include "exchange/DevonExportOperation.h"
#include "model/ModelNotifications.h"
#include "model/NoteInfo.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

class NotebookPaneCardExportTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        // Three cards (a title and its passage) beside the two plain notes; c2 lies under c1.
        for (const char *id : { "c1", "c2", "c3" })
            note(id, QStringLiteral("Question %1").arg(id), { { "highlight_text", "An answer" } });
        tool()->getNoteFromId("c1")->setValue("mindlinks", "c2");
        // Replaces the base fixture's roots. c2 is left out because it hangs under c1, which makes
        // c1's subtree the pair c1 and c2.
        tool()->getTopicFromId("T1")->setValue("mindlinks", "n1|n2|c1|c3");
        // Starts from a known option, so that no test depends on a stored setting.
        setKeepsFilter(false);
        // The note line lists the notes of T1, only the cards under "#QA#".
        host.listCards = [this](const QString &filter) {
            // The fixed order matters: the exported ids are compared as lists, in just this
            // sequence.
            QList<std::shared_ptr<CvBookNote>> cards;
            for (const char *id : { "n1", "n2", "c1", "c2", "c3" }) {
                const auto n = tool()->getNoteFromId(QString::fromLatin1(id));
                // A plain note has only its title, while a card has its title and its passage, so
                // more than one part marks a card.
                if (n && (!filter.contains("#QA#") || n->qaPartCount() > 1))
                    cards << n;
            }
            return cards;
        };
        // Registered under the fixture's address, which TearDown uses again to remove it.
        fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this), notif::kWaitHUD,
            nullptr, [this](const fnd::Notification &n) { waitTexts << n.value("text").toString(); });
        open(800);
        // The workspace hangs in a window because shownLabel searches from the window down, where
        // an alert can lie outside the pane.
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 800));
        window->addSubview(workspace);
        // Lets the delayed steps of opening run out before a test starts.
        advance(1000);
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        // The setting lives in the standard defaults and would otherwise reach later tests.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            NoteSearchViewController::kExportAnkiSettingKey);
        NotebookPaneTest::TearDown();
    }
    static void setKeepsFilter(bool keep)
    {
        // ExportSelection is the option that lets the filter go with an Anki export; ExportVoice
        // stays the same throughout.
        fnd::UserDefaults::standardUserDefaults().setObject(
            fnd::ArchiveCodec::encode(QVariantMap { { "ExportSelection", keep }, { "ExportVoice", true } }),
            NoteSearchViewController::kExportAnkiSettingKey);
    }
    // The notes and the title of the one export queued since the last call.
    struct Queued
    {
        QStringList notes;
        QString title;
        bool anki = false;
    };
    std::optional<Queued> takeQueued()
    {
        // Anything but exactly one operation gives no result, so a missing export and a doubled
        // one both fail the caller's assertion. Taking the operation out leaves the queue empty
        // for the next case.
        if (host.queued.size() != 1)
            return std::nullopt;
        const std::shared_ptr<fnd::Operation> op = host.queued.takeFirst();
        Queued q;
        // The operation's class tells the two exports apart; with DEVONthink, `anki` keeps its
        // false.
        if (auto *anki = dynamic_cast<AnkiExportOperation *>(op.get())) {
            q.anki = true;
            q.notes = anki->noteIds();
            q.title = anki->title();
        } else if (auto *devon = dynamic_cast<DevonExportOperation *>(op.get())) {
            q.notes = devon->noteIds();
            q.title = devon->title();
        }
        return q;
    }
    QString exportName() { return tool()->getTopicFromId("T1")->topicExportName(); }
    bool shownLabel(const QString &text) const
    {
        // Searches depth first and needs std::function so that it can call itself. Only a label's
        // own hidden flag counts, not that of the views around it.
        std::function<bool(const ui::View &)> find = [&](const ui::View &view) {
            if (const auto *label = dynamic_cast<const ui::Label *>(&view);
                label && !label->isHidden() && label->text() == text)
                return true;
            for (const auto &child : view.subviews())
                if (find(*child))
                    return true;
            return false;
        };
        return find(*window);
    }

    std::shared_ptr<ui::Window> window;
    QStringList waitTexts;
};

} // namespace

TEST_F(NotebookPaneCardExportTest, TheFilterGoesWithTheAnkiExportOnlyWhenItsOptionSaysSo)
{
    struct Case
    {
        const char *why;
        bool anki;
        bool keepsFilter;
        QStringList notes;
        // What follows the notebook's export name in the title: nothing, or the filter itself.
        QString titleAfterName;
        QString waitText;
    };
    const QStringList all { "n1", "n2", "c1", "c2", "c3" };
    const Case cases[] = {
        { "Anki without ExportSelection: the whole notebook, the export name alone", true, false, all, "",
            "ExportingAnki" },
        { "Anki with ExportSelection: the filtered cards, titled with the filter", true, true,
            { "c1", "c2", "c3" }, "#QA#", "ExportingAnki" },
        { "DEVONthink never keeps the filter", false, true, all, "", "ExportingDevon" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The option has to be stored before the export starts. The filter and the two notebooks
        // are set anew for each case because an export clears them.
        setKeepsFilter(c.keepsFilter);
        waitTexts.clear();
        pane->setTopicList({ "T1", "T2" });
        pane->setSearchText("#QA#");
        c.anki ? pane->stream(nullptr) : pane->devonthink(nullptr);
        const std::optional<Queued> queued = takeQueued();
        ASSERT_TRUE(queued) << "one export queued on the reader pane's queue";
        EXPECT_EQ(queued->anki, c.anki);
        EXPECT_EQ(queued->notes, c.notes);
        EXPECT_EQ(queued->title, exportName() + c.titleAfterName);
        // Comparing the whole list also shows that the wait display was announced just once.
        EXPECT_EQ(waitTexts, QStringList { c.waitText }) << "the wait display is up until the export ends";
        EXPECT_EQ(pane->searchText(), QString()) << "the filter is cleared";
        EXPECT_EQ(host.noteLineFilter, QString()) << "and the note line lists every note again";
        EXPECT_TRUE(pane->topicList().isEmpty()) << "the current notebook alone";
    }
}

TEST_F(NotebookPaneCardExportTest, TheMultiEditSelectionsCardsGoAndAFocusNoteBoundsTheAnkiExportAlone)
{
    // Two cards and a plain note selected in the outline: exactly the two cards.
    pane->edit();
    // Multi-edit mode is complete only after its delayed steps, and rows are ticked after that.
    advance(300);
    ASSERT_TRUE(pane->isEditing());
    const NoteInfoList &rows = pane->noteTableView()->infoLst();
    // Not every row need carry a note, so the pointer is tested before the id is read.
    for (int row = 0; row < rows.size(); ++row)
        if (rows.at(row)->note && QStringList { "n1", "c1", "c3" }.contains(rows.at(row)->note->noteid()))
            pane->noteTableView()->selectRowAtIndexPath(
                ui::IndexPath::forRow(row, 0), false, ui::TableView::ScrollPosition::None);
    pane->stream(nullptr);
    std::optional<Queued> queued = takeQueued();
    ASSERT_TRUE(queued);
    // The selection decides here, not the note line: c2 is a card but not ticked, and n1 is ticked
    // but has no second part.
    EXPECT_EQ(queued->notes, (QStringList { "c1", "c3" }));
    // Leaves multi-edit mode, so the exports below go by the note line again.
    pane->edit();
    advance(300);

    // The notebook is focused on c1: Anki takes c1 and c2 alone, DEVONthink every note.
    tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "c1" } });
    // With the option on, the filter leaves c1, c2 and c3, and the focus on c1 then drops c3.
    // DEVONthink heeds neither and takes all five.
    setKeepsFilter(true);
    struct Case
    {
        const char *why;
        bool anki;
        QStringList notes;
    };
    const Case cases[] = {
        { "Anki: the focus note's subtree", true, { "c1", "c2" } },
        { "DEVONthink keeps the others (and never the filter)", false, { "n1", "n2", "c1", "c2", "c3" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        pane->setSearchText("#QA#");
        c.anki ? pane->stream(nullptr) : pane->devonthink(nullptr);
        queued = takeQueued();
        ASSERT_TRUE(queued);
        EXPECT_EQ(queued->notes, c.notes);
    }
}

TEST_F(NotebookPaneCardExportTest, WithNoCardNothingIsExportedAndTheUserIsTold)
{
    // Without a function to list them, the note line yields no cards.
    host.listCards = {};
    pane->setTopicList({ "T1", "T2" });
    pane->setSearchText("Oak");
    pane->stream(nullptr);
    EXPECT_TRUE(host.queued.isEmpty());
    EXPECT_TRUE(waitTexts.isEmpty()) << "no wait display";
    // No translator is installed in this fixture, so the label shows the text's key.
    EXPECT_TRUE(shownLabel("AddTitleCardFirst")) << "the alert says how a note becomes a card";
    // The filter and the notebook list are cleared even when no export was started.
    EXPECT_EQ(pane->searchText(), QString());
    EXPECT_TRUE(pane->topicList().isEmpty());
}
