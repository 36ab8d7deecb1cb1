// The property sequence: its element functions (buffer reuse, the prefix copy), its comparison in
// both modes, and the conversions to and from the presentation layer's property list: the lent
// form, the receiving block filled by the presentation layer's own copy, the copy back, and the
// view that borrows a presentation list. Every case runs with the heap's blocks counted.
#include "api/tests/seq/sequence_fixtures.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/seq/property_seq.h"
#include "presentation/values/property.h"

namespace {

using namespace seqtest;

using PropertySeqTest = HeapCheckedTest;

struct Prop {
  const char *name;
  const char *value;
  bool propagate;
};

// Fills an owning sequence with the properties (length their count).
void fillProps(DDS_PropertySeq &s, const std::vector<Prop> &props) {
  ASSERT_TRUE(DDS_PropertySeq_set_length(&s, static_cast<DDS_Long>(props.size())));
  for (size_t i = 0; i < props.size(); ++i) {
    DDS_Property_t *e = DDS_PropertySeq_get_reference(&s, static_cast<DDS_Long>(i));
    ASSERT_NE(nullptr, e);
    ASSERT_NE(nullptr, DDS_String_replace(&e->name, props[i].name));
    ASSERT_NE(nullptr, DDS_String_replace(&e->value, props[i].value));
    e->propagate = props[i].propagate ? 1 : 0;
  }
}

std::vector<std::string> texts(const DDS_PropertySeq &s) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < s._length; ++i) {
    const DDS_Property_t &e = static_cast<const DDS_Property_t *>(s._contiguous_buffer)[i];
    out.push_back(std::string(e.name != nullptr ? e.name : "(null)") + "=" + (e.value != nullptr ? e.value : "(null)") +
                  (e.propagate ? "+" : ""));
  }
  return out;
}

// The sequence's properties as the presentation layer keeps them: lent, then copied into block.
void copyIntoBlock(const DDS_PropertySeq &s, PRESPropertyQosPolicy &block) {
  PRESPropertyQosPolicy lent{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_to_presentation_sequence(&s, &lent));
  ASSERT_TRUE(PRESPropertyQosPolicy_copy(&block, &lent));
  QEXOsapiHeap_freeArray(lent._buffer);
}

TEST_F(PropertySeqTest, NewSlotsAreEmptyAndFinalizeFreesEverySlotWhateverTheLength) {
  DDS_PropertySeq s;
  ASSERT_TRUE(DDS_PropertySeq_set_maximum(&s, 3));
  EXPECT_EQ(0, DDS_PropertySeq_get_length(&s));
  for (int i = 0; i < 3; ++i) {
    const DDS_Property_t &e = static_cast<DDS_Property_t *>(s._contiguous_buffer)[i];
    EXPECT_EQ(nullptr, e.name);
    EXPECT_EQ(nullptr, e.value);
    EXPECT_EQ(0, e.propagate);
  }
  fillProps(s, {{"a", "1", false}, {"b", "2", true}, {"c", "3", false}});
  ASSERT_TRUE(DDS_PropertySeq_set_length(&s, 1));
  // The two slots beyond the length keep their strings until the buffer goes.
  EXPECT_STREQ("c", static_cast<DDS_Property_t *>(s._contiguous_buffer)[2].name);
  EXPECT_TRUE(DDS_PropertySeq_finalize(&s));  // the heap count of the fixture sees all six strings go
}

TEST_F(PropertySeqTest, ElementCopyReusesATargetBufferThatIsLongEnough) {
  DDS_Property_t dst{DDS_String_dup("sixsix"), DDS_String_dup("value!"), 0};
  char *const nameBuffer = dst.name;
  DDS_Property_t shortSrc{const_cast<char *>("ab"), const_cast<char *>("v"), 1};
  ASSERT_EQ(&dst, DDS_PropertySeq_copy_propertyI(&dst, &shortSrc));
  EXPECT_EQ(nameBuffer, dst.name);
  EXPECT_STREQ("ab", dst.name);
  EXPECT_STREQ("v", dst.value);
  EXPECT_EQ(1, dst.propagate);

  // The room is judged by the text held now (2 characters), so 8 characters need a new string.
  DDS_Property_t longSrc{const_cast<char *>("eightchr"), const_cast<char *>("w"), 0};
  ASSERT_EQ(&dst, DDS_PropertySeq_copy_propertyI(&dst, &longSrc));
  EXPECT_STREQ("eightchr", dst.name);
  EXPECT_EQ(0, dst.propagate);

  // A missing source string leaves the target's missing too, and that is no failure.
  DDS_Property_t noValue{const_cast<char *>("n"), nullptr, 0};
  ASSERT_EQ(&dst, DDS_PropertySeq_copy_propertyI(&dst, &noValue));
  EXPECT_STREQ("n", dst.name);
  EXPECT_EQ(nullptr, dst.value);
  DDS_PropertySeq_finalize_propertyI(&dst);
  EXPECT_EQ(nullptr, dst.name);
}

TEST_F(PropertySeqTest, PrefixCopyCutsALeadingPrefixOnly) {
  const char *const full = "dds.transport.UDPv4.builtin.parent.message_size_max";
  struct Row {
    const char *name;
    const char *prefix;
    bool ignoreCase;
    const char *expected;  // null: refused, target untouched
  } rows[] = {
      {full, "dds.transport.", false, "UDPv4.builtin.parent.message_size_max"},
      {full, "DDS.TRANSPORT.", true, "UDPv4.builtin.parent.message_size_max"},
      {full, "DDS.TRANSPORT.", false, nullptr},
      {"x.dds.transport.y", "dds.transport.", false, nullptr},
      {"x.dds.transport.y", "dds.transport.", true, nullptr},
      {full, "", false, full},
      {"dds.transport.", "dds.transport.", false, ""},
      {full, nullptr, false, nullptr},
      {nullptr, "", false, nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.name ? r.name : "(null)") + " / " + (r.prefix ? r.prefix : "(null)"));
    DDS_Property_t dst{DDS_String_dup("old"), DDS_String_dup("oldvalue"), 0};
    DDS_Property_t src{const_cast<char *>(r.name), const_cast<char *>("v"), 1};
    DDS_Property_t *got = DDS_PropertySeq_copy_property_without_prefixI(&dst, &src, r.prefix, r.ignoreCase);
    if (r.expected == nullptr) {
      EXPECT_EQ(nullptr, got);
      EXPECT_STREQ("old", dst.name);
      EXPECT_STREQ("oldvalue", dst.value);
    } else {
      EXPECT_EQ(&dst, got);
      EXPECT_STREQ(r.expected, dst.name);
      EXPECT_STREQ("v", dst.value);
      EXPECT_EQ(1, dst.propagate);
    }
    DDS_PropertySeq_finalize_propertyI(&dst);
  }
}

TEST_F(PropertySeqTest, EqualsInBothModes) {
  struct Row {
    std::vector<Prop> left, right;
    bool strict, relaxed;
  } rows[] = {
      {{{"a", "1", true}}, {{"a", "1", false}}, false, true},
      {{{"a", "1", false}, {"b", "2", true}}, {{"b", "2", true}}, false, true},
      {{{"a", "1", true}, {"b", "2", true}}, {{"a", "1", true}}, false, true},
      {{{"a", "1", false}}, {{"a", "2", false}}, false, false},
      {{{"a", "1", false}}, {{"b", "1", false}}, false, false},
      {{{"a", "1", false}, {"b", "2", false}}, {{"b", "2", false}, {"a", "1", false}}, false, false},
      {{{"a", "1", true}, {"b", "2", false}}, {{"a", "1", true}, {"b", "2", false}}, true, true},
      {{}, {}, true, true},
  };
  for (const Row &r : rows) {
    DDS_PropertySeq l, rr;
    fillProps(l, r.left);
    fillProps(rr, r.right);
    SCOPED_TRACE(::testing::PrintToString(texts(l)) + " vs " + ::testing::PrintToString(texts(rr)));
    EXPECT_EQ(r.strict, DDS_PropertySeq_equals(&l, &rr, DDS_BOOLEAN_FALSE) != 0);
    EXPECT_EQ(r.relaxed, DDS_PropertySeq_equals(&l, &rr, DDS_BOOLEAN_TRUE) != 0);
  }
  DDS_PropertySeq one;
  fillProps(one, {{"a", "1", false}});
  EXPECT_TRUE(DDS_PropertySeq_equals(nullptr, nullptr, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(DDS_PropertySeq_equals(nullptr, nullptr, DDS_BOOLEAN_TRUE));
  EXPECT_FALSE(DDS_PropertySeq_equals(&one, nullptr, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_PropertySeq_equals(nullptr, &one, DDS_BOOLEAN_TRUE));

  // A missing string equals only a missing string, and comparing one reads nothing through it.
  DDS_PropertySeq missing;
  ASSERT_TRUE(DDS_PropertySeq_set_length(&missing, 1));
  EXPECT_FALSE(DDS_PropertySeq_equals(&missing, &one, DDS_BOOLEAN_FALSE));
  EXPECT_FALSE(DDS_PropertySeq_equals(&one, &missing, DDS_BOOLEAN_TRUE));
  DDS_PropertySeq missingToo;
  ASSERT_TRUE(DDS_PropertySeq_set_length(&missingToo, 1));
  EXPECT_TRUE(DDS_PropertySeq_equals(&missing, &missingToo, DDS_BOOLEAN_FALSE));
}

TEST_F(PropertySeqTest, TheLentFormPointsAtTheSequencesOwnStrings) {
  DDS_PropertySeq s;
  ASSERT_TRUE(DDS_PropertySeq_set_maximum(&s, 4));
  fillProps(s, {{"a", "1", false}, {"b", "2", true}});
  PRESPropertyQosPolicy policy{};
  policy._string_maximum = 7;  // the lent form has no string area
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_to_presentation_sequence(&s, &policy));
  EXPECT_EQ(4u, policy._maximum);
  EXPECT_EQ(2u, policy._length);
  EXPECT_EQ(0u, policy._string_maximum);
  EXPECT_EQ(nullptr, policy._string_buffer);
  const DDS_Property_t *elements = static_cast<DDS_Property_t *>(s._contiguous_buffer);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(elements[i].name, policy._buffer[i].name);
    EXPECT_EQ(elements[i].value, policy._buffer[i].value);
  }
  EXPECT_EQ(0, policy._buffer[0].propagate);
  EXPECT_EQ(1, policy._buffer[1].propagate);
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(nullptr, policy._buffer[i].name);
    EXPECT_EQ(nullptr, policy._buffer[i].value);
  }
  QEXOsapiHeap_freeArray(policy._buffer);

  DDS_PropertySeq empty;
  PRESPropertyQosPolicy none{};
  none._buffer = reinterpret_cast<PRESProperty *>(&none);  // a stale pointer is cleared
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_to_presentation_sequence(&empty, &none));
  EXPECT_EQ(nullptr, none._buffer);
  EXPECT_EQ(0u, none._maximum);
  EXPECT_EQ(0u, none._length);
}

// Down as the lent form, copied by the presentation layer into a receiving block, and up again.
TEST_F(PropertySeqTest, SetupBlockFilledByThePresentationCopyComesBackEqual) {
  PRESPropertyQosPolicy block{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_setup_presentation_qosI(&block, 8, 1024));
  EXPECT_EQ(8u, block._maximum);
  EXPECT_EQ(0u, block._length);
  EXPECT_EQ(1024u, block._string_maximum);
  EXPECT_EQ(reinterpret_cast<char *>(block._buffer + 8), block._string_buffer);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block._buffer) % alignof(PRESProperty));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(nullptr, block._buffer[i].name);
  // The string area holds the strings' 1024 octets and two terminators per entry (ASan checks).
  std::memset(block._string_buffer, 'x', 1024 + 2 * 8);

  DDS_PropertySeq original;
  fillProps(original, {{"dds.transport.UDPv4.builtin.parent.message_size_max", "65507", true},
                       {"dds.sys_info.hostname", "station-7", true},
                       {"empty", "", false}});
  copyIntoBlock(original, block);
  ASSERT_EQ(3u, block._length);
  // The copies lie in the block's string area.
  EXPECT_GE(block._buffer[0].name, block._string_buffer);
  EXPECT_LT(block._buffer[2].value, block._string_buffer + block._string_maximum);

  DDS_PropertySeq back;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_from_presentation_sequence(&back, &block));
  EXPECT_EQ(8, DDS_PropertySeq_get_maximum(&back));
  EXPECT_TRUE(DDS_PropertySeq_equals(&original, &back, DDS_BOOLEAN_FALSE)) << ::testing::PrintToString(texts(back));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_finalize_presentation_sequenceI(&block));
  // Nothing of the block is kept: the copies are the sequence's own.
  EXPECT_EQ(std::vector<std::string>({"dds.transport.UDPv4.builtin.parent.message_size_max=65507+",
                                      "dds.sys_info.hostname=station-7+", "empty="}),
            texts(back));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_finalize_presentation_sequenceI(&block));
  EXPECT_EQ(nullptr, block._buffer);
  EXPECT_EQ(nullptr, block._string_buffer);
  EXPECT_EQ(0u, block._maximum | block._length | block._string_maximum | block._string_length);
}

TEST_F(PropertySeqTest, SetupRefusesASizeItCannotRepresent) {
  PRESPropertyQosPolicy policy{};
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PropertySeq_setup_presentation_qosI(&policy, -1, 10));
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PropertySeq_setup_presentation_qosI(&policy, 1, -1));
  EXPECT_EQ(nullptr, policy._buffer);
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PropertySeq_setup_presentation_qosI(&policy, 8, 1024));
  EXPECT_EQ(nullptr, policy._buffer);
  EXPECT_TRUE(log_.logged("DDS_PropertySeq_setup_presentation_qosI", "!allocation failure\n")) << log_.text();
}

TEST_F(PropertySeqTest, FromPresentationIntoOwnedLentAndEmptyForms) {
  PRESProperty entries[8] = {{const_cast<char *>("a"), const_cast<char *>("1"), 0},
                             {const_cast<char *>("b"), const_cast<char *>("2"), 1},
                             {const_cast<char *>("c"), const_cast<char *>("3"), 0}};
  PRESPropertyQosPolicy three{8, 3, entries, 0, 0, nullptr};

  DDS_PropertySeq owned;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_from_presentation_sequence(&owned, &three));
  EXPECT_EQ(8, DDS_PropertySeq_get_maximum(&owned));
  EXPECT_EQ(std::vector<std::string>({"a=1", "b=2+", "c=3"}), texts(owned));
  EXPECT_NE(entries[0].name, DDS_PropertySeq_get_reference(&owned, 0)->name);

  // A lent buffer of two: pruned with a warning; its lender finalizes the elements and unloans.
  DDS_Property_t slots[2] = {};
  DDS_PropertySeq lent;
  ASSERT_TRUE(DDS_PropertySeq_loan_contiguous(&lent, slots, 0, 2));
  log_.clear();
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_from_presentation_sequence(&lent, &three));
  EXPECT_TRUE(log_.logged("DDS_PropertySeq_from_presentation_sequence", "pruning properties\n")) << log_.text();
  EXPECT_EQ(std::vector<std::string>({"a=1", "b=2+"}), texts(lent));
  for (DDS_Property_t &e : slots) DDS_PropertySeq_finalize_propertyI(&e);
  ASSERT_TRUE(DDS_PropertySeq_unloan(&lent));

  // An empty list empties the sequence and keeps the elements' strings.
  PRESPropertyQosPolicy none{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_from_presentation_sequence(&owned, &none));
  EXPECT_EQ(0, DDS_PropertySeq_get_length(&owned));
  EXPECT_STREQ("a", static_cast<DDS_Property_t *>(owned._contiguous_buffer)[0].name);
}

// A view borrows the presentation list: finalize is refused and leaves the list intact, a copy
// back into it changes nothing, and unloan drops it.
TEST_F(PropertySeqTest, TheNoCopyViewBorrowsAndIsDroppedByUnloan) {
  PRESPropertyQosPolicy block{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_setup_presentation_qosI(&block, 4, 64));
  DDS_PropertySeq original;
  fillProps(original, {{"a", "1", true}, {"bb", "22", false}});
  copyIntoBlock(original, block);

  DDS_PropertySeq view;
  ASSERT_TRUE(DDS_PropertySeq_set_maximum(&view, 0));
  DDS_PropertySeq_from_presentation_sequence_no_copy(&view, &block);
  EXPECT_FALSE(DDS_PropertySeq_has_ownership(&view));
  EXPECT_EQ(static_cast<void *>(block._buffer), view._contiguous_buffer);
  EXPECT_EQ(2, DDS_PropertySeq_get_length(&view));
  EXPECT_EQ(4, DDS_PropertySeq_get_maximum(&view));
  EXPECT_TRUE(DDS_PropertySeq_equals(&original, &view, DDS_BOOLEAN_FALSE));

  const std::vector<uint8_t> before = headerBytes(view);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_from_presentation_sequence(&view, &block));
  EXPECT_EQ(before, headerBytes(view));

  log_.clear();
  EXPECT_FALSE(DDS_PropertySeq_finalize(&view));
  EXPECT_TRUE(log_.logged("DDS_PropertySeq_set_maximum", "!assert buffer must not be loaned\n")) << log_.text();
  EXPECT_FALSE(DDS_PropertySeq_set_maximum(&view, 8));
  // The list and its strings are untouched.
  EXPECT_EQ(2u, block._length);
  EXPECT_STREQ("bb", block._buffer[1].name);
  EXPECT_STREQ("22", block._buffer[1].value);

  ASSERT_TRUE(DDS_PropertySeq_unloan(&view));
  EXPECT_TRUE(DDS_PropertySeq_has_ownership(&view));
  EXPECT_EQ(0, DDS_PropertySeq_get_length(&view));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_finalize_presentation_sequenceI(&block));

  // A list with no entries and no array leaves an empty owning sequence.
  PRESPropertyQosPolicy none{};
  DDS_PropertySeq_from_presentation_sequence_no_copy(&view, &none);
  EXPECT_TRUE(DDS_PropertySeq_has_ownership(&view));
  EXPECT_EQ(nullptr, view._contiguous_buffer);
}

// Every allocation of the copy up fails in turn: each failure reports ERROR, the sequence holds
// only whole properties, and comparing or copying it afterwards reads nothing through a missing
// string.
TEST_F(PropertySeqTest, AFailedStringCopyReportsErrorAndLeavesNoHalfProperty) {
  PRESProperty entries[3] = {{const_cast<char *>("alpha"), const_cast<char *>("1"), 1},
                             {const_cast<char *>("beta"), const_cast<char *>("2"), 0},
                             {const_cast<char *>("gamma"), const_cast<char *>("3"), 0}};
  PRESPropertyQosPolicy policy{3, 3, entries, 0, 0, nullptr};
  DDS_PropertySeq expected;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertySeq_from_presentation_sequence(&expected, &policy));

  int failures = 0;
  for (int64_t countdown = 0;; ++countdown) {
    SCOPED_TRACE("allocation " + std::to_string(countdown));
    DDS_PropertySeq s;
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t rc = DDS_PropertySeq_from_presentation_sequence(&s, &policy);
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1 && countdown >= 0;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_TRUE(DDS_PropertySeq_equals(&expected, &s, DDS_BOOLEAN_FALSE));
      break;
    }
    ASSERT_TRUE(injected);
    ++failures;
    EXPECT_EQ(DDS_RETCODE_ERROR, rc);
    for (uint32_t i = 0; i < s._length; ++i) {
      const DDS_Property_t *e = DDS_PropertySeq_get_reference(&s, static_cast<DDS_Long>(i));
      EXPECT_STREQ(entries[i].name, e->name);
      EXPECT_STREQ(entries[i].value, e->value);
    }
    EXPECT_FALSE(DDS_PropertySeq_equals(&expected, &s, DDS_BOOLEAN_FALSE));
    DDS_PropertySeq copy;
    ASSERT_NE(nullptr, DDS_PropertySeq_copy(&copy, &s));
    EXPECT_TRUE(DDS_PropertySeq_equals(&copy, &s, DDS_BOOLEAN_TRUE));
    ASSERT_LT(countdown, 20) << "the copy never succeeded";
  }
  EXPECT_EQ(7, failures);  // the buffer, then six strings
}

// A sequence copy whose string allocation fails fails as a whole, and the target stays usable.
TEST_F(PropertySeqTest, AFailedElementCopyFailsTheSequenceCopy) {
  DDS_PropertySeq src;
  fillProps(src, {{"a", "1", false}, {"b", "2", true}});
  DDS_PropertySeq dst;
  ASSERT_TRUE(DDS_PropertySeq_set_maximum(&dst, 2));
  QEXOsapiHeap_setFailureCountdown(2);  // name and value of the first, then the second's name
  EXPECT_EQ(nullptr, DDS_PropertySeq_copy(&dst, &src));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_FALSE(DDS_PropertySeq_equals(&src, &dst, DDS_BOOLEAN_FALSE));
  ASSERT_NE(nullptr, DDS_PropertySeq_copy(&dst, &src));
  EXPECT_TRUE(DDS_PropertySeq_equals(&src, &dst, DDS_BOOLEAN_FALSE));
}

// The class members: construction allocates nothing, set_at shares the strings, copies are deep.
TEST_F(PropertySeqTest, MembersAllocateNothingUntilFilledAndShareOnSetAt) {
  const int64_t before = outstandingBlocks();
  {
    DDS_PropertySeq s;
    DDS_PropertySeq zero(0);
    EXPECT_EQ(before, outstandingBlocks());
    EXPECT_TRUE(s.has_ownership());
    EXPECT_EQ(0, s.maximum());
    ASSERT_TRUE(s.length(1));
    DDS_Property_t p{DDS_String_dup("name"), DDS_String_dup("value"), 1};
    DDS_Property_t &e = s.set_at(0, p);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.value, e.value);
    EXPECT_EQ(1, e.propagate);
    DDS_PropertySeq copy(s);
    EXPECT_NE(p.name, copy[0].name);
    EXPECT_STREQ("name", copy[0].name);
    DDS_PropertySeq assigned;
    assigned = s;
    EXPECT_TRUE(DDS_PropertySeq_equals(&assigned, &s, DDS_BOOLEAN_FALSE));
  }  // the destructors free the element's strings and each copy's own
  EXPECT_EQ(before, outstandingBlocks());
}

}  // namespace
