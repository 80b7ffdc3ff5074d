#pragma once
// A recorder for tests: no device. While recording, the time on the replaceable clock counts as
// recorded; stop() writes a small file naming the recorded milliseconds ("fake recording <ms>"),
// so equal lengths give equal bytes. The level is what the test sets. Failures are set by the
// test: failPrepare (no input, no encoder) and failRecord (the input cannot be opened).
// Thread contract: main thread only.
#include "platform/media/AudioRecorder.h"

namespace media {

class FakeAudioRecorder : public AudioRecorder
{
public:
    bool prepare(const QString &path) override;
    bool record() override;
    void pause() override;
    void stop() override;
    State state() const override { return m_state; }
    float inputLevel() const override { return m_state == State::Recording ? level : 0.0f; }
    QString errorString() const override { return m_error; }

    // The milliseconds on the clock while recording.
    qint64 durationMs() const override;
    QString path() const { return m_path; }

    float level = 0.5f;
    bool failPrepare = false;
    bool failRecord = false;

private:
    State m_state = State::Stopped;
    QString m_path;
    QString m_error;
    bool m_prepared = false;
    qint64 m_doneMs = 0; // finished stretches
    qint64 m_stretchStart = 0;
};

} // namespace media
