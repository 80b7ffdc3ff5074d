#pragma once
// One small store for the outline's tests: notebook T1 on books A (32-character id) and B (its
// extra book, a 64-character id whose notes may carry the 32-character form), notebook T2; a tree
// with a child under two parents, two notes listing each other, a loop of three, ids without rows,
// hidden and merged notes, PDF and EPUB positions, a flashcard, pending reviews. Time is manual.
#include "model/ModelTestSupport.h"

#include "model/CvActivity.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "outline/DigestTableView.h"
#include "outline/DigestTableViewCell.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FakeOutlineHost.h"

#include <QTimeZone>
#include <QTranslator>

#include <climits>

namespace outlinetest {

inline const QString kBookA = QString(32, QLatin1Char('a'));
inline const QString kBookB = QString(64, QLatin1Char('b'));
inline const QDateTime kNow(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc());

// The string tables' formats the outline reads, as the application's English table would give.
class Texts : public QTranslator
{
public:
    QString translate(const char *context, const char *key, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String("Localizable"))
            return {};
        static const QHash<QString, QString> texts { { "DaysDiff", "%d days" }, { "MonthsDiff", "%d months" },
            { "YearsDiff", "%d years" }, { "%02d-%02d", "%02d/%02d" }, { "NoneAuthor", "nobody" },
            { "DropboxStr", "Dropbox %@" }, { "EvernoteStr", "Evernote %@" } };
        return texts.value(QString::fromUtf8(key));
    }
    bool isEmpty() const override { return false; }
};

class OutlineTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(kNow);
        StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DigestTableView::kCurrentNoteSortKey);
        insert(QStringLiteral("Book"), { { "md5", kBookA } });
        insert(QStringLiteral("Book"), { { "md5", kBookB } });
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }

    void topic(const QString &id, const QVariantMap &more = {})
    {
        QVariantMap values { { "topicid", id }, { "localbookmd5", kBookA }, { "title", id } };
        values.insert(more);
        insert(QStringLiteral("Topic"), values);
    }
    // A note of T1 (unless given) modified `minute` minutes into 2025.
    std::shared_ptr<CvBookNote> note(const QString &id, int minute, const QVariantMap &more = {})
    {
        const QDateTime at = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60 * minute);
        QVariantMap values { { "noteid", id }, { "topicid", "T1" }, { "bookmd5", kBookA }, { "zindex", 0 },
            { "highlight_date", at }, { "note_date", at } };
        values.insert(more);
        return store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
    }
    void review(const QString &noteId, const QDateTime &time)
    {
        insert(QStringLiteral("Activity"),
            { { "action", CvActivity::kSpacedRepetition }, { "topicid", "T1" }, { "noteid", noteId },
                { "time", time } });
    }

    // The fixture store.
    void fill()
    {
        topic("T1", { { "booklist", kBookB }, { "mindlinks", "p2|p1|gone" } });
        topic("T2");
        // Newest first: p1 (20) is visited before p2 (19), so p1 keeps c1 and p2's list loses it.
        note("p1", 20,
            { { "startpage", 3 }, { "startpos", "100,700" }, { "notetitle", "Apple pie" },
                { "mindlinks", "c1|c2|ghost|h1|m1" }, { "highlight_style", "tarnel-annotation03" } });
        note("p2", 19,
            { { "startpage", 5 }, { "startpos", "100,700" }, { "notetitle", "Pear" },
                { "mindlinks", "c1|c3" }, { "highlight_style", "tarnel-annotation10" } });
        note("c1", 18, { { "startpage", 4 }, { "startpos", "100,500" }, { "highlight_text", "apple core" } });
        note("c2", 17,
            { { "startpage", 2 }, { "startpos", "10,10" }, { "notes_text", "it's 50% of a_b back\\ x*y" },
                { "mindlinks", "g1" } });
        note("g1", 16, { { "startpage", 2 }, { "startpos", "10,20" }, { "notetitle", "grandchild" } });
        note("c3", 15,
            { { "startpage", 6 }, { "startpos", "100,700" }, { "recognize_text", "Pear drawing" },
                { "mindclose", true }, { "mindlinks", "d3" } });
        note("d3", 14, { { "startpage", 6 }, { "startpos", "100,600" }, { "notetitle", "deep pear" } });
        note("h1", 13, { { "startpage", 3 }, { "notetitle", "Apple hidden" }, { "zindex", INT_MIN } });
        note("m1", 12, { { "startpage", 3 }, { "notetitle", "Apple merged" }, { "groupnoteid", "p1" } });
        // x and y list each other; the newer x keeps y.
        note("x", 11, { { "startpage", 8 }, { "startpos", "1,1" }, { "mindlinks", "y" } });
        note("y", 10, { { "startpage", 9 }, { "startpos", "1,1" }, { "mindlinks", "x" } });
        // Unlisted roots: on page 7, 0.6 points apart; the older highlight (nb) first.
        note("na", 9, { { "startpage", 7 }, { "startpos", "10,500.6" } });
        note("nb", 8,
            { { "startpage", 7 }, { "startpos", "300,500" }, { "highlight_date", kNow.addDays(-400) } });
        // Book B under its 32-character id: "###BOOK1".
        note("b1", 7,
            { { "bookmd5", kBookB.left(32) }, { "startpage", 1 }, { "startpos", "5,5" },
                { "notetitle", "on book b" } });
        // EPUB positions: the third part decides first.
        note("e1", 6,
            { { "startpage", 10 }, { "startpos", "/4/2[chap]|7|0.75" }, { "notetitle", "epub late" } });
        note("e2", 5,
            { { "startpage", 10 }, { "startpos", "/4/2[chap]|3|0.25" }, { "notetitle", "epub early" } });
        // Two roots on page 12: top to bottom whatever their dates.
        note("low", 1, { { "startpage", 12 }, { "startpos", "10,100" } });
        note("top", 0, { { "startpage", 12 }, { "startpos", "10,700" } });
        note("q1", 4,
            { { "startpage", 1 }, { "startpos", "0,0" }, { "notetitle", "Capital?" },
                { "highlight_text", "Paris" }, { "highlight_style", "tarnel-annotation13" } });
        note("t2a", 3,
            { { "topicid", "T2" }, { "startpage", 1 }, { "startpos", "1,1" },
                { "notetitle", "Apple in T2" } });
        note("t2b", 2,
            { { "topicid", "T2" }, { "startpage", 2 }, { "startpos", "1,1" }, { "notetitle", "Banana" } });
        review("c1", kNow.addSecs(-3600));
        review("q1", kNow.addSecs(-7200));
        review("c3", kNow.addDays(3));
        ASSERT_TRUE(tool()->savedb());
    }

    std::shared_ptr<DigestTableView> outline(const QString &topicid = QStringLiteral("T1"), qreal width = 500)
    {
        auto table = std::make_shared<DigestTableView>(QRectF(0, 0, width, 800));
        table->setHost(&host);
        table->setCurrTopic(topicid);
        return table;
    }
    static QStringList shown(const DigestTableView &table)
    {
        QStringList ids;
        for (const auto &row : table.infoLst())
            ids.append(row->note->noteid());
        return ids;
    }
    static QStringList all(const DigestTableView &table)
    {
        QStringList ids;
        for (const auto &row : table.infoLstBack())
            ids.append(row->note->noteid());
        return ids;
    }

public:
    // The notebook pane around the outlines made here, and the workspace's shared answers.
    vltest::FakeOutlineHost host;
};

} // namespace outlinetest
