#pragma once
// Publishes a sorted list of notebook entries in steps, grouped by book: the entries of one book
// (either width of its identity) form one group, and a step ends at the first book boundary after
// more than kPublishBatch entries were gathered; the next step follows kPublishStepMs later. A
// long run of one book is therefore published whole. Entries without a record ("objectID") are
// dropped. Both notebook lists of the library (the book grid and the notebook chooser) load this way.
// The steps are delayed calls of the owner, so cancelling the owner's calls stops them.
// Thread contract: main thread only.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class BookGroupPublisher
{
public:
    // One group: a book and where its entries lie in the published list.
    struct BookGroup
    {
        QString localbookmd5;
        int offset = 0;
        int count = 0;
        int forumcount = 0;
    };

    static constexpr int kPublishBatch = 50;
    static constexpr int kPublishStepMs = 100;

    // `published` runs after every step, with `finished` true when the step published the list's
    // last group.
    BookGroupPublisher(const void *owner, std::function<void(bool finished)> published);

    // Cancels the owner's pending calls, forgets what was published and publishes `sorted`
    // from its start: the first step runs now.
    void start(QList<QVariantMap> sorted);
    // Cancels the owner's pending calls and forgets everything.
    void clear();
    // Cancels the owner's pending calls; what was published stays, the rest is not published.
    void stop();
    // Shows `list` as published, grouped as `books`, without a load (a load started later
    // replaces it).
    void show(QList<QVariantMap> list, QList<BookGroup> books);

    const QList<BookGroup> &books() const { return m_books; }
    const QList<QVariantMap> &topicInfoList() const { return m_topicInfoList; }
    // The entries of the load under way (published or not), those without a record left out
    // once passed.
    const QList<QVariantMap> &pending() const { return m_pending; }

private:
    void step();

    const void *m_owner;
    std::function<void(bool)> m_published;
    QList<BookGroup> m_books;
    QList<QVariantMap> m_topicInfoList;
    QList<QVariantMap> m_pending;
    QString m_lastBook;
    int m_lastTopicCount = 0;
    int m_lastTopicOff = 0;
};
