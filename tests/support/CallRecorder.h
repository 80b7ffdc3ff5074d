#pragma once
// Records what the stand-in panes report through CallTrace while the recorder lives: the names in
// order, each with its info. Making one installs the sink, and it is removed again when the
// recorder goes, so a test's records never reach the next test. Records may come from any thread
// (the background task thread reports too), so every access takes the recorder's lock.
#include "base/CallTrace.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace vltest {

class CallRecorder
{
public:
    CallRecorder()
    {
        CallTrace::setSink([this](const QString &name, const QVariantMap &info) {
            CallTrace::Sink onCall;
            {
                QMutexLocker locker(&m_lock);
                onCall = m_onCall;
            }
            // Outside the lock: the hook may act, and what it does may record again.
            if (onCall)
                onCall(name, info);
            QMutexLocker locker(&m_lock);
            m_names << name;
            m_infos << info;
        });
    }
    ~CallRecorder() { CallTrace::setSink({}); }
    CallRecorder(const CallRecorder &) = delete;
    CallRecorder &operator=(const CallRecorder &) = delete;

    QStringList names() const
    {
        QMutexLocker locker(&m_lock);
        return m_names;
    }
    QList<QVariantMap> infos() const
    {
        QMutexLocker locker(&m_lock);
        return m_infos;
    }
    int count(const QString &name) const
    {
        QMutexLocker locker(&m_lock);
        return int(m_names.count(name));
    }
    // The info of the last call of that name; empty when there was none.
    QVariantMap last(const QString &name) const
    {
        QMutexLocker locker(&m_lock);
        return m_infos.value(m_names.lastIndexOf(name));
    }
    // The infos of every call of that name, in order.
    QList<QVariantMap> named(const QString &name) const
    {
        QMutexLocker locker(&m_lock);
        QList<QVariantMap> out;
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            if (m_names.at(i) == name)
                out << m_infos.at(i);
        }
        return out;
    }
    // Forgets what was recorded so far.
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_names.clear();
        m_infos.clear();
    }
    // The names so far, in order; the record starts again empty.
    QStringList takeNames()
    {
        QMutexLocker locker(&m_lock);
        m_infos.clear();
        return std::exchange(m_names, {});
    }
    // Sees each call before it is recorded, on the recording thread; empty: none.
    void setOnCall(CallTrace::Sink onCall)
    {
        QMutexLocker locker(&m_lock);
        m_onCall = std::move(onCall);
    }

private:
    mutable QMutex m_lock;
    QStringList m_names;
    QList<QVariantMap> m_infos;
    CallTrace::Sink m_onCall;
};

} // namespace vltest
