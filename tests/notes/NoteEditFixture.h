#pragma once
// The card editor over the note line's reader pane (NoteLineFixture's tree, in a window so the
// pages scroll), a workspace that answers what the editor asks of it, notes of one notebook in the
// test's store, and the clocks under the test's hand.
//
// Geometry: the tree (the reader pane's view) is 1124 x 1000 points; the column's root lies at x
// 800 and its pane is 300 points wide.
#include "NoteLineFixture.h"

#include "model/CvBookNote.h"
#include "notes/NoteEditView.h"
#include "outline/DigestView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Window.h"
#include "support/FakeNoteEditHost.h"
#include "support/FakeStudyWorkspace.h"

#include <QTimeZone>

#include <climits>

namespace vltest {

class NoteEditTest : public NoteLineTest
{
protected:
    static inline const QString kBook = QString(32, QLatin1Char('a'));

    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(0);
        fnd::PreferredLanguages::override(QStringList { "en-US" });
        NoteLineTest::SetUp();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1124, kHeight));
        window->addSubview(tree);
        useEditHost(&editHost);
        line->setNotebookPane([this] { return NoteLineViewController::NotebookChoice { {}, topicId }; });
        line->view();
    }
    void TearDown() override
    {
        useEditHost(nullptr);
        settle();
        NoteLineTest::TearDown();
        window.reset();
        fnd::PreferredLanguages::override(std::nullopt);
        fnd::Clock::setSystem();
    }

    // Hands `host` to the note line (and so its card editors), the popover comment editor and the
    // note audio player, as the workspace does; null takes it back.
    void useEditHost(NoteEditHost *host)
    {
        line->setNoteEditHost(host);
        vltest::handNoteEditHost(host);
    }

    // A note of notebook T1 (listed unless hidden or merged).
    std::shared_ptr<CvBookNote> storeNote(
        const QString &id, const QString &title, const QVariantMap &more = {})
    {
        QVariantMap values { { "noteid", id }, { "topicid", "T1" }, { "bookmd5", kBook }, { "zindex", 0 },
            { "notetitle", title }, { "startpage", 1 }, { "startpos", "10,10" },
            { "highlight_date", QDateTime::fromSecsSinceEpoch(1'700'000'000 + int(ids++)) } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }
    void makeNotebook(int count)
    {
        insert(
            QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
        for (int i = 1; i <= count; ++i)
            storeNote(QStringLiteral("n%1").arg(i), QStringLiteral("note %1").arg(i));
    }
    // A list of notes made for the test, not stored through a listing.
    NoteInfoList listOf(int count, const QString &prefix = QStringLiteral("p"))
    {
        NoteInfoList list;
        for (int i = 0; i < count; ++i) {
            auto entry = std::make_shared<NoteInfo>();
            entry->note = note(prefix + QString::number(i));
            list << entry;
        }
        return list;
    }
    static void post(const QString &name, const QVariantMap &info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // Lets running view animations end.
    void settle()
    {
        ui::AnimationClock &clock = ui::AnimationClock::shared();
        clock.advanceTo(clock.now() + 10);
    }
    // A click at a window point.
    void click(const QPointF &at)
    {
        const double t = ui::AnimationClock::shared().now();
        const int id = window->beginTouch(at, t);
        window->endTouch(id, at, t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 0.5);
    }

    std::shared_ptr<ui::Window> window;
    FakeNoteEditHost editHost;
    FakeStudyWorkspace workspace { StudyDisplayMode::SideBySide };
    QString topicId = QStringLiteral("T1");
    qint64 ids = 0;
};

} // namespace vltest
