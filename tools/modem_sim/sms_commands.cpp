// The short message commands of 3GPP TS 27.005, in text and PDU mode.
#include <algorithm>

#include "command_handlers.h"
#include "message_answers.h"
#include "message_pdu.h"
#include "status_reports.h"
#include "submission_checks.h"

namespace {

using Form = AtCommand::Form;

// <delflag> 1 to 4 (TS 27.005 3.5.4): read ones; and sent ones; and unsent ones; or all.
bool DeletedByFlag(const std::string& status, int flag) {
    // The flags are cumulative, so each status needs only the lowest flag that deletes it. With
    // flag 2, "REC READ" (from 1) and "STO SENT" (from 2) go and "STO UNSENT" (from 3) stays; an
    // unread message goes with 4 alone.
    if (flag >= 4)
        return true;
    if (status == "REC READ")
        return flag >= 1;
    if (status == "STO SENT")
        return flag >= 2;
    return status == "STO UNSENT" && flag >= 3;
}

// Empty unless the command is a set form with exactly one parameter that reads as a number; the
// callers answer that with an error, so AT+CMGR in its read form ends there too.
std::optional<int> SoleNumber(const AtCommand& command) {
    const auto parameters = SplitParameters(command.argument);
    if (command.form != Form::Set || parameters.size() != 1)
        return std::nullopt;
    return NumberOf(parameters.front());
}

// The status a listing asks for, "ALL" for all; empty when it names none.
std::optional<std::string> WantedStatus(const Modem& modem, const AtCommand& command) {
    const auto parameters = SplitParameters(command.argument);
    if (parameters.size() > 1)
        return std::nullopt;
    // Text mode names the status, PDU mode numbers it, with 4 for all. A bare command asks for the
    // unread messages in both: "REC UNREAD" here, 0 below.
    if (modem.settings.textMode) {
        const std::string wanted =
            command.form == Form::Set ? parameters.front().text : "REC UNREAD";
        const bool known = wanted == "ALL" || StatusNumber(wanted) < 4;
        return known ? std::optional<std::string>(wanted) : std::nullopt;
    }
    const auto number = command.form == Form::Set ? NumberOf(parameters.front()) : 0;
    if (!number || *number < 0 || *number > 4)
        return std::nullopt;
    return *number == 4 ? std::string("ALL") : StatusOfNumber(*number);
}

// The indexes that hold a message, runs of three or more as ranges: "1-3,7".
std::string UsedIndexes(MessageStore& store) {
    std::string list;
    for (int index = 1; index <= MessageStore::kMostCapacity; ++index) {
        if (!store.At(index))
            continue;
        // With 1, 2, 3, 5 and 6 used, the first run gives "1-3" and moves `index` to 3, so that
        // the loop goes on at 4. The run of 5 and 6 is too short for a range: 5 is listed alone
        // and the next pass adds 6, for "1-3,5,6".
        int last = index;
        while (last < MessageStore::kMostCapacity && store.At(last + 1)) ++last;
        list += (list.empty() ? "" : ",") + std::to_string(index);
        if (last >= index + 2) {
            list += "-" + std::to_string(last);
            index = last;
        }
    }
    return list;
}

// The message as its receiver will hold it: unread, from the modem's own number, with the
// computer's clock as service centre time. `body` is octets when `data` is true, else UTF-8 text.
StoredMessage Outgoing(const Modem& modem, bool data, std::string body) {
    return {"REC UNREAD", modem.ownNumber, "", ClockText(ComputerClock()), data, std::move(body)};
}

// TS 27.005 3.1 <data>: text mode sends in the coding of AT+CSMP's <dcs>. Text in the
// 7-bit alphabet comes in the character set, and what the alphabet cannot show becomes "?";
// 8-bit data and UCS2 come as hex digits of their octets, whatever the character set.
std::optional<StoredMessage> TextModeMessage(const Modem& modem, const std::string& typed) {
    const auto coding = sms::AlphabetOfDataCoding(modem.settings.textModeParameters.coding);
    const auto alphabet = coding ? *coding : sms::Alphabet::Gsm7;
    if (alphabet == sms::Alphabet::Data8) {
        const auto octets = BytesOfHex(typed);
        return octets ? std::optional(Outgoing(modem, true, *octets)) : std::nullopt;
    }
    // A UCS2 coding overrides the character set of the settings. Input that does not decode gives
    // no message, which FinishSubmission answers with a text parameter error.
    const auto text = DecodeText(
        alphabet == sms::Alphabet::Ucs2 ? CharacterSet::Ucs2 : modem.settings.characterSet, typed);
    if (!text)
        return std::nullopt;
    if (alphabet == sms::Alphabet::Ucs2)
        return Outgoing(modem, false, *text);
    return Outgoing(modem, false, InGsmAlphabet(*text));
}

// What the network says to a message: it needs the radio, a service centre and one message's
// worth of text.
// TS 23.040 9.2.3.5: TP-Status-Report-Request, bit 5 of the first octet of an SMS-SUBMIT.
constexpr int kStatusReportRequest = 0x20;

// The first check that fails decides the error, and nothing has been sent, owed or counted by
// then. `centreGiven` lets a PDU with its own service centre pass when the settings have none.
Result Sent(Modem& modem, const std::string& to, const StoredMessage& message, Lines& lines,
            bool centreGiven, bool reportAsked) {
    if (!Registered(modem.settings))
        return CmsError(kCmsNoNetworkService);
    if (!centreGiven && modem.settings.serviceCentre.empty())
        return CmsError(kCmsServiceCentreUnknown);
    if (!FitsOneMessage(message))
        return CmsError(modem.settings.textMode ? kCmsInvalidTextParameter
                                                : kCmsInvalidPduParameter);
    // A failed or absent `send` still ends in +CMGS and OK: the sender learns of it only from the
    // status report, if one was asked for.
    const bool delivered = modem.send && modem.send(to, message);
    // The report is owed before the reference moves on, because it must carry the number that
    // +CMGS gives.
    if (reportAsked)
        OweReport(modem, modem.nextReference, to, delivered);
    lines.push_back("+CMGS: " + std::to_string(modem.nextReference));
    // The reference is one octet: 255 is followed by 0.
    modem.nextReference = (modem.nextReference + 1) % 256;
    return Ok();
}

}  // namespace

Result MessageFormat(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Read) {
        lines.push_back("+CMGF: " + std::to_string(modem.settings.textMode ? 1 : 0));
        return Ok();
    }
    if (command.form == Form::Test)
        return lines.push_back("+CMGF: (0,1)"), Ok();
    const auto mode = SoleNumber(command);
    if (!mode || (*mode != 0 && *mode != 1))
        return Error();
    modem.settings.textMode = *mode == 1;
    return Ok();
}

Result NewMessageIndication(Modem& modem, const AtCommand& command, Lines& lines) {
    ModemSettings& settings = modem.settings;
    if (command.form == Form::Read) {
        lines.push_back("+CNMI: " + std::to_string(settings.indicationMode) + "," +
                        std::to_string(settings.indicationMt) + "," +
                        std::to_string(settings.broadcastMode) + "," +
                        std::to_string(settings.reportSetting) + ",0");
        return Ok();
    }
    if (command.form == Form::Test)
        return lines.push_back("+CNMI: (0-2),(0-3),(0-2),(0-2),(0,1)"), Ok();
    const auto parameters = SplitParameters(command.argument);
    const auto mode = NumberOf(parameters.front());
    // <mt>, <bm> and <ds> are 0 when left out, the last two also when left empty: "2,1,,2" sets
    // mode 2, mt 1, bm 0 and ds 2. A short command thus resets the later settings rather than
    // keeping them.
    const auto mt = parameters.size() > 1 ? NumberOf(parameters[1]) : std::optional<int>(0);
    const auto bm = parameters.size() > 2 && !parameters[2].text.empty() ? NumberOf(parameters[2])
                                                                         : std::optional<int>(0);
    const auto ds = parameters.size() > 3 && !parameters[3].text.empty() ? NumberOf(parameters[3])
                                                                         : std::optional<int>(0);
    // All values are checked before the first is stored, so a refused command changes nothing. A
    // fifth parameter is accepted but not kept; the read form gives 0 for it.
    if (command.form != Form::Set || !mode || !mt || !bm || !ds || *mode > 2 || *mt > 3 ||
        *bm < 0 || *bm > 2 || *ds < 0 || *ds > 2 || parameters.size() > 5)
        return Error();
    settings.indicationMode = *mode;
    settings.indicationMt = *mt;
    settings.broadcastMode = *bm;
    settings.reportSetting = *ds;
    return Ok();
}

Result ListMessages(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test) {
        lines.push_back(modem.settings.textMode
                            ? R"(+CMGL: ("REC UNREAD","REC READ","STO UNSENT","STO SENT","ALL"))"
                            : "+CMGL: (0-4)");
        return Ok();
    }
    const auto wanted = command.form == Form::Read ? std::nullopt : WantedStatus(modem, command);
    if (!wanted)
        return CmsError(modem.settings.textMode ? kCmsInvalidTextParameter
                                                : kCmsInvalidPduParameter);
    // The loop may run past the chosen storage's capacity, since At gives null there. When no
    // message matches, the answer is a plain OK.
    for (int index = 1; index <= MessageStore::kMostCapacity; ++index) {
        StoredMessage* message = modem.store.At(index);
        if (!message || (*wanted != "ALL" && message->status != *wanted))
            continue;
        const std::string head = "+CMGL: " + std::to_string(index) + ",";
        if (modem.settings.textMode) {
            lines.push_back(head + HeaderFields(modem, *message) +
                            ListHeaderValues(modem, *message));
            lines.push_back(BodyText(modem, *message));
        } else {
            AddPduLines(modem, head, *message, lines);
        }
        // Comes after the lines are built, since they must show the status from before this
        // listing.
        MarkRead(*message);
    }
    return Ok();
}

Result ReadMessage(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return Ok();
    const auto index = SoleNumber(command);
    if (!index)
        return Error();
    // An index outside the storage is an error whatever the profile says; for an empty slot within
    // it, the profile picks between that error and a bare OK.
    if (!modem.store.Holds(*index))
        return CmsError(kCmsInvalidIndex);
    StoredMessage* message = modem.store.At(*index);
    if (!message)
        return modem.profile.emptySlotError ? CmsError(kCmsInvalidIndex) : Ok();
    // Each entry of the profile's list refuses one read and is then used up. Only reads of an
    // occupied index get this far, so an empty slot uses up no entry, and a refused message is not
    // marked read. With two entries, the third such read succeeds.
    if (modem.readsRefused < modem.profile.readRefusals.size())
        return CmsError(modem.profile.readRefusals[modem.readsRefused++]);
    if (modem.settings.textMode) {
        lines.push_back("+CMGR: " + HeaderFields(modem, *message) +
                        ReadHeaderValues(modem, *message));
        lines.push_back(BodyText(modem, *message));
    } else {
        AddPduLines(modem, "+CMGR: ", *message, lines);
    }
    MarkRead(*message);
    return Ok();
}

Result DeleteMessage(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return lines.push_back("+CMGD: (" + UsedIndexes(modem.store) + "),(0-4)"), Ok();
    const auto parameters = SplitParameters(command.argument);
    const auto index = NumberOf(parameters.front());
    const auto flag = parameters.size() > 1 ? NumberOf(parameters[1]) : std::optional<int>(0);
    if (command.form != Form::Set || !index || !flag || *flag < 0 || *flag > 4 ||
        parameters.size() > 2)
        return Error();
    // Flag 0 deletes by index. Erase fails only outside the storage, so deleting an empty slot is
    // also OK.
    if (*flag == 0)
        return modem.store.Erase(*index) ? Ok() : CmsError(kCmsInvalidIndex);
    // Flags 1 to 4 go by status through the whole storage; the index had to be a number but plays
    // no part here.
    for (int i = 1; i <= MessageStore::kMostCapacity; ++i) {
        const StoredMessage* message = modem.store.At(i);
        if (!message)
            continue;
        if (DeletedByFlag(message->status, *flag))
            modem.store.Erase(i);
    }
    return Ok();
}

// The first half of a submission: the length (PDU mode) or destination (text mode) is kept in the
// modem, and the prompt asks for the text that FinishSubmission then takes together with it.
Result SendMessage(Modem& modem, const AtCommand& command, Lines&) {
    if (command.form == Form::Test)
        return Ok();
    const auto parameters = SplitParameters(command.argument);
    if (command.form != Form::Set || parameters.size() > 2)
        return Error();
    if (!modem.settings.textMode) {
        const auto length = NumberOf(parameters.front());
        if (!length || *length < 1 || *length > 164)
            return CmsError(kCmsInvalidPduParameter);
        modem.pendingLength = *length;
        return {Result::Kind::Prompt, 0};
    }
    if (!IsDialString(parameters.front().text))
        return CmsError(kCmsInvalidTextParameter);
    modem.pendingDestination = parameters.front().text;
    return {Result::Kind::Prompt, 0};
}

// The profile's refusals come before any decoding, and each submission uses up one entry: with 0
// and 500 listed, the first message goes on, the second fails with 500 and later ones go on.
Result FinishSubmission(Modem& modem, const std::string& text, Lines& lines) {
    // A refusal of 0 lets its message go: a later one is refused.
    if (modem.sendsRefused < modem.profile.sendRefusals.size())
        if (const int code = modem.profile.sendRefusals[modem.sendsRefused++]; code != 0)
            return CmsError(code);
    if (!modem.settings.textMode) {
        const auto submit = DecodeSubmission(text, modem.pendingLength);
        const auto delivered =
            submit ? DeliveredMessage(*submit, modem.ownNumber, ClockText(ComputerClock()))
                   : sms::Result<StoredMessage>::Failure(submit.error);
        if (!delivered)
            return CmsError(kCmsInvalidPduParameter);
        return Sent(modem, submit->destination.text, *delivered, lines,
                    !submit->serviceCentre.text.empty(), submit->statusReportRequest);
    }
    const auto message = TextModeMessage(modem, text);
    if (!message)
        return CmsError(kCmsInvalidTextParameter);
    // Text mode brings no service centre of its own, so the settings must have one. The first
    // octet decides on the report: 49 (0x31) has bit 5 set and asks for one, 17 (0x11) does not.
    return Sent(modem, modem.pendingDestination, *message, lines, false,
                (modem.settings.textModeParameters.firstOctet & kStatusReportRequest) != 0);
}
