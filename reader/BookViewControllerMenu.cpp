// The reader's side of its selection menu: running a menu action by its selector (the table below
// sends each to the reader or to the part that owns it), the allow rule's forwarder, and the
// reader as its ReaderMenus part's host. The selection's commands and the allow rule themselves are
// its SelectionCommands part, the note menu's its NoteCommands part.
#include "reader/BookViewControllerParts.h"

#include "model/CvBookNote.h"
#include "platform/foundation/Notification.h"
#include "reader/HighlightMaker.h"
#include "reader/NoteCommands.h"
#include "reader/PageSelection.h"
#include "reader/ReaderMenuHost.h"
#include "reader/ReaderMenus.h"
#include "reader/SelectionCommands.h"

#include <QHash>

namespace {

using Command = void (*)(BookViewController &, const QVariant &);

// A command of the reader, or of its selection's or note commands part, as a table entry.
template <void (BookViewController::*Method)(const QVariant &)>
void onReader(BookViewController &reader, const QVariant &sender)
{
    (reader.*Method)(sender);
}
// Needs no template, as just one table entry goes to the highlight maker. It sets no colour type
// first, unlike the highlightType1: to highlightType4: entries.
void onHighlighter(BookViewController &reader, const QVariant &sender)
{
    reader.highlightMaker().highlight(sender);
}
// The method is a template argument, not a captured value, so each instance is an ordinary
// function that fits the Command pointer type. For example, copy: becomes a function that fetches
// the reader's SelectionCommands and calls copySelection on it with the sender.
template <void (SelectionCommands::*Method)(const QVariant &)>
void onCommands(BookViewController &reader, const QVariant &sender)
{
    (reader.selectionCommands().*Method)(sender);
}
// Works like onCommands for the note commands part. The part is looked up through the reader on
// each call, so the table itself holds no pointer to any reader and can serve all of them.
template <void (NoteCommands::*Method)(const QVariant &)>
void onNoteCommands(BookViewController &reader, const QVariant &sender)
{
    (reader.noteCommands().*Method)(sender);
}

// Every action a menu item of the reader may send, by selector.
const QHash<QString, Command> &commands()
{
    using B = BookViewController;
    // Built once, on the first call, and shared by all readers. Keys are matched exactly,
    // including case and the trailing colon, so "copy" does not find "copy:". If a key were listed
    // twice, the later entry would win. A method must take exactly one const QVariant & to fit;
    // goWiki also has a form with a second argument, so its entry needs the cast to pick the right
    // overload.
    static const QHash<QString, Command> table {
        { QStringLiteral("copy:"), &onCommands<&SelectionCommands::copySelection> },
        { QStringLiteral("setTitleHighlight:"), &onCommands<&SelectionCommands::setTitleHighlight> },
        { QStringLiteral("setEmphasisHighlight:"), &onCommands<&SelectionCommands::setEmphasisHighlight> },
        { QStringLiteral("setCommentHighlight:"), &onCommands<&SelectionCommands::setCommentHighlight> },
        { QStringLiteral("dragDrop:"), &onCommands<&SelectionCommands::dragDrop> },
        { QStringLiteral("speechText:"), &onCommands<&SelectionCommands::speechText> },
        { QStringLiteral("highlight:"), &onHighlighter },
        { QStringLiteral("highlightType1:"), &onReader<&B::highlightType1> },
        { QStringLiteral("highlightType2:"), &onReader<&B::highlightType2> },
        { QStringLiteral("highlightType3:"), &onReader<&B::highlightType3> },
        { QStringLiteral("highlightType4:"), &onReader<&B::highlightType4> },
        { QStringLiteral("textHighlight:"), &onCommands<&SelectionCommands::textHighlight> },
        { QStringLiteral("audioHighlight:"), &onCommands<&SelectionCommands::audioHighlight> },
        { QStringLiteral("goDictionary:"), &onCommands<&SelectionCommands::goDictionary> },
        { QStringLiteral("copyHighlight:"), &onCommands<&SelectionCommands::copyHighlight> },
        { QStringLiteral("pasteHighlight:"), &onCommands<&SelectionCommands::pasteHighlight> },
        { QStringLiteral("goWiki:"),
            &onCommands<static_cast<void (SelectionCommands::*)(const QVariant &)>(
                &SelectionCommands::goWiki)> },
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

} // namespace

// ---- The items --------------------------------------------------------------------------------

void BookViewController::resetMenuForBookSelect()
{
    // Calls a static method of ReaderMenus, so the reset does not depend on this reader's own
    // menus part.
    ReaderMenus::resetMenuForBookSelect();
}

// Looks the selector up and runs its command at once. The result says only whether the selector is
// known: true does not mean that the command achieved anything. The allow rule is not asked here,
// so a caller that needs it must call canPerformAction first.
bool BookViewController::performMenuAction(const QString &action, const QVariant &sender)
{
    const auto found = commands().constFind(action);
    // An unknown selector changes nothing and is reported as false, which leaves the caller free
    // to try another handler.
    if (found == commands().cend())
        return false;
    found.value()(*this, sender);
    return true;
}

// ---- The allow rule ---------------------------------------------------------------------------

bool BookViewController::canPerformAction(const QString &action, const QVariant &) const
{
    // The sender is ignored; the answer depends on the selector and on what the SelectionCommands
    // part knows, and that part also answers for selectors that the table sends to the note
    // commands.
    return m_parts->commands->canPerformAction(action);
}

// ---- The popup --------------------------------------------------------------------------------

// ---- The reader as its menus' host ------------------------------------------------------------

// The reader as its menus see it; made before the menus and destroyed after them.
class BookViewController::Parts::MenuHost : public ReaderMenuHost
{
public:
    explicit MenuHost(BookViewController &reader)
        : m_reader(reader)
    {
    }
    ui::View *menuReaderView() const override { return m_reader.readerView(); }
    // Goes through the reader's canPerformAction, not straight to the commands part, so the menus
    // and other callers of the reader get the same answer.
    bool canPerformMenuAction(const QString &action) const override
    {
        return m_reader.canPerformAction(action, {});
    }
    // Commands started from here receive an invalid QVariant as their sender, so they must not
    // rely on it to find the menu item. The result is dropped: a selector missing from the table
    // is silently passed over.
    void performMenuAction(const QString &action) override { m_reader.performMenuAction(action, {}); }
    void selectionMenuShown() override { m_reader.activateReader(); }
    // Uses the two-argument form of goWiki, while the goWiki: entry in the table uses the
    // one-argument form. A change to one of them does not reach the other by way of this file.
    void refreshWebLookUp() override { m_reader.m_parts->commands->goWiki({}, true); }
    // Finds where a note's menu should point, from the selection pieces stored with the note.
    // atTop is passed straight on to PageSelection and is meaningful only together with a returned
    // point.
    std::optional<QPointF> noteMenuPoint(const CvBookNote &note, bool *atTop) const override
    {
        // The pieces are kept in the note's user data under selLst. A note without that key gives
        // an empty list, which is still handed to getContextPoint to decide on.
        const QPointF point = m_reader.m_parts->pageSelection->getContextPoint(
            SelectionPiece::fromList(note.userData().value(QStringLiteral("selLst")).toList()), atTop);
        // The point (-1, -1) is the mark for no place to show the menu and becomes an empty
        // optional, so callers need not know it. Other negative coordinates, such as (-1, 20),
        // pass through as real points.
        if (point == QPointF(-1, -1))
            return std::nullopt;
        return point;
    }
    QList<NoteMenuItems::Item> noteMenuItemsFor(const std::shared_ptr<CvBookNote> &note) const override
    {
        return m_reader.m_parts->noteCommands->noteMenuItems(note);
    }
    // Opening goes to the note commands part with an empty optional, while closing goes through
    // the reader's closeHighlightEdit. Whoever changes one of the two should check the other.
    void openDrawingEditor() override { m_reader.m_parts->noteCommands->penHighlight(std::nullopt); }
    void closeDrawingEditor() override { m_reader.closeHighlightEdit(); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<ReaderMenuHost> BookViewController::Parts::makeMenuHost()
{
    // The host is returned through its base type and the caller becomes its owner. It keeps a
    // reference to the reader, not a share in it, so it adds no ownership cycle.
    return std::make_unique<MenuHost>(reader);
}
