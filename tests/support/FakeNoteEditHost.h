#pragma once
// What the card editor and the comment editors ask of the workspace, as tests need it: settable
// answers, and the workspace's own actions listed in `calls` by name. Tests that need more (an
// author, a highlight maker, the replay's arguments) derive from it.
#include "notes/comments/NoteEditHost.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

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
    QStringList calls;
    std::function<std::shared_ptr<CommentTextEditor>()> textEditors;
};

} // namespace vltest
