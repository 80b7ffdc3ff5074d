/*
 * Builds records in a temporary store, shows them through a real topic switch controller in a
 * window, and drives it by touch and by a clock the test moves. The usual path is the add methods,
 * then save() where the store file itself is to be read, then show(), then taps and time steps,
 * with the results read back from the controller or from the file. The current services, the clock
 * and the user defaults are process-wide, so each test sets them up and the first two are put back
 * afterwards.
 */
#pragma once
// A small library for the book grid's tests: books (with a cover, a settings title, tags), their
// notebooks (visit and creation dates, hidden or not) and notes, in a store of its own.
#include "library/CvBookCollectionViewCell.h"
#include "library/CvUITopicSwitchController.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Window.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vltest {

// A 32-character identity made from a name, and its 64-character long form.
inline QString md5Of(const QString &name)
{
    // The same name gives the same identity in every run, so a test can work out a key again
    // instead of keeping it.
    return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex());
}
inline QString longMd5Of(const QString &name)
{
    // The first 32 characters equal md5Of(name), so the long and short forms of one book share a
    // prefix.
    return md5Of(name) + md5Of(name + QStringLiteral("+"));
}

inline QDateTime day(int d)
{
    // Counted from zero: day(1) is 24 hours after day(0), and a negative number gives an earlier
    // day. Noon UTC keeps the result independent of the machine's time zone.
    return QDateTime(QDate(2026, 1, 1).addDays(d), QTime(12, 0), Qt::UTC);
}

class BookGridFixture : public testing::Test
{
protected:
    // The clock stands at day(100), so visits made with day(0) to day(99) lie in the past. An
    // invalid variant under the sort key drops a choice left by an earlier test.
    void SetUp() override
    {
        AppStoreServices::setCurrent(&m_services);
        fnd::Clock::setManual(day(100));
        fnd::UserDefaults::standardUserDefaults().setObject(QVariant(), CvUITopicSwitchController::kSortKey);
    }
    void TearDown() override
    {
        // Delayed calls are keyed by the controller's address, so they are cancelled while it
        // still exists. The services are detached last, before m_services is destroyed with the
        // fixture.
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_grid.get()));
        m_window.reset();
        m_grid.reset();
        fnd::Clock::setSystem();
        AppStoreServices::setCurrent(nullptr);
    }

    static QByteArray png(const QColor &colour, QSize size = QSize(120, 160))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // An empty long identity or an invalid colour leaves that attribute unset instead of storing a
    // blank value.
    store::RecordPtr addBook(
        const QString &md5, const QString &file, const QString &md5long = {}, const QColor &cover = {})
    {
        auto book = context()->insertNewObject(entity::kBook);
        book->setValue(attr::kMd5, md5);
        if (!md5long.isEmpty())
            book->setValue(attr::kMd5long, md5long);
        book->setValue(attr::kFile, file);
        if (cover.isValid())
            book->setValue(attr::kThumbnail, QVariant::fromValue(fnd::PngImage(png(cover))));
        return book;
    }
    store::RecordPtr addConfig(const QString &md5, const QString &title, const QString &taglist = {})
    {
        auto config = context()->insertNewObject(entity::kBookConfig);
        config->setValue(attr::kMd5, md5);
        // Null and empty differ here: a null title leaves the attribute unset, while an empty one
        // that is not null is stored. An empty tag list is left out either way.
        if (!title.isNull())
            config->setValue(attr::kTitle, title);
        if (!taglist.isEmpty())
            config->setValue(attr::kTaglist, taglist);
        return config;
    }
    void addTag(const QString &id, const QString &name)
    {
        auto tag = context()->insertNewObject(entity::kBookTag);
        tag->setValue(attr::kTagid, id);
        tag->setValue(attr::kTagname, name);
    }
    store::RecordPtr addTopic(const QString &id, const QString &md5, const QDateTime &visit,
        const QDateTime &made = {}, const QString &title = {})
    {
        auto topic = context()->insertNewObject(entity::kTopic);
        topic->setValue(attr::kTopicid, id);
        topic->setValue(attr::kLocalbookmd5, md5);
        if (visit.isValid())
            topic->setValue(attr::kLastvisit, visit);
        if (made.isValid())
            topic->setValue(attr::kDate, made);
        // Without a title the notebook is named by its id; an empty title that is not null is kept
        // as given.
        topic->setValue(attr::kTitle, title.isNull() ? id : title);
        return topic;
    }
    void addNote(const QString &id, const QString &topicid, const QString &md5, const QString &group = {})
    {
        auto note = context()->insertNewObject(entity::kBookNote);
        note->setValue(attr::kNoteid, id);
        note->setValue(attr::kTopicid, topicid);
        note->setValue(attr::kBookmd5, md5);
        if (!group.isEmpty())
            note->setValue(attr::kGroupnoteid, group);
    }
    // Rows of a query on the store file (or the store at `path`), columns joined by "|" (NULL as "~").
    QStringList rows(const QByteArray &sql, const QString &path = {})
    {
        QStringList out;
        sqlite3 *db = nullptr;
        const QString file = path.isEmpty() ? m_services.storePath() : path;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            // SQLite can hand out a handle even when opening fails, so it is closed here too.
            sqlite3_close(db);
            ADD_FAILURE() << "store not readable";
            return out;
        }
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db);
        // A failed prepare leaves stmt null, which skips the loop and makes the finalize below do
        // nothing.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                cols << (text ? QString::fromUtf8(text) : QStringLiteral("~"));
            }
            out << cols.join('|');
        }
        // Finalized before closing, as sqlite3_close refuses while a statement is open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
    // A failed ASSERT leaves only this method; the calling test runs on.
    void save() { ASSERT_TRUE(CvModelTool::sharedInstance()->savedb()); }
    std::shared_ptr<store::Context> context()
    {
        return CvModelTool::sharedInstance()->managedObjectContext();
    }

    // Created on first use, so a test can add records and set the sort order before the controller
    // exists. The readers below use m_grid directly and need this called first.
    CvUITopicSwitchController &grid()
    {
        if (!m_grid)
            m_grid = std::make_shared<CvUITopicSwitchController>();
        return *m_grid;
    }
    static void setSort(CvUITopicSwitchController::BookSort sort)
    {
        fnd::UserDefaults::standardUserDefaults().setInteger(int(sort), CvUITopicSwitchController::kSortKey);
    }
    // The grid's items as their books' keys, and each item's notebooks in order.
    QStringList shownBooks() const
    {
        QStringList out;
        for (const auto &group : m_grid->books())
            out.append(group.localbookmd5);
        return out;
    }
    QStringList notebooksOf(int item) const
    {
        const auto &group = m_grid->books().at(item);
        QStringList out;
        // Each book owns a run of the one flat notebook list: offset 3 and count 2 read entries 3
        // and 4.
        for (int i = group.offset; i < group.offset + group.count; ++i)
            out.append(m_grid->topicInfoList().at(i).value(QStringLiteral("topicid")).toString());
        return out;
    }

    // The grid in a window of `height`, loaded in Name order.
    void show(qreal height = 600)
    {
        // Replaces any order set before; for another one, call setSort() after show() and load
        // again.
        setSort(CvUITopicSwitchController::BookSort::Name);
        ui::AnimationClock::shared().setManual(true);
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 500, height));
        grid().view()->setFrame(m_window->bounds());
        m_window->addSubview(grid().sharedView());
        grid().loadTopics({});
        grid().collectionView()->layoutSubviews();
    }
    CvBookCollectionViewCell *cellAt(int item)
    {
        // The cast is unchecked and keeps a null null, so test the result for an item that may
        // have no cell.
        return static_cast<CvBookCollectionViewCell *>(
            grid().collectionView()->cellForItemAtIndexPath({ 0, item }));
    }
    void tap(const QPointF &inWindow)
    {
        // Static, so time keeps rising across taps and tests: the first tap runs from 5001 to
        // 5001.05, the next starts at 5002.
        static double t = 5000;
        t += 1;
        ui::AnimationClock::shared().advanceTo(t);
        const int id = m_window->beginTouch(inWindow, t);
        m_window->endTouch(id, inWindow, t + 0.05);
    }
    QPointF centreOf(const ui::View &view)
    {
        // Gives window coordinates, as tap() expects, so show() must have made the window.
        return view.convertRectTo(view.bounds(), m_window.get()).center();
    }
    static void advance(qint64 ms)
    {
        // Small steps let events run between them, rather than after one jump. The time is rounded
        // up to whole steps: 25 moves the clock 30 ms.
        for (qint64 done = 0; done < ms; done += 10) {
            fnd::Clock::advance(10);
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<ui::Window> m_window;
    AppStoreServices m_services { QString::fromStdString(makeTempDir("bookgrid")) };
    std::shared_ptr<CvUITopicSwitchController> m_grid;
};

} // namespace vltest
