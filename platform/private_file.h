#pragma once

#include <string>
#include <string_view>

// Files that hold what only their owner should read (journals, traces, stores): folders made
// 0700, files 0600, and never opened through a symbolic link at their own name, so that a link
// planted there cannot send the writes to another file. A folder that exists is left as it is
// found: its mode is its owner's choice (a shared 1777 folder, a 0755 home). Every refusal sets `error` to the
// path and the reason ("<path>: it is a symbolic link, which is not followed"), for the caller
// to say what it was doing.

// Makes `folder` and the folders above it that are missing, each 0700; those that exist keep
// their mode. `folder` must be a folder.
bool MakePrivateFolder(const std::string& folder, std::string& error);

// A file at `path` may be kept private there: its folder may be written by its owner alone,
// or else the file is already there and is a regular file of ours that only we may read and
// write (another user could otherwise put a file of theirs in its place). False, with the
// reason, when not.
bool IsPrivatePlace(const std::string& path, std::string& error);

// Opens `path` with open(2)'s `flags` (O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, ...) and
// O_NOFOLLOW: a file created is 0600, a regular file of the owner's with wider rights is made
// 0600. Returns the descriptor, or -1 with `error` set (a symbolic link named as such).
int OpenPrivateFile(const std::string& path, int flags, std::string& error);

// Puts `contents` in place of the file at `path` in one step: written into a new 0600 file
// beside it, then renamed over it. A symbolic link at `path` is refused, not replaced.
bool ReplacePrivateFile(const std::string& path, std::string_view contents, std::string& error);
