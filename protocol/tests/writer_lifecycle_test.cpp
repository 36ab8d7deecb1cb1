// Creating, changing and destroying reliable writers, their groups, and taking a reader out of
// a writer locator's reader entries.
#include <vector>

#include "history/writer_history.h"
#include "netio/configurator.h"
#include "netio/tests/fake_plugin.h"
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Records every post; a post whose listener and storage match a pending event re-times it.
struct RecordingEvents {
  QEXEventGenerator base{&post};
  struct Post {
    QEXNtpTime time;
    QEXEventGeneratorListener *listener;
    COMMENDSrWriterEventStorage storage;
    int32_t length;
  };
  std::vector<Post> posts;
  int32_t result = 1;
  static int32_t post(QEXEventGenerator *g, const QEXNtpTime *time, const QEXNtpTime *, QEXEventGeneratorListener *l,
                      const QEXEventGeneratorListenerStorage *storage, int32_t length) {
    auto *me = reinterpret_cast<RecordingEvents *>(g);
    Post p{*time, l, {}, length};
    std::memcpy(&p.storage, storage, sizeof p.storage);
    me->posts.push_back(p);
    return me->result;
  }
};

struct FixedClock {
  QEXClock base{};
  QEXNtpTime now{100, 0};
  FixedClock() {
    base.getTime = [](QEXClock *c, QEXNtpTime *t) {
      *t = reinterpret_cast<FixedClock *>(c)->now;
      return true;
    };
  }
};

// Entry ports and destinations handed to the facade.
struct FacadeCalls {
  static inline int addedPorts = 0, removedPorts = 0;
  static inline std::vector<std::pair<bool, uint32_t>> removedDestinations;  // {with group, destination}
  static int add(COMMENDFacade *, REDAWeakReference *out, const QEXNetioLocatorInfo *info, REDAWorker *) {
    ++addedPorts;
    REDAWeakReference_setInvalid(out);
    out->_referentIndex = info->locator.port;
    return 1;
  }
  static int remove(COMMENDFacade *, const REDAWeakReference *, REDAWorker *) {
    ++removedPorts;
    return 1;
  }
  static int removeDestination(COMMENDFacade *, QEXNetioSenderDestinationGroup *group, const REDAWeakReference *d,
                               REDAWorker *) {
    removedDestinations.push_back({group != nullptr, d->_referentIndex});
    return 1;
  }
};

int32_t neverFires(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                   const QEXNtpTime *, QEXEventGeneratorListenerStorage *, REDAWorker *) {
  ADD_FAILURE() << "the recording generator fires no event";
  return 0;
}

class WriterLifecycleTest : public WriterServiceFixture {
 protected:
  void SetUp() override {
    WriterServiceFixture::SetUp();
    registry = QEXNetioConfigurator_new(nullptr, database, tableEA, &registryStop, worker);
    ASSERT_NE(nullptr, registry);
    ZOVA_Transport_Address address = addressOf("::");
    REDAWeakReference handle{};
    ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry, &handle, plugin.plugin(), "builtin.udpv4",
                                                             &address, worker));
    facade.configurator = registry;
    facade.internalClock = &clock.base;
    facade.eventGenerator = &events.base;
    facade.addEntryport = &FacadeCalls::add;
    facade.removeEntryport = &FacadeCalls::remove;
    facade.removeDestination = &FacadeCalls::removeDestination;
    FacadeCalls::addedPorts = FacadeCalls::removedPorts = 0;
    FacadeCalls::removedDestinations.clear();
    ASSERT_TRUE(makeService());
    for (COMMENDSrWriterServiceEventListener *l :
         {&service->_heartbeatEventListener, &service->_virtualHeartbeatEventListener,
          &service->_sendWindowEventListener}) {
      l->base.onEvent = &neverFires;
    }
    COMMENDSrWriterServiceWriterProperty_getDefault(&property);
    transport = {reinterpret_cast<void *>(0x1000), 1, {1}};
    property.transportEncapsulationCount = 1;
    property.transportEncapsulations = &transport;
    encapsulation = {1, 0, 0, 0};
    property.encapsulationCount = 1;
    property.encapsulations = &encapsulation;
  }

  void TearDown() override {
    destroyService();
    cleanup();
    if (registry != nullptr) {
      EXPECT_EQ(1, QEXNetioConfigurator_shutdown(registry, worker));
      cleanup();
      QEXNetioConfigurator_delete(registry, worker);
    }
    WriterServiceFixture::TearDown();
  }

  int create(uint32_t oid, const COMMENDSrWriterServiceWriterProperty *p, REDAWeakReference *wr = nullptr) {
    REDAWeakReference local{};
    return service->methods.createWriter(&service->methods, wr != nullptr ? wr : &local, oid, &sListener, &aListener,
                                         &statusListener, nullptr, p, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         tableEA, worker);
  }

  template <typename F>
  void inspect(const REDAWeakReference &wr, F f) {
    REDACursor *c = cursorOf(service->_writerCursorPW[1]);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    const auto *ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(c));
    auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    f(ro, rw);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }

  int recordCount(REDACursorPerWorker *perWorker) {
    REDACursor *c = cursorOf(perWorker);
    int n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }

  QEXNetioConfigurator *registry = nullptr;
  QEXEventActiveObjectListener registryStop{};
  FakePlugin plugin{1, 32, 1400, "udpv4"};
  FakePlugin large{2, 32, 70000, "large"};  // installed by the tests that need it
  RecordingEvents events;
  FixedClock clock;
  COMMENDWriterSampleListener sListener{};
  COMMENDWriterActivityListener aListener{};
  COMMENDWriterStatusListener statusListener{};
  COMMENDSrWriterServiceWriterProperty property{};
  COMMENDTransportEncapsulationInfo transport{};
  QEXEncapsulationInfo encapsulation{};
};

TEST_F(WriterLifecycleTest, ANewWriterStartsFromItsPropertyAndPostsItsHeartbeat) {
  REDAWeakReference wr{};
  property.unicastLocatorCount = 2;
  property.unicastLocators[0].port = 7410;
  property.unicastLocators[1].port = 7411;
  property.initialHeartbeatEpoch = 9;
  ASSERT_EQ(1, create(0x102, &property, &wr));
  EXPECT_EQ(2, FacadeCalls::addedPorts);
  inspect(wr, [&](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *rw) {
    EXPECT_NE(nullptr, ro->_destinationGroup);
    EXPECT_EQ(0, ro->_fragmentationEnabled);
    EXPECT_EQ(tableEA, ro->_ea);
    EXPECT_EQ(2, rw->_entryPortCount);
    EXPECT_EQ(7411u, rw->_entryPorts[1]._referentIndex);
    EXPECT_EQ(&rw[0] + 1, static_cast<void *>(rw->parent._stats));
    EXPECT_EQ(&sListener, rw->parent._sListener);
    EXPECT_EQ(1, rw->_heartbeatEpoch);
    EXPECT_EQ(9u, rw->_heartbeatCount);
    EXPECT_EQ(9u, rw->_virtualHeartbeatCount);
    EXPECT_EQ(0, REDAWeakReference_compare(&wr, &rw->_selfWR));
    EXPECT_EQ(1u, rw->parent._firstAvailableSn.low);
    EXPECT_EQ(0u, rw->parent._lastAvailableSn.low);
    EXPECT_EQ(1u, rw->_firstUnackedSn.low);
    EXPECT_EQ(256, rw->_sendWindowSize);
    EXPECT_EQ(256, rw->parent._stats->send_window_size);
    EXPECT_EQ(1u, rw->parent._stats->first_unacknowledged_sample_sequence_number.low);
    EXPECT_EQ(0, rw->_dynamicSendWindow);
    EXPECT_EQ(30, rw->_lateJoinerHeartbeatPeriod.sec);
    // Half of (1 s - 1 ms) under the 655/65536 scaling, added to the minimum.
    EXPECT_EQ(0, rw->_sampleKeepDuration.sec);
    EXPECT_EQ(0x800EC937u, rw->_sampleKeepDuration.frac);
    EXPECT_EQ(0x00068DB8u, rw->_ackDelayCheckPeriod.frac);
  });
  // One periodic heartbeat event, identified by the whole storage; no virtual heartbeat, no
  // send window event.
  ASSERT_EQ(1u, events.posts.size());
  const RecordingEvents::Post &p = events.posts[0];
  EXPECT_EQ(&service->_heartbeatEventListener.base, p.listener);
  EXPECT_EQ(130, p.time.sec);
  EXPECT_EQ(QEX_EVENT_LISTENER_STORAGE_SIZE, p.length);
  EXPECT_EQ(0, REDAWeakReference_compare(&wr, &p.storage.writer));
  EXPECT_EQ(1, p.storage.epoch);
}

TEST_F(WriterLifecycleTest, RefusedPropertiesLeaveNothingBehind) {
  WriterLogCapture log;
  ASSERT_EQ(1, create(0x102, &property));
  struct Case {
    const char *name;
    void (*change)(COMMENDSrWriterServiceWriterProperty *);
    uint32_t oid;
    const char *message;
  } cases[] = {
      {"object id in use", [](COMMENDSrWriterServiceWriterProperty *) {}, 0x102, "object-id already in use"},
      {"17 unicast locators", [](COMMENDSrWriterServiceWriterProperty *p) { p->unicastLocatorCount = 17; }, 0x202,
       "!precondition"},
      {"zero heartbeat period", [](COMMENDSrWriterServiceWriterProperty *p) { p->heartbeatRate = {0, 0}; }, 0x202,
       "!precondition"},
      {"no transport encapsulation",
       [](COMMENDSrWriterServiceWriterProperty *p) { p->transportEncapsulationCount = 0; }, 0x202,
       "!create transport plugin pool"},
  };
  for (const Case &c : cases) {
    log.clear();
    COMMENDSrWriterServiceWriterProperty p = property;
    c.change(&p);
    EXPECT_EQ(0, create(c.oid, &p)) << c.name;
    EXPECT_TRUE(log.contains(c.message)) << c.name << ": " << log.text();
  }
  // Without a property the template has no transport encapsulation either.
  EXPECT_EQ(0, create(0x302, nullptr));
  EXPECT_EQ(1, recordCount(service->_writerCursorPW[0]));
  EXPECT_EQ(1u, events.posts.size());
}

TEST_F(WriterLifecycleTest, FragmentSizeFollowsTheTransportsAndTheOverhead) {
  WriterLogCapture log;
  property.fragmentationAllowed = 1;
  REDAWeakReference a{}, b{}, c{};
  ASSERT_EQ(1, create(0x102, &property, &a));
  inspect(a, [](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) {
    EXPECT_EQ(1, ro->_fragmentationEnabled);
    EXPECT_EQ(888, ro->_fragmentSize);
  });
  // An overhead that leaves no room: the writer is made, with fragmentation off so that a large
  // sample fails when it is written instead of being dropped later.
  property.rtpsOverhead = 1400;
  ASSERT_EQ(1, create(0x202, &property, &b));
  EXPECT_TRUE(log.contains("fragment size not large enough for RTPS overhead")) << log.text();
  inspect(b, [](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) {
    EXPECT_EQ(0, ro->_fragmentSize);
    EXPECT_EQ(0, ro->_fragmentationEnabled);
  });
  // A writer of several channels never fragments.
  property.rtpsOverhead = 512;
  property.multiChannel = 1;
  ASSERT_EQ(1, create(0x302, &property, &c));
  inspect(c, [](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) { EXPECT_EQ(0, ro->_fragmentSize); });
}

TEST_F(WriterLifecycleTest, FragmentSizeStaysWithinTheWiresSixteenBits) {
  ZOVA_Transport_Address address = addressOf("::");
  REDAWeakReference handle{};
  ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry, &handle, large.plugin(), "big", &address, worker));
  property.fragmentationAllowed = 1;
  std::strcpy(property.transportAliasList, "big");
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(0x102, &property, &wr));
  inspect(wr, [](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) { EXPECT_EQ(65532, ro->_fragmentSize); });
}

TEST_F(WriterLifecycleTest, SuppressAppAckAndTheOptionalEvents) {
  struct Case {
    int32_t create, set, expectedAfterCreate, expectedAfterSet;
  } cases[] = {{0, 2, 0, 0}, {2, 5, 0, 1}, {5, 2, 1, 1}, {5, 0, 1, 0}};
  uint32_t oid = 0x102;
  for (const Case &c : cases) {
    COMMENDSrWriterServiceWriterProperty p = property;
    p.suppressAppAck = c.create;
    REDAWeakReference wr{};
    ASSERT_EQ(1, create(oid, &p, &wr));
    oid += 0x100;
    inspect(wr, [&](const COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { EXPECT_EQ(c.expectedAfterCreate, rw->_suppressAppAck); });
    p.suppressAppAck = c.set;
    p.unicastLocatorCount = -1;
    ASSERT_EQ(1, service->methods.setWriterProperty(&service->methods, &wr, &p, worker));
    inspect(wr, [&](const COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { EXPECT_EQ(c.expectedAfterSet, rw->_suppressAppAck); });
  }
  // Only heartbeat events so far: the same period posts nothing on a property change.
  EXPECT_EQ(4u, events.posts.size());

  events.posts.clear();
  COMMENDSrWriterServiceWriterProperty p = property;
  p.virtualHeartbeatRate = {2, 0};
  p.minSendWindowSize = 40;
  p.startWithMinSendWindow = 1;
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(0x902, &p, &wr));
  ASSERT_EQ(3u, events.posts.size());
  EXPECT_EQ(&service->_virtualHeartbeatEventListener.base, events.posts[1].listener);
  EXPECT_EQ(102, events.posts[1].time.sec);
  EXPECT_EQ(&service->_sendWindowEventListener.base, events.posts[2].listener);
  EXPECT_EQ(130, events.posts[2].time.sec);
  inspect(wr, [](const COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
    EXPECT_EQ(40, rw->_sendWindowSize);
    EXPECT_EQ(1, rw->_dynamicSendWindow);
    EXPECT_EQ(1, rw->_sendWindowEventPosted);
  });
}

TEST_F(WriterLifecycleTest, ANewHeartbeatPeriodRetimesTheHeartbeatAtOnce) {
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(0x102, &property, &wr));
  COMMENDSrWriterServiceWriterProperty p = property;
  p.unicastLocatorCount = -1;
  p.fastHeartbeatRate = {1, 0};
  p.useFastHeartbeat = 1;
  p.lateJoinerHeartbeatRate = {5, 0};
  p.samplesPerPiggybackHeartbeat = 4;
  inspect(wr, [](const COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { rw->_piggybackHeartbeatCounter = 3; });
  ASSERT_EQ(1, service->methods.setWriterProperty(&service->methods, &wr, &p, worker));
  ASSERT_EQ(2u, events.posts.size());
  const RecordingEvents::Post &first = events.posts[0], &again = events.posts[1];
  EXPECT_EQ(0, again.time.sec);
  EXPECT_EQ(0u, again.time.frac);
  EXPECT_EQ(first.listener, again.listener);
  EXPECT_EQ(0, std::memcmp(&first.storage, &again.storage, sizeof first.storage));
  EXPECT_EQ(QEX_EVENT_LISTENER_STORAGE_SIZE, again.length);
  EXPECT_EQ(0, FacadeCalls::addedPorts);
  inspect(wr, [](const COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
    EXPECT_EQ(1, rw->_currentHeartbeatPeriod.sec);
    EXPECT_EQ(1, rw->_lateJoinerHeartbeatPeriod.sec);  // never longer than the heartbeat period
    EXPECT_EQ(4, rw->_samplesPerPiggybackHeartbeat);
    EXPECT_EQ(0, rw->_piggybackHeartbeatCounter);
  });
  // A failed post changes nothing.
  events.result = 0;
  p.fastHeartbeatRate = {2, 0};
  WriterLogCapture log;
  EXPECT_EQ(0, service->methods.setWriterProperty(&service->methods, &wr, &p, worker));
  EXPECT_TRUE(log.contains("!add event")) << log.text();
  inspect(wr, [](const COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { EXPECT_EQ(1, rw->_currentHeartbeatPeriod.sec); });
}

TEST_F(WriterLifecycleTest, AnEventWithoutAHandlerIsRefusedAndTheWriterCanStillBeDestroyed) {
  service->_heartbeatEventListener.base.onEvent = nullptr;
  WriterLogCapture log;
  EXPECT_EQ(0, create(0x102, &property));
  EXPECT_TRUE(log.contains("!add event")) << log.text();
  EXPECT_TRUE(events.posts.empty());
  EXPECT_EQ(1, service->methods.destroyWriter(&service->methods, 0x102, worker));
  EXPECT_EQ(0, recordCount(service->_writerCursorPW[0]));
}

class WriterDestroyTest : public WriterLifecycleTest {
 protected:
  // A remote reader of the writer with the given destinations.
  REDAWeakReference reader(const MIGRtpsGuid &guid, std::vector<uint32_t> unicast, std::vector<uint32_t> multicast) {
    REDAWeakReference wr = addRemoteReader(0x102, guid);
    REDACursor *c = cursorOf(service->_remoteReaderCursorPW[0]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    rw->unicastLocatorCount = static_cast<int32_t>(unicast.size());
    for (size_t i = 0; i < unicast.size(); ++i) rw->unicastDestinationWRs[i]._referentIndex = unicast[i];
    rw->multicastLocatorCount = static_cast<int32_t>(multicast.size());
    for (size_t i = 0; i < multicast.size(); ++i) rw->multicastDestinationWRs[i]._referentIndex = multicast[i];
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }

  // A writer-reader-locator record holding a plug-in array of the writer's pool.
  void readerLocator(const REDAWeakReference &readerWR, const REDAWeakReference &locatorWR) {
    void *plugins = nullptr;
    inspect(writer, [&](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *) {
      plugins = REDAFastBufferPool_getBuffer(ro->_pluginArrayPool);
    });
    ASSERT_NE(nullptr, plugins);
    REDACursor *c = cursorOf(service->_readerLocatorCursorPW, true);
    COMMENDSrWriterReaderLocatorKey key{0x102, readerWR, locatorWR};
    COMMENDSrWriterReaderLocatorRW area{};
    area.pluginCount = 1;
    area.plugins = static_cast<void **>(plugins);
    REDAWeakReference wr{};
    int existed = 0;
    EXPECT_EQ(1, REDACursor_assertAndReplaceRecord(c, nullptr, &existed, &wr, &key, nullptr, &area, tableEA));
    REDACursor_finish(c);
  }

  REDAWeakReference writer{};
};

TEST_F(WriterDestroyTest, DestroyRemovesEveryRecordOfTheWriterAndOnlyThose) {
  ASSERT_EQ(1, create(0x102, &property, &writer));
  ASSERT_EQ(1, create(0x202, &property));
  property.unicastLocatorCount = 1;
  REDAWeakReference r1 = reader({{1, 1, 1}, 0x107}, {11, 12}, {});
  REDAWeakReference r2 = reader({{2, 2, 2}, 0x107}, {21}, {29});
  addRemoteReader(0x202, {{3, 3, 3}, 0x107});
  REDAWeakReference l1 = addLocator(0x102, 11, 0);
  addLocator(0x102, 29, 1);
  addLocator(0x202, 31, 0);
  readerLocator(r1, l1);
  readerLocator(r2, l1);
  {
    REDACursor *g = cursorOf(service->_groupCursorPW, true);
    COMMENDSrWriterGroupKey key{0x102, -1, {}, 0};
    REDAWeakReference_setInvalid(&key.destinationWR);
    key.destinationWR._referentIndex = 29;
    REDAWeakReference gwr{};
    inspect(writer, [&](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *rw) {
      EXPECT_EQ(1, COMMENDSrWriterService_assertGroup(service, &gwr, nullptr, &key, ro, rw, g, worker));
    });
    REDACursor_finish(g);
  }
  const size_t postsBefore = events.posts.size();

  ASSERT_EQ(1, service->methods.destroyWriter(&service->methods, 0x102, worker));
  EXPECT_EQ(events.posts.size(), postsBefore);
  // The reader reached only by unicast leaves the writer's destination group; the reader with a
  // multicast destination has its unicast destination removed without the group.
  std::vector<std::pair<bool, uint32_t>> expected = {{true, 11}, {true, 12}, {true, 29}, {false, 21}};
  EXPECT_EQ(expected, FacadeCalls::removedDestinations);
  EXPECT_EQ(1, recordCount(service->_writerCursorPW[0]));
  EXPECT_EQ(1, recordCount(service->_remoteReaderCursorPW[0]));
  EXPECT_EQ(1, recordCount(service->_locatorCursorPW[0]));
  EXPECT_EQ(0, recordCount(service->_groupCursorPW));
  // The records holding arrays of the writer's plug-in pool went before the pool did.
  EXPECT_EQ(0, recordCount(service->_readerLocatorCursorPW));

  WriterLogCapture log;
  EXPECT_EQ(0, service->methods.destroyWriter(&service->methods, 0x102, worker));
  EXPECT_TRUE(log.contains("!goto key 0X102")) << log.text();
}

TEST_F(WriterDestroyTest, GroupsAreMadeOnceWithTheirRequestReaderBuffers) {
  property.multicastResendThreshold = 3;
  ASSERT_EQ(1, create(0x102, &property, &writer));
  REDACursor *g = cursorOf(service->_groupCursorPW, true);
  COMMENDSrWriterGroupKey key{0x102, -1, {}, 0};
  REDAWeakReference_setInvalid(&key.destinationWR);
  REDAWeakReference first{}, second{};
  int existed = -1;
  inspect(writer, [&](const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *rw) {
    EXPECT_EQ(1, COMMENDSrWriterService_assertGroup(service, &first, &existed, &key, ro, rw, g, worker));
    EXPECT_EQ(0, existed);
    EXPECT_EQ(1, COMMENDSrWriterService_assertGroup(service, &second, &existed, &key, ro, rw, g, worker));
    EXPECT_EQ(1, existed);
  });
  EXPECT_EQ(0, REDAWeakReference_compare(&first, &second));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(g, nullptr, &first));
  auto *area = static_cast<COMMENDSrWriterGroupRW *>(REDACursor_modifyReadWriteArea(g, nullptr));
  EXPECT_NE(nullptr, area->requestReaders);
  EXPECT_EQ(256, area->requestedBitmap.bitCount);
  EXPECT_EQ(0u, area->flags);
  REDACursor_finishReadWriteArea(g);
  REDACursor_finish(g);
}

TEST_F(WriterDestroyTest, FreeingTheFirstOfThreeReadersMovesTheLastIntoItsPlace) {
  REDAWeakReference r[3];
  for (int i = 0; i < 3; ++i) r[i] = addRemoteReader(0x102, {{static_cast<uint32_t>(i + 1), 0, 0}, 0x107});
  REDAWeakReference l = addLocator(0x102, 5, 0);
  COMMENDSrWriterLocatorKey key{};
  key.writerOid = 0x102;
  REDAWeakReference_setInvalid(&key.destinationWR);
  key.destinationWR._referentIndex = 5;
  REDACursor *lc = cursorOf(service->_locatorCursorPW[0], true);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(lc, nullptr, &l));
  auto *rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(lc, nullptr));
  for (int i = 0; i < 3; ++i) rw->remoteReaderWR[i] = r[i];
  rw->remoteReaderCount = 3;
  rw->frontReaderCount = 1;
  rw->filteredReaderCount = 1;
  REDACursor_finishReadWriteArea(lc);

  REDACursor *rc = cursorOf(service->_remoteReaderCursorPW[0], true);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(rc, nullptr, &r[0]));
  COMMENDSrWriterRemoteReaderRO ro{};
  ro.preferred = 1;
  COMMENDSrWriterRemoteReaderRW rr{};
  rr.filterIndex = 4;
  ASSERT_EQ(1, COMMENDSrWriterService_freeFilterIndex(&key, &ro, &rr, rc, lc, worker));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(lc, nullptr, &l));
  rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(lc, nullptr));
  EXPECT_EQ(2, rw->remoteReaderCount);
  EXPECT_EQ(0, REDAWeakReference_compare(&rw->remoteReaderWR[0], &r[2]));
  EXPECT_EQ(0, REDAWeakReference_compare(&rw->remoteReaderWR[1], &r[1]));
  EXPECT_EQ(REDA_WEAK_REFERENCE_INDEX_INVALID, rw->remoteReaderWR[2]._referentIndex);
  EXPECT_EQ(0, rw->frontReaderCount);
  EXPECT_EQ(0, rw->filteredReaderCount);
  REDACursor_finishReadWriteArea(lc);
  // A reader that is not listed changes nothing.
  ASSERT_EQ(1, COMMENDSrWriterService_freeFilterIndex(&key, &ro, &rr, rc, lc, worker));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(lc, nullptr, &l));
  rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(lc, nullptr));
  EXPECT_EQ(2, rw->remoteReaderCount);
  REDACursor_finishReadWriteArea(lc);
  REDACursor_finish(rc);
  REDACursor_finish(lc);
}

}  // namespace
}  // namespace korvane::test
