// Another implementation's discovery DATA stored the way a builtin reader stores it: the message
// interpreter hands each DATA of the participant, publication and subscription writers on, the
// reader builds its sample (the sender's vendor id from the message header), and a keyed collator
// whose type plug-in is the discovery plug-in of that writer stores it. What a take gives equals
// what the plug-in reads from the payload alone and agrees with the tests' own decoder. The
// announcements carry no inline QoS, so the collator takes their key from the payload; the closing
// disposes carry status info 3 and the serialized key alone, and leave their instance disposed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "discovery/tests/fixtures/capture_receiver.h"
#include "discovery/tests/fixtures/discovery_fixture.h"
#include "discovery/tests/fixtures/foreign_fields.h"
#include "presentation/tests/collator/collator_fixture.h"

using namespace disctest;

namespace {

// What one pass of the capture through one builtin reader's collator gave.
struct Pass {
  int received = 0;       // DATA handed to the collator
  int announcements = 0;  // valid samples taken
  int disposes = 0;       // disposed pseudo-samples taken
  int repeats = 0;        // DATA the protocol drops before the collator (numbers already received)
  int unchanged = 0;      // DATA stored that made nothing new to take
  std::set<std::string> announced;  // instance handles of the announcements
  std::set<std::string> disposed;   // instance handles of the disposes
  size_t instances = 0;             // left in the collator at the end
};

std::string handleText(const PRESTypePluginInstanceHandle &h) { return hex(Bytes(h.keyHash, h.keyHash + 16)); }

class WireCollator : public korvane::test::CollatorTest {
 protected:
  // A builtin reader of writer's announcements: the discovery plug-in of that writer attached with
  // the limit properties of its endpoint, and the collator over it (collator_). Participant
  // announcements are sent best effort, endpoint announcements reliably.
  std::unique_ptr<Endpoint> attach(uint32_t writer) {
    const bool participants = writer == PARTICIPANT_WRITER;
    PRESTypePlugin *plugin = participants ? participantPlugin()
                                          : (writer == PUBLICATION_WRITER ? publicationPlugin() : subscriptionPlugin());
    auto endpoint = std::make_unique<Endpoint>(
        plugin,
        participants ? participantLimits()
                     : endpointLimits(writer == PUBLICATION_WRITER ? PRES_TYPEPLUGIN_ENDPOINT_WRITER
                                                                   : PRES_TYPEPLUGIN_ENDPOINT_READER),
        PRES_TYPEPLUGIN_ENDPOINT_READER, 2, 32);
    EXPECT_NE(nullptr, endpoint->data());
    if (endpoint->data() == nullptr) return nullptr;
    prop_.reliabilityQos.kind = participants ? PRES_BEST_EFFORT_RELIABILITY_QOS : PRES_RELIABLE_RELIABILITY_QOS;
    prop_.topicName = const_cast<char *>(participants ? "DCPSParticipant"
                                                      : (writer == PUBLICATION_WRITER ? "DCPSPublication"
                                                                                      : "DCPSSubscription"));
    prop_.typeName = const_cast<char *>(plugin->endpointTypeName);
    collator_ = PRESCstReaderCollator_new(&prop_, nullptr, nullptr, plugin, endpoint->data(), &manual_.base, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, collator_);
    if (collator_ == nullptr) return nullptr;
    return endpoint;
  }

  // The builtin reader of writer's announcements on the participant local: stores every DATA of
  // the capture from writer and takes after each.
  Pass run(const MIGRtpsGuidPrefix &local, uint32_t writer) {
    Pass pass;
    LogCapture log;
    const bool participants = writer == PARTICIPANT_WRITER;
    std::unique_ptr<Endpoint> attached = attach(writer);
    if (attached == nullptr) return pass;
    Endpoint &endpoint = *attached;
    std::map<std::string, PRESCstReaderCollatorRemoteWriterQueue *> queues;
    CaptureReceiver receiver;
    receiver.receive(local, capturedDatagrams(), {writer}, [&](const MIGInterpreterContext &context,
                                                               const MIGGeneratorSample &sample) {
      const MIGRtpsGuid writerGuid{context.sourceGuidPrefix, context.writerObjectId};
      const Bytes payload(sample.data.pointer, sample.data.pointer + sample.data.length);
      const bool keyOnly = (sample.flags & 0x08) != 0;
      SCOPED_TRACE(hex(guidOctets(writerGuid)) + " sn " + std::to_string(REDASequenceNumber_toInt64(sample.sn)));
      EXPECT_EQ(FOREIGN, sample.sourceVendorId) << "the header's vendor";
      // The announcements carry no inline QoS: no key hash, the key is the payload's. The disposes
      // carry status info 3 (disposed and unregistered) and no key hash either.
      EXPECT_EQ(keyOnly, sample.inlineQos.pointer != nullptr);
      if (keyOnly && sample.inlineQos.pointer != nullptr) {
        const std::optional<pltest::List> qos =
            pltest::decode(Bytes(sample.inlineQos.pointer, sample.inlineQos.pointer + sample.inlineQos.length), false,
                           (sample.flags & 0x01) != 0);
        ASSERT_TRUE(qos.has_value());
        ASSERT_NE(nullptr, qos->first(0x0071));
        EXPECT_EQ((Bytes{0, 0, 0, 3}), qos->first(0x0071)->value);
        EXPECT_EQ(nullptr, qos->first(0x0070));
      }
      PRESCstReaderCollatorRemoteWriterQueue *&queue = queues[hex(guidOctets(writerGuid))];
      if (queue == nullptr) queue = addWriterOf(writerGuid);
      ASSERT_NE(nullptr, queue);
      // Both readers hand the collator each number once: the periodic participant announcements
      // and the endpoint announcements sent again are repeats.
      const int64_t sn = REDASequenceNumber_toInt64(sample.sn);
      const std::set<int64_t> &got = received_[queue];
      if (got.count(sn) != 0 || (participants && !got.empty() && sn < *got.rbegin())) {
        ++pass.repeats;
        return;
      }
      ++pass.received;
      const korvane::test::StoreOutcome o = store(queue, sample);
      EXPECT_EQ(1, o.result) << log.text();
      EXPECT_EQ(0, o.lostCount);
      EXPECT_EQ(0, o.rejectedCount);
      // The key is the GUID the payload names, whichever way it came.
      const std::optional<pltest::List> list = pltest::decode(payload);
      ASSERT_TRUE(list.has_value());
      const pltest::Param *key = list->first(participants ? 0x0050 : 0x005a);
      ASSERT_NE(nullptr, key);
      ASSERT_EQ(16u, key->value.size());
      MIGRtpsKeyHash keyHash{};
      std::copy(key->value.begin(), key->value.end(), keyHash.value);
      keyHash.length = 16;
      PRESCstReaderCollatorKeyedEntry *keyed = PRESCstReaderCollator_findInstance(collator_, &keyHash);
      ASSERT_NE(nullptr, keyed) << "the instance of the payload's key";
      ASSERT_NE(nullptr, keyed->registeredInstance);
      if (keyOnly) {
        // Disposed and unregistered by its only writer.
        EXPECT_EQ(PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, keyed->registeredInstance->instanceState);
        EXPECT_EQ(0, keyed->registeredInstance->activeWriterCount);
      } else {
        EXPECT_EQ(PRES_ALIVE_INSTANCE_STATE, keyed->registeredInstance->instanceState);
      }
      int taken = 0;
      lendEach(true, [&](const PRESSampleInfo *info, const void *data) {
        ++taken;
        EXPECT_EQ(hex(key->value), handleText(info->instance_handle));
        EXPECT_EQ(hex(guidOctets(writerGuid)), handleText(info->publication_handle));
        if (keyOnly) {
          ++pass.disposes;
          pass.disposed.insert(handleText(info->instance_handle));
          EXPECT_EQ(0, info->valid_data);
          EXPECT_EQ(PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, info->instance_state);
          return;
        }
        ++pass.announcements;
        pass.announced.insert(handleText(info->instance_handle));
        EXPECT_EQ(1, info->valid_data);
        EXPECT_EQ(PRES_ALIVE_INSTANCE_STATE, info->instance_state);
        ASSERT_NE(nullptr, data);
        // What the collator stored equals what the plug-in reads from the payload alone, and
        // agrees with the tests' own decoder.
        Endpoint::Loan alone = endpoint.loan();
        ASSERT_NE(nullptr, alone.sample);
        EXPECT_TRUE(decode(endpoint, alone.sample, payload, FOREIGN));
        EXPECT_EQ(0, compareSamples(writer, data, alone.sample));
        endpoint.giveBack(alone);
        expectRecordAgrees(writer, *list, data);
      });
      EXPECT_GE(1, taken);
      if (taken == 0) ++pass.unchanged;
    });
    // Disposed, without writers and taken, the instances are gone.
    pass.instances = instances().size();
    EXPECT_EQ(0, collator_->_sampleCount);
    destroyCollator();
    return pass;
  }
};

// Each of the capture's two participants receives the other's and its own discovery traffic;
// its three builtin readers store and take it.
TEST_F(WireCollator, DiscoveryDataThroughTheCollatorReadsAsTheirPayloads) {
  const std::vector<MIGRtpsGuidPrefix> participants = capturedParticipants(capturedDatagrams());
  ASSERT_EQ(2u, participants.size());
  struct Expected {
    uint32_t writer;
    size_t instances;  // announced, then disposed
  } expected[] = {{PARTICIPANT_WRITER, 2}, {PUBLICATION_WRITER, 8}, {SUBSCRIPTION_WRITER, 5}};
  for (const MIGRtpsGuidPrefix &local : participants) {
    for (const Expected &e : expected) {
      SCOPED_TRACE(::testing::Message() << "participant " << std::hex << local.hostId << " writer " << e.writer);
      const Pass pass = run(local, e.writer);
      std::printf("participant %08x, writer %08x: %d DATA stored (%d repeats dropped before), %d announcements and "
                  "%d disposes taken; %zu instances announced, %zu disposed, %zu left in the collator\n",
                  local.hostId, e.writer, pass.received, pass.repeats, pass.announcements, pass.disposes,
                  pass.announced.size(), pass.disposed.size(), pass.instances);
      EXPECT_EQ(e.instances, pass.announced.size());
      EXPECT_EQ(pass.announced, pass.disposed) << "every announced instance disposed";
      EXPECT_EQ(static_cast<int>(e.instances), pass.announcements);
      EXPECT_EQ(static_cast<int>(e.instances), pass.disposes);
      EXPECT_EQ(0, pass.unchanged);
      EXPECT_EQ(pass.received, pass.announcements + pass.disposes);
      EXPECT_EQ(0u, pass.instances);
    }
  }
}

// The header's vendor id reaches the plug-in through the collator: a subscription announcement
// from the wire, its 0x0016 taken out, reads its vendor-specific access scope 0x800c only when the
// message header names this system's vendor.
TEST_F(WireCollator, TheHeadersVendorDecidesWithoutTheVendorIdParameter) {
  const std::vector<std::vector<char>> datagrams = capturedDatagrams();
  const std::vector<MIGRtpsGuidPrefix> participants = capturedParticipants(datagrams);
  ASSERT_FALSE(participants.empty());
  MIGGeneratorSample announcement{};
  MIGRtpsGuid writerGuid = GUID_UNKNOWN;
  Bytes payload;
  {
    CaptureReceiver receiver;
    receiver.receive(participants[0], datagrams, {SUBSCRIPTION_WRITER},
                     [&](const MIGInterpreterContext &context, const MIGGeneratorSample &sample) {
                       if (!payload.empty() || (sample.flags & 0x04) == 0) return;
                       announcement = sample;
                       writerGuid = MIGRtpsGuid{context.sourceGuidPrefix, context.writerObjectId};
                       payload.assign(sample.data.pointer, sample.data.pointer + sample.data.length);
                     });
  }
  ASSERT_FALSE(payload.empty()) << "a subscription announcement on the wire";
  std::optional<pltest::List> list = pltest::decode(payload);
  ASSERT_TRUE(list.has_value());
  ASSERT_NE(nullptr, list->first(0x800c));
  std::erase_if(list->params, [](const pltest::Param &p) { return p.id == 0x0016; });
  Bytes stripped = pltest::encode(*list);
  announcement.data = {static_cast<int32_t>(stripped.size()), reinterpret_cast<char *>(stripped.data())};
  struct Case {
    uint16_t header;
    int32_t accessScope;
  } cases[] = {{FOREIGN, 0}, {0, 0}, {OWN, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "header vendor " << std::hex << c.header);
    std::unique_ptr<Endpoint> endpoint = attach(SUBSCRIPTION_WRITER);
    ASSERT_NE(nullptr, endpoint);
    PRESCstReaderCollatorRemoteWriterQueue *queue = addWriterOf(writerGuid);
    ASSERT_NE(nullptr, queue);
    announcement.sourceVendorId = c.header;
    const korvane::test::StoreOutcome o = store(queue, announcement);
    EXPECT_EQ(1, o.result);
    EXPECT_EQ(1, o.dataAvailable);
    int taken = 0;
    lendEach(true, [&](const PRESSampleInfo *info, const void *data) {
      ++taken;
      ASSERT_EQ(1, info->valid_data);
      const auto *s = static_cast<const DISCBuiltinTopicSubscriptionData *>(data);
      EXPECT_EQ(c.accessScope, s->parameter->presentationQosPolicy.accessScope);
      EXPECT_EQ(c.header, s->parameter->vendorId);
    });
    EXPECT_EQ(1, taken);
    destroyCollator();
  }
}

}  // namespace
