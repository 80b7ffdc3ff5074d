#pragma once
// A notebook pictured by the covers of its books: the main book's cover fills the picture, and the
// covers of its further books are laid over its lower right corner, each two thirds the size of
// the one before, with a soft shadow. The notebook chooser queues one operation per notebook it
// shows; sharing a notebook draws the picture directly.
// Thread contract: made on the main thread; main() and drawToImage() run on any one thread and read
// the store through that thread's context; the block runs on the main thread.
#include "platform/foundation/Operation.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>

class BookThumbOperation : public fnd::Operation
{
public:
    using ThumbBlock = std::function<void(const QImage &image, const QString &topicid)>;

    BookThumbOperation(QString topicid, QSizeF size, ThumbBlock thumbBlock);

    const QString &topicid() const { return m_topicid; }
    QSizeF size() const { return m_size; }

    // The picture, drawn on the calling thread: transparent where no cover lies, and wholly
    // transparent for a notebook without covers or an unknown one.
    QImage drawToImage() const;
    // Hands the picture to the block; on the main thread.
    void finishThumb(const QImage &image) const;

protected:
    // Reads the records afresh, draws, and hands the picture to the main thread without waiting.
    void main() override;

private:
    QString m_topicid;
    QSizeF m_size;
    ThumbBlock m_thumbBlock;
};
