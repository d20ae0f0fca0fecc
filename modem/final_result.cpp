#include "final_result.h"

#include <array>

namespace {

struct FinalResultCode {
    std::string_view text;
    bool prefix;  // the text starts the line (an error number follows); else the whole line
    FinalResult result;
};

// One row per final result; a new one is one more row.
constexpr std::array kFinalResultCodes{
    FinalResultCode{"OK\r\n", false, FinalResult::Ok},
    FinalResultCode{"ERROR\r\n", false, FinalResult::Failure},
    FinalResultCode{"+CME ERROR:", true, FinalResult::Failure},  // TS 27.007 9.2
    FinalResultCode{"+CMS ERROR:", true, FinalResult::Failure},  // TS 27.005 3.2.5
};

}  // namespace

FinalResult ClassifyFinalResult(std::string_view line) {
    for (const auto& code : kFinalResultCodes) {
        if (code.prefix ? line.starts_with(code.text) : line == code.text)
            return code.result;
    }
    return FinalResult::NotFinal;
}
