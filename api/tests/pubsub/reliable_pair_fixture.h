// A reliable, keep-all writer and reader on the keyed topic of one participant, matched before
// each case, over a fixture of one publisher and one subscriber that makes such endpoints. A
// derived fixture adjusts either QoS before its endpoint is created, and writes keyed samples
// through the untyped road; the identity each sample got comes back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_string.h"
#include "korvane/dds_write_params.h"

namespace korvane::test {

// Waits until the writer counts a matched reader and, when reader is given, the reader a matched
// writer; a fatal failure after 10 s.
inline void awaitMatch(DDS_DataWriter *writer, DDS_DataReader *reader = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    DDS_PublicationMatchedStatus pub;
    ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &pub), DDS_RETCODE_OK);
    bool matched = pub.current_count >= 1;
    if (reader != nullptr) {
      DDS_SubscriptionMatchedStatus sub;
      ASSERT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &sub), DDS_RETCODE_OK);
      matched = matched && sub.current_count >= 1;
    }
    if (matched) return;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer and the reader did not match";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// One publisher and one subscriber of the participant, and the reliable endpoints made on them.
class ReliableEndpointsFixture : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    subscriber_ = createSubscriber();
    ASSERT_NE(publisher_, nullptr);
    ASSERT_NE(subscriber_, nullptr);
  }

  // A reliable, keep-all writer on topic in publisher; adjust changes its QoS before it is created.
  DDS_DataWriter *makeReliableWriter(DDS_Publisher *publisher, DDS_Topic *topic,
                                     const std::function<void(DDS_DataWriterQos *)> &adjust = {}) {
    DDS_DataWriterQos wq;
    EXPECT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    if (adjust) adjust(&wq);
    DDS_DataWriter *w = createWriter(publisher, topic, &wq);
    DDS_DataWriterQos_finalize(&wq);
    return w;
  }

  // A reliable, keep-all reader on topic in the subscriber; adjust changes its QoS before it is created.
  DDS_DataReader *makeReliableReader(DDS_Topic *topic, const std::function<void(DDS_DataReaderQos *)> &adjust = {}) {
    return withReliableReaderQos(adjust,
                                 [&](const DDS_DataReaderQos *rq) { return createReader(subscriber_, topic, rq); });
  }
  // The same with a listener for the statuses of mask, in subscriber (the fixture's when null).
  DDS_DataReader *makeListeningReliableReader(DDS_Topic *topic, const DDS_DataReaderListener *listener,
                                              DDS_StatusMask mask, DDS_Subscriber *subscriber = nullptr) {
    return withReliableReaderQos({}, [&](const DDS_DataReaderQos *rq) {
      return createReader(subscriber != nullptr ? subscriber : subscriber_, topic, rq, listener, mask);
    });
  }
  // The same on any topic description; the fixture does not delete it, the caller does.
  DDS_DataReader *makeUnlistedReliableReader(DDS_TopicDescription *description,
                                             const std::function<void(DDS_DataReaderQos *)> &adjust = {}) {
    return withReliableReaderQos(adjust, [&](const DDS_DataReaderQos *rq) {
      return DDS_Subscriber_create_datareader(subscriber_, description, rq, nullptr, DDS_STATUS_MASK_NONE);
    });
  }



  DDS_Publisher *publisher_ = nullptr;
  DDS_Subscriber *subscriber_ = nullptr;

 private:
  using ReaderCreation = std::function<DDS_DataReader *(const DDS_DataReaderQos *)>;
  static DDS_DataReader *withReliableReaderQos(const std::function<void(DDS_DataReaderQos *)> &adjust,
                                              const ReaderCreation &create) {
    DDS_DataReaderQos rq;
    EXPECT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    if (adjust) adjust(&rq);
    DDS_DataReader *r = create(&rq);
    DDS_DataReaderQos_finalize(&rq);
    return r;
  }
};

class ReliablePairFixture : public ReliableEndpointsFixture {
 protected:
  void SetUp() override {
    ReliableEndpointsFixture::SetUp();
    if (HasFatalFailure()) return;
    writer_ = createReliableWriter(publisher_);
    ASSERT_NE(writer_, nullptr);
    reader_ = makeReliableReader(keyedTopic_, [this](DDS_DataReaderQos *rq) { customizeReaderQos(rq); });
    ASSERT_NE(reader_, nullptr);
    // Samples written before the writer knows the reader are not the reader's to acknowledge.
    ASSERT_NO_FATAL_FAILURE(awaitMatch(writer_));
  }

  virtual void customizeWriterQos(DDS_DataWriterQos *) {}
  virtual void customizeReaderQos(DDS_DataReaderQos *) {}

  // A writer of the fixture's kind on the keyed topic in publisher.
  DDS_DataWriter *createReliableWriter(DDS_Publisher *publisher) {
    return makeReliableWriter(publisher, keyedTopic_, [this](DDS_DataWriterQos *wq) { customizeWriterQos(wq); });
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

  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

}  // namespace korvane::test
