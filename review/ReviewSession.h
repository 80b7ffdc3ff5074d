#pragma once
// What a flashcard review stores: each rating moves the card along the spaced-repetition
// schedule (CvModelTool::studyNote), and a card looked at long enough is offered to the
// notebook's automatic repetition (CvModelTool::checkStudyOfNote). Each write is on disk when the
// call returns, or the user is told (EditCommit). The card editor shows the cards, keeps the
// review's position and whether a rating was accepted, and calls this for everything the review
// writes.
// Thread contract: main thread only.
#include <QString>

class ReviewSession
{
public:
    // Records the rating `ease` (0 Hard, 1 Good, 2 Easy) of note `noteId`. Answers whether the
    // schedule accepted it (a note that is gone, or no store, leaves it unchanged).
    static bool rate(const QString &noteId, int ease);
    // Enters the note into review when its notebook repeats by itself (AutoRepetition) and it is
    // not in review yet. Answers whether it entered now.
    static bool offerForRepetition(const QString &noteId, const QString &topicId);
};
