#pragma once
// A private home for one test process: HOME and the XDG folders point into a fresh temporary
// folder for the life of the process, so no test reads or writes the real user's files.
#include <string>

namespace vltest {

// The temporary home of this process ("" before installTestHome ran).
const std::string &testHome();

// Creates the folder and sets HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_DOCUMENTS_DIR, XDG_RUNTIME_DIR and TMPDIR. Removes it again at process exit.
void installTestHome();

// A new empty folder inside the test home.
std::string makeTempDir(const std::string &prefix = "t");

} // namespace vltest
