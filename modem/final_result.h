#pragma once

#include <string_view>

// Final result codes of V.25ter / TS 27.007 / TS 27.005 in verbose form: the line that ends an
// answer.
enum class FinalResult { NotFinal, Ok, Failure };

FinalResult ClassifyFinalResult(std::string_view line);
inline bool IsFinalResult(std::string_view line) {
    return ClassifyFinalResult(line) != FinalResult::NotFinal;
}
inline bool IsOkResult(std::string_view line) {
    return ClassifyFinalResult(line) == FinalResult::Ok;
}
