#pragma once

#include <string>

// The files that telvara keeps from one run to the next for each modem's device, in
// $XDG_STATE_HOME/telvara/sent/ (~/.local/state when unset): the folders made 0700, the files 0600,
// written whole into a new file that then takes the old one's place, a link at the name refused.

// $XDG_STATE_HOME/telvara/sent/<device, "/" as "_"><suffix>.
std::string StateFileFor(const std::string& device, const std::string& suffix);
// Reads the file; empty when it is missing or cannot be read.
std::string ReadStateFile(const std::string& path);
// False with the reason, which names the file or the folder that failed.
bool WriteStateFile(const std::string& path, const std::string& contents, std::string& why);
