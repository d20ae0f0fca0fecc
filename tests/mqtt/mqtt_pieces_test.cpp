// The MQTT face's pieces that need no broker: the broker's URL, the login file, the topics.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>

#include "bridge_topics.h"
#include "broker_address.h"
#include "broker_login.h"
#include "test_folder.h"

namespace {

struct UrlCase {
    const char* name;
    const char* url;
    const char* host;  // null: refused
    int port;
    bool tls;
};

class BrokerUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(BrokerUrlTest, ReadsOrRefuses) {
    const UrlCase& row = GetParam();
    std::string error;
    const auto address = ParseBrokerUrl(row.url, error);
    if (!row.host) {
        EXPECT_FALSE(address) << row.url;
        EXPECT_FALSE(error.empty());
        return;
    }
    ASSERT_TRUE(address) << error;
    EXPECT_EQ(address->host, row.host);
    EXPECT_EQ(address->port, row.port);
    EXPECT_EQ(address->tls, row.tls);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, BrokerUrlTest,
    ::testing::Values(UrlCase{"plain_default_port", "mqtt://broker.lan", "broker.lan", 1883, false},
                      UrlCase{"tls_default_port", "mqtts://broker.lan", "broker.lan", 8883, true},
                      UrlCase{"port_given", "mqtt://10.0.0.2:1884/", "10.0.0.2", 1884, false},
                      UrlCase{"v6", "mqtts://[::1]:8884", "::1", 8884, true},
                      UrlCase{"login_in_url", "mqtt://user:secret@broker", nullptr, 0, false},
                      UrlCase{"other_scheme", "http://broker", nullptr, 0, false},
                      UrlCase{"no_host", "mqtt://:1883", nullptr, 0, false},
                      UrlCase{"port_out_of_range", "mqtt://broker:70000", nullptr, 0, false},
                      UrlCase{"path", "mqtt://broker:1883/x", nullptr, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

class BrokerLoginTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text, mode_t mode) {
        const std::string path = folder.File("login");
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
        return path;
    }
    TestFolder folder;
};

TEST_F(BrokerLoginTest, UserAndPasswordFromAPrivateFile) {
    std::string error;
    const auto login = ReadBrokerLogin(Write("bridge\ns3cr:et\n", 0600), error);
    ASSERT_TRUE(login) << error;
    EXPECT_EQ(login->user, "bridge");
    EXPECT_EQ(login->password, "s3cr:et");
}

TEST_F(BrokerLoginTest, AFileOthersMayReadIsRefused) {
    for (const mode_t mode : {0640, 0604, 0620}) {
        std::string error;
        EXPECT_FALSE(ReadBrokerLogin(Write("bridge\nsecret\n", mode), error)) << mode;
        EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    }
}

TEST_F(BrokerLoginTest, TheSystemdCredentialWhenNoFileIsGiven) {
    const std::string path = Write("from-systemd\npw\n", 0400);
    setenv("CREDENTIALS_DIRECTORY", folder.Path().c_str(), 1);
    std::rename(path.c_str(), folder.File("mqtt").c_str());
    std::string error;
    const auto login = ReadBrokerLogin("", error);
    unsetenv("CREDENTIALS_DIRECTORY");
    ASSERT_TRUE(login) << error;
    EXPECT_EQ(login->user, "from-systemd");
    EXPECT_EQ(login->password, "pw");
}

TEST_F(BrokerLoginTest, NothingGivenIsNoLogin) {
    unsetenv("CREDENTIALS_DIRECTORY");
    std::string error;
    const auto login = ReadBrokerLogin("", error);
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->user.empty());
}

TEST(BridgeTopicsTest, AModemNameIsOneTopicLevel) {
    EXPECT_EQ(ModemTopicName("pi:/dev/ttyUSB0"), "pi_dev_ttyUSB0");
    EXPECT_EQ(ModemTopicName("a+b#c"), "a_b_c");
    EXPECT_EQ(ModemTopicName("///"), "modem");
}

TEST(BridgeTopicsTest, WhatATopicThatCameInAsks) {
    const BridgeTopics topics{"home/sms"};
    EXPECT_TRUE(topics.RequestOf("home/sms/send"));
    EXPECT_EQ(topics.RequestOf("home/sms/gw_1/send")->modemLevel, "gw_1");
    const auto notify = topics.RequestOf("home/sms/gw_1/notify/4912345");
    ASSERT_TRUE(notify);
    EXPECT_TRUE(notify->notify);
    EXPECT_EQ(notify->digits, "4912345");
    for (const char* other : {"home/sms/send/result", "home/sms/gw_1/notify/49x", "home/smss/send",
                              "home/sms/gw_1/state", "other/send"})
        EXPECT_FALSE(topics.RequestOf(other)) << other;
}

TEST(BridgeTopicsTest, APrefixHasNoWildcards) {
    for (const char* good : {"telvara", "home/sms"})
        EXPECT_TRUE(ValidTopicPrefix(good)) << good;
    for (const char* bad : {"", "a/+", "#", "/x", "x/", "$SYS", "a//b"})
        EXPECT_FALSE(ValidTopicPrefix(bad)) << bad;
}

}  // namespace
