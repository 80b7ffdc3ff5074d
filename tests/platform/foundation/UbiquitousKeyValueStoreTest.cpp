/*
 * Checks a key-value store that keeps strings and data apart and announces outside changes through
 * the default notification center. The test posts such changes itself, while a listener that lives
 * as long as the test collects what arrives. Local writes and synchronize() must stay silent.
 */
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/foundation/NotificationCenter.h"

#include <QStringList>
#include <gtest/gtest.h>

using fnd::Notification;
using fnd::NotificationCenter;
using fnd::UbiquitousKeyValueStore;

namespace {

// Every change notification of the default centre during the test.
struct Heard
{
    // The handler captures `this`, so the object must not move while it is registered. The id is
    // kept because a handler has no observer pointer to be removed by.
    Heard()
    {
        id = NotificationCenter::defaultCenter().addHandler(UbiquitousKeyValueStore::kDidChangeExternallyName,
            nullptr, [this](const Notification &n) { notes.push_back(n); });
    }
    ~Heard() { NotificationCenter::defaultCenter().removeObserverById(id); }
    NotificationCenter::ObserverId id = 0;
    std::vector<Notification> notes;
};

TEST(UbiquitousKeyValueStoreTest, ValuesAnswerOnlyForTheirKind)
{
    UbiquitousKeyValueStore store;
    store.setString("t1,t2", "corvane_roottaglinks");
    // The value comes first and the key second. With both given as text, swapped arguments would
    // still compile for setString.
    store.setData(QByteArray("\x01\x02", 2), "corvane_hiddenbookmd5s");
    struct Case
    {
        const char *key;
        QString string;
        QByteArray data;
        const char *why;
    };
    const Case cases[] = {
        { "corvane_roottaglinks", "t1,t2", {}, "a string is no data" },
        { "corvane_hiddenbookmd5s", {}, QByteArray("\x01\x02", 2), "data is no string" },
        { "missing", {}, {}, "a missing key answers nothing" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(store.stringForKey(c.key), c.string);
        // QString's == treats null and empty as equal, so this separate check tells a missing
        // string from an empty one.
        EXPECT_EQ(store.stringForKey(c.key).isNull(), c.string.isNull());
        EXPECT_EQ(store.dataForKey(c.key), c.data);
    }
    store.removeObjectForKey("corvane_roottaglinks");
    EXPECT_TRUE(store.stringForKey("corvane_roottaglinks").isNull());
}

TEST(UbiquitousKeyValueStoreTest, OnlyAnExplicitPostReportsAChange)
{
    // Listening starts before the store is built, so a notification sent by its constructor would
    // be caught too.
    Heard heard;
    UbiquitousKeyValueStore store;
    store.setString("a", "k1");
    store.setData("b", "k2");
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(store.synchronizeCount(), 1);
    EXPECT_TRUE(heard.notes.empty()) << "local writes and synchronising are no outside change";

    store.postExternalChange(UbiquitousKeyValueStore::ChangeReason::InitialSync, { "k1", "k2" });
    store.postExternalChangeWithoutReason({ "k1" });
    ASSERT_EQ(heard.notes.size(), 2u);
    const Notification &n = heard.notes[0];
    EXPECT_EQ(n.sender(), &store);
    // Listeners read the reason as a plain integer, so this pins InitialSync to 1.
    EXPECT_EQ(n.value(UbiquitousKeyValueStore::kChangeReasonKey).toInt(), 1);
    EXPECT_EQ(n.value(UbiquitousKeyValueStore::kChangedKeysKey).toStringList(), QStringList({ "k1", "k2" }));
    // Looks for the key itself, since toInt() on an absent value would give 0 and could pass for a
    // reason.
    EXPECT_FALSE(heard.notes[1].userInfo().contains(UbiquitousKeyValueStore::kChangeReasonKey));
}

} // namespace
