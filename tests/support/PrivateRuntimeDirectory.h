#pragma once
// A runtime directory of the test program's own, so test programs never see each other's windows
// or those of a real running instance, and a settings home of its own, so no test reads or writes
// the user's settings. The test main puts both in place for every test program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillon::testing {

// Must be in place before the first top-level window is made: the directory is read once.
class PrivateRuntimeDirectory : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/quillon-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        path_ = pattern;
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        setenv("QUILLON_HOME", (path_ + "/home").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    static std::string SocketDirectory() { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/quillon"; }

private:
    std::string path_;
};

} // namespace quillon::testing
