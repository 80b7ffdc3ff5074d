// The main of a fuzz replay program: the same LLVMFuzzerTestOneInput that libFuzzer drives, linked
// with any compiler and without libFuzzer, run once per file of an inputs folder (its seeds and
// every crash input found so far). Each file becomes one GoogleTest case, so CTest lists and runs
// them one by one and a crash names the input that caused it.
//   replay_NAME [--inputs=FOLDER] [gtest flags]
// The folder defaults to the one the program was built for (vlFuzzInputs). An inputs folder with
// no file fails: a replay that runs nothing proves nothing.
#include "support/FuzzTimeBudget.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern const char vlFuzzInputs[];

// Tells the entry points they run as a replay (support/FuzzTimeBudget.h): no time budget here.
extern "C" int vlFuzzReplaying()
{
    return 1;
}

namespace {

class ReplayInput : public ::testing::Test
{
public:
    explicit ReplayInput(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }

    void TestBody() override
    {
        std::ifstream in(m_path, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read " << m_path;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // libFuzzer hands over a buffer that may not be read past its size; an empty input still
        // gets a valid pointer.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        const uint8_t empty = 0;
        const int rc = LLVMFuzzerTestOneInput(data.empty() ? &empty : data.data(), data.size());
        EXPECT_EQ(rc, 0) << m_path;
    }

private:
    std::filesystem::path m_path;
};

// GoogleTest filters treat '-', ':', '*', '?' and '.' specially, so names keep letters and digits.
std::string caseName(const std::string &fileName)
{
    std::string name = fileName;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

} // namespace

int main(int argc, char **argv)
{
    vltest::installTestHome();
    ::testing::InitGoogleTest(&argc, argv);

    std::string folder = vlFuzzInputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--inputs=", 0) == 0)
            folder = arg.substr(9);
    }
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        ::testing::RegisterTest(
            "FuzzReplay", "HasInputs", nullptr, nullptr, __FILE__, __LINE__, [folder]() -> ::testing::Test * {
                struct NoInputs : ::testing::Test
                {
                    std::string folder;
                    void TestBody() override { FAIL() << "no inputs in '" << folder << "'"; }
                };
                auto *test = new NoInputs;
                test->folder = folder;
                return test;
            });
    }
    for (const auto &path : inputs) {
        ::testing::RegisterTest("FuzzReplay", caseName(path.filename().string()).c_str(), nullptr, nullptr,
            __FILE__, __LINE__, [path]() -> ::testing::Test * { return new ReplayInput(path); });
    }
    return RUN_ALL_TESTS();
}
