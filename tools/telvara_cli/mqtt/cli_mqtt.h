#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

// telvara mqtt --broker URL ...: its options checked (a usage error, exit 2, before the store
// or the broker is reached), the login read, and the bridge run on the store.
int RunMqtt(const CliRequest& request, CliOutput& output);
