// Fragment reassembly: entries, runs in any order, completion, missing-fragment bitmaps, limits,
// removal; a seeded reassembly property test; and DATA_FRAGs with hostile numbers, driven in the
// order the readers call the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "protocol/fragment_table.h"
#include "testsupport/test_env.h"

namespace {

// The table takes sequence numbers by pointer, so callers first keep the result in a named local
// and then pass its address.
REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }

// The same length and seed give the same bytes, so a failure repeats exactly. Varied content also
// lets a final comparison notice fragments copied to the wrong offset, which a constant fill would
// hide.
std::vector<char> pattern(size_t n, uint32_t seed) {
  std::vector<char> v(n);
  std::mt19937 g(seed);
  for (char &c : v) c = static_cast<char>(g());
  return v;
}

// SetUp makes a pool and table with the default limits, and a test that needs other limits calls
// make() again, which first takes the old pair down. Both paths go through destroy(), so the heap
// accounting is checked on each replacement as well as at the end of a test.
class FragmentTableTest : public ::testing::Test {
 protected:
  // The pool comes first because the table is created on it. In the braced properties the tests
  // pass, the fourth value limits fragments per sample, the fifth is the fixed data buffer size
  // and the sixth the fixed parameter buffer size; -1 in the fourth lifts the limit, and in the
  // fifth selects heap data buffers.
  void make(const COMMENDFragmentedSampleTableResourcePoolProperty &p) {
    destroy();
    pool = COMMENDFragmentedSampleTableResourcePool_new(&p);
    ASSERT_NE(nullptr, pool);
    table = COMMENDFragmentedSampleTable_new(pool);
    ASSERT_NE(nullptr, table);
  }
  void SetUp() override { make(COMMEND_FST_RESOURCE_POOL_PROPERTY_DEFAULT); }
  // The table must go before the pool, since deleting a pool that still has a table returns 0. The
  // heap count is read between the two steps, when the entries are gone but the pool is still
  // there to ask. The null checks let this run before the first make() and again after a partly
  // failed one.
  void destroy() {
    if (table != nullptr) COMMENDFragmentedSampleTable_delete(table);
    table = nullptr;
    if (pool != nullptr) {
      EXPECT_EQ(0u, pool->heapBytesInUse) << "every heap byte goes back with its entries";
      EXPECT_EQ(1, COMMENDFragmentedSampleTableResourcePool_delete(pool));
    }
    pool = nullptr;
  }
  void TearDown() override { destroy(); }

  // Returns 1 both for a new entry and for a matching one that exists already. On 0 the cause is
  // in reason, so tests preset it to -1, a value they never expect back.
  int assertSample(int64_t s, int32_t size, int32_t fragSize, int32_t *reason, const REDABuffer *params = nullptr) {
    const REDASequenceNumber x = sn(s);
    return COMMENDFragmentedSampleTable_assertSample(table, &x, size, fragSize, params, reason);
  }
  // Adds fragments first..first+count-1 of data (numbered from 1), with the bytes they cover.
  int add(int64_t s, const std::vector<char> &data, int32_t fragSize, int32_t first, int32_t count,
          const QEXNtpTime *ts = nullptr) {
    // Fragment numbers start at 1 but offsets at 0. With 1000 bytes in fragments of 300, first 3
    // and count 2 give from = 600 and to = min(1000, 1200) = 1000, so the short last fragment
    // carries 100 bytes and the run 400.
    const size_t from = static_cast<size_t>(first - 1) * fragSize;
    const size_t to = std::min(data.size(), from + static_cast<size_t>(count) * fragSize);
    // REDABuffer holds a non-const pointer, hence the cast on data that is const here.
    REDABuffer b{static_cast<int32_t>(to - from), const_cast<char *>(data.data() + from)};
    const REDASequenceNumber x = sn(s);
    return COMMENDFragmentedSampleTable_addFragments(table, &x, first, count, &b, ts);
  }
  // getData returns 0 while a fragment is still missing, so its result doubles as the completeness
  // test. The bytes are copied to out, which therefore stays valid after the entry is removed.
  bool complete(int64_t s, std::vector<char> *out = nullptr) {
    REDABuffer data{};
    int hasParams = 0, hasTs = 0;
    REDABuffer params{};
    QEXNtpTime ts{};
    const REDASequenceNumber x = sn(s);
    if (!COMMENDFragmentedSampleTable_getData(table, &x, &data, &hasParams, &params, &hasTs, &ts)) return false;
    if (out != nullptr) out->assign(data.pointer, data.pointer + data.length);
    return true;
  }
  static std::string bitsOf(const MIGRtpsBitmap &b) {
    std::string s;
    // Bits run from the most significant end of each 32-bit word: bit 0 is the top bit of bits[0],
    // and bit 33 is bit 30 of bits[1].
    for (int32_t i = 0; i < b.bitCount; ++i) s += (b.bits[i / 32] >> (31 - i % 32)) & 1 ? '1' : '0';
    return s;
  }

  COMMENDFragmentedSampleTableResourcePool *pool = nullptr;
  COMMENDFragmentedSampleTable *table = nullptr;
};

TEST_F(FragmentTableTest, RunsInAnyOrderCompleteTheSample) {
  const std::vector<char> data = pattern(1000, 1);
  int32_t reason = -1;
  ASSERT_EQ(1, assertSample(5, 1000, 300, &reason));
  // 1000 / 300 rounds up to 4 fragments, few enough for a single bitmap node.
  EXPECT_EQ(4, table->highestSample->numFragments);
  EXPECT_EQ(nullptr, table->highestSample->bitmapNodes->next);
  // The tail arrives first, so the short last fragment is stored while fragments 1 and 2 are still
  // absent.
  ASSERT_EQ(1, add(5, data, 300, 3, 2));
  EXPECT_FALSE(complete(5));
  ASSERT_EQ(1, add(5, data, 300, 1, 1));
  EXPECT_FALSE(complete(5));
  // The last fragment gives only the 100 bytes left, however long the payload is.
  std::vector<char> longer = data;
  longer.resize(1400, 'x');
  // Fragment 2 covers bytes 300 to 599, the one gap left, so this add completes the sample.
  ASSERT_EQ(1, add(5, longer, 300, 2, 1));
  std::vector<char> out;
  ASSERT_TRUE(complete(5, &out));
  EXPECT_EQ(data, out);
}

TEST_F(FragmentTableTest, MissingFragmentBitmaps) {
  const std::vector<char> data = pattern(10, 2);
  int32_t reason = -1;
  ASSERT_EQ(1, assertSample(1, 10, 1, &reason));
  ASSERT_EQ(1, add(1, data, 1, 1, 2));
  ASSERT_EQ(1, add(1, data, 1, 5, 1));
  MIGRtpsBitmap b{};
  const REDASequenceNumber one = sn(1);
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_getBitmap(table, &one, &b));
  // The lead is zero-based: 2 stands for fragment 3, the first one missing. The 8 bits then cover
  // fragments 3 to 10, and the single 0 at index 2 is fragment 5, which was received.
  EXPECT_EQ(2u, b.lead.low);  // fragment 3
  EXPECT_EQ("11011111", bitsOf(b));
  // Eight bits fill just the top byte of the first word, so the lower 24 must stay clear.
  EXPECT_EQ(0u, b.bits[0] & 0x00FFFFFFu) << "nothing set past the count";

  // 600 fragments, 1 to 300 received: only the second node is described.
  make({4, 1024, 2, -1, -1, -1});
  const std::vector<char> big = pattern(600, 3);
  ASSERT_EQ(1, assertSample(2, 600, 1, &reason));
  ASSERT_EQ(1, add(2, big, 1, 1, 300));
  const REDASequenceNumber two = sn(2);
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_getBitmap(table, &two, &b));
  // A node covers 256 fragments. The first is full and skipped; the second ends at fragment 512,
  // so the bitmap starts at fragment 301 and has 512 - 300 = 212 bits. Fragments 513 to 600 are
  // missing too but are not reported until the second node is full.
  EXPECT_EQ(300u, b.lead.low);
  EXPECT_EQ(212, b.bitCount);
  EXPECT_EQ(std::string(212, '1'), bitsOf(b));
  ASSERT_EQ(1, add(2, big, 1, 301, 300));
  // With nothing missing, getBitmap returns 0 and must leave the caller's bitmap as it was; this
  // copy is what that is compared with.
  const MIGRtpsBitmap untouched = b;
  EXPECT_EQ(0, COMMENDFragmentedSampleTable_getBitmap(table, &two, &b));
  EXPECT_EQ(0, std::memcmp(&untouched, &b, sizeof(b)));
  EXPECT_TRUE(complete(2));
}

TEST_F(FragmentTableTest, FirstIncompleteSampleFromTheLowest) {
  make({4, 1024, 4, 256, -1, -1});
  const std::vector<char> data = pattern(40, 4);
  int32_t reason = -1;
  // Asserted out of order on purpose: the search below has to follow sequence numbers, not
  // arrival.
  for (int64_t s : {9, 3, 6}) ASSERT_EQ(1, assertSample(s, 40, 10, &reason));
  ASSERT_EQ(1, add(3, data, 10, 1, 4));
  ASSERT_EQ(1, add(6, data, 10, 2, 1));
  int found = -1;
  REDASequenceNumber which{};
  MIGRtpsBitmap b{};
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_getFirstIncompleteSample(table, &found, &which, &b));
  EXPECT_EQ(1, found);
  // Sample 3 is complete and is passed over, so 6 is the lowest incomplete one. It holds only
  // fragment 2, which gives lead 0 and bits 1011.
  EXPECT_EQ(6, REDASequenceNumber_toInt64(which));
  EXPECT_EQ(0u, b.lead.low);
  EXPECT_EQ("1011", bitsOf(b));
  REDASequenceNumber lowest{};
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_lookupLowestSn(table, &lowest));
  // The lowest number counts complete samples too, so it is 3 here and not 6.
  EXPECT_EQ(3, REDASequenceNumber_toInt64(lowest));
  // Fragment 2 is sent again within this run; a duplicate is accepted and does no harm.
  ASSERT_EQ(1, add(6, data, 10, 1, 4));
  ASSERT_EQ(1, add(9, data, 10, 1, 4));
  // The return value reports that the search ran, and found whether it had a result. When every
  // sample is complete the call still returns 1, with found set to 0.
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_getFirstIncompleteSample(table, &found, &which, &b));
  EXPECT_EQ(0, found);
}

TEST_F(FragmentTableTest, ReassertAndInconsistentSizes) {
  const std::vector<char> data = pattern(100, 5);
  int32_t reason = -1;
  ASSERT_EQ(1, assertSample(1, 100, 10, &reason));
  ASSERT_EQ(1, add(1, data, 10, 1, 5));
  EXPECT_EQ(1, assertSample(1, 100, 10, &reason));
  // The total size matches but the fragment size does not. Accepting it would renumber the
  // fragments already stored, so the entry keeps its first sizes.
  EXPECT_EQ(0, assertSample(1, 100, 20, &reason));
  EXPECT_EQ(COMMEND_FST_FAIL_REASON_INCONSISTENT, reason);
  ASSERT_EQ(1, add(1, data, 10, 6, 5));
  EXPECT_TRUE(complete(1)) << "the entry kept its fragments";
}

TEST_F(FragmentTableTest, Limits) {
  int32_t reason = -1;
  // 256 fragments at most by default.
  EXPECT_EQ(0, assertSample(1, 257, 1, &reason));
  // 257 one-byte fragments are one over the limit. This counts as invalid input rather than
  // exhaustion, unlike the refusal for a full table below.
  EXPECT_EQ(COMMEND_FST_FAIL_REASON_INVALID, reason);
  // Two entries per table: a third sequence number is refused, fragments still go to the two.
  const std::vector<char> data = pattern(20, 6);
  ASSERT_EQ(1, assertSample(1, 20, 10, &reason));
  ASSERT_EQ(1, assertSample(2, 20, 10, &reason));
  EXPECT_EQ(0, assertSample(3, 20, 10, &reason));
  EXPECT_EQ(COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES, reason);
  EXPECT_EQ(1, add(2, data, 10, 1, 2));
  EXPECT_TRUE(complete(2));
  // No entry: nothing is created.
  EXPECT_EQ(0, add(3, data, 10, 1, 2));
  // Adding fragments does not create an entry; assertSample has to come first.
  EXPECT_EQ(2, table->sampleCount);
  // A pool whose entries are used up refuses with reason 1 and gives everything back.
  make({1, 1, 5, 256, 64, -1});
  ASSERT_EQ(1, assertSample(1, 20, 10, &reason));
  // The table would allow five samples here, but the pool has one entry to give, so the pool's
  // limit is the one reached.
  EXPECT_EQ(0, assertSample(2, 20, 10, &reason));
  EXPECT_EQ(COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES, reason);
  EXPECT_EQ(1, table->sampleCount);
  // A sample larger than the fixed data buffers is refused; with heap buffers it is accepted.
  EXPECT_EQ(0, COMMENDFragmentedSampleTable_checkSizes(table, 65, 10, 1, 1));
  EXPECT_EQ(0, assertSample(3, 65, 10, &reason));
  make({1, 4, 2, -1, -1, -1});
  EXPECT_EQ(1, COMMENDFragmentedSampleTable_checkSizes(table, 65, 10, 1, 1));
  EXPECT_EQ(1, assertSample(3, 65, 10, &reason));
  // Heap use is charged when the sample is asserted, before data arrives, and by the declared
  // size: 65 bytes, not the 70 that seven full fragments would take.
  EXPECT_EQ(65u, pool->heapBytesInUse);
}

TEST_F(FragmentTableTest, TimestampAndParameters) {
  const std::vector<char> data = pattern(30, 7);
  char p1[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  char p2[4] = {9, 9, 9, 9};
  REDABuffer first{8, p1}, later{4, p2};
  int32_t reason = -1;
  ASSERT_EQ(1, assertSample(1, 30, 10, &reason, &first));
  // Parameters given again for an existing entry are accepted but ignored; the checks below expect
  // the first 8 bytes.
  ASSERT_EQ(1, assertSample(1, 30, 10, &reason, &later));
  const QEXNtpTime t1{11, 12}, t2{21, 22};
  ASSERT_EQ(1, add(1, data, 10, 2, 2, &t2));  // not fragment 1: not kept
  // Fragment 1 arrives after fragment 2, so the checks tell "timestamp of fragment 1" from
  // "timestamp of whatever came first".
  ASSERT_EQ(1, add(1, data, 10, 1, 1, &t1));
  REDABuffer out{}, params{};
  int hasParams = 0, hasTs = 0;
  QEXNtpTime ts{};
  const REDASequenceNumber one = sn(1);
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_getData(table, &one, &out, &hasParams, &params, &hasTs, &ts));
  EXPECT_EQ(1, hasParams);
  ASSERT_EQ(8, params.length);
  EXPECT_EQ(0, std::memcmp(p1, params.pointer, 8));
  EXPECT_EQ(1, hasTs);
  EXPECT_EQ(11, ts.sec);
  EXPECT_EQ(12u, ts.frac);
  // Parameters larger than the fixed parameter buffers are refused, never written past them.
  make({2, 4, 2, 256, -1, 4});
  EXPECT_EQ(0, assertSample(2, 30, 10, &reason, &first));
  EXPECT_EQ(COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES, reason);
  // The refused assert leaves no half-made entry behind, which lets the same sequence number be
  // asserted again with parameters that just fit.
  EXPECT_EQ(0, table->sampleCount);
  EXPECT_EQ(1, assertSample(2, 30, 10, &reason, &later));
  const REDASequenceNumber two = sn(2);
  // Parameters can be read as soon as the sample is asserted; no fragment has been added at this
  // point.
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_getParams(table, &params, &two));
  EXPECT_EQ(4, params.length);
}

TEST_F(FragmentTableTest, Removal) {
  make({4, 1024, 4, 256, -1, -1});
  int32_t reason = -1;
  for (int64_t s : {3, 5, 7}) ASSERT_EQ(1, assertSample(s, 10, 5, &reason));
  const REDASequenceNumber five = sn(5), absent = sn(4);
  // Removing a number that has no entry counts as success.
  EXPECT_EQ(1, COMMENDFragmentedSampleTable_removeSample(table, &absent));
  // The bound is exclusive: 3 goes, while 5 itself stays along with 7.
  EXPECT_EQ(1, COMMENDFragmentedSampleTable_removeSamplesBelow(table, &five));
  EXPECT_EQ(2, table->sampleCount);
  REDASequenceNumber lowest{};
  ASSERT_EQ(1, COMMENDFragmentedSampleTable_lookupLowestSn(table, &lowest));
  EXPECT_EQ(5, REDASequenceNumber_toInt64(lowest));
  EXPECT_EQ(1, COMMENDFragmentedSampleTable_removeSample(table, &five));
  const REDASequenceNumber seven = sn(7);
  EXPECT_EQ(1, COMMENDFragmentedSampleTable_removeSample(table, &seven));
  EXPECT_EQ(0, COMMENDFragmentedSampleTable_lookupLowestSn(table, &lowest));
  EXPECT_EQ(nullptr, table->highestSample);
  // The pool stays while a table lives.
  EXPECT_EQ(0, COMMENDFragmentedSampleTableResourcePool_delete(pool));
}

TEST_F(FragmentTableTest, CheckSizesTable) {
  // Values are sample size, fragment size, count, start and the expected answer. The highest start
  // accepted is the whole quotient plus one: 1000 / 300 + 1 = 4, and 1000 / 100 + 1 = 11 although
  // those fragments end at 10. Passing this check alone therefore does not prove that a start lies
  // within the sample.
  struct Case {
    uint32_t sampleSize;
    uint16_t fragmentSize, count;
    uint32_t start;
    int ok;
  } cases[] = {
      {1000, 300, 4, 1, 1},   {1000, 300, 1, 4, 1},    {0, 0, 1, 1, 0},         {0, 10, 1, 1, 0},
      {1000, 0, 1, 1, 0},     {100, 200, 1, 1, 0},     {1000, 300, 1, 0, 0},    {1000, 300, 1, 5, 0},
      {0x80000000u, 1, 1, 1, 0}, {1000, 100, 1, 11, 1}, {1000, 100, 1, 12, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.ok, COMMENDFragmentedSampleTable_checkSizes(table, c.sampleSize, c.fragmentSize, c.count, c.start))
        << c.sampleSize << "/" << c.fragmentSize << " start " << c.start;
  }
}

// The readers' call sequence for one DATA_FRAG: 1 when the sample it completes was handed out.
struct DataFrag {
  int64_t sn;
  // Unsigned like the other size fields, so a case can declare more than 2^31 - 1 bytes, which the
  // int32_t parameter of assertSample cannot hold.
  uint32_t sampleSize;
  uint16_t fragmentSize;
  uint16_t count;
  uint32_t start;
  std::vector<char> body;
};

// A 0 means either that a step refused the fragment or that it was stored and the sample is still
// incomplete; callers that care must tell the two apart by a later delivery.
int deliver(COMMENDFragmentedSampleTable *t, const DataFrag &f, std::vector<char> *out) {
  // Must run first: it refuses sizes of 0x80000000 and more, which the casts to int32_t below
  // would turn negative.
  if (!COMMENDFragmentedSampleTable_checkSizes(t, f.sampleSize, f.fragmentSize, f.count, f.start)) return 0;
  const REDASequenceNumber x = sn(f.sn);
  int32_t reason = -1;
  if (!COMMENDFragmentedSampleTable_assertSample(t, &x, static_cast<int32_t>(f.sampleSize), f.fragmentSize, nullptr,
                                                 &reason)) {
    return 0;
  }
  // The buffer has the length really received, not the one that count and fragmentSize claim, so
  // that addFragments can compare the two.
  REDABuffer b{static_cast<int32_t>(f.body.size()), const_cast<char *>(f.body.data())};
  if (!COMMENDFragmentedSampleTable_addFragments(t, &x, static_cast<int32_t>(f.start), f.count, &b, nullptr)) return 0;
  REDABuffer data{};
  int hp = 0, ht = 0;
  REDABuffer params{};
  QEXNtpTime ts{};
  if (!COMMENDFragmentedSampleTable_getData(t, &x, &data, &hp, &params, &ht, &ts)) return 0;
  if (out != nullptr) out->assign(data.pointer, data.pointer + data.length);
  return 1;
}

TEST_F(FragmentTableTest, SeededReassemblyWithDropsAndDuplicates) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 g(seed);
  make({4, 1024, 4, -1, -1, -1});
  for (int round = 0; round < 40; ++round) {
    const size_t size = 1 + g() % 200000;
    // Capped at the sample size because a fragment size larger than the sample is refused.
    const int32_t fragSize = std::min<int32_t>(1 + static_cast<int32_t>(g() % 1400), static_cast<int32_t>(size));
    const std::vector<char> data = pattern(size, static_cast<uint32_t>(g()));
    const int32_t n = static_cast<int32_t>((size + fragSize - 1) / fragSize);
    // Runs of 1 to 3 fragments, shuffled, some dropped, some repeated.
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t f = 1; f <= n;) {
      const int32_t c = std::min<int32_t>(1 + static_cast<int32_t>(g() % 3), n - f + 1);
      runs.push_back({f, c});
      f += c;
    }
    std::vector<std::pair<int32_t, int32_t>> sent;
    for (const auto &r : runs) {
      // The two draws are independent, so a run skipped here may still be sent by the next line. A
      // run is absent only when both miss: 1/4 * 4/5, or one in five.
      if (g() % 4 != 0) sent.push_back(r);     // a quarter dropped
      if (g() % 5 == 0) sent.push_back(r);     // some twice
    }
    std::shuffle(sent.begin(), sent.end(), g);
    int32_t reason = -1;
    ASSERT_EQ(1, assertSample(round, static_cast<int32_t>(size), fragSize, &reason)) << "seed " << seed;
    for (const auto &r : sent) ASSERT_EQ(1, add(round, data, fragSize, r.first, r.second)) << "seed " << seed;
    // Repair from the missing-fragment bitmaps, as a writer answers NACK_FRAGs.
    MIGRtpsBitmap b{};
    const REDASequenceNumber x = sn(round);
    int repairs = 0;
    // One bitmap describes at most one node of 256 fragments, so a large sample takes several
    // passes; the loop ends when getBitmap returns 0 because nothing is missing.
    while (COMMENDFragmentedSampleTable_getBitmap(table, &x, &b)) {
      ASSERT_FALSE(complete(round)) << "seed " << seed;
      for (int32_t i = 0; i < b.bitCount; ++i) {
        if ((b.bits[i / 32] >> (31 - i % 32)) & 1) {
          // lead.low is zero-based, hence the + 1: lead 2 with i = 0 asks for fragment 3.
          ASSERT_EQ(1, add(round, data, fragSize, static_cast<int32_t>(b.lead.low) + i + 1, 1));
        }
      }
      // Stops a loop that makes no progress. 200000 one-byte fragments fill 782 nodes, so a
      // working table stays far below the cap.
      ASSERT_LT(++repairs, 10000) << "seed " << seed;
    }
    std::vector<char> out;
    ASSERT_TRUE(complete(round, &out)) << "seed " << seed;
    ASSERT_EQ(data, out) << "seed " << seed << " round " << round;
    // Frees the entry and its heap buffer, so just one sample is alive at a time over the 40
    // rounds.
    ASSERT_EQ(1, COMMENDFragmentedSampleTable_removeSample(table, &x));
  }
}

TEST_F(FragmentTableTest, HostileDataFragsAreDroppedWithBoundedAllocation) {
  // A reader with fixed data buffers of 4 KiB, and one with heap buffers under a 1 MiB limit.
  // With at most 256 fragments per sample and fixed 4 KiB data buffers, with heap buffers, and
  // with no fragment limit at all.
  const std::pair<int32_t, int32_t> configurations[] = {{256, 4096}, {256, -1}, {-1, -1}};
  for (const auto &[maxFragments, maxSampleSize] : configurations) {
    make({2, 32, 16, maxFragments, maxSampleSize, -1});
    COMMENDFragmentedSampleTableResourcePool_setHeapBytesMax(pool, 1 << 20);
    const std::vector<char> body(64, 'b');
    // Each case has its own sequence number, so an entry left by one cannot affect the next; with
    // sample 20 below that is at most 14 entries, within the table's 16. Seven fragments of 10
    // need 70 bytes where the body has 64, a run of 5 from 98 would end at 102 of 100, and 25
    // bytes split as 10, 10 and 5 leave 24 one short.
    const std::vector<DataFrag> hostile = {
        {1, 0, 10, 1, 1, body},                                   // sampleSize 0
        {2, 1000, 0, 1, 1, body},                                 // fragmentSize 0
        {3, 100, 200, 1, 1, body},                                // fragmentSize > sampleSize
        {4, 1000, 10, 1, 0, body},                                // starting number 0
        {5, 1000, 10, 1, 101, body},                              // starting past the end
        {6, 1000, 10, 0, 1, body},                                // count 0
        {7, 1000, 10, 7, 1, body},                                // body shorter than claimed
        {8, 1000, 10, 5, 98, body},                               // run past the sample's last fragment
        {9, 0x7FFFFFFF, 1024, 1, 1, std::vector<char>(1, 'x')},   // huge sample, one-byte body
        {10, 0xFFFFFFFF, 1024, 1, 1, std::vector<char>(1, 'x')},  // beyond 2^31 - 1
        {11, 1000, 10, 0xFFFF, 1, body},                          // count far beyond the body
        {12, 30, 10, 3, 1, std::vector<char>(1, 'x')},            // a whole sample claimed, one byte sent
        {13, 25, 10, 3, 1, std::vector<char>(24, 'x')},           // one byte short of the last fragment
    };
    for (const DataFrag &f : hostile) {
      std::vector<char> out;
      EXPECT_EQ(0, deliver(table, f, &out)) << "sn " << f.sn << " max " << maxSampleSize << " fragments " << maxFragments;
      // Checked after each delivery, so a declared size that pushes the heap over 1 MiB shows up
      // at the case that did it.
      EXPECT_LE(pool->heapBytesInUse, size_t{1} << 20);
    }
    // Sizes that differ between two DATA_FRAGs of one sample: the second is refused and the
    // first's fragments stay.
    EXPECT_EQ(0, deliver(table, {20, 30, 10, 1, 1, std::vector<char>(10, 'a')}, nullptr));
    // Same sample size but fragments of 15 instead of 10, so assertSample refuses it before its
    // bytes are looked at.
    EXPECT_EQ(0, deliver(table, {20, 30, 15, 1, 2, std::vector<char>(15, 'a')}, nullptr));
    std::vector<char> out;
    // Fragments 2 and 3 complete the sample. The ten leading a's in the result show that fragment
    // 1 survived the refused delivery.
    EXPECT_EQ(1, deliver(table, {20, 30, 10, 2, 2, std::vector<char>(20, 'c')}, &out));
    EXPECT_EQ(std::string(10, 'a') + std::string(20, 'c'), std::string(out.begin(), out.end()));
    // Declared sizes cannot grow the heap past the limit: the third large sample waits for room.
    if (maxSampleSize == -1) {
      make({2, 8, 8, -1, -1, -1});
      // The limit belongs to the pool, so the new one needs it set again. Two samples take 800000
      // of 1048576 bytes; a third would bring 1200000 and is refused without changing the heap
      // count or the table.
      COMMENDFragmentedSampleTableResourcePool_setHeapBytesMax(pool, 1 << 20);
      int32_t reason = -1;
      EXPECT_EQ(1, assertSample(1, 400000, 1000, &reason));
      EXPECT_EQ(1, assertSample(2, 400000, 1000, &reason));
      EXPECT_EQ(0, assertSample(3, 400000, 1000, &reason));
      EXPECT_EQ(COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES, reason);
      EXPECT_EQ(800000u, pool->heapBytesInUse);
      EXPECT_EQ(2, table->sampleCount);
    }
  }
}

}  // namespace
