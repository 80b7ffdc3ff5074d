#pragma once
// The notebook pane in a workspace view of a chosen width, over a store with notebook T1 and a
// few notes; the workspace's display mode, its answers to the pane (host), what it answers the
// panes alike (shared) and the coaching counters are the test's. Time is
// manual, so the pane's delayed steps run only when the test steps the clock.
#include "model/ModelTestSupport.h"

#include "base/views/FUISegmentedControl.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "notebook/NoteSearchViewController.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNotebookPaneHost.h"
#include "support/FakeStudyPaneQuestions.h"
#include "support/FakeStudyWorkspace.h"

#include <QCoreApplication>
#include <QTimeZone>

namespace notebooktest {

inline const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 0), QTimeZone::utc());

class NotebookPaneTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(kNow);
        StoreTest::SetUp();
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(NoteSearchViewController::kNoteViewModeKey);
        defaults.removeObjectForKey(NoteSearchViewController::kNoteViewMixModeKey);
        insert(
            QStringLiteral("Topic"), { { "topicid", "T1" }, { "title", "Trees" }, { "mindlinks", "n1|n2" } });
        note("n1", "Oak");
        note("n2", "Elm");
    }
    void TearDown() override
    {
        pane.reset();
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }

    std::shared_ptr<CvBookNote> note(const QString &id, const QString &title, const QVariantMap &more = {})
    {
        QVariantMap values { { "noteid", id }, { "topicid", "T1" }, { "notetitle", title }, { "zindex", 0 },
            { "note_date", kNow }, { "highlight_date", kNow } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }

    // The pane on notebook T1 in a workspace `width` points wide (the pane fills it).
    NoteSearchViewController &open(qreal width)
    {
        pane = std::make_shared<NoteSearchViewController>();
        pane->setHost(&host);
        pane->setCurrTopic(QStringLiteral("T1"));
        workspace = std::make_shared<ui::View>(QRectF(0, 0, width, 800));
        pane->view()->setFrame(workspace->bounds());
        workspace->addSubview(pane->sharedView());
        pane->beginAppearanceTransition(true, false);
        pane->endAppearanceTransition();
        return *pane;
    }
    void resize(qreal width)
    {
        workspace->setFrame(QRectF(0, 0, width, 800));
        pane->view()->setFrame(workspace->bounds());
        pane->viewWillLayoutSubviews();
    }
    void advance(int ms) { fnd::Clock::advance(ms); }
    // A weak reference: a released view may be freed and its address reused by the next one.
    static std::weak_ptr<ui::View> weak(ui::View *view)
    {
        return view ? view->sharedFromThis() : std::weak_ptr<ui::View>();
    }
    static bool inTree(const std::weak_ptr<ui::View> &view)
    {
        const auto v = view.lock();
        return v && v->superview();
    }

    vltest::FakeStudyWorkspace study { StudyDisplayMode::NotebookOnly };
    vltest::FakeCoachingCounters coach;
    vltest::FakeNotebookPaneHost host;
    vltest::FakeStudyPaneQuestions shared; // what the panes ask the workspace alike
    std::shared_ptr<ui::View> workspace;
    std::shared_ptr<NoteSearchViewController> pane;
};

} // namespace notebooktest
