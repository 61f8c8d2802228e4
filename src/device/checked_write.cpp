/*
 * Sends one parameter value to the meter and asks for it back at once; a failed write returns
 * early, so readBack stays empty and matches() is false.
 */
#include "device/checked_write.h"

ParameterWrite write_and_read_back(Meter& meter, Parameter parameter, std::uint16_t before,
                                   std::uint16_t value) {
  ParameterWrite write{parameter, before, value, std::nullopt, std::nullopt, false};
  if (auto written = meter.writeParameter(parameter, value, &write.failedAt); !written) {
    write.failure = written.failure();
    return write;
  }
  write.valueSent = true;
  const auto readBack = meter.readParameter(parameter);
  if (readBack)
    write.readBack = readBack.value();
  else
    write.failure = readBack.failure();
  return write;
}
