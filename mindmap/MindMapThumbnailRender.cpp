#include "mindmap/MindMapThumbnailRender.h"

#include "base/CallTrace.h"

MindMapThumbnailRender::MindMapThumbnailRender(QList<std::shared_ptr<CvBookNote>> notes,
    std::shared_ptr<CvBookNote> mainNote, bool nullMainNote, const QSizeF &outputSize, qreal zoomScale,
    const void *holder)
    : m_notes(std::move(notes))
    , m_mainNote(std::move(mainNote))
    , m_nullMainNote(nullMainNote)
    , m_outputSize(outputSize)
    , m_zoomScale(zoomScale)
    , m_holder(holder)
{
}

MindMapThumbnailRender::MindMapThumbnailRender(
    const QString &topicid, const QString &bookmd5, const QSizeF &outputSize, qreal zoomScale)
    : m_topicid(topicid)
    , m_bookmd5(bookmd5)
    , m_outputSize(outputSize)
    , m_zoomScale(zoomScale)
{
}

QImage MindMapThumbnailRender::drawToImage(bool)
{
    return {};
}

void MindMapThumbnailRender::main()
{
    CallTrace::record(QStringLiteral("MindMapThumbnailRender::main"),
        { { QStringLiteral("topicid"), m_topicid }, { QStringLiteral("bookmd5"), m_bookmd5 },
            { QStringLiteral("notes"), int(m_notes.size()) }, { QStringLiteral("size"), m_outputSize },
            { QStringLiteral("zoomScale"), m_zoomScale } });
}
