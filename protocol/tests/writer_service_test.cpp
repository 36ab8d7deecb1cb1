// The reliable writer service's creation, tables, keys and teardown.
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Checks the life of the reliable writer service from creation to teardown, the order of two of
// its record keys and the default writer properties. The fixture tests make the service in a
// database and look up the five names below to see whether its tables are there. Teardown is
// checked after destroying the service and then running cleanup, in that order. The key and
// property tests need neither database nor service and work on values built on the spot.
const char *const TABLES[] = {COMMEND_SRW_WRITER_TABLE_NAME, COMMEND_SRW_REMOTE_READER_TABLE_NAME,
                              COMMEND_SRW_GROUP_TABLE_NAME, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME,
                              COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME};

using WriterServiceTest = WriterServiceFixture;

// The smallest fan-out is 2 * 8 = 16, so 15 and 16 stand on either side of the limit. The large
// array has four entries for each unit of fan-out: 4 * 16 = 64.
TEST_F(WriterServiceTest, FanoutBelowSixteenIsRefusedAndSixteenAccepted) {
  WriterLogCapture log;
  EXPECT_FALSE(makeService(15));
  EXPECT_TRUE(log.contains("property->destinationFanoutMax < ((2*(8)))")) << log.text();
  for (const char *t : TABLES) EXPECT_FALSE(tableExists(t)) << t;
  ASSERT_TRUE(makeService(16));
  EXPECT_EQ(16, service->_destinationFanoutMax);
  EXPECT_EQ(64, service->_largeDestinationArraySize);
}

TEST_F(WriterServiceTest, MissingArgumentsAreRefused) {
  WriterLogCapture log;
  COMMENDSrWriterServiceProperty p = writerServiceProperty();
  EXPECT_EQ(nullptr, COMMENDSrWriterService_new(nullptr, &facade, &p, tableEA, worker));
  EXPECT_EQ(nullptr, COMMENDSrWriterService_new(database, nullptr, &p, tableEA, worker));
  EXPECT_EQ(nullptr, COMMENDSrWriterService_new(database, &facade, nullptr, tableEA, worker));
  EXPECT_EQ(nullptr, COMMENDSrWriterService_new(database, &facade, &p, nullptr, worker));
  // Four calls, each with a different argument null, must give four precondition messages in
  // total.
  EXPECT_EQ(4, log.count("!precondition"));
  COMMENDSrWriterService_delete(nullptr, worker);  // nothing
}

TEST_F(WriterServiceTest, MakesTheFiveTablesAndShutdownRemovesThemAll) {
  ASSERT_TRUE(makeService());
  for (const char *t : TABLES) EXPECT_TRUE(tableExists(t)) << t;
  EXPECT_EQ(&COMMENDSrWriterService_shutdown, service->methods.shutdown);
  EXPECT_EQ(&COMMENDSrWriterService_delete, service->methods.deleteService);
  EXPECT_EQ(service, service->_sendWindowEventListener.service);
  EXPECT_EQ(service, service->_onSubmessageListener.listenerData);
  // The tables go once the service's cursors have gone with it.
  destroyService();
  cleanup();
  for (const char *t : TABLES) EXPECT_FALSE(tableExists(t)) << t;
}

// A table that cannot be made ends the creation; the tables made before it are removed again and
// the service is freed (the leak check of the instrumented build sees the record).
TEST_F(WriterServiceTest, FailureAtTheThirdTableLeavesNoTableBehind) {
  COMMENDSrWriterServiceProperty p = writerServiceProperty();
  p.groupAllocation.initialCount = 0;  // the group table's record pool cannot be made
  {
    WriterLogCapture log;
    EXPECT_EQ(nullptr, COMMENDSrWriterService_new(database, &facade, &p, tableEA, worker));
    EXPECT_TRUE(log.contains("!create table srw group")) << log.text();
    // The locator table comes after the group table, so the absence of its message shows that
    // creation stopped at the failure instead of trying the rest.
    EXPECT_FALSE(log.contains("srw writer locator table")) << log.text();
  }
  cleanup();
  for (const char *t : TABLES) EXPECT_FALSE(tableExists(t)) << t;
}

TEST_F(WriterServiceTest, DestinationArraysAreMadeOnFirstUseWithInvalidEntries) {
  ASSERT_TRUE(makeService(20));
  struct Case {
    REDAObjectPerWorker *perWorker;
    int32_t entries;
  } cases[] = {{service->_destinationArrayPW, 20},
               {service->_largeDestinationArrayPW, 80},
               {service->_destinationArray2PW, 20}};
  // With a fan-out of 20 the large array must have 4 * 20 = 80 entries. The loop reads as many
  // entries as the row states, so a number above the allocated size would read past the array.
  for (const Case &c : cases) {
    // The lookup comes before the assertion because asserting the object makes it; after that both
    // calls give the same pointer.
    EXPECT_EQ(nullptr, REDAWorker_getObject(worker, c.perWorker));
    auto *array = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, c.perWorker));
    ASSERT_NE(nullptr, array);
    for (int32_t i = 0; i < c.entries; ++i) {
      EXPECT_EQ(nullptr, array[i]._manager);
      EXPECT_EQ(REDA_WEAK_REFERENCE_INDEX_INVALID, array[i]._referentIndex);
    }
    EXPECT_EQ(array, REDAWorker_getObject(worker, c.perWorker));
  }
  int32_t zero = 0;
  WriterLogCapture log;
  // The entry count is passed through the pointer. A count of zero gives no array and is logged as
  // a failed allocation, not as a bad argument.
  EXPECT_EQ(nullptr, COMMENDSrWriterService_createDestinationArray(&zero, worker));
  EXPECT_TRUE(log.contains("no space on heap")) << log.text();
}

// The writer record's finalizer gives its destination group back when the database reclaims the
// removed record, and when the table goes with records in it.
TEST_F(WriterServiceTest, WriterRecordReclaimDestroysItsDestinationGroup) {
  ASSERT_TRUE(makeService());
  auto *sender = reinterpret_cast<QEXNetioSender *>(senderStandIn);
  QEXNetioSenderDestinationGroup *first = QEXNetioSender_createDestinationGroup(sender);
  QEXNetioSenderDestinationGroup *second = QEXNetioSender_createDestinationGroup(sender);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  REDAWeakReference w1 = addWriter(0x102, first);
  addWriter(0x202, second);
  // The two groups go by different paths: removing the first writer's record and running cleanup
  // reclaims that one, while the second writer's record is still in the table when the service is
  // destroyed and goes with it. The order of these four calls keeps the paths apart.
  removeRecord(service->_writerCursorPW[0], w1);
  cleanup();
  destroyService();
  cleanup();
}

TEST(WriterKeyTest, GroupKeysOrderByWriterThenFlagThenKindThenDestination) {
  auto key = [](uint32_t oid, int32_t kind, uint32_t destination, int32_t flag) {
    COMMENDSrWriterGroupKey k{};
    k.writerOid = oid;
    k.kindWord = kind;
    // Invalidating the reference first gives its other fields the same value in both keys, so the
    // index set next decides the comparison of destinations.
    REDAWeakReference_setInvalid(&k.destinationWR);
    k.destinationWR._referentIndex = destination;
    k.flagWord = flag;
    return k;
  };
  struct Case {
    COMMENDSrWriterGroupKey a, b;
    int32_t expected;
  } cases[] = {
      {key(1, -1, 5, 0), key(2, -1, 1, 0), -1},
      {key(0x80000000u, -1, 1, 0), key(1, -1, 1, 0), 1},  // unsigned writer ids
      {key(1, 5, 1, 1), key(1, -1, 9, 0), 1},             // flag 1 after the other
      {key(1, -1, 1, 0), key(1, 5, 1, 1), -1},
      {key(1, -1, 9, 0), key(1, 0, 1, 0), -1},            // signed kind
      {key(1, -1, 1, 0), key(1, -1, 2, 0), -1},
      {key(1, -1, 2, 0), key(1, -1, 2, 0), 0},
  };
  for (const Case &c : cases) {
    int32_t r = COMMENDSrWriterGroupKey_compare(&c.a, &c.b);
    // Only the sign counts: a result of -3 is reduced to -1 before it is compared with the
    // expected value.
    EXPECT_EQ(c.expected, r < 0 ? -1 : (r > 0 ? 1 : 0));
  }
}

TEST(WriterKeyTest, LocatorKeysPutAWritersUnicastRecordsBeforeItsMulticastRecords) {
  auto key = [](uint32_t oid, uint32_t destination, int32_t multicast) {
    COMMENDSrWriterLocatorKey k{};
    k.writerOid = oid;
    REDAWeakReference_setInvalid(&k.destinationWR);
    k.destinationWR._referentIndex = destination;
    k.isMulticast = multicast;
    return k;
  };
  // The values are chosen to conflict: the unicast key has the higher destination, 100 against 1,
  // and the other writer has the lowest, 0. Comparing destinations before the multicast flag or
  // the writer would turn these results round.
  COMMENDSrWriterLocatorKey unicastHigh = key(7, 100, 0), multicastLow = key(7, 1, 1), otherWriter = key(8, 0, 0);
  EXPECT_LT(COMMENDSrWriterLocatorKey_compare(&unicastHigh, &multicastLow), 0);
  EXPECT_LT(COMMENDSrWriterLocatorKey_compare(&multicastLow, &otherWriter), 0);
  COMMENDSrWriterLocatorKey a = key(7, 1, 0), b = key(7, 2, 0);
  EXPECT_LT(COMMENDSrWriterLocatorKey_compare(&a, &b), 0);
  EXPECT_EQ(0, COMMENDSrWriterLocatorKey_compare(&a, &a));
}

TEST(WriterPropertyTest, TemplateHoldsTheDocumentedDefaults) {
  COMMENDSrWriterServiceWriterProperty p;
  // The fill is neither zero nor a default checked below, so a field that the defaults function
  // leaves untouched shows up as 0x5A bytes instead of passing by luck.
  std::memset(static_cast<void *>(&p), 0x5A, sizeof p);
  COMMENDSrWriterServiceWriterProperty_getDefault(&p);
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, p.filterBypassTime.sec);
  EXPECT_EQ(-1, p.unicastLocators[15].kind);
  EXPECT_EQ(0, p.unicastLocatorCount);
  EXPECT_EQ(-1, p.maxFragmentSize);
  EXPECT_EQ(512, p.rtpsOverhead);
  EXPECT_EQ(1, p.trackLocatorSnState);
  EXPECT_EQ(30, p.heartbeatRate.sec);
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, p.virtualHeartbeatRate.sec);
  EXPECT_EQ(5000, p.maxBytesPerNackResponse);
  // The fraction counts units of 2^-32 s: 0x00418937 is 4294967, and 4294967 / 4294967296 is about
  // 0.001 s.
  EXPECT_EQ(0x00418937u, p.minSampleKeepDuration.frac);
  EXPECT_EQ(256, p.minSendWindowSize);
  EXPECT_EQ(256, p.maxSendWindowSize);
  EXPECT_EQ(105, p.sendWindowIncreaseFactor);
  EXPECT_EQ(50, p.sendWindowDecreaseFactor);
  EXPECT_EQ(2, p.multicastResendThreshold);
  EXPECT_EQ(2, p.suppressAppAck);
  EXPECT_EQ(0u, p.initialHeartbeatEpoch);
  EXPECT_EQ(nullptr, p.tokenBucket);
}

}  // namespace
}  // namespace korvane::test
