// How the remote participants of a participant of the function interface go, seen through its
// public interface: a peer killed without a word is gone, with its endpoints, as soon as its lease
// has run out (whatever the local detection period), and every remote participant that goes (a
// peer's clean exit, a forged participant's own dispose, a lease that ran out) is disposed in the
// built-in "DCPSParticipant" reader, also after a flood of forged announcements and malformed
// datagrams.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/seq/builtin_topic_data_seq.h"
#include "api/tests/fixtures/participant_data_reader.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_topic_data_seq.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber_lookup.h"
#include "testsupport/child_process.h"
#include "transports/plugin.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;

bool waitUntil(const std::function<bool()> &done, int seconds) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The participant QoS both sides start from: the test ports, loopback peers, quick first
// announcements.
bool peerQos(DDS_DomainParticipantQos *qos) {
  return findPeersOnLoopback(qos, 200000000);
}

constexpr const char *kTopic = "KeyedTopic";
constexpr const char *kType = "DDS::KeyedString";

// The peer that is killed: a participant of the lease given (in seconds) announcing itself ten
// times a second, with a writer of kTopic; it waits to be killed.
KORVANE_CHILD_MODE(lease_peer) {
  if (argc < 2) return 2;
  const uint32_t base = static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 10));
  const int32_t lease = static_cast<int32_t>(std::strtol(argv[1], nullptr, 10));
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  DDS_DomainParticipantQos qos;
  initializeTestParticipantQos(&qos, factory, base);
  if (!peerQos(&qos)) return 3;
  qos.discovery_config.participant_liveliness_lease_duration = {lease, 0};
  qos.discovery_config.participant_liveliness_assert_period = {0, 100000000};
  DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr,
                                                                            DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  if (p == nullptr || DDS_KeyedStringTypeSupport_register_type(p, kType) != DDS_RETCODE_OK) return 4;
  DDS_Topic *topic = DDS_DomainParticipant_create_topic(p, kTopic, kType, &DDS_TOPIC_QOS_DEFAULT, nullptr,
                                                        DDS_STATUS_MASK_NONE);
  DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr,
                                                                    DDS_STATUS_MASK_NONE);
  if (topic == nullptr || publisher == nullptr) return 5;
  DDS_DataWriterQos wq;
  DDS_DataWriterQos_initialize(&wq);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter(publisher, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  if (writer == nullptr) return 6;
  std::printf("lease_peer: ready\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(120));  // killed long before
  return 0;
}

class RemoteParticipantEnd : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override { ASSERT_TRUE(peerQos(qos)); }

  int32_t discoveredCount() {
    DDS_InstanceHandleSeq seq;
    if (DDS_DomainParticipant_get_discovered_participants(participant_, &seq) != DDS_RETCODE_OK) return -1;
    return DDS_InstanceHandleSeq_get_length(&seq);
  }
  int32_t matchedWriters(DDS_DataReader *reader) {
    DDS_SubscriptionMatchedStatus status;
    if (DDS_DataReader_get_subscription_matched_status(reader, &status) != DDS_RETCODE_OK) return -1;
    return status.current_count;
  }
};

// A peer of a 6 s lease is killed half a second after the local participant's first pass over its
// remote participants, which a period of the shortest lease puts one lease after the peer came;
// the local participant keeps its default detection period (60 s). The peer's last announcement
// came within a tenth of a second before the kill, so its lease runs out just after the next such
// pass: the peer and its writer must be gone within a few seconds of the end of the lease, not
// at the pass one more lease later (11.5 s after the kill).
TEST_F(RemoteParticipantEnd, AKilledPeerIsGoneWithItsEndpointsOnceItsLeaseRanOut) {
  constexpr int32_t kLease = 6;
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_, &rq);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);

  const pid_t child = spawnChild("lease_peer", {std::to_string(base_), std::to_string(kLease)});
  ASSERT_GT(child, 0);
  bool killed = false;
  auto end = [&] {
    if (!killed) killChild(child);
    killed = true;
  };
  ASSERT_TRUE(waitUntil([&] { return discoveredCount() >= 1; }, 30)) << "the peer was not discovered";
  const Clock::time_point discovered = Clock::now();
  if (!waitUntil([&] { return matchedWriters(reader) >= 1; }, 30)) {
    end();
    FAIL() << "the peer's writer did not match";
  }
  const double sinceDiscovery = secondsSince(discovered);
  if (sinceDiscovery > kLease) {
    end();
    GTEST_SKIP() << "the match took " << sinceDiscovery << " s, longer than the lease: no pass phase to aim at";
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(kLease + 0.5 - sinceDiscovery));
  const Clock::time_point kill = Clock::now();
  end();
  ASSERT_TRUE(waitUntil([&] { return discoveredCount() == 0 && matchedWriters(reader) == 0; }, 60))
      << "the killed peer was never removed";
  const double gone = secondsSince(kill);
  std::printf("the killed peer (lease %d s) was gone %.1f s after the kill\n", kLease, gone);
  EXPECT_GE(gone, kLease - 1.5) << "gone before its lease could run out";
  EXPECT_LE(gone, kLease + 3.0) << "gone only long after its lease ran out";
}

// -----------------------------------------------------------------------------------------------
// Forged participants over UDP
// -----------------------------------------------------------------------------------------------
using Bytes = std::vector<uint8_t>;

void le16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void le32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void be32(Bytes &b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Prefix {
  uint32_t host, app, instance;
};

void guidOctets(Bytes &b, const Prefix &p, uint32_t objectId) {
  for (uint32_t word : {p.host, p.app, p.instance, objectId}) be32(b, word);
}

void rtpsHeader(Bytes &b, const Prefix &p) {
  for (char c : {'R', 'T', 'P', 'S'}) b.push_back(static_cast<uint8_t>(c));
  b.push_back(2);
  b.push_back(3);
  b.push_back(0x01);  // an implementation of another vendor
  b.push_back(0x10);
  for (uint32_t word : {p.host, p.app, p.instance}) be32(b, word);
}

void param(Bytes &b, uint16_t id, const Bytes &value) {
  le16(b, id);
  le16(b, static_cast<uint16_t>((value.size() + 3) & ~size_t{3}));
  b.insert(b.end(), value.begin(), value.end());
  while (b.size() % 4 != 0) b.push_back(0);
}

constexpr uint32_t kAnnouncer = 0x000100C2;
constexpr uint32_t kDetector = 0x000100C7;

// One participant announcement DATA of p from its announcer to the detector; with status (1
// disposed, 2 unregistered, 3 both) a removal without data instead.
Bytes announcement(const Prefix &p, uint32_t sn, int32_t leaseSeconds, uint16_t locatorPort, uint8_t status = 0) {
  Bytes b;
  rtpsHeader(b, p);
  Bytes body;
  le16(body, 0);
  le16(body, 16);
  be32(body, kDetector);
  be32(body, kAnnouncer);
  le32(body, 0);
  le32(body, sn);
  Bytes guid;
  guidOctets(guid, p, 0x000001C1);
  param(body, 0x0070, guid);  // PID_KEY_HASH
  if (status != 0) param(body, 0x0071, {0, 0, 0, status});
  param(body, 0x0001, {});
  if (status == 0) {
    body.insert(body.end(), {0x00, 0x03, 0x00, 0x00});  // PL_CDR_LE
    param(body, 0x0015, {2, 3});
    param(body, 0x0016, {0x01, 0x10});
    param(body, 0x0050, guid);
    Bytes endpoints;
    le32(endpoints, 0x3);  // announcer and detector
    param(body, 0x0058, endpoints);
    Bytes locator;
    le32(locator, 1);
    le32(locator, locatorPort);
    for (int i = 0; i < 12; ++i) locator.push_back(0);
    locator.insert(locator.end(), {127, 0, 0, 1});
    param(body, 0x0032, locator);
    Bytes lease;
    le32(lease, static_cast<uint32_t>(leaseSeconds));
    le32(lease, 0);
    param(body, 0x0002, lease);
    param(body, 0x0001, {});
  }
  b.push_back(0x15);
  b.push_back(static_cast<uint8_t>(status == 0 ? 0x07 : 0x03));
  le16(b, static_cast<uint16_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Four kinds of datagram the receive path must refuse, the i-th of them.
Bytes malformed(const Prefix &p, uint32_t i) {
  Bytes b;
  switch (i % 4) {
    case 0:  // cut inside the RTPS header
      rtpsHeader(b, p);
      b.resize(7 + i % 8);
      break;
    case 1: {  // a version this system does not speak, then a good DATA
      b = announcement(p, 1, 5, 9);
      b[4] = 1;
      b[5] = 0;
      break;
    }
    case 2: {  // a DATA whose length runs past the datagram
      b = announcement(p, 1, 5, 9);
      b[22] = 0xF0;
      b[23] = 0xFF;
      break;
    }
    default: {  // a DATA whose inline key hash runs past the submessage
      b = announcement(p, 1, 5, 9);
      b[20 + 4 + 20 + 2] = 0xF0;
      break;
    }
  }
  return b;
}

class ParticipantDisposals : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override { ASSERT_TRUE(peerQos(qos)); }

  void SetUp() override {
    PubSubFixture::SetUp();
    if (HasFatalFailure()) return;
    DDS_Subscriber *builtin = DDS_DomainParticipant_get_builtin_subscriber(participant_);
    ASSERT_NE(builtin, nullptr);
    builtinReader_ = DDS_Subscriber_lookup_datareader(builtin, DDS_PARTICIPANT_BUILTIN_TOPIC_NAME);
    ASSERT_NE(builtinReader_, nullptr);
    sink_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sink_, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(sink_, reinterpret_cast<sockaddr *>(&any), sizeof any), 0);
    socklen_t length = sizeof any;
    ASSERT_EQ(getsockname(sink_, reinterpret_cast<sockaddr *>(&any), &length), 0);
    sinkPort_ = ntohs(any.sin_port);
  }
  void TearDown() override {
    if (sink_ >= 0) close(sink_);
    PubSubFixture::TearDown();
  }

  // Takes what the "DCPSParticipant" reader holds: the instances seen with data, and those seen
  // disposed.
  void takeBuiltin() {
    ParticipantDataTestReader *typed = ParticipantDataTypedReader::narrow(builtinReader_);
    ASSERT_NE(typed, nullptr);
    for (;;) {
      DDS_ParticipantBuiltinTopicDataSeq data;
      DDS_SampleInfoSeq infos;
      const DDS_ReturnCode_t rc =
          ParticipantDataTypedReader::readOrTake(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                 DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
      if (rc == DDS_RETCODE_NO_DATA) return;
      ASSERT_EQ(rc, DDS_RETCODE_OK);
      for (DDS_Long i = 0; i < DDS_SampleInfoSeq_get_length(&infos); ++i) {
        const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
        Key key{};
        std::memcpy(key.data(), info->instance_handle.keyHash, key.size());
        if (info->valid_data) alive_.insert(key);
        if (info->instance_state == DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE) disposed_.insert(key);
      }
      ASSERT_EQ(ParticipantDataTypedReader::returnLoan(typed, &data, &infos), DDS_RETCODE_OK);
    }
  }

  // The participant's UDPv4 metatraffic unicast address, as another participant b discovered it.
  void metatrafficUnicastSeenBy(DDS_DomainParticipant *b, sockaddr_in *out) {
    sockaddr_in to{};
    DDS_ParticipantBuiltinTopicData ofA;
    ASSERT_TRUE(waitUntil(
        [&] {
          DDS_InstanceHandleSeq seq;
          if (DDS_DomainParticipant_get_discovered_participants(b, &seq) != DDS_RETCODE_OK) return false;
          return DDS_InstanceHandleSeq_get_length(&seq) >= 1 &&
                 DDS_DomainParticipant_get_discovered_participant_data(b, &ofA, DDS_InstanceHandleSeq_get_reference(
                                                                                     &seq, 0)) == DDS_RETCODE_OK;
        },
        30));
    for (DDS_Long i = 0; i < DDS_LocatorSeq_get_length(&ofA.metatraffic_unicast_locators); ++i) {
      const DDS_Locator_t *l = DDS_LocatorSeq_get_reference(&ofA.metatraffic_unicast_locators, i);
      if (l->kind == ZOVA_TRANSPORT_CLASSID_UDPv4 && to.sin_port == 0) {
        to.sin_port = htons(static_cast<uint16_t>(l->port));
        std::memcpy(&to.sin_addr.s_addr, &l->address[12], 4);
      }
    }
    ASSERT_NE(to.sin_port, 0) << "the participant announced no UDPv4 metatraffic unicast locator";
    to.sin_family = AF_INET;
    *out = to;
  }

  using Key = std::array<uint8_t, 16>;
  static Key keyOf(const Prefix &p) {
    Bytes b;
    guidOctets(b, p, 0x000001C1);
    Key k{};
    std::memcpy(k.data(), b.data(), k.size());
    return k;
  }
  static Key keyOf(DDS_DomainParticipant *p) {
    DDS_BuiltinTopicKey_t key{};
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_topic_key(p, &key), DDS_RETCODE_OK);
    Key k{};
    for (int w = 0; w < 4; ++w) {
      for (int b = 0; b < 4; ++b) k[4 * w + b] = static_cast<uint8_t>(key.value[w] >> (24 - 8 * b));
    }
    return k;
  }

  DDS_DataReader *builtinReader_ = nullptr;
  int sink_ = -1;  // the forged participants' locator: what the participant sends them lands here
  uint16_t sinkPort_ = 0;
  std::set<Key> alive_;
  std::set<Key> disposed_;
};

// 10,000 forged participants of a 4 s lease, each announced once, between 40,000 malformed
// datagrams; then 20 more, of which 10 dispose themselves and 10 fall silent; and a real peer
// that leaves cleanly. Every participant the built-in reader was given is then disposed there:
// by its own dispose, by its clean exit, or once its lease ran out.
TEST_F(ParticipantDisposals, EveryRemovalAfterAFloodIsDisposedInTheBuiltinParticipantReader) {
  constexpr uint32_t kForged = 10000;
  constexpr uint32_t kMalformedEach = 4;
  constexpr uint32_t kTracked = 20;
  constexpr int32_t kLease = 4;
  // B, whose view of the participant gives its metatraffic unicast port.
  DDS_DomainParticipant *b =
      DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(b, nullptr);
  struct Leave {
    DDS_DomainParticipantFactory *factory;
    DDS_DomainParticipant *participant;
    // B's clean exit; a second call does nothing.
    void operator()() {
      if (participant == nullptr) return;
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(participant), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, participant), DDS_RETCODE_OK);
      participant = nullptr;
    }
    ~Leave() { (*this)(); }
  } leave{factory_, b};
  const Key ofB = keyOf(b);
  ASSERT_TRUE(waitUntil(
      [&] {
        takeBuiltin();
        return alive_.count(ofB) != 0;
      },
      30))
      << "B was not discovered";
  sockaddr_in to{};
  ASSERT_NO_FATAL_FAILURE(metatrafficUnicastSeenBy(b, &to));
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  auto send = [&](const Bytes &d) {
    return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
           static_cast<ssize_t>(d.size());
  };

  // The flood, paced a little so that the participant's socket keeps most of it.
  uint32_t sent = 0;
  for (uint32_t i = 0; i < kForged; ++i) {
    const Prefix forged{0x7A000000u | i, 0x00C0FFEEu, 1 + i};
    sent += send(announcement(forged, 1, kLease, sinkPort_)) ? 1 : 0;
    for (uint32_t m = 0; m < kMalformedEach; ++m) sent += send(malformed(forged, i * kMalformedEach + m)) ? 1 : 0;
    if (i % 100 == 99) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      takeBuiltin();
    }
  }
  EXPECT_EQ(sent, kForged * (1 + kMalformedEach));

  // The tracked ones, announced until the reader has them all.
  std::vector<Prefix> tracked;
  for (uint32_t i = 0; i < kTracked; ++i) tracked.push_back({0x7B000000u | i, 0x00C0FFEEu, 1 + i});
  uint32_t sn = 1;
  ASSERT_TRUE(waitUntil(
      [&] {
        ++sn;
        for (const Prefix &p : tracked) send(announcement(p, sn, kLease, sinkPort_));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        takeBuiltin();
        for (const Prefix &p : tracked) {
          if (alive_.count(keyOf(p)) == 0) return false;
        }
        return true;
      },
      60))
      << "the tracked forged participants did not all reach the built-in reader";
  // Half of them leave with a dispose; the others fall silent; B leaves cleanly.
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (uint32_t i = 0; i < kTracked / 2; ++i) send(announcement(tracked[i], sn + 1 + repeat, kLease, 0, 3));
  }
  close(fd);
  leave();

  const bool allDisposed = waitUntil(
      [&] {
        takeBuiltin();
        for (const Key &k : alive_) {
          if (disposed_.count(k) == 0) return false;
        }
        return true;
      },
      kLease + 40);
  std::set<Key> missing;
  for (const Key &k : alive_) {
    if (disposed_.count(k) == 0) missing.insert(k);
  }
  std::printf("%zu participants reached the built-in reader, %zu were disposed there, %zu were not\n",
              alive_.size(), alive_.size() - missing.size(), missing.size());
  EXPECT_TRUE(allDisposed) << missing.size() << " removals never reached the built-in participant reader";
  EXPECT_EQ(disposed_.count(ofB), 1u) << "B's clean exit";
  for (const Prefix &p : tracked) EXPECT_EQ(disposed_.count(keyOf(p)), 1u) << std::hex << p.host;
  EXPECT_GT(alive_.size(), static_cast<size_t>(kTracked + 1)) << "none of the flood was accepted";
}

// One forged participant, announced once with the lease given, whose unicast locators are the
// test's socket, and which never answers: the participant asks each of its built-in endpoints'
// matches a bounded number of times with back-off and otherwise only announces itself at its
// period. Counts what reaches the socket over the lease.
class SilentParticipant : public ParticipantDisposals {
 protected:
  size_t datagramsOverLease(int32_t lease) {
    DDS_DomainParticipant *b =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(b, nullptr);
    if (b == nullptr) return 0;
    sockaddr_in to{};
    metatrafficUnicastSeenBy(b, &to);
    EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(b), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, b), DDS_RETCODE_OK);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    if (to.sin_port == 0 || fd < 0) return 0;
    const Prefix forged{0x7C000001u, 0x00C0FFEEu, 1};
    const Bytes d = announcement(forged, 1, lease, sinkPort_);
    EXPECT_EQ(sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
              static_cast<ssize_t>(d.size()));
    close(fd);
    const auto start = std::chrono::steady_clock::now();
    size_t datagrams = 0;
    std::vector<char> buffer(65536);
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(lease)) {
      pollfd p{sink_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      while (recv(sink_, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) ++datagrams;
    }
    std::printf("a silent participant of a %d s lease was sent %zu datagrams\n", lease, datagrams);
    return datagrams;
  }
};

TEST_F(SilentParticipant, IsAskedABoundedNumberOfTimesOverItsLease) {
  const size_t datagrams = datagramsOverLease(60);
  EXPECT_GT(datagrams, 0u) << "the forged participant was never announced to";
  // Asked at every period, as it was before the bound, it was sent 82 over the minute; bounded,
  // 25 (its announcements and each built-in match's few requests).
  EXPECT_LE(datagrams, 40u) << "a silent participant is asked a bounded number of times";
}

// The participant's settings reach its built-in endpoints: one request each, no back-off.
class SilentParticipantSettings : public SilentParticipant {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    SilentParticipant::customizeParticipantQos(qos);
    for (const auto &[name, value] : {std::pair{"dds.participant.discovery_config.silent_peer_max_requests", "1"},
                                      std::pair{"dds.participant.discovery_config.silent_peer_max_period.sec", "0"}}) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos->property, name, value, DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
  }
};

TEST_F(SilentParticipantSettings, OneRequestEachIsAllItIsSent) {
  const size_t datagrams = datagramsOverLease(60);
  EXPECT_GT(datagrams, 0u);
  EXPECT_LE(datagrams, 18u) << "the participant's settings did not reach its endpoints";
}

}  // namespace
}  // namespace korvane::test
