// telvara's commands on a modem that leaves answers out: a send it never answers, a storage
// query it never answers, a storage of more than 255.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "modem_sim_process.h"
#include "serve_runs.h"
#include "stored_on_modem.h"

namespace {

using namespace serve_test;
using stored_on_modem::StoredCase;

// The texts of lines ending "\tstored N", sorted.
std::vector<std::string> StoredTexts(const std::string& out) {
    std::vector<std::string> texts;
    for (const QByteArray& line : QByteArray::fromStdString(out).split('\n'))
        if (const auto at = line.lastIndexOf("\tstored "); at >= 0)
            texts.push_back(line.mid(at + 1).toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

QString Port(const ModemSim& sim) {
    return QString::fromStdString(sim.LinkPath());
}

// No final answer after the text: the message may have gone (it did), so telvara says so and
// exits 1, and does not send it again, retries or not.
TEST(SendUnanswered, SaysItMayHaveGoneAndDoesNotSendAgain) {
    for (const QStringList& retries : {QStringList{}, QStringList{"--retries", "2"}}) {
        SCOPED_TRACE(retries.join(' ').toStdString());
        ModemSimOptions gateway;
        gateway.extraArgs = {"--unanswered-text", "1"};
        ModemSimNetwork net("5551230001", "5551230002", 1, 2, gateway);
        ASSERT_TRUE(net.Started()) << net.Error();
        const Ran sent =
            Telvara(QStringList{"--port", Port(net.First()), "--timeout", "1", "send"} + retries +
                    QStringList{"5551230002", "maybe gone"});
        EXPECT_EQ(sent.status, 1) << sent.out << sent.err;
        EXPECT_NE(sent.err.find("may have gone out"), std::string::npos) << sent.err;
        EXPECT_EQ(sent.err.find("was not sent"), std::string::npos) << sent.err;
        EXPECT_EQ(sent.err.find("does not pass with time"), std::string::npos) << sent.err;
        const auto commands = net.First().ReceivedCommands();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const auto& c) { return c.starts_with("AT+CMGS="); }),
                  1);
        const Ran phone = Telvara({"--port", Port(net.Second()), "--timeout", "2", "list"});
        EXPECT_EQ(QByteArray::fromStdString(phone.out).count("\tmaybe gone\n"), 1) << phone.out;
    }
}

// list and watch's catch-up take every stored message, whatever AT+CPMS? says or does not say.
class TakesEveryEntry : public ::testing::TestWithParam<StoredCase> {
protected:
    void SetUp() override {
        ModemSimOptions options;
        options.profileText = GetParam().profile;
        options.messages = stored_on_modem::MessageFile(GetParam().stored);
        options.extraArgs = GetParam().faults;
        sim = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim->Started()) << sim->Error();
    }
    QStringList On(const QStringList& args) const {
        return QStringList{"--port", Port(*sim), "--timeout", "1"} + args;
    }
    std::unique_ptr<ModemSim> sim;
};

TEST_P(TakesEveryEntry, List) {
    const Ran listed = Telvara(On({"list", "--pdu"}));
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(StoredTexts(listed.out), stored_on_modem::Texts(GetParam().stored)) << listed.err;
}

TEST_P(TakesEveryEntry, WatchCatchUp) {
    Serve watch(On({"watch", "--catch-up"}));
    const auto stored = static_cast<std::size_t>(GetParam().stored);
    // The catch-up hands on what it listed, then looks for reports stored in SR.
    EXPECT_TRUE(sim->WaitForCommand("AT+CPMS=?", std::chrono::seconds(30)));
    const Ran ended = watch.Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(StoredTexts(ended.out).size(), stored) << ended.err;
    EXPECT_EQ(StoredTexts(ended.out), stored_on_modem::Texts(GetParam().stored)) << ended.err;
}

INSTANTIATE_TEST_SUITE_P(Table, TakesEveryEntry,
                         ::testing::ValuesIn(stored_on_modem::EveryEntryCases()),
                         stored_on_modem::CaseName);

}  // namespace
