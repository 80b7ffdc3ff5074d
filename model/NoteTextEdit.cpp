/*
 * Cleans or checks typed text, compares it with what the note stores, and writes only a real
 * difference. The three setters return a default Result when nothing changes; otherwise they pass
 * their write as a closure to storeChange, which opens the undo step, runs the closure, dates the
 * note and commits. All comparisons must therefore come before storeChange, because entering it
 * already counts as a change.
 */
#include "model/NoteTextEdit.h"

#include "base/Utf16Text.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"

#include <functional>

namespace {

QString typeOf(const QVariantMap &item)
{
    return item.value(QStringLiteral("type")).toString();
}

// Runs `change` as the undo step "changeTitle" of `note`, dates the note and commits. The date is
// set last: setNotesAndUpdateMediaList dates the note itself, and every part gets the same now.
NoteTextEdit::Result storeChange(CvBookNote &note, const std::function<void()> &change)
{
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note.noteid() }, { QStringLiteral("topicid"), note.topicid() } });
    change();
    note.setNote_date(fnd::Clock::now());
    // Counted after the change, so a comment that has just given the note its second part is
    // included, and done while the edit is still open.
    if (note.qaPartCount() > 1) {
        if (CvModelTool *tool = CvModelTool::sharedInstance())
            tool->checkStudyOfNote(note.noteid(), note.topicid());
    }
    NoteTextEdit::Result result;
    result.changed = true;
    result.commit = edit.commit();
    return result;
}

} // namespace

QString NoteTextEdit::cleanTitle(const QString &typed)
{
    QString title = typed;
    // Line breaks are removed, not replaced by spaces: "one\ntwo" becomes "onetwo".
    title.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return Utf16Text::left(title.trimmed(), kMaxTitleLength);
}

NoteTextEdit::Result NoteTextEdit::setTitle(CvBookNote &note, const QString &typed)
{
    const QString title = cleanTitle(typed);
    // Comparing the cleaned form means that typing "Title " over "Title" is no change. QString
    // treats null and empty as equal, so clearing a note without a title is none either.
    if (title == note.notetitle())
        return {};
    return storeChange(note, [&] { note.setNotetitle(title.isEmpty() ? QString() : title); });
}

NoteTextEdit::Result NoteTextEdit::setExcerpt(CvBookNote &note, const QString &typed)
{
    if (typed.isEmpty() || typed == note.highlight_text())
        return {};
    return storeChange(note, [&] { note.setHighlight_text(typed); });
}

NoteTextEdit::Result NoteTextEdit::setComment(
    CvBookNote &note, int index, const QVariantMap &item, const QString &author)
{
    // A working copy: the note itself stays untouched until setNotesAndUpdateMediaList, so the
    // early returns below leave nothing half done.
    QVariantList items = note.notes();
    const int n = int(items.size());
    const QString typed = item.value(QStringLiteral("text")).toString();
    if (index < 0 || index > n)
        return {};
    if (index == n) {
        if (typed.isEmpty())
            return {};
        QVariantMap added = item;
        if (!author.isEmpty())
            added.insert(QStringLiteral("author"), author);
        items.append(added);
    } else {
        const QVariantMap old = items.at(index).toMap();
        // The presence of the key decides, not its content: an item with "rtf" and no plain text
        // does not remove the comment.
        const bool rich = item.contains(QStringLiteral("rtf"));
        if (typeOf(old) == CvBookNote::kLinkNote) {
            if (typed == old.value(QStringLiteral("q_htext")).toString())
                return {};
            QVariantMap quoted = old;
            quoted.insert(QStringLiteral("q_htext"), typed);
            items[index] = quoted;
        } else if (typed.isEmpty() && !rich) {
            items.removeAt(index);
        } else if (typed != old.value(QStringLiteral("text")).toString()
            || item.value(QStringLiteral("rtf")) != old.value(QStringLiteral("rtf"))) {
            // Nothing of the old item is merged in, so `item` must carry each field that should
            // survive; `author` is applied to appended comments only.
            items[index] = item;
        } else {
            return {};
        }
    }

    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = note.topicid();
    const auto topic = tool ? tool->getTopicFromId(topicid) : nullptr;
    // Taken before the write, as the growth test inside the closure needs the old count. Without a
    // tool there is no topic and `grew` stays false, so `tool` is not null where the list is
    // cleared.
    const qsizetype before = topic ? topic->hashtags().size() : 0;
    bool grew = false;
    Result result = storeChange(note, [&] {
        note.setNotesAndUpdateMediaList(items);
        grew = topic && topic->hashtags().size() > before;
        // The list is rebuilt from the notes when it is next asked for.
        if (grew)
            tool->clearHashtagsOfTopic(topicid);
    });
    result.hashtagsGrew = grew;
    return result;
}
