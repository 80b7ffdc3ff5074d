/*
 * Reads samples from a Qt audio source, measures their peak and passes them to an AAC file writer.
 * A recording runs from prepare() through record(), optionally pause() and record() again, to
 * stop(). `Parts::take()` is the one place where samples move: the device's readyRead signal calls
 * it, and pause() and stop() call it once more for what is still waiting. The recorder's state
 * decides which calls have an effect.
 */
#include "platform/media/QtAudioRecorder.h"

#include "platform/media/AacFileWriter.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include <cstdlib>

namespace media {

namespace {
Q_LOGGING_CATEGORY(lcRecorder, "vellorance.media.recorder")

QAudioDevice waitForDefaultInput(int ms)
{
    QAudioDevice input = QMediaDevices::defaultAudioInput();
    // The backend lists the inputs of the sound server a moment after the first question.
    QDeadlineTimer deadline(ms);
    // Each round runs the event loop for about 20 ms so that the backend can deliver its device
    // list. Timers and queued calls of the application may therefore run inside prepare(); user
    // input is held back. A null device comes back when the time is up.
    while (input.isNull() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        input = QMediaDevices::defaultAudioInput();
    }
    return input;
}
} // namespace

struct QtAudioRecorder::Parts
{
    std::unique_ptr<QAudioSource> source;
    // Belongs to `source`, so it is set to null whenever the source is destroyed.
    QIODevice *io = nullptr;
    AacFileWriter writer;
    QAudioDevice device;
    QString path;
    QString error;
    State state = State::Stopped;
    bool prepared = false;
    float level = 0;

    void take()
    {
        if (!io)
            return;
        const QByteArray bytes = io->readAll();
        if (bytes.isEmpty())
            return;
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
        int peak = 0;
        // The samples are widened to int because the magnitude of -32,768 does not fit 16 bits.
        // That sample gives a level of 1.0, and a peak of 16,384 gives 0.5.
        for (qsizetype i = 0; i < bytes.size() / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        level = float(peak) / 32768.0f;
        // Only the first write error is kept and logged, not one for each later block.
        if (!writer.write(bytes) && error.isEmpty()) {
            error = writer.errorString();
            qCWarning(lcRecorder) << "recording failed:" << error;
        }
    }
};

QtAudioRecorder::QtAudioRecorder()
    : d(std::make_unique<Parts>())
{
}

QtAudioRecorder::~QtAudioRecorder()
{
    stop();
}

bool QtAudioRecorder::canEncodeAac()
{
    return AacFileWriter::encoderAvailable();
}

bool QtAudioRecorder::prepare(const QString &path)
{
    // A running recording is finished first, and any error it leaves is cleared below. A file
    // already at `path` is removed even when the checks that follow fail.
    stop();
    d->prepared = false;
    d->error.clear();
    QFile::remove(path);
    d->path = path;
    if (!canEncodeAac()) {
        d->error = QStringLiteral("This computer offers no AAC encoder to record voice comments.");
        return false;
    }
    d->device = waitForDefaultInput(kDeviceWaitMs);
    if (d->device.isNull()) {
        d->error = QStringLiteral("This computer has no sound input to record from.");
        return false;
    }
    d->prepared = true;
    return true;
}

bool QtAudioRecorder::record()
{
    if (d->state == State::Recording)
        return true;
    // Resuming goes on with the same source and file, so it needs no new prepare().
    if (d->state == State::Paused) {
        d->source->resume();
        d->state = State::Recording;
        return true;
    }
    if (!d->prepared) {
        d->error = QStringLiteral("The recorder was not prepared.");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!d->writer.open(d->path, kSampleRate, kChannels, kBitRate)) {
        d->error = d->writer.errorString();
        return false;
    }
    d->source = std::make_unique<QAudioSource>(d->device, format);
    d->io = d->source->start();
    if (!d->io || d->source->error() != QAudio::NoError) {
        d->error = QStringLiteral("The sound input could not be opened.");
        // Undoes the open: the writer is closed before the file is removed. `prepared` stays true,
        // so record() can be tried again.
        d->source.reset();
        d->io = nullptr;
        d->writer.finish();
        QFile::remove(d->path);
        return false;
    }
    // With the device as context object, the connection ends when the source destroys it.
    QObject::connect(d->io, &QIODevice::readyRead, d->io, [this] { d->take(); });
    // One prepare() serves one started recording.
    d->prepared = false;
    d->state = State::Recording;
    return true;
}

void QtAudioRecorder::pause()
{
    if (d->state != State::Recording)
        return;
    d->take();
    d->source->suspend();
    d->level = 0;
    d->state = State::Paused;
}

void QtAudioRecorder::stop()
{
    if (d->state == State::Stopped)
        return;
    // Reads the waiting samples while the device still exists; resetting the source destroys it.
    d->take();
    d->source->stop();
    d->source.reset();
    d->io = nullptr;
    d->level = 0;
    d->state = State::Stopped;
    const bool finished = d->writer.finish();
    if (finished && d->writer.samplesWritten() == 0) {
        // Without a single sample the file holds no audio track: nothing to keep.
        d->error = QStringLiteral("The sound input delivered nothing to record.");
        qCWarning(lcRecorder) << "recording failed:" << d->error;
        QFile::remove(d->path);
    } else if (!finished) {
        d->error = d->writer.errorString();
        qCWarning(lcRecorder) << "recording failed:" << d->error;
        QFile::remove(d->path); // half a file is no recording
    }
}

AudioRecorder::State QtAudioRecorder::state() const
{
    return d->state;
}

qint64 QtAudioRecorder::durationMs() const
{
    // Counts samples, not clock time, so pauses add nothing. Multiplying first keeps the fraction:
    // 11,025 samples give 500 ms, where dividing first would give 0.
    return d->writer.samplesWritten() * 1000 / kSampleRate;
}

float QtAudioRecorder::inputLevel() const
{
    return d->state == State::Recording ? d->level : 0.0f;
}

QString QtAudioRecorder::errorString() const
{
    return d->error;
}

} // namespace media
