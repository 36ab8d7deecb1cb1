// The logging policy of the participant factory's QoS: how much the process-wide logger writes per
// category, how each line is formatted, and whether lines go to one output file or to a rotating
// set of files.
#pragma once

#include "korvane/dds_types.h"

// Verbosity: an instrumentation mask (0x1 errors, 0x2 warnings, 0x4 local status, 0x8 remote
// status, 0x10 all other status).
typedef DDS_Enum ZOVA_Config_LogVerbosity;
inline constexpr ZOVA_Config_LogVerbosity ZOVA_CONFIG_LOG_VERBOSITY_SILENT = 0;
inline constexpr ZOVA_Config_LogVerbosity ZOVA_CONFIG_LOG_VERBOSITY_ERROR = 1;
inline constexpr ZOVA_Config_LogVerbosity ZOVA_CONFIG_LOG_VERBOSITY_WARNING = 3;
inline constexpr ZOVA_Config_LogVerbosity ZOVA_CONFIG_LOG_VERBOSITY_STATUS_LOCAL = 7;
inline constexpr ZOVA_Config_LogVerbosity ZOVA_CONFIG_LOG_VERBOSITY_STATUS_REMOTE = 15;
inline constexpr ZOVA_Config_LogVerbosity ZOVA_CONFIG_LOG_VERBOSITY_STATUS_ALL = 31;

// The group of modules a verbosity applies to.
typedef DDS_Enum ZOVA_Config_LogCategory;
inline constexpr ZOVA_Config_LogCategory ZOVA_CONFIG_LOG_CATEGORY_PLATFORM = 0;
inline constexpr ZOVA_Config_LogCategory ZOVA_CONFIG_LOG_CATEGORY_COMMUNICATION = 1;
inline constexpr ZOVA_Config_LogCategory ZOVA_CONFIG_LOG_CATEGORY_DATABASE = 2;
inline constexpr ZOVA_Config_LogCategory ZOVA_CONFIG_LOG_CATEGORY_ENTITIES = 3;
inline constexpr ZOVA_Config_LogCategory ZOVA_CONFIG_LOG_CATEGORY_API = 4;
inline constexpr ZOVA_Config_LogCategory ZOVA_CONFIG_LOG_CATEGORY_ALL = 5;

// Print format: bits 0-7 the core log's print mask, bits 8-15 the advanced logger's.
typedef DDS_UnsignedLong ZOVA_Config_LogPrintFormat;
inline constexpr ZOVA_Config_LogPrintFormat ZOVA_CONFIG_LOG_PRINT_FORMAT_DEFAULT = 0x412;
inline constexpr ZOVA_Config_LogPrintFormat ZOVA_CONFIG_LOG_PRINT_FORMAT_TIMESTAMPED = 0x512;
inline constexpr ZOVA_Config_LogPrintFormat ZOVA_CONFIG_LOG_PRINT_FORMAT_VERBOSE = 0xE16;
inline constexpr ZOVA_Config_LogPrintFormat ZOVA_CONFIG_LOG_PRINT_FORMAT_VERBOSE_TIMESTAMPED = 0xF16;
inline constexpr ZOVA_Config_LogPrintFormat ZOVA_CONFIG_LOG_PRINT_FORMAT_DEBUG = 0x22F;
inline constexpr ZOVA_Config_LogPrintFormat ZOVA_CONFIG_LOG_PRINT_FORMAT_MINIMAL = 0x11;
inline constexpr ZOVA_Config_LogPrintFormat ZOVA_CONFIG_LOG_PRINT_FORMAT_MAXIMAL = 0xF3F;

// output_file and output_file_suffix are heap strings of the DDS_String family owned by the
// policy, or null. max_bytes_per_file > 0 selects a rotating set of files named by output_file
// (prefix) and output_file_suffix; -1 (unlimited) means one output file.
struct DDS_LoggingQosPolicy {
  ZOVA_Config_LogVerbosity verbosity;
  ZOVA_Config_LogCategory category;
  ZOVA_Config_LogPrintFormat print_format;
  char *output_file;
  char *output_file_suffix;
  DDS_Long max_bytes_per_file;
  DDS_Long max_files;

  // The defaults of DDS_LoggingQosPolicy_get_default; allocates nothing.
  DDS_LoggingQosPolicy();
  // Frees both strings.
  ~DDS_LoggingQosPolicy();
  DDS_LoggingQosPolicy(const DDS_LoggingQosPolicy &) = delete;
  DDS_LoggingQosPolicy &operator=(const DDS_LoggingQosPolicy &) = delete;
};

// Verbosity ERROR, category ALL, print format DEFAULT, no file names, -1 for both sizes. The
// strings are overwritten without being freed: pass a policy that holds none (a fresh or a
// finalized one). Returns self (null for a null self, logged).
DDS_LoggingQosPolicy *DDS_LoggingQosPolicy_get_default(DDS_LoggingQosPolicy *self);
// Replaces self's values and strings by copies of from's. Returns self, or null after a bad
// parameter ("self", "from") or when a string cannot be copied (logged; self then holds what was
// copied so far and stays finalizable).
DDS_LoggingQosPolicy *DDS_LoggingQosPolicy_copy(DDS_LoggingQosPolicy *self, const DDS_LoggingQosPolicy *from);
// Frees both strings and nulls them; may be called again.
void DDS_LoggingQosPolicy_finalize(DDS_LoggingQosPolicy *self);
// Both null equal, one null unequal; else every field, the strings by text (null equals only null).
DDS_Boolean DDS_LoggingQosPolicy_equals(const DDS_LoggingQosPolicy *left, const DDS_LoggingQosPolicy *right);
// A rotating set needs an output file name; without one max_bytes_per_file must be -1, max_files
// -1 and the suffix empty; max_files is positive or -1. The first failure is logged.
DDS_Boolean DDS_LoggingQosPolicy_is_consistent(const DDS_LoggingQosPolicy *self);
