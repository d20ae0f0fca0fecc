#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli_arguments.h"

// What telvara checks before it opens the port: outside input must not reach the modem's
// command line unchecked.

// An error text for the request's arguments, or empty when they may go to the modem.
std::string CheckCliArguments(const CliRequest& request);
// A message index: 0 to 32767, the driver's 16-bit index.
std::optional<std::int16_t> IndexArgument(const std::string& text);

// What telvara does with its arguments before any port opens.
struct CliStart {
    std::optional<CliRequest> request;  // set: go on and run it
    int status = 0;                     // else: exit with this status now,
    std::string out;                    // having printed this on stdout (help)
    std::string err;                    // or this on stderr (a usage error)
};
CliStart StartCli(const std::vector<std::string>& args);
