#pragma once
// A store per test for the mind map's nodes and tree loading, with the title and excerpt fonts
// pinned to DejaVu Sans (installed everywhere the tests run) and time on a manual clock.
#include "model/ModelTestSupport.h"

#include "mindmap/MindMapNote.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FakeNoteEditability.h"
#include "support/ShotChecks.h"

#include <QFileInfo>
#include <QTimeZone>

namespace mindmaptest {

inline const QDateTime kNow(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc());
inline const QString kBook = QString(32, QLatin1Char('a'));
inline const QString kBookLong = QString(64, QLatin1Char('b'));

class MindMapTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(kNow);
        StoreTest::SetUp();
        auto &defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("DejaVu Sans"), MindMapNote::kNoteFontKey);
        defaults.setObject(QStringLiteral("DejaVu Sans"), MindMapNote::kHighlightFontKey);
        defaults.removeObjectForKey(MindMapNote::kNoUpperCaseTitleKey);
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }

    // The map asks it whether its notes may be edited, as the reader pane answers in the app.
    vltest::FakeNoteEditability m_editability;

    std::shared_ptr<CvTopic> topic(const QString &id, const QVariantMap &more = {})
    {
        QVariantMap values { { "topicid", id }, { "localbookmd5", kBook }, { "title", id } };
        values.insert(more);
        return store::recordCast<CvTopic>(insert(QStringLiteral("Topic"), values));
    }
    // A note of T1 (unless given) changed `minute` minutes into 2025.
    std::shared_ptr<CvBookNote> note(const QString &id, int minute = 0, const QVariantMap &more = {})
    {
        const QDateTime at = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60 * minute);
        QVariantMap values { { "noteid", id }, { "topicid", "T1" }, { "bookmd5", kBook }, { "zindex", 0 },
            { "highlight_date", at }, { "note_date", at } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }
    static std::shared_ptr<MindMapNote> node(
        const std::shared_ptr<CvBookNote> &n = nullptr, qreal width = 200)
    {
        auto m = std::make_shared<MindMapNote>();
        m->setFrame(QRectF(0, 0, width, 100));
        if (n)
            m->setNote(n);
        return m;
    }
    // What sqlite3 prints for a query on the store file.
    QStringList rows(const QString &query) const
    {
        return vltest::sqliteRows(QFileInfo(m_services->storePath()).absolutePath(), query);
    }
};

} // namespace mindmaptest
