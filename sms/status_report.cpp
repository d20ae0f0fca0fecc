/*
 * Turns a status report into a PDU and back, and puts its status octet into words. Encoder and
 * decoder keep to the same order of fields: service centre, first octet, reference, recipient, two
 * timestamps, status. The decoder returns at the first field that fails, so a report comes back
 * whole or not at all. MeaningOfStatus takes the state from the upper bits of the status and the
 * reason from a table, and StatusReport works out both from the stored number whenever it is
 * asked.
 */
#include "sms/status_report.h"

#include <array>

namespace sms {
namespace {

constexpr int kNoMoreMessages = 0x04;
constexpr int kQualifierCommand = 0x20;

struct StatusRow {
    int status;
    std::string_view reason;
};

// TS 23.040 9.2.3.15. Values 0x60 to 0x65 repeat 0x20 to 0x25 for a centre that gave up.
constexpr std::array kStatusRows{
    StatusRow{0x00, "received by the recipient"},
    StatusRow{0x01, "forwarded to the recipient, delivery not confirmed"},
    StatusRow{0x02, "replaced by the service centre"},
    StatusRow{0x20, "congestion"},
    StatusRow{0x21, "the recipient is busy"},
    StatusRow{0x22, "no response from the recipient"},
    StatusRow{0x23, "service rejected"},
    StatusRow{0x24, "quality of service not available"},
    StatusRow{0x25, "error in the recipient's phone"},
    StatusRow{0x40, "remote procedure error"},
    StatusRow{0x41, "incompatible destination"},
    StatusRow{0x42, "connection rejected by the recipient"},
    StatusRow{0x43, "not obtainable"},
    StatusRow{0x44, "quality of service not available"},
    StatusRow{0x45, "no interworking available"},
    StatusRow{0x46, "validity period expired"},
    StatusRow{0x47, "deleted by the sender"},
    StatusRow{0x48, "deleted by the service centre's administration"},
    StatusRow{0x49, "the message does not exist in the service centre"},
};

std::string_view ReasonOf(int status) {
    // Brings 0x60 to 0x7F down to 0x20 to 0x3F, so that 0x62 finds the row of 0x22, "no response
    // from the recipient". The state does not come from this lowered value: for 0x62 it stays
    // Failed, not Pending.
    const int listed = (status & 0xE0) == 0x60 ? status - 0x40 : status;
    for (const auto& row : kStatusRows)
        if (row.status == listed)
            return row.reason;
    // Values without a row are told apart by their low five bits: 0x30 and 0x70 leave 0x10 and are
    // the service centre's own, while 0x26 leaves 0x06 and is reserved.
    return (status & 0x1F) >= 0x10 ? "a reason of the service centre's own"
                                   : "a reserved status value";
}

Result<StatusReport> Refused(std::string why) {
    return Result<StatusReport>::Failure("SMS-STATUS-REPORT: " + std::move(why));
}

}  // namespace

StatusMeaning MeaningOfStatus(int status) {
    if (status >= 0x80)  // 1xxxxxxx is reserved: no group says the message was delivered
        return {DeliveryState::Failed, "a reserved status value"};
    // With bit 7 ruled out above, the group is 0 to 3: 0x22 gives 1, Pending; 0x46 gives 2 and
    // 0x62 gives 3, both Failed.
    const int group = status >> 5;
    const DeliveryState state = group == 0   ? DeliveryState::Delivered
                                : group == 1 ? DeliveryState::Pending
                                             : DeliveryState::Failed;
    return {state, ReasonOf(status)};
}

Result<EncodedPdu> EncodeStatusReport(const StatusReport& report) {
    const auto address = AddressFieldOf(report.recipient);
    const auto centre = ServiceCentreFieldOf(report.serviceCentre);
    if (!address || !centre)
        return Result<EncodedPdu>::Failure(address ? centre.error : address.error);
    std::string tpdu;
    tpdu += static_cast<char>(static_cast<int>(MessageType::StatusReport) | kNoMoreMessages |
                              (report.reportsCommand ? kQualifierCommand : 0));
    // One octet is written, so only the low eight bits of the reference are kept; the same goes
    // for the status below.
    tpdu += static_cast<char>(report.messageReference);
    tpdu += *address;
    tpdu += TimestampOctetsOf(report.serviceCentreTime);
    tpdu += TimestampOctetsOf(report.dischargeTime);
    tpdu += static_cast<char>(report.status);
    return Success(EncodedPduOf(*centre, tpdu));
}

Result<StatusReport> DecodeStatusReport(std::string_view hex) {
    auto octets = OctetsOfPduHex(hex);
    if (!octets)
        return Refused(octets.error);
    StatusReport report;
    std::size_t used = 0;
    auto centre = ReadServiceCentreField(*octets, used);
    if (!centre)
        return Refused(centre.error);
    report.serviceCentre = *centre;
    OctetReader reader(std::string_view(*octets).substr(used));
    if (!reader.Has(2))
        return Refused("the PDU ends before the recipient");
    const int first = reader.Next();
    if (MessageTypeOf(first) != MessageType::StatusReport)
        return Refused("the PDU is not an SMS-STATUS-REPORT");
    report.reportsCommand = first & kQualifierCommand;
    report.messageReference = reader.Next();
    // `used` held the length of the service centre field until here; now it takes that of the
    // recipient, counted from where the reader stands. The reader itself moves only with the Skip
    // below.
    auto recipient = ReadAddressField(reader.Rest(), used);
    if (!recipient)
        return Refused(recipient.error);
    report.recipient = *recipient;
    reader.Skip(used);
    // One check covers both timestamps and the status octet, so the three reads after it need none
    // of their own.
    if (!reader.Has(2 * kTimestampOctets + 1))
        return Refused("the PDU ends before its status");
    report.serviceCentreTime = ReadTimestamp(reader.Take(kTimestampOctets));
    report.dischargeTime = ReadTimestamp(reader.Take(kTimestampOctets));
    report.status = reader.Next();
    return Success(std::move(report));
}

}  // namespace sms
