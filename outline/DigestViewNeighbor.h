#pragma once
// What a note card (DigestView) asks of the view that pages through cards (its neighbour): paging
// when a click lands near an edge, the end of editing before a tapped note operation runs, and a
// comment editor for a tapped text comment, and word that the page's parts moved. The neighbour is held
// weakly: it clears itself from its cards before it goes. Thread contract: main thread only.
#include <QVariantMap>

class DigestView;

class DigestViewNeighbor
{
public:
    virtual ~DigestViewNeighbor() = default;
    virtual void prevPage() = 0;
    virtual void nextPage() = 0;
    virtual void noteOperation() = 0;
    // `subNote` is {"note", "index"} of the tapped comment.
    virtual void startNoteEditMode(const QVariantMap &subNote) = 0;
    // The card's page loaded or scrolled: the places of its parts may have moved. Optional: a
    // neighbour that places nothing over the page keeps this.
    virtual void questionRectUpdate(DigestView &card) { (void)card; }
};
