// A participant of the object interface with a "DDS::String" topic, for the publisher's and
// writer's tests; the middleware heap holds as many blocks at the end of each test as before it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "korvane/dds_participant_default_qos.h"
#include "korvane/object_data_writer.h"
#include "korvane/object_publisher.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "platform/heap.h"

namespace korvane::test {

class PublisherWriterFixture : public HeapCheckedParticipantFixture {
 protected:
  void SetUp() override {
    HeapCheckedParticipantFixture::SetUp();
    if (HasFatalFailure()) return;
    p_ = create(qos_);
    ASSERT_NE(p_, nullptr);
    topic_ = p_->create_topic("WriterTopic", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(topic_, nullptr);
  }
  DDSPublisher *publisher() {
    return p_->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  }
  DDSDataWriter *writer(DDSPublisher *publisher, DDSTopic *topic = nullptr) {
    return publisher->create_datawriter(topic != nullptr ? topic : topic_, DDS_DATAWRITER_QOS_DEFAULT, nullptr,
                                        DDS_STATUS_MASK_NONE);
  }

  DDSDomainParticipant *p_ = nullptr;
  DDSTopic *topic_ = nullptr;
};

}  // namespace korvane::test
