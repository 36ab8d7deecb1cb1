// The sequences of Octets, KeyedString and KeyedOctets samples and the samples' deep copy
// members: new slots, growth over elements with content, copies into slots without storage, the
// sequence class's initial record, copy construction and set_at, and copies that outlive their
// sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/seq/builtin_type_seq.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

using Bytes = std::vector<uint8_t>;
using BuiltinTypeSeq = seqtest::HeapCheckedTest;

// Bytes count up from first and wrap at 256 through the cast: pattern(3, 40) is 40, 41, 42.
// Patterns of equal length with different first values differ in every byte, so a mixed-up element
// is noticed.
Bytes pattern(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// Gives o exactly the bytes b (a fresh array; none for an empty b).
void setOctets(DDS_Long *length, DDS_Octet **value, const Bytes &b) {
  // The old array has to be released before the pointer is overwritten below. Samples that never
  // held content pass null here.
  DDS_OctetBuffer_free(*value);
  *value = b.empty() ? nullptr : DDS_OctetBuffer_dup(b.data(), static_cast<DDS_Long>(b.size()));
  *length = static_cast<DDS_Long>(b.size());
}
void setOctets(DDS_Octets &o, const Bytes &b) { setOctets(&o.length, &o.value, b); }
void setOctets(DDS_KeyedOctets &o, const Bytes &b) { setOctets(&o.length, &o.value, b); }

// A null array reads as no bytes whatever the length says, so a sample with length 5 and no array
// looks the same as an empty one. Tests that care about the difference check length and value
// directly.
Bytes bytesOf(DDS_Long length, const DDS_Octet *value) {
  if (value == nullptr) return {};
  return Bytes(value, value + length);
}
Bytes bytesOf(const DDS_Octets &o) { return bytesOf(o.length, o.value); }
Bytes bytesOf(const DDS_KeyedOctets &o) { return bytesOf(o.length, o.value); }

std::string text(const char *s) { return s == nullptr ? "<null>" : s; }

TEST_F(BuiltinTypeSeq, NewSlotsHoldNothing) {
  DDS_OctetsSeq octets;
  ASSERT_TRUE(DDS_OctetsSeq_set_maximum(&octets, 3));
  EXPECT_EQ(DDS_OctetsSeq_get_length(&octets), 0);
  ASSERT_TRUE(DDS_OctetsSeq_set_length(&octets, 2));
  // The loop runs to the maximum of 3, not the length of 2: slots beyond the length must be
  // initialized too. It reads the raw buffer because slot 2 is not yet an element.
  for (int i = 0; i < 3; ++i) {
    const DDS_Octets &slot = octets.get_contiguous_buffer()[i];
    EXPECT_EQ(slot.length, 0);
    EXPECT_EQ(slot.value, nullptr);
  }
  DDS_KeyedStringSeq strings(2);
  // Construction with a maximum leaves the length at 0, so these slots are also read through the
  // buffer instead of by index.
  EXPECT_EQ(strings.get_contiguous_buffer()[1].key, nullptr);
  EXPECT_EQ(strings.get_contiguous_buffer()[1].value, nullptr);
  DDS_KeyedOctetsSeq keyed(2);
  EXPECT_EQ(keyed.get_contiguous_buffer()[0].key, nullptr);
  EXPECT_EQ(keyed.get_contiguous_buffer()[0].length, 0);
  EXPECT_EQ(keyed.get_contiguous_buffer()[0].value, nullptr);
}

// Growth copies every element into a fresh slot without storage: the slot takes the content.
TEST_F(BuiltinTypeSeq, GrowthKeepsElementsOfEverySize) {
  // The three sizes cover an element with no array at all, the smallest array and a longer one.
  // The empty element must stay empty through every copy below.
  const std::vector<Bytes> contents = {Bytes{}, pattern(1, 7), pattern(100, 1)};
  DDS_OctetsSeq s;
  ASSERT_TRUE(s.ensure_length(3, 3));
  for (int i = 0; i < 3; ++i) setOctets(s[i], contents[static_cast<size_t>(i)]);
  // Going from room for 3 to room for 10 needs a new buffer, so all three elements are copied into
  // it while the length stays 3.
  ASSERT_TRUE(DDS_OctetsSeq_set_maximum(&s, 10));
  ASSERT_EQ(s.length(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bytesOf(s[i]), contents[static_cast<size_t>(i)]) << i;

  // Copies and from_array into slots that never had storage.
  DDS_OctetsSeq copy;
  ASSERT_NE(DDS_OctetsSeq_copy(&copy, &s), nullptr);
  DDS_OctetsSeq fromArray;
  ASSERT_TRUE(DDS_OctetsSeq_from_array(&fromArray, s.get_contiguous_buffer(), 3));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bytesOf(copy[i]), contents[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(bytesOf(fromArray[i]), contents[static_cast<size_t>(i)]) << i;
    // Element 0 is empty and has a null array on both sides, so only elements 1 and 2 can show
    // that the copy has arrays of its own.
    if (i > 0) {
      EXPECT_NE(copy[i].value, s[i].value);
    }
  }
  // A longer element over a shorter one in place.
  DDS_OctetsSeq small;
  ASSERT_TRUE(small.ensure_length(3, 3));
  setOctets(small[2], pattern(2, 9));
  // The no_alloc form relies on the room the sequence already has, here 3 slots, but the elements
  // themselves may still allocate: slot 2 goes from 2 bytes to 100.
  ASSERT_TRUE(DDS_OctetsSeq_copy_no_alloc(&small, &s));
  EXPECT_EQ(bytesOf(small[2]), contents[2]);

  DDS_KeyedOctetsSeq keyed;
  ASSERT_TRUE(keyed.ensure_length(2, 2));
  keyed[1].key = DDS_String_dup("k");
  setOctets(keyed[1], pattern(100, 3));
  // Element 0 is left without key or bytes, so this growth moves an empty sample and a filled one
  // together.
  ASSERT_TRUE(DDS_KeyedOctetsSeq_set_maximum(&keyed, 5));
  EXPECT_EQ(text(keyed[1].key), "k");
  EXPECT_EQ(bytesOf(keyed[1]), pattern(100, 3));

  DDS_KeyedStringSeq strings;
  ASSERT_TRUE(strings.ensure_length(1, 1));
  strings[0].key = DDS_String_dup("key");
  strings[0].value = DDS_String_dup(std::string(500, 'v').c_str());
  DDS_KeyedStringSeq stringsCopy;
  ASSERT_NE(DDS_KeyedStringSeq_copy(&stringsCopy, &strings), nullptr);
  EXPECT_EQ(text(stringsCopy[0].key), "key");
  EXPECT_EQ(text(stringsCopy[0].value), std::string(500, 'v'));
}

// An element copy that cannot get its memory fails the sequence operation.
TEST_F(BuiltinTypeSeq, FailedElementCopiesPropagate) {
  DDS_OctetsSeq s;
  ASSERT_TRUE(s.ensure_length(2, 2));
  setOctets(s[0], pattern(8, 1));
  setOctets(s[1], pattern(8, 2));
  // The target gets its 2 slots up front, since copy_no_alloc does not make them. That leaves the
  // element duplicates as the only allocations to count.
  DDS_OctetsSeq target(2);
  // The second element's duplicate is the second allocation of the copy.
  QEXOsapiHeap_setFailureCountdown(1);
  // With a countdown of 1 the first allocation succeeds and the next one fails, so element 0 is
  // duplicated and element 1 is not.
  EXPECT_FALSE(DDS_OctetsSeq_copy_no_alloc(&target, &s));
  // A countdown of -1 turns the failures off again. It has to follow the call under test at once,
  // or later allocations would fail as well.
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log_.contains("ERROR: Failed to copy element")) << log_.text();
  EXPECT_EQ(target[1].length, 0);
  EXPECT_EQ(target[1].value, nullptr);

  // Growth whose second duplicate fails (the new buffer is the first allocation) keeps the
  // sequence as it was.
  log_.clear();
  QEXOsapiHeap_setFailureCountdown(2);
  EXPECT_FALSE(DDS_OctetsSeq_set_maximum(&s, 4));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log_.contains("ERROR: Failed to copy element")) << log_.text();
  // The old buffer is given up only once all elements are copied. After the failure the maximum is
  // still 2, not 4, and the elements still have their bytes.
  EXPECT_EQ(s.maximum(), 2);
  EXPECT_EQ(bytesOf(s[1]), pattern(8, 2));
}

// The sequence class: the initial record, copy construction, set_at.
TEST_F(BuiltinTypeSeq, ClassInitialRecord) {
  // A maximum of 0 allocates nothing, so the record shows the plain starting values with both
  // buffer pointers null.
  const DDS_OctetsSeq s(0);
  EXPECT_TRUE(s._owned);
  EXPECT_EQ(s._contiguous_buffer, nullptr);
  EXPECT_EQ(s._discontiguous_buffer, nullptr);
  EXPECT_EQ(s._maximum, 0u);
  EXPECT_EQ(s._length, 0u);
  EXPECT_EQ(s._sequence_init, 0x7344u);
  EXPECT_EQ(s._read_token1, nullptr);
  EXPECT_EQ(s._read_token2, nullptr);
  // The two sets of defaults are not mirror images: optional members are off for allocation but on
  // for deletion.
  EXPECT_EQ(s._elementAllocParams.allocate_pointers, 1);
  EXPECT_EQ(s._elementAllocParams.allocate_optional_members, 0);
  EXPECT_EQ(s._elementAllocParams.allocate_memory, 1);
  EXPECT_EQ(s._elementDeallocParams.delete_pointers, 1);
  EXPECT_EQ(s._elementDeallocParams.delete_optional_members, 1);
  // This is the largest value of a signed 32-bit integer, the widest bound that a DDS_Long length
  // can reach.
  EXPECT_EQ(s._absolute_maximum, 0x7FFFFFFFu);
  EXPECT_TRUE(s.has_ownership());
  EXPECT_EQ(s.length(), 0);
}

TEST_F(BuiltinTypeSeq, CopyConstructionGivesIndependentElements) {
  DDS_KeyedOctetsSeq src(10);
  ASSERT_TRUE(src.length(2));
  src[0].key = DDS_String_dup("a");
  setOctets(src[0], pattern(4, 1));
  src[1].key = DDS_String_dup("b");
  setOctets(src[1], pattern(100, 5));
  {
    DDS_KeyedOctetsSeq copy(src);
    // The copy takes over the source's maximum of 10 as well as its length of 2, so it has the
    // same room to grow without a new buffer.
    EXPECT_EQ(copy.maximum(), 10);
    EXPECT_EQ(copy.length(), 2);
    // Writing through the source's own arrays would show up in the copy if any storage were
    // shared. The copy's second element must still start with 5, not 0xFF.
    src[1].value[0] = 0xFF;
    src[0].key[0] = 'z';
    EXPECT_EQ(text(copy[0].key), "a");
    EXPECT_EQ(bytesOf(copy[1]), pattern(100, 5));
    EXPECT_NE(copy[1].value, src[1].value);
  }
  // The source is intact after the copy's destruction (ASan).
  EXPECT_EQ(bytesOf(src[0]), pattern(4, 1));
}

TEST_F(BuiltinTypeSeq, SetAtReplacesTheElementByADuplicateOfTheSourcesLength) {
  DDS_OctetsSeq s(1);
  ASSERT_TRUE(s.length(1));
  // The stored element starts with 100 bytes and receives 3. The resulting length must be the
  // source's 3, not the size of what was there before.
  setOctets(s[0], pattern(100, 0));
  DDS_Octets three;
  setOctets(three, pattern(3, 40));
  DDS_Octets &stored = s.set_at(0, three);
  // set_at returns a reference to the slot inside the sequence, not to the argument, so a caller
  // may go on editing the stored element through it.
  EXPECT_EQ(&stored, &s[0]);
  EXPECT_EQ(stored.length, 3);
  EXPECT_EQ(bytesOf(stored), pattern(3, 40));
  EXPECT_NE(stored.value, three.value);

  DDS_Octets none;
  // The length is copied as it stands even without an array: the slot ends with length 5 and a
  // null value. bytesOf would hide that, so the fields are checked one by one.
  none.length = 5;
  s.set_at(0, none);
  EXPECT_EQ(s[0].value, nullptr);
  EXPECT_EQ(s[0].length, 5);

  DDS_KeyedStringSeq strings(1);
  ASSERT_TRUE(strings.length(1));
  strings[0].key = DDS_String_dup("old key");
  DDS_KeyedString source;
  source.value = DDS_String_dup("text");
  // Members that are null in the source replace set ones: the old key does not survive, while the
  // value becomes a separate duplicate.
  strings.set_at(0, source);
  EXPECT_EQ(strings[0].key, nullptr);
  EXPECT_EQ(text(strings[0].value), "text");
  EXPECT_NE(strings[0].value, source.value);

  // An index equal to the length stores nothing.
  log_.clear();
  DDS_KeyedString other;
  other.key = DDS_String_dup("x");
  // With a length of 1 only index 0 is valid. The call logs the error and changes neither element
  // 0 nor the length.
  strings.set_at(1, other);
  EXPECT_TRUE(log_.contains("index out of bounds")) << log_.text();
  EXPECT_EQ(strings[0].key, nullptr);
  EXPECT_EQ(text(strings[0].value), "text");
  EXPECT_EQ(strings.length(), 1);
}

TEST_F(BuiltinTypeSeq, AssignmentToItselfAndFailedDuplicates) {
  DDS_Octets o;
  setOctets(o, pattern(64, 2));
  // Assigning through a reference keeps compilers from warning about a plain self-assignment. An
  // assignment that freed its target first would destroy its own source here.
  DDS_Octets &self = o;
  o = self;
  EXPECT_EQ(bytesOf(o), pattern(64, 2));
  DDS_KeyedOctets k;
  k.key = DDS_String_dup("key");
  setOctets(k, pattern(10, 1));
  DDS_KeyedOctets &kself = k;
  k = kself;
  EXPECT_EQ(text(k.key), "key");
  EXPECT_EQ(bytesOf(k), pattern(10, 1));
  DDS_KeyedString ks;
  ks.key = DDS_String_dup("a");
  ks.value = DDS_String_dup("b");
  DDS_KeyedString &ksself = ks;
  ks = ksself;
  EXPECT_EQ(text(ks.key) + text(ks.value), "ab");

  // A duplicate that cannot be made leaves no array and length 0.
  DDS_Octets target;
  setOctets(target, pattern(5, 1));
  // A countdown of 0 fails the very next allocation, which is the duplicate of o's 64 bytes.
  QEXOsapiHeap_setFailureCountdown(0);
  target = o;
  QEXOsapiHeap_setFailureCountdown(-1);
  // A failed assignment does not restore the target: its former 5 bytes are gone. Value and length
  // are cleared together, so no length is left describing a missing array.
  EXPECT_EQ(target.value, nullptr);
  EXPECT_EQ(target.length, 0);
  EXPECT_TRUE(log_.contains("octet buffer")) << log_.text();
  DDS_Octets direct;
  QEXOsapiHeap_setFailureCountdown(0);
  // The assign function reports the same failure through its return value, which the operator
  // above can show only by the log and the emptied target.
  EXPECT_FALSE(DDS_Octets_assign(&direct, &o));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(direct.length, 0);
  EXPECT_FALSE(DDS_Octets_assign(nullptr, &o));
  EXPECT_FALSE(DDS_KeyedString_assign(&ks, nullptr));
}

// get returns a deep copy: it stays valid after the sequence and its elements are gone (ASan).
TEST_F(BuiltinTypeSeq, GetCopiesOutliveTheirSequence) {
  // These are declared outside the block so that they outlive the sequences they are filled from.
  DDS_Octets octets;
  DDS_KeyedString keyedString;
  DDS_KeyedOctets keyedOctets;
  {
    DDS_OctetsSeq s(1);
    ASSERT_TRUE(s.length(1));
    setOctets(s[0], pattern(32, 3));
    // The temporary returned by get is destroyed at the end of this statement, so the assignment
    // must duplicate the bytes once more.
    octets = DDS_OctetsSeq_get(&s, 0);
    DDS_KeyedStringSeq ks(1);
    ASSERT_TRUE(ks.length(1));
    ks[0].key = DDS_String_dup("key");
    ks[0].value = DDS_String_dup("value");
    keyedString = DDS_KeyedStringSeq_get(&ks, 0);
    DDS_KeyedOctetsSeq ko(1);
    ASSERT_TRUE(ko.length(1));
    ko[0].key = DDS_String_dup("k");
    setOctets(ko[0], pattern(3, 1));
    const DDS_KeyedOctets got = DDS_KeyedOctetsSeq_get(&ko, 0);
    keyedOctets = got;
    EXPECT_NE(got.value, ko[0].value);
  }
  EXPECT_EQ(bytesOf(octets), pattern(32, 3));
  EXPECT_EQ(text(keyedString.key) + "/" + text(keyedString.value), "key/value");
  EXPECT_EQ(text(keyedOctets.key), "k");
  EXPECT_EQ(bytesOf(keyedOctets), pattern(3, 1));
}

// The samples and the pointer array are declared outside the block because the sequence only
// refers to them while the loan lasts.
TEST_F(BuiltinTypeSeq, LoanedSamplesAreLeftToTheirLender) {
  std::vector<DDS_KeyedString> samples(2);
  samples[0].key = DDS_String_dup("lent");
  std::vector<DDS_KeyedString *> pointers = {&samples[0], &samples[1]};
  {
    DDS_KeyedStringSeq s;
    ASSERT_TRUE(s.loan_discontiguous(pointers.data(), 2, 2));
    EXPECT_FALSE(s.has_ownership());
    EXPECT_EQ(s.length(), 2);
    // A discontiguous loan sets only the pointer array. Indexing then goes through it, so s[0] is
    // samples[0] itself.
    EXPECT_EQ(s.get_contiguous_buffer(), nullptr);
    EXPECT_EQ(s.get_discontiguous_buffer(), pointers.data());
    EXPECT_EQ(text(s[0].key), "lent");
    // Ending the loan leaves an owning sequence of length 0, so its destruction has none of the
    // lender's samples to release.
    ASSERT_TRUE(s.unloan());
    EXPECT_TRUE(s.has_ownership());
    EXPECT_EQ(s.length(), 0);
  }
  EXPECT_EQ(text(samples[0].key), "lent");
}

}  // namespace
