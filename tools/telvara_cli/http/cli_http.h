#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

class MessageStore;

// telvara http: the HTTP API on the store until SIGTERM or SIGINT.
int RunHttp(const CliRequest& request, CliOutput& output);
// telvara http-key add NAME | list | remove NAME.
int RunHttpKey(const CliRequest& request, CliOutput& output, MessageStore& store);

// Where telvara http listens unless --listen says.
inline constexpr const char* kDefaultListen = "127.0.0.1:8725";
