#include "study/StudySpeechBar.h"

#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

namespace {
// The note line's review mode while questions and answers are studied (1 is browsing).
constexpr int kStudyingReviewMode = 2;
// The newest bar answers the speech manager (tests make several workspaces).
StudySpeechBar *s_current = nullptr;
} // namespace

StudySpeechBar::StudySpeechBar(CvUIRidovezuzeController &workspace)
    : m_workspace(workspace)
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    SpeechManager &speech = SpeechManager::sharedInstance();
    center.addObserver(
        self, notif::kSpeechStarted, &speech, [this](const fnd::Notification &) { m_visible = true; });
    center.addObserver(
        self, notif::kSpeechStopped, &speech, [this](const fnd::Notification &) { m_visible = false; });
    s_current = this;
    speech.setStudyReviewProbe([] { return s_current && s_current->inStudyReview(); });
}

StudySpeechBar::~StudySpeechBar()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    if (s_current == this)
        s_current = nullptr;
}

bool StudySpeechBar::inStudyReview() const
{
    const auto pane = m_workspace.detailController();
    const auto noteLine = pane ? pane->fNoteLineController : nullptr;
    return noteLine && noteLine->reviewMode() == kStudyingReviewMode && noteLine->noteEditView();
}
