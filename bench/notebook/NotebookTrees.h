#pragma once
// The generated notebook the notebook pane's benchmarks show: a book and notebook "T" of `count`
// notes in trees of a root and up to 24 children, one level down, with titles of 2-12 and
// excerpts of 20-60 random words; the same seed gives the same notebook. With `rootList` the
// notebook lists its roots in order.
#include "bench/mindmap/RandomWords.h"
#include "platform/store/Context.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <random>

namespace notebookbench {

inline void seedNotebookTrees(
    store::Context &context, const QString &book, int count, unsigned seed, bool rootList)
{
    using mindmapbench::words;
    context.insertNewObject("Book")->setValue("md5", book);
    auto topic = context.insertNewObject("Topic");
    topic->setValue("topicid", QStringLiteral("T"));
    topic->setValue("localbookmd5", book);
    std::mt19937 random(seed);
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
    QStringList roots;
    int n = 0;
    while (n < count) {
        const int size = std::min(count - n, std::uniform_int_distribution<int>(1, 25)(random));
        QStringList children;
        for (int k = 1; k < size; ++k)
            children << QStringLiteral("n%1").arg(n + k);
        roots << QStringLiteral("n%1").arg(n);
        for (int k = 0; k < size; ++k) {
            auto r = context.insertNewObject("BookNote");
            r->setValue("noteid", QStringLiteral("n%1").arg(n + k));
            r->setValue("topicid", QStringLiteral("T"));
            r->setValue("bookmd5", book);
            r->setValue("zindex", 0);
            r->setValue("startpage", 1 + (n + k) % 300);
            r->setValue("highlight_date", base.addSecs(n + k));
            r->setValue("note_date", base.addSecs(n + k));
            r->setValue("notetitle", words(random, std::uniform_int_distribution<int>(2, 12)(random)));
            r->setValue("highlight_text", words(random, std::uniform_int_distribution<int>(20, 60)(random)));
            if (k == 0 && !children.isEmpty())
                r->setValue("mindlinks", children.join(QLatin1Char('|')));
        }
        n += size;
    }
    if (rootList)
        topic->setValue("mindlinks", roots.join(QLatin1Char('|')));
}

} // namespace notebookbench
