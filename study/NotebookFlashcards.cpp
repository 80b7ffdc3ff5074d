/*
 * Starting a review is a chain of steps: the filter text goes to the pane and the note line, the
 * line rebuilds its list, and an empty list ends the start there. With cards found, the library
 * case first asks for a notebook to be opened, then delayStartstudy runs, directly or from a
 * delayed call, and posts the request for the card editor. Nothing is kept here between calls: the
 * filter lives in the pane and the note line, the stopping point in FlashcardsProgress. The line
 * must have its filter before loadFlashcardsProgress runs, because the lookup key is made from it.
 */
#include "study/NotebookFlashcards.h"

#include "base/Localized.h"
#include "guides/CvCoachTaskManager.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/FlashcardsProgress.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

namespace {
constexpr int kStartDelayMs = 100;
// The pane's cache is cleared this long after the card editor was asked for.
constexpr int kClearCacheDelayMs = 2000;

// Null when the workspace has no detail controller or that controller has no note line, so callers
// test the result before use.
std::shared_ptr<NoteLineViewController> noteLineOf(const CvUIRidovezuzeController &workspace)
{
    return workspace.detailController() ? workspace.detailController()->fNoteLineController : nullptr;
}

// Appends a filter token, after one space when the field holds something.
QString withToken(const QString &text, const char *token)
{
    // With both choices on, an empty field becomes "#OnlyDue# #QA#" and a field holding "cell"
    // becomes "cell #OnlyDue# #QA#".
    return text.isEmpty() ? QString::fromLatin1(token) : text + QLatin1Char(' ') + QLatin1String(token);
}
} // namespace

void NotebookFlashcards::studyFlashCards(CvUIRidovezuzeController &workspace, bool study, bool onlyDue)
{
    const std::shared_ptr<NoteSearchViewController> pane = workspace.fSearchViewController;
    const std::shared_ptr<NoteLineViewController> line = noteLineOf(workspace);
    if (!pane || !line)
        return;
    QString text = pane->searchText();
    if (onlyDue)
        text = withToken(text, "#OnlyDue#");
    if (study)
        text = withToken(text, "#QA#");
    pane->setSearchText(text);

    // Filter and mode go in before checkNoteInfoLst, so that the list tested next belongs to this
    // review and not to the previous one.
    line->setSearchFilter(text);
    line->setReviewMode(study ? 2 : 1);
    line->checkNoteInfoLst();
    // A null list counts as an empty one.
    if (!line->noteInfoLst() || line->noteInfoLst()->isEmpty()) {
        line->setReviewMode(0);
        pane->setSearchText(QString());
        pane->loadNotes();
        auto alert = ui::AlertController::alertControllerWithTitle(
            localized("AddTitleCardFirstTitle"), localized("AddTitleCardFirst"));
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
        // Without a loaded view in a window the alert is skipped, but the mode and the field have
        // been reset all the same.
        if (ui::Window *window = workspace.isViewLoaded() ? workspace.view()->window() : nullptr)
            alert->showInWindow(window);
        return;
    }
    // The list is neither null nor empty from here on, which cards.first() below relies on; an
    // entry may still be null.
    const NoteInfoList &cards = *line->noteInfoLst();
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The pane's address is both the sender of the notifications and the owner key of the delayed
    // start.
    const void *self = pane.get();
    SpeechManager &speech = SpeechManager::sharedInstance();
    // Speech that is already running is switched to the listed cards; silent speech is not
    // started.
    if (speech.speaking()) {
        SpeechManager::NoteList notes;
        for (const auto &entry : cards) {
            if (entry && entry->note)
                notes << entry->note;
        }
        speech.startSpeechNotes(notes);
        QVariantMap info;
        CvModelTool *tool = CvModelTool::sharedInstance();
        if (const auto note = tool ? tool->getNoteFromId(loadFlashcardsProgress(workspace)) : nullptr)
            info.insert(QStringLiteral("note"), QVariant::fromValue(note));
        center.post(notif::kChangeSpeechNote, self, info);
    }

    // Cleared first, since an earlier start from the library may have left it set.
    line->setReviewFromHome(false);
    if (!workspace.isViewLoaded() || workspace.view()->isHidden()) {
        // Started from the library: the workspace opens the first card's notebook first.
        line->setReviewFromHome(true);
        const std::shared_ptr<CvBookNote> first = cards.first() ? cards.first()->note : nullptr;
        center.post(notif::kOpenBookDigestView, self,
            { { QStringLiteral("noteid"), first ? first->noteid() : QString() },
                { QStringLiteral("topicid"), first ? first->topicid() : QString() },
                { QStringLiteral("noselect"), true } });
    }
    // A coach-mark tour waits for the card editor: it opens at once.
    if (CvCoachTaskManager::sharedInstance().isPlaying()) {
        delayStartstudy(workspace, text);
        return;
    }
    // The pane owns the delayed start: it is cancelled when the pane goes.
    fnd::DelayedCalls::perform(self, "delayStartstudy:", text, kStartDelayMs,
        [&workspace, text] { delayStartstudy(workspace, text); });
}

void NotebookFlashcards::delayStartstudy(CvUIRidovezuzeController &workspace, const QString &text)
{
    // Fetched anew, because the pane may have changed during the delay.
    const std::shared_ptr<NoteSearchViewController> pane = workspace.fSearchViewController;
    if (!pane)
        return;
    pane->setSearchText(text);
    workspace.setDisplayMode(StudyDisplayMode::DocumentOnly);
    // The pane owns the call: it is cancelled when the pane goes.
    NoteSearchViewController *notebook = pane.get();
    // The raw pointer is deliberate: a shared one in the closure would keep the pane alive until
    // the call.
    fnd::DelayedCalls::perform(static_cast<const void *>(notebook), "clearCache", {}, kClearCacheDelayMs,
        [notebook] { notebook->clearCache(); });
    QVariantMap info;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString noteid = loadFlashcardsProgress(workspace);
    // The condition groups as (tool && id not empty) ? lookup : null. Without a note the request
    // is still posted, with an empty map.
    if (const auto note = tool && !noteid.isEmpty() ? tool->getNoteFromId(noteid) : nullptr)
        info.insert(QStringLiteral("note"), QVariant::fromValue(note));
    fnd::NotificationCenter::defaultCenter().post(
        notif::kPopupEditNote, static_cast<const void *>(pane.get()), info);
}

QString NotebookFlashcards::loadFlashcardsProgress(const CvUIRidovezuzeController &workspace)
{
    const QVariantMap map = FlashcardsProgress::read();
    const QStringList topics
        = workspace.fSearchViewController ? workspace.fSearchViewController->reviewTopics() : QStringList();
    QString key = FlashcardsProgress::key(topics, std::nullopt);
    const std::shared_ptr<NoteLineViewController> line = noteLineOf(workspace);
    const QString filter = line ? line->searchFilter() : QString();
    if (!filter.isEmpty()) {
        // Progress under the filter wins only if its stored id is not empty. For filter "#QA#"
        // with nothing stored, the key of the notebooks alone stays in use.
        const QString filtered = FlashcardsProgress::key(topics, filter);
        if (!map.value(filtered).toString().isEmpty())
            key = filtered;
    }
    return map.value(key).toString();
}
