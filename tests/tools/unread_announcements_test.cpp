// A new message announced at an index that does not read is said once; one that a listing has
// just taken, announced late, is no new message and is not said.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "unread_announcements.h"

namespace {

struct Said {
    std::ostringstream out, err;
    CliOutput output{out, err};
    UnreadAnnouncements unread;
    int Lines() const {
        const std::string text = err.str();
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST(UnreadAnnouncements, AnIndexThatDoesNotReadIsSaidOnceWithItsPort) {
    Said said;
    said.unread.NotRead(7, "/dev/ttyUSB0", said.output);
    said.unread.NotRead(7, "/dev/ttyUSB0", said.output);
    EXPECT_EQ(said.Lines(), 1) << said.err.str();
    EXPECT_NE(said.err.str().find("index 7 on /dev/ttyUSB0"), std::string::npos) << said.err.str();
}

TEST(UnreadAnnouncements, ALateAnnouncementOfWhatAListingTookIsNotSaid) {
    Said said;
    said.unread.Listed({4, 5});
    said.unread.NotRead(5, "/dev/ttyUSB0", said.output);
    EXPECT_EQ(said.Lines(), 0) << said.err.str();
    // an index the listing did not show, and one read since at an index it showed
    said.unread.NotRead(6, "/dev/ttyUSB0", said.output);
    said.unread.Found(4);
    said.unread.NotRead(4, "/dev/ttyUSB0", said.output);
    EXPECT_EQ(said.Lines(), 2) << said.err.str();
}

}  // namespace
