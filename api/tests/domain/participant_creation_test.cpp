// Participant creation through the factory: the GUID prefix the auto-id kinds and given ids give,
// the clock a clock property names, creations that fail at each kind of step (each leaves no
// participant, count, list entry, thread or heap block behind, and the next creation works), the
// domain-id range, the list newest first into owning and loaned sequences, a deletion hook that
// cannot keep a half-built participant alive, and the sweep that fails each allocation of a
// creation in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_creation.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_globals.h"
#include "api/domain/rtps_app_id_generator.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_time.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// ---------------------------------------------------------------------------------------------
// GUID prefix

class GuidPrefixTest : public ::testing::Test {
 protected:
  // Runs against the process's globals without a factory: initializeI here is paired with
  // finalizeI in TearDown. The QoS structure is likewise initialized before a test touches it and
  // finalized after the test.
  void SetUp() override {
    globals_ = DDS_DomainParticipantGlobals_get_instanceI();
    ASSERT_EQ(DDS_DomainParticipantGlobals_initializeI(globals_), DDS_RETCODE_OK);
    DDS_DomainParticipantQos_initialize(&qos_);
  }
  void TearDown() override {
    DDS_DomainParticipantQos_finalize(&qos_);
    DDS_DomainParticipantGlobals_finalizeI(globals_);
  }
  // Borrowed from the globals, so the pointer is good between SetUp and TearDown and the tests do
  // not free it.
  DDS_RtpsAppIdGenerator *generator() const { return globals_->rtpsAppIdGenerator; }
  // The counter's next value, drawn by looking: the generator has no reading without drawing, so
  // the caller accounts for the value drawn here.
  uint32_t drawCounter() { return DDS_RtpsAppIdGenerator_generate_rtps_instance_id(generator()); }

  DDS_DomainParticipantGlobals *globals_ = nullptr;
  DDS_DomainParticipantQos qos_;
  ApiLogCapture log_;
};

TEST_F(GuidPrefixTest, FromIpUsesTheGeneratorsWordsAndTheCounterAndGivenIdsAsTheyAre) {
  // The kind is cast from its number. With kind 0 and no ids given, the host and application words
  // are expected straight from the generator and the instance word from its counter.
  qos_.wire_protocol.rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(0);
  DDS_DomainParticipantGuidPrefix a{};
  DDS_DomainParticipantGuidPrefix b{};
  ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &a));
  ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &b));
  EXPECT_EQ(a.hostId, DDS_RtpsAppIdGenerator_get_host_id(generator()));
  EXPECT_EQ(a.appId, DDS_RtpsAppIdGenerator_get_app_id(generator()));
  EXPECT_EQ(b.hostId, a.hostId);
  // Nothing draws from the counter between the two calls, so a difference of exactly one also
  // shows that a prefix takes a single value.
  EXPECT_EQ(b.instanceId, a.instanceId + 1) << "automatic instance ids come from the counter";

  qos_.wire_protocol.rtps_host_id = 0x11223344;
  qos_.wire_protocol.rtps_app_id = 0x55667788;
  qos_.wire_protocol.rtps_instance_id = 0x1201;
  // Looking at the counter moves it. If this draw gives 10, the computation below takes 11
  // although its instance id is given, and the look after it gives 12, which is before + 2.
  const uint32_t before = drawCounter();
  DDS_DomainParticipantGuidPrefix given{};
  ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &given));
  EXPECT_EQ(given.hostId, 0x11223344u);
  EXPECT_EQ(given.appId, 0x55667788u);
  EXPECT_EQ(given.instanceId, 0x1201u);
  EXPECT_EQ(drawCounter(), before + 2) << "a given instance id still draws one counter value";
}

TEST_F(GuidPrefixTest, FromMacCompletesAGivenInstanceIdFromTheGeneratedOne) {
  // With kind 1 the instance word is put together from two parts: the upper 24 bits and the low
  // byte. A part that is zero in the given id is generated, and a nonzero part is kept.
  qos_.wire_protocol.rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(1);
  // This word is passed to the expectations below, where shifting it left by 8 drops its top byte
  // and makes room for the low byte of the instance word.
  const uint32_t appId = DDS_RtpsAppIdGenerator_get_app_id(generator());
  struct Case {
    uint32_t given;
    // The word from the counter value v drawn for it.
    uint32_t (*expected)(uint32_t appId, uint32_t v);
  };
  // Take an application word of 0x00ABCDEF and a counter value of 0x134. Given 0, the result is
  // 0xABCDEF34; given 5, it is 0xABCDEF05, since the low byte is kept; given 0x1200, it is 0x1234,
  // since just the low byte is missing; 0x1201 has both parts and stays as it is.
  const Case cases[] = {
      {0, [](uint32_t app, uint32_t v) { return (app << 8) | (v & 0xFFu); }},
      {5, [](uint32_t app, uint32_t) { return ((app << 8) & 0xFFFFFF00u) | 5u; }},
      {7, [](uint32_t app, uint32_t) { return ((app << 8) & 0xFFFFFF00u) | 7u; }},
      {0x1200, [](uint32_t, uint32_t v) { return 0x1200u | (v & 0xFFu); }},
      {0x1201, [](uint32_t, uint32_t) { return 0x1201u; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("rtps_instance_id " + std::to_string(c.given));
    qos_.wire_protocol.rtps_instance_id = c.given;
    // The look uses up one value, so the computation below gets the following one. It has to be
    // repeated in each round because the computation moves the counter too, even for ids whose
    // expectation ignores the counter.
    const uint32_t next = drawCounter() + 1;
    DDS_DomainParticipantGuidPrefix prefix{};
    ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &prefix));
    EXPECT_EQ(prefix.instanceId, c.expected(appId, next));
    // The generator is asked again after the prefix was made, so these comparisons rely on its
    // MAC-based host and application words being the same at each call.
    EXPECT_EQ(prefix.hostId, DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(generator()));
    EXPECT_EQ(prefix.appId, DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac(generator()));
  }
}

TEST_F(GuidPrefixTest, FromUuidGivesDifferentPrefixesStartingWithTheVendorOctets) {
  // Kind 2 has no generator word to compare with, so the test checks the fixed leading octets and
  // that two prefixes differ.
  qos_.wire_protocol.rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(2);
  DDS_DomainParticipantGuidPrefix a{};
  DDS_DomainParticipantGuidPrefix b{};
  ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &a));
  ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &b));
  // The shift leaves the two leading octets of the host word: 0x0F01ABCD >> 16 is 0x0F01. The
  // lower half of the word is free to differ between prefixes.
  EXPECT_EQ(a.hostId >> 16, 0x0F01u);
  EXPECT_EQ(b.hostId >> 16, 0x0F01u);
  // A difference in one of the three words is enough, since the prefix is compared as a whole.
  EXPECT_TRUE(a.hostId != b.hostId || a.appId != b.appId || a.instanceId != b.instanceId);
}

TEST_F(GuidPrefixTest, AnUnknownKindFailsAtTheFirstWordItMustMake) {
  // 3 is a kind the computation does not know. The words are made in the order host, application,
  // instance, and the kind matters when a word is not given, so each id filled in below moves the
  // failure on to the next word.
  qos_.wire_protocol.rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(3);
  DDS_DomainParticipantGuidPrefix prefix{};
  EXPECT_FALSE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &prefix));
  EXPECT_TRUE(log_.contains("invalid rtps_auto_id_kind")) << log_.text();
  // Cleared between the steps so that the next message looked for comes from the next call and not
  // from an earlier one.
  log_.clear();
  qos_.wire_protocol.rtps_host_id = 1;
  EXPECT_FALSE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &prefix));
  EXPECT_TRUE(log_.contains("invalid rtps_app_id")) << log_.text();
  log_.clear();
  qos_.wire_protocol.rtps_app_id = 2;
  EXPECT_FALSE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &prefix));
  EXPECT_TRUE(log_.contains("invalid rtps_instance_id")) << log_.text();
  // With the third id given no word is left to make, so the unknown kind is no longer an obstacle
  // and the call succeeds.
  qos_.wire_protocol.rtps_instance_id = 3;
  EXPECT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &prefix)) << "all ids given";
}

// With a participant id set, the number is that index. With -1 it is built from the two words as
// application * 256 + instance: 4660 * 256 + 2 = 1192962. The numberIsIndex flag tells the two
// origins apart.
TEST_F(GuidPrefixTest, ParticipantNumberIsTheIndexOrMadeOfTheApplicationAndInstanceWords) {
  qos_.wire_protocol.rtps_app_id = 4660;
  qos_.wire_protocol.rtps_instance_id = 2;
  qos_.wire_protocol.participant_id = 3;
  DDS_DomainParticipantGuidPrefix prefix{};
  ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &prefix));
  EXPECT_EQ(prefix.number, 3);
  EXPECT_TRUE(prefix.numberIsIndex);
  qos_.wire_protocol.participant_id = -1;
  ASSERT_TRUE(DDS_DomainParticipant_compute_guid_prefixI(&qos_, globals_, &prefix));
  EXPECT_EQ(prefix.number, 1192962);
  EXPECT_FALSE(prefix.numberIsIndex);
}

// ---------------------------------------------------------------------------------------------
// Clocks

TEST_F(GuidPrefixTest, ClockPropertyTable) {
  // The monotonic clock may be null on a platform without one, and the table allows for that; the
  // system clock is required, as the other expectations fall back on it.
  QEXClock *monotonic = globals_->monotonicClock;
  QEXClock *system = globals_->systemClock;
  ASSERT_NE(system, nullptr);
  struct Case {
    const char *value;
    QEXClock *expected;
  };
  // The value is a comma-separated list tried from left to right, and the first name that gives a
  // clock wins. Spaces around a name are ignored, while unknown names and empty entries are
  // skipped, so "bogus,,  realtime" still gives the system clock. Names must match in full and in
  // case, so "Monotonic" and "monotonicx" give null.
  const Case cases[] = {
      {" monotonic , system ", monotonic != nullptr ? monotonic : system},
      {"system", system},
      {"realtime", system},
      {"bogus,,  realtime", system},
      {"", nullptr},
      {"none", nullptr},
      {"Monotonic", nullptr},
      {"monotonicx", nullptr},
      {",,", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    EXPECT_EQ(DDS_DomainParticipant_get_clockI(globals_, c.value), c.expected);
  }
  // A null value is accepted and treated like a list without a known name.
  EXPECT_EQ(DDS_DomainParticipant_get_clockI(globals_, nullptr), nullptr);
  // Absent: the system clock; present: the value decides, for each of the two properties.
  EXPECT_EQ(DDS_DomainParticipant_get_internal_clockI(&qos_, globals_), system);
  EXPECT_EQ(DDS_DomainParticipant_get_external_clockI(&qos_, globals_), system);
  // Set for the internal clock alone: the external clock must stay the system clock, which shows
  // that each lookup reads its own property. The value "none" leads to null rather than to the
  // default, so a property that is present does not fall back.
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos_.property, "dds.clock.internal_clock", "none",
                                                     DDS_BOOLEAN_FALSE),
            DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_get_internal_clockI(&qos_, globals_), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_external_clockI(&qos_, globals_), system);
}

// ---------------------------------------------------------------------------------------------
// Creation through the factory

// A hook record that counts and can veto.
struct Hooks {
  int beforeCreated = 0;
  int afterCreated = 0;
  // Starts as a marker that is neither null nor a real participant, so a hook that was called with
  // null can be told from a hook that did not run. It must not be dereferenced.
  DDS_DomainParticipant *afterCreatedParticipant = reinterpret_cast<DDS_DomainParticipant *>(1);
  DDS_ReturnCode_t afterCreatedCode = DDS_RETCODE_OK;
  // The before-create hook hands this code back to the factory: OK lets the creation go on,
  // another code stops it.
  DDS_ReturnCode_t createVeto = DDS_RETCODE_OK;
  // Counts refused deletions as well as accepted ones, since the hook adds one before it sets its
  // answer.
  int beforeDeleted = 0;
  DDS_ReturnCode_t deleteVeto = DDS_RETCODE_OK;
};

// The process logger takes the log's output function when the factory is made and when the
// worker factory starts it: the capture is made again after such a step.
class RecapturedLog {
 public:
  bool contains(const std::string &text) const { return capture_->contains(text); }
  std::string text() const { return capture_->text(); }
  void clear() { capture_->clear(); }
  // The old capture is destroyed before the new one is made. A plain assignment would construct
  // the new capture first and destroy the old one afterwards, so the old one's clean-up would run
  // on top of the new one's set-up. Text captured so far is dropped.
  void recapture() {
    capture_.reset();
    capture_ = std::make_unique<ApiLogCapture>();
  }

 private:
  std::unique_ptr<ApiLogCapture> capture_ = std::make_unique<ApiLogCapture>();
};

// Runs with the initialization of the program's globals, ahead of the tests, so that monitoring is
// on before the first factory is made. The heap comparisons below mean nothing without it, which
// is why SetUp insists on the result.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Each test gets a running factory and a QoS that keeps participants on the loopback interface,
// with their built-in entities off and on ports claimed for the test. Tests change qos_ before
// calling createDisabled, which uses it as it then stands, and must delete their participants
// before TearDown.
class ParticipantCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    // Whatever the runtime sets up once for a first thread is in place after this, before a test
    // takes a count of threads or heap blocks as its baseline.
    std::thread([] {}).join();
    // Zero means that no block was free. Otherwise the block's first port becomes the port base of
    // the QoS below, so that tests running at the same time do not meet on the default ports.
    base_ = claimTestPorts(33000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    ASSERT_TRUE(g_heapMonitoring);
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    // Asking for the worker factory here gets it started during the set-up, so its threads and its
    // change to the logger's output come before the test's own baselines and before the capture is
    // renewed.
    ASSERT_NE(DDS_DomainParticipantFactory_get_worker_factoryI(factory_, nullptr), nullptr);
    // Has to follow both the making of the factory and the start of the worker factory: a capture
    // from before them would miss the messages that the tests look for.
    log_.recapture();
    DDS_DomainParticipantQos_initialize(&qos_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos_), DDS_RETCODE_OK);
    qos_.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    // No multicast addresses to receive on, and below an infinite announcement period, so a
    // participant takes part in no multicast and does not repeat its announcements.
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.multicast_receive_addresses, 0));
    qos_.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    // Seconds and nanoseconds: 50000000 ns is 50 ms.
    qos_.database.shutdown_cleanup_period = {0, 50000000};
    addProperty("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
    addProperty("dds.domain_participant.auto_enable_builtin_entities", "false");
  }
  void TearDown() override {
    // The listener goes first because its data points at a Hooks or Probe object local to the test
    // body, which no longer exists at this point.
    DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr);
    DDS_DomainParticipantQos_finalize(&qos_);
    // The factory refuses to be finalized while it counts a participant, so this check also
    // catches a test that left one behind.
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  void addProperty(const char *name, const char *value) {
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on, with
    // the failure recorded.
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }
  DDS_Long count() {
    // Starts at -1 so that a call that fails without writing the count is not taken for an empty
    // factory.
    DDS_Long n = -1;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_, &n), DDS_RETCODE_OK);
    return n;
  }
  // Reads the factory's list itself, where count() asks for the number, so the two can be checked
  // against each other. The sequence gets its own buffer from the call and must be finalized to
  // give it back.
  DDS_Long listed() {
    DDS_DomainParticipantSeq seq;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participants(factory_, &seq), DDS_RETCODE_OK);
    const DDS_Long n = DDS_DomainParticipantSeq_get_length(&seq);
    DDS_DomainParticipantSeq_finalize(&seq);
    return n;
  }
  DDS_DomainParticipant *createDisabled(DDS_DomainId_t domain = 0, const DDS_DomainParticipantListener *listener = nullptr,
                                        DDS_StatusMask mask = DDS_STATUS_MASK_NONE) {
    return DDS_DomainParticipantFactory_create_participant_disabled(factory_, domain, &qos_, listener, mask);
  }
  // The address of hooks is all that the callbacks get, so the object must outlive each creation
  // and deletion made while the listener is installed. The lambdas capture nothing, which is what
  // lets them convert to plain function pointers. Changing a field of hooks later takes effect at
  // the next call, without installing it again.
  void installHooks(Hooks *hooks) {
    DDS_FactoryParticipantListener listener;
    listener.listener_data = hooks;
    listener.on_before_participant_created = [](DDS_DomainId_t, DDS_DomainParticipantQos *,
                                                DDS_DomainParticipantListener *, DDS_StatusMask *,
                                                DDS_ReturnCode_t *retcode, void *data) -> void * {
      auto *h = static_cast<Hooks *>(data);
      // Counted before the answer is set, so a vetoed creation shows up here too.
      ++h->beforeCreated;
      *retcode = h->createVeto;
      return h;
    };
    listener.on_after_participant_created = [](DDS_DomainParticipant *participant, DDS_ReturnCode_t retcode,
                                               void *, void *data) {
      auto *h = static_cast<Hooks *>(data);
      ++h->afterCreated;
      h->afterCreatedParticipant = participant;
      h->afterCreatedCode = retcode;
    };
    listener.on_before_participant_deleted = [](DDS_DomainParticipant *, DDS_ReturnCode_t *retcode,
                                                void *data) -> void * {
      auto *h = static_cast<Hooks *>(data);
      ++h->beforeDeleted;
      *retcode = h->deleteVeto;
      return nullptr;
    };
    ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &listener), DDS_RETCODE_OK);
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  RecapturedLog log_;
};

TEST_F(ParticipantCreationTest, ADisabledParticipantIsListedWithItsGuidAndDeletedLeavingTheThreadsAsBefore) {
  // One whole life first: the worker and the process-wide state it leaves are in the baseline.
  DDS_DomainParticipant *first = createDisabled();
  ASSERT_NE(first, nullptr) << log_.text();
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, first), DDS_RETCODE_OK) << log_.text();
  const int threads = threadCountSettledAt(threadCount());

  DDS_DomainParticipant *p = createDisabled();
  ASSERT_NE(p, nullptr) << log_.text();
  EXPECT_FALSE(DDS_DomainParticipant_is_enabledI(&p->_entity));
  EXPECT_EQ(count(), 1);
  // The last GUID word is the entity id that RTPS reserves for a participant; the three words
  // before it are the prefix.
  EXPECT_EQ(p->_guid[3], 0x1C1u);
  EXPECT_EQ(p->_guid[0], DDS_RtpsAppIdGenerator_get_host_id(DDS_DomainParticipantGlobals_get_instanceI()->rtpsAppIdGenerator));
  EXPECT_NE(p->_threadFactoryAdapter, nullptr);
  // The index is still -1 because it is chosen when the participant is enabled, not when it is
  // created.
  EXPECT_TRUE(log_.contains("created participant: domain=0, index=-1")) << log_.text();
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(threadCountSettledAt(threads), threads);
  // Deleting null is accepted as having nothing to do and is not a parameter error.
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, nullptr), DDS_RETCODE_OK);
}

TEST_F(ParticipantCreationTest, ParticipantsAreListedNewestFirstAndALoanedSequenceKeepsWhatFits) {
  DDS_DomainParticipant *older = createDisabled();
  ASSERT_NE(older, nullptr) << log_.text();
  DDS_DomainParticipant *newer = createDisabled();
  ASSERT_NE(newer, nullptr) << log_.text();

  DDS_DomainParticipantSeq owning;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_participants(factory_, &owning), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantSeq_get_length(&owning), 2);
  // The reference is the address of the slot in the sequence, hence the dereference to reach the
  // participant pointer stored there.
  EXPECT_EQ(*DDS_DomainParticipantSeq_get_reference(&owning, 0), newer);
  EXPECT_EQ(*DDS_DomainParticipantSeq_get_reference(&owning, 1), older);
  DDS_DomainParticipantSeq_finalize(&owning);

  DDS_DomainParticipant *buffer[1] = {nullptr};
  DDS_DomainParticipantSeq loaned;
  // The loan has length 0 and room for 1, while two participants exist. The call cannot enlarge a
  // loaned buffer, so it reports OUT_OF_RESOURCES, yet still fills the one slot with the newest
  // participant and sets the length to 1.
  ASSERT_TRUE(DDS_DomainParticipantSeq_loan_contiguous(&loaned, buffer, 0, 1));
  EXPECT_EQ(DDS_DomainParticipantFactory_get_participants(factory_, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
  ASSERT_EQ(DDS_DomainParticipantSeq_get_length(&loaned), 1);
  EXPECT_EQ(buffer[0], newer);
  EXPECT_TRUE(log_.contains("sequence out of space")) << log_.text();
  // The loan is returned before the sequence goes away because the buffer is an array on the stack
  // that the sequence must not free.
  DDS_DomainParticipantSeq_unloan(&loaned);

  EXPECT_EQ(DDS_DomainParticipantFactory_get_participants(factory_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_participants(nullptr, &owning), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, newer), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, older), DDS_RETCODE_OK);
  EXPECT_EQ(listed(), 0);
}

// Every failing creation returns null with its message and leaves nothing: no count, no list
// entry, no thread, no heap block; the next creation works.
TEST_F(ParticipantCreationTest, FailingCreationsLeaveNothingBehindAndTheNextOneWorks) {
  DDS_DomainParticipant *first = createDisabled();
  ASSERT_NE(first, nullptr) << log_.text();
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, first), DDS_RETCODE_OK);
  const int threads = threadCountSettledAt(threadCount());
  Hooks hooks;

  // An empty change leaves the QoS as the fixture made it. With veto set, the before-create hook
  // refuses the creation; with nullCallbackListener set, a listener without callbacks is passed
  // with a mask that asks for one. The message must appear in the log, which ties each failure to
  // its own step.
  struct Case {
    const char *name;
    std::function<void(DDS_DomainParticipantQos &)> change;
    DDS_DomainId_t domain;
    const char *message;
    bool veto;
    bool nullCallbackListener;
  };
  // The highest ports decide about domain 233: 7400 + 250 * 233 = 65650 is already past 65535.
  // That case sets the port base itself, since the fixture's base is a claimed one.
  const std::vector<Case> cases = {
      {"internal clock none",
       [](DDS_DomainParticipantQos &q) {
         // This is the value for which the clock lookup gives null, as ClockPropertyTable shows;
         // the creation must turn that null into a failure.
         DDS_PropertyQosPolicyHelper_assert_property(&q.property, "dds.clock.internal_clock", "none",
                                                     DDS_BOOLEAN_FALSE);
       },
       0, "!get internal clock", false, false},
      {"auto id kind 3", [](DDS_DomainParticipantQos &q) { q.wire_protocol.rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(3); }, 0,
       "ERROR: Inconsistent QoS", false, false},
      {"before-create hook vetoes", nullptr, 0, "!create participant", true, false},
      {"domain -1", nullptr, -1, "ERROR: Bad parameter: domainId", false, false},
      {"domain 233 has ports past 65535",
       [](DDS_DomainParticipantQos &q) { q.wire_protocol.rtps_well_known_ports.port_base = 7400; }, 233, "ERROR: Bad parameter: domainId", false, false},
      {"gains 2/250, domain 125",
       [](DDS_DomainParticipantQos &q) {
         // Domain 125 starts at 2 * 125 = 250 above the port base, which is one whole participant
         // step. Its first participant would share ports with the second participant of domain 0,
         // so the domain is refused although the ports fit in 16 bits.
         q.wire_protocol.rtps_well_known_ports.domain_id_gain = 2;
         q.wire_protocol.rtps_well_known_ports.participant_id_gain = 250;
       },
       125, "ERROR: Bad parameter: domainId", false, false},
      {"security library that does not exist",
       [](DDS_DomainParticipantQos &q) {
         // The first property gives the prefix under which the other two are looked up: the
         // library to load and the function to call in it. Loading fails because no such library
         // exists.
         DDS_PropertyQosPolicyHelper_assert_property(&q.property, "com.qex.serv.load_plugin", "com.qex.serv.sec",
                                                     DDS_BOOLEAN_FALSE);
         DDS_PropertyQosPolicyHelper_assert_property(&q.property, "com.qex.serv.sec.library",
                                                     "korvane_no_such_security_library", DDS_BOOLEAN_FALSE);
         DDS_PropertyQosPolicyHelper_assert_property(&q.property, "com.qex.serv.sec.create_function",
                                                     "korvane_no_such_create_function", DDS_BOOLEAN_FALSE);
       },
       0, "!create builtin trust plugins support", false, false},
      {"listener mask names a null callback", nullptr, 0, "ERROR: Bad parameter: listener", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    // The case changes a copy, because qos_ must stay usable for the creation that follows each
    // failure.
    ASSERT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
    if (c.change) c.change(qos);
    if (c.veto) {
      hooks = Hooks{};
      hooks.createVeto = DDS_RETCODE_ERROR;
      installHooks(&hooks);
    }
    DDS_DomainParticipantListener listener{};
    // Read after the QoS copy and the hook installation, and compared before the copy is
    // finalized, so the blocks these hold are in both readings and just the creation can make a
    // difference.
    const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
    log_.clear();
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(
        factory_, c.domain, &qos, c.nullCallbackListener ? &listener : nullptr,
        c.nullCallbackListener ? DDS_INCONSISTENT_TOPIC_STATUS : DDS_STATUS_MASK_NONE);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    EXPECT_EQ(count(), 0);
    // The factory's own counter also includes creations under way, so this finds a failure path
    // that forgot to take its creation back.
    EXPECT_EQ(factory_->_participantCount.load(), 0);
    EXPECT_EQ(threadCountSettledAt(threads), threads);
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap);
    // The two hooks come as a pair: after a veto the after-create hook still runs, with a null
    // participant and the code the first hook gave.
    if (c.veto) {
      EXPECT_EQ(hooks.beforeCreated, 1);
      EXPECT_EQ(hooks.afterCreated, 1);
      EXPECT_EQ(hooks.afterCreatedParticipant, nullptr);
      EXPECT_EQ(hooks.afterCreatedCode, DDS_RETCODE_ERROR);
      // Without this the hook would go on refusing, and the creation below would fail as well.
      DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr);
    }
    DDS_DomainParticipantQos_finalize(&qos);

    // A creation that works right after the failure shows that nothing it needs was left locked or
    // half made.
    DDS_DomainParticipant *next = createDisabled();
    ASSERT_NE(next, nullptr) << log_.text();
    ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, next), DDS_RETCODE_OK);
  }
}

// A default profile whose publisher QoS the participant refuses fails the creation at its last
// step, after every module exists: the finalize chain must not read the participant's records once
// finalizing the participant has freed them (the address build shows a use after free).
TEST_F(ParticipantCreationTest, ADefaultProfileWithAnInconsistentPublisherQosFailsTheCreationCleanly) {
  const std::string file = std::filesystem::current_path().string() + "/inconsistent_default.xml";
  {
    // Written in the test's current directory, from which the full path above was made.
    std::FILE *out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // The text is a well-formed profile and loads without error. The access scope is refused
    // later, when the participant sets its default publisher QoS from the profile.
    std::fputs(R"(<dds><qos_library name="L"><qos_profile name="P" is_default_qos="true">
      <publisher_qos><presentation><access_scope>HIGHEST_OFFERED_PRESENTATION_QOS</access_scope></presentation>
      </publisher_qos></qos_profile></qos_library></dds>)",
               out);
    // Closing writes the buffered text out; loading the profiles earlier could find an empty file.
    std::fclose(out);
  }
  setenv("ZOVA_QOS_PROFILES", file.c_str(), 1);
  // The factory was made in SetUp, before the variable was set, so the profiles must be loaded
  // again for this file to be seen.
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profilesI(factory_, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK) << log_.text();
  // A first failing creation: what the process keeps for later participants is in the baseline.
  EXPECT_EQ(createDisabled(), nullptr);
  const int threads = threadCountSettledAt(threadCount());
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
  log_.clear();
  EXPECT_EQ(createDisabled(), nullptr);
  // Pins the failure to the intended late step; a failure at an earlier one would not exercise the
  // clean-up of the finished modules.
  EXPECT_TRUE(log_.contains("!set default publisher QoS")) << log_.text();
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(factory_->_participantCount.load(), 0);
  EXPECT_EQ(threadCountSettledAt(threads), threads);
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap);
  // The variable and the file go before the profiles are loaded once more, so that this load no
  // longer finds the inconsistent default.
  unsetenv("ZOVA_QOS_PROFILES");
  std::remove(file.c_str());
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profilesI(factory_, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
}

TEST_F(ParticipantCreationTest, DomainIdsUpToTheLastWhosePortsFitIn16BitsAreAccepted) {
  // The default port base: domain 232's highest port is 7400 + 250 * 232 + 11 = 65411. A disabled
  // participant opens no port.
  qos_.wire_protocol.rtps_well_known_ports.port_base = 7400;
  // The lowest and the highest accepted id. Domain 233, one further, is among the refused cases of
  // the failing creations.
  for (DDS_DomainId_t domain : {0, 232}) {
    SCOPED_TRACE("domain " + std::to_string(domain));
    DDS_DomainParticipant *p = createDisabled(domain);
    ASSERT_NE(p, nullptr) << log_.text();
    EXPECT_EQ(DDS_DomainParticipant_get_domain_id(p), domain);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  }
  // With these gains the limit comes from the participant step: 2 * 124 = 248 is still below 250,
  // while domain 125 would reach it and is refused.
  qos_.wire_protocol.rtps_well_known_ports.domain_id_gain = 2;
  qos_.wire_protocol.rtps_well_known_ports.participant_id_gain = 250;
  DDS_DomainParticipant *p = createDisabled(124);
  ASSERT_NE(p, nullptr) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
}

// The internal plug-in context property never reaches the participant, and the caller's QoS, given
// as const, is left as it was: two threads may create participants from one QoS at once.
TEST_F(ParticipantCreationTest, TheInternalPluginContextPropertyIsKeptFromTheParticipantAndTheCallersQosIsUnchanged) {
  const char *const property = "com.qex.serv.internal_plugin_context";
  addProperty(property, "x");
  // Taken after the property was added, so an unchanged length means that the creation neither
  // removed nor added an entry in the caller's list.
  const DDS_Long properties = DDS_PropertySeq_get_length(&qos_.property.value);
  DDS_DomainParticipant *p = createDisabled();
  ASSERT_NE(p, nullptr) << log_.text();
  const DDS_Property_t *kept = DDS_PropertyQosPolicyHelper_lookup_property(&qos_.property, property);
  ASSERT_NE(kept, nullptr) << "the caller's QoS lost the property";
  EXPECT_STREQ(kept->value, "x");
  EXPECT_EQ(DDS_PropertySeq_get_length(&qos_.property.value), properties);
  DDS_DomainParticipantQos used;
  DDS_DomainParticipantQos_initialize(&used);
  ASSERT_EQ(DDS_DomainParticipant_get_qos(p, &used), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_PropertyQosPolicyHelper_lookup_property(&used.property, property), nullptr);
  // An ordinary property must still arrive, which shows that the participant lost the internal
  // entry alone and not its whole property list.
  EXPECT_NE(DDS_PropertyQosPolicyHelper_lookup_property(&used.property, "dds.transport.UDPv4.builtin.parent.allow_interfaces"),
            nullptr);
  DDS_DomainParticipantQos_finalize(&used);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
}

// While a creation is under way (in the hooks around the participant's construction) it counts as
// one of the factory's participants: deleting the factory from another thread then is refused, and
// the creation still ends with its participant.
TEST_F(ParticipantCreationTest, TheFactoryCannotBeDeletedWhileACreationIsUnderWay) {
  struct Probe {
    DDS_DomainParticipantFactory *factory = nullptr;
    bool inBefore = true;
    DDS_Long countSeen = -1;
    // Starts as OK, which is not the result expected below, so a deletion that was not tried
    // cannot pass for one that was refused.
    DDS_ReturnCode_t finalizeResult = DDS_RETCODE_OK;
    int calls = 0;
    // Deleting the factory while the creation is not counted would free what the creation goes on
    // using: the deletion is only tried once the count shows the creation.
    void tryDeletion() {
      ++calls;
      countSeen = factory->_participantCount.load();
      if (countSeen > 0) {
        // The join holds the creation inside its hook until the other thread has its answer, and
        // makes the result readable here. It also means the hook must run without a lock that
        // finalizing the factory waits for: the two threads would then wait for each other for
        // good.
        std::thread([this] { finalizeResult = DDS_DomainParticipantFactory_finalize_instance(); }).join();
      }
    }
  };
  // Each round tries the deletion from one of the two hooks, so the count is checked both before
  // the participant exists and after it was built.
  for (bool inBefore : {true, false}) {
    SCOPED_TRACE(inBefore ? "before-create hook" : "after-create hook");
    Probe probe;
    probe.factory = factory_;
    probe.inBefore = inBefore;
    DDS_FactoryParticipantListener listener;
    listener.listener_data = &probe;
    listener.on_before_participant_created = [](DDS_DomainId_t, DDS_DomainParticipantQos *,
                                                DDS_DomainParticipantListener *, DDS_StatusMask *,
                                                DDS_ReturnCode_t *, void *data) -> void * {
      auto *probe = static_cast<Probe *>(data);
      if (probe->inBefore) probe->tryDeletion();
      return nullptr;
    };
    listener.on_after_participant_created = [](DDS_DomainParticipant *, DDS_ReturnCode_t, void *, void *data) {
      auto *probe = static_cast<Probe *>(data);
      if (!probe->inBefore) probe->tryDeletion();
    };
    ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, &listener), DDS_RETCODE_OK);
    DDS_DomainParticipant *p = createDisabled();
    ASSERT_NE(p, nullptr) << log_.text();
    EXPECT_EQ(probe.calls, 1);
    // In the before-create hook the 1 stands for the creation alone. In the after-create hook it
    // must still be 1: the finished participant takes over that count and does not add a second
    // one.
    EXPECT_EQ(probe.countSeen, 1) << "the creation under way was not counted";
    EXPECT_EQ(probe.finalizeResult, DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log_.contains("outstanding participant(s)")) << log_.text();
    EXPECT_EQ(count(), 1);
    // The probe belongs to this round of the loop, so the listener that points at it is removed
    // before the round ends.
    EXPECT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factory_, nullptr), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(factory_->_participantCount.load(), 0);
  }
}

// A default profile gives a new participant the names behind its default topic, writer and reader
// QoS, and through them the profile's values.
TEST_F(ParticipantCreationTest, ADefaultProfileNamesTheParticipantsDefaultTopicWriterAndReaderQos) {
  const std::string file = std::filesystem::current_path().string() + "/default_names.xml";
  {
    std::FILE *out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // The three depths differ, so a mix-up between topic, writer and reader QoS would show in the
    // values read back.
    std::fputs(R"(<dds><qos_library name="L"><qos_profile name="P" is_default_qos="true">
      <topic_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>7</depth></history></topic_qos>
      <datawriter_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>8</depth></history></datawriter_qos>
      <datareader_qos><history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>9</depth></history></datareader_qos>
      </qos_profile></qos_library></dds>)",
               out);
    std::fclose(out);
  }
  setenv("ZOVA_QOS_PROFILES", file.c_str(), 1);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profilesI(factory_, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK) << log_.text();
  DDS_DomainParticipant *p = createDisabled();
  // Variable and file are dropped as soon as the participant exists. The QoS read further down
  // must therefore come from what was loaded and not from the file.
  unsetenv("ZOVA_QOS_PROFILES");
  std::remove(file.c_str());
  ASSERT_NE(p, nullptr) << log_.text();
  EXPECT_STREQ(p->_defaultTopicQosLibrary, "L");
  EXPECT_STREQ(p->_defaultTopicQosProfile, "P");
  EXPECT_EQ(p->_defaultTopicQosFromProfile, 1);
  EXPECT_STREQ(p->_defaultDataWriterQosProfile, "P");
  EXPECT_EQ(p->_defaultDataWriterQosFromProfile, 1);
  EXPECT_STREQ(p->_defaultDataReaderQosLibrary, "L");
  EXPECT_EQ(p->_defaultDataReaderQosFromProfile, 1);
  // Each structure is initialized before a getter copies into it and finalized afterwards, since a
  // QoS can own memory of its own.
  DDS_TopicQos topic;
  DDS_DataWriterQos writer;
  DDS_DataReaderQos reader;
  DDS_TopicQos_initialize(&topic);
  DDS_DataWriterQos_initialize(&writer);
  DDS_DataReaderQos_initialize(&reader);
  EXPECT_EQ(DDS_DomainParticipant_get_default_topic_qos(p, &topic), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(DDS_DomainParticipant_get_default_datawriter_qos(p, &writer), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(DDS_DomainParticipant_get_default_datareader_qos(p, &reader), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(topic.history.depth, 7);
  EXPECT_EQ(writer.history.depth, 8);
  EXPECT_EQ(reader.history.depth, 9);
  DDS_TopicQos_finalize(&topic);
  DDS_DataWriterQos_finalize(&writer);
  DDS_DataReaderQos_finalize(&reader);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profilesI(factory_, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
}

TEST_F(ParticipantCreationTest, AVetoedDeletionKeepsTheParticipantListed) {
  Hooks hooks;
  installHooks(&hooks);
  DDS_DomainParticipant *p = createDisabled();
  ASSERT_NE(p, nullptr) << log_.text();
  // Set after the creation: the deletion must return exactly this code, and the participant must
  // remain usable for the second attempt.
  hooks.deleteVeto = DDS_RETCODE_PRECONDITION_NOT_MET;
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(count(), 1);
  hooks.deleteVeto = DDS_RETCODE_OK;
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
  // One refused and one accepted deletion, each asked about once.
  EXPECT_EQ(hooks.beforeDeleted, 2);
  EXPECT_EQ(count(), 0);
}

// Each allocation of a creation failed in turn: null or a participant, and after its deletion the
// heap, the threads and the list are as before. A before-delete hook that vetoes every deletion is
// installed throughout: the undo of a half-built participant must not go through it.
TEST_F(ParticipantCreationTest, EachAllocationOfACreationFailedInTurnLeavesNothingEvenWithAVetoingDeleteHook) {
  // 10 ms in place of the fixture's 50, as this test creates and deletes a participant for nearly
  // every allocation it counts.
  qos_.database.shutdown_cleanup_period = {0, 10000000};
  DDS_DomainParticipant *first = createDisabled();
  ASSERT_NE(first, nullptr) << log_.text();
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, first), DDS_RETCODE_OK);
  const int threads = threadCountSettledAt(threadCount());
  // Taken before the hooks are installed. The comparison after the counted creation shows that
  // neither they nor a normal life add blocks, so one baseline serves the whole sweep.
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
  Hooks hooks;
  installHooks(&hooks);

  auto create = [&] {
    return DDS_DomainParticipantFactory_create_participant_disabledI(factory_, nullptr, 0, &qos_, nullptr,
                                                                     DDS_STATUS_MASK_NONE, nullptr, nullptr, nullptr,
                                                                     nullptr, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
  };
  // The veto is lifted for the length of this one call and then put back, so it is in force during
  // each creation, including the undo of one that fails.
  auto remove = [&](DDS_DomainParticipant *p) {
    hooks.deleteVeto = DDS_RETCODE_OK;
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
    hooks.deleteVeto = DDS_RETCODE_ERROR;
  };
  hooks.deleteVeto = DDS_RETCODE_ERROR;
  DDS_DomainParticipant *counted = nullptr;
  // A successful creation gives the number of allocations to go through. They are numbered from 0,
  // so the sweep runs up to one less than this number.
  const int64_t allocations = countAllocations([&] { counted = create(); });
  ASSERT_NE(counted, nullptr) << log_.text();
  remove(counted);
  // Checked before the sweep: if a successful life already changed the heap, the loop would blame
  // the first failed allocation for it.
  ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap);
  int64_t failures = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    log_.clear();
    DDS_DomainParticipant *p = nullptr;
    // False means that the creation ended without reaching allocation n, so nothing was failed and
    // the round would prove nothing.
    ASSERT_TRUE(failAllocation(n, [&] { p = create(); })) << "fewer allocations than " << n + 1;
    // Some allocations can fail without stopping the creation. Both outcomes are accepted, and the
    // checks below are the same for each.
    if (p != nullptr) {
      remove(p);
    } else {
      ++failures;
    }
    ASSERT_EQ(factory_->_participantCount.load(), 0) << "allocation " << n << "\n" << log_.text();
    ASSERT_EQ(count(), 0) << "allocation " << n;
    ASSERT_EQ(threadCountSettledAt(threads), threads) << "allocation " << n;
    ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heap) << "allocation " << n << "\n" << log_.text();
  }
  // With 200 allocations of which 150 make the creation fail, 50 participants survive and are
  // deleted here, and the counted one makes 51. An undo that went through the hook would raise the
  // number.
  EXPECT_EQ(hooks.beforeDeleted, allocations - failures + 1) << "only the test's own deletions ran the hook";
  // Guards the sweep itself: if most failed allocations went unnoticed, it would hardly test the
  // undo.
  EXPECT_GT(failures, allocations / 2);
}


// create_participant enables the participant when the factory QoS says so (the default): with the
// built-in entities off, on loopback, it gets the first free index; deleting it leaves the threads
// as they were before it.
TEST_F(ParticipantCreationTest, CreateParticipantEnablesItAndDeletionReturnsTheThreads) {
  std::thread([] {}).join();
  // No participant has lived in this test yet, so the baseline holds just what SetUp started, and
  // the life below must return to it at the first attempt.
  const int threads = threadCountSettledAt(threadCount());
  DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr,
                                                                             DDS_STATUS_MASK_NONE);
  ASSERT_NE(p, nullptr) << log_.text();
  EXPECT_TRUE(DDS_DomainParticipant_is_enabledI(&p->_entity));
  EXPECT_EQ(p->_participantId.load(), 0);
  EXPECT_EQ(count(), 1);
  // Enabling starts threads that stay while the participant lives, so the number is compared at
  // once, without waiting for it to settle.
  EXPECT_GT(threadCount(), threads);
  ASSERT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(threadCountSettledAt(threads), threads);

  // With autoenable_created_entities off the participant stays disabled.
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, false));
  p = DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(p, nullptr) << log_.text();
  EXPECT_FALSE(DDS_DomainParticipant_is_enabledI(&p->_entity));
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
