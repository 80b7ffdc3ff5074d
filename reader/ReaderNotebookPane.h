#pragma once
// What the reader asks of the notebook pane beside it: its focus note (new notes go after it), the
// visible area of its mind map (new notes are placed in it), and hiding the bare highlights of its
// notebook. The reader's owner sets it on the reader (ReaderHosts); tests set a fake.
// Thread contract: main thread only.
#include <QRectF>

#include <memory>

class CvBookNote;

class ReaderNotebookPane
{
public:
    virtual ~ReaderNotebookPane() = default;

    // The note focused in the notebook pane (null: none).
    virtual std::shared_ptr<CvBookNote> notebookVisibleFocusNote() const = 0;
    // The visible area of the pane's mind map in its canvas coordinates while the map is in a
    // window; a null rectangle while the pane shows none.
    virtual QRectF noteMindMapVisibleRect() const = 0;
    // The pane hides (or shows) the bare highlights of its notebook, refreshing when asked.
    virtual void hideHighlights(bool hide, bool refresh) = 0;
};
