/*
 * Tests the heap's monitoring: which blocks get a record, how the statistics follow allocations
 * and releases, and what a snapshot file lists. Each test begins with monitoring off, switches it
 * on itself and has to release its recorded blocks, because the teardown's disable is refused
 * while one is alive. A block's labels come from the calling thread's context or from a registered
 * activity function. Ids count up from 1 with each recorded allocation, so the expected numbers
 * depend on the order of calls.
 */
#include "platform/heap_monitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/log_capture.h"
#include "testsupport/test_env.h"

namespace {


// A file that cannot be opened gives an empty list, which the callers' size checks catch.
std::vector<std::string> readLines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    lines.push_back(l);
  }
  return lines;
}

// The structure is filled with a pattern first, so a field the call leaves unwritten shows up as
// an absurd value instead of a plausible zero. While monitoring is off, only nextBlockId of the
// result means anything.
QEXOsapiHeapStat stat() {
  QEXOsapiHeapStat s;
  std::memset(&s, 0x7F, sizeof s);
  QEXOsapiHeap_statGet(&s);
  return s;
}

// The expected totals below count 40 for each Block, so its size must not change without them.
struct Block {
  char bytes[40];
};

class HeapMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = korvane::test::makeTemporaryDirectory("korvane_heapmon_");
    ASSERT_FALSE(dir_.empty());
    // Monitoring cannot be enabled while allocations are outstanding. Checking here puts the blame
    // on the earlier test instead of on the enable call that would fail next.
    ASSERT_EQ(0, QEXOsapiHeap_g_outstandingAllocations.load()) << "a test before this one leaked";
  }
  void TearDown() override {
    QEXOsapiHeap_disableMonitoring();
    EXPECT_FALSE(QEXOsapiHeap_g_monitoringEnabled.load()) << "the test left a monitored block alive";
    // rmdir removes only an empty directory, so the snapshot files go first. For tests that wrote
    // none, unlink just fails.
    for (const char *f : {"/a.txt", "/b.txt"}) {
      unlink((dir_ + f).c_str());
    }
    rmdir(dir_.c_str());
  }
  // As a member it is in place before the test body starts, so it also captures the messages of
  // the first calls.
  korvane::test::LogCapture log_;
  std::string dir_;
};

TEST_F(HeapMonitorTest, EnableOnlyWithoutOutstandingAllocations) {
  Block *b = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  EXPECT_EQ(0, QEXOsapiHeap_enableMonitoring());
  EXPECT_TRUE(log_.contains("enableMonitoring must be called before the middleware allocates any memory"));
  // There is no context to label allocations with while monitoring is off.
  EXPECT_EQ(nullptr, QEXOsapiHeap_getContext());
  QEXOsapiHeap_freeStructure(b);
  EXPECT_EQ(1, QEXOsapiHeap_enableMonitoring());
  EXPECT_EQ(1, QEXOsapiHeap_enableMonitoring());  // already on
  // The refused and the repeated enable do not move the numbering, and the block made before
  // monitoring used no id.
  EXPECT_EQ(1, stat().nextBlockId);
}

TEST_F(HeapMonitorTest, StatisticsFollowAllocationsReallocationsAndReleases) {
  // While off only nextBlockId is written.
  QEXOsapiHeapStat off;
  std::memset(&off, 0x11, sizeof off);
  QEXOsapiHeap_statGet(&off);
  EXPECT_EQ(0, off.nextBlockId);
  // Eight bytes of 0x11 show that the field was left alone.
  EXPECT_EQ(0x1111111111111111, off.currentUsage);

  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  Block *b = nullptr;
  char *s = nullptr;
  int *a = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateString(&s, 9));
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateArray(&a, 10, "int"));
  QEXOsapiHeapStat st = stat();
  // A string of length 9 takes 10 bytes with its terminator, and ten ints take 40.
  EXPECT_EQ(40 + 10 + 40, st.currentUsage);
  EXPECT_EQ(90, st.highWatermark);
  EXPECT_EQ(0, st.lowWatermark);
  EXPECT_EQ(3, st.allocCount);
  EXPECT_EQ(0, st.freeCount);
  EXPECT_EQ(4, st.nextBlockId);

  uint64_t id = 0, size = 0;
  ASSERT_EQ(1, QEXOsapiHeap_blockInfoGet(s, &id, &size));
  EXPECT_EQ(2u, id);
  EXPECT_EQ(10u, size);

  // A reallocation is a release of the old block and an allocation of a new one.
  a[9] = 77;
  ASSERT_NE(nullptr, QEXOsapiHeap_reallocateArray(&a, 1000, "int"));
  EXPECT_EQ(77, a[9]);
  st = stat();
  // The array's 40 bytes are replaced by 4000. The high watermark becomes 4050 and not 4090, so
  // the old and the new block are not counted together.
  EXPECT_EQ(40 + 10 + 4000, st.currentUsage);
  EXPECT_EQ(4050, st.highWatermark);
  EXPECT_EQ(4, st.allocCount);
  EXPECT_EQ(1, st.freeCount);
  ASSERT_EQ(1, QEXOsapiHeap_blockInfoGet(a, &id, &size));
  // The grown array is a new block with the next id, and its old id 3 is not used again.
  EXPECT_EQ(4u, id);
  EXPECT_EQ(4000u, size);

  QEXOsapiHeap_freeArray(a);
  QEXOsapiHeap_freeString(s);
  QEXOsapiHeap_freeStructure(b);
  st = stat();
  EXPECT_EQ(0, st.currentUsage);
  // Releasing everything lowers the usage but not the high watermark.
  EXPECT_EQ(4050, st.highWatermark);
  EXPECT_EQ(4, st.allocCount);
  EXPECT_EQ(4, st.freeCount);
}

TEST_F(HeapMonitorTest, WrongFormReleaseIsRefusedAndTheBlockKeepsItsRecord) {
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  void *p = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateBufferAligned(&p, 100, 64));
  // A block must be released by the form that allocated it. The mismatched call only logs: the
  // block stays allocated with its record and its usage of 100, and the matching call below can
  // still release it.
  QEXOsapiHeap_freeStructure(p);
  EXPECT_TRUE(log_.contains("inconsistent free/alloc"));
  uint64_t id = 0, size = 0;
  EXPECT_EQ(1, QEXOsapiHeap_blockInfoGet(p, &id, &size));
  EXPECT_EQ(100u, size);
  EXPECT_EQ(100, stat().currentUsage);
  QEXOsapiHeap_freeBufferAligned(p);
  EXPECT_EQ(0, stat().currentUsage);
}

TEST_F(HeapMonitorTest, DisableWhileAMonitoredBlockLivesIsRefused) {
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  Block *b = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  // The refusal leaves monitoring fully working, so the block can be released and the disable
  // repeated.
  QEXOsapiHeap_disableMonitoring();
  EXPECT_TRUE(log_.contains("disableMonitoring must be called after all the memory has been freed"));
  EXPECT_TRUE(QEXOsapiHeap_g_monitoringEnabled.load());
  EXPECT_EQ(40, stat().currentUsage);
  QEXOsapiHeap_freeStructure(b);
  QEXOsapiHeap_disableMonitoring();
  EXPECT_FALSE(QEXOsapiHeap_g_monitoringEnabled.load());
  // A next id of 0 is the sign that monitoring is off; while it is on, numbering starts at 1.
  EXPECT_EQ(0, stat().nextBlockId);
  // Blocks made after disable have no record and are released normally.
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  EXPECT_EQ(nullptr, QEXOsapiHeap_getBlockHeader(b)->monitorRecord);
  QEXOsapiHeap_freeStructure(b);
}

TEST_F(HeapMonitorTest, PausedBlocksStayOutOfTheStatistics) {
  // Pausing is only possible once monitoring is on.
  EXPECT_EQ(0, QEXOsapiHeap_pauseMonitoring());
  EXPECT_TRUE(log_.contains("heap monitoring not enabled"));
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  ASSERT_EQ(1, QEXOsapiHeap_pauseMonitoring());
  Block *b = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  uint64_t id = 0, size = 0;
  EXPECT_EQ(0, QEXOsapiHeap_blockInfoGet(b, &id, &size));
  ASSERT_EQ(1, QEXOsapiHeap_resumeMonitoring());
  QEXOsapiHeapStat before = stat();
  EXPECT_EQ(0, before.allocCount);
  // The block made during the pause did not use up an id.
  EXPECT_EQ(1, before.nextBlockId);
  // Monitoring is running again, but what counts is that this block has no record. Its release is
  // therefore left out, and the usage stays at 0 instead of falling to -40.
  QEXOsapiHeap_freeStructure(b);
  QEXOsapiHeapStat after = stat();
  EXPECT_EQ(0, after.freeCount);
  EXPECT_EQ(0, after.currentUsage);
  // A paused block is not a monitored block: disable succeeds with it alive.
  ASSERT_EQ(1, QEXOsapiHeap_pauseMonitoring());
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  QEXOsapiHeap_disableMonitoring();
  EXPECT_FALSE(QEXOsapiHeap_g_monitoringEnabled.load());
  QEXOsapiHeap_freeStructure(b);
}

TEST_F(HeapMonitorTest, ResetThenReleasingAnOlderBlockGoesBelowZero) {
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  Block *b = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  // The reset clears the counters but keeps the ids going, so the next one is still 2.
  QEXOsapiHeap_statReset();
  QEXOsapiHeapStat st = stat();
  EXPECT_EQ(0, st.currentUsage);
  EXPECT_EQ(0, st.allocCount);
  EXPECT_EQ(2, st.nextBlockId);
  // The block kept its record across the reset. Its release takes 40 from a usage that restarted
  // at 0, so usage and low watermark must be signed.
  QEXOsapiHeap_freeStructure(b);
  st = stat();
  EXPECT_EQ(-40, st.currentUsage);
  EXPECT_EQ(-40, st.lowWatermark);
  EXPECT_EQ(1, st.freeCount);
}

// The registered function takes no arguments, so the test hands it the current activity through
// this variable; null means none.
const char *g_activity = nullptr;
const char *currentActivity() { return g_activity; }

TEST_F(HeapMonitorTest, SnapshotListsBlocksWithTopicsActivitiesAndPools) {
  const std::string plain = dir_ + "/a.txt";
  const std::string full = dir_ + "/b.txt";
  EXPECT_EQ(0, QEXOsapiHeap_snapshot(plain.c_str(), 0));
  EXPECT_TRUE(log_.contains("heap monitoring not enabled"));
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  QEXOsapiHeap_registerGetActivityFcn(&currentActivity);

  QEXOsapiHeapContext *ctx = QEXOsapiHeap_getContext();
  ASSERT_NE(nullptr, ctx);
  EXPECT_EQ(ctx, QEXOsapiHeap_getContext());
  // A copy of the unlabelled context, used further down to drop topic and activity in one step.
  QEXOsapiHeapContext saved;
  QEXOsapiHeap_copyContext(&saved, ctx);

  Block *plainBlock = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&plainBlock, "struct Block"));
  std::string topic = "ChocolateLotState";
  ctx->topic_name = topic.c_str();
  g_activity = "writing";
  Block *t1 = nullptr;
  char *t2 = nullptr;
  // The context names no activity, so this block gets "writing" from the registered function.
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&t1, "struct Block"));
  std::string sameTopic = topic;  // another copy of the same text
  ctx->topic_name = sameTopic.c_str();
  // The registered function still reports "writing", but the context's own activity takes
  // precedence: the snapshot shows "matching" for the next block.
  ctx->activity = "matching";
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateString(&t2, 4));
  QEXOsapiHeap_copyContext(ctx, &saved);
  // Without this the pool block would be listed with the activity "writing" instead of "n/a".
  g_activity = nullptr;
  ctx->pool_alloc = 1;
  ctx->pool_buffer_size = 48;
  ctx->pool_buffer_count = 16;
  // The allocation covers the whole pool described in the context: 16 buffers of 48 bytes are 768.
  void *pool = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateBufferNotAligned(&pool, 768, "unsigned char"));
  QEXOsapiHeap_resetContext(ctx);

  // The topic text is held once, shared by both blocks, in the heap's own copy.
  QEXOsapiHeapMonitorRecord *r1 = QEXOsapiHeap_getBlockHeader(t1)->monitorRecord;
  QEXOsapiHeapMonitorRecord *r2 = QEXOsapiHeap_getBlockHeader(t2)->monitorRecord;
  ASSERT_NE(nullptr, r1);
  ASSERT_NE(nullptr, r2);
  EXPECT_EQ(r1->topic, r2->topic);
  EXPECT_EQ(2, r1->topic->referenceCount);
  EXPECT_NE(topic.c_str(), r1->topic->text);

  ASSERT_EQ(1, QEXOsapiHeap_snapshot(plain.c_str(), 0));
  std::vector<std::string> lines = readLines(plain);
  ASSERT_EQ(6u, lines.size());
  // rfind with start position 0 can only match at the beginning, which makes it a prefix test. The
  // memory figures vary from run to run and are not compared exactly.
  EXPECT_EQ(0u, lines[0].rfind("Process virtual memory: ", 0));
  EXPECT_EQ(0u, lines[1].rfind("Process physical memory: ", 0));
  EXPECT_NE("Process physical memory: 0", lines[1]);
  EXPECT_EQ("Current heap usage: 853", lines[2]);  // 40 + 40 + 5 + 768
  EXPECT_EQ("High watermark: 853", lines[3]);
  EXPECT_EQ("Alloc count: 4", lines[4]);
  EXPECT_EQ("Free count: 0", lines[5]);

  ASSERT_EQ(1, QEXOsapiHeap_snapshot(full.c_str(), 1));
  lines = readLines(full);
  // The second argument adds the block list to the six summary lines: one heading and four blocks
  // make 11.
  ASSERT_EQ(11u, lines.size());
  EXPECT_EQ("block_id, timestamp, block_size, pool_alloc, pool_buffer_size, pool_buffer_count, topic_name, activity, "
            "alloc_method_name, type_name",
            lines[6]);
  // Cuts out the timestamp, the second field, which differs between runs: "1, 1000, 40, MALLOC"
  // becomes "1|40, MALLOC".
  auto fieldsAfterTime = [](const std::string &line) {
    size_t first = line.find(", ");
    size_t second = line.find(", ", first + 2);
    return line.substr(0, first) + "|" + line.substr(second + 2);
  };
  EXPECT_EQ("1|40, MALLOC, 0, 0, n/a, n/a, QEXOsapiHeap_allocateStructure, struct Block", fieldsAfterTime(lines[7]));
  EXPECT_EQ("2|40, MALLOC, 0, 0, ChocolateLotState, writing, QEXOsapiHeap_allocateStructure, struct Block",
            fieldsAfterTime(lines[8]));
  EXPECT_EQ("3|5, MALLOC, 0, 0, ChocolateLotState, matching, QEXOsapiHeap_allocateString, char",
            fieldsAfterTime(lines[9]));
  // The method column reads QEXOsapiHeap_allocateBuffer although the block came from the
  // NotAligned form.
  EXPECT_EQ("4|768, POOL, 48, 16, n/a, n/a, QEXOsapiHeap_allocateBuffer, unsigned char", fieldsAfterTime(lines[10]));
  // time() reads the coarse clock, which can trail the stamp's clock by a tick: read the same clock.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t now = ts.tv_sec;
  long stamp = std::stol(lines[8].substr(lines[8].find(", ") + 2));
  EXPECT_LE(stamp, now);
  // The lower bound is wide so that a slow run does not fail.
  EXPECT_GE(stamp, now - 600);

  QEXOsapiHeap_freeStructure(plainBlock);
  QEXOsapiHeap_freeStructure(t1);
  QEXOsapiHeap_freeString(t2);
  QEXOsapiHeap_freeBufferNotAligned(pool);

  log_.clear();
  EXPECT_EQ(0, QEXOsapiHeap_snapshot((dir_ + "/missing/dir/x.txt").c_str(), 1));
  EXPECT_TRUE(log_.contains("error opening snapshot file"));
  EXPECT_EQ(0, QEXOsapiHeap_snapshot(nullptr, 1));
}

TEST_F(HeapMonitorTest, BlockInfoChecksItsArguments) {
  uint64_t id = 0, size = 0;
  Block *b = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  // The block is alive and valid, but without monitoring there is no record to report.
  EXPECT_EQ(0, QEXOsapiHeap_blockInfoGet(b, &id, &size));
  EXPECT_TRUE(log_.contains("heap monitoring not enabled"));
  QEXOsapiHeap_freeStructure(b);

  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  // Memory that did not come from the heap: a header of no known kind.
  alignas(16) unsigned char fake[sizeof(QEXOsapiHeapBlockHeader) + 16] = {};
  log_.clear();
  // The address lies just behind a zeroed header inside the array, so the check for a block header
  // reads memory that the test owns.
  EXPECT_EQ(0, QEXOsapiHeap_blockInfoGet(fake + sizeof(QEXOsapiHeapBlockHeader), &id, &size));
  EXPECT_TRUE(log_.contains("invalid address"));
  log_.clear();
  EXPECT_EQ(0, QEXOsapiHeap_blockInfoGet(nullptr, &id, &size));
  EXPECT_TRUE(log_.contains("!precondition"));
  // Neither call returns anything to check; the test is that they come back when given null.
  QEXOsapiHeap_initializeContext(nullptr);
  QEXOsapiHeap_copyContext(nullptr, nullptr);
}

TEST_F(HeapMonitorTest, ThreadContextIsMadeOnceAndDeleted) {
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  QEXOsapiHeapContext *c = QEXOsapiHeap_getContext();
  ASSERT_NE(nullptr, c);
  c->topic_name = "T";
  EXPECT_EQ(c, QEXOsapiHeap_getContext());
  QEXOsapiHeap_deleteThreadContext();
  QEXOsapiHeapContext *fresh = QEXOsapiHeap_getContext();
  ASSERT_NE(nullptr, fresh);
  // The missing topic proves that the context is new. Its address is not compared, since the old
  // memory may have been reused.
  EXPECT_EQ(nullptr, fresh->topic_name);
  QEXOsapiHeap_disableMonitoring();
  EXPECT_EQ(nullptr, QEXOsapiHeap_getContext());
  // Enabled again, the thread starts without context.
  ASSERT_EQ(1, QEXOsapiHeap_enableMonitoring());
  Block *b = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&b, "struct Block"));
  // The thread has not asked for a context since monitoring was enabled again, so the block's
  // record carries no topic.
  EXPECT_EQ(nullptr, QEXOsapiHeap_getBlockHeader(b)->monitorRecord->topic);
  QEXOsapiHeap_freeStructure(b);
}

}  // namespace
