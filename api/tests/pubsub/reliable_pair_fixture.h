// A reliable, keep-all writer and reader on the keyed topic of one participant, matched before
// each case. A derived fixture adjusts either QoS before its endpoint is created, and writes
// keyed samples through the untyped road; the identity each sample got comes back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_string.h"
#include "korvane/dds_write_params.h"

namespace korvane::test {

class ReliablePairFixture : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    subscriber_ = createSubscriber();
    ASSERT_NE(publisher_, nullptr);
    ASSERT_NE(subscriber_, nullptr);
    writer_ = createReliableWriter(publisher_);
    ASSERT_NE(writer_, nullptr);
    DDS_DataReaderQos rq;
    ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    customizeReaderQos(&rq);
    reader_ = createReader(subscriber_, keyedTopic_, &rq);
    DDS_DataReaderQos_finalize(&rq);
    ASSERT_NE(reader_, nullptr);
    // Samples written before the writer knows the reader are not the reader's to acknowledge.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_PublicationMatchedStatus pub;
      ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer_, &pub), DDS_RETCODE_OK);
      if (pub.current_count >= 1) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer and the reader did not match";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  virtual void customizeWriterQos(DDS_DataWriterQos *) {}
  virtual void customizeReaderQos(DDS_DataReaderQos *) {}

  // A writer of the fixture's kind on the keyed topic in publisher.
  DDS_DataWriter *createReliableWriter(DDS_Publisher *publisher) {
    DDS_DataWriterQos wq;
    EXPECT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    customizeWriterQos(&wq);
    DDS_DataWriter *w = createWriter(publisher, keyedTopic_, &wq);
    DDS_DataWriterQos_finalize(&wq);
    return w;
  }

  // Writes one sample of key and gives the identity it got.
  DDS_SampleIdentity_t write(const char *key) {
    DDS_KeyedString sample;
    sample.key = DDS_String_dup(key);
    sample.value = DDS_String_dup("v");
    DDS_WriteParams_t params;
    params.replace_auto = DDS_BOOLEAN_TRUE;
    EXPECT_EQ(DDS_DataWriter_write_w_params_untyped_generalI(writer_, nullptr, &sample, &params), DDS_RETCODE_OK);
    return params.identity;
  }

  DDS_Publisher *publisher_ = nullptr;
  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

}  // namespace korvane::test
