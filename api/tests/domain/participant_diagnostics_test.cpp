/*
 * These tests drive the participant calls for the current time, looking up entities by built-in
 * topic key, and the interactive database console. Participants come from the factory fixture
 * through makeWithClock, which edits the shared qos_ just long enough to create one of them. Time
 * readings are judged by bracketing them between two direct reads of the clock they are expected
 * to come from. Failures are judged by return code and by the text that ApiLogCapture collected
 * while it was in scope. The console test swaps descriptor 0 for a pipe, so that typed commands
 * can be scripted.
 */
#include "api/domain/participant_diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "api/domain/participant_globals.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_participant_qos_change.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "platform/clock.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::FactoryParticipantsTest;
using korvane::test::addTestParticipantProperty;

constexpr const char *kType = "DDS::KeyedString";

class ParticipantDiagnosticsTest : public FactoryParticipantsTest {
 protected:
  // An enabled participant whose QoS carries the external clock property (none: no property).
  DDS_DomainParticipant *makeWithClock(const char *clock) {
    // The property goes into the fixture's shared qos_ and is taken out again right after
    // creation, before the null check, so a failed creation does not leave it behind. Otherwise
    // the next participant made from qos_ would start with this clock name.
    if (clock != nullptr) {
      addTestParticipantProperty(&qos_, "dds.clock.external_clock", clock);
    }
    DDS_DomainParticipant *p = make();
    if (clock != nullptr) {
      DDS_PropertyQosPolicyHelper_remove_property(&qos_.property, "dds.clock.external_clock");
    }
    // A failed enable is recorded, but the participant is still returned. Callers need to test
    // just for null.
    if (p != nullptr) {
      EXPECT_EQ(enable(p), DDS_RETCODE_OK);
    }
    return p;
  }
  static QEXNtpTime read(QEXClock *clock) {
    QEXNtpTime t{};
    // A failed read is recorded and yields the zeroed time, so the comparison that follows works
    // on defined values.
    EXPECT_TRUE(clock->getTime(clock, &t));
    return t;
  }
  static bool notAfter(const QEXNtpTime &a, const DDS_Time_t &b) {
    // frac counts units of 1/2^32 second, so multiplying by 10^9 and shifting right by 32 gives
    // nanoseconds: 0x80000000 becomes 500000000. The cast to 64 bits is needed because the product
    // can reach about 4.3 * 10^18. Truncation can only lower the left side, which never makes a
    // true ordering fail.
    return a.sec < b.sec || (a.sec == b.sec && (static_cast<uint64_t>(a.frac) * 1000000000ull >> 32) <= b.nanosec);
  }
  static bool notAfter(const DDS_Time_t &a, const QEXNtpTime &b) {
    // Here truncation would work against the check, so one nanosecond is added. With b.frac = 5
    // the fraction is about 1.2 ns and truncates to 1. A reading that had been rounded up to 2
    // still passes.
    return a.sec < b.sec || (a.sec == b.sec && a.nanosec <= ((static_cast<uint64_t>(b.frac) * 1000000000ull >> 32) + 1));
  }
};

TEST_F(ParticipantDiagnosticsTest, CurrentTimeComesFromTheClockThePropertyNames) {
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  struct Row {
    const char *property;  // null: no property
    bool monotonic;
  };
  // The null row expects the system clock as the default. The last row expects a list to be worked
  // through in order: the unknown first name is passed over and the second one decides.
  const Row rows[] = {{"monotonic", true}, {"system", false}, {"realtime", false}, {nullptr, false},
                      {"nosuch, monotonic", true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.property == nullptr ? "(none)" : row.property);
    DDS_DomainParticipant *p = makeWithClock(row.property);
    ASSERT_NE(p, nullptr);
    QEXClock *clock = row.monotonic ? globals->monotonicClock : globals->systemClock;
    ASSERT_NE(clock, nullptr);
    // The order of the three reads is the test: the participant's time must lie between two reads
    // of the expected clock. A time taken from a clock with a different origin falls outside that
    // bracket.
    const QEXNtpTime before = read(clock);
    DDS_Time_t now{};
    ASSERT_EQ(DDS_DomainParticipant_get_current_time(p, &now), DDS_RETCODE_OK);
    const QEXNtpTime after = read(clock);
    EXPECT_TRUE(notAfter(before, now)) << now.sec << " vs " << before.sec;
    EXPECT_TRUE(notAfter(now, after)) << now.sec << " vs " << after.sec;
  }
}

TEST_F(ParticipantDiagnosticsTest, CurrentTimeWithoutAClockOrArgumentsFails) {
  // Creation refuses a QoS naming no clock; a later QoS change can still leave none.
  DDS_DomainParticipant *p = makeWithClock("monotonic");
  ASSERT_NE(p, nullptr);
  DDS_DomainParticipantQos changed;
  ASSERT_EQ(DDS_DomainParticipantQos_initialize(&changed), DDS_RETCODE_OK);
  // The participant's current QoS is read first, so that the change handed back to set_qos differs
  // from it in the clock property alone.
  ASSERT_EQ(DDS_DomainParticipant_get_qos(p, &changed), DDS_RETCODE_OK);
  addTestParticipantProperty(&changed, "dds.clock.external_clock", "");
  ASSERT_EQ(DDS_DomainParticipant_set_qos(p, &changed), DDS_RETCODE_OK);
  DDS_DomainParticipantQos_finalize(&changed);
  DDS_Time_t now{};
  {
    // The inner scope ends this capture before the argument checks begin, so the count of one
    // covers this single call.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_current_time(p, &now), DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count("ERROR: Failed to get external clock"), 1) << log.text();
  }
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_current_time(nullptr, &now), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  EXPECT_EQ(DDS_DomainParticipant_get_current_time(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: current_time"));
}

TEST_F(ParticipantDiagnosticsTest, LookupFindsEachKindOfOwnEntityByItsKey) {
  DDS_DomainParticipant *p = makeWithClock(nullptr);
  DDS_DomainParticipant *other = makeWithClock(nullptr);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(other, nullptr);
  DDS_Topic *topic =
      DDS_DomainParticipant_create_topic(p, "Looked", kType, &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDS_Publisher *publisher =
      DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDS_Subscriber *subscriber =
      DDS_DomainParticipant_create_subscriber(p, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *writer =
      DDS_Publisher_create_datawriter(publisher, topic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic),
                                                            &DDS_DATAREADER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);

  struct Row {
    const char *what;
    DDS_BuiltinTopicKey_t key;
    const void *expected;
  };
  // The addresses are compared as untyped pointers. For the publisher, subscriber, writer and
  // reader, the object's own address is expected to be that of its entity; the topic has to be
  // converted to its entity first.
  Row rows[] = {{"topic", {}, DDS_Topic_as_entity(topic)},
                {"publisher", {}, publisher},
                {"subscriber", {}, subscriber},
                {"writer", {}, writer},
                {"reader", {}, reader}};
  // Keys are filled in by position, so these five calls must stay in the order of the rows above.
  // rows[3] is used again at the end as the writer's key.
  ASSERT_EQ(DDS_Topic_get_builtin_topic_key(topic, &rows[0].key), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Publisher_get_builtin_topic_key(publisher, &rows[1].key), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Subscriber_get_builtin_topic_key(subscriber, &rows[2].key), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataWriter_get_builtin_topic_key(writer, &rows[3].key), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataReader_get_builtin_topic_key(reader, &rows[4].key), DDS_RETCODE_OK);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(static_cast<const void *>(DDS_DomainParticipant_lookup_entity(p, &row.key)), row.expected);
    // The factory finds the participant by the key's prefix, then asks it.
    EXPECT_EQ(static_cast<const void *>(DDS_DomainParticipantFactory_lookup_entity(factory_, &row.key)),
              row.expected);
    // Another participant has no entity with that key, and says nothing about it (the
    // participants' own threads may log meanwhile: their transports attach to each other).
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_lookup_entity(other, &row.key), nullptr);
    EXPECT_EQ(log.textOfThisThread(), "");
  }
  // The topic's result is the entity its entity operations take.
  EXPECT_EQ(DDS_Entity_get_entity_kind(DDS_DomainParticipant_lookup_entity(p, &rows[0].key)), DDS_TOPIC_ENTITY_KIND);

  // Participant keys, its own or another's, are the factory's business.
  DDS_BuiltinTopicKey_t own{};
  DDS_BuiltinTopicKey_t others{};
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_topic_key(p, &own), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_topic_key(other, &others), DDS_RETCODE_OK);
  // A participant does not find itself by its own key, while the factory resolves that same key to
  // the participant's entity.
  EXPECT_EQ(DDS_DomainParticipant_lookup_entity(p, &own), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_entity(p, &others), nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_entity(factory_, &own), &p->_entity);
  DDS_BuiltinTopicKey_t noKind = own;
  // The first three words stay those of p, so the lookup has to fail on the object id and not
  // because the key belongs to another participant.
  noKind.value[3] = 0x00001200;  // an object id of no entity kind
  EXPECT_EQ(DDS_DomainParticipant_lookup_entity(p, &noKind), nullptr);

  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_lookup_entity(nullptr, &own), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  EXPECT_EQ(DDS_DomainParticipant_lookup_entity(p, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: key"));

  EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_OK);
  // The key was saved before the deletion, so this shows that a deleted writer can no longer be
  // found by it.
  EXPECT_EQ(DDS_DomainParticipant_lookup_entity(p, &rows[3].key), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
}

// Standard input read from a pipe for the length of one test.
class PipedStdin {
 public:
  // The whole input is written before anything reads it, so it has to fit in the pipe's buffer or
  // the write would block. Closing the write end makes a reader see end of file after the last
  // byte instead of waiting.
  explicit PipedStdin(const std::string &input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    fflush(stdin);
    // The copy of descriptor 0 is what the destructor puts back. After dup2, descriptor 0 refers
    // to the pipe itself, so fds[0] can be closed without losing the input.
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    clearerr(stdin);
  }
  ~PipedStdin() {
    // Putting the saved descriptor back also closes the pipe's last read end. An end-of-file mark
    // met on the pipe is then cleared, so that it does not stick to the restored input.
    dup2(saved_, 0);
    close(saved_);
    clearerr(stdin);
  }
  // A copy would restore and close the same saved descriptor a second time.
  PipedStdin(const PipedStdin &) = delete;
  PipedStdin &operator=(const PipedStdin &) = delete;

 private:
  int saved_ = -1;
};

TEST_F(ParticipantDiagnosticsTest, DatabaseConsoleRunsUntilExitAndRefusesANullParticipant) {
  DDS_DomainParticipant *p = makeWithClock(nullptr);
  ASSERT_NE(p, nullptr);
  {
    // The third line is there to be left over: if "e" did not end the console, a further prompt
    // would be logged and the count of two would fail.
    PipedStdin in("L\ne\nL\n");
    ApiLogCapture log;
    DDS_DomainParticipant_start_database_interactive_shellI(p);
    EXPECT_TRUE(log.contains("Enter interactive")) << log.text();
    // Two prompts: "L" and then "e", which ends the console before the last line.
    EXPECT_EQ(log.count("command =?"), 2) << log.text();
  }
  {
    PipedStdin in("e\n");
    ApiLogCapture log;
    DDS_DomainParticipant_start_database_interactive_shellI(nullptr);
    EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
    EXPECT_FALSE(log.contains("Enter interactive"));
    EXPECT_EQ(std::getchar(), 'e');  // nothing was read
  }
}

}  // namespace
