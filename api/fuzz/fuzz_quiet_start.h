// The start of the fuzz targets that silence every log: the platform's output and print
// functions discard their text, the interface's log bitmaps are cleared, and under libFuzzer the
// malloc limit is added.
#pragma once

#include "api/fuzz/fuzz_malloc_limit.h"
#include "korvane/dds_log.h"
#include "platform/log.h"

inline int ApiFuzz_discardLogText(const char *) { return 0; }

inline void ApiFuzz_quietStart(int *argc, char ***argv) {
  QEXLog_setOutputFunction(&ApiFuzz_discardLogText);
  QEXLog_setPrintFunction(&ApiFuzz_discardLogText);
  DDS_Log_set_bitmaps(0, 0);
  ApiFuzz_addMallocLimit(argc, argv);
}
