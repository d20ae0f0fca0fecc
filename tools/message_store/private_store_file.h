#pragma once

#include <string>

// The SQLite file is private to its user: its folders up from the state folder made 0700,
// the file made 0600 and never opened through a symlink at its own name. False with the
// reason when it cannot be.
bool PreparePrivateStoreFile(const std::string& path, std::string& error);
