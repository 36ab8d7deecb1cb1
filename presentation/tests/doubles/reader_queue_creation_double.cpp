// Test-only stand-in for making a reader's sample store, which matching provides.
#include "presentation/tests/doubles/reader_queue_creation_double.h"

#include <gtest/gtest.h>

namespace korvane::test {
ReaderQueueCreationDouble &ReaderQueueCreationDouble::instance() {
  static ReaderQueueCreationDouble d;
  return d;
}
}  // namespace korvane::test

void *PRESPsService_createReaderQueue(PRESPsService * /*service*/, int32_t /*tarnwellRequestDepth*/,
                                      const PRESOctetGuid *topicQueryGuid,
                                      PRESPsServiceReaderGroupRW * /*rwReaderGroup*/,
                                      const PRESPsServiceReaderRO * /*roReader*/, PRESPsServiceReaderRW *rwReader,
                                      const char * /*topicName*/, const char * /*typeName*/, REDAWorker * /*worker*/) {
  korvane::test::ReaderQueueCreationDouble &d = korvane::test::ReaderQueueCreationDouble::instance();
  korvane::test::ReaderQueueCreationCall call{};
  if (topicQueryGuid != nullptr) call.topicQueryGuid = *topicQueryGuid;
  call.forTopicQuery = topicQueryGuid != nullptr;
  call.rwReader = rwReader;
  d.calls.push_back(call);
  if (!d.maker) {
    ADD_FAILURE() << "PRESPsService_createReaderQueue reached";
    return nullptr;
  }
  return d.maker(call);
}
