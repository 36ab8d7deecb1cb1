// A data writer's listener and statuses over real publishers and writers: which level's listener
// takes a status, the values each status callback receives, reads that consume or keep a status's
// changes, the listener checks and the factory's hooks, and the operations refused inside a
// callback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_listener.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/event_thread_barrier.h"
#include "api/tests/pubsub/listener_test_support.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber.h"

namespace korvane::test {
namespace {

// The callbacks record what they receive in one shared set of counters, which SetUp clears for
// each test. Callbacks can run on the event thread, so the tests read the counters as atomics.
class DataWriterListenerTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    listenerCalls().reset();
  }
  void TearDown() override {
    // Takes the participant's listener off before the base class deletes the entities, so a status
    // raised during the deletion finds no listener at that level.
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
    PubSubFixture::TearDown();
  }

  // Each call creates a new publisher with the given listener and one writer under it, so both
  // levels are set from the start. The function returns a value and cannot use ASSERT; on failure
  // it returns null, which the caller must check.
  DDS_DataWriter *makeWriter(const DDS_DataWriterListener *listener, DDS_StatusMask mask,
                             const DDS_PublisherListener *publisherListener = nullptr,
                             DDS_StatusMask publisherMask = DDS_STATUS_MASK_NONE) {
    DDS_Publisher *publisher = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, publisherListener, publisherMask);
    EXPECT_NE(publisher, nullptr);
    if (publisher == nullptr) return nullptr;
    DDS_DataWriter *writer = createWriter(publisher, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT, listener, mask);
    EXPECT_NE(writer, nullptr);
    return writer;
  }

  // Writes a liveliness-lost status of (total, change) and delivers it now, once the notifications
  // that installing the row's listeners posted have run (else one of them could deliver the status
  // first, and this call would then hand its listener a copy with nothing changed).
  void fireLivelinessLost(DDS_DataWriter *writer, DDS_Long total, DDS_Long change) {
    ASSERT_TRUE(waitForEventThread(participant_)) << "the participant's event thread did not come round";
    DDS_LivelinessLostStatus status;
    status.total_count = total;
    status.total_count_change = change;
    // Setting the status stores it and marks it changed; the call after it picks the level and
    // delivers. Both steps are needed.
    ASSERT_EQ(DDS_DataWriter_set_liveliness_lost_statusT(writer, &status), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DataWriter_call_listenerT(writer, DDS_LIVELINESS_LOST_STATUS), DDS_RETCODE_OK);
  }
};

// Which level takes a writer status: the writer's when its mask holds the status, else the
// publisher's, else the participant's; a level whose mask holds it without a listener takes it
// and calls nobody (the status stays changed). Group and participant callbacks get the writer.
TEST_F(DataWriterListenerTest, TheFirstLevelWhoseMaskHoldsTheStatusTakesIt) {
  enum Expect { WRITER, PUBLISHER, PARTICIPANT, NOBODY };
  struct Row {
    const char *name;
    // Mask and listener are separate flags for each level, because a mask without a listener still
    // stops the search, while a listener without the mask is passed over.
    bool writerMask, writerListener, publisherMask, publisherListener, participantMask, participantListener;
    Expect expect;
  };
  // In the second row the writer has a listener but an empty mask, so the publisher is called. In
  // the fifth the writer's mask holds the status without a listener, so nobody is called although
  // both upper levels could take it.
  const Row rows[] = {
      {"all three", true, true, true, true, true, true, WRITER},
      {"writer mask clear", false, true, true, true, true, true, PUBLISHER},
      {"writer and publisher clear", false, true, false, true, true, true, PARTICIPANT},
      {"no mask holds it", false, true, false, true, false, true, NOBODY},
      {"writer mask without listener", true, false, true, true, true, true, NOBODY},
      {"publisher mask without listener", false, true, true, false, true, true, NOBODY},
      {"participant mask without listener", false, false, false, false, true, false, NOBODY},
  };
  ListenerCalls &calls = listenerCalls();
  const DDS_StatusMask bit = DDS_LIVELINESS_LOST_STATUS;
  // Goes up by one for each row, from 11 to 17, so a value left over from an earlier row cannot
  // pass for the current one.
  DDS_Long total = 10;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    calls.reset();
    DDS_DomainParticipantListener participantListener = fullParticipantListener(&calls.participant);
    // The participant is shared by all rows, so its listener is set again in each; the publisher
    // and the writer are new every time.
    ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, row.participantListener ? &participantListener : nullptr,
                                                 row.participantMask ? bit : DDS_STATUS_MASK_NONE),
              DDS_RETCODE_OK);
    // A publisher's listener contains a writer's listener, so the same callbacks serve both
    // levels. The data pointer tells them apart: it names the counter that goes up.
    DDS_PublisherListener publisherListener{fullWriterListener(&calls.group)};
    DDS_DataWriterListener writerListener = fullWriterListener(&calls.endpoint);
    DDS_DataWriter *writer = makeWriter(row.writerListener ? &writerListener : nullptr,
                                        row.writerMask ? bit : DDS_STATUS_MASK_NONE,
                                        row.publisherListener ? &publisherListener : nullptr,
                                        row.publisherMask ? bit : DDS_STATUS_MASK_NONE);
    ASSERT_NE(writer, nullptr);
    ++total;
    ASSERT_NO_FATAL_FAILURE(fireLivelinessLost(writer, total, 2));
    // All three counters are checked in each row, so a status delivered to a second level as well
    // would fail the test.
    EXPECT_EQ(calls.endpoint.load(), row.expect == WRITER ? 1 : 0);
    EXPECT_EQ(calls.group.load(), row.expect == PUBLISHER ? 1 : 0);
    EXPECT_EQ(calls.participant.load(), row.expect == PARTICIPANT ? 1 : 0);
    const DDS_StatusMask changes = DDS_DataWriter_get_status_changesI(&writer->_entity);
    if (row.expect == NOBODY) {
      // With no listener to take it, the status must remain for the application to find by
      // polling.
      EXPECT_EQ(changes & bit, bit) << "a status nobody was called for stays changed";
    } else {
      EXPECT_EQ(calls.entity.load(), static_cast<void *>(writer)) << "the writer is the entity";
      EXPECT_EQ(calls.first.load(), total);
      EXPECT_EQ(calls.second.load(), 2);
      EXPECT_EQ(changes & bit, 0u) << "a status a listener took is no longer changed";
    }
    // Nothing stays pending for the next row's listeners to be given.
    DDS_LivelinessLostStatus consumed;
    // The plain getter clears the change, which matters after the rows where nobody was called.
    ASSERT_EQ(DDS_DataWriter_get_liveliness_lost_status(writer, &consumed), DDS_RETCODE_OK);
  }
}

// Each status slot of the writer's table reaches its own callback with the values written.
TEST_F(DataWriterListenerTest, EachStatusReachesItsCallbackWithItsValues) {
  ListenerCalls &calls = listenerCalls();
  DDS_DataWriterListener listener = fullWriterListener(&calls.endpoint);
  // The mask holds the status of every row, so the writer's own listener takes each one and no
  // upper level is needed.
  const DDS_StatusMask mask = DDS_OFFERED_DEADLINE_MISSED_STATUS | DDS_OFFERED_INCOMPATIBLE_QOS_STATUS |
                              DDS_LIVELINESS_LOST_STATUS | DDS_PUBLICATION_MATCHED_STATUS |
                              DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS | DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS;
  DDS_DataWriter *writer = makeWriter(&listener, mask);
  ASSERT_NE(writer, nullptr);
  struct Row {
    const char *name;
    DDS_StatusMask bit;
    // Each status has its own type and setter. The row hides both in a function, and one loop can
    // then drive them all.
    std::function<DDS_ReturnCode_t()> write;
    // The values the callback is expected to record: usually a total, its change and one more
    // field that belongs to the status.
    DDS_Long first, second, third;
  };
  // The numbers differ between rows and within a row, so a status sent to the wrong callback or a
  // swapped field shows up. Liveliness lost writes only two values, so its third is 0.
  const Row rows[] = {
      {"offered deadline missed", DDS_OFFERED_DEADLINE_MISSED_STATUS,
       [&] {
         DDS_OfferedDeadlineMissedStatus s;
         s.total_count = 21;
         s.total_count_change = 1;
         // A single octet of the handle is enough to show that it reaches the callback; it comes
         // back as the third value.
         s.last_instance_handle.keyHash[0] = 0x5A;
         return DDS_DataWriter_set_offered_deadline_missed_statusT(writer, &s);
       },
       21, 1, 0x5A},
      {"liveliness lost", DDS_LIVELINESS_LOST_STATUS,
       [&] {
         DDS_LivelinessLostStatus s;
         s.total_count = 32;
         s.total_count_change = 2;
         return DDS_DataWriter_set_liveliness_lost_statusT(writer, &s);
       },
       32, 2, 0},
      {"publication matched", DDS_PUBLICATION_MATCHED_STATUS,
       [&] {
         DDS_PublicationMatchedStatus s;
         s.total_count = 43;
         s.total_count_change = 3;
         // The current count is the value recorded third. The peak and the current change are set
         // to other numbers, so reading one of them instead would be noticed.
         s.current_count = 7;
         s.current_count_peak = 8;
         s.current_count_change = 1;
         return DDS_DataWriter_set_publication_matched_statusT(writer, &s);
       },
       43, 3, 7},
      {"reliable reader activity changed", DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS,
       [&] {
         DDS_ReliableReaderActivityChangedStatus s;
         s.active_count = 54;
         s.active_count_change = 4;
         s.inactive_count = 9;
         return DDS_DataWriter_set_reliable_reader_activity_changed_statusT(writer, &s);
       },
       54, 4, 9},
      {"reliable writer cache changed", DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS,
       [&] {
         DDS_ReliableWriterCacheChangedStatus s;
         // This status has a pair of counts for each cache event. Only the pair for a full cache
         // is filled in, and its total and change must come back as 65 and 5.
         s.full_reliable_writer_cache.total_count = 65;
         s.full_reliable_writer_cache.total_count_change = 5;
         s.unacknowledged_sample_count = 11;
         return DDS_DataWriter_set_reliable_writer_cache_changed_statusT(writer, &s);
       },
       65, 5, 11},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the counters, so the count of one below belongs to this row alone.
    calls.reset();
    ASSERT_EQ(row.write(), DDS_RETCODE_OK);
    // Only the row's own bit is passed, so no other status of the writer is delivered by this
    // call.
    ASSERT_EQ(DDS_DataWriter_call_listenerT(writer, row.bit), DDS_RETCODE_OK);
    EXPECT_EQ(calls.endpoint.load(), 1);
    EXPECT_EQ(calls.entity.load(), static_cast<void *>(writer));
    EXPECT_EQ(calls.first.load(), row.first);
    EXPECT_EQ(calls.second.load(), row.second);
    EXPECT_EQ(calls.third.load(), row.third);
  }
}

// The plain getter consumes a status's changes; the _ex getter with the flag clear only looks.
TEST_F(DataWriterListenerTest, ThePlainGetterConsumesChangesAndTheExGetterWithoutTheFlagKeepsThem) {
  // Without a listener or a mask nothing else can consume the status, so what the getters return
  // depends on the getters alone.
  DDS_DataWriter *writer = makeWriter(nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(writer, nullptr);
  DDS_PublicationMatchedStatus written;
  written.total_count = 5;
  written.total_count_change = 3;
  written.current_count = 2;
  written.current_count_change = 2;
  ASSERT_EQ(DDS_DataWriter_set_publication_matched_statusT(writer, &written), DDS_RETCODE_OK);
  EXPECT_NE(DDS_DataWriter_get_status_changesI(&writer->_entity) & DDS_PUBLICATION_MATCHED_STATUS, 0u);

  // Two reads in a row: if the first consumed anything, the second would see a change of 0 instead
  // of 3.
  for (int i = 0; i < 2; ++i) {
    DDS_PublicationMatchedStatus read;
    ASSERT_EQ(DDS_DataWriter_get_publication_matched_status_ex(writer, &read, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
    EXPECT_EQ(read.total_count, 5);
    EXPECT_EQ(read.total_count_change, 3);
    EXPECT_EQ(read.current_count_change, 2);
  }
  EXPECT_NE(DDS_DataWriter_get_status_changesI(&writer->_entity) & DDS_PUBLICATION_MATCHED_STATUS, 0u);
  DDS_PublicationMatchedStatus first;
  // This read still returns the change of 3 and clears it afterwards. The next read finds the
  // total of 5 unchanged and both changes at 0.
  ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &first), DDS_RETCODE_OK);
  EXPECT_EQ(first.total_count_change, 3);
  DDS_PublicationMatchedStatus second;
  ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &second), DDS_RETCODE_OK);
  EXPECT_EQ(second.total_count, 5);
  EXPECT_EQ(second.total_count_change, 0);
  EXPECT_EQ(second.current_count_change, 0);
  // Consuming the values also clears the status's changed bit.
  EXPECT_EQ(DDS_DataWriter_get_status_changesI(&writer->_entity) & DDS_PUBLICATION_MATCHED_STATUS, 0u);

  // Any non-zero low byte of the flag counts as set.
  ASSERT_EQ(DDS_DataWriter_set_publication_matched_statusT(writer, &written), DDS_RETCODE_OK);
  DDS_PublicationMatchedStatus byFlag;
  // 0x40 is not equal to DDS_BOOLEAN_TRUE, so a getter that compared the flag with that constant
  // would keep the changes and fail the check below.
  ASSERT_EQ(DDS_DataWriter_get_publication_matched_status_ex(writer, &byFlag, static_cast<DDS_Boolean>(0x40)),
            DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriter_get_status_changesI(&writer->_entity) & DDS_PUBLICATION_MATCHED_STATUS, 0u);
}

// The writer and the status are tested for null separately, so each refusal has a single cause.
// The last calls show the same kind of getter succeeding with valid arguments.
TEST_F(DataWriterListenerTest, StatusOperationsCheckTheirArguments) {
  DDS_DataWriter *writer = makeWriter(nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(writer, nullptr);
  DDS_LivelinessLostStatus lost;
  DDS_DataWriterCacheStatus cache;
  EXPECT_EQ(DDS_DataWriter_get_liveliness_lost_status(nullptr, &lost), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_get_liveliness_lost_status(writer, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_set_liveliness_lost_statusT(nullptr, &lost), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_set_liveliness_lost_statusT(writer, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_set_datawriter_cache_statusT(writer, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_call_listenerT(nullptr, DDS_STATUS_MASK_ALL), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_get_datawriter_cache_status(writer, &cache), DDS_RETCODE_OK);
  // Nothing has been written through this writer, so its cache is empty.
  EXPECT_EQ(cache.sample_count, 0);
  DDS_DataWriterProtocolStatus protocol;
  EXPECT_EQ(DDS_DataWriter_get_datawriter_protocol_status(writer, &protocol), DDS_RETCODE_OK);
}

// A listener must have the callback of every status of the mask that the rule tests; a refused
// listener leaves the old one. An empty mask warns only through the public operation.
TEST_F(DataWriterListenerTest, SetListenerChecksTheListenerAgainstItsMask) {
  ListenerCalls &calls = listenerCalls();
  DDS_DataWriterListener first = fullWriterListener(&calls.endpoint);
  // Installed first so that there is an old listener to keep when the next one is refused.
  DDS_DataWriter *writer = makeWriter(&first, DDS_LIVELINESS_LOST_STATUS);
  ASSERT_NE(writer, nullptr);

  {
    ApiLogCapture log;
    // Carries a different data pointer, so the check after the refusal can tell which listener is
    // installed.
    DDS_DataWriterListener lacking = fullWriterListener(&calls.group);
    // Everything but this callback is present, and the mask asks for exactly this status, so it is
    // the only reason for the refusal.
    lacking.on_offered_deadline_missed = nullptr;
    EXPECT_EQ(DDS_DataWriter_set_listener(writer, &lacking, DDS_OFFERED_DEADLINE_MISSED_STATUS),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: listener"), 1);
  }
  DDS_DataWriterListener kept = DDS_DataWriter_get_listener(writer);
  EXPECT_EQ(kept.listener_data, &calls.endpoint);
  // Reading the listener back does not show which mask is in force, so a real delivery is used to
  // prove that the old one still is.
  ASSERT_NO_FATAL_FAILURE(fireLivelinessLost(writer, 3, 1));
  EXPECT_EQ(calls.endpoint.load(), 1) << "the old listener and mask stay installed";

  const std::string warning = "Warning: setting a listener with STATUS_MASK_NONE will disable all callbacks";
  {
    // Each call has its own capture, so the warning of the first cannot be counted for the second.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_set_listener(writer, &first, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
    EXPECT_EQ(log.count(warning), 1);
  }
  {
    ApiLogCapture log;
    // The internal operation takes a last argument, false here, and then stays silent about the
    // empty mask while it still installs the listener.
    EXPECT_EQ(DDS_DataWriter_set_listenerI(writer, &first, DDS_STATUS_MASK_NONE, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
    EXPECT_EQ(log.count(warning), 0);
  }
  // The earlier delivery left the count at 1, so it must be cleared before checking that nothing
  // is called.
  calls.reset();
  ASSERT_NO_FATAL_FAILURE(fireLivelinessLost(writer, 4, 1));
  EXPECT_EQ(calls.endpoint.load(), 0) << "an empty mask calls nothing";

  // A null listener is accepted with any mask, even the full one: there is no record whose
  // callbacks could be missing. Reading it back gives a record with null callbacks and null data.
  EXPECT_EQ(DDS_DataWriter_set_listener(writer, nullptr, DDS_STATUS_MASK_ALL), DDS_RETCODE_OK);
  DDS_DataWriterListener none = DDS_DataWriter_get_listener(writer);
  EXPECT_EQ(none.listener_data, nullptr);
  EXPECT_EQ(none.on_liveliness_lost, nullptr);
  EXPECT_EQ(none.on_publication_matched, nullptr);
  // This getter returns the record by value and has no return code, so a null writer gives a
  // record whose callbacks are null.
  DDS_DataWriterListener fromNull = DDS_DataWriter_get_listener(nullptr);
  EXPECT_EQ(fromNull.on_offered_deadline_missed, nullptr);
  EXPECT_EQ(DDS_DataWriter_get_listenerX(writer, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DataWriter_set_listener(nullptr, &first, DDS_STATUS_MASK_NONE), DDS_RETCODE_BAD_PARAMETER);
}

// The mask rules do not test every status: a listener may name the reliable-writer-cache and
// reader-activity statuses without their callbacks. The status is then taken and nothing called.
TEST_F(DataWriterListenerTest, AStatusWhoseCallbackIsNullIsTakenWithoutACall) {
  ListenerCalls &calls = listenerCalls();
  // Zero initialisation leaves all callbacks null; only the data pointer is set, so an unexpected
  // call would show in the counter.
  DDS_DataWriterListener lacking{};
  lacking.listener_data = &calls.endpoint;
  const DDS_StatusMask mask = DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS | DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS;
  // Creation has to accept this listener, since neither status in the mask is among those whose
  // callback is checked.
  DDS_DataWriter *writer = makeWriter(&lacking, mask);
  ASSERT_NE(writer, nullptr);
  DDS_ReliableWriterCacheChangedStatus cache;
  cache.empty_reliable_writer_cache.total_count = 1;
  cache.empty_reliable_writer_cache.total_count_change = 1;
  ASSERT_EQ(DDS_DataWriter_set_reliable_writer_cache_changed_statusT(writer, &cache), DDS_RETCODE_OK);
  DDS_ReliableReaderActivityChangedStatus activity;
  activity.active_count = 1;
  activity.active_count_change = 1;
  ASSERT_EQ(DDS_DataWriter_set_reliable_reader_activity_changed_statusT(writer, &activity), DDS_RETCODE_OK);
  // Both statuses are delivered by one call, because the mask names both.
  EXPECT_EQ(DDS_DataWriter_call_listenerT(writer, mask), DDS_RETCODE_OK);
  EXPECT_EQ(calls.endpoint.load(), 0);
  // This differs from a mask without any listener, where the status stays changed. Here a listener
  // is installed, so its level takes the status although the callback is null.
  EXPECT_EQ(DDS_DataWriter_get_status_changesI(&writer->_entity) & mask, 0u) << "the writer's level took both";
}

// A writer that is not enabled refuses the communication-status setters; the statistics setters
// make no enabled check.
TEST_F(DataWriterListenerTest, TheCommunicationStatusSettersNeedAnEnabledWriter) {
  DDS_PublisherQos qos;
  ASSERT_EQ(DDS_DomainParticipant_get_default_publisher_qos(participant_, &qos), DDS_RETCODE_OK);
  // The publisher is enabled later than its QoS is read, so this flag is what keeps the new writer
  // disabled.
  qos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  DDS_Publisher *publisher = createPublisher(&qos);
  // Finalized before the publisher is checked, so the QoS is released even when creation fails.
  DDS_PublisherQos_finalize(&qos);
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  ASSERT_FALSE(DDS_Entity_is_enabled(&writer->_entity));
  DDS_LivelinessLostStatus lost;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DataWriter_set_liveliness_lost_statusT(writer, &lost), DDS_RETCODE_NOT_ENABLED);
    EXPECT_EQ(log.count("not enabled"), 1);
  }
  DDS_PublicationMatchedStatus matched;
  EXPECT_EQ(DDS_DataWriter_set_publication_matched_statusT(writer, &matched), DDS_RETCODE_NOT_ENABLED);
  DDS_DataWriterCacheStatus cache;
  // Only NOT_ENABLED is ruled out. The test does not fix what this setter returns otherwise.
  EXPECT_NE(DDS_DataWriter_set_datawriter_cache_statusT(writer, &cache), DDS_RETCODE_NOT_ENABLED);
  // The listener can be set and read before the writer is enabled.
  ListenerCalls &calls = listenerCalls();
  DDS_DataWriterListener listener = fullWriterListener(&calls.endpoint);
  // Installing a listener early is useful, since it is then in place when the first status arises.
  EXPECT_EQ(DDS_DataWriter_set_listener(writer, &listener, DDS_LIVELINESS_LOST_STATUS), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriter_get_listener(writer).listener_data, &calls.endpoint);
}

// The factory's hooks: the get hook's listener is what get_listener reports; a before hook's
// veto ends set_listener with its code, the after hook sees that code, the listener stays.
struct HookRecord {
  // The two counters show whether each hook ran, and how often.
  std::atomic<int> before{0};
  std::atomic<int> after{0};
  std::atomic<DDS_ReturnCode_t> afterResult{DDS_RETCODE_OK};
  // The code that beforeSet hands back. OK lets the listener through; anything else refuses it.
  std::atomic<DDS_ReturnCode_t> veto{DDS_RETCODE_OK};
  // The record the get hooks report. It is filled before a get hook is installed, since the hooks
  // read it without a lock.
  DDS_DataWriterListener reported{};
};
// Global because the hooks are plain functions and find their record here; the tests set it up
// before installing them.
HookRecord g_hooks;

void *beforeSet(void *, void *, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *) {
  ++g_hooks.before;
  *retcode = g_hooks.veto.load();
  // The address serves as a token: the value returned here must come back to the after hook as its
  // before_value.
  return &g_hooks;
}
void afterSet(void *, DDS_ReturnCode_t retcode, void *before_value, void *) {
  ++g_hooks.after;
  // If the token did not come through, ERROR is recorded instead of the real code, and the test's
  // comparison of the result fails.
  g_hooks.afterResult = before_value == &g_hooks ? retcode : DDS_RETCODE_ERROR;
}
// Overwrites the caller's record with the prepared one and returns it, so the getter reports a
// listener that was never installed.
void *getHook(void *listener, void *, void *) {
  *static_cast<DDS_DataWriterListener *>(listener) = g_hooks.reported;
  return listener;
}

// Three data pointers tell the listeners apart: endpoint is installed, participant is the one
// offered to replace it, and group is what the get hook reports.
TEST_F(DataWriterListenerTest, TheFactoryHooksSeeAndMayRefuseTheListener) {
  ListenerCalls &calls = listenerCalls();
  DDS_DataWriterListener installed = fullWriterListener(&calls.endpoint);
  // The writer is created before the hooks are installed, so installing its first listener does
  // not add to the counts of one expected below.
  DDS_DataWriter *writer = makeWriter(&installed, DDS_LIVELINESS_LOST_STATUS);
  ASSERT_NE(writer, nullptr);
  DDS_FactoryParticipantListener *table = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(table, nullptr);
  g_hooks.reported = fullWriterListener(&calls.group);
  table->on_before_datawriter_listener_set = &beforeSet;
  table->on_after_datawriter_listener_set = &afterSet;
  table->on_datawriter_listener_get = &getHook;

  g_hooks.veto = DDS_RETCODE_PRECONDITION_NOT_MET;
  DDS_DataWriterListener other = fullWriterListener(&calls.participant);
  EXPECT_EQ(DDS_DataWriter_set_listener(writer, &other, DDS_LIVELINESS_LOST_STATUS),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(g_hooks.before.load(), 1);
  // The after hook runs even though the before hook refused, so a pair of hooks can always finish
  // what it began.
  EXPECT_EQ(g_hooks.after.load(), 1);
  EXPECT_EQ(g_hooks.afterResult.load(), DDS_RETCODE_PRECONDITION_NOT_MET);

  DDS_DataWriterListener reported = DDS_DataWriter_get_listener(writer);
  EXPECT_EQ(reported.listener_data, &calls.group) << "the get hook's listener is reported";
  DDS_DataWriterListener stored{};
  // This getter bypasses the get hook and returns what is stored, which is how a refusal can be
  // told from a replacement.
  ASSERT_EQ(DDS_DataWriter_get_listenerXI(writer, &stored), DDS_RETCODE_OK);
  EXPECT_EQ(stored.listener_data, &calls.endpoint) << "the vetoed listener was not stored";

  g_hooks.veto = DDS_RETCODE_OK;
  // The same listener with the same mask goes through once the veto is lifted, so the hook's code
  // alone caused the earlier refusal.
  EXPECT_EQ(DDS_DataWriter_set_listener(writer, &other, DDS_LIVELINESS_LOST_STATUS), DDS_RETCODE_OK);
  EXPECT_EQ(g_hooks.afterResult.load(), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataWriter_get_listenerXI(writer, &stored), DDS_RETCODE_OK);
  EXPECT_EQ(stored.listener_data, &calls.participant);

  // The table belongs to the factory and not to this writer, so hooks left in it would also act on
  // other writers.
  table->on_before_datawriter_listener_set = nullptr;
  table->on_after_datawriter_listener_set = nullptr;
  table->on_datawriter_listener_get = nullptr;
}

// A get hook that fills its record and returns null: the filled record is the one reported.
void *fillAndReturnNone(void *listener, void *, void *) {
  *static_cast<DDS_DataWriterListener *>(listener) = g_hooks.reported;
  // Null here does not mean that there is no listener: the getter must keep the record that the
  // hook has just filled.
  return nullptr;
}

TEST_F(DataWriterListenerTest, AGetHookReturningNoneReportsTheRecordItFilled) {
  ListenerCalls &calls = listenerCalls();
  DDS_DataWriterListener installed = fullWriterListener(&calls.endpoint);
  DDS_DataWriter *writer = makeWriter(&installed, DDS_LIVELINESS_LOST_STATUS);
  ASSERT_NE(writer, nullptr);
  DDS_FactoryParticipantListener *table = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(table, nullptr);
  g_hooks.reported = fullWriterListener(&calls.group);
  table->on_datawriter_listener_get = &fillAndReturnNone;
  const DDS_DataWriterListener reported = DDS_DataWriter_get_listener(writer);
  // The hook is taken out right after the one call it is needed for, ahead of any assertion that
  // could end the test early.
  table->on_datawriter_listener_get = nullptr;
  EXPECT_EQ(reported.listener_data, &calls.group);
  // Checks a callback as well as the data pointer, to show that the whole record was taken from
  // the hook.
  EXPECT_EQ(reported.on_liveliness_lost, &onLivelinessLost);
  DDS_DataWriterListener stored{};
  ASSERT_EQ(DDS_DataWriter_get_listenerXI(writer, &stored), DDS_RETCODE_OK);
  EXPECT_EQ(stored.listener_data, &calls.endpoint) << "the hook changes what is reported, not what is stored";
}

// Inside on_publication_matched the writer may not be deleted.
struct DeleteInCallback {
  // Must be set before the writer exists, because the callback can run as soon as a match is
  // found.
  DDS_Publisher *publisher{};
  std::atomic<int> calls{0};
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_OK};
};
DeleteInCallback g_delete;

void deleteOnMatch(void *, DDS_DataWriter *writer, const DDS_PublicationMatchedStatus *) {
  // Only the first match tries the deletion; later ones are just counted. The increment returns
  // the old value, so exactly one call sees 0.
  if (g_delete.calls++ == 0) {
    g_delete.result = DDS_Publisher_delete_datawriter(g_delete.publisher, writer);
  }
}

// Uses a real match between a writer and a reader, so the callback is raised by the service itself
// and not by the test setters.
TEST_F(DataWriterListenerTest, DeletingTheWriterInsidePublicationMatchedIsIllegal) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  g_delete.publisher = publisher;
  // The record is global, so the count is cleared in case the test is repeated in the same
  // process.
  g_delete.calls = 0;
  DDS_DataWriterListener listener{};
  listener.on_publication_matched = &deleteOnMatch;
  DDS_DataWriter *writer =
      createWriter(publisher, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT, &listener, DDS_PUBLICATION_MATCHED_STATUS);
  ASSERT_NE(writer, nullptr);
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  // A reader of the same topic is what brings about the match.
  ASSERT_NE(createReader(subscriber, keyedTopic_), nullptr);
  // Discovery takes time, so the test polls: 500 steps of 10 ms give it up to about five seconds,
  // and the loop ends as soon as the callback has run.
  for (int i = 0; i < 500 && g_delete.calls.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(g_delete.calls.load(), 1) << "the match reached the writer's listener";
  EXPECT_EQ(g_delete.result.load(), DDS_RETCODE_ILLEGAL_OPERATION);
  // Outside the callback the same deletion is legal (the fixture's teardown deletes the writer).
  DDS_PublicationMatchedStatus matched;
  ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &matched), DDS_RETCODE_OK);
  // The refused deletion left the writer working: it still counts its one matched reader.
  EXPECT_EQ(matched.current_count, 1);
}

}  // namespace
}  // namespace korvane::test
