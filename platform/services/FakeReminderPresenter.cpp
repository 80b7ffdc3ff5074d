#include "platform/services/FakeReminderPresenter.h"
