#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sms/address.h"

class EarlierTelvara;

// The service centre that messages go through (TS 27.005 3.3.1, AT+CSCA). Without one the
// modem refuses every text-mode send (+CMS ERROR: 330).

// `+CSCA: "+15550000000",145`; an empty number when none is set.
std::optional<sms::Address> CutServiceCentre(std::string_view line);
// `AT+CSCA="+15550000000",145`, for an address that AddressOfText took.
std::string SetServiceCentreCommand(const sms::Address& centre);

// The dialogue on the driver: none, or false, when the modem refused or did not answer.
std::optional<sms::Address> QueryServiceCentre(EarlierTelvara& mm);
bool SetServiceCentre(EarlierTelvara& mm, const sms::Address& centre);
