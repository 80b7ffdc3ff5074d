/*
 * Paints notes as a mind map into an image without any view, and returns the image or posts it as
 * a notification. Run as an operation, main chooses by which id is set: a topic id leads to the
 * notebook path, otherwise a main note id leads to the note path. The notebook path looks for a
 * kept picture first and builds nodes only when there is none, while the note path looks its
 * records up again by id and lays out the main node. Both end in the drawToImageWithSize that
 * takes nodes, which works out scale and centre, paints the trees and writes a file if it was
 * given a hash. The members are set in the constructors and drawing does not change them.
 */
#include "mindmap/MindMapThumbnailRender.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/views/TextHelpers.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapPictureFiles.h"
#include "mindmap/MindMapTree.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/StoreQuery.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueText.h"

#include <QPainter>
#include <QTimeZone>

#include <algorithm>

const QString MindMapThumbnailRender::kSaveMindMapThumbnail = QStringLiteral("SaveMindMapThumbnail");
const QString MindMapThumbnailRender::kSaveNoteImage = QStringLiteral("SaveNoteImage");

namespace {

// Part of every picture's key. Change it when the drawing changes, or pictures kept from the
// earlier drawing would still be found and shown.
const QString kVersion = QStringLiteral("1.3");

// Used for the cost limit of the image cache; it does not enlarge the picture. Without services,
// or with a scale of zero or less, it is 1.
qreal screenScale()
{
    // Read once per render; off the main thread the services are only read, never changed.
    const AppServices *services = AppServices::current();
    const qreal scale = services ? services->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

} // namespace

// The ids are read here, on the client's thread, so that drawing on another thread need not touch
// the client's records. The topic id stays empty, which is what selects note mode. Without a main
// note its id stays empty too, and nothing is drawn even if `notes` has entries.
MindMapThumbnailRender::MindMapThumbnailRender(const QList<std::shared_ptr<CvBookNote>> &notes,
    std::shared_ptr<CvBookNote> mainNote, bool nullMainNote, const QSizeF &outputSize, qreal zoomScale,
    const void *holder)
    : m_outputSize(outputSize)
    , m_zoomScale(zoomScale)
    , m_mainNote(std::move(mainNote))
    , m_nullMainNote(nullMainNote)
    , m_holder(holder)
{
    for (const auto &note : notes) {
        if (note)
            m_noteIds.append(note->noteid());
    }
    // The member is read because the parameter was already moved from in the initialiser list.
    if (m_mainNote)
        m_mainNoteId = m_mainNote->noteid();
}

MindMapThumbnailRender::MindMapThumbnailRender(
    const QString &topicid, const QString &bookmd5, const QSizeF &outputSize, qreal zoomScale)
    : m_currTopic(topicid)
    , m_currBook(bookmd5)
    , m_outputSize(outputSize)
    , m_zoomScale(zoomScale)
{
}

QImage MindMapThumbnailRender::drawToImage(bool clearBackground)
{
    if (!m_currTopic.isEmpty())
        return drawToImageWithSize(m_outputSize, m_zoomScale, m_currBook, m_currTopic);
    if (!m_mainNoteId.isEmpty())
        return drawNoteImage(clearBackground);
    return {};
}

// Posts one answer per run, also when drawing failed. A render with neither id set posts nothing.
void MindMapThumbnailRender::main()
{
    // A worker's own context forgets what it read before, so the records are current. The main
    // thread's context may hold the user's unsaved edits: it is never reset here.
    if (!fnd::MainThread::isMainThread()) {
        if (const auto context = CvModelTool::sharedInstance()->managedObjectContext())
            context->reset();
    }
    if (!m_currTopic.isEmpty())
        saveThumbnailImage(drawToImage());
    else if (!m_mainNoteId.isEmpty())
        saveNoteImage(drawToImage());
}

// A null image still gives an answer, holding just the topic id, so a receiver must check for
// "image" before it reads the size or the zoom.
void MindMapThumbnailRender::saveThumbnailImage(const QImage &image)
{
    // The answer ends at the first missing value.
    QVariantMap info { { QStringLiteral("topicid"), m_currTopic } };
    if (!image.isNull()) {
        info.insert(QStringLiteral("image"), image);
        info.insert(QStringLiteral("outputSize"), m_outputSize);
        info.insert(QStringLiteral("zoomScale"), float(m_zoomScale));
        if (!m_currBook.isEmpty())
            info.insert(QStringLiteral("bookmd5"), m_currBook);
    }
    // The sender is an identity only: the render may be gone when the post runs.
    const void *sender = this;
    fnd::MainThread::async([sender, info] {
        fnd::NotificationCenter::defaultCenter().post(kSaveMindMapThumbnail, sender, info);
    });
}

// "mainNote" is sent back whether or not drawing worked; "holder" goes only with a picture.
void MindMapThumbnailRender::saveNoteImage(const QImage &image)
{
    QVariantMap info { { QStringLiteral("mainNote"), QVariant::fromValue(m_mainNote) } };
    if (!image.isNull()) {
        info.insert(QStringLiteral("image"), image);
        info.insert(QStringLiteral("outputSize"), m_outputSize);
        // Stored as a plain `void *`, a type QVariant knows by itself; the receiver has to read it
        // back as that same type.
        info.insert(QStringLiteral("holder"), QVariant::fromValue(const_cast<void *>(m_holder)));
    }
    const void *sender = this;
    fnd::MainThread::async(
        [sender, info] { fnd::NotificationCenter::defaultCenter().post(kSaveNoteImage, sender, info); });
}

// Sorts by note date, newest first, and takes one record. Notes with a groupnoteid do not count in
// either query.
std::shared_ptr<CvBookNote> MindMapThumbnailRender::getNewestNoteFrom(
    const QString &bookmd5, const QString &topicid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto book = bookmd5.isEmpty() ? nullptr : tool->getBookFromMd5(bookmd5);
    QString format;
    QVariantList arguments;
    // A topic id equal to the book's md5real means the book's own notes, which have no topic and
    // may be stored under either of its two hashes. A book that is not found falls to the notebook
    // query below.
    if (book && book->md5real() == topicid) {
        format = QStringLiteral("topicid = nil and (bookmd5 = %@ or bookmd5 = %@) and groupnoteid = nil");
        arguments = { book->md5real(), book->md5() };
    } else {
        format = QStringLiteral("topicid = %@ and groupnoteid = nil and zindex >= 0");
        arguments = { topicid };
    }
    return StoreQuery(tool->managedObjectContext(), entity::kBookNote, format, arguments)
        .sortBy(attr::kNoteDate, false)
        .limit(1)
        .firstAs<CvBookNote>();
}

// Whatever should cause a new drawing has to be in this map, since the result is the file name.
// QVariantMap keeps its keys sorted, so equal values give the same text in the same order.
QString MindMapThumbnailRender::keyHash(const QSizeF &size, qreal zoomScale, const QString &topicid,
    const CvBookNote &newest, const QVariant &mapStyle)
{
    const QVariantMap key {
        { QStringLiteral("size"), size },
        { QStringLiteral("scale"), double(float(zoomScale)) },
        { QStringLiteral("topic"), topicid },
        { QStringLiteral("content"), newest.contentHash() },
        { QStringLiteral("apphash"), newest.appHash() },
        { QStringLiteral("theme"), InterfaceTheme::currentTheme() },
        { QStringLiteral("version"), kVersion },
        { QStringLiteral("mapstyle"), mapStyle.toLongLong() },
    };
    return MD5HexString(fnd::ValueText::text(key));
}

QImage MindMapThumbnailRender::drawToImageWithSize(
    const QSizeF &size, qreal zoomScale, const QString &currBook, const QString &currTopic)
{
    // One record is enough to form the key, so an unchanged notebook is answered without loading
    // its whole tree.
    const std::shared_ptr<CvBookNote> newest = getNewestNoteFrom(currBook, currTopic);
    if (!newest)
        return {};
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(currTopic);
    const QString hash = keyHash(size, zoomScale, currTopic, *newest, topic ? topic->mapStyle() : QVariant());
    const QString name = hash + QStringLiteral(".png");
    const QImage kept = MindMapPictureFiles::read(name);
    // A missing or unreadable file gives a null image, and a file of other dimensions is not
    // accepted; both lead to a new drawing that is written under the same name.
    if (!kept.isNull() && kept.size() == size.toSize())
        return kept;

    const QList<std::shared_ptr<MindMapNote>> nodes = LoadMindMapNotes(currBook, currTopic, true);
    if (nodes.isEmpty())
        return {};
    // The most recently changed note after 1970 (the first on ties), else the first node.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc());
    std::shared_ptr<MindMapNote> centre;
    QDateTime latest = epoch;
    for (const auto &node : nodes) {
        const QDateTime date = node->note() ? node->note()->note_date() : QDateTime();
        if (date.isValid() && date > latest) {
            latest = date;
            centre = node;
        }
    }
    if (!centre)
        centre = nodes.first();
    return drawToImageWithSize(size, zoomScale, nodes, centre, hash, false);
}

// Looks the notes up by id, prepares the main node and draws around it. If no node matches the
// main note, `centre` stays null and the result is a blank picture of the output size, not a null
// one.
QImage MindMapThumbnailRender::drawNoteImage(bool clearBackground)
{
    QStringList ids = m_noteIds;
    // The main note is drawn even if the client left it out of its list.
    if (!ids.contains(m_mainNoteId))
        ids.append(m_mainNoteId);
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Every record is read in this thread's context; the client's own record is not touched.
    std::shared_ptr<CvBookNote> main = tool->getNoteFromId(m_mainNoteId);
    QList<std::shared_ptr<CvBookNote>> notes;
    for (const QString &id : std::as_const(ids)) {
        if (auto note = tool->getNoteFromId(id))
            notes.append(note);
    }
    // If the main record no longer exists, the first note that was found takes its place.
    if (!main && !notes.isEmpty())
        main = notes.first();
    else if (main && notes.isEmpty())
        notes = { main };

    const QList<std::shared_ptr<MindMapNote>> nodes = BuildMindMapNotes(notes, true, kNoteNodeWidth);
    std::shared_ptr<MindMapNote> centre;
    const QString mainId = main ? main->noteid() : QString();
    for (const auto &node : nodes) {
        if (clearBackground)
            node->setClearBackground(true);
        if (!mainId.isEmpty() && node->noteid() == mainId) {
            node->setExpandSwitch(true);
            node->setLayoutMode(MindMapNote::LayoutMode::IndentedBelow);
            if (m_nullMainNote) {
                // The bare mode is applied and refreshed before layoutChildren, so the children
                // are placed against the node in its final form.
                node->setNullMode(true);
                node->refresh();
            }
            node->layoutChildren();
            centre = node;
            break;
        }
    }
    return drawToImageWithSize(m_outputSize, m_zoomScale, nodes, centre, QString(), true);
}

// Prepares the node as drawNoteImage does, but from the record it is handed instead of one looked
// up by id. The hash is empty, so no file is written.
QImage MindMapThumbnailRender::drawNoteRecord(
    const std::shared_ptr<CvBookNote> &note, const QSizeF &outputSize, qreal zoomScale)
{
    if (!note)
        return {};
    const QList<std::shared_ptr<MindMapNote>> nodes = BuildMindMapNotes({ note }, true, kNoteNodeWidth);
    if (nodes.isEmpty())
        return {};
    const std::shared_ptr<MindMapNote> &centre = nodes.first();
    centre->setExpandSwitch(true);
    centre->setLayoutMode(MindMapNote::LayoutMode::IndentedBelow);
    centre->layoutChildren();
    return drawToImageWithSize(outputSize, zoomScale, nodes, centre, QString(), true);
}

// Builds temporary nodes only to measure them; no painter or image is needed.
QSizeF MindMapThumbnailRender::getSizeOfNote(const std::shared_ptr<CvBookNote> &note, qreal width)
{
    if (!note)
        return {};
    const auto node = [width](const std::shared_ptr<CvBookNote> &record, bool expanded) {
        auto made = std::make_shared<MindMapNote>();
        made->setDelayUpdateShapeLayers(true);
        made->setExpandSwitch(expanded);
        made->setLayoutMode(MindMapNote::LayoutMode::IndentedBelow);
        made->setFrame(QRectF(0, 0, width, 150));
        made->setNote(record);
        return made;
    };
    const std::shared_ptr<MindMapNote> measured = node(note, true);
    QList<std::shared_ptr<MindMapNote>> children;
    // The ids are separated by "|", and empty parts are dropped: "a||b" names two children. These
    // child nodes get no children of their own, so the size covers one level below the note.
    for (const QString &id : note->mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (auto child = CvModelTool::sharedInstance()->getNoteFromId(id))
            children.append(node(child, false));
    }
    measured->setChildNotes(children);
    return measured->allBounds().size();
}

QImage MindMapThumbnailRender::drawToImageWithSize(const QSizeF &size, qreal zoomScale,
    const QList<std::shared_ptr<MindMapNote>> &nodes, const std::shared_ptr<MindMapNote> &centerNote,
    const QString &hash, bool noteMode)
{
    // Rounded to whole pixels: 0.4 by 100 becomes 0 by 100, which is empty and gives a null image.
    const QSize pixels = size.toSize();
    if (pixels.isEmpty())
        return {};
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted over
    // it.
    picture.fill(Qt::transparent);
    const qreal w = size.width(), h = size.height();

    // Note mode without its note has no scale: the picture stays blank.
    if (centerNote || !noteMode) {
        // This zoom is used in notebook mode; both note mode cases below replace it with a fitted
        // one.
        qreal s = zoomScale;
        QPointF c;
        if (noteMode && nodes.size() == 1) {
            // A single note fills the width and is shown from its top. Example: a frame 700 wide
            // and 900 high at the origin, drawn 350 by 200, gets scale 0.5 and centre (350, 200).
            // The picture then covers canvas heights 0 to 400 and the rest is cut off.
            const QRectF f = centerNote->frame();
            s = w / f.width();
            c = QPointF(f.center().x(), f.y() + (f.width() * h / w) / 2);
        } else if (noteMode) {
            // A note with others is shown whole: bounds of 1400 by 600 in a picture of 350 by 300
            // give min(0.25, 0.5) = 0.25, so it is drawn 350 by 150 with 75 free above and below.
            const QRectF bounds = centerNote->allBounds();
            s = std::min(w / bounds.width(), h / bounds.height());
            c = bounds.center();
            // The note and its direct children only, fitted by the bounds they had before.
            centerNote->setExpandSwitch(true);
            for (const auto &child : centerNote->childNotes())
                child->setExpandSwitch(false);
        } else if (centerNote) {
            c = centerNote->frame().center();
        }
        QPainter painter(&picture);
        // The shift is in output pixels, so it comes before the scaling. A canvas point p lands at
        // p * s plus this shift, which puts `c` at the middle of the picture.
        painter.translate(w / 2 - c.x() * s, h / 2 - c.y() * s);
        painter.scale(s, s);
        // The picture's area in canvas coordinates, used to skip trees that would fall outside it.
        const QRectF clip = painter.transform().inverted().mapRect(QRectF(QPointF(), size));
        const qreal scale = screenScale();
        // The cache lives for this drawing only. Its cost limit grows with the square of the
        // scale: at scale 2 it is 4 * 1048576 = 4194304.
        MindMapImageCache cache(kImageCacheCount, qint64(scale * scale * kImageCacheCost));
        for (const auto &node : nodes) {
            // Starts from the roots only. A node with a parent is left to its parent's tree and
            // would otherwise be painted a second time.
            if (node->hidden() || node->parentNote() || !clip.intersects(node->allBounds()))
                continue;
            node->drawTreeInContext(painter, cache, clip);
        }
    }
    // The painter ended with the block above, so the picture is complete before it is written. The
    // picture is returned whatever becomes of the file.
    if (!hash.isEmpty())
        MindMapPictureFiles::write(picture, hash + QStringLiteral(".png"));
    return picture;
}
