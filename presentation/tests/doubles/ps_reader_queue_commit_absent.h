// For programs without the test framework (benchmarks, fuzz targets) that link the keyed reader
// collator: the collator commits reader-queue entries of a shared virtual writer list through the
// unkeyed queue, which a later part of this layer provides; a collator with a virtual writer list
// of its own never holds such entries, so reaching this stops the program. Include this header in
// exactly one source file of the program.
#pragma once

#include "presentation/collator/reader_collator.h"

int PRESPsReaderQueue_commitVirtualSample(PRESPsReaderQueue *, PRESReaderQueueVirtualSample *, REDAInlineList *,
                                          int32_t *, int32_t *, int32_t *, int32_t *, const QEXNtpTime *,
                                          const QEXNtpTime *, uint32_t *, uint32_t *, int32_t) {
  __builtin_trap();
}
