// The reader's selection menu commands: the rule that allows each menu action, running an action
// by its selector, and the commands built here: the web and dictionary look-ups and the title,
// emphasis and comment commands (see the selection menu block of BookViewController.h). The
// menus themselves (items, popups, placing) are the reader's ReaderMenus part; the reader answers
// it as its host here. The copy, speech, drag, share and highlight-with-comment commands live with
// the selection actions (BookViewControllerActions.cpp).
#include "reader/BookViewController.h"

#include "base/views/CoachingCounters.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/HighlightStyle.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/PopupMenu.h"
#include "reader/NoteCommands.h"
#include "reader/ReaderLanguage.h"
#include "reader/ReaderMenus.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"
#include "reader/SelectionCommands.h"
#include "reader/SelectionMenuText.h"

#include <QCoreApplication>
#include <QHash>

namespace {

using Command = void (*)(BookViewController &, const QVariant &);

// A command of the reader, or of its selection's or note commands part, as a table entry.
template <void (BookViewController::*Method)(const QVariant &)>
void onReader(BookViewController &reader, const QVariant &sender)
{
    (reader.*Method)(sender);
}
template <void (SelectionCommands::*Method)(const QVariant &)>
void onCommands(BookViewController &reader, const QVariant &sender)
{
    (reader.selectionCommands().*Method)(sender);
}
template <void (NoteCommands::*Method)(const QVariant &)>
void onNoteCommands(BookViewController &reader, const QVariant &sender)
{
    (reader.noteCommands().*Method)(sender);
}

// Every action a menu item of the reader may send, by selector.
const QHash<QString, Command> &commands()
{
    using B = BookViewController;
    static const QHash<QString, Command> table {
        { QStringLiteral("copy:"), &onCommands<&SelectionCommands::copySelection> },
        { QStringLiteral("setTitleHighlight:"), &onReader<&B::setTitleHighlight> },
        { QStringLiteral("setEmphasisHighlight:"), &onReader<&B::setEmphasisHighlight> },
        { QStringLiteral("setCommentHighlight:"), &onReader<&B::setCommentHighlight> },
        { QStringLiteral("dragDrop:"), &onCommands<&SelectionCommands::dragDrop> },
        { QStringLiteral("speechText:"), &onCommands<&SelectionCommands::speechText> },
        { QStringLiteral("highlight:"), &onReader<&B::highlight> },
        { QStringLiteral("highlightType1:"), &onReader<&B::highlightType1> },
        { QStringLiteral("highlightType2:"), &onReader<&B::highlightType2> },
        { QStringLiteral("highlightType3:"), &onReader<&B::highlightType3> },
        { QStringLiteral("highlightType4:"), &onReader<&B::highlightType4> },
        { QStringLiteral("textHighlight:"), &onCommands<&SelectionCommands::textHighlight> },
        { QStringLiteral("audioHighlight:"), &onCommands<&SelectionCommands::audioHighlight> },
        { QStringLiteral("goDictionary:"), &onReader<&B::goDictionary> },
        { QStringLiteral("copyHighlight:"), &onCommands<&SelectionCommands::copyHighlight> },
        { QStringLiteral("pasteHighlight:"), &onCommands<&SelectionCommands::pasteHighlight> },
        { QStringLiteral("goWiki:"), &onReader<static_cast<void (B::*)(const QVariant &)>(&B::goWiki)> },
        { QStringLiteral("shareSelection:"), &onCommands<&SelectionCommands::shareSelection> },
        { QStringLiteral("delHighlight:"), &onCommands<&SelectionCommands::delHighlight> },
        { QStringLiteral("showHighlight:"), &onCommands<&SelectionCommands::showHighlight> },
        { QStringLiteral("appendHighlight:"), &onNoteCommands<&NoteCommands::appendHighlight> },
        { QStringLiteral("editPenHighlight:"), &onNoteCommands<&NoteCommands::editPenHighlight> },
        { QStringLiteral("noteHighlight:"), &onNoteCommands<&NoteCommands::noteHighlight> },
        { QStringLiteral("forumHighlight:"), &onNoteCommands<&NoteCommands::forumHighlight> },
        { QStringLiteral("goPalette:"), &onNoteCommands<&NoteCommands::goPalette> },
        { QStringLiteral("editHashtags:"), &onNoteCommands<&NoteCommands::editHashtags> },
        { QStringLiteral("goMindMap:"), &onNoteCommands<&NoteCommands::goMindMap> },
        { QStringLiteral("dragHighlight:"), &onNoteCommands<&NoteCommands::dragHighlight> },
        { QStringLiteral("highStyleColor0:"), &onNoteCommands<&NoteCommands::highStyleColor0> },
        { QStringLiteral("highStyleColor1:"), &onNoteCommands<&NoteCommands::highStyleColor1> },
        { QStringLiteral("highStyleColor2:"), &onNoteCommands<&NoteCommands::highStyleColor2> },
        { QStringLiteral("highStyleColor3:"), &onNoteCommands<&NoteCommands::highStyleColor3> },
        { QStringLiteral("setFillType0:"), &onNoteCommands<&NoteCommands::setFillType0> },
        { QStringLiteral("setFillType1:"), &onNoteCommands<&NoteCommands::setFillType1> },
        { QStringLiteral("setFillType2:"), &onNoteCommands<&NoteCommands::setFillType2> },
        { QStringLiteral("toggleShortcut:"), &onNoteCommands<&NoteCommands::toggleShortcut> },
        { QStringLiteral("copyNoteTo:"), &onNoteCommands<&NoteCommands::copyNoteTo> },
    };
    return table;
}

bool isColorAction(const QString &action)
{
    return action.startsWith(QLatin1String("highlightType")) && action.size() == 15;
}

} // namespace

// ---- The items --------------------------------------------------------------------------------

void BookViewController::resetMenuForBookSelect()
{
    ReaderMenus::resetMenuForBookSelect();
}

bool BookViewController::performMenuAction(const QString &action, const QVariant &sender)
{
    const auto found = commands().constFind(action);
    if (found == commands().cend())
        return false;
    found.value()(*this, sender);
    return true;
}

// ---- The allow rule ---------------------------------------------------------------------------

bool BookViewController::canPerformAction(const QString &action, const QVariant &) const
{
    const ReaderNoteLineLink *noteLine = m_hosts.noteLine;
    if (!pdfHandle() || (m_hosts.workspace && m_hosts.workspace->webBrowserShown()))
        return false;
    if (!m_selection.pieces())
        return action == QLatin1String("noteHighlight:") || action == QLatin1String("delHighlight:");
    if (m_selection.pieces()->isEmpty())
        return false;
    if (action == QLatin1String("highlight:") || isColorAction(action)
        || action == QLatin1String("audioHighlight:") || action == QLatin1String("textHighlight:"))
        return isNoteEditable(nullptr);
    if (action == QLatin1String("copy:") || action == QLatin1String("goWiki:"))
        return true;
    if (action == QLatin1String("speechText:"))
        return !m_commands->selectionText().isEmpty();
    if (action == QLatin1String("setEmphasisHighlight:")) {
        if (m_commands->selectionText().isEmpty() || !m_selection.textMode())
            return false;
        const std::shared_ptr<CvBookNote> under = noteFromSelection();
        if (!isNoteEditable(under.get()))
            return false;
        if (under)
            return true;
    }
    if (action == QLatin1String("setTitleHighlight:")) {
        if (m_commands->selectionText().isEmpty())
            return false;
        if (noteLine && noteLine->noteLineEditingNote())
            return true;
        const std::shared_ptr<CvBookNote> under = noteFromSelection();
        if (!isNoteEditable(under.get()))
            return false;
        if (under)
            return true;
    }
    if (m_autoDictionaryMode)
        return false;
    return action == QLatin1String("goDictionary:") && m_selection.textMode();
}

// ---- The popup --------------------------------------------------------------------------------

void BookViewController::openContextualMenuAt(const QPointF &point, bool atTop)
{
    m_menus->openContextualMenuAt(point, atTop);
}

QRectF BookViewController::lastContextMenuRect() const
{
    return m_menus->lastContextMenuRect();
}

// ---- The reader as its menus' host ------------------------------------------------------------

ui::View *BookViewController::menuReaderView() const
{
    return readerView();
}

bool BookViewController::canPerformMenuAction(const QString &action) const
{
    return canPerformAction(action, {});
}

void BookViewController::performMenuAction(const QString &action)
{
    performMenuAction(action, {});
}

void BookViewController::selectionMenuShown()
{
    activateReader();
}

void BookViewController::refreshWebLookUp()
{
    goWiki({}, true);
}

std::optional<QPointF> BookViewController::noteMenuPoint(const CvBookNote &note, bool *atTop) const
{
    const QPointF point = getContextPoint(
        SelectionPiece::fromList(note.userData().value(QStringLiteral("selLst")).toList()), atTop);
    if (point == QPointF(-1, -1))
        return std::nullopt;
    return point;
}

QList<NoteMenuItems::Item> BookViewController::noteMenuItemsFor(const std::shared_ptr<CvBookNote> &note) const
{
    return m_noteCommands->noteMenuItems(note);
}

void BookViewController::openDrawingEditor()
{
    m_noteCommands->penHighlight(std::nullopt);
}

void BookViewController::closeDrawingEditor()
{
    closeHighlightEdit();
}

// ---- Look-ups ---------------------------------------------------------------------------------

void BookViewController::goWiki(const QVariant &sender)
{
    goWiki(sender, false);
}

void BookViewController::goWiki(const QVariant &, bool update)
{
    dismissReference();
    QString text;
    if (m_selection.pieces()) {
        m_commands->refreshPdfSelectionParams();
        text = m_commands->selectionText();
    }
    if (focusNote() && !focusNote()->highlight_text().isEmpty())
        text = focusNote()->highlight_text();
    text = SelectionMenuText::trimmedForLookUp(text);

    // A few words tell little about their language: the text around a one-piece selection does.
    QString analysed = text;
    if (text.size() <= SelectionMenuText::kShortLookUp && pdfHandle() && m_selection.pieces()
        && m_selection.pieces()->size() == 1)
        analysed = m_commands->textAroundSelectionPiece();
    const ReaderLanguage *guess = m_hosts.language;
    QString language = guess ? guess->bestLanguage(analysed) : QString();
    if (language.isEmpty())
        language = guess ? guess->preferredLanguage() : ReaderLanguage::systemLanguage();
    language = SelectionMenuText::languageFamily(language);

    fnd::NotificationCenter &centre = fnd::NotificationCenter::defaultCenter();
    if (update) {
        if (text.isEmpty())
            return;
        const QVariantMap info { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language } };
        centre.post(notif::kUpdateResearchOnWeb, static_cast<const void *>(this), info);
        return;
    }
    const QVariantMap info { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language },
        { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(m_menus->menuAnchorView())) },
        { QStringLiteral("rect"), m_menus->lastContextMenuRect() }, { QStringLiteral("browserMode"), 2 } };
    centre.post(notif::kResearchOnWeb, static_cast<const void *>(this), info);
}

void BookViewController::updateResearch(const fnd::Notification &)
{
    // An EPUB page view looks its own selection up; EPUB books are not shown yet.
    if (isActiveReader() && pdfHandle())
        goWiki({}, true);
}

void BookViewController::goDictionary(const QVariant &)
{
    if (!m_selection.pieces() || m_selection.pieces()->isEmpty() || !m_selection.textMode())
        return;
    m_commands->refreshPdfSelectionParams();
    const QString text = m_commands->selectionText();
    if (text.isEmpty())
        return;
    const QPointF at = getContextPoint(*m_selection.pieces(), nullptr);
    presentReference(text, QRectF(at - QPointF(10, 10), QSizeF(20, 20)));
}

// ---- Title, emphasis and comment --------------------------------------------------------------

void BookViewController::setTitleHighlight(const QVariant &)
{
    if (!m_selection.pieces() || m_selection.pieces()->isEmpty())
        return;
    std::shared_ptr<CvBookNote> note = m_hosts.noteLine ? m_hosts.noteLine->noteLineEditingNote() : nullptr;
    if (!note)
        note = noteFromSelection();
    if (!note)
        return;
    m_commands->refreshPdfSelectionParams();
    setNoteTitle(m_commands->selectionText(), note);
}

void BookViewController::setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    // Compared once cleaned, so that choosing the same passage again adds no undo step.
    const QString title = SelectionMenuText::noteTitle(text, kMaxTitleLength);
    const QString old = note->notetitle();
    if (title == old || (old.isEmpty() && title.isEmpty()))
        return;
    if (old.isEmpty())
        CoachingCounters::raise(CoachingTask::NoteTitle);

    const QString noteid = note->noteid();
    const QString topicid = note->topicid();
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
    note->setNotetitle(title.isEmpty() ? QString() : title);
    note->setNote_date(fnd::Clock::now());
    if (note->qaPartCount() > 1)
        CvModelTool::sharedInstance()->checkStudyOfNote(noteid, topicid);
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), topicid } });
}

void BookViewController::setEmphasisHighlight(const QVariant &)
{
    const std::shared_ptr<CvBookNote> note = noteFromSelection();
    if (!note)
        return;
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    const std::shared_ptr<CvBookNote> before = focusNote();
    highlightInner();
    // No new focus note: the highlight was not made (nothing to merge).
    if (focusNote() != before)
        emphasizeInNote(note, focusNote());
    edit.commit();
}

void BookViewController::emphasizeInNote(
    const std::shared_ptr<CvBookNote> &note, const std::shared_ptr<CvBookNote> &member)
{
    if (!note || !member || note == member)
        return;
    const QString phrase = SelectionMenuText::trimmedForLookUp(member->highlight_text());
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    note->addNoteLink(member);
    const QString excerpt = note->highlight_text();
    if (!excerpt.isEmpty() && !phrase.isEmpty()) {
        note->setHighlight_text(SelectionMenuText::emphasize(excerpt, phrase));
        // The member's colour stands apart from the note's.
        const int color = note->highStyleColorType() == 11 ? 9 : 11;
        member->setHighlight_style(HighlightStyle::styleName(color, 0));
    }
    if (note->qaPartCount() > 1)
        CvModelTool::sharedInstance()->checkStudyOfNote(note->noteid(), note->topicid());
    edit.markTopicDirty(m_currTopicId);
    edit.commit();
}

void BookViewController::setCommentHighlight(const QVariant &)
{
    ReaderNoteLineLink *noteLine = m_hosts.noteLine;
    if (!noteLine || !noteLine->noteLineEditingNote() || !pdfHandle() || !m_selection.pieces())
        return;
    PdfObjCAPI api(pdfHandle());
    noteLine->appendToNoteLineComment(api.copySelToText(*m_selection.pieces(), true));
}
