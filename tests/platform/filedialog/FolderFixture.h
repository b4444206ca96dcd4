#pragma once
// A folder of real files for the file dialog tests, under the test program's own runtime
// directory, removed with everything in it.

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace filedialog_test {

class FolderFixture {
public:
    FolderFixture()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string pattern = std::string(runtime ? runtime : "/tmp") + "/files-XXXXXX";
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
    }
    FolderFixture(const FolderFixture&) = delete;
    FolderFixture& operator=(const FolderFixture&) = delete;
    ~FolderFixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Paths relative to the root; a trailing "/" makes a folder.
    void Make(std::initializer_list<std::string> paths) const
    {
        for (const std::string& relative : paths) {
            std::filesystem::path path = std::filesystem::path(root_) / relative;
            if (relative.back() == '/') {
                std::filesystem::create_directories(path);
            } else {
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path) << "x";
            }
        }
    }

    const std::string& Root() const { return root_; }
    std::u16string Path(const std::string& relative = {}) const
    {
        return win::Utf8ToUtf16(relative.empty() ? root_ : root_ + "/" + relative);
    }

private:
    std::string root_;
};

} // namespace filedialog_test
