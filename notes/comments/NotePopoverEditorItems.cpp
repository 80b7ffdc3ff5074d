// The item updates of the comment editor: text, picture or painting, recording, and their commit.
#include "notes/comments/NotePopoverEditor.h"

#include "base/MD5Additions.h"
#include "base/NoteEditTarget.h"
#include "base/media/PaintClipImages.h"
#include "base/views/CoachingCounters.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rtf/InertTextDocument.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/services/OpenPanel.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <optional>

namespace {

// Keys of the item fields, used both to store an item and to look up a stored one for comparison.
// With a different spelling, items saved earlier would no longer be recognised as unchanged.
const QString kType = QStringLiteral("type");
const QString kText = QStringLiteral("text");
const QString kHtml = QStringLiteral("html");
const QString kAuthor = QStringLiteral("author");
// Undo group names. Each update that goes through puts one of the three into ItemChange::group,
// and commit hands it to EditCommit.
const QString kAdd = QStringLiteral("addSubNote");
const QString kChange = QStringLiteral("chgSubNote");
const QString kRemove = QStringLiteral("delSubNote");

bool isMathHtml(const QString &html)
{
    static const QRegularExpression math(
        QStringLiteral("<\\s*span\\s+class\\s*=\\s*(\"math-tex\")|('math-tex')\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    return math.match(html).hasMatch();
}

// HTML that shows something: text outside its tags, or a picture, medium or formula.
bool htmlHasContent(const QString &html)
{
    if (html.isEmpty())
        return false;
    // Checked before the tags are stripped, because stripping would delete the very element that
    // counts: "<p><img src='a'></p>" has no text left but still shows a picture.
    static const QRegularExpression embedded(
        QStringLiteral("<\\s*(img|en-media|audio|video|object|embed|svg)\\b|math-tex"),
        QRegularExpression::CaseInsensitiveOption);
    if (embedded.match(html).hasMatch())
        return true;
    // Non-breaking spaces go together with the tags, so "<p>&nbsp;<br/></p>" shrinks to nothing
    // and counts as empty, while "<p>a</p>" leaves "a" and counts as content.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|&nbsp;|&#160;"));
    return !QString(html).remove(tags).trimmed().isEmpty();
}

// The RTF of the HTML as other applications read it; empty for formulas (which RTF cannot hold)
// and for HTML that cannot be read. The document loads nothing the HTML points at.
QByteArray rtfOfHtml(const QString &html)
{
    if (html.isEmpty() || isMathHtml(html))
        return {};
    InertTextDocument document;
    document.setHtml(html);
    return rtf::RtfWriter::write(document);
}

// Builds a text item from scratch. The HTML alone decides the type: without it the item is a plain
// text note holding only type and text, with it a rich note that also carries the size and, where
// one can be made, the RTF.
QVariantMap textItem(const QString &text, const QString &html, const QSizeF &size)
{
    QVariantMap item { { kType, html.isEmpty() ? CvBookNote::kTextNote : CvBookNote::kHtmlNote },
        { kText, text } };
    if (html.isEmpty())
        return item;
    item.insert(kHtml, html);
    item.insert(QStringLiteral("htmlSize"), size);
    // The key is left out rather than stored empty, so a reader can tell from its absence that
    // there is no RTF.
    if (const QByteArray rtf = rtfOfHtml(html); !rtf.isEmpty())
        item.insert(QStringLiteral("rtf"), rtf);
    return item;
}

// The picture as it is stored: PNG, with or without alpha as the picture has it, so equal pixels
// always give equal bytes (and one medium).
QByteArray pngOf(const QImage &image)
{
    // Empty bytes mean "no picture" to the callers, which turn them into an empty hash and so into
    // a removal or into nothing at all.
    if (image.isNull())
        return {};
    // Reduces every source format to one of two before encoding. The same opaque pixels held as
    // RGB888 or as RGB32 both become RGB32, so they hash alike and the equality checks on the hash
    // work.
    const QImage fixed
        = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding drops whatever was already written to the buffer, so half a PNG cannot be
    // hashed or stored.
    return fixed.save(&buffer, "PNG") ? png : QByteArray();
}

// Asks the workspace through the shared editor; with no host set the answer is an empty string,
// which insertAuthor takes as "no author".
QString authorFor(const CvBookNote &note)
{
    NoteEditHost *host = NotePopoverEditor::shared().noteEditHost();
    return host ? host->authorOfEdit(note) : QString();
}

void insertAuthor(QVariantMap &item, const CvBookNote &note)
{
    if (const QString author = authorFor(note); !author.isEmpty())
        item.insert(kAuthor, author);
}

} // namespace

// Carries one update from the three setters to commit. A setter fills it completely and returns
// early when nothing is to change, so commit itself does not check again whether there is work to
// do.
struct NotePopoverEditor::ItemChange
{
    enum class Kind { Text, Image, Audio };
    Kind kind = Kind::Text;
    // The whole new comment list, not a difference: it starts as a copy of the note's list, is
    // edited there, and replaces the note's list in commit.
    QVariantList items;
    QString group;
    int index = -1; // the item's index after the change
    QString text, html; // the saved text (text items)
    QString hash; // the saved medium ("" when removed)
    // Taken when the setter starts; commit makes it the note's date.
    QDateTime began;
    // Left empty for a change or a removal, which is how commit knows not to post CreateSubNote.
    QString createType; // a new item: the CreateSubNote type
};

// Sorts the call into add, remove or change from two facts: whether the current index points at an
// item, and whether the new text is empty. Each branch edits the copied list and ends in commit,
// except where nothing would change.
void NotePopoverEditor::setCurrentNoteText(const QString &text, const QString &html, const QSizeF &size)
{
    if (!m_note)
        return;
    ItemChange change;
    change.kind = ItemChange::Kind::Text;
    change.began = fnd::Clock::now();
    change.text = text;
    change.html = html;
    change.items = m_note->notes();
    const int index = m_currentNoteLinkIndex;
    // With three items, indexes 0 to 2 are existing ones; -1 and 3 both mean a new item.
    const bool existing = index >= 0 && index < change.items.size();
    // A picture-only rich comment has no text but is not empty.
    const bool empty = text.isEmpty() && !htmlHasContent(html);
    // Read before the commit, since commit compares it with the notebook's hashtags afterwards to
    // see whether they grew. A missing notebook counts as having none.
    const QString topicHashtags = [&] {
        const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_note->topicid());
        return topic ? topic->hashtags() : QString();
    }();
    if (!existing) {
        if (empty)
            return;
        QVariantMap item = textItem(text, html, size);
        insertAuthor(item, *m_note);
        change.items.append(item);
        change.index = int(change.items.size()) - 1;
        change.group = kAdd;
        // Moves the editor onto the item just added, so a second save of the same open comment
        // changes that item instead of appending another.
        m_currentNoteLinkIndex = change.index;
        CoachingCounters::raise(CoachingTask::NoteComment);
        change.createType = QStringLiteral("text");
        commit(change, topicHashtags);
        return;
    }
    change.index = index;
    // For a removal, change.index stays the position the item had. After removing item 1 of three,
    // the former item 2 sits there.
    if (empty) {
        change.items.removeAt(index);
        change.group = kRemove;
        commit(change, topicHashtags);
        return;
    }
    QVariantMap item = change.items.at(index).toMap();
    const QString type = item.value(kType).toString();
    change.group = kChange;
    if (type == CvBookNote::kLinkNote) {
        // A missing key reads as an empty string, so a link item without HTML equals a call with
        // empty HTML and the same text.
        if (item.value(QStringLiteral("q_htext")).toString() == text && item.value(kHtml).toString() == html)
            return;
        item.insert(QStringLiteral("q_htext"), text);
        // Both fields are replaced together or not at all, so the stored HTML and RTF stay a pair.
        // A formula yields no RTF and therefore changes only q_htext here.
        if (const QByteArray rtf = rtfOfHtml(html); !html.isEmpty() && !rtf.isEmpty()) {
            item.insert(kHtml, html);
            item.insert(QStringLiteral("rtf"), rtf);
        }
        change.items[index] = item;
    } else {
        // The type is part of the test: an item of another kind is replaced by a text item even
        // when its text and HTML happen to match.
        if ((type == CvBookNote::kTextNote || type == CvBookNote::kHtmlNote)
            && item.value(kText).toString() == text && item.value(kHtml).toString() == html)
            return;
        change.items[index] = textItem(text, html, size);
    }
    commit(change, topicHashtags);
}

// Works on the hash of the encoded picture: an empty hash removes or does nothing, an equal one
// returns early. Otherwise the medium is stored, the item is built and the list goes to commit.
// Unlike the other setters it can start without a note and then has one made from the page
// rectangle.
void NotePopoverEditor::setCurrentNoteImage(const QVariantMap &input)
{
    ItemChange change;
    change.kind = ItemChange::Kind::Image;
    change.began = fnd::Clock::now();
    const QImage image = input.value(QStringLiteral("uiImage")).value<QImage>();
    const QByteArray png = pngOf(image);
    change.hash = png.isEmpty() ? QString() : DataMD5Hex(png);
    CvModelTool *tool = CvModelTool::sharedInstance();

    // The painting item of the picture (rule 8): its clip over the page when it lies on one.
    const auto paintingItem = [&](const CvBookNote &note) {
        // The item holds the picture's hash, not its pixels, and LoadPaintClipImage below is
        // handed only this item. The callers therefore store the medium before they call this
        // lambda.
        QVariantMap item { { kType, CvBookNote::kPaintNote }, { QStringLiteral("paint"), change.hash },
            { QStringLiteral("size"), QSizeF(image.size()) } };
        if (input.contains(QStringLiteral("pdf_rect"))) {
            item.insert(QStringLiteral("pdf_rect"), input.value(QStringLiteral("pdf_rect")).toRectF());
            item.insert(QStringLiteral("pdf_page"), input.value(QStringLiteral("pdf_page")).toInt());
        }
        if (input.contains(QStringLiteral("hand")))
            item.insert(QStringLiteral("hand"), input.value(QStringLiteral("hand")).toBool());
        if (item.contains(QStringLiteral("pdf_rect"))) {
            const QImage clip = LoadPaintClipImage(item, note.bookmd5());
            // The clip is a second medium beside the drawing. When none can be loaded or encoded,
            // the two PdfAll keys are simply absent and the painting is kept without them.
            if (const QByteArray clipPng = pngOf(clip); !clipPng.isEmpty()) {
                const QString clipHash = DataMD5Hex(clipPng);
                tool->setMedia(clipPng, clipHash);
                item.insert(QStringLiteral("paintPdfAll"), clipHash);
                item.insert(QStringLiteral("sizePdfAll"), QSizeF(clip.size()));
            }
        }
        return item;
    };

    if (!m_note) {
        // A painting made straight on a PDF page: its picture highlight comes first, its
        // rectangle the painting's grown by half the clip's margin on each side.
        NoteEditHost *host = m_editHost;
        // Without a picture or a workspace no highlight is made, so an empty painting leaves no
        // note behind.
        if (change.hash.isEmpty() || !host)
            return;
        const QRectF r = input.value(QStringLiteral("pdf_rect")).toRectF();
        const QSizeF padded = PaintClipPaddedSize(image.width(), image.height());
        // Converts the clip's extra pixels to page units and gives half to each side. If a picture
        // 200 pixels wide is padded to 240 and lies on a rectangle 100 wide, dx is 40 * 100 / 200
        // * 0.5 = 10, and the highlight becomes 120 wide.
        const float dx = float((padded.width() - image.width()) * r.width() / image.width() * 0.5);
        const float dy = float((padded.height() - image.height()) * r.height() / image.height() * 0.5);
        const QRectF grown = r.adjusted(-dx, -dy, dx, dy);
        std::shared_ptr<CvBookNote> made
            = host->highlightWithRect(grown, input.value(QStringLiteral("pdf_page")).toInt());
        if (!made)
            return;
        setNote(made);
        // The painting is appended to the new note, whatever index was current before.
        m_currentNoteLinkIndex = -1;
    }
    change.items = m_note->notes();
    const int index = m_currentNoteLinkIndex;
    const bool existing = index >= 0 && index < change.items.size();
    const QString topicHashtags = [&] {
        const auto topic = tool->getTopicFromId(m_note->topicid());
        return topic ? topic->hashtags() : QString();
    }();
    if (existing) {
        change.index = index;
        if (change.hash.isEmpty()) {
            change.items.removeAt(index);
            change.group = kRemove;
            commit(change, topicHashtags);
            return;
        }
        QVariantMap item = change.items.at(index).toMap();
        change.group = kChange;
        if (item.value(kType).toString() == CvBookNote::kLinkNote) {
            // A copy of the nested map, so the change has to be written back at each level:
            // picture into item, then item into the list. The link's other fields stay as they
            // are.
            QVariantMap picture = item.value(QStringLiteral("q_hpic")).toMap();
            if (picture.value(QStringLiteral("paint")).toString() == change.hash)
                return;
            tool->setMedia(png, change.hash);
            picture.insert(QStringLiteral("paint"), change.hash);
            item.insert(QStringLiteral("q_hpic"), picture);
            change.items[index] = item;
        } else {
            if (item.value(kType).toString() == CvBookNote::kPaintNote
                && item.value(QStringLiteral("paint")).toString() == change.hash)
                return;
            tool->setMedia(png, change.hash);
            change.items[index] = paintingItem(*m_note);
        }
        commit(change, topicHashtags);
        return;
    }
    if (change.hash.isEmpty())
        return;
    tool->setMedia(png, change.hash);
    QVariantMap item = paintingItem(*m_note);
    insertAuthor(item, *m_note);
    change.items.append(item);
    change.index = int(change.items.size()) - 1;
    change.group = kAdd;
    m_currentNoteLinkIndex = change.index;
    // Only the presence of "hand" counts, not its value: a call with hand set to false still posts
    // the type "hand".
    change.createType
        = input.contains(QStringLiteral("hand")) ? QStringLiteral("hand") : QStringLiteral("picture");
    CoachingCounters::raise(CoachingTask::NoteComment);
    commit(change, topicHashtags);
}

// Follows the same add, change or remove pattern as the text update, with the hash of the
// recording's bytes as the test for equality. The sketch actions are read only on the path that
// adds an item.
void NotePopoverEditor::setCurrentNoteAudio(const QVariantMap &input)
{
    if (!m_note)
        return;
    ItemChange change;
    change.kind = ItemChange::Kind::Audio;
    change.began = fnd::Clock::now();
    const QByteArray audio = input.value(QStringLiteral("audio")).toByteArray();
    change.hash = audio.isEmpty() ? QString() : DataMD5Hex(audio);
    change.items = m_note->notes();
    CvModelTool *tool = CvModelTool::sharedInstance();
    const int index = m_currentNoteLinkIndex;
    const bool existing = index >= 0 && index < change.items.size();
    const QString topicHashtags = [&] {
        const auto topic = tool->getTopicFromId(m_note->topicid());
        return topic ? topic->hashtags() : QString();
    }();
    // A recording passed without the "compressed" key is taken as compressed.
    const QVariantMap item { { kType, CvBookNote::kAudioNote }, { QStringLiteral("audio"), change.hash },
        { QStringLiteral("compressed"), input.value(QStringLiteral("compressed"), true).toBool() } };
    if (existing) {
        change.index = index;
        if (change.hash.isEmpty()) {
            change.items.removeAt(index);
            change.group = kRemove;
            commit(change, topicHashtags);
            return;
        }
        const QVariantMap old = change.items.at(index).toMap();
        // Equal bytes return early even if "compressed" differs, because only the type and the
        // hash are compared.
        if (old.value(kType).toString() == CvBookNote::kAudioNote
            && old.value(QStringLiteral("audio")).toString() == change.hash)
            return;
        change.items[index] = item;
        change.group = kChange;
        tool->setMedia(audio, change.hash);
        commit(change, topicHashtags);
        return;
    }
    if (change.hash.isEmpty())
        return;
    QVariantMap added = item;
    insertAuthor(added, *m_note);
    const QByteArray actions = input.value(QStringLiteral("actions")).toByteArray();
    // The sketch becomes a medium of its own and the item keeps just its hash; without actions the
    // key is absent.
    if (!actions.isEmpty()) {
        const QString actionsHash = DataMD5Hex(actions);
        tool->setMedia(actions, actionsHash);
        added.insert(QStringLiteral("actions"), actionsHash);
    }
    change.items.append(added);
    tool->setMedia(audio, change.hash);
    change.index = int(change.items.size()) - 1;
    change.group = kAdd;
    m_currentNoteLinkIndex = change.index;
    CoachingCounters::raise(CoachingTask::NoteComment);
    change.createType = QStringLiteral("audio");
    commit(change, topicHashtags);
}

// Last stage of each update: stores the list in one undo step, then tells listeners, the asking
// pane and the refreshes, and finally looks after the hashtags. The notices come after the step so
// that whoever reacts reads the stored state. It needs m_note to be set, which the setters ensure.
void NotePopoverEditor::commit(const ItemChange &change, const QString &topicHashtagsBefore)
{
    const std::shared_ptr<CvBookNote> note = m_note;
    const QString topicid = note->topicid();
    {
        // The item is on disk before the editor closes: a crash right after Done loses nothing.
        EditCommit edit(change.group,
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
        note->setNotesAndUpdateMediaList(change.items);
        // Dated inside the step, so undo takes the date back with the items.
        note->setNote_date(change.began);
        // Runs before edit.commit(), so anything it changes for a note with two or more parts
        // belongs to the same step.
        if (note->qaPartCount() >= 2)
            CvModelTool::sharedInstance()->checkStudyOfNote(note->noteid(), topicid);
        edit.commit();
    }
    if (!change.createType.isEmpty())
        postCreateSubNote(change.createType);
    // The target is held weakly: a pane that has gone is skipped, while the save and the refreshes
    // still happen.
    if (const std::shared_ptr<NoteEditTarget> target = m_target.lock()) {
        switch (change.kind) {
        case ItemChange::Kind::Text:
            target->setCurrentNoteText(change.text, change.html, m_popoverEditNoteId, change.index);
            break;
        case ItemChange::Kind::Image:
            // An empty hash tells the pane that the item was removed.
            target->setCurrentNoteImage(change.hash, m_popoverEditNoteId, change.index);
            break;
        case ItemChange::Kind::Audio:
            target->setCurrentNoteAudio(change.hash, m_popoverEditNoteId, change.index);
            break;
        }
    }
    refreshDB();
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto topic = tool->getTopicFromId(topicid);
    // Growth is judged by the length of the hashtag string, so an update that leaves it equal or
    // shorter skips the recomputation.
    if (topic && topic->hashtags().size() > topicHashtagsBefore.size()) {
        tool->clearHashtagsOfTopic(topicid);
        // The undo step above has already ended, so the cleared hashtags need a save of their own.
        EditCommit::save();
        // Cancelling first restarts the wait. Saves at 0 s and 1.5 s lead to a single post at 3.5
        // s.
        fnd::DelayedCalls::cancel(this, "UpdateHashtags", {});
        fnd::DelayedCalls::perform(
            this, "UpdateHashtags", {}, kUpdateHashtagsDelayMs, [this] { UpdateHashtags(); });
    }
}

void NotePopoverEditor::appendRecording(
    const std::shared_ptr<CvBookNote> &note, const QVariantMap &input, ui::View *view)
{
    if (!note)
        return;
    // Borrows the editor's state: everything that tells the audio update where to write is set
    // aside, pointed at the given note, and put back after the call. This works because the update
    // and its commit run to the end before returning.
    const std::shared_ptr<CvBookNote> keptNote = m_note;
    const int keptIndex = m_currentNoteLinkIndex;
    const QString keptId = m_popoverEditNoteId;
    const std::weak_ptr<NoteEditTarget> keptTarget = m_target;
    ui::View *keptView = m_view;
    setNote(note);
    // Forces the adding path, and with no target the pane whose comment is open is not told about
    // an item that is not its own.
    m_currentNoteLinkIndex = -1;
    m_target.reset();
    m_view = view;
    setCurrentNoteAudio(input);
    m_note = keptNote;
    m_currentNoteLinkIndex = keptIndex;
    m_popoverEditNoteId = keptId;
    m_target = keptTarget;
    m_view = keptView;
}

void NotePopoverEditor::postCreateSubNote(const QString &type)
{
    // After the step is stored: the card editor closes on it and may read the new item.
    fnd::NotificationCenter::defaultCenter().post(notif::kCreateSubNote, static_cast<const void *>(this),
        { { QStringLiteral("note"), QVariant::fromValue(m_note) }, { QStringLiteral("type"), type } });
}

void NotePopoverEditor::imageHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view, int index)
{
    if (!note)
        return;
    // Whatever is open is saved and closed while the editor still points at its note; the callback
    // below changes note and index.
    dismiss();
    forgetTextEdit();
    // The waiting panel does not keep the note alive; if the note is gone when a file is chosen,
    // the choice is dropped.
    std::weak_ptr<CvBookNote> weak = note;
    services::OpenPanel::current().open(
        { { QStringLiteral("png"), QStringLiteral("jpg") }, {} }, [weak, view, index](const QString &path) {
            const std::shared_ptr<CvBookNote> chosenFor = weak.lock();
            if (path.isEmpty() || !chosenFor)
                return;
            QImageReader reader(path);
            const QImage image = reader.read();
            if (image.isNull())
                return; // not a picture: nothing is added
            // The state is set only once a readable picture is at hand, so a cancelled panel does
            // not move the editor to this note.
            NotePopoverEditor &editor = shared();
            editor.setNote(chosenFor);
            editor.setView(view);
            editor.setCurrentNoteLinkIndex(index);
            // Only the picture is passed, so the item gets no page rectangle and no "hand" flag,
            // and a new one is announced as "picture".
            editor.setCurrentNoteImage({ { QStringLiteral("uiImage"), image } });
        });
}
