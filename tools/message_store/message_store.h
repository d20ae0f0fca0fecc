#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "face_records.h"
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
    std::optional<int> reference = std::nullopt;  // of a long message's parts
    // What the modem is (IMEI/IMSI), when known: the message's key names it by that, not by
    // the path it was reached by.
    std::string identity = {};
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
    // A long message queued again after a later part was refused: the reference of its parts.
    // Its next try sends the parts after `references`, and only through `sentBy`'s modem (the
    // recipient joins parts of one sender).
    std::optional<int> concatenation;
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
    std::string process;  // its stamp on its host (gateway_process.h); empty: not known
    std::string startedAt;
    std::string seenAt;
    bool holding = false;  // it said it holds the modem, and has not said it ended
    std::string imei;      // of the modem it holds, when it told
    std::string imsi;
    GatewayModemStatus status;
    std::string statusAt;  // when `status` was heard
    std::string lastError;
    std::string lastErrorAt;
};

// Whether the serve of `gateway` still runs, held modem or not: on this host by its process,
// which needs no beat; elsewhere by a beat less than `seconds` old.
bool GatewayRuns(const GatewayRecord& gateway, int seconds);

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

// Whether opening a store may make one: the gateway and send --queue make it; the commands that
// only read it say that there is none.
enum class StoreOpening { CreateIfMissing, ExistingOnly };

class MessageStore {
public:
    // Opens (and creates or upgrades) the store; none, with the reason, when it cannot.
    static std::unique_ptr<MessageStore> Open(
        const StoreLocation& location, std::string& error,
        StoreOpening opening = StoreOpening::CreateIfMissing);
    ~MessageStore();
    MessageStore(const MessageStore&) = delete;
    MessageStore& operator=(const MessageStore&) = delete;

    // Why the last call failed.
    const std::string& Error() const { return error_; }
    const StoreLocation& Location() const { return location_; }
    // This opening made the store (its file, or its tables in the database).
    bool Created() const { return created_; }

    // A gateway that listens hears each message queued (Queue, QueueOnce, Retry) from the
    // event loop, from any process: on SQLite a write to WakeFile(), a private file beside the
    // store; on PostgreSQL a notification, on a connection of its own. False when the store
    // cannot tell it; the gateway then looks into the store as often as it must.
    bool ListenForQueued(std::function<void()> heard);
    // Whether it hears them now. A PostgreSQL connection that listened and was lost (its
    // server restarted) is opened again at most every kListenAgain, and once it is back
    // `heard` is called for what was queued meanwhile.
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kListenAgain{2};
    bool Listening(Clock::time_point now = Clock::now());
    std::string WakeFile() const;  // empty on PostgreSQL
    int SchemaVersion() const;
    // Whether the connection still answers: a PostgreSQL server restarted cuts it.
    bool Connected();
    // The connection closed and opened again; false, with the reason, while that fails.
    bool Reopen();
    // The SQLite file at the store's path is still the one open: not removed or replaced (a
    // clean-up job), which would leave what is kept in a file that no one sees.
    bool StillAtItsPath();

    // The calls from BeginBatch to EndBatch make one transaction, committed by EndBatch: one
    // commit, one flush to disk, for many messages. False from EndBatch: none of it was kept.
    bool BeginBatch();
    bool EndBatch();
    bool InBatch() const { return batch_; }

    // Received, once: a message already kept (the same modem, sender, time, parts, indexes and
    // text: one kept but not yet deleted from the modem before a crash) is a Repeat; `id` and
    // `handed` say which row and whether its program ran.
    Keeping KeepReceived(const ReceivedRecord& message, long long& id, bool& handed);
    bool MarkHanded(long long id);
    // The whole messages kept from `modem` by `from` in `parts` parts under `reference`, the
    // latest first: what a part left on the modem (a crash between the deletes) belonged to.
    std::optional<std::vector<StoredReceived>> KeptWithReference(const std::string& modem,
                                                                 const std::string& from,
                                                                 int parts, int reference);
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
    // With `identity`, what was queued for any path that names that modem goes too.
    std::optional<OutgoingRecord> Claim(const std::string& modem, const std::string& identity = {});
    // The gateway of `modem` (its path) reached the modem `identity` (its IMEI and IMSI): said
    // in its row, and the path named as that modem's, for the queues of that path.
    bool Identify(const std::string& modem, const std::string& identity, const std::string& imei,
                  const std::string& imsi);
    // The end of one send kept and the next message claimed in one transaction, one commit
    // for both: `kept` tells whether the end was kept (and the claim, if any, taken).
    struct FinishedSend {
        long long id = 0;
        std::string state;
        std::string error;
        std::vector<std::optional<int>> references;
    };
    std::optional<OutgoingRecord> FinishAndClaim(const FinishedSend& finished,
                                                 const std::string& modem,
                                                 const std::string& identity, bool& kept);
    bool SetReferences(long long id, const std::vector<std::optional<int>>& references);
    // A message claimed and then not sent (its gateway stops first): queued again as it was.
    bool Unclaim(long long id);
    // `sent`, `failed` with the error, or back to `queued` to be tried again later; with the
    // references of its parts in the same transaction, when given.
    bool Finish(long long id, const std::string& state, const std::string& error = {},
                const std::vector<std::optional<int>>* references = nullptr);
    // Back to `queued` after a temporary refusal, not to be taken before `delay` has passed,
    // with the refusal kept as its error; the time of its next try (UTC, ISO 8601).
    std::optional<std::string> Postpone(long long id, const std::string& error,
                                        std::chrono::milliseconds delay);
    // The same for a long message some of whose parts went: their references and the
    // concatenation reference kept with it, in the same statement.
    std::optional<std::string> PostponeRest(long long id, const std::string& error,
                                            std::chrono::milliseconds delay,
                                            const std::vector<std::optional<int>>& references,
                                            int concatenation);
    // Every message that `modem` left `sending` becomes `unknown`; their ids.
    std::optional<std::vector<long long>> MarkInterrupted(const std::string& modem);
    // Every message left `sending` by a gateway not seen for `seconds` (its process died, its
    // machine went away) becomes `unknown`; their ids and gateways.
    std::optional<std::vector<std::pair<long long, std::string>>> MarkAbandoned(int seconds);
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

    // Pages by id, oldest first: at most `limit` after the id `after`; `state` empty: any.
    std::optional<std::vector<OutgoingRecord>> OutboxPage(const std::string& state,
                                                          long long after, int limit);
    std::optional<std::vector<StoredReceived>> ReceivedAfter(long long after, int limit);
    std::optional<std::vector<StoredReport>> ReportsAfter(long long after, int limit);
    std::optional<std::vector<StoredReport>> ReportsOf(long long outgoing);
    // The reports of the messages to send from `first` to `last` by id, in one read: ordered
    // by the message they are about, then as they came.
    std::optional<std::vector<StoredReport>> ReportsOfRange(long long first, long long last);
    // A message still `queued` taken back: `cancelled`. False when a gateway took it already,
    // or there is none (Error() then says which).
    bool Cancel(long long id);
    std::optional<StoreCounts> Counts();

    // The keys of the HTTP API, by their hashes. AddKey fails for a name that is taken.
    bool AddKey(const std::string& name, const std::string& hash);
    bool RemoveKey(const std::string& name);
    std::optional<std::vector<KeyRecord>> Keys();

    // Webhooks: made with the events from now on (or from after the event `after`, when given);
    // removed with their deliveries. With `message`, a report URL of that message for the codes
    // of `reportMask`.
    std::optional<long long> AddWebhook(const std::string& url, const std::string& events,
                                        const std::string& secret, long long message = 0,
                                        int reportMask = 0,
                                        std::optional<long long> after = std::nullopt);
    // The newest event's id, 0 for none.
    std::optional<long long> LastEventId();
    bool RemoveWebhook(long long id);
    std::optional<std::vector<WebhookRecord>> Webhooks();
    // A delivery for each webhook of each event it takes that came since it last looked;
    // how many were made.
    std::optional<int> FanOut(int limit);
    // Up to `limit` deliveries due now, claimed by `claimer` for `leaseSeconds`: another
    // process passes over them, and takes them again only once the lease ran out.
    std::optional<std::vector<DeliveryJob>> ClaimDeliveries(const std::string& claimer,
                                                            int leaseSeconds, int limit);
    // Delivered or failed, or pending again at `nextTryAt`.
    bool FinishDelivery(long long id, const std::string& state, const std::string& nextTryAt,
                        std::optional<int> status, const std::string& error);
    // What `claimer` held is due at once (a process that died holding it).
    bool ReleaseClaims(const std::string& claimer);
    // The claimers of deliveries, pending and claimed, whose name begins with `prefix`.
    std::optional<std::vector<std::string>> Claimers(const std::string& prefix);
    std::optional<std::vector<DeliveryRecord>> Deliveries(long long webhook, int limit);

    // The concatenation reference of the next long message through `modem`: one more than its
    // last (0 after 255), kept from run to run; a modem's first at random.
    std::optional<int> NextConcatenationReference(const std::string& modem);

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

    // A gateway says it holds `modem`, every few seconds while it runs, and that it left it.
    // On SQLite, whose gateways are all on the host of its file, its process tells that it
    // runs: the row is written as it begins to hold the modem (or leaves it), and not again
    // while it says so.
    bool Beat(const std::string& modem);
    bool Leave(const std::string& modem);
    // A gateway holds `modem` and runs (GatewayRuns).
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
    bool OpenConnection();
    // The device and inode of the file at the SQLite path; none when there is none.
    std::optional<std::pair<unsigned long long, unsigned long long>> FileAtPath() const;
    bool SaidByThisProcess(const std::string& modem, bool holding);
    std::string ListenerName() const;
    bool OpenListener();
    void StopListening();
    class Transaction;
    bool Fail(const std::string& what, const class QSqlQuery& query);
    bool Fail(const std::string& what, const class QSqlError& error);
    // Within the caller's transaction.
    bool AddEvent(const char* type, const class QJsonObject& data);
    bool AddOutgoingEvent(long long id);
    std::optional<long long> InsertQueued(const std::string& to, const std::string& text,
                                          const std::string& forModem, bool report, int parts);
    class QSqlDatabase Database() const;
    // Tells the gateways that listen that a message was queued.
    void WakeGateways();
    // Within the caller's transaction.
    std::optional<OutgoingRecord> ClaimWithin(const std::string& modem,
                                              const std::string& identity);
    bool FinishWithin(long long id, const std::string& state, const std::string& error,
                      const std::vector<std::optional<int>>* references);
    // Postpone, with the parts that went of a long message when `references` is given.
    std::optional<std::string> PostponeWith(long long id, const std::string& error,
                                            std::chrono::milliseconds delay,
                                            const std::vector<std::optional<int>>* references,
                                            int concatenation);
    // The messages `sending` that `which` (SQL on outgoing, with `values` bound) selects become
    // `unknown` with `why`.
    std::optional<std::vector<std::pair<long long, std::string>>> MarkUnknown(
        const std::string& which, const std::vector<std::string>& values, const std::string& why);
    std::optional<std::vector<OutgoingRecord>> SelectOutgoing(const std::string& where,
                                                              long long id);

    StoreLocation location_;
    std::string connection_;
    std::string error_;
    bool created_ = false;
    bool batch_ = false;  // BeginBatch's transaction is open
    std::optional<std::pair<unsigned long long, unsigned long long>> file_;
    std::unique_ptr<class QFileSystemWatcher> wake_;  // the gateway's watch of WakeFile()
    std::function<void()> heard_;                     // ... or of notifications
    Clock::time_point nextListen_;
};
