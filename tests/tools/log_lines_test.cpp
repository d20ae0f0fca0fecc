// serve's log lines: the time and level, or under the journal its priority prefix; levels below
// the least one left out; every warning and error handed on for the store.
#include <gtest/gtest.h>

#include <sstream>

#include "log_lines.h"

namespace {

TEST(LogLines, UnderTheJournalTheLevelIsItsPriorityAndTheTimeIsLeftToIt) {
    std::ostringstream err;
    LogLines log(err, LogLevel::Info, true);
    log.Line(LogLevel::Error, "the store is gone");
    log.Line(LogLevel::Warning, "outgoing 4: try 1 of 3");
    log.Line(LogLevel::Info, "inbox 7: from +15551230002");
    log.Line(LogLevel::Debug, "left out below info");
    EXPECT_EQ(err.str(),
              "<3>the store is gone\n<4>outgoing 4: try 1 of 3\n<6>inbox 7: from +15551230002\n");
}

TEST(LogLines, ATextIsShownNeverRunAndProblemsAreHandedOn) {
    std::ostringstream err;
    std::vector<std::string> problems;
    LogLines log(err, LogLevel::Error, false);
    log.OnProblem([&](const std::string& text) { problems.push_back(text); });
    log.Line(LogLevel::Warning, "the modem went away");
    log.Line(LogLevel::Error, "from \x1b[2J");
    log.Line(LogLevel::Info, "serving");
    EXPECT_EQ(problems, (std::vector<std::string>{"the modem went away", "from \\e[2J"}));
    const std::string line = err.str();
    EXPECT_EQ(line.find("warning"), std::string::npos) << "below the least level";
    EXPECT_NE(line.find(" error from \\e[2J\n"), std::string::npos) << line;
}

TEST(LogLines, LevelsAreNamedAsTheOptionTakesThem) {
    EXPECT_EQ(LogLevelNamed("debug"), LogLevel::Debug);
    EXPECT_EQ(LogLevelNamed("warning"), LogLevel::Warning);
    EXPECT_FALSE(LogLevelNamed("verbose"));
}

}  // namespace
