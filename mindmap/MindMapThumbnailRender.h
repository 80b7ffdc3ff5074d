#pragma once
// A mind map drawn off screen into a picture, without views, in one of two modes:
// - notebook mode: a notebook's whole map (or a book's own notes) at an output size and zoom,
//   centred on the most recently changed note, and kept as a PNG (MindMapPictureFiles) under a
//   hash of what it shows, so an unchanged notebook is not drawn twice;
// - note mode: one note with its direct children fitted into the output size (a note's map in
//   exports, flashcards and the outline digest); nothing is kept.
// As an operation on a queue it answers on the main thread with SaveMindMapThumbnail or
// SaveNoteImage; drawToImage draws on the calling thread and answers the picture.
//
// The render builds its own nodes from the calling thread's store context and reads no record of
// another context: a client's main note record is used for its id only. Drawn on a worker, text
// layers render themselves and rich comments go through the main thread (blocking that thread
// while waiting for the picture makes each such comment wait out its time limit and stay blank);
// drawn on the main thread, rich comments without a kept picture stay blank.
// Thread contract: made on the client's thread; drawToImage on the calling thread; main() on the
// queue's thread; the notifications are posted on the main thread.
#include "platform/foundation/Operation.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class CvBookNote;
class MindMapNote;

class MindMapThumbnailRender : public fnd::Operation
{
public:
    static const QString kSaveMindMapThumbnail; // "SaveMindMapThumbnail"
    static const QString kSaveNoteImage; // "SaveNoteImage"
    static constexpr qsizetype kImageCacheCount = 400;
    static constexpr qint64 kImageCacheCost = 1048576; // times the screen scale squared
    static constexpr int kNoteNodeWidth = 700;

    // Note mode: `mainNote` (its id is kept) among `notes` (their ids are kept, in order);
    // `nullMainNote` draws the main note bare. `holder` tells the asker's picture apart when it
    // comes back; it is never dereferenced.
    MindMapThumbnailRender(const QList<std::shared_ptr<CvBookNote>> &notes,
        std::shared_ptr<CvBookNote> mainNote, bool nullMainNote, const QSizeF &outputSize, qreal zoomScale,
        const void *holder);
    // Notebook mode: the map of notebook `topicid`, or the own notes of the book `bookmd5` when
    // `topicid` is that book's identity (md5real).
    MindMapThumbnailRender(
        const QString &topicid, const QString &bookmd5, const QSizeF &outputSize, qreal zoomScale);

    QString currTopic() const { return m_currTopic; }
    QString currBook() const { return m_currBook; }
    QSizeF outputSize() const { return m_outputSize; }
    qreal zoomScale() const { return m_zoomScale; }
    QStringList noteIds() const { return m_noteIds; }
    QString mainNoteId() const { return m_mainNoteId; }
    bool nullMainNote() const { return m_nullMainNote; }
    const void *holder() const { return m_holder; }

    // The picture (scale 1: points are pixels), or null: notebook mode when currTopic is set,
    // else note mode when mainNoteId is set. `clearBackground` (note mode) draws every node up to
    // the main one without boundary, badge or audio mark.
    QImage drawToImage(bool clearBackground = false);

    // Post the answer on the main thread (from any thread, without waiting).
    void saveThumbnailImage(const QImage &image);
    void saveNoteImage(const QImage &image);

    // The map's newest note (by note_date) in the calling thread's context, or null.
    static std::shared_ptr<CvBookNote> getNewestNoteFrom(const QString &bookmd5, const QString &topicid);
    // The notebook picture, from its kept file when one matches, else drawn and kept; null for an
    // empty map.
    static QImage drawToImageWithSize(
        const QSizeF &size, qreal zoomScale, const QString &currBook, const QString &currTopic);
    // Draws `nodes` into a new picture around `centerNote` (null: a blank picture of the size);
    // keeps it under `hash` ("<hash>.png") when one is given.
    static QImage drawToImageWithSize(const QSizeF &size, qreal zoomScale,
        const QList<std::shared_ptr<MindMapNote>> &nodes, const std::shared_ptr<MindMapNote> &centerNote,
        const QString &hash, bool noteMode);
    // Note mode for a record no context can look up (one made for a picture only): its node alone,
    // made from the record itself, drawn `outputSize` large (null for an empty size or no note).
    static QImage drawNoteRecord(
        const std::shared_ptr<CvBookNote> &note, const QSizeF &outputSize, qreal zoomScale);
    // The size a note takes drawn as a node `width` wide, expanded, with a collapsed child node for
    // every note its mindlinks name that exists: the total bounds of the node and those children.
    static QSizeF getSizeOfNote(const std::shared_ptr<CvBookNote> &note, qreal width);
    // The 32 hex digits naming a notebook picture: the MD5 of the deterministic text form of the
    // size, zoom, notebook, the newest note's content and application hashes, the theme, the
    // version and the map style.
    static QString keyHash(const QSizeF &size, qreal zoomScale, const QString &topicid,
        const CvBookNote &newest, const QVariant &mapStyle);

protected:
    void main() override;

private:
    QImage drawNoteImage(bool clearBackground);

    QString m_currTopic;
    QString m_currBook;
    QSizeF m_outputSize;
    qreal m_zoomScale = 1;
    QStringList m_noteIds;
    QString m_mainNoteId;
    std::shared_ptr<CvBookNote> m_mainNote; // the client's record: posted back, never read here
    bool m_nullMainNote = false;
    const void *m_holder = nullptr;
};
