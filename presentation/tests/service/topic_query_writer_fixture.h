// A service with one writer of "Squares" (created, not enabled) on a publisher, and the
// service's remote topic query allocation {2, 50, 4}: what the tests of a writer's topic-query
// lists and of its topic-query publication start from. rw_ is the writer's record.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "presentation/tests/participant_harness.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {

class TopicQueryWriterTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    serviceProperty_.remoteTopicQueryAllocation = {2, 50, 4};
    ASSERT_NE(nullptr, participant());
    ASSERT_NE(nullptr, newService());
    int failReason = 0;
    PRESTopic *topic = makeTopic("Squares");
    PRESGroup *publisher = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic && publisher);
    PRESLocalEndpoint *writer = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher, &topic->localTopicWR,
                                                           &typePlugin_, 0x02, nullptr, nullptr, 0, worker_);
    ASSERT_NE(nullptr, writer) << log_.text();
    rw_ = reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(writer) -
                                                    offsetof(PRESPsServiceWriterRW, endpoint));
  }
  PRESPsServiceWriterRW *rw_ = nullptr;
};

}  // namespace korvane::test
