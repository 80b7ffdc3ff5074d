// The comment editor's voice recorder on the fake recorder and the manual clock: a new recording
// starts by itself in a 300 x 84 popover over a cover, with its level meter and buttons; stop or
// a click outside saves one "AudioNote" and closes; a failed start saves nothing; opening an
// existing recording and closing it changes nothing; a text request saves the recording first;
// the time line leaves out the pauses and sketch actions come sorted.
#include "tests/notes/comments/CommentEditFixture.h"

#include "base/MD5Additions.h"
#include "base/views/CvUIGradientView.h"
#include "base/views/CvUIPopoverController.h"
#include "notes/comments/AudioRecViewController2.h"
#include "platform/media/FakeAudioRecorder.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/LevelMeter.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/FakeCommentTextEditor.h"

#include <QFile>

using commenttest::CommentEditTest;

namespace {

class RecorderTest : public CommentEditTest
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
        AudioRecViewController2::setRecorderFactory([this] {
            auto made = std::make_unique<media::FakeAudioRecorder>();
            made->failRecord = failRecord;
            fake = made.get();
            return made;
        });
    }
    void TearDown() override
    {
        NotePopoverEditor::dismiss();
        AudioRecViewController2::setRecorderFactory({});
        ui::Application::shared().setKeyWindow(nullptr);
        ui::AnimationClock::shared().setManual(false);
        CommentEditTest::TearDown();
    }
    // Time passes for the recorder and the delayed calls.
    void wait(int ms) { fnd::Clock::advance(ms); }
    void tap(const QPointF &p)
    {
        const double t = ui::AnimationClock::shared().now() + 1;
        ui::AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 1);
    }
    void openNew()
    {
        NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), -1);
        wait(NotePopoverEditor::kNewRecordingDelayMs);
        wait(AudioRecViewController2::kStartDelayMs);
    }
    // Where a button shows, in window points.
    QPointF center(ui::BarButtonItem *item) const
    {
        window->layoutTree();
        ui::View *view = item->view();
        return view->convertRectTo(view->bounds(), root->view()).center();
    }
    QStringList audioItems() const
    {
        QStringList hashes;
        for (const QVariant &v : note->notes())
            if (v.toMap().value("type") == "AudioNote")
                hashes << v.toMap().value("audio").toString();
        return hashes;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    media::FakeAudioRecorder *fake = nullptr;
    bool failRecord = false;
};

} // namespace

TEST_F(RecorderTest, ANewRecordingStartsByItselfInASmallPopoverOverACover)
{
    host.pdf = true;
    openNew();
    AudioRecViewController2 *recorder = editor().recorder();
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(editor().popover() && editor().popover()->isPopoverVisible());
    EXPECT_TRUE(NotePopoverEditor::editing());
    EXPECT_EQ(editor().popover()->popoverContentSize(), QSizeF(300, 84));
    EXPECT_TRUE(recorder->recording());
    ASSERT_TRUE(editor().gradientView());
    EXPECT_EQ(editor().gradientView()->frame(), root->view()->bounds());
    EXPECT_DOUBLE_EQ(editor().gradientView()->alpha(), 0.4);
    EXPECT_TRUE(recorder->levelMeter()->isConnected()) << "the meter reads the input while recording";
    EXPECT_EQ(recorder->toolBar()->items().size(), 5) << "stop, dock and sketch with a PDF open";
}

TEST_F(RecorderTest, TheSketchButtonNeedsAPdf)
{
    host.pdf = false;
    openNew();
    ASSERT_TRUE(editor().recorder());
    const auto items = editor().recorder()->toolBar()->items();
    for (const ui::BarButtonItemPtr &item : items)
        EXPECT_NE(item.get(), editor().recorder()->sketchButton());
    EXPECT_EQ(items.size(), 3);
}

TEST_F(RecorderTest, StopOrAClickOutsideSavesOneAudioNoteAndCloses)
{
    for (const bool outside : { false, true }) {
        SCOPED_TRACE(outside ? "a click outside" : "the stop button");
        setItems({});
        openNew();
        wait(1500);
        ASSERT_TRUE(editor().recorder());
        const QString path = editor().recorder()->recordFilePath();
        if (outside)
            tap(QPointF(1100, 700));
        else
            tap(center(editor().recorder()->stopButton()));
        EXPECT_EQ(audioItems(), QStringList { DataMD5Hex("fake recording 1500") }) << "saved once";
        EXPECT_EQ(tool()->getMediaFromHash(audioItems().value(0)), "fake recording 1500");
        EXPECT_TRUE(item(0).value("compressed").toBool());
        EXPECT_FALSE(NotePopoverEditor::editing());
        EXPECT_FALSE(editor().gradientView()) << "the cover goes with the popover";
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(path)) << "the recorder's own file goes with it";
    }
}

TEST_F(RecorderTest, AFailedStartSavesNothing)
{
    failRecord = true;
    openNew();
    ASSERT_TRUE(editor().recorder());
    EXPECT_FALSE(editor().recorder()->recording());
    NotePopoverEditor::dismiss();
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

TEST_F(RecorderTest, AnExistingRecordingOpensLoadedAndClosingChangesNothing)
{
    const QByteArray old("fake recording 900");
    tool()->setMedia(old, DataMD5Hex(old));
    setItems(
        { QVariantMap { { "type", "AudioNote" }, { "audio", DataMD5Hex(old) }, { "compressed", true } } });
    NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), 0);
    wait(1000);
    ASSERT_TRUE(editor().recorder());
    EXPECT_FALSE(editor().recorder()->recording()) << "an existing recording does not record";
    NotePopoverEditor::dismiss();
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo()) << "nothing changed";
    EXPECT_EQ(audioItems(), QStringList { DataMD5Hex(old) });
}

TEST_F(RecorderTest, AWrongKindOpensNothing)
{
    setItems({ QVariantMap { { "type", "TextNote" }, { "text", "words" } } });
    NotePopoverEditor::audioHighlight(note, root->view(), {}, QRectF(500, 300, 20, 20), 0);
    EXPECT_FALSE(editor().recorder());
    EXPECT_FALSE(NotePopoverEditor::editing());
}

TEST_F(RecorderTest, ATextRequestWhileRecordingSavesTheRecordingFirst)
{
    vltest::FakeCommentTextEditor embedded;
    openNew();
    wait(700);
    NotePopoverEditor::setTextEditController(&embedded);
    NotePopoverEditor::noteHighlight(note, nullptr, {}, QRectF(), -1);
    NotePopoverEditor::setTextEditController(nullptr);
    EXPECT_EQ(audioItems(), QStringList { DataMD5Hex("fake recording 700") });
    EXPECT_FALSE(editor().popover()) << "the embedded editor shows no popover";
    EXPECT_FALSE(editor().gradientView()) << "and no cover";
    fnd::NotificationCenter::defaultCenter().post(notif::kSaveTextNote, nullptr, { { "text", "typed" } });
    ASSERT_EQ(note->notes().size(), 2);
    EXPECT_EQ(item(1).value("text"), "typed") << "the text edit saves into its own new item";
}

TEST_F(RecorderTest, AStraySaveTextNoteWritesNothing)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kSaveTextNote, nullptr, { { "text", "stray" } });
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

TEST(AudioRecorderTimeLine, PausedTimeIsLeftOutAndSketchActionsComeSorted)
{
    fnd::Clock::setManual(QDateTime(QDate(2026, 2, 3), QTime(9, 0), QTimeZone::utc()));
    AudioRecViewController2::setRecorderFactory([] { return std::make_unique<media::FakeAudioRecorder>(); });
    {
        AudioRecViewController2 recorder(false);
        recorder.view();
        recorder.record();
        fnd::Clock::advance(AudioRecViewController2::kStartDelayMs);
        fnd::Clock::advance(5000);
        recorder.togglePause();
        fnd::Clock::advance(10000);
        recorder.togglePause();
        fnd::Clock::advance(3000);
        EXPECT_DOUBLE_EQ(recorder.recordTimeStamp(), 8.0);
        const auto at = [](double t) {
            return QVariantMap { { "startPoint", QVariantMap { { "timestamp", t } } } };
        };
        recorder.appendDrawActionList({ at(4), at(1) });
        recorder.appendDrawActionList({ at(2.5) });
        QList<double> order;
        for (const QVariant &a : recorder.drawActionList())
            order << a.toMap().value("startPoint").toMap().value("timestamp").toDouble();
        EXPECT_EQ(order, QList<double>({ 1, 2.5, 4 }));
        recorder.stopRecording();
        EXPECT_TRUE(recorder.hasNewRecord());
        EXPECT_EQ(recorder.recordedData(), "fake recording 8000");
    }
    AudioRecViewController2::setRecorderFactory({});
    fnd::Clock::setSystem();
}
