/*
 * Reads one entry of a zip package as XML and turns its tree of topic elements into notes of a
 * notebook, within a single edit. importFromFile checks the package, the map and the notebook
 * first, settles the notebook's root list, then has importNode build the notes depth first. That
 * walk fills idMap, so relationships are linked only after it, when both ends can be looked up.
 * Pictures go through m_pictures, emptied before and after a run, so an entry named by several
 * topics is read and decoded once. The new root is placed in the notebook last, just before the
 * edit is committed.
 */
#include "mindmap/MindMapImportTool.h"

#include "base/MD5Additions.h"
#include "base/Utf16Text.h"
#include "base/ZipExtractor.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/NoteTextEdit.h"
#include "platform/foundation/Uuid.h"
#include "platform/xml/HtmlText.h"
#include "platform/xml/XmlReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSizeF>

namespace {

const QString kDocument = QStringLiteral("Document.xml");
const QString kPictureScheme = QStringLiteral("mmarch://");
const QString kType = QStringLiteral("type");
const QString kText = QStringLiteral("text");

// A map document past this is refused; so is a picture entry past kMaxPictureBytes.
constexpr qint64 kMaxDocumentBytes = 64ll * 1024 * 1024;
constexpr qint64 kMaxPictureBytes = 32ll * 1024 * 1024;
// What one decoded picture may allocate, in megabytes (QImageReader refuses larger ones).
constexpr int kPictureAllocationMB = 256;

// Sets only the size limit of an entry; the other limits stay as ZipExtractor defines them.
ZipExtractor::Limits entryLimits(qint64 maxBytes)
{
    ZipExtractor::Limits limits;
    limits.maxEntryBytes = maxBytes;
    return limits;
}

// Line breaks and outer blanks go before the cut, so they use up none of the allowed length: "
// Plan" followed by a line break becomes "Plan".
QString cleanTitle(const QString &plain)
{
    QString title = plain;
    title.remove(QLatin1Char('\r'));
    title.remove(QLatin1Char('\n'));
    return Utf16Text::left(title.trimmed(), NoteTextEdit::kMaxTitleLength);
}

} // namespace

QString MindMapImportTool::importFromFile(const QString &path, const QString &topicId)
{
    // Pictures are keyed by entry name alone, without the package's path, so ones kept from
    // another package would be taken for this one's.
    m_pictures.clear();
    const ZipExtractor::EntryData document
        = ZipExtractor::readEntry(path, kDocument, entryLimits(kMaxDocumentBytes));
    if (document.status != ZipExtractor::Status::Ok)
        return {};
    xml::XmlReader::Limits xmlLimits;
    xmlLimits.maxBytes = kMaxDocumentBytes;
    const xml::XmlReader::Result map = xml::XmlReader::read(document.data, xmlLimits);
    const xml::XmlElement central
        = map.root.firstChild(QStringLiteral("ap:OneTopic")).firstChild(QStringLiteral("ap:Topic"));
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool ? tool->getTopicFromId(topicId) : nullptr;
    if (central.isNull() || !topic)
        return {};

    // Opened after the last early return, so a refused package leaves no edit behind; from here
    // every path runs down to commit().
    EditCommit edit(QStringLiteral("importMindmap"), { { QStringLiteral("topicid"), topicId } });
    // The notebook's root list is settled before any note is made. Rebuilt afterwards (when the
    // notebook keeps no list yet) it would place each root by its first note with a book place,
    // searching the whole new subtree through fetches that each scan every unsaved note.
    QStringList roots;
    // With a focus note the list stays empty, since the new root then goes under that note.
    // Otherwise ids whose note cannot be found are passed over, so a list of nothing but such ids
    // counts as no list.
    if (!topic->focusNote()) {
        for (const QString &id : CvModelTool::mindlinksToArray(topic->mindlinks())) {
            if (!id.isEmpty() && tool->getNoteFromId(id))
                roots.append(id);
        }
        // The notes are listed only when no usable root was found. A notebook without notes leaves
        // `roots` empty, which the end of the import takes as the sign that this is its first
        // root.
        const QStringList existing = roots.isEmpty() ? tool->getNoteIds(topicId, {}) : QStringList();
        if (const auto any = existing.isEmpty() ? nullptr : tool->getNoteFromId(existing.first())) {
            // Writes the list rebuilt from the notes there are (the note is among them).
            tool->updateTopicMindlinks(topicId, any);
            roots = CvModelTool::mindlinksToArray(topic->mindlinks());
        }
    }
    QHash<QString, QString> idMap;
    const std::shared_ptr<CvBookNote> root = importNode(central, topicId, topic->localbookmd5(), path, idMap);

    // Each relationship links its source note to its target note, and back, as a dropped note
    // link would; written here directly so no clipboard or open reader is involved.
    const QList<xml::XmlElement> relationships
        = map.root.firstChild(QStringLiteral("ap:Relationships")).children(QStringLiteral("ap:Relationship"));
    for (const xml::XmlElement &relationship : relationships) {
        const QList<xml::XmlElement> groups = relationship.children(QStringLiteral("ap:ConnectionGroup"));
        // Both ends are needed to link anything; groups after the second are not looked at.
        if (groups.size() < 2)
            continue;
        // OIdRef holds an id of the map, not of a note. One that no imported topic carried gives
        // an empty string, and the relationship is dropped below.
        auto endOf = [&](const xml::XmlElement &group) {
            const QString ref = group.firstChild(QStringLiteral("ap:Connection"))
                                    .firstChild(QStringLiteral("ap:ObjectReference"))
                                    .attribute(QStringLiteral("OIdRef"));
            return ref.isEmpty() ? QString() : idMap.value(ref);
        };
        const QString sourceId = endOf(groups.at(0));
        const QString targetId = endOf(groups.at(1));
        const std::shared_ptr<CvBookNote> source
            = sourceId.isEmpty() ? nullptr : tool->getNoteFromId(sourceId);
        const std::shared_ptr<CvBookNote> target
            = targetId.isEmpty() ? nullptr : tool->getNoteFromId(targetId);
        if (!source || !target)
            continue;
        // Reads the note's comments afresh and appends, so the topic's own picture and text, and
        // links from earlier relationships, stay ahead of the new link.
        auto addLink = [](const std::shared_ptr<CvBookNote> &from, const QString &toId) {
            QVariantList comments = from->notes();
            comments.append(
                QVariantMap { { kType, CvBookNote::kTextNote }, { kText, CvBookNote::noteUrl(toId) } });
            from->setNotesAndUpdateMediaList(comments);
        };
        addLink(source, targetId);
        // A topic related to itself gets one link comment, not the same one twice.
        if (target != source)
            addLink(target, sourceId);
    }

    // Empty `roots` means either a notebook without notes or one with a focus note, hence the
    // second focusNote() test. Writing the whole list outright is right only in the first case,
    // where there is no other root to lose.
    if (root && roots.isEmpty() && !topic->focusNote())
        topic->setMindlinks(root->noteid()); // the notebook's first root
    else
        tool->updateTopicMindlinks(topicId, root);
    edit.commit();
    m_pictures.clear();
    return root ? root->noteid() : QString();
}

// The note gets its title and comments before its sub-topics are made, and its child list once
// their ids are known. A null answer means makeNote gave no note: the sub-topics below it are then
// not imported either, while its siblings still are.
std::shared_ptr<CvBookNote> MindMapImportTool::importNode(const xml::XmlElement &topic,
    const QString &topicId, const QString &bookmd5, const QString &path, QHash<QString, QString> &idMap)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvBookNote> note = tool->makeNote(fnd::Uuid::createString(), topicId, bookmd5);
    if (!note)
        return nullptr;
    note->setHighlight_style(QStringLiteral("tarnel-annotation0"));
    const QString oid = topic.attribute(QStringLiteral("OId"));
    // When two topics carry the same OId, the later one in document order takes the entry over,
    // because QHash::insert replaces the value.
    if (!oid.isEmpty())
        idMap.insert(oid, note->noteid());

    const QString plain = topic.firstChild(QStringLiteral("ap:Text")).attribute(QStringLiteral("PlainText"));
    // Tests for null, not for empty: a null string leaves the title as it is, while an empty one
    // that is not null is written as an empty title.
    if (!plain.isNull())
        note->setNotetitle(cleanTitle(plain));

    QVariantList comments;
    const QString uri = topic.firstChild(QStringLiteral("ap:OneImage"))
                            .firstChild(QStringLiteral("ap:Image"))
                            .firstChild(QStringLiteral("ap:ImageData"))
                            .firstChild(QStringLiteral("cor:Uri"))
                            .text()
                            .trimmed();
    if (uri.startsWith(kPictureScheme) && uri.size() > kPictureScheme.size()) {
        const Picture found = picture(path, uri.mid(kPictureScheme.size()));
        if (!found.md5.isEmpty()) {
            comments.append(QVariantMap { { kType, CvBookNote::kPaintNote },
                { QStringLiteral("paint"), found.md5 }, { QStringLiteral("size"), found.size } });
        }
    }
    const QString notesXml = topic.firstChild(QStringLiteral("ap:NotesGroup"))
                                 .firstChild(QStringLiteral("ap:NotesXhtmlData"))
                                 .innerXml();
    if (!notesXml.isEmpty())
        comments.append(
            QVariantMap { { kType, CvBookNote::kTextNote }, { kText, processPlainText(notesXml) } });
    if (!comments.isEmpty())
        note->setNotesAndUpdateMediaList(comments);

    QStringList childIds;
    const QList<xml::XmlElement> subTopics
        = topic.firstChild(QStringLiteral("ap:SubTopics")).children(QStringLiteral("ap:Topic"));
    // Children keep the order of the map; one that could not be made leaves no gap or empty id in
    // the list.
    for (const xml::XmlElement &sub : subTopics) {
        if (const std::shared_ptr<CvBookNote> child = importNode(sub, topicId, bookmd5, path, idMap))
            childIds.append(child->noteid());
    }
    if (!childIds.isEmpty())
        note->setMindlinks(CvModelTool::arrayToMindlinks(childIds));
    return note;
}

QString MindMapImportTool::processPlainText(const QString &xhtml)
{
    // Self-closing breaks and paragraphs, and list starts, become tag pairs that start a line.
    static const QRegularExpression kBreak(
        QStringLiteral("<\\s*br\\s*\\/\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kParagraph(
        QStringLiteral("<\\s*\\/?p\\s*\\/\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kOrdered(
        QStringLiteral("<\\s*ol\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kUnordered(
        QStringLiteral("<\\s*ul\\s*>"), QRegularExpression::CaseInsensitiveOption);
    QString html = xhtml;
    // The pairs put in here and below are not self-closing, so a later replacement does not match
    // what an earlier one wrote.
    html.replace(kBreak, QStringLiteral("<br></br>"));
    html.replace(kParagraph, QStringLiteral("<p></p>"));
    html.replace(kOrdered, QStringLiteral("<br></br><ol>"));
    html.replace(kUnordered, QStringLiteral("<br></br><ul>"));
    return xml::HtmlText::plainText(html);
}

// Decodes the entry and stores it again as PNG. Whatever fails on the way (the read, the decoding,
// the encoding) ends in the same result, a Picture with an empty md5, for which importNode adds no
// comment.
MindMapImportTool::Picture MindMapImportTool::picture(const QString &path, const QString &entryName)
{
    const auto cached = m_pictures.constFind(entryName);
    if (cached != m_pictures.constEnd())
        return *cached;
    Picture picture;
    const ZipExtractor::EntryData entry
        = ZipExtractor::readEntry(path, entryName, entryLimits(kMaxPictureBytes));
    if (entry.status == ZipExtractor::Status::Ok) {
        QBuffer buffer;
        // The data has to be set before open(): QBuffer ignores setData() while it is open.
        buffer.setData(entry.data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(kPictureAllocationMB);
        const QImage image = reader.read();
        QByteArray png;
        QBuffer out(&png);
        if (!image.isNull() && out.open(QIODevice::WriteOnly) && image.save(&out, "PNG")) {
            // The hash is taken over the PNG bytes written here, the same ones that are stored,
            // and not over the package's entry. A JPEG is therefore found again under the hash of
            // its PNG form.
            picture.md5 = DataMD5Hex(png);
            picture.size = QSizeF(image.size());
            CvModelTool *tool = CvModelTool::sharedInstance();
            if (!tool->hasMedia(picture.md5))
                tool->setMedia(png, picture.md5);
        }
    }
    // Failures are kept as well, so a second topic naming the same bad entry does not read and
    // decode it again.
    m_pictures.insert(entryName, picture);
    return picture;
}
