// Missed deadlines through the public interface, a writer and a reader of one participant with a
// 50 ms deadline: an instance written less often than its deadline misses it on both sides (the
// counts, their changes and the last instance handle), the statuses reach the listeners and wake
// the status conditions, a disposed or unregistered instance misses nothing, an unkeyed reader
// misses with the nil handle, an instance written within its deadline misses none, and two
// participants of the process miss on each side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "api/tests/pubsub/wait_set_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_condition.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_wait_set.h"

namespace korvane::test {
namespace {

constexpr DDS_Duration_t kFiftyMilliseconds = {0, 50000000u};
constexpr auto kPatience = std::chrono::seconds(10);

// Polls until done() holds; false after kPatience.
bool eventually(const std::function<bool()> &done) {
  const auto limit = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool sameHandle(const DDS_InstanceHandle_t &a, const DDS_InstanceHandle_t &b) {
  return DDS_InstanceHandle_equals(&a, &b) == DDS_BOOLEAN_TRUE;
}

// The calls a deadline listener received: each call's change and last instance handle.
struct MissedCalls {
  std::mutex lock;
  std::vector<DDS_Long> totals;
  std::vector<DDS_Long> changes;
  std::vector<DDS_InstanceHandle_t> handles;

  void record(DDS_Long total, DDS_Long change, const DDS_InstanceHandle_t &handle) {
    std::lock_guard<std::mutex> g(lock);
    totals.push_back(total);
    changes.push_back(change);
    handles.push_back(handle);
  }
  size_t count() {
    std::lock_guard<std::mutex> g(lock);
    return changes.size();
  }
};

void onOfferedMissed(void *data, DDS_DataWriter *, const DDS_OfferedDeadlineMissedStatus *s) {
  static_cast<MissedCalls *>(data)->record(s->total_count, s->total_count_change, s->last_instance_handle);
}
void onRequestedMissed(void *data, DDS_DataReader *, const DDS_RequestedDeadlineMissedStatus *s) {
  static_cast<MissedCalls *>(data)->record(s->total_count, s->total_count_change, s->last_instance_handle);
}

class DeadlineMissedTest : public ReliableEndpointsFixture {
 protected:
  // A reliable writer on topic with a deadline of period and the given durability; an unregistered
  // instance is not disposed.
  DDS_DataWriter *makeWriter(DDS_Topic *topic, const DDS_Duration_t &period,
                             DDS_DurabilityQosPolicyKind durability = DDS_VOLATILE_DURABILITY_QOS) {
    return makeReliableWriter(publisher_, topic, [&](DDS_DataWriterQos *wq) {
      wq->deadline.period = period;
      wq->durability.kind = durability;
      wq->writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
    });
  }
  DDS_DataReader *makeReader(DDS_Topic *topic, const DDS_Duration_t &period,
                             DDS_DurabilityQosPolicyKind durability = DDS_VOLATILE_DURABILITY_QOS) {
    return makeReliableReader(topic, [&](DDS_DataReaderQos *rq) {
      rq->deadline.period = period;
      rq->durability.kind = durability;
    });
  }

  static void keyed(DDS_KeyedString *sample, const char *key) {
    sample->key = DDS_String_dup(key);
    sample->value = DDS_String_dup("v");
  }
  static void write(DDS_DataWriter *writer, const char *key) {
    DDS_KeyedString sample;
    keyed(&sample, key);
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }
  static void dispose(DDS_DataWriter *writer, const char *key) {
    DDS_KeyedString sample;
    keyed(&sample, key);
    ASSERT_EQ(DDS_DataWriter_dispose_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }
  static void unregister(DDS_DataWriter *writer, const char *key) {
    DDS_KeyedString sample;
    keyed(&sample, key);
    ASSERT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(writer, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }
  static DDS_InstanceHandle_t writerHandle(DDS_DataWriter *writer, const char *key) {
    DDS_KeyedString sample;
    keyed(&sample, key);
    return DDS_DataWriter_lookup_instance_untypedI(writer, &sample);
  }
  static DDS_InstanceHandle_t readerHandle(DDS_DataReader *reader, const char *key) {
    DDS_KeyedString sample;
    keyed(&sample, key);
    return DDS_DataReader_lookup_instance_untypedI(reader, &sample);
  }

  // The instance state of the newest sample the reader holds of handle; 0 when it holds none.
  static DDS_InstanceStateKind instanceState(DDS_DataReader *reader, const DDS_InstanceHandle_t &handle) {
    DDS_KeyedStringSeq data;
    DDS_SampleInfoSeq infos;
    EXPECT_TRUE(DDS_KeyedStringSeq_set_maximum(&data, 32));
    EXPECT_TRUE(DDS_SampleInfoSeq_set_maximum(&infos, 32));
    DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
    void **received = nullptr;
    DDS_Long count = 0;
    const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
        reader, &isLoan, &received, &count, &infos, 0, 32, DDS_BOOLEAN_TRUE,
        DDS_KeyedStringSeq_get_contiguous_buffer(&data), sizeof(DDS_KeyedString), DDS_LENGTH_UNLIMITED,
        DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_FALSE);
    if (rc != DDS_RETCODE_OK) return 0;
    EXPECT_TRUE(DDS_KeyedStringSeq_set_length(&data, count));
    DDS_InstanceStateKind state = 0;
    for (DDS_Long i = 0; i < count; ++i) {
      const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
      if (sameHandle(info->instance_handle, handle)) state = info->instance_state;
    }
    return state;
  }

  // The writer's counts, read without taking their changes; the reader's, read (taking them).
  static DDS_OfferedDeadlineMissedStatus offered(DDS_DataWriter *writer) {
    DDS_OfferedDeadlineMissedStatus s;
    EXPECT_EQ(DDS_DataWriter_get_offered_deadline_missed_status_ex(writer, &s, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
    return s;
  }
  static DDS_RequestedDeadlineMissedStatus requested(DDS_DataReader *reader) {
    DDS_RequestedDeadlineMissedStatus s;
    EXPECT_EQ(DDS_DataReader_get_requested_deadline_missed_status(reader, &s), DDS_RETCODE_OK);
    return s;
  }
};

// A 50 ms deadline on both sides and one instance written less often. Every gap after a write
// ends in a miss on both sides (each round waits for it); the writer's reads that keep the changes
// see them add up and its plain reads take them; the reader's reads take them each time, so that
// their changes add up to the total.
TEST_F(DeadlineMissedTest, AnInstanceWrittenLessOftenThanItsDeadlineMissesItOnBothSides) {
  DDS_DataWriter *writer = makeWriter(keyedTopic_, kFiftyMilliseconds);
  DDS_DataReader *reader = makeReader(keyedTopic_, kFiftyMilliseconds);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));

  DDS_Long writerSeen = 0;
  DDS_Long readerSeen = 0;
  DDS_Long readerChanges = 0;
  DDS_InstanceHandle_t readerLast = DDS_HANDLE_NIL;
  auto readReader = [&] {
    const DDS_RequestedDeadlineMissedStatus s = requested(reader);
    EXPECT_GE(s.total_count, readerSeen);
    readerChanges += s.total_count_change;
    readerSeen = s.total_count;
    if (s.total_count > 0) readerLast = s.last_instance_handle;
    return s.total_count;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(write(writer, "lot-1"));
    const DDS_Long readerBefore = readerSeen;
    ASSERT_TRUE(eventually([&] { return offered(writer).total_count > writerSeen; }))
        << "no offered deadline missed after the write: " << offered(writer).total_count;
    ASSERT_TRUE(eventually([&] { return readReader() > readerBefore; }))
        << "no requested deadline missed after the write: " << readerSeen;
    writerSeen = offered(writer).total_count;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  const DDS_InstanceHandle_t atWriter = writerHandle(writer, "lot-1");
  const DDS_InstanceHandle_t atReader = readerHandle(reader, "lot-1");
  ASSERT_TRUE(atWriter.isValid);
  ASSERT_TRUE(atReader.isValid);

  DDS_OfferedDeadlineMissedStatus w1;
  ASSERT_EQ(DDS_DataWriter_get_offered_deadline_missed_status(writer, &w1), DDS_RETCODE_OK);
  EXPECT_GE(w1.total_count, 3);
  EXPECT_EQ(w1.total_count_change, w1.total_count) << "nothing took the changes before";
  EXPECT_TRUE(sameHandle(w1.last_instance_handle, atWriter));
  DDS_OfferedDeadlineMissedStatus w2;
  ASSERT_EQ(DDS_DataWriter_get_offered_deadline_missed_status(writer, &w2), DDS_RETCODE_OK);
  EXPECT_GE(w2.total_count, w1.total_count);
  EXPECT_EQ(w2.total_count_change, w2.total_count - w1.total_count) << "the first read took its changes";

  readReader();
  EXPECT_GE(readerSeen, 3);
  EXPECT_EQ(readerChanges, readerSeen) << "each read took the changes since the one before";
  EXPECT_TRUE(sameHandle(readerLast, atReader));
}

// Participants that find each other over UDPv4 on loopback.
class DeadlineMissedBetweenParticipantsTest : public DeadlineMissedTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
  }
};

// The same between two participants of the process, over the wire: the reader's participant
// learns the writer's 50 ms through discovery, and each side misses on its own clock.
TEST_F(DeadlineMissedBetweenParticipantsTest, EachSideMisses) {
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Subscriber *remote = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(remote, nullptr);
  DDS_DataWriter *writer = makeWriter(keyedTopic_, kFiftyMilliseconds);
  ASSERT_NE(writer, nullptr);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.deadline.period = kFiftyMilliseconds;
  DDS_DataReader *reader = createReader(remote, topicOf(other, kKeyedTopic), &rq);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));

  ASSERT_NO_FATAL_FAILURE(write(writer, "lot-5"));
  DDS_Long readerTotal = 0;
  ASSERT_TRUE(eventually([&] {
    readerTotal = requested(reader).total_count;
    return offered(writer).total_count >= 2 && readerTotal >= 2;
  })) << "writer " << offered(writer).total_count << ", reader " << readerTotal;
  EXPECT_TRUE(sameHandle(offered(writer).last_instance_handle, writerHandle(writer, "lot-5")));
  EXPECT_TRUE(sameHandle(requested(reader).last_instance_handle, readerHandle(reader, "lot-5")));
}

// With listeners, each miss reaches the endpoint's callback with its count, change and instance.
TEST_F(DeadlineMissedTest, EachMissReachesTheEndpointsListener) {
  MissedCalls writerCalls;
  MissedCalls readerCalls;
  DDS_DataWriter *writer = makeWriter(keyedTopic_, kFiftyMilliseconds);
  DDS_DataReader *reader = makeReader(keyedTopic_, kFiftyMilliseconds);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  DDS_DataWriterListener writerListener{};
  writerListener.listener_data = &writerCalls;
  writerListener.on_offered_deadline_missed = &onOfferedMissed;
  ASSERT_EQ(DDS_DataWriter_set_listener(writer, &writerListener, DDS_OFFERED_DEADLINE_MISSED_STATUS), DDS_RETCODE_OK);
  DDS_DataReaderListener readerListener{};
  readerListener.listener_data = &readerCalls;
  readerListener.on_requested_deadline_missed = &onRequestedMissed;
  ASSERT_EQ(DDS_DataReader_set_listener(reader, &readerListener, DDS_REQUESTED_DEADLINE_MISSED_STATUS),
            DDS_RETCODE_OK);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));

  ASSERT_NO_FATAL_FAILURE(write(writer, "lot-2"));
  ASSERT_TRUE(eventually([&] { return writerCalls.count() >= 2 && readerCalls.count() >= 2; }))
      << "writer listener calls " << writerCalls.count() << ", reader listener calls " << readerCalls.count();
  // The listeners stay installed while they are read: remove them first.
  ASSERT_EQ(DDS_DataWriter_set_listener(writer, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataReader_set_listener(reader, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);

  const DDS_InstanceHandle_t atWriter = writerHandle(writer, "lot-2");
  const DDS_InstanceHandle_t atReader = readerHandle(reader, "lot-2");
  for (MissedCalls *calls : {&writerCalls, &readerCalls}) {
    const DDS_InstanceHandle_t &expected = calls == &writerCalls ? atWriter : atReader;
    std::lock_guard<std::mutex> g(calls->lock);
    for (size_t i = 0; i < calls->changes.size(); ++i) {
      SCOPED_TRACE(i);
      // One instance: one miss per firing, which the listener takes.
      EXPECT_EQ(calls->changes[i], 1);
      EXPECT_EQ(calls->totals[i], static_cast<DDS_Long>(i + 1));
      EXPECT_TRUE(sameHandle(calls->handles[i], expected));
    }
  }
}

// Without listeners, a wait on each endpoint's status condition watching its deadline status
// ends with that condition.
TEST_F(DeadlineMissedTest, AMissWakesAWaitOnTheStatusCondition) {
  DDS_DataWriter *writer = makeWriter(keyedTopic_, kFiftyMilliseconds);
  DDS_DataReader *reader = makeReader(keyedTopic_, kFiftyMilliseconds);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  struct Side {
    DDS_Entity *entity;
    DDS_StatusMask status;
  };
  for (const Side &side : {Side{&writer->_entity, DDS_OFFERED_DEADLINE_MISSED_STATUS},
                           Side{&reader->_entity, DDS_REQUESTED_DEADLINE_MISSED_STATUS}}) {
    SCOPED_TRACE(side.status);
    DDS_WaitSet *waitSet = DDS_WaitSet_new();
    ASSERT_NE(waitSet, nullptr);
    DDS_StatusCondition *condition = DDS_Entity_get_statuscondition(side.entity);
    ASSERT_NE(condition, nullptr);
    ASSERT_EQ(DDS_StatusCondition_set_enabled_statuses(condition, side.status), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_WaitSet_attach_condition(waitSet, &condition->_base), DDS_RETCODE_OK);
    ASSERT_NO_FATAL_FAILURE(write(writer, "lot-3"));
    const DDS_Duration_t tenSeconds = {10, 0};
    DDS_ConditionSeq active;
    EXPECT_EQ(DDS_WaitSet_wait(waitSet, &active, &tenSeconds), DDS_RETCODE_OK);
    EXPECT_EQ(WaitSetFixture::elements(&active), (std::vector<DDS_Condition *>{&condition->_base}));
    EXPECT_EQ(DDS_WaitSet_dettach_condition(waitSet, &condition->_base), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_WaitSet_delete(waitSet), DDS_RETCODE_OK);
  }
  EXPECT_GE(offered(writer).total_count, 1);
  EXPECT_GE(requested(reader).total_count, 1);
}

// A disposed and an unregistered instance are not alive: only the alive one misses its deadline,
// one per firing, on the writer (whose deadlines are watched from its first match) and on the
// reader (whose deadline is set once it holds the three instances in their states).
TEST_F(DeadlineMissedTest, ANotAliveInstanceMissesNoDeadline) {
  MissedCalls writerCalls;
  DDS_DataWriter *writer = makeWriter(keyedTopic_, kFiftyMilliseconds, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  ASSERT_NE(writer, nullptr);
  DDS_DataWriterListener writerListener{};
  writerListener.listener_data = &writerCalls;
  writerListener.on_offered_deadline_missed = &onOfferedMissed;
  ASSERT_EQ(DDS_DataWriter_set_listener(writer, &writerListener, DDS_OFFERED_DEADLINE_MISSED_STATUS), DDS_RETCODE_OK);
  ASSERT_NO_FATAL_FAILURE(write(writer, "alive"));
  ASSERT_NO_FATAL_FAILURE(write(writer, "disposed"));
  ASSERT_NO_FATAL_FAILURE(write(writer, "unregistered"));
  ASSERT_NO_FATAL_FAILURE(dispose(writer, "disposed"));
  ASSERT_NO_FATAL_FAILURE(unregister(writer, "unregistered"));
  const DDS_InstanceHandle_t aliveAtWriter = writerHandle(writer, "alive");
  ASSERT_TRUE(aliveAtWriter.isValid);

  DDS_DataReader *reader = makeReader(keyedTopic_, DDS_DURATION_INFINITE, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  // The reader knows the instances once the historical samples arrive.
  DDS_InstanceHandle_t alive = DDS_HANDLE_NIL;
  ASSERT_TRUE(eventually([&] {
    alive = readerHandle(reader, "alive");
    return instanceState(reader, alive) == DDS_ALIVE_INSTANCE_STATE &&
           instanceState(reader, readerHandle(reader, "disposed")) == DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE &&
           instanceState(reader, readerHandle(reader, "unregistered")) == DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE;
  })) << "the late joiner did not get the three instances in their states: "
         << instanceState(reader, readerHandle(reader, "alive")) << " "
         << instanceState(reader, readerHandle(reader, "disposed")) << " "
         << instanceState(reader, readerHandle(reader, "unregistered"));

  MissedCalls readerCalls;
  DDS_DataReaderListener readerListener{};
  readerListener.listener_data = &readerCalls;
  readerListener.on_requested_deadline_missed = &onRequestedMissed;
  ASSERT_EQ(DDS_DataReader_set_listener(reader, &readerListener, DDS_REQUESTED_DEADLINE_MISSED_STATUS),
            DDS_RETCODE_OK);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataReader_get_qos(reader, &rq), DDS_RETCODE_OK);
  rq.deadline.period = kFiftyMilliseconds;
  ASSERT_EQ(DDS_DataReader_set_qos(reader, &rq), DDS_RETCODE_OK);
  DDS_DataReaderQos_finalize(&rq);

  ASSERT_TRUE(eventually([&] { return writerCalls.count() >= 3 && readerCalls.count() >= 3; }))
      << "writer listener calls " << writerCalls.count() << ", reader listener calls " << readerCalls.count();
  ASSERT_EQ(DDS_DataWriter_set_listener(writer, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataReader_set_listener(reader, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  for (MissedCalls *calls : {&writerCalls, &readerCalls}) {
    const DDS_InstanceHandle_t &expected = calls == &writerCalls ? aliveAtWriter : alive;
    std::lock_guard<std::mutex> g(calls->lock);
    for (size_t i = 0; i < calls->changes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(calls->changes[i], 1) << "only the alive instance misses";
      EXPECT_TRUE(sameHandle(calls->handles[i], expected));
    }
  }
}

// An unkeyed topic has one deadline for the whole stream: missed with the nil handle.
TEST_F(DeadlineMissedTest, AnUnkeyedStreamMissesWithTheNilHandle) {
  DDS_DataWriter *writer = makeWriter(stringTopic_, kFiftyMilliseconds);
  DDS_DataReader *reader = makeReader(stringTopic_, kFiftyMilliseconds);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  const char *text = "plain";
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &text, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  ASSERT_TRUE(eventually([&] { return offered(writer).total_count >= 1 && requested(reader).total_count >= 1; }))
      << "writer " << offered(writer).total_count << ", reader " << requested(reader).total_count;
  EXPECT_FALSE(offered(writer).last_instance_handle.isValid);
  EXPECT_FALSE(requested(reader).last_instance_handle.isValid);
}

// An instance written every 20 ms against a 5 s deadline never misses it.
TEST_F(DeadlineMissedTest, AnInstanceWrittenWithinItsDeadlineMissesNone) {
  const DDS_Duration_t fiveSeconds = {5, 0};
  DDS_DataWriter *writer = makeWriter(keyedTopic_, fiveSeconds);
  DDS_DataReader *reader = makeReader(keyedTopic_, fiveSeconds);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  for (int i = 0; i < 10; ++i) {
    ASSERT_NO_FATAL_FAILURE(write(writer, "lot-4"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(offered(writer).total_count, 0);
  EXPECT_EQ(requested(reader).total_count, 0);
}

}  // namespace
}  // namespace korvane::test
