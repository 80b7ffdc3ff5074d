#pragma once
// A small store for the comment editor's tests: notebook "T1" and note "N1" (with the comment
// items a test gives it), the shared editor pointed at the note, a reader host with an author and
// a picture-highlight maker, a pane that hears the saved items, the manual clock, the coaching
// counters, the refresh notifications counted, and the note's stored comment list as sqlite3
// reads it from the file.
#include "model/ModelTestSupport.h"

#include "base/NoteEditTarget.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Record.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditHost.h"

#include <QProcess>
#include <QTimeZone>

namespace commenttest {

// The active reader as the editor asks it: the author of new items, and a PDF on which a
// picture highlight can be made (the rectangle and page it was asked for are kept on the note).
class ReaderHost : public vltest::FakeNoteEditHost
{
public:
    ReaderHost() { rootWidth = 0; }
    QString authorOfEdit(const CvBookNote &) const override { return author; }
    bool readerShowsPdf() const override { return pdf; }
    std::weak_ptr<DrawingHost> activeReaderDrawing() const override { return readerDrawing; }
    std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &rect, int pageNo) override
    {
        if (!makeHighlight)
            return nullptr;
        auto note = makeHighlight();
        highlightRect = rect;
        highlightPage = pageNo;
        return note;
    }

    QString author;
    bool pdf = true;
    std::function<std::shared_ptr<CvBookNote>()> makeHighlight;
    QRectF highlightRect;
    int highlightPage = 0;
    std::weak_ptr<DrawingHost> readerDrawing;
};

// A pane that asked for the edit (a stand-in of the digest view): what it was told.
class Pane : public NoteEditTarget
{
public:
    void editOver() override { heard << QStringLiteral("editOver"); }
    void setCurrentNoteText(const QString &text, const QString &, const QString &noteId, int index) override
    {
        heard << QStringLiteral("text %1 %2 %3").arg(text, noteId).arg(index);
    }
    void setCurrentNoteImage(const QString &hash, const QString &noteId, int index) override
    {
        heard << QStringLiteral("image %1 %2 %3").arg(hash, noteId).arg(index);
    }
    void setCurrentNoteAudio(const QString &hash, const QString &noteId, int index) override
    {
        heard << QStringLiteral("audio %1 %2 %3").arg(hash, noteId).arg(index);
    }
    QStringList heard;
};

class CommentEditTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime(QDate(2026, 2, 3), QTime(9, 0), QTimeZone::utc()));
        topic = store::recordCast<CvTopic>(insert("Topic", { { "topicid", "T1" }, { "title", "Notebook" } }));
        note = makeNote("N1");
        ASSERT_TRUE(EditCommit::save().isStored());
        vltest::handNoteEditHost(&host);
        pane = std::make_shared<Pane>();
        editor().setNote(note);
        editor().setCurrentNoteLinkIndex(-1);
        editor().setTarget(pane);
        editor().setView(nullptr);
        auto &center = fnd::NotificationCenter::defaultCenter();
        for (const QString &name :
            { notif::kRefreshAfterDBChange, notif::kCreateSubNote, notif::kUpdateHashtags })
            observers << center.addHandler(name, nullptr, [this, name](const fnd::Notification &n) {
                posted << (name == notif::kCreateSubNote ? name + " " + n.value("type").toString() : name);
            });
        ASSERT_FALSE(CvUndoManager::sharedInstance()->canUndo()) << "a fresh store has no steps";
    }
    void TearDown() override
    {
        for (auto id : observers)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        fnd::DelayedCalls::cancelAll(&editor());
        editor().setNote(nullptr);
        editor().setTarget({});
        vltest::handNoteEditHost(nullptr);
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }

    static NotePopoverEditor &editor() { return NotePopoverEditor::shared(); }

    std::shared_ptr<CvBookNote> makeNote(const QString &id, const QVariantList &items = {})
    {
        auto made = store::recordCast<CvBookNote>(insert("BookNote",
            { { "noteid", id }, { "topicid", "T1" }, { "bookmd5", "0123456789abcdef0123456789abcdef" } }));
        if (!items.isEmpty())
            made->setNotesAndUpdateMediaList(items);
        return made;
    }
    void setItems(const QVariantList &items)
    {
        note->setNotesAndUpdateMediaList(items);
        ASSERT_TRUE(EditCommit::save().isStored());
    }

    // One value as the sqlite3 program reads it from the store file.
    QString sql(const QString &query) const
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), { m_services->storePath(), query });
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString storedNotes(const QString &noteId = QStringLiteral("N1")) const
    {
        return sql(QStringLiteral("SELECT hex(notes) FROM e_BookNote WHERE noteid = '%1'").arg(noteId));
    }
    int mediaCount() const { return sql(QStringLiteral("SELECT count(*) FROM e_Media")).toInt(); }
    QVariantMap item(int index) const { return note->notes().value(index).toMap(); }

    ReaderHost host;
    std::shared_ptr<Pane> pane;
    vltest::FakeCoachingCounters coaching;
    std::shared_ptr<CvTopic> topic;
    std::shared_ptr<CvBookNote> note;
    QStringList posted;
    QList<fnd::NotificationCenter::ObserverId> observers;
};

// The same store with a 1200 x 800 key window whose root view the editor's popovers and sheets
// open over, on the manual animation clock.
class CommentWindowTest : public CommentEditTest
{
protected:
    void SetUp() override
    {
        CommentEditTest::SetUp();
        ui::AnimationClock::shared().setManual(true);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        root->view()->setFrame(window->bounds());
        ui::Application::shared().setKeyWindow(window.get());
    }
    void TearDown() override
    {
        NotePopoverEditor::dismiss();
        ui::Application::shared().setKeyWindow(nullptr);
        ui::AnimationClock::shared().setManual(false);
        CommentEditTest::TearDown();
    }
    // A click at a window point a second from now; the animations it starts run a second on.
    void tap(const QPointF &p)
    {
        const double t = ui::AnimationClock::shared().now() + 1;
        ui::AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 1);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

} // namespace commenttest
