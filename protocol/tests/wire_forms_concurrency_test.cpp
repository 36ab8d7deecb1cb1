// Submessage forms that the other end-to-end tests never put on the wire, each sent by the
// reliable writer to the reliable reader of the end-to-end fixture over UDPv4 on the loopback
// interface, shared memory and a multicast group on the loopback interface, read back by the
// wire-rule check and taken by the reader as they were meant:
//   - a sample with a source timestamp and one without in the same message: INFO_TS with the
//     time, then INFO_TS with I, which the reader must not carry over to the second sample;
//   - a dispose (K, the serialized key, and an inline QoS with the key hash and the status info)
//     and an unregister (the inline QoS alone);
//   - HEARTBEATs with L from a writer asserting its liveliness, before its first sample and after;
//   - and, the other way, an empty ACKNACK based at 0, as peers send before their first HEARTBEAT,
//     to which the writer must not answer with anything that breaks the rules (a GAP from 0).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "protocol/tests/reliable_pair_fixture.h"
#include "protocol/tests/wire_rules.h"
#include "rtps/tests/interpreter_fixture.h"

namespace {

using korvane::test::ReliablePairFixture;
using korvane::test::SendDestination;
using korvane::test::SendHook;
using korvane::test::TestHistory;
using korvane::test::WireHeader;
using korvane::test::WireRuleCheck;
using korvane::test::WireSubmessage;

constexpr uint8_t kInfoTs = 0x09, kData = 0x15, kHeartbeat = 0x07, kAcknack = 0x06;

class WireForms : public ReliablePairFixture {
 protected:
  // The check sees everything; behind it the writer's DATA can be held back (lost) until the
  // reader asks for all of 1..holdUntilAskedFor in one ACKNACK, and the writer's datagrams that
  // go out are kept as the list of their submessages ("TS" and "TS/I" for INFO_TS, "D<sn>" for
  // DATA; the rest leave no trace).
  void wrapSends() override {
    check = std::make_unique<WireRuleCheck>(std::vector<ZOVA_Transport_Plugin *>{writer.plugin, reader.plugin});
    hold = std::make_unique<SendHook>(writer.plugin, [this](const std::vector<unsigned char> &d,
                                                            const SendDestination &) {
      std::vector<std::string> kept;
      WireHeader header{};
      std::string error;
      korvane::test::walkRtpsDatagram(d, &header, &error, [&](const WireSubmessage &s) {
        if (s.id == kInfoTs) kept.push_back((s.flags & 0x02) ? "TS/I" : "TS");
        if (s.id == kData && s.length >= 20) kept.push_back("D" + std::to_string(korvane::test::wireSn(s, 12)));
      });
      const bool hasData = std::find_if(kept.begin(), kept.end(), [](const std::string &k) {
                             return k[0] == 'D';
                           }) != kept.end();
      if (hasData && holdUntilAskedFor.load() > 0) return false;
      std::lock_guard<std::mutex> g(sentMutex);
      sent.push_back(std::move(kept));
      return true;
    });
    asked = std::make_unique<SendHook>(reader.plugin, [this](const std::vector<unsigned char> &d,
                                                             const SendDestination &) {
      WireHeader header{};
      std::string error;
      korvane::test::walkRtpsDatagram(d, &header, &error, [&](const WireSubmessage &s) {
        const int64_t n = holdUntilAskedFor.load();
        if (s.id != kAcknack || n <= 0 || n > 32 || s.length < 24) return;
        const uint32_t numBits = korvane::test::wireU32(s, 16);
        const uint32_t wanted = ~(0xFFFFFFFFu >> n);  // the first n bits
        if (korvane::test::wireSn(s, 8) == 1 && numBits >= n && (korvane::test::wireU32(s, 20) & wanted) == wanted) {
          holdUntilAskedFor = 0;
        }
      });
      return true;
    });
  }
  void unwrapSends() override {
    asked.reset();
    hold.reset();
    check.reset();
  }

  // Waits until the reader has count samples and the writer has heard them acknowledged, then
  // stops both sides.
  void settle(int64_t count) {
    ASSERT_TRUE(waitUntil(
        [&] { return store.handedOn() == static_cast<size_t>(count) && driver.lastFirstUnacked() == count + 1; },
        std::chrono::seconds(60)))
        << nameOf(transport) << ": " << store.handedOn() << " handed on, first unacknowledged "
        << driver.lastFirstUnacked();
    stopEverything();
  }

  bool sentInOneDatagram(const std::vector<std::string> &sequence) {
    std::lock_guard<std::mutex> g(sentMutex);
    for (const auto &d : sent) {
      if (std::search(d.begin(), d.end(), sequence.begin(), sequence.end()) != d.end()) return true;
    }
    return false;
  }
  // The writer's datagrams that went out, as their lists.
  std::string sentLists() {
    std::lock_guard<std::mutex> g(sentMutex);
    std::string out;
    for (const auto &d : sent) {
      if (d.empty()) continue;
      out += "\n  ";
      for (const std::string &k : d) out += k + " ";
    }
    return out;
  }

  void expectClean() { EXPECT_EQ(0, check->violations()) << nameOf(transport) << ": " << check->summary(); }

  // A parameter of a little-endian parameter list.
  static void parameter(std::vector<char> &list, uint16_t pid, const std::vector<char> &value) {
    list.push_back(static_cast<char>(pid & 0xFF));
    list.push_back(static_cast<char>(pid >> 8));
    list.push_back(static_cast<char>(value.size() & 0xFF));
    list.push_back(static_cast<char>(value.size() >> 8));
    list.insert(list.end(), value.begin(), value.end());
  }
  // The inline QoS of a dispose or unregister: the instance's key hash and the status info.
  static std::vector<char> statusQos(const MIGRtpsKeyHash &key, uint8_t status) {
    std::vector<char> q;
    parameter(q, 0x0070, std::vector<char>(key.value, key.value + 16));  // key hash
    parameter(q, 0x0071, {0, 0, 0, static_cast<char>(status)});         // status info
    parameter(q, 0x0001, {});                                            // sentinel
    return q;
  }
  // Makes the entry's sample one without data: flags, payload and inline QoS as given.
  static void reshape(TestHistory::Entry &e, uint8_t flags, std::vector<char> payload, std::vector<char> qos,
                      uint32_t status) {
    e.payload = std::move(payload);
    e.inlineQos = std::move(qos);
    e.serialized[0].buffer.pointer = e.payload.data();
    e.serialized[0].buffer.length = static_cast<int32_t>(e.payload.size());
    e.sample.data = e.serialized[0].buffer;
    e.sample.flags = flags;
    e.sample.inlineQos.pointer = e.inlineQos.data();
    e.sample.inlineQos.length = static_cast<int32_t>(e.inlineQos.size());
    e.sample.inlineQosLength = e.sample.inlineQos.length;
    e.sample.statusInfo = status;
  }

  std::unique_ptr<WireRuleCheck> check;
  std::unique_ptr<SendHook> hold, asked;
  std::atomic<int64_t> holdUntilAskedFor{0};
  std::mutex sentMutex;
  std::vector<std::vector<std::string>> sent;
};

TEST_P(WireForms, ATimestampThenNoneInOneMessageEachReachesItsOwnSample) {
  // The samples' sends and repairs are lost until the reader asks for both at once: the repair
  // then carries both in one message.
  holdUntilAskedFor = 2;
  const QEXNtpTime stamp{1000, 0x40000000u};
  ASSERT_EQ(1, write(64, 1, [&](TestHistory::Entry &e) {
    e.sample.sourceTimestamp = stamp;
    e.sample.flags2 |= MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID;
  }));
  ASSERT_EQ(2, write(64));
  settle(2);
  expectDelivered(2, 64);
  EXPECT_TRUE(sentInOneDatagram({"TS", "D1", "TS/I", "D2"}))
      << "INFO_TS, DATA 1, INFO_TS with I, DATA 2; the writer sent:" << sentLists();
  std::lock_guard<std::mutex> g(store.mutex);
  ASSERT_TRUE(store.forms[1].timestamped) << "the first sample has its source timestamp";
  EXPECT_EQ(stamp.sec, store.forms[1].timestamp.sec);
  EXPECT_EQ(stamp.frac, store.forms[1].timestamp.frac);
  EXPECT_FALSE(store.forms[2].timestamped) << "the invalidated timestamp is not the second sample's";
  expectClean();
}

TEST_P(WireForms, ADisposeAndAnUnregisterArriveAsWritten) {
  const std::vector<char> key = {0, 1, 0, 0, 1, 0, 0, 0};  // CDR little-endian: the key 1
  const MIGRtpsKeyHash hash = korvane::history_test::keyHash(1);
  const std::vector<char> disposed = statusQos(hash, 0x01), unregistered = statusQos(hash, 0x02);
  ASSERT_EQ(1, write(64, 1));
  ASSERT_EQ(2, write(64, 1, [&](TestHistory::Entry &e) {
    reshape(e, MIG_RTPS_FLAG_E | MIG_RTPS_DATA_FLAG_Q | MIG_RTPS_DATA_FLAG_K, key, disposed, 1);
  }));
  ASSERT_EQ(3, write(64, 1, [&](TestHistory::Entry &e) {
    reshape(e, MIG_RTPS_FLAG_E | MIG_RTPS_DATA_FLAG_Q, {}, unregistered, 2);
  }));
  settle(3);
  std::lock_guard<std::mutex> g(store.mutex);
  EXPECT_TRUE(TestHistory::payloadOf(1, 64) == store.samples[1]);
  const uint8_t payloadFlags = MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K;
  EXPECT_EQ(MIG_RTPS_DATA_FLAG_K, store.forms[2].flags & payloadFlags) << "the dispose carries the serialized key";
  EXPECT_TRUE(key == store.samples[2]);
  EXPECT_TRUE(disposed == store.forms[2].inlineQos) << "key hash and status info: disposed";
  EXPECT_EQ(0, store.forms[3].flags & payloadFlags) << "the unregister has no payload";
  EXPECT_TRUE(store.samples[3].empty());
  EXPECT_TRUE(unregistered == store.forms[3].inlineQos) << "key hash and status info: unregistered";
  for (int64_t sn : {2, 3}) EXPECT_NE(0, store.forms[sn].flags & MIG_RTPS_DATA_FLAG_Q) << sn;
  expectClean();
}

TEST_P(WireForms, LivelinessHeartbeatsReachTheReader) {
  ASSERT_EQ(1, writerService->methods.assertLiveliness(&writerService->methods, &writerWR, worker));
  ASSERT_TRUE(waitUntil([&] { return store.writerActiveReports.load() > 0; }, std::chrono::seconds(30)))
      << "liveliness before the first sample";
  for (int64_t i = 1; i <= 3; ++i) ASSERT_EQ(i, write(64));
  ASSERT_TRUE(waitUntil([&] { return store.handedOn() == 3 && driver.lastFirstUnacked() == 4; },
                        std::chrono::seconds(30)));
  const int before = store.writerActiveReports.load();
  ASSERT_EQ(1, writerService->methods.assertLiveliness(&writerService->methods, &writerWR, worker));
  ASSERT_TRUE(waitUntil([&] { return store.writerActiveReports.load() > before; }, std::chrono::seconds(30)))
      << "liveliness after the samples";
  stopEverything();
  EXPECT_GE(check->countWithFlag(kHeartbeat, MIG_RTPS_HEARTBEAT_FLAG_L), 2);
  expectDelivered(3, 64);
  expectClean();
}

TEST_P(WireForms, AnEmptyAcknackBasedAtZeroDrawsNothingInvalid) {
  for (int64_t i = 1; i <= 3; ++i) ASSERT_EQ(i, write(64));
  ASSERT_TRUE(waitUntil([&] { return store.handedOn() == 3 && driver.lastFirstUnacked() == 4; },
                        std::chrono::seconds(30)));
  // The ACKNACK comes from the matched reader, handed to the writer participant's interpreter as
  // if received; the writer answers (or not) on this thread, before the parse returns.
  korvane::test::Datagram acknack(reader.prefix());
  acknack.ack(korvane::test::kEndReaderOid, korvane::test::kEndWriterOid, 0, 0, true);
  std::vector<char> copy = acknack.b.v;
  QEXNetioReceiverMessage m{};
  m.message.buffer.pointer = copy.data();
  m.message.buffer.length = static_cast<int32_t>(copy.size());
  m.message.loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
  clock->getTime(clock, &m.receptionTime);
  MIGInterpreterContext *context = MIGInterpreter_getContext(writer.facade->interpreter, worker);
  ASSERT_NE(nullptr, context);
  MIGInterpreter_parse(writer.facade->interpreter, context, &m, worker);
  stopEverything();
  expectDelivered(3, 64);
  expectClean();
}

INSTANTIATE_TEST_SUITE_P(Transports, WireForms, korvane::test::allTransports(), korvane::test::transportTestName);

}  // namespace
