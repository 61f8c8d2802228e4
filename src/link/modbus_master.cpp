#include "link/modbus_master.h"

ModbusMaster::~ModbusMaster() = default;
