#include "cli_smsc.h"

#include "service_centre.h"
#include "telvara.h"

namespace {
// Numbers go as digits and "+" in the GSM alphabet, whatever set an earlier program chose.
constexpr const char* kNumberCharacterSet = "GSM";
}  // namespace

int ServiceCentre(Telvara& mm, const CliRequest& request, CliOutput& output) {
    mm.SetCharacterSet(kNumberCharacterSet);
    if (request.set) {
        // Checked before the port opened.
        const auto centre = sms::AddressOfText(request.args.front());
        if (!SetServiceCentre(mm, *centre))
            return output.Failed("setting the service centre to " + centre->text + " failed");
    }
    const auto centre = QueryServiceCentre(mm);
    if (!centre)
        return output.Failed("the service centre query failed");
    output.Item("smsc", centre->text.empty() ? "--" : centre->text);
    if (centre->text.empty())
        output.Warning(
            "no service centre is set, so no message can be sent: "
            "telvara smsc --set NUMBER");
    return kExitDone;
}
