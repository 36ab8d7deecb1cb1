// A service of an enabled participant with one keyed reader (object id 0x07, not enabled) holding
// what enabling gives it (the keyed test type's plug-in), so that its own store and its topic
// queries' stores are the keyed collators that store creation makes from its record.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "presentation/collator/reader_collator.h"
#include "presentation/entity.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/topic_query.h"
#include "presentation/tests/fixtures/reader_store_creation.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace korvane::test {

class ReaderStoreTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, newService());
    PRESTopic *topic = makeTopic("Squares");
    int failReason = 0;
    subscriber_ = ops()->createGroup(ops(), &failReason, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic && subscriber_) << log_.text();
    endpoint_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber_, &topic->localTopicWR,
                                           &typePlugin_, 0x07, nullptr, nullptr, 0, worker_);
    ASSERT_NE(nullptr, endpoint_) << log_.text();
    reader_ = reinterpret_cast<PRESPsReader *>(endpoint_);
    // Stores are made with the names of the reader's topic type, which the reader's enable takes
    // from its enabled topic.
    ASSERT_EQ(1, enable(participant_)) << log_.text();
    ASSERT_EQ(1, PRESTopic_enable(topic, &failReason, worker_)) << log_.text();
    reader_->topicTypeWR = topic->topicTypeWR;
    rw()->_typePlugin = &type_.plugin;
    rw()->endpointData = type_.endpointData();
  }
  void TearDown() override {
    if (rw() != nullptr && rw()->_collator != nullptr) {
      PRESCstReaderCollator_delete(rw()->_collator);
      rw()->_collator = nullptr;
    }
    if (endpoint_ != nullptr) endpoint_->parent.state.store(PRES_ENTITY_STATE_CREATED);
    int failReason = 0;
    if (service_ != nullptr && subscriber_ != nullptr) {
      EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, subscriber_, worker_)) << log_.text();
    }
    ServiceTest::TearDown();
  }

  PRESPsServiceReaderRW *rw() {
    if (endpoint_ == nullptr) return nullptr;
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(endpoint_) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }
  // The reader's own store, made from its record as enabling makes it.
  PRESCstReaderCollator *newCollator() {
    void *store = makeReaderStore(service_, reader_, nullptr, nullptr, nullptr, worker_);
    EXPECT_NE(nullptr, store) << log_.text();
    return static_cast<PRESCstReaderCollator *>(store);
  }
  // The store that enabling gave the topic query (a collator: the reader is keyed).
  static PRESCstReaderCollator *storeOf(PRESTopicQuery *q) {
    return static_cast<PRESCstReaderCollator *>(PRESTopicQuery_getQueue(q));
  }

  TestType type_{TestTypeKind::Key8};
  PRESGroup *subscriber_ = nullptr;
  PRESLocalEndpoint *endpoint_ = nullptr;
  PRESPsReader *reader_ = nullptr;
};

}  // namespace korvane::test
