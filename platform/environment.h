// Configuration values from an environment variable or from a value file, the process
// environment, and whole text files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/log.h"

// The least buffer a caller of QEXOsapi_envVarOrFileGet provides: a value holds at most 4095
// characters and a terminator.
constexpr int QEXOsapi_ENV_VALUE_BUFFER_SIZE = 4096;

// The state of the value-file filter across the chunks of one file.
struct QEXOsapiFileFilterState {
  bool lastWasSeparator;  // starts set, so that leading separators and white space vanish
  bool inComment;         // starts clear
};

// Messages of the environment and file helpers (OS layer, group 1).
extern const QEXLogMessage QEXOsapi_LOG_USING_FILE_s;                 // "using file %s"
extern const QEXLogMessage QEXOsapi_LOG_FILE_TOO_LONG_sd;             // "file %s longer than %d item characters"
extern const QEXLogMessage QEXOsapi_LOG_FILE_READ_ERROR_ds;           // "error %d reading file %s"
extern const QEXLogMessage QEXOsapi_LOG_FILE_NOT_FOUND_s;             // "file %s not found"
extern const QEXLogMessage QEXOsapi_LOG_ENV_VAR_NOT_FOUND_s;          // "environment variable %s not found"
extern const QEXLogMessage QEXOsapi_LOG_USING_ENV_VAR_s;              // "using environment variable %s"
extern const QEXLogMessage QEXOsapi_LOG_ENV_VAR_TOO_LONG_sd;          // "environment variable %s longer than %d characters"
extern const QEXLogMessage QEXOsapi_LOG_ENV_VAR_SET_ERROR_s;          // "error setting environment variable %s"

// The value of the file at path when it can be opened (filtered: white space and separators
// become single separators, comments run from the comment character to the line end), else the
// variable's text unchanged. Returns the buffer, or null when neither gives a value. The file
// wins over the variable when both exist.
char *QEXOsapi_envVarOrFileGet(char *buffer, int bufferSize, const char *name, const char *path, char separator,
                               char comment);

// Filters one chunk of a value file into output, writing at most room characters. Returns the
// characters written; sets *overflow when the room ran out.
int QEXOsapi_filterFileChunk(QEXOsapiFileFilterState *state, bool *overflow, char *output, int room,
                             const char *chunk, int chunkLength, char separator, char comment);

// Sets a variable from "NAME=value"; "NAME=" removes it.
bool QEXOsapi_envVarSet(const char *assignment);
bool QEXOsapi_envVarUnset(const char *name);

// Reads the whole file into a new heap string (array form of type "char": free it with
// QEXOsapiHeap_freeArray).
bool QEXOsapi_fileGetVerbatim(char **out, const char *path);
