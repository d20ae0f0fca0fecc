#pragma once

#include <string>

#include "modem_state.h"

// How a profile shapes what the modem says, apart from what it means: the blanks after colons
// and commas, and the lines of its own that it puts at places in the dialogue.

// An information line with the profile's blanks after its colon and its commas.
std::string Spaced(const Profile& profile, std::string line);
// The information lines of the answer to `command`, as the profile writes them: spaced (the
// text after a +CMGR: or +CMGL: header is the message's own and stays as it is), with the
// modem's own lines between a read header and its text and between listed messages.
void ShapeAnswerLines(const Profile& profile, const std::string& command, Lines& lines);
// The modem's own lines at `place`, framed; empty when the profile has none there.
std::string OwnLinesAt(const Profile& profile, Place place);
