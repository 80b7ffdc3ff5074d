// Paste into a note and copy of a note through the general pasteboard.
#include "notes/comments/NotePopoverEditor.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/NoteLinkUrl.h"
#include "platform/media/AudioFormat.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

namespace {

// The note a note-link datum names: a bare noteid, or any of the note URLs the store writes.
QString linkedNoteId(const QByteArray &data)
{
    // Trimmed first, so a line end after the id does not spoil the match. URL forms are tried
    // before the bare one.
    const QString text = QString::fromUtf8(data).trimmed();
    for (const auto form : { NoteLinkUrl::Form::Copy, NoteLinkUrl::Form::Cut, NoteLinkUrl::Form::Note }) {
        if (const QString id = NoteLinkUrl::noteId(form, text); !id.isEmpty())
            return id;
    }
    // "AB12-34" passes as a bare id. Text with a colon, slash or space that no URL form accepted
    // fails here, and the caller gets an empty string.
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9\\-]+$"));
    return bare.match(text).hasMatch() ? text : QString();
}

// `other` is `note` or one of its ancestors: merging it would make the note its own member or
// move the note under itself.
bool isSelfOrAncestor(const std::shared_ptr<CvBookNote> &other, const std::shared_ptr<CvBookNote> &note)
{
    // Walks up from the note through its parents. With C under B under A, testing A against C
    // compares C, B, then A and answers true; testing C against A answers false. The set of seen
    // ids ends the walk if the parent chain loops.
    QSet<QString> seen;
    for (std::shared_ptr<CvBookNote> at = note; at && !seen.contains(at->noteid()); at = at->parentNote()) {
        if (at->noteid() == other->noteid())
            return true;
        seen.insert(at->noteid());
    }
    return false;
}

// Drops the data of `type` from every item of the pasteboard.
void clearType(ui::Pasteboard &board, const QString &type)
{
    QList<QVariantMap> items = board.items();
    for (QVariantMap &item : items)
        item.remove(type);
    // An item that held only this type is now empty and goes too; items with other types keep the
    // rest of their data.
    items.removeIf([](const QVariantMap &item) { return item.isEmpty(); });
    board.setItems(items);
}

// An empty result means the encoding failed; callers test for that instead of a separate flag.
QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

// The stored picture of a media hash as PNG bytes; empty when it is not a picture.
QByteArray storedPng(CvModelTool &tool, const QString &hash)
{
    if (hash.isEmpty())
        return {};
    // Decoding comes first, so bytes that merely begin like a PNG but hold no readable picture are
    // not handed out.
    const QImage image = tool.getImageFromHash(hash);
    if (image.isNull())
        return {};
    // A stored PNG is passed on byte for byte; a picture in another format, such as JPEG, is
    // encoded again.
    const QByteArray bytes = tool.getMediaFromHash(hash);
    return bytes.startsWith("\x89PNG") ? bytes : pngBytes(image);
}

} // namespace

// Takes one thing from the pasteboard, in the order note link, text, picture. Each path that
// changes the note marks the topics, changes the data, commits and then refreshes.
void NotePopoverEditor::pasteHighlight(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    NotePopoverEditor &editor = shared();
    // setSyncDirty() and refreshDB() take no arguments, so the shared editor must be given this
    // note before either is called.
    editor.setNote(note);
    editor.setView(nullptr);
    ui::Pasteboard *board = ui::Pasteboard::generalPasteboard();
    if (!board)
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = note->topicid();

    if (board->containsPasteboardTypes({ ui::PasteboardType::kNoteLink })) {
        const QString id = linkedNoteId(board->dataForPasteboardType(ui::PasteboardType::kNoteLink));
        const std::shared_ptr<CvBookNote> linked = id.isEmpty() ? nullptr : tool->getNoteFromId(id);
        if (!linked) {
            // With the dead link dropped, the next paste can reach the text or picture beside it;
            // this one ends here.
            clearType(*board, ui::PasteboardType::kNoteLink);
            return;
        }
        // Nothing has been changed yet, and the link stays on the pasteboard for use on another
        // note.
        if (isSelfOrAncestor(linked, note))
            return;
        EditCommit edit;
        // The two notes may belong to different topics, so both are marked. The linked note's
        // topic is read before addNoteLink(), while it is still the one the note came from.
        edit.markTopicDirty(topicid);
        edit.markTopicDirty(linked->topicid());
        note->addNoteLink(linked);
        editor.setSyncDirty();
        edit.commit();
        editor.refreshDB();
        return;
    }

    QVariantMap item;
    QByteArray png;
    QString hash;
    // Text wins over a picture: a pasteboard holding both gives a text item.
    if (const QString text = board->string(); !text.isEmpty()) {
        item = { { QStringLiteral("text"), text }, { QStringLiteral("type"), CvBookNote::kTextNote } };
    } else if (const QImage image = board->image(); !image.isNull()) {
        png = pngBytes(image);
        if (png.isEmpty())
            return;
        // Computed over the encoded PNG bytes, the same ones setMedia() stores below. The markup,
        // the media list and the store must all carry this one hash, or the item would not find
        // its picture.
        hash = DataMD5Hex(png);
        item = { { QStringLiteral("text"), QString() }, { QStringLiteral("type"), CvBookNote::kHtmlNote },
            { QStringLiteral("html"),
                QStringLiteral("<en-media type=\"image/png\" hash=\"%1\"></en-media>").arg(hash) },
            { QStringLiteral("medialst"),
                QVariantList { QVariantMap { { QStringLiteral("hash"), hash },
                    { QStringLiteral("type"), QStringLiteral("image/png") } } } } };
    } else {
        return;
    }
    // Opened only once there is an item to add, so the early returns above leave no edit begun.
    EditCommit edit;
    edit.markTopicDirty(topicid);
    // The picture is stored before the item that refers to it, inside the same edit.
    if (!png.isEmpty())
        tool->setMedia(png, hash);
    // This list is a local copy; the appended item reaches the note only through the setter below.
    QVariantList items = note->notes();
    items.append(item);
    note->setNotesAndUpdateMediaList(items);
    editor.setSyncDirty();
    edit.commit();
    editor.refreshDB();
}

// Builds a separate pasteboard item for each piece, in reading order: highlight picture, highlight
// text, title, then the note's own items. A highlight with text, a title and one readable painting
// gives two text items followed by a PNG.
void NotePopoverEditor::copyHighlight(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    QList<QVariantMap> items;
    // Empty text adds no item, so callers need not check; addPicture does the same for a hash
    // without a usable picture.
    const auto addText = [&](const QString &text) {
        if (!text.isEmpty())
            items.append({ { ui::PasteboardType::kPlainText, text } });
    };
    const auto addPicture = [&](const QString &hash) {
        if (const QByteArray png = storedPng(*tool, hash); !png.isEmpty())
            items.append({ { ui::PasteboardType::kPNG, png } });
    };
    addPicture(note->highlight_pic().value(QStringLiteral("paint")).toString());
    // Recognised text stands in only when the highlight has no text of its own, so the two are
    // never both copied.
    addText(note->highlight_text().isEmpty() ? note->recognize_text() : note->highlight_text());
    addText(note->notetitle());
    for (const QVariant &value : note->notes()) {
        const QVariantMap item = value.toMap();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == CvBookNote::kTextNote || type == CvBookNote::kHtmlNote) {
            addText(item.value(QStringLiteral("text")).toString());
        } else if (type == CvBookNote::kPaintNote) {
            addPicture(item.value(QStringLiteral("paint")).toString());
        } else if (type == CvBookNote::kAudioNote) {
            const QByteArray sound = tool->getMediaFromHash(item.value(QStringLiteral("audio")).toString());
            // The pasteboard type is chosen from the sound's bytes, not from a field of the item.
            switch (media::AudioFormat::sniff(sound)) {
            case media::AudioFormat::Kind::Wav:
                items.append({ { ui::PasteboardType::kWaveAudio, sound } });
                break;
            case media::AudioFormat::Kind::AacMp4:
                items.append({ { ui::PasteboardType::kMPEG4Audio, sound } });
                break;
            case media::AudioFormat::Kind::Mp3:
                items.append({ { ui::PasteboardType::kMP3, sound } });
                break;
            case media::AudioFormat::Kind::Caf:
            case media::AudioFormat::Kind::Unknown:
                break; // no audio type other programs would read
            }
        }
    }
    // Set in one call after the loop, so the pieces arrive together and replace the earlier
    // contents.
    if (ui::Pasteboard *board = ui::Pasteboard::generalPasteboard())
        board->setItems(items);
}
