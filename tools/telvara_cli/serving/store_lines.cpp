#include "store_lines.h"

#include "cli_json.h"
#include "escaped_field.h"
// (Qt after the driver's headers)
#include "record_json.h"

namespace {

std::string ReferenceField(const OutgoingRecord& message) {
    std::string field;
    for (const auto& reference : message.references)
        field += (field.empty() ? "" : ",") + (reference ? std::to_string(*reference) : "-");
    return field.empty() ? "--" : field;
}

const std::string& ModemOf(const OutgoingRecord& message) {
    return message.sentBy.empty() ? message.forModem : message.sentBy;
}

}  // namespace

void ShowOutgoing(const OutgoingRecord& message, CliOutput& output, bool tagged) {
    if (output.json) {
        QJsonObject object = OutgoingJson(message);
        if (tagged)
            object.insert("type", "outgoing");
        output.out << JsonLine(object) << std::flush;
        return;
    }
    const std::string& modem = ModemOf(message);
    output.out << (tagged ? "outgoing\t" : "") << message.id << '\t' << message.state << '\t' << EscapedField(message.to) << '\t'
               << ReferenceField(message) << '\t' << (modem.empty() ? "--" : EscapedField(modem))
               << '\t' << EscapedField(message.text) << '\t'
               << (message.error.empty() ? "--" : EscapedField(message.error)) << std::endl;
}

void ShowReceived(const StoredReceived& row, CliOutput& output) {
    const ReceivedRecord& message = row.message;
    if (output.json) {
        const QJsonObject object = ReceivedJson(row);
        output.out << JsonLine(object) << std::flush;
        return;
    }
    output.out << row.id << '\t' << EscapedField(message.from) << '\t'
               << (message.time.empty() ? "--" : EscapedField(message.time)) << '\t'
               << message.parts << '\t' << EscapedField(message.modem) << '\t'
               << EscapedField(message.text) << std::endl;
}
