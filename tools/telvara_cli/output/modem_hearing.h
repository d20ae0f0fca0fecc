#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "observed_serial_port_control.h"

// What the modem said since the computer last wrote to it, so that a failure can tell a modem
// that said nothing from one that refused; and why the port did not open.
class ModemHearing : public SerialPortObserver {
public:
    void Written(std::string_view bytes) override;
    void Read(std::string_view bytes) override;
    void Failed(const SerialPortError& error) override;

    // How the modem took what was written last: "no answer" when it said nothing (an echo of
    // the command counts as nothing), else "refused (<the last line it said>)". Empty when
    // that line was OK: the modem answered, only not as asked.
    std::string Outcome() const;
    const std::optional<PortOpenError>& OpenError() const { return openError_; }

private:
    std::string written_;
    std::string heard_;
    std::optional<PortOpenError> openError_;
};
