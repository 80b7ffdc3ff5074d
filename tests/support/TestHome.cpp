/*
 * Gives the process one temporary folder as its home and removes it at exit. The path in g_home is
 * shared state: empty means not installed yet, so a second installTestHome does nothing, and
 * makeTempDir can install on demand.
 */
#include "support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vltest {

namespace {
std::string g_home;

void removeHome()
{
    // Setting VL_KEEP_TEST_HOME to any value, even an empty one, leaves the folder for inspection.
    if (!g_home.empty() && !std::getenv("VL_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(g_home, ec);
    }
}
} // namespace

const std::string &testHome()
{
    return g_home;
}

void installTestHome()
{
    if (!g_home.empty())
        return;
    const char *base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives /tmp/vl-test-XXXXXX. mkdtemp writes the final name over the X
    // characters, so the string must be writable.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vl-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort(); // no temporary folder: nothing can be tested safely
    g_home = pattern;
    const std::string dirs[] = { "/.local/share", "/.config", "/.cache", "/Documents", "/run", "/tmp" };
    for (const auto &d : dirs) {
        std::filesystem::create_directories(g_home + d);
    }
    // The XDG rules require a runtime folder that only its owner can enter.
    chmod((g_home + "/run").c_str(), 0700);
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_home + "/.cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (g_home + "/Documents").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_home + "/run").c_str(), 1);
    setenv("TMPDIR", (g_home + "/tmp").c_str(), 1);
    std::atexit(removeHome);
}

std::string makeTempDir(const std::string &prefix)
{
    installTestHome();
    std::string pattern = g_home + "/tmp/" + prefix + "-XXXXXX";
    // An empty string tells the caller that no folder was made.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace vltest
