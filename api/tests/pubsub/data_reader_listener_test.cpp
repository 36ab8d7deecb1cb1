// A data reader's listener and statuses over real subscribers and readers: which level's listener
// takes a status, the values each status callback receives, reads that consume or keep a status's
// changes, the listener checks, and a write from inside on_data_available.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_reader_listener.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/event_thread_barrier.h"
#include "api/tests/pubsub/listener_test_support.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"

namespace korvane::test {
namespace {

// Drives a reader's statuses by hand and by real writes, and checks who is called and what stays
// changed afterwards. Listener records carry in listener_data a pointer to one counter of the
// shared ListenerCalls record, so a count in endpoint, group or participant names the level that
// was called, while entity and first to third hold the arguments. Hand-driven tests store a status
// with a set call, dispatch it with call_listenerT and then look at the record and the reader's
// change bits. Tests with real samples write repeatedly until a callback is seen. Tests must
// consume leftover statuses and remove factory hooks themselves.
class DataReaderListenerTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // The record is reached through a function and does not belong to the fixture, so what an
    // earlier test counted is wiped before this test's listeners point at it.
    listenerCalls().reset();
  }
  void TearDown() override {
    // Comes before the base teardown, so that the participant no longer holds a test's listener
    // while its entities are being taken down.
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
    PubSubFixture::TearDown();
  }

  // Each call makes a subscriber of its own, so a subscriber listener given here serves just this
  // reader. Failures are recorded with EXPECT, because a gtest ASSERT cannot be used in a function
  // that returns a value; the caller has to check for null itself.
  DDS_DataReader *makeReader(const DDS_DataReaderListener *listener, DDS_StatusMask mask,
                             const DDS_SubscriberListener *subscriberListener = nullptr,
                             DDS_StatusMask subscriberMask = DDS_STATUS_MASK_NONE) {
    DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, subscriberListener, subscriberMask);
    EXPECT_NE(subscriber, nullptr);
    if (subscriber == nullptr) return nullptr;
    DDS_DataReader *reader = createReader(subscriber, keyedTopic_, &DDS_DATAREADER_QOS_DEFAULT, listener, mask);
    EXPECT_NE(reader, nullptr);
    return reader;
  }

  // Writes a sample-lost status of (total, change) and delivers it now, once the notifications
  // that installing the row's listeners posted have run (else one of them could deliver the status
  // first, and this call would then hand its listener a copy with nothing changed).
  void fireSampleLost(DDS_DataReader *reader, DDS_Long total, DDS_Long change) {
    ASSERT_TRUE(waitForEventThread(participant_)) << "the participant's event thread did not come round";
    DDS_SampleLostStatus status;
    status.total_count = total;
    status.total_count_change = change;
    // Storing and dispatching are separate steps: this one leaves the status changed on the
    // reader, and call_listenerT then looks for a listener to take it. The ASSERTs end only this
    // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(DDS_DataReader_set_sample_lost_statusT(reader, &status), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DataReader_call_listenerT(reader, DDS_SAMPLE_LOST_STATUS), DDS_RETCODE_OK);
  }
};

// Which level takes a reader status: the reader's, else the subscriber's, else the participant's;
// a level whose mask holds it without a listener keeps it (no later level is asked, the status
// stays changed). Group and participant callbacks get the reader.
TEST_F(DataReaderListenerTest, TheFirstLevelWhoseMaskHoldsTheStatusTakesIt) {
  enum Expect { READER, SUBSCRIBER, PARTICIPANT, NOBODY };
  struct Row {
    const char *name;
    bool readerMask, readerListener, subscriberMask, subscriberListener, participantMask, participantListener;
    Expect expect;
  };
  // The columns are mask and listener for reader, subscriber and participant in turn. In "reader
  // mask without listener" the reader's mask holds the bit but its listener is null, so the search
  // stops there: the subscriber and participant could both serve the status, yet all three
  // counters stay 0 and the bit stays set.
  const Row rows[] = {
      {"all three", true, true, true, true, true, true, READER},
      {"reader mask clear", false, true, true, true, true, true, SUBSCRIBER},
      {"reader and subscriber clear", false, true, false, true, true, true, PARTICIPANT},
      {"no mask holds it", false, true, false, true, false, true, NOBODY},
      {"reader mask without listener", true, false, true, true, true, true, NOBODY},
      {"subscriber mask without listener", false, true, true, false, true, true, NOBODY},
  };
  ListenerCalls &calls = listenerCalls();
  const DDS_StatusMask bit = DDS_SAMPLE_LOST_STATUS;
  // Raised by one before each row's delivery, so the six rows use 21 to 26 and a value delivered
  // late from another row's reader cannot pass for this row's total.
  DDS_Long total = 20;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    calls.reset();
    DDS_DomainParticipantListener participantListener = fullParticipantListener(&calls.participant);
    // All rows share the fixture's one participant, so its listener and mask are replaced here
    // each time round, whereas the reader and subscriber are made anew.
    ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, row.participantListener ? &participantListener : nullptr,
                                                 row.participantMask ? bit : DDS_STATUS_MASK_NONE),
              DDS_RETCODE_OK);
    // The null is on_data_on_readers, which is not needed because the subscriber's mask holds at
    // most the sample lost bit.
    DDS_SubscriberListener subscriberListener{fullReaderListener(&calls.group), nullptr};
    DDS_DataReaderListener readerListener = fullReaderListener(&calls.endpoint);
    DDS_DataReader *reader = makeReader(row.readerListener ? &readerListener : nullptr,
                                        row.readerMask ? bit : DDS_STATUS_MASK_NONE,
                                        row.subscriberListener ? &subscriberListener : nullptr,
                                        row.subscriberMask ? bit : DDS_STATUS_MASK_NONE);
    ASSERT_NE(reader, nullptr);
    ++total;
    ASSERT_NO_FATAL_FAILURE(fireSampleLost(reader, total, 3));
    // All three counters are compared in every row, so a status handed to two levels fails just as
    // one handed to the wrong level does.
    EXPECT_EQ(calls.endpoint.load(), row.expect == READER ? 1 : 0);
    EXPECT_EQ(calls.group.load(), row.expect == SUBSCRIBER ? 1 : 0);
    EXPECT_EQ(calls.participant.load(), row.expect == PARTICIPANT ? 1 : 0);
    // Has to be read before the plain getter at the end of the row, since that getter clears the
    // very bit being checked.
    const DDS_StatusMask changes = DDS_DataReader_get_status_changesI(&reader->_entity);
    if (row.expect == NOBODY) {
      EXPECT_EQ(changes & bit, bit) << "a status nobody was called for stays changed";
    } else {
      EXPECT_EQ(calls.entity.load(), static_cast<void *>(reader)) << "the reader is the entity";
      EXPECT_EQ(calls.first.load(), total);
      EXPECT_EQ(calls.second.load(), 3);
      EXPECT_EQ(changes & bit, 0u) << "a status a listener took is no longer changed";
    }
    // Nothing stays pending for the next row's listeners to be given.
    DDS_SampleLostStatus consumed;
    // Readers of earlier rows still exist. After "no mask holds it", for instance, the old reader
    // has an undelivered status and no mask of its own, so the participant listener set for the
    // next row could receive it and count 1 where 0 is expected.
    ASSERT_EQ(DDS_DataReader_get_sample_lost_status(reader, &consumed), DDS_RETCODE_OK);
  }
}

TEST_F(DataReaderListenerTest, EachStatusReachesItsCallbackWithItsValues) {
  ListenerCalls &calls = listenerCalls();
  DDS_DataReaderListener listener = fullReaderListener(&calls.endpoint);
  // Data on readers is reported through the subscriber's listener, which has the
  // on_data_on_readers callback; a reader's listener has none, so the bit is left out.
  const DDS_StatusMask mask = DDS_STATUS_MASK_ALL & ~DDS_DATA_ON_READERS_STATUS;
  DDS_DataReader *reader = makeReader(&listener, mask);
  ASSERT_NE(reader, nullptr);
  struct Row {
    const char *name;
    DDS_StatusMask bit;
    // The lambdas capture reader by reference and only run inside the loop below, so a row must
    // not be used after this test's scope ends.
    std::function<DDS_ReturnCode_t()> write;
    // What the callback should record: the running count, its change, and one further field that
    // differs by status, such as the first key hash byte or the last reason.
    DDS_Long first, second, third;
  };
  // The counts 121 to 165 and changes 1 to 5 differ from row to row, so a callback wired to
  // another status, or one that swaps two fields, shows up as a wrong number.
  const Row rows[] = {
      {"requested deadline missed", DDS_REQUESTED_DEADLINE_MISSED_STATUS,
       [&] {
         DDS_RequestedDeadlineMissedStatus s;
         s.total_count = 121;
         s.total_count_change = 1;
         s.last_instance_handle.keyHash[0] = 0x3C;
         return DDS_DataReader_set_requestedDeadlineMissedStatusT(reader, &s);
       },
       121, 1, 0x3C},
      {"sample rejected", DDS_SAMPLE_REJECTED_STATUS,
       [&] {
         DDS_SampleRejectedStatus s;
         s.total_count = 132;
         s.total_count_change = 2;
         s.last_reason = static_cast<DDS_SampleRejectedStatusKind>(3);
         return DDS_DataReader_set_sample_rejected_statusT(reader, &s);
       },
       132, 2, 3},
      {"liveliness changed", DDS_LIVELINESS_CHANGED_STATUS,
       [&] {
         DDS_LivelinessChangedStatus s;
         s.alive_count = 143;
         s.alive_count_change = 3;
         s.not_alive_count = 6;
         return DDS_DataReader_set_liveliness_changed_statusT(reader, &s);
       },
       143, 3, 6},
      {"subscription matched", DDS_SUBSCRIPTION_MATCHED_STATUS,
       [&] {
         DDS_SubscriptionMatchedStatus s;
         s.total_count = 154;
         s.total_count_change = 4;
         s.current_count = 7;
         return DDS_DataReader_set_subscription_matched_statusT(reader, &s);
       },
       154, 4, 7},
      {"sample lost", DDS_SAMPLE_LOST_STATUS,
       [&] {
         DDS_SampleLostStatus s;
         s.total_count = 165;
         s.total_count_change = 5;
         s.last_reason = static_cast<DDS_SampleLostStatusKind>(2);
         return DDS_DataReader_set_sample_lost_statusT(reader, &s);
       },
       165, 5, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    calls.reset();
    ASSERT_EQ(row.write(), DDS_RETCODE_OK);
    // Only this row's bit is passed, so the single call counted below has to come from the status
    // just written.
    ASSERT_EQ(DDS_DataReader_call_listenerT(reader, row.bit), DDS_RETCODE_OK);
    EXPECT_EQ(calls.endpoint.load(), 1);
    EXPECT_EQ(calls.entity.load(), static_cast<void *>(reader));
    EXPECT_EQ(calls.first.load(), row.first);
    EXPECT_EQ(calls.second.load(), row.second);
    EXPECT_EQ(calls.third.load(), row.third);
  }
}

// Follows one written status through four reads. Both _ex reads see changes of 2 and 1, the first
// plain read still sees 2 and resets the changes, and the second plain read sees total_count 4
// with both changes 0.
TEST_F(DataReaderListenerTest, ThePlainGetterConsumesChangesAndTheExGetterWithoutTheFlagKeepsThem) {
  DDS_DataReader *reader = makeReader(nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(reader, nullptr);
  DDS_SubscriptionMatchedStatus written;
  written.total_count = 4;
  written.total_count_change = 2;
  written.current_count = 1;
  written.current_count_change = 1;
  ASSERT_EQ(DDS_DataReader_set_subscription_matched_statusT(reader, &written), DDS_RETCODE_OK);
  // The second pass is the real check: it would read 0 if the first had consumed the changes.
  for (int i = 0; i < 2; ++i) {
    DDS_SubscriptionMatchedStatus read;
    ASSERT_EQ(DDS_DataReader_get_subscription_matched_status_ex(reader, &read, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
    EXPECT_EQ(read.total_count_change, 2);
    EXPECT_EQ(read.current_count_change, 1);
  }
  // Reading without the flag keeps the status bit as well as the change counts.
  EXPECT_NE(DDS_DataReader_get_status_changesI(&reader->_entity) & DDS_SUBSCRIPTION_MATCHED_STATUS, 0u);
  DDS_SubscriptionMatchedStatus first;
  ASSERT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &first), DDS_RETCODE_OK);
  EXPECT_EQ(first.total_count_change, 2);
  DDS_SubscriptionMatchedStatus second;
  ASSERT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &second), DDS_RETCODE_OK);
  // Consuming resets only the changes; the running total survives.
  EXPECT_EQ(second.total_count, 4);
  EXPECT_EQ(second.total_count_change, 0);
  EXPECT_EQ(second.current_count_change, 0);
  EXPECT_EQ(DDS_DataReader_get_status_changesI(&reader->_entity) & DDS_SUBSCRIPTION_MATCHED_STATUS, 0u);
}

TEST_F(DataReaderListenerTest, ListenerAndStatusArgumentsAreChecked) {
  ListenerCalls &calls = listenerCalls();
  DDS_DataReaderListener installed = fullReaderListener(&calls.endpoint);
  DDS_DataReader *reader = makeReader(&installed, DDS_SAMPLE_LOST_STATUS);
  ASSERT_NE(reader, nullptr);
  {
    // A listener that cannot serve data available is refused without a message of its own.
    ApiLogCapture log;
    // Points at the group counter while the installed listener points at endpoint, so the
    // listener_data check after this block can tell which of the two the reader holds.
    DDS_DataReaderListener lacking = fullReaderListener(&calls.group);
    lacking.on_data_available = nullptr;
    EXPECT_EQ(DDS_DataReader_set_listener(reader, &lacking, DDS_DATA_AVAILABLE_STATUS), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("Bad parameter"), 0);
  }
  EXPECT_EQ(DDS_DataReader_get_listener(reader).listener_data, &calls.endpoint) << "the old listener stays";
  {
    ApiLogCapture log;
    // An empty mask is accepted, with a warning, even though the listener has callbacks; only a
    // mask bit whose callback is null is refused above.
    EXPECT_EQ(DDS_DataReader_set_listener(reader, &installed, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
    EXPECT_EQ(log.count("Warning: setting a listener with STATUS_MASK_NONE will disable all callbacks"), 1);
  }
  // This getter returns the record by value and has no return code, so a null reader shows as a
  // record without callbacks. The X and XI forms report bad parameters through their return code.
  EXPECT_EQ(DDS_DataReader_get_listener(nullptr).on_data_available, nullptr);
  DDS_DataReaderListener out{};
  EXPECT_EQ(DDS_DataReader_get_listenerX(reader, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReader_get_listenerXI(nullptr, &out), DDS_RETCODE_BAD_PARAMETER);

  DDS_DataReaderProtocolStatus protocol;
  DDS_InstanceHandle_t invalid = DDS_HANDLE_NIL;
  {
    ApiLogCapture log;
    // The message names publication_handle, which shows that the nil handle caused the refusal and
    // not the reader or the status.
    EXPECT_EQ(DDS_DataReader_get_matched_publication_datareader_protocol_status(reader, &protocol, &invalid),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: publication_handle"), 1);
  }
  EXPECT_EQ(DDS_DataReader_get_matched_publication_datareader_protocol_status(reader, &protocol, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReader_set_matched_publication_datareader_protocol_statusT(reader, &protocol, &invalid),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReader_get_sample_lost_status(reader, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataReader_set_sample_lost_statusT(nullptr, nullptr), DDS_RETCODE_BAD_PARAMETER);
  DDS_DataReaderCacheStatus cache;
  // These two succeed although this test has made no writer: the reader's own totals need no
  // matched publication, unlike the per-publication calls above.
  EXPECT_EQ(DDS_DataReader_get_datareader_cache_status(reader, &cache), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataReader_get_datareader_protocol_status(reader, &protocol), DDS_RETCODE_OK);
}

// A reader made isolated ("dds.data_reader.is_isolated") never hands a status to the participant's
// listener; an ordinary reader beside it does.
TEST_F(DataReaderListenerTest, AnIsolatedReaderNeverReachesTheParticipantListener) {
  ListenerCalls &calls = listenerCalls();
  DDS_DomainParticipantListener participantListener = fullParticipantListener(&calls.participant);
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &participantListener, DDS_SAMPLE_LOST_STATUS),
            DDS_RETCODE_OK);
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReaderQos qos;
  ASSERT_EQ(DDS_Subscriber_get_default_datareader_qos(subscriber, &qos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos.property, "dds.data_reader.is_isolated", "YES",
                                                     DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  DDS_DataReader *isolated = createReader(subscriber, keyedTopic_, &qos);
  DDS_DataReaderQos_finalize(&qos);
  // Checked only after the QoS is finalized, so a failed creation does not return from the test
  // with the property list still allocated.
  ASSERT_NE(isolated, nullptr);
  DDS_DataReader *ordinary = createReader(subscriber, keyedTopic_);
  ASSERT_NE(ordinary, nullptr);

  ASSERT_NO_FATAL_FAILURE(fireSampleLost(isolated, 1, 1));
  EXPECT_EQ(calls.participant.load(), 0);
  // With no level to take it, the status stays changed on the isolated reader.
  EXPECT_NE(DDS_DataReader_get_status_changesI(&isolated->_entity) & DDS_SAMPLE_LOST_STATUS, 0u);
  // The control case: same subscriber, same topic and same participant listener. Without it, the 0
  // above could just mean that the listener was never installed.
  ASSERT_NO_FATAL_FAILURE(fireSampleLost(ordinary, 1, 1));
  EXPECT_EQ(calls.participant.load(), 1);
  EXPECT_EQ(calls.entity.load(), static_cast<void *>(ordinary));
  DDS_SampleLostStatus consumed;
  ASSERT_EQ(DDS_DataReader_get_sample_lost_status(isolated, &consumed), DDS_RETCODE_OK);
}

// A write from inside on_data_available (the receive thread, inside the reader's area) succeeds.
struct WriteInCallback {
  // Set before the reader is made, because the callback may run on another thread as soon as the
  // listener is installed.
  DDS_DataWriter *echo{};
  std::atomic<int> calls{0};
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_ERROR};
};
// A global because the callback is a plain function and this test leaves listener_data null.
WriteInCallback g_echo;

// Writes on its first call only; later samples just raise the count.
void writeOnData(void *, DDS_DataReader *) {
  if (g_echo.calls++ == 0) {
    char key[] = "echo";
    char value[] = "from the callback";
    DDS_KeyedString sample;
    sample.key = key;
    sample.value = value;
    g_echo.result = DDS_DataWriter_write_untyped_generalI(g_echo.echo, nullptr, nullptr, &sample, &DDS_HANDLE_NIL);
    // The members point at stack arrays that the sample does not own, so they are cleared before
    // the sample goes out of scope.
    sample.key = nullptr;
    sample.value = nullptr;
  }
}

TEST_F(DataReaderListenerTest, AWriteInsideDataAvailableSucceeds) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  // The echo goes to a topic the reader does not subscribe to, so it cannot come back and trigger
  // on_data_available again.
  DDS_Topic *echoTopic = createTopic(participant_, "EchoTopic", kKeyedType);
  ASSERT_NE(echoTopic, nullptr);
  g_echo.echo = createWriter(publisher, echoTopic);
  ASSERT_NE(g_echo.echo, nullptr);
  g_echo.calls = 0;
  DDS_DataReaderListener listener{};
  listener.on_data_available = &writeOnData;
  ASSERT_NE(makeReader(&listener, DDS_DATA_AVAILABLE_STATUS), nullptr);

  DDS_KeyedString sample;
  char key[] = "key0";
  char value[] = "value";
  sample.key = key;
  sample.value = value;
  // Waits at most 500 rounds of 10 ms, about 5 seconds, and writes again every 50 rounds, so at
  // most 10 samples. Repeating matters because a sample written before writer and reader have
  // matched may never reach the reader.
  for (int i = 0; i < 500 && g_echo.calls.load() == 0; ++i) {
    if (i % 50 == 0) {
      ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
                DDS_RETCODE_OK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sample.key = nullptr;
  sample.value = nullptr;
  ASSERT_GE(g_echo.calls.load(), 1) << "the sample reached the reader's listener";
  EXPECT_EQ(g_echo.result.load(), DDS_RETCODE_OK);
}

// The factory's get hooks: the listener they report is the application's view; they fill the
// record they are given and return null, which leaves that record the one to use.
void onDataOnReaders(void *listener_data, DDS_Subscriber *subscriber) {
  // Passes the subscriber as the entity and zeros as the values, since this callback receives no
  // status.
  recordCall(listener_data, subscriber, 0, 0, 0);
}
void *fillSubscriberListener(void *listener, void *, void *) {
  DDS_SubscriberListener *filled = static_cast<DDS_SubscriberListener *>(listener);
  // The participant counter serves as a marker: the tests using these hooks install no participant
  // listener, so anything pointing at it came from a hook.
  filled->as_datareaderlistener = fullReaderListener(&listenerCalls().participant);
  filled->on_data_on_readers = &onDataOnReaders;
  return nullptr;
}
void *fillReaderListener(void *listener, void *, void *) {
  *static_cast<DDS_DataReaderListener *>(listener) = fullReaderListener(&listenerCalls().participant);
  return nullptr;
}

TEST_F(DataReaderListenerTest, AGetHookReturningNoneReportsTheRecordItFilled) {
  ListenerCalls &calls = listenerCalls();
  DDS_DataReaderListener installed = fullReaderListener(&calls.endpoint);
  DDS_DataReader *reader = makeReader(&installed, DDS_SAMPLE_LOST_STATUS);
  ASSERT_NE(reader, nullptr);
  DDS_FactoryParticipantListener *table = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(table, nullptr);
  // The hook is set on the factory, not on the reader, so it is removed right after the one call
  // it is meant for, with no ASSERT in between that could return early and leave it in place.
  table->on_datareader_listener_get = &fillReaderListener;
  const DDS_DataReaderListener reported = DDS_DataReader_get_listener(reader);
  table->on_datareader_listener_get = nullptr;
  EXPECT_EQ(reported.listener_data, &calls.participant);
  // The installed and the reported listener share the same callbacks, so this line only shows that
  // the record was filled; listener_data is what tells the two apart.
  EXPECT_EQ(reported.on_sample_lost, &onSampleLost);
  DDS_DataReaderListener stored{};
  // The XI form bypasses the get hook and reads what set_listener stored.
  ASSERT_EQ(DDS_DataReader_get_listenerXI(reader, &stored), DDS_RETCODE_OK);
  EXPECT_EQ(stored.listener_data, &calls.endpoint) << "the hook changes what is reported, not what is stored";
}

// A sample's on_data_on_readers goes to the listener set_listener stored on the subscriber, not to
// the one the factory's get hook reports to the application.
TEST_F(DataReaderListenerTest, DataOnReadersReachesTheStoredSubscriberListener) {
  ListenerCalls &calls = listenerCalls();
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  DDS_SubscriberListener subscriberListener{fullReaderListener(&calls.group), &onDataOnReaders};
  // The reader has neither listener nor mask, so the subscriber is the first level that can take
  // the arriving sample.
  ASSERT_NE(makeReader(nullptr, DDS_STATUS_MASK_NONE, &subscriberListener, DDS_DATA_ON_READERS_STATUS), nullptr);
  DDS_FactoryParticipantListener *table = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(table, nullptr);
  table->on_subscriber_listener_get = &fillSubscriberListener;

  DDS_KeyedString sample;
  char key[] = "key0";
  char value[] = "value";
  sample.key = key;
  sample.value = value;
  // Stops on either counter, so a call to the hook's listener ends the wait at once and fails the
  // last check, rather than running out the 5 seconds.
  for (int i = 0; i < 500 && calls.group.load() + calls.participant.load() == 0; ++i) {
    if (i % 50 == 0) {
      // EXPECT rather than ASSERT, because returning here would leave the hook installed on the
      // factory.
      EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
                DDS_RETCODE_OK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  table->on_subscriber_listener_get = nullptr;
  sample.key = nullptr;
  sample.value = nullptr;
  EXPECT_GE(calls.group.load(), 1) << "the stored listener took the data on readers";
  EXPECT_EQ(calls.participant.load(), 0) << "the get hook's listener is not a callback target";
}

}  // namespace
}  // namespace korvane::test
