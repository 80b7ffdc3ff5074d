#pragma once

// Note texts for the map benches: words drawn from a fixed list by the bench's seeded generator, so
// every run and every bench measures the same notebook.
#include <QString>
#include <QStringList>

#include <random>

namespace mindmapbench {

inline const QStringList &wordList()
{
    static const QStringList list = QStringLiteral(
        "reading notes map river stone light theory method chapter argument evidence question answer "
        "memory pattern structure language history science field model system process change value "
        "world study idea early later between across under within without because although")
                                        .split(QLatin1Char(' '));
    return list;
}

inline QString words(std::mt19937 &random, int count)
{
    const QStringList &list = wordList();
    QStringList out;
    std::uniform_int_distribution<qsizetype> pick(0, list.size() - 1);
    for (int i = 0; i < count; ++i)
        out.append(list[pick(random)]);
    return out.join(QLatin1Char(' '));
}

} // namespace mindmapbench
