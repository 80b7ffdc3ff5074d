#pragma once
// What a note card (DigestView) asks of the view that pages through cards (its neighbour): paging
// when a click lands near an edge, the end of editing before a tapped note operation runs, and a
// comment editor for a tapped text comment. The neighbour is held weakly: it clears itself from
// its cards before it goes.
// Thread contract: main thread only.
#include <QVariantMap>

class DigestViewNeighbor
{
public:
    virtual ~DigestViewNeighbor() = default;
    virtual void prevPage() = 0;
    virtual void nextPage() = 0;
    virtual void noteOperation() = 0;
    // `subNote` is {"note", "index"} of the tapped comment.
    virtual void startNoteEditMode(const QVariantMap &subNote) = 0;
};
