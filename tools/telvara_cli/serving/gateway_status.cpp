/*
 * Asks the modem for its signal, registration and storage use at most once per kEvery, and writes
 * them to the store when they differ from the last status the store took. Prepared clears both the
 * time and that last status, so a modem that comes back is asked and written afresh.
 */
#include "gateway_status.h"

#include "telvara.h"

GatewayStatus::GatewayStatus(Telvara& mm, MessageStore& store, std::string modem,
                             std::function<std::optional<StorageUse>()> storage,
                             std::function<void()> storeFailed)
    : mm_(mm),
      store_(store),
      modem_(std::move(modem)),
      storage_(std::move(storage)),
      storeFailed_(std::move(storeFailed)) {}

namespace {

bool SameStatus(const GatewayModemStatus& a, const GatewayModemStatus& b) {
    return a.signal == b.signal && a.registration == b.registration &&
           a.storageUsed == b.storageUsed && a.storageTotal == b.storageTotal &&
           a.manufacturer == b.manufacturer && a.model == b.model;
}

}  // namespace

void GatewayStatus::Prepared() {
    // A query that fails empties its field, so a name heard before the modem was prepared again
    // does not linger.
    std::string manufacturer, model;
    heard_.manufacturer = mm_.GetManufacturerID(manufacturer) ? manufacturer : "";
    heard_.model = mm_.GetModelID(model) ? model : "";
    // what it hears is asked as soon as serve is ready to ask, and kept (the modem came back)
    asked_ = {};
    kept_.reset();
}

bool GatewayStatus::AskWhenDue() {
    if (Clock::now() - asked_ < kEvery)
        return false;
    Ask();
    return true;
}

void GatewayStatus::Ask() {
    // Taken before the queries, so failed ones also wait a full kEvery before they are made again.
    asked_ = Clock::now();
    std::int16_t strength = 0;
    heard_.signal = mm_.GetSignalQuality(strength) ? std::optional<int>(strength) : std::nullopt;
    std::string line;
    heard_.registration = mm_.SendATCommand("AT+CREG?", line, 1) ? RegistrationOf(line) : "";
    const auto storage = storage_();
    heard_.storageUsed = storage ? std::optional<int>(storage->used) : std::nullopt;
    heard_.storageTotal = storage ? std::optional<int>(storage->total) : std::nullopt;
    // An idle gateway writes nothing: what it hears is kept when it changed (or was not kept).
    if (kept_ && SameStatus(*kept_, heard_))
        return;
    // kept_ moves only when the store took the status; after a failure the next Ask still sees a
    // difference and writes again.
    if (store_.KeepGatewayStatus(modem_, heard_))
        kept_ = heard_;
    else
        storeFailed_();
}

std::string RegistrationOf(const std::string& line) {
    // +CREG: <n>,<stat>[,<lac>,<ci>]
    const auto colon = line.find(':');
    const auto comma = line.find(',', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || comma == std::string::npos)
        return {};
    // For "+CREG: 0,5" the character after the comma is '5', which gives kNames[5], "roaming". The
    // range test below keeps the index within the six names.
    std::size_t at = comma + 1;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size() || line[at] < '0' || line[at] > '5')
        return {};
    static const char* const kNames[] = {"not registered", "registered", "searching",
                                         "denied",         "unknown",    "roaming"};
    return kNames[line[at] - '0'];
}
