// What the process knows of itself and of other processes: its executable, the executable's
// time stamps, the platform target, the user it runs as, its id and memory use, and whether
// another process is alive.
#pragma once

#include <cstdint>
#include <ctime>

// Submodule bit of host and process information in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_PROCESS = 0x20;

// The platform target text.
constexpr const char *QEXOsapiUtility_TARGET = "x86_64-linux-gnu";

struct QEXOsapiMemoryInfo {
  uint64_t physicalMemory;  // bytes resident
  uint64_t virtualMemory;   // bytes of private data the process has committed
};

// The running executable's full path, cut to size - 1 characters.
bool QEXOsapiUtility_getSelfFullpath(char *buffer, int size);
// The executable's directory including its final "/".
bool QEXOsapi_getExecutablePath(char *buffer, int size);
// The executable file's creation time and last-access time as "%02d-%02d-%d %02d:%02d:%02dZ"
// (year, month, day, hour, minute, second in UTC; the day is not padded); size must exceed 20.
bool QEXOsapiUtility_getCreationTimestamp(char *buffer, int size);
bool QEXOsapiUtility_getExecutionTimestamp(char *buffer, int size);
// Writes the time stamp text of the given UTC time (seconds since 1970) in the form above.
bool QEXOsapiUtility_formatTimestamp(char *buffer, int size, int64_t seconds);
bool QEXOsapiUtility_getTarget(char *buffer, int size);
bool QEXOsapiUtility_getUsername(char *buffer, int size);

uint64_t QEXOsapiProcess_getId();
bool QEXOsapiProcess_getMemoryInfo(QEXOsapiMemoryInfo *out);
// False for 0 and for an id that names no process; true for a process that exists, even one this
// process may not signal.
bool QEXOsapiProcess_isAlive(uint64_t id);
