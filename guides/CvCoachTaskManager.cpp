#include "guides/CvCoachTaskManager.h"

CvCoachTaskManager &CvCoachTaskManager::sharedInstance()
{
    static CvCoachTaskManager manager;
    return manager;
}
