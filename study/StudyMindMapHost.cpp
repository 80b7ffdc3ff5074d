#include "study/StudyMindMapHost.h"

#include "notebook/NoteSearchViewController.h"
#include "notes/SpeechManager.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"

StudyMindMapHost::StudyMindMapHost(const std::shared_ptr<NoteSearchViewController> &pane,
    const std::shared_ptr<CvUIDetailViewController> &detail)
    : m_pane(pane)
    , m_detail(detail)
{
    setCurrent(this);
}

StudyMindMapHost::~StudyMindMapHost()
{
    if (current() == this)
        setCurrent(nullptr);
}

bool StudyMindMapHost::isMixMode() const
{
    return m_pane && m_pane->isMixMode();
}

bool StudyMindMapHost::isNoteEditable() const
{
    // Only an open reader restricts editing (while its note line reviews flashcards); with no
    // book open nothing does.
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    return !reader || reader->isNoteEditable(nullptr);
}

bool StudyMindMapHost::speaking() const
{
    return SpeechManager::sharedInstance().speaking();
}

void StudyMindMapHost::updateScrollPos()
{
    if (m_pane)
        m_pane->updateScrollPos();
}
