// Failing stand-ins for the remote topic-query operations not yet written, so that the tree links
// while they are built; each goes as its real definition arrives.
#include <gtest/gtest.h>

#include "presentation/service/remote_topic_queries.h"

int PRESPsService_cancelRemoteReaderTopicQueries(PRESPsService *, int32_t *, const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_cancelRemoteReaderTopicQueries reached";
  return 0;
}
