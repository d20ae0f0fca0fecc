#pragma once

// A temporary folder of a test's own: a fresh folder under TMPDIR (each test program's own,
// see test_sandbox.cpp), removed with all it holds when the object goes, a failed test's too.
// Names in it are the test's alone, however many test runs share the machine.
//
//   TestFolder folder;
//   const std::string trace = folder.File("trace.txt");
//
// Nothing here uses Qt or GoogleTest.

#include <filesystem>
#include <string>

class TestFolder {
public:
    explicit TestFolder(const std::string& stem = "test");
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` in the folder (nothing is made).
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
