#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "chosen_port.h"
#include "earlier_answer.h"
#include "event_pump.h"
#include "final_result.h"
#include "modem_silence.h"
#include "queue.h"
#include "receive_router.h"
#include "serial_port_control.h"

// How long each step of a dialogue with the modem may take.
struct TelvaraDeadlines {
    std::chrono::milliseconds command{10'000};  // a command's answer, up to its final result
    std::chrono::milliseconds prompt{10'000};   // the "> " prompt of a send command
    std::chrono::milliseconds report{60'000};   // the network's report after Ctrl-Z
    // On Connect, when the answer to "AT" shows that the modem is still sending what it owed an
    // earlier program: the silence after its final result that shows it has ended, and the
    // longest Connect waits for that end (and for silence without a final result) before it
    // speaks anyway; a listing whose entries keep coming is waited for up to `earlierAnswer`.
    std::chrono::milliseconds quiet{100};
    std::chrono::milliseconds settle{3'000};
    std::chrono::milliseconds earlierAnswer{600'000};
};

// Commands in a row without a word from the modem after which it counts as gone.
inline constexpr int kSilentCommandsForLoss = 3;

// The modem driver in the form the picture programs use: no Busy flag, so a transaction asked
// for during another starts at once (their windows hold such requests off), and no echo,
// new-message indication or signal quality commands. Telvara below is the full form.
//
// Every operation reports success as its result; output arguments are written only on success.
// Waits pump events, so handlers run nested inside them; an owner must not destroy the driver
// from such a handler.
class EarlierTelvara {
public:
    EarlierTelvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump);
    virtual ~EarlierTelvara();
    EarlierTelvara(const EarlierTelvara&) = delete;
    EarlierTelvara& operator=(const EarlierTelvara&) = delete;

    // Modem link. Connect opens the port, drops what the modem is still sending (the rest of
    // an answer that an earlier program left unread) and exchanges "AT" and its "OK", so that
    // the first command of the caller gets its own answer. True when the port is open.
    bool Connect(std::int16_t port);
    // Connect to COMn or to a device by its path, which the serial port control opens as given.
    bool Connect(const ChosenPort& port);
    bool Disconnect();
    bool SendATCommand(const std::string& command, std::string& response, std::int16_t lines);

    // SMS submission
    bool SendMessage(const std::string& phonenumber, const std::string& msg);
    bool SendMessageTPDU(const std::string& phonenumber, const std::string& msg);

    // Device commands
    bool DeleteMessage(std::int16_t index);
    bool GetClock(std::string& clock);
    bool GetManufacturerID(std::string& manufacturer);
    bool GetModelID(std::string& model);
    bool GetRevisionID(std::string& revision);
    bool GetSerialNumber(std::string& serial);
    bool GetSubscriberNumber(std::string& subscriber);
    // The SIM's IMSI (AT+CIMI).
    bool GetSubscriberIdentity(std::string& imsi);
    bool SetCharacterSet(const std::string& characterset);
    bool SetClock(const std::string& clock);

    // SMS retrieval
    bool ListMessages();
    bool CheckListMessages(std::int16_t& index, bool& unread, std::string& number,
                           std::string& timestamp, std::string& msg);
    // True once the listing's final result has come and every entry before it was taken;
    // `ok` tells whether it was "OK". Only between ListMessages and the end of the listing:
    // it takes what the listing left in ResponseQueue.
    bool CheckListEnd(bool& ok);
    // The caller stops waiting for the listing (its quiet time passed): a listed text still
    // being taken is whole as it stands, and CheckListMessages hands it over. Only a final
    // result or the next header ends a text otherwise, and some modems send no final result.
    void EndListing() { router_.FinishListedText(); }
    // Entries of this listing that came while ListQueue was full and were dropped whole.
    int DroppedListedEntries() const { return router_.DroppedListedEntries(); }
    bool CheckMessages(std::int16_t& index);
    // The next status report the modem passed on or announced, as it came: "+CDS: <length>"
    // CR LF and its PDU CR LF (PDU mode), "+CDS: <fields>" CR LF (text mode), or
    // "+CDSI: <mem>,<index>" CR LF (stored). CutReportIndication reads it.
    bool CheckReports(std::string& report);
    bool ReadMessage(std::int16_t index, bool& unread, std::string& number, std::string& timestamp,
                     std::string& msg);

    // A transaction is in flight. Only the full form refuses a second one meanwhile.
    bool Busy() const { return inFlight_ > 0; }
    bool PortOpen() const;
    // Tells the owner that the port went away: the serial port control lost it (a USB modem
    // unplugged or reset, the far end of a pseudo-terminal gone), or, with `silentCommands` not
    // 0, the modem let that many commands in a row pass without a word, and the driver closed
    // the port. The handler runs from the receive event or as the command ends, possibly nested
    // in a wait; the operation under way then fails. It must not destroy the driver.
    void OnPortLost(std::function<void()> handler, int silentCommands = kSilentCommandsForLoss);
    const TelvaraDeadlines& Deadlines() const { return deadlines_; }

    // How the opening of the last Connect went, for a caller that tells the user.
    struct OpeningEnd {
        bool answered = true;  // "AT" got its final result in time; false: nothing answers
        std::chrono::milliseconds waited{0};  // for what the modem still sent of an earlier answer
        bool listing = false;  // what was dropped held entries of a listing
    };
    const OpeningEnd& LastOpening() const { return opening_; }
    void SetDeadlines(const TelvaraDeadlines& deadlines) { deadlines_ = deadlines; }

    // How the last exchange with the modem ended, for a caller that tells the user why an
    // operation failed, or whether a message may be sent again.
    struct ExchangeEnd {
        std::string finalResult;  // "+CMS ERROR: 330" CR LF; empty when none came in time
        std::string sendReport;   // "+CMGS: 12" CR LF of a send; empty when none came
    };
    const ExchangeEnd& LastExchangeEnd() const { return lastEnd_; }

protected:
    // Whether a transaction may start while another is in flight.
    enum class Admission { Unguarded, OneAtATime };
    EarlierTelvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump,
                   Admission admission);

    // One exchange with the modem: the port check, Busy held for its length, what earlier
    // answers left cleared, the command line written, and each wait bounded by the deadline
    // of its step. Whatever of its answer is still due when it ends is forgotten, unless it
    // hands the answer over to be taken later (a listing).
    class Exchange {
    public:
        // `secret`: the part of the command (a PIN) that whatever observes the port may not see.
        Exchange(EarlierTelvara& driver, const std::string& command, std::chrono::milliseconds step,
                 SecretPart secret = {});
        ~Exchange();
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;

        // The command went out: the port was open, Busy admitted it, the control took it.
        bool Started() const { return started_; }
        // A later step of the dialogue (the prompt, the report) with its own deadline.
        void NextStep(std::chrono::milliseconds step);
        // Writes text to the port; false when the control refused it.
        bool Write(const std::string& text, SecretPart secret = {});
        // Takes the next line of ResponseQueue as soon as it is there.
        bool TakeLine(std::string& line);
        // Takes lines up to the first that begins with `prefix`, passing over the others; false
        // when a final result comes first.
        bool TakeLineWith(std::string_view prefix, std::string& line);
        // Takes lines up to and including the next final result: what it says, or NotFinal
        // at the deadline.
        FinalResult TakeFinalResult();
        // The rest of the answer comes after the exchange and is taken from the queues.
        void HandOverAnswer() { handedOver_ = true; }
        // Pumps until `arrived` holds; false when the deadline passed or the port closed first.
        bool WaitFor(const std::function<bool()>& arrived);

    private:

        EarlierTelvara& driver_;
        bool admitted_ = false;
        bool started_ = false;
        bool handedOver_ = false;
        EventPump::Clock::time_point deadline_;
    };

    // The receive router: the serial port control's receive event.
    void SerialPort_OnComm();
    // A command ended, with a final result or without; a modem that leaves too many in a row
    // without one is given up.
    void CommandEnded(bool finalResult);
    void PortLost();

    // Connect's part once the port is open: "AT" answered by "OK" alone, after the end of
    // whatever the modem was still sending (telvara_opening.cpp).
    void OpenClean();
    // Drops what is already waiting on the line, without waiting for more.
    void TakeWaiting();
    // Drops all that arrives until the line is quiet (`quiet` after a final result, `settle`
    // else; `ended`: what came last was one), for `settle` at most, or while a listing's
    // entries keep coming, until `longest`.
    void DropUntilQuiet(bool ended, EventPump::Clock::time_point longest);
    // Escape: a text entry of a send left open ends, unsent.
    void EndTextEntry();
    void ForgetEarlierAnswers();
    // One "AT": Clean when its answer was its echo at most and "OK", nothing left over;
    // TextEntry when it was a send's prompt; None when no final result came in time.
    enum class AtAnswer { Clean, Leftovers, LeftoversEnded, TextEntry, None };
    AtAnswer AskAt(EventPump::Clock::time_point until);
    // Leftovers, the last line taken being `last`: Ended when what came so far ends in a
    // final result.
    AtAnswer LeftoversTaken(std::string last);

    // The answer of AT+CMGR: its header and the line of its text (or PDU), then "OK".
    bool ReadStored(std::int16_t index, std::string& header, std::string& body);
    // Writes a listing command; its entries come into ListQueue, its final result stays in
    // ResponseQueue (CheckListEnd).
    bool StartListing(const std::string& command);

    // The send dialogue of AT+CMGS after its command: prompt, body and Ctrl-Z, report, "OK".
    bool RunSendDialogue(const std::string& sendCommand, const std::string& body);
    // True once the "> " prompt came; false on a final result instead, or at the deadline.
    bool AwaitPrompt(Exchange& exchange);
    // A query answered by one information line; the rule cuts the value out of it.
    bool QueryLine(const std::string& command, std::string& line);
    // A query whose information line begins with `prefix`; lines before it are passed over.
    bool QueryPrefixedLine(const std::string& command, std::string_view prefix, std::string& line);
    using CutRule = std::string (*)(std::string_view line);
    bool QueryValue(const std::string& command, CutRule cut, std::string& value);

    std::unique_ptr<SerialPortControl> SerialPort;
    EventPump& pump_;
    const Admission admission_;
    Queue ResponseQueue;
    Queue IndicationQueue;
    Queue ListQueue;
    Queue ReportQueue;
    ReceiveRouter router_;
    TelvaraDeadlines deadlines_;
    int inFlight_ = 0;
    ExchangeEnd lastEnd_;
    ModemSilence silence_;
    std::function<void()> portLost_;
    bool dropping_ = false;       // what arrives is dropped unread (Connect)
    EarlierAnswer earlier_;       // ... but looked at for its end
    OpeningEnd opening_;
    unsigned long arrivals_ = 0;  // receive events that brought bytes
};

// The full form of the driver (the SMS client): one transaction at a time through Busy.
class Telvara : public EarlierTelvara {
public:
    Telvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump);

    bool GetSignalQuality(std::int16_t& strength);
    bool SetEcho(bool echo);
    // One command and every information line of its answer, up to its final result (which
    // is not in `response`); true when that was OK.
    bool SendATCommandToEnd(const std::string& command, std::string& response);
    bool SetNewMessageIndication(std::int16_t nmi);

    // USSD (TS 27.007 7.15): sends the code and takes the network's "+CUSD:" answer line,
    // which comes before or after the OK; the wait after the OK is the report's deadline.
    // False when the code is not digits, * and #, the modem refused, or no answer came.
    bool SendUssd(const std::string& code, std::string& answer);

    // PDU mode (TS 27.005 3.4.2, 3.4.3, 3.5.1), beside the text-mode operations: the caller
    // selects it with AT+CMGF=0 and text mode again after. PDUs are hex, SMSC field first.
    //
    // One SMS-SUBMIT of `length` TPDU octets; `reference` is the TP-MR of the report (-1 when
    // the report names none that can be read). Refused unwritten: a PDU that is not hex or
    // whose TPDU is not `length` octets long.
    bool SendSubmitPdu(const std::string& pdu, int length, int& reference);
    // The stored message at `index`: its <stat> (0 received unread, 1 read, 2 stored unsent,
    // 3 sent) and its PDU.
    bool ReadStoredPdu(std::int16_t index, int& status, std::string& pdu);
    // Asks for every stored message (AT+CMGL=4) and returns at once: the entries are taken with
    // CheckListedPdu as they come, the end with CheckListEnd.
    bool ListStoredPdus();
    bool CheckListedPdu(std::int16_t& index, int& status, std::string& pdu);
    // The next listed entry as it came, one that does not read too: then `problem` says why
    // ("the header does not read", "the PDU line is not hex digits") and `index` is the
    // header's, or -1. False when no entry is waiting.
    struct ListedPdu {
        std::int16_t index = -1;
        int status = 0;
        std::string pdu;
        std::string problem;
    };
    bool TakeListedPdu(ListedPdu& entry);

    // The SIM's PIN (AT+CPIN, TS 27.007 8.3): true when the modem took it. Only digits are
    // written; they go to the port as a secret, which a trace of the dialogue shows as "****".
    bool EnterPin(const std::string& pin);
};
