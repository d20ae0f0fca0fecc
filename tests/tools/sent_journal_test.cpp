// The sends that wait for their reports, kept from one run to the next.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "reference_count.h"
#include "sent_journal.h"

namespace {

// Exercises what is kept on disk between runs: the journal of sent parts and the count of
// references beside it. Each test that writes works in its own temporary directory, saves through
// the class, then checks the result by loading it back, by reading file modes or by opening the
// file directly. This comparison covers the five fields a part is built from, so the round trip is
// checked in full.
bool operator==(const SentPart& a, const SentPart& b) {
    return a.reference == b.reference && a.recipient == b.recipient && a.sentAt == b.sentAt &&
           a.part == b.part && a.parts == b.parts;
}

TEST(SentJournal, SavedPartsLoadBackAndALineThatDoesNotReadIsPassedOver) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("state/telvara/sent/_dev_ttyUSB0.jsonl").toStdString();
    const SentJournal journal(path);
    // Load before the first Save gives an empty list, so a first run needs no special case.
    EXPECT_TRUE(journal.Load().empty());  // no file yet
    const std::vector<SentPart> parts{{17, "+4712345678", 1709985600, 1, 2},
                                      {18, "+4712345678", 1709985601, 2, 2}};
    std::string error;
    ASSERT_TRUE(journal.Save(parts, error)) << error;
    // The stream is a temporary, closed at the end of this statement, so both bad lines are on
    // disk before Load reads them. One is JSON cut short, the other no JSON at all.
    std::ofstream(path, std::ios::app) << "{\"reference\":\n"
                                       << "not json\n";
    const auto loaded = journal.Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0] == parts[0]);
    EXPECT_TRUE(loaded[1] == parts[1]);
}

TEST(SentJournal, AFileThatCannotBeWrittenIsTold) {
    std::string error;
    // Folders cannot be created under /proc, not even by root, so this Save fails whoever runs the
    // test.
    EXPECT_FALSE(SentJournal("/proc/telvara/sent.jsonl").Save({}, error));
    EXPECT_NE(error.find("/proc/telvara/sent.jsonl"), std::string::npos) << error;
}

mode_t ModeOf(const QString& path) {
    struct stat status {};
    // lstat does not follow a link, so the mode is that of the entry itself, not of a target.
    EXPECT_EQ(::lstat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    return status.st_mode & 0777;
}

// Recipients and times are the owner's alone: the folder made for them is 0700, one that was
// there keeps its mode.
TEST(SentJournal, FoldersAndFileArePrivate) {
    QTemporaryDir dir;
    // Only the parent is made here, and its mode is then set outright because mkpath's result
    // depends on the umask. The sent folder is left for Save to create, which is what the 0700
    // check below relies on.
    QDir().mkpath(dir.filePath("state/telvara"));
    ::chmod(dir.filePath("state/telvara").toLocal8Bit().constData(), 0755);
    std::string error;
    ASSERT_TRUE(SentJournal(dir.filePath("state/telvara/sent/dev.jsonl").toStdString())
                    .Save({{17, "+4712345678", 1709985600, 1, 1}}, error))
        << error;
    EXPECT_EQ(ModeOf(dir.filePath("state/telvara")), 0755u);
    EXPECT_EQ(ModeOf(dir.filePath("state/telvara/sent")), 0700u);
    EXPECT_EQ(ModeOf(dir.filePath("state/telvara/sent/dev.jsonl")), 0600u);
}

// A link planted at the journal's name is refused: the file it points to keeps what it held.
TEST(SentJournal, ALinkAtItsNameIsRefusedNotFollowed) {
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    std::ofstream(victim.toStdString()) << "precious\n";
    QDir().mkpath(dir.filePath("sent"));
    const QString link = dir.filePath("sent/dev.jsonl");
    ASSERT_TRUE(QFile::link(victim, link));
    const SentJournal journal(link.toStdString());
    std::string error;
    EXPECT_FALSE(journal.Save({{17, "+4712345678", 1709985600, 1, 1}}, error));
    // The whole message is compared, so a change to its wording has to be made here too.
    EXPECT_EQ(error, "cannot write the journal of sent messages " + link.toStdString() +
                         ": it is a symbolic link, which is not followed");
    EXPECT_TRUE(journal.Load().empty());
    std::ifstream in(victim.toStdString());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "precious");
}

TEST(SentJournal, OneFileForEachDeviceUnderTheStateHome) {
    setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    EXPECT_EQ(SentJournal::PathFor("/dev/ttyUSB0"),
              "/var/tmp/state/telvara/sent/_dev_ttyUSB0.jsonl");
    setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules ask
    EXPECT_TRUE(SentJournal::PathFor("/dev/ttyS0")
                    .ends_with("/.local/state/telvara/sent/_dev_ttyS0.jsonl"));
    // The environment belongs to the whole process, so the variable is removed lest later tests in
    // this program see it.
    unsetenv("XDG_STATE_HOME");
}

TEST(SentJournal, PartsOlderThanAWeekAreForgotten) {
    const std::int64_t now = 1709985600;
    // The limit itself still counts as recent: an age of exactly kKeepSentSeconds stays, one
    // second more goes.
    const auto recent = RecentParts({{1, "5551230002", now - kKeepSentSeconds - 1, 1, 1},
                                     {2, "5551230002", now - kKeepSentSeconds, 1, 1},
                                     {3, "5551230002", now, 1, 1}},
                                    now);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].reference, 2);
    EXPECT_EQ(recent[1].reference, 3);
}

// The count of long messages' references beside the journal: one more each time (0 after 255),
// kept in a private file; a dry run's look takes none.
TEST(ReferenceCount, OneMoreEachTimeKeptBesideTheJournal) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("state/telvara/sent/_dev_ttyUSB0.reference").toStdString();
    const ReferenceCount count(path);
    std::string error;
    // The first number is not fixed by the test, so what follows is checked relative to it, modulo
    // 256.
    const int first = count.Take(error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(count.Peek(), (first + 1) % 256);
    EXPECT_EQ(count.Peek(), (first + 1) % 256) << "a look takes none";
    // A new object on the same path carries on from the file, as the next run would; nothing
    // depends on what the first object holds in memory.
    EXPECT_EQ(ReferenceCount(path).Take(error), (first + 1) % 256);
    struct stat file {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    // The file holds the number last taken: with 255 in it, the next is (255 + 1) % 256 = 0.
    std::ofstream(path, std::ios::trunc) << "255\n";
    EXPECT_EQ(count.Take(error), 0);
}

}  // namespace
