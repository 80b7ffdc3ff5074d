#include "study/StudyOutlineHost.h"

StudyOutlineHost::StudyOutlineHost()
{
    setCurrent(this);
}

StudyOutlineHost::~StudyOutlineHost()
{
    if (current() == this)
        setCurrent(nullptr);
}
