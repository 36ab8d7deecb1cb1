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
#include "protocol/tests/test_payloads.h"
#include "protocol/writer_service.h"

namespace korvane::test {

// Opens the log module through its own mask getter and setter, so that tests can search the text
// of the messages it writes.
class WriterLogCapture : public LogCapture {
 public:
  WriterLogCapture() { openModule(&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps, 0x3); }
};

// The property is zeroed first, so a field not set here is 0. Only the fanout limit varies between
// tests.
inline COMMENDSrWriterServiceProperty writerServiceProperty(int32_t fanout = 16) {
  COMMENDSrWriterServiceProperty p{};
  p.writerAllocation = {4, -1, -1, 1};
  p.remoteReaderAllocation = {4, -1, -1, 1};
  p.groupAllocation = {4, -1, -1, 1};
  p.destinationFanoutMax = fanout;
  return p;
}

// SetUp stops short of making the service, so that a test or a derived fixture can finish the
// facade first and then call makeService(). The helpers that add records need that service, since
// they go through its cursor handles.
class WriterServiceFixture : public ::testing::Test {
 protected:
  // Each step uses the result of the one before: the worker comes from the factory, the database
  // from both, and the table area from the database.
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
    // Only the address has a use here. The bytes behind it are no sender, so tests that send need
    // one of the derived fixtures.
    facade.sender = reinterpret_cast<QEXNetioSender *>(&senderStandIn);
  }

  // Works backwards through SetUp. The service goes first because its tables live in the database,
  // and cleanup() has to reclaim them before the database is deleted, which is expected to return
  // 1.
  void TearDown() override {
    destroyService();
    REDADatabase_destroyExclusiveArea(database, tableEA, worker);
    cleanup();
    EXPECT_EQ(1, REDADatabase_delete(database, worker));
    REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }

  // Overwrites the service pointer, so a second call needs destroyService() in between, or the
  // first service is lost.
  bool makeService(int32_t fanout = 16) {
    COMMENDSrWriterServiceProperty p = writerServiceProperty(fanout);
    service = COMMENDSrWriterService_new(database, &facade, &p, tableEA, worker);
    return service != nullptr;
  }

  // Does nothing when no service exists, so a derived TearDown or a test may call it early and the
  // base TearDown can call it again. Shutdown has to come before delete.
  void destroyService() {
    if (service == nullptr) return;
    COMMENDSrWriterService_shutdown(&service->methods, worker);
    COMMENDSrWriterService_delete(&service->methods, worker);
    service = nullptr;
  }

  // Reclaims removed records and tables.
  void cleanup() {
    int canBeDeleted = 0;
    // The flag that comes back is not looked at; a fixed four passes are made instead.
    for (int i = 0; i < 4; ++i) REDADatabase_cleanup(database, &canBeDeleted, worker);
  }

  bool tableExists(const char *name) {
    REDAWeakReference t{};
    return REDADatabase_findTable(database, &t, name, worker) != 0;
  }

  // The caller has to finish the cursor. The helpers that add or remove a record pass lock as
  // true, those that only change an existing area leave it false.
  REDACursor *cursorOf(REDACursorPerWorker *perWorker, bool lock = false) {
    return COMMENDSrWriterService_startCursor(perWorker, worker, "test", "test", lock);
  }

  // Calls f on the read-write area of the record wr, through a cursor of the handle.
  template <typename RW, typename F>
  void change(REDACursorPerWorker *perWorker, const REDAWeakReference &wr, F f) {
    REDACursor *c = cursorOf(perWorker);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    // The pointer is good only until REDACursor_finishReadWriteArea, so f must not keep it.
    auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    f(rw);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }

  // A writer record with empty statistics; its read-write area's _stats points at its own block.
  REDAWeakReference addWriter(uint32_t oid, QEXNetioSenderDestinationGroup *group = nullptr,
                              const COMMENDSrWriterRO *roIn = nullptr) {
    REDACursor *c = cursorOf(service->_writerCursorPW[0], true);
    EXPECT_NE(nullptr, c);
    COMMENDSrWriterRO ro{};
    if (roIn != nullptr) ro = *roIn;
    // Set from the parameter even when roIn is given, so a group in *roIn is lost unless it is
    // also passed as the argument.
    ro._destinationGroup = group;
    REDAWeakReference wr{};
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &oid, &ro, tableEA));
    EXPECT_NE(nullptr, area);
    // The area is cleared whether or not the key existed already, so adding the same oid again
    // wipes its state. The clearing must come before _stats is set, or it would erase the pointer.
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    area->rw.parent._stats = &area->stats;
    COMMENDLocalWriterStatistics_initialize(&area->stats);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }

  // The record is keyed by writer oid and GUID together. Its flags start at zero, so a test that
  // wants a valid, active reader has to set them itself.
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
    // The pointer refers to the statistics block in the same area and so has to follow the memset.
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
    // Part of the key: the same destination gives separate records for unicast and multicast.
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
  // Starts from an invalid reference and sets just the index, which is enough to make keys differ.
  // It names no real destination, so such a locator suits tests that do not send through it.
  REDAWeakReference addLocator(uint32_t writerOid, uint32_t destination, int32_t multicast) {
    REDAWeakReference d;
    REDAWeakReference_setInvalid(&d);
    d._referentIndex = destination;
    return addLocatorOn(writerOid, d, multicast);
  }

  // Removes the record a weak reference names from the table of the cursor handle.
  void removeRecord(REDACursorPerWorker *perWorker, const REDAWeakReference &wr) {
    // Removal needs the locked form of the cursor. The space is not reclaimed until cleanup()
    // runs.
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
  // Null until makeService() succeeds and again after destroyService(); both rely on that to tell
  // whether there is something to destroy.
  COMMENDSrWriterService *service = nullptr;
};

// A clock that stands still until the test moves it.
struct FixedClock {
  // Has to stay the first member, because the callback casts the QEXClock pointer back to
  // FixedClock.
  QEXClock base{};
  QEXNtpTime now{100, 0};
  FixedClock() {
    // The lambda captures nothing, which is what lets it become a plain function pointer. The
    // object is found through the clock argument instead.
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
  // The base part comes first because the configurator is built over its database. The facade is
  // filled in here, before any makeService() call passes it on.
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

  // Takes things down in the order service, sender, configurator, since each was made over the
  // next. Every shutdown is followed by cleanup() before the delete, so that the tables are
  // reclaimed in between. The base TearDown then finds no service left.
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
    // Matches the first argument of the fake plugin below. The call goes to sender, so the fixture
    // must have been set up with realSender.
    info.locator.kind = 1;
    info.locator.address = addressOf(address);
    info.locator.port = port;
    REDAWeakReference wr{};
    EXPECT_EQ(1, QEXNetioSender_addDestination(sender, nullptr, nullptr, nullptr, 0, &wr, nullptr, &info, worker));
    return wr;
  }

  // Read once, in SetUp, so changing it later has no effect.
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
    // Must be set before the network SetUp, which decides there whether to build a sender.
    realSender = true;
    WriterNetworkFixture::SetUp();
    ASSERT_TRUE(makeService());
    writer = addWriter(0x102);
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

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/job_dispatcher.h"
#include "containers/passive_generator.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "rtps/message_format.h"
#include "rtps/tests/sender_capture.h"

namespace korvane::test {

// ---------------------------------------------------------------------------------------------
// On the wire: the writer service over a real sender whose transport captures every datagram,
// with the participant's generator, a passive event generator on a settable clock, a writer
// record made by hand with a small history behind its sample listener, and a decoder of what the
// writer sends, written from the RTPS standard's wire forms.

// One submessage of a captured datagram.
struct WireSub {
  uint8_t id = 0;
  uint8_t flags = 0;
  uint32_t readerId = 0;
  uint32_t writerId = 0;
  int64_t sn = 0;        // DATA, DATA_FRAG: writerSN; GAP: gapStart; HEARTBEAT: firstSN
  int64_t last = 0;      // GAP: gapList base; HEARTBEAT: lastSN
  std::vector<int64_t> gapSet;  // GAP: the set bits of gapList
  uint32_t count = 0;    // HEARTBEAT: count
  uint32_t fragmentStart = 0;   // DATA_FRAG
  uint16_t fragments = 0;
  std::vector<char> payload;    // DATA, DATA_FRAG: what follows the inline QoS
  std::vector<char> inlineQos;  // DATA: the inline QoS, sentinel included
  MIGRtpsGuidPrefix destination{};  // of the INFO_DST before it
  uint32_t port = 0;                // of the datagram
  size_t datagram = 0;              // index of the datagram
};

// The bytes 01 02 03 04 give 0x04030201 in little-endian order and 0x01020304 otherwise. The byte
// that lands on top is widened to unsigned first, since shifting it as an int could reach the sign
// bit.
inline uint32_t wireWord32(const unsigned char *p, bool little) {
  return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}
// The high word comes first and is signed, the low word is unsigned. High 1 and low 2 give
// 4294967298.
inline int64_t wireSn64(const unsigned char *p, bool little) {
  return (static_cast<int64_t>(static_cast<int32_t>(wireWord32(p, little))) << 32) | wireWord32(p + 4, little);
}

// The writer's submessages (DATA, DATA_FRAG, GAP, HEARTBEAT) of every datagram, in order; false
// in *ok when a datagram does not parse.
inline std::vector<WireSub> decodeWriterTraffic(const std::vector<CapturedMessage> &messages, bool *ok = nullptr) {
  std::vector<WireSub> out;
  if (ok != nullptr) *ok = true;
  for (size_t m = 0; m < messages.size(); ++m) {
    const auto *p = reinterpret_cast<const unsigned char *>(messages[m].bytes.data());
    const size_t n = messages[m].bytes.size();
    // 20 bytes is the fixed RTPS header. A datagram that fails here is skipped and reported, and
    // the following ones are still decoded.
    if (n < 20 || std::memcmp(p, "RTPS", 4) != 0) {
      if (ok != nullptr) *ok = false;
      continue;
    }
    // Declared inside the loop, so a destination never carries over from one datagram to the next.
    MIGRtpsGuidPrefix destination{};
    size_t at = 20;
    while (at + 4 <= n) {
      const uint8_t id = p[at];
      const uint8_t flags = p[at + 1];
      const bool little = (flags & 1) != 0;
      uint32_t length = little ? (p[at + 2] | (p[at + 3] << 8)) : ((p[at + 2] << 8) | p[at + 3]);
      // A length of zero means that the submessage runs to the end of the message. PAD (0x01) and
      // INFO_TS (0x09) are left out because for them zero can be the real length.
      if (length == 0 && id != 0x01 && id != 0x09) length = static_cast<uint32_t>(n - at - 4);
      const unsigned char *b = p + at + 4;
      // Stops this datagram before reading past its end; the submessages decoded before this point
      // are kept.
      if (at + 4 + length > n) {
        if (ok != nullptr) *ok = false;
        break;
      }
      WireSub s;
      s.id = id;
      s.flags = flags;
      s.port = messages[m].port;
      s.datagram = m;
      s.destination = destination;
      if (id == 0x0e && length >= 12) {
        // Read as big-endian whatever the flag says, because a GUID prefix is a row of bytes and
        // not a number. It applies to the submessages that follow, whose copy is taken from this
        // variable above.
        destination = {wireWord32(b, false), wireWord32(b + 4, false), wireWord32(b + 8, false)};
      } else if ((id == 0x15 || id == 0x16) && length >= 20) {
        s.readerId = wireWord32(b + 4, false);
        s.writerId = wireWord32(b + 8, false);
        s.sn = wireSn64(b + 12, little);
        // The offset counts from just behind its own field, which ends at byte 4. In a DATA it is
        // normally 16, so the QoS or payload begins at 4 + 16 = 20; in a DATA_FRAG it is 28, which
        // gives 32.
        const uint32_t toQos = little ? (b[2] | (b[3] << 8)) : ((b[2] << 8) | b[3]);
        size_t q = 4 + toQos;
        if (id == 0x16 && length >= 32) {
          s.fragmentStart = wireWord32(b + 20, little);
          s.fragments = static_cast<uint16_t>(little ? (b[24] | (b[25] << 8)) : ((b[24] << 8) | b[25]));
        }
        size_t qosStart = q;
        if ((flags & 0x02) != 0) {  // inline QoS: parameters up to the sentinel
          while (q + 4 <= length) {
            const uint16_t pid = static_cast<uint16_t>(little ? (b[q] | (b[q + 1] << 8)) : ((b[q] << 8) | b[q + 1]));
            const uint16_t plen =
                static_cast<uint16_t>(little ? (b[q + 2] | (b[q + 3] << 8)) : ((b[q + 2] << 8) | b[q + 3]));
            // The parameter header is stepped over before the sentinel is tested, so the
            // sentinel's four bytes are part of inlineQos and the payload begins right after them.
            q += 4;
            if (pid == 1) break;
            q += plen;
          }
          s.inlineQos.assign(reinterpret_cast<const char *>(b) + qosStart, reinterpret_cast<const char *>(b) + q);
        }
        if (q <= length) s.payload.assign(reinterpret_cast<const char *>(b) + q, reinterpret_cast<const char *>(b) + length);
        out.push_back(s);
      } else if (id == 0x08 && length >= 28) {
        s.readerId = wireWord32(b, false);
        s.writerId = wireWord32(b + 4, false);
        s.sn = wireSn64(b + 8, little);
        s.last = wireSn64(b + 16, little);
        const uint32_t bits = wireWord32(b + 24, little);
        // The second condition keeps the loop inside the submessage if the bit count promises more
        // words than were sent.
        for (uint32_t i = 0; i < bits && 28 + 4 * (i / 32) + 4 <= length; ++i) {
          // Bit 0 is the highest bit of the first word. With base 10 and the word 0xA0000000, bits
          // 0 and 2 are set and gapSet becomes 10 and 12.
          if (wireWord32(b + 28 + 4 * (i / 32), little) & (0x80000000u >> (i % 32))) s.gapSet.push_back(s.last + i);
        }
        out.push_back(s);
      } else if (id == 0x07 && length >= 28) {
        s.readerId = wireWord32(b, false);
        s.writerId = wireWord32(b + 4, false);
        s.sn = wireSn64(b + 8, little);
        s.last = wireSn64(b + 16, little);
        s.count = wireWord32(b + 24, little);
        out.push_back(s);
      }
      // Also steps over the kinds that are not decoded, since the length alone is enough to find
      // the next header.
      at += 4 + length;
    }
  }
  return out;
}

// A writer history for the sample listener: samples by sequence number, lent out and counted.
struct TestHistory {
  // The sample points into payload and serialized of the same Entry, so an Entry must not move.
  // The map holds it through unique_ptr for that reason.
  struct Entry {
    MIGGeneratorSample sample{};
    MIGGeneratorSerializedData serialized[1]{};
    std::vector<char> payload;
    std::vector<char> inlineQos;
    MIGRtpsGuid target{};
  };
  COMMENDWriterSampleListener listener{};
  COMMENDWriterActivityListener activity{};
  std::map<int64_t, std::unique_ptr<Entry>> samples;
  // Counted on whichever thread asks (a dispatcher thread for an asynchronous writer).
  std::atomic<int32_t> loans{0};
  // Counts every request, including those for numbers the history does not hold; loans rises only
  // when a sample is handed out.
  std::atomic<int32_t> requests{0};
  // Filter result per sequence number for readers with a filter: true = filtered out.
  std::map<int64_t, bool> filteredOut;
  std::vector<int64_t> firstUnackedReports;

  // Both listeners carry the address of this object, so a copy would still report to the original.
  // That is why copying is deleted below.
  TestHistory() {
    listener.listenerData = this;
    listener.onDataRequest = &onDataRequest;
    listener.onDataLoanFinish = &onDataLoanFinish;
    listener.onFirstUnackedSnChange = &onFirstUnacked;
    activity.listenerData = this;
  }
  TestHistory(const TestHistory &) = delete;
  TestHistory &operator=(const TestHistory &) = delete;

  // The values count up from the sequence number: for 5 they are 5, 6, 7 and so on. A payload on
  // the wire can thus be compared with payloadOf() of the number it claims.
  static std::vector<char> payloadOf(int64_t seq, size_t size = 12) {
    return cdrPayload(size, [seq](size_t i) { return seq + static_cast<int64_t>(i); });
  }
  // Builds the sample around its own payload buffer and returns a pointer that stays good while
  // the entry is in the map. Adding the same number again frees the earlier entry and anything
  // pointing into it.
  MIGGeneratorSample *add(int64_t seq, size_t size = 12) {
    auto e = std::make_unique<Entry>();
    e->payload = payloadOf(seq, size);
    e->serialized[0].encapsulationInfo = 1;
    e->serialized[0].buffer.pointer = e->payload.data();
    e->serialized[0].buffer.length = static_cast<int32_t>(e->payload.size());
    MIGGeneratorSample &s = e->sample;
    s.sn = REDASequenceNumber_fromInt64(seq);
    s.virtualSn = s.sn;
    s.flags = 0x01 | MIG_RTPS_DATA_FLAG_D;
    s.serializedData = e->serialized;
    s.data = e->serialized[0].buffer;
    s.filterInfoOffset = -1;
    // Taken before the move empties e. The Entry itself stays where it is, so the address remains
    // right.
    MIGGeneratorSample *out = &e->sample;
    samples[seq] = std::move(e);
    return out;
  }
  static TestHistory *of(COMMENDWriterSampleListener *l) { return static_cast<TestHistory *>(l->listenerData); }
  // Answers a request from the map. The return value is 1 even when the sample is missing; the
  // caller learns that from *valid and the null sample.
  static int onDataRequest(COMMENDWriterSampleListener *l, MIGGeneratorSample **sample, int *valid,
                           REDASequenceNumber *, REDASequenceNumber *nextRelevantSn, REDASequenceNumber *,
                           REDASequenceNumber *, void *, const COMMENDWriterInfo *, const REDASequenceNumber *requestSn,
                           int32_t filterIndex, uint32_t *filterStatus, const QEXNtpTime *, const MIGRtpsGuid *,
                           REDAWorker *) {
    TestHistory *me = of(l);
    ++me->requests;
    const int64_t r = REDASequenceNumber_toInt64(*requestSn);
    auto it = me->samples.find(r);
    // Finds the first number after the requested one, so holes are skipped. With samples 1, 2 and
    // 5, a request for 2 or 3 gives 5 as the next relevant number, and a request for 5 gives 6.
    auto next = me->samples.upper_bound(r);
    *nextRelevantSn = REDASequenceNumber_fromInt64(next != me->samples.end() ? next->first : r + 1);
    if (filterStatus != nullptr) {
      // By default the status words are 0 and 1, and they stay so unless the request has a filter
      // index and filteredOut lists the number. Then the second word becomes 0 and the first holds
      // the result, 1 for filtered out.
      filterStatus[0] = 0;
      filterStatus[1] = 1;
      auto f = me->filteredOut.find(r);
      if (filterIndex != 0x7FFFFFFF && f != me->filteredOut.end()) {
        filterStatus[1] = 0;
        filterStatus[0] = f->second ? 1 : 0;
      }
    }
    if (it == me->samples.end()) {
      *valid = 0;
      *sample = nullptr;
      return 1;
    }
    *valid = 1;
    *sample = &it->second->sample;
    // Raised only for a sample really lent and lowered in onDataLoanFinish, so 0 at the end of a
    // test means that every loan came back.
    ++me->loans;
    return 1;
  }
  static int onDataLoanFinish(COMMENDWriterSampleListener *l, MIGGeneratorSample *, const COMMENDWriterInfo *,
                              REDAWorker *) {
    --of(l)->loans;
    return 1;
  }
  static int onFirstUnacked(COMMENDWriterSampleListener *l, REDASequenceNumber *, const COMMENDWriterInfo *,
                            const MIGRtpsGuid *, int32_t, const REDASequenceNumber *firstUnackedSn, REDAWorker *) {
    of(l)->firstUnackedReports.push_back(REDASequenceNumber_toInt64(*firstUnackedSn));
    return 1;
  }
};

// The id 1 agrees with the encapsulation of the history's samples and with the designated
// encapsulation set on readers and locators below.
inline const QEXEncapsulationInfo kCdrLeEncapsulation = {1, 0, 0, 0};

class WriterWireFixture : public WriterServiceFixture {
 protected:
  static constexpr uint32_t kOid = 0x102;

  // Replaces the base SetUp without calling it: factory, worker, database and table area are
  // borrowed from the capture. The facade has to be complete before makeService() at the end.
  void SetUp() override {
    ASSERT_TRUE(capture.ok());
    factory = capture.factory();
    worker = capture.worker();
    database = capture.database();
    tableEA = capture.tableEA();
    generator = MIGGenerator_new(0x0A0B0C0D, 1, 2, capture.sender(), nullptr, &clock.base, factory);
    ASSERT_NE(nullptr, generator);
    events = QEXEventPassiveGenerator_new(&clock.base, nullptr);
    ASSERT_NE(nullptr, events);
    std::memset(static_cast<void *>(&facade), 0, sizeof facade);
    facade.sender = capture.sender();
    facade.configurator = capture.configurator();
    facade.generator = generator;
    facade.eventGenerator = events;
    facade.internalClock = &clock.base;
    facade.externalClock = &clock.base;
    facade.workerFactory = factory;
    facade.database = database;
    facade.exclusiveArea = tableEA;
    ASSERT_TRUE(makeService());
  }
  // The base TearDown is not called, because it would delete the database and worker that belong
  // to the capture. The service goes while sender, generator and events still exist, and the
  // destinations are removed after it.
  void TearDown() override {
    destroyService();
    cleanup();
    for (REDAWeakReference &d : destinations) {
      QEXNetioSender_removeDestination(capture.sender(), nullptr, &d, worker);
    }
    cleanup();
    if (generator != nullptr) MIGGenerator_delete(generator, worker);
    if (events != nullptr) QEXEventPassiveGenerator_delete(events);
  }

  // A destination of the capture's transport on a port of its own.
  REDAWeakReference destinationOn(uint32_t port) {
    QEXNetioLocatorInfo info{};
    info.locator.kind = SenderCapture::kClassId;
    // The address is the same for all destinations. They differ by port, which WireSub keeps, so a
    // test can tell where a datagram went.
    info.locator.address.network_ordered_value[15] = 1;
    info.locator.port = port;
    REDAWeakReference wr{};
    EXPECT_EQ(1, QEXNetioSender_addDestination(capture.sender(), nullptr, nullptr, nullptr, 0, &wr, nullptr, &info,
                                               worker));
    destinations.push_back(wr);
    return wr;
  }

  // The writer record: one encapsulation (CDR little endian), the history's listeners.
  void makeWriter(void *tokenBucket = nullptr, const std::function<void(COMMENDSrWriterRO &)> &shape = nullptr) {
    COMMENDSrWriterRO ro{};
    // The record owns what its read-only area points to and gives it back when it goes.
    ro._encapsulationCount = 1;
    QEXOsapiHeap_allocateArray(&ro._encapsulations, 1, "QEXEncapsulationInfo");
    ro._encapsulations[0] = kCdrLeEncapsulation;
    ro._rtpsOverhead = 64;
    ro._trackLocatorSnState = 1;
    ro._tokenBucket = tokenBucket;
    // Runs after the defaults, so a caller can override them, and before the record is made from
    // ro.
    if (shape) shape(ro);
    // The group is passed separately because addWriter replaces the one in ro.
    writer = addWriter(kOid, ro._destinationGroup, &ro);
    writerArea([&](COMMENDSrWriterRW *w) {
      w->parent._sListener = &history.listener;
      w->_aListener = &history.activity;
      w->parent._maxBytesPerNackResponse = 131072;
      w->parent._firstAvailableSn = REDASequenceNumber_fromInt64(1);
      w->_samplesPerVirtualHeartbeat = -1;
      w->_virtualHeartbeatPeriod = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};
      w->parent._filterBypassTime = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};
      // The reference is known only once addWriter has returned, so it is filled in here along
      // with the listeners.
      w->_selfWR = writer;
      // Done on the record's own area, after addWriter has zeroed it, because nodes will link to
      // these very heads.
      REDAInlineList_init(&w->_unicastPendingAckList);
      REDAInlineList_init(&w->_multicastPendingAckList);
    });
  }
  template <typename F>
  void writerArea(F f) {
    change<COMMENDSrWriterRW>(service->_writerCursorPW[2], writer, f);
  }

  // A unicast reader of the writer on its own destination and locator, made by hand, listed in
  // the locator as an assertion would list it.
  struct WireReader {
    MIGRtpsGuid guid;
    REDAWeakReference wr;
    REDAWeakReference locator;
    REDAWeakReference destination;
    uint32_t port;
  };
  // Adds the reader record and ties it to its locator in both directions. To put two readers on
  // one locator, pass the first one's locator and destination; with the locator alone, a new
  // destination is still made on the port.
  WireReader addWireReader(uint32_t objectId, uint32_t port, const REDAWeakReference *sharedLocator = nullptr,
                           const REDAWeakReference *sharedDestination = nullptr) {
    WireReader r{};
    // The prefix is fixed, so objectId must differ between readers of the writer, or the second
    // would reuse and clear the record of the first.
    r.guid = {{0x11111111u, 0x22222222u, 0x33333333u}, objectId};
    r.port = port;
    r.destination = sharedDestination != nullptr ? *sharedDestination : destinationOn(port);
    r.locator = sharedLocator != nullptr ? *sharedLocator : addLocatorOn(kOid, r.destination, 0);
    r.wr = addRemoteReader(kOid, r.guid);
    change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], r.wr,
                                          [&](COMMENDSrWriterRemoteReaderRW *rr) {
      rr->flags = COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE;
      rr->filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
      rr->unicastLocatorWRs[0] = r.locator;
      rr->unicastDestinationWRs[0] = r.destination;
      rr->unicastLocatorCount = 1;
      rr->unicastDesignatedEncapsulation[0] = 1;
      rr->unicastMessageSizeMax = 65000;
      rr->timeOfLastRepair = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};
      rr->keyPtr = nullptr;
      // The reader area refers to itself, so this must be its address inside the record.
      rr->rwPtr = rr;
      REDAInlineListNode_init(&rr->pendingAckNode);
    });
    change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator, [&](COMMENDSrWriterLocatorRW *l) {
      // The array has a fixed size: past COMMEND_SRW_LOCATOR_READER_MAX readers it stops growing,
      // while refcount and the linked list below still take in each one.
      if (l->refcount < COMMEND_SRW_LOCATOR_READER_MAX) l->remoteReaderWR[l->remoteReaderCount++] = r.wr;
      ++l->refcount;
      l->usagecount = 1;
      l->designatedEncapsulation = 1;
      l->destinationMessageSizeMax = 65000;
      // The node comes from the service's own pool, like the list it joins, so the service has to
      // exist by now.
      auto *node = static_cast<COMMENDSrWriterLocatorReaderNode *>(
          REDAFastBufferPool_getBuffer(service->_weakReferencePool));
      REDAInlineListNode_init(&node->node);
      node->remoteReaderWR = r.wr;
      REDAInlineList_addNodeToBackEA(&l->remoteReaderList, &node->node);
    });
    return r;
  }

  // What ACKNACK processing leaves for the NACK response event: the reader's NACKed set [first,
  // last] and its pending flag; then the event itself, as the event thread runs it.
  void nackFrom(const REDAWeakReference &reader, int64_t first, int64_t last) {
    change<COMMENDSrWriterRemoteReaderRW>(service->_remoteReaderCursorPW[1], reader,
                                          [&](COMMENDSrWriterRemoteReaderRW *rr) {
      const REDASequenceNumber lead = REDASequenceNumber_fromInt64(first);
      // The bitmap starts at the first number and needs one bit for each number in the range. From
      // 3 to 5 that is a lead of 3 and 5 - 3 + 1 = 3 bits.
      MIGRtpsBitmap_reset(&rr->nackBitmap, &lead, static_cast<int32_t>(last - first + 1));
      for (int64_t s = first; s <= last; ++s) {
        const REDASequenceNumber x = REDASequenceNumber_fromInt64(s);
        MIGRtpsBitmap_setBit(&rr->nackBitmap, &x, 1);
      }
      // Added to the flags already there, because the reader must remain valid and active.
      rr->flags |= COMMEND_SRW_RR_FLAG_NACK_PENDING;
    });
  }
  void fireSendDataEvent(const REDAWeakReference &reader) {
    COMMENDSrWriterSendDataEventStorage st{reader, nullptr};
    QEXEventGeneratorListenerStorage storage{};
    // The event storage is an opaque block, so the reader reference is copied into its start as
    // bytes. All three time arguments are the clock's present value.
    std::memcpy(&storage, &st, sizeof st);
    QEXNtpTime newTime{}, newSnooze{};
    EXPECT_EQ(0, COMMENDSrWriterService_onSendDataEvent(&service->_sendDataEventListener.base, &newTime, &newSnooze,
                                                        &clock.now, &clock.now, &clock.now, &storage, worker));
  }

  // Clearing is the default, so each call returns what was sent since the one before. Pass false
  // to look at the same datagrams again later.
  std::vector<WireSub> traffic(bool clear = true) {
    bool ok = false;
    std::vector<WireSub> t = decodeWriterTraffic(capture.messages(), &ok);
    EXPECT_TRUE(ok) << "every datagram parses";
    if (clear) capture.clear();
    return t;
  }
  COMMENDLocalWriterStatistics writerStats() {
    COMMENDLocalWriterStatistics s{};
    // The statistics are copied while the cursor holds the record, so the test can read them
    // without one.
    writerArea([&](COMMENDSrWriterRW *w) { s = *w->parent._stats; });
    return s;
  }

  // Declared first and therefore destroyed last, after TearDown has used its sender and database.
  SenderCapture capture;
  MIGGenerator *generator = nullptr;
  QEXEventPassiveGenerator *events = nullptr;
  FixedClock clock;
  // The writer record points at the listeners in here, so it has to outlive the service; TearDown
  // destroys the service before any member goes.
  TestHistory history;
  std::vector<REDAWeakReference> destinations;
  REDAWeakReference writer{};
};


// ---------------------------------------------------------------------------------------------
// An asynchronous writer over the real job dispatcher: a token bucket (the flow controller) that
// grants a fixed number of units each time the test adds tokens, the writer's three job groups,
// and the send agent of its one reader's locator.

inline int compareJobSn(const QEXEventJobDispatcherParam *stored, const QEXEventJobDispatcherParam *given) {
  // Without a parameter to compare with, the answer is "different". Only the leading sequence
  // number counts, and the result tells equal from unequal without giving an order.
  if (given == nullptr) return 1;
  return std::memcmp(stored, given, sizeof(REDASequenceNumber)) == 0 ? 0 : 1;
}

// The same test over the longer key of a fragment job, so two jobs match only when every byte of
// that key does.
inline int compareFragmentJobKey(const QEXEventJobDispatcherParam *stored, const QEXEventJobDispatcherParam *given) {
  if (given == nullptr) return 1;
  return std::memcmp(stored, given, sizeof(COMMENDSrWriterFragmentJobKey)) == 0 ? 0 : 1;
}

class WriterAgentFixture : public WriterWireFixture {
 protected:
  void SetUp() override {
    WriterWireFixture::SetUp();
    QEXEventJobDispatcherProperty p;
    std::memset(&p, 0, sizeof p);
    p.isPassive = activeThread ? 0 : 1;
    const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    p.definedJobPoolGrowth = growth;
    p.scheduledJobPoolGrowth = growth;
    p.agentPoolGrowth = growth;
    p.groupPoolGrowth = growth;
    p.threadPoolGrowth = growth;
    p.tokenBucketPoolGrowth = growth;
    // The dispatcher uses the factory and worker, which the base SetUp has just borrowed from the
    // capture.
    dispatcher = QEXEventJobDispatcher_new(&clock.base, nullptr, factory, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           &p, worker);
    ASSERT_NE(nullptr, dispatcher);
    facade.jobDispatcher = dispatcher;
    QEXEventJobDispatcherThreadProperty tp;
    std::memset(&tp, 0, sizeof tp);
    tp.isPassive = activeThread ? 0 : 1;
    tp.stackSize = -1;
    thread = QEXEventJobDispatcher_assertThread(dispatcher, nullptr, tableEA, &tp, worker);
    ASSERT_NE(nullptr, thread);
  }
  void TearDown() override {
    // The agents go first, since each holds a pointer to the service that the next line destroys.
    // The groups, bucket and thread are named by the writer record, so they are removed after it,
    // and the dispatcher itself comes last.
    for (QEXEventJobDispatcherAgent *a : agents) QEXEventJobDispatcher_removeAgent(dispatcher, a, worker);
    WriterWireFixture::TearDown();
    for (QEXEventJobDispatcherGroup *g : groups) QEXEventJobDispatcher_removeGroup(dispatcher, g, worker);
    if (bucket != nullptr) QEXEventJobDispatcher_removeTokenBucket(dispatcher, bucket, worker);
    if (thread != nullptr) QEXEventJobDispatcher_removeThread(dispatcher, thread, worker);
    EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(dispatcher, worker));
    EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(dispatcher, worker));
    EXPECT_EQ(1, QEXEventJobDispatcher_delete(dispatcher, worker));
  }

  // An asynchronous writer whose bucket grants bytesPerGrant units each time tokens are added.
  void makeAsynchronousWriter(int32_t bytesPerGrant, int32_t fragmentSize = 0) {
    QEXEventJobDispatcherTokenBucketProperty bp;
    std::memset(&bp, 0, sizeof bp);
    // A passive bucket gets its tokens from addTokens() alone, so grant() decides when the writer
    // may send. With room for one token, unused grants do not pile up: at 1000 units each, two
    // grants in a row still leave 1000.
    bp.isPassive = 1;
    bp.bytesPerToken = bytesPerGrant;
    bp.maxTokens = 1;
    bp.tokensAddedPerPeriod = 1;
    bp.tokensLeakedPerPeriod = -1;
    bp.period = {1, 0};
    bucket = QEXEventJobDispatcher_assertTokenBucket(dispatcher, nullptr, nullptr, nullptr, nullptr, nullptr, &bp,
                                                     worker);
    ASSERT_NE(nullptr, bucket);
    makeWriter(bucket, [&](COMMENDSrWriterRO &ro) {
      ro._asynchPublisherThread = thread;
      // A fragment size of 0 leaves fragmentation off.
      ro._fragmentationEnabled = fragmentSize > 0 ? 1 : 0;
      ro._fragmentSize = fragmentSize;
    });
    QEXEventJobDispatcherGroupProperty gp = {-1, 1, 0};
    QEXEventJobDispatcherGroup *made[3] = {};
    // The kinds are 0 for samples, 1 for repaired samples and 2 for repaired fragments, the order
    // in which made[] is stored into the writer below. Only kind 2 needs the fragment key to tell
    // its jobs apart.
    for (int32_t kind = 0; kind < 3; ++kind) {
      QEXEventJobDispatcherParam param;
      std::memset(&param, 0, sizeof param);
      COMMENDSrWriterJobGroupStorage g{kind, writer};
      std::memcpy(&param, &g, sizeof g);
      made[kind] = QEXEventJobDispatcher_assertGroup(dispatcher, kind == 2 ? &compareFragmentJobKey : &compareJobSn, nullptr,
                                                     &param, &gp, worker);
      ASSERT_NE(nullptr, made[kind]);
      groups.push_back(made[kind]);
    }
    writerArea([&](COMMENDSrWriterRW *w) {
      w->_sampleJobGroup = made[0];
      w->_repairSampleJobGroup = made[1];
      w->_repairFragmentJobGroup = made[2];
      // Set by hand for the one reader and locator added next, because addWireReader does not
      // touch the writer's counts.
      w->_numActiveRR = 1;
      w->_activeUnicastLocatorCount = 1;
    });
    r = addWireReader(0x107, 7600);
    QEXEventJobDispatcherParam param;
    std::memset(&param, 0, sizeof param);
    // The agent function gets the service in the first pointer and the locator's reference in the
    // bytes after it.
    param.pointer[0] = service;
    std::memcpy(&param.pointer[1], &r.locator, sizeof r.locator);
    const int32_t value = 0;
    QEXEventJobDispatcherAgent *a = QEXEventJobDispatcher_assertAgent(
        dispatcher, bucket, thread, &COMMENDSrWriterService_agentFunction, &param, &value, worker);
    ASSERT_NE(nullptr, a);
    agents.push_back(a);
    // The locator can be given its agent only now, because the agent's parameter needed the
    // locator's reference first. The size of 1400 replaces the 65000 set by addWireReader.
    change<COMMENDSrWriterLocatorRW>(service->_locatorCursorPW[1], r.locator, [&](COMMENDSrWriterLocatorRW *l) {
      l->jobAgent = a;
      l->destinationMessageSizeMax = 1400;
    });
  }
  int write(int64_t seq, size_t size = 12) {
    // The sample enters the history before the write, so it is there when an agent asks for it,
    // and it stays for later repairs.
    MIGGeneratorSample *s = history.add(seq, size);
    const REDASequenceNumber first = REDASequenceNumber_fromInt64(1);
    const QEXNtpTime wait = {0, 0};
    return COMMENDSrWriterService_write(&service->methods, nullptr, &writer, &first, &first, s, &clock.now, &wait,
                                        nullptr, worker);
  }
  // One refill of the bucket, then (passive thread) one run of the agents it made ready.
  void grant() {
    // The tokens must be there before the agents run. With an active thread the call returns
    // without waiting for the sending, so the test has to wait for the traffic itself.
    ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(dispatcher, bucket, worker));
    if (!activeThread) QEXEventJobDispatcher_executeThreadAgents(dispatcher, thread, worker);
  }
  // Turns traffic into short strings for comparison. DATA 3 becomes D3, two fragments of sample 4
  // starting at 2 become F4:2+2, a GAP from 5 with base 8 becomes G5-8, and a HEARTBEAT for 1 to 4
  // becomes H1-4. The set bits of a GAP are not shown.
  static std::vector<std::string> shape(const std::vector<WireSub> &t) {
    std::vector<std::string> out;
    for (const WireSub &s : t) {
      if (s.id == 0x15) out.push_back("D" + std::to_string(s.sn));
      if (s.id == 0x16) {
        out.push_back("F" + std::to_string(s.sn) + ":" + std::to_string(s.fragmentStart) + "+" +
                      std::to_string(s.fragments));
      }
      if (s.id == 0x08) out.push_back("G" + std::to_string(s.sn) + "-" + std::to_string(s.last));
      if (s.id == 0x07) out.push_back("H" + std::to_string(s.sn) + "-" + std::to_string(s.last));
    }
    return out;
  }

  // Set before SetUp: the agents run on a dispatcher thread of their own; otherwise grant() runs
  // them on the test's thread.
  bool activeThread = false;
  QEXEventJobDispatcher *dispatcher = nullptr;
  QEXEventJobDispatcherThread *thread = nullptr;
  QEXEventJobDispatcherTokenBucket *bucket = nullptr;
  // Kept in the order they were made so that TearDown can remove them, which it does only after
  // the service is gone.
  std::vector<QEXEventJobDispatcherGroup *> groups;
  std::vector<QEXEventJobDispatcherAgent *> agents;
  WireReader r{};
};

}  // namespace korvane::test
