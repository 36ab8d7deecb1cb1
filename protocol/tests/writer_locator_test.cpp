// Writer locators: the candidate locators of a reader, the sharing of a destination by the
// readers behind it, their removal, and the update of a known reader's locators.
#include <memory>
#include <string>
#include <vector>

#include "history/writer_history.h"
#include "protocol/be_writer_service.h"
#include "protocol/sr_reader_service.h"
#include "protocol/tests/writer_fixture.h"
#include "transports/tests/udp_fixture.h"

namespace korvane::test {
namespace {

// Runs the service functions that create, share, update and remove writer locators, then inspects
// the records, counters and listener calls they leave. One fixture works with a real sender and
// passes in record areas that the test holds; the other installs a UDPv4 and a shared-memory
// transport and looks at which candidate locators remain. The listener functions count in static
// members, as they are plain function pointers without a test object, so the counts must be reset
// before each test that reads them. Candidates go in as linked lists whose nodes the test keeps
// alive during the call.
struct StatusCalls {
  static inline int made = 0, gone = 0, unreachable = 0;
  static int onNew(COMMENDWriterStatusListener *, const COMMENDWriterInfo *, uint32_t, const QEXNetioLocator *,
                   REDAWorker *) {
    return ++made;
  }
  static int onGone(COMMENDWriterStatusListener *, const COMMENDWriterInfo *, uint32_t, const QEXNetioLocator *,
                    REDAWorker *) {
    return ++gone;
  }
  static int onUnreachable(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const MIGRtpsGuid *,
                           const QEXNetioLocator *, REDAWorker *) {
    ++unreachable;
    return 1;
  }
};

// Whatever is not set here stays zero, encapsulationCount included, so such a locator names no
// encapsulation of its own until a test fills one in.
QEXNetioLocator udp(const char *address, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  l.address = addressOf(address);
  l.port = port;
  return l;
}

class WriterLocatorTest : public WriterNetworkFixture {
 protected:
  // realSender is set first so that the base SetUp already sees it.
  void SetUp() override {
    realSender = true;
    WriterNetworkFixture::SetUp();
    ASSERT_TRUE(makeService());
    transport = {plugin.plugin(), 1, {1}};
    ro._transportEncapsulationCount = 1;
    // ro only points at the fixture's transport and encapsulation members, so these must outlive
    // every call that is given ro.
    ro._transportEncapsulations = &transport;
    encapsulation = {1, 0, 0, 0};
    ro._encapsulationCount = 1;
    ro._encapsulations = &encapsulation;
    ro._ea = tableEA;
    REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    // A buffer has room for one plugin pointer, which matches the single transport described
    // above.
    ro._pluginArrayPool = REDAFastBufferPool_new(sizeof(void *), alignof(void *), &p);
    ro._destinationGroup = QEXNetioSender_createDestinationGroup(sender);
    status.onNewWriterLocatorPair = &StatusCalls::onNew;
    status.onDeletedWriterLocatorPair = &StatusCalls::onGone;
    rw.parent._statusListener = &status;
    sl.onDestinationUnreachable = &StatusCalls::onUnreachable;
    rw.parent._sListener = &sl;
    // A new locator takes this number over as its highest written one, which the sharing test
    // checks as 41.
    rw.parent._lastAvailableSn = {0, 41};
    StatusCalls::made = StatusCalls::gone = StatusCalls::unreachable = 0;
    locators = cursorOf(service->_locatorCursorPW[0], true);
    readers = cursorOf(service->_remoteReaderCursorPW[2], true);
    readerLocators = cursorOf(service->_readerLocatorCursorPW, true);
    groups = cursorOf(service->_groupCursorPW, true);
  }
  void TearDown() override {
    // The cursors are finished in the reverse of the order in which SetUp took them. TearDown also
    // runs after a fatal failure in SetUp, so a resource that was not reached is still null and
    // has to be skipped.
    for (REDACursor *c : {groups, readerLocators, readers, locators}) {
      if (c != nullptr) REDACursor_finish(c);
    }
    for (auto &r : opened) delete r;
    // Destroying the group needs the sender, so it comes before the base TearDown.
    if (ro._destinationGroup != nullptr) QEXNetioSender_destroyDestinationGroup(sender, ro._destinationGroup);
    if (ro._pluginArrayPool != nullptr) REDAFastBufferPool_delete(ro._pluginArrayPool);
    WriterNetworkFixture::TearDown();
  }

  // A remote reader whose record areas the test holds (copies it writes back on demand).
  struct Reader {
    REDAWeakReference wr{};
    MIGRtpsGuid guid{};
    COMMENDSrWriterRemoteReaderRO ro{};
    COMMENDSrWriterRemoteReaderRW rw{};
  };
  // The readers live on the heap so that their pointers stay valid while the vector grows. The
  // vector owns them and TearDown deletes them. A nonzero preferred puts a reader ahead of the
  // others at a shared locator.
  Reader *reader(uint32_t host, int32_t preferred = 0) {
    auto *r = new Reader;
    opened.push_back(r);
    r->guid = {{host, 0, 0}, 0x107};
    r->wr = addRemoteReader(oid, r->guid);
    r->ro.preferred = preferred;
    r->rw.filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
    return r;
  }
  // Positions the remote-reader cursor on the reader, as the callers do.
  void on(Reader *r) { ASSERT_EQ(1, REDACursor_gotoWeakReference(readers, nullptr, &r->wr)); }

  // Joining a unicast destination takes two calls in this order: the first finds or creates the
  // writer's locator for it, the second enters the reader there, using the reference the first one
  // returned.
  REDAWeakReference assertUnicast(Reader *r, const REDAWeakReference &destination) {
    REDAWeakReference l{};
    EXPECT_EQ(1, COMMENDSrWriterService_assertUnicastLocator(service, &l, &oid, &ro, &rw, &r->ro, &r->rw, &destination,
                                                             locators, worker));
    EXPECT_EQ(1, COMMENDSrWriterService_addRemoteReaderToLocator(service, &r->wr, &r->ro, &r->rw, &l, locators));
    return l;
  }
  // Multicast needs one call only: the reader is counted by the assert itself and is not entered
  // with addRemoteReaderToLocator.
  REDAWeakReference assertMulticast(Reader *r, const REDAWeakReference &destination) {
    REDAWeakReference l{};
    EXPECT_EQ(1, COMMENDSrWriterService_assertMulticastLocator(service, &l, &oid, &ro, &rw, &r->ro, &r->rw,
                                                               &destination, locators, worker));
    return l;
  }
  // Returns a copy, so a test can go on reading it after the cursor has moved or the record has
  // changed. Only plain values such as counts and list sizes should be read from it, since the
  // list links still belong to the record. Call it again after a change to see new values.
  COMMENDSrWriterLocatorRWArea areaOf(const REDAWeakReference &l) {
    COMMENDSrWriterLocatorRWArea a{};
    EXPECT_EQ(1, REDACursor_gotoWeakReference(locators, nullptr, &l));
    auto *rwl = static_cast<COMMENDSrWriterLocatorRWArea *>(REDACursor_modifyReadWriteArea(locators, nullptr));
    a = *rwl;
    REDACursor_finishReadWriteArea(locators);
    return a;
  }
  int locatorCount() { return REDACursor_getTableRecordCount(locators); }

  uint32_t oid = 0x102;
  COMMENDTransportEncapsulationInfo transport{};
  QEXEncapsulationInfo encapsulation{};
  COMMENDSrWriterRO ro{};
  COMMENDSrWriterRW rw{};
  COMMENDWriterStatusListener status{};
  COMMENDWriterSampleListener sl{};
  REDACursor *locators = nullptr, *readers = nullptr, *readerLocators = nullptr, *groups = nullptr;
  std::vector<Reader *> opened;
};

// Both readers name the same destination, so the second assert must find the first one's record.
// Its refcount goes from 1 to 2, the first removal takes it back to 1, and the second takes it to
// 0, which deletes the record.
TEST_F(WriterLocatorTest, ReadersOfOneUnicastDestinationShareItsLocator) {
  REDAWeakReference d = destination("127.0.0.1", 7410);
  Reader *a = reader(1), *b = reader(2);
  REDAWeakReference la = assertUnicast(a, d);
  REDACursor_gotoWeakReference(locators, nullptr, &la);
  auto *stats = static_cast<COMMENDSrWriterLocatorRWArea *>(REDACursor_modifyReadWriteArea(locators, nullptr));
  // The 5 is added between the two joins, so a second join that started the record afresh would
  // show as a lower count below.
  COMMENDStatistics_add(&stats->stats.pushed_sample_count, 5);
  REDACursor_finishReadWriteArea(locators);
  REDAWeakReference lb = assertUnicast(b, d);
  EXPECT_EQ(0, REDAWeakReference_compare(&la, &lb));
  COMMENDSrWriterLocatorRWArea area = areaOf(la);
  EXPECT_EQ(2, area.rw.refcount);
  EXPECT_EQ(2, area.rw.remoteReaderCount);
  EXPECT_EQ(2, area.rw.usagecount);
  EXPECT_EQ(2, area.rw.remoteReaderList._size);
  EXPECT_EQ(41u, area.rw.highestWrittenSn.low);
  EXPECT_EQ(COMMEND_SRW_ENCAPSULATION_NONE, area.rw.designatedEncapsulation);
  EXPECT_EQ(1400, area.rw.destinationMessageSizeMax);
  // A reader joining a shared destination leaves the destination's counters as they are.
  EXPECT_EQ(5u, area.stats.pushed_sample_count);
  EXPECT_EQ(1, rw._activeUnicastLocatorCount);
  // The listener hears of a new locator, not of a new reader at an existing one, so two joins give
  // one call.
  EXPECT_EQ(1, StatusCalls::made);

  // The removal is given the readers cursor, so that cursor is first placed on the reader that
  // leaves.
  on(a);
  ASSERT_EQ(1, COMMENDSrWriterService_removeRemoteReaderLocator(service, &d, &oid, &ro, &rw, &a->ro, &a->rw, readers,
                                                                locators, worker));
  area = areaOf(la);
  EXPECT_EQ(1, area.rw.refcount);
  EXPECT_EQ(1, area.rw.remoteReaderCount);
  // With one reader left, b has to be in slot 0: the named readers stay packed at the front when
  // an earlier one leaves.
  EXPECT_EQ(0, REDAWeakReference_compare(&area.rw.remoteReaderWR[0], &b->wr));
  EXPECT_EQ(1, area.rw.remoteReaderList._size);  // the leaving reader's node went with it
  EXPECT_EQ(0, StatusCalls::gone);
  on(b);
  ASSERT_EQ(1, COMMENDSrWriterService_removeRemoteReaderLocator(service, &d, &oid, &ro, &rw, &b->ro, &b->rw, readers,
                                                                locators, worker));
  EXPECT_EQ(0, locatorCount());
  EXPECT_EQ(1, StatusCalls::gone);
  EXPECT_EQ(0, rw._activeUnicastLocatorCount);
}

// The writer's floor of its locators' message size limits, which lets a synchronous write skip
// visiting every locator for a sample within it: a new locator lowers it to its limit, one with
// a larger limit leaves it where it is.
TEST_F(WriterLocatorTest, EachNewLocatorLowersTheWritersMessageSizeFloorAndALargerLimitLeavesIt) {
  rw._locatorMessageSizeMaxFloor = 0x7FFFFFFF;  // as a writer starts
  Reader *a = reader(1), *b = reader(2);
  REDAWeakReference d1 = destination("127.0.0.1", 7410), d2 = destination("127.0.0.1", 7411);
  REDAWeakReference l1 = assertUnicast(a, d1);
  ASSERT_EQ(1400, areaOf(l1).rw.destinationMessageSizeMax);
  EXPECT_EQ(1400, rw._locatorMessageSizeMaxFloor);
  rw._locatorMessageSizeMaxFloor = 1000;  // left by a locator with a smaller limit
  // Another port is another destination, so this creates a second locator and does not share the
  // first. Its limit is 1400 again, and the smaller of 1000 and 1400 is 1000.
  assertUnicast(b, d2);
  EXPECT_EQ(1000, rw._locatorMessageSizeMaxFloor) << "a larger limit raised the floor";
}

// The sign of refcount tells the two sorts of locator apart: three multicast readers give -3, five
// unicast readers give 5. usagecount counts upwards in both, so code that tests refcount must
// compare it with zero and not assume it is positive.
TEST_F(WriterLocatorTest, MulticastLocatorsCountDownAndAFifthReaderIsListedButNotNamed) {
  REDAWeakReference d = destination("239.255.0.1", 7400);
  Reader *r[3] = {reader(1), reader(2, 1), reader(3)};
  REDAWeakReference l{};
  // All three asserts lead to one record, so the last reference serves for the checks.
  for (Reader *x : r) l = assertMulticast(x, d);
  COMMENDSrWriterLocatorRWArea area = areaOf(l);
  EXPECT_EQ(-3, area.rw.refcount);
  EXPECT_EQ(3, area.rw.usagecount);
  // Only the second of the three readers was made with preferred set.
  EXPECT_EQ(1, area.rw.frontReaderCount);
  EXPECT_EQ(1, rw._activeMulticastLocatorCount);
  for (int i = 0; i < 3; ++i) {
    r[i]->rw.groupCount = 1;
    on(r[i]);
    ASSERT_EQ(1, COMMENDSrWriterService_removeRemoteReaderMulticastLocator(service, &d, &oid, &ro, &rw, &r[i]->ro,
                                                                           &r[i]->rw, locators, worker));
    // The count goes from -3 to -2 and then -1 with the record still in the table. The third
    // removal brings it to 0 and the record goes.
    EXPECT_EQ(i < 2 ? 1 : 0, locatorCount()) << i;
  }
  EXPECT_EQ(0, rw._activeMulticastLocatorCount);
  EXPECT_EQ(1, StatusCalls::gone);

  // Unicast: a preferred reader goes in front, a fifth reader is counted and listed only.
  REDAWeakReference u = destination("127.0.0.1", 7411);
  // Readers 11 and 12 fill slots 0 and 1, then the preferred 13 takes slot 0 and moves them up.
  // Reader 14 follows in slot 3, which gives 13, 11, 12, 14. Reader 15 finds the four slots taken.
  Reader *q[5] = {reader(11), reader(12), reader(13, 1), reader(14), reader(15)};
  REDAWeakReference lu{};
  for (Reader *x : q) lu = assertUnicast(x, u);
  area = areaOf(lu);
  EXPECT_EQ(5, area.rw.refcount);
  EXPECT_EQ(4, area.rw.remoteReaderCount);
  EXPECT_EQ(5, area.rw.remoteReaderList._size);
  EXPECT_EQ(0, REDAWeakReference_compare(&area.rw.remoteReaderWR[0], &q[2]->wr));
  EXPECT_EQ(0, REDAWeakReference_compare(&area.rw.remoteReaderWR[1], &q[0]->wr));
  EXPECT_EQ(0, REDAWeakReference_compare(&area.rw.remoteReaderWR[3], &q[3]->wr));
}

// The vectors get their full size before any node is linked. The lists point into them, so growing
// a vector afterwards would leave the links pointing at freed memory.
TEST_F(WriterLocatorTest, CandidatesComeFromTheChannelFirstAndStayWithinTheirArrays) {
  std::vector<COMMENDRemoteReaderLocatorNode> channel(2), multicast(1), unicast(20);
  REDAInlineList channelList, multicastList, unicastList;
  REDAInlineList_init(&channelList);
  REDAInlineList_init(&multicastList);
  REDAInlineList_init(&unicastList);
  channel[0].locator = udp("239.255.0.2", 7400);
  channel[1].locator = udp("127.0.0.1", 7500);
  multicast[0].locator = udp("239.255.0.3", 7400);
  for (size_t i = 0; i < unicast.size(); ++i) unicast[i].locator = udp("127.0.0.1", 8000 + static_cast<uint32_t>(i));
  // Only this locator names encapsulations of its own. The second call must keep its first id, 7,
  // while the channel locators, which name none, are given the default id.
  unicast[0].locator.encapsulationCount = 2;
  unicast[0].locator.encapsulation[0] = 7;
  for (auto *v : {&channel, &multicast, &unicast}) {
    REDAInlineList *list = v == &channel ? &channelList : v == &multicast ? &multicastList : &unicastList;
    for (auto &n : *v) {
      REDAInlineListNode_init(&n.node);
      REDAInlineList_addNodeToBackEA(list, &n.node);
    }
  }
  COMMENDRemoteReaderProperty p{};
  p.unicastLocators = &unicastList;
  p.multicastLocators = &multicastList;
  p.channelLocators = &channelList;
  QEXNetioLocator mc[COMMEND_SRW_MULTICAST_LOCATOR_MAX], uc[COMMEND_SRW_UNICAST_LOCATOR_MAX];
  COMMENDTransportPluginList mp[COMMEND_SRW_MULTICAST_LOCATOR_MAX]{}, up[COMMEND_SRW_UNICAST_LOCATOR_MAX]{};
  // Starting at -1 keeps a count that was not written from passing for an empty result.
  int32_t mcCount = -1, ucCount = -1;
  ASSERT_EQ(1, COMMENDSrWriterService_getCandidateRemoteReaderLocatorsFromProperty(
                   service, mc, &mcCount, uc, &ucCount, mp, up, &ro, &rw, &p, worker));
  // The channel holds one multicast and one unicast address, and these are all that comes back.
  // The reader's own lists, with one and twenty entries, add nothing while a channel is given.
  EXPECT_EQ(1, mcCount);
  EXPECT_EQ(1, ucCount);
  EXPECT_EQ(7500u, uc[0].port);
  EXPECT_EQ(1u, uc[0].encapsulationCount);  // a locator without encapsulation carries id 1
  EXPECT_EQ(1, uc[0].encapsulation[0]);
  EXPECT_EQ(1, up[0].ownsPlugins);

  // Without a channel: the reader's own lists, cut to 16 unicast candidates with a warning.
  p.channelLocators = nullptr;
  WriterLogCapture log;
  ASSERT_EQ(1, COMMENDSrWriterService_getCandidateRemoteReaderLocatorsFromProperty(
                   service, mc, &mcCount, uc, &ucCount, mp, up, &ro, &rw, &p, worker));
  EXPECT_EQ(1, mcCount);
  EXPECT_EQ(7400u, mc[0].port);
  EXPECT_EQ(16, ucCount);
  EXPECT_EQ(7, uc[0].encapsulation[0]);
  // Ports 8000 to 8019 were offered. The first sixteen are kept in order, so index 15 holds 8015,
  // and 8016 to 8019 are cut.
  EXPECT_EQ(8015u, uc[15].port);
  EXPECT_TRUE(log.contains("unicast candidates beyond 16 ignored")) << log.text();
  for (auto *lists : {mp, up}) {
    for (int i = 0; i < (lists == mp ? 4 : 16); ++i) {
      if (lists[i].plugins != nullptr) REDAFastBufferPool_returnBuffer(ro._pluginArrayPool, lists[i].plugins);
    }
  }
}

TEST_F(WriterLocatorTest, AnUpdateKeepsReorderedLocatorsAndReportsUnreachableOnesOnce) {
  Reader *r = reader(1);
  on(r);
  // The area stays open across all three updates, so the test reads rwr directly between them
  // without positioning the cursor again.
  auto *rwr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  ASSERT_NE(nullptr, rwr);
  // Each candidate gets a plugin array from the pool, marked as owned by its entry. The
  // parameter's trailing underscore keeps it apart from the fixture's locators cursor, which the
  // same call needs.
  auto update = [&](std::vector<QEXNetioLocator> locators_) {
    std::vector<COMMENDTransportPluginList> plugins(COMMEND_SRW_UNICAST_LOCATOR_MAX);
    for (size_t i = 0; i < locators_.size(); ++i) {
      plugins[i].plugins = static_cast<void **>(REDAFastBufferPool_getBuffer(ro._pluginArrayPool));
      plugins[i].ownsPlugins = 1;
    }
    QEXNetioLocator updated[COMMEND_SRW_UNICAST_LOCATOR_MAX];
    int32_t count = -1;
    EXPECT_EQ(1, COMMENDSrWriterService_updateRemoteReaderUnicastLocators(
                     service, updated, &count, locators_.data(), static_cast<int32_t>(locators_.size()), &oid, &ro,
                     &rw, &r->guid, &r->ro, rwr, plugins.data(), readers, locators, readerLocators, tableEA, 0,
                     worker));
    // Only an array still marked as owned after the call goes back to the pool here, so one whose
    // ownership was given up is not returned a second time.
    for (auto &pl : plugins) {
      if (pl.ownsPlugins && pl.plugins != nullptr) REDAFastBufferPool_returnBuffer(ro._pluginArrayPool, pl.plugins);
    }
    return count;
  };
  ASSERT_EQ(2, update({udp("127.0.0.1", 7410), udp("127.0.0.1", 7411)}));
  // The references of both slots are saved because the next update writes over them, and the test
  // must compare the slots with their earlier contents.
  REDAWeakReference d0 = rwr->unicastDestinationWRs[0], l0 = rwr->unicastLocatorWRs[0];
  REDAWeakReference d1 = rwr->unicastDestinationWRs[1], l1 = rwr->unicastLocatorWRs[1];
  EXPECT_EQ(2, locatorCount());
  // This table holds one record for each writer locator of the reader, so with a single reader it
  // matches the locator count: 2 here and 1 after the last update.
  EXPECT_EQ(2, REDACursor_getTableRecordCount(readerLocators));
  EXPECT_EQ(1, rwr->unicastDesignatedEncapsulation[0]);

  // The same locators in the other order keep their destinations and writer locators.
  ASSERT_EQ(2, update({udp("127.0.0.1", 7411), udp("127.0.0.1", 7410)}));
  // Slot 0 now stands for port 7411 and must hold exactly what slot 1 held before. A locator that
  // was removed and created again would have a different reference, even though the table count
  // stayed at 2.
  EXPECT_EQ(0, REDAWeakReference_compare(&rwr->unicastDestinationWRs[0], &d1));
  EXPECT_EQ(0, REDAWeakReference_compare(&rwr->unicastLocatorWRs[0], &l1));
  EXPECT_EQ(0, REDAWeakReference_compare(&rwr->unicastDestinationWRs[1], &d0));
  EXPECT_EQ(0, REDAWeakReference_compare(&rwr->unicastLocatorWRs[1], &l0));
  EXPECT_EQ(2, locatorCount());

  // Two locators of a transport that is not installed: each reported (this facade has no rates of
  // its own) and handed to the listener; the one dropped from the list goes with its records.
  QEXNetioLocator foreign1 = udp("127.0.0.1", 9000), foreign2 = udp("127.0.0.1", 9001);
  foreign1.kind = foreign2.kind = 77;
  WriterLogCapture log;
  // The update succeeds although two of its three locators cannot be reached. Port 7410 keeps its
  // record, 7411 is no longer offered and loses its own, and the two foreign ones get none, which
  // leaves one.
  ASSERT_EQ(1, update({udp("127.0.0.1", 7410), foreign1, foreign2}));
  EXPECT_EQ(2, log.count("which no transport of this participant reaches")) << log.text();
  EXPECT_EQ(2, StatusCalls::unreachable);
  EXPECT_EQ(1, locatorCount());
  EXPECT_EQ(1, REDACursor_getTableRecordCount(readerLocators));
  // Ends the change begun for rwr, which must happen before TearDown finishes the cursor. rwr is
  // not to be used after this.
  REDACursor_finishReadWriteArea(readers);
}

// A peer that also offers shared memory: with a real UDPv4 transport on 127.0.0.1 and a
// shared-memory transport installed, the reader's UDPv4 address on this host is redundant and
// left out, an address of another host stays; a reader whose shared memory cannot be used keeps
// both.
class WriterLocatorShmemTest : public WriterServiceFixture {
 protected:
  void SetUp() override {
    WriterServiceFixture::SetUp();
    registry = QEXNetioConfigurator_new(nullptr, database, tableEA, &registryStop, worker);
    ASSERT_NE(nullptr, registry);
    ASSERT_NE(nullptr, udpv4.p);
    const ZOVA_Transport_Address any{};
    REDAWeakReference handle{};
    ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry, &handle, udpv4.p, "builtin.udpv4", &any, worker));
    // The class id is asked of the registry, as shmemLocator does too, so the fake plugin and the
    // offered locator agree on the kind.
    shmem = std::make_unique<FakePlugin>(QEXNetioConfigurator_getShmemTransportClassId(registry), 0, 65536, "shmem");
    ASSERT_EQ(1,
              QEXNetioConfigurator_installTransportPlugin(registry, &handle, shmem->plugin(), "builtin.shmem", &any, worker));
    // The candidate search reaches the installed transports through the facade, so the registry is
    // set there before the service is made.
    facade.configurator = registry;
    ASSERT_TRUE(makeService());
    REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    ro._pluginArrayPool = REDAFastBufferPool_new(sizeof(void *), alignof(void *), &p);
    ASSERT_NE(nullptr, ro._pluginArrayPool);
    ro._ignoreRedundantUdpv4LoopbackDestinations = 1;
  }
  // The order matters. The service goes first because it works through the facade with the
  // registry, and the registry is shut down and cleaned up before it is deleted. The base TearDown
  // comes last, since the database and the worker used until then come from the base fixture.
  void TearDown() override {
    destroyService();
    if (ro._pluginArrayPool != nullptr) REDAFastBufferPool_delete(ro._pluginArrayPool);
    if (registry != nullptr) {
      EXPECT_EQ(1, QEXNetioConfigurator_shutdown(registry, worker));
      cleanup();
      QEXNetioConfigurator_delete(registry, worker);
    }
    WriterServiceFixture::TearDown();
  }

  // The unicast candidates of a reader offering the locators (no channel, no multicast).
  std::vector<QEXNetioLocator> candidates(const std::vector<QEXNetioLocator> &offered, bool incompatibleShmem) {
    std::vector<COMMENDRemoteReaderLocatorNode> nodes(offered.size());
    REDAInlineList list;
    REDAInlineList_init(&list);
    for (size_t i = 0; i < offered.size(); ++i) {
      nodes[i].locator = offered[i];
      REDAInlineListNode_init(&nodes[i].node);
      REDAInlineList_addNodeToBackEA(&list, &nodes[i].node);
    }
    COMMENDRemoteReaderProperty property{};
    property.unicastLocators = &list;
    property.incompatibleShmemTransport = incompatibleShmem ? 1 : 0;
    QEXNetioLocator mc[COMMEND_SRW_MULTICAST_LOCATOR_MAX], uc[COMMEND_SRW_UNICAST_LOCATOR_MAX];
    // Zeroed so that an entry the call does not fill keeps a null plugins pointer, which the loop
    // below uses to tell which arrays to give back.
    COMMENDTransportPluginList mp[COMMEND_SRW_MULTICAST_LOCATOR_MAX]{}, up[COMMEND_SRW_UNICAST_LOCATOR_MAX]{};
    int32_t mcCount = -1, ucCount = -1;
    EXPECT_EQ(1, COMMENDSrWriterService_getCandidateRemoteReaderLocatorsFromProperty(
                     service, mc, &mcCount, uc, &ucCount, mp, up, &ro, &rw, &property, worker));
    // The arrays came from ro._pluginArrayPool and must go back to it before TearDown deletes the
    // pool. The whole length of both lists is searched, not just the reported count.
    for (auto *lists : {mp, up}) {
      for (int i = 0; i < (lists == mp ? COMMEND_SRW_MULTICAST_LOCATOR_MAX : COMMEND_SRW_UNICAST_LOCATOR_MAX); ++i) {
        if (lists[i].plugins != nullptr) REDAFastBufferPool_returnBuffer(ro._pluginArrayPool, lists[i].plugins);
      }
    }
    EXPECT_EQ(0, mcCount);
    // If the call failed and left -1, this gives an empty vector and not a range that ends before
    // it begins.
    return std::vector<QEXNetioLocator>(uc, uc + (ucCount > 0 ? ucCount : 0));
  }
  // The address stays zero and the port, 7410, differs from the 7411 of the UDPv4 locators in the
  // tests, so the texts made by described cannot be confused.
  QEXNetioLocator shmemLocator() const {
    QEXNetioLocator l{};
    l.kind = QEXNetioConfigurator_getShmemTransportClassId(registry);
    l.port = 7410;
    return l;
  }
  // Turns locators into text of the form kind:address:port, so they compare with == and a failed
  // check prints something readable. The IPv4 address is read from bytes 12 to 15 of the address.
  static std::vector<std::string> described(const std::vector<QEXNetioLocator> &locators) {
    std::vector<std::string> out;
    for (const QEXNetioLocator &l : locators) {
      const uint8_t *a = l.address.network_ordered_value;
      out.push_back(std::to_string(l.kind) + ":" + std::to_string(a[12]) + "." + std::to_string(a[13]) + "." +
                    std::to_string(a[14]) + "." + std::to_string(a[15]) + ":" + std::to_string(l.port));
    }
    return out;
  }

  QEXNetioConfigurator *registry = nullptr;
  QEXEventActiveObjectListener registryStop{};
  // The registry receives both plugins by pointer. As members of the fixture they are destroyed
  // only after TearDown has deleted the registry.
  Plugin udpv4{loopbackProperty()};
  std::unique_ptr<FakePlugin> shmem;
  COMMENDSrWriterRO ro{};
  COMMENDSrWriterRW rw{};
};

// The host's own address is left out only when three things hold together: shared memory is
// offered, it is not marked incompatible, and the ignore setting is 1. The first two cases meet
// all three, and each later case breaks exactly one.
TEST_F(WriterLocatorShmemTest, OnlyThisHostsUdpv4AddressGivesWayToSharedMemory) {
  const QEXNetioLocator own = udp("127.0.0.1", 7411), other = udp("10.99.0.5", 7411);
  // Every case rests on the registry telling these two addresses apart. Without this check a wrong
  // result below could come from the host lookup and not from the choice of candidates.
  ASSERT_EQ(1, QEXNetioConfigurator_isLocalLocator(registry, &own, worker));
  ASSERT_EQ(0, QEXNetioConfigurator_isLocalLocator(registry, &other, worker));
  const std::string shm = described({shmemLocator()}).front();
  const std::string ownText = described({own}).front(), otherText = described({other}).front();
  struct Case {
    const char *name;
    bool incompatible;
    int32_t ignoreV4;
    std::vector<QEXNetioLocator> offered;
    std::vector<std::string> expected;
  };
  // What remains keeps the order in which it was offered. In the second case own and other come
  // before shared memory, and the result is other, then shared memory. The choice therefore has to
  // know the whole list before it can drop own.
  const Case cases[] = {
      {"shared memory offered", false, 1, {shmemLocator(), own, other}, {shm, otherText}},
      {"shared memory offered last", false, 1, {own, other, shmemLocator()}, {otherText, shm}},
      {"shared memory incompatible", true, 1, {shmemLocator(), own, other}, {shm, ownText, otherText}},
      {"no shared memory offered", false, 1, {own, other}, {ownText, otherText}},
      {"loopback destinations kept", false, 0, {shmemLocator(), own, other}, {shm, ownText, otherText}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // candidates passes ro on to the service, so the setting has to be changed before the call.
    ro._ignoreRedundantUdpv4LoopbackDestinations = c.ignoreV4;
    EXPECT_EQ(described(candidates(c.offered, c.incompatible)), c.expected);
  }
}

// The best-effort writer and the reliable reader choose a peer's locators by the same rule.
TEST_F(WriterLocatorShmemTest, BestEffortWriterAndReliableReaderLeaveOutOnlyThisHostsUdpv4Address) {
  const QEXNetioLocator own = udp("127.0.0.1", 7411), other = udp("10.99.0.5", 7411);
  const std::string shm = described({shmemLocator()}).front();
  const std::string ownText = described({own}).front(), otherText = described({other}).front();
  const std::vector<QEXNetioLocator> offered = {shmemLocator(), own, other};
  struct Case {
    const char *name;
    bool incompatible;
    int32_t ignoreV4;
    std::vector<std::string> expected;
  };
  // One expected list serves both sides, so a rule that changed on only one of them would fail
  // here.
  const Case cases[] = {
      {"shared memory offered", false, 1, {shm, otherText}},
      {"shared memory incompatible", true, 1, {shm, ownText, otherText}},
      {"loopback destinations kept", false, 0, {shm, ownText, otherText}},
  };

  // Both services are plain zeroed structs with just the facade filled in, which is how the two
  // choosing functions reach the registry. The best-effort writer also borrows the fixture's
  // plugin pool for its arrays.
  COMMENDBeWriterService beWriter{};
  beWriter.facade = &facade;
  COMMENDBeWriterRO beRo{};
  COMMENDBeWriterRW beRw{};
  beRo.transportPluginPool = ro._pluginArrayPool;
  COMMENDSrReaderService srReader{};
  srReader.facade = &facade;
  COMMENDSrReaderServiceReaderRO srRo{};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Best-effort writer: the reader's unicast list.
    std::vector<COMMENDRemoteReaderLocatorNode> nodes(offered.size());
    // The list and its nodes are built anew for every case, so no links are carried over from the
    // case before.
    REDAInlineList list;
    REDAInlineList_init(&list);
    for (size_t i = 0; i < offered.size(); ++i) {
      nodes[i].locator = offered[i];
      REDAInlineListNode_init(&nodes[i].node);
      REDAInlineList_addNodeToBackEA(&list, &nodes[i].node);
    }
    COMMENDBeRemoteReaderProperty property{};
    property.unicastLocators = &list;
    property.incompatibleShmemTransport = c.incompatible ? 1 : 0;
    beRo.ignoreRedundantUdpv4LoopbackDestinations = c.ignoreV4;
    QEXNetioLocator mc[4], uc[16];
    COMMENDBeTransportPluginInfo mp[4]{}, up[16]{};
    int32_t mcCount = -1, ucCount = -1;
    ASSERT_EQ(1, COMMENDBeWriterService_calculateRemoteReaderLocatorsFromProperty(
                     &beWriter, mc, &mcCount, uc, &ucCount, mp, up, &beRo, &beRw, &property, worker));
    // Only the unicast entries are searched, because the property has no multicast list and the
    // multicast count is checked to be 0.
    for (auto &info : up) {
      if (info.owned && info.transports != nullptr) REDAFastBufferPool_returnBuffer(ro._pluginArrayPool, info.transports);
    }
    EXPECT_EQ(0, mcCount);
    EXPECT_EQ(described(std::vector<QEXNetioLocator>(uc, uc + (ucCount > 0 ? ucCount : 0))), c.expected)
        << "best-effort writer";

    // Reliable reader: the remote writer's unicast locators.
    COMMENDSrReaderServiceRemoteWriterProperty writerProperty{};
    // The reliable reader takes its locators by value in a fixed array with a count, not as a
    // linked list, so offered must not be longer than that array.
    for (size_t i = 0; i < offered.size(); ++i) writerProperty.unicastLocators[i] = offered[i];
    writerProperty.unicastLocatorCount = static_cast<int32_t>(offered.size());
    writerProperty.shmemIncompatible = c.incompatible ? 1 : 0;
    srRo.common.ignoreRedundantUdpv4LoopbackDestinations = c.ignoreV4;
    QEXNetioLocator chosen[COMMEND_SRR_REMOTE_LOCATOR_MAX];
    int32_t chosenCount = -1;
    // This function returns locators alone, without plugin arrays, so nothing has to go back to
    // the pool afterwards.
    ASSERT_EQ(1, COMMENDSrReaderService_getCandidateLocators(&srReader, &chosenCount, chosen, &srRo, &writerProperty,
                                                            worker));
    EXPECT_EQ(described(std::vector<QEXNetioLocator>(chosen, chosen + (chosenCount > 0 ? chosenCount : 0))),
              c.expected)
        << "reliable reader";
  }
}

}  // namespace
}  // namespace korvane::test
