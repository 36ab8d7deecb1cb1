// The TypeObject sequence template: states (raw, owning, loaned), set_maximum, loans, copies,
// element access and the messages of every refusal, over a family of scalars and families of
// records that own memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "types/tests/type_object_test_util.h"
#include "types/type_object.h"

namespace {

using typeobjecttest::CdrLog;
using typeobjecttest::HeapBlocks;

// A LongSeq holding the given values in an owned buffer of the given maximum.
void fill(QEXCdrTypeObjectLongSeq *s, int32_t maximum, std::vector<int32_t> values) {
  // Initialize comes first because it sets up the record's state, so callers pass a sequence that
  // holds no buffer yet. A failed ASSERT here returns from this helper alone, and the calling test
  // carries on.
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_initialize(s));
  // The maximum has to precede the length: set_length refuses a length above the current maximum,
  // and a freshly initialized sequence has maximum 0.
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_set_maximum(s, maximum));
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_set_length(s, static_cast<int32_t>(values.size())));
  for (size_t i = 0; i < values.size(); ++i) {
    *QEXCdrTypeObjectLongSeq_get_reference(s, static_cast<int32_t>(i)) = values[i];
  }
}

// Reads through get_reference, so the same helper serves owned and lent buffers. The parameter is
// not const because even get_length may write to the record, as the raw record test shows.
std::vector<int32_t> valuesOf(QEXCdrTypeObjectLongSeq *s) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < QEXCdrTypeObjectLongSeq_get_length(s); ++i) {
    v.push_back(*QEXCdrTypeObjectLongSeq_get_reference(s, i));
  }
  return v;
}

TEST(TypeObjectSequence, ARawRecordReadsAsAnEmptyOwningSequence) {
  QEXCdrTypeObjectLongSeq s;
  memset(static_cast<void *>(&s), 0, sizeof s);
  // Set to a value the memset did not leave, so the check further down would notice if the
  // implicit initialization cleared the flag.
  s._elementAllocParams.allocate_memory = true;  // the flags the families do not read keep their value
  // This first call is what turns the zeroed record into an initialized one. The field checks
  // below depend on it having run, as no explicit initialize is made.
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get_length(&s));
  EXPECT_EQ(QEX_CDR_SEQUENCE_MAGIC_NUMBER, s._sequence_init);
  EXPECT_TRUE(s._owned);
  EXPECT_TRUE(s._elementAllocParams.allocate_pointers);
  EXPECT_TRUE(s._elementDeallocParams.delete_pointers);
  EXPECT_TRUE(s._elementAllocParams.allocate_memory);
  // 0x7FFFFFFF is the largest int32_t, so the default absolute maximum sets no bound below what
  // the length type can hold.
  EXPECT_EQ(0x7FFFFFFF, s._absolute_maximum);
  EXPECT_EQ(nullptr, QEXCdrTypeObjectLongSeq_get_contiguous_buffer(&s));
}

// One row: a starting state, an operation, its result, the message it logs (empty: none) and the
// state it leaves.
struct Row {
  const char *name;
  // Brings a zeroed sequence into the starting state. The second argument is the loop's
  // three-element array, which lent() loans to the sequence and the other setups ignore.
  std::function<void(QEXCdrTypeObjectLongSeq *, int32_t *lent)> setup;
  // Runs the operation and may fold further checks into its bool with &&, such as an unchanged
  // buffer pointer. A false result can therefore also mean that one of those checks did not hold.
  std::function<bool(QEXCdrTypeObjectLongSeq *, int32_t *lent)> op;
  bool result;
  // The name the message is logged under, which need not be the function the row calls: finalize
  // of a loan is reported by set_maximum.
  const char *method;
  const char *message;
  // Ownership, maximum and elements are compared after the operation. For a refused operation they
  // repeat the starting state, which is how a row shows that a refusal changed nothing.
  bool owned;
  int32_t maximum;
  std::vector<int32_t> values;
};

// Three values under a maximum of 4 leave one spare slot, so set_length to 4 succeeds while 5 is
// refused.
void owning(QEXCdrTypeObjectLongSeq *s, int32_t *) { fill(s, 4, {1, 2, 3}); }
// Lends a buffer with length 2 and maximum 3. The sequence then works directly on the caller's
// array, which must stay alive until unloan.
void lent(QEXCdrTypeObjectLongSeq *s, int32_t *buffer) {
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_initialize(s));
  buffer[0] = 7;
  buffer[1] = 8;
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_loan_contiguous(s, buffer, 2, 3));
}
// Initialized, owning, with maximum 0 and no buffer: the state in which a loan is accepted.
void empty(QEXCdrTypeObjectLongSeq *s, int32_t *) { ASSERT_TRUE(QEXCdrTypeObjectLongSeq_initialize(s)); }

TEST(TypeObjectSequence, StateTable) {
  // Some expectations need working out. Raising the length from 3 to 4 exposes a slot never
  // written, which must read 0. A negative length gets the same message as one too large, hence "4
  // < -1". ensure_length(5, 3) compares the length with the maximum passed in, not with the
  // current 4, so it reports "3 < 5" and leaves the sequence at maximum 4.
  const std::vector<Row> rows = {
      {"set_length above the maximum", empty,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_length(s, 1); }, false,
       "QEXCdrTypeObjectLongSeq_set_length", "available space 0 < 1", true, 0, {}},
      {"set_length within the maximum", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_length(s, 4); }, true, "", "",
       true, 4, {1, 2, 3, 0}},
      {"set_length one past the maximum keeps the length", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_length(s, 5); }, false,
       "QEXCdrTypeObjectLongSeq_set_length", "available space 4 < 5", true, 4, {1, 2, 3}},
      {"set_length negative", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_length(s, -1); }, false,
       "QEXCdrTypeObjectLongSeq_set_length", "available space 4 < -1", true, 4, {1, 2, 3}},
      {"set_maximum grows and keeps the elements", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_maximum(s, 10); }, true, "",
       "", true, 10, {1, 2, 3}},
      {"set_maximum shrinks to the first elements", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_maximum(s, 2); }, true, "",
       "", true, 2, {1, 2}},
      {"set_maximum to the same maximum", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) {
         // Kept to show that asking for the current maximum does not move the elements to another
         // block. The values alone would look the same after a reallocation.
         void *before = s->_contiguous_buffer;
         return QEXCdrTypeObjectLongSeq_set_maximum(s, 4) && before == s->_contiguous_buffer;
       },
       true, "", "", true, 4, {1, 2, 3}},
      {"set_maximum negative", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_maximum(s, -1); }, false,
       "QEXCdrTypeObjectLongSeq_set_maximum", "max size must be positive", true, 4, {1, 2, 3}},
      {"set_maximum of a loan", lent,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_maximum(s, 8); }, false,
       "QEXCdrTypeObjectLongSeq_set_maximum", "buffer must not be loaned", false, 3, {7, 8}},
      {"finalize of a loan leaves the loan", lent,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_finalize(s); }, false,
       "QEXCdrTypeObjectLongSeq_set_maximum", "buffer must not be loaned", false, 3, {7, 8}},
      {"finalize of an owned buffer", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) {
         // The loop finalizes the sequence once more after this, so the row also requires that a
         // second finalize of an already emptied sequence succeeds.
         return QEXCdrTypeObjectLongSeq_finalize(s) && s->_contiguous_buffer == nullptr;
       },
       true, "", "", true, 0, {}},
      {"set_length within a loan", lent,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_set_length(s, 1); }, true, "", "",
       false, 3, {7}},
      {"ensure_length beyond a loan", lent,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_ensure_length(s, 5, 6); }, false,
       "QEXCdrTypeObjectLongSeq_ensure_length", "!owner", false, 3, {7, 8}},
      {"ensure_length grows an owning sequence", empty,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_ensure_length(s, 1, 4); }, true,
       "", "", true, 4, {0}},
      {"ensure_length above its maximum names the maximum first", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_ensure_length(s, 5, 3); }, false,
       "QEXCdrTypeObjectLongSeq_ensure_length", "available space 3 < 5", true, 4, {1, 2, 3}},
      {"loan onto a maximum above 0", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *b) { return QEXCdrTypeObjectLongSeq_loan_contiguous(s, b, 1, 3); },
       false, "QEXCdrTypeObjectLongSeq_loan_contiguous", "max size must be 0", true, 4, {1, 2, 3}},
      {"loan with a length above its maximum", empty,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *b) { return QEXCdrTypeObjectLongSeq_loan_contiguous(s, b, 5, 2); },
       false, "QEXCdrTypeObjectLongSeq_loan_contiguous", "available space 2 < 5", true, 0, {}},
      {"loan with a negative length", empty,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *b) { return QEXCdrTypeObjectLongSeq_loan_contiguous(s, b, -1, 2); },
       false, "QEXCdrTypeObjectLongSeq_loan_contiguous", "negative argument", true, 0, {}},
      {"loan of no buffer with a maximum", empty,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) {
         // A null buffer cannot back a maximum of 2, so the loan is refused and the sequence stays
         // an owner.
         return QEXCdrTypeObjectLongSeq_loan_contiguous(s, nullptr, 0, 2);
       },
       false, "QEXCdrTypeObjectLongSeq_loan_contiguous", "NULL buffer can't have non-zero maximum", true, 0, {}},
      {"loan of no buffer with maximum 0", empty,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) {
         // With maximum 0 there is nothing to back, so the null loan is accepted. The sequence
         // then counts as loaned although it has no buffer, and it needs an unloan like other
         // loans.
         return QEXCdrTypeObjectLongSeq_loan_contiguous(s, nullptr, 0, 0);
       },
       true, "", "", false, 0, {}},
      {"a second loan while lent", lent,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *b) { return QEXCdrTypeObjectLongSeq_loan_contiguous(s, b, 1, 1); },
       false, "QEXCdrTypeObjectLongSeq_loan_contiguous", "max size must be 0", false, 3, {7, 8}},
      {"unloan leaves the lent elements to the lender", lent,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *b) {
         // Unloan runs first, and the operands after it look at its effect: the lender's values 7
         // and 8 are untouched and the sequence is an owner again, now with maximum 0.
         return QEXCdrTypeObjectLongSeq_unloan(s) && b[0] == 7 && b[1] == 8 && QEXCdrTypeObjectLongSeq_has_ownership(s);
       },
       true, "", "", true, 0, {}},
      {"unloan of an owning sequence", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) { return QEXCdrTypeObjectLongSeq_unloan(s); }, false,
       "QEXCdrTypeObjectLongSeq_unloan", "buffer must be loaned", true, 4, {1, 2, 3}},
      {"pointer policy once a maximum is set", owning,
       [](QEXCdrTypeObjectLongSeq *s, int32_t *) {
         // The slots of a sequence with maximum 4 were already set up under the old policy, so the
         // change is refused. ThePointerPolicyReachesEverySlot shows the accepted order.
         return QEXCdrTypeObjectLongSeq_set_element_pointers_allocation(s, false);
       },
       false, "QEXCdrTypeObjectLongSeq_set_element_pointers_allocation",
       "Pointers allocation policy can be configured only when the maximum size of the sequence is 0", true, 4,
       {1, 2, 3}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // The last check of the pass expects 0 outstanding blocks, so a row must give back what it
    // allocated, including when its operation was refused.
    HeapBlocks heap;
    CdrLog log;
    QEXCdrTypeObjectLongSeq s;
    memset(static_cast<void *>(&s), 0, sizeof s);
    // Three elements match the maximum that lent() declares. Rows that announce a larger length,
    // such as 5, are refused before the array is used.
    int32_t lentBuffer[3] = {};
    r.setup(&s, lentBuffer);
    // Drops whatever the setup logged, so that the checks below see messages from the operation
    // alone.
    log.clear();
    EXPECT_EQ(r.result, r.op(&s, lentBuffer));
    if (r.message[0] != '\0') {
      EXPECT_TRUE(log.has(r.method, r.message)) << log.text();
    } else {
      // A row without a message requires a completely empty log, so a success that still reports
      // something fails here.
      EXPECT_EQ("", log.text());
    }
    EXPECT_EQ(r.owned, QEXCdrTypeObjectLongSeq_has_ownership(&s));
    EXPECT_EQ(r.maximum, QEXCdrTypeObjectLongSeq_get_maximum(&s));
    // valuesOf stops at get_length, so this comparison covers the length as well as the elements.
    EXPECT_EQ(r.values, valuesOf(&s));
    // A loan has to be given back first, because finalize refuses a loaned sequence and the check
    // below expects it to succeed.
    if (!s._owned) {
      ASSERT_TRUE(QEXCdrTypeObjectLongSeq_unloan(&s));
    }
    EXPECT_TRUE(QEXCdrTypeObjectLongSeq_finalize(&s));
    EXPECT_EQ(0, heap.outstanding());
  }
}

TEST(TypeObjectSequence, CopyGrowsToTheSourceMaximum) {
  HeapBlocks heap;
  QEXCdrTypeObjectLongSeq src{}, dst{}, small{};
  fill(&src, 10, {4, 5, 6});
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_initialize(&dst));
  EXPECT_EQ(&dst, QEXCdrTypeObjectLongSeq_copy(&dst, &src));
  // The destination started with maximum 0 and takes over the source's maximum of 10, not just the
  // 3 slots the elements need.
  EXPECT_EQ(10, QEXCdrTypeObjectLongSeq_get_maximum(&dst));
  EXPECT_EQ((std::vector<int32_t>{4, 5, 6}), valuesOf(&dst));

  // A destination that already holds the length keeps its maximum.
  fill(&small, 5, {9});
  EXPECT_EQ(&small, QEXCdrTypeObjectLongSeq_copy(&small, &src));
  EXPECT_EQ(5, QEXCdrTypeObjectLongSeq_get_maximum(&small));
  EXPECT_EQ((std::vector<int32_t>{4, 5, 6}), valuesOf(&small));

  // A source that was never initialized counts as empty.
  QEXCdrTypeObjectLongSeq raw;
  // Length and buffer fields now hold nonsense, so the copy must recognize the record as
  // uninitialized before it uses them. The record owns no buffer, which is why the cleanup loop
  // leaves it out.
  memset(static_cast<void *>(&raw), 0xA5, sizeof raw);
  EXPECT_EQ(&small, QEXCdrTypeObjectLongSeq_copy(&small, &raw));
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get_length(&small));

  CdrLog log;
  // On success copy returns the destination, so a null result is its failure signal for either
  // missing argument.
  EXPECT_EQ(nullptr, QEXCdrTypeObjectLongSeq_copy(nullptr, &src));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_copy", "!self"));
  EXPECT_EQ(nullptr, QEXCdrTypeObjectLongSeq_copy(&dst, nullptr));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_copy", "!src"));
  for (QEXCdrTypeObjectLongSeq *s : {&src, &dst, &small}) {
    QEXCdrTypeObjectLongSeq_finalize(s);
  }
  EXPECT_EQ(0, heap.outstanding());
}

TEST(TypeObjectSequence, CopyWithoutAllocationRefusesASmallDestination) {
  HeapBlocks heap;
  CdrLog log;
  QEXCdrTypeObjectLongSeq src{}, dst{};
  fill(&src, 3, {1, 2, 3});
  fill(&dst, 2, {8});

  // Both sequences own buffers here, so the count is compared with this snapshot and not with 0.
  // Equality afterwards shows that the refusal left the number of blocks alone.
  int64_t blocks = heap.outstanding();
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_copy_no_alloc(&dst, &src));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_copy_no_allocI", "available space 2 < 3")) << log.text();
  EXPECT_EQ(blocks, heap.outstanding());
  EXPECT_EQ((std::vector<int32_t>{8}), valuesOf(&dst));

  int32_t buffer[2] = {5, 6};
  QEXCdrTypeObjectLongSeq loaned{};
  // The record is only zeroed, with no initialize call: the loan itself accepts it in that state.
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_loan_contiguous(&loaned, buffer, 1, 2));
  log.clear();
  // Three elements do not fit a loan of maximum 2. An owning destination reports the space, while
  // a loaned one reports "!owner", since its buffer is not its own to enlarge.
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_copy_no_alloc(&loaned, &src));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_copy_no_alloc", "!owner")) << log.text();
  EXPECT_EQ(1, QEXCdrTypeObjectLongSeq_get_length(&loaned));
  // A loan that holds the source copies into the lent buffer.
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_set_length(&src, 2));
  // What counts is the source's length, now 2, against the loan's maximum of 2. The source's own
  // maximum is still 3 and does not stand in the way.
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_copy_no_alloc(&loaned, &src));
  EXPECT_EQ(1, buffer[0]);
  EXPECT_EQ(2, buffer[1]);
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_unloan(&loaned));
  QEXCdrTypeObjectLongSeq_finalize(&src);
  QEXCdrTypeObjectLongSeq_finalize(&dst);
  EXPECT_EQ(0, heap.outstanding());
}

TEST(TypeObjectSequence, DiscontiguousLoansAreReadAndWrittenThroughTheirPointers) {
  int32_t a = 1, b = 2, c = 0, d = 0;
  int32_t *from[2] = {&a, &b};
  int32_t *to[2] = {&c, &d};
  QEXCdrTypeObjectLongSeq src{}, dst{};
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_loan_discontiguous(&src, from, 2, 2));
  // Lent with length 0 but maximum 2, which leaves the copy room for both source elements without
  // allocating.
  ASSERT_TRUE(QEXCdrTypeObjectLongSeq_loan_discontiguous(&dst, to, 0, 2));
  EXPECT_EQ(from, QEXCdrTypeObjectLongSeq_get_discontiguous_buffer(&src));
  // A sequence has one kind of buffer at a time, so a discontiguous loan leaves the contiguous one
  // null.
  EXPECT_EQ(nullptr, QEXCdrTypeObjectLongSeq_get_contiguous_bufferI(&src));
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_copy_no_alloc(&dst, &src));
  EXPECT_EQ(1, c);
  EXPECT_EQ(2, d);
  // The reference is the lender's own variable, taken from the pointer table, so a write through
  // it would change b directly.
  EXPECT_EQ(&b, QEXCdrTypeObjectLongSeq_get_reference(&src, 1));
  EXPECT_EQ(2, QEXCdrTypeObjectLongSeq_get(&src, 1));
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_unloan(&src));
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_unloan(&dst));
}

TEST(TypeObjectSequence, IndexOutOfBounds) {
  CdrLog log;
  QEXCdrTypeObjectLongSeq s{};
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get(&s, 0));  // an empty sequence gives a zeroed element
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_get", "index out of bounds"));
  fill(&s, 2, {42});
  // With length 1 these are the nearest invalid indexes on either side. Index 1 lies inside the
  // allocated maximum of 2, so the bound tested is the length, not the buffer size.
  for (int32_t index : {-1, 1}) {
    log.clear();
    // Since get returns by value it has no null to give. On a sequence with elements it falls back
    // to the first one, so a caller cannot tell from the result that the index was refused.
    // get_reference returns null instead.
    EXPECT_EQ(42, QEXCdrTypeObjectLongSeq_get(&s, index));
    EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_get", "index out of bounds"));
    EXPECT_EQ(nullptr, QEXCdrTypeObjectLongSeq_get_reference(&s, index));
    EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_get_reference", "index out of bounds"));
  }
  QEXCdrTypeObjectLongSeq_finalize(&s);

  // A record family on an empty sequence: a zeroed record, no read of absent storage.
  QEXCdrTypeObjectEnumeratedConstantSeq constants{};
  QEXCdrTypeObjectEnumeratedConstant c = QEXCdrTypeObjectEnumeratedConstantSeq_get(&constants, 3);
  EXPECT_EQ(0, c.value);
  EXPECT_EQ(nullptr, c.name);
}

TEST(TypeObjectSequence, ArraysAndReadTokens) {
  HeapBlocks heap;
  CdrLog log;
  QEXCdrTypeObjectLongSeq s{};
  const int32_t array[3] = {3, 2, 1};
  // Starts from a zeroed record with no storage, so from_array has to provide room for the 3
  // elements itself.
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_from_array(&s, array, 3));
  EXPECT_EQ((std::vector<int32_t>{3, 2, 1}), valuesOf(&s));
  int32_t out[2] = {};
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_to_array(&s, out, 2));
  // One refusal leaves two messages: the inner copy gives the reason, 2 slots for 3 elements, and
  // to_array adds that it failed.
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_copy_no_allocI", "available space 2 < 3")) << log.text();
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_to_array", "!copying array sequence"));
  int32_t out3[3] = {};
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_to_array(&s, out3, 3));
  EXPECT_EQ(1, out3[2]);
  log.clear();
  // The null array is turned down by loan_contiguous, through which from_array passes its
  // argument, and both functions log.
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_from_array(&s, nullptr, 2));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_loan_contiguous", "NULL buffer can't have non-zero maximum"));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_from_array", "!loan contiguous array"));
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_to_array(nullptr, out3, 3));
  // Saved to show that loading an empty array resets the length to 0 but keeps the allocated
  // buffer for later use.
  void *buffer = s._contiguous_buffer;
  EXPECT_TRUE(QEXCdrTypeObjectLongSeq_from_array(&s, array, 0));
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get_length(&s));
  EXPECT_EQ(buffer, s._contiguous_buffer);

  int token = 0;
  void *t1 = nullptr, *t2 = nullptr;
  // The two tokens are plain addresses that come back unchanged and in the same order. Their
  // targets serve here only as distinct pointers to compare.
  QEXCdrTypeObjectLongSeq_set_read_tokenI(&s, &token, &s);
  QEXCdrTypeObjectLongSeq_get_read_tokenI(&s, &t1, &t2);
  EXPECT_EQ(&token, t1);
  EXPECT_EQ(&s, t2);
  log.clear();
  QEXCdrTypeObjectLongSeq_get_read_tokenI(&s, &t1, nullptr);
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_get_read_tokenI", "!get token (NULL)"));
  QEXCdrTypeObjectLongSeq_finalize(&s);
  EXPECT_EQ(0, heap.outstanding());
}

TEST(TypeObjectSequence, NullSequencesAreReportedAndLeftAlone) {
  CdrLog log;
  // The functions do not share one text for a null sequence: some log "!add self" and others
  // "!self", so each expectation follows its own function.
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_initialize(nullptr));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_initialize", "!add self"));
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get_length(nullptr));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_get_length", "!add self"));
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get_maximum(nullptr));
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_set_maximum(nullptr, 1));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_set_maximum", "!add self"));
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_set_length(nullptr, 1));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_set_length", "!self"));
  EXPECT_EQ(0, QEXCdrTypeObjectLongSeq_get(nullptr, 0));
  EXPECT_EQ(nullptr, QEXCdrTypeObjectLongSeq_get_contiguous_buffer(nullptr));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_get_contiguous_bufferI", "!self"));
  EXPECT_FALSE(QEXCdrTypeObjectLongSeq_has_ownership(nullptr));
  QEXCdrTypeObjectLongSeq_set_read_tokenI(nullptr, nullptr, nullptr);
  EXPECT_TRUE(log.has("QEXCdrTypeObjectLongSeq_set_read_tokenI", "!add self"));
}

TEST(TypeObjectSequence, InvariantChecksNameTheFirstBrokenRule) {
  // The lambdas capture these locals by reference and store their addresses in the sequence, so
  // they must outlive the loop over the cases.
  int32_t slot = 0;
  int32_t *pointers[1] = {&slot};
  struct Case {
    const char *text;
    std::function<void(QEXCdrTypeObjectLongSeq *)> breakIt;
  };
  const std::vector<Case> cases = {
      {"invariant: uninitialized", [](QEXCdrTypeObjectLongSeq *s) { s->_sequence_init = 0; }},
      {"invariant: both buffers are non-NULL",
       [&](QEXCdrTypeObjectLongSeq *s) {
         // The sequence still owns its memory, so this also breaks the rule against an owner with
         // a discontiguous buffer. The rule on two buffers is the one expected to be named.
         s->_contiguous_buffer = &slot;
         s->_discontiguous_buffer = reinterpret_cast<void **>(pointers);
       }},
      {"invariant: length > maximum", [](QEXCdrTypeObjectLongSeq *s) { s->_length = 1; }},
      {"invariant: sequence owns memory but has discontiguous buffer",
       [&](QEXCdrTypeObjectLongSeq *s) { s->_discontiguous_buffer = reinterpret_cast<void **>(pointers); }},
      {"invariant: maximum > 0 but buffer is NULL", [](QEXCdrTypeObjectLongSeq *s) { s->_maximum = 1; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    CdrLog log;
    // Not finalized at the end of the pass: it allocated nothing, and after breakIt it may hold
    // pointers to stack variables that must not be freed.
    QEXCdrTypeObjectLongSeq s{};
    ASSERT_TRUE(QEXCdrTypeObjectLongSeq_initialize(&s));
    // Passing once before the change shows that the later failure comes from breakIt alone. The
    // string argument becomes the method name in the log.
    EXPECT_TRUE(QEXCdrTypeObjectLongSeq_check_invariantsI(&s, "caller"));
    c.breakIt(&s);
    EXPECT_FALSE(QEXCdrTypeObjectLongSeq_check_invariantsI(&s, "caller"));
    EXPECT_TRUE(log.has("caller", c.text)) << log.text();
  }
}

// A family whose elements use the pointer policy: a module allocates its library only when
// allocatePointers is set.
TEST(TypeObjectSequence, ThePointerPolicyReachesEverySlot) {
  HeapBlocks heap;
  QEXCdrTypeObjectModuleSeq modules{};
  ASSERT_TRUE(QEXCdrTypeObjectModuleSeq_initialize(&modules));
  // Must come before set_maximum, since the policy can change only while the maximum is 0 and the
  // slots are built when the maximum is set.
  ASSERT_TRUE(QEXCdrTypeObjectModuleSeq_set_element_pointers_allocation(&modules, false));
  EXPECT_FALSE(QEXCdrTypeObjectModuleSeq_get_element_pointers_allocation(&modules));
  // The setter changes the release flag together with the allocation flag, so elements are torn
  // down under the policy they were built with.
  EXPECT_FALSE(modules._elementDeallocParams.delete_pointers);
  ASSERT_TRUE(QEXCdrTypeObjectModuleSeq_set_maximum(&modules, 2));
  // Slots are initialized up to the maximum, so they can be inspected although the length is still
  // 0. The library stays null under this policy, while the name is allocated regardless.
  EXPECT_EQ(nullptr, QEXCdrTypeObjectModuleSeq_get_contiguous_buffer(&modules)[0].library);
  EXPECT_NE(nullptr, QEXCdrTypeObjectModuleSeq_get_contiguous_buffer(&modules)[1].name);
  EXPECT_TRUE(QEXCdrTypeObjectModuleSeq_finalize(&modules));

  // Accepted again because finalize brought the maximum back to 0.
  ASSERT_TRUE(QEXCdrTypeObjectModuleSeq_set_element_pointers_allocation(&modules, true));
  ASSERT_TRUE(QEXCdrTypeObjectModuleSeq_set_maximum(&modules, 2));
  EXPECT_NE(nullptr, QEXCdrTypeObjectModuleSeq_get_contiguous_buffer(&modules)[1].library);
  EXPECT_TRUE(QEXCdrTypeObjectModuleSeq_finalize(&modules));
  EXPECT_EQ(0, heap.outstanding());
}

// An element that cannot be copied fails the sequence copy; the destination stays finalizable.
TEST(TypeObjectSequence, AnElementThatCannotBeCopiedFailsTheCopy) {
  HeapBlocks heap;
  CdrLog log;
  QEXCdrTypeObjectEnumeratedConstantSeq src{}, dst{};
  ASSERT_TRUE(QEXCdrTypeObjectEnumeratedConstantSeq_set_maximum(&src, 2));
  ASSERT_TRUE(QEXCdrTypeObjectEnumeratedConstantSeq_set_length(&src, 2));
  QEXCdrTypeObjectEnumeratedConstant *second = QEXCdrTypeObjectEnumeratedConstantSeq_get_reference(&src, 1);
  // The element owns its name, so the string is released before the pointer is overwritten.
  // Otherwise the block would be lost and the final count could not reach 0.
  QEXOsapiHeap_freeString(second->name);
  second->name = nullptr;  // a constant without a name cannot be copied
  // The destination starts without storage and grows before elements are copied, so it owns memory
  // when the second element fails and still needs the finalize below.
  EXPECT_EQ(nullptr, QEXCdrTypeObjectEnumeratedConstantSeq_copy(&dst, &src));
  EXPECT_TRUE(log.has("QEXCdrTypeObjectEnumeratedConstantSeq_copy_no_allocI", "!copy element")) << log.text();
  EXPECT_FALSE(QEXCdrTypeObjectEnumeratedConstantSeq_copy_no_alloc(&dst, &src));
  EXPECT_TRUE(QEXCdrTypeObjectEnumeratedConstantSeq_finalize(&dst));
  // Finalizing the source also has to cope with the element whose name is null.
  EXPECT_TRUE(QEXCdrTypeObjectEnumeratedConstantSeq_finalize(&src));
  EXPECT_EQ(0, heap.outstanding());
}

}  // namespace
