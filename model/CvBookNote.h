#pragma once
// One note (entity BookNote): an excerpt of a book (text or picture with its place in the book) or
// a free note, with a title, comment items, a child list, a highlight style, flashcard settings
// and sync bookkeeping.
//
// Invariants kept by every writer of this class and of the editors:
//   - `notes` (the comment items) is nil, never an empty array; lists are never changed in
//     place: a writer copies the array, changes the copy and stores it whole;
//   - after a change of the comments, `highlights`, `highlight_pic` or `recognize_media` the
//     writer runs updateMediaList(), which keeps `media_list` and `notes_text` derived from them;
//   - a note has a place in its book exactly when `startpage` is set.
//
// `zindex` packs four fields in one signed 32-bit word: bits 0-15 the z-level, bits 16-29 the
// flashcard question part (0 automatic), bit 30 set when the selection does NOT snap to whole
// words, bit 31 hidden (so hidden notes are exactly those with zindex < 0). Its accessors change
// only their own field and never touch `note_date`.
//
// The transient user data lives with this object only (never stored): run-time values of the page
// views such as "selLst", "texSelMode" and "isFocus".
//
// Thread contract: as every record, the thread of its context only.
#include "base/RgbaColor.h"
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>

#include <QSet>
#include <QStringList>

#include <optional>

class CvTopic;

class CvBookNote : public CvRecord
{
public:
    // Comment item types and the keys every reader of them shares.
    static const QString kTextNote; // "TextNote"
    static const QString kHtmlNote; // "HtmlNote"
    static const QString kLinkNote; // "LinkNote"
    static const QString kPaintNote; // "PaintNote"
    static const QString kAudioNote; // "AudioNote"
    static const QString kMultiQuestionKey; // "multiquestionindices": marks the complex-question item

    // ---- Stored attributes ----------------------------------------------------------------------
    QString noteid() const { return string(attr::kNoteid); }
    void setNoteid(const QString &id) { setString(attr::kNoteid, id); }
    QString topicid() const { return string(attr::kTopicid); }
    void setTopicid(const QString &id) { setString(attr::kTopicid, id); }
    QString bookmd5() const { return string(attr::kBookmd5); }
    void setBookmd5(const QString &md5) { setString(attr::kBookmd5, md5); }
    // Nil (invalid) when the note has no place in a book.
    QVariant startpage() const { return value(attr::kStartpage); }
    void setStartpage(const QVariant &page) { setValue(attr::kStartpage, page); }
    QVariant endpage() const { return value(attr::kEndpage); }
    void setEndpage(const QVariant &page) { setValue(attr::kEndpage, page); }
    QString startpos() const { return string(attr::kStartpos); }
    void setStartpos(const QString &pos) { setString(attr::kStartpos, pos); }
    QString endpos() const { return string(attr::kEndpos); }
    void setEndpos(const QString &pos) { setString(attr::kEndpos, pos); }
    QString highlight_text() const { return string(attr::kHighlightText); }
    void setHighlight_text(const QString &text) { setString(attr::kHighlightText, text); }
    // Empty when the note has no picture excerpt.
    QVariantMap highlight_pic() const { return mapValue(attr::kHighlightPic); }
    void setHighlight_pic(const QVariantMap &pic) { setMapOrNil(attr::kHighlightPic, pic); }
    QString highlight_style() const { return string(attr::kHighlightStyle); }
    void setHighlight_style(const QString &style) { setString(attr::kHighlightStyle, style); }
    qint32 zindex() const { return qint32(intValue(attr::kZindex)); }
    void setZindex(qint32 word) { setValue(attr::kZindex, word); }
    QVariantList highlights() const { return listValue(attr::kHighlights); }
    void setHighlights(const QVariantList &list) { setListOrNil(attr::kHighlights, list); }
    // The comment items; empty when nil.
    QVariantList notes() const { return listValue(attr::kNotes); }
    // Stores the list as given (an empty list stays empty until updateMediaList()).
    void setNotes(const QVariantList &items) { setValue(attr::kNotes, items); }
    QDateTime highlight_date() const { return dateValue(attr::kHighlightDate); }
    void setHighlight_date(const QDateTime &date) { setValue(attr::kHighlightDate, date); }
    QDateTime note_date() const { return dateValue(attr::kNoteDate); }
    void setNote_date(const QDateTime &date) { setValue(attr::kNoteDate, date); }
    QString media_list() const { return string(attr::kMediaList); }
    QString notes_text() const { return string(attr::kNotesText); }
    QString notetitle() const { return string(attr::kNotetitle); }
    void setNotetitle(const QString &title) { setString(attr::kNotetitle, title); }
    QString mindlinks() const { return string(attr::kMindlinks); }
    void setMindlinks(const QString &links) { setString(attr::kMindlinks, links); }
    QString mindpos() const { return string(attr::kMindpos); }
    void setMindpos(const QString &pos) { setString(attr::kMindpos, pos); }
    bool mindclose() const { return boolValue(attr::kMindclose); }
    void setMindclose(bool close) { setValue(attr::kMindclose, close); }
    QString groupnoteid() const { return string(attr::kGroupnoteid); }
    void setGroupnoteid(const QString &id) { setString(attr::kGroupnoteid, id); }
    QString evernoteid() const { return string(attr::kEvernoteid); }
    void setEvernoteid(const QString &id) { setString(attr::kEvernoteid, id); }
    QString synchash() const { return string(attr::kSynchash); }
    void setSynchash(const QString &hash) { setString(attr::kSynchash, hash); }
    QString syncapphash() const { return string(attr::kSyncapphash); }
    void setSyncapphash(const QString &hash) { setString(attr::kSyncapphash, hash); }
    QString author() const { return string(attr::kAuthor); }
    void setAuthor(const QString &author) { setString(attr::kAuthor, author); }
    QString recognize_text() const { return string(attr::kRecognizeText); }
    void setRecognize_text(const QString &text) { setString(attr::kRecognizeText, text); }
    QString recognize_media() const { return string(attr::kRecognizeMedia); }
    void setRecognize_media(const QString &md5) { setString(attr::kRecognizeMedia, md5); }

    // ---- The packed zindex word -------------------------------------------------------------
    int zLevel() const;
    void setZLevel(int level);
    int questionIndex() const;
    void setQuestionIndex(int index);
    bool wholeWord() const;
    void setWholeWord(bool wholeWord);
    bool hidden() const;
    void setHidden(bool hidden);

    // ---- Transient user data ------------------------------------------------------------------
    const QVariantMap &userData() const { return m_userData; }
    void setUserData(const QVariantMap &data) { m_userData = data; }

    // ---- Sync forms and hashes (CvBookNoteArchive.cpp) --------------------------------------------
    // How setJsonData() dealt with a received archive.
    enum class MergeStatus {
        Taken, // received values applied, no local change was in the way
        LocalKept, // local changes kept where they conflicted; the answer is the merged archive
        Refused, // not a readable archive of a note, or it names another noteid/topicid: unchanged
    };
    // Every attribute with a value except the sync bookkeeping (usn, synchash, syncapphash),
    // archived.
    QByteArray jsonData() const;
    // Three-way merge of a received archive against the last synced copy (null: none). Answers the
    // merged archive when local changes were kept (to upload), else an empty array. The archive
    // is decoded with the restricted decoder; an archive whose key differs is refused.
    QByteArray setJsonData(
        const QByteArray &archive, const store::Record *lastSync, MergeStatus *status = nullptr);
    // Hash text of the visible content (excerpt, picture, comments without link ids, title,
    // child list).
    QString contentHash() const;
    // The application data of the note service, and its hash text.
    QVariantMap appData() const;
    QString appHash() const;
    // Attribute -> CRC-32 of its text form (without usn, synchash, syncapphash, author; without
    // note_date and media_list unless includeDates).
    QVariantMap dictionaryOfDataCRC(bool includeDates = true) const;
    QString hashOfDataCRC() const;
    QString hashOfDataCRCNoDate() const;

    // ---- Derived fields and small lookups -----------------------------------------------------
    // Recomputes `media_list` and `notes_text`, turns an empty comment list into nil and adds the
    // hashtags of the comment text that the notebook does not know yet to its `hashtags`
    // (notebook looked up in the calling thread's context). Saves nothing.
    void updateMediaList();
    // Plain text of the comment items: texts, copied link excerpts and the markers
    // "#vellorance_voice", "#vellorance_picture", "#vellorance_handwriting", joined by blank lines,
    // "<br/>" turned into line breaks.
    QString getNoteText() const;
    // Title, excerpt and comment text for web look-ups, without hashtags and note URLs.
    QString allNoteText() const;
    // The title, or the localised "DefaultNoteTitle" when it is empty.
    QString getNoteTitle() const;
    // The id of the note that carries the place in the book: this note when it has a start page,
    // else the target of its first "LinkNote" item; null when neither.
    QString noteidOnBook() const;
    // 0: the notebook's main book; n >= 1: entry n of its extra-book list; -1: neither.
    int bookIndexfromTopic(const CvTopic &topic) const;
    // bookIndexfromTopic() of the note's own notebook; -1 when the notebook is not found.
    int bookIndex() const;
    // When the note is next due for review, from its own store; invalid when it is not in review
    // or has left its store.
    QDateTime dueDate() const;
    // The comma fields of `startpos` after the first two, each preceded by ",".
    QString startposPostFix() const;
    QSet<QString> mediaSet() const;
    // Audio media md5s in comment order.
    QStringList getAudioLst() const;
    // Emphasis markup of the excerpt text; null when there is no excerpt text.
    QString highlight_text_html() const;
    QString highlight_text_plain() const;

    // ---- Comment items ------------------------------------------------------------------------
    // The number of items before `inner` that are not the complex-question item; -1 when `inner`
    // is out of range or is that item.
    int displayIndexFromInnerIndex(int inner) const;
    // The inner index of the display-th shown item; -1 when there is none.
    int innerIndexFromDisplayIndex(int display) const;
    QVariantList notesRemovingComplexQuestion() const;
    // The "text" of an item when it is a string; any other value reads as the empty text.
    static QString itemText(const QVariantMap &item);
    static bool isComplexQuestionItem(const QVariantMap &item);

    // ---- Flashcard parts ----------------------------------------------------------------------
    // Part numbers: 1 title, 2 excerpt, 3 + i comment item with inner index i. A part value is a
    // string (text), a map (a picture) or invalid (no part).
    int qaPartCount() const;
    QVariant subnotePartFromIndex(int part, bool textFirst = false) const;
    std::optional<int> autoQuestionIndex() const;
    QVariant questionPart(bool textFirst = false) const;
    QVariant autoQuestionPart(bool textFirst = false) const;
    // The question part when it is the complex-question item; empty otherwise.
    QVariantMap complexQuestion() const;

    // ---- Highlight style ----------------------------------------------------------------------
    int highStyleColorType() const;
    int highStyleFillType() const;
    static int highStyleFillTypeForStyle(const QString &style);
    static RgbaColor colorFromIndexInternal(int index);
    static RgbaColor colorFromIndex(int index);
    // The theme colour of the note's colour index when it is 0-15, else `fallback`.
    RgbaColor highlightColor(const RgbaColor &fallback) const;
    // The same without the theme (exports do not follow it).
    RgbaColor highlightColorForExport(const RgbaColor &fallback) const;
    // "rgb(r,g,b)": the note's highlight colour (white without one) half over white.
    static QString highlightColorOfNote(const CvBookNote &note);
    static QString cssStylePrint1();
    static QString cssStylePrint2();
    static QString cssStylePrint3();

    // ---- Tree operations and mind-map position (CvBookNoteTree.cpp) --------------------------
    // None of them saves; editors run them inside an undo group.
    std::shared_ptr<CvBookNote> parentNote() const;
    void removeFromParent();
    void addChild(const std::shared_ptr<CvBookNote> &child);
    // Before `sibling` in this note's list; at the end when sibling is null or not listed.
    void insertChild(const std::shared_ptr<CvBookNote> &child, const std::shared_ptr<CvBookNote> &sibling);
    // `mindpos` holds "x,y" (canvas point minus 480000 on both axes) and/or ";;;w,h" (node box
    // width and height scale), every number "%f" after rounding to single precision.
    void setMindposByPoint(const QPointF &point);
    void setMindsizeBySize(const QSizeF &size);
    std::optional<QPointF> pointValueFromMindpos() const;
    std::optional<QSizeF> sizeValueFromMindpos() const;
    // The same read from a stored `mindpos` text (a column fetch reads it without the record).
    static std::optional<QPointF> pointValueFromMindpos(const QString &mindpos);
    static std::optional<QSizeF> sizeValueFromMindpos(const QString &mindpos);

    // ---- Merging notes and note links (CvBookNoteMerge.cpp) --------------------------------------
    // Two connections between notes live in the comment items. A merge: this note (the leader)
    // takes over a member's title, comments and children and shows its excerpt through a
    // "LinkNote" item; a member with a place in its book stays, hidden, with `groupnoteid` = the
    // leader's id, any other member is deleted. A link comment: a "TextNote" whose text holds a
    // note URL, the rest of the text being its label.
    // Other notes are looked up and deleted through the store facade of this note's own context.
    // None of these saves; callers run them in an undo group, mark the notebook dirty and save.
    // Merge links written by sync or an import may form cycles (a note its own leader, directly
    // or through a chain); every walk over them keeps a visited set and no operation here makes a
    // note its own leader or member.
    //
    // Merges `member` into this note (both dated now). Nothing when the member is null, the two
    // are in different notebooks, or the merge would close a cycle (the same note, or this note is
    // already merged into the member, directly or through a chain of leaders). The member's own
    // merged members move here with their links.
    void addNoteLink(const std::shared_ptr<CvBookNote> &member);
    // Drops the first "LinkNote" item for the member and releases the member (no leader any more;
    // it is not deleted). Items taken over from it stay. false when there is no such item.
    bool removeNoteLink(const QString &memberId);
    // Any comment item carries a "noteid" (a link to a member or an item taken over by a merge).
    bool hasMerged() const;
    // Gives every item that came from a merge back to its note (re-creating a deleted one as a
    // free note of this note's book, so no comment is lost) and releases every member. This note
    // is deleted when nothing of its own is left.
    void unmergeAllNoteLinks();
    // Refreshes the excerpt copies of every "LinkNote" item from the notes they name.
    void refreshNotelinks();
    // Stores the items (nil when empty) and recomputes the derived fields; every member whose
    // "LinkNote" item is no longer listed is released and deleted.
    void setNotesAndUpdateMediaList(const QVariantList &items);
    // As above with the complex-question item appended last (none when empty); when one is given
    // the question part becomes that item's part number (its inner index + 3).
    void setNotes(const QVariantList &items, const QVariantMap &complexItem);
    // The display form of a link comment: {"type": "LinkNote", "noteid", "q_htext" or "q_hpic"}
    // from the target's question part, the target looked up in the calling thread's context; any
    // other item, or a link whose target is gone, as given.
    static QVariantMap transLinkNote(const QVariantMap &item, bool textFirst = false);
    // The target id of the first note URL in a comment text; null when there is none.
    static QString linkTarget(const QString &text);
    // The text without its note URLs, trimmed: the label of a link comment.
    static QString linkLabel(const QString &text);
    // {"noteid": target, "linktext": label} per distinct pair of the link comments, in comment order.
    QList<QVariantMap> linkNotes() const;
    // Removes the first link comment to the target; false (nothing changed) when there is none.
    bool removeLink(const QString &targetId);
    // Rewrites the first link comment to the target as "<label> <url>", or the bare URL for an
    // empty label; false (nothing changed) when there is none.
    bool annotateLink(const QString &targetId, const QString &annotext);
    // {"commentCount", "linkCount"}: children and link comments to existing notes count as links,
    // every other item as a comment.
    QVariantMap linkAndCommentCount() const;

    // ---- Hashtags (CvBookNoteHashtags.cpp) ------------------------------------------------------
    // A tag is written with its "#". The edits store the new list with setNotesAndUpdateMediaList()
    // (note_date now, derived fields recomputed, new tags added to the notebook) and save nothing.
    // The distinct hashtags of `notes_text`, in order of first appearance (the comment markers
    // such as "#vellorance_voice" included).
    QStringList hashtags() const;
    // Appends the tag, as written, to the first text or rich comment that starts with a hashtag,
    // else as a new last text comment. false, nothing changed, when the note already has the tag.
    bool addHashtag(const QString &hashtag);
    // Removes every occurrence (ignoring case; "#tag" leaves "#tags" alone; the tag matched as
    // written) from the text and rich comments, dropping comments left blank. false, nothing
    // changed, when none was found (an empty tag occurs nowhere).
    bool removeHashtag(const QString &hashtag);

    // ---- Note URLs, pasteboard items, HTML (CvBookNotePasteboard.cpp, CvBookNoteHtml.cpp) -----
    // "revuvivudivud://note/<id>", ".../notecopy/<id>" (copy command), ".../notecut/<id>" (cut, drag).
    static QString noteUrl(const QString &noteId);
    static QString noteCopyUrl(const QString &noteId);
    static QString noteCutUrl(const QString &noteId);
    enum class RichText { Omit, Include };
    enum class LinkForm { CopyUrl, NoteUrl };
    // Items map pasteboard type -> data; empty (nil) when the note has no noteid.
    QVariantMap pasteboardItemForCut() const;
    QVariantMap pasteboardItemForCopy() const;
    QVariantMap pasteboardItemRtf(RichText rich) const;
    QVariantMap pasteboardItemRtf(RichText rich, LinkForm link) const;
    QVariantMap pasteboardItemUrl() const;
    // Title, excerpt text and comment texts, joined by blank lines.
    QString pasteboardText() const;
    // The flat rich text of the note: on this platform a self-contained HTML document (pictures
    // inlined) that the pasteboard also offers as RTF. Rendered in a private folder removed
    // afterwards; empty when no private folder can be made.
    QByteArray rtfData() const;
    // HTML of the note; its pictures are written into `folder` (a folder private to the caller).
    QString generateHtml(const QString &folder) const;

    // ---- Comment items for pages (CvBookNoteLinks.cpp) ------------------------------------------
    // The comment items as small dictionaries that page scripts show without the store, in item
    // order: {"_type": "text" | "html" | "paint" | "audio" | "reference", ...}. Items of other types
    // give none, and drawings carrying question masks give none unless `includingCloze`. Pictures
    // and media are written into `resPath` (only when missing) and named there by plain file
    // names. `participants` maps a writer id to {"name"}: a comment of another writer with a
    // known name carries "_author" ("name:").
    // Safe to put into a page: comment text is escaped before its hot words and its first note
    // link become markup, and rich HTML is cleaned (no script, event attribute or outside
    // reference survives). Reads the store of this note's thread; changes nothing in it.
    QVariantList getNoteLinks(
        const QString &resPath, bool includingCloze, const QVariantMap &participants) const;

private:
    void setMapOrNil(const QString &key, const QVariantMap &map);
    void setListOrNil(const QString &key, const QVariantList &list);
    void setZindexField(quint32 mask, int shift, quint32 value);
    QString buildMediaList() const;
    void addNewHashtagsToTopic(const QString &text);
    // transLinkNote() with the target looked up in this note's own context (CvBookNoteMerge.cpp).
    QVariantMap shownItem(const QVariantMap &item, bool textFirst = false) const;

    QVariantMap m_userData;
};
