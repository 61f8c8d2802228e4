#pragma once
// The process's resident size, as the kernel counts it now.

#include <unistd.h>

#include <fstream>

// Resident size in KiB, from /proc/self/statm (its second field, in pages).
inline long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
