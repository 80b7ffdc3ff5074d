/*
 * Answers the panes' questions from public fields that a test may change at any time, and records
 * the actions they request as counters or list entries. The constructor makes the object the
 * current one, so code that asks StudyPaneQuestions::current() reaches it until it is destroyed or
 * another is installed.
 */
#pragma once
// What the panes ask the workspace alike, as tests need it. Installed for the life of the object.
#include "base/views/StudyPaneQuestions.h"

#include <QHash>
#include <QList>

namespace vltest {

class FakeStudyPaneQuestions : public StudyPaneQuestions
{
public:
    // The fields have their defaults before this body runs, so the object is ready to answer as
    // soon as it is installed.
    FakeStudyPaneQuestions() { StudyPaneQuestions::setCurrent(this); }
    ~FakeStudyPaneQuestions() override
    {
        // Clears the registration only if it is still ours, so a fake installed later stays in
        // place. The one before is not restored: after a nested fake ends, current() is null.
        if (StudyPaneQuestions::current() == this)
            StudyPaneQuestions::setCurrent(nullptr);
    }
    // Registration is by address, and a default copy would skip setCurrent().
    FakeStudyPaneQuestions(const FakeStudyPaneQuestions &) = delete;
    FakeStudyPaneQuestions &operator=(const FakeStudyPaneQuestions &) = delete;

    QString currTopicId() const override { return readerTopic; }
    QString md5real() const override { return readerBook; }
    bool syncmode() const override { return readerSyncMode; }
    QString authorOfEdit(const CvBookNote *) const override { return editAuthor; }
    QString currentUser() const override { return cloudUser; }
    // An id missing from userNames gives an empty string.
    QString userNameFromID(const QString &userId) const override { return userNames.value(userId); }
    QVariantMap userGroupMap() const override { return participants; }
    // The reader pane's notebook chooser is a stand-in: what it was asked to copy is kept.
    void selectTopicOnRect(const QRectF &rect, const QString &topicid, const QVariantList &notes) override
    {
        // Requests are kept in call order, and nothing is chosen or copied in response.
        chooser.append({ rect, topicid, notes });
    }
    void toggleBar() override { ++barToggles; }
    bool readerNoteMode() const override { return noteMode; }
    bool reviewMode() const override { return reviewing; }
    bool cardEditorOpen() const override { return cardEditor; }
    bool cardEditorCommenting() const override { return commenting; }
    void closeNoteEdit() override { ++noteEditCloses; }
    bool speaking() const override { return speechReading; }
    void dismissBookTips() override { ++workspaceTipDismissals; }
    ui::View *workspaceView() const override { return workspace; }

    QString readerTopic;
    QString readerBook;
    bool readerSyncMode = false;
    QString editAuthor;
    QString cloudUser;
    QHash<QString, QString> userNames;
    QVariantMap participants;
    struct Chooser
    {
        QRectF rect;
        QString topicid;
        QVariantList notes;
    };
    QList<Chooser> chooser;
    int barToggles = 0;
    bool noteMode = false;
    bool reviewing = false;
    bool cardEditor = false;
    bool commenting = false;
    int noteEditCloses = 0;
    bool speechReading = false;
    int workspaceTipDismissals = 0;
    // Not owned: the test keeps the view alive while it is set here.
    ui::View *workspace = nullptr;
};

} // namespace vltest
