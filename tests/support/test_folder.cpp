/*
 * Creates a uniquely named folder and deletes it at the end; path_ stays empty if it could not be
 * made.
 */
#include "test_folder.h"

#include <unistd.h>
#include <cstdlib>

TestFolder::TestFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()))
        path_ = pattern;
}

TestFolder::~TestFolder() {
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
