#include "modem_identity.h"

#include <algorithm>

#include "telvara.h"

namespace {

// An identity is digits (TS 23.003: 15 for an IMEI or an IMSI); anything else the modem said
// is no name for it.
std::string Digits(const std::string& said) {
    const bool digits = !said.empty() && said.size() <= 17 &&
                        std::all_of(said.begin(), said.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? said : std::string();
}

}  // namespace

std::string ModemIdentity::Name() const {
    if (imei.empty() && imsi.empty())
        return {};
    return imei + "/" + imsi;
}

ModemIdentity AskIdentity(Telvara& mm) {
    ModemIdentity identity;
    std::string said;
    if (mm.GetSerialNumber(said))
        identity.imei = Digits(said);
    said.clear();
    if (mm.GetSubscriberIdentity(said))
        identity.imsi = Digits(said);
    return identity;
}
