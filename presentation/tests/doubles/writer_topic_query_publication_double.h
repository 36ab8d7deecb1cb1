// The test double of a writer accepting a topic query, which the topic-query publication work
// provides. A test that dispatches stored queries arms it and reads the begins it was asked for;
// unarmed, reaching it fails the test.
#pragma once

#include <string>
#include <vector>

#include "presentation/service/writer_topic_queries.h"

namespace korvane::test {

struct WriterTopicQueryBegin {
  const PRESPsServiceWriterRW *rwWriter;
  MIGRtpsGuid topicQueryGuid;
  PRESInstanceHandle directedReaderHandle;
  PRESInstanceHandle topicQueryInstanceHandle;
  std::string filterExpression;
};

struct WriterTopicQueryBeginDouble {
  bool armed = false;
  int result = 1;
  std::vector<WriterTopicQueryBegin> calls;
  void reset() { *this = WriterTopicQueryBeginDouble{}; }
};

WriterTopicQueryBeginDouble &writerTopicQueryBeginDouble();

}  // namespace korvane::test
