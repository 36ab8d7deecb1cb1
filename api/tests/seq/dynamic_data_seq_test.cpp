// The sequence of DynamicData samples: fresh slots are untyped samples, growth keeps typed samples
// (a slot that owned a clone of its type gets a clone of its own), lowering the maximum and the
// destructor finalize, every element copy carries type and values and fails the operation when it
// fails, a lent buffer is never finalized, and get gives a copy that outlives the sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/seq/dynamic_data_seq.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_class_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_seq.h"
#include "platform/heap.h"

namespace {

using ddclass::expectHoldsS;
using ddclass::fillS;
using ddclass::SValues;

class DynamicDataSeqTest : public ddtest::HeapCheckedTest {
 protected:
  void TearDown() override {
    QEXOsapiHeap_setFailureCountdown(-1);
    ddtest::HeapCheckedTest::TearDown();
  }
  // A sample of S holding SValues(offset); with clone, one that owns a clone of S.
  std::unique_ptr<DDS_DynamicData> sample(DDS_Long offset, bool clone = false) {
    auto s = std::make_unique<DDS_DynamicData>(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    if (clone) {
      ddclass::ownClone(*s, types_.s);
    } else {
      EXPECT_EQ(s->bind_type(types_.s), DDS_RETCODE_OK);
    }
    fillS(*s, SValues(offset));
    return s;
  }
  // Fills seq with samples 0 to values.size() - 1 holding SValues(values[i]); the slot at
  // cloneAt owns a clone of its type.
  void fill(DDS_DynamicDataSeq &seq, const std::vector<DDS_Long> &values, int cloneAt = -1) {
    ASSERT_TRUE(seq.ensure_length(static_cast<DDS_Long>(values.size()), static_cast<DDS_Long>(values.size())));
    for (size_t i = 0; i < values.size(); ++i) {
      auto src = sample(values[i], static_cast<int>(i) == cloneAt);
      ASSERT_EQ(DDS_DynamicData_copy(&seq[static_cast<DDS_Long>(i)], src.get()), DDS_RETCODE_OK);
    }
  }
  void expectHolds(DDS_DynamicDataSeq &seq, const std::vector<DDS_Long> &values) {
    ASSERT_EQ(seq.length(), static_cast<DDS_Long>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE("element " + std::to_string(i));
      expectHoldsS(seq[static_cast<DDS_Long>(i)], SValues(values[i]));
    }
  }
  static void expectUntyped(const DDS_DynamicData &slot) {
    EXPECT_TRUE(slot.is_valid());
    EXPECT_EQ(slot._type, nullptr);
    EXPECT_FALSE(slot._owns_type);
    EXPECT_EQ(slot._buffer._buffer, nullptr);
    EXPECT_TRUE(slot._buffer._owned);
    EXPECT_EQ(slot._buffer._property.data.incremental_count, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY.incremental_count);
  }

  ddtest::Types types_;
  korvane::test::ApiLogCapture log_;
};

TEST_F(DynamicDataSeqTest, FreshSlotsAndStandInsAreUntypedSamples) {
  DDS_DynamicDataSeq seq;
  EXPECT_TRUE(seq._owned);
  EXPECT_EQ(seq._maximum, 0u);
  EXPECT_EQ(seq._sequence_init, 0x7344u);
  EXPECT_EQ(seq._absolute_maximum, 0x7FFFFFFFu);
  // get of an empty sequence and an index past the length give untyped samples no buffer holds.
  {
    const DDS_DynamicData got = DDS_DynamicDataSeq_get(&seq, 0);
    expectUntyped(got);
  }
  expectUntyped(seq[3]);
  EXPECT_TRUE(log_.contains("index out of bounds")) << log_.text();

  // The slots hold no storage: raising the maximum allocates only the slots' array.
  const int64_t before = ddtest::heapBlocksInUse();
  ASSERT_TRUE(DDS_DynamicDataSeq_set_maximum(&seq, 3));
  EXPECT_EQ(ddtest::heapBlocksInUse(), before + 1);
  EXPECT_EQ(seq.length(), 0);
  ASSERT_TRUE(seq.length(2));
  for (int i = 0; i < 3; ++i) expectUntyped(seq.get_contiguous_buffer()[i]);
  // A fresh slot takes a type when a sample is copied into it.
  auto src = sample(1);
  ASSERT_EQ(DDS_DynamicData_copy(&seq[1], src.get()), DDS_RETCODE_OK);
  EXPECT_EQ(seq[1]._type, types_.s);
  expectHoldsS(seq[1], SValues(1));

  const DDS_DynamicDataSeq constructed(2);
  EXPECT_EQ(constructed.maximum(), 2);
  expectUntyped(constructed.get_contiguous_buffer()[1]);
}

TEST_F(DynamicDataSeqTest, GrowthKeepsTypedSamplesAndGivesAClonedTypeACloneOfItsOwn) {
  DDS_DynamicDataSeq seq;
  fill(seq, {0, 1, 2}, 1);
  const uintptr_t oldClone = reinterpret_cast<uintptr_t>(seq[1]._type);
  ASSERT_TRUE(seq[1]._owns_type);
  const DDS_DynamicData *oldSlots = seq.get_contiguous_buffer();
  ASSERT_TRUE(DDS_DynamicDataSeq_set_maximum(&seq, 10));
  EXPECT_NE(seq.get_contiguous_buffer(), oldSlots);
  expectHolds(seq, {0, 1, 2});
  EXPECT_EQ(seq[0]._type, types_.s);
  EXPECT_FALSE(seq[0]._owns_type);
  EXPECT_TRUE(seq[1]._owns_type);
  EXPECT_NE(seq[1]._type, nullptr);
  // The new slot's clone is another one; the old went with its slot (the heap check).
  EXPECT_NE(reinterpret_cast<uintptr_t>(seq[1]._type), oldClone);
  for (int i = 3; i < 10; ++i) expectUntyped(seq.get_contiguous_buffer()[i]);
  // Through ensure_length and set_length too.
  ASSERT_TRUE(seq.ensure_length(12, 20));
  EXPECT_EQ(seq.maximum(), 20);
  for (int i = 0; i < 3; ++i) expectHoldsS(seq[i], SValues(i));
}

TEST_F(DynamicDataSeqTest, LoweringTheMaximumAndFinalizingReleaseEverySlot) {
  const int64_t start = ddtest::heapBlocksInUse();
  DDS_DynamicDataSeq seq;
  fill(seq, {0, 1, 2, 3}, 3);
  // A lower length keeps the elements beyond it until their slots go.
  ASSERT_TRUE(seq.length(1));
  ASSERT_TRUE(seq.length(4));
  expectHolds(seq, {0, 1, 2, 3});
  const int64_t filled = ddtest::heapBlocksInUse();
  ASSERT_TRUE(DDS_DynamicDataSeq_set_maximum(&seq, 2));
  EXPECT_EQ(seq.length(), 2);
  expectHolds(seq, {0, 1});
  // Slots 2 and 3 held storage (slot 3 also its clone): fewer blocks than before.
  EXPECT_LT(ddtest::heapBlocksInUse(), filled - 2);
  ASSERT_TRUE(seq.length(1));
  ASSERT_TRUE(DDS_DynamicDataSeq_finalize(&seq));
  EXPECT_EQ(seq.maximum(), 0);
  EXPECT_EQ(ddtest::heapBlocksInUse(), start);
  // Setting the maximum to its value does no element work.
  fill(seq, {5});
  const DDS_DynamicData *slots = seq.get_contiguous_buffer();
  ASSERT_TRUE(DDS_DynamicDataSeq_set_maximum(&seq, 1));
  EXPECT_EQ(seq.get_contiguous_buffer(), slots);
  expectHolds(seq, {5});
}

// Every operation that copies elements: the destination's elements are typed copies with storage of
// their own, whatever they held before.
TEST_F(DynamicDataSeqTest, EveryElementCopyCarriesTypeAndValues) {
  struct Case {
    const char *what;
    // Copies src into dst (whose elements are given first) and tells whether it succeeded.
    std::function<bool(DDS_DynamicDataSeq &dst, DDS_DynamicDataSeq &src)> run;
  };
  const std::vector<Case> cases = {
      {"copy", [](DDS_DynamicDataSeq &d, DDS_DynamicDataSeq &s) { return DDS_DynamicDataSeq_copy(&d, &s) == &d; }},
      {"copy_no_alloc",
       [](DDS_DynamicDataSeq &d, DDS_DynamicDataSeq &s) {
         return d.maximum(s.maximum()) && DDS_DynamicDataSeq_copy_no_alloc(&d, &s);
       }},
      {"from_array",
       [](DDS_DynamicDataSeq &d, DDS_DynamicDataSeq &s) {
         return DDS_DynamicDataSeq_from_array(&d, s.get_contiguous_buffer(), s.length());
       }},
      {"operator=",
       [](DDS_DynamicDataSeq &d, DDS_DynamicDataSeq &s) {
         d = s;
         return true;
       }},
      {"set_at",
       [](DDS_DynamicDataSeq &d, DDS_DynamicDataSeq &s) {
         if (!d.ensure_length(s.length(), s.length())) return false;
         for (int i = 0; i < s.length(); ++i) {
           if (&d.set_at(i, s[i]) != &d[i]) return false;
         }
         return true;
       }},
      {"a discontiguous destination",
       [](DDS_DynamicDataSeq &d, DDS_DynamicDataSeq &s) {
         // d's own elements, lent to a second sequence through their pointers.
         if (!d.ensure_length(s.length(), s.length())) return false;
         std::vector<DDS_DynamicData *> pointers;
         for (int i = 0; i < s.length(); ++i) pointers.push_back(&d[i]);
         DDS_DynamicDataSeq lent;
         const DDS_Long n = static_cast<DDS_Long>(pointers.size());
         return lent.loan_discontiguous(pointers.data(), 0, n) && DDS_DynamicDataSeq_copy_no_alloc(&lent, &s) &&
                lent.unloan();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DDS_DynamicDataSeq src;
    fill(src, {0, 1, 2}, 2);
    DDS_DynamicDataSeq dst;
    // What the destination held before: another type in its first element.
    ASSERT_TRUE(dst.ensure_length(1, 1));
    ASSERT_EQ(dst[0].bind_type(types_.point), DDS_RETCODE_OK);
    ASSERT_EQ(dst[0].set_long("x", 0, 9), DDS_RETCODE_OK);
    ASSERT_TRUE(c.run(dst, src));
    expectHolds(dst, {0, 1, 2});
    for (int i = 0; i < 3; ++i) EXPECT_NE(dst[i]._buffer._buffer, src[i]._buffer._buffer) << i;
    EXPECT_TRUE(dst[2]._owns_type);
    EXPECT_NE(dst[2]._type, src[2]._type);
    // The destination is independent of its source.
    ASSERT_EQ(src[1].set_long("id", 0, -1), DDS_RETCODE_OK);
    src.length(0);
    expectHolds(dst, {0, 1, 2});
  }
  // Copy construction, and to_array into the caller's samples.
  DDS_DynamicDataSeq src;
  fill(src, {3, 4});
  const DDS_DynamicDataSeq constructed(src);
  EXPECT_EQ(constructed.maximum(), 2);
  std::vector<DDS_DynamicData> array(2, DDS_DynamicData(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_TRUE(DDS_DynamicDataSeq_to_array(&src, array.data(), 2));
  src.maximum(0);
  for (int i = 0; i < 2; ++i) {
    expectHoldsS(const_cast<DDS_DynamicData &>(constructed[i]), SValues(3 + i));
    expectHoldsS(array[static_cast<size_t>(i)], SValues(3 + i));
  }
}

// An element copy that fails fails the sequence operation; growth whose copy fails leaves the
// sequence as it was.
TEST_F(DynamicDataSeqTest, AFailedElementCopyFailsTheOperation) {
  DDS_DynamicDataSeq src;
  fill(src, {0, 1});
  // A destination element bound to a member too small for the sample: the copy is refused.
  DDS_DynamicData parent(types_.s, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  fillS(parent);
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(parent.bind_complex_member(&view, "p", 0), DDS_RETCODE_OK);
  std::vector<DDS_DynamicData> array(1, DDS_DynamicData(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  std::vector<DDS_DynamicData *> pointers = {&array[0], &view};
  DDS_DynamicDataSeq lent;
  ASSERT_TRUE(lent.loan_discontiguous(pointers.data(), 0, 2));
  EXPECT_FALSE(DDS_DynamicDataSeq_copy_no_alloc(&lent, &src));
  EXPECT_TRUE(log_.contains("Failed to copy element")) << log_.text();
  ASSERT_TRUE(lent.unloan());
  ASSERT_EQ(parent.unbind_complex_member(&view), DDS_RETCODE_OK);
  expectHoldsS(parent);

  // Growth whose copies cannot get their memory: each allocation of the growth fails once in
  // turn. A growth that fails leaves the sequence as it was, and some of them fail in an element
  // copy (an allocation the copy can do without lets the growth succeed).
  bool copyFailed = false;
  for (int64_t countdown = 0;; ++countdown) {
    ASSERT_LT(countdown, 1000);
    log_.clear();
    QEXOsapiHeap_setFailureCountdown(countdown);
    const bool grown = DDS_DynamicDataSeq_set_maximum(&src, 5);
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (grown) {
      ASSERT_EQ(src.maximum(), 5);
      expectHolds(src, {0, 1});
      ASSERT_TRUE(DDS_DynamicDataSeq_set_maximum(&src, 2));
    } else {
      copyFailed = copyFailed || log_.contains("Failed to copy element");
      ASSERT_EQ(src.maximum(), 2) << countdown;
      expectHolds(src, {0, 1});
    }
    if (!injected) break;
  }
  EXPECT_TRUE(copyFailed);
}

// A lent buffer belongs to its lender: neither unloan nor the destructor (which refuses while
// it is lent) finalizes its samples.
TEST_F(DynamicDataSeqTest, ALoanIsNeverFinalized) {
  auto first = sample(0);
  auto second = sample(1, true);
  std::vector<DDS_DynamicData *> pointers = {first.get(), second.get()};
  {
    DDS_DynamicDataSeq seq;
    ASSERT_TRUE(seq.loan_discontiguous(pointers.data(), 2, 2));
    EXPECT_FALSE(seq.has_ownership());
    EXPECT_EQ(seq.get_discontiguous_buffer(), pointers.data());
    expectHolds(seq, {0, 1});
    EXPECT_FALSE(DDS_DynamicDataSeq_finalize(&seq));
    EXPECT_TRUE(log_.contains("buffer must not be loaned")) << log_.text();
    ASSERT_TRUE(seq.unloan());
    EXPECT_TRUE(seq.has_ownership());
    EXPECT_EQ(seq.length(), 0);
    // Destroyed while it still holds a loan.
    ASSERT_TRUE(seq.loan_contiguous(first.get(), 1, 1));
  }
  expectHoldsS(*first, SValues(0));
  expectHoldsS(*second, SValues(1));
  EXPECT_TRUE(second->_owns_type);
}

// get gives an independent copy: it reads every member after the sequence is gone (ASan), with a
// clone of its own where the slot owned one.
TEST_F(DynamicDataSeqTest, GetCopiesOutliveTheirSequence) {
  std::unique_ptr<DDS_DynamicData> referencing;
  std::unique_ptr<DDS_DynamicData> cloned;
  {
    DDS_DynamicDataSeq seq;
    fill(seq, {0, 1}, 1);
    referencing = std::make_unique<DDS_DynamicData>(DDS_DynamicDataSeq_get(&seq, 0));
    cloned = std::make_unique<DDS_DynamicData>(DDS_DynamicDataSeq_get(&seq, 1));
    EXPECT_NE(referencing->_buffer._buffer, seq[0]._buffer._buffer);
    EXPECT_EQ(referencing->_type, types_.s);
    EXPECT_TRUE(cloned->_owns_type);
    EXPECT_NE(cloned->_type, seq[1]._type);
    // An index past the length gives element 0.
    const DDS_DynamicData past = DDS_DynamicDataSeq_get(&seq, 7);
    expectHoldsS(const_cast<DDS_DynamicData &>(past), SValues(0));
  }
  expectHoldsS(*referencing, SValues(0));
  expectHoldsS(*cloned, SValues(1));
  EXPECT_EQ(DDS_DynamicData_get_type_kind(cloned.get()), DDS_TK_STRUCT);
}

}  // namespace
