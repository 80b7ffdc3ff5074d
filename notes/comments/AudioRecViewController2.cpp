/*
 * Records a voice comment into a temporary file of its own, in the comment editor's popover or
 * docked in the workspace, and plays a reloaded recording. record() schedules delayRecord(), which
 * prepares and starts the recorder; stopRecording() ends it and marks the recording new. dock()
 * dismisses the popover, and delayResetRecorder() repeats until the view has left its window
 * before it hands the recorder to the workspace host. Meanwhile m_lockResign makes resignActive()
 * do nothing; later resignActive() stops the recording and saves it through saveDocked(). Recorded
 * time is m_sumRecordTime plus the stretch since m_lastStartMs.
 */
#include "notes/comments/AudioRecViewController2.h"

#include "base/JSONExtended.h"
#include "model/CvBookNote.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayerPlayback.h"
#include "platform/media/QtAudioRecorder.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/LevelMeter.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/View.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcRec, "vellorance.notes.recorder")

AudioRecViewController2::RecorderFactory &factory()
{
    // Built on first use and returned by reference, so the setter replaces the very object that
    // later constructors call. A controller that already has its recorder keeps it.
    static AudioRecViewController2::RecorderFactory f
        = [] { return std::unique_ptr<media::AudioRecorder>(std::make_unique<media::QtAudioRecorder>()); };
    return f;
}

AudioRecViewController2::PlaybackFactory &playbackFactory()
{
    // Unlike the recorder factory this one is called at each reloadFile(), so a replacement also
    // takes effect for controllers that already exist.
    static AudioRecViewController2::PlaybackFactory f = [] {
        return std::unique_ptr<media::AudioPlayback>(std::make_unique<media::MediaPlayerPlayback>());
    };
    return f;
}

// A file of this recorder's own in the temporary folder: two recorders never share one.
QString newRecordFilePath()
{
    // The process id keeps running programs apart and the serial keeps recorders of one program
    // apart: process 4711 gets 4711-0, then 4711-1. Relaxed order is enough, since only the
    // uniqueness of the number matters.
    static QAtomicInt serial;
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("vellorance-recording-%1-%2.m4a")
                      .arg(QCoreApplication::applicationPid())
                      .arg(serial.fetchAndAddRelaxed(1)));
}

// A missing map or key falls through to an empty value and gives 0, so an action without a start
// point sorts before those with a positive time.
double startTimestamp(const QVariant &action)
{
    return action.toMap()
        .value(QStringLiteral("startPoint"))
        .toMap()
        .value(QStringLiteral("timestamp"))
        .toDouble();
}

constexpr double kButtonWidth = 50;
} // namespace

void AudioRecViewController2::setRecorderFactory(RecorderFactory f)
{
    factory() = std::move(f);
}

void AudioRecViewController2::setPlaybackFactory(PlaybackFactory f)
{
    playbackFactory() = std::move(f);
}

AudioRecViewController2::AudioRecViewController2(bool showSketch)
    : m_recordFilePath(newRecordFilePath())
    , m_showSketch(showSketch)
{
    // The factory can be empty or return null. m_recorder then stays null, which the methods below
    // check before they use it.
    if (factory())
        m_recorder = factory()();
    if (!m_recorder)
        qCWarning(lcRec) << "error: no sound recorder on this computer";
    setPreferredContentSize(kSize);
}

AudioRecViewController2::~AudioRecViewController2()
{
    // The waiting delayRecord call captures a bare `this`, so it has to be cancelled before the
    // members go.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The meter is shared and may outlive this object, while its source holds a bare pointer to
    // the recorder. The source is cleared first.
    if (m_levelMeter)
        m_levelMeter->setSource({});
    if (m_recorder)
        m_recorder->stop();
    dropPlayer();
    // Removed last, after the recorder was stopped and the player unloaded, so neither is still
    // working on the recording.
    QFile::remove(m_recordFilePath);
}

// The meter takes the top 40 points and the toolbar the 44 below it, which together make the
// height of 84 in kSize; changing one means changing the others.
void AudioRecViewController2::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(QPointF(), kSize));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_levelMeter = std::make_shared<ui::LevelMeter>(QRectF(0, 0, kSize.width(), 40));
    m_levelMeter->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    const QColor tint = QColor::fromRgbF(0.39f, 0.44f, 0.57f, 0.5f);
    m_levelMeter->setBackgroundColor(tint);
    m_levelMeter->layer()->setBorderColor(tint);
    m_levelMeter->layer()->setBorderWidth(1);
    m_levelMeter->layer()->setCornerRadius(10);
    root->addSubview(m_levelMeter);

    m_toolBar = std::make_shared<ui::Toolbar>(QRectF(0, 40, kSize.width(), 44));
    m_toolBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    const auto button = [](const char *image, std::function<void()> action) {
        auto item = ui::BarButtonItem::withImage(ui::Image::imageNamed(QLatin1String(image)),
            ui::BarButtonItem::Style::Plain, [action](ui::BarButtonItem &) { action(); });
        item->setWidth(kButtonWidth);
        return item;
    };
    // Despite its name, m_btnRecord is the stop button. m_btnPlay carries the pause image from the
    // start, although its first press in the popover docks the recorder.
    m_btnRecord = button("stop50", [this] { stopRecord(); });
    m_btnPlay = button("pause50", [this] { togglePause(); });
    // Made in either case, but placed on the toolbar only when m_showSketch is set.
    m_btnSketch = button("draw50", [this] { sketch(); });
    QList<ui::BarButtonItemPtr> items { m_btnRecord, ui::BarButtonItem::flexibleSpace(), m_btnPlay };
    if (m_showSketch)
        items << ui::BarButtonItem::flexibleSpace() << m_btnSketch;
    m_toolBar->setItems(items);
    root->addSubview(m_toolBar);
    setView(root);
}

void AudioRecViewController2::record()
{
    dropPlayer();
    setLevelSource(false);
    // A start that is still waiting is replaced, so two calls within the 20 ms begin one
    // recording.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayRecord", {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "delayRecord", {}, kStartDelayMs, [this] { delayRecord(); });
}

void AudioRecViewController2::delayRecord()
{
    if (!m_recorder) {
        qCWarning(lcRec) << "record failed.";
        return;
    }
    if (!m_recorder->prepare(m_recordFilePath)) {
        qCWarning(lcRec) << "preparerecord failed." << m_recorder->errorString();
        return;
    }
    if (!m_recorder->record()) {
        qCWarning(lcRec) << "record failed." << m_recorder->errorString();
        return;
    }
    // The clock starts only after record() succeeded, so a failed start adds no time and leaves
    // the meter without a source.
    m_lastStartMs = fnd::Clock::monotonicMs();
    setLevelSource(true);
}

void AudioRecViewController2::setLevelSource(bool connected)
{
    if (!m_levelMeter)
        return;
    media::AudioRecorder *recorder = m_recorder.get();
    // The source captures the bare recorder pointer, which is valid as long as m_recorder lives;
    // the destructor clears it before that ends.
    if (connected && recorder)
        m_levelMeter->setSource([recorder] { return recorder->inputLevel(); });
    else
        m_levelMeter->setSource({});
}

void AudioRecViewController2::stopRecording()
{
    // A stop that comes before the delayed start cancels it, and nothing is recorded.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayRecord", {});
    setLevelSource(false);
    // Read before stop() changes the state. A paused recorder counts as having run, so stopping
    // from a pause still gives a new recording.
    const bool ran = m_recorder && m_recorder->state() != media::AudioRecorder::State::Stopped;
    // With 3 s summed up, a stretch begun at 10000 ms and stopped at 12500 ms makes 5.5 s. After a
    // pause m_lastStartMs is already empty, so that stretch is not added twice.
    if (m_lastStartMs) {
        m_sumRecordTime += double(fnd::Clock::monotonicMs() - *m_lastStartMs) / 1000.0;
        m_lastStartMs.reset();
    }
    dropPlayer();
    if (!ran)
        return;
    m_recorder->stop();
    m_hasNewRecord = true;
}

void AudioRecViewController2::reloadFile()
{
    dropPlayer();
    if (!QFileInfo::exists(m_recordFilePath))
        return;
    const QByteArray data = recordedData();
    // The factory may be empty or may return null; both end in the same logged return.
    m_player = playbackFactory() ? playbackFactory()() : nullptr;
    if (!m_player) {
        qCWarning(lcRec) << "Error: no sound player on this computer";
        return;
    }
    // A player that refuses the data is dropped, so player() is not null only when a recording was
    // loaded.
    if (!m_player->load(data)) {
        qCWarning(lcRec).noquote() << "Error:" << m_player->errorString();
        m_player.reset();
        return;
    }
    m_player->setListener([this](media::AudioPlayback::Event event) { playerEvent(event); });
}

void AudioRecViewController2::playerEvent(media::AudioPlayback::Event event)
{
    using Event = media::AudioPlayback::Event;
    if (event == Event::EndOfItem) {
        // The player is stopped at the end, so it plays again from the start.
        setLevelSource(false);
    } else if (event == Event::Error) {
        qCWarning(lcRec).noquote() << "Error:" << m_player->errorString();
    }
}

void AudioRecViewController2::dropPlayer()
{
    if (!m_player)
        return;
    // The listener goes first, so nothing reported during unload() can reach playerEvent() while
    // the player is being taken down.
    m_player->setListener({});
    m_player->unload();
    m_player.reset();
}

void AudioRecViewController2::stopRecord()
{
    // Stopping comes before the notification and before the host lets go, because both lead to
    // saving and need hasNewRecord() already set.
    stopRecording();
    NoteEditHost *host = NotePopoverEditor::shared().noteEditHost();
    if (!host || host->dockedRecorder() != this) {
        // In the popover: the comment editor saves the recording and closes.
        fnd::NotificationCenter::defaultCenter().post(
            notif::kAudioFileRecorded, static_cast<const void *>(this));
        return;
    }
    // The workspace lets the recorder go, which saves it; the recorder lives until this has
    // finished and goes on a later turn (its own button is still being handled).
    const auto self = std::static_pointer_cast<AudioRecViewController2>(shared_from_this());
    fnd::MainThread::async([self] {});
    host->setDockedRecorder(nullptr);
    if (m_note) {
        fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView,
            static_cast<const void *>(this),
            { { QStringLiteral("noteid"), m_note->noteid() },
                { QStringLiteral("topicid"), m_note->topicid() }, { QStringLiteral("noselect"), false },
                { QStringLiteral("focus"), true }, { QStringLiteral("delay"), 0.8 },
                { QStringLiteral("checkBook"), true } });
    }
}

void AudioRecViewController2::togglePause()
{
    if (!m_docked) {
        dock();
        return;
    }
    if (!m_recorder)
        return;
    // Only the recording and paused states are handled; with a stopped recorder the button does
    // nothing.
    if (m_recorder->state() == media::AudioRecorder::State::Recording) {
        m_recorder->pause();
        // The finished stretch moves into the sum and the start is cleared, so recordTimeStamp()
        // stands still during the pause.
        if (m_lastStartMs) {
            m_sumRecordTime += double(fnd::Clock::monotonicMs() - *m_lastStartMs) / 1000.0;
            m_lastStartMs.reset();
        }
        setLevelSource(false);
        if (m_btnPlay)
            m_btnPlay->setImage(ui::Image::imageNamed(QStringLiteral("resume50")));
    } else if (m_recorder->state() == media::AudioRecorder::State::Paused) {
        // Resuming calls record() without the prepare() of a first start. If it fails, the time
        // stands still and the button keeps its resume image.
        if (!m_recorder->record()) {
            qCWarning(lcRec) << "record failed." << m_recorder->errorString();
            return;
        }
        m_lastStartMs = fnd::Clock::monotonicMs();
        setLevelSource(true);
        if (m_btnPlay)
            m_btnPlay->setImage(ui::Image::imageNamed(QStringLiteral("pause50")));
    }
}

void AudioRecViewController2::sketch()
{
    // Stays set until the recorder goes; resignActive() reads it to decide whether the host has to
    // finish a drawing.
    m_recordSketch = true;
    dock();
    // The 300 ms are longer than one docking step of 200 ms, so the first docking attempt comes
    // before the sketch starts. The host is looked up when the call fires, as it may have gone by
    // then.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "sketch", {}, kSketchDelayMs, [] {
        if (NoteEditHost *host = NotePopoverEditor::shared().noteEditHost())
            host->startSketch();
    });
}

void AudioRecViewController2::dock()
{
    NoteEditHost *host = NotePopoverEditor::shared().noteEditHost();
    ui::View *workspace = host ? host->workspaceView() : nullptr;
    if (!workspace || m_docked || m_lockResign)
        return; // nowhere to dock, or already there or on the way
    // The sketch button is left out once docked, whatever m_showSketch says.
    if (m_toolBar)
        m_toolBar->setItems({ m_btnRecord, ui::BarButtonItem::flexibleSpace(), m_btnPlay });
    // Converted before dismiss(), while the view still has its place in the popover. The result is
    // in workspace coordinates: a view at y 300 there is docked at y 250.
    m_recorderFrame = view()->convertRectTo(view()->bounds(), workspace).translated(0, -kDockRaise);
    // Has to be set before dismiss(), or the closing popover would stop the recording through
    // resignActive().
    m_lockResign = true;
    m_note = NotePopoverEditor::shared().note();
    // The popover closes without saving (resignActive does nothing now); the recorder outlives it
    // through the docking step, which holds it.
    const auto self = std::static_pointer_cast<AudioRecViewController2>(shared_from_this());
    NotePopoverEditor::dismiss();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayResetRecorder", {}, kDockStepMs,
        [self] { self->delayResetRecorder(); });
}

void AudioRecViewController2::delayResetRecorder()
{
    if (view()->window()) {
        // The popover is still going: try again.
        const auto self = std::static_pointer_cast<AudioRecViewController2>(shared_from_this());
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayResetRecorder", {}, kDockStepMs,
            [self] { self->delayResetRecorder(); });
        return;
    }
    // Looked up again, since the host that dock() saw may have gone during the wait.
    NoteEditHost *host = NotePopoverEditor::shared().noteEditHost();
    // Cleared before the host is checked, because resignActive() below would otherwise return at
    // once and leave the recorder running.
    m_lockResign = false;
    if (!host) {
        resignActive(); // the workspace went meanwhile: the recording ends unsaved
        return;
    }
    m_docked = true;
    host->setDockedRecorder(std::static_pointer_cast<AudioRecViewController2>(shared_from_this()));
    // The frame is in workspace coordinates, so it is set only after the host has taken the
    // recorder.
    view()->setFrame(m_recorderFrame);
    if (m_btnPlay)
        m_btnPlay->setImage(ui::Image::imageNamed(QStringLiteral("pause50")));
}

void AudioRecViewController2::resignActive()
{
    if (m_lockResign)
        return;
    // Comes before saving: it sets m_hasNewRecord, without which saveDocked() returns, and ends
    // the writing of the file.
    stopRecording();
    if (!m_docked)
        return;
    NoteEditHost *host = NotePopoverEditor::shared().noteEditHost();
    if (host) {
        host->closeHighlightEdit(); // the reader hands its last strokes to appendDrawActionList
        if (m_recordSketch)
            host->doneDraw();
    }
    // Last, because the host calls above can still add strokes to m_drawActionList, which is
    // stored with the audio.
    saveDocked();
}

void AudioRecViewController2::saveDocked()
{
    if (!m_note || m_note->noteid().isEmpty() || !m_hasNewRecord)
        return;
    // Cleared before the file is read, so a second call saves nothing more, even when this one
    // finds no data.
    m_hasNewRecord = false;
    const QByteArray data = recordedData();
    if (data.isEmpty())
        return; // a missing or unreadable file is never saved
    // compare() gives 0 for equal text. A path from newRecordFilePath() ends in m4a, so `wav` is
    // false and the audio is marked compressed.
    const bool wav
        = QFileInfo(m_recordFilePath).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
    QVariantMap input { { QStringLiteral("audio"), data }, { QStringLiteral("compressed"), !wav } };
    if (!m_drawActionList.isEmpty())
        input.insert(QStringLiteral("actions"), JSONExtended::jsonData(m_drawActionList));
    // A view that was never loaded is not asked for here; null is passed in its place.
    NotePopoverEditor::shared().appendRecording(m_note, input, isViewLoaded() ? view() : nullptr);
}

void AudioRecViewController2::appendDrawActionList(const QVariantList &actions)
{
    m_drawActionList.append(actions);
    // Each batch is merged by sorting the whole list: 1.0 and 4.0 with a new 2.5 become 1.0, 2.5,
    // 4.0. The stable sort keeps actions with equal times in the order they arrived.
    std::stable_sort(m_drawActionList.begin(), m_drawActionList.end(),
        [](const QVariant &a, const QVariant &b) { return startTimestamp(a) < startTimestamp(b); });
}

double AudioRecViewController2::recordTimeStamp() const
{
    // With 3 s from earlier stretches and 1.5 s in the running one this gives 4.5; paused or
    // stopped it gives just the sum.
    double stamp = m_sumRecordTime;
    if (m_lastStartMs)
        stamp += double(fnd::Clock::monotonicMs() - *m_lastStartMs) / 1000.0;
    return stamp;
}

bool AudioRecViewController2::recording() const
{
    // False during a pause too, so it does not tell whether there is a recording to stop.
    return m_recorder && m_recorder->state() == media::AudioRecorder::State::Recording;
}

QByteArray AudioRecViewController2::recordedData() const
{
    QFile file(m_recordFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
