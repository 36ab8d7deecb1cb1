// Fuzz target over the locator ping reader's path: received ping messages deserialized and handed,
// with the sample information the reader would take them with, to the reader's processing and
// through it to the locator-participant table of a participant that holds three remote
// participants (seeded as the channel seeds a new one: one record per locator of its own).
//
// The input is a run of pings, each: a flag octet, a length octet and that many octets of the
// serialized message (encapsulation header, GUID, locator). The flags:
//   0x01  the information marks the sample as carrying data
//   0x02  the information names a writer (its publication handle is valid)
//   0x04  that writer is the ping writer of the participant the ping names; else the writer's
//         prefix is taken from the message's locator address
//   0x08  the ping names this participant itself (a self-ping)
//   0x10  the ping names known participant number (flags >> 5) & 3 (3: one the table lacks)
//   0x80  (with 0x10 clear) the ping's locator becomes one of this participant's own, chosen by
//         the port the message names
//
// Checked after every ping: each record names one of the three known participants and one of
// this participant's own locators (no ping grows the table), the table never holds more than the
// seeded records, a self-ping or a ping its named participant did not send changes no record, and
// every block is given back (LeakSanitizer).
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "presentation/channel_types/locator_ping_message.h"
#include "presentation/fuzz/channel_type_support.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/locator_ping_endpoints.h"
#include "presentation/participant/locator_ping_table.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/sample_info.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/test_locators.h"

namespace {

using korvane::test::udpv4Locator;
using presfuzz::check;

constexpr MIGRtpsGuidPrefix kKnown[3] = {{0xA, 0xA, 0xA}, {0xB, 0xB, 0xB}, {0xC, 0xC, 0xC}};
constexpr MIGRtpsGuidPrefix kUnknown = {0xD, 0xD, 0xD};
constexpr uint32_t kParticipantObjectId = 0x000001C1u;

// A participant record with its locator-participant table, outside any test run.
class World : public korvane::test::ParticipantRecordTest {
 public:
  World() { withRemoteTables_ = false; }
  void TestBody() override {}
  void start() {
    SetUp();
    check(PRESParticipant_createLocatorRemoteParticipantTable(me_.get(), worker_) == 1);
    PRESParticipantParameter &own = me_->_property.parameter;
    own.metatrafficUnicastLocators.count = 1;
    own.metatrafficUnicastLocators.locators[0] = udpv4Locator(127, 0, 0, 1, 7410);
    own.defaultUnicastLocators.count = 2;
    own.defaultUnicastLocators.locators[0] = udpv4Locator(127, 0, 0, 1, 7411);
    own.defaultUnicastLocators.locators[1] = udpv4Locator(10, 0, 0, 1, 7411);
    own.metatrafficMulticastLocators.count = 1;
    own.metatrafficMulticastLocators.locators[0] = udpv4Locator(239, 255, 0, 1, 7400);
    own.defaultMulticastLocators.count = 0;
    reader.participant = me_.get();
  }
  void stop() { TearDown(); }

  // One record per own locator for each known participant, as the channel seeds them.
  void seed() {
    const PRESParticipantParameter &own = me_->_property.parameter;
    const QEXNtpTime lease = {3, 0};
    for (const MIGRtpsGuidPrefix &p : kKnown) {
      for (const auto *list : {&own.metatrafficUnicastLocators, &own.defaultUnicastLocators}) {
        check(PRESLocatorParticipantTable_assertLocatorList(me_.get(), &p, list->locators, list->count, &lease, 0, 1,
                                                            worker_) == 1);
      }
      check(PRESLocatorParticipantTable_assertLocatorList(me_.get(), &p, own.metatrafficMulticastLocators.locators,
                                                          own.metatrafficMulticastLocators.count, &lease, 0, 1,
                                                          worker_) == 1);
    }
  }

  struct Row {
    MIGRtpsGuidPrefix participant;
    QEXNetioLocator locator;
    QEXNtpTime timestamp;
    int32_t status;
  };
  std::vector<Row> rows() {
    std::vector<Row> out;
    PRESLocatorParticipantTableIterator it{};
    check(PRESLocatorParticipantTable_getIterator(me_.get(), &it, worker_) == 1);
    while (PRESLocatorParticipantTable_getNextLocatorPing(me_.get(), &it)) {
      out.push_back({{it.key->hostId, it.key->appId, it.key->instanceId}, it.key->locator, it.readWriteArea->timestamp,
                     it.readWriteArea->status});
    }
    PRESLocatorParticipantTable_returnIterator(me_.get(), &it);
    return out;
  }
  bool isOwn(const QEXNetioLocator &l) const {
    const PRESParticipantParameter &own = me_->_property.parameter;
    return QEXNetioLocator_isInArray(&l, own.metatrafficUnicastLocators.count, own.metatrafficUnicastLocators.locators) ||
           QEXNetioLocator_isInArray(&l, own.defaultUnicastLocators.count, own.defaultUnicastLocators.locators) ||
           QEXNetioLocator_isInArray(&l, own.metatrafficMulticastLocators.count,
                                     own.metatrafficMulticastLocators.locators);
  }
  const QEXNetioLocator &ownLocator(uint32_t index) const {
    const PRESParticipantParameter &own = me_->_property.parameter;
    switch (index % 4) {
      case 0: return own.metatrafficUnicastLocators.locators[0];
      case 1: return own.defaultUnicastLocators.locators[0];
      case 2: return own.defaultUnicastLocators.locators[1];
      default: return own.metatrafficMulticastLocators.locators[0];
    }
  }
  MIGRtpsGuid localGuid() const { return me_->_parent.guid; }
  void tick() { clock_.now.frac += 0x1000; }
  REDAWorker *worker() { return worker_; }

  PRESLocatorPingReader reader{};
};

bool sameRows(const std::vector<World::Row> &a, const std::vector<World::Row> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!MIGRtpsGuidPrefix_equals(a[i].participant, b[i].participant) ||
        QEXNetioLocator_compare(&a[i].locator, &b[i].locator) != 0 ||
        QEXNtpTime_compare(a[i].timestamp, b[i].timestamp) != 0 || a[i].status != b[i].status) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&presfuzz::discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  World world;
  world.start();
  world.seed();
  const size_t seeded = world.rows().size();
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t flags = data[at];
    const size_t length = data[at + 1];
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    std::vector<char> bytes(data + at, data + at + take);
    at += take;

    PRESLocatorPingMessage ping{};
    PRESLocatorPingMessage_initialize(&ping);
    if (!PRESLocatorPingMessageTypePlugin_deserializeFromCdrBuffer(&ping, bytes.data(),
                                                                   static_cast<uint32_t>(bytes.size()))) {
      continue;
    }
    if (flags & 0x08) {
      ping.guid = world.localGuid();
    } else if (flags & 0x10) {
      const uint32_t index = (flags >> 5) & 3u;
      ping.guid = {index < 3 ? kKnown[index] : kUnknown, kParticipantObjectId};
    } else if (flags & 0x80) {
      ping.locator = world.ownLocator(ping.locator.port);
    }
    PRESSampleInfo info{};
    info.valid_data = (flags & 0x01) ? 1 : 0;
    bool fromNamed = false;
    if (flags & 0x02) {
      MIGRtpsGuid writer = {ping.guid.prefix, PRES_LOCATOR_PING_WRITER_OID};
      if (!(flags & 0x04)) {
        std::memcpy(&writer.prefix, &ping.locator.address, sizeof writer.prefix);
      }
      PRESTopic_guidToInstanceHandle(&info.publication_handle, &writer);
      fromNamed = MIGRtpsGuidPrefix_equals(writer.prefix, ping.guid.prefix);
    }

    const std::vector<World::Row> before = world.rows();
    world.tick();
    PRESLocatorPingReader_processPing(&world.reader, &ping, &info, world.worker());
    const std::vector<World::Row> after = world.rows();

    check(after.size() <= seeded);
    for (const World::Row &row : after) {
      bool known = false;
      for (const MIGRtpsGuidPrefix &p : kKnown) known = known || MIGRtpsGuidPrefix_equals(p, row.participant);
      check(known);
      check(world.isOwn(row.locator));
    }
    const MIGRtpsGuid local = world.localGuid();
    const bool self = MIGRtpsGuid_compare(&ping.guid, &local) == 0;
    if (self || !fromNamed || !info.valid_data) check(sameRows(before, after));
  }
  world.stop();
  return 0;
}
