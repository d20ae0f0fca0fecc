/*
 * Turns the hex digits of an SMS-SUBMIT into a destination, a reference and a body, or into a
 * reason for refusing it. DecodeSubmitPdu walks the octets once, front to back, through one
 * OctetReader, so the order of its reads is the order of the fields. The first octet and the data
 * coding, read on the way, settle how the later fields are measured: the size of the validity
 * period, whether a header precedes the text, and whether the length counts septets or octets.
 */
#include "submit_pdu_decoder.h"

#include "character_set.h"
#include "gsm_alphabet.h"

namespace {

constexpr int kTypeInternational = 0x91;

// Octets read front to back; every read checks that the octets are there.
class OctetReader {
public:
    // Keeps a view, not a copy: the octets must outlive the reader.
    explicit OctetReader(std::string_view octets) : octets_(octets) {}
    bool Has(std::size_t count) const { return pos_ + count <= octets_.size(); }
    // Indexes without a test of its own, so Has comes first. The cast keeps octets from 0x80 up
    // positive where char is signed.
    int Next() { return static_cast<unsigned char>(octets_[pos_++]); }
    std::string_view Take(std::size_t count) {
        const auto part = octets_.substr(pos_, count);
        pos_ += count;
        return part;
    }
    std::size_t Left() const { return octets_.size() - pos_; }

private:
    std::string_view octets_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<Alphabet> AlphabetOf(int dcs) {
    if ((dcs & 0x80) == 0) {  // general data coding (00xx and 01xx groups)
        if (dcs & 0x20)
            return std::nullopt;  // compressed
        // Bits 2 and 3 choose: 0x04 gives data, 0x08 gives UCS2, and both 0x00 and 0x0C end as the
        // 7-bit alphabet.
        switch ((dcs >> 2) & 3) {
            case 1:
                return Alphabet::Data8;
            case 2:
                return Alphabet::Ucs2;
            default:
                return Alphabet::Gsm7;
        }
    }
    if ((dcs & 0xF0) == 0xF0)
        return (dcs & 0x04) ? Alphabet::Data8 : Alphabet::Gsm7;
    if ((dcs & 0xF0) == 0xE0)
        return Alphabet::Ucs2;
    if ((dcs & 0xF0) == 0xC0 || (dcs & 0xF0) == 0xD0)
        return Alphabet::Gsm7;
    // Reached by 0x80 to 0xBF.
    return std::nullopt;
}

namespace {

// TS 23.040 9.1.2.5: address digits in semi-octets, F as filler.
std::string AddressDigits(std::string_view octets, int digits) {
    static constexpr char kSemiOctets[] = "0123456789*#abc";
    std::string number;
    for (int i = 0; i < digits; ++i) {
        const int octet = static_cast<unsigned char>(octets[i / 2]);
        // The low half comes first: 0x21 0xF3 with 3 digits gives "123", and the filler F is not
        // looked at.
        const int nibble = i % 2 == 0 ? octet & 0x0F : octet >> 4;
        if (nibble < 15)
            number += kSemiOctets[nibble];
    }
    return number;
}

// TS 23.040 9.2.3.3: no field, one octet (relative), or seven (enhanced or absolute).
std::size_t ValidityPeriodLength(int firstOctet) {
    // Bits 3 and 4 of the first octet: 0x11 gives 2, a relative period of one octet.
    switch ((firstOctet >> 3) & 3) {
        case 2:
            return 1;
        case 0:
            return 0;
        default:
            return 7;
    }
}

std::string Ucs2Text(std::string_view octets) {
    return DecodeText(CharacterSet::Ucs2, HexOfBytes(octets)).value_or("");
}

// The user data (TS 23.040 9.2.3.24), a user data header skipped.
std::optional<std::string> UserData(OctetReader& reader, Alphabet alphabet, int length,
                                    bool hasHeader) {
    // The 7-bit length counts septets, rounded up to octets: 10 septets are 70 bits, thus 9
    // octets.
    const std::size_t octets =
        alphabet == Alphabet::Gsm7 ? (static_cast<std::size_t>(length) * 7 + 7) / 8 : length;
    if (reader.Left() != octets)
        return std::nullopt;
    std::string_view data = reader.Take(octets);
    std::size_t headerOctets = 0;
    if (hasHeader) {
        // The header's first octet counts those after it, hence one more for itself.
        headerOctets = data.empty() ? 0 : static_cast<unsigned char>(data[0]) + 1u;
        if (headerOctets > data.size())
            return std::nullopt;
    }
    if (alphabet != Alphabet::Gsm7) {
        data.remove_prefix(headerOctets);
        return alphabet == Alphabet::Ucs2 ? Ucs2Text(data) : std::string(data);
    }
    // Text resumes on a septet boundary: a header of 6 octets (48 bits) takes 7 septets, so it
    // starts at bit 49.
    const std::size_t headerSeptets = (headerOctets * 8 + 6) / 7;
    // Without this test the unsigned subtraction below would wrap.
    if (headerSeptets > static_cast<std::size_t>(length))
        return std::nullopt;
    return Utf8OfGsmSeptets(
        UnpackSeptets(data, length - headerSeptets, static_cast<int>(headerSeptets * 7)));
}

SubmitDecoding Refused(const std::string& why) {
    return {std::nullopt, why};
}

}  // namespace

SubmitDecoding DecodeSubmitPdu(std::string_view hex, int declaredLength) {
    const auto octets = BytesOfHex(hex);
    if (!octets || octets->empty())
        return Refused("not hex digits in whole octets");
    OctetReader reader(*octets);
    const int smscLength = reader.Next();
    if (!reader.Has(smscLength))
        return Refused("SMSC address runs past the end");
    reader.Take(smscLength);
    if (static_cast<int>(reader.Left()) != declaredLength)
        return Refused("length " + std::to_string(declaredLength) + " given, " +
                       std::to_string(reader.Left()) + " octets sent");
    if (!reader.Has(3))
        return Refused("too short");
    const int firstOctet = reader.Next();
    if ((firstOctet & 3) != 1)
        return Refused("not an SMS-SUBMIT");
    SubmitMessage message;
    message.serviceCentreGiven = smscLength > 0;
    message.messageReference = reader.Next();
    const int digits = reader.Next();
    // Type, address, protocol identifier and data coding together: 11 digits need 1 + 6 + 2 = 9
    // octets.
    if (!reader.Has(1 + (digits + 1) / 2 + 2))
        return Refused("address runs past the end");
    const int type = reader.Next();
    message.destination = (type == kTypeInternational ? "+" : "") +
                          AddressDigits(reader.Take((digits + 1) / 2), digits);
    reader.Next();  // TP-PID
    const auto alphabet = AlphabetOf(reader.Next());
    if (!alphabet)
        return Refused("unsupported data coding");
    const std::size_t validity = ValidityPeriodLength(firstOctet);
    // The one more is the user data length, read after the validity period.
    if (!reader.Has(validity + 1))
        return Refused("too short");
    reader.Take(validity);
    const int length = reader.Next();
    auto body = UserData(reader, *alphabet, length, (firstOctet & 0x40) != 0);
    if (!body)
        return Refused("user data length does not match");
    message.data = *alphabet == Alphabet::Data8;
    message.body = std::move(*body);
    return {message, {}};
}
