#include "link/modbus_logger.h"
