#pragma once
// What the card editor and the comment editors ask of the workspace, as tests need it: settable
// answers, and the workspace's own actions listed in `calls` by name. Tests that need more (an
// author, a highlight maker, the replay's arguments) derive from it.
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/NoteEditHost.h"
#include "platform/uikit/View.h"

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
    QStringList notebookTopics() const override { return topics; }
    QString notebookCurrTopic() const override { return topics.value(0); }
    void goRootHome() override { calls << "goRootHome"; }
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

} // namespace vltest
