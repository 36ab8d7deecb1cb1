// Locator filters: element copies and equality, deep copies, and the conversions to and from the
// presentation layer's locator-filter property, through the presentation layer's own copy into
// an owned sequence, a pool-shaped contiguous loan and a discontiguous loan.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "api/seq/locator_filter_seq.h"
#include "api/seq/locator_seq.h"
#include "api/tests/seq/sequence_fixtures.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "presentation/values/filter_property.h"

namespace {

using seqtest::HeapCheckedTest;

// Works on a new filter or one already filled: the old expression is freed before the new one is
// duplicated, and a null expression stays null instead of becoming empty text. Locators get
// consecutive ports and a last address octet counted from 1, so ("bb", 1, 8000) gives one locator
// with port 8000 and octet 1.
void setFilter(DDS_LocatorFilter_t &f, const char *expression, int locators, uint32_t firstPort = 7400) {
  DDS_String_free(f.filter_expression);
  f.filter_expression = expression == nullptr ? nullptr : DDS_String_dup(expression);
  ASSERT_TRUE(DDS_LocatorSeq_ensure_length(&f.locators, locators, locators));
  for (int i = 0; i < locators; ++i) {
    f.locators[i].kind = 1;
    f.locators[i].port = firstPort + static_cast<uint32_t>(i);
    f.locators[i].address[15] = static_cast<DDS_Octet>(i + 1);
  }
}

using TransportQosLocatorFilters = HeapCheckedTest;

// "abcdef" takes 7 bytes and "x>1" takes 4, so the first copy fits in the storage dst already has;
// comparing the pointer before and after shows that no new text was allocated.
TEST_F(TransportQosLocatorFilters, CopiesReuseStorageAndOutliveTheirSource) {
  DDS_LocatorFilter_t dst, src;
  setFilter(dst, "abcdef", 0);
  setFilter(src, "x>1", 2);
  const char *before = dst.filter_expression;
  ASSERT_EQ(&dst, DDS_LocatorFilter_t_copy(&dst, &src));
  EXPECT_EQ(before, dst.filter_expression);  // the larger buffer is kept
  EXPECT_STREQ("x>1", dst.filter_expression);
  EXPECT_TRUE(DDS_LocatorFilter_t_equals(&dst, &src));
  DDS_LocatorFilter_t none;
  setFilter(none, nullptr, 0);
  // A null source expression has to clear the old text, and the locator count has to fall from 2
  // to 0; nothing of the previous value may survive the copy.
  ASSERT_EQ(&dst, DDS_LocatorFilter_t_copy(&dst, &none));
  EXPECT_EQ(nullptr, dst.filter_expression);
  EXPECT_EQ(0, dst.locators.length());

  DDS_LocatorFilterSeq seq;
  ASSERT_TRUE(DDS_LocatorFilterSeq_ensure_length(&seq, 1, 1));
  seq[0] = src;
  // Both get's result and the sequence copy are taken before the source sequence is finalized and
  // read only afterwards, so text or locators shared with the source would show up as freed
  // memory.
  DDS_LocatorFilter_t got = DDS_LocatorFilterSeq_get(&seq, 0);
  DDS_LocatorFilterSeq copy;
  ASSERT_NE(nullptr, DDS_LocatorFilterSeq_copy(&copy, &seq));
  ASSERT_TRUE(DDS_LocatorFilterSeq_finalize(&seq));
  for (const DDS_LocatorFilter_t *f : {&got, &copy[0]}) {
    EXPECT_STREQ("x>1", f->filter_expression);
    ASSERT_EQ(2, f->locators.length());
    EXPECT_EQ(7401u, f->locators[1].port);
  }

  // A failed expression duplicate leaves the locators untouched.
  DDS_LocatorFilter_t target;
  // With the countdown at 0 the very next allocation fails, and -1 turns injection off again. The
  // target has no expression buffer to reuse, so that allocation is the expression's.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(nullptr, DDS_LocatorFilter_t_copy(&target, &src));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(nullptr, target.filter_expression);
  EXPECT_EQ(0, target.locators.length());
}

TEST_F(TransportQosLocatorFilters, Equality) {
  DDS_LocatorFilter_t a, b;
  setFilter(a, nullptr, 1);
  setFilter(b, "", 1);
  EXPECT_FALSE(DDS_LocatorFilter_t_equals(&a, &b));  // null is not empty
  setFilter(a, "", 1);
  EXPECT_TRUE(DDS_LocatorFilter_t_equals(&a, &b));
  // Expressions and locator counts still match here; only the port differs, 1 against 7400, so
  // equality must look inside each locator.
  b.locators[0].port = 1;
  EXPECT_FALSE(DDS_LocatorFilter_t_equals(&a, &b));

  DDS_LocatorFilterSeq s1, s2;
  // Two null sequences are equal, but a null sequence is not equal to an empty one.
  EXPECT_TRUE(DDS_LocatorFilterSeq_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_LocatorFilterSeq_equals(nullptr, &s1));
  EXPECT_TRUE(DDS_LocatorFilterSeq_equals(&s1, &s2));
  ASSERT_TRUE(DDS_LocatorFilterSeq_ensure_length(&s1, 1, 1));
  EXPECT_FALSE(DDS_LocatorFilterSeq_equals(&s1, &s2));
  ASSERT_TRUE(DDS_LocatorFilterSeq_ensure_length(&s2, 1, 1));
  EXPECT_TRUE(DDS_LocatorFilterSeq_equals(&s1, &s2));
  // Lengths stay equal at 1, so the difference must come from comparing the elements: this one has
  // an empty expression and one locator, the other is as constructed.
  s2[0] = a;
  EXPECT_FALSE(DDS_LocatorFilterSeq_equals(&s1, &s2));
}

// Holds a policy and the presentation record made from it. The record owns its array but borrows
// its texts from the policy, so teardown frees the array alone on that side and the texts through
// the policy. Members are destroyed only after TearDown has run, so their storage is released by
// hand before the base class's TearDown.
class TransportQosLocatorFilterConversion : public HeapCheckedTest {
 protected:
  void TearDown() override {
    QEXOsapiHeap_freeArray(lent_._data_buffer);
    DDS_String_free(policy_.filter_name);
    policy_.filter_name = nullptr;
    EXPECT_TRUE(DDS_LocatorFilterSeq_finalize(&policy_.locator_filters));
    HeapCheckedTest::TearDown();
  }
  bool logged(const char *method, const std::string &line) const { return log_.logged(method, line); }
  DDS_LocatorFilterQosPolicy policy_;
  PRESLocatorFilterQosProperty lent_{};
};

TEST_F(TransportQosLocatorFilterConversion, ToPresentationAllocatesToTheMaximumAndLendsTexts) {
  policy_.filter_name = DDS_String_dup("DDSSQL");
  // A stale length is planted so that the conversion of an empty sequence is seen to reset it.
  // With no filters the name is not lent either, although the policy has one.
  lent_._seq_length = 9;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_to_presentation_sequence(&policy_.locator_filters, &lent_));
  EXPECT_EQ(nullptr, lent_._data_buffer);
  EXPECT_EQ(nullptr, lent_._filter_name);
  EXPECT_EQ(0u, lent_._seq_length);

  ASSERT_TRUE(DDS_LocatorFilterSeq_ensure_length(&policy_.locator_filters, 2, 4));
  setFilter(policy_.locator_filters[0], "a = 1", 2);
  setFilter(policy_.locator_filters[1], "bb", 1, 8000);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_to_presentation_sequence(&policy_.locator_filters, &lent_));
  EXPECT_EQ(4u, lent_._seq_maximum);
  EXPECT_EQ(2u, lent_._seq_length);
  // The array is sized by the sequence's maximum of 4, not by its length of 2.
  EXPECT_EQ(4 * sizeof(PRESLocatorFilterProperty), lent_._data_maximum);
  // The call receives only the sequence, yet the record ends up with the policy's own name
  // pointer, so the conversion depends on the sequence being a member of its policy.
  EXPECT_EQ(policy_.filter_name, lent_._filter_name);
  // The same address on both sides means the text is borrowed: the policy's expression must stay
  // alive and unchanged while the record is in use.
  EXPECT_EQ(reinterpret_cast<uint8_t *>(policy_.locator_filters[0].filter_expression),
            lent_._seq_buffer[0].filterExpression._buffer);
  // Length and maximum count the terminator: "a = 1" has 5 characters and gives 6.
  EXPECT_EQ(6u, lent_._seq_buffer[0].filterExpression._length);
  EXPECT_EQ(6u, lent_._seq_buffer[0].filterExpression._maximum);
  EXPECT_EQ(2, lent_._seq_buffer[0].locators.count);
  EXPECT_EQ(8000u, lent_._seq_buffer[1].locators.locators[0].port);
}

TEST_F(TransportQosLocatorFilterConversion, ToPresentationRefusals) {
  ASSERT_TRUE(DDS_LocatorFilterSeq_ensure_length(&policy_.locator_filters, 2, 2));
  setFilter(policy_.locator_filters[0], "a = 1", 17);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_LocatorFilterSeq_to_presentation_sequence(&policy_.locator_filters, &lent_));
  EXPECT_TRUE(logged("DDS_LocatorFilterSeq_to_presentation_sequence",
                     "!DDS_LocatorSeq_to_presentation_qos_policy failure\n"))
      << log_.text();
  // The refused call may leave its array behind. It is freed and the pointer cleared here so that
  // the next conversion starts without one; the array from that second call is left to TearDown.
  QEXOsapiHeap_freeArray(lent_._data_buffer);
  lent_._data_buffer = nullptr;

  // A filter without an expression is refused, never measured.
  setFilter(policy_.locator_filters[0], "a = 1", 1);
  // The first filter is valid again, so the refusal can only come from this second one.
  setFilter(policy_.locator_filters[1], nullptr, 1);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_LocatorFilterSeq_to_presentation_sequence(&policy_.locator_filters, &lent_));
  EXPECT_TRUE(logged("DDS_LocatorFilterSeq_to_presentation_sequence", "!bad structure\n")) << log_.text();
  EXPECT_NE(nullptr, lent_._data_buffer);  // the owner frees the array
}

TEST_F(TransportQosLocatorFilterConversion, SetupPreparesTheBlockAndFinalizeReleasesIt) {
  struct Case {
    DDS_Long count;
    DDS_Long expressionMaximum;
    bool ok;
  };
  // A count of 0 is accepted and still yields the name's 256 bytes. Negative values are refused,
  // and so is the largest pair, whose texts alone would need nearly 2^62 bytes.
  for (const Case c : {Case{0, 10, true}, Case{3, 20, true}, Case{-1, 10, false}, Case{2, -1, false},
                       Case{0x7FFFFFFF, 0x7FFFFFFF, false}}) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.expressionMaximum));
    PRESLocatorFilterQosProperty p{};
    log_.clear();
    ASSERT_EQ(c.ok ? DDS_RETCODE_OK : DDS_RETCODE_ERROR,
              DDS_LocatorFilterSeq_setup_presentation_qosI(nullptr, &p, c.count, c.expressionMaximum));
    if (!c.ok) {
      EXPECT_TRUE(logged("DDS_LocatorFilterSeq_setup_presentation_qosI", "!allocation failure\n"));
      EXPECT_EQ(nullptr, p._data_buffer);
      continue;
    }
    // The block holds 256 bytes for the name, then the records, then room for each expression plus
    // its terminator. For 3 filters of 20 characters the text room is 3 * 21 = 63 bytes.
    const size_t records = static_cast<size_t>(c.count) * sizeof(PRESLocatorFilterProperty);
    EXPECT_EQ(records + static_cast<size_t>(c.count) * (static_cast<size_t>(c.expressionMaximum) + 1) + 256,
              p._data_maximum);
    // Only the name and the records count as used. The text room lies beyond this length, which is
    // why the expression buffers below are still null although their maxima are set.
    EXPECT_EQ(256 + records, p._data_length);
    EXPECT_EQ(reinterpret_cast<char *>(p._data_buffer), p._filter_name);
    EXPECT_EQ(reinterpret_cast<PRESLocatorFilterProperty *>(p._data_buffer + 256), p._seq_buffer);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p._seq_buffer) % alignof(PRESLocatorFilterProperty));
    EXPECT_EQ(static_cast<uint32_t>(c.count), p._seq_maximum);
    EXPECT_EQ(0u, p._seq_length);
    for (DDS_Long i = 0; i < c.count; ++i) {
      EXPECT_EQ(static_cast<uint32_t>(c.expressionMaximum), p._seq_buffer[i].filterExpression._maximum);
      EXPECT_EQ(nullptr, p._seq_buffer[i].filterExpression._buffer);
    }
    EXPECT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_finalize_presentation_sequenceI(&p));
    EXPECT_EQ(nullptr, p._data_buffer);
    EXPECT_EQ(0u, p._data_maximum);
    EXPECT_EQ(nullptr, p._seq_buffer);
  }
}

// A peer's filters as the presentation layer hands them over: made from a sequence, then copied
// by the presentation layer into a prepared record.
class TransportQosLocatorFilterPeer : public TransportQosLocatorFilterConversion {
 protected:
  void SetUp() override {
    TransportQosLocatorFilterConversion::SetUp();
    policy_.filter_name = DDS_String_dup("DDSSQL");
  }
  void TearDown() override {
    EXPECT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_finalize_presentation_sequenceI(&received_));
    TransportQosLocatorFilterConversion::TearDown();
  }
  // Runs the whole path: policy to borrowed record, then a deep copy into a block prepared for 8
  // filters of 64 characters. Ports start 10 apart, so the second filter's second locator has port
  // 7411.
  void receive(const std::vector<std::pair<const char *, int>> &filters, DDS_Long maximum = 5) {
    const auto n = static_cast<DDS_Long>(filters.size());
    ASSERT_TRUE(DDS_LocatorFilterSeq_ensure_length(&policy_.locator_filters, n, maximum));
    for (DDS_Long i = 0; i < n; ++i) {
      setFilter(policy_.locator_filters[i], filters[static_cast<size_t>(i)].first,
                filters[static_cast<size_t>(i)].second, 7400 + 10 * static_cast<uint32_t>(i));
    }
    ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_to_presentation_sequence(&policy_.locator_filters, &lent_));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_setup_presentation_qosI(nullptr, &received_, 8, 64));
    ASSERT_TRUE(PRESLocatorFilterQosProperty_copy(&received_, &lent_));
    // Replaces the record's maximum with the requested one, so a test can tell growth to that
    // value from growth to the 8 prepared records or to the filter count.
    received_._seq_maximum = static_cast<uint32_t>(maximum);
  }
  PRESLocatorFilterQosProperty received_{};
};

TEST_F(TransportQosLocatorFilterPeer, IntoAnOwnedSequenceThatGrowsToTheRecordsMaximum) {
  receive({{"a = 1", 2}, {"b", 0}, {"c > 2", 1}});
  DDS_LocatorFilterSeq out;
  // Starting below the 3 received filters forces growth, and the result of 5 shows that the
  // record's maximum decides the new size, not its length.
  ASSERT_TRUE(DDS_LocatorFilterSeq_set_maximum(&out, 1));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_from_presentation_sequence(&out, &received_)) << log_.text();
  EXPECT_EQ(5, DDS_LocatorFilterSeq_get_maximum(&out));
  EXPECT_TRUE(DDS_LocatorFilterSeq_equals(&out, &policy_.locator_filters));
  // Texts are the sequence's own.
  EXPECT_NE(reinterpret_cast<uint8_t *>(out[0].filter_expression), received_._seq_buffer[0].filterExpression._buffer);
  // An empty record empties the sequence.
  PRESLocatorFilterQosProperty none{};
  // The buffer is borrowed and not null, so it is the length of 0 that must empty the sequence.
  // This record owns nothing and is not finalized.
  none._seq_buffer = received_._seq_buffer;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_from_presentation_sequence(&out, &none));
  EXPECT_EQ(0, out.length());
}

TEST_F(TransportQosLocatorFilterPeer, IntoAPoolShapedContiguousLoan) {
  receive({{"a", 1}, {"bb", 2}});
  // The lender's buffer: room for three elements; the first two are elements, the rest is the
  // room the texts are written into.
  alignas(DDS_LocatorFilter_t) unsigned char pool[3 * sizeof(DDS_LocatorFilter_t)];
  auto *elements = reinterpret_cast<DDS_LocatorFilter_t *>(pool);
  for (int i = 0; i < 2; ++i) {
    new (&elements[i]) DDS_LocatorFilter_t();
    // Room for the locators is made before the loan; the larger of the two received filters has 2.
    ASSERT_TRUE(DDS_LocatorSeq_set_maximum(&elements[i].locators, 2));
  }
  DDS_LocatorFilterSeq out;
  ASSERT_TRUE(DDS_LocatorFilterSeq_loan_contiguous(&out, elements, 0, 3));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_LocatorFilterSeq_from_presentation_sequence(&out, &received_)) << log_.text();
  ASSERT_EQ(2, out.length());
  EXPECT_EQ(reinterpret_cast<char *>(pool + 2 * sizeof(DDS_LocatorFilter_t)), elements[0].filter_expression);
  // Texts are packed one after another behind the last used element: "a" and its terminator take 2
  // bytes, so "bb" starts 2 bytes later.
  EXPECT_EQ(elements[0].filter_expression + 2, elements[1].filter_expression);
  EXPECT_STREQ("a", elements[0].filter_expression);
  EXPECT_STREQ("bb", elements[1].filter_expression);
  EXPECT_EQ(2, elements[1].locators.length());
  EXPECT_EQ(7411u, elements[1].locators[1].port);
  ASSERT_TRUE(DDS_LocatorFilterSeq_unloan(&out));
  // Elements built in place need explicit destructor calls to release their locators. The third
  // slot never held an element and is left alone.
  for (int i = 0; i < 2; ++i) {
    elements[i].filter_expression = nullptr;  // the texts live in the pool
    elements[i].~DDS_LocatorFilter_t();
  }
}

TEST_F(TransportQosLocatorFilterPeer, LoansWithoutRoomAreRefused) {
  receive({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}});
  DDS_LocatorFilter_t small[3];
  DDS_LocatorFilterSeq out;
  // Four filters were received and the loan has three slots; a lent buffer cannot be grown, so the
  // conversion has to refuse.
  ASSERT_TRUE(DDS_LocatorFilterSeq_loan_contiguous(&out, small, 0, 3));
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_LocatorFilterSeq_from_presentation_sequence(&out, &received_));
  EXPECT_TRUE(logged("DDS_LocatorFilterSeq_from_presentation_sequence", "!not enough space in sequence\n"));
  ASSERT_TRUE(DDS_LocatorFilterSeq_unloan(&out));

  // A discontiguous loan has no room behind its elements for the texts.
  DDS_LocatorFilter_t a, b, c, d;
  DDS_LocatorFilter_t *pointers[4] = {&a, &b, &c, &d};
  // Four slots are enough for the four filters this time, so the refusal is about the texts alone.
  // The log is cleared next because the earlier refusal wrote the same message.
  ASSERT_TRUE(DDS_LocatorFilterSeq_loan_discontiguous(&out, pointers, 0, 4));
  log_.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_LocatorFilterSeq_from_presentation_sequence(&out, &received_));
  EXPECT_TRUE(logged("DDS_LocatorFilterSeq_from_presentation_sequence", "!not enough space in sequence\n"))
      << log_.text();
  // The refusal comes before the first element is given a text.
  EXPECT_EQ(nullptr, a.filter_expression);
  ASSERT_TRUE(DDS_LocatorFilterSeq_unloan(&out));
}

}  // namespace
