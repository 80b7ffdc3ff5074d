#include "study/StudyOutlineHost.h"

#include "notebook/NoteSearchViewController.h"

StudyOutlineHost::StudyOutlineHost(const std::shared_ptr<NoteSearchViewController> &pane)
    : m_pane(pane)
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
