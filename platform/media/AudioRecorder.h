#pragma once
// The recording of one voice comment into a file: prepared on a file, then recorded, paused,
// resumed and stopped; the input level can be read at any time for a level meter.
//
// States: Stopped (nothing records; after stop() the file is complete), Recording, Paused (the
// file stays open, nothing is added). prepare() removes any older file at the path first, so a
// recording that never started leaves no file behind, and never an older one.
//
// Failures answer false with errorString() (English, for the log and the user): prepare() when the
// machine offers no sound input or no encoder for the format, record() when the input cannot be
// opened. A failure leaves the state Stopped.
//
// Thread contract: main thread only.
#include <QString>
#include <QtGlobal>

namespace media {

class AudioRecorder
{
public:
    enum class State { Stopped, Recording, Paused };

    AudioRecorder() = default;
    virtual ~AudioRecorder() = default;
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    // Readies recording into `path` (removed first). Stopped only.
    virtual bool prepare(const QString &path) = 0;
    // Starts recording after prepare(), or resumes after pause().
    virtual bool record() = 0;
    virtual void pause() = 0;
    // Ends the recording; the file is complete when this returns. Nothing while Stopped.
    virtual void stop() = 0;
    virtual State state() const = 0;
    // The length recorded so far, as the backend reports it (paused time left out).
    virtual qint64 durationMs() const = 0;
    // The input's level now, 0 (silence) to 1 (full scale); 0 while not recording.
    virtual float inputLevel() const = 0;
    virtual QString errorString() const = 0;
};

} // namespace media
