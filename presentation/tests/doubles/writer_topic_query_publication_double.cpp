// Test-only stand-in for a writer's publication pass over its active topic queries, which the
// topic-query work provides. Only the dispatch event reaches it, and only in the test that shows
// what the event does with a failed pass.
#include <gtest/gtest.h>

#include "presentation/service/writer_topic_queries.h"

int PRESPsWriter_publishActiveTopicQueries(REDACursor *, PRESPsServiceWriterRW *, int32_t *failReason,
                                           int *reschedule, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_publishActiveTopicQueries reached";
  if (failReason != nullptr) *failReason = 0x020D1001;
  if (reschedule != nullptr) *reschedule = 0;
  return 0;
}
