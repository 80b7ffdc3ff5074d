#pragma once
// The `--trace FILE` log of a harness run: one JSON object per line, appended and flushed as each
// event happens, so a run that crashes or is killed by its timeout still leaves every line written
// before. Every notification posted on the default centre is logged (from whichever thread posts
// it), and the shell logs its own events through record().
//
// Line shape: {"t": ms since the writer started, "kind": "...", "name": "...", "info": {...}}
// ("info" only when there is any; values that JSON cannot hold are written as their text).
//
// Failure modes: a file that cannot be opened is reported on stderr once and the writer logs
// nothing (the run itself goes on). Thread contract: record() may be called from any thread.
#include "platform/foundation/NotificationCenter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QVariantMap>

class TraceWriter
{
public:
    explicit TraceWriter(const QString &filePath);
    ~TraceWriter();
    TraceWriter(const TraceWriter &) = delete;
    TraceWriter &operator=(const TraceWriter &) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    void record(const QString &kind, const QString &name, const QVariantMap &info = {});

private:
    QMutex m_lock; // guards m_file: notifications arrive on any thread
    QFile m_file;
    QElapsedTimer m_clock;
    fnd::NotificationCenter::ObserverId m_observer = 0;
};
