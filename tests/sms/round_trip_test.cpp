// Encoding then decoding gives the text back, for random texts from a fixed seed: a failure
// names the seed and the text, so it can be replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sms/coding.h"
#include "sms/utf8.h"

namespace {

// Characters from every corner the coding has: plain, extension table, Greek capitals of the
// default table, characters without a GSM form, and beyond the Basic Multilingual Plane.
const std::u32string kPool =
    U"aZ09 @£$¥èÇ\n\r_ΔΩ€[]{}\\^~|\fçàЖшλ中文🙂😀𝄞\U0010FFFD";

std::string RandomText(std::mt19937& random, bool gsmOnly) {
    const std::size_t gsmEnd = kPool.find(U'ç');
    std::uniform_int_distribution<std::size_t> length(0, 700);
    std::uniform_int_distribution<std::size_t> pick(0, (gsmOnly ? gsmEnd : kPool.size()) - 1);
    std::u32string text(length(random), U' ');
    for (auto& c : text) c = kPool[pick(random)];
    return sms::Utf8OfCodePoints(text);
}

class RoundTrip : public ::testing::TestWithParam<unsigned> {};

TEST_P(RoundTrip, SubmitPartsReadBackInOrder) {
    std::mt19937 random(GetParam());
    for (const bool gsmOnly : {true, false}) {
        const std::string text = RandomText(random, gsmOnly);
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", text \"" + text + "\"");
        const auto parts = sms::EncodeSubmitText("+4712345678", text, {42, false});
        ASSERT_TRUE(parts) << parts.error;
        std::string read;
        for (const auto& pdu : parts->pdus) {
            EXPECT_EQ(sms::TpduLength(pdu.hex).value, pdu.length);
            const auto m = sms::DecodeSubmit(pdu.hex);
            ASSERT_TRUE(m) << m.error;
            read += m->userData.text;
        }
        EXPECT_EQ(read, text);
    }
}

TEST_P(RoundTrip, DeliverPartsShuffledJoinToTheText) {
    std::mt19937 random(GetParam());
    const sms::Address sender{"+4712345678", 0x91};
    const sms::Timestamp time{2024, 3, 9, 12, 36, 21, 4, true};
    for (const bool gsmOnly : {true, false}) {
        const std::string text = RandomText(random, gsmOnly);
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", text \"" + text + "\"");
        const auto pdus = sms::EncodeDeliverText(sender, time, text, 200);
        ASSERT_TRUE(pdus) << pdus.error;
        std::vector<sms::StoredDeliver> stored;
        for (std::size_t i = 0; i < pdus->size(); ++i) {
            auto m = sms::DecodeDeliver((*pdus)[i].hex);
            ASSERT_TRUE(m) << m.error;
            stored.push_back({static_cast<int>(i + 1), std::move(*m)});
        }
        std::shuffle(stored.begin(), stored.end(), random);
        const auto joined = sms::JoinMessages(stored);
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_EQ(joined[0].text, text);
        EXPECT_TRUE(joined[0].Complete());
        EXPECT_EQ(joined[0].indexes.size(), pdus->size());
        EXPECT_TRUE(std::is_sorted(joined[0].indexes.begin(), joined[0].indexes.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundTrip, ::testing::Range(1u, 9u));

}  // namespace
