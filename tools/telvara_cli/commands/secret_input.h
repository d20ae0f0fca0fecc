#pragma once

#include <optional>
#include <ostream>
#include <string>

// A secret typed by the user (a PIN): one line of a file descriptor, its line end taken off.
// On a terminal the prompt goes to `prompt` and the line is not echoed; the terminal gets its
// echo back afterwards, also when a signal ends the program while it waits. Nothing of the
// line is kept beyond the returned string. None at the end of input, or for a line longer
// than `most` bytes.
std::optional<std::string> ReadSecretLine(int fd, std::ostream& prompt, const char* promptText,
                                          std::size_t most);

// Overwrites a secret before its memory is given back.
void Wipe(std::string& secret);
