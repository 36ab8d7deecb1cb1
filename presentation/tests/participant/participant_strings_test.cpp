/*
 * Tests the participant's table of shared, use-counted names, where adding a name yields a weak
 * reference to its record. Adding the same name again raises the count on that record, removing
 * lowers it, and the last removal deletes the record and leaves its references dead. The fixture
 * creates the table on top of the base fixture's database and reads counts and record totals
 * through the table's own functions and the worker's cursor. The tests cover that life cycle, the
 * length limits, hash collisions and the printers.
 */
#include "presentation/participant/participant_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "containers/cursor.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_table_fixture.h"

namespace korvane::test {
namespace {

class ParticipantStringsTest : public ParticipantTableTest {
 protected:
  void SetUp() override {
    ParticipantTableTest::SetUp();
    REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    ASSERT_EQ(1, PRESParticipantStringTable_create(&strings_, database_, tableEA_, recordEA_, &growth, 8, worker_));
  }
  // The string table lives in the base fixture's database, so it is destroyed before the base
  // class tears down.
  void TearDown() override {
    PRESParticipantStringTable_destroy(&strings_, database_, worker_);
    ParticipantTableTest::TearDown();
  }

  // Answers -99 for a dead reference, which keeps it apart from a live record whose count is 0.
  int32_t useCount(const REDAWeakReference &wr) {
    const char *name = PRESParticipantStringTable_get(&strings_, &wr, worker_);
    return name == nullptr ? -99 : stringUseCount(&strings_, name, worker_);
  }
  // Borrows the worker's own cursor for this table; finish has to follow start before the worker
  // uses the table again.
  int recordCount() {
    auto *cursor = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, strings_.cursorPerWorker->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(cursor, nullptr));
    int n = REDACursor_getTableRecordCount(cursor);
    REDACursor_finish(cursor);
    return n;
  }

  PRESParticipantStringTable strings_{};
};

TEST_F(ParticipantStringsTest, UseCountsAddTwiceRemoveTwiceThenTheReferenceIsDead) {
  REDAWeakReference first{}, second{};
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipantStringTable_add(&strings_, &failReason, &first, "Square", worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_EQ(1, PRESParticipantStringTable_add(&strings_, nullptr, &second, "Square", worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&first, &second));
  EXPECT_EQ(2, useCount(first));
  EXPECT_EQ(1, recordCount());

  REDAWeakReference looked{};
  // Lookup hands out the same reference without adding a use, so the count stays at 2.
  ASSERT_EQ(1, PRESParticipantStringTable_lookup(&strings_, &looked, "Square", worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&first, &looked));
  EXPECT_EQ(2, useCount(first));

  // Both removals go through the same reference: the first takes the count from 2 to 1 and the
  // name stays readable, the second deletes the record.
  ASSERT_EQ(1, PRESParticipantStringTable_remove(&strings_, &first, worker_));
  EXPECT_STREQ("Square", PRESParticipantStringTable_get(&strings_, &first, worker_));
  ASSERT_EQ(1, PRESParticipantStringTable_remove(&strings_, &first, worker_));
  EXPECT_EQ(0, recordCount());

  char buffer[256] = "untouched";
  struct Dead {
    const char *what;
    bool failed;
  };
  // The calls run while the array below is initialized, so the log must be empty before it. Each
  // of the four then leaves exactly one message.
  log().clear();
  Dead cases[] = {
      {"get", PRESParticipantStringTable_get(&strings_, &first, worker_) == nullptr},
      {"copy", PRESParticipantStringTable_copy(&strings_, buffer, 255, &first, worker_) == 0},
      {"remove", PRESParticipantStringTable_remove(&strings_, &first, worker_) == 0},
      {"change count", PRESParticipantStringTable_changeCount(&strings_, &first, 1, worker_) == 0},
  };
  for (const Dead &d : cases) EXPECT_TRUE(d.failed) << d.what;
  EXPECT_EQ(4, log().count("!goto WR string"));
  EXPECT_STREQ("untouched", buffer);
}

TEST_F(ParticipantStringsTest, NameLengthLimitIs255) {
  std::string longest(255, 'n');
  std::string tooLong(256, 'n');
  REDAWeakReference wr{};
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipantStringTable_add(&strings_, &failReason, &wr, longest.c_str(), worker_));
  // One byte more than the longest name, for the terminator; the 255 passed to copy counts
  // characters without it.
  char buffer[256];
  ASSERT_EQ(1, PRESParticipantStringTable_copy(&strings_, buffer, 255, &wr, worker_));
  EXPECT_EQ(longest, buffer);

  log().clear();
  REDAWeakReference other{};
  // One character over the limit is refused before anything is stored, so the record count stays
  // at 1.
  EXPECT_EQ(0, PRESParticipantStringTable_add(&strings_, &failReason, &other, tooLong.c_str(), worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log().contains("strlen(name) > (255)"));
  EXPECT_EQ(1, recordCount());
  EXPECT_EQ(1, PRESParticipantStringTable_remove(&strings_, &wr, worker_));
}

TEST_F(ParticipantStringsTest, CopyTooShortAndUnknownLookupFailSilently) {
  REDAWeakReference wr{};
  ASSERT_EQ(1, PRESParticipantStringTable_add(&strings_, nullptr, &wr, "abcdef", worker_));
  log().clear();
  char buffer[8] = "keep";
  // "abcdef" has 6 characters: a limit of 5 fails and leaves the buffer as it was, a limit of 6
  // copies the name and its terminator, 7 of the 8 bytes.
  EXPECT_EQ(0, PRESParticipantStringTable_copy(&strings_, buffer, 5, &wr, worker_));
  EXPECT_STREQ("keep", buffer);
  EXPECT_EQ(1, PRESParticipantStringTable_copy(&strings_, buffer, 6, &wr, worker_));
  EXPECT_STREQ("abcdef", buffer);
  REDAWeakReference none{};
  EXPECT_EQ(0, PRESParticipantStringTable_lookup(&strings_, &none, "abcdeg", worker_));
  EXPECT_EQ("", log().text());

  // Counting down to zero keeps the record; only remove deletes.
  ASSERT_EQ(1, PRESParticipantStringTable_changeCount(&strings_, &wr, -1, worker_));
  EXPECT_EQ(0, useCount(wr));
  EXPECT_EQ(1, recordCount());
  // Brings the count back to 1, so that the removal below gives back the last use and deletes the
  // record.
  ASSERT_EQ(1, PRESParticipantStringTable_changeCount(&strings_, &wr, 1, worker_));
  EXPECT_EQ(1, PRESParticipantStringTable_remove(&strings_, &wr, worker_));
  EXPECT_EQ(0, recordCount());
}

TEST_F(ParticipantStringsTest, NamesOfEqualLengthShareABucketAndStayApart) {
  // Names that differ only in the last character, a name that is the start of others, and the
  // empty name, which is a valid entry too.
  const char *names[] = {"abc", "abd", "xyz", "a", ""};
  REDAWeakReference wrs[5];
  for (int i = 0; i < 5; ++i) ASSERT_EQ(1, PRESParticipantStringTable_add(&strings_, nullptr, &wrs[i], names[i], worker_));
  // Equal hashes put both names in one bucket, so only the comparison of the full names can keep
  // their records apart.
  EXPECT_EQ(PRESParticipantStringKey_hash("abc", 8), PRESParticipantStringKey_hash("xyz", 8));
  EXPECT_EQ(5, recordCount());
  // Names are checked and removed one by one, so the later ones must still resolve after others
  // from their bucket are gone.
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(names[i], PRESParticipantStringTable_get(&strings_, &wrs[i], worker_));
    EXPECT_EQ(1, PRESParticipantStringTable_remove(&strings_, &wrs[i], worker_));
  }
}

TEST_F(ParticipantStringsTest, PrintersShowTheNameAndTheCountInHex) {
  log().clear();
  PRESParticipantStringKey key{};
  // Six bytes: the five letters and the terminator.
  std::memcpy(key.name, "Topic", 6);
  PRESParticipantStringKey_print(&key, nullptr, 0);
  PRESParticipantStringKey_print(nullptr, nullptr, 0);
  // 26 is 0x1A, printed with upper-case digits and prefix.
  PRESParticipantStringRW rw{26};
  PRESParticipantTable_printLeadingCount(&rw, nullptr, 0);
  EXPECT_TRUE(log().contains("Topic\n"));
  EXPECT_TRUE(log().contains("NULL\n"));
  EXPECT_TRUE(log().contains("0X1A\n"));
}

}  // namespace
}  // namespace korvane::test
