#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

// signal and info of a modem whose port a telvara serve holds: answered from what that serve
// last heard and kept in the store (its gateway row), with a note saying so, instead of "in
// use". False when no serve on the store holds it, or the command is another.
bool AnswerFromGateway(const CliRequest& request, CliOutput& output, int& status);
