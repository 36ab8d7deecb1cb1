/*
 * Turns value files, environment variables and whole text files into strings for the caller. A
 * value lookup tries the file first: it is read in chunks of up to 511 bytes, and each chunk
 * passes through a filter whose state carries over to the next, so a comment or a run of
 * separators may straddle two reads. The variable is consulted when no file opens, and its text is
 * copied without filtering. Setting and unsetting act on the environment of the whole process,
 * while the verbatim reader grows a heap buffer that passes to the caller.
 */
#include "platform/environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/heap.h"
#include "platform/string_utility.h"

// A const at namespace scope has internal linkage unless an earlier declaration says otherwise, so
// the extern lines in the header are what let other files use these messages. A new message needs
// both.
#define QEX_ENV_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, NUMBER), FORMAT}
QEX_ENV_MESSAGE(QEXOsapi_LOG_USING_FILE_s, 0x000, "using file %s\n");
QEX_ENV_MESSAGE(QEXOsapi_LOG_FILE_TOO_LONG_sd, 0x001, "file %s longer than %d item characters\n");
QEX_ENV_MESSAGE(QEXOsapi_LOG_FILE_READ_ERROR_ds, 0x002, "error %d reading file %s\n");
QEX_ENV_MESSAGE(QEXOsapi_LOG_FILE_NOT_FOUND_s, 0x003, "file %s not found\n");
QEX_ENV_MESSAGE(QEXOsapi_LOG_ENV_VAR_NOT_FOUND_s, 0x004, "environment variable %s not found\n");
QEX_ENV_MESSAGE(QEXOsapi_LOG_USING_ENV_VAR_s, 0x005, "using environment variable %s\n");
QEX_ENV_MESSAGE(QEXOsapi_LOG_ENV_VAR_TOO_LONG_sd, 0x006, "environment variable %s longer than %d characters\n");
QEX_ENV_MESSAGE(QEXOsapi_LOG_ENV_VAR_SET_ERROR_s, 0x007, "error setting environment variable %s\n");

namespace {

constexpr int kChunkSize = 511;
// One character of the least buffer is kept back for the terminator.
constexpr int kMaxValueLength = QEXOsapi_ENV_VALUE_BUFFER_SIZE - 1;
constexpr size_t kMaxVariableName = 511;

#define ENV_LOG(LEVEL, METHOD, ...) \
  QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, LEVEL, METHOD, __VA_ARGS__)

// Reads a value file into buffer; returns the buffer or null after a read error.
char *readValueFile(FILE *file, char *buffer, const char *path, char separator, char comment) {
  const char *const METHOD_NAME = "QEXOsapi_envVarOrFileGet";
  QEXOsapiFileFilterState state = {true, false};
  int length = 0;
  char chunk[kChunkSize];
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, file);
    if (n == 0) {
      if (std::feof(file) == 0) {
        ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_FILE_READ_ERROR_ds, std::ferror(file), path);
        if (std::ferror(file) != 0) {
          ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_FILE_READ_ERROR_ds, -1, path);
          return nullptr;
        }
      }
      break;
    }
    bool overflow = false;
    // The room shrinks by what is already stored: with 4000 characters written, the next chunk may
    // add 95. The bound is the fixed 4095 and not the caller's size, which the precondition in
    // QEXOsapi_envVarOrFileGet makes sufficient.
    length += QEXOsapi_filterFileChunk(&state, &overflow, buffer + length, kMaxValueLength - length, chunk,
                                       static_cast<int>(n), separator, comment);
    if (overflow) {
      // An overlong file is not a failure: reading stops and the value keeps the characters that
      // fitted.
      ENV_LOG(QEXLog_LEVEL_WARNING, METHOD_NAME, &QEXOsapi_LOG_FILE_TOO_LONG_sd, path, QEXOsapi_ENV_VALUE_BUFFER_SIZE);
      break;
    }
  }
  // The filter collapses runs, so at most one separator can trail. A file of nothing but comments
  // and white space arrives here with length 0 and yields an empty string, not null.
  if (length > 0 && buffer[length - 1] == separator) {
    --length;
  }
  buffer[length] = '\0';
  return buffer;
}

}  // namespace

int QEXOsapi_filterFileChunk(QEXOsapiFileFilterState *state, bool *overflow, char *output, int room,
                             const char *chunk, int chunkLength, char separator, char comment) {
  const char *const METHOD_NAME = "QEXOsapi_filterFileChunk";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            state == nullptr || overflow == nullptr || output == nullptr ||
                                (chunk == nullptr && chunkLength > 0),
                            return 0);
  int written = 0;
  // With separator ',' and comment '#', the text "a, b", a line "#x" and a line "c" come out as
  // "a,b,c": the space after the comma, the comment and the line end after it add nothing.
  for (int i = 0; i < chunkLength; ++i) {
    char c = chunk[i];
    if (state->inComment) {
      if (c != '\n') {
        continue;
      }
      // The line end that closes a comment goes on to be handled as a separator, so the words
      // before and after the comment do not run together.
      state->inComment = false;
    } else if (c == comment) {
      state->inComment = true;
      continue;
    }
    bool isSeparator = c == '\n' || c == '\r' || c == '\t' || c == ' ' || c == separator;
    if (isSeparator && state->lastWasSeparator) {
      continue;
    }
    // Tested after repeated separators and comments have been dropped, so a full buffer followed
    // by just those does not count as overflow.
    if (written >= room) {
      *overflow = true;
      break;
    }
    output[written++] = isSeparator ? separator : c;
    state->lastWasSeparator = isSeparator;
  }
  return written;
}

char *QEXOsapi_envVarOrFileGet(char *buffer, int bufferSize, const char *name, const char *path, char separator,
                               char comment) {
  const char *const METHOD_NAME = "QEXOsapi_envVarOrFileGet";
  // At least one source must be named; either the variable or the path may be null on its own.
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            buffer == nullptr || bufferSize < QEXOsapi_ENV_VALUE_BUFFER_SIZE ||
                                (name == nullptr && path == nullptr),
                            return nullptr);
  if (path != nullptr) {
    FILE *file = std::fopen(path, "re");
    if (file != nullptr) {
      ENV_LOG(QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXOsapi_LOG_USING_FILE_s, path);
      // Once the file opens it decides the result: a read error gives null, and the variable is
      // not tried as a fallback.
      char *value = readValueFile(file, buffer, path, separator, comment);
      std::fclose(file);
      return value;
    }
    ENV_LOG(QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXOsapi_LOG_FILE_NOT_FOUND_s, path);
  }
  if (name == nullptr) {
    return nullptr;
  }
  // The pointer refers to the environment itself and a later change of the variable may invalidate
  // it, hence the copy into the caller's buffer.
  const char *text = std::getenv(name);
  if (text == nullptr) {
    ENV_LOG(QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXOsapi_LOG_ENV_VAR_NOT_FOUND_s, name);
    return nullptr;
  }
  ENV_LOG(QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXOsapi_LOG_USING_ENV_VAR_s, name);
  size_t length = std::strlen(text);
  // With a buffer of 4096, a text of 4095 characters fits whole and one of 4096 is logged and cut
  // to 4095.
  if (length >= static_cast<size_t>(bufferSize)) {
    ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_ENV_VAR_TOO_LONG_sd, name, bufferSize - 1);
    length = static_cast<size_t>(bufferSize) - 1;
  }
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return buffer;
}

bool QEXOsapi_envVarSet(const char *assignment) {
  const char *const METHOD_NAME = "QEXOsapi_envVarSet";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, assignment == nullptr,
                            return false);
  // The first '=' ends the name, so "A=b=c" gives A the value "b=c".
  const char *equals = std::strchr(assignment, '=');
  size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - assignment) : 0;
  // Refuses a missing '=', an empty name and a name of 511 characters or more; the longest
  // accepted, 510, fills the local array together with its terminator.
  if (equals == nullptr || nameLength == 0 || nameLength >= kMaxVariableName) {
    ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_ENV_VAR_SET_ERROR_s, assignment);
    return false;
  }
  char name[kMaxVariableName];
  std::memcpy(name, assignment, nameLength);
  name[nameLength] = '\0';
  // As in the runtime's own assignment form, an empty value removes the variable.
  int rc = equals[1] == '\0' ? unsetenv(name) : setenv(name, equals + 1, 1);
  if (rc != 0) {
    ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_ENV_VAR_SET_ERROR_s, assignment);
    return false;
  }
  return true;
}

bool QEXOsapi_envVarUnset(const char *name) {
  const char *const METHOD_NAME = "QEXOsapi_envVarUnset";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, name == nullptr,
                            return false);
  // An '=' cannot be part of a name. Checking it here gives a message of its own before the C
  // library is asked.
  if (std::strchr(name, '=') != nullptr) {
    ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_INVALID_s, "environment variable format");
    return false;
  }
  if (std::strlen(name) >= kMaxVariableName) {
    ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_s, "variable name too long");
    return false;
  }
  // Removing a variable that does not exist succeeds; an empty name is refused without a call.
  if (name[0] == '\0' || unsetenv(name) != 0) {
    ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_ENV_VAR_SET_ERROR_s, name);
    return false;
  }
  return true;
}

bool QEXOsapi_fileGetVerbatim(char **out, const char *path) {
  const char *const METHOD_NAME = "QEXOsapi_fileGetVerbatim";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            out == nullptr || path == nullptr, return false);
  *out = nullptr;
  FILE *file = std::fopen(path, "re");
  if (file == nullptr) {
    ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_FILE_NOT_FOUND_s, path);
    return false;
  }
  char *text = nullptr;
  size_t length = 0;
  size_t capacity = kChunkSize + 1;
  if (QEXOsapiHeap_allocateArray(&text, capacity, "char") == nullptr) {
    std::fclose(file);
    return false;
  }
  for (;;) {
    // Before each read there must be room for a full chunk and a terminator, 512 characters. The
    // capacity goes from 512 to 1023 to 1534, where the chunk minimum rules, and then to 2301,
    // where growth by half takes over.
    if (capacity - length < kChunkSize + 1) {
      // Grow by half again (at least a chunk) so that long files are not copied once per chunk.
      size_t next = capacity + capacity / 2;
      if (next < length + kChunkSize + 1) {
        next = length + kChunkSize + 1;
      }
      char *grown = text;
      // A next below capacity means the size wrapped around. The reallocation works on a copy of
      // the pointer, so the old block can still be freed when it fails.
      if (next < capacity || QEXOsapiHeap_reallocateArray(&grown, next, "char") == nullptr) {
        QEXOsapiHeap_freeArray(text);
        std::fclose(file);
        return false;
      }
      text = grown;
      capacity = next;
    }
    size_t n = std::fread(text + length, 1, kChunkSize, file);
    if (n == 0) {
      if (std::feof(file) == 0) {
        ENV_LOG(QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapi_LOG_FILE_READ_ERROR_ds, std::ferror(file), path);
      }
      break;
    }
    length += n;
  }
  // The space kept free before each read guarantees that this position lies inside the buffer.
  text[length] = '\0';
  std::fclose(file);
  *out = text;
  return true;
}
