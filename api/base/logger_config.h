// The logger configuration's record and the operations that the participant factory and the
// participant globals call: the output-slot setter, the logging policy, the plain-path print
// function, and the start and stop of the advanced logger.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "containers/logger.h"
#include "containers/worker.h"
#include "korvane/dds_logger.h"
#include "korvane/dds_logging_qos.h"
#include "platform/clock.h"
#include "platform/thread.h"

struct ZOVA_Config_DemuxLoggerDevice;

// Bits of the record's flags.
enum : uint32_t {
  ZOVA_CONFIG_LOGGER_FLAG_INITIALIZED = 0x1,   // the advanced logger runs
  ZOVA_CONFIG_LOGGER_FLAG_PRINT_FORMAT = 0x2,  // a print format was set
  ZOVA_CONFIG_LOGGER_FLAG_MODE_1 = 0x4,        // devices only
  ZOVA_CONFIG_LOGGER_FLAG_MODE_2 = 0x8,        // advanced logger disabled
};

// Ids of the pending devices, equal to the advanced-logger slots they move to.
constexpr int32_t ZOVA_CONFIG_LOGGER_SLOT_FILE_SET = 8;
constexpr int32_t ZOVA_CONFIG_LOGGER_SLOT_DEVICE = 9;

// One per process, in static storage. Every change and every plain-path print holds _mutex (a
// recursive one: a change may log, and before the advanced logger runs that log line comes back
// through the print function on the same thread).
struct ZOVA_Config_Logger {
  std::atomic<uint32_t> _flags;
  FILE *_applicationFile;                         // never closed here
  FILE *_ownFile;                                 // opened by name; closed when replaced
  ZOVA_Config_DemuxLoggerDevice *_pendingDevices;  // devices given before the advanced logger runs
  REDAWorkerFactory *_workerFactory;               // the advanced logger's, while it runs
  pthread_mutex_t _mutex;
};

// Installs (device not null) or removes the device of an advanced-logger slot, or of the pending
// devices' id of that number before the advanced logger runs.
DDS_Boolean ZOVA_Config_Logger_set_output_deviceI(ZOVA_Config_Logger *self, int32_t slot,
                                                  ZOVA_Config_LoggerDevice *device);
// Applies a factory QoS's logging policy to the process-wide record (self is not used). A policy
// whose file cannot be opened or whose file set is refused changes nothing and gives false.
DDS_Boolean ZOVA_Config_Logger_apply_logging_qosI(ZOVA_Config_Logger *self, const DDS_LoggingQosPolicy *policy);
// The plain path's output function while a file or pending devices are configured.
int ZOVA_Config_Logger_print(const char *text);
// Whether a line is a message of the secure transports about keys, certificates and the like.
DDS_Boolean ZOVA_Config_Logger_is_security_messageI(const char *text);

// Makes the advanced logger's pools ahead of init (refused in mode 2).
DDS_Boolean ZOVA_Config_Logger_preinit();
// Starts the advanced logger on the worker factory (nothing in mode 2) and moves the configured
// output into it; a failure is logged under methodName and leaves the plain path in use.
void ZOVA_Config_Logger_init(REDAWorkerFactory *workerFactory, const ADVLOGLoggerThreadCallbacks *callbacks,
                             QEXClock *clock, QEXOsapiThreadTssFactory *tssFactory, const char *methodName);
// Stops the advanced logger with the worker (its factory's per-worker loggers go) or closes the
// pending devices, closes the own file and clears the flags. The output functions in place before
// the advanced logger started come back; an application file stays recorded and in force.
void ZOVA_Config_Logger_finalize(REDAWorker *worker);
// The same two under the names the participant globals use: initializeI gives non-zero when the
// advanced logger runs afterwards, or when mode 2 keeps it off (nothing to start).
int ZOVA_Config_Logger_initializeI(REDAWorkerFactory *workerFactory, const ADVLOGLoggerThreadCallbacks *workerListener,
                                   QEXClock *clock, QEXOsapiThreadTssFactory *tssFactory, const char *callerName);
void ZOVA_Config_Logger_finalizeI(REDAWorker *worker);
// Whether the advanced logger was started by init.
bool ZOVA_Config_Logger_is_initializedI();
