#pragma once

#include <string>

#include "cli_output.h"

class EarlierTelvara;

// How the opening of the port went, told before the first command: the wait for the end of an
// answer that the modem still owed an earlier program, said with its time; and a modem that
// did not answer the first "AT" in time, which stops the command there ("no modem answers on
// COM1 (/dev/ttyS0)"). False then, the error said. `portName`: the port as the user gave it.
bool ModemAnswered(const EarlierTelvara& mm, const std::string& portName, CliOutput& output);
