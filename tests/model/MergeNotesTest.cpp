#include "QueryFixture.h"
