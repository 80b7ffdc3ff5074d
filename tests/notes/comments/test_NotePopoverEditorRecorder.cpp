// The comment editor's voice recorder on the fake recorder and the manual clock: a new recording
// starts by itself in a 300 x 84 popover over a cover, with its level meter and buttons; stop or
// a click outside saves one "AudioNote" and closes; a failed start saves nothing; opening an
// existing recording loads it for playing (from the start each time) and closing it changes
// nothing; a text request saves the recording first;
// the second button docks the recorder into the workspace, where it pauses and resumes and saves
// a new item (with its sorted sketch) when it is let go; the time line leaves out the pauses.
#include "tests/notes/comments/CommentEditFixture.h"

#include "base/MD5Additions.h"
#include "base/views/CvUIGradientView.h"
#include "base/views/CvUIPopoverController.h"
#include "notes/comments/AudioRecViewController2.h"
#include "platform/media/FakeAudioPlayback.h"
#include "platform/media/FakeAudioRecorder.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/LevelMeter.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/FakeCommentTextEditor.h"
#include "support/WavBytes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using commenttest::CommentWindowTest;

namespace {

// Replaces the recorder and the player by fakes that run on the manual clock, so the time a test
// lets pass decides the recorded bytes: 1500 ms give "fake recording 1500". The helpers open a new
// recording, find a button on screen and list the saved recordings.
class RecorderTest : public CommentWindowTest
{
protected:
    void SetUp() override
    {
        CommentWindowTest::SetUp();
        // The factory is static and captures this fixture, so it stays in force for later
        // recorders until TearDown sets an empty one.
        AudioRecViewController2::setRecorderFactory([this] {
            auto made = std::make_unique<media::FakeAudioRecorder>();
            // Read when the recorder is made, so a test that wants a failing start must set
            // failRecord before openNew().
            made->failRecord = failRecord;
            fake = made.get();
            return made;
        });
        // The fake player has no sound device to ask, so it gets the length of a recording by
        // measuring the bytes.
        AudioRecViewController2::setPlaybackFactory([] {
            return std::make_unique<media::FakeAudioPlayback>(
                [](const QByteArray &bytes) { return vltest::wavDurationMs(bytes); });
        });
    }
    void TearDown() override
    {
        // The docked recorder is dropped and the popover dismissed while the fake factories are
        // still set and the window still exists; the base class comes last.
        host.docked.reset();
        NotePopoverEditor::dismiss();
        AudioRecViewController2::setRecorderFactory({});
        AudioRecViewController2::setPlaybackFactory({});
        CommentWindowTest::TearDown();
    }
    // Time passes for the recorder and the delayed calls.
    void wait(int ms) { fnd::Clock::advance(ms); }
    // Asks for a new recording at index -1 and lets the two delays pass in turn, first the
    // editor's and then the recorder's. Recording has just begun when it returns, so a later
    // wait(1500) is the whole length of the recording.
    void openNew()
    {
        NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), -1);
        wait(NotePopoverEditor::kNewRecordingDelayMs);
        wait(AudioRecViewController2::kStartDelayMs);
    }
    // Where a button shows, in window points.
    QPointF center(ui::BarButtonItem *item) const
    {
        // Lays the views out first, since a toolbar button has its final place only after layout
        // and a tap at an old one would miss.
        window->layoutTree();
        ui::View *view = item->view();
        return view->convertRectTo(view->bounds(), root->view()).center();
    }
    // Lists the hashes in item order and skips other kinds, so comparing with a one-element list
    // checks both what was saved and that it was saved once.
    QStringList audioItems() const
    {
        QStringList hashes;
        for (const QVariant &v : note->notes())
            if (v.toMap().value("type") == "AudioNote")
                hashes << v.toMap().value("audio").toString();
        return hashes;
    }

    media::FakeAudioRecorder *fake = nullptr;
    bool failRecord = false;
};

} // namespace

TEST_F(RecorderTest, ANewRecordingStartsByItselfInASmallPopoverOverACover)
{
    // An open PDF is what brings the sketch button into the toolbar; the next test shows the bar
    // without one.
    host.pdf = true;
    openNew();
    AudioRecViewController2 *recorder = editor().recorder();
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(editor().popover() && editor().popover()->isPopoverVisible());
    EXPECT_TRUE(NotePopoverEditor::editing());
    EXPECT_EQ(editor().popover()->popoverContentSize(), QSizeF(300, 84));
    EXPECT_TRUE(recorder->recording());
    ASSERT_TRUE(editor().gradientView());
    // The cover spans the whole root view, not just the area around the popover.
    EXPECT_EQ(editor().gradientView()->frame(), root->view()->bounds());
    EXPECT_DOUBLE_EQ(editor().gradientView()->alpha(), 0.4);
    EXPECT_TRUE(recorder->levelMeter()->isConnected()) << "the meter reads the input while recording";
    // The count is of toolbar items, not of buttons: 5 with the three buttons, and 3 in the next
    // test with two.
    EXPECT_EQ(recorder->toolBar()->items().size(), 5) << "stop, dock and sketch with a PDF open";
}

TEST_F(RecorderTest, TheSketchButtonNeedsAPdf)
{
    host.pdf = false;
    openNew();
    ASSERT_TRUE(editor().recorder());
    const auto items = editor().recorder()->toolBar()->items();
    // Compares pointers, so the sketch button is found wherever it might stand in the bar.
    for (const ui::BarButtonItemPtr &item : items)
        EXPECT_NE(item.get(), editor().recorder()->sketchButton());
    EXPECT_EQ(items.size(), 3);
}

TEST_F(RecorderTest, StopOrAClickOutsideSavesOneAudioNoteAndCloses)
{
    // Both ways of ending a recording must give the same result, so they share one set of checks.
    for (const bool outside : { false, true }) {
        SCOPED_TRACE(outside ? "a click outside" : "the stop button");
        setItems({});
        openNew();
        wait(1500);
        ASSERT_TRUE(editor().recorder());
        // Remembered now, because closing takes the recorder away and the path could not be asked
        // for afterwards.
        const QString path = editor().recorder()->recordFilePath();
        // The point (1100, 700) lies well away from the popover, which is anchored near (500,
        // 300).
        if (outside)
            tap(QPointF(1100, 700));
        else
            tap(center(editor().recorder()->stopButton()));
        // Both stopping and closing could save, so a single hash here means that the two together
        // stored the recording once.
        EXPECT_EQ(audioItems(), QStringList { DataMD5Hex("fake recording 1500") }) << "saved once";
        EXPECT_EQ(tool()->getMediaFromHash(audioItems().value(0)), "fake recording 1500");
        EXPECT_TRUE(item(0).value("compressed").toBool());
        EXPECT_FALSE(NotePopoverEditor::editing());
        EXPECT_FALSE(editor().gradientView()) << "the cover goes with the popover";
        // The file is looked for after the closing animation has run out and pending events were
        // handled, as the recorder may live until then.
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(path)) << "the recorder's own file goes with it";
    }
}

TEST_F(RecorderTest, AFailedStartSavesNothing)
{
    // Set before openNew(), because the factory copies the flag into the recorder as it makes it.
    failRecord = true;
    openNew();
    ASSERT_TRUE(editor().recorder());
    EXPECT_FALSE(editor().recorder()->recording());
    // Closing is the moment at which a recording would be saved. With no data recorded, it must
    // leave the note and the undo stack alone.
    NotePopoverEditor::dismiss();
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

TEST_F(RecorderTest, AnExistingRecordingOpensLoadedAndClosingChangesNothing)
{
    // Has the form the fake recorder itself would produce, but a length that this test never
    // records, so a new recording could not be mistaken for it.
    const QByteArray old("fake recording 900");
    tool()->setMedia(old, DataMD5Hex(old));
    setItems(
        { QVariantMap { { "type", "AudioNote" }, { "audio", DataMD5Hex(old) }, { "compressed", true } } });
    NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), 0);
    // Lets delayed calls run before the state is checked, so a recording that started late would
    // show.
    wait(1000);
    ASSERT_TRUE(editor().recorder());
    EXPECT_FALSE(editor().recorder()->recording()) << "an existing recording does not record";
    NotePopoverEditor::dismiss();
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo()) << "nothing changed";
    EXPECT_EQ(audioItems(), QStringList { DataMD5Hex(old) });
}

TEST_F(RecorderTest, AnExistingRecordingIsReloadedForPlayingFromTheStart)
{
    // Real WAV bytes of 900 ms this time, because the fake player measures them to know when to
    // stop.
    const QByteArray old = vltest::wavBytes(900);
    tool()->setMedia(old, DataMD5Hex(old));
    setItems(
        { QVariantMap { { "type", "AudioNote" }, { "audio", DataMD5Hex(old) }, { "compressed", false } } });
    NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), 0);
    wait(1000);
    AudioRecViewController2 *recorder = editor().recorder();
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->recording());
    // A player exists right after opening and is stopped: the recording is loaded but does not
    // play by itself.
    media::AudioPlayback *player = recorder->player();
    ASSERT_TRUE(player) << "the recording is loaded from the record file";
    EXPECT_EQ(player->format(), media::AudioFormat::Kind::Wav);
    EXPECT_EQ(player->state(), media::AudioPlayback::State::Stopped);

    // Two rounds on the same player. The position of 400 after 400 ms in the second one shows that
    // play() began at the start again and not at the end of the first round.
    for (const char *round : { "played once", "and again from the start" }) {
        SCOPED_TRACE(round);
        player->play();
        wait(400);
        EXPECT_EQ(player->positionMs(), 400);
        // 400 + 600 = 1000 ms is past the 900 ms of the recording, so it has ended by itself.
        wait(600);
        EXPECT_EQ(player->state(), media::AudioPlayback::State::Stopped) << "it ended";
        EXPECT_FALSE(recorder->levelMeter()->isConnected());
    }
    NotePopoverEditor::dismiss();
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo()) << "nothing changed";
    EXPECT_EQ(audioItems(), QStringList { DataMD5Hex(old) });
}

TEST_F(RecorderTest, AReloadedFileThatIsNoSoundLeavesNoPlayerAndChangesNothing)
{
    // These bytes cannot be loaded as sound. The recorder still opens, but without a player, and
    // closing it must keep the item with its old hash.
    const QByteArray old("not a sound at all");
    tool()->setMedia(old, DataMD5Hex(old));
    setItems(
        { QVariantMap { { "type", "AudioNote" }, { "audio", DataMD5Hex(old) }, { "compressed", true } } });
    NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), 0);
    wait(1000);
    ASSERT_TRUE(editor().recorder());
    EXPECT_FALSE(editor().recorder()->player());
    NotePopoverEditor::dismiss();
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
    EXPECT_EQ(audioItems(), QStringList { DataMD5Hex(old) });
}

TEST_F(RecorderTest, AWrongKindOpensNothing)
{
    setItems({ QVariantMap { { "type", "TextNote" }, { "text", "words" } } });
    NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), 0);
    // No time needs to pass here: the item at index 0 is no recording, so the request ends before
    // a recorder is made.
    EXPECT_FALSE(editor().recorder());
    EXPECT_FALSE(NotePopoverEditor::editing());
}

TEST_F(RecorderTest, ATextRequestWhileRecordingSavesTheRecordingFirst)
{
    vltest::FakeCommentTextEditor embedded;
    openNew();
    wait(700);
    // Names an embedded editor that takes text requests in place of a popover. It is a local
    // object, so it is unset again right after the request.
    NotePopoverEditor::setTextEditController(&embedded);
    // There is one editor for all kinds, so it has to finish the running recording before it turns
    // to the text. Otherwise the 700 ms recorded so far would be lost.
    NotePopoverEditor::noteHighlight(note, nullptr, {}, QRectF(), -1);
    NotePopoverEditor::setTextEditController(nullptr);
    EXPECT_EQ(audioItems(), QStringList { DataMD5Hex("fake recording 700") });
    EXPECT_FALSE(editor().popover()) << "the embedded editor shows no popover";
    EXPECT_FALSE(editor().gradientView()) << "and no cover";
    // The embedded editor hands its text over by this notice. The recording took index 0, so the
    // text must land at index 1 and not on top of it.
    fnd::NotificationCenter::defaultCenter().post(notif::kSaveTextNote, nullptr, { { "text", "typed" } });
    ASSERT_EQ(note->notes().size(), 2);
    EXPECT_EQ(item(1).value("text"), "typed") << "the text edit saves into its own new item";
}

TEST_F(RecorderTest, AStraySaveTextNoteWritesNothing)
{
    // The same notice as in the test before, but with no text edit open to receive it.
    fnd::NotificationCenter::defaultCenter().post(notif::kSaveTextNote, nullptr, { { "text", "stray" } });
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

TEST_F(RecorderTest, TheSecondButtonDocksTheRecorderWhichRecordsOnPausesAndSavesOnStop)
{
    // The view that the docked recorder is placed in. It has the root view's bounds and is added
    // to it, so it shares the root's coordinates.
    host.workspace = std::make_shared<ui::View>(root->view()->bounds());
    root->view()->addSubview(host.workspace);
    QList<QVariantMap> shown;
    // Collects the details of each request to show a note, to be checked after the save.
    observers << fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kOpenBookDigestView, nullptr, [&shown](const fnd::Notification &n) { shown << n.userInfo(); });
    openNew();
    wait(1000);
    // Holds a share of the recorder, so that it can still be examined after the popover and later
    // the dock have let it go.
    std::shared_ptr<AudioRecViewController2> recorder
        = std::static_pointer_cast<AudioRecViewController2>(editor().recorder()->shared_from_this());
    // Measured before the tap, in the workspace's coordinates, because the popover's layout is
    // gone once the recorder has moved.
    const QRectF inPopover
        = recorder->view()->convertRectTo(recorder->view()->bounds(), host.workspace.get());
    // The second button has two jobs: in the popover it docks the recorder, and once docked it
    // pauses and resumes.
    tap(center(recorder->secondButton()));
    wait(AudioRecViewController2::kDockStepMs);
    EXPECT_FALSE(editor().popover()) << "the popover closed";
    EXPECT_FALSE(editor().gradientView());
    // Closing a popover normally saves. Here the recorder has moved on and is still running, so a
    // save now would store half a recording.
    EXPECT_TRUE(note->notes().isEmpty()) << "closing the popover saved nothing";
    ASSERT_EQ(host.docked, recorder);
    EXPECT_EQ(recorder->view()->superview(), host.workspace.get());
    EXPECT_EQ(recorder->view()->frame(), inPopover.translated(0, -50)) << "50 points above the popover";
    EXPECT_TRUE(recorder->recording()) << "recording went on";
    EXPECT_EQ(recorder->toolBar()->items().size(), 3) << "stop and pause, no sketch";

    tap(center(recorder->secondButton()));
    EXPECT_FALSE(recorder->recording()) << "docked, the second button pauses";
    // Ten seconds pass while paused. They must not turn up in the length checked at the end.
    wait(10000);
    tap(center(recorder->secondButton()));
    EXPECT_TRUE(recorder->recording()) << "and resumes";
    wait(3000);
    // Stopping a docked recorder also undocks it, so the save, the removal from the workspace and
    // the notice all follow from this tap.
    tap(center(recorder->stopButton()));
    EXPECT_FALSE(host.docked);
    EXPECT_EQ(recorder->view()->superview(), nullptr);
    ASSERT_EQ(note->notes().size(), 1) << "saved once, as a new item";
    EXPECT_EQ(item(0).value("type"), "AudioNote");
    EXPECT_FALSE(item(0).contains("actions")) << "no sketch drawn";
    // The parts add up as 1000 + 200 + 3000 = 4200 ms, with the pause left out.
    EXPECT_EQ(tool()->getMediaFromHash(item(0).value("audio").toString()), "fake recording 4200")
        << "1 s in the popover, 0.2 s moving, paused 10 s, 3 s more";
    ASSERT_EQ(shown.size(), 1) << "the notebook shows the note";
    EXPECT_EQ(shown.first().value("noteid"), "N1");
    EXPECT_TRUE(shown.first().value("focus").toBool());
}

TEST_F(RecorderTest, ADockedSaveAddsTheSortedSketchAndLeavesTheOpenTextEditAlone)
{
    host.workspace = std::make_shared<ui::View>(root->view()->bounds());
    root->view()->addSubview(host.workspace);
    setItems({ QVariantMap { { "type", "TextNote" }, { "text", "first" } } });
    openNew();
    wait(500);
    AudioRecViewController2 *recorder = editor().recorder();
    ASSERT_TRUE(recorder);
    // The sketch button docks the recorder as the second button does, and also turns sketching on.
    // The workspace is told to start after a further delay.
    tap(center(recorder->sketchButton()));
    wait(AudioRecViewController2::kDockStepMs);
    ASSERT_EQ(host.docked.get(), recorder);
    EXPECT_TRUE(recorder->recordSketch());
    wait(AudioRecViewController2::kSketchDelayMs);
    EXPECT_TRUE(host.calls.contains("startSketch")) << "the workspace starts the sketch";
    // Builds the smallest action that can be sorted: a start point with a timestamp.
    const auto at = [](double t) {
        return QVariantMap { { "startPoint", QVariantMap { { "timestamp", t } } } };
    };
    // Handed over in the wrong order on purpose, so the stored list shows whether it was sorted.
    recorder->appendDrawActionList({ at(2), at(0.5) });

    // Another comment is being written when the docked recorder stops.
    auto text = std::make_shared<vltest::FakeCommentTextEditor>();
    host.textEditors = [text] { return text; };
    // Opens item 0 for text, so the editor's current index is 0 at the moment the docked recorder
    // saves.
    NotePopoverEditor::noteHighlight(note, root->view(), pane, QRectF(500, 300, 20, 20), 0);
    ASSERT_TRUE(editor().textEditor());
    // Letting the recorder go through the host triggers its save. Had it used the editor's current
    // index, it would have overwritten the text that is being edited.
    host.setDockedRecorder(nullptr);
    ASSERT_EQ(note->notes().size(), 2) << "a new item, the opened one untouched";
    EXPECT_EQ(item(0).value("text"), "first");
    // The item holds only a hash under "actions"; the sketch itself is a JSON medium, found by
    // that hash like a picture or a sound.
    const QByteArray json = tool()->getMediaFromHash(item(1).value("actions").toString());
    EXPECT_EQ(item(1).value("actions"), DataMD5Hex(json));
    QList<double> order;
    for (const QVariant &a : QJsonDocument::fromJson(json).array().toVariantList())
        order << a.toMap().value("startPoint").toMap().value("timestamp").toDouble();
    EXPECT_EQ(order, QList<double>({ 0.5, 2 }));

    text->content = QStringLiteral("changed");
    // Saves the open text. It must still reach item 0, so the docked save may not have moved the
    // editor's index to the item it added.
    NotePopoverEditor::dismiss();
    EXPECT_EQ(item(0).value("text"), "changed") << "the text edit saves into its own item";
    EXPECT_EQ(note->notes().size(), 2);
}

TEST_F(RecorderTest, ARecorderRequestLetsTheDockedRecorderGoFirst)
{
    host.workspace = std::make_shared<ui::View>(root->view()->bounds());
    root->view()->addSubview(host.workspace);
    openNew();
    wait(800);
    tap(center(editor().recorder()->secondButton()));
    wait(AudioRecViewController2::kDockStepMs);
    ASSERT_TRUE(host.docked);
    // A second request while the first recorder is docked and running. The first is let go, which
    // saves it, before the new one starts.
    openNew();
    EXPECT_FALSE(host.docked);
    // One item and not two, as the new recording is still running and has nothing stored yet.
    EXPECT_EQ(audioItems().size(), 1) << "the docked recording saved";
    ASSERT_TRUE(editor().recorder());
    EXPECT_TRUE(editor().recorder()->recording()) << "and the new one records";
}

TEST_F(RecorderTest, TheTimeLineLeavesOutPausedTimeAndSketchActionsComeSorted)
{
    host.workspace = std::make_shared<ui::View>(root->view()->bounds());
    root->view()->addSubview(host.workspace);
    openNew();
    // The docking step below is part of the recording, so it is taken off here and the pause
    // starts at exactly 5 s.
    wait(5000 - AudioRecViewController2::kDockStepMs);
    AudioRecViewController2 *recorder = editor().recorder();
    ASSERT_TRUE(recorder);
    tap(center(recorder->secondButton()));
    wait(AudioRecViewController2::kDockStepMs);
    ASSERT_EQ(host.docked.get(), recorder);
    // Docked by now, so this tap pauses and the next one resumes.
    tap(center(recorder->secondButton()));
    wait(10000);
    tap(center(recorder->secondButton()));
    wait(3000);
    // The time line is in seconds and matches the recorded sound, so a sketch action made after
    // the pause lines up with what is heard: 5 + 3 = 8, not 18.
    EXPECT_DOUBLE_EQ(recorder->recordTimeStamp(), 8.0) << "5 s, paused 10 s, 3 s";

    const auto at = [](double t) {
        return QVariantMap { { "startPoint", QVariantMap { { "timestamp", t } } } };
    };
    // Two separate batches, where 2.5 belongs between the two values of the first. Sorting each
    // batch by itself would give 1, 4, 2.5, so the order below needs the whole list sorted.
    recorder->appendDrawActionList({ at(4), at(1) });
    recorder->appendDrawActionList({ at(2.5) });
    QList<double> order;
    for (const QVariant &a : recorder->drawActionList())
        order << a.toMap().value("startPoint").toMap().value("timestamp").toDouble();
    EXPECT_EQ(order, QList<double>({ 1, 2.5, 4 }));
    recorder->stopRecording();
    EXPECT_TRUE(recorder->hasNewRecord());
    // The 8000 ms of sound agree with the 8.0 s of the time line above.
    EXPECT_EQ(recorder->recordedData(), "fake recording 8000");
}
