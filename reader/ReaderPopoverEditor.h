#pragma once
// What the reader asks of the shared popover comment editor: laying itself out again when the page
// under it moved, and the selection actions' copy, paste and voice recorder. The reader's owner
// sets it on the reader (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QRectF>

#include <memory>

class CvBookNote;

namespace ui {
class View;
}

class ReaderPopoverEditor
{
public:
    virtual ~ReaderPopoverEditor() = default;

    virtual void layoutPopoverEditor() = 0;
    // Copies a note's contents to the clipboard.
    virtual void copyHighlight(const std::shared_ptr<CvBookNote> &note) = 0;
    // Pastes the clipboard into a note.
    virtual void pasteHighlight(const std::shared_ptr<CvBookNote> &note) = 0;
    // Opens the voice recorder for recording `index` of a note (-1: a new one) at `rect` of `view`.
    virtual void audioHighlight(
        const std::shared_ptr<CvBookNote> &note, ui::View *view, const QRectF &rect, int index)
        = 0;
};
