// The store's place as an operator finds it: folders that exist keep their mode, a folder that
// others may write holds only a private store of ours already there, and the commands that read
// a store say when there is none instead of making one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "serve_runs.h"

namespace {

using namespace serve_test;

// The mask 07777 drops the file type from st_mode and keeps the permission bits with the set-id
// and sticky bits, so a folder of mode 01777 compares equal as a whole and not just in its last
// three digits.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// The parameter is the mode of a folder that already exists before telvara runs. Each test runs
// once on a folder that only its owner may write and once on one that everybody may write.
class StoreFolder : public ::testing::TestWithParam<mode_t> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/d";
        ASSERT_TRUE(QDir().mkdir(folder));
        // The mode is set by chmod after the folder is made, because what mkdir gives is cut by
        // the umask: under a umask of 022 it could never be 01777.
        ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), GetParam()), 0);
        store = folder + "/x.sqlite";
    }
    // This runs before the members are destroyed, so the folder is the owner's alone again by the
    // time dir removes it.
    void TearDown() override { ::chmod(folder.toLocal8Bit().constData(), 0700); }
    Ran OnStore(const QStringList& args) const {
        return Telvara(QStringList{"--store", store} + args);
    }

    QTemporaryDir dir;
    QString folder;
    QString store;
};

// Both modes expect the same answer: in the shared folder too, a reading command says that the
// store is missing, not that others may write there. The folder's mode is looked at after each
// command, so a command that tightened it would be named.
TEST_P(StoreFolder, AMissingStoreIsSaidAndNotMade) {
    for (const char* command : {"outbox", "inbox"}) {
        const Ran ran = OnStore({command});
        EXPECT_EQ(ran.status, 1) << command;
        EXPECT_NE(ran.err.find("there is no store at " + store.toStdString()), std::string::npos)
            << ran.err;
        EXPECT_FALSE(QFile::exists(store)) << command;
        EXPECT_EQ(ModeOf(folder), GetParam()) << command;
    }
}

TEST_P(StoreFolder, KeepsItsModeAndHoldsAStoreOnlyWhenNoOtherMayWriteIt) {
    // 0022 holds the write bits of group and others: 0755 & 0022 is 0, while 01777 & 0022 is 0022.
    // The sticky bit of 01777 does not make the folder count as private.
    const bool shared = (GetParam() & 0022) != 0;
    const Ran queued = OnStore({"send", "--queue", "5551230002", "hello"});
    EXPECT_EQ(ModeOf(folder), GetParam()) << "a folder that exists is never chmodded";
    if (shared) {
        EXPECT_EQ(queued.status, 1);
        EXPECT_NE(queued.err.find("may be written by others"), std::string::npos) << queued.err;
        EXPECT_FALSE(QFile::exists(store));
        return;
    }
    ASSERT_EQ(queued.status, 0) << queued.err;
    EXPECT_NE(queued.err.find("made a new store: " + store.toStdString()), std::string::npos)
        << queued.err;
    // The folder lets others read and enter (0755), so the file's own mode has to keep them out of
    // the messages.
    EXPECT_EQ(ModeOf(store), 0600u);
    const Ran listed = OnStore({"outbox"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "") << "an existing store is opened without a word";
}

INSTANTIATE_TEST_SUITE_P(Modes, StoreFolder, ::testing::Values(0755u, 01777u),
                         [](const auto& info) { return info.param == 0755u ? "Home" : "Shared"; });

// telvara http starts only with a key, so on a fresh machine the first key makes the store.
TEST(StoreOfANewKey, IsMadeWhenMissing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString store = dir.path() + "/new.sqlite";
    const Ran added = Telvara({"--store", store, "http-key", "add", "page"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.err.find("made a new store: " + store.toStdString()), std::string::npos)
        << added.err;
    const Ran listed = Telvara({"--store", store, "http-key", "list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Only the name and the tab after it are compared, five characters; the rest of the line is
    // left open. Shorter output makes the comparison fail and does not throw.
    EXPECT_EQ(listed.out.substr(0, 5), "page\t");
}

TEST(StoreInASharedFolder, IsUsedWhenItIsOursAndPrivate) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/d";
    const QString store = folder + "/x.sqlite";
    ASSERT_TRUE(QDir().mkdir(folder));
    // The store has to be made while the folder is still private, since telvara makes none in a
    // shared one. Only then is the folder opened to all.
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "hello"}).status, 0);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 01777), 0);
    const Ran listed = Telvara({"--store", store, "outbox"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("hello"), std::string::npos);
    // Reading by others is enough to lose the exception: 0644 gives them no write access to the
    // file, yet the store is refused. The error names the folder's mode, 1777, not the file's.
    ASSERT_EQ(::chmod(store.toLocal8Bit().constData(), 0644), 0);
    const Ran open = Telvara({"--store", store, "outbox"});
    EXPECT_EQ(open.status, 1);
    EXPECT_NE(open.err.find("may be written by others (mode 1777)"), std::string::npos)
        << open.err;
    ::chmod(folder.toLocal8Bit().constData(), 0700);
}

}  // namespace
