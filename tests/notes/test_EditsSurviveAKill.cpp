// An edit the user made is on disk when its call returns: a child process makes the edit through
// the real controls and is killed with SIGKILL the moment the call returns, before any quit,
// resign-active or idle save could run; the store file, opened afresh, must hold the edit.
#include "NoteEditReviewFixture.h"

#include "model/CvBookNote.h"
#include "notes/TitleEditView.h"
#include "outline/DigestView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"
#include "support/Typing.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using vltest::NoteEditReviewTest;

namespace {

class EditsSurviveAKill : public NoteEditReviewTest
{
protected:
    // Runs `edit` in a child process on a store stack of its own (nothing of the parent's
    // connection is used there) and kills the child with SIGKILL right after `edit` returns.
    // Answers whether the child died of that kill, so a crash or a hang is told apart.
    bool editThenKill(const std::function<void()> &edit)
    {
        const pid_t child = fork();
        if (child == 0) {
            (void)m_services.release(); // the parent's connection: never used or closed here
            makeServices();
            edit();
            ::kill(::getpid(), SIGKILL);
            ::_exit(3); // not reached
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return false;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // The card's note and notebook, saved before the edit, so only the edit is left to store.
    std::shared_ptr<CvBookNote> storedCard(int parts = 1)
    {
        const auto cards = storeCards(1, parts);
        EXPECT_TRUE(main()->save());
        return cards.first();
    }
    static QStringList texts(const CvBookNote &n)
    {
        QStringList out;
        for (const QVariant &item : n.notes())
            out << item.toMap().value("text").toString();
        return out;
    }

    ui::HostWidget hostWidget;
};

} // namespace

TEST_F(EditsSurviveAKill, EveryEditIsOnDiskWhenItsCallReturns)
{
    struct Case
    {
        const char *why;
        std::function<void()> edit;
        std::function<void(const CvBookNote &)> check;
        bool marksNotebook; // a review row is the schedule's own; it marks no notebook
    };
    const Case cases[] = {
        { "a comment typed into a card and confirmed with Done",
            [this] {
                const auto n = storedCard();
                host->topicId = QStringLiteral("T1"); // the reader's notebook
                hostWidget.resize(1124, int(kHeight));
                hostWidget.window()->addSubview(tree);
                line->UpdateNoteline({ entry(n, 300) }, false);
                line->setEditingFootNoteView(card(n->noteid())->sharedFromThis());
                fnd::Clock::advance(400);
                vltest::type(line->commentInputField()->editorWidget(), QStringLiteral("kept"));
                line->doneButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            },
            [](const CvBookNote &n) { EXPECT_EQ(texts(n), QStringList { "kept" }); }, true },
        { "a colour chosen for the card's note", [this] { line->setColorType(10, { storedCard() }); },
            [](const CvBookNote &n) { EXPECT_EQ(n.highStyleColorType(), 10); }, true },
        { "a title retyped on the card",
            [this] {
                const auto n = storedCard();
                CardTitleEditing editing;
                hostWidget.resize(400, 300);
                auto digest = std::make_shared<DigestView>(QRectF(50, 40, 300, 200), true);
                digest->setTitleEditor(&editing);
                hostWidget.window()->addSubview(digest);
                digest->setNotes({ n });
                digest->editNoteTitle(n);
                const auto overlay
                    = std::dynamic_pointer_cast<TitleEditView>(hostWidget.window()->subviews().last());
                vltest::type(overlay->textView()->editorWidget(), QStringLiteral(" retyped\n"));
                digest->setTitleEditor(nullptr);
            },
            [](const CvBookNote &n) { EXPECT_EQ(n.notetitle(), "question 1 retyped"); }, true },
        { "a rating of a flashcard",
            [this] {
                study({ storedCard(2) });
                flipShown();
                rate(1);
            },
            [this](const CvBookNote &) {
                const auto review = onDisk("Activity", "noteid", "c1");
                ASSERT_TRUE(review) << "the review row";
                EXPECT_EQ(review->stringValue("action"), "SpacedRepetition");
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        emptyStore();
        ASSERT_TRUE(editThenKill(c.edit)) << "the child ends by the kill alone";
        const auto stored = store::recordCast<CvBookNote>(noteOnDisk("c1"));
        ASSERT_TRUE(stored);
        c.check(*stored);
        const auto notebook = topicOnDisk("T1");
        ASSERT_TRUE(notebook);
        EXPECT_EQ(notebook->boolValue("syncdirty"), c.marksNotebook);
    }
}
