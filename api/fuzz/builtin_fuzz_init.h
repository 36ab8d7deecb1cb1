// The start of the built-in types' fuzz targets: quiet logs, and under libFuzzer a malloc limit of
// 64 MB, so that an input which makes a deserializer ask for a large block fails the run.
#pragma once

#include <cstring>

#include "cdr/cdr_log.h"
#include "korvane/dds_log.h"
#include "platform/log.h"

// Defined by libFuzzer only; the corpus replay leaves it null and takes every argument as a path.
extern "C" __attribute__((weak)) int LLVMFuzzerRunDriver(int *argc, char ***argv,
                                                         int (*callback)(const unsigned char *, size_t));

inline void BuiltinFuzz_initialize(int *argc, char ***argv) {
  // Refusals are expected here; keep the output quiet.
  DDS_Log_set_bitmaps(0, 0);
  QEXCdrLog_setBitmaps(0, 0);
  if (LLVMFuzzerRunDriver == nullptr || argc == nullptr || argv == nullptr) {
    return;
  }
  static char limit[] = "-malloc_limit_mb=64";
  static char *arguments[256];
  int n = *argc < 254 ? *argc : 254;
  for (int i = 0; i < n; ++i) {
    arguments[i] = (*argv)[i];
  }
  arguments[n] = limit;
  arguments[n + 1] = nullptr;
  *argc = n + 1;
  *argv = arguments;
}
