// The participant-state sample: its 40-octet wire form, key hash, refused identifiers and truncated
// data, the process-wide plug-in holder, printing, and the discovery helpers defined with it.
#include "presentation/channel_types/participant_state_sample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/tests/pres_log_capture.h"
#include "presentation/fuzz/channel_type_support.h"
#include "testsupport/hex.h"

namespace {

using korvane::test::fromHex;
using korvane::test::hexOf;

// Four header octets, a 4-octet state and two 16-octet GUIDs, the source before the subject, make
// 40. The state is 0 here, so these octets do not show its byte order.
const char *const kGolden =
    "00 01 00 00 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 01 c1 "
    "00 00 00 05 00 00 00 06 00 00 00 07 00 00 01 c1";

DISCParticipantState golden() {
  DISCParticipantState s;
  DISCParticipantState_initialize(&s);
  s.state = DISC_PARTICIPANT_STATE_ACCEPTED;
  s.sourceParticipantGuid = {{1, 2, 3}, 0x1C1};
  s.subjectParticipantGuid = {{5, 6, 7}, 0x1C1};
  return s;
}

// Goes through a stream as long as the vector, so a cut vector is a cut message. The plug-in takes
// the address of a sample pointer, hence the extra variable.
int deserialize(std::vector<char> &bytes, DISCParticipantState *out) {
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  void *s = out;
  return DISCParticipantStateTypePlugin_deserialize(nullptr, &s, nullptr, &stream, 1, 1, nullptr);
}

TEST(PresParticipantState, GoldenOctetsAndKeyHash) {
  const DISCParticipantState s = golden();
  // The buffer is larger than the sample, so the position of 40 checked below comes from the
  // serializer and not from the buffer's end.
  std::vector<char> bytes(48, 0x55);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);  // identifier 1, options 0
  QEXCdrStream_set(&stream, bytes.data(), 48);
  // The identifier argument is not what is written: the stream's own is.
  ASSERT_EQ(1, DISCParticipantStateTypePlugin_serialize(nullptr, &s, &stream, 1, ENCAPSULATION_ID_CDR_BE, 1, nullptr));
  ASSERT_EQ(40, QEXCdrStream_getCurrentPositionOffset(&stream));
  EXPECT_EQ(kGolden, hexOf(bytes.data(), 40));

  PRESTypePluginKeyHash hash{};
  // The key is the subject's GUID, not the source's: the hash starts with 5, 6, 7.
  ASSERT_EQ(1, DISCParticipantStateTypePlugin_instanceToKeyHash(nullptr, &hash, &s));
  EXPECT_EQ("00 00 00 05 00 00 00 06 00 00 00 07 00 00 01 c1", hexOf(hash.value, 16));
  EXPECT_EQ(16u, hash.length);

  bytes.resize(40);
  DISCParticipantState back;
  DISCParticipantState_initialize(&back);
  ASSERT_EQ(1, deserialize(bytes, &back));
  EXPECT_EQ(0, back.state);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&s.sourceParticipantGuid, &back.sourceParticipantGuid));
  EXPECT_EQ(0, MIGRtpsGuid_compare(&s.subjectParticipantGuid, &back.subjectParticipantGuid));

  // A fresh stream over the same octets starts again at the header; the hash read from the wire
  // has to equal the one made from the sample.
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), 40);
  PRESTypePluginKeyHash fromWire{};
  ASSERT_EQ(1, DISCParticipantStateTypePlugin_serializedSampleToKeyHash(nullptr, &stream, &fromWire, 1, nullptr));
  EXPECT_EQ(0, memcmp(hash.value, fromWire.value, 16));

  // A big-endian stream keeps the GUIDs and turns only the identifier and the state.
  DISCParticipantState ignored = s;
  // A state of 1 makes the byte order visible, which the accepted state, 0, cannot do.
  ignored.state = DISC_PARTICIPANT_STATE_IGNORED;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), 40);
  // The kind is set on the stream because that is what the serializer writes; the identifier
  // argument in the next call is still 1.
  ASSERT_EQ(1, QEXCdrStream_setEncapsulationKind(&stream, ENCAPSULATION_ID_CDR_BE));
  ASSERT_EQ(1, DISCParticipantStateTypePlugin_serialize(nullptr, &ignored, &stream, 1, 1, 1, nullptr));
  // Identifier 0 and two zero option octets, then the state 1 with its low octet last.
  EXPECT_EQ("00 00 00 00 00 00 00 01", hexOf(bytes.data(), 8));
  EXPECT_EQ(1, deserialize(bytes, &back));
  EXPECT_EQ(1, back.state);
}

TEST(PresParticipantState, IdentifierFourAndTruncatedDataAreRefused) {
  std::vector<char> wire = fromHex(kGolden);
  // Changes the identifier from 1 to 4 and nothing else, so the failure can only come from the
  // identifier.
  wire[1] = 4;
  DISCParticipantState back;
  DISCParticipantState_initialize(&back);
  EXPECT_EQ(0, deserialize(wire, &back));
  // There is no allowance for shorter data: every cut fails, inside the subject GUID too.
  const std::vector<char> full = fromHex(kGolden);
  // Runs from an empty buffer to 39 octets, one short of the full sample. The locator ping
  // message, by contrast, accepts some short lengths.
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<char> cut(full.begin(), full.begin() + static_cast<long>(n));
    EXPECT_EQ(0, deserialize(cut, &back)) << n;
  }
  // The subject GUID starts at octet 4 + 4 + 16 = 24, so 30 octets hold only 6 of its 16. The key
  // cannot be completed and the hash must fail.
  std::vector<char> cut(full.begin(), full.begin() + 30);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, cut.data(), 30);
  PRESTypePluginKeyHash hash{};
  EXPECT_EQ(0, DISCParticipantStateTypePlugin_serializedSampleToKeyHash(nullptr, &stream, &hash, 1, nullptr));
}

TEST(PresParticipantState, SizesWhateverTheIdentifier) {
  // Identifier 4 is refused when reading, yet the sizes here ignore the identifier, even an
  // unknown one such as 99. Only the second argument matters, adding the 4 header octets.
  for (QEXEncapsulationId id : {0, 1, 4, 99}) {
    EXPECT_EQ(40u, DISCParticipantStateTypePlugin_getSerializedSampleMaxSize(nullptr, 1, id, 0));
    EXPECT_EQ(36u, DISCParticipantStateTypePlugin_getSerializedSampleMaxSize(nullptr, 0, id, 0));
    EXPECT_EQ(20u, DISCParticipantStateTypePlugin_getSerializedKeyMaxSize(nullptr, 1, id, 0));
    EXPECT_EQ(16u, DISCParticipantStateTypePlugin_getSerializedKeyMaxSize(nullptr, 0, id, 0));
  }
}

TEST(PresParticipantState, HolderIsFilledOnceAndItsRecordServesAWriter) {
  // Both calls return the same process-wide holder, and the second must keep the record that the
  // first one stored.
  DISCParticipantStateTypePluginHolder *holders[2] = {DISCParticipantStateTypePlugin_new(),
                                                     DISCParticipantStateTypePlugin_new()};
  PRESTypePlugin *plugin = holders[0]->load();
  ASSERT_NE(nullptr, plugin);
  for (auto *h : holders) {
    EXPECT_EQ(holders[0], h);
    EXPECT_EQ(plugin, h->load());
  }
  EXPECT_EQ(PRES_TYPEPLUGIN_BUILTIN_TYPE, plugin->languageKind);
  // These two members stay null in this plug-in, so code that handles plug-ins generically has to
  // check them before use.
  EXPECT_EQ(nullptr, plugin->endpointTypeName);
  EXPECT_EQ(nullptr, plugin->getSerializedSampleSizeFnc);

  presfuzz::AttachedPlugin writer;
  ASSERT_TRUE(writer.attach(plugin, PRES_TYPEPLUGIN_ENDPOINT_WRITER, -1));
  PRESTypePluginEndpointData epd = writer.endpointData;
  const DISCParticipantState s = golden();
  // The length wanted is given on entry, as no sample is passed to the buffer call and the plug-in
  // has no function for a sample's size.
  REDABuffer buffer{40, nullptr};
  ASSERT_EQ(1, plugin->getBufferFnc(epd, &buffer, ENCAPSULATION_ID_CDR_LE, nullptr));
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.pointer, buffer.length);
  EXPECT_EQ(1, plugin->serializeFnc(epd, &s, &stream, 1, 1, 1, nullptr));
  EXPECT_EQ(kGolden, hexOf(buffer.pointer, 40));
  plugin->returnBufferFnc(epd, &buffer, ENCAPSULATION_ID_CDR_LE);
  // Key holder and sample conversions.
  MIGRtpsGuid key{};
  EXPECT_EQ(1, plugin->instanceToKeyFnc(epd, &key, &s));
  // Starting from a full copy shows that the conversion resets the state: it goes from accepted to
  // not set, since a key says nothing about the state.
  DISCParticipantState fromKey = s;
  EXPECT_EQ(1, plugin->keyToInstanceFnc(epd, &fromKey, &key));
  EXPECT_EQ(DISC_PARTICIPANT_STATE_NOT_SET, fromKey.state);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&s.subjectParticipantGuid, &fromKey.subjectParticipantGuid));
  // The endpoint must be detached while the plug-in record still exists; the delete that follows
  // frees it.
  writer.detach();

  // Deleting the record empties the holder but leaves the holder itself in place, so a later call
  // can fill the same one with a new record.
  DISCParticipantStateTypePlugin_delete(plugin);
  EXPECT_EQ(nullptr, holders[0]->load());
  DISCParticipantStateTypePluginHolder *again = DISCParticipantStateTypePlugin_new();
  EXPECT_EQ(holders[0], again);
  ASSERT_NE(nullptr, again->load());
  // The holder outlives this test, so the new record is deleted to leave it empty for whatever
  // runs next.
  DISCParticipantStateTypePlugin_delete(again->load());
}

TEST(PresParticipantState, PrintShowsTheStateBetweenTheGuids) {
  korvane::test::PresLogCapture log;
  DISCParticipantState s = golden();
  // 5 is not a known state, so the printer has to fall back to its unknown text.
  s.state = 5;
  DISCParticipantState_print(&s, "state", 0);
  const std::string text = log.text();
  const size_t source = text.find("sourceParticipantGuid");
  const size_t unknown = text.find("  <unknown>");
  const size_t subject = text.find("subjectParticipantGuid");
  ASSERT_NE(std::string::npos, unknown) << text;
  EXPECT_LT(source, unknown);
  EXPECT_LT(unknown, subject);
  // The description given by the caller heads the output, at the very first character.
  EXPECT_EQ(0u, text.find("state:\n"));
  log.clear();
  DISCParticipantState_print(nullptr, "state", 0);
  EXPECT_EQ("state:\n   NULL\n", log.text());
}

// A clock that returns the same time at each call, so the timestamps below can be compared
// exactly.
bool fixedTime(QEXClock *, QEXNtpTime *time) {
  time->sec = 12;
  time->frac = 34;
  return true;
}

TEST(PresParticipantState, DiscoveryHelpers) {
  // A server needs both bits, 0x40 and 0x200. 0x240 has both; 0x23F has 0x200 and all the bits
  // below 0x40, but not 0x40 itself, and is therefore rejected.
  struct Row {
    uint32_t mask;
    bool server;
  } rows[] = {{0, false}, {0x40, false}, {0x200, false}, {0x240, true}, {0xFFFFFFFF, true}, {0x23F, false}};
  for (const Row &row : rows) {
    EXPECT_EQ(row.server, DISCBuiltinEndpointMask_isEdsServer(row.mask)) << std::hex << row.mask;
  }
  // Both storages start as zeros and compare equal. A change in field 7 alone must then order
  // them, with opposite signs when the arguments are swapped.
  QEXEventGeneratorListenerStorage a{}, b{};
  EXPECT_EQ(0, DISCListenerStorage_compare(nullptr, &a, &b));
  b.field[7] = 1;  // the last octets count too
  EXPECT_LT(DISCListenerStorage_compare(nullptr, &a, &b), 0);
  EXPECT_GT(DISCListenerStorage_compare(nullptr, &b, &a), 0);

  QEXClock clock{};
  clock.getTime = &fixedTime;
  DISCParticipantTimestamp record{};
  // The three numbers become the GUID's prefix, the call adds the object id 0x1C1 and takes the
  // time from the clock, and it returns the record it was given.
  EXPECT_EQ(&record, DISCParticipantTimestamp_set(&clock, 7, 8, 9, &record));
  const MIGRtpsGuid expected = {{7, 8, 9}, 0x1C1};
  EXPECT_EQ(0, MIGRtpsGuid_compare(&expected, &record.guid));
  EXPECT_EQ(12, record.timestamp.sec);
  EXPECT_EQ(34u, record.timestamp.frac);
  // Clearing the timestamp first proves that the update reads the clock again; otherwise the old
  // 12 seconds would pass the check.
  record.timestamp = {};
  DISCParticipantTimestamp_update(&clock, &record);
  EXPECT_EQ(12, record.timestamp.sec);
}

}  // namespace
