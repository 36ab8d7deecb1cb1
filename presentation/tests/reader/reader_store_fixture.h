// A service of an enabled participant with one keyed reader (object id 0x07, not enabled) and real keyed collators made on
// demand as the reader's or its topic queries' stores: the store maker of the reader-queue
// stand-in hands them out, so enabling a topic query runs its steps on a real store.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "presentation/collator/reader_collator.h"
#include "presentation/entity.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/reader_record.h"
#include "presentation/tests/doubles/reader_queue_creation_double.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace korvane::test {

class ReaderStoreTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ReaderQueueCreationDouble::instance().reset();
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
    ReaderQueueCreationDouble::instance().reset();
    ServiceTest::TearDown();
  }

  PRESPsServiceReaderRW *rw() {
    if (endpoint_ == nullptr) return nullptr;
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(endpoint_) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }
  // A keyed collator of the test type, as the reader's store maker would make it.
  PRESCstReaderCollator *newCollator() {
    PRESCstReaderCollatorProperty property;
    PRESCstReaderCollatorProperty_getDefault(&property);
    property.guid = {{1, 2, 3}, 0x00000107u};
    property.virtualGuid = property.guid;
    property.topicName = const_cast<char *>("Squares");
    property.typeName = const_cast<char *>("TestKey8");
    property.maxQueryConditionFilters = 4;
    return PRESCstReaderCollator_new(&property, nullptr, nullptr, &type_.plugin, type_.endpointData(), clock(),
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // The store maker hands out new collators (and remembers them).
  void makeCollators() {
    ReaderQueueCreationDouble::instance().maker = [this](const ReaderQueueCreationCall &) -> void * {
      PRESCstReaderCollator *c = newCollator();
      made_.push_back(c);
      return c;
    };
  }

  TestType type_{TestTypeKind::Key8};
  PRESGroup *subscriber_ = nullptr;
  PRESLocalEndpoint *endpoint_ = nullptr;
  PRESPsReader *reader_ = nullptr;
  std::vector<PRESCstReaderCollator *> made_;
};

}  // namespace korvane::test
