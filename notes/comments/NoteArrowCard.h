#pragma once
// What a note arrow asks of the view it lies in: the card whose right edge its base slides along.
// The card editor implements it; an arrow in any other view slides over a fixed travel.
// Thread contract: main thread only.
namespace ui {
class View;
}

class NoteArrowCard
{
public:
    virtual ~NoteArrowCard() = default;

    // The card, a sibling of the arrow in the same view; null while none is shown.
    virtual ui::View *editFrameView() const = 0;
};
