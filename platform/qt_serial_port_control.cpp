/*
 * Runs a serial port for an owner that works through setters, exceptions and a single event
 * handler. Settings are stored as they come: with the port closed they wait until opening applies
 * them, with it open line settings and handshaking reach the device at once. Opening turns the
 * choice, a COM number or a path, into a device and tells a missing, a refused and a busy one
 * apart in the error it throws. Data and loss arrive as QSerialPort signals; an event number is
 * stored first, then the handler runs and reads it through CommEvent().
 */
#include "qt_serial_port_control.h"

#include "com_port_name.h"
#include "exclusive_port.h"

namespace {

const std::string kPortClosed = "Operation valid only when the port is open";
const std::string kPortAlreadyOpen = "Port already open";

// Letters are matched in upper case; 'N' and whatever else is not listed give no parity.
QSerialPort::Parity ToQtParity(char parity) {
    switch (parity) {
        case 'E':
            return QSerialPort::EvenParity;
        case 'O':
            return QSerialPort::OddParity;
        case 'M':
            return QSerialPort::MarkParity;
        case 'S':
            return QSerialPort::SpaceParity;
        default:
            return QSerialPort::NoParity;
    }
}

QSerialPort::FlowControl ToQtFlowControl(int handshaking) {
    switch (handshaking) {
        case 1:
            return QSerialPort::SoftwareControl;
        // Modes 2 and 3 come to the same here, as QSerialPort takes either software or hardware
        // control, not both together.
        case 2:
        case 3:
            return QSerialPort::HardwareControl;
        default:
            return QSerialPort::NoFlowControl;
    }
}

}  // namespace

QtSerialPortControl::QtSerialPortControl(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPortControl::handleReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPortControl::handleError);
}

QtSerialPortControl::~QtSerialPortControl() {
    // The handler goes first, so that a signal raised by the close cannot call into an owner that
    // is being torn down.
    onComm_ = nullptr;
    if (port_.isOpen())
        port_.close();
}

void QtSerialPortControl::Settings(const std::string& settings) {
    // If parsing throws, the assignment does not happen and the earlier settings stay in force.
    lineSettings_ = ParseLineSettings(settings);
    if (port_.isOpen())
        applyLineSettings();
}

void QtSerialPortControl::Handshaking(int mode) {
    if (mode < 0 || mode > 3)
        throw SerialPortError("Invalid property value");
    handshaking_ = mode;
    if (port_.isOpen())
        port_.setFlowControl(ToQtFlowControl(handshaking_));
}

void QtSerialPortControl::InputLen(int length) {
    if (length < 0)
        throw SerialPortError("Invalid property value");
    inputLength_ = length;
}

void QtSerialPortControl::RThreshold(int count) {
    if (count < 0)
        throw SerialPortError("Invalid property value");
    receiveThreshold_ = count;
}

void QtSerialPortControl::InputMode(int mode) {
    // Text and binary both hand over the bytes as they came.
    if (mode != 0 && mode != 1)
        throw SerialPortError("Invalid property value");
}

void QtSerialPortControl::CommPort(std::int16_t port) {
    if (port < 1)
        throw SerialPortError("Invalid Port Number");
    // Refused while open, because OpenedDevice() and PortName() work from commPort_ and device_: a
    // change now would make them name another device than the open one.
    if (port_.isOpen())
        throw SerialPortError(kPortAlreadyOpen);
    commPort_ = port;
    // A path would win over the number in OpenedDevice(), so choosing a number drops it.
    device_.clear();
}

void QtSerialPortControl::PortDevice(const std::string& device) {
    if (device.empty())
        throw SerialPortError("Invalid Port Number");
    if (port_.isOpen())
        throw SerialPortError(kPortAlreadyOpen);
    // commPort_ keeps its value, so CommPort() still returns the last number while a path is
    // chosen.
    device_ = device;
}

std::string QtSerialPortControl::OpenedDevice() const {
    return device_.empty() ? ComPortDevice(commPort_) : device_;
}

// How errors name the port: "COM4 (/dev/ttyUSB0)", or the path alone when it was chosen so.
std::string QtSerialPortControl::PortName(const std::string& device) const {
    return device_.empty() ? "COM" + std::to_string(commPort_) + " (" + device + ")" : device;
}

std::int16_t QtSerialPortControl::CommPort() const {
    return commPort_;
}

void QtSerialPortControl::PortOpen(bool open) {
    if (!open) {
        // What was written last (an ESC that ends a text entry, say) goes out before the close.
        if (port_.isOpen()) {
            port_.flush();
            port_.close();
        }
        return;
    }
    if (port_.isOpen())
        throw SerialPortError(kPortAlreadyOpen);
    const std::string device = OpenedDevice();
    port_.setPortName(QString::fromStdString(device));
    // A missing device ends the condition before open() is tried. Hence port_.error() is looked at
    // below only when `missing` is empty, that is, when it comes from this attempt.
    if (std::string missing = DeviceMissing(device); !missing.empty() ||
                                                     !port_.open(QIODevice::ReadWrite)) {
        const bool permission = missing.empty() && port_.error() == QSerialPort::PermissionError;
        // QSerialPort refuses with a permission error too when another program holds the lock
        // file or the device (TIOCEXCL); the device's own rights tell the two apart.
        if (permission && MayOpenDevice(device))
            throw InUseError(device);
        const std::string reason =
            missing.empty() ? port_.errorString().toStdString() : std::move(missing);
        throw PortOpenError(
            "Cannot open " + PortName(device) + ": " + reason, device,
            reason, permission);
    }
    // The hold needs the handle of an open port, so it comes after open(). When it fails, the port
    // is closed before the throw: whatever the error, a failed opening leaves PortOpen() false.
    if (!HoldExclusively(static_cast<int>(port_.handle()))) {
        port_.close();
        throw InUseError(device);
    }
    // Settings made while the port was closed were only stored; here they reach the device.
    applyLineSettings();
}

PortOpenError QtSerialPortControl::InUseError(const std::string& device) const {
    const std::string reason = "in use by another program";
    // Permission denied is false and in use is true, even when Qt reported a permission error: the
    // user has the rights, the device is just taken.
    return PortOpenError(PortName(device) + " is " + reason,
                         device, reason, false, true);
}

bool QtSerialPortControl::PortOpen() const {
    return port_.isOpen();
}

void QtSerialPortControl::Output(const std::string& text) {
    if (!port_.isOpen())
        throw SerialPortError(kPortClosed);
    // Passing the size lets zero bytes through. QSerialPort buffers the data, so the call returns
    // before it has gone out on the line.
    if (port_.write(text.data(), static_cast<qint64>(text.size())) < 0)
        throw SerialPortError("Write failed: " + port_.errorString().toStdString());
}

std::string QtSerialPortControl::Input() {
    if (!port_.isOpen())
        throw SerialPortError(kPortClosed);
    // With a length of 10 and 25 bytes waiting, one call returns 10 and leaves 15 for later calls;
    // with 0 it takes them all.
    const QByteArray data = inputLength_ > 0 ? port_.read(inputLength_) : port_.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

int QtSerialPortControl::CommEvent() const {
    return commEvent_;
}

void QtSerialPortControl::OnComm(std::function<void()> handler) {
    onComm_ = std::move(handler);
}

void QtSerialPortControl::handleReadyRead() {
    // A threshold of 0 turns receive events off; the bytes stay in the port until Input() fetches
    // them.
    if (receiveThreshold_ <= 0 || !onComm_)
        return;
    commEvent_ = comEvReceive;
    onComm_();
}

void QtSerialPortControl::handleError(QSerialPort::SerialPortError error) {
    // An unplugged adapter (ResourceError) or a hung-up pty (reads at end of file, ReadError
    // on every wake-up): nothing more can be read, so close the port and tell the owner.
    const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (!lost || !port_.isOpen())
        return;
    // Closing before the handler runs lets it see PortOpen() as false and open the port again. It
    // also makes a repeated error return at the check above, so a loss is told once.
    port_.close();
    commEvent_ = comEventPortLost;
    if (onComm_)
        onComm_();
}

void QtSerialPortControl::applyLineSettings() {
    port_.setBaudRate(lineSettings_.baudRate);
    // The values of Qt's DataBits are the bit counts themselves (Data8 is 8), which is why a cast
    // will do.
    port_.setDataBits(static_cast<QSerialPort::DataBits>(lineSettings_.dataBits));
    port_.setParity(ToQtParity(lineSettings_.parity));
    port_.setStopBits(lineSettings_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_.setFlowControl(ToQtFlowControl(handshaking_));
}
