#pragma once
// A store with book tags for the tag tree's tests. Tags are written as a tree text: ids separated
// by spaces, a dot per level before each ("a .a1 ..a11 b"); the tag's id is its name. The text of
// what the tree shows and of what the store file holds use the same form, so a test compares them.
#include "model/QueryFixture.h"

#include "library/BookTagTreeHost.h"
#include "library/CvBookTagTableCell.h"
#include "library/CvBookTagTableView.h"
#include "library/LibraryNotifications.h"
#include "library/TagTitleEditView.h"
#include "model/CvBookTag.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"

#include <QHash>
#include <functional>

namespace tagtest {

class FilterHost : public BookTagTreeHost
{
public:
    QString currentTag() const override { return tag; }
    QString tag;
};

class TagTreeTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC));
        StoreTest::SetUp();
        ASSERT_TRUE(main());
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(CvBookTagTableView::kRootTagLinksKey);
        fnd::UbiquitousKeyValueStore::defaultStore().removeObjectForKey(CvBookTagTableView::kRootTagLinksKey);
        int next = 0;
        fnd::Uuid::setGeneratorForTesting([next]() mutable { return QStringLiteral("NEW%1").arg(next++); });
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().setTime(time);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 900));
        tree = std::make_shared<CvBookTagTableView>(QRectF(0, 0, 400, 900));
        tree->setHost(&host);
        window->addSubview(tree);
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.addObserver(
            this, notif::kBookMetaDirty, nullptr, [this](const fnd::Notification &) { ++metaDirty; });
        center.addObserver(this, notif::kSwitchTag, nullptr,
            [this](const fnd::Notification &n) { switches.append(n.userInfo()); });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        tree.reset();
        window.reset();
        ui::AnimationClock::shared().setManual(false);
        fnd::Uuid::setGeneratorForTesting({});
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }

    // Stores the tags of a tree text (folded ones given by id) and the root order; saves.
    void seed(const QString &text, const QStringList &folded = {}, std::optional<QString> rootOrder = {})
    {
        QHash<QString, QStringList> children;
        QStringList roots, order;
        QList<QString> stack;
        for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int level = int(item.size() - QString(item).remove(QLatin1Char('.')).size());
            const QString id = item.mid(level);
            order.append(id);
            stack.resize(level);
            if (level == 0)
                roots.append(id);
            else
                children[stack[level - 1]].append(id);
            stack.append(id);
        }
        for (const QString &id : order) {
            QVariantMap values { { "tagid", id }, { "tagname", id } };
            if (children.contains(id))
                values.insert("taglinks", children.value(id).join(QLatin1Char('|')));
            if (folded.contains(id))
                values.insert("tagclose", true);
            insert(QStringLiteral("BookTag"), values);
        }
        const QString rootLinks = rootOrder.value_or(roots.join(QLatin1Char('|')));
        fnd::UserDefaults::standardUserDefaults().setObject(rootLinks, CvBookTagTableView::kRootTagLinksKey);
        fnd::UbiquitousKeyValueStore::defaultStore().setString(
            rootLinks, CvBookTagTableView::kRootTagLinksKey);
        ASSERT_TRUE(tool()->savedb());
    }

    void load()
    {
        tree->loadTags();
        tree->layoutIfNeeded();
    }

    // The visible rows as a tree text.
    QString shown() const
    {
        QStringList out;
        for (const auto &row : tree->infoLst())
            out.append(QString(row->level, QLatin1Char('.')) + row->tag->tagid());
        return out.join(QLatin1Char(' '));
    }
    // The forest the store file holds, from the stored root order (roots missing from it
    // afterwards); every tag, folded or not. A tag reached twice shows twice.
    QString stored()
    {
        const auto context = reopened();
        QHash<QString, QString> links;
        QStringList ids;
        for (const auto &t : context->fetchObjects(store::FetchRequest(QStringLiteral("BookTag")))) {
            links.insert(t->value("tagid").toString(), t->value("taglinks").toString());
            ids.append(t->value("tagid").toString());
        }
        QSet<QString> children;
        for (const QString &l : links)
            for (const QString &c : l.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                children.insert(c);
        QStringList roots = storedRootOrder().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        ids.sort();
        for (const QString &id : ids)
            if (!children.contains(id) && !roots.contains(id))
                roots.append(id + QStringLiteral("?"));
        QStringList out;
        std::function<void(const QString &, int)> walk = [&](const QString &id, int level) {
            if (level > 20)
                return;
            out.append(QString(level, QLatin1Char('.')) + id);
            for (const QString &child : links.value(id).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                walk(child, level + 1);
        };
        for (const QString &root : roots)
            walk(root, 0);
        return out.join(QLatin1Char(' '));
    }
    // Both copies of the root order must agree; the user defaults' is answered.
    QString storedRootOrder()
    {
        const QString defaults
            = fnd::UserDefaults::standardUserDefaults().stringForKey(CvBookTagTableView::kRootTagLinksKey);
        EXPECT_EQ(
            fnd::UbiquitousKeyValueStore::defaultStore().stringForKey(CvBookTagTableView::kRootTagLinksKey),
            defaults)
            << "the cloud copy of the root order";
        return defaults;
    }
    // Every tag of the tree text shown, folded ones included, as the file holds.
    QString shownAll() const
    {
        QStringList out;
        for (const auto &row : tree->infoLstBack())
            out.append(QString(row->level, QLatin1Char('.')) + row->tag->tagid());
        return out.join(QLatin1Char(' '));
    }
    bool storedFolded(const QString &id)
    {
        return onDisk(QStringLiteral("BookTag"), QStringLiteral("tagid"), id)->value("tagclose").toBool();
    }

    int rowOf(const QString &id) const
    {
        for (int i = 0; i < tree->infoLst().size(); ++i)
            if (tree->infoLst()[i]->tag->tagid() == id)
                return i;
        return -1;
    }
    CvBookTagTableCell *cellOf(const QString &id)
    {
        tree->layoutIfNeeded();
        return dynamic_cast<CvBookTagTableCell *>(
            tree->cellForRowAtIndexPath(ui::IndexPath { 1, rowOf(id) }));
    }
    std::shared_ptr<CvBookTag> tagOf(const QString &id) { return tool()->getBookTag(id); }
    // A point of the row's title, clear of its buttons, in window coordinates.
    QPointF pointOf(const QString &id) const
    {
        const QRectF r = tree->rectForRowAtIndexPath(ui::IndexPath { 1, rowOf(id) });
        return tree->convertPointTo(QPointF(r.left() + 200, r.center().y()), nullptr);
    }

    // Real input: a press, moves 0.02 s apart with the animation clock following, a release.
    int press(const QPointF &at)
    {
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
        last = at;
        return window->beginTouch(at, time);
    }
    void moveTo(int touch, const QPointF &to, int steps = 1)
    {
        const QPointF from = last;
        for (int i = 1; i <= steps; ++i) {
            time += 0.02;
            last = from + (to - from) * (double(i) / steps);
            window->moveTouch(touch, last, time);
            ui::AnimationClock::shared().advanceTo(time);
        }
    }
    void hold(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            time += 1.0 / 60;
            ui::AnimationClock::shared().advanceTo(time);
        }
    }
    void release(int touch)
    {
        time += 0.02;
        window->endTouch(touch, last, time);
        settle();
    }
    void settle()
    {
        hold(40);
        fnd::Clock::advance(1000);
        QCoreApplication::processEvents();
        tree->layoutIfNeeded();
    }
    void click(const QPointF &at)
    {
        const int touch = press(at);
        release(touch);
    }
    // A sideways swipe of the row by dx, starting sideways so that it is taken as a swipe.
    void swipe(const QString &id, qreal dx)
    {
        const QPointF start = pointOf(id);
        const int touch = press(start);
        moveTo(touch, start + QPointF(dx >= 0 ? 12 : -12, 0), 2);
        moveTo(touch, start + QPointF(dx, 0), 4);
        release(touch);
    }
    // Waits for the name editor, puts `name` in its field and commits it as Return does.
    void typeName(const QString &name)
    {
        settle();
        settle();
        TagTitleEditView *editor = tree->titleEditor();
        ASSERT_NE(editor, nullptr) << "the name editor is open";
        ASSERT_NE(editor->superview(), nullptr) << "the name editor shows";
        editor->textView()->setText(name);
        editor->textView()->resignFirstResponder();
        settle();
    }

    FilterHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvBookTagTableView> tree;
    int metaDirty = 0;
    QList<QVariantMap> switches;
    double time = 100;
    QPointF last;
};

} // namespace tagtest
