#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store_location.h"

// The gateway's store, through Qt SQL: the messages received (one row for each whole message),
// the messages to send with their state, and their status reports. One schema for SQLite and
// PostgreSQL, created and upgraded here (store_schema.h). Times are UTC, ISO 8601.
//
// Each call is one committed transaction: what it returns has survived a crash.

struct ReceivedRecord {
    std::string modem;
    std::string from;
    std::string time;  // the service centre's time stamp, ISO 8601 with its zone
    std::string text;
    int parts = 1;
    std::string indexes;  // "4,7,5"
    std::string missing;  // "2", empty when whole
};

struct StoredReceived {
    long long id = 0;
    ReceivedRecord message;
    std::string receivedAt;
    bool handed = false;  // the program of serve --exec ran for it with success
};

// The states of a message to send. It is marked `sending` before its first AT+CMGS; a message
// found `sending` when its gateway starts again may have gone out, and becomes `unknown`.
inline constexpr const char* kQueued = "queued";
inline constexpr const char* kSending = "sending";
inline constexpr const char* kSent = "sent";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kUnknown = "unknown";
// Taken back before any gateway took it.
inline constexpr const char* kCancelled = "cancelled";

struct OutgoingRecord {
    long long id = 0;
    std::string to;
    std::string text;
    std::string state;
    std::string forModem;  // empty: any gateway on the store
    std::string sentBy;    // the modem that took it
    std::vector<std::optional<int>> references;  // of each part that went
    int tries = 0;
    std::string error;
    bool report = false;
    std::string queuedAt;
    std::string finishedAt;
    std::string nextTryAt;  // a message queued again after a refusal: not taken before then
    int parts = 0;  // as planned when queued; 0: not known
};

struct ReportRecord {
    std::string modem;
    int reference = 0;
    std::string recipient;
    std::string status;  // delivered, pending, failed
    int tpStatus = 0;
    std::string dischargeTime;
    std::optional<long long> outgoing;  // the message it is about, when known
};

// What a gateway last heard of its modem; a value not known is empty.
struct GatewayModemStatus {
    std::optional<int> signal;   // AT+CSQ's <rssi>, 0 to 31, 99: not known
    std::string registration;    // registered, roaming, searching, denied, not registered
    std::optional<int> storageUsed;
    std::optional<int> storageTotal;
    std::string manufacturer;
    std::string model;
};

// A row of the gateways table: a serve that holds, or held, a modem on this store.
struct GatewayRecord {
    std::string modem;
    std::string host;
    long long pid = 0;
    std::string startedAt;
    std::string seenAt;
    bool holding = false;  // it said it holds the modem, and has not said it ended
    GatewayModemStatus status;
    std::string statusAt;  // when `status` was heard
    std::string lastError;
    std::string lastErrorAt;
};

// What went through a modem since a time: the day's figures of telvara status.
struct GatewayCounts {
    int queued = 0;    // waiting now, for it or for any gateway
    int sent = 0;
    int received = 0;
};

struct StoredReport {
    long long id = 0;
    ReportRecord report;
    std::string receivedAt;
};

// What the faces on the store tell outward (webhooks, the broker), each written in the same
// transaction as the change it tells; `data` is the JSON of the record changed.
inline constexpr const char* kEventReceived = "message.received";
inline constexpr const char* kEventSent = "message.sent";
inline constexpr const char* kEventFailed = "message.failed";
inline constexpr const char* kEventUnknown = "message.unknown";
inline constexpr const char* kEventDelivered = "message.delivered";
inline constexpr const char* kEventReport = "message.report";  // any report but delivered

struct StoredEvent {
    long long id = 0;
    std::string type;
    std::string createdAt;
    std::string data;  // a JSON object
};

// A request that a client may repeat (an HTTP POST, an MQTT request): the key it gave, in the
// scope of who gave it, and a fingerprint of what it asked.
struct RepeatableRequest {
    std::string scope;
    std::string key;
    std::string fingerprint;
};

// What became of a request given once more: `Repeat` within a day of the first with the same
// fingerprint (answered as the first was, nothing done again), `Conflict` with another.
enum class Once { Done, Repeat, Conflict, Failed };

enum class Keeping { New, Repeat, Failed };

// A broker and prefix that MQTT bridges publish the events to: whether this bridge publishes
// them now, and the last event the broker acknowledged.
struct MqttChannelClaim {
    bool held = false;
    long long publishedThrough = 0;
};

class MessageStore {
public:
    // Opens (and creates or upgrades) the store; none, with the reason, when it cannot.
    static std::unique_ptr<MessageStore> Open(const StoreLocation& location, std::string& error);
    ~MessageStore();
    MessageStore(const MessageStore&) = delete;
    MessageStore& operator=(const MessageStore&) = delete;

    // Why the last call failed.
    const std::string& Error() const { return error_; }
    const StoreLocation& Location() const { return location_; }
    int SchemaVersion() const;

    // Received, once: a message already kept (the same modem, sender, time, parts, indexes and
    // text: one kept but not yet deleted from the modem before a crash) is a Repeat; `id` and
    // `handed` say which row and whether its program ran.
    Keeping KeepReceived(const ReceivedRecord& message, long long& id, bool& handed);
    bool MarkHanded(long long id);
    std::optional<std::vector<StoredReceived>> Received();

    // To send: queued for `forModem` (empty: any); its id.
    std::optional<long long> Queue(const std::string& to, const std::string& text,
                                   const std::string& forModem, bool report, int parts = 0);
    // `message` (its recipient, text, modem, report and parts) queued once for `request`;
    // `answerOf` makes the answer kept for a repeat from the id queued. `answer` is the answer,
    // the first one on a Repeat.
    Once QueueOnce(const RepeatableRequest& request, const OutgoingRecord& message,
                   const std::function<std::string(long long id)>& answerOf,
                   std::string& answer);
    // The oldest message queued for `modem` or for any, marked `sending` by it; none when none
    // waits (or on an error: Error() then says).
    std::optional<OutgoingRecord> Claim(const std::string& modem);
    bool SetReferences(long long id, const std::vector<std::optional<int>>& references);
    // `sent`, `failed` with the error, or back to `queued` to be tried again later; with the
    // references of its parts in the same transaction, when given.
    bool Finish(long long id, const std::string& state, const std::string& error = {},
                const std::vector<std::optional<int>>* references = nullptr);
    // Back to `queued` after a temporary refusal, not to be taken before `delay` has passed,
    // with the refusal kept as its error; the time of its next try (UTC, ISO 8601).
    std::optional<std::string> Postpone(long long id, const std::string& error,
                                        std::chrono::milliseconds delay);
    // Every message that `modem` left `sending` becomes `unknown`; their ids.
    std::optional<std::vector<long long>> MarkInterrupted(const std::string& modem);
    // A message still `queued` taken back: `failed` with `why`. False when a gateway took it
    // already (or on an error).
    bool Withdraw(long long id, const std::string& why);
    // An `unknown` or `failed` message queued again; false when it is neither.
    bool Retry(long long id);
    std::optional<OutgoingRecord> Outgoing(long long id);
    std::optional<std::vector<OutgoingRecord>> Outbox();

    // A status report, once; the message it is about found by modem, reference and recipient.
    bool KeepReport(const ReportRecord& report);
    // The latest message sent through `modem` to `recipient` (digits compared from the end)
    // one of whose parts has `reference`: its id and the part (from 1).
    std::optional<std::pair<OutgoingRecord, int>> SentWithReference(const std::string& modem,
                                                                    int reference,
                                                                    const std::string& recipient);

    // The events after `after`, oldest first, at most `limit`.
    std::optional<std::vector<StoredEvent>> EventsAfter(long long after, int limit);

    // The MQTT bridges of one channel (a broker and prefix) publish its events one at a time,
    // in order: `bridge` holds the claim for `seconds` more when nobody else holds it (a claim
    // whose holder `gone` says has ended counts as free). A new channel begins after the
    // events already kept.
    std::optional<MqttChannelClaim> ClaimMqttChannel(
        const std::string& channel, const std::string& bridge, int seconds,
        const std::function<bool(const std::string& holder)>& gone);
    // The broker acknowledged every event through `through`; false when `bridge` no longer
    // holds the claim.
    bool MarkMqttPublished(const std::string& channel, const std::string& bridge,
                           long long through);
    bool ReleaseMqttChannel(const std::string& channel, const std::string& bridge);
    // The key of the request in `scope` that queued the message `outgoing`; empty when none.
    std::optional<std::string> RequestKeyOf(const std::string& scope, long long outgoing);

    // A gateway says it holds `modem`, every few seconds while it runs.
    bool Beat(const std::string& modem);
    bool Leave(const std::string& modem);
    // A gateway said so less than `seconds` ago.
    bool Serving(const std::string& modem, int seconds);
    // What the gateway of `modem` heard of it; the last error it met, and when.
    bool KeepGatewayStatus(const std::string& modem, const GatewayModemStatus& status);
    bool KeepGatewayError(const std::string& modem, const std::string& error);
    // Every gateway that said it held a modem on this store, by modem.
    std::optional<std::vector<GatewayRecord>> Gateways();
    // Sent and received through `modem` since `since` (UTC, ISO 8601), and queued for it now.
    std::optional<GatewayCounts> CountsOf(const std::string& modem, const std::string& since);

private:
    MessageStore(StoreLocation location, std::string connection);
    class Transaction;
    bool Fail(const std::string& what, const class QSqlQuery& query);
    bool Fail(const std::string& what, const class QSqlError& error);
    // Within the caller's transaction.
    bool AddEvent(const char* type, const class QJsonObject& data);
    bool AddOutgoingEvent(long long id);
    class QSqlDatabase Database() const;
    std::optional<std::vector<OutgoingRecord>> SelectOutgoing(const std::string& where,
                                                              long long id);

    StoreLocation location_;
    std::string connection_;
    std::string error_;
};
