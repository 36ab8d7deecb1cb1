// Creation of the publish/subscribe service on a harness participant: its tables, pools, cursor
// handles and listener records, the initial object ids, the undo of every failing step, pool
// growth that does not fit 32 bits, and the forwarders it installs in the facade and gives back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/topic_queries/remote_topic_query_table.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// The list serves both ways: each name must be found after a successful creation and none after a
// failed one. The two pending match tables are left out because they exist only with
// authentication. The partition table is listed although a cumulative partition length of 0 leaves
// it out, so the list as a whole fits only services with a partition limit.
const char *const SERVICE_TABLES[] = {PRES_PS_WRITER_TABLE_NAME,
                                      PRES_PS_READER_TABLE_NAME,
                                      PRES_PS_REMOTE_READER_TABLE_NAME,
                                      PRES_PS_REMOTE_WRITER_TABLE_NAME,
                                      PRES_PS_WRITER_MATCH_TABLE_NAME,
                                      PRES_PS_READER_MATCH_TABLE_NAME,
                                      PRES_PS_READER_GROUP_TABLE_NAME,
                                      PRES_PS_WRITER_GROUP_TABLE_NAME,
                                      PRES_PS_SEMAPHORE_TABLE_NAME,
                                      PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME,
                                      PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME,
                                      PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME,
                                      PRES_PARTITION_TABLE_NAME};

// Reads the pool structure as a plain array of pointers so that a loop can visit each pool. This
// holds only while the structure has nothing but pool pointers in it; a member of another type
// would be taken for a pool.
REDAFastBufferPool *const *poolsOf(const PRESPsService *me) {
  return reinterpret_cast<REDAFastBufferPool *const *>(&me->pools);
}
// Taken from the structure's size, so a pool added there is checked with no change here. The
// creation test then expects it to be non-null under the harness's default limits.
constexpr size_t POOL_COUNT = sizeof(PRESPsServicePools) / sizeof(REDAFastBufferPool *);

// Both parts must be at their maximum; a time with the largest seconds but a smaller fraction
// counts as finite.
bool isInfinite(const QEXNtpTime &t) { return t.sec == QEX_NTP_TIME_SEC_MAX && t.frac == QEX_NTP_TIME_FRAC_MAX; }

// Adds two probes to the service fixture: a table lookup by name and a heap count. The tests rely
// on newService leaving its result in service_, which deleteService then works on, so a test that
// calls PRESPsService_new itself has to store a successful result there before deleting it.
class ServiceNewTest : public ServiceTest {
 protected:
  // Only the answer 1 counts as found; any other result of the lookup reads as absent.
  bool tableExists(const char *name) { return REDADatabase_findTable(database_, nullptr, name, worker_) == 1; }

  // The cleanup has to come before the count: what a deleted service leaves in the database is
  // released only there, and would otherwise look like a leak. Two results are comparable only
  // when both were taken this way.
  int64_t settledHeap() {
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    return QEXOsapiHeap_g_outstandingAllocations.load();
  }
};

// A fresh service: every table but the two pending ones (no authentication) with its cursor
// handles, every pool, the per-worker semaphores, the listener records pointing back at the
// service, the built-in in-memory history, the forwarders in the facade, nothing enabled.
TEST_F(ServiceNewTest, CreationMakesTheTablesPoolsAndRecords) {
  // No participant is made beforehand: newService sees to it, which is why participant_ can be
  // read further down.
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  for (const char *name : SERVICE_TABLES) EXPECT_TRUE(tableExists(name)) << name;
  EXPECT_FALSE(tableExists(PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME));
  EXPECT_FALSE(tableExists(PRES_PS_READER_MATCH_PENDING_TABLE_NAME));
  // Without authentication these handles stay null, so code that uses them has to allow for that.
  EXPECT_EQ(nullptr, me->tables.writerMatchPendingCursor);
  EXPECT_EQ(nullptr, me->tables.readerMatchPendingCursor);
  for (REDACursorPerWorker *handle : me->tables.writerCursor) EXPECT_NE(nullptr, handle);
  for (REDACursorPerWorker *handle : me->tables.readerCursor) EXPECT_NE(nullptr, handle);
  for (REDACursorPerWorker *handle : me->tables.writerGroupCursor) EXPECT_NE(nullptr, handle);
  for (REDACursorPerWorker *handle : me->tables.readerGroupCursor) EXPECT_NE(nullptr, handle);
  EXPECT_NE(nullptr, me->tables.remoteTopicQueryCursor);
  EXPECT_NE(nullptr, me->tables._partitionCursorPerWorker);
  EXPECT_NE(nullptr, me->tables.semaphorePerWorker);
  for (size_t i = 0; i < POOL_COUNT; ++i) EXPECT_NE(nullptr, poolsOf(me)[i]) << "pool " << i;

  // The listener records are walked as an array in the same way as the pools, which needs every
  // member of the structure to have the layout of one event listener. The printed record numbers
  // start at 1, not 0.
  const auto *events = reinterpret_cast<const PRESPsServiceEventListener *>(&me->eventListeners);
  for (size_t i = 0; i < sizeof me->eventListeners / sizeof(PRESPsServiceEventListener); ++i) {
    EXPECT_EQ(me, events[i].service) << "event record " << i + 1;
  }
  // A listener is handed around by its base, as the notification tests compare it; this checks
  // that the base alone is enough to get back to the service.
  EXPECT_EQ(me, PRESPsServiceEventListener_getService(&me->eventListeners.notifyPsParticipantListener.base));

  EXPECT_EQ(0, me->_enabled.load());
  EXPECT_EQ(nullptr, me->_srWriterService);
  EXPECT_EQ(nullptr, me->_beReaderService);
  EXPECT_EQ(me->_participant, participant_);
  EXPECT_EQ(me->_facade, participant_->facade);
  EXPECT_NE(nullptr, PRESPsWriterHistoryPluginList_getPlugin(&me->_writerHistoryPluginList,
                                                             PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME));
  EXPECT_EQ(nullptr, PRESPsWriterHistoryPluginList_getPlugin(&me->_writerHistoryPluginList,
                                                             PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME));
  // With no endpoints yet, these periods start at infinity, while the longest period for detecting
  // a loss of liveliness starts at a finite 60 seconds.
  for (const QEXNtpTime *t : {&me->automaticMinAssertPeriod, &me->automaticFlaggedMinAssertPeriod,
                              &me->manualByParticipantMinLeaseDuration, &me->readerMinLeaseDuration,
                              &me->readerLivelinessCheckPeriod}) {
    EXPECT_TRUE(isInfinite(*t));
  }
  EXPECT_EQ(60, me->maxLivelinessLossDetectionPeriod.sec);

  MIGGeneratorProperty generator = MIG_GENERATOR_PROPERTY_DEFAULT;
  MIGGenerator_getProperty(participant_->facade->generator, &generator);
  // The facade holds the address of a member inside the service, not a copy, so the forwarder has
  // to be taken out again before the service's memory goes.
  EXPECT_EQ(&me->_encodeForwarder, generator.encoder);
  EXPECT_EQ(me, me->_encodeForwarder.encoderData);
  MIGInterpreterProperty interpreter = MIG_INTERPRETER_PROPERTY_DEFAULT;
  MIGInterpreter_getProperty(participant_->facade->interpreter, &interpreter);
  EXPECT_EQ(&me->_decodeForwarder, interpreter.decoder);
}

// The initial auto object id: taken when 0x800000 to 0xFFFFFF, 0x800000 otherwise; every counter
// starts there, no kind has wrapped.
TEST_F(ServiceNewTest, TheInitialAutoObjectIdComesFromTheParticipantPropertyInItsRange) {
  // Each case pairs the property's text with the id expected from it.
  struct Case {
    const char *value;  // null: no property
    int32_t expected;
  };
  // The cases sit on both sides of each bound. 0x7FFFFF is one too low and 0x1000000 one too high,
  // so both give 0x800000, while 0xFFFFFF is still accepted. The text 0x800000 gives the same
  // result whether it is taken or replaced by the default.
  for (const Case &c : {Case{nullptr, 0x800000}, Case{"0x7FFFFF", 0x800000}, Case{"0x800000", 0x800000},
                        Case{"0xFFFFFF", 0xFFFFFF}, Case{"0x1000000", 0x800000}, Case{"-1", 0x800000}}) {
    // The object is made even for the case without a property, where its value goes unused because
    // an empty policy is passed instead. It is declared in the loop body so that it outlives the
    // participant made from its policy.
    Properties props{{"dds.participant.initial_auto_object_id", c.value != nullptr ? c.value : "unused"}};
    property_.parameter.properties = c.value != nullptr ? props.policy : PRESPropertyQosPolicy{};
    PRESPsService *me = newService();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(c.expected, me->initialAutoObjectId) << (c.value ? c.value : "absent");
    // All counters share the one starting value, so a single bad property value would show up in
    // each of them.
    for (int i = 0; i < PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT; ++i) {
      EXPECT_EQ(c.expected, me->nextObjectId[i]) << (c.value ? c.value : "absent") << " counter " << i;
      EXPECT_EQ(0, me->objectIdWrapped[i]);
    }
    // The service goes before the participant it points to. The property belongs to the
    // participant, so every case needs a new one, and clearing the pointer makes the next
    // newService create it.
    deleteService();
    destroy(participant_);
    participant_ = nullptr;
  }
}

// Zero lengths make no conditional pool and no partition table; the property read back reports 0
// for the five data lengths.
TEST_F(ServiceNewTest, ZeroLimitsLeaveTheConditionalPoolsAndThePartitionTableOut) {
  // A reference to the fixture's own property, so these changes reach the service through the
  // description that newService builds; they have to be made before that call.
  PRESPsServiceProperty &p = serviceProperty_;
  p.writerGroupDataMaxLength = p.readerGroupDataMaxLength = 0;
  p.writerUserDataMaxLength = p.readerUserDataMaxLength = p.topicDataMaxLength = 0;
  p.writerPropertyListMaxLength = p.readerPropertyListMaxLength = 0;
  p.channelSeqMaxLength = 0;
  p.endpointGroupMaxCount = 0;
  p.partitionMaxCumulativeLength = 0;
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  const PRESPsServicePools &pools = me->pools;
  for (REDAFastBufferPool *absent :
       {pools.writerGroupGroupDataBufferPool, pools.readerGroupGroupDataBufferPool, pools.writerUserDataBufferPool,
        pools.writerPropertyBufferPool, pools.remoteWriterPropertyBufferPool, pools.readerUserDataBufferPool,
        pools.readerPropertyBufferPool, pools.remoteReaderPropertyBufferPool, pools.remoteWriterGroupDataBufferPool,
        pools.remoteWriterTopicDataBufferPool, pools.remoteWriterUserDataBufferPool,
        pools.remoteReaderGroupDataBufferPool, pools.remoteReaderTopicDataBufferPool,
        pools.remoteReaderUserDataBufferPool, pools.writerLocatorFilterPolicyBufferPool,
        pools.writerLocatorFilterPropertyBufferPool, pools.locatorFilterMatchStatusBufferPool,
        pools.writerEndpointGroupBufferPool, pools.readerEndpointGroupBufferPool}) {
    EXPECT_EQ(nullptr, absent);
  }
  // These pools do not depend on the limits set to zero above, so they have to exist even in the
  // smallest service.
  for (REDAFastBufferPool *present :
       {pools.writerGroupPublisherNameBufferPool, pools.readerSubscriptionNameBufferPool, pools.locatorBufferPool,
        pools.readConditionBufferPool, pools.writerInlineQosBufferPool, pools.readerContentFilterPolicyBufferPool}) {
    EXPECT_NE(nullptr, present);
  }
  // With no partition table there is no cursor handle for it either; the two go together.
  EXPECT_FALSE(tableExists(PRES_PARTITION_TABLE_NAME));
  EXPECT_EQ(nullptr, me->tables._partitionCursorPerWorker);
  // The structure starts zeroed, so the five zeros alone would not prove that the call filled it
  // in; the return value and the last two comparisons tie the answer to the property that was
  // given.
  PRESPsServiceProperty back{};
  ASSERT_EQ(1, PRESPsService_getProperty(me, &back, worker_));
  EXPECT_EQ(0, back.writerGroupDataMaxLength);
  EXPECT_EQ(0, back.readerGroupDataMaxLength);
  EXPECT_EQ(0, back.writerUserDataMaxLength);
  EXPECT_EQ(0, back.readerUserDataMaxLength);
  EXPECT_EQ(0, back.topicDataMaxLength);
  EXPECT_EQ(serviceProperty_.writerAllocation.initial, back.writerAllocation.initial);
  EXPECT_EQ(serviceProperty_.remoteTopicQueryHashBuckets, back.remoteTopicQueryHashBuckets);
}

// The pools of what only some endpoints have start with one buffer and grow as endpoints take
// them, up to the maximum their counts give, a fixed count included, and no further; the pools of
// what every endpoint or condition takes start at their counts.
TEST_F(ServiceNewTest, PoolsOfOptionalDataStartWithOneBufferAndKeepTheirMaxima) {
  PRESPsServiceProperty &p = serviceProperty_;
  // The first number of each triple is the initial count and the second the maximum, with -1 for
  // no limit. Writers and remote writers are fixed at 4 and 8, readers and read conditions are
  // unlimited.
  p.writerAllocation = {4, 4, 0};
  p.remoteWriterAllocation = {8, 8, 0};
  p.readerAllocation = {6, -1, -1};
  p.readConditionAllocation = {5, -1, -1};
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  const PRESPsServicePools &pools = me->pools;
  struct Case {
    const char *name;
    REDAFastBufferPool *pool;
    int32_t buffers;  // at the start
    int32_t maximum;
  };
  // The writer's user data pool starts at 1 rather than at the 4 writers and may reach 4. The
  // locator filter property pool may reach 12, three times the writers' maximum. The read
  // condition pool starts at its full count of 5, since every condition takes a buffer.
  const Case cases[] = {
      {"writerUserDataBufferPool", pools.writerUserDataBufferPool, 1, 4},
      {"writerLocatorFilterPolicyBufferPool", pools.writerLocatorFilterPolicyBufferPool, 1, 4},
      {"writerLocatorFilterPropertyBufferPool", pools.writerLocatorFilterPropertyBufferPool, 1, 12},
      {"remoteWriterUserDataBufferPool", pools.remoteWriterUserDataBufferPool, 1, 8},
      {"readerUserDataBufferPool", pools.readerUserDataBufferPool, 1, -1},
      {"ReadConditionBufferPool", pools.readConditionBufferPool, 5, -1},
  };
  for (const Case &c : cases) {
    ASSERT_NE(nullptr, c.pool) << c.name;
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(c.pool, &info);
    EXPECT_EQ(c.buffers, info.bufferCount) << c.name;
    EXPECT_EQ(c.maximum, info.maximalCount) << c.name;
    // An unlimited pool has no last buffer to run into, so the exhaustion check below would not
    // apply to it.
    if (c.maximum < 0) continue;
    // Every buffer up to the maximum can be taken, one more cannot.
    std::vector<void *> taken;
    // These pools start with one buffer, so from the second turn on each buffer needs the pool to
    // grow: 3 more for a maximum of 4, and 11 more for a maximum of 12.
    for (int32_t i = 0; i < c.maximum; ++i) {
      void *b = REDAFastBufferPool_getBuffer(c.pool);
      EXPECT_NE(nullptr, b) << c.name << " buffer " << i;
      // A failed take is not kept, so only real buffers are handed back below.
      if (b != nullptr) taken.push_back(b);
    }
    EXPECT_EQ(nullptr, REDAFastBufferPool_getBuffer(c.pool)) << c.name << ": more than the maximum";
    // The count is read again after the refused take, showing that the pool stopped exactly at its
    // maximum and that the extra request did not enlarge it.
    REDAFastBufferPool_getInfo(c.pool, &info);
    EXPECT_EQ(c.maximum, info.bufferCount) << c.name;
    // The buffers belong to the pool, so they go back before the service and its pools are
    // deleted.
    for (void *b : taken) REDAFastBufferPool_returnBuffer(c.pool, b);
  }
}

// With authentication the two pending tables exist, each with its cursor handle.
TEST_F(ServiceNewTest, AuthenticationAddsThePendingTables) {
  RecordingSecurityForwarder recorder;
  PRESParticipantSecurity security{};
  security.forwarder = &recorder.table;
  property_.securityEnabled = 1;
  // The participant is created here by hand because newService would otherwise make one without
  // security; it uses the participant that already exists.
  participant_ = create(&property_, &security);
  ASSERT_NE(participant_, nullptr) << log_.text();
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  EXPECT_TRUE(tableExists(PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME));
  EXPECT_TRUE(tableExists(PRES_PS_READER_MATCH_PENDING_TABLE_NAME));
  EXPECT_NE(nullptr, me->tables.writerMatchPendingCursor);
  EXPECT_NE(nullptr, me->tables.readerMatchPendingCursor);
  deleteService();
  EXPECT_FALSE(tableExists(PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME));
  EXPECT_FALSE(tableExists(PRES_PS_READER_MATCH_PENDING_TABLE_NAME));
  destroy(participant_);  // while its security forwarder exists
  participant_ = nullptr;
}

// Every allocation of a creation fails in turn: creation returns null with its message, and once
// the database has cleaned up no table of the service and no heap block is left.
TEST_F(ServiceNewTest, AFailureAtEveryStepLeavesNothingBehind) {
  // Made before the baseline is taken, so the participant's own blocks count on both sides of
  // every comparison.
  ASSERT_NE(nullptr, participant());
  newService();
  deleteService();  // what the worker keeps for later services (per-worker storage) is now made
  const int64_t baseline = settledHeap();
  PRESPsService *counted = nullptr;
  // Built once outside the measured calls, so that only the allocations of the creation itself are
  // counted and made to fail.
  const PRESPsServiceDescription d = description();
  // A run without failures tells how many allocations there are; the loop below then fails number
  // 0 up to that count less one. This only works if each creation makes its allocations in the
  // same way, hence the warm-up service above.
  const int64_t allocations = countAllocations([&] { counted = PRESPsService_new(&d, worker_); });
  ASSERT_NE(counted, nullptr) << log_.text();
  // deleteService works on the fixture's pointer, so a service made directly has to be stored
  // there first.
  service_ = counted;
  deleteService();
  ASSERT_EQ(baseline, settledHeap());
  int64_t failures = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    log_.clear();
    PRESPsService *me = nullptr;
    ASSERT_TRUE(failAllocation(n, [&] { me = PRESPsService_new(&d, worker_); }));
    // Not every failed allocation has to stop the creation. When a service comes back all the
    // same, it is deleted like any other, and the heap must still return to the baseline.
    if (me != nullptr) {
      service_ = me;
      deleteService();
    } else {
      ++failures;
      EXPECT_FALSE(log_.text().empty()) << "allocation " << n << " failed without a message";
    }
    // This stops the test instead of going on, because one leaked block would make every later
    // comparison with the same baseline fail too.
    ASSERT_EQ(baseline, settledHeap()) << "blocks left after failing allocation " << n << "\n" << log_.text();
    for (const char *name : SERVICE_TABLES) EXPECT_FALSE(tableExists(name)) << name << " after allocation " << n;
  }
  std::cout << "creation makes " << allocations << " allocations\n";
  // Guards against a run in which most failures are absorbed and the undo paths are hardly used.
  // With 100 allocations, at least 51 have to make the creation fail.
  EXPECT_GT(failures, allocations / 2);
}

// Pool sizes and growth are worked out in 64 bits: a product or a doubled count that does not fit
// 32 bits refuses the creation, naming the pool, and leaves nothing behind.
TEST_F(ServiceNewTest, PoolGrowthThatDoesNotFitIsRefused) {
  // Each case names the pool expected to refuse and the change to the default property that brings
  // it about.
  struct Case {
    const char *pool;
    void (*change)(PRESPsServiceProperty &);
  };
  const Case cases[] = {
      {"writerGroupPublisherNameBufferPool",
       [](PRESPsServiceProperty &p) {
         // Leaves out the writer's user data pool, which depends on the same writer count, so that
         // the refusal comes from the pool named here.
         p.writerUserDataMaxLength = 0;
         // Twice 0x40000000 is 2147483648, one more than a signed 32-bit count can hold.
         p.writerAllocation = {0x40000000, -1, -1};
       }},
      {"readerContentFilterPolicyBufferPool",
       [](PRESPsServiceProperty &p) {
         // The maximum is remote readers times writers: 65537 x 65537 is 4295098369. Cut to 32
         // bits it would be 131073, a believable count, so the overflow would go unnoticed without
         // the wider arithmetic.
         p.remoteReaderAllocation = {4, 65537, -1};
         p.writerAllocation = {4, 65537, -1};
         p.readerAllocation = {4, 4, -1};
       }},
      {"writerPropertyBufferPool",
       [](PRESPsServiceProperty &p) {
         // 0x10000000 entries times 16 characters is exactly 2 to the power of 32, which cut to 32
         // bits would be 0.
         p.writerPropertyListMaxLength = 0x10000000;
         p.writerPropertyStringMaxLength = 16;
       }},
      {"writerEndpointGroupBufferPool", [](PRESPsServiceProperty &p) { p.endpointGroupMaxCount = 0x10000000; }},
      {"writerLocatorFilterPropertyBufferPool",
       [](PRESPsServiceProperty &p) {
         // 16777216 channels times 1000 characters is 16777216000, about four times what 32 bits
         // can hold.
         p.channelSeqMaxLength = 0x1000000;
         p.channelFilterExpressionMaxLength = 1000;
       }},
  };
  ASSERT_NE(nullptr, participant());
  for (const Case &c : cases) {
    log_.clear();
    // Starts again from the defaults, since the extreme values of an earlier case could make a
    // different pool refuse first.
    serviceProperty_ = ServiceHarness_defaultProperty();
    c.change(serviceProperty_);
    const PRESPsServiceDescription d = description();
    EXPECT_EQ(nullptr, PRESPsService_new(&d, worker_)) << c.pool;
    // A null result alone could come from any step; the pool's name in the message shows that the
    // creation got as far as the intended one.
    EXPECT_TRUE(log_.contains(std::string("!create ") + c.pool)) << c.pool << "\n" << log_.text();
    int canBeDeleted = 0;
    // Tables of the undone creation may linger until the database cleans up, so the lookups come
    // after this call.
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    for (const char *name : SERVICE_TABLES) EXPECT_FALSE(tableExists(name)) << name;
  }
}

// The facade outlives the service: after shutdown the generator and the interpreter have the
// forwarders they had before the service was made.
TEST_F(ServiceNewTest, TheFormerForwardersComeBackAfterShutdown) {
  // The participant has to exist first, because its facade must already hold the former forwarders
  // when the service installs its own.
  ASSERT_NE(nullptr, participant());
  MIGGeneratorEncoder formerEncoder{nullptr, this};
  MIGInterpreterDecoder formerDecoder{nullptr, this};
  MIGGeneratorProperty g = MIG_GENERATOR_PROPERTY_DEFAULT;
  // The current property is read, one member changed and the whole written back, so the
  // generator's other settings stay as they were.
  MIGGenerator_getProperty(participant_->facade->generator, &g);
  g.encoder = &formerEncoder;
  MIGGenerator_setProperty(participant_->facade->generator, &g);
  MIGInterpreterProperty i = MIG_INTERPRETER_PROPERTY_DEFAULT;
  MIGInterpreter_getProperty(participant_->facade->interpreter, &i);
  i.decoder = &formerDecoder;
  MIGInterpreter_setProperty(participant_->facade->interpreter, &i);

  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  MIGGenerator_getProperty(participant_->facade->generator, &g);
  MIGInterpreter_getProperty(participant_->facade->interpreter, &i);
  EXPECT_EQ(&me->_encodeForwarder, g.encoder);
  EXPECT_EQ(&me->_decodeForwarder, i.decoder);
  // The service remembers the encoder it displaced; this is what the shutdown puts back.
  EXPECT_EQ(&formerEncoder, me->_previousEncodeForwarder);
  int failReason = 0;
  // Shutdown is called on its own, apart from the deletion, to show that it is this step that
  // gives the forwarders back.
  ASSERT_EQ(1, ops()->shutdown(ops(), &failReason, worker_)) << log_.text();
  MIGGenerator_getProperty(participant_->facade->generator, &g);
  MIGInterpreter_getProperty(participant_->facade->interpreter, &i);
  EXPECT_EQ(&formerEncoder, g.encoder) << "after the shutdown, while the service still exists";
  EXPECT_EQ(&formerDecoder, i.decoder);
  // Deleted through the operations directly, so service_ has to be cleared by hand or the fixture
  // would keep a pointer to a deleted service.
  ops()->delete_(ops(), worker_);
  service_ = nullptr;
  int canBeDeleted = 0;
  REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  // Looked at a second time because neither the deletion nor the cleanup may disturb what the
  // shutdown restored.
  MIGGenerator_getProperty(participant_->facade->generator, &g);
  MIGInterpreter_getProperty(participant_->facade->interpreter, &i);
  EXPECT_EQ(&formerEncoder, g.encoder);
  EXPECT_EQ(&formerDecoder, i.decoder);
  // The former forwarders are local to this test while the facade lives on with the participant,
  // so both are taken out before they go out of scope.
  g.encoder = nullptr;
  MIGGenerator_setProperty(participant_->facade->generator, &g);
  i.decoder = nullptr;
  MIGInterpreter_setProperty(participant_->facade->interpreter, &i);
}

// The description's preconditions name the missing input; the deprecated form checks its own and
// adds its message; a null service is ignored by the deletion.
TEST_F(ServiceNewTest, TheDescriptionIsChecked) {
  ASSERT_NE(nullptr, participant());
  struct Case {
    const char *text;
    void (*clear)(PRESPsServiceDescription &);
  };
  // Each text is the failed condition as the log prints it, paired with a function that removes
  // just that input.
  const Case cases[] = {
      {"serviceDescription->participant == (0)", [](PRESPsServiceDescription &d) { d.participant = nullptr; }},
      {"serviceDescription->configuratorIn == (0)", [](PRESPsServiceDescription &d) { d.configuratorIn = nullptr; }},
      {"serviceDescription->workerFactory == (0)", [](PRESPsServiceDescription &d) { d.workerFactory = nullptr; }},
      {"serviceDescription->database == (0)", [](PRESPsServiceDescription &d) { d.database = nullptr; }},
      {"serviceDescription->clock == (0)", [](PRESPsServiceDescription &d) { d.clock = nullptr; }},
      {"serviceDescription->tableEa == (0)", [](PRESPsServiceDescription &d) { d.tableEa = nullptr; }},
      {"serviceDescription->remoteEa == (0)", [](PRESPsServiceDescription &d) { d.remoteEa = nullptr; }},
      {"serviceDescription->blockingWriteEa == (0)", [](PRESPsServiceDescription &d) { d.blockingWriteEa = nullptr; }},
  };
  for (const Case &c : cases) {
    log_.clear();
    // A new, complete description for each case, so exactly one input is missing and the message
    // can only be about that one.
    PRESPsServiceDescription d = description();
    c.clear(d);
    EXPECT_EQ(nullptr, PRESPsService_new(&d, worker_));
    EXPECT_TRUE(log_.contains(c.text)) << c.text << "\n" << log_.text();
  }
  log_.clear();
  const PRESPsServiceDescription d = description();
  // Only the remote endpoint area is missing. The message below uses the deprecated form's own
  // parameter name rather than the description's field, which shows that its own check caught the
  // null.
  EXPECT_EQ(nullptr, PRESPsService_new_deprecated(d.participant, d.configuratorIn, &d.property, d.workerFactory,
                                                  d.database, d.clock, d.tableEa, nullptr, d.blockingWriteEa, nullptr,
                                                  nullptr, nullptr, nullptr, 0, worker_));
  EXPECT_TRUE(log_.contains("remoteEndpointEa == (0)"));
  // A creation that fails (the filter pool's maximum, remote readers times writers, does not fit)
  // without asking the heap for more than it has.
  serviceProperty_.writerAllocation = {1, 0x10000, 1};
  // 0x10000 remote readers times 0x10000 writers is 2 to the power of 32, just past 32 bits, while
  // the initial counts of 1 keep the memory asked for small.
  serviceProperty_.remoteReaderAllocation = {1, 0x10000, 1};
  serviceProperty_.readerAllocation = {1, 1, 1};
  log_.clear();
  // Built again, because the property was changed after the earlier description was made.
  const PRESPsServiceDescription bad = description();
  EXPECT_EQ(nullptr, PRESPsService_new_deprecated(bad.participant, bad.configuratorIn, &bad.property,
                                                  bad.workerFactory, bad.database, bad.clock, bad.tableEa,
                                                  bad.remoteEa, bad.blockingWriteEa, nullptr, nullptr, nullptr,
                                                  nullptr, 0, worker_));
  // This message is the one the deprecated form adds when the creation it hands on to fails.
  EXPECT_TRUE(log_.contains("!create PRESPsService from service description")) << log_.text();
  PRESPsService_delete(nullptr, worker_);
}

// The deprecated form builds the description from its arguments: listeners, hooks and the
// service listener reach the record.
TEST_F(ServiceNewTest, TheDeprecatedFormHandsItsArgumentsOn) {
  ASSERT_NE(nullptr, participant());
  PRESPsServiceStatusListener status{};
  PRESPsServiceEntityFinalizeListener finalizers{};
  PRESPsServiceListener listener{};
  int factoryValue = 0;
  const PRESPsServiceDescription d = description();
  // Stored in service_ so that the fixture takes care of the deletion, as with a service from
  // newService.
  service_ = PRESPsService_new_deprecated(d.participant, d.configuratorIn, &d.property, d.workerFactory, d.database,
                                          d.clock, d.tableEa, d.remoteEa, d.blockingWriteEa, &status, &finalizers,
                                          &factoryValue, &listener, 0x4000, worker_);
  ASSERT_NE(service_, nullptr) << log_.text();
  EXPECT_EQ(&status, service_->_statusListener.load());
  EXPECT_EQ(&finalizers, service_->hooks.entityFinalizeListener);
  EXPECT_EQ(&factoryValue, service_->hooks.factoryValue);
  // Both start with values that differ from the expected ones, so a call that left them alone
  // would fail the checks.
  const PRESPsServiceListener *l = nullptr;
  PRESStatusKind mask = 0;
  // Listener and mask are read through one call, since they form a pair that has to stay together.
  PRESPsService_getServiceListenerAndMask(service_, &l, &mask);
  EXPECT_EQ(&listener, l);
  EXPECT_EQ(0x4000u, mask);
  // None of the arguments supplies a built-in channel forwarder, so null is expected here.
  EXPECT_EQ(nullptr, PRESPsService_getBuiltinChannelForwarder(ops()));
}

}  // namespace
}  // namespace korvane::test
