#include "sim_meter_process.h"
