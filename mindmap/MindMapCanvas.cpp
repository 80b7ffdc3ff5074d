#include "mindmap/MindMapCanvas.h"

#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"

MindMapCanvas::MindMapCanvas(const QRectF &frame)
    : ui::View(frame)
    , m_tiledView(std::make_shared<MindMapTiledView>(QRectF(QPointF(0, 0), frame.size())))
{
    addSubview(m_tiledView);
}

MindMapCanvas::~MindMapCanvas()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void MindMapCanvas::setNotes(QList<std::shared_ptr<MindMapNote>> notes)
{
    m_notes = std::move(notes);
    m_tiledView->layer()->setNotes(m_notes);
}

void MindMapCanvas::setLinks(QList<MindMapLink> links)
{
    m_links = std::move(links);
    m_tiledView->layer()->setLinks(m_links, m_reverseMap);
}

void MindMapCanvas::setReverseMap(QHash<QString, QList<MindMapLink>> reverse)
{
    m_reverseMap = std::move(reverse);
    m_tiledView->layer()->setLinks(m_links, m_reverseMap);
}

void MindMapCanvas::refreshTiles(const QRectF &rect)
{
    m_tiledView->refreshTiles(rect);
}

void MindMapCanvas::delayRefreshDB(int delayMs)
{
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayRefreshDB", {}, delayMs, [this] {
        const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : QString();
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
            static_cast<const void *>(this), { { QStringLiteral("topicid"), topicid } });
    });
}
