// The locator and its sequence: deep copies, growth, comparison and the conversions to and from
// the presentation layer's locator list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/seq/encapsulation_id_seq.h"
#include "api/seq/locator_seq.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "netio/locator.h"
#include "platform/heap.h"

namespace {

using seqtest::ApiLogCapture;

// Replaces the ids of l. The function returns void because ASSERT_TRUE needs that. If the
// assertion fails, only this helper returns, and the calling test goes on with the failure
// recorded.
void setIds(DDS_Locator_t &l, const std::vector<DDS_EncapsulationId_t> &ids) {
  const auto n = static_cast<DDS_Long>(ids.size());
  // Sets the length as well as the room, so a shorter list drops the ids beyond it and an empty
  // one leaves length 0. The loop then overwrites each remaining slot.
  ASSERT_TRUE(DDS_EncapsulationIdSeq_ensure_length(&l.encapsulations, n, n));
  for (DDS_Long i = 0; i < n; ++i) l.encapsulations[i] = ids[static_cast<size_t>(i)];
}

// Copies the ids into a vector, so one EXPECT_EQ checks their number, values and order together.
std::vector<DDS_EncapsulationId_t> idsOf(const DDS_Locator_t &l) {
  std::vector<DDS_EncapsulationId_t> out;
  for (int32_t i = 0; i < l.encapsulations.length(); ++i) out.push_back(l.encapsulations[i]);
  return out;
}

// A locator of kind 1, port 7410 and address octets first, first + 1, ..., with the given ids.
void setLocator(DDS_Locator_t &l, uint8_t first, const std::vector<DDS_EncapsulationId_t> &ids, DDS_Long kind = 1,
                DDS_UnsignedLong port = 7410) {
  l.kind = kind;
  l.port = port;
  // With first = 0x20 the octets run from 0x20 to 0x2F. The cast keeps the low eight bits, so a
  // first above 0xF0 wraps round to 0.
  for (int i = 0; i < 16; ++i) l.address[i] = static_cast<uint8_t>(first + i);
  setIds(l, ids);
}

// A sequence of locators, locator i with address octets from 16 * i + first and the given ids.
void fillSeq(DDS_LocatorSeq &s, int count, uint8_t first, const std::vector<DDS_EncapsulationId_t> &ids) {
  ASSERT_TRUE(s.ensure_length(count, count));
  // Each locator starts 16 above the one before, so up to 16 of them have distinct addresses. At i
  // = 16 the cast wraps 256 to 0, and the seventeenth locator repeats the address of the first.
  for (int i = 0; i < count; ++i) setLocator(s[i], static_cast<uint8_t>(first + 16 * i), ids);
}

// Builds the other side's input by hand. Kind 2 and ports from 7400 differ from setLocator's
// defaults, so a test can tell which side a value came from. Neither count nor the number of ids
// is checked against the arrays here, so callers must stay within them.
PRESLocatorQosPolicy presentationList(int count, uint8_t first, const std::vector<uint16_t> &ids) {
  // The empty braces zero the whole list, so entries past count have no ids. The test of a refused
  // locator reads such an entry to show that it was not written.
  PRESLocatorQosPolicy list{};
  list.count = count;
  for (int i = 0; i < count; ++i) {
    QEXNetioLocator &l = list.locators[i];
    l.kind = 2;
    l.port = 7400u + static_cast<uint32_t>(i);
    for (int j = 0; j < 16; ++j) l.address.network_ordered_value[j] = static_cast<uint8_t>(first + 16 * i + j);
    l.encapsulationCount = static_cast<uint32_t>(ids.size());
    for (size_t j = 0; j < ids.size(); ++j) l.encapsulation[j] = ids[j];
  }
  return list;
}

TEST(Locator, InitializeCopyAndFinalize) {
  DDS_Locator_t l;
  // No initialize call comes first: the constructor alone must supply these defaults.
  EXPECT_EQ(-1, l.kind);
  EXPECT_EQ(0u, l.port);
  for (DDS_Octet o : l.address) EXPECT_EQ(0, o);
  EXPECT_EQ(0, l.encapsulations.length());
  EXPECT_EQ(0, l.encapsulations.maximum());
  EXPECT_TRUE(l.encapsulations.has_ownership());

  // The ids are out of numeric order, so a copy that sorted or reordered them would fail the
  // comparison below.
  setLocator(l, 0x20, {1, 0, 7});
  DDS_Locator_t copy;
  // The copy reports success by returning its destination and failure by returning null.
  ASSERT_EQ(&copy, DDS_Locator_t_copy(&copy, &l));
  EXPECT_EQ(1, copy.kind);
  EXPECT_EQ(7410u, copy.port);
  EXPECT_EQ(0x2F, copy.address[15]);
  EXPECT_EQ((std::vector<DDS_EncapsulationId_t>{1, 0, 7}), idsOf(copy));
  // Separate buffers are what allow one locator to be finalized while the other stays usable.
  EXPECT_NE(l.encapsulations.get_contiguous_buffer(), copy.encapsulations.get_contiguous_buffer());
  DDS_Locator_t_finalize(&copy);
  EXPECT_EQ(0, copy.encapsulations.maximum());
  DDS_Locator_t_finalize(&copy);  // twice is harmless

  ApiLogCapture log;
  // Each of these calls has a single null argument, so the parameter named in the log shows which
  // check refused it.
  EXPECT_EQ(nullptr, DDS_Locator_t_copy(&copy, nullptr));
  EXPECT_EQ(nullptr, DDS_Locator_t_copy(nullptr, &l));
  DDS_Locator_t_initialize(nullptr);
  DDS_Locator_t_finalize(nullptr);
  EXPECT_TRUE(log.logged("DDS_Locator_t_copy", "ERROR: Bad parameter: src"));
  EXPECT_TRUE(log.logged("DDS_Locator_t_copy", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_Locator_t_initialize", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_Locator_t_finalize", "ERROR: Bad parameter: self"));
}

TEST(Locator, AnEncapsulationListThatCannotBeCopiedFailsTheCopy) {
  DDS_Locator_t src;
  setLocator(src, 0, {1, 0});
  DDS_Locator_t dst;
  ApiLogCapture log;
  // Countdown 0 makes the next heap allocation fail, and -1 switches that off. The ids of src
  // already have their buffer, and dst has none, so the allocation that fails is the one for the
  // copied list.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DDS_Locator_t_copy(&dst, &src));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log.logged("DDS_Locator_t_copy", "ERROR: Failed to copy encapsulations")) << log.text();
  EXPECT_EQ(0, dst.encapsulations.length());

  // A lent encapsulation list cannot be released: finalize says so and leaves it.
  DDS_EncapsulationId_t ids[2] = {1, 0};
  DDS_Locator_t lent;
  ASSERT_TRUE(lent.encapsulations.loan_contiguous(ids, 2, 2));
  DDS_Locator_t_finalize(&lent);
  EXPECT_TRUE(log.logged("DDS_Locator_t_finalize", "ERROR: Failed to set maximum to 0")) << log.text();
  EXPECT_EQ(ids, lent.encapsulations.get_contiguous_buffer());
  // Ends the loan before lent is destroyed, so that its destructor has no borrowed buffer to deal
  // with.
  EXPECT_TRUE(lent.encapsulations.unloan());
}

TEST(LocatorSeq, ElementCopiesAreIndependentOfTheSequence) {
  // Held by pointer so that the sequence can be destroyed in mid-test while the three copies below
  // live on.
  auto *seq = new DDS_LocatorSeq;
  fillSeq(*seq, 2, 0x40, {1, 0});
  // Three ways to take an element out are tried: get by value, copy construction and assignment.
  // Each must copy the ids deeply. Element 0 starts at 0x40 and element 1 at 0x50.
  DDS_Locator_t got = DDS_LocatorSeq_get(seq, 1);
  DDS_Locator_t constructed((*seq)[0]);
  DDS_Locator_t assigned;
  assigned = (*seq)[1];
  EXPECT_NE(got.encapsulations.get_contiguous_buffer(), (*seq)[1].encapsulations.get_contiguous_buffer());
  ASSERT_TRUE(DDS_LocatorSeq_finalize(seq));
  delete seq;
  // The sequence's buffers are gone; the copies read their own (AddressSanitizer checks).
  EXPECT_EQ(0x50, got.address[0]);
  EXPECT_EQ((std::vector<DDS_EncapsulationId_t>{1, 0}), idsOf(got));
  EXPECT_EQ((std::vector<DDS_EncapsulationId_t>{1, 0}), idsOf(constructed));
  EXPECT_EQ((std::vector<DDS_EncapsulationId_t>{1, 0}), idsOf(assigned));
  EXPECT_EQ(0x40, constructed.address[0]);
}

TEST(LocatorSeq, GrowthKeepsLocatorsAndInitializesNewSlots) {
  DDS_LocatorSeq s;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_ensure_maximum(&s, 16));
  EXPECT_EQ(16, s.maximum());
  EXPECT_EQ(0, s.length());
  // The maximum is 16 already, so raising the length only exposes existing slots. They must hold
  // initialized locators by now, or the loop would read indeterminate values.
  ASSERT_TRUE(s.length(16));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(-1, s[i].kind);
    EXPECT_EQ(0u, s[i].port);
    EXPECT_EQ(0, s[i].encapsulations.length());
  }
  // Gives one slot values unlike the defaults, so the checks after growth can tell a locator that
  // was kept from one initialized afresh.
  setLocator(s[3], 9, {0, 1, 2});
  ASSERT_TRUE(s.maximum(20));
  // Asking for 16 when there is room for 20 succeeds and changes nothing.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_ensure_maximumI(&s, 16));
  EXPECT_EQ(20, s.maximum()) << "never shrinks";
  EXPECT_EQ((std::vector<DDS_EncapsulationId_t>{0, 1, 2}), idsOf(s[3]));
  EXPECT_EQ(9, s[3].address[0]);

  DDS_Locator_t lent[2];
  DDS_LocatorSeq loaned;
  ASSERT_TRUE(loaned.loan_contiguous(lent, 2, 2));
  ApiLogCapture log;
  // The room of 2 belongs to the lender, so the sequence may not replace it with a larger buffer.
  // The call fails and the loan stays in place.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_LocatorSeq_ensure_maximum(&loaned, 16));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_set_maximum", "!assert buffer must not be loaned")) << log.text();
  EXPECT_EQ(lent, loaned.get_contiguous_buffer());
  EXPECT_TRUE(loaned.unloan());
}

TEST(LocatorSeq, EqualityComparesEveryFieldAndTreatsNoIdsAsTheCdrDefaults) {
  struct Case {
    const char *name;
    std::vector<DDS_EncapsulationId_t> left, right;
    bool equal;
  };
  // An empty list equals [0] or [1], but not both ids together. The relation is therefore not
  // transitive: [0] = [] and [] = [1], yet [0] != [1]. Code that groups locators by this equality
  // can't rely on a chain of matches.
  const Case cases[] = {
      {"[] = [0]", {}, {0}, true},   {"[] = [1]", {}, {1}, true},           {"[] != [2]", {}, {2}, false},
      {"[] != [0,1]", {}, {0, 1}, false}, {"[0,1] = [0,1]", {0, 1}, {0, 1}, true}, {"[0,1] != [1,0]", {0, 1}, {1, 0}, false},
      {"[0] != [1]", {0}, {1}, false}, {"[] = []", {}, {}, true},
  };
  for (const Case &c : cases) {
    DDS_LocatorSeq a, b;
    fillSeq(a, 1, 0, c.left);
    fillSeq(b, 1, 0, c.right);
    EXPECT_EQ(c.equal, DDS_LocatorSeq_equals(&a, &b) != 0) << c.name;
    // The rule for empty lists must hold whichever side is empty, so each pair is compared both
    // ways.
    EXPECT_EQ(c.equal, DDS_LocatorSeq_equals(&b, &a) != 0) << c.name << ", either order";
  }

  DDS_LocatorSeq a, b, empty;
  // Two null sequences are equal, but a null one differs from an empty one.
  EXPECT_TRUE(DDS_LocatorSeq_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_LocatorSeq_equals(nullptr, &empty));
  EXPECT_FALSE(DDS_LocatorSeq_equals(&empty, nullptr));
  fillSeq(a, 2, 0, {1});
  fillSeq(b, 2, 0, {1});
  EXPECT_TRUE(DDS_LocatorSeq_equals(&a, &b));
  // Flips the lowest bit, here 23 to 22. The same operation further down restores it, so the port
  // is the only difference in the next comparison.
  b[1].address[7] ^= 1;
  EXPECT_FALSE(DDS_LocatorSeq_equals(&a, &b)) << "one address octet";
  b[1].address[7] ^= 1;
  b[0].port++;
  EXPECT_FALSE(DDS_LocatorSeq_equals(&a, &b)) << "port";
  b[0].port--;
  b[0].kind = 2;
  EXPECT_FALSE(DDS_LocatorSeq_equals(&a, &b)) << "kind";
  // The same locators in the other order.
  DDS_LocatorSeq swapped;
  ASSERT_TRUE(swapped.ensure_length(2, 2));
  // The two locators differ in address, 0 onwards against 16 onwards, so equality has to depend on
  // position and not just on content.
  swapped[0] = a[1];
  swapped[1] = a[0];
  EXPECT_FALSE(DDS_LocatorSeq_equals(&a, &swapped));
  ASSERT_TRUE(b.length(1));
  EXPECT_FALSE(DDS_LocatorSeq_equals(&a, &b)) << "length";
}

TEST(LocatorSeqPresentation, ALocatorGoesToThePresentationListAndBackUnchanged) {
  DDS_LocatorSeq src;
  ASSERT_TRUE(src.ensure_length(1, 1));
  setLocator(src[0], 0, {1, 0});
  PRESLocatorQosPolicy list;
  // Fills the list with a pattern first, so the values checked below can only come from the
  // conversion and not from a list that happened to be zeroed.
  std::memset(static_cast<void *>(&list), 0xEE, sizeof(list));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_to_presentation_qos_policy(&src, &list, PRES_LOCATOR_LIST_MAX_SIZE));
  ASSERT_EQ(1, list.count);
  EXPECT_EQ(1, list.locators[0].kind);
  EXPECT_EQ(7410u, list.locators[0].port);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i, list.locators[0].address.network_ordered_value[i]);
  ASSERT_EQ(2u, list.locators[0].encapsulationCount);
  EXPECT_EQ(1, list.locators[0].encapsulation[0]);
  EXPECT_EQ(0, list.locators[0].encapsulation[1]);

  // The room for one locator is needed: the conversion back does not grow its target and would
  // fail on an empty sequence.
  DDS_LocatorSeq back(1);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_from_presentation_qos_policy(&back, &list));
  EXPECT_TRUE(DDS_LocatorSeq_equals(&src, &back));
  EXPECT_EQ((std::vector<DDS_EncapsulationId_t>{1, 0}), idsOf(back[0]));
}

TEST(LocatorSeqPresentation, AnEmptyListEmptiesATargetThatHeldOtherLocators) {
  DDS_LocatorSeq target;
  fillSeq(target, 3, 0x10, {1, 0});
  const PRESLocatorQosPolicy none = presentationList(0, 0, {});
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_from_presentation_qos_policy(&target, &none));
  EXPECT_EQ(0, target.length()) << "the previous peer's locators are not this one's";
  // Only the length drops to 0. The room for three stays and can be filled again without a new
  // allocation.
  EXPECT_EQ(3, target.maximum());
}

TEST(LocatorSeqPresentation, AnEntryWithoutIdsLeavesNoIdsFromTheLocatorBefore) {
  DDS_LocatorSeq target;
  // Every slot starts with three ids and the target is longer than the list, so both leftover ids
  // and a leftover third locator would show.
  fillSeq(target, 3, 0x10, {1, 0, 5});
  const PRESLocatorQosPolicy list = presentationList(2, 0x80, {});
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_from_presentation_qos_policy(&target, &list));
  ASSERT_EQ(2, target.length());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(2, target[i].kind);
    EXPECT_EQ(7400u + static_cast<uint32_t>(i), target[i].port);
    EXPECT_EQ(0x80 + 16 * i, target[i].address[0]);
    EXPECT_TRUE(idsOf(target[i]).empty()) << i;
  }
  // An entry with ids gives exactly those, fewer than before included.
  const PRESLocatorQosPolicy withIds = presentationList(1, 0, {9});
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_from_presentation_qos_policy(&target, &withIds));
  EXPECT_EQ((std::vector<DDS_EncapsulationId_t>{9}), idsOf(target[0]));
}

TEST(LocatorSeqPresentation, RefusalsLeaveTheTargetAsItWas) {
  ApiLogCapture log;
  // More entries than the target's room: the target is not grown here.
  DDS_LocatorSeq small(2);
  fillSeq(small, 1, 0x30, {1});
  const PRESLocatorQosPolicy three = presentationList(3, 0, {0});
  // Too little room gives DDS_RETCODE_ERROR, while a malformed list or a null argument below gives
  // DDS_RETCODE_BAD_PARAMETER, so a caller can tell the two apart.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_LocatorSeq_from_presentation_qos_policy(&small, &three));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_from_presentation_qos_policy", "!buffer not large enough")) << log.text();
  EXPECT_EQ(1, small.length());
  EXPECT_EQ(0x30, small[0].address[0]);

  // A presentation list or entry holding more than its room is not read past it.
  PRESLocatorQosPolicy broken = presentationList(1, 0, {0});
  // Nine is one more than an entry holds. Only the count is raised, so the refusal must come from
  // checking it before any id is read.
  broken.locators[0].encapsulationCount = 9;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_from_presentation_qos_policy(&small, &broken));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_from_presentation_qos_policy", "ERROR: Bad parameter: encapsulations"));
  broken.count = PRES_LOCATOR_LIST_MAX_SIZE + 1;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_from_presentation_qos_policy(&small, &broken));
  EXPECT_EQ(1, small.length());
  EXPECT_EQ(0x30, small[0].address[0]);

  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_from_presentation_qos_policy(nullptr, &three));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_from_presentation_qos_policy(&small, nullptr));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_from_presentation_qos_policy", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_from_presentation_qos_policy", "ERROR: Bad parameter: src"));
}

TEST(LocatorSeqPresentation, ToThePresentationListWithinItsRoomOnly) {
  ApiLogCapture log;
  // The list starts with two recognizable entries, so a refused conversion can be shown to have
  // left both the count and the first address alone.
  PRESLocatorQosPolicy list = presentationList(2, 0xA0, {1});
  DDS_LocatorSeq five;
  fillSeq(five, 5, 0, {1, 0});
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_to_presentation_qos_policy(&five, &list, 4));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_to_presentation_qos_policy", "ERROR: Bad parameter: length"));
  EXPECT_EQ(2, list.count);
  EXPECT_EQ(0xA0, list.locators[0].address.network_ordered_value[0]);

  // Four locators for a capacity of 4 is the limit itself, which is accepted. The last address
  // then starts at 16 * 3 = 48.
  ASSERT_TRUE(five.length(4));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_to_presentation_qos_policy(&five, &list, 4));
  EXPECT_EQ(4, list.count);
  EXPECT_EQ(48, list.locators[3].address.network_ordered_value[0]);

  // A capacity beyond the list's array is the array's.
  DDS_LocatorSeq seventeen;
  fillSeq(seventeen, PRES_LOCATOR_LIST_MAX_SIZE + 1, 0, {});
  // The stated capacity of 100 would admit these locators, so the refusal shows that the array's
  // own size also bounds the length. The count stays 4 from the conversion before.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_to_presentation_qos_policy(&seventeen, &list, 100));
  EXPECT_EQ(4, list.count);

  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_to_presentation_qos_policy(nullptr, &list, 4));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_to_presentation_qos_policy(&five, nullptr, 4));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_to_presentation_qos_policy", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_to_presentation_qos_policy", "ERROR: Bad parameter: dst"));
}

TEST(LocatorSeqPresentation, ALocatorWithMoreIdsThanAPresentationLocatorHoldsIsRefused) {
  DDS_LocatorSeq src;
  ASSERT_TRUE(src.ensure_length(2, 2));
  // The first locator is at the limit with eight ids and the second is one over. Because the valid
  // one comes first, a conversion that checked each locator only as it wrote it would already have
  // changed the list.
  setLocator(src[0], 0, {0, 1, 2, 3, 4, 5, 6, 7});
  setLocator(src[1], 16, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  PRESLocatorQosPolicy list = presentationList(1, 0xC0, {3});
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_LocatorSeq_to_presentation_qos_policy(&src, &list, 16));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_to_presentation_qos_policy", "ERROR: Bad parameter: encapsulations"))
      << log.text();
  // Nothing was written, not even the first locator.
  EXPECT_EQ(1, list.count);
  EXPECT_EQ(0xC0, list.locators[0].address.network_ordered_value[0]);
  EXPECT_EQ(1u, list.locators[0].encapsulationCount);
  EXPECT_EQ(0u, list.locators[1].encapsulationCount);

  // Eight ids fit.
  ASSERT_TRUE(src.length(1));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorSeq_to_presentation_qos_policy(&src, &list, 16));
  EXPECT_EQ(8u, list.locators[0].encapsulationCount);
  EXPECT_EQ(7, list.locators[0].encapsulation[7]);
}

TEST(LocatorSeqPresentation, AMissingLoanedLocatorStopsTheConversion) {
  DDS_Locator_t first;
  setLocator(first, 0x70, {1});
  // A discontiguous loan holds a pointer for each element, so a slot within the length can be
  // null.
  DDS_Locator_t *slots[2] = {&first, nullptr};
  DDS_LocatorSeq loaned;
  ASSERT_TRUE(loaned.loan_discontiguous(slots, 2, 2));
  PRESLocatorQosPolicy list = presentationList(0, 0, {});
  ApiLogCapture log;
  // Unlike the refusal for too many ids, this failure comes partway: entry 0 is written, then the
  // null slot stops the loop. The count of 1 covers just the finished entry, so a caller must not
  // take an error to mean that the list is unchanged.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_LocatorSeq_to_presentation_qos_policy(&loaned, &list, 16));
  EXPECT_TRUE(log.logged("DDS_LocatorSeq_to_presentation_qos_policy", "ERROR: Failed to get locator reference"));
  EXPECT_EQ(1, list.count) << "the entries done stay";
  EXPECT_EQ(0x70, list.locators[0].address.network_ordered_value[0]);
  EXPECT_TRUE(loaned.unloan());
}

}  // namespace
