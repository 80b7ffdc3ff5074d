#pragma once
// Notebooks waiting for their book (the root's topicSetPending): book identity -> topicid. The
// sample-notebook import enters each sample notebook under its main book's identity; the library
// populate takes the entry when it makes that book's record, so the book opens in the sample
// notebook. Each entry is taken at most once.
// Thread contract: every method from any thread (a populate pass may run on the background task
// thread while the main thread adds entries).
#include <QMutex>
#include <QString>
#include <QVariantMap>

class PendingNotebookTable
{
public:
    void insert(const QString &bookmd5, const QString &topicId);
    void clear();
    bool isEmpty() const;
    // The topicid of the first identity (in key order) that names the same book as `bookmd5`
    // (isEqualToMd5), removed from the table; null when none does.
    QString fetchPendingTopicId(const QString &bookmd5);

private:
    mutable QMutex m_lock;
    QVariantMap m_pending;
};
