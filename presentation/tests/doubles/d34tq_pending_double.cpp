// Failing stand-ins for the topic-query operations not yet written, so that the tree links while
// they are built one by one; each goes as its real definition arrives.
#include <gtest/gtest.h>

#include "presentation/service/remote_topic_queries.h"

#define PENDING(NAME) \
  ADD_FAILURE() << #NAME " reached"; \
  return 0

int PRESPsService_lookupRemoteTopicQuery(PRESPsService *, PRESTopicQuerySelection *, MIGRtpsGuid *, REDACursor **,
                                         const MIGRtpsGuid *, REDAWorker *) {
  PENDING(PRESPsService_lookupRemoteTopicQuery);
}
int PRESPsService_dispatchReceivedTopicQuerySample(PRESPsService *, int *, const char *, int32_t, void *, void *,
                                                   REDAWorker *) {
  PENDING(PRESPsService_dispatchReceivedTopicQuerySample);
}
int PRESPsService_dispatchTopicQueryOnReception(PRESPsService *, int *, const PRESTopicQueryDispatchInfo *,
                                                REDAWorker *) {
  PENDING(PRESPsService_dispatchTopicQueryOnReception);
}
int PRESPsService_dispatchTopicQueryI(PRESPsService *, int *, const PRESTopicQuerySelection *, const MIGRtpsGuid *,
                                      const MIGRtpsGuid *, const PRESTypePluginInstanceHandle *, REDAWorker *) {
  PENDING(PRESPsService_dispatchTopicQueryI);
}
int PRESPsService_cancelTopicQuery(PRESPsService *, int *, const MIGRtpsGuid *, REDAWorker *) {
  PENDING(PRESPsService_cancelTopicQuery);
}
