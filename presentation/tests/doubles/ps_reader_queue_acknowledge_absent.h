// For programs without the test framework (fuzz targets) that link the unkeyed reader queue's
// store: giving back an unread sample under application acknowledgement acknowledges it through
// the queue's acknowledgement, whose file brings the queue's visibility, read and pruning and with
// them the reader and the service, which such a program cannot link. The store's entries ask for
// automatic acknowledgement only once they are visible under an acknowledging reader, which these
// programs never make, so reaching this stops the program. Include this header in exactly one
// source file of the program, with presentation/tests/doubles/ps_reader_queue_commit_absent.h.
#pragma once

#include "presentation/reader_queue/reader_queue_virtual.h"

int PRESPsReaderQueue_acknowledgeVirtualSample(PRESPsReaderQueue *, int *, PRESReaderQueueVirtualWriter *,
                                               const MIGRtpsGuid *, const REDASequenceNumber *,
                                               const PRESAckResponseData *, int) {
  __builtin_trap();
}
