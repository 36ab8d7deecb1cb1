// The process-wide logger configuration: how much each category of modules logs, how a line looks
// and where lines go (the console, a file the application owns, a file opened by name, a rotating
// set of files, or a device the application supplies).
#pragma once

#include <cstdio>

#include "korvane/dds_logging_qos.h"
#include "korvane/dds_types.h"

// The level of a message handed to a device.
typedef DDS_Enum ZOVA_Config_LogLevel;
inline constexpr ZOVA_Config_LogLevel ZOVA_CONFIG_LOG_LEVEL_ERROR = 1;
inline constexpr ZOVA_Config_LogLevel ZOVA_CONFIG_LOG_LEVEL_WARNING = 2;
inline constexpr ZOVA_Config_LogLevel ZOVA_CONFIG_LOG_LEVEL_STATUS_LOCAL = 3;
inline constexpr ZOVA_Config_LogLevel ZOVA_CONFIG_LOG_LEVEL_STATUS_REMOTE = 4;
inline constexpr ZOVA_Config_LogLevel ZOVA_CONFIG_LOG_LEVEL_DEBUG = 5;

// One finished line. The text is valid only during the write call.
struct ZOVA_Config_LogMessage {
  const char *text;
  ZOVA_Config_LogLevel level;
  DDS_Boolean is_security_message;
};

struct ZOVA_Config_LoggerDevice;
typedef void (*ZOVA_Config_LoggerDevice_WriteFnc)(ZOVA_Config_LoggerDevice *device,
                                                  const ZOVA_Config_LogMessage *message);
typedef void (*ZOVA_Config_LoggerDevice_CloseFnc)(ZOVA_Config_LoggerDevice *device);

// A device written by an application (or one of the logger's own). write may be called by many
// threads at once; close is called once, when the device is removed or replaced.
struct ZOVA_Config_LoggerDevice {
  void *device_data;  // the device's own; the logger never reads it
  ZOVA_Config_LoggerDevice_WriteFnc write;
  ZOVA_Config_LoggerDevice_CloseFnc close;
};

// Modes of the configuration.
inline constexpr DDS_Long ZOVA_CONFIG_LOGGER_MODE_BUILTIN = 0;       // built-in file or console output
inline constexpr DDS_Long ZOVA_CONFIG_LOGGER_MODE_DEVICES_ONLY = 1;  // only the application's device and the file set
inline constexpr DDS_Long ZOVA_CONFIG_LOGGER_MODE_PLAIN = 2;         // the advanced logger stays off

// The one record of the process.
struct ZOVA_Config_Logger;

ZOVA_Config_Logger *ZOVA_Config_Logger_get_instance();

// Verbosity per category (ZOVA_CONFIG_LOG_CATEGORY_ALL sets every category). Reading gives the
// largest named verbosity that the category's masks reach.
void ZOVA_Config_Logger_set_verbosity(ZOVA_Config_Logger *self, ZOVA_Config_LogVerbosity verbosity);
void ZOVA_Config_Logger_set_verbosity_by_category(ZOVA_Config_Logger *self, ZOVA_Config_LogCategory category,
                                                  ZOVA_Config_LogVerbosity verbosity);
ZOVA_Config_LogVerbosity ZOVA_Config_Logger_get_verbosity(ZOVA_Config_Logger *self);
ZOVA_Config_LogVerbosity ZOVA_Config_Logger_get_verbosity_by_category(ZOVA_Config_Logger *self,
                                                                      ZOVA_Config_LogCategory category);

DDS_Boolean ZOVA_Config_Logger_set_print_format(ZOVA_Config_Logger *self, ZOVA_Config_LogPrintFormat format);
ZOVA_Config_LogPrintFormat ZOVA_Config_Logger_get_print_format(ZOVA_Config_Logger *self);

// One of the ZOVA_CONFIG_LOGGER_MODE_ values.
DDS_Boolean ZOVA_Config_Logger_set_mode(ZOVA_Config_Logger *self, DDS_Long mode);

// A file the application owns (never closed by the logger); null returns to the console, or to
// the output function the application had installed before a file or device took the output.
DDS_Boolean ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger *self, FILE *file);
FILE *ZOVA_Config_Logger_get_output_file(ZOVA_Config_Logger *self);
// A file opened for appending by the logger; null returns to the console. A path that cannot be
// opened fails (the OS error is logged) and keeps the previous output.
DDS_Boolean ZOVA_Config_Logger_set_output_file_name(ZOVA_Config_Logger *self, const char *path);
// A rotating set of files named prefix, number, suffix; max_capacity bytes per file (negative:
// never rotates), numbers 1 to max_files. All four null or zero removes the set.
DDS_Boolean ZOVA_Config_Logger_set_output_file_set(ZOVA_Config_Logger *self, const char *file_preffix,
                                                   const char *file_suffix, DDS_Long max_capacity,
                                                   DDS_Long max_files);
// The application's device, or null to remove it.
DDS_Boolean ZOVA_Config_Logger_set_output_device(ZOVA_Config_Logger *self, ZOVA_Config_LoggerDevice *device);
// The application's device while it waits for the advanced logger; null once that runs.
ZOVA_Config_LoggerDevice *ZOVA_Config_Logger_get_output_device(ZOVA_Config_Logger *self);
