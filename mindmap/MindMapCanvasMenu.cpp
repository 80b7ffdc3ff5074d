// The node menu a click on a node opens, its delete menu, the named commands keys send to the map,
// and the commands behind them: opening the note elsewhere, recording, colours, tags, links, cut,
// copy to another notebook, paste, deletion, focusing the map on the node and looking the note up
// on the web. Most hand the work on by a notification or through the map's host.
#include "mindmap/MindMapCanvas.h"

#include "base/Localized.h"
#include "base/SenderKey.h"
#include "base/views/CvThemeColors.h"
#include "base/views/HighlightSwatchImages.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapHost.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNotifications.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "model/NoteTagRequest.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/services/LanguageGuess.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"

#include <QRegularExpression>

namespace {

// A menu picture in the menu's text colour tinted by the theme, as the outline's row menu draws it:
// the theme's blend colour alone is white in the default theme, and vanishes on the light menu.
ui::Image menuIcon(const char *name)
{
    return ui::Image::imageNamed(QString::fromLatin1(name)).imageWithTintColor(CvThemeColors::menuIconTint());
}

} // namespace

// Chooses the view that popovers are placed in: the workspace view of the current study pane, or
// the canvas's own window when there is no pane or the pane has no such view. The result can be
// null while the canvas is in no window, which menuRectInRoot tests for.
ui::View *MindMapCanvas::boardView() const
{
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (ui::View *board = host ? host->workspaceView() : nullptr)
        return board;
    return window();
}

// The note passed in decides which items appear, but the actions capture the canvas alone and work
// on m_focusNote when they are chosen. A caller must therefore have made the node of this note the
// focus node, or the menu describes one note and acts on another.
std::shared_ptr<ui::PopupMenu> MindMapCanvas::createMenuForNote(const std::shared_ptr<CvBookNote> &note)
{
    using Item = ui::PopupMenu::Item;
    QList<Item> items;
    // False for a null note as well, so the branches under it use the note without testing it
    // again.
    const bool e = note && NoteEditability::isEditable(note.get());
    items.append(Item::imageItem(menuIcon("card50"), [this] { noteHighlight(); }));
    items.append(Item::imageItem(menuIcon("micro50"), [this] { addAudio(); }));
    if (e) {
        items.append(Item::imageItem(HighlightSwatchImages::getPaletteImage(false), [this] { goPalette(); }));
        items.append(Item::imageItem(menuIcon("tag50"), [this] { editHashtags(); }));
        // Merging is offered for an unfolded node that has children in the map; a folded or
        // childless one gets no such item.
        if (m_focusNote && m_focusNote->expandSwitch() && !m_focusNote->childNotes().isEmpty())
            items.append(Item::imageItem(menuIcon("merge50"), [this] { mergeChildren(); }));
        if (note->hasMerged())
            items.append(Item::imageItem(menuIcon("unmerge50"), [this] { unmerge(); }));
    }
    items.append(Item::imageItem(menuIcon("link50"), [this] { linkNoteTo(); }));
    if (e)
        items.append(Item::imageItem(menuIcon("cut50"), [this] { moveNoteTo(); }));
    // The same text that goWikiNote looks up, so the item is left out when that command would
    // return with nothing to search for.
    if (note && !lookUpText(*note).isEmpty())
        items.append(Item::imageItem(menuIcon("google50"), [this] { goWikiNote(); }));
    if (e) {
        items.append(Item::imageItem(menuIcon("trash50"), [this] { delHighlight(); }));
        // The pasteboard is read while the menu is built: the paste item reflects what it held
        // then, and one of the four types is enough.
        const ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
        if (pasteboard
            && pasteboard->containsPasteboardTypes(
                { QStringLiteral("public.text"), QStringLiteral("public.utf8-plain-text"),
                    QStringLiteral("public.image"), QStringLiteral("public.file-url") }))
            items.append(Item::imageItem(menuIcon("paste50"), [this] { pasteToNote(); }));
    } else {
        // A note that can't be edited, or no note, gets copying in place of cutting, deleting and
        // pasting.
        items.append(Item::imageItem(menuIcon("copy50"), [this] { copyNoteTo(); }));
    }
    items.append(Item(localized("Focus"), [this] { focusCurrentNote(); }));
    return std::make_shared<ui::PopupMenu>(items);
}

// The two pairs share their labels but not their targets: multi picks the operations on the whole
// selection, otherwise the actions work on the focus node. As in the node menu, the target is
// looked up when an item is chosen.
std::shared_ptr<ui::PopupMenu> MindMapCanvas::createDeleteMenu(bool multi)
{
    using Item = ui::PopupMenu::Item;
    QList<Item> items;
    if (multi) {
        items.append(Item(localized("Delete card"), [this] { deleteMultiCard(); }));
        items.append(Item(localized("Delete tree"), [this] { deleteMultiTree(); }));
    } else {
        items.append(Item(localized("Delete card"), [this] { deleteCard(); }));
        items.append(Item(localized("Delete tree"), [this] { deleteTree(); }));
    }
    return std::make_shared<ui::PopupMenu>(items);
}

// Asks which kind of deletion is meant only where the answer matters. A note without mindlinks has
// no branch below it, so it goes at once through deleteCard; any other opens the delete menu at
// the node.
void MindMapCanvas::delHighlight()
{
    const auto node = m_focusNote;
    const auto note = node ? node->note() : nullptr;
    if (!note)
        return;
    if (note->mindlinks().isEmpty()) {
        deleteCard();
        return;
    }
    // The menu goes over the view that contains the scroll view, or over the window when there is
    // none; with neither, nothing is shown and nothing is deleted.
    ui::View *over = m_parentScrollView ? m_parentScrollView->superview() : nullptr;
    if (!over)
        over = window();
    if (!over)
        return;
    // Held in a member, so this reference to the menu outlasts the call; the next delete menu
    // replaces it. The node's frame is in the canvas's coordinates and is converted to those of
    // the view the menu lies over.
    m_deleteMenu = createDeleteMenu(false);
    m_deleteMenu->showFromRect(convertRectTo(node->frame(), over), over);
}

void MindMapCanvas::doCommand(const QString &command)
{
    // Every name is compared: one command may match more than one line.
    if (command == QLatin1String("EditDeleteNote"))
        delHighlight();
    if (command == QLatin1String("EditCloneNote"))
        copyNoteTo();
    if (command == QLatin1String("EditTagNote"))
        editHashtags();
    if (command == QLatin1String("EditColorNote"))
        goPalette();
    if (command == QLatin1String("EditAddTitle"))
        titleHighlight();
    if (command == QLatin1String("EditAddText") || command == QLatin1String("EditAddPicture")
        || command == QLatin1String("EditAddVoice") || command == QLatin1String("EditAddEvernote")) {
        // With the side by side layout and the card editor already open, the command is posted
        // straight away and marked nodelay. In any other state noteHighlight runs first and the
        // command follows without that mark. EditAddText in another layout therefore makes two
        // steps, and in the open editor one.
        const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        const StudyPaneQuestions *host = StudyPaneQuestions::current();
        auto &center = fnd::NotificationCenter::defaultCenter();
        if (workspace && workspace->displayMode() == StudyDisplayMode::SideBySide && host
            && host->cardEditorOpen()) {
            center.post(notif::kNoteEditCommand, senderKey(this),
                { { QStringLiteral("command"), command }, { QStringLiteral("nodelay"), true } });
        } else {
            noteHighlight();
            center.post(notif::kNoteEditCommand, senderKey(this), { { QStringLiteral("command"), command } });
        }
    }
}

// ---- Commands handed on ------------------------------------------------------------------------------

void MindMapCanvas::gotoComment()
{
    // The book is opened by the note's id on the book, not its id in the map; a note without one
    // has no place to go to.
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note || note->noteidOnBook().isEmpty())
        return;
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    // The details are gathered now and captured by value, so the delayed call opens the note that
    // was in focus here even if the focus moves during the delay.
    const QVariantMap info { { QStringLiteral("noteid"), note->noteidOnBook() },
        { QStringLiteral("topicid"), note->topicid() }, { QStringLiteral("noselect"), false },
        { QStringLiteral("NoteClick"), true },
        { QStringLiteral("hasNoteLine"), host && host->readerNoteMode() } };
    // The pending call under the same key is dropped before a new one is set, so several requests
    // within kOpenNoteDelayMs lead to one opening, that of the last.
    fnd::DelayedCalls::cancel(senderKey(this), "gotoComment", {});
    fnd::DelayedCalls::perform(
        senderKey(this), "gotoComment", {}, kOpenNoteDelayMs, [this, info] { delayOpenBookDigest(info); });
}

void MindMapCanvas::addAudio()
{
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note)
        return;
    // The node menu is closed before the recorder's popover takes its place. The rectangle handed
    // on below is in the coordinates of boardView, which is why that view is passed with it.
    ui::PopupMenu::dismissShownMenu(false);
    NotePopoverEditor::audioHighlight(note, boardView(), {}, m_lastContextMenuRect, -1);
}

// m_lastContextMenuRect is kept in the coordinates of boardView, while the colour and tag requests
// need it in the window's. Without a board view there is nothing to convert from and the rectangle
// is returned as it is.
QRectF MindMapCanvas::menuRectInRoot() const
{
    ui::View *board = boardView();
    return board ? board->convertRectTo(m_lastContextMenuRect, window()) : m_lastContextMenuRect;
}

// Changes no colour itself: it posts a request that names the note and the place to show the
// picker. The rectangle is in window coordinates to match the view sent with it.
void MindMapCanvas::goPalette()
{
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeNoteColor, senderKey(this),
        NoteColorRequest { .notes = { note }, .rect = menuRectInRoot(), .view = window() }.toMap());
}

void MindMapCanvas::editHashtags()
{
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kEditTagOfNote, senderKey(this),
        NoteTagRequest { .note = note, .rect = menuRectInRoot() }.toMap());
}

// The host's copylink takes no note, so the test here is what keeps the command from reaching it
// with no node in focus. moveNoteTo follows the same pattern.
void MindMapCanvas::linkNoteTo()
{
    MindMapHost *host = m_host;
    if (host && m_focusNote && m_focusNote->note())
        host->copylink();
}

void MindMapCanvas::moveNoteTo()
{
    MindMapHost *host = m_host;
    if (host && m_focusNote && m_focusNote->note())
        host->cutnote();
}

void MindMapCanvas::copyNoteTo()
{
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!host || !note)
        return;
    // The topic the map shows comes first; the note's own topic stands in when the canvas has no
    // scroll view.
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : note->topicid();
    host->selectTopicOnRect(
        convertRectTo(m_focusNote->frame(), nullptr), topicid, { QVariant::fromValue(note) });
}

// Pasting goes out as a drop on the note: the general pasteboard is sent under the key of a
// dragged one, so one notification serves both.
void MindMapCanvas::pasteToNote()
{
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kDragToNote, senderKey(this),
        { { QStringLiteral("draggingPasteboard"), ui::DragInfo::generalPasteboardValue() },
            { QStringLiteral("note"), QVariant::fromValue(note) } });
}

// Stores the note's id as the topic's focus, then reloads the map and zooms to the note. A missing
// tool, note or topic leaves everything untouched, since the topic is looked up only when the
// first two exist.
void MindMapCanvas::focusCurrentNote()
{
    const auto node = m_focusNote;
    const auto note = node ? node->note() : nullptr;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : QString();
    const auto topic = tool && note ? tool->getTopicFromId(topicid) : nullptr;
    if (!topic)
        return;
    {
        EditCommit edit(QStringLiteral("changeFocusNote"), { { QStringLiteral("topicid"), topicid } });
        // The options are written back as a whole, so they are read first and one key is replaced;
        // a map built from scratch would lose the topic's other options. A topic with none starts
        // from an empty map.
        QVariantMap options = topic->options().value_or(QVariantMap());
        options.insert(QStringLiteral("FocusNoteId"), note->noteid());
        // The note is unfolded in the same edit, so undoing the focus also restores its fold
        // state.
        note->setMindclose(false);
        topic->setOptions(options);
        edit.commit();
    }
    if (MindMapScrollView *scroll = m_parentScrollView) {
        // The edit is committed and its scope closed before this, because the refresh reads the
        // store. The zoom comes after the refresh so that it works on the reloaded map.
        scroll->refreshFromDB();
        scroll->zoomSelectionSet({ note }, false);
    }
    auto &center = fnd::NotificationCenter::defaultCenter();
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, topicid }, senderKey(this));
    center.post(mindmap::kUpdateFromFocusChanged, senderKey(this));
}

// ---- Looking a note up on the web -------------------------------------------------------------------

QString MindMapCanvas::lookUpText(const CvBookNote &note)
{
    // The question part is a variant and may hold something other than text. Anything but a
    // non-empty string falls through to the highlighted text, which may itself be empty, so
    // callers test the result.
    const QVariant question = note.questionPart();
    if (question.typeId() == QMetaType::QString && !question.toString().isEmpty())
        return question.toString();
    return note.highlight_text();
}

void MindMapCanvas::goWikiNote(bool update)
{
    const auto note = m_focusNote ? m_focusNote->note() : nullptr;
    if (!note)
        return;
    const QString text = lookUpText(*note);
    if (text.isEmpty())
        return;
    QString other = note->allNoteText();
    // Leaves the rest of the note as context for the search. With the text "cell" and the whole
    // note "cell\n\nA unit of life", removing the text leaves "\n\nA unit of life" and removing
    // the double break leaves "A unit of life". The two patterns below take off a single break
    // left at either end.
    other.remove(text);
    other.remove(QStringLiteral("\n\n"));
    static const QRegularExpression leading(QStringLiteral("^\n"));
    static const QRegularExpression trailing(QStringLiteral("\n$"));
    other.replace(leading, QString());
    other.replace(trailing, QString());
    // The language is guessed from the note's other texts too, since a looked-up word or two gives
    // little to go by.
    QString sample = text;
    for (const QString &part : { note->notes_text(), note->notetitle(), note->highlight_text() })
        if (!part.isEmpty())
            sample += QLatin1Char(' ') + part;
    const QString best = services::LanguageGuess::bestLanguage(sample);
    // The first two letters are kept, so "en-US" becomes "en". An empty guess falls back to the
    // preferred language.
    const QString language = (best.isEmpty() ? services::LanguageGuess::preferredLanguage() : best).left(2);
    auto &center = fnd::NotificationCenter::defaultCenter();
    // An update carries the new text, language and context but no view or rectangle, as it places
    // nothing on screen.
    if (update) {
        center.post(notif::kUpdateResearchOnWeb, senderKey(this),
            { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language },
                { QStringLiteral("otherText"), other } });
        return;
    }
    // The view travels as a plain address in the variant, which doesn't keep it alive; a receiver
    // must read it back as void pointer and use it while the view exists. The rectangle is in that
    // view's coordinates.
    center.post(notif::kResearchOnWeb, senderKey(this),
        { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language },
            { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(boardView())) },
            { QStringLiteral("rect"), m_lastContextMenuRect }, { QStringLiteral("otherText"), other },
            { QStringLiteral("browserMode"), 1 } });
}
