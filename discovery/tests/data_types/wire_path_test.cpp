// The discovery DATA of another implementation's traffic the way a received sample goes: the
// message interpreter hands each DATA of the participant, publication and subscription writers to
// a listener, which builds the sample as the readers build it (sequence number, payload, inline
// QoS, the sender's vendor id from the message header); the plug-ins then read its payload with
// that vendor id on the stream. What they read equals what they read from the same payloads as
// the payload file holds them.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "discovery/tests/fixtures/capture_receiver.h"
#include "discovery/tests/fixtures/discovery_fixture.h"

using namespace disctest;
namespace pl = pltest;

namespace {

// A received discovery sample as the listener saw it.
struct Delivered {
  uint32_t writer = 0;
  uint8_t flags = 0;
  uint16_t sourceVendorId = 0;
  Bytes payload;
  Bytes inlineQos;
};

// Every discovery DATA of the capture, as each of its two participants receives it.
std::vector<Delivered> receiveAll() {
  std::vector<std::vector<char>> datagrams = capturedDatagrams();
  EXPECT_EQ(90u, datagrams.size());
  std::vector<Delivered> received;
  CaptureReceiver receiver;
  for (const MIGRtpsGuidPrefix &local : capturedParticipants(datagrams)) {
    receiver.receive(local, datagrams, {PARTICIPANT_WRITER, PUBLICATION_WRITER, SUBSCRIPTION_WRITER},
                     [&](const MIGInterpreterContext &context, const MIGGeneratorSample &sample) {
                       Delivered r;
                       r.writer = context.writerObjectId;
                       r.flags = sample.flags;
                       r.sourceVendorId = sample.sourceVendorId;
                       r.payload.assign(sample.data.pointer, sample.data.pointer + sample.data.length);
                       if (sample.inlineQos.pointer != nullptr) {
                         r.inlineQos.assign(sample.inlineQos.pointer,
                                            sample.inlineQos.pointer + sample.inlineQos.length);
                       }
                       received.push_back(std::move(r));
                     });
  }
  return received;
}

std::map<std::string, uint32_t> payloadFile() {
  std::map<std::string, uint32_t> out;
  for (const std::string &line : dataLines("cyclonedds-0.10-discovery-payloads.hex")) {
    std::istringstream in(line);
    std::string writer, bytes;
    in >> writer >> bytes;
    out[bytes] = static_cast<uint32_t>(std::stoul(writer, nullptr, 16));
  }
  return out;
}

}  // namespace

TEST(WirePath, DiscoveryDataThroughTheInterpreterReadsAsTheirPayloads) {
  LogCapture log;
  Endpoint participants(participantPlugin(), participantLimits());
  Endpoint publications(publicationPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_WRITER));
  Endpoint subscriptions(subscriptionPlugin(), endpointLimits(PRES_TYPEPLUGIN_ENDPOINT_READER));
  auto endpointFor = [&](uint32_t writer) -> Endpoint & {
    if (writer == PARTICIPANT_WRITER) return participants;
    return writer == PUBLICATION_WRITER ? publications : subscriptions;
  };
  std::vector<Delivered> received = receiveAll();
  std::map<std::string, uint32_t> file = payloadFile();
  std::map<std::string, int> distinct;
  int announcements = 0, disposes = 0;
  for (const Delivered &r : received) {
    SCOPED_TRACE(hex(Bytes(r.payload.begin(), r.payload.begin() + std::min<size_t>(r.payload.size(), 24))));
    // The sender's vendor id from the header, as the readers hand it on.
    EXPECT_EQ(0x0110, r.sourceVendorId);
    const std::string payload = hex(r.payload);
    ASSERT_EQ(1u, file.count(payload)) << "a payload of the file";
    EXPECT_EQ(file[payload], r.writer);
    ++distinct[payload];
    Endpoint &e = endpointFor(r.writer);
    const bool key = (r.flags & 0x08) != 0;
    if (!key) {
      ++announcements;
      EXPECT_TRUE(r.inlineQos.empty()) << "no inline QoS: the key comes from the payload";
      Endpoint::Loan wire = e.loan(), filed = e.loan();
      ASSERT_TRUE(decode(e, wire.sample, r.payload, r.sourceVendorId));
      ASSERT_TRUE(decode(e, filed.sample, unhex(payload), FOREIGN));
      EXPECT_EQ(0, compareSamples(r.writer, wire.sample, filed.sample));
      Stream keyed(r.payload, r.sourceVendorId);
      PRESTypePluginKeyHash hash{};
      ASSERT_TRUE(e.plugin()->serializedSampleToKeyHashFnc(e.data(), &keyed.s, &hash, 1, nullptr));
      std::optional<pl::List> list = pl::decode(r.payload);
      ASSERT_TRUE(list.has_value());
      const pl::Param *key = list->first(r.writer == PARTICIPANT_WRITER ? 0x0050 : 0x005a);
      ASSERT_NE(nullptr, key);
      EXPECT_EQ(hex(key->value), hex(Bytes(hash.value, hash.value + 16)));
      e.giveBack(wire);
      e.giveBack(filed);
      continue;
    }
    // A closing dispose: status info 3 inline and the serialized key alone.
    ++disposes;
    std::optional<pl::List> inlineQos = pl::decode(r.inlineQos, false, (r.flags & 1) != 0);
    ASSERT_TRUE(inlineQos.has_value());
    ASSERT_NE(nullptr, inlineQos->first(0x0071));
    EXPECT_EQ((Bytes{0, 0, 0, 3}), inlineQos->first(0x0071)->value);
    MIGRtpsGuid guid = GUID_UNKNOWN;
    ASSERT_TRUE(readKey(e, r.writer, r.payload, r.sourceVendorId, &guid));
    EXPECT_EQ(hex(Bytes(r.payload.begin() + 8, r.payload.begin() + 24)), hex(guidOctets(guid)));
  }
  EXPECT_EQ(30u, distinct.size()) << "every payload of the file came through the interpreter";
  EXPECT_GT(announcements, 0);
  EXPECT_EQ(15, disposes == 0 ? 0 : static_cast<int>(std::count_if(distinct.begin(), distinct.end(), [&](const auto &d) {
                                       return unhex(d.first).size() == 28;
                                     })));
}
