// The notebook pane's flashcard review start, from the pane's commands through the workspace: the
// filter tokens, the note line's review mode, the empty list, the card where the last review of the
// same notebooks and filter stopped, a start from the library and during a coach-mark tour, the
// pane's delayed clearing and listing around a review, and the card's hashtag pane in mark mode.
#include "model/ModelTestSupport.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "guides/CvCoachTaskManager.h"
#include "library/CvUIHashtagViewController.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/FlashcardsProgress.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/NotebookFlashcards.h"

#include <QMutex>
#include <gtest/gtest.h>

namespace {

class NotebookFlashcardsTest : public modeltest::StoreTest
{
protected:
    static inline const QString kBook = QString(32, QLatin1Char('a'));

    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(FlashcardsProgress::kDefaultsKey);
        CallTrace::setSink([this](const QString &name, const QVariantMap &) {
            QMutexLocker lock(&m_mutex);
            calls << name;
        });
        insert(
            QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
        for (int i = 1; i <= 2; ++i)
            insert(QStringLiteral("BookNote"),
                { { "noteid", QStringLiteral("n%1").arg(i) }, { "topicid", "T1" }, { "bookmd5", kBook },
                    { "zindex", 0 }, { "notetitle", QStringLiteral("Note %1").arg(i) },
                    { "highlight_text", QStringLiteral("Answer %1").arg(i) }, { "startpage", 1 },
                    { "startpos", "10,10" },
                    { "highlight_date", QDateTime::fromSecsSinceEpoch(1'700'000'000 + i) } });
        workspace = std::make_shared<CvUIRidovezuzeController>();
        pane = std::make_shared<CvUIDetailViewController>();
        workspace->setDetailController(pane);
        workspace->fSearchViewController->setCurrTopic("T1");
        line()->setNotebookPane([] {
            return NoteLineViewController::NotebookChoice { {}, QStringLiteral("T1") };
        });
        workspace->view()->setFrame(QRectF(0, 0, 1000, 800));
        window->addSubview(workspace->sharedView());
        fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
            notif::kPopupEditNote, nullptr, [this](const fnd::Notification &n) {
                const auto note = n.userInfo().value("note").value<std::shared_ptr<CvBookNote>>();
                popups << (note ? note->noteid() : QStringLiteral("none"));
            });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        pane.reset();
        workspace.reset();
        CallTrace::setSink({});
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }
    NoteLineViewController *line() const { return pane->fNoteLineController.get(); }
    // Whether a label showing `text` is on screen in the window.
    bool shownLabel(const QString &text) const
    {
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
    // Presses the first button of every alert on screen.
    void closeAlerts()
    {
        std::function<ui::Button *(ui::View &)> button = [&](ui::View &view) -> ui::Button * {
            if (auto *b = dynamic_cast<ui::Button *>(&view); b && !view.isHidden())
                return b;
            for (const auto &child : view.subviews())
                if (ui::Button *found = button(*child))
                    return found;
            return nullptr;
        };
        while (ui::ModalOverlay::openCount() > 0) {
            const QList<ui::ViewPtr> layers = window->subviews();
            ui::Button *b = layers.isEmpty() ? nullptr : button(*layers.last());
            if (!b)
                break;
            b->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        }
    }
    void storeProgress(const QVariantMap &entries) { FlashcardsProgress::write(entries); }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
    std::shared_ptr<CvUIRidovezuzeController> workspace;
    std::shared_ptr<CvUIDetailViewController> pane;
    QStringList calls;
    QStringList popups;

private:
    QMutex m_mutex;
};

} // namespace

TEST_F(NotebookFlashcardsTest, TheChoiceBecomesFilterTokensAndTheReviewMode)
{
    struct Case
    {
        const char *why;
        void (NoteSearchViewController::*command)(ui::View *);
        QString field;
        QString filter;
        int reviewMode; // 0: no card listed, the review does not start
    };
    const Case cases[] = {
        { "study adds #QA#", &NoteSearchViewController::study, "", "#QA#", 2 },
        { "browsing adds no token", &NoteSearchViewController::review, "", "", 1 },
        { "repetition over an empty field", &NoteSearchViewController::repetition, "", "#OnlyDue# #QA#", 0 },
        { "repetition after a word", &NoteSearchViewController::repetition, "Note", "Note #OnlyDue# #QA#",
            0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        line()->setReviewMode(0);
        calls.clear();
        NoteSearchViewController &notebook = *workspace->fSearchViewController;
        notebook.setSearchText(c.field);
        // The pane's command reaches the workspace through the pane's host.
        (notebook.*c.command)(nullptr);
        // Without a card the pane lists its notes unfiltered again, the note line with it.
        EXPECT_EQ(line()->searchFilter(), c.reviewMode == 0 ? QString() : c.filter);
        EXPECT_EQ(line()->reviewMode(), c.reviewMode);
        // No card due: the field is cleared and the user told how a note becomes a card.
        EXPECT_EQ(shownLabel(QStringLiteral("AddTitleCardFirst")), c.reviewMode == 0);
        closeAlerts();
        EXPECT_EQ(workspace->fSearchViewController->searchText(), c.reviewMode == 0 ? QString() : c.filter);
        line()->setSearchFilter(QString());
    }
}

TEST_F(NotebookFlashcardsTest, TheEditorOpensAtTheCardWhereTheSameReviewStopped)
{
    struct Case
    {
        const char *why;
        QVariantMap progress;
        QString opened;
    };
    const QString study = FlashcardsProgress::key({ "T1" }, QStringLiteral("#QA#"));
    const QString topics = FlashcardsProgress::key({ "T1" }, std::nullopt);
    const Case cases[] = {
        { "the filter's own entry", { { study, "n2" }, { topics, "n1" } }, "n2" },
        { "else the notebooks' entry", { { topics, "n1" } }, "n1" },
        { "neither: the note line's choice", {}, "none" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        storeProgress(c.progress);
        popups.clear();
        line()->setReviewMode(0);
        workspace->fSearchViewController->setSearchText(QString());
        NotebookFlashcards::studyFlashCards(*workspace, true, false);
        EXPECT_TRUE(popups.isEmpty()) << "the editor opens a tenth of a second later";
        fnd::Clock::advance(100);
        EXPECT_EQ(popups, QStringList { c.opened });
        EXPECT_EQ(workspace->displayMode(), StudyDisplayMode::DocumentOnly) << "over the document alone";
        line()->setSearchFilter(QString());
    }
}

TEST_F(NotebookFlashcardsTest, FromTheLibraryTheNotebookOpensFirstAndDuringATourTheEditorAtOnce)
{
    QStringList posted;
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(&posted),
        notif::kOpenBookDigestView, nullptr, [&](const fnd::Notification &n) {
            posted << QStringLiteral("%1 noselect %2")
                          .arg(n.userInfo().value("noteid").toString(),
                              n.userInfo().value("noselect").toBool() ? "yes" : "no");
        });
    // The library is in front: the workspace's view is hidden.
    workspace->view()->setHidden(true);
    workspace->fSearchViewController->study(nullptr);
    ASSERT_EQ(posted.size(), 1) << "the first card's notebook opens before the card editor";
    EXPECT_TRUE(posted.first().endsWith("noselect yes")) << posted.first().toStdString();
    EXPECT_TRUE(popups.isEmpty());
    EXPECT_TRUE(line()->reviewFromHome());
    fnd::Clock::advance(100);
    EXPECT_EQ(popups.size(), 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(&posted));

    // A coach-mark tour plays: the card editor opens without the tenth of a second.
    workspace->view()->setHidden(false);
    line()->setReviewMode(0);
    workspace->fSearchViewController->setSearchText(QString());
    popups.clear();
    CvCoachTaskManager::sharedInstance().setPlaying(true);
    workspace->fSearchViewController->study(nullptr);
    CvCoachTaskManager::sharedInstance().setPlaying(false);
    EXPECT_EQ(popups.size(), 1) << "at once";
    EXPECT_FALSE(line()->reviewFromHome());
    EXPECT_EQ(workspace->displayMode(), StudyDisplayMode::DocumentOnly);
}

TEST_F(NotebookFlashcardsTest, ThePaneClearsItsCacheTwoSecondsAfterTheEditorIsAskedFor)
{
    // The notebook shows, then the review takes the document: the pane keeps its outline.
    workspace->setDisplayMode(StudyDisplayMode::NotebookOnly);
    ASSERT_NE(workspace->fSearchViewController->noteTableView(), nullptr);
    NotebookFlashcards::studyFlashCards(*workspace, true, false);
    fnd::Clock::advance(100);
    ASSERT_EQ(popups.size(), 1);
    ASSERT_NE(workspace->fSearchViewController->cacheView(), nullptr);
    fnd::Clock::advance(1999);
    EXPECT_NE(workspace->fSearchViewController->cacheView(), nullptr);
    fnd::Clock::advance(1);
    EXPECT_EQ(workspace->fSearchViewController->cacheView(), nullptr);

    // A pane that goes before takes its pending clearing with it (nothing runs on it after).
    line()->setReviewMode(0);
    workspace->fSearchViewController->setSearchText(QString());
    NotebookFlashcards::studyFlashCards(*workspace, true, false);
    fnd::Clock::advance(100);
    workspace->fSearchViewController = std::make_shared<NoteSearchViewController>();
    fnd::Clock::advance(5000);
    EXPECT_EQ(workspace->fSearchViewController->cacheView(), nullptr);
}

TEST_F(NotebookFlashcardsTest, AfterAReviewThePaneListsItsNotesASecondLaterAfterAnEditAtOnce)
{
    struct Case
    {
        const char *why;
        int delayMs;
    };
    const Case cases[] = { { "the end of a review", 1000 }, { "leaving a review to edit", 0 } };
    NoteSearchViewController &notebook = *workspace->fSearchViewController;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        notebook.setTopicList({ "T1", "T2" });
        notebook.setSearchText("#QA#");
        // The note line still lists the review's cards until the pane lists its notes again.
        line()->setSearchFilter("#QA#");
        ASSERT_TRUE(line()->noteEditHost()) << "the workspace hands its host to the pane's note line";
        line()->noteEditHost()->resetNotebookPane(c.delayMs);
        EXPECT_TRUE(notebook.topicList().isEmpty());
        EXPECT_TRUE(notebook.searchText().isEmpty());
        if (c.delayMs > 0) {
            fnd::Clock::advance(c.delayMs - 1);
            EXPECT_EQ(line()->searchFilter(), "#QA#");
            fnd::Clock::advance(1);
        }
        EXPECT_EQ(line()->searchFilter(), QString()) << "the pane's empty filter reached the note line";
    }
}

TEST_F(NotebookFlashcardsTest, InMarkModeTheCardsHashtagPaneIsDrawnOnTheBookPageColour)
{
    // The reader pane's hashtag editor, as the start-up gives it, before the pane joins the
    // workspace.
    pane->hashtagController = std::make_shared<CvUIHashtagViewController>();
    workspace->setDetailController(pane);
    line()->setMarkMode(1);
    NotebookFlashcards::studyFlashCards(*workspace, true, false);
    fnd::Clock::advance(100);
    ASSERT_EQ(popups.size(), 1);
    fnd::Clock::advance(300); // the pane is filled a fifth of a second after the card is laid out

    CvUIHashtagViewController &editor = *pane->hashtagController;
    ASSERT_TRUE(editor.isViewLoaded());
    const NoteEditView *card = nullptr;
    for (const ui::View *v = editor.view()->superview(); v && !card; v = v->superview())
        card = dynamic_cast<const NoteEditView *>(v);
    ASSERT_NE(card, nullptr) << "the editor is the card's hashtag pane";
    ASSERT_EQ(editor.noteList().size(), 1) << "tagging the shown card";
    const QColor page = toQColor(InterfaceTheme::defaultBookPageColor());
    ASSERT_NE(page, toQColor(InterfaceTheme::defaultBookShelfColor()));

    const QImage shot
        = ui::ViewRenderer(1).renderToImage(*editor.view()).convertToFormat(QImage::Format_RGB32);
    const QPoint below(shot.width() / 2, shot.height() - 10); // under the rows
    EXPECT_EQ(QColor(shot.pixel(below)).name(), page.name());

    // Taken out of the card, as a popover shows it elsewhere, it is on the shelf's colour again.
    editor.view()->removeFromSuperview();
    editor.viewWillAppear(false);
    const QImage apart
        = ui::ViewRenderer(1).renderToImage(*editor.view()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(apart.pixel(below)).name(), toQColor(InterfaceTheme::defaultBookShelfColor()).name());
    line()->setMarkMode(0);
}
