#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli_arguments.h"

// What telvara checks before it opens the port: outside input must not reach the modem's
// command line unchecked.

// An error text for the request's arguments, or empty when they may go to the modem.
std::string CheckCliArguments(const CliRequest& request);
// A message index: 0 to 32767.
std::optional<std::int16_t> IndexArgument(const std::string& text);
