#include "platform/services/FakeReachability.h"
