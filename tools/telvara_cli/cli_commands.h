#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// Runs the request's command on a connected driver; the exit status.
int RunCliCommand(Telvara& mm, const CliRequest& request, CliOutput& output);
// Checks the command's arguments before the port is opened; an error text, or empty.
std::string CheckCliArguments(const CliRequest& request);
