/*
 * Builds the menu in one pass: each condition that holds appends its item, so the order of the
 * calls is the order of the menu. The numbers belong to the items and are not positions, so an
 * item left out leaves a gap in the numbering.
 */
#include "base/views/NoteMenuItems.h"

QList<NoteMenuItems::Item> NoteMenuItems::items(const Conditions &c)
{
    QList<Item> list;
    auto add = [&list](int number, const char *image, const char *action, const char *title) {
        Item item;
        item.number = number;
        item.image = QString::fromLatin1(image);
        item.action = QString::fromLatin1(action);
        item.title = QString::fromLatin1(title);
        list.append(item);
    };
    // The style toggle at the end tests only editable and quickStyles, so a narrow view still
    // offers it while these items stay away.
    const bool styles = c.editable && c.quickStyles && c.roomy;
    const bool epub = c.document == Document::Epub;

    add(1, "comment50", "appendHighlight:", "NoteMenuComment");
    if (c.hasPicture && !epub)
        add(2, "draw50", "editPenHighlight:", "NoteMenuDraw");
    add(3, "card50", "noteHighlight:", "NoteMenuCard");
    if (c.forumMode)
        add(4, "addtopic50", "forumHighlight:", "NoteMenuDiscuss");
    if (c.editable) {
        add(5, "", "goPalette:", "NoteMenuPalette");
        // Marks the item just appended, so this must directly follow its add().
        list.last().palette = true;
        add(6, "tag50", "editHashtags:", "NoteMenuTags");
    }
    if (c.displayMode == StudyDisplayMode::DocumentOnly && (epub || !c.forumMode))
        add(7, "active_directory50", "goMindMap:", "NoteMenuMindMap");
    if (c.hasText)
        add(8, "google50", epub ? "goWikiNote:" : "goWiki:", "Wiki");
    if (c.editable)
        add(9, "trash50", "delHighlight:", "NoteMenuDelete");
    if (c.editable && c.wide && c.hidden)
        add(10, "drag50", "dragHighlight:", "Drag");
    // Show and hide share number 11 and one selector; only the picture and title differ.
    if (c.editable && c.displayMode == StudyDisplayMode::SideBySide) {
        if (c.hidden)
            add(11, "show50", "showHighlight:", "NoteMenuShow");
        else
            add(11, "hide50", "showHighlight:", "NoteMenuHide");
    }
    if (styles) {
        static const char *const kColours[]
            = { "highStyleColor0:", "highStyleColor1:", "highStyleColor2:", "highStyleColor3:" };
        for (int slot = 0; slot < 4; ++slot) {
            // Slot 0 becomes item 12 and slot 3 item 15, which is why the fill items start at 16.
            add(12 + slot, "", kColours[slot], "");
            list.last().colorSlot = slot;
        }
        add(16, "fillborder50", "setFillType0:", "NoteMenuFillBorder");
        add(17, "fill50", "setFillType1:", "NoteMenuFill");
        add(18, "border50", "setFillType2:", "NoteMenuBorder");
    }
    // The phone idiom, which hides this item, does not exist on this platform.
    if (c.editable) {
        if (c.quickStyles)
            add(19, "doubleleft50", "toggleShortcut:", "NoteMenuLessStyles");
        else
            add(19, "doubleright50", "toggleShortcut:", "NoteMenuMoreStyles");
    }
    return list;
}
