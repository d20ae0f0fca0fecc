// The end of one send and the claim of the next in one transaction, on SQLite and PostgreSQL.
#include "store_fixture.h"

namespace {

class FinishAndClaim : public StoreFixture {};

TEST_P(FinishAndClaim, TheEndIsKeptAndTheNextTaken) {
    ASSERT_TRUE(store->Queue("5551230002", "one", "", false));
    ASSERT_TRUE(store->Queue("5551230002", "two", "", false));
    const auto first = store->Claim("A");
    ASSERT_TRUE(first) << store->Error();
    bool kept = false;
    const auto second = store->FinishAndClaim({first->id, kSent, "", {17}}, "A", "", kept);
    EXPECT_TRUE(kept) << store->Error();
    ASSERT_TRUE(second) << store->Error();
    EXPECT_EQ(second->text, "two");
    EXPECT_EQ(second->state, kSending);
    const auto ended = store->Outgoing(first->id);
    EXPECT_EQ(ended->state, kSent);
    EXPECT_EQ(ended->references, (std::vector<std::optional<int>>{17}));
    EXPECT_FALSE(ended->finishedAt.empty());
    EXPECT_EQ(store->Outgoing(second->id)->state, kSending);
    // With nothing left, the end is kept all the same.
    EXPECT_FALSE(store->FinishAndClaim({second->id, kFailed, "refused", {}}, "A", "", kept));
    EXPECT_TRUE(kept) << store->Error();
    EXPECT_EQ(store->Outgoing(second->id)->state, kFailed);
    EXPECT_EQ(store->Outgoing(second->id)->error, "refused");
}

INSTANTIATE_TEST_SUITE_P(SqliteAndPostgres, FinishAndClaim, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
