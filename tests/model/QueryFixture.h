#pragma once
// One small store for the query tests: two books (one with the long identity), a visible, a
// hidden and a shared notebook, notes on PDF and EPUB positions, helpers to add more.
#include "ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"

#include <QTimeZone>

namespace modeltest {

// A plain text comment.
inline QVariantMap textComment(const QString &t)
{
    return { { "type", "TextNote" }, { "text", t } };
}

// A rich comment: "see " plain, the tag bold and red, " now" italic.
inline QVariantMap richComment(const QString &tag)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil Helvetica;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 see {\\b\\cf1 "
        + tag.toUtf8() + "}{\\i  now}}";
    return { { "type", "HtmlNote" }, { "html", "<p>see <b>" + tag + "</b> now</p>" }, { "rtf", rtf },
        { "text", "see " + tag + " now" } };
}

class QueryFixture : public StoreTest
{
protected:
    // Book A: short and long identity; book B: short identity only; book C: not in the library.
    const QString kBookA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")
        + QStringLiteral("11111111111111111111111111111111");
    const QString kBookB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    const QString kBookC = QStringLiteral("cccccccccccccccccccccccccccccccc");

    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        StoreTest::SetUp();
        ASSERT_TRUE(main());
        insert(QStringLiteral("Book"), { { "md5", kBookA.left(32) }, { "md5long", kBookA } });
        insert(QStringLiteral("Book"), { { "md5", kBookB } });
        topic("T1", kBookA, {}); // visible
        topic("T2", kBookB, fnd::Clock::now()); // hidden (history notebook)
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }

    // Counts a notification while the fixture lives.
    int *observe(const QString &name)
    {
        auto counter = std::make_shared<int>(0);
        m_counters.append(counter);
        fnd::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr, [counter](const fnd::Notification &) { ++*counter; });
        return counter.get();
    }

    std::shared_ptr<CvTopic> topic(
        const QString &id, const QString &book, const QDateTime &historydate, const QVariantMap &more = {})
    {
        QVariantMap values { { "topicid", id }, { "localbookmd5", book }, { "title", id } };
        if (historydate.isValid())
            values.insert("historydate", historydate);
        values.insert(more);
        return store::recordCast<CvTopic>(insert(QStringLiteral("Topic"), values));
    }

    // A note; `minute` orders highlight_date and note_date.
    std::shared_ptr<CvBookNote> note(
        const QString &id, const QString &topicId, const QVariantMap &more = {}, int minute = 0)
    {
        const QDateTime at = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60 * minute);
        QVariantMap values { { "noteid", id }, { "topicid", topicId }, { "highlight_date", at },
            { "note_date", at } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }

    static QStringList ids(const QList<std::shared_ptr<CvBookNote>> &notes)
    {
        QStringList out;
        for (const auto &n : notes)
            out.append(n->noteid());
        return out;
    }

private:
    QList<std::shared_ptr<int>> m_counters;
};

} // namespace modeltest
