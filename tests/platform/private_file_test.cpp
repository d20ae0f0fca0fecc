// Private files: made for the owner alone, never written through a link planted at their name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "private_file.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

class PrivateFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no case works on paths below a
    // folder that was not made.
    void SetUp() override { ASSERT_TRUE(folder_.Made()); }

    static mode_t ModeOf(const std::string& path) {
        // lstat reports on the name itself; stat would follow a link and give its target's mode.
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A file of someone else's, and a link to it at `link`.
    std::string PlantLink(const std::string& link) {
        // The known text lets a case tell whether anything was written through the link.
        const std::string victim = root_ + "/victim";
        std::ofstream(victim) << "precious";
        fs::create_symlink(victim, link);
        return victim;
    }

    TestFolder folder_;
    std::string root_ = folder_.Path().string();
};

TEST_F(PrivateFile, FoldersAndFileAreTheOwnersAlone) {
    // None of the three levels exists yet, so each of them has to be made, and each with mode
    // 0700.
    const std::string folder = root_ + "/state/telvara/sent";
    std::string error;
    ASSERT_TRUE(MakePrivateFolder(folder, error)) << error;
    for (const auto* part : {"/state", "/state/telvara", "/state/telvara/sent"})
        EXPECT_EQ(ModeOf(root_ + part), 0700u) << part;
    const int fd = OpenPrivateFile(folder + "/dev.jsonl", O_WRONLY | O_CREAT, error);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_EQ(ModeOf(folder + "/dev.jsonl"), 0600u);
}

TEST_F(PrivateFile, AFolderFoundKeepsItsModeAndTheFileIsNarrowed) {
    for (const mode_t mode : {0755u, 01777u}) {
        const std::string folder = root_ + "/found" + std::to_string(mode);
        // The chmod that follows sets the mode exactly, since what create_directory gives depends
        // on the umask. The name carries the mode in decimal, so 0755 makes found493 and 01777
        // makes found1023.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), mode);
        std::ofstream(folder + "/dev.jsonl") << "line\n";
        ::chmod((folder + "/dev.jsonl").c_str(), 0644);
        std::string error;
        ASSERT_TRUE(MakePrivateFolder(folder, error)) << error;
        ASSERT_TRUE(MakePrivateFolder(folder + "/new", error)) << error;
        // Even an opening for reading, without O_CREAT, narrows the file from 0644 to 0600, and
        // its line must survive that.
        const int fd = OpenPrivateFile(folder + "/dev.jsonl", O_RDONLY, error);
        ASSERT_GE(fd, 0) << error;
        ::close(fd);
        struct stat status {};
        ::stat(folder.c_str(), &status);
        // The wider mask takes in the sticky bit of 01777, which ModeOf would drop.
        EXPECT_EQ(status.st_mode & 07777, mode) << "a folder that exists is not chmodded";
        EXPECT_EQ(ModeOf(folder + "/new"), 0700u) << "one made here is private";
        EXPECT_EQ(ModeOf(folder + "/dev.jsonl"), 0600u);
        EXPECT_EQ(Contents(folder + "/dev.jsonl"), "line\n");
    }
}

TEST_F(PrivateFile, AFolderOthersMayWriteHoldsOnlyAPrivateFileOfOursAlreadyThere) {
    const std::string shared = root_ + "/shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    std::string error;
    // In a folder with mode 1777 a name that does not exist yet is refused, since others could
    // create it first.
    EXPECT_FALSE(IsPrivatePlace(shared + "/new.sqlite", error));
    EXPECT_NE(error.find("the folder " + shared + " may be written by others (mode 1777)"),
              std::string::npos)
        << error;
    std::ofstream(shared + "/open.sqlite") << "";
    ::chmod((shared + "/open.sqlite").c_str(), 0644);
    // The file exists, but its mode of 0644 lets others read it, so it does not count as private.
    EXPECT_FALSE(IsPrivatePlace(shared + "/open.sqlite", error));
    // The link sits in the shared folder while its target lies outside it; the link alone is
    // enough for a refusal.
    PlantLink(shared + "/link.sqlite");
    EXPECT_FALSE(IsPrivatePlace(shared + "/link.sqlite", error));
    std::ofstream(shared + "/mine.sqlite") << "";
    ::chmod((shared + "/mine.sqlite").c_str(), 0600);
    // An existing regular file of our own with mode 0600 is the one case accepted while the folder
    // is open to others.
    EXPECT_TRUE(IsPrivatePlace(shared + "/mine.sqlite", error)) << error;
    ::chmod(shared.c_str(), 0755);
    // The same name was refused above; only the folder's mode has changed, to one where others
    // cannot write.
    EXPECT_TRUE(IsPrivatePlace(shared + "/new.sqlite", error)) << error;
}

TEST_F(PrivateFile, ALinkAtItsNameIsRefusedAndItsTargetUntouched) {
    const std::string link = root_ + "/dev.jsonl";
    const std::string victim = PlantLink(link);
    ::chmod(victim.c_str(), 0644);
    std::string error;
    EXPECT_EQ(OpenPrivateFile(link, O_WRONLY | O_APPEND | O_CREAT, error), -1);
    EXPECT_EQ(error, link + ": it is a symbolic link, which is not followed");
    // Emptied so that the second message cannot be the one left by the first call.
    error.clear();
    EXPECT_FALSE(ReplacePrivateFile(link, "overwritten", error));
    EXPECT_EQ(error, link + ": it is a symbolic link, which is not followed");
    EXPECT_EQ(Contents(victim), "precious");
    // The target was given 0644 beforehand, so a narrowing to 0600 through the link would show
    // here.
    EXPECT_EQ(ModeOf(victim), 0644u);
    // Replacing must not swap the link for a regular file either; the name stays as it was found.
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(PrivateFile, ReplacingPutsTheNewContentsInPlaceInOneStep) {
    const std::string path = root_ + "/dev.jsonl";
    std::ofstream(path) << "old\n";
    ::chmod(path.c_str(), 0644);
    std::string error;
    ASSERT_TRUE(ReplacePrivateFile(path, "new\n", error)) << error;
    EXPECT_EQ(Contents(path), "new\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    // One entry in the folder means that no temporary file was left beside the replaced one.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(PrivateFile, AFileWhereTheFolderShouldBeIsNamed) {
    std::ofstream(root_ + "/state") << "";
    std::string error;
    EXPECT_FALSE(MakePrivateFolder(root_ + "/state", error));
    // The message is the path followed by the system's text for ENOTDIR.
    EXPECT_EQ(error, root_ + "/state: Not a directory");
}

}  // namespace
