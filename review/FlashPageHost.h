#pragma once
// What a flashcard page tells the card editor that set up its flip: the flip came to rest on the
// answer side (the live page shows) or on the question side. The editor shows or hides its rating
// control, book button and repetition check and plays or stops the card's audio in a review, and
// refreshes its buttons outside one.
// Thread contract: main thread only.
class FlashPageView;

class FlashPageHost
{
public:
    virtual ~FlashPageHost() = default;
    virtual void flipCameToRest(FlashPageView &page, bool answerSide) = 0;
};
