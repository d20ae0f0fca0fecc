#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// telvara ussd CODE: the network's answer to a USSD code such as *100#.
int Ussd(Telvara& mm, const CliRequest& request, CliOutput& output);
