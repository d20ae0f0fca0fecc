#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "scripted_modem.h"
#include "telvara.h"

// A full-form driver connected to a scripted modem.
class TelvaraTest : public ::testing::Test {
protected:
    TelvaraTest() {
        auto owned = std::make_unique<ScriptedSerialPort>();
        port = owned.get();
        pump = std::make_unique<ScriptedPump>(*port);
        driver = std::make_unique<Telvara>(std::move(owned), *pump);
        port->AnswerOpening();
        EXPECT_TRUE(driver->Connect(1));
        EXPECT_EQ(port->written, kOpening);
    }

    // The modem answers `command` CR with the pieces.
    void Answer(const std::string& command, std::vector<std::string> pieces) {
        port->Answer(command + "\r", std::move(pieces));
    }

    ScriptedSerialPort* port = nullptr;
    std::unique_ptr<ScriptedPump> pump;
    std::unique_ptr<Telvara> driver;
};
