#include "final_result.h"
#include "telvara.h"
#include "ussd.h"

bool Telvara::SendUssd(const std::string& code, std::string& answer) {
    if (!IsUssdCode(code))
        return false;
    Exchange exchange(*this, UssdCommand(code), deadlines_.command);
    if (!exchange.Started())
        return false;
    // The network's "+CUSD:" comes unasked after the OK as often as before it.
    router_.KeepAnswerPastFinalResult();
    std::string line;
    std::string taken;
    bool ended = false;
    while (taken.empty() || !ended) {
        if (!exchange.TakeLine(line))
            return false;
        if (line.starts_with("+CUSD:")) {
            taken = line;
            continue;
        }
        const FinalResult result = ClassifyFinalResult(line);
        if (result == FinalResult::Failure)
            return false;
        if (result == FinalResult::Ok && !ended) {
            // The network's answer may take as long as the report of a sent message.
            ended = true;
            exchange.NextStep(deadlines_.report);
        }
    }
    answer = taken;
    return true;
}
