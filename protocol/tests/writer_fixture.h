// Test fixture of the reliable writer service: a worker factory and worker, a table database with
// its table area, a facade record that holds only a sender, and the service made over them;
// helpers put writer, remote-reader and locator records straight into the service's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "containers/database.h"
#include "netio/configurator.h"
#include "netio/sender.h"
#include "netio/tests/fake_plugin.h"
#include "platform/tests/log_capture.h"
#include "protocol/commend_log.h"
#include "protocol/writer_service.h"

namespace korvane::test {

class WriterLogCapture : public LogCapture {
 public:
  WriterLogCapture() { openModule(&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps, 0x3); }
};

inline COMMENDSrWriterServiceProperty writerServiceProperty(int32_t fanout = 16) {
  COMMENDSrWriterServiceProperty p{};
  p.writerAllocation = {4, -1, -1, 1};
  p.remoteReaderAllocation = {4, -1, -1, 1};
  p.groupAllocation = {4, -1, -1, 1};
  p.destinationFanoutMax = fanout;
  return p;
}

class WriterServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "writer test");
    adminEA = REDAWorkerFactory_createExclusiveArea(factory, 50);
    database = REDADatabase_new(factory, adminEA, nullptr, worker);
    ASSERT_NE(nullptr, database);
    tableEA = REDADatabase_createExclusiveArea(database, 10, worker);
    ASSERT_NE(nullptr, tableEA);
    std::memset(static_cast<void *>(&facade), 0, sizeof facade);
    facade.sender = reinterpret_cast<QEXNetioSender *>(&senderStandIn);
  }

  void TearDown() override {
    destroyService();
    REDADatabase_destroyExclusiveArea(database, tableEA, worker);
    cleanup();
    EXPECT_EQ(1, REDADatabase_delete(database, worker));
    REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }

  bool makeService(int32_t fanout = 16) {
    COMMENDSrWriterServiceProperty p = writerServiceProperty(fanout);
    service = COMMENDSrWriterService_new(database, &facade, &p, tableEA, worker);
    return service != nullptr;
  }

  void destroyService() {
    if (service == nullptr) return;
    COMMENDSrWriterService_shutdown(&service->methods, worker);
    COMMENDSrWriterService_delete(&service->methods, worker);
    service = nullptr;
  }

  // Reclaims removed records and tables.
  void cleanup() {
    int canBeDeleted = 0;
    for (int i = 0; i < 4; ++i) REDADatabase_cleanup(database, &canBeDeleted, worker);
  }

  bool tableExists(const char *name) {
    REDAWeakReference t{};
    return REDADatabase_findTable(database, &t, name, worker) != 0;
  }

  REDACursor *cursorOf(REDACursorPerWorker *perWorker, bool lock = false) {
    return COMMENDSrWriterService_startCursor(perWorker, worker, "test", "test", lock);
  }

  // A writer record with empty statistics; its read-write area's _stats points at its own block.
  REDAWeakReference addWriter(uint32_t oid, QEXNetioSenderDestinationGroup *group = nullptr,
                              const COMMENDSrWriterRO *roIn = nullptr) {
    REDACursor *c = cursorOf(service->_writerCursorPW[0], true);
    EXPECT_NE(nullptr, c);
    COMMENDSrWriterRO ro{};
    if (roIn != nullptr) ro = *roIn;
    ro._destinationGroup = group;
    REDAWeakReference wr{};
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &oid, &ro, tableEA));
    EXPECT_NE(nullptr, area);
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    area->rw.parent._stats = &area->stats;
    COMMENDLocalWriterStatistics_initialize(&area->stats);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }

  REDAWeakReference addRemoteReader(uint32_t writerOid, const MIGRtpsGuid &guid) {
    REDACursor *c = cursorOf(service->_remoteReaderCursorPW[0], true);
    EXPECT_NE(nullptr, c);
    COMMENDSrWriterRemoteReaderKey key{writerOid, guid};
    COMMENDSrWriterRemoteReaderRO ro{};
    REDAWeakReference wr{};
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterRemoteReaderRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &key, &ro, tableEA));
    EXPECT_NE(nullptr, area);
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    area->rw.stats = &area->stats;
    COMMENDMatchedSubscriptionStats_initialize(&area->stats);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }

  // A locator record on a destination (a made-up one when only its index is given).
  REDAWeakReference addLocatorOn(uint32_t writerOid, const REDAWeakReference &destination, int32_t multicast) {
    REDACursor *c = cursorOf(service->_locatorCursorPW[0], true);
    EXPECT_NE(nullptr, c);
    COMMENDSrWriterLocatorKey key{};
    key.writerOid = writerOid;
    key.destinationWR = destination;
    key.isMulticast = multicast;
    REDAWeakReference wr{};
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterLocatorRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &key, nullptr, tableEA));
    EXPECT_NE(nullptr, area);
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    area->rw.matchedStats = &area->stats;
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }
  REDAWeakReference addLocator(uint32_t writerOid, uint32_t destination, int32_t multicast) {
    REDAWeakReference d;
    REDAWeakReference_setInvalid(&d);
    d._referentIndex = destination;
    return addLocatorOn(writerOid, d, multicast);
  }

  // Removes the record a weak reference names from the table of the cursor handle.
  void removeRecord(REDACursorPerWorker *perWorker, const REDAWeakReference &wr) {
    REDACursor *c = cursorOf(perWorker, true);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    EXPECT_EQ(1, REDACursor_removeRecord(c, nullptr, nullptr));
    REDACursor_finish(c);
  }

  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *adminEA = nullptr;
  REDADatabase *database = nullptr;
  REDAExclusiveArea *tableEA = nullptr;
  COMMENDFacade facade;
  // The writer record finalizer only hands the sender back to the destination-group operations,
  // which read nothing of it for an empty group.
  alignas(16) unsigned char senderStandIn[512] = {};
  COMMENDSrWriterService *service = nullptr;
};

// A clock that stands still until the test moves it.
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

// The fixture with a network configurator holding a fake UDPv4 transport of 1400-byte messages,
// a clock, and, when realSender is set before SetUp, a network sender in place of the stand-in.
class WriterNetworkFixture : public WriterServiceFixture {
 protected:
  void SetUp() override {
    WriterServiceFixture::SetUp();
    registry = QEXNetioConfigurator_new(nullptr, database, tableEA, &registryStop, worker);
    ASSERT_NE(nullptr, registry);
    ZOVA_Transport_Address address = addressOf("::");
    REDAWeakReference handle{};
    ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry, &handle, plugin.plugin(), "builtin.udpv4",
                                                             &address, worker));
    ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry, worker));
    facade.configurator = registry;
    facade.internalClock = &clock.base;
    if (realSender) {
      sender = QEXNetioSender_new(&clock.base, tableEA, database, &senderStop, registry, nullptr, worker);
      ASSERT_NE(nullptr, sender);
      facade.sender = sender;
    }
  }

  void TearDown() override {
    destroyService();
    cleanup();
    if (sender != nullptr) {
      EXPECT_EQ(1, QEXNetioSender_shutdown(sender, worker));
      cleanup();
      QEXNetioSender_delete(sender, worker);
    }
    if (registry != nullptr) {
      EXPECT_EQ(1, QEXNetioConfigurator_shutdown(registry, worker));
      cleanup();
      QEXNetioConfigurator_delete(registry, worker);
    }
    WriterServiceFixture::TearDown();
  }

  // A destination of the sender on a UDPv4 locator.
  REDAWeakReference destination(const char *address, uint32_t port) {
    QEXNetioLocatorInfo info{};
    info.locator.kind = 1;
    info.locator.address = addressOf(address);
    info.locator.port = port;
    REDAWeakReference wr{};
    EXPECT_EQ(1, QEXNetioSender_addDestination(sender, nullptr, nullptr, nullptr, 0, &wr, nullptr, &info, worker));
    return wr;
  }

  bool realSender = false;
  QEXNetioConfigurator *registry = nullptr;
  QEXEventActiveObjectListener registryStop{};
  QEXEventActiveObjectListener senderStop{};
  QEXNetioSender *sender = nullptr;
  FakePlugin plugin{1, 32, 1400, "udpv4"};
  FakePlugin large{2, 32, 70000, "large"};  // installed by the tests that need it
  FixedClock clock;
};

// The network fixture with a real sender, the service made, and writer 0x102 in its table;
// helpers change a record's read-write area through a cursor of the given handle.
class WriterRecordFixture : public WriterNetworkFixture {
 protected:
  void SetUp() override {
    realSender = true;
    WriterNetworkFixture::SetUp();
    ASSERT_TRUE(makeService());
    writer = addWriter(0x102);
  }

  template <typename RW, typename F>
  void change(REDACursorPerWorker *perWorker, const REDAWeakReference &wr, F f) {
    REDACursor *c = cursorOf(perWorker);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    f(rw);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }
  template <typename F>
  void reader(const REDAWeakReference &wr, F f) {
    change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], wr, f);
  }
  template <typename F>
  void locator(const REDAWeakReference &wr, F f) {
    change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], wr, f);
  }

  REDAWeakReference writer{};
};

}  // namespace korvane::test
