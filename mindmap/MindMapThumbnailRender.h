#pragma once
// A render of a mind map into a picture, off screen: a note's subtree (the card editor's question
// pictures) or a notebook's whole map (its thumbnail). A stand-in until the map is built: it
// records what it was asked to render when it runs (CallTrace) and draws nothing, so drawToImage
// answers a null image.
// Thread contract: made on the main thread; run on one queue thread at a time.
#include "platform/foundation/Operation.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class CvBookNote;

class MindMapThumbnailRender : public fnd::Operation
{
public:
    // The subtree of `mainNote` among `notes`; `nullMainNote` draws the main note as an empty
    // placeholder. `holder` only tells the asker's own picture apart from others when it comes back.
    MindMapThumbnailRender(QList<std::shared_ptr<CvBookNote>> notes, std::shared_ptr<CvBookNote> mainNote,
        bool nullMainNote, const QSizeF &outputSize, qreal zoomScale, const void *holder);
    // The whole map of the notebook `topicid` (`bookmd5` empty for every book's notes).
    MindMapThumbnailRender(
        const QString &topicid, const QString &bookmd5, const QSizeF &outputSize, qreal zoomScale);

    // Renders on the calling thread; a null image when nothing was drawn. `clearBackground` leaves
    // a one-note subtree without its boundary and marks.
    QImage drawToImage(bool clearBackground = false);

protected:
    void main() override;

private:
    QList<std::shared_ptr<CvBookNote>> m_notes;
    std::shared_ptr<CvBookNote> m_mainNote;
    bool m_nullMainNote = false;
    QString m_topicid;
    QString m_bookmd5;
    QSizeF m_outputSize;
    qreal m_zoomScale = 1;
    const void *m_holder = nullptr;
};
