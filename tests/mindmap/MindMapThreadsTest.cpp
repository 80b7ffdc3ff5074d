// A map built off screen on a worker thread, in its own store context, while the main thread
// builds another: the worker measures what the main thread measures, and neither touches the
// user's font choice (run under ThreadSanitizer by the tsan build).
#include "MindMapFixture.h"
#include "support/StoreThreadGuard.h"

#include "mindmap/MindMapTree.h"

#include <atomic>
#include <thread>

using namespace mindmaptest;

namespace {

// Node heights by note id, of notes "<prefix>N".
QMap<QString, qreal> heights(const MindMapTreeResult &tree, const QString &prefix)
{
    QMap<QString, qreal> out;
    for (const auto &n : tree.notes)
        out.insert(n->note()->noteid().mid(prefix.size()), n->frame().height());
    return out;
}

} // namespace

// Any record read or write on a thread that does not own the record's context fails the test.
class MindMapThreads : public MindMapTest
{
    vltest::StoreThreadGuard m_storeGuard;
};

TEST_F(MindMapThreads, AWorkerBuildsWhatTheMainThreadBuildsAndWritesNoDefault)
{
    topic("T1");
    topic("T2");
    for (const QString &t : { QStringLiteral("T1"), QStringLiteral("T2") }) {
        for (int i = 0; i < 40; ++i) {
            const QString id = t + QString::number(i);
            QVariantMap more { { "topicid", t }, { "notetitle", QStringLiteral("title number %1").arg(i) },
                { "highlight_text",
                    QStringLiteral("an excerpt of some words that wrap, number %1").arg(i) } };
            if (i % 5 == 0)
                more.insert("notes",
                    QVariantList { QVariantMap {
                        { "type", "TextNote" }, { "text", QStringLiteral("comment #tag %1").arg(i) } } });
            if (i + 1 < 40 && i % 4 != 3)
                more.insert("mindlinks", t + QString::number(i + 1));
            note(id, i, more);
        }
    }
    ASSERT_TRUE(tool()->savedb());
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("No Such Face"), MindMapNote::kNoteFontKey);

    // A plain thread and an atomic flag: the hand-back is one ThreadSanitizer sees (a QThread's
    // own wait happens inside the uninstrumented Qt library).
    QMap<QString, qreal> onWorker;
    std::atomic<bool> done { false };
    std::thread worker([&] {
        const MindMapTreeResult tree = LoadMindMapTree({}, "T2", true, false, {});
        onWorker = heights(tree, "T2");
        done = true;
    });
    const MindMapTreeResult onMain = LoadMindMapTree({}, "T1", false, false, {});
    modeltest::pumpUntil([&] { return done.load(); });
    worker.join();

    ASSERT_EQ(onWorker.size(), 40);
    EXPECT_EQ(onWorker, heights(onMain, "T1"));
    EXPECT_EQ(defaults.stringForKey(MindMapNote::kNoteFontKey), "No Such Face");
    EXPECT_EQ(defaults.stringForKey(MindMapNote::kHighlightFontKey), "DejaVu Sans");
}
