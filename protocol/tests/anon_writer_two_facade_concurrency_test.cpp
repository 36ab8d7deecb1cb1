// The anonymous writer between two participants over real transports: announcements heard by the
// other participant's interpreter, the domain broadcast as "RTPX" over multicast on the loopback
// interface, and ACKNACK answers that go back the way the request named.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/anon_reader_service.h"
#include "protocol/anon_writer_service.h"
#include "protocol/tests/anon_writer_fixture.h"
#include "protocol/tests/two_facade_fixture.h"

using namespace korvane::test;

namespace {

constexpr uint32_t kReaderOid = PEER_READER_OID;

// What the reader participant's interpreter hands to a listener for one remote writer.
struct Heard {
  uint8_t id;
  int64_t sn;       // DATA writerSN, GAP gapStart, HEARTBEAT firstSN
  int64_t second;   // GAP gapList base, HEARTBEAT lastSN
  MIGRtpsGuidPrefix source;
};

class HeardList {
 public:
  HeardList() {
    listener_.onSubmessage = &onSubmessage;
    listener_.listenerData = this;
  }
  MIGInterpreterListener *listener() { return &listener_; }
  std::vector<Heard> all() {
    std::lock_guard<std::mutex> g(mutex_);
    return heard_;
  }
  std::vector<std::string> contents() {
    std::vector<std::string> v;
    for (const Heard &h : all()) {
      if (h.id == MIG_RTPS_DATA) v.push_back("D" + std::to_string(h.sn));
      if (h.id == MIG_RTPS_GAP) v.push_back("G" + std::to_string(h.sn) + "-" + std::to_string(h.second));
      if (h.id == MIG_RTPS_HEARTBEAT) v.push_back("H" + std::to_string(h.sn) + "-" + std::to_string(h.second));
    }
    return v;
  }
  int dataCount() {
    int n = 0;
    for (const Heard &h : all()) n += h.id == MIG_RTPS_DATA ? 1 : 0;
    return n;
  }

 private:
  static int onSubmessage(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *, void *,
                          REDAWorker *) {
    auto *me = static_cast<HeardList *>(l->listenerData);
    const bool little = (c->submessageFlags & 1) != 0;
    std::string body(c->submessageBody, static_cast<size_t>(c->submessageLength > 0 ? c->submessageLength : 0));
    Heard h{static_cast<uint8_t>(c->submessageId), 0, 0, c->sourceGuidPrefix};
    if (body.size() >= 16) {
      h.sn = readSn(body, 0, little);
      h.second = readSn(body, 8, little);
    }
    std::lock_guard<std::mutex> g(me->mutex_);
    me->heard_.push_back(h);
    return 1;
  }
  MIGInterpreterListener listener_{};
  std::mutex mutex_;
  std::vector<Heard> heard_;
};

// Records the first octets and the destination of every datagram a plug-in sends.
class SendTap {
 public:
  explicit SendTap(ZOVA_Transport_Plugin *plugin) : plugin_(plugin), original_(plugin->send) {
    std::lock_guard<std::mutex> g(registryMutex());
    registry().push_back(this);
    plugin->send = &send;
  }
  ~SendTap() {
    std::lock_guard<std::mutex> g(registryMutex());
    plugin_->send = original_;
    registry().clear();
  }
  SendTap(const SendTap &) = delete;
  SendTap &operator=(const SendTap &) = delete;
  // Datagrams sent to the address: their first four octets.
  std::vector<std::string> magicsTo(const ZOVA_Transport_Address &address) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<std::string> v;
    for (const auto &s : sends_) {
      if (std::memcmp(&s.first, &address, sizeof address) == 0) v.push_back(s.second);
    }
    return v;
  }

 private:
  static std::mutex &registryMutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<SendTap *> &registry() {
    static std::vector<SendTap *> r;
    return r;
  }
  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *resource,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *worker) {
    SendTap *me = nullptr;
    {
      std::lock_guard<std::mutex> g(registryMutex());
      for (SendTap *t : registry()) {
        if (t->plugin_ == self) me = t;
      }
    }
    if (me == nullptr) return 0;
    std::string magic;
    for (int i = 0; i < count && magic.size() < 4; ++i) {
      magic.append(buffers[i].pointer, static_cast<size_t>(buffers[i].length));
    }
    {
      std::lock_guard<std::mutex> g(me->mutex_);
      me->sends_.emplace_back(*address, magic.substr(0, 4));
    }
    return me->original_(self, resource, address, port, priority, buffers, count, worker);
  }
  ZOVA_Transport_Plugin *plugin_;
  ZOVA_Transport_SendFunction original_;
  std::mutex mutex_;
  std::vector<std::pair<ZOVA_Transport_Address, std::string>> sends_;
};

class AnonWriterTwoFacadeTest : public TwoFacadeFixture {
 protected:
  void SetUp() override {
    TwoFacadeFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    makeService();
  }
  // The writer participant's service, and the writer property's defaults.
  void makeService() {
    COMMENDAnonWriterServiceProperty sp{{16, -1, -1, 1}, {16, -1, -1, 1}, {16, -1, -1, 1}};
    service = COMMENDAnonWriterService_new(writer.activeDatabase->database, writer.facade, &sp, writer.tableEA,
                                           worker);
    ASSERT_NE(nullptr, service);
    COMMENDAnonWriterServiceWriterProperty_getDefault(&property);
  }
  void TearDown() override {
    if (service != nullptr) {
      if (writerOid != 0) service->methods.destroyWriter(&service->methods, writerOid, worker);
      if (heardKey.localObjectId != 0) MIGInterpreter_remove(reader.facade->interpreter, &heardKey, worker);
      stopThreads(reader);
      stopThreads(writer);
      COMMENDAnonWriterService_shutdown(&service->methods, worker);
      COMMENDAnonWriterService_delete(&service->methods, worker);
      afterThreadsStopped();
    }
    TwoFacadeFixture::TearDown();
  }
  // What goes once no thread of the facades runs any more, before the participants go.
  virtual void afterThreadsStopped() {}
  // The reader participant hears what the writer object sends to any of its readers.
  void listen(uint32_t oid) {
    heardKey = {{0, 0, 0}, oid, readerOid};
    MIGInterpreterListenerStorage storage{};
    ASSERT_EQ(1, MIGInterpreter_assertListener(reader.facade->interpreter, &heardKey, heard.listener(), &storage,
                                               worker));
  }
  void makeWriter(uint32_t oid, const REDASequenceNumber *first = nullptr, const REDASequenceNumber *last = nullptr) {
    COMMENDWriterInfo info{{oid, 0, 0, 0, 0}};
    ASSERT_EQ(1, service->methods.createWriter(&service->methods, &writerWR, oid, &history.listener, nullptr, nullptr,
                                               &info,
                                               reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(&property),
                                               first, last, first, last, nullptr, writer.tableEA, worker));
    writerOid = oid;
    COMMENDAnonLocatorNode node{};
    REDAInlineListNode_init(&node.node);
    node.locator = reader.unicast;
    REDAInlineList list;
    REDAInlineList_init(&list);
    REDAInlineList_addNodeToBackEA(&list, &node.node);
    COMMENDAnonRemoteReaderProperty rp{&list};
    const MIGRtpsGuid readerGuid = {reader.prefix(), readerOid};
    ASSERT_EQ(1, service->methods.assertRemoteReader(&service->methods, nullptr, nullptr, &writerWR, nullptr,
                                                     &readerGuid, nullptr, 0, nullptr,
                                                     reinterpret_cast<const COMMENDRemoteReaderProperty *>(&rp),
                                                     worker));
  }
  // A reply-only writer of samples 1, 2, 3 and 5 that the reader listens to, and the reader's
  // ACKNACK to it, naming the reader's unicast locator as the one to reply to.
  std::vector<char> replyOnlyWriterAndRequest() {
    property.replyOnly = 1;
    property.repeatLastSample = 0;
    for (int64_t sn : {1, 2, 3, 5}) history.add(sn, 16);
    const REDASequenceNumber first = {0, 1}, last = {0, 5};
    readerOid = USER_PEER_READER_OID;
    listen(USER_ANON_WRITER_OID);
    makeWriter(USER_ANON_WRITER_OID, &first, &last);
    return acknack(reader.prefix(), readerOid, USER_ANON_WRITER_OID, 1, {1, 0, 1, 1, 1}, &reader.unicast);
  }
  int write(MIGGeneratorSample *sample) {
    return service->methods.write(&service->methods, nullptr, &writerWR, nullptr, nullptr, sample, nullptr, nullptr,
                                  nullptr, worker);
  }

  COMMENDAnonWriterService *service = nullptr;
  COMMENDAnonWriterServiceWriterProperty property{};
  ScriptedHistory history;
  REDAWeakReference writerWR{};
  uint32_t writerOid = 0;
  uint32_t readerOid = kReaderOid;  // the announcements' reader, or a user reader
  HeardList heard;
  MIGInterpreterListenerKey heardKey{{0, 0, 0}, 0, 0};
};

// The domain broadcast: the last sample, every period, to the multicast locator, in messages
// whose header reads "RTPX", which the reader participant still interprets.
TEST_P(AnonWriterTwoFacadeTest, DomainBroadcastGoesOutAsRtpxOverMulticast) {
  if (transport != Transport::UDPv4_MULTICAST) GTEST_SKIP() << "needs the multicast group";
  SendTap tap(writer.plugin);
  property.heartbeatRate = {3600, 0};
  property.domainBroadcastPeriod = {1, 0};
  property.domainBroadcastLocator = reader.multicast;
  MIGGeneratorSample *announcement = history.add(1, participantAnnouncement(writer.prefix()));
  const REDASequenceNumber first = {0, 1}, last = {0, 1};
  listen(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID);
  makeWriter(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &first, &last);
  (void)announcement;
  ASSERT_TRUE(eventually([&] { return heard.dataCount() >= 2; })) << heard.dataCount() << " heard";
  const std::vector<std::string> magics = tap.magicsTo(reader.multicast.address);
  ASSERT_GE(magics.size(), 2u);
  for (const std::string &m : magics) EXPECT_EQ("RTPX", m);
}

// A reply-only writer answers exactly what the ACKNACK asks for, to the locator its INFO_REPLY
// names, through the transport of that locator's kind.
TEST_P(AnonWriterTwoFacadeTest, AcknackIsAnsweredToTheReplyLocator) {
  if (transport == Transport::UDPv4_MULTICAST) GTEST_SKIP() << "covered by the unicast cases";
  const std::vector<char> request = replyOnlyWriterAndRequest();
  if (transport == Transport::UDPv4) {
    // On the wire, from a socket of its own.
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(writer.unicast.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(static_cast<ssize_t>(request.size()),
              sendto(s, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to));
    close(s);
  } else {
    // Shared memory: the request is handed to the writer's interpreter; the answer travels.
    std::vector<char> copy = request;
    QEXNetioReceiverMessage m{};
    m.message.buffer.pointer = copy.data();
    m.message.buffer.length = static_cast<int32_t>(copy.size());
    m.message.loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
    MIGInterpreter_parse(writer.facade->interpreter, MIGInterpreter_getContext(writer.facade->interpreter, worker),
                         &m, worker);
  }
  const std::vector<std::string> expected = {"D1", "D3", "G4-5", "D5", "H1-5"};
  ASSERT_TRUE(eventually([&] { return heard.contents().size() >= expected.size(); }));
  EXPECT_EQ(expected, heard.contents());
}

INSTANTIATE_TEST_SUITE_P(Transports, AnonWriterTwoFacadeTest, allTransports(), transportTestName);

// The samples the other participant's anonymous reader hands over.
struct Announcements {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int64_t> sns;
  std::vector<std::vector<unsigned char>> keyHashes;
  COMMENDReaderServiceSampleListener sample{};
  Announcements() {
    sample.onNewData = &onNewData;
    sample.listenerData = this;
  }
  static int onNewData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *, const REDASequenceNumber *,
                       MIGGeneratorSample *s, int32_t, const QEXNtpTime *, void *, REDAWorker *) {
    auto *me = static_cast<Announcements *>(l->listenerData);
    std::lock_guard<std::mutex> g(me->mutex);
    me->sns.push_back(REDASequenceNumber_toInt64(s->sn));
    me->keyHashes.emplace_back(s->keyHash.value, s->keyHash.value + s->keyHash.length);
    me->changed.notify_all();
    return 1;
  }
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> g(mutex);
    return changed.wait_for(g, std::chrono::seconds(30), [&] { return sns.size() >= count; });
  }
};

// The announcement writer at 1 s, heard by the anonymous reader of the other participant, which
// knows no prefix: the first sample at once, then its repeats, all with the sender's GUID.
class AnonWriterToAnonReaderTest : public AnonWriterTwoFacadeTest {
 protected:
  void SetUp() override {
    AnonWriterTwoFacadeTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    readerService = COMMENDAnonReaderService_new(reader.activeDatabase->database, reader.facade, nullptr,
                                                 reader.tableEA, worker);
    ASSERT_NE(nullptr, readerService);
    COMMENDSrReaderServiceReaderProperty p;
    COMMENDSrReaderServiceReaderProperty_getDefault(&p);
    p.common.noEntryports = 1;  // the fixture's entry ports serve it
    ASSERT_EQ(1, COMMENDAnonReaderService_createReader(&readerService->methods, nullptr, kReaderOid,
                                                       &announcements.sample, nullptr, nullptr, &p, reader.tableEA,
                                                       worker));
    const MIGRtpsGuid anyAnnouncer = {{0, 0, 0}, COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID};
    unsigned char storage[16] = {};
    COMMENDBeReaderServiceLocatorList none{};
    ASSERT_EQ(1, COMMENDAnonReaderService_assertRemoteWriter(&readerService->methods, kReaderOid, &anyAnnouncer,
                                                             storage, nullptr, &none, worker));
  }
  void TearDown() override {
    if (readerService != nullptr) {
      EXPECT_EQ(1, COMMENDAnonReaderService_destroyReader(&readerService->methods, kReaderOid, worker));
      COMMENDAnonReaderService_shutdown(&readerService->methods, worker);
    }
    AnonWriterTwoFacadeTest::TearDown();
  }
  void afterThreadsStopped() override {
    if (readerService != nullptr) COMMENDAnonReaderService_delete(&readerService->methods, worker);
    readerService = nullptr;
  }
  COMMENDAnonReaderService *readerService = nullptr;
  Announcements announcements;
};

TEST_P(AnonWriterToAnonReaderTest, AnnouncementsAreHeardAndRepeatedWithTheSendersPrefix) {
  property.heartbeatRate = {1, 0};
  MIGGeneratorSample *announcement = history.add(1, participantAnnouncement(writer.prefix()));
  makeWriter(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID);
  ASSERT_EQ(1, write(announcement));
  ASSERT_TRUE(announcements.waitFor(3)) << nameOf(transport) << ": the first and two repeats";
  std::vector<unsigned char> expected;
  const MIGRtpsGuidPrefix sender = writer.prefix();
  for (uint32_t word : {sender.hostId, sender.appId, sender.instanceId, COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID}) {
    for (int b = 3; b >= 0; --b) expected.push_back(static_cast<unsigned char>(word >> (8 * b)));
  }
  std::lock_guard<std::mutex> g(announcements.mutex);
  for (size_t i = 0; i < announcements.sns.size(); ++i) {
    EXPECT_EQ(1, announcements.sns[i]);
    EXPECT_EQ(expected, announcements.keyHashes[i]) << "the sender's GUID";
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, AnonWriterToAnonReaderTest,
                         ::testing::Values(Transport::UDPv4, Transport::SHMEM), transportTestName);

}  // namespace

namespace {

// The same answer over UDPv6 on ::1: both participants on a UDPv6 transport, the request on the
// wire from a socket of its own.
class AnonWriterUdpv6Test : public AnonWriterTwoFacadeTest {
 protected:
  void SetUp() override {
    if (!ipv6LoopbackAvailable()) GTEST_SKIP() << "no ::1 here";
    factory = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "udpv6 answers");
    clock = QEXMonotonicClock_new();
    ASSERT_NE(nullptr, clock);
    ports = portBase();
    writer.hostId = 0x0A000011;
    writer.appId = 0x00000111;
    reader.hostId = 0x0A000012;
    reader.appId = 0x00000212;
    makeV6(writer, ports);
    makeV6(reader, ports + 1);
    if (HasFatalFailure()) return;
    makeService();
  }
  void makeV6(Participant &p, uint32_t port) {
    p.makeBase(factory, worker);
    if (HasFatalFailure()) return;
    ZOVA_Transport_UDP_Property udp = loopbackProperty(true);
    p.plugin = QEXNetioConfiguratorUtil_setupUDPv6Plugin(&p.pluginHandle, p.registry, clock, nullptr, "builtin.udpv6",
                                                         &udp, worker);
    ASSERT_NE(nullptr, p.plugin);
    p.unicast.kind = QEX_NETIO_LOCATOR_KIND_UDPv6;
    p.unicast.address = address("::1");
    p.unicast.port = port;
    p.multicast.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
    COMMENDActiveFacadeProperty fp;
    COMMENDActiveFacadeProperty_getDefault(&fp);
    fp.hostId = p.hostId;
    fp.appId = p.appId;
    fp.instanceId = p.instanceId;
    fp.participantId = static_cast<int32_t>(p.appId & 0xFF);
    fp.participantIdKind = 1;
    fp.shutdownPollPeriod = {0, 0x028F5C29};  // 10 ms
    p.facade = COMMENDActiveFacade_new(factory, p.activeDatabase, p.tableEA, clock, clock, nullptr, &fp, p.registry,
                                       nullptr, nullptr, nullptr, worker);
    ASSERT_NE(nullptr, p.facade);
    QEXNetioLocatorInfo info{};
    info.locator = p.unicast;
    ASSERT_EQ(1, p.facade->addEntryport(p.facade, &p.entryport, &info, worker));
  }
};

TEST_F(AnonWriterUdpv6Test, AcknackIsAnsweredToTheReplyLocator) {
  const std::vector<char> request = replyOnlyWriterAndRequest();
  int s = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(static_cast<uint16_t>(writer.unicast.port));
  to.sin6_addr = in6addr_loopback;
  EXPECT_EQ(static_cast<ssize_t>(request.size()),
            sendto(s, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to));
  close(s);
  const std::vector<std::string> expected = {"D1", "D3", "G4-5", "D5", "H1-5"};
  ASSERT_TRUE(eventually([&] { return heard.contents().size() >= expected.size(); }));
  EXPECT_EQ(expected, heard.contents());
}

}  // namespace
