/*
 * Turns an error code into the text that follows "+CME ERROR:" or "+CMS ERROR:". Both public
 * functions pass their own table to ErrorValue, which looks the words up or falls back to the
 * number. The two code spaces are separate: a missing SIM is 10 in the first and 310 in the
 * second, so a code has to go to the function of its own family.
 */
#include "error_values.h"

#include <array>
#include <string_view>

namespace {

// The words view string literals, which live as long as the program.
struct ErrorWords {
    int code;
    std::string_view words;
};

// TS 27.007 9.2.1, the codes a modem without voice or data calls gives.
constexpr std::array kCmeErrors{
    ErrorWords{0, "phone failure"},
    ErrorWords{3, "operation not allowed"},
    ErrorWords{4, "operation not supported"},
    ErrorWords{10, "SIM not inserted"},
    ErrorWords{11, "SIM PIN required"},
    ErrorWords{12, "SIM PUK required"},
    ErrorWords{13, "SIM failure"},
    ErrorWords{14, "SIM busy"},
    ErrorWords{16, "incorrect password"},
    ErrorWords{20, "memory full"},
    ErrorWords{21, "invalid index"},
    ErrorWords{22, "not found"},
    ErrorWords{24, "text string too long"},
    ErrorWords{30, "no network service"},
    ErrorWords{31, "network timeout"},
    ErrorWords{100, "unknown"},
};

// TS 27.005 3.2.5.
constexpr std::array kCmsErrors{
    ErrorWords{300, "ME failure"},
    ErrorWords{302, "operation not allowed"},
    ErrorWords{303, "operation not supported"},
    ErrorWords{304, "invalid PDU mode parameter"},
    ErrorWords{305, "invalid text mode parameter"},
    ErrorWords{310, "SIM not inserted"},
    ErrorWords{313, "SIM failure"},
    ErrorWords{314, "SIM busy"},
    ErrorWords{320, "memory failure"},
    ErrorWords{321, "invalid memory index"},
    ErrorWords{322, "memory full"},
    ErrorWords{330, "SMSC address unknown"},
    ErrorWords{331, "no network service"},
    ErrorWords{332, "network timeout"},
    ErrorWords{500, "unknown error"},
};

// N is deduced, as the tables differ in length. The search is linear, so entries need no order.
template <std::size_t N>
std::string ErrorValue(const std::array<ErrorWords, N>& table, int code, bool verbose) {
    if (verbose) {
        for (const auto& entry : table)
            if (entry.code == code)
                return std::string(entry.words);
    }
    // Reached without verbose and for a code not in the table: 10 gives "10" from the CMS table
    // even when verbose.
    return std::to_string(code);
}

}  // namespace

std::string CmeErrorValue(int code, bool verbose) {
    return ErrorValue(kCmeErrors, code, verbose);
}

std::string CmsErrorValue(int code, bool verbose) {
    return ErrorValue(kCmsErrors, code, verbose);
}
