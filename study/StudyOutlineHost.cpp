#include "study/StudyOutlineHost.h"

#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"

StudyOutlineHost::StudyOutlineHost(const std::shared_ptr<NoteSearchViewController> &pane,
    const std::shared_ptr<CvUIDetailViewController> &detail)
    : m_pane(pane)
    , m_detail(detail)
{
    setCurrent(this);
}

StudyOutlineHost::~StudyOutlineHost()
{
    if (current() == this)
        setCurrent(nullptr);
}

QStringList StudyOutlineHost::topicList() const
{
    return m_pane ? m_pane->topicList() : QStringList();
}

bool StudyOutlineHost::isMixMode() const
{
    return m_pane && m_pane->isMixMode();
}

bool StudyOutlineHost::syncLoadImages() const
{
    return m_pane && m_pane->syncLoadImages();
}

bool StudyOutlineHost::syncmode() const
{
    const auto reader = m_detail ? m_detail->fBookViewController() : nullptr;
    return reader && reader->syncmode();
}

bool StudyOutlineHost::reviewMode() const
{
    return m_detail && m_detail->fNoteLineController && m_detail->fNoteLineController->reviewMode() != 0;
}

bool StudyOutlineHost::speaking() const
{
    return SpeechManager::sharedInstance().speaking();
}
