#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// Runs the request's command on a connected driver; the exit status.
int RunCliCommand(Telvara& mm, const CliRequest& request, CliOutput& output);
