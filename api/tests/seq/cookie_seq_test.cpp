// The cookie sequence: deep copies of the octets, slots released whatever the length, the lent
// form the writer-side filter uses, and element failures reported.
#include <gtest/gtest.h>

#include <vector>

#include "api/seq/cookie_seq.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "platform/heap.h"

namespace {

using seqtest::ApiLogCapture;
using Octets = std::vector<uint8_t>;

void setOctets(DDS_Cookie_t &cookie, const Octets &octets) {
  const auto n = static_cast<int32_t>(octets.size());
  ASSERT_TRUE(cookie.value.ensure_length(n, n));
  for (int32_t i = 0; i < n; ++i) cookie.value[i] = octets[static_cast<size_t>(i)];
}

Octets octetsOf(const DDS_Cookie_t &cookie) {
  Octets out;
  for (int32_t i = 0; i < cookie.value.length(); ++i) out.push_back(cookie.value[i]);
  return out;
}

void fill(DDS_CookieSeq &s, const std::vector<Octets> &cookies) {
  const auto n = static_cast<int32_t>(cookies.size());
  ASSERT_TRUE(s.ensure_length(n, n));
  for (int32_t i = 0; i < n; ++i) setOctets(s[i], cookies[static_cast<size_t>(i)]);
}

TEST(CookieSeq, CopiesOwnTheirOctets) {
  auto *src = new DDS_CookieSeq;
  fill(*src, {{1, 2, 3}, {4, 5, 6, 7, 8}});
  DDS_CookieSeq copy;
  ASSERT_EQ(&copy, DDS_CookieSeq_copy(&copy, src));
  DDS_Cookie_t got = DDS_CookieSeq_get(src, 1);
  EXPECT_NE(src->get_contiguous_buffer()[0].value.get_contiguous_buffer(),
            copy.get_contiguous_buffer()[0].value.get_contiguous_buffer());
  ASSERT_TRUE(DDS_CookieSeq_finalize(src));
  delete src;
  ASSERT_EQ(2, copy.length());
  EXPECT_EQ((Octets{1, 2, 3}), octetsOf(copy[0]));
  EXPECT_EQ((Octets{4, 5, 6, 7, 8}), octetsOf(copy[1]));
  EXPECT_EQ((Octets{4, 5, 6, 7, 8}), octetsOf(got)) << "get's copy outlives the sequence";
}

TEST(CookieSeq, ShrinkingReleasesEverySlotAndKeepsTheFirstCookie) {
  const int64_t before = seqtest::outstandingBlocks();
  {
    DDS_CookieSeq s(4);
    fill(s, {{1}, {2, 2}, {3, 3, 3}, {4, 4, 4, 4}});
    ASSERT_TRUE(s.length(1));  // slots 1 to 3 keep their octets beyond the length
    ASSERT_TRUE(s.maximum(1));
    EXPECT_EQ(1, s.length());
    EXPECT_EQ((Octets{1}), octetsOf(s[0]));
    // The kept cookie's copy and the new buffer remain; the four old slots' octets are gone.
    EXPECT_EQ(before + 2, seqtest::outstandingBlocks());
  }
  EXPECT_EQ(before, seqtest::outstandingBlocks());
}

TEST(CookieSeq, TheWriterSideFilterFormLendsElementPointers) {
  DDS_Cookie_t first, second;
  setOctets(first, {0xAA});
  setOctets(second, {0xBB, 0xCC});
  DDS_Cookie_t *slots[2] = {nullptr, nullptr};
  DDS_CookieSeq s;
  ASSERT_TRUE(DDS_CookieSeq_loan_discontiguous(&s, slots, 0, 2));
  slots[0] = &first;
  slots[1] = &second;
  ASSERT_TRUE(DDS_CookieSeq_set_length(&s, 2));
  EXPECT_EQ(&second, DDS_CookieSeq_get_reference(&s, 1));
  {
    ApiLogCapture log;
    EXPECT_FALSE(DDS_CookieSeq_set_length(&s, 3));
    EXPECT_FALSE(DDS_CookieSeq_set_maximum(&s, 4));
    EXPECT_TRUE(log.logged("DDS_CookieSeq_set_maximum", "!assert buffer must not be loaned")) << log.text();
  }
  // A copy out of the lent form is a deep copy of the lender's cookies.
  DDS_CookieSeq owned;
  ASSERT_NE(nullptr, DDS_CookieSeq_copy(&owned, &s));
  EXPECT_EQ((Octets{0xBB, 0xCC}), octetsOf(owned[1]));
  ASSERT_TRUE(DDS_CookieSeq_unloan(&s));
  EXPECT_TRUE(s.has_ownership());
  EXPECT_EQ(0, s.maximum());
  EXPECT_EQ(0, s.length());
  EXPECT_EQ((Octets{0xBB, 0xCC}), octetsOf(second)) << "the lender's cookies are untouched";
}

TEST(CookieSeq, ThePointerFlagChangesNothingForCookies) {
  DDS_CookieSeq s;
  ASSERT_TRUE(DDS_CookieSeq_set_element_pointers_allocation(&s, DDS_BOOLEAN_FALSE));
  ASSERT_TRUE(s.maximum(2));
  ASSERT_TRUE(s.length(2));
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(s[i].value.has_ownership());
    EXPECT_EQ(0, s[i].value.maximum());
    setOctets(s[i], {7});  // an initialized value grows
  }
}

TEST(CookieSeq, ACookieThatCannotBeCopiedFailsTheSequenceOperation) {
  DDS_CookieSeq src;
  fill(src, {{1, 2}, {3, 4, 5}});

  // A copy into a sequence with room: the second cookie's octets cannot be had.
  DDS_CookieSeq dst(2);
  {
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(1);
    EXPECT_EQ(nullptr, DDS_CookieSeq_copy(&dst, &src));
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_TRUE(log.logged("DDS_Cookie_t_copy", "ERROR: Failed to copy value")) << log.text();
    EXPECT_TRUE(log.logged("DDS_CookieSeq_copy_no_allocI", "ERROR: Failed to copy element")) << log.text();
  }

  // Growth whose kept cookies cannot be copied leaves the sequence as it was.
  DDS_Cookie_t *const buffer = src.get_contiguous_buffer();
  for (int64_t countdown = 0; countdown < 3; ++countdown) {
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(countdown);
    const bool grown = src.maximum(8);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_FALSE(grown) << countdown;
    EXPECT_EQ(buffer, src.get_contiguous_buffer());
    EXPECT_EQ(2, src.maximum());
    ASSERT_EQ(2, src.length());
    EXPECT_EQ((Octets{1, 2}), octetsOf(src[0]));
    EXPECT_EQ((Octets{3, 4, 5}), octetsOf(src[1]));
  }
  EXPECT_TRUE(src.maximum(8));
  EXPECT_EQ((Octets{3, 4, 5}), octetsOf(src[1]));
}

}  // namespace
