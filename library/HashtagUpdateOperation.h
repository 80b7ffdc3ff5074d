#pragma once
// Keeps the list of known hashtags (the user default corvane_hashtags) in step with the store:
// the list becomes the hashtags that the visible notebooks list in their `hashtags` fields, in the
// order of the notebooks' last visits (newest first) and, within a notebook, as written, each
// once. History notebooks do not count. The list is written only when it differs from the stored
// one as a set, so a list in the user's order is never rewritten for order alone; with no visible
// notebook the new list is empty.
// The operation reads the stored list when it is made, collects on its queue's thread with that
// thread's store context (reset first, so it reads what has been saved) and hands the new list to
// the main thread, where it is written.
// Thread contract: made on the main thread, run by a queue on one of its threads; setHashtags()
// and writeHashtags() on the main thread only.
#include "platform/foundation/Operation.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

class HashtagUpdateOperation : public fnd::Operation
{
public:
    static const QString kHashtagsKey; // "corvane_hashtags"

    HashtagUpdateOperation();

    // The list as read when the operation was made, or as last set.
    QStringList hashtags() const { return m_hashtags; }
    // Keeps the list and writes it to the user defaults.
    void setHashtags(const QStringList &hashtags);

    // The stored list (empty when none is stored or it cannot be read).
    static QStringList storedHashtags();
    // Writes the list, archived, to the user defaults.
    static void writeHashtags(const QStringList &hashtags);
    // The list that notebook rows ({"hashtags": text}, in order) give: their hashtags split at
    // white space and line ends, each once, in order of first appearance.
    static QStringList collect(const QList<QVariantMap> &topicRows);
    // Whether two lists hold the same hashtags, ignoring order, repeats and empty strings.
    static bool sameSet(const QStringList &a, const QStringList &b);

protected:
    void main() override;

private:
    QStringList m_hashtags;
};
