#include "study/StudyMindMapHost.h"

StudyMindMapHost::StudyMindMapHost()
{
    setCurrent(this);
}

StudyMindMapHost::~StudyMindMapHost()
{
    if (current() == this)
        setCurrent(nullptr);
}
