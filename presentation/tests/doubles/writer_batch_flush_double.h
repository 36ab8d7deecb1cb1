// The test double of a batching writer's flush, which the writer's batching provides. A test that
// drives a batching writer arms it with the answer it wants; unarmed, reaching it fails the test.
#pragma once

namespace korvane::test {

struct WriterBatchFlushDouble {
  bool armed = false;
  int result = 1;
  int failReason = 0;  // written on a 0 result
  int calls = 0;
};

// The double's state, shared by every caller of the test program.
WriterBatchFlushDouble &writerBatchFlushDouble();

}  // namespace korvane::test
