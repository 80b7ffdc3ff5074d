#pragma once
// The question settings of a flashcard note (which parts of its picture are asked). A stand-in
// until flashcard review is built: an empty sheet that records the note it is given (CallTrace).
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvBookNote;

class QuestionIndexViewController : public ui::ViewController
{
public:
    QuestionIndexViewController();

    void setNote(const std::shared_ptr<CvBookNote> &note);
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }

private:
    std::shared_ptr<CvBookNote> m_note;
};
