// The sequence template over every kind of element: a plain 4-byte value, a 16-byte opaque value,
// heap strings and an element with counting hooks that owns heap memory.
#include "api/tests/seq/sequence_fixtures.h"

#include <algorithm>
#include <functional>
#include <random>

#include "testsupport/test_env.h"

namespace {

using namespace seqtest;

// Gives the typed tests their shorthands for one sequence type S. The tests handle elements as
// ints through Tr, which makes, stores, reads and releases them, so one test body serves numbers,
// strings and hooked elements alike. Since the base class depends on the type parameter, test
// bodies reach members through this-> and the aliases through TestFixture.
template <typename S>
class SequenceTemplate : public HeapCheckedTest {
 protected:
  using Ops = DDSSequenceOps<S>;
  using T = typename S::Element;
  using Tr = Traits<S>;

  // Joins the sequence's own name and the operation with an underscore, the form under which
  // messages are logged: for DDS_LongSeq and set_maximum it gives DDS_LongSeq_set_maximum.
  std::string name(const char *operation) const { return std::string(S::sequence_names.sequence) + "_" + operation; }
};

using Kinds = ::testing::Types<DDS_LongSeq, DDS_LongDoubleSeq, DDS_StringSeq, CountedItemSeq>;
// Compiles and runs each TYPED_TEST below once for each of the four kinds, so a test body may use
// only what all four offer.
TYPED_TEST_SUITE(SequenceTemplate, Kinds);

TYPED_TEST(SequenceTemplate, AHeaderWithoutTheMarkerIsGivenTheInitialHeaderFirst) {
  using S = TypeParam;
  // Raw storage instead of an S object, because a constructor could already write the header and
  // hide what is tested here. The alignment is needed for the cast to S below.
  alignas(S) unsigned char raw[sizeof(S)];
  // The pattern leaves no field at its expected initial value: pointers are not null and the
  // maximum is not 0. A field that the initialization skipped would therefore show up below.
  std::memset(raw, 0xA5, sizeof raw);
  S *s = reinterpret_cast<S *>(raw);
  // This call has to come before the direct reads of the fields, as it is the one that notices the
  // missing marker and writes the initial header. It returns 0, the length after that step, and
  // not the pattern's bytes.
  EXPECT_EQ(0, TestFixture::Ops::get_length(s));
  EXPECT_TRUE(s->_owned);
  EXPECT_EQ(nullptr, s->_contiguous_buffer);
  EXPECT_EQ(nullptr, s->_discontiguous_buffer);
  EXPECT_EQ(0u, s->_maximum);
  EXPECT_EQ(QEX_CDR_SEQUENCE_MAGIC_NUMBER, s->_sequence_init);
  EXPECT_EQ(nullptr, s->_read_token1);
  EXPECT_EQ(nullptr, s->_read_token2);
  // The largest signed 32-bit value, 2147483647, so a new sequence has no tighter limit than its
  // signed length arguments. The same number appears in the message for a negative length in the
  // next test.
  EXPECT_EQ(0x7FFFFFFF, s->_absolute_maximum);
  EXPECT_TRUE(s->_elementAllocParams.allocate_pointers);
  EXPECT_FALSE(s->_elementAllocParams.allocate_optional_members);
  EXPECT_TRUE(s->_elementAllocParams.allocate_memory);
  EXPECT_TRUE(s->_elementDeallocParams.delete_pointers);
  EXPECT_TRUE(s->_elementDeallocParams.delete_optional_members);
  // Supplying the header is normal operation and not an error, so nothing is logged.
  EXPECT_TRUE(this->log_.all().empty());
}

// Every refusal of the template: its text under its operation's name, the result a failure and
// the sequence as it was.
TYPED_TEST(SequenceTemplate, EveryRefusalLogsItsTextUnderItsOperationAndChangesNothing) {
  using S = TypeParam;
  using Ops = typename TestFixture::Ops;
  using T = typename TestFixture::T;
  using Tr = typename TestFixture::Tr;
  // Storage for the loans, shared by all cases and owned by the test. It has three slots, so loans
  // of up to three elements are backed by real memory; the case with length 5 must be refused
  // before its slots are touched.
  T lent[3] = {};
  T *lentPointers[3] = {&lent[0], &lent[1], &lent[2]};
  struct Case {
    const char *what;
    // May be null, and then the case starts from a new sequence. An ASSERT that fails in here
    // leaves only this function, not the test.
    std::function<void(S &)> prepare;  // brings the sequence into the state the case needs
    std::function<bool(S &)> act;      // the refused call: true when it reported success
    // The operation named in the message, which is not always the one called: finalizing a loan is
    // refused under set_maximum, and set_length growing a loan under ensure_length.
    const char *operation;
    std::string text;
  };
  // Texts with numbers give the available space first and the request second. For example,
  // ensure_length with length 5 and maximum 3 logs 3 < 5, and set_length to -1 on a new sequence
  // logs the default absolute maximum, 2147483647 < -1. A case must leave the sequence refusable
  // by prepare alone, because the header is recorded between prepare and act.
  const std::vector<Case> cases = {
      {"negative maximum", nullptr, [](S &s) { return Ops::set_maximum(&s, -1) != 0; }, "set_maximum",
       "!assert max size must be positive"},
      {"maximum above the absolute maximum", [](S &s) { ASSERT_TRUE(Ops::set_absolute_maximum(&s, 5)); },
       [](S &s) { return Ops::set_maximum(&s, 6) != 0; }, "set_maximum",
       "!assert new max cannot be larger than absolute maximum"},
      {"maximum of a loan", [&](S &s) { ASSERT_TRUE(Ops::loan_contiguous(&s, lent, 1, 3)); },
       [](S &s) { return Ops::set_maximum(&s, 8) != 0; }, "set_maximum", "!assert buffer must not be loaned"},
      {"finalize of a loan", [&](S &s) { ASSERT_TRUE(Ops::loan_discontiguous(&s, lentPointers, 2, 3)); },
       [](S &s) { return Ops::finalize(&s) != 0; }, "set_maximum", "!assert buffer must not be loaned"},
      {"absolute maximum below the maximum", [](S &s) { ASSERT_TRUE(Ops::set_maximum(&s, 5)); },
       [](S &s) { return Ops::set_absolute_maximum(&s, 3) != 0; }, "set_maximum",
       "!assert new absolute max cannot be smaller than max"},
      {"length above the absolute maximum", [](S &s) { ASSERT_TRUE(Ops::set_absolute_maximum(&s, 5)); },
       [](S &s) { return Ops::set_length(&s, 6) != 0; }, "set_length", "available space 5 < 6"},
      {"negative length", nullptr, [](S &s) { return Ops::set_length(&s, -1) != 0; }, "set_length",
       "available space 2147483647 < -1"},
      {"ensure_length with a maximum below the length", nullptr,
       [](S &s) { return Ops::ensure_length(&s, 5, 3) != 0; }, "ensure_length", "available space 3 < 5"},
      {"ensure_length growing a loan", [&](S &s) { ASSERT_TRUE(Ops::loan_contiguous(&s, lent, 1, 3)); },
       [](S &s) { return Ops::ensure_length(&s, 4, 4) != 0; }, "ensure_length",
       "ERROR: Sequence does not own element buffer"},
      {"set_length growing a loan", [](S &s) { ASSERT_TRUE(Ops::loan_contiguous(&s, nullptr, 0, 0)); },
       [](S &s) { return Ops::set_length(&s, 1) != 0; }, "ensure_length",
       "ERROR: Sequence does not own element buffer"},
      {"second loan of a sequence with slots", [](S &s) { ASSERT_TRUE(Ops::set_maximum(&s, 2)); },
       [&](S &s) { return Ops::loan_contiguous(&s, lent, 1, 3) != 0; }, "loan_contiguous",
       "!assert max size must be 0"},
      {"negative loan", nullptr, [&](S &s) { return Ops::loan_discontiguous(&s, lentPointers, -1, 3) != 0; },
       "loan_discontiguous", "!assert negative argument"},
      {"loan length above its maximum", nullptr, [&](S &s) { return Ops::loan_contiguous(&s, lent, 5, 3) != 0; },
       "loan_contiguous", "available space 3 < 5"},
      {"null buffer with a maximum", nullptr, [](S &s) { return Ops::loan_contiguous(&s, nullptr, 0, 2) != 0; },
       "loan_contiguous", "!assert NULL buffer can't have non-zero maximum"},
      {"loan above the absolute maximum", [](S &s) { ASSERT_TRUE(Ops::set_absolute_maximum(&s, 2)); },
       [&](S &s) { return Ops::loan_contiguous(&s, lent, 1, 3) != 0; }, "loan_contiguous",
       "!assert new_max greater than absolute maximum size"},
      {"unloan of an owner", nullptr, [](S &s) { return Ops::unloan(&s) != 0; }, "unloan",
       "!assert buffer must be loaned"},
      {"allocation parameters with slots", [](S &s) { ASSERT_TRUE(Ops::set_maximum(&s, 1)); },
       [](S &s) {
         // Each value is the opposite of the initial one, which is true, false, true. If the
         // refused call stored any of them, the comparison of the header bytes would fail.
         DDS_TypeAllocationParams_t p;
         p.allocate_pointers = 0;
         p.allocate_optional_members = 1;
         p.allocate_memory = 0;
         return Ops::set_element_allocation_params(&s, &p) != 0;
       },
       "set_element_allocation_params",
       "!assert Member allocation parameters can be configured only when the maximum size of the sequence is 0"},
      {"pointer allocation with slots", [](S &s) { ASSERT_TRUE(Ops::set_maximum(&s, 1)); },
       [](S &s) { return Ops::set_element_pointers_allocation(&s, DDS_BOOLEAN_FALSE) != 0; },
       "set_element_pointers_allocation",
       "!assert Pointers allocation policy can be configured only when the maximum size of the sequence is 0"},
      {"copy_no_alloc into a smaller loan", [&](S &s) { ASSERT_TRUE(Ops::loan_contiguous(&s, lent, 0, 2)); },
       [](S &s) {
         // Three elements against a loan of two slots. A loan cannot be replaced by a larger
         // buffer, so the refusal names the ownership and comes from copy_no_alloc itself.
         S src;
         fill(src, {1, 2, 3});
         return Ops::copy_no_alloc(&s, &src) != 0;
       },
       "copy_no_alloc", "ERROR: Sequence does not own element buffer"},
      {"copy_no_alloc into a smaller owner", [](S &s) { ASSERT_TRUE(Ops::set_maximum(&s, 2)); },
       [](S &s) {
         // The same three elements against an owner with two slots. Here the ownership is fine and
         // the space is missing, so the message comes from copy_no_allocI and reads 2 < 3.
         S src;
         fill(src, {1, 2, 3});
         return Ops::copy_no_alloc(&s, &src) != 0;
       },
       "copy_no_allocI", "available space 2 < 3"},
      {"null source", nullptr, [](S &s) { return Ops::copy(&s, nullptr) != nullptr; }, "copy",
       "ERROR: Bad parameter: src"},
      {"null parameters", nullptr, [](S &s) { return Ops::set_element_deallocation_params(&s, nullptr) != 0; },
       "set_element_deallocation_params", "ERROR: Bad parameter: params"},
      {"reference past the length", [](S &s) { fill(s, {4, 5}); },
       [](S &s) { return Ops::get_reference(&s, 2) != nullptr; }, "get_reference", "!assert index out of bounds"},
      {"negative reference", [](S &s) { fill(s, {4, 5}); },
       [](S &s) { return Ops::get_reference(&s, -1) != nullptr; }, "get_reference", "!assert index out of bounds"},
      {"token into nowhere", nullptr,
       [](S &s) {
         // Starts as null so that the result can be judged by the output: success would mean that
         // a token was written although the place for the second one is null.
         void *one = nullptr;
         Ops::get_read_tokenI(&s, &one, nullptr);
         return one != nullptr;
       },
       "get_read_tokenI", "ERROR: Failed to get token (NULL)"},
      {"array too small", [](S &s) { fill(s, {4, 5, 6}); },
       [](S &s) {
         T array[1] = {};
         return Ops::to_array(&s, array, 1) != 0;
       },
       "copy_no_allocI", "available space 1 < 3"},
      {"array copy failure named", [](S &s) { fill(s, {4, 5, 6}); },
       [](S &s) {
         // The same call as in the case before. One failure logs two lines, the cause under
         // copy_no_allocI and the outcome under to_array, and each case looks for one of them.
         T array[1] = {};
         return Ops::to_array(&s, array, 1) != 0;
       },
       "to_array", "ERROR: Failed to set copying array sequence"},
      {"negative array count", nullptr, [](S &s) { return Ops::from_array(&s, nullptr, -1) != 0; }, "from_array",
       "ERROR: Failed to set loan contiguous array"},
      {"no memory for the new buffer", [](S &s) { fill(s, {7, 8}); },
       [](S &s) {
         // A countdown of 0 makes the next allocation fail, and -1 turns the failures off again,
         // which must happen before the checks that follow. The expected text counts the whole
         // buffer: eight slots of 4 bytes for DDS_LongSeq give 32 bytes.
         QEXOsapiHeap_setFailureCountdown(0);
         const bool ok = Ops::set_maximum(&s, 8) != 0;
         QEXOsapiHeap_setFailureCountdown(-1);
         return ok;
       },
       "set_maximum", "!malloc " + std::to_string(8 * sizeof(T)) + " bytes"},
      {"broken invariant", [](S &s) { s._length = s._maximum + 1; },
       [](S &s) { return Ops::set_length(&s, 0) != 0; }, "set_length", "!assert invariant: length > maximum"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (T &e : lent) Tr::release(e);
    S s;
    if (c.prepare) c.prepare(s);
    // Taken after prepare and before act, so the comparison covers the refused call alone.
    const std::vector<uint8_t> before = headerBytes(s);
    const std::vector<int> elements = contents(s);
    // Drops what prepare and earlier cases logged, so a matching line can only come from the steps
    // after this one.
    this->log_.clear();
    EXPECT_FALSE(c.act(s));
    EXPECT_TRUE(this->log_.logged(this->name(c.operation), c.text)) << ::testing::PrintToString(this->log_.all());
    EXPECT_EQ(before, headerBytes(s));
    EXPECT_EQ(elements, contents(s));
    // Repairs the case that set the length above the maximum. The length is written directly
    // because set_length refuses to work on a sequence in that state; for a sound sequence the
    // line changes nothing.
    s._length = std::min(s._length, s._maximum);
    // A loaned sequence cannot be finalized, as one of the cases shows, so the loan is given back
    // before the sequence goes out of scope.
    if (!s._owned) {
      ASSERT_TRUE(Ops::unloan(&s));
    }
  }
}

// The failure value follows the return type: 0 for a length, false for a status and null for a
// pointer. The log is not cleared between the calls, which works because no pair of operation and
// text is looked for twice.
TYPED_TEST(SequenceTemplate, NullSelfIsABadParameterForEveryCheckedOperation) {
  using S = TypeParam;
  using Ops = typename TestFixture::Ops;
  EXPECT_EQ(0, Ops::get_length(nullptr));
  EXPECT_TRUE(this->log_.logged(this->name("get_length"), "ERROR: Bad parameter: self"));
  EXPECT_FALSE(Ops::set_maximum(nullptr, 1));
  EXPECT_TRUE(this->log_.logged(this->name("set_maximum"), "ERROR: Bad parameter: self"));
  EXPECT_EQ(nullptr, Ops::get_contiguous_buffer(nullptr));
  EXPECT_TRUE(this->log_.logged(this->name("get_contiguous_bufferI"), "ERROR: Bad parameter: self"));
  S s;
  EXPECT_EQ(nullptr, Ops::copy(nullptr, &s));
  EXPECT_TRUE(this->log_.logged(this->name("copy"), "ERROR: Bad parameter: self"));
  EXPECT_FALSE(Ops::copy_no_allocI(nullptr, &s));
  EXPECT_TRUE(this->log_.logged(this->name("copy_no_allocI"), "ERROR: Bad parameter: self"));
  EXPECT_FALSE(Ops::copy_no_allocI(&s, nullptr));
  EXPECT_TRUE(this->log_.logged(this->name("copy_no_allocI"), "ERROR: Bad parameter: src"));
  EXPECT_FALSE(Ops::initialize(nullptr));
  EXPECT_TRUE(this->log_.logged(this->name("initialize"), "ERROR: Bad parameter: self"));
}

// Growth is exact and keeps what it should: set_length reaches past the maximum through
// ensure_length, shrinking keeps the slots past the length, copy grows to the source's maximum.
TYPED_TEST(SequenceTemplate, CopyGrowsToTheSourceMaximumAndReusesABufferThatIsLargeEnough) {
  using S = TypeParam;
  using Ops = typename TestFixture::Ops;
  // Maximum 10 and length 3 are kept apart on purpose: a copy that grew to the length would end
  // with 3 slots, one that grows to the maximum with 10.
  S src;
  ASSERT_TRUE(Ops::set_maximum(&src, 10));
  fill(src, {1, 2, 3});
  S dst;
  ASSERT_EQ(&dst, Ops::copy(&dst, &src));
  EXPECT_EQ(10u, dst._maximum);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), contents(dst));
  EXPECT_NE(src._contiguous_buffer, dst._contiguous_buffer);

  // Four slots hold the three elements, so no growth is needed although the source has ten. The
  // address and the maximum must both stay the same, which excludes a new buffer of equal size.
  S roomy;
  ASSERT_TRUE(Ops::set_maximum(&roomy, 4));
  void *buffer = roomy._contiguous_buffer;
  ASSERT_EQ(&roomy, Ops::copy(&roomy, &src));
  EXPECT_EQ(buffer, roomy._contiguous_buffer);
  EXPECT_EQ(4u, roomy._maximum);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), contents(roomy));

  // A copy is deep: changing the source afterwards leaves the copies alone.
  TestFixture::Tr::store(Ops::get_reference(&src, 0), 99);
  // The source's first element is now 99. For elements that own heap memory, a copy that had taken
  // over the pointer would not read 1 here.
  EXPECT_EQ(1, contents(dst)[0]);
  EXPECT_EQ(1, contents(roomy)[0]);
}

TYPED_TEST(SequenceTemplate, TheFourBufferPairingsCopyElementValues) {
  using S = TypeParam;
  using Ops = typename TestFixture::Ops;
  using T = typename TestFixture::T;
  using Tr = typename TestFixture::Tr;
  // Runs the four pairings of source and target form. Everything is made anew in each round, so no
  // round sees elements left by another.
  for (int srcForm = 0; srcForm < 2; ++srcForm) {
    for (int dstForm = 0; dstForm < 2; ++dstForm) {
      SCOPED_TRACE("source " + std::string(srcForm ? "discontiguous" : "contiguous") + ", target " +
                   (dstForm ? "discontiguous" : "contiguous"));
      T srcItems[3] = {Tr::make(11), Tr::make(12), Tr::make(13)};
      // Element 0 is srcItems[2], so the discontiguous source reads 13, 11, 12. A copy that
      // ignored the pointers and walked the items in memory order would give 11, 12, 13.
      T *srcPointers[3] = {&srcItems[2], &srcItems[0], &srcItems[1]};  // out of order on purpose
      T dstItems[4] = {};
      // The target's pointers run backwards, so its element 0 lies in dstItems[3]. Four slots for
      // three elements leave one unused.
      T *dstPointers[4] = {&dstItems[3], &dstItems[2], &dstItems[1], &dstItems[0]};
      S src, dst;
      ASSERT_TRUE(srcForm ? Ops::loan_discontiguous(&src, srcPointers, 3, 3) : Ops::loan_contiguous(&src, srcItems, 3, 3));
      // The target is lent with length 0 and four slots. The copy therefore has to set the length
      // itself, and has room to do so without growing, which a loan could not do.
      ASSERT_TRUE(dstForm ? Ops::loan_discontiguous(&dst, dstPointers, 0, 4) : Ops::loan_contiguous(&dst, dstItems, 0, 4));
      ASSERT_TRUE(Ops::copy_no_alloc(&dst, &src));
      const std::vector<int> expected = srcForm ? std::vector<int>{13, 11, 12} : std::vector<int>{11, 12, 13};
      EXPECT_EQ(expected, contents(dst));
      // Values, not pointers: the target's own slots changed, the source's are its own.
      if (dstForm) {
        EXPECT_EQ(expected[0], Tr::read(dstItems[3]));
      } else {
        EXPECT_EQ(expected[0], Tr::read(dstItems[0]));
      }
      // Changes the item that held 11. The target must keep its values, which shows that it shares
      // nothing with the source's elements.
      Tr::store(&srcItems[0], 50);
      EXPECT_EQ(expected, contents(dst));
      // Both loans end before the items are released, so neither sequence still refers to them.
      // Unloaning leaves the items to the test, which releases them itself.
      ASSERT_TRUE(Ops::unloan(&src));
      ASSERT_TRUE(Ops::unloan(&dst));
      for (T &e : srcItems) Tr::release(e);
      for (T &e : dstItems) Tr::release(e);
    }
  }
}

// A failed allocation at any point of a change of the maximum leaves the sequence as it was; the
// change then succeeds once the heap has room again.
TYPED_TEST(SequenceTemplate, AFailedAllocationChangesNothing) {
  using S = TypeParam;
  using Ops = typename TestFixture::Ops;
  S s;
  fill(s, {1, 2, 3});
  bool grown = false;
  // Each round lets one more allocation through before the failure, so the failure moves step by
  // step through the buffer and the elements' own memory until the change succeeds. The limit of
  // 20 keeps a change that never succeeds from looping forever.
  for (int64_t countdown = 0; countdown < 20 && !grown; ++countdown) {
    SCOPED_TRACE(countdown);
    const std::vector<uint8_t> before = headerBytes(s);
    QEXOsapiHeap_setFailureCountdown(countdown);
    grown = Ops::set_maximum(&s, 6) != 0;
    // The countdown is back at -1 once the failure has struck. It must be read before the next
    // line resets it, and it separates a refusal caused by the heap from one with another cause.
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1 && !grown;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (!grown) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(before, headerBytes(s));
      EXPECT_EQ((std::vector<int>{1, 2, 3}), contents(s));
    }
  }
  ASSERT_TRUE(grown);
  EXPECT_EQ(6u, s._maximum);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), contents(s));
}

// A seeded run of random operations against a model of every slot up to the maximum.
TYPED_TEST(SequenceTemplate, RandomOperationsMatchAVectorModel) {
  using S = TypeParam;
  using Ops = typename TestFixture::Ops;
  using Tr = typename TestFixture::Tr;
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 rng(seed);
  // Gives a number from 0 to n - 1, so n must be greater than 0.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  S s, other;
  // Has one entry for each slot and not just for each element, so its size stands for the maximum
  // and length marks how much of it is visible.
  std::vector<int> slots;  // every slot up to the maximum
  size_t length = 0;
  std::vector<int> otherSlots;
  size_t otherLength = 0;
  // Models a change of the maximum: elements within the length are kept as far as they fit, and
  // all other slots are blank. With slots 1, 2, 3, length 1 and a new maximum of 5, only the 1
  // survives, since hidden elements do not move to the new buffer.
  auto resize = [](std::vector<int> &m, size_t &len, size_t newMax) {
    const size_t keep = std::min(len, newMax);
    std::vector<int> fresh(newMax, Tr::kBlank);
    std::copy(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(keep), fresh.begin());
    m = fresh;
    len = keep;
  };
  // The seed and step in the trace allow a failing run to be repeated. A draw of 2 on an empty
  // sequence matches no branch before the last, which does nothing then, so the step only repeats
  // the checks.
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    const int op = pick(6);
    if (op == 0) {
      const int n = pick(12);
      ASSERT_TRUE(Ops::set_length(&s, n));
      // Growth is exact, so the model gets n slots. A length that fits leaves the slots alone, and
      // hidden values come back when the length rises again.
      if (static_cast<size_t>(n) > slots.size()) resize(slots, length, static_cast<size_t>(n));
      length = static_cast<size_t>(n);
    } else if (op == 1) {
      const int m = pick(12);
      ASSERT_TRUE(Ops::set_maximum(&s, m));
      // Setting the present maximum again keeps the buffer. Calling resize in that case would
      // blank the slots past the length in the model, though the sequence still holds their
      // values.
      if (static_cast<size_t>(m) != slots.size()) resize(slots, length, static_cast<size_t>(m));
    } else if (op == 2 && length > 0) {
      const int i = pick(static_cast<int>(length));
      const int v = 1 + pick(1000);
      Tr::store(Ops::get_reference(&s, i), v);
      slots[static_cast<size_t>(i)] = v;
    } else if (op == 3) {
      // m is never below n, as ensure_length refuses such a pair.
      const int n = pick(8), m = n + pick(4);
      ASSERT_TRUE(Ops::ensure_length(&s, n, m));
      // The length decides whether to grow, and m only how far. With 5 slots, a request for length
      // 4 and maximum 7 leaves the maximum at 5.
      if (static_cast<size_t>(n) > slots.size()) resize(slots, length, static_cast<size_t>(m));
      length = static_cast<size_t>(n);
    } else if (op == 4) {
      // The other sequence takes a copy of this one, or gives one.
      const bool into = pick(2) == 0;
      // The references choose the direction once, so the copy and its model are written a single
      // time for both.
      S &to = into ? other : s;
      const S &from = into ? s : other;
      std::vector<int> &toSlots = into ? otherSlots : slots;
      size_t &toLength = into ? otherLength : length;
      const std::vector<int> &fromSlots = into ? slots : otherSlots;
      const size_t fromLength = into ? length : otherLength;
      ASSERT_EQ(&to, Ops::copy(&to, &from));
      // Mirrors the rule of copy: a target with too few slots for the source's length grows to the
      // source's maximum, and otherwise keeps its buffer and the values past the copied elements.
      if (toSlots.size() < fromLength) resize(toSlots, toLength, fromSlots.size());
      std::copy(fromSlots.begin(), fromSlots.begin() + static_cast<std::ptrdiff_t>(fromLength), toSlots.begin());
      toLength = fromLength;
    } else {
      // get by value: in range the element, out of range the first one.
      const int i = pick(static_cast<int>(length) + 2) - 1;
      // The index runs from -1 to length, so both neighbours of the valid range are drawn. An
      // empty sequence is left out because it has no first element to fall back on.
      if (length > 0) {
        const auto e = Ops::get(&s, i);
        const size_t at = i >= 0 && static_cast<size_t>(i) < length ? static_cast<size_t>(i) : 0;
        EXPECT_EQ(slots[at], Tr::read(e));
      }
    }
    // Checked before the slots are compared, so a wrong maximum is reported as such.
    ASSERT_EQ(slots.size(), s._maximum);
    ASSERT_EQ(length, s._length);
    // Every slot up to the maximum, the ones past the length too.
    std::vector<int> actual;
    // Reads the buffer directly, because get_reference refuses an index at or past the length.
    for (uint32_t i = 0; i < s._maximum; ++i) actual.push_back(Tr::read(static_cast<typename S::Element *>(s._contiguous_buffer)[i]));
    ASSERT_EQ(slots, actual);
    // Only the length of the other sequence is compared here. Its elements are checked when a
    // later copy brings them back into s.
    ASSERT_EQ(otherLength, other._length);
  }
}

}  // namespace
