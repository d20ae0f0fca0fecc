#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// telvara smsc: the service centre number (AT+CSCA?); with --set NUMBER, writes it first.
int ServiceCentre(Telvara& mm, const CliRequest& request, CliOutput& output);
