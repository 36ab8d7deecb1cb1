// The stand-in for making a reader's sample store, which matching provides: a test that enables a
// topic query installs the maker it wants (one that hands back a real collator, or refuses);
// without one, reaching it fails the test.
#pragma once

#include <functional>
#include <vector>

#include "presentation/service/reader_queue_creation.h"

namespace korvane::test {

struct ReaderQueueCreationCall {
  PRESOctetGuid topicQueryGuid;
  bool forTopicQuery;
  const void *rwReader;
};

struct ReaderQueueCreationDouble {
  // Answers the calls; null fails the test at the call.
  std::function<void *(const ReaderQueueCreationCall &)> maker;
  std::vector<ReaderQueueCreationCall> calls;
  static ReaderQueueCreationDouble &instance();
  void reset() {
    maker = nullptr;
    calls.clear();
  }
};

}  // namespace korvane::test
