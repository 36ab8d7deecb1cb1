#include "platform/process.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/environment.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/string_utility.h"

namespace {

constexpr int kSelfPathSize = 1024;
constexpr int kTimestampMinSize = 21;
constexpr size_t kMaxUserName = 256;

// The executable's path, its times and the user's name do not change while the process runs (a
// change of effective user is looked up again): each is read once, since every default participant
// QoS lists them and the profile documents make dozens of those at each start. A failed read is
// tried again.
std::mutex g_factsMutex;
bool g_selfPathKnown = false;
char g_selfPath[PATH_MAX + 1];
bool g_userNameKnown = false;
uid_t g_userNameUid = 0;
char g_userName[kMaxUserName + 1];
// The executable's creation and execution times (by index: creation 1), apart from the path's
// lock, which their first read takes.
std::mutex g_timesMutex;
bool g_timeKnown[2] = {false, false};
int64_t g_time[2] = {0, 0};

// Copies text cut to size - 1 characters.
bool copyCut(char *buffer, int size, const char *text) {
  if (buffer == nullptr || size < 1) {
    return false;
  }
  QEXOsapiUtility_strcpy(buffer, static_cast<size_t>(size) - 1, text);
  return true;
}

// Creation (birth) time when the file system keeps one, else the last status change.
bool fileTime(const char *path, bool creation, int64_t *seconds) {
  if (creation) {
    struct statx sx;
    if (statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
      *seconds = sx.stx_btime.tv_sec;
      return true;
    }
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS,
                                 creation ? "QEXOsapiUtility_getCreationTimestamp"
                                          : "QEXOsapiUtility_getExecutionTimestamp",
                                 "stat", errno);
    return false;
  }
  *seconds = creation ? st.st_ctim.tv_sec : st.st_atim.tv_sec;
  return true;
}

bool executableTimestamp(char *buffer, int size, bool creation, const char *method) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, method,
                            buffer == nullptr || size < 1, return false);
  if (size < kTimestampMinSize) {
    return false;
  }
  int64_t seconds = 0;
  {
    std::lock_guard<std::mutex> lock(g_timesMutex);
    if (!g_timeKnown[creation]) {
      char path[kSelfPathSize];
      if (!QEXOsapiUtility_getSelfFullpath(path, sizeof path) || !fileTime(path, creation, &g_time[creation])) {
        return false;
      }
      g_timeKnown[creation] = true;
    }
    seconds = g_time[creation];
  }
  return QEXOsapiUtility_formatTimestamp(buffer, size, seconds);
}

}  // namespace

bool QEXOsapiUtility_getSelfFullpath(char *buffer, int size) {
  const char *const METHOD_NAME = "QEXOsapiUtility_getSelfFullpath";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, METHOD_NAME,
                            buffer == nullptr || size < 1, return false);
  std::lock_guard<std::mutex> lock(g_factsMutex);
  if (!g_selfPathKnown) {
    ssize_t n = readlink("/proc/self/exe", g_selfPath, PATH_MAX);
    if (n < 0) {
      QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, METHOD_NAME, "readlink",
                                   errno);
      buffer[0] = '\0';
      return false;
    }
    g_selfPath[n] = '\0';
    g_selfPathKnown = true;
  }
  return copyCut(buffer, size, g_selfPath);
}

bool QEXOsapi_getExecutablePath(char *buffer, int size) {
  const char *const METHOD_NAME = "QEXOsapi_getExecutablePath";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, METHOD_NAME,
                            buffer == nullptr || size < 1, return false);
  if (!QEXOsapiUtility_getSelfFullpath(buffer, size)) {
    return false;
  }
  if (std::strlen(buffer) >= static_cast<size_t>(size) - 1) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEXOsapi_LOG_FILE_TOO_LONG_sd, buffer, size);
    return false;
  }
  char *slash = std::strrchr(buffer, '/');
  if (slash == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEXOsapi_LOG_USING_FILE_s, buffer);
    return false;
  }
  slash[1] = '\0';
  return true;
}

bool QEXOsapiUtility_formatTimestamp(char *buffer, int size, int64_t seconds) {
  if (buffer == nullptr || size < kTimestampMinSize) {
    return false;
  }
  time_t t = static_cast<time_t>(seconds);
  struct tm utc;
  if (gmtime_r(&t, &utc) == nullptr) {
    return false;
  }
  return QEXOsapiUtility_snprintf(buffer, static_cast<size_t>(size), "%02d-%02d-%d %02d:%02d:%02dZ",
                                  utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                  utc.tm_sec) >= 0;
}

bool QEXOsapiUtility_getCreationTimestamp(char *buffer, int size) {
  return executableTimestamp(buffer, size, true, "QEXOsapiUtility_getCreationTimestamp");
}

bool QEXOsapiUtility_getExecutionTimestamp(char *buffer, int size) {
  return executableTimestamp(buffer, size, false, "QEXOsapiUtility_getExecutionTimestamp");
}

bool QEXOsapiUtility_getTarget(char *buffer, int size) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, "QEXOsapiUtility_getTarget",
                            buffer == nullptr || size < 1, return false);
  return copyCut(buffer, size, QEXOsapiUtility_TARGET);
}

bool QEXOsapiUtility_getUsername(char *buffer, int size) {
  const char *const METHOD_NAME = "QEXOsapiUtility_getUsername";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, METHOD_NAME,
                            buffer == nullptr || size < 1, return false);
  char name[kMaxUserName + 1];
  name[0] = '\0';
  const uid_t uid = geteuid();
  std::lock_guard<std::mutex> lock(g_factsMutex);
  if (g_userNameKnown && g_userNameUid == uid) {
    return copyCut(buffer, size, g_userName);
  }
  struct passwd entry;
  struct passwd *found = nullptr;
  char scratch[4096];
  int rc = getpwuid_r(uid, &entry, scratch, sizeof scratch, &found);
  if (rc == 0 && found != nullptr && found->pw_name != nullptr) {
    QEXOsapiUtility_strcpy(name, kMaxUserName, found->pw_name);
    QEXOsapiUtility_strcpy(g_userName, kMaxUserName, found->pw_name);
    g_userNameUid = uid;
    g_userNameKnown = true;
  } else {
    const char *user = std::getenv("USER");
    if (user == nullptr || user[0] == '\0') {
      QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, METHOD_NAME, "getpwuid_r",
                                   rc != 0 ? rc : ENOENT);
      buffer[0] = '\0';
      return false;
    }
    QEXOsapiUtility_strcpy(name, kMaxUserName, user);
  }
  return copyCut(buffer, size, name);
}

uint64_t QEXOsapiProcess_getId() { return static_cast<uint64_t>(getpid()); }

bool QEXOsapiProcess_getMemoryInfo(QEXOsapiMemoryInfo *out) {
  const char *const METHOD_NAME = "QEXOsapiProcess_getMemoryInfo";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, METHOD_NAME, out == nullptr,
                            return false);
  out->physicalMemory = 0;
  out->virtualMemory = 0;
  FILE *status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEX_LOG_GET_FAILURE_s, "process memory info");
    return false;
  }
  // Resident set for the working set, private data for the committed memory; values in kB.
  bool haveResident = false, haveData = false;
  unsigned long long resident = 0, data = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmRSS: %llu kB", &resident) == 1) {
      haveResident = true;
    } else if (std::sscanf(line, "VmData: %llu kB", &data) == 1) {
      haveData = true;
    }
  }
  std::fclose(status);
  if (!haveResident || !haveData) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_PROCESS, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEX_LOG_GET_FAILURE_s, "process memory info");
    return false;
  }
  out->physicalMemory = static_cast<uint64_t>(resident) * 1024u;
  out->virtualMemory = static_cast<uint64_t>(data) * 1024u;
  return true;
}

bool QEXOsapiProcess_isAlive(uint64_t id) {
  // Only a real process id: 0, negative values and -1 would address process groups or every
  // process.
  if (id == 0 || id > static_cast<uint64_t>(INT_MAX)) {
    return false;
  }
  if (kill(static_cast<pid_t>(id), 0) == 0) {
    return true;
  }
  return errno != ESRCH;
}
