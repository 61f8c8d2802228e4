#include "link/serial_port.h"

SerialPort::~SerialPort() { (void)close(); }
Status SerialPort::configure(const LineSettingsInput&) { return Failure{"not built yet"}; }
Status SerialPort::open() { return Failure{"not built yet"}; }
Status SerialPort::close() { return success(); }
bool SerialPort::isOpen() const { return ctx_ != nullptr; }
