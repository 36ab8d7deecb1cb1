// The object interface's periphery, step by step between two participants of this process on
// domain 0 (its default ports, UDPv4 on the loopback interface only): a station loop waiting in a
// DDSWaitSet on a read condition, the key-text and payload forms of the KeyedString, Octets and
// KeyedOctets endpoints, a DynamicData typed writer and reader, a participant configured from an
// XML types document, flow controllers and topic queries. Each step prints what it did and what
// it saw; the program fails (and says where) when anything differs from what it expects, and
// when the heap holds more blocks at the end of a step than before it. Built as
// <build>/object_api/periphery_demo, run by CTest as object_api.periphery_demo.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/domain/participant_factory_fixture.h"
#include "apps/generated/chocolate_factory_support.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_dynamic_data_seq.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_participant_config_params.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_topic_query.h"
#include "korvane/dds_topic_query_types.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/object_builtin_data_writers.h"
#include "korvane/object_builtin_topic_readers.h"
#include "korvane/object_condition.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_dynamic_data_endpoints.h"
#include "korvane/object_dynamic_data_type_support.h"
#include "korvane/object_entity_sequences.h"
#include "korvane/object_flow_controller.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_publisher.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "korvane/object_topic_query.h"
#include "korvane/object_wait_set.h"
#include "object_api/tests/heap_blocks.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace com::qex::pralinova::generated;

// The declaration stands apart from the definition because GCC takes this attribute on a
// declaration only. The numbers 1 and 2 tell it that the format is the first parameter and its
// arguments start at the second, so a mismatch such as %d with a long long shows up as a compiler
// warning.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::printf("periphery: ");
  std::vprintf(format, args);
  std::printf("\n");
  // Flushed line by line, so that the step's output is already out if the process aborts later,
  // and keeps its place among the test framework's messages when stdout is a pipe.
  std::fflush(stdout);
  va_end(args);
}

// Initialised before main runs, and so before the first SetUp takes its block count. SetUp checks
// the result, because the leak check in TearDown rests on that count.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Two participants of the object interface's factory, A (writing) and B (reading), that find each
// other on the loopback interface; both deleted with their contents at the end of each step, and
// the heap's block count back where it was.
class PeripheryDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_heapMonitoring);
    // The lot state's type code is completed once for the process, at its first use: before the
    // count.
    ASSERT_NE(ChocolateLotStateTypeSupport::get_typecode(), nullptr);
    // Counted before get_instance, so whatever the factory allocates falls inside the measured
    // span. TearDown therefore has to finalize the factory before it compares.
    blocksBefore_ = heapBlocksInUse();
    factory_ = DDSDomainParticipantFactory::get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos defaults;
    DDS_DomainParticipantQos_initialize(&defaults);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_->get_c_factoryI(), &defaults),
              DDS_RETCODE_OK);
    // Only the port base is needed from the defaults. It is copied out here because the structure
    // is finalized on the next line.
    const auto base = static_cast<uint32_t>(defaults.wire_protocol.rtps_well_known_ports.port_base);
    DDS_DomainParticipantQos_finalize(&defaults);
    DDS_DomainParticipantQos qos;
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos, factory_->get_c_factoryI(), base));
    ASSERT_TRUE(findPeersOnLoopback(&qos, 300000000));
    a_ = factory_->create_participant(0, qos, nullptr, DDS_STATUS_MASK_NONE);
    b_ = factory_->create_participant(0, qos, nullptr, DDS_STATUS_MASK_NONE);
    // Finalized before the two pointers are asserted: a failed ASSERT returns from SetUp at once
    // and would leave the QoS's own memory allocated.
    DDS_DomainParticipantQos_finalize(&qos);
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(b_, nullptr);
    // The roles are fixed here: A gets only a publisher and B only a subscriber, so what a step
    // writes has to cross between the participants to be read.
    pub_ = a_->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    sub_ = b_->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(pub_, nullptr);
    ASSERT_NE(sub_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp or in the step, so either
    // participant may still be null. Contained entities go first, since DDS refuses to delete a
    // participant that still has some.
    for (DDSDomainParticipant *p : {a_, b_}) {
      if (p == nullptr) continue;
      EXPECT_EQ(p->delete_contained_entities(), DDS_RETCODE_OK);
      EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
    }
    // Comes after both participants are gone, as DDS finalizes the factory only when no
    // participant is left. A step that makes a further participant must delete it itself before
    // this point.
    EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
    // A signed difference, so a count that ended lower than it began shows as a negative number
    // and fails the check too.
    const int64_t left = heapBlocksInUse() - blocksBefore_;
    say("participants deleted: %lld heap blocks left behind", static_cast<long long>(left));
    EXPECT_EQ(left, 0);
  }

  // The same topic in both participants; a reliable keep-all writer in A and reader in B, matched.
  void pair(const char *topic_name, const char *type_name, DDSDataWriter *&w, DDSDataReader *&r) {
    // A type of the step's own must already be registered under type_name in both participants.
    // The steps that pass a DDS:: built-in name make no register_type call.
    DDSTopic *ta = a_->create_topic(topic_name, type_name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    DDSTopic *tb = b_->create_topic(topic_name, type_name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    DDS_DataWriterQos wq;
    ASSERT_EQ(pub_->get_default_datawriter_qos(wq), DDS_RETCODE_OK);
    // Keep-all on both sides stops a later sample from replacing an earlier one of the same
    // instance. The three octet runs, for example, belong to a keyless type and share one
    // instance, so with keep-last and depth 1 an untaken run could be lost.
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    w = pub_->create_datawriter(ta, wq, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReaderQos rq;
    ASSERT_EQ(sub_->get_default_datareader_qos(rq), DDS_RETCODE_OK);
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    r = sub_->create_datareader(tb, rq, nullptr, DDS_STATUS_MASK_NONE);
    // A fatal assertion returns from this helper only, not from the test. That is why the callers
    // wrap pair in ASSERT_NO_FATAL_FAILURE before they use w and r.
    ASSERT_NE(w, nullptr);
    ASSERT_NE(r, nullptr);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      DDS_PublicationMatchedStatus pm;
      DDS_SubscriptionMatchedStatus sm;
      ASSERT_EQ(w->get_publication_matched_status(pm), DDS_RETCODE_OK);
      ASSERT_EQ(r->get_subscription_matched_status(sm), DDS_RETCODE_OK);
      // Both ends are asked because each participant discovers the other in its own time.
      // Durability stays at its default, volatile, so a sample written before the match would not
      // be delivered to the reader later.
      if (pm.current_count >= 1 && sm.current_count >= 1) break;
      ASSERT_LT(Clock::now(), deadline) << "the writer and the reader of " << topic_name << " did not match";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    say("%s (%s): A's writer and B's reader matched", topic_name, type_name);
  }
  // Takes from r (typed Reader over Seq) until count samples, valid or not, have come (20 s).
  template <typename Reader, typename Seq, typename Each>
  static void takeAll(Reader *r, int count, Each each) {
    int got = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // Counts samples, not takes: one take may bring several, and a dispose counts as well because
    // it arrives as a sample without valid data. If more than count are there, each is called for
    // those too.
    while (got < count) {
      // Both sequences are new in each pass. Empty sequences that own their memory make take lend
      // the reader's samples instead of copying them.
      Seq data;
      DDS_SampleInfoSeq infos;
      const DDS_ReturnCode_t rc =
          r->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
      if (rc == DDS_RETCODE_OK) {
        // The references handed to each are valid only until return_loan below, so a callback that
        // wants to keep contents must copy them, as the octets step does.
        for (int i = 0; i < data.length(); ++i) each(data[i], infos[i]);
        got += data.length();
        ASSERT_EQ(r->return_loan(data, infos), DDS_RETCODE_OK);
        continue;
      }
      // With no data the loop polls again every 5 ms until the deadline; any other return code
      // ends it at once.
      ASSERT_EQ(rc, DDS_RETCODE_NO_DATA);
      ASSERT_LT(Clock::now(), deadline) << "only " << got << " of " << count << " samples came";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The null defaults let TearDown cope with a SetUp that stopped halfway. The publisher and
  // subscriber belong to their participants and go with delete_contained_entities, so they are not
  // deleted one by one.
  DDSDomainParticipantFactory *factory_ = nullptr;
  DDSDomainParticipant *a_ = nullptr;
  DDSDomainParticipant *b_ = nullptr;
  DDSPublisher *pub_ = nullptr;
  DDSSubscriber *sub_ = nullptr;
  int64_t blocksBefore_ = 0;
};

// Writes the lot state (lotID, recipe) on w.
DDS_ReturnCode_t writeLot(ChocolateLotStateDataWriter *w, DDS_Long lotID, const char *recipe) {
  ChocolateLotState *lot = ChocolateLotStateTypeSupport::create_data_ex(DDS_BOOLEAN_TRUE);
  if (lot == nullptr) return DDS_RETCODE_OUT_OF_RESOURCES;
  lot->lotID = lotID;
  // The sample owns its string, so the text is copied in and freed with the sample. Assigning the
  // caller's pointer instead would make delete_data_ex free a string literal.
  DDS_String_replace(&lot->recipeName, recipe);
  const DDS_ReturnCode_t rc = w->write(*lot, DDS_HANDLE_NIL);
  // The result is kept in rc so that the sample is freed whether or not the write succeeded. The
  // nil handle above leaves it to the writer to find the instance from the key.
  ChocolateLotStateTypeSupport::delete_data_ex(lot, DDS_BOOLEAN_TRUE);
  return rc;
}

// The station loop, on the lot states' own typed reader and writer.
TEST_F(PeripheryDemo, StationLoop) {
  // The same name goes to both registrations and to pair, which creates the two topics with it;
  // the topics could not be created under a name that is not registered.
  const char *typeName = ChocolateLotStateTypeSupport::get_type_name();
  ASSERT_EQ(ChocolateLotStateTypeSupport::register_type(a_, typeName), DDS_RETCODE_OK);
  ASSERT_EQ(ChocolateLotStateTypeSupport::register_type(b_, typeName), DDS_RETCODE_OK);
  DDSDataWriter *uw = nullptr;
  DDSDataReader *ur = nullptr;
  ASSERT_NO_FATAL_FAILURE(pair("ChocolateLotState", typeName, uw, ur));
  ChocolateLotStateDataWriter *w = ChocolateLotStateDataWriter::narrow(uw);
  ChocolateLotStateDataReader *r = ChocolateLotStateDataReader::narrow(ur);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  // True while the reader holds a sample not yet read. Taking the sample makes it false again,
  // which is what lets the idle wait further down time out.
  DDSReadCondition *notRead = r->create_readcondition(DDS_NOT_READ_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                     DDS_ANY_INSTANCE_STATE);
  ASSERT_NE(notRead, nullptr);
  {
    // The inner scope destroys the wait set before the read condition it refers to is deleted at
    // the end of the step.
    DDSWaitSet ws;
    ASSERT_EQ(ws.attach_condition(notRead), DDS_RETCODE_OK);
    say("B: a DDSWaitSet with a read condition (NOT_READ) on the lot-state reader waits up to 10 s");
    // The 300 ms pause gives the main thread time to be blocked in wait when the sample is
    // written. A write that came first would do no harm, since the condition stays true until the
    // sample is read or taken.
    std::thread writerThread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      say("A: writes lot #7 of \"Dark\"");
      EXPECT_EQ(writeLot(w, 7, "Dark"), DDS_RETCODE_OK);
    });
    DDSConditionSeq active;
    const auto start = Clock::now();
    const DDS_ReturnCode_t rc = ws.wait(active, DDS_Duration_t{10, 0});
    // Joined before any ASSERT can return from the test: destroying a thread that is still
    // joinable calls std::terminate. The elapsed time below includes the join and should be near
    // 300 ms, where 10000 ms would mean that the wait ran out.
    writerThread.join();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    say("B: wait ended with %d after %lld ms, %d active condition(s), the first %s the read condition", rc,
        static_cast<long long>(ms), active.length(),
        active.length() > 0 && active[0] == notRead ? "is" : "is NOT");
    EXPECT_EQ(rc, DDS_RETCODE_OK);
    ASSERT_EQ(active.length(), 1);
    EXPECT_EQ(active[0], static_cast<DDSCondition *>(notRead));

    ChocolateLotStateSeq data;
    DDS_SampleInfoSeq infos;
    // Takes with the condition's own state masks, so it gets what woke the wait. Lot #7 leaves the
    // reader here, and with it the reason for the condition to be true.
    ASSERT_EQ(r->take_w_condition(data, infos, DDS_LENGTH_UNLIMITED, notRead), DDS_RETCODE_OK);
    ASSERT_EQ(data.length(), 1);
    say("B: a loaned take gives lot #%d of \"%s\" (loaned: %s)", data[0].lotID, data[0].recipeName,
        data.has_ownership() ? "no" : "yes");
    EXPECT_EQ(data[0].lotID, 7);
    EXPECT_STREQ(data[0].recipeName, "Dark");
    // No ownership means that the elements are the reader's memory; they have to go back through
    // return_loan, and data[0] must not be used after that.
    EXPECT_FALSE(data.has_ownership());
    EXPECT_EQ(r->return_loan(data, infos), DDS_RETCODE_OK);

    // The duration is seconds and nanoseconds, here 0.3 s. The sequence still holds one condition
    // from the first wait, so the length check below shows that a timeout empties it.
    const DDS_ReturnCode_t idle = ws.wait(active, DDS_Duration_t{0, 300000000});
    say("B: a wait with nothing written ends with %d (TIMEOUT is %d), %d active", idle, DDS_RETCODE_TIMEOUT,
        active.length());
    EXPECT_EQ(idle, DDS_RETCODE_TIMEOUT);
    EXPECT_EQ(active.length(), 0);

    // Matches every sample state, so an unread sample makes this condition and notRead true
    // together. Lot #8 is written to get two active conditions at once.
    DDSReadCondition *any = r->create_readcondition(DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    ASSERT_NE(any, nullptr);
    ASSERT_EQ(ws.attach_condition(any), DDS_RETCODE_OK);
    EXPECT_EQ(writeLot(w, 8, "Milk"), DDS_RETCODE_OK);
    // Both conditions active once the sample is there.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polls until lot #8 is in the reader, so that the next wait finds both conditions true on
    // entry. Running out of time does not fail here but shows in the checks that follow.
    while (!notRead->get_trigger_value() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    DDSCondition *slot[1] = {nullptr};
    DDSConditionSeq loaned;
    // Length 0 and maximum 1 over the caller's array. A sequence on loaned memory cannot grow, so
    // of the two active conditions one is stored and the wait reports OUT_OF_RESOURCES.
    ASSERT_TRUE(loaned.loan_contiguous(slot, 0, 1));
    const DDS_ReturnCode_t tooShort = ws.wait(loaned, DDS_Duration_t{10, 0});
    say("A: writes lot #8; B: a wait into a loaned sequence of 1 with two active conditions ends with %d "
        "(OUT_OF_RESOURCES is %d), keeping %d",
        tooShort, DDS_RETCODE_OUT_OF_RESOURCES, loaned.length());
    EXPECT_EQ(tooShort, DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(loaned.length(), 1);
    // Gives the array back before the sequence is destroyed; the pointer slot stays the caller's.
    EXPECT_TRUE(loaned.unloan());
    // Lot #8 has not been taken, so both conditions are still true and this wait returns without
    // blocking. The sequence used here owns its memory and can grow to hold 2.
    const DDS_ReturnCode_t next = ws.wait(active, DDS_Duration_t{10, 0});
    say("B: the next wait is not refused: %d with %d active", next, active.length());
    EXPECT_EQ(next, DDS_RETCODE_OK);
    EXPECT_EQ(active.length(), 2);
    // Each condition is detached before it is deleted, so the wait set does not keep a pointer to
    // a deleted one.
    EXPECT_EQ(ws.detach_condition(any), DDS_RETCODE_OK);
    EXPECT_EQ(ws.detach_condition(notRead), DDS_RETCODE_OK);
    EXPECT_EQ(r->delete_readcondition(any), DDS_RETCODE_OK);
  }
  EXPECT_EQ(r->delete_readcondition(notRead), DDS_RETCODE_OK);
}

TEST_F(PeripheryDemo, KeyedStringByKeyText) {
  DDSDataWriter *uw = nullptr;
  DDSDataReader *ur = nullptr;
  ASSERT_NO_FATAL_FAILURE(pair("KeyedTexts", "DDS::KeyedString", uw, ur));
  DDSKeyedStringDataWriter *w = DDSKeyedStringDataWriter::narrow(uw);
  DDSKeyedStringDataReader *r = DDSKeyedStringDataReader::narrow(ur);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  // Plain arrays of the caller's, passed to write by pointer. The checks at the end of the step
  // compare them again to show that write and dispose left them as they were.
  char keys[2][8] = {"key3", "key7"};
  char values[2][8] = {"three", "seven"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(w->write(keys[i], values[i], DDS_HANDLE_NIL), DDS_RETCODE_OK);
    say("A: write(\"%s\", \"%s\") by key text", keys[i], values[i]);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < 2; ++i) {
    DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
    // The handle is nil until the first sample of that key has arrived, so looking the key up also
    // serves as the wait for it.
    while (!(h = r->lookup_instance(keys[i])).isValid) {
      ASSERT_LT(Clock::now(), deadline) << keys[i] << " never arrived";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    DDS_KeyedStringSeq data;
    DDS_SampleInfoSeq infos;
    // Reads instead of taking, so both samples stay in the reader for the takeAll after the loop.
    // Each key was written once, hence exactly one sample per instance.
    ASSERT_EQ(r->read_instance(data, infos, DDS_LENGTH_UNLIMITED, h, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                               DDS_ANY_INSTANCE_STATE),
              DDS_RETCODE_OK);
    ASSERT_EQ(data.length(), 1);
    say("B: read_instance(lookup_instance(\"%s\")) gives %s = \"%s\"", keys[i], data[0].key, data[0].value);
    EXPECT_STREQ(data[0].key, keys[i]);
    EXPECT_STREQ(data[0].value, values[i]);
    EXPECT_EQ(r->return_loan(data, infos), DDS_RETCODE_OK);
  }
  // Empties the reader of the two samples already read. The next takeAll asks for 1 and would
  // otherwise be satisfied by one of these instead of the dispose.
  takeAll<DDSKeyedStringDataReader, DDS_KeyedStringSeq>(r, 2, [](const DDS_KeyedString &, const DDS_SampleInfo &) {});
  EXPECT_EQ(w->dispose(keys[0], DDS_HANDLE_NIL), DDS_RETCODE_OK);
  takeAll<DDSKeyedStringDataReader, DDS_KeyedStringSeq>(r, 1, [&](const DDS_KeyedString &s, const DDS_SampleInfo &info) {
    // With valid_data false only the sample info can be relied on. The key pointer is tested
    // because passing null to %s is undefined.
    say("A: dispose(\"key3\") by key; B: takes a sample without data, instance state %d (disposed is %d), "
        "key %s",
        info.instance_state, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE, s.key != nullptr ? s.key : "(none)");
    EXPECT_FALSE(info.valid_data);
    EXPECT_EQ(info.instance_state, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  });
  say("the caller's texts afterwards: %s %s %s %s", keys[0], keys[1], values[0], values[1]);
  EXPECT_STREQ(keys[0], "key3");
  EXPECT_STREQ(values[1], "seven");
}

TEST_F(PeripheryDemo, OctetsAndKeyedOctets) {
  DDSDataWriter *uw = nullptr;
  DDSDataReader *ur = nullptr;
  ASSERT_NO_FATAL_FAILURE(pair("OctetRuns", "DDS::Octets", uw, ur));
  DDSOctetsDataWriter *w = DDSOctetsDataWriter::narrow(uw);
  DDSOctetsDataReader *r = DDSOctetsDataReader::narrow(ur);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  DDS_Octet raw[3] = {0xC0, 0xC0, 0xA0};
  EXPECT_EQ(w->write(raw, 3, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  DDS_Octet x = 1, y = 2, z = 3, q = 4;
  // Four separate variables reached through four pointers: the octets do not lie in one run, so
  // the writer cannot use them as a single buffer.
  DDS_Octet *spread[4] = {&x, &y, &z, &q};
  DDS_OctetSeq loaned;
  ASSERT_TRUE(loaned.loan_discontiguous(spread, 4, 4));
  DDS_Octet same[4] = {1, 2, 3, 4};
  EXPECT_EQ(w->write(same, 4, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  // Counted around the discontiguous write alone, the one where a temporary contiguous copy could
  // be left behind. The same four octets were written from a pointer just before, to give a result
  // to compare with.
  const int octetBlocks = heapBlocksOfType("DDS_Octet");
  EXPECT_EQ(w->write(loaned, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  const int left = heapBlocksOfType("DDS_Octet") - octetBlocks;
  say("A: writes 3 octets from a pointer, then 4 from a pointer and the same 4 from a discontiguous loan "
      "(temporary arrays left on the heap: %d)",
      left);
  EXPECT_EQ(left, 0);
  std::vector<std::vector<DDS_Octet>> got;
  takeAll<DDSOctetsDataReader, DDS_OctetsSeq>(r, 3, [&](const DDS_Octets &s, const DDS_SampleInfo &) {
    // Copies the octets out, since the sample's buffer goes back to the reader when the callback
    // is done.
    got.emplace_back(s.value, s.value + s.length);
  });
  for (const auto &g : got) {
    std::string text;
    // DDS_Octet is promoted to int in to_string, so the bytes print as numbers: 0xC0 0xC0 0xA0
    // appears as 192 192 160.
    for (DDS_Octet o : g) text += " " + std::to_string(o);
    say("B: takes %zu octets:%s", g.size(), text.c_str());
  }
  // Asserted before indexing, because a timeout inside takeAll returns from takeAll only and would
  // leave fewer than three runs here.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (std::vector<DDS_Octet>{0xC0, 0xC0, 0xA0}));
  EXPECT_EQ(got[2], (std::vector<DDS_Octet>{1, 2, 3, 4}));
  // Run 1 came from the pointer and run 2 from the loan. They must not differ: where the octets
  // lay in the caller's memory should not show at the reader.
  EXPECT_EQ(got[1], got[2]);
  EXPECT_TRUE(loaned.unloan());
  EXPECT_EQ(x, 1);
  EXPECT_EQ(raw[2], 0xA0);

  DDSDataWriter *kuw = nullptr;
  DDSDataReader *kur = nullptr;
  ASSERT_NO_FATAL_FAILURE(pair("KeyedOctetRuns", "DDS::KeyedOctets", kuw, kur));
  DDSKeyedOctetsDataWriter *kw = DDSKeyedOctetsDataWriter::narrow(kuw);
  DDSKeyedOctetsDataReader *kr = DDSKeyedOctetsDataReader::narrow(kur);
  ASSERT_NE(kw, nullptr);
  ASSERT_NE(kr, nullptr);
  char key[] = "lot9";
  // Sends only the first 2 of raw's 3 octets. The dispose follows without waiting for the reader;
  // keep-all on both sides retains the data sample, so two samples are expected, data first.
  EXPECT_EQ(kw->write(key, raw, 2, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  EXPECT_EQ(kw->dispose(key, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  int n = 0;
  takeAll<DDSKeyedOctetsDataReader, DDS_KeyedOctetsSeq>(kr, 2, [&](const DDS_KeyedOctets &s, const DDS_SampleInfo &info) {
    // Counts callbacks across takes, as the two samples may come in one take or in two. The first
    // is checked as data, the second as the dispose, which has no octets and length 0.
    if (n++ == 0) {
      say("A: write(\"lot9\", 2 octets); B: takes key %s with %d octets", s.key, s.length);
      EXPECT_STREQ(s.key, "lot9");
      EXPECT_EQ(s.length, 2);
    } else {
      say("A: dispose(\"lot9\") by key; B: takes a sample without data (length %d), instance state %d",
          s.length, info.instance_state);
      EXPECT_FALSE(info.valid_data);
      EXPECT_EQ(s.length, 0);
      EXPECT_EQ(info.instance_state, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
    }
  });
  EXPECT_STREQ(key, "lot9");
}

// struct Reading { @key long id; long value; }
DDS_TypeCode *readingType() {
  // The caller owns the returned type code and deletes it through the factory; null means that it
  // could not be built.
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_StructMemberSeq members;
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc(factory, "Reading", &members, &ex);
  if (tc == nullptr) return nullptr;
  // Members are added to an empty struct, with ids 0 and 1, and only "id" carries the key flag. A
  // negative result means failure; the || then skips the second call, and the half-built type is
  // deleted before returning null.
  if (DDS_TypeCode_add_member(tc, "id", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY, &ex) < 0 ||
      DDS_TypeCode_add_member(tc, "value", 1, &DDS_g_tc_long, 0, &ex) < 0) {
    DDS_TypeCodeFactory_delete_tc(factory, tc, nullptr);
    return nullptr;
  }
  return tc;
}

TEST_F(PeripheryDemo, DynamicDataEndpoints) {
  DDS_TypeCode *tc = readingType();
  ASSERT_NE(tc, nullptr);
  {
    // This scope ends the type support's life before the type code it was built from is deleted at
    // the end of the step.
    const DDS_DynamicDataTypeProperty_t props{};
    DDSDynamicDataTypeSupport support(tc, props);
    ASSERT_EQ(support.register_type(a_, "Reading"), DDS_RETCODE_OK);
    ASSERT_EQ(support.register_type(b_, "Reading"), DDS_RETCODE_OK);
    DDSDataWriter *uw = nullptr;
    DDSDataReader *ur = nullptr;
    ASSERT_NO_FATAL_FAILURE(pair("Readings", "Reading", uw, ur));
    DDSDynamicDataWriter *w = DDSDynamicDataWriter::narrow(uw);
    DDSDynamicDataReader *r = DDSDynamicDataReader::narrow(ur);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(r, nullptr);
    say("A's writer narrows to DDSDynamicDataWriter, B's reader to DDSDynamicDataReader");
    std::vector<DDS_DynamicData *> sent;
    // Writes (1, 10), (2, 20) and (3, 30). As id is the key these are three instances. The samples
    // are kept in sent, since the reader's copies are compared with them below.
    for (DDS_Long i = 1; i <= 3; ++i) {
      DDS_DynamicData *s = w->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
      ASSERT_NE(s, nullptr);
      sent.push_back(s);
      EXPECT_EQ(s->set_long("id", 0, i), DDS_RETCODE_OK);
      EXPECT_EQ(s->set_long("value", 0, 10 * i), DDS_RETCODE_OK);
      EXPECT_EQ(w->write(*s, DDS_HANDLE_NIL), DDS_RETCODE_OK);
      say("A: create_data_exp, id %d value %d, write", i, 10 * i);
    }
    int n = 0;
    takeAll<DDSDynamicDataReader, DDS_DynamicDataSeq>(r, 3, [&](DDS_DynamicData &s, const DDS_SampleInfo &) {
      DDS_Long id = 0, value = 0;
      EXPECT_EQ(s.get_long(&id, "id", 0), DDS_RETCODE_OK);
      EXPECT_EQ(s.get_long(&value, "value", 0), DDS_RETCODE_OK);
      // The nth sample taken is compared with the nth written, so the check depends on arrival in
      // write order. The test n < 3 keeps the index inside sent if more samples should come.
      const bool equal = n < 3 && s.equal(sent[static_cast<size_t>(n)]);
      say("B: takes id %d value %d, equal member by member to the one written: %s", id, value, equal ? "yes" : "NO");
      EXPECT_TRUE(equal);
      ++n;
    });
    // Samples go back to the writer that created them while it still exists; the participants'
    // entities are deleted further down.
    for (DDS_DynamicData *s : sent) w->delete_data(s);
    DDS_DynamicData *own = r->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    say("B: create_data_exp on the reader gives %s", own != nullptr ? "a sample of the topic's type" : "NULL");
    EXPECT_NE(own, nullptr);
    r->delete_data(own);
    r->delete_data(nullptr);
    w->delete_data(nullptr);
    say("delete_data(null) on both does nothing");
    // A long is not a struct, so it cannot be a topic type through this support. Construction
    // itself does not fail: is_valid reports the state and register_type refuses.
    DDSDynamicDataTypeSupport primitive(&DDS_g_tc_long, props);
    const DDS_ReturnCode_t refused = primitive.register_type(a_, "Long");
    say("a primitive type code: is_valid %s, register_type %d (PRECONDITION_NOT_MET is %d)",
        primitive.is_valid() ? "true" : "false", refused, DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_FALSE(primitive.is_valid());
    EXPECT_EQ(refused, DDS_RETCODE_PRECONDITION_NOT_MET);
    // The endpoints go before the support.
    EXPECT_EQ(a_->delete_contained_entities(), DDS_RETCODE_OK);
    EXPECT_EQ(b_->delete_contained_entities(), DDS_RETCODE_OK);
    EXPECT_EQ(support.unregister_type(a_, "Reading"), DDS_RETCODE_OK);
    EXPECT_EQ(support.unregister_type(b_, "Reading"), DDS_RETCODE_OK);
  }
  DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc, nullptr);
}

// A participant made from a configuration whose XML types document defines its topic's type: the
// configuration registers it through the DynamicData proxy type support, and its writer is the
// typed DynamicData writer.
TEST_F(PeripheryDemo, ConfiguredParticipant) {
  ProfileDirectory dir;
  ASSERT_TRUE(dir.ready());
  // The names form a chain: writer W refers to topic Readings, the topic to the registered type
  // Reading, and that to the struct in types. Renaming one link means changing its reference too.
  // domain_ref leads to domain id 0.
  dir.write(R"(<dds>
  <types><struct name="Reading"><member name="id" type="long" key="true"/>
    <member name="value" type="long"/></struct></types>
  <domain_library name="DL"><domain name="D" domain_id="0"/></domain_library>
  <domain_participant_library name="L">
    <domain_participant name="P" domain_ref="DL::D">
      <participant_qos>
        <property><value>
          <element><name>dds.domain_participant.auto_enable_builtin_entities</name><value>false</value></element>
          <element><name>dds.transport.UDPv4.builtin.parent.allow_interfaces</name><value>127.0.0.1</value></element>
        </value></property>
      </participant_qos>
      <register_type name="Reading" type_ref="Reading"/>
      <topic name="Readings" register_type_ref="Reading"/>
      <publisher name="Pub"><data_writer name="W" topic_ref="Readings"/></publisher>
    </domain_participant>
  </domain_participant_library>
</dds>
)");
  // The factory already exists since SetUp, before this document was written, so it has to be told
  // to load its profiles again before L::P can be found.
  ASSERT_EQ(factory_->reload_profiles(), DDS_RETCODE_OK);
  DDSDomainParticipant *c = factory_->create_participant_from_config("L::P");
  ASSERT_NE(c, nullptr);
  DDSDataWriter *configured = c->lookup_datawriter_by_name("Pub::W");
  DDSDynamicDataWriter *w = DDSDynamicDataWriter::narrow(configured);
  say("create_participant_from_config(\"L::P\") with an XML types document: its writer Pub::W %s a "
      "DDSDynamicDataWriter",
      w != nullptr && w == configured ? "is" : "is NOT");
  EXPECT_NE(configured, nullptr);
  EXPECT_EQ(w, configured);
  // Checked with EXPECT and an if, not ASSERT, so that a missing writer still lets the step reach
  // the deletion of c below.
  if (w != nullptr) {
    DDS_DynamicData *s = w->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_NE(s, nullptr);
    // Only value is set; id is left as create_data_exp gives it. No reader of this topic exists in
    // the step, and the write is expected to succeed without one.
    EXPECT_EQ(s->set_long("value", 0, 42), DDS_RETCODE_OK);
    const DDS_ReturnCode_t rc = w->write(*s, DDS_HANDLE_NIL);
    say("its create_data_exp gives a Reading; write gives %d", rc);
    EXPECT_EQ(rc, DDS_RETCODE_OK);
    w->delete_data(s);
  }
  // TearDown knows only a_ and b_. This participant has to be deleted here, or finalizing the
  // factory and the block count would fail.
  EXPECT_EQ(c->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(factory_->delete_participant(c), DDS_RETCODE_OK);
}

TEST_F(PeripheryDemo, FlowControllers) {
  DDS_FlowControllerProperty_t property = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  // One second, as seconds and nanoseconds. The rest of the property keeps its defaults apart from
  // max_tokens.
  property.token_bucket.period = {1, 0};
  property.token_bucket.max_tokens = 4;
  DDSFlowController *fc = a_->create_flowcontroller("Shaped", property);
  ASSERT_NE(fc, nullptr);
  DDSFlowController *found = a_->lookup_flowcontroller("Shaped");
  say("A: create_flowcontroller(\"Shaped\"); lookup_flowcontroller gives the same pointer: %s",
      found == fc ? "yes" : "NO");
  EXPECT_EQ(found, fc);
  // Sized before the threads start, so each writes only its own element and the vector does not
  // move; no lock is needed.
  std::vector<DDSFlowController *> firsts(8, nullptr);
  {
    // Holds the threads back until all 8 exist, so that their lookups overlap as much as possible.
    // Without it the first thread could be done before the last one starts, and the simultaneous
    // first lookup would go untried.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < firsts.size(); ++i) {
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        firsts[i] = b_->lookup_flowcontroller(DDS_FIXED_RATE_FLOW_CONTROLLER_NAME);
      });
    }
    go = true;
    for (std::thread &t : threads) t.join();
  }
  // Begins with a null check, because eight null results would be equal to each other and pass for
  // one object.
  bool one = firsts[0] != nullptr;
  for (DDSFlowController *f : firsts) one = one && f == firsts[0];
  say("B: 8 threads' first lookup of the built-in \"%s\" give one object: %s", DDS_FIXED_RATE_FLOW_CONTROLLER_NAME,
      one ? "yes" : "NO");
  EXPECT_TRUE(one);
  // Reuses the property from the creation, so only max_tokens changes, from 4 to 9, and the period
  // stays at one second.
  property.token_bucket.max_tokens = 9;
  EXPECT_EQ(fc->set_property(property), DDS_RETCODE_OK);
  DDS_FlowControllerProperty_t got{};
  EXPECT_EQ(fc->get_property(got), DDS_RETCODE_OK);
  say("A: set_property max_tokens 9, get_property gives %d", got.token_bucket.max_tokens);
  EXPECT_EQ(got.token_bucket.max_tokens, 9);
  // Both fc and found point to the deleted object from here on; only the name is used afterwards.
  EXPECT_EQ(a_->delete_flowcontroller(fc), DDS_RETCODE_OK);
  EXPECT_EQ(a_->lookup_flowcontroller("Shaped"), nullptr);
  say("A: delete_flowcontroller; the name finds nothing any more");
}

TEST_F(PeripheryDemo, TopicQueries) {
  // The topic exists in B alone and pair is not used: creating, finding and deleting queries is
  // done on the reader and needs no matched writer.
  DDSTopic *t = b_->create_topic("Queried", "DDS::KeyedString", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(t, nullptr);
  DDS_DataReaderQos rq;
  ASSERT_EQ(sub_->get_default_datareader_qos(rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  DDSDataReader *r = sub_->create_datareader(t, rq, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(r, nullptr);
  DDSTopicQuery *q = r->create_topic_query(DDS_TOPIC_QUERY_ALL_SELECTION);
  ASSERT_NE(q, nullptr);
  DDS_GUID_t guid{};
  // Copied out while the query exists, so that the lookup after its deletion can still ask for it.
  ASSERT_EQ(q->get_guid(guid), DDS_RETCODE_OK);
  DDSTopicQuery *found = r->lookup_topic_query(guid);
  say("B: create_topic_query; lookup_topic_query by its GUID gives the same pointer: %s", found == q ? "yes" : "NO");
  EXPECT_EQ(found, q);
  EXPECT_EQ(r->delete_topic_query(q), DDS_RETCODE_OK);
  EXPECT_EQ(r->lookup_topic_query(guid), nullptr);
  say("B: delete_topic_query; the GUID finds nothing any more");
  // Only the GUIDs are kept, not the pointers, since the queries are deleted together below.
  std::vector<DDS_GUID_t> guids(3);
  for (DDS_GUID_t &g : guids) {
    DDSTopicQuery *each = r->create_topic_query(DDS_TOPIC_QUERY_ALL_SELECTION);
    ASSERT_NE(each, nullptr);
    ASSERT_EQ(each->get_guid(g), DDS_RETCODE_OK);
  }
  // Deletes what the reader contains but not the reader, which can therefore still be asked for
  // each GUID.
  EXPECT_EQ(r->delete_contained_entities(), DDS_RETCODE_OK);
  int gone = 0;
  // Adds 1 for each GUID that no longer finds a query, so 3 means that all were deleted.
  for (const DDS_GUID_t &g : guids) gone += r->lookup_topic_query(g) == nullptr ? 1 : 0;
  say("B: three more queries; the reader's delete_contained_entities deletes %d of 3", gone);
  EXPECT_EQ(gone, 3);
}

}  // namespace
}  // namespace korvane::test

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The result becomes the exit status, which is nonzero after a failed expectation; CTest judges
  // the run by it.
  return RUN_ALL_TESTS();
}
