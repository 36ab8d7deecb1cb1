// The test double of making the plain reader queue, which the queue work provides. A test that
// makes an unkeyed reader's store arms it and reads the property the queue would have been made
// from; the double makes no queue (it answers null). Unarmed, reaching it fails the test.
#pragma once

#include "presentation/reader/reader_queue_operations.h"

namespace korvane::test {

struct ReaderQueueNewDouble {
  bool armed = false;
  int calls = 0;
  PRESPsReaderQueueProperty property{};  // of the last call
  const PRESReaderQueueVirtualWriterList *groupVirtualWriterList = nullptr;
  const PRESContentFilterPolicy *contentFilter = nullptr;
  void reset() { *this = ReaderQueueNewDouble{}; }
};

// The double's state, shared by every caller of the test program.
ReaderQueueNewDouble &readerQueueNewDouble();

}  // namespace korvane::test
