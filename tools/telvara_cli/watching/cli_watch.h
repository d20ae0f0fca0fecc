#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "cli_arguments.h"
#include "cli_output.h"
#include "cli_pdu_reading.h"
#include "listing.h"

class EventPump;
class Telvara;

// telvara watch: each new message and status report as it arrives, until SIGINT or SIGTERM.
// With --pdu (and --exec), a long message once its last part is in, or --parts-wait after its
// latest part; with --exec the program of each message, with --catch-up first what was stored
// before.
int Watch(Telvara& mm, const CliRequest& request, CliOutput& output);
