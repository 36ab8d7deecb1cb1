// The virtual-subscription sample: value operations, creation whose string allocations fail, the
// sequence's string slots at the 255-character bound, the plug-in's golden bytes, sizes, reading
// rules and key hash, and the type support's refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/seq/virtual_subscription_seq.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/bkeyed_support.h"
#include "korvane/dds_string.h"
#include "korvane/dds_virtual_subscription.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

using VS = DDS_VirtualSubscriptionBuiltinTopicData;
using Bytes = std::vector<uint8_t>;

// Initialised before main runs, so monitoring is requested before a test body allocates anything.
// The result is kept because the failed-allocation test asserts it before relying on heap counts.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Allocations minus frees as a signed number, so a difference below zero would stay readable
// instead of wrapping. Blocks unrelated to the test may be counted too, so only the comparison of
// two readings taken around an operation means something.
int64_t liveBlocks() {
  QEXOsapiHeapStat s{};
  QEXOsapiHeap_statGet(&s);
  return static_cast<int64_t>(s.allocCount) - static_cast<int64_t>(s.freeCount);
}

// A sample with its 256-byte strings holding these texts.
void fill(VS *s, const std::string &topic, const std::string &name, DDS_Long quorum) {
  // An ASSERT that fails here returns from fill() only, not from the test, which is why callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE. Initialization keeps strings that are already
  // present, so the sample must arrive with null or valid string pointers.
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize(s));
  // The copies below take size() + 1 bytes to include the terminator: 255 characters make 256
  // bytes and fill the buffer exactly, while one more would write past its end.
  ASSERT_LE(topic.size(), 255u);
  ASSERT_LE(name.size(), 255u);
  memcpy(s->topic_name, topic.c_str(), topic.size() + 1);
  memcpy(s->name, name.c_str(), name.size() + 1);
  // The sixteen key bytes run from 01 to 10 without repeats, so a swapped word or byte order shows
  // up in the golden bytes and in the key hash. Each filled sample gets this same key; tests that
  // need to see a key being copied clear the destination's key first.
  s->key.value[0] = 0x01020304u;
  s->key.value[1] = 0x05060708u;
  s->key.value[2] = 0x090A0B0Cu;
  s->key.value[3] = 0x0D0E0F10u;
  s->quorum = quorum;
}

// A string of n characters in a sample string of its own size (bypassing the 256-byte slots).
void replaceWithLong(char **slot, size_t n, char c) {
  // The old string is released first, so its text is lost even if the allocation then fails. In
  // that case the slot is left null and the assertion returns before anything is written through
  // it.
  DDS_String_free(*slot);
  *slot = DDS_String_alloc(n);
  // DDS_String_alloc(n) provides room for n characters plus the terminator, which is what makes
  // the write at index n legal.
  ASSERT_NE(*slot, nullptr);
  memset(*slot, c, n);
  (*slot)[n] = 0;
}

// The header written or read sets the byte order.
QEXCdrStream streamOver(Bytes &b, bool) {
  // The stream works directly on the vector's storage and does not own it. The vector must outlive
  // the stream and must not be resized while the stream is in use; the unnamed second parameter
  // has no effect.
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, reinterpret_cast<char *>(b.data()), static_cast<int32_t>(b.size()));
  // Padding has to come out as zeros: serialize() hands over a buffer full of 0xEE, and the golden
  // bytes expect 00 in the gap after the empty name.
  QEXCdrStream_setZeroOnAlign(&s, 1);
  return s;
}

// Comparing hex text instead of raw vectors makes a mismatch readable in the test output. The
// small buffer needs three bytes for each step, two digits and the terminator.
std::string hex(const uint8_t *p, size_t n) {
  std::string out;
  char two[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", p[i]);
    out += two;
  }
  return out;
}

// The serialized sample with its header of identifier id (0 big-endian, 1 little-endian).
Bytes serialize(const VS &s, QEXEncapsulationId id, bool *ok = nullptr) {
  // 600 bytes exceed the largest valid sample, 544 with its header. A 256-character string beside
  // a 255-character one would need 548 and still fit, so a refusal in those tests comes from the
  // string bound and not from a full buffer. The 0xEE fill exposes bytes that were never written.
  Bytes b(600, 0xEE);
  QEXCdrStream st = streamOver(b, id == 0);
  const bool done = DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize(nullptr, &s, &st, DDS_BOOLEAN_TRUE, id,
                                                                            DDS_BOOLEAN_TRUE, nullptr) != 0;
  // Failure is reported only through ok. Without that pointer the caller gets whatever was written
  // up to the stopping point, with no sign that serialization failed.
  if (ok != nullptr) *ok = done;
  // Trimming to the stream's position makes size() the serialized length, which the size tests
  // compare directly.
  b.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&st)));
  return b;
}

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
TEST(VirtualSubscriptionElement, InitializeAllocatesMissingStringsAndKeepsPresentOnes) {
  VS s;
  // With the pointer flag off no strings are created, although the memory flag is on.
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(&s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE));
  EXPECT_EQ(s.topic_name, nullptr);
  EXPECT_EQ(s.name, nullptr);
  // The flags are now reversed: missing strings are allocated even with the memory flag off, so
  // the pointer flag alone decides whether a null string gets a buffer.
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(&s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  ASSERT_NE(s.topic_name, nullptr);
  ASSERT_NE(s.name, nullptr);
  EXPECT_STREQ(s.topic_name, "");
  strcpy(s.topic_name, "kept");
  // The address is remembered as well as the text, to tell a reused buffer from a new one with the
  // same content.
  char *const kept = s.topic_name;
  s.quorum = 9;
  s.key.value[2] = 7;
  // Initializing again is not a full reset: key and quorum return to zero, but an existing string
  // keeps both its buffer and its old text.
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize(&s));
  EXPECT_EQ(s.topic_name, kept);
  EXPECT_STREQ(s.topic_name, "kept");
  EXPECT_EQ(s.quorum, 0);
  EXPECT_EQ(s.key.value[2], 0u);
  // Without delete pointers the strings stay; with it they go, and again changes nothing.
  DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex(&s, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(s.topic_name, kept);
  DDS_VirtualSubscriptionBuiltinTopicData_finalize(&s);
  EXPECT_EQ(s.topic_name, nullptr);
  EXPECT_EQ(s.name, nullptr);
  // The earlier call set both pointers to null, so this one has nothing left to free.
  DDS_VirtualSubscriptionBuiltinTopicData_finalize(&s);
}

// Fields are copied in the order key, topic_name, name, quorum, and a failure returns null without
// undoing what was already copied. After a failed copy the destination can therefore hold a
// mixture of old and new values, and the table pins how far each case gets.
TEST(VirtualSubscriptionElement, CopyStopsAtTheFirstFieldItCannotCopy) {
  VS src;
  VS dst;
  ASSERT_NO_FATAL_FAILURE(fill(&src, std::string(255, 't'), "n", 3));
  ASSERT_NO_FATAL_FAILURE(fill(&dst, "old", "oldname", 1));
  // fill() gave both samples the same key, so without clearing it here a copy that skipped the key
  // would go unnoticed.
  dst.key = DDS_BuiltinTopicKey_t{};
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicData_copy(&dst, &src), &dst);
  EXPECT_EQ(std::string(dst.topic_name), std::string(255, 't'));
  EXPECT_STREQ(dst.name, "n");
  EXPECT_EQ(dst.quorum, 3);

  // Each row sets the source's string lengths and states which destination fields should have
  // changed by the time the copy gives up.
  struct Case {
    const char *what;
    size_t topicLength;  // 0: a null topic_name in the source
    size_t nameLength;
    bool keyCopied, topicCopied, nameCopied;
  };
  // In the second row the five-character topic_name fits and is copied, then the 256-character
  // name is refused. The destination ends with the new key and "aaaaa", but still has "myname" and
  // quorum 5 instead of 42.
  for (const Case &c : {Case{"256-character topic_name", 256, 1, true, false, false},
                        Case{"256-character name", 5, 256, true, true, false},
                        Case{"null source topic_name", 0, 1, true, false, false}}) {
    SCOPED_TRACE(c.what);
    VS from;
    VS to;
    ASSERT_NO_FATAL_FAILURE(fill(&from, "x", "y", 42));
    ASSERT_NO_FATAL_FAILURE(fill(&to, "mine", "myname", 5));
    to.key = DDS_BuiltinTopicKey_t{};
    if (c.topicLength == 0) {
      DDS_String_free(from.topic_name);
      from.topic_name = nullptr;
    } else {
      ASSERT_NO_FATAL_FAILURE(replaceWithLong(&from.topic_name, c.topicLength, 'a'));
    }
    ASSERT_NO_FATAL_FAILURE(replaceWithLong(&from.name, c.nameLength, 'b'));
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicData_copy(&to, &from), nullptr);
    EXPECT_EQ(to.key.value[0], c.keyCopied ? 0x01020304u : 0u);
    EXPECT_EQ(std::string(to.topic_name) == "mine", !c.topicCopied);
    EXPECT_STREQ(to.name, c.nameCopied ? "b" : "myname");
    // quorum comes after both strings, so a refusal of either one leaves the destination's old
    // value.
    EXPECT_EQ(to.quorum, 5);
  }
  // Into a sample without buffers: refused.
  VS bare;
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicData_copy(&bare, &src), nullptr);
  // The same refusal seen through the type support: the null result becomes a return code.
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_copy_data(&bare, &src), DDS_RETCODE_ERROR);
  // The class copy gives an independent sample.
  VS copied(src);
  // The pointers must differ, not just the texts: with a shared buffer, freeing one sample's
  // string would leave the other dangling.
  ASSERT_NE(copied.topic_name, src.topic_name);
  EXPECT_EQ(std::string(copied.topic_name), std::string(src.topic_name));
  // Assignment succeeds on the very sample that the copy function refused, because it supplies the
  // missing string buffers itself.
  bare = src;
  EXPECT_STREQ(bare.name, "n");
  EXPECT_EQ(bare.quorum, 3);
}

// A sample whose second string cannot be allocated is never handed out half made, and the type
// support reports the failed initialization.
TEST(VirtualSubscriptionElement, FailedStringAllocationsAreReportedAndLeaveNothing) {
  ASSERT_TRUE(g_monitoring);
  // A first run without failures counts the allocations, so the loop below can fail each of them
  // in turn. If creation ever needs another block, the check on the count stops the test and calls
  // attention to it.
  const int64_t creating = countAllocations([] {
    VS *s = DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_create_data();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_delete_data(s), DDS_RETCODE_OK);
  });
  ASSERT_EQ(creating, 3) << "the structure and its two strings";
  for (int64_t n = 0; n < creating; ++n) {
    SCOPED_TRACE(n);
    const int64_t before = liveBlocks();
    // A non-null starting value proves that the null seen afterwards was returned by the call and
    // is not just left over.
    VS *s = reinterpret_cast<VS *>(1);
    {
      ApiLogCapture quiet;
      // The index counts from zero: 0 fails the structure itself, 1 topic_name and 2 name.
      ASSERT_TRUE(failAllocation(n, [&] { s = DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data(); }));
    }
    EXPECT_EQ(s, nullptr);
    // An unchanged count shows that the blocks obtained before the failure were given back; with n
    // = 2 those are the structure and topic_name.
    EXPECT_EQ(liveBlocks(), before);
  }
  // The heap countdown on the second string.
  VS sample;
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // This capture stays alive through both failures below, so each message is looked up in the same
  // log.
  ApiLogCapture log;
  // No structure is allocated here, so index 1 is already the name. Unlike creation, a failed
  // initialization leaves the caller's sample partly built, with topic_name allocated, and the
  // caller has to finalize it to release that string.
  ASSERT_TRUE(failAllocation(1, [&] { rc = DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data(&sample); }));
  EXPECT_EQ(rc, DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("allocate name")) << log.text();
  EXPECT_NE(sample.topic_name, nullptr);
  EXPECT_EQ(sample.name, nullptr);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_finalize_data(&sample), DDS_RETCODE_OK);
  EXPECT_EQ(sample.topic_name, nullptr);
  // Finalizing left both pointers null, so index 0 now hits topic_name.
  ASSERT_TRUE(failAllocation(0, [&] { rc = DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data_ex(&sample, DDS_BOOLEAN_TRUE); }));
  EXPECT_EQ(rc, DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("allocate topic_name")) << log.text();
  // The same sample can be initialized after the failure without finalizing it first, since
  // missing strings are simply allocated.
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_initialize_data_ex(&sample, DDS_BOOLEAN_TRUE),
            DDS_RETCODE_OK);
}

// ---------------------------------------------------------------------------------------------
// Sequence
// ---------------------------------------------------------------------------------------------
TEST(VirtualSubscriptionSeq, SlotsHold255CharactersAndALongerCopyFailsTheOperation) {
  DDS_VirtualSubscriptionBuiltinTopicDataSeq seq;
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_maximum(&seq, 2));
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_length(&seq, 1));
  // This pointer is good only until the sequence grows, because growing moves the records to new
  // slots; it is fetched again after the larger maximum is set.
  VS *slot = DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&seq, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(slot->topic_name, "");
  EXPECT_STREQ(slot->name, "");
  VS records[2];
  ASSERT_NO_FATAL_FAILURE(fill(&records[0], std::string(255, 'T'), std::string(255, 'N'), 2));
  ASSERT_NO_FATAL_FAILURE(fill(&records[1], "b", "c", 4));
  // Two records fit the maximum of 2, so this copies into the existing slots and raises the length
  // from 1 to 2.
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_from_array(&seq, records, 2));
  // Growing copies every kept record into new 256-byte slots.
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_maximum(&seq, 5));
  ASSERT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_length(&seq), 2);
  slot = DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&seq, 0);
  EXPECT_EQ(std::string(slot->topic_name), std::string(255, 'T'));
  EXPECT_EQ(std::string(slot->name), std::string(255, 'N'));
  EXPECT_EQ(slot->quorum, 2);
  // A 256-character name cannot enter a slot: the operation fails and the sequence is as it was.
  ASSERT_NO_FATAL_FAILURE(replaceWithLong(&records[1].name, 256, 'L'));
  DDS_VirtualSubscriptionBuiltinTopicDataSeq other;
  EXPECT_FALSE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_from_array(&other, records, 2));
  // The failed array copy leaves the target usable: the same sequence then accepts a copy of two
  // valid records.
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataSeq_copy(&other, &seq), &other);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_length(&other), 2);
  // The same in a slot written past its bound by hand, then copied when growing.
  ASSERT_NO_FATAL_FAILURE(replaceWithLong(&DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&seq, 1)->name,
                                          256, 'L'));
  // Growth has to copy the 256-character name into a 256-byte slot, which has no room for the
  // terminator, so it fails. The checks below show the old storage still in place: maximum 5,
  // length 2 and the overlong name intact.
  EXPECT_FALSE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_maximum(&seq, 8));
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_maximum(&seq), 5);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_length(&seq), 2);
  EXPECT_EQ(std::string(DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&seq, 1)->name), std::string(256, 'L'));
  EXPECT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_finalize(&seq));
  EXPECT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_finalize(&other));
}

TEST(VirtualSubscriptionSeq, WithoutAllocatePointersSlotsHaveNoStrings) {
  DDS_VirtualSubscriptionBuiltinTopicDataSeq seq;
  // The setting has to come before the maximum is set, since that is when the slots and their
  // strings are created.
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_element_pointers_allocation(&seq, DDS_BOOLEAN_FALSE));
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_maximum(&seq, 1));
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_set_length(&seq, 1));
  VS *slot = DDS_VirtualSubscriptionBuiltinTopicDataSeq_get_reference(&seq, 0);
  EXPECT_EQ(slot->topic_name, nullptr);
  EXPECT_EQ(slot->name, nullptr);
  EXPECT_EQ(slot->quorum, 0);
  EXPECT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataSeq_finalize(&seq));
}

// ---------------------------------------------------------------------------------------------
// Plug-in
// ---------------------------------------------------------------------------------------------
TEST(VirtualSubscriptionPlugin, GoldenBytesInBothByteOrdersAndBack) {
  // The empty name exercises padding, and the negative quorum shows two's complement in both
  // orders: -2 is FF FF FF FE big-endian and FE FF FF FF little-endian.
  VS s;
  ASSERT_NO_FATAL_FAILURE(fill(&s, "Lot", "", -2));
  // Written by hand: header, the key's words, "Lot" (length 4), "" (length 1, padding), quorum.
  const Bytes be = {0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x00, 0x00, 0x00, 0x04, 'L',  'o',  't',  0x00,
                    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFE};
  // Only the content after the header is reversed. The identifier itself stays big-endian, so 1 is
  // written as 00 01 here too.
  const Bytes le = {0x00, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0x0C, 0x0B,
                    0x0A, 0x09, 0x10, 0x0F, 0x0E, 0x0D, 0x04, 0x00, 0x00, 0x00, 'L',  'o',  't',  0x00,
                    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF};
  for (QEXEncapsulationId id : {0, 1}) {
    SCOPED_TRACE(id);
    Bytes written = serialize(s, id);
    EXPECT_EQ(hex(written.data(), written.size()), id == 0 ? hex(be.data(), be.size()) : hex(le.data(), le.size()));
    // The size computed in advance must equal the bytes really written, header and padding
    // included: 4 + 16 + 8 + 8 + 4 = 40.
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_TRUE, id,
                                                                                       0, &s),
              written.size());
    VS back;
    ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize(&back));
    // Old text in the target makes the check on the empty name meaningful: the read must overwrite
    // it, not leave it alone.
    strcpy(back.name, "stale");
    QEXCdrStream in = streamOver(written, false);
    // The plug-in takes the address of a sample pointer, so a separate pointer variable is needed.
    VS *target = &back;
    ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize(nullptr, &target, nullptr, &in,
                                                                          DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
    EXPECT_EQ(memcmp(&back.key, &s.key, sizeof s.key), 0);
    EXPECT_STREQ(back.topic_name, "Lot");
    EXPECT_STREQ(back.name, "") << "a length of 1 is the empty string";
    EXPECT_EQ(back.quorum, -2);
  }
}

TEST(VirtualSubscriptionPlugin, SizesAndTheStringBound) {
  struct Row {
    DDS_Boolean header;
    unsigned int keyMax, min, max;
  };
  // Without a header the key is four 4-byte words, 16. An empty string takes 4 for its length, 1
  // for the terminator and 3 of padding, so the minimum is 16 + 8 + 8 + 4 = 36. A full one takes 4
  // + 256, so the maximum is 16 + 260 + 260 + 4 = 540. The header adds 4 to each figure.
  for (const Row &r : {Row{DDS_BOOLEAN_FALSE, 16, 36, 540}, Row{DDS_BOOLEAN_TRUE, 20, 40, 544}}) {
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_key_max_size(nullptr, r.header, 1, 0),
              r.keyMax);
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_min_size(nullptr, r.header, 1, 0),
              r.min);
    EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_max_size(nullptr, r.header, 1, 0),
              r.max);
  }
  VS empty;
  ASSERT_NO_FATAL_FAILURE(fill(&empty, "", "", 0));
  // Two empty strings and two full ones must reach exactly the minimum and maximum given above,
  // which ties the size functions to the real output.
  EXPECT_EQ(serialize(empty, 1).size(), 40u);
  VS full;
  ASSERT_NO_FATAL_FAILURE(fill(&full, std::string(255, 'a'), std::string(255, 'b'), 1));
  bool ok = false;
  EXPECT_EQ(serialize(full, 1, &ok).size(), 544u);
  EXPECT_TRUE(ok);
  // The pointer only selects which string to lengthen. The change is made in a fresh copy, so the
  // second round starts again from a valid sample and tests the name alone.
  for (char **member : {&full.topic_name, &full.name}) {
    VS over(full);
    ASSERT_NO_FATAL_FAILURE(replaceWithLong(member == &full.topic_name ? &over.topic_name : &over.name, 256, 'z'));
    serialize(over, 1, &ok);
    EXPECT_FALSE(ok) << "256 characters";
  }
  VS nullName(empty);
  DDS_String_free(nullName.name);
  // Cleared after the free so that the pointer does not dangle. A null string is an error when
  // writing and is not treated as empty.
  nullName.name = nullptr;
  serialize(nullName, 1, &ok);
  EXPECT_FALSE(ok) << "a null string";
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_key_kind(), PRES_TYPEPLUGIN_USER_KEY);
}

TEST(VirtualSubscriptionPlugin, ReadingRules) {
  VS s;
  ASSERT_NO_FATAL_FAILURE(fill(&s, "topic", "station", 3));
  const Bytes whole = serialize(s, 1);
  // This comes to 32. The six bytes of "topic" and its terminator are padded to eight so that the
  // next length starts on a multiple of four.
  const size_t nameAt = 4 + 16 + 4 + 8;  // header, key, topic length and "topic\0" padded
  // "station" and its terminator make 8, held in the first byte of the little-endian length. The
  // check also confirms the offset on which the edits below depend.
  ASSERT_EQ(whole[nameAt], 8u);
  VS into;
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicData_initialize(&into));
  // Cut inside name, whatever is left; an unterminated name; a name longer than the bound; a
  // sample without string buffers.
  for (size_t cut = nameAt + 1; cut < nameAt + 4 + 8; ++cut) {
    Bytes b(whole.begin(), whole.begin() + static_cast<long>(cut));
    QEXCdrStream in = streamOver(b, false);
    EXPECT_FALSE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(nullptr, &into, &in, 1, 1, nullptr))
        << cut;
  }
  Bytes unterminated = whole;
  // This is the name's eighth byte, its terminator; the length still says 8, so only the missing
  // zero can cause the refusal.
  unterminated[nameAt + 4 + 7] = 'X';
  QEXCdrStream in = streamOver(unterminated, false);
  EXPECT_FALSE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(nullptr, &into, &in, 1, 1, nullptr));
  Bytes tooLong = whole;
  tooLong[nameAt] = 0x01;
  // Two bytes of 01 make 0x0101 = 257, that is 256 characters and a terminator, one byte over the
  // bound.
  tooLong[nameAt + 1] = 0x01;  // 257
  // The extra bytes ensure that the announced 257 are really present, so the length is refused for
  // its value and not because the input ends early.
  tooLong.resize(tooLong.size() + 300, 0);
  in = streamOver(tooLong, false);
  EXPECT_FALSE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(nullptr, &into, &in, 1, 1, nullptr));
  VS bare;
  Bytes copy = whole;
  in = streamOver(copy, false);
  EXPECT_FALSE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(nullptr, &bare, &in, 1, 1, nullptr));
  // A length of 0 reads as an empty string.
  Bytes zero = whole;
  zero[nameAt] = 0;
  // The eight text bytes go along with the length, which moves quorum from offset 44 to 36, still
  // a multiple of four. Reading 3 from it afterwards shows that the reader consumed nothing for
  // the name.
  zero.erase(zero.begin() + static_cast<long>(nameAt) + 4, zero.begin() + static_cast<long>(nameAt) + 12);
  in = streamOver(zero, false);
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(nullptr, &into, &in, 1, 1, nullptr));
  EXPECT_STREQ(into.name, "");
  EXPECT_EQ(into.quorum, 3);
  // The key of a serialized sample, and skipping one, walk it whole.
  Bytes again = whole;
  in = streamOver(again, false);
  // This sample has no string buffers, and deserializing a whole sample into such a one was
  // refused above. Extracting the key works because only the key is stored and the strings are
  // merely stepped over.
  VS key;
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialized_sample_to_key(nullptr, &key, &in, 1, 1, nullptr));
  EXPECT_EQ(memcmp(&key.key, &s.key, sizeof s.key), 0);
  // The position must reach the end even though the key comes first, so that whatever follows in
  // the stream is read from the right place.
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&in), static_cast<int32_t>(whole.size()));
  in = streamOver(again, false);
  ASSERT_TRUE(DDS_VirtualSubscriptionBuiltinTopicDataPlugin_skip(nullptr, &in, 1, 1, nullptr));
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&in), static_cast<int32_t>(whole.size()));
}

TEST(VirtualSubscriptionPlugin, KeyHashIsTheKeyBigEndianOnEveryEndpoint) {
  PluginPtr plugin{DDS_VirtualSubscriptionBuiltinTopicDataPlugin_new()};
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->endpointTypeName, "DDS_VirtualSubscriptionBuiltinTopicData");
  EXPECT_EQ(plugin->typeCode, nullptr);
  Attributes none{};
  PRESTypePluginParticipantInfo info{};
  info.properties = none.list;
  PRESTypePluginParticipantData participant = plugin->onParticipantAttached(nullptr, &info, 1, nullptr, nullptr);
  ASSERT_NE(participant, nullptr);
  {
    // Both endpoints live in this inner block so that they are gone before the participant they
    // were made with is detached.
    KeyedEndpoint writer(plugin.get(), participant, PRES_TYPEPLUGIN_ENDPOINT_WRITER);
    KeyedEndpoint reader(plugin.get(), participant, PRES_TYPEPLUGIN_ENDPOINT_READER);
    ASSERT_NE(writer.ed, nullptr);
    ASSERT_NE(reader.ed, nullptr);
    VS a;
    VS b;
    ASSERT_NO_FATAL_FAILURE(fill(&a, "t1", "n1", 1));
    // Same key as the first sample but different strings and quorum, so equal hashes can come only
    // from the key.
    ASSERT_NO_FATAL_FAILURE(fill(&b, "another topic", "another name", 7));
    for (PRESTypePluginEndpointData ed : {writer.ed, reader.ed}) {
      PRESTypePluginKeyHash ha{};
      PRESTypePluginKeyHash hb{};
      ASSERT_TRUE(plugin->instanceToKeyHashFnc(ed, &ha, &a));
      ASSERT_TRUE(plugin->instanceToKeyHashFnc(ed, &hb, &b));
      EXPECT_EQ(ha.length, 16u);
      EXPECT_EQ(hex(ha.value, 16), "0102030405060708090a0b0c0d0e0f10");
      EXPECT_EQ(hex(hb.value, 16), hex(ha.value, 16)) << "strings and quorum are not part of the key";
      // The hash must not depend on the order in which the sample was sent: a little-endian key
      // has to be turned back to big-endian before it is compared.
      for (QEXEncapsulationId id : {0, 1}) {
        Bytes written = serialize(b, id);
        // Reading advances the stream, so each pass builds a new one over its own bytes.
        QEXCdrStream in = streamOver(written, false);
        PRESTypePluginKeyHash fromStream{};
        ASSERT_TRUE(plugin->serializedSampleToKeyHashFnc(ed, &in, &fromStream, 1, nullptr));
        EXPECT_EQ(hex(fromStream.value, 16), hex(ha.value, 16)) << id;
      }
    }
  }
  plugin->onParticipantDetached(participant);
}

TEST(VirtualSubscriptionTypeSupport, HasNoTypeCodeTextOrBufferForms) {
  EXPECT_STREQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_get_type_name(),
               "DDS_VirtualSubscriptionBuiltinTopicData");
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_get_typecode(), nullptr);
  VS s;
  char text[8];
  DDS_UnsignedLong size = sizeof text;
  unsigned int length = sizeof text;
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_data_to_string(&s, text, &size, nullptr),
            DDS_RETCODE_UNSUPPORTED);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_serialize_data_to_cdr_buffer(text, &length, &s),
            DDS_RETCODE_UNSUPPORTED);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_deserialize_data_from_cdr_buffer(&s, text, length),
            DDS_RETCODE_UNSUPPORTED);
  // A null participant gives ERROR, not the UNSUPPORTED of the forms above, so a caller can tell a
  // failed call from an operation this type does not offer.
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_register_type(nullptr, "x"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_unregister_type(nullptr, "x"), DDS_RETCODE_ERROR);
}

}  // namespace
}  // namespace korvane::test
