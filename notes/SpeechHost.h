#pragma once
// What the speech manager asks of the workspace that reads notes aloud, which this folder cannot
// include: the workspace sets itself on the shared manager while it lives (SpeechManager::setHost),
// tests set a fake. Without a host no study review runs.
// Thread contract: main thread only.

class SpeechHost
{
public:
    virtual ~SpeechHost() = default;

    // Whether a flashcard study review runs with the open card editor on a question-and-answer
    // card (the note line's review mode nonzero and the editor's Q/A mode): reading then flips
    // the card after its question.
    virtual bool inStudyReview() const = 0;
};
