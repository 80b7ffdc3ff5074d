/*
 * Turns a notebook's notes into one flat list in which position and level alone express the tree.
 * build() has NoteListing do the selecting, repairing and ordering; roots() and children() then
 * only scan levels, so they rely on the entries staying in outline order.
 */
#include "exchange/ExportNoteTable.h"

#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/NoteListing.h"

#include <QHash>

ExportNoteTable ExportNoteTable::build(const QString &topicid)
{
    ExportNoteTable table;
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
    NoteListing::Request request;
    request.topicIds = { topicid };
    request.topicOrder = { topicid };
    request.stampRepairs = false;
    // The notebook's own child list orders its roots; an id listed twice keeps its last place.
    QHash<QString, int> rootOrder;
    // Without a topic the order stays empty. Empty parts take no number: "a|b||a" gives a 0, then
    // b 1, then a 2 in place of 0.
    if (topic) {
        int place = 0;
        for (const QString &id : topic->mindlinks().split(QLatin1Char('|'))) {
            if (!id.isEmpty())
                rootOrder.insert(id, place++);
        }
    }
    request.rootOrder = rootOrder;
    NoteListing::Result listed = NoteListing::list(request);
    table.m_entries = std::move(listed.ordered);
    table.m_repaired = listed.repaired;
    return table;
}

QList<int> ExportNoteTable::roots() const
{
    QList<int> out;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->level == 0)
            out.append(int(i));
    }
    return out;
}

QList<int> ExportNoteTable::children(int index) const
{
    QList<int> out;
    if (index < 0 || index >= m_entries.size())
        return out;
    const int level = m_entries[index]->level;
    // With levels 0 1 2 1 0, children(0) gives 1 and 3: entry 2 is too deep, and entry 4 ends the
    // subtree.
    for (qsizetype i = index + 1; i < m_entries.size() && m_entries[i]->level > level; ++i) {
        if (m_entries[i]->level == level + 1)
            out.append(int(i));
    }
    return out;
}
