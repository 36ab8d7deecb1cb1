// Test fixture of the anonymous writer service: a table database, a registry with fake UDPv4,
// UDPv6 and shared-memory transports that record every datagram sent, a thread-less facade on a
// clock that stands still until the test moves it, and the service over them. A scripted history
// stands behind the writers' sample listener; sent datagrams are read back by a small decoder of
// its own, and received ones are handed straight to the facade's interpreter.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rtps/tests/interpreter_feed.h"
#include "containers/database.h"
#include "netio/configurator.h"
#include "netio/tests/fake_plugin.h"
#include "platform/tests/log_capture.h"
#include "protocol/anon_writer_service.h"
#include "protocol/commend_log.h"
#include "protocol/facade.h"
#include "protocol/service_cursor.h"
#include "protocol/tests/test_payloads.h"
#include "rtps/message_format.h"
#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {

class AnonLogCapture : public LogCapture {
 public:
  AnonLogCapture() { openModule(&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps, 0x3); }
};

// The history behind a writer: samples by sequence number, lent and given back.
struct ScriptedHistory {
  COMMENDWriterSampleListener listener{};  // first member: the listener is the history
  struct Stored {
    std::vector<char> payload;
    MIGGeneratorSerializedData serialized{};
    MIGGeneratorSample sample{};
  };
  std::map<int64_t, std::unique_ptr<Stored>> samples;
  std::vector<int64_t> requests;
  int lent = 0, returned = 0;
  int mostLent = 0;  // the most samples lent at once
  int failRequests = 0;           // that many requests fail
  int invalidRequests = 0;        // that many requests find nothing
  bool keepNextRelevant = false;  // requests leave nextRelevantSn where it was

  ScriptedHistory() {
    listener.onDataRequest = &onDataRequest;
    listener.onDataLoanFinish = &onDataLoanFinish;
  }
  // A sample of size octets: the encapsulation header, then the number's low octet.
  MIGGeneratorSample *add(int64_t sn, size_t size = 8) { return add(sn, cdrPayload(size, static_cast<char>(sn))); }
  MIGGeneratorSample *add(int64_t sn, std::vector<char> payload) {
    auto s = std::make_unique<Stored>();
    s->payload = std::move(payload);
    s->serialized.buffer = {static_cast<int32_t>(s->payload.size()), s->payload.data()};
    const REDASequenceNumber number = REDASequenceNumber_fromInt64(sn);
    MIGGeneratorSample_set(&s->sample, &number, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                           MIG_RTPS_DATA_FLAG_D | 0x01, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &s->serialized);
    MIGGeneratorSample *p = &s->sample;
    samples[sn] = std::move(s);
    return p;
  }
  static int onDataRequest(COMMENDWriterSampleListener *l, MIGGeneratorSample **sample, int *valid,
                           REDASequenceNumber *, REDASequenceNumber *nextRelevantSn, REDASequenceNumber *,
                           REDASequenceNumber *, void *, const COMMENDWriterInfo *, const REDASequenceNumber *requestSn,
                           int32_t, uint32_t *, const QEXNtpTime *, const MIGRtpsGuid *, REDAWorker *) {
    auto *me = reinterpret_cast<ScriptedHistory *>(l);
    const int64_t sn = REDASequenceNumber_toInt64(*requestSn);
    me->requests.push_back(sn);
    if (me->failRequests > 0) {
      --me->failRequests;
      return 0;
    }
    auto it = me->samples.upper_bound(sn);
    const int64_t next = it != me->samples.end() ? it->first : sn + 1;
    auto found = me->samples.find(sn);
    if (me->invalidRequests > 0 || found == me->samples.end()) {
      if (me->invalidRequests > 0) --me->invalidRequests;
      *valid = 0;
      if (!me->keepNextRelevant) *nextRelevantSn = REDASequenceNumber_fromInt64(next);
      return 1;
    }
    *sample = &found->second->sample;
    *valid = 1;
    if (!me->keepNextRelevant) *nextRelevantSn = REDASequenceNumber_fromInt64(next);
    ++me->lent;
    if (me->lent - me->returned > me->mostLent) me->mostLent = me->lent - me->returned;
    return 1;
  }
  static int onDataLoanFinish(COMMENDWriterSampleListener *l, MIGGeneratorSample *, const COMMENDWriterInfo *,
                              REDAWorker *) {
    ++reinterpret_cast<ScriptedHistory *>(l)->returned;
    return 1;
  }
};

// One submessage of a sent datagram, decoded from the standard's layouts.
struct SentSubmessage {
  uint8_t id = 0, flags = 0;
  uint32_t readerId = 0, writerId = 0;
  int64_t sn = 0;        // DATA writerSN, GAP gapStart, HEARTBEAT firstSN
  int64_t second = 0;    // GAP gapList base, HEARTBEAT lastSN
  int32_t count = 0;     // HEARTBEAT count
  size_t payload = 0;    // DATA: octets after the writerSN (inline QoS and data)
};
struct SentMessage {
  std::string magic;
  ZOVA_Transport_Address address{};
  uint32_t port = 0;
  std::vector<SentSubmessage> submessages;
  std::vector<int64_t> dataSns() const {
    std::vector<int64_t> v;
    for (const SentSubmessage &s : submessages) {
      if (s.id == MIG_RTPS_DATA) v.push_back(s.sn);
    }
    return v;
  }
  int countOf(uint8_t id) const {
    int n = 0;
    for (const SentSubmessage &s : submessages) n += s.id == id ? 1 : 0;
    return n;
  }
};

inline SentMessage only(const std::vector<SentMessage> &v) {
  EXPECT_EQ(1u, v.size());
  return v.empty() ? SentMessage{} : v[0];
}

inline uint32_t readU32(const std::string &b, size_t at, bool little) {
  const auto o = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])); };
  return little ? (o(0) | o(1) << 8 | o(2) << 16 | o(3) << 24) : (o(3) | o(2) << 8 | o(1) << 16 | o(0) << 24);
}
inline int64_t readSn(const std::string &b, size_t at, bool little) {
  return static_cast<int64_t>(static_cast<int32_t>(readU32(b, at, little))) * 4294967296LL + readU32(b, at + 4, little);
}

inline SentMessage decode(const FakeSend &s) {
  SentMessage m;
  m.address = s.address;
  m.port = s.port;
  const std::string &b = s.bytes;
  if (b.size() < 20) return m;
  m.magic = b.substr(0, 4);
  size_t at = 20;
  while (at + 4 <= b.size()) {
    SentSubmessage sub;
    sub.id = static_cast<uint8_t>(b[at]);
    sub.flags = static_cast<uint8_t>(b[at + 1]);
    const bool little = (sub.flags & 1) != 0;
    const uint32_t length = little ? (static_cast<uint8_t>(b[at + 2]) | static_cast<uint8_t>(b[at + 3]) << 8)
                                   : (static_cast<uint8_t>(b[at + 3]) | static_cast<uint8_t>(b[at + 2]) << 8);
    const size_t body = at + 4;
    if (body + length > b.size()) break;
    switch (sub.id) {
      case MIG_RTPS_DATA:
        sub.readerId = readU32(b, body + 4, false);
        sub.writerId = readU32(b, body + 8, false);
        sub.sn = readSn(b, body + 12, little);
        sub.payload = length - 20;
        break;
      case MIG_RTPS_GAP:
        sub.readerId = readU32(b, body, false);
        sub.writerId = readU32(b, body + 4, false);
        sub.sn = readSn(b, body + 8, little);
        sub.second = readSn(b, body + 16, little);
        break;
      case MIG_RTPS_HEARTBEAT:
        sub.readerId = readU32(b, body, false);
        sub.writerId = readU32(b, body + 4, false);
        sub.sn = readSn(b, body + 8, little);
        sub.second = readSn(b, body + 16, little);
        sub.count = static_cast<int32_t>(readU32(b, body + 24, little));
        break;
      default:
        break;
    }
    m.submessages.push_back(sub);
    at = body + length;
  }
  return m;
}

// A clock that stands still until the test moves it.
struct StillClock {
  QEXClock base{};
  QEXNtpTime now{1000, 0};
  StillClock() {
    base.getTime = [](QEXClock *c, QEXNtpTime *t) {
      *t = reinterpret_cast<StillClock *>(c)->now;
      return true;
    };
  }
};

inline QEXNetioLocator locatorOf(int32_t kind, const char *address, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = kind;
  l.address = addressOf(address);
  l.port = port;
  return l;
}

// The ACKNACK of a reader asking for the numbers of its set from lead on, after an INFO_REPLY
// naming where the answer goes.
inline std::vector<char> acknack(const MIGRtpsGuidPrefix &source, uint32_t readerId, uint32_t writerId,
                                 int64_t lead, const std::vector<int> &bits, const QEXNetioLocator *reply,
                                 bool final = false, bool little = true) {
  Datagram d(source);
  if (reply != nullptr) d.infoReply({*reply}, nullptr, little);
  Bytes body;
  body.be32(readerId).be32(writerId).sn(static_cast<int32_t>(lead >> 32), static_cast<uint32_t>(lead), little);
  body.u32(static_cast<uint32_t>(bits.size()), little);
  std::vector<uint32_t> words((bits.size() + 31) / 32, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) words[i / 32] |= 0x80000000u >> (i % 32);
  }
  for (uint32_t w : words) body.u32(w, little);
  body.u32(1, little);
  d.sub(MIG_RTPS_ACK, static_cast<uint8_t>((little ? 1 : 0) | (final ? 2 : 0)), body);
  return d.b.v;
}

constexpr MIGRtpsGuidPrefix PEER_PREFIX = {0x0B0B0B0B, 0x0C0C0C0C, 0x0D0D0D0D};
constexpr uint32_t PEER_READER_OID = 0x000100C7;
// A user writer and reader (no key) that an anonymous writer may serve as well.
constexpr uint32_t USER_ANON_WRITER_OID = 0x00000303;
constexpr uint32_t USER_PEER_READER_OID = 0x00000304;

class AnonWriterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "anon writer test");
    adminEA = REDAWorkerFactory_createExclusiveArea(factory, 50);
    database = REDADatabase_new(factory, adminEA, nullptr, worker);
    ASSERT_NE(nullptr, database);
    tableEA = REDADatabase_createExclusiveArea(database, 10, worker);
    registry = QEXNetioConfigurator_new(nullptr, database, tableEA, &registryStop, worker);
    ASSERT_NE(nullptr, registry);
    ZOVA_Transport_Address any = addressOf("::");
    const struct {
      FakePlugin *plugin;
      const char *alias;
    } installs[] = {{&udp4, "builtin.udpv4"}, {&udp6, "builtin.udpv6"}, {&shmem, "builtin.shmem"}};
    for (const auto &i : installs) {
      REDAWeakReference handle{};
      ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry, &handle, i.plugin->plugin(), i.alias, &any,
                                                               worker));
    }
    ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry, worker));
    COMMENDActiveFacadeProperty p;
    COMMENDActiveFacadeProperty_getDefault(&p);
    p.hostId = 0x01010101;
    p.appId = 0x02020202;
    p.instanceId = 1;
    facade = COMMENDPassiveFacade_new(factory, database, tableEA, &clock.base, &clock.base, &p, registry, worker);
    ASSERT_NE(nullptr, facade);
    COMMENDAnonWriterServiceProperty sp{{16, -1, -1, 1}, {16, -1, -1, 1}, {16, -1, -1, 1}};
    service = COMMENDAnonWriterService_new(database, facade, &sp, tableEA, worker);
    ASSERT_NE(nullptr, service);
    COMMENDAnonWriterServiceWriterProperty_getDefault(&property);
  }

  void TearDown() override {
    if (service != nullptr) {
      COMMENDAnonWriterService_shutdown(&service->methods, worker);
      COMMENDAnonWriterService_delete(&service->methods, worker);
    }
    cleanup();
    if (facade != nullptr) COMMENDPassiveFacade_delete(facade, worker);
    cleanup();
    if (registry != nullptr) {
      EXPECT_EQ(1, QEXNetioConfigurator_shutdown(registry, worker));
      cleanup();
      QEXNetioConfigurator_delete(registry, worker);
    }
    REDADatabase_destroyExclusiveArea(database, tableEA, worker);
    cleanup();
    EXPECT_EQ(1, REDADatabase_delete(database, worker));
    REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }

  void cleanup() {
    int canBeDeleted = 0;
    for (int i = 0; i < 4; ++i) REDADatabase_cleanup(database, &canBeDeleted, worker);
  }

  COMMENDWriterService *methods() { return &service->methods; }

  int create(uint32_t oid, REDAWeakReference *wr, ScriptedHistory &history,
             const COMMENDAnonWriterServiceWriterProperty *p, const REDASequenceNumber *first = nullptr,
             const REDASequenceNumber *last = nullptr) {
    COMMENDWriterInfo info{{oid, 0, 0, 0, 0}};
    return methods()->createWriter(methods(), wr, oid, &history.listener, nullptr, nullptr, &info,
                                   reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(p), first, last,
                                   first, last, nullptr, tableEA, worker);
  }

  int assertReader(const REDAWeakReference &writer, const MIGRtpsGuid &guid,
                   const std::vector<QEXNetioLocator> &locators) {
    std::vector<COMMENDAnonLocatorNode> nodes(locators.size());
    REDAInlineList list;
    REDAInlineList_init(&list);
    for (size_t i = 0; i < locators.size(); ++i) {
      REDAInlineListNode_init(&nodes[i].node);
      nodes[i].locator = locators[i];
      REDAInlineList_addNodeToBackEA(&list, &nodes[i].node);
    }
    COMMENDAnonRemoteReaderProperty rp{&list};
    return methods()->assertRemoteReader(methods(), nullptr, nullptr, &writer, nullptr, &guid, nullptr, 0, nullptr,
                                         reinterpret_cast<const COMMENDRemoteReaderProperty *>(&rp), worker);
  }

  int write(const REDAWeakReference &writer, MIGGeneratorSample *sample) {
    return methods()->write(methods(), nullptr, &writer, nullptr, nullptr, sample, nullptr, nullptr, nullptr, worker);
  }

  // The datagrams a transport has sent since the last call.
  std::vector<SentMessage> sent(FakePlugin &plugin) {
    std::vector<SentMessage> v;
    std::lock_guard<std::mutex> g(plugin.mutex);
    for (const FakeSend &s : plugin.sends) v.push_back(decode(s));
    plugin.sends.clear();
    return v;
  }

  // Moves the clock and fires what is due.
  void advance(int32_t seconds) {
    clock.now.sec += seconds;
    COMMENDPassiveFacade_fireEvents(facade, worker);
  }

  void receive(const std::vector<char> &datagram) {
    korvane::test::parseDatagram(facade->interpreter, datagram, clock.now, worker);
  }

  // The writer's read-write area, copied.
  COMMENDAnonWriterRW writerArea(const REDAWeakReference &wr) {
    COMMENDAnonWriterRW rw{};
    REDACursor *c = COMMENDService_startCursor(COMMENDLog_SUBMODULE_ANON_WRITER, service->writerCursor, worker, "test",
                                               "test", false);
    EXPECT_NE(nullptr, c);
    if (c == nullptr) return rw;
    if (REDACursor_gotoWeakReference(c, nullptr, &wr)) {
      REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0);
    } else {
      ADD_FAILURE() << "no such writer";
    }
    REDACursor_finish(c);
    return rw;
  }

  int recordCount(REDACursorPerWorker *perWorker) {
    REDACursor *c = COMMENDService_startCursor(COMMENDLog_SUBMODULE_ANON_WRITER, perWorker, worker, "test", "test",
                                               false);
    EXPECT_NE(nullptr, c);
    if (c == nullptr) return -1;
    const int n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }

  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *adminEA = nullptr;
  REDADatabase *database = nullptr;
  REDAExclusiveArea *tableEA = nullptr;
  QEXEventActiveObjectListener registryStop{};
  QEXNetioConfigurator *registry = nullptr;
  FakePlugin udp4{QEX_NETIO_LOCATOR_KIND_UDPv4, 32, 65507, "udpv4"};
  FakePlugin udp6{QEX_NETIO_LOCATOR_KIND_UDPv6, 128, 65507, "udpv6"};
  FakePlugin shmem{QEX_NETIO_LOCATOR_KIND_SHMEM, 128, 65507, "shmem"};
  StillClock clock;
  COMMENDPassiveFacade *facade = nullptr;
  COMMENDAnonWriterService *service = nullptr;
  COMMENDAnonWriterServiceWriterProperty property{};
};

}  // namespace korvane::test
