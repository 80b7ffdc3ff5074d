#pragma once
// A reachability monitor whose state the test sets: each set() is one backend report.
// Thread contract: as Reachability; set() from any thread.
#include "platform/services/Reachability.h"

namespace services {

class FakeReachability : public Reachability
{
public:
    void startNotifier() override { setNotifying(); }
    void set(bool reachable, Connection connection) { update(reachable, connection); }
};

} // namespace services
