#pragma once

#include <optional>
#include <string>
#include <vector>

// What a send did, as telvara hands it on.
struct SendResult {
    std::string to;
    int parts = 1;
    // The reference of each part that went, in part order; none where the modem gave none.
    std::vector<std::optional<int>> references;
    bool report = false;  // a status report was asked for
    bool sent = false;    // every part went
};
