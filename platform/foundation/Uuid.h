#pragma once
// New unique ids for records, files and sync objects: 36 characters, upper-case hex in the
// 8-4-4-4-12 form of a random (version 4) UUID.
//
// Thread contract: createString() from any thread; the test generator is set by tests only.
#include <QString>
#include <functional>

namespace fnd {

class Uuid
{
public:
    static QString createString();
    // Tests: answers `generator()` from createString() until reset with an empty function.
    static void setGeneratorForTesting(std::function<QString()> generator);
};

} // namespace fnd
