// For programs without the test framework (fuzz targets) that link the unkeyed reader queue's
// store: giving back an unread sample under application acknowledgement acknowledges it through
// the queue's acknowledgement, which a later part of this layer provides; a queue without a
// virtual writer list never reaches it, so reaching this stops the program. Include this header
// in exactly one source file of the program.
#pragma once

#include "presentation/reader_queue/reader_queue_virtual.h"

int PRESPsReaderQueue_acknowledgeVirtualSample(PRESPsReaderQueue *, int *, PRESReaderQueueVirtualWriter *,
                                               const MIGRtpsGuid *, const REDASequenceNumber *,
                                               const PRESAckResponseData *, int) {
  __builtin_trap();
}
