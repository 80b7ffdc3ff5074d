#pragma once
// Opens the text box over a note card's title or excerpt: the card editor above this folder, which
// sets itself on the cards it shows (DigestView::setTitleEditHandler) and clears itself from them
// before it goes. A card without one edits no title in place. Thread contract: main thread only.
#include <QRectF>

#include <memory>

class CvBookNote;
class DigestView;

class DigestViewTitleEditor
{
public:
    virtual ~DigestViewTitleEditor() = default;
    // The box over `rect` (card coordinates) for the note's title, or its excerpt with
    // `highlightMode`.
    virtual void beginTitleEdit(
        DigestView &card, const std::shared_ptr<CvBookNote> &note, const QRectF &rect, bool highlightMode)
        = 0;
};
