// Failing stand-ins for the topic-query operations not yet written, so that the tree links while
// they are built one by one; each goes as its real definition arrives.
#include <gtest/gtest.h>

#include "presentation/writer/writer_topic_query_publication.h"

#define PENDING(NAME) \
  ADD_FAILURE() << #NAME " reached"; \
  return 0

int PRESPsWriter_createContentFilterPolicyFromTopicQuery(PRESPsServiceWriterRW *, int *, PRESContentFilterPolicy *,
                                                         const PRESTopicQuerySelection *, REDAWorker *) {
  PENDING(PRESPsWriter_createContentFilterPolicyFromTopicQuery);
}
int PRESPsWriter_addTopicQuery(PRESPsServiceWriterRW *, const MIGRtpsGuid *, const PRESContentFilterPolicy *,
                               const PRESInstanceHandle *, REDAWorker *) {
  PENDING(PRESPsWriter_addTopicQuery);
}
int PRESPsWriter_publishActiveTopicQuery(REDACursor *, PRESPsServiceWriterRW *, int32_t *, int32_t *, int *,
                                         PRESPsWriterActiveTopicQuery *, int32_t, REDAWorker *) {
  PENDING(PRESPsWriter_publishActiveTopicQuery);
}
