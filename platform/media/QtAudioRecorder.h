#pragma once
// The recorder over Qt Multimedia's sound input: the default input is read as 16-bit samples at
// 22,050 Hz in one channel (the sound server converts whatever the device gives) and written as
// AAC in an MPEG-4 audio file at a low bit rate (a voice comment stays small) by AacFileWriter.
// The same samples give the input level. Qt 6.4's own recorder is not used: its GStreamer backend
// ignores the requested sample rate and channel count and offers no AAC encoder of its own.
// prepare() checks that an AAC encoder and a sound input exist; stop() finishes the file before
// it returns.
// Thread contract: main thread only.
#include "platform/media/AudioRecorder.h"

#include <memory>

namespace media {

class QtAudioRecorder : public AudioRecorder
{
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    bool prepare(const QString &path) override;
    bool record() override;
    void pause() override;
    void stop() override;
    State state() const override;
    qint64 durationMs() const override;
    float inputLevel() const override;
    QString errorString() const override;

    static constexpr int kSampleRate = 22050;
    static constexpr int kChannels = 1;
    // The lowest quality that keeps speech clear.
    static constexpr int kBitRate = 32000;
    // The longest wait of prepare() for the backend's first list of sound inputs.
    static constexpr int kDeviceWaitMs = 3000;
    // Whether recordings can be encoded here.
    static bool canEncodeAac();

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace media
