#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// How long a listing may stay quiet before it counts as over (the SMS client's 2000 ms).
inline constexpr std::chrono::milliseconds kListQuietTime{2000};

struct ListedEntry {
    std::int16_t index = 0;
    bool unread = false;
    std::string number;
    std::string timestamp;
    std::string msg;
};

// ListMessages, then CheckListMessages until `quiet` passes on the monotonic clock without a
// new entry. False when the listing could not be asked for.
bool ListUntilQuiet(Telvara& mm, std::chrono::milliseconds quiet,
                    const std::function<void(const ListedEntry&)>& each);

// telvara watch: each new message as it arrives, until SIGINT or SIGTERM.
int Watch(Telvara& mm, const CliRequest& request, CliOutput& output);
