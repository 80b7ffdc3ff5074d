#pragma once
// libexttextcat's n-gram language classifier over one fingerprint folder (fpdb.conf and the .lm
// files it names). The first of the given folders that holds an fpdb.conf is loaded; when none
// does, or loading fails, the classifier answers nothing and errorString() names the folders.
// Thread contract: any thread; the library keeps its answer inside the handle, so classify()
// runs under a lock.
#include <QMutex>
#include <QString>
#include <QStringList>

namespace services {

class TextCatClassifier
{
public:
    explicit TextCatClassifier(const QStringList &folders);
    ~TextCatClassifier();
    TextCatClassifier(const TextCatClassifier &) = delete;
    TextCatClassifier &operator=(const TextCatClassifier &) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    QString folder() const { return m_folder; }
    QString errorString() const { return m_error; }

    // The best language of `text` as a BCP 47 code ("de", "pt-PT"), or "" when the text is too
    // short, unknown to every fingerprint, or nothing is loaded.
    QString classify(const QString &text) const;

private:
    void *m_handle = nullptr; // owned; textcat_Done frees it
    QString m_folder;
    QString m_error;
    mutable QMutex m_mutex;
};

} // namespace services
