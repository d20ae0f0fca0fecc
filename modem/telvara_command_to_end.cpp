/*
 * Gathers an answer of unknown length up to its final result, so the caller gives no line count.
 */
#include "command_text_checks.h"
#include "final_result.h"
#include "telvara.h"

bool Telvara::SendATCommandToEnd(const std::string& command, std::string& response) {
    if (!IsOneCommandLine(command))
        return false;
    Exchange exchange(*this, command, deadlines_.command);
    if (!exchange.Started())
        return false;
    std::string taken;
    std::string line;
    while (exchange.TakeLine(line)) {
        if (IsFinalResult(line)) {
            response = taken;
            return IsOkResult(line);
        }
        taken += line;
    }
    // The one deadline for the whole answer passed, or the port closed.
    response = taken;
    return false;
}
