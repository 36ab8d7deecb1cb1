// The reader's and the subscriber's listener records: each callback field, called as the
// middleware calls it, reaches the listener's callback of the same name with the typed reader (or
// the subscriber) the application holds and the middleware's own status; a throwing listener is
// caught.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_subscriber_settings.h"
#include "object_api/tests/reader_callbacks_noted.h"
#include "object_api/tests/reader_fixture.h"

namespace korvane::test {
namespace {

// Checks the C listener records behind a reader and a subscriber by calling their function
// pointers directly instead of waiting for real status changes. A test installs a Recorder, reads
// the record back with the get_listenerX call, and runs each entry of rows() against it. What
// arrives at the C++ listener lands in seen, where the name, entity pointer and status pointer are
// compared. The listener is installed with an empty status mask, and the tests take it off again
// before the local Recorder goes out of scope.
class Recorder : public ReaderCallbacksNoted<Recorder, DDSSubscriberListener> {
 public:
  void note(const char *callback, const void *entity, const void *status) {
    seen.push_back({callback, entity, status});
    // The call is stored before the throw, so a failing callback still counts as having arrived.
    if (throws) throw std::runtime_error("listener failure");
  }

  struct Seen {
    std::string callback;
    const void *entity;
    const void *status;
  };
  std::vector<Seen> seen;
  bool throws = false;
};

class ReaderListenerForwardingTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the code below would run on a half-built fixture.
    ASSERT_FALSE(HasFatalFailure());
    p_ = participant();
    ASSERT_NE(p_, nullptr);
    DDSTopic *topic = stringTopic(p_, "Forwarded");
    ASSERT_NE(topic, nullptr);
    subscriber_ = p_->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(subscriber_, nullptr);
    reader_ = subscriber_->create_datareader(topic, DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(reader_, nullptr);
  }

  // One callback to try: its expected name, a call made on the C record, and the status address
  // that must come out at the listener. That address is null for on_data_available, which carries
  // no status.
  struct Row {
    const char *callback;
    std::function<void(const DDS_DataReaderListener &, DDS_DataReader *)> call;
    const void *status;
  };
  // The lambdas capture this and pass the addresses of the fixture's own status members, so the
  // rows must not outlive the fixture. Each hands the record's listener_data back as the first
  // argument, which is how the record's functions find their listener.
  std::vector<Row> rows() {
    return {
        {"on_requested_deadline_missed",
         [this](auto &l, auto *r) { l.on_requested_deadline_missed(l.listener_data, r, &deadline_); }, &deadline_},
        {"on_requested_incompatible_qos",
         [this](auto &l, auto *r) { l.on_requested_incompatible_qos(l.listener_data, r, &qos_); }, &qos_},
        {"on_sample_rejected", [this](auto &l, auto *r) { l.on_sample_rejected(l.listener_data, r, &rejected_); },
         &rejected_},
        {"on_liveliness_changed",
         [this](auto &l, auto *r) { l.on_liveliness_changed(l.listener_data, r, &liveliness_); }, &liveliness_},
        {"on_data_available", [](auto &l, auto *r) { l.on_data_available(l.listener_data, r); }, nullptr},
        {"on_subscription_matched",
         [this](auto &l, auto *r) { l.on_subscription_matched(l.listener_data, r, &matched_); }, &matched_},
        {"on_sample_lost", [this](auto &l, auto *r) { l.on_sample_lost(l.listener_data, r, &lost_); }, &lost_},
    };
  }
  // Takes the reader part of a record, so it serves both the reader's own record and the one
  // embedded in the subscriber's. Its ASSERT leaves only this function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void expectRows(Recorder &recorder, const DDS_DataReaderListener &record) {
    for (const Row &row : rows()) {
      SCOPED_TRACE(row.callback);
      recorder.seen.clear();
      row.call(record, reader_->get_c_datareaderI());
      // Exactly one call must have arrived, and this has to hold before seen[0] is read.
      ASSERT_EQ(recorder.seen.size(), 1u);
      EXPECT_EQ(recorder.seen[0].callback, row.callback);
      // The C reader went in, but the listener must be given the DDSDataReader object that the
      // application created.
      EXPECT_EQ(recorder.seen[0].entity, static_cast<const void *>(reader_));
      EXPECT_EQ(recorder.seen[0].status, row.status);
      // A reader without a wrapper reaches nothing.
      recorder.seen.clear();
      row.call(record, nullptr);
      EXPECT_TRUE(recorder.seen.empty());
    }
  }

  DDSDomainParticipant *p_ = nullptr;
  DDSSubscriber *subscriber_ = nullptr;
  DDSDataReader *reader_ = nullptr;
  // Only the addresses of these statuses are compared, so their zeroed contents do not matter.
  DDS_RequestedDeadlineMissedStatus deadline_{};
  DDS_RequestedIncompatibleQosStatus qos_{};
  DDS_SampleRejectedStatus rejected_{};
  DDS_LivelinessChangedStatus liveliness_{};
  DDS_SubscriptionMatchedStatus matched_{};
  DDS_SampleLostStatus lost_{};
};

TEST_F(ReaderListenerForwardingTest, EachFieldOfTheReadersRecordReachesItsOwnCallback) {
  Recorder recorder;
  DDSDataReaderListener *asReaderListener = &recorder;
  ASSERT_EQ(reader_->set_listener(asReaderListener, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(reader_->get_listener(), asReaderListener);
  DDS_DataReaderListener record{};
  ASSERT_EQ(DDS_DataReader_get_listenerX(reader_->get_c_datareaderI(), &record), DDS_RETCODE_OK);
  ASSERT_NO_FATAL_FAILURE(expectRows(recorder, record));
  // The recorder is a local object, so the reader must let go of it before the test returns.
  ASSERT_EQ(reader_->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(reader_->get_listener(), nullptr);
}

TEST_F(ReaderListenerForwardingTest, TheSubscribersRecordReachesTheSameObjectThroughEveryField) {
  Recorder recorder;
  ASSERT_EQ(subscriber_->set_listener(&recorder, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(subscriber_->get_listener(), static_cast<DDSSubscriberListener *>(&recorder));
  DDS_SubscriberListener record{};
  ASSERT_EQ(DDS_Subscriber_get_listenerX(subscriber_->get_c_subscriberI(), &record), DDS_RETCODE_OK);
  // The subscriber's record holds a complete reader record, so the same seven rows apply to it
  // unchanged.
  ASSERT_NO_FATAL_FAILURE(expectRows(recorder, record.as_datareaderlistener));
  recorder.seen.clear();
  // This callback sits outside the embedded reader record but uses that record's listener_data, as
  // there is one listener object behind both.
  record.on_data_on_readers(record.as_datareaderlistener.listener_data, subscriber_->get_c_subscriberI());
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].callback, "on_data_on_readers");
  EXPECT_EQ(recorder.seen[0].entity, static_cast<const void *>(subscriber_));
  ASSERT_EQ(subscriber_->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(subscriber_->get_listener(), nullptr);
}

TEST_F(ReaderListenerForwardingTest, WhatAListenerThrowsIsCaughtAndLogged) {
  Recorder recorder;
  recorder.throws = true;
  ASSERT_EQ(reader_->set_listener(&recorder, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  DDS_DataReaderListener record{};
  ASSERT_EQ(DDS_DataReader_get_listenerX(reader_->get_c_datareaderI(), &record), DDS_RETCODE_OK);
  ApiLogCapture log;
  for (const Row &row : rows()) {
    SCOPED_TRACE(row.callback);
    // The exception has to stop inside the record's function, because its caller in the middleware
    // is C code that cannot handle it.
    EXPECT_NO_THROW(row.call(record, reader_->get_c_datareaderI()));
  }
  // seen is not cleared between rows here, so it adds up to one entry per row, seven in all, and
  // the log must hold as many messages.
  EXPECT_EQ(recorder.seen.size(), rows().size());
  EXPECT_EQ(log.count("exception thrown by a listener"), static_cast<int>(rows().size())) << log.text();
  ASSERT_EQ(reader_->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
