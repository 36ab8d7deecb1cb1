// Test-only stand-ins for a writer's topic-query publication, which the topic-query work
// provides: its publication pass over the active queries (reached only by the dispatch event, in
// the test that shows what the event does with a failed pass) and its acceptance of a query.
#include <gtest/gtest.h>

#include "presentation/tests/doubles/writer_topic_query_publication_double.h"

#include "presentation/reader/topic_query_selection.h"

int PRESPsWriter_publishActiveTopicQueries(REDACursor *, PRESPsServiceWriterRW *, int32_t *failReason,
                                           int *reschedule, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_publishActiveTopicQueries reached";
  if (failReason != nullptr) *failReason = 0x020D1001;
  if (reschedule != nullptr) *reschedule = 0;
  return 0;
}

namespace korvane::test {
WriterTopicQueryBeginDouble &writerTopicQueryBeginDouble() {
  static WriterTopicQueryBeginDouble d;
  return d;
}
}  // namespace korvane::test

int PRESPsWriter_beginTopicQueryPublication(REDACursor *, PRESPsServiceWriterRW *rwWriter, int *failReason,
                                            const PRESTopicQuerySelection *dataSelection,
                                            const MIGRtpsGuid *topicQueryGuid,
                                            const PRESInstanceHandle *directedReaderHandle,
                                            const PRESInstanceHandle *topicQueryInstanceHandle, REDAWorker *) {
  korvane::test::WriterTopicQueryBeginDouble &d = korvane::test::writerTopicQueryBeginDouble();
  if (!d.armed) {
    ADD_FAILURE() << "PRESPsWriter_beginTopicQueryPublication reached";
    if (failReason != nullptr) *failReason = 0x020D1001;
    return 0;
  }
  d.calls.push_back({rwWriter, *topicQueryGuid, *directedReaderHandle, *topicQueryInstanceHandle,
                     dataSelection != nullptr && dataSelection->filterExpression != nullptr
                         ? dataSelection->filterExpression
                         : ""});
  if (d.result == 0 && failReason != nullptr) *failReason = 0x020D1001;
  return d.result;
}
