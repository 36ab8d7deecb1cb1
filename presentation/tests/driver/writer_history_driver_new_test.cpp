// Creating the writer-history driver: the history property it derives from its settings and the
// type, the settings it refuses, a restored history's sequence numbers, a failure at every
// allocation and at every plug-in call of creation, the one mapping of plug-in results, and the
// listener plumbing between the plug-in and the writer.
#include <gtest/gtest.h>

#include "presentation/tests/driver/driver_fixture.h"

namespace korvane::test {
namespace {

// The largest seconds and the largest fraction together, used below for the period that is not
// under test.
constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// A type whose smallest serialized sample takes the given octets.
uint32_t minSize300(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t) { return 300; }
// A smallest size of 0 leaves no divisor for deriving the number of samples from the data bytes.
uint32_t minSize0(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t) { return 0; }

// One row of settings and the history property expected from them. A limit of -1 means unlimited,
// and a null minSize keeps the type's own function.
struct HistoryPropertyCase {
  const char *name;
  TestTypeKind kind;
  int32_t batchMaxSamples;  // 0: no batching
  int32_t batchMaxDataBytes;
  int32_t batchMaxMetaDataBytes;
  bool finiteResolution;
  bool disableInlineKeyHash;
  bool enforceMaxDataBytes;
  uint32_t (*minSize)(PRESTypePluginEndpointData, int, QEXEncapsulationId, uint32_t);
  // Expected.
  int32_t singleInstance;
  // For Key8 this is 4 + 8 = 12 octets, and 0 for a type without a key.
  int32_t keySize;
  int32_t sampleSize;
  // Normally the configured number of samples. When only data bytes are limited it is derived:
  // 1000 octets with samples of at least 300 give 4, the quotient 3.33 rounded up.
  int32_t capacity;
  // The first 4 octets of a sample are counted once for the batch: ten Key8 samples need (8212 -
  // 4) * 10 + 4. An unenforced limit of 1000 still leaves room for one largest sample, 8212;
  // enforced it gives 1000 + 4.
  int32_t maxBatchDataSize;
  // Each sample takes 140 octets, 20 more with an inline key hash and 8 more with a source
  // timestamp, plus 4 once. A configured limit replaces the product, but is raised to one sample's
  // need: 100 becomes 160 + 4 = 164, while 2000 is kept.
  int32_t batchSampleInfoSize;
};

// Unkeyed samples take 4 + 8 + 8192 octets at most, Key8 samples 4 + 8 + 8 + 8192.
const HistoryPropertyCase kHistoryPropertyCases[] = {
    {"unkeyed", TestTypeKind::Unkeyed, 0, -1, -1, false, false, false, nullptr, 1, 0, 8204, 0, 0, 0},
    {"unkeyed batch", TestTypeKind::Unkeyed, 10, -1, -1, false, false, false, nullptr, 1, 0, 8204, 10, 8200 * 10 + 4,
     140 * 10 + 4},
    {"unkeyed batch, timestamps", TestTypeKind::Unkeyed, 10, -1, -1, true, false, false, nullptr, 1, 0, 8204, 10,
     8200 * 10 + 4, 148 * 10 + 4},
    {"keyed", TestTypeKind::Key8, 0, -1, -1, false, false, false, nullptr, 0, 12, 8212, 0, 0, 0},
    {"keyed batch", TestTypeKind::Key8, 10, -1, -1, false, false, false, nullptr, 0, 12, 8212, 10, 8208 * 10 + 4,
     160 * 10 + 4},
    {"keyed batch, timestamps", TestTypeKind::Key8, 10, -1, -1, true, false, false, nullptr, 0, 12, 8212, 10,
     8208 * 10 + 4, 168 * 10 + 4},
    {"keyed batch without key hash", TestTypeKind::Key8, 10, -1, -1, false, true, false, nullptr, 0, 12, 8212, 10,
     8208 * 10 + 4, 140 * 10 + 4},
    {"capacity from data bytes", TestTypeKind::Key8, -1, 1000, -1, false, false, false, minSize300, 0, 12, 8212, 4,
     8212, 160 * 4 + 4},
    {"enforced data bytes", TestTypeKind::Key8, -1, 1000, -1, false, false, true, minSize300, 0, 12, 8212, 4, 1004,
     160 * 4 + 4},
    {"meta-data bytes below one sample information", TestTypeKind::Key8, 10, -1, 100, false, false, false, nullptr, 0,
     12, 8212, 10, 8208 * 10 + 4, 164},
    {"meta-data bytes", TestTypeKind::Key8, 10, -1, 2000, false, false, false, nullptr, 0, 12, 8212, 10,
     8208 * 10 + 4, 2000},
};

class DriverCreationTest : public DriverTest {};

TEST_F(DriverCreationTest, TheHistoryPropertyFollowsTheTypeAndTheBatchSettings) {
  for (const HistoryPropertyCase &c : kHistoryPropertyCases) {
    SCOPED_TRACE(c.name);
    TestType type(c.kind);
    if (c.minSize != nullptr) type.plugin.getSerializedSampleMinSizeFnc = c.minSize;
    // Starts each row from the defaults, so that no setting of the row before is carried over.
    PRESWriterHistoryDriverProperty_getDefault(&property);
    // The 100 is the maximum, and reappears below as the limit per instance of an unkeyed history.
    property.sampleAllocation = {32, 100, -1};
    property.batchEnabled = c.batchMaxSamples != 0 ? 1 : 0;
    property.batchMaxSamples = c.batchMaxSamples;
    property.batchMaxDataBytes = c.batchMaxDataBytes;
    property.batchMaxMetaDataBytes = c.batchMaxMetaDataBytes;
    property.enforceMaxDataBytes = c.enforceMaxDataBytes ? 1 : 0;
    property.disableInlineKeyHash = c.disableInlineKeyHash ? 1 : 0;
    // Any finite resolution makes the samples of a batch carry their own timestamps, even one of
    // zero.
    if (c.finiteResolution) property.batchSourceTimestampResolution = {0, 0};
    ASSERT_NE(nullptr, make(type)) << log_.text();
    // The plug-in wrapper keeps the property it was last given, so the checks see what the history
    // received and not what the driver stored.
    const ZOVA_WriterHistory_Property &wh = wrapped.lastProperty;
    EXPECT_EQ(c.singleInstance, wh.singleInstance);
    if (c.singleInstance) {
      EXPECT_EQ(1, wh.instanceCount.initialCount);
      EXPECT_EQ(1, wh.instanceCount.maximalCount);
      EXPECT_EQ(1, wh.instanceCount.incrementalCount);
      EXPECT_EQ(100, wh.maxSamplesPerInstance) << "the whole history is the one instance";
    } else {
      EXPECT_EQ(8, wh.instanceCount.initialCount);
      EXPECT_EQ(-1, wh.maxSamplesPerInstance);
    }
    ASSERT_EQ(1, wh.encapsulationCount);
    // Only the low 16 bits are the encapsulation identifier, so the rest is masked off before
    // comparing.
    EXPECT_EQ(ENCAPSULATION_ID_CDR_LE, wh.encapsulationInfos[0].encapsulationId & 0xFFFF);
    EXPECT_EQ(c.keySize, wh.serializedKeyMaxSizes[0].size);
    EXPECT_EQ(c.sampleSize, wh.serializedSampleMaxSizes[0].size);
    EXPECT_EQ(property.batchEnabled, wh.batchEnabled);
    // The batch sizes are compared only with batching on, as the rows without it have just zeros
    // as placeholders.
    if (property.batchEnabled) {
      EXPECT_EQ(c.capacity, wh.maxSamplesPerBatch);
      EXPECT_EQ(c.maxBatchDataSize, wh.maxBatchDataSize);
      EXPECT_EQ(c.batchSampleInfoSize, wh.batchSampleInfoSize);
    }
    EXPECT_EQ(1, wh.ackOnLoanReturn) << "best effort without asynchronous publication";
    EXPECT_EQ(260, wh.inlineQosMaxSize);
    EXPECT_EQ(1, wh.accessScope);
    EXPECT_EQ(32, wh.filterStatusCapacity);
    EXPECT_EQ(-1, wh.firstVirtualSn.high);
    // The driver uses the type declared in this round, so it has to go before the type leaves its
    // scope.
    deleteDriver();
  }
}

TEST_F(DriverCreationTest, RefusedSettingsGiveNoDriver) {
  // Each case changes the default property, the type or both, and names the log message that tells
  // its refusal from the others.
  struct Case {
    const char *name;
    std::function<void(PRESWriterHistoryDriverProperty &, TestType &)> set;
    const char *message;
  };
  const Case cases[] = {
      {"both batch limits unlimited",
       [](PRESWriterHistoryDriverProperty &p, TestType &) {
         p.batchEnabled = 1;
         p.batchMaxSamples = -1;
         p.batchMaxDataBytes = -1;
       },
       "batch needs max_samples or max_data_bytes"},
      // No capacity follows from the data bytes when a sample may take no octets.
      {"smallest sample of 0 octets",
       [](PRESWriterHistoryDriverProperty &p, TestType &t) {
         p.batchEnabled = 1;
         p.batchMaxSamples = -1;
         p.batchMaxDataBytes = 1000;
         t.plugin.getSerializedSampleMinSizeFnc = minSize0;
       },
       "batch max_samples required for this type"},
      // Products of settings that do not fit the history's 32-bit sizes.
      {"sample information of too many samples",
       [](PRESWriterHistoryDriverProperty &p, TestType &) {
         p.batchEnabled = 1;
         // 268435456 samples at 160 octets of information each come to about 43 thousand million,
         // far more than a signed 32-bit size holds.
         p.batchMaxSamples = 0x10000000;
       },
       "batch limits exceed the history's sizes"},
      {"data bytes of too many samples",
       [](PRESWriterHistoryDriverProperty &p, TestType &) {
         p.batchEnabled = 1;
         // 300000 samples of 8208 octets make 2462400000, above the 32-bit maximum of 2147483647.
         // The meta-data limit on the next line fixes the information size, leaving the data size
         // as the one that overflows.
         p.batchMaxSamples = 300000;
         p.batchMaxMetaDataBytes = 1000;
       },
       "batch limits exceed the history's sizes"},
      {"highest offered access scope",
       [](PRESWriterHistoryDriverProperty &p, TestType &) { p.accessScope = PRES_HIGHEST_OFFERED_PRESENTATION_QOS; },
       "PRES_HIGHEST_OFFERED_PRESENTATION_QOS"},
      {"a get-buffer operation without its return",
       [](PRESWriterHistoryDriverProperty &, TestType &t) {
         // Sets one operation of the pair only; the function is not meant to be reached, since the
         // pair is checked during creation.
         t.plugin.getBufferFnc = [](PRESTypePluginEndpointData, REDABuffer *, QEXEncapsulationId, const void *) {
           return 0;
         };
       },
       "typePlugin: getBuffer/returnBuffer can be either both NULL or both not NULL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestType type(TestTypeKind::Key8);
    PRESWriterHistoryDriverProperty_getDefault(&property);
    c.set(property, type);
    log_.clear();
    // Taken after the type and the property are set up, so that the difference measured is that of
    // the creation alone.
    const int64_t outstanding = QEXOsapiHeap_g_outstandingAllocations.load();
    EXPECT_EQ(nullptr, make(type));
    EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    EXPECT_EQ(outstanding, QEXOsapiHeap_g_outstandingAllocations.load()) << "nothing is left behind";
    // The settings are checked before the plug-in is asked for a history, so there is none to
    // destroy.
    EXPECT_EQ(0, wrapped.createCalls);
  }
}

TEST_F(DriverCreationTest, DeadlineAndLifespanUpToOneHundredMillionSeconds) {
  struct Case {
    QEXNtpTime deadline;
    QEXNtpTime lifespan;
    bool made;
  };
  // The limit itself is accepted and one fraction unit more is refused, for either period. The
  // last row has the largest seconds with a fraction of 0 and still counts as infinite, although
  // it is above the limit.
  const Case cases[] = {
      {{100000000, 0}, kInfinite, true},
      {{100000000, 1}, kInfinite, false},
      {kInfinite, {100000000, 0}, true},
      {kInfinite, {100000000, 1}, false},
      {{QEX_NTP_TIME_SEC_MAX, 0}, {QEX_NTP_TIME_SEC_MAX, 0}, true},
  };
  TestType type(TestTypeKind::Unkeyed);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.deadline.sec << "/" << c.deadline.frac << " " << c.lifespan.sec << "/"
                                    << c.lifespan.frac);
    property.deadlineQos.deadlinePeriod = c.deadline;
    property.lifespanQos.duration = c.lifespan;
    EXPECT_EQ(c.made, make(type) != nullptr);
    // Also called after a refused creation, when there is no driver to delete.
    deleteDriver();
  }
}

TEST_F(DriverCreationTest, WithoutAPropertyTheDefaultOneAndOneCdrEncapsulation) {
  TestType type(TestTypeKind::Unkeyed);
  static const PRESPropertyQosPolicy kNone{};
  // Calls the constructor directly, so the arrays that make() would prepare are set up here.
  // Creation reports numbers per session through the three arrays, so each has one entry for the
  // one session.
  sessionIds = {0};
  firstSn.assign(1, {});
  lastSn.assign(1, {});
  lowestUnackSn.assign(1, {});
  driver = PRESWriterHistoryDriver_new(firstSn.data(), lastSn.data(), lowestUnackSn.data(), nullptr, &writerGuid,
                                       &virtualGuid, nullptr, nullptr, &kNone, &kNone, &type.plugin, type.endpointData(),
                                       nullptr, wrapped.plugin(), 1, sessionIds.data(), &manual_.base, &manual_.base,
                                       0, nullptr, &listener.listener, nullptr, recordEa_, nullptr);
  ASSERT_NE(nullptr, driver) << log_.text();
  // The history is made for the writer's exclusive area.
  ASSERT_NE(nullptr, recordEa_);
  EXPECT_EQ(recordEa_, wrapped.lastEa);
  EXPECT_STREQ("unknown", driver->_property.topicName);
  EXPECT_STREQ("unknown", driver->_property.typeName);
  EXPECT_EQ(PRES_BEST_EFFORT_RELIABILITY_QOS, driver->_property.reliabilityQos.kind);
  EXPECT_EQ(1, driver->_property.historyDepth);
  EXPECT_EQ(1, driver->_encapsulationCount);
  EXPECT_EQ(1, driver->_hasCdrEncapsulation);
  EXPECT_EQ(0, driver->_cdrEncapsulationIndex);
  EXPECT_EQ(0, QEXCdrStream_isZeroOnAlign(driver->stream)) << "the default leaves padding octets unwritten";
  EXPECT_EQ(ZOVA_WRITERHISTORY_MEMORY_CLASS_ID, PRESWriterHistoryDriver_getPluginClassId(driver));
}

TEST_F(DriverCreationTest, ARestoredHistoryReportsItsNumbersAndTheHighestReclaimableOneBelowThem) {
  TestType type(TestTypeKind::Unkeyed);
  wrapped.replaceFirstNonReclaimable = true;
  // Sequence number (1, 0) is chosen because its low word is 0, so taking one away has to borrow
  // from the high word.
  wrapped.firstNonReclaimable = {1, 0};
  ASSERT_NE(nullptr, make(type)) << log_.text();
  EXPECT_EQ(1, lowestUnackSn[0].high);
  EXPECT_EQ(0u, lowestUnackSn[0].low);
  // One below (1, 0): the borrow is taken from the high word.
  EXPECT_EQ(0, driver->lastAcknowledgedSn[0].high);
  EXPECT_EQ(0xFFFFFFFFu, driver->lastAcknowledgedSn[0].low);
  EXPECT_EQ(0, driver->lastAsynchPubCompletedSn[0].high);
  EXPECT_EQ(0xFFFFFFFFu, driver->lastAsynchPubCompletedSn[0].low);
  // The next virtual number is asked from the plug-in separately and does not follow from the
  // replaced number.
  EXPECT_EQ(1, driver->_ownVirtualWriterInfo->nextVirtualSn.low) << "the next number of an empty history";
}

// Every allocation of creation failing in turn: no driver, nothing left behind, and the history,
// once made, destroyed exactly once.
TEST_F(DriverCreationTest, AHeapFailureAtEveryStepLeavesNothingBehind) {
  TestType type(TestTypeKind::Key8);
  property.batchEnabled = 1;
  // Batching and the key-only pool are turned on so that their allocations are part of the
  // sequence too.
  property.batchMaxSamples = 4;
  property.keyOnlyReaderPoolEnabled = 1;
  // Enabling the driver allocates as well; leaving it out keeps the failures within creation.
  autoEnable = false;
  int failures = 0;
  // Round n lets n allocations succeed and fails the next one. The loop ends at the first round
  // whose countdown does not run out, and 5000 only bounds it.
  for (int64_t n = 0; n < 5000; ++n) {
    wrapped.createCalls = wrapped.destroyCalls = 0;
    const int64_t outstanding = QEXOsapiHeap_g_outstandingAllocations.load();
    QEXOsapiHeap_setFailureCountdown(n);
    PRESWriterHistoryDriver *made = make(type);
    // The countdown reads -1 once it has fired. It has to be read before the next line, which sets
    // the same value to turn the failures off.
    const bool fired = QEXOsapiHeap_g_failureCountdown == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (!fired) {
      ASSERT_NE(nullptr, made) << "creation succeeds when no allocation fails";
      break;
    }
    if (made != nullptr) {
      // Some allocations are optional and their failure still gives a working driver, which must
      // be deleted before the next round.
      deleteDriver();  // a failure creation could do without
    } else {
      ++failures;
      EXPECT_EQ(outstanding, QEXOsapiHeap_g_outstandingAllocations.load()) << "allocation " << n;
      // Both are 0 when the failure came before the history was made and both 1 when it came
      // after.
      EXPECT_EQ(wrapped.createCalls, wrapped.destroyCalls) << "allocation " << n;
    }
  }
  EXPECT_GT(failures, 20) << "creation allocates at many steps";
}

TEST_F(DriverCreationTest, APluginFailureAtEveryCallGivesNoDriver) {
  TestType type(TestTypeKind::Key8);
  autoEnable = false;
  for (const char *slot :
       {"create_history", "get_first_non_reclaimable_sn", "get_first_available_sn", "get_last_available_sn",
        "get_next_sn"}) {
    SCOPED_TRACE(slot);
    // Result 2 is a general error in the plug-in's results. Only the named call fails, so the
    // calls before it in the list still succeed.
    wrapped.failing = {{slot, 2}};
    wrapped.createCalls = wrapped.destroyCalls = 0;
    log_.clear();
    const int64_t outstanding = QEXOsapiHeap_g_outstandingAllocations.load();
    EXPECT_EQ(nullptr, make(type));
    EXPECT_EQ(outstanding, QEXOsapiHeap_g_outstandingAllocations.load());
    // A failed create_history leaves nothing to destroy, so both counts are 0. In the other cases
    // the history exists and has to be destroyed on the way out.
    const bool historyMade = std::string(slot) != "create_history";
    EXPECT_EQ(historyMade ? 1 : 0, wrapped.createCalls);
    EXPECT_EQ(wrapped.createCalls, wrapped.destroyCalls) << "a history made is destroyed once";
    EXPECT_TRUE(log_.contains(historyMade ? std::string("!") + slot : std::string("!create _whHnd"))) << log_.text();
  }
  wrapped.failing.clear();
  ASSERT_NE(nullptr, make(type));
  // A failure while enabling is different from one in creation: the driver stays usable, and the
  // same call succeeds once the plug-in does.
  wrapped.failing = {{"register_instance", ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES}};
  EXPECT_EQ(0, PRESWriterHistoryDriver_enable(driver, nullptr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("!out of resources"));
  wrapped.failing.clear();
  EXPECT_EQ(1, PRESWriterHistoryDriver_enable(driver, nullptr, nullptr, worker_));
}

TEST(DriverResultMappingTest, EveryPluginResultHasOneFailReason) {
  PresLogCapture log;
  struct Case {
    int32_t code;
    int32_t reason;
    const char *text;
  };
  // A result with a reason of its own logs a fixed text. The others become a plain error and log
  // the name of the failed operation, here add_sample.
  const Case cases[] = {
      {1, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {2, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {3, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_HISTORY_FULL, "!history full"},
      {4, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_RESOURCE_CONTENTION, "!resource contention"},
      {5, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_OUT_OF_RESOURCES, "!out of resources"},
      {6, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND, "!instance not found"},
      {7, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {8, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER, "!timestamp order"},
      {9, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_LIFESPAN_EXPIRED, "!lifespan expired"},
      {10, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {11, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {12, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL, "!batch full"},
      {13, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_HISTORY_FULL, "!instance history full"},
      {14, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {15, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL, "!send window full"},
      {16, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {101, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      // Compared as unsigned: negative codes are unknown codes.
      {-1, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {-3, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
      {INT32_MIN, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, "!add_sample"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // Many cases expect the same text, so a message left from the case before could hide one that
    // is missing.
    log.clear();
    EXPECT_EQ(c.reason, PRESWriterHistoryDriver_mapPluginRetcode("caller", c.code, "add_sample"));
    EXPECT_TRUE(log.contains(c.text)) << log.text();
  }
}

TEST_F(DriverCreationTest, TheHistoryListenerForwardsToTheWritersListener) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  ZOVA_WriterHistory_Listener *l = &driver->_historyListener;
  char text[] = "cookie";
  const REDABuffer cookie = {6, text};
  // The writer's listener answers 1 for success, while the plug-in expects 0, so the driver turns
  // the answer round.
  EXPECT_EQ(0, PRESWriterHistoryDriver_onRemoveSample(l, &cookie));
  ASSERT_EQ(1u, listener.removedCookies.size());
  EXPECT_EQ("cookie", listener.removedCookies[0]);
  const MIGRtpsKeyHash keyHash = {{1}, 16};
  EXPECT_EQ(0, PRESWriterHistoryDriver_onReplaceInstance(l, &keyHash));
  EXPECT_EQ(1, listener.replaced);
  const REDASequenceNumber vsn = {0, 3};
  const REDABuffer empty = {0, nullptr};
  // Without response data the acknowledgement is passed on only when the writer asks for all.
  EXPECT_EQ(0, PRESWriterHistoryDriver_onApplicationAcknowledgement(l, &writerGuid, &vsn, nullptr, &empty, 0, nullptr, 0,
                                                                    nullptr, worker_));
  EXPECT_EQ(1, listener.appAcks);
  // Changed in the driver's own copy of the property, which the callback reads at each call. The
  // count below staying at 1 shows that the second acknowledgement was not passed on.
  driver->_property.reportApplicationAcknowledgements = 0;
  EXPECT_EQ(0, PRESWriterHistoryDriver_onApplicationAcknowledgement(l, &writerGuid, &vsn, nullptr, &empty, 0, nullptr, 0,
                                                                    nullptr, worker_));
  EXPECT_EQ(1, listener.appAcks);
  // From here the writer's listener refuses, which the driver reports to the plug-in as result 2
  // together with a log.
  listener.answer = 0;
  EXPECT_EQ(2, PRESWriterHistoryDriver_onRemoveSample(l, &cookie));
  EXPECT_TRUE(log_.contains("!onSampleRemoved"));
  EXPECT_EQ(1, PRESWriterHistoryDriver_onReplaceInstance(l, nullptr));
  // A replaced listener takes the calls from then on, with the storage given at creation.
  PRESWriterHistoryDriverListener other{};
  // The only callback set in this listener, and the only one called after the change. It adds 10
  // and not 1, to tell its calls from those of the first listener.
  other.onInstanceReplaced = [](PRESWriterHistoryDriverListener *, const MIGRtpsKeyHash *,
                                PRESWriterHistoryDriverListenerStorage *s) {
    RecordingDriverListener::of(s)->replaced += 10;
    return 1;
  };
  PRESWriterHistoryDriver_setListener(driver, &other);
  EXPECT_EQ(0, PRESWriterHistoryDriver_onReplaceInstance(l, &keyHash));
  // 1 from the first listener and 10 from the second. The call with a null key hash in between
  // added nothing.
  EXPECT_EQ(11, listener.replaced);
}

}  // namespace
}  // namespace korvane::test
