#pragma once

// Stored PDUs for the tests of what telvara makes of messages read in PDU mode: texts from
// Anna at noon, and status reports of sent messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sms/coding.h"

namespace stored_pdu_samples {

inline const sms::Address kAnna{"+4712345678", sms::kInternationalType};
inline constexpr sms::Timestamp kNoon{2024, 3, 9, 12, 0, 0, 4, true};
inline constexpr const char* kNoonText = "24/03/09,12:00:00+04";

// The samples that could not be made. The samples are made before any test runs: a slip in
// the coding fails the run here, naming each, instead of crashing the binary.
inline std::vector<std::string>& Unmade() {
    static std::vector<std::string> unmade;
    return unmade;
}

class SamplesMade : public ::testing::Environment {
public:
    void SetUp() override {
        for (const auto& sample : Unmade())
            ADD_FAILURE() << "a PDU sample was not made: " << sample;
    }
};
inline ::testing::Environment* const kSamplesMade =
    ::testing::AddGlobalTestEnvironment(new SamplesMade);

// The PDUs of a sample; each one asked for that is not there reads as a PDU that names it.
class Samples {
public:
    Samples(std::vector<std::string> hex, std::string name)
        : hex_(std::move(hex)), name_(std::move(name)) {}
    std::string operator[](std::size_t k) const {
        return k < hex_.size() ? hex_[k]
                               : "not made: part " + std::to_string(k + 1) + " of " + name_;
    }
    std::size_t size() const { return hex_.size(); }
    auto begin() const { return hex_.begin(); }
    auto end() const { return hex_.end(); }
    operator std::vector<std::string>() const { return hex_; }

private:
    std::vector<std::string> hex_;
    std::string name_;
};

// The PDUs of a text; a long one in parts with the given reference.
inline Samples Pdus(const std::string& text, int reference = 42,
                    const sms::Address& sender = kAnna) {
    const std::string name = "the text \"" + text.substr(0, 40) + "\" from " + sender.text;
    const auto encoded = sms::EncodeDeliverText(sender, kNoon, text, reference);
    if (!encoded) {
        Unmade().push_back(name + ": " + encoded.error);
        return {{}, name};
    }
    std::vector<std::string> hex;
    for (const auto& pdu : *encoded) hex.push_back(pdu.hex);
    return {hex, name};
}

// The status report of the message with this reference, sent to +4787654321.
inline std::string Report(int reference, int status) {
    sms::StatusReport report;
    report.messageReference = reference;
    report.recipient = {"+4787654321", sms::kInternationalType};
    report.serviceCentreTime = kNoon;
    report.dischargeTime = kNoon;
    report.status = status;
    const std::string name = "the report on " + std::to_string(reference);
    const auto encoded = sms::EncodeStatusReport(report);
    if (!encoded) {
        Unmade().push_back(name + ": " + encoded.error);
        return "not made: " + name;
    }
    return encoded->hex;
}

}  // namespace stored_pdu_samples
