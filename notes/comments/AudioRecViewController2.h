#pragma once
// The voice recorder of a comment: a level meter over a toolbar of stop, dock and (with a PDF
// open) sketch. The comment editor shows it in a small popover, where a new recording starts by
// itself; stopping ends it and the editor saves it as an "AudioNote" item.
//
// Docking: the dock button (or the sketch button) moves the recorder out of the popover into the
// workspace (the docking slot of the NoteEditHost its comment editor was handed), 50 points above
// where it showed, recording all the while, for the note the editor had open; docked, the second
// button pauses and resumes. The docked recorder
// saves when the workspace lets it go (resignActive: the stop button, another recorder request,
// the workspace closing): always a new "AudioNote" of that note, with the sorted sketch actions
// stored as a JSON medium under `actions` when a sketch was drawn. While the recorder moves it
// ignores resignActive, so the closing popover saves nothing.
//
// Recording: AAC in an MPEG-4 audio file of this recorder's own (removed before recording and
// when the recorder goes), through the platform recorder (setRecorderFactory). A recording is new
// (hasNewRecord) only when recording really ran: a failed start, or a recorder that could not be made, is
// logged and leaves nothing to save.
//
// An existing recording: the editor writes it into the record file and the recorder loads it
// into its player (reloadFile) without recording; when playing it ends the player goes back to
// the start. Recording again drops the player.
//
// Time line: recordTimeStamp() is the recorded time without the pauses (the finished stretches
// plus the running one, on the replaceable clock); sketch actions ({"startPoint": {"timestamp"}})
// are kept sorted by it.
// Thread contract: main thread only.
#include "platform/media/AudioPlayback.h"
#include "platform/media/AudioRecorder.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/ViewController.h"

#include <QDateTime>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class CvBookNote;
namespace ui {
class LevelMeter;
class Toolbar;
}

class AudioRecViewController2 : public ui::ViewController
{
public:
    using RecorderFactory = std::function<std::unique_ptr<media::AudioRecorder>()>;
    // The platform recorder of the run: Qt Multimedia's unless replaced (tests install a fake).
    // A factory that makes none leaves recording to fail, logged.
    static void setRecorderFactory(RecorderFactory factory);
    using PlaybackFactory = std::function<std::unique_ptr<media::AudioPlayback>()>;
    // The player of reloaded recordings: Qt Multimedia's unless replaced (tests install a fake).
    static void setPlaybackFactory(PlaybackFactory factory);

    // `showSketch`: the sketch button is offered (the current reader shows a PDF).
    explicit AudioRecViewController2(bool showSketch);
    ~AudioRecViewController2() override;

    void loadView() override;

    // Starts recording, 0.02 s later (the popover has settled by then).
    void record();
    // The stop button: ends the recording; in the popover it posts AudioFileRecorded (object: this
    // recorder), docked the workspace lets the recorder go (it saves) and OpenBookDigestView
    // shows its note in the notebook.
    void stopRecord();
    // Ends a running recording (a new recording when it ran); nothing when none runs.
    void stopRecording();
    // The second button: docks the recorder when it shows in the popover; docked, pauses or
    // resumes.
    void togglePause();
    // The sketch button: docks, and 0.3 s later the workspace starts the sketch (NoteEditHost).
    void sketch();
    // Stops and, when docked, saves the recording as a new item of its note. Nothing while the
    // recorder moves into the workspace.
    void resignActive();
    void appendDrawActionList(const QVariantList &actions);
    // Loads the record file into the player (recording does not start); nothing without the
    // file, logged when it is no sound the player takes.
    void reloadFile();
    // The reloaded recording; null while recording or with nothing loaded.
    media::AudioPlayback *player() const { return m_player.get(); }

    double recordTimeStamp() const;
    bool recording() const;
    bool hasNewRecord() const { return m_hasNewRecord; }
    // The editor took the recording: it is no longer new (saved once only).
    void takeNewRecord() { m_hasNewRecord = false; }
    QString recordFilePath() const { return m_recordFilePath; }
    bool recordSketch() const { return m_recordSketch; }
    bool isDocked() const { return m_docked; }
    // The note a docked recording belongs to (null in the popover).
    std::shared_ptr<CvBookNote> note() const { return m_note; }
    const QVariantList &drawActionList() const { return m_drawActionList; }
    // The recording's bytes; empty when the file is missing or unreadable.
    QByteArray recordedData() const;

    ui::LevelMeter *levelMeter() const { return m_levelMeter.get(); }
    ui::Toolbar *toolBar() const { return m_toolBar.get(); }
    // The buttons, for the popover's tests and its journey.
    ui::BarButtonItem *stopButton() const { return m_btnRecord.get(); }
    ui::BarButtonItem *secondButton() const { return m_btnPlay.get(); }
    ui::BarButtonItem *sketchButton() const { return m_btnSketch.get(); }

    static constexpr int kStartDelayMs = 20;
    static constexpr int kDockStepMs = 200;
    static constexpr int kSketchDelayMs = 300;
    static constexpr qreal kDockRaise = 50;
    static constexpr QSizeF kSize { 300, 84 };

private:
    void dock();
    void delayResetRecorder();
    void saveDocked();
    void delayRecord();
    void setLevelSource(bool connected);
    void dropPlayer();
    void playerEvent(media::AudioPlayback::Event event);

    std::unique_ptr<media::AudioRecorder> m_recorder;
    std::unique_ptr<media::AudioPlayback> m_player;
    QString m_recordFilePath;
    bool m_showSketch = false;
    bool m_hasNewRecord = false;
    bool m_recordSketch = false;
    bool m_lockResign = false;
    bool m_docked = false;
    QRectF m_recorderFrame;
    std::shared_ptr<CvBookNote> m_note;
    double m_sumRecordTime = 0;
    std::optional<qint64> m_lastStartMs; // monotonic ms of the running stretch's start
    QVariantList m_drawActionList;
    std::shared_ptr<ui::LevelMeter> m_levelMeter;
    std::shared_ptr<ui::Toolbar> m_toolBar;
    ui::BarButtonItemPtr m_btnRecord;
    ui::BarButtonItemPtr m_btnPlay;
    ui::BarButtonItemPtr m_btnSketch;
};
