// The participant generic message and its class id: golden bytes in both byte orders and their
// read-back, the shorter forms a stream that ends may hold, hostile counts, encapsulation
// identifiers, sizes, value operations, class members, the plug-in record and endpoint attach, the
// type codes and the sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "api/builtin/generic_message.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/bmessage_support.h"
#include "api/tests/builtin/bstring_support.h"
#include "korvane/dds_generic_message.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

// Size expected as the serialized maximum of these unbounded types. The tests want the same value
// with a header and a start offset of 7 as without them, so it is a ceiling and not a sum.
constexpr unsigned int kUnbounded = 0x7FFFFBFFu;

// Fills the GUID with 16 consecutive values, so guidOf(0x10) holds 0x10 to 0x1F. fillHeader steps
// its first bytes by 0x10, so no two of its GUIDs share a byte value and a field read from the
// wrong place shows up.
DDS_GUID_t guidOf(uint8_t first) {
  DDS_GUID_t g;
  for (int i = 0; i < 16; ++i) g.value[i] = static_cast<uint8_t>(first + i);
  return g;
}

// Wire form of guidOf with the same argument, so the two must change together. It takes no byte
// order because a GUID is 16 single octets, alike in both encodings.
Bytes guidBytes(uint8_t first) {
  Bytes b;
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<uint8_t>(first + i));
  return b;
}

// Builds a 64-bit value from two 32-bit words, the high word first in big endian and last in
// little endian. For 0x0102030405060708 in little endian, 05060708 goes out first as 08 07 06 05,
// then 04 03 02 01.
Bytes word64(uint64_t v, bool big) {
  const Bytes hi = word(static_cast<uint32_t>(v >> 32), big);
  const Bytes lo = word(static_cast<uint32_t>(v), big);
  return big ? cat({hi, lo}) : cat({lo, hi});
}

// Identities and keys filled, the class id given, no data holders.
void fillHeader(DDS_ParticipantGenericMessage &m, const char *classId) {
  m.message_identity.source_guid = guidOf(0x10);
  // Eight different bytes, so that swapped halves or a missed byte swap change the value.
  m.message_identity.sequence_number = 0x0102030405060708LL;
  m.related_message_identity.source_guid = guidOf(0x20);
  m.related_message_identity.sequence_number = 5;
  m.destination_participant_key = guidOf(0x30);
  m.destination_endpoint_key = guidOf(0x40);
  m.source_endpoint_key = guidOf(0x50);
  setString(m.message_class_id, classId);
}

// The 96 bytes before the class id of fillHeader's message.
Bytes headerBytes(bool big) {
  // 16 + 8 + 16 + 8 + 3 * 16 = 96 bytes. The sequence numbers fall at offsets 16 and 40, both
  // multiples of 8, so no padding is needed; a new field in between could change that.
  return cat({guidBytes(0x10), word64(0x0102030405060708ULL, big), guidBytes(0x20), word64(5, big), guidBytes(0x30),
              guidBytes(0x40), guidBytes(0x50)});
}

// The second byte is the identifier, 0 for big endian and 1 for little endian; the last two bytes
// are the options, left zero. The identifier keeps this byte layout in either order, since it has
// to be read before the order is known.
Bytes encapsulation(bool big) { return {0x00, static_cast<uint8_t>(big ? 0x00 : 0x01), 0x00, 0x00}; }

// Compares field by field, following pointers, because two equal messages own different string and
// holder buffers. It returns void, as the ASSERT inside requires, and a failed ASSERT leaves this
// helper but not the calling test.
void expectMessagesEqual(const DDS_ParticipantGenericMessage &a, const DDS_ParticipantGenericMessage &b) {
  EXPECT_EQ(0, memcmp(&a.message_identity.source_guid, &b.message_identity.source_guid, 16));
  EXPECT_EQ(a.message_identity.sequence_number, b.message_identity.sequence_number);
  EXPECT_EQ(0, memcmp(&a.related_message_identity.source_guid, &b.related_message_identity.source_guid, 16));
  EXPECT_EQ(a.related_message_identity.sequence_number, b.related_message_identity.sequence_number);
  EXPECT_EQ(0, memcmp(&a.destination_participant_key, &b.destination_participant_key, 16));
  EXPECT_EQ(0, memcmp(&a.destination_endpoint_key, &b.destination_endpoint_key, 16));
  EXPECT_EQ(0, memcmp(&a.source_endpoint_key, &b.source_endpoint_key, 16));
  EXPECT_EQ(text(a.message_class_id), text(b.message_class_id));
  // Must stop here on different lengths: the loop below indexes both buffers with a's length.
  ASSERT_EQ(a.message_data._length, b.message_data._length);
  for (uint32_t i = 0; i < a.message_data._length; ++i) {
    expectHoldersEqual(static_cast<const DDS_DataHolder *>(a.message_data._contiguous_buffer)[i],
                       static_cast<const DDS_DataHolder *>(b.message_data._contiguous_buffer)[i], false);
  }
}

// Takes the bytes by value because streamOver works on a modifiable buffer, so the caller's golden
// bytes stay as they are. The message must be initialized already. With a header the order comes
// from the encapsulation identifier; without one the stream's own order, set by big, applies.
bool deserialize(DDS_ParticipantGenericMessage &m, Bytes bytes, bool big, bool header) {
  QEXCdrStream s = streamOver(bytes, big);
  return DDS_ParticipantGenericMessagePlugin_deserialize_sample(nullptr, &m, &s, header ? 1 : 0, DDS_BOOLEAN_TRUE,
                                                                nullptr) != 0;
}

TEST(BuiltinMessageGenericTest, GoldenBytesInBothByteOrdersReadBackEqual) {
  // The cases are built inside this loop because their golden bytes depend on the byte order.
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big endian" : "little endian");
    struct Case {
      const char *what;
      const char *classId;
      bool holder;
      Bytes body;
    };
    // The bodies leave out the encapsulation header. The one with a holder is 136 bytes: 96, then
    // 4 + 13 padded to 20 for the class id, 4 for the count, 8 for "x" and two zero counts for the
    // holder's empty property lists.
    const Case cases[] = {
        // An empty class id: length 1 and its zero at 96, padding, the count at 104: 108 bytes.
        {"empty class id", "", false, cat({headerBytes(big), word(1, big), {0, 0, 0, 0}, word(0, big)})},
        // A null class id: the length 0 alone, the count at 100: 104 bytes.
        {"null class id", nullptr, false, cat({headerBytes(big), word(0, big), word(0, big)})},
        // One data holder "x" after the class id "dds.sec.auth".
        {"one holder", "dds.sec.auth", true,
         cat({headerBytes(big), cdrString("dds.sec.auth", big), word(1, big), cdrString("x", big), word(0, big),
              word(0, big)})},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      DDS_ParticipantGenericMessage m;
      ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
      fillHeader(m, c.classId);
      if (c.holder) {
        ASSERT_TRUE(DDS_DataHolderSeq_ensure_length(&m.message_data, 1, 1));
        setString(DDS_DataHolderSeq_get_reference(&m.message_data, 0)->class_id, "x");
      }
      // Must agree with encapsulation(big), since full is compared with what serialize writes for
      // this identifier.
      const QEXEncapsulationId id = big ? 0 : 1;
      const Bytes full = cat({encapsulation(big), c.body});
      // Alignment is counted from the end of the header, so the header adds exactly 4 bytes.
      // Counted from the start of the buffer, the first sequence number would sit at 20 and need
      // padding to 24.
      EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, id, 0, &m),
                c.body.size());
      EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_TRUE, id, 0, &m),
                full.size());
      // The fill differs from the zero padding in the golden bytes, so a padding byte that
      // serialize skipped without writing would fail the comparison.
      Bytes buffer(256, 0xEE);
      QEXCdrStream s = streamOver(buffer, big);
      ASSERT_TRUE(DDS_ParticipantGenericMessagePlugin_serialize(nullptr, &m, &s, DDS_BOOLEAN_TRUE, id,
                                                                DDS_BOOLEAN_TRUE, nullptr));
      EXPECT_EQ(written(buffer, s), full);

      DDS_ParticipantGenericMessage back;
      ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&back));
      ASSERT_TRUE(deserialize(back, full, big, true));
      if (c.classId == nullptr) {
        // A null class id reads back as the empty string.
        EXPECT_EQ(text(back.message_class_id), "");
        // Puts back the null that the wire form cannot tell from an empty string, so that the
        // comparison below checks the other fields of m and back on equal terms.
        setString(back.message_class_id, nullptr);
      }
      expectMessagesEqual(m, back);

      // The stream's string skip refuses the length 0 of a null class id.
      Bytes skipped = full;
      QEXCdrStream k = streamOver(skipped, big);
      const bool skippedWhole =
          DDS_ParticipantGenericMessagePlugin_skip(nullptr, &k, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr) != 0;
      // Deserializing accepted the same bytes just above, so this difference between skip and
      // deserialize is expected behaviour for the null class id.
      EXPECT_EQ(skippedWhole, c.classId != nullptr);
      if (skippedWhole) {
        // A skip has to consume the header, the class id and each holder exactly, or whatever
        // reads the stream next would start in the wrong place.
        EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&k), static_cast<int64_t>(full.size()));
      }
    }
  }
}

TEST(BuiltinMessageGenericTest, CdrBufferConversionsIncludeTheHeader) {
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  fillHeader(m, "");
  unsigned int length = 0;
  // A null buffer asks for the size: the call writes 112 to length, the 4 header bytes plus the
  // 108 of an empty class id message.
  ASSERT_TRUE(DDS_ParticipantGenericMessagePlugin_serialize_to_cdr_buffer(nullptr, &length, &m));
  EXPECT_EQ(length, 112u);
  Bytes buffer(112);
  // With a buffer, length is also an input and gives the capacity, here the 112 stored by the
  // first call.
  ASSERT_TRUE(DDS_ParticipantGenericMessagePlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(buffer.data()),
                                                                          &length, &m));
  // The call takes no byte order; little endian is the form expected of it here.
  EXPECT_EQ(buffer, cat({encapsulation(false), headerBytes(false), word(1, false), {0, 0, 0, 0}, word(0, false)}));
  // One byte less than needed must be refused, not cut short.
  length = 111;
  EXPECT_FALSE(DDS_ParticipantGenericMessagePlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(buffer.data()),
                                                                           &length, &m));
  EXPECT_FALSE(DDS_ParticipantGenericMessagePlugin_serialize_to_cdr_buffer(nullptr, nullptr, &m));

  DDS_ParticipantGenericMessage back;
  // Reads the same buffer that the refused call was given, so the golden bytes must have survived
  // that call.
  ASSERT_TRUE(DDS_ParticipantGenericMessagePlugin_deserialize_from_cdr_buffer(
      &back, reinterpret_cast<const char *>(buffer.data()), 112));
  expectMessagesEqual(m, back);
}

TEST(BuiltinMessageGenericTest, EncapsulationIdentifiersZeroToThreeOnly) {
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  fillHeader(m, "c");
  for (uint8_t id = 0; id <= 4; ++id) {
    SCOPED_TRACE(static_cast<int>(id));
    // Even identifiers stand for big endian and odd ones for little endian among the four that are
    // accepted. Identifier 4 goes through the same steps to show that each operation refuses it.
    const bool big = id == 0 || id == 2;
    const Bytes full = cat({{0x00, id, 0x00, 0x00}, headerBytes(big), cdrString("c", big), word(0, big)});
    DDS_ParticipantGenericMessage back;
    ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&back));
    // The stream is set to the opposite byte order on purpose. The message can read back equal
    // only if the identifier in the header overrides it.
    EXPECT_EQ(deserialize(back, full, !big, true), id < 4);
    if (id < 4) expectMessagesEqual(m, back);
    Bytes out(256);
    QEXCdrStream s = streamOver(out, false);
    EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_serialize(nullptr, &m, &s, DDS_BOOLEAN_TRUE, id, DDS_BOOLEAN_TRUE,
                                                            nullptr) != 0,
              id < 4);
    // 112 is 4 + 96 + 5 for an empty class id, 3 of padding and 4 for the count. For a refused
    // identifier the size function reports 1, so a caller cannot take a zero as the sign of
    // failure.
    EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, id, 0),
              id < 4 ? 112u : 1u);
  }
}

// A message cut short at its end keeps the reset values after the cut; one cut where 4 or more
// bytes remain fails.
TEST(BuiltinMessageGenericTest, ShorterFormsAreAcceptedOnlyAtTheStreamEnd) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big endian" : "little endian");
    struct Case {
      const char *what;
      Bytes body;
      bool accepted;
      const char *classId;
    };
    const Bytes head = headerBytes(big);
    // The remainder at the cut decides. 18 - 16 leaves 2 bytes, fewer than 4, so the message
    // counts as ended; 20 - 16 leaves 4, which is too few for a sequence number but too many for
    // an end. In the last case the count of 1 is plausible, but the length 100 meets only 8
    // remaining bytes.
    const Case cases[] = {
        {"18 bytes: a source GUID and 2 more", cat({guidBytes(0x10), {1, 2}}), true, ""},
        {"20 bytes: a source GUID and half a sequence number", cat({guidBytes(0x10), {1, 2, 3, 4}}), false, ""},
        {"ends after the class id", cat({head, cdrString("cls", big)}), true, "cls"},
        {"two bytes where the count would be", cat({head, cdrString("cls", big), {0, 0}}), true, "cls"},
        {"a holder whose class id is longer than the stream",
         cat({head, cdrString("cls", big), word(1, big), word(100, big), Bytes(8, 'a')}), false, nullptr},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      DDS_ParticipantGenericMessage m;
      ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
      // Old values and two holders are put in first, so that a field after the cut which was left
      // alone instead of reset would be noticed.
      fillHeader(m, "old");
      ASSERT_TRUE(DDS_DataHolderSeq_ensure_length(&m.message_data, 2, 2));
      EXPECT_EQ(deserialize(m, c.body, big, false), c.accepted);
      // Nothing is checked about the contents after a failure, so the class ids listed for refused
      // cases are not used.
      if (!c.accepted) continue;
      EXPECT_EQ(0, memcmp(&m.message_identity.source_guid, guidBytes(0x10).data(), 16));
      EXPECT_EQ(text(m.message_class_id), c.classId);
      EXPECT_EQ(DDS_DataHolderSeq_get_length(&m.message_data), 0);
      // Picks out the first case, the one accepted case that ends before these fields. fillHeader
      // had set both to nonzero values, so zero here proves the reset.
      if (c.body.size() == 18) {
        EXPECT_EQ(m.message_identity.sequence_number, 0);
        EXPECT_EQ(m.source_endpoint_key.value[0], 0);
      }
    }
  }
}

// Stateless messages arrive before any authentication: a holder count the message cannot hold is
// refused before anything is sized from it.
TEST(BuiltinMessageGenericTest, HostileHolderCountsAreRefusedBeforeAnyStorage) {
  // The peak measured below means nothing without heap monitoring, so the test stops if it is off.
  ASSERT_TRUE(g_heapMonitoring);
  // 0x80000000 is negative as a signed 32-bit length and 0x7FFFFFFF is the largest positive one.
  // The two smaller counts are ordinary numbers, wrong only because no bytes follow the count.
  for (uint32_t count : {0x80000000u, 0x7FFFFFFFu, 0x00010000u, 0x100u}) {
    SCOPED_TRACE(count);
    // 112 bytes: the header, an empty class id and the count.
    const Bytes message = cat({encapsulation(false), headerBytes(false), word(1, false), {0, 0, 0, 0},
                               word(count, false)});
    ASSERT_EQ(message.size(), 112u);
    DDS_ParticipantGenericMessage m;
    ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
    bool ok = true;
    const int64_t peak = peakHeapOf([&] { ok = deserialize(m, message, false, true); });
    EXPECT_FALSE(ok);
    // Even one byte for each of 0x00010000 holders would make 65536 and fail this strict limit.
    // The smallest count might stay below it, which is why the maximum is checked as well.
    EXPECT_LT(peak, 64 * 1024);
    EXPECT_EQ(DDS_DataHolderSeq_get_maximum(&m.message_data), 0);
  }
  // The same with a holder whose property count is hostile.
  const Bytes nested = cat({encapsulation(false), headerBytes(false), word(1, false), {0, 0, 0, 0}, word(1, false),
                            cdrString("x", false), word(0x00100000u, false), Bytes(16, 0)});
  // The outer count of 1 is true, so reading goes on into the holder, where 0x00100000 asks for
  // 1048576 properties with 16 bytes left. The maximum of message_data is not checked here, as
  // storage for the one real holder is legitimate.
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  bool ok = true;
  const int64_t peak = peakHeapOf([&] { ok = deserialize(m, nested, false, true); });
  EXPECT_FALSE(ok);
  EXPECT_LT(peak, 64 * 1024);
}

TEST(BuiltinMessageGenericTest, ValueOperations) {
  ApiLogCapture log;
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  // A fresh message holds an empty string, not null. This matters because copying a message with a
  // null class id fails, as shown further down.
  EXPECT_EQ(text(m.message_class_id), "");
  EXPECT_EQ(DDS_DataHolderSeq_get_maximum(&m.message_data), 0);
  EXPECT_EQ(m.message_identity.sequence_number, 0);

  // Both flags false on a filled message: the class id emptied in place, the data's buffer kept.
  fillHeader(m, "dds.sec.auth");
  ASSERT_TRUE(DDS_DataHolderSeq_ensure_length(&m.message_data, 2, 2));
  char *const classId = m.message_class_id;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize_ex(&m, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE));
  // Comparing the pointer, and not just the text, shows that the string's storage was reused and
  // not replaced.
  EXPECT_EQ(m.message_class_id, classId);
  EXPECT_EQ(text(m.message_class_id), "");
  EXPECT_EQ(DDS_DataHolderSeq_get_length(&m.message_data), 0);
  // Length 0 with maximum 2 means the holders' buffer was kept for reuse.
  EXPECT_EQ(DDS_DataHolderSeq_get_maximum(&m.message_data), 2);
  EXPECT_EQ(m.source_endpoint_key.value[3], 0);

  // Copies are deep; construction, assignment and a sequence's get too.
  fillHeader(m, "dds.sec.auth");
  // The buffer of 2 is still there, so this sets the length without needing new storage.
  ASSERT_TRUE(DDS_DataHolderSeq_ensure_length(&m.message_data, 1, 2));
  DDS_DataHolder *h = DDS_DataHolderSeq_get_reference(&m.message_data, 0);
  setString(h->class_id, "token");
  addProperty(*h, "k", "v");
  DDS_ParticipantGenericMessage copy;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&copy));
  ASSERT_TRUE(DDS_ParticipantGenericMessage_copy(&copy, &m));
  expectMessagesEqual(m, copy);
  // A shared pointer would leave two messages owning one string.
  EXPECT_NE(copy.message_class_id, m.message_class_id);
  DDS_ParticipantGenericMessage constructed(m);
  expectMessagesEqual(m, constructed);
  // Assignment works on a target that was default constructed, with no call to initialize.
  DDS_ParticipantGenericMessage assigned;
  assigned = m;
  expectMessagesEqual(m, assigned);
  DDS_ParticipantGenericMessageSeq seq;
  ASSERT_TRUE(DDS_ParticipantGenericMessageSeq_ensure_length(&seq, 1, 1));
  *DDS_ParticipantGenericMessageSeq_get_reference(&seq, 0) = m;
  {
    // get returns a copy that is destroyed at the end of this block. The comparison after the
    // block shows that the element did not lose its string or holders with it.
    DDS_ParticipantGenericMessage got = DDS_ParticipantGenericMessageSeq_get(&seq, 0);
    expectMessagesEqual(m, got);
    EXPECT_NE(got.message_class_id, DDS_ParticipantGenericMessageSeq_get_reference(&seq, 0)->message_class_id);
  }
  expectMessagesEqual(m, *DDS_ParticipantGenericMessageSeq_get_reference(&seq, 0));

  // A null class id fails the copy and message_data is then not copied.
  DDS_ParticipantGenericMessage src;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&src));
  setString(src.message_class_id, nullptr);
  // Three holders here against the one that copy still has from before: finding length 1
  // afterwards proves that the failed copy stopped before message_data.
  ASSERT_TRUE(DDS_DataHolderSeq_ensure_length(&src.message_data, 3, 3));
  EXPECT_FALSE(DDS_ParticipantGenericMessage_copy(&copy, &src));
  EXPECT_EQ(DDS_DataHolderSeq_get_length(&copy.message_data), 1);

  // Deserializing into a loaned message_data fails: its maximum cannot change.
  DDS_DataHolder slots[1];
  DDS_ParticipantGenericMessage loaned;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&loaned));
  // The loan has length 0 and room for 1, and the message brings exactly 1 holder, so the refusal
  // below is not for lack of room.
  ASSERT_TRUE(DDS_DataHolderSeq_loan_contiguous(&loaned.message_data, slots, 0, 1));
  const Bytes one = cat({headerBytes(false), cdrString("c", false), word(1, false), cdrString("x", false),
                         word(0, false), word(0, false)});
  EXPECT_FALSE(deserialize(loaned, one, false, false));
  // The loan has to be returned before loaned goes out of scope, because slots belongs to this
  // function and not to the sequence.
  ASSERT_TRUE(DDS_DataHolderSeq_unloan(&loaned.message_data));

  // Creation fails whole when the heap does.
  for (int countdown = 0; countdown < 2; ++countdown) {
    // A countdown of 0 makes the first allocation fail and 1 the second, so creation is tested
    // both with nothing allocated and with a part that it has to give up again.
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_ParticipantGenericMessage *c = DDS_ParticipantGenericMessagePluginSupport_create_data();
    // Switched off before the expectation, so that nothing but the creation runs with a failing
    // heap.
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(c, nullptr) << countdown;
  }
  DDS_ParticipantGenericMessage *c = DDS_ParticipantGenericMessagePluginSupport_create_data();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(text(c->message_class_id), "");
  DDS_ParticipantGenericMessagePluginSupport_destroy_data(c);
}

TEST(BuiltinMessageGenericTest, ClassIdAlias) {
  ApiLogCapture log;
  DDS_GenericMessageClassId *cell = DDS_GenericMessageClassIdPluginSupport_create_data();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(text(*cell), "");
  // The alias is a plain char pointer, so the literal needs a cast. It serves purely as the source
  // of a copy and must not be written to or released.
  const DDS_GenericMessageClassId src = const_cast<char *>("dds.sec.participant_crypto_tokens");
  ASSERT_TRUE(DDS_GenericMessageClassId_copy(cell, &src));
  EXPECT_EQ(text(*cell), "dds.sec.participant_crypto_tokens");
  const DDS_GenericMessageClassId none = nullptr;
  EXPECT_FALSE(DDS_GenericMessageClassId_copy(cell, &none));
  // Kept to show that initialize_ex with both flags false empties the string in the storage it
  // already has.
  char *const kept = *cell;
  ASSERT_TRUE(DDS_GenericMessageClassId_initialize_ex(cell, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(*cell, kept);
  EXPECT_EQ(text(*cell), "");

  setString(*cell, "abc");
  Bytes out(16, 0xEE);
  QEXCdrStream s = streamOver(out, true);
  ASSERT_TRUE(DDS_GenericMessageClassIdPlugin_serialize(nullptr, cell, &s, DDS_BOOLEAN_FALSE, 0, DDS_BOOLEAN_TRUE,
                                                        nullptr));
  EXPECT_EQ(written(out, s), cdrString("abc", true, false));
  // "abc" takes 4 bytes of length and 4 of text with its terminating zero.
  EXPECT_EQ(DDS_GenericMessageClassIdPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, 0, 0, cell), 8u);
  // An empty string still has its length and its terminating zero, 4 + 1 = 5; the header in the
  // next check makes that 9.
  EXPECT_EQ(DDS_GenericMessageClassIdPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 0, 0), 5u);
  EXPECT_EQ(DDS_GenericMessageClassIdPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 0, 0), 9u);
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_GenericMessageClassIdPlugin_get_serialized_sample_max_size_ex(nullptr, &overflow, 0, 0, 0), kUnbounded);
  // The flag tells a caller that the size returned is a ceiling for an unbounded type and not a
  // real maximum.
  EXPECT_TRUE(overflow);

  Bytes in = cdrString("xyz", false);
  QEXCdrStream r = streamOver(in, false);
  ASSERT_TRUE(DDS_GenericMessageClassIdPlugin_deserialize_sample(nullptr, cell, &r, DDS_BOOLEAN_FALSE,
                                                                 DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(text(*cell), "xyz");
  DDS_GenericMessageClassIdPluginSupport_destroy_data(cell);

  const QEXCdrTypeCode *tc = DDS_GenericMessageClassId_get_typecode();
  EXPECT_EQ(tc->_kind, static_cast<uint32_t>(QEX_CDR_TK_ALIAS));
  EXPECT_STREQ(tc->_name, "DDS::GenericMessageClassId");
  EXPECT_EQ(tc->_typeCode->_kind, static_cast<uint32_t>(QEX_CDR_TK_STRING));
  // The bound in the type code is the largest positive 32-bit value, which is not the same number
  // as the kUnbounded used for serialized sizes.
  EXPECT_EQ(tc->_typeCode->_length, 0x7FFFFFFFu);
}

TEST(BuiltinMessageGenericTest, TypeCodeSizesAndPrint) {
  const QEXCdrTypeCode *tc = DDS_ParticipantGenericMessage_get_typecode();
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->_kind, static_cast<uint32_t>(QEX_CDR_TK_STRUCT));
  EXPECT_STREQ(tc->_name, "DDS::ParticipantGenericMessage");
  const char *names[] = {"message_identity",    "related_message_identity", "destination_participant_key",
                         "destination_endpoint_key", "source_endpoint_key", "message_class_id", "message_data"};
  // Stops before the loop can index past a shorter member array.
  ASSERT_EQ(tc->_memberCount, 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(tc->_members[i]._name, names[i]);
    EXPECT_EQ(tc->_members[i]._id, i);
    EXPECT_EQ(tc->_members[i]._visibility, 1);
    ASSERT_NE(tc->_members[i]._typeCode, nullptr) << i;
  }
  // Type codes are compared by address: nested types must refer to the one object that their own
  // getter returns, and a second call must return the same object again.
  EXPECT_EQ(tc->_members[0]._typeCode, DDS_MessageIdentity_get_typecode());
  EXPECT_EQ(tc->_members[4]._typeCode, DDS_GUID_t_get_typecode());
  EXPECT_EQ(tc->_members[5]._typeCode, DDS_GenericMessageClassId_get_typecode());
  EXPECT_EQ(tc->_members[6]._typeCode->_kind, static_cast<uint32_t>(QEX_CDR_TK_SEQUENCE));
  EXPECT_EQ(tc->_members[6]._typeCode->_typeCode, DDS_DataHolder_get_typecode());
  EXPECT_EQ(DDS_ParticipantGenericMessage_get_typecode(), tc);

  EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0), 108u);
  EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0),
            kUnbounded);
  // The type has no key, so its key maximum is that of the whole sample, whatever the identifier
  // and start offset.
  EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_serialized_key_max_size(nullptr, DDS_BOOLEAN_TRUE, 3, 7), kUnbounded);
  EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_key_kind(), PRES_TYPEPLUGIN_NO_KEY);
  // A null sample has size 0 and is not an error that stops the caller.
  EXPECT_EQ(DDS_ParticipantGenericMessagePlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0, nullptr),
            0u);

  // Created before printing, because the checks below search the output that it captures.
  ApiLogCapture log;
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  fillHeader(m, "dds.sec.auth");
  DDS_ParticipantGenericMessagePluginSupport_print_data(&m, "msg", 0);
  for (const char *name : names) EXPECT_TRUE(log.contains(name)) << name;
  EXPECT_TRUE(log.contains("\"dds.sec.auth\""));
  DDS_ParticipantGenericMessagePluginSupport_print_data(nullptr, "none", 0);
  EXPECT_TRUE(log.contains("NULL"));
}

// The type has no key: the key operations treat the whole sample as the key.
TEST(BuiltinMessageGenericTest, KeyOperationsTakeTheWholeSample) {
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  fillHeader(m, "k");
  const Bytes full = cat({encapsulation(true), headerBytes(true), cdrString("k", true), word(0, true)});
  Bytes out(256);
  QEXCdrStream s = streamOver(out, true);
  ASSERT_TRUE(DDS_ParticipantGenericMessagePlugin_serialize_key(nullptr, &m, &s, DDS_BOOLEAN_TRUE, 0,
                                                                DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(written(out, s), full);

  DDS_ParticipantGenericMessage key;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&key));
  // deserialize_key takes the address of a sample pointer, unlike deserialize_sample, which takes
  // the sample itself.
  DDS_ParticipantGenericMessage *target = &key;
  Bytes in = full;
  // The bytes are big endian and the stream starts as little endian, so this also relies on the
  // header setting the order.
  QEXCdrStream r = streamOver(in, false);
  ASSERT_TRUE(DDS_ParticipantGenericMessagePlugin_deserialize_key(nullptr, &target, nullptr, &r, DDS_BOOLEAN_TRUE,
                                                                  DDS_BOOLEAN_TRUE, nullptr));
  expectMessagesEqual(m, key);
  DDS_ParticipantGenericMessage other;
  // A new stream over the same bytes, since the previous one has been read to its end.
  QEXCdrStream t = streamOver(in, false);
  ASSERT_TRUE(DDS_ParticipantGenericMessagePlugin_serialized_sample_to_key(nullptr, &other, &t, DDS_BOOLEAN_TRUE,
                                                                           DDS_BOOLEAN_TRUE, nullptr));
  expectMessagesEqual(m, other);
  EXPECT_FALSE(DDS_ParticipantGenericMessagePlugin_serialized_sample_to_key(nullptr, &other, nullptr, DDS_BOOLEAN_FALSE,
                                                                            DDS_BOOLEAN_FALSE, nullptr));
  // A cut key fails like a cut sample.
  Bytes cut(full.begin(), full.begin() + 40);
  // 40 bytes are the header, the first GUID, its sequence number and 12 bytes of the related GUID.
  // Those 12 are too few for the field and too many to pass as the end of the stream.
  QEXCdrStream c = streamOver(cut, false);
  EXPECT_FALSE(DDS_ParticipantGenericMessagePlugin_deserialize_key_sample(nullptr, &other, &c, DDS_BOOLEAN_TRUE,
                                                                         DDS_BOOLEAN_TRUE, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Plug-in record and endpoints
// ---------------------------------------------------------------------------------------------
TEST(BuiltinMessageGenericTest, PluginRecordSlots) {
  PRESTypePlugin *p = DDS_ParticipantGenericMessagePlugin_new();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->onParticipantAttached, &DDS_ParticipantGenericMessagePlugin_on_participant_attached);
  EXPECT_EQ(p->onEndpointAttached, &DDS_ParticipantGenericMessagePlugin_on_endpoint_attached);
  // Samples come from the default endpoint pool functions, so the endpoint data must be of the
  // default kind, which the attach test relies on in its casts.
  EXPECT_EQ(p->createSampleFnc, &PRESTypePluginDefaultEndpointData_createSample);
  EXPECT_EQ(p->getSampleFnc, &PRESTypePluginDefaultEndpointData_getSample);
  EXPECT_EQ(p->getKeyKindFnc, &DDS_ParticipantGenericMessagePlugin_get_key_kind);
  EXPECT_NE(p->serializeFnc, nullptr);
  EXPECT_NE(p->deserializeFnc, nullptr);
  EXPECT_NE(p->returnSampleFnc, nullptr);
  // The record offers no key operations, although the plug-in has functions for them that take the
  // whole sample; the key slots stay null together with the NO_KEY kind.
  EXPECT_EQ(p->instanceToKeyHashFnc, nullptr);
  EXPECT_EQ(p->serializeKeyFnc, nullptr);
  EXPECT_EQ(p->getSerializedKeyMaxSizeFnc, nullptr);
  EXPECT_EQ(p->typeCode, nullptr);
  EXPECT_EQ(p->languageKind, 0x561234u);
  EXPECT_EQ(p->typePluginVersion.major, 2);
  // The endpoint type name has no "DDS::" prefix, unlike the name in the type code.
  EXPECT_STREQ(p->endpointTypeName, "ParticipantGenericMessage");
  EXPECT_EQ(p->getSerializedSampleMinSizeFnc(nullptr, 1, 1, 0), 112u);
  EXPECT_EQ(p->getSerializedSampleMaxSizeFnc(nullptr, 0, 1, 0), kUnbounded);

  // The record's serialize and deserialize slots give the message's bytes.
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  fillHeader(m, "c");
  Bytes out(256);
  QEXCdrStream s = streamOver(out, false);
  ASSERT_TRUE(p->serializeFnc(nullptr, &m, &s, 1, 1, 1, nullptr));
  EXPECT_EQ(written(out, s), cat({encapsulation(false), headerBytes(false), cdrString("c", false), word(0, false)}));
  DDS_ParticipantGenericMessage back;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&back));
  void *target = &back;
  int drop = 0;
  // The stream covers all 256 bytes while the message ends at 112. The holder count is present and
  // zero, so the bytes behind it are not read as data.
  QEXCdrStream r = streamOver(out, false);
  ASSERT_TRUE(p->deserializeFnc(nullptr, &target, &drop, &r, 1, 1, nullptr));
  expectMessagesEqual(m, back);
  DDS_ParticipantGenericMessagePlugin_delete(p);
  // Deleting null is allowed and does nothing that the test can notice.
  DDS_ParticipantGenericMessagePlugin_delete(nullptr);
}

// The built-in endpoints of this unbounded type set the pool's buffer limit: with it a writer's
// attach stores the unbounded maximum and its pool holds small buffers only.
TEST(BuiltinMessageGenericTest, EndpointAttachWithTheBuiltinPoolLimit) {
  ASSERT_TRUE(g_heapMonitoring);
  PRESTypePlugin *p = DDS_ParticipantGenericMessagePlugin_new();
  ASSERT_NE(p, nullptr);
  PRESTypePluginParticipantInfo participantInfo{};
  // The participant data is passed to both endpoint attaches and is detached after them.
  PRESTypePluginParticipantData pd = p->onParticipantAttached(nullptr, &participantInfo, 1, nullptr, nullptr);
  ASSERT_NE(pd, nullptr);

  // info.properties points into this object, so it has to live as long as the attach that uses it.
  Attributes writerProperties{{"dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size", "512"}};
  PRESTypePluginEndpointInfo info;
  // Gives the fields that are not set below defined values before the attach reads them.
  PRESTypePluginEndpointInfo_initialize(&info);
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_WRITER;
  info.properties = writerProperties.list;
  info.initialSamples = 2;
  info.maxSamples = 8;
  PRESTypePluginEndpointData writer = nullptr;
  const int64_t peak = peakHeapOf([&] { writer = p->onEndpointAttached(pd, &info, 1, nullptr); });
  ASSERT_NE(writer, nullptr);
  // The stored maximum is close to 2 GiB, so a pool that sized its buffers from it would go far
  // past this 1 MiB limit.
  EXPECT_LT(peak, 1 << 20);
  EXPECT_EQ(static_cast<PRESTypePluginDefaultEndpointData *>(writer)->_serializedSampleMaxSize, kUnbounded);
  EXPECT_NE(static_cast<PRESTypePluginDefaultEndpointData *>(writer)->_pool, nullptr);

  // A serialization buffer for a small message.
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_ParticipantGenericMessage_initialize(&m));
  fillHeader(m, "dds.sec.auth");
  REDABuffer buffer{};
  ASSERT_TRUE(p->getBufferFnc(writer, &buffer, 1, &m));
  EXPECT_GE(buffer.length, 116);
  // The buffer belongs to the writer's pool and has to go back before the writer is detached.
  p->returnBufferFnc(writer, &buffer, 1);
  p->onEndpointDetached(writer);

  Attributes readerProperties{{"dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size", "512"}};
  // The same info serves the reader; the sample limits of 2 and 8 carry over from the writer. The
  // property has to be replaced because readers look for it under a different name.
  info.endpointKind = PRES_TYPEPLUGIN_ENDPOINT_READER;
  info.properties = readerProperties.list;
  PRESTypePluginEndpointData reader = p->onEndpointAttached(pd, &info, 1, nullptr);
  ASSERT_NE(reader, nullptr);
  // Unlike the writer, the reader does not store the unbounded maximum, so code that shares this
  // endpoint data must not expect it there.
  EXPECT_NE(static_cast<PRESTypePluginDefaultEndpointData *>(reader)->_serializedSampleMaxSize, kUnbounded);
  // A pooled sample comes back initialized and goes back through return_sample.
  void *handle = nullptr;
  auto *sample = static_cast<DDS_ParticipantGenericMessage *>(p->getSampleFnc(reader, &handle));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(text(sample->message_class_id), "");
  // The handle filled in by getSampleFnc has to accompany the sample on its way back.
  p->returnSampleFnc(reader, sample, handle);
  p->onEndpointDetached(reader);

  // Teardown runs in reverse: both endpoints are already detached, then the participant, and last
  // the record whose functions made those calls.
  p->onParticipantDetached(pd);
  DDS_ParticipantGenericMessagePlugin_delete(p);
}

}  // namespace
}  // namespace korvane::test
