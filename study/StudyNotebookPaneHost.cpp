#include "study/StudyNotebookPaneHost.h"

StudyNotebookPaneHost::StudyNotebookPaneHost()
{
    setCurrent(this);
}

StudyNotebookPaneHost::~StudyNotebookPaneHost()
{
    if (current() == this)
        setCurrent(nullptr);
}
