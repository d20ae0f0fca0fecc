// The driver's device commands against the simulator, through a real pty.
#include "simulated_modem.h"

namespace {

class DeviceCommands : public SimulatedModemTest {};

TEST_F(DeviceCommands, IdentityQueriesReturnTheTrimmedLines) {
    Start();
    std::string manufacturer, model, revision, serial;
    EXPECT_TRUE(mm->GetManufacturerID(manufacturer));
    EXPECT_TRUE(mm->GetModelID(model));
    EXPECT_TRUE(mm->GetRevisionID(revision));
    EXPECT_TRUE(mm->GetSerialNumber(serial));
    EXPECT_EQ(manufacturer, "Telvara Wireless");
    EXPECT_EQ(model, "TW-100");
    EXPECT_EQ(revision, "1.0.3");
    EXPECT_EQ(serial, "356938035643809");
}

TEST_F(DeviceCommands, SignalQualityIsTheRssi) {
    Start();
    std::int16_t strength = -1;
    EXPECT_TRUE(mm->GetSignalQuality(strength));
    EXPECT_EQ(strength, 21);
}

TEST_F(DeviceCommands, SubscriberNumberIsTheStoredOne) {
    ModemSimOptions options;
    options.number = "5551230001";
    Start(options);
    std::string subscriber;
    EXPECT_TRUE(mm->GetSubscriberNumber(subscriber));
    EXPECT_EQ(subscriber, "5551230001");
}

// No number stored: the modem answers OK alone, which ends the query at once with false.
TEST_F(DeviceCommands, NoSubscriberNumberFailsAtOnceAndTheNextCommandWorks) {
    Start();
    std::string subscriber = "unchanged";
    const auto before = EventPump::Clock::now();
    EXPECT_FALSE(mm->GetSubscriberNumber(subscriber));
    EXPECT_LT(EventPump::Clock::now() - before, mm->Deadlines().command);
    EXPECT_EQ(subscriber, "unchanged");
    std::string model;
    EXPECT_TRUE(mm->GetModelID(model));
}

TEST_F(DeviceCommands, ClockSetIsReadBack) {
    Start();
    ASSERT_TRUE(mm->SetClock("07/04/30,12:34:56-20"));
    std::string clock;
    ASSERT_TRUE(mm->GetClock(clock));
    // The clock runs on: the date and the minute stand, the seconds may have moved.
    EXPECT_EQ(clock.substr(0, 15), "07/04/30,12:34:");
    EXPECT_EQ(clock.substr(17), "-20");
}

// The SMS client sets the clock without a zone.
TEST_F(DeviceCommands, ClockWithoutZoneIsTakenAMalformedOneRefused) {
    Start();
    EXPECT_TRUE(mm->SetClock("07/04/30,12:34:56"));
    EXPECT_FALSE(mm->SetClock("not a time"));
    std::string clock;
    EXPECT_TRUE(mm->GetClock(clock));
}

TEST_F(DeviceCommands, CharacterSetsKnownAndUnknown) {
    Start();
    for (const char* set : {"GSM", "IRA", "PCCP437", "HEX", "UCS2"})
        EXPECT_TRUE(mm->SetCharacterSet(set)) << set;
    EXPECT_FALSE(mm->SetCharacterSet("EBCDIC"));
    std::string response;
    EXPECT_TRUE(mm->SendATCommand("AT+CSCS?", response, 1));
    EXPECT_EQ(response, "+CSCS: \"UCS2\"\r\n");
}

TEST_F(DeviceCommands, UnknownCommandIsRefused) {
    Start();
    std::string response;
    EXPECT_FALSE(mm->SendATCommand("AT+NONSENSE", response, 0));
    EXPECT_TRUE(mm->SendATCommand("AT", response, 0));
}

TEST_F(DeviceCommands, NewMessageIndicationIsSet) {
    Start();
    EXPECT_TRUE(mm->SetNewMessageIndication(1));
    std::string response;
    EXPECT_TRUE(mm->SendATCommand("AT+CNMI?", response, 1));
    EXPECT_EQ(response, "+CNMI: 2,1,0,0,0\r\n");
}

// Echo is on at power-on: the driver switches it off and the dialogue then goes on cleanly.
TEST_F(DeviceCommands, EchoOnThenOff) {
    Start();
    EXPECT_TRUE(mm->SetEcho(true));
    std::string response;
    EXPECT_FALSE(mm->SendATCommand("AT", response, 0));  // the echo stands in the final place
    EXPECT_TRUE(mm->SetEcho(false));
    EXPECT_TRUE(mm->SendATCommand("AT", response, 0));
    std::string model;
    EXPECT_TRUE(mm->GetModelID(model));
}

TEST_F(DeviceCommands, ClosedPortRefusesWithoutWriting) {
    Start();
    ASSERT_TRUE(mm->Disconnect());
    std::string model;
    EXPECT_FALSE(mm->GetModelID(model));
    EXPECT_FALSE(mm->SetEcho(false));
    ASSERT_TRUE(ConnectQuietly(*mm, 1));
    EXPECT_TRUE(mm->GetModelID(model));
}

}  // namespace
