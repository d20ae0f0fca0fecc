/*
 * Sends one USSD code and prints the text of the network's answer. The character set is chosen
 * first, then the code goes out and the line that comes back is cut into its fields; an answer
 * without a text becomes an error worded by its status. The session is cancelled where it may
 * still be open: when no answer came to a code that was taken, and when the answer asks for a
 * reply.
 */
#include "cli_ussd.h"

#include "cli_errors.h"
#include "escaped_field.h"
#include "telvara.h"
#include "ussd.h"

namespace {

// The code and a 7-bit answer go in the GSM alphabet, whatever set an earlier program chose.
constexpr const char* kUssdCharacterSet = "GSM";

// The outcome of the cancel is not looked at: the caller has its own result to tell, whether or
// not the modem takes this.
void EndSession(Telvara& mm) {
    std::string none;
    mm.SendATCommand(std::string(kUssdCancelCommand), none, 0);
}

int NoText(const std::string& code, const UssdAnswer& answer, CliOutput& output) {
    const std::string status = " (+CUSD: " + std::to_string(static_cast<int>(answer.status)) + ")";
    switch (answer.status) {
        case UssdStatus::NotSupported:
            return output.Error("the network does not support the code " + code + status);
        case UssdStatus::TimedOut:
            return output.Error("the network did not answer " + code + " in time" + status);
        case UssdStatus::OtherClient:
            return output.Error("another client of the modem answered " + code + status);
        default:
            return output.Error("the network answered " + code + " without a text" + status);
    }
}

}  // namespace

int Ussd(Telvara& mm, const CliRequest& request, CliOutput& output) {
    const std::string& code = request.args.front();  // checked before the port opened
    mm.SetCharacterSet(kUssdCharacterSet);
    std::string line;
    if (!mm.SendUssd(code, line)) {
        const FailureCause cause = CauseOfFailure(mm.LastExchangeEnd());
        // In these cases no session was started, so there is none to end.
        if (cause.Refused() || cause.Silent())
            return output.Failed("the code " + code + " was not taken");
        EndSession(mm);
        return output.Error("the network did not answer " + code + " in time");
    }
    const auto answer = CutUssdAnswer(line);
    if (!answer)
        return output.Error("the network's answer could not be read: " + EscapedField(line));
    // Tests that a text is present, not that it has characters.
    if (!answer->text)
        return NoText(code, *answer, output);
    output.Ussd(*answer->text);
    if (answer->bytesAsHex)
        output.Warning(
            "the network's answer is not in the coding it names: shown as the hex "
            "digits of its bytes");
    if (answer->status == UssdStatus::ReplyWanted) {
        EndSession(mm);
        output.Warning(
            "the network waits for a reply, which telvara does not give: "
            "the session was ended");
    }
    return kExitDone;
}
