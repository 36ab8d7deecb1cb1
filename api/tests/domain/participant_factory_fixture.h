// Test helper for the participant factory: an empty working directory and home, so that no
// profile document is found unless a test names one, and the counters a clean deletion restores.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_globals.h"
#include "platform/heap_monitor.h"

namespace korvane::test {

// Threads of the process (/proc/self/task).
inline int processThreadCount() {
  int count = 0;
  if (DIR *dir = opendir("/proc/self/task")) {
    while (dirent *entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// Heap blocks allocated and not yet freed (while heap monitoring is on).
inline int64_t heapBlocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// Moves the process into a fresh temporary directory that is also ZOVAHOME, with no
// ZOVA_QOS_PROFILES; the directory stays for the process's life and is removed at its exit.
inline void enterEmptyProfileDirectory() {
  struct Directory {
    std::string path;
    Directory() {
      char pattern[] = "/tmp/korvane-factory-XXXXXX";
      const char *made = mkdtemp(pattern);
      if (made != nullptr) path = made;
    }
    ~Directory() {
      if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    }
  };
  static Directory made;
  const std::string &dir = made.path.empty() ? std::string("/tmp") : made.path;
  setenv("ZOVAHOME", dir.c_str(), 1);
  unsetenv("ZOVA_QOS_PROFILES");
  if (chdir(dir.c_str()) != 0) {
    std::abort();
  }
}

}  // namespace korvane::test
