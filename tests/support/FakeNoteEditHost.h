#pragma once
// What the card editor and the comment editors ask of the workspace, as tests need it: settable
// answers, and the workspace's own actions listed in `calls` by name. Out of the box it is a
// workspace without a notebook pane, a hashtag editor, a note service or an open PDF. Tests that
// need more (an author, a highlight maker, the replay's arguments) derive from it.
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/NoteEditHost.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>

namespace vltest {

class FakeNoteEditHost : public NoteEditHost
{
public:
    qreal studyNavigationBarHeight() const override { return navH; }
    QVariantMap userGroupMap() const override { return group; }
    qreal rootViewWidth() const override { return rootWidth; }
    bool readerForumMode() const override { return forum; }
    void showReaderBars() override { calls << "showReaderBars"; }
    void closeReaderEditors() override { calls << "closeReaderEditors"; }
    void refreshNotelineAsync() override { calls << "refreshNotelineAsync"; }
    void playActionList(const QVariantList &, double) override { calls << "playActionList"; }
    void pauseActionList() override { calls << "pauseActionList"; }
    void stopActionList() override { calls << "stopActionList"; }
    // No notebook pane: nothing is read aloud and nothing is reset.
    void notebookSpeech() override { }
    void resetNotebookPane(int) override { }
    // No hashtag editor and no note service.
    std::shared_ptr<ui::ViewController> prepareHashtagEditor(
        const QStringList &, const QList<std::shared_ptr<CvBookNote>> &, std::function<void()>) override
    {
        return nullptr;
    }
    std::shared_ptr<ui::ViewController> hashtagEditor() const override { return nullptr; }
    std::shared_ptr<ui::ViewController> noteServiceChooser() override { return nullptr; }
    QStringList notebookTopics() const override { return topics; }
    QString notebookCurrTopic() const override { return topics.value(0); }
    void goRootHome() override { calls << "goRootHome"; }
    // No reader with a PDF: no author, no picture highlight.
    QString authorOfEdit(const CvBookNote &) const override { return {}; }
    std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &, int) override { return nullptr; }
    bool readerShowsPdf() const override { return false; }
    std::weak_ptr<DrawingHost> activeReaderDrawing() const override { return {}; }
    // The text popover's editor: what `textEditors` makes (none by default).
    std::shared_ptr<CommentTextEditor> makeCommentTextEditor() override
    {
        return textEditors ? textEditors() : nullptr;
    }

    qreal navH = 0;
    QVariantMap group;
    qreal rootWidth = 1124;
    bool forum = false;
    QStringList topics;
    // The docked recorder's slot, as the workspace keeps it: the previous recorder is told
    // resignActive and its view removed; the new one's view goes into `workspace`.
    ui::View *workspaceView() const override { return workspace.get(); }
    AudioRecViewController2 *dockedRecorder() const override { return docked.get(); }
    void setDockedRecorder(std::shared_ptr<AudioRecViewController2> recorder) override;
    void startSketch() override { calls << "startSketch"; }
    void closeHighlightEdit() override { calls << "closeHighlightEdit"; }
    void doneDraw() override { calls << "doneDraw"; }

    QStringList calls;
    std::function<std::shared_ptr<CommentTextEditor>()> textEditors;
    std::shared_ptr<ui::View> workspace;
    std::shared_ptr<AudioRecViewController2> docked;
};

inline void FakeNoteEditHost::setDockedRecorder(std::shared_ptr<AudioRecViewController2> recorder)
{
    if (recorder == docked)
        return;
    if (const std::shared_ptr<AudioRecViewController2> old = std::exchange(docked, nullptr)) {
        old->resignActive();
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
    }
    docked = std::move(recorder);
    if (docked && workspace)
        workspace->addSubview(docked->sharedView());
}

// Hands `host` to the popover comment editor (and so its recorder) and the note audio player, as a
// workspace does; null takes it back. A note line is handed its host by the test itself.
inline void handNoteEditHost(NoteEditHost *host)
{
    NotePopoverEditor::shared().setNoteEditHost(host);
    CvAudioPlayer::sharedInstance().setNoteEditHost(host);
}

} // namespace vltest
