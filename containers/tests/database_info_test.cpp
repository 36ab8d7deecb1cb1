/*
 * Checks the snapshots of tables, areas and databases, and the interactive console, mostly through
 * the text they write to the log. The snapshot tests bring the database into a known state, take
 * an info object, compare its fields, print it and search the captured text. The console tests put
 * a filled pipe in place of standard input, so the console runs on the test's own thread and meets
 * the end of input instead of waiting. One case does this in a child process with a database of
 * its own. Clearing the log before a print or console run keeps earlier text out of the searches.
 */
#include "containers/database_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "containers/tests/database_fixture.h"
#include "testsupport/child_process.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

class DatabaseInfoTest : public DatabaseTest {};

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t countOf(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST_F(DatabaseInfoTest, TableSnapshotCountsRecordsRemovalsAndCursors) {
  TestTable *t = makeTable("snap", WITH_BOTH);
  for (uint32_t k = 1; k <= 4; ++k) {
    ASSERT_TRUE(insert(t, k));
  }
  REDAWorker *reader = newWorker("reader");
  REDACursor *pin = cursorOf(t, reader);
  // Started before the removal and finished only after the snapshot. The open cursor holds the
  // removed record back, so the cleanup succeeds and still leaves it pending.
  ASSERT_EQ(1, REDACursor_start(pin, nullptr));
  ASSERT_TRUE(remove(t, 1));
  ASSERT_EQ(1, cleanup());

  REDATableInfo *info = REDATableInfo_new(pin->_te_table);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(REDA_TABLE_INFO_STATE_ALIVE, info->state);
  // Four inserted less one removed; the removed one shows up in removedCount instead.
  EXPECT_EQ(3, info->recordCount);
  EXPECT_EQ(1, info->removedCount);
  // One cursor of worker_, used by insert and remove, and one of the reader.
  EXPECT_EQ(2, info->cursorCount);
  EXPECT_EQ(4, info->keySize);
  EXPECT_EQ(static_cast<int>(sizeof(TestReadOnlyArea)), info->readOnlySize);
  EXPECT_EQ(static_cast<int>(sizeof(TestReadWriteArea)), info->readWriteSize);
  // The key takes 4 bytes and the areas 8 and 32, so a record is 44 bytes plus its admin area.
  EXPECT_EQ(4 + info->readOnlySize + info->readWriteSize + static_cast<int>(sizeof(REDARecordAdminArea)),
            info->recordSize);
  EXPECT_GT(info->memory, info->recordSize * 4);
  EXPECT_STREQ("snap", info->name);
  log().clear();
  REDATableInfo_print(info, 2, 0);
  std::string text = log().text();
  REDATableInfo_delete(info);
  // Position 0 means the output begins with this line, indented by two blanks. The searches below
  // accept a match anywhere, also behind deeper indentation.
  EXPECT_EQ(0u, text.find("  TABLEINFO FOR TABLE 0x"));
  EXPECT_NE(std::string::npos, text.find("  state: alive\n"));
  EXPECT_NE(std::string::npos, text.find("    HASHEDSKIPLISTINFO FOR LIST"));
  EXPECT_LT(text.find("HASHEDSKIPLISTINFO"), text.find("there are 3 records in the table\n"));
  EXPECT_NE(std::string::npos, text.find("  there are 1 removed records pending deletion\n"));
  EXPECT_NE(std::string::npos, text.find("  there are 2 cursors bound to the table\n"));
  EXPECT_NE(std::string::npos, text.find("      key is 4 bytes per record\n"));
  EXPECT_EQ(2u, countOf(text, "EXCLUSIVEAREAINFO FOR EXCLUSIVEAREA"));
  EXPECT_NE(std::string::npos, text.find("WEAKREFERENCEMANAGERINFO FOR WEAKREFERENCEMANAGER"));
  EXPECT_NE(std::string::npos, text.find("  table epoch is "));
  REDACursor_finish(pin);

  // A removed table shows its state until it is freed.
  REDACursor *c = cursorOf(t);
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  ASSERT_EQ(1, REDACursor_removeTable(c, nullptr, nullptr));
  log().clear();
  // Printed before the cursor is finished, while the removed table can still be reached through
  // it.
  REDACursor_printTableStatus(c, 0, 4);
  EXPECT_NE(std::string::npos, log().text().find("  state: removed\n"));
  REDACursor_finish(c);
}

TEST_F(DatabaseInfoTest, AreaSnapshotShowsTheHolder) {
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, recordEA_));
  // The second entry by the same worker raises the depth to 2, but the worker still counts as
  // being in one area, as the printed lines show.
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, recordEA_));
  REDAExclusiveAreaInfo *held = REDAExclusiveAreaInfo_new(recordEA_);
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, recordEA_));
  ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, recordEA_));
  REDAExclusiveAreaInfo *free = REDAExclusiveAreaInfo_new(recordEA_);
  // Checked only after both leaves, so a failed snapshot cannot end the test with the area still
  // held.
  ASSERT_NE(nullptr, held);
  ASSERT_NE(nullptr, free);
  log().clear();
  REDAExclusiveAreaInfo_print(held, 0, 0);
  std::string text = log().text();
  EXPECT_NE(std::string::npos, text.find("  level is 40\n"));
  EXPECT_NE(std::string::npos, text.find("  WORKERINFO FOR WORKER 0x"));
  EXPECT_NE(std::string::npos, text.find("test worker\n"));
  EXPECT_NE(std::string::npos, text.find("    this worker has entered 1 exclusive areas\n"));
  EXPECT_NE(std::string::npos, text.find("  worker has entered this exclusive area 2 times\n"));
  log().clear();
  REDAExclusiveAreaInfo_print(free, 0, 0);
  EXPECT_NE(std::string::npos, log().text().find("  there are no workers in this exclusive area\n"));
  REDAExclusiveAreaInfo_delete(held);
  REDAExclusiveAreaInfo_delete(free);
}

TEST_F(DatabaseInfoTest, DatabaseSnapshotAndNullSnapshots) {
  makeTable("one", KEY_ONLY);
  REDADatabaseInfo *info = REDADatabaseInfo_new(database_);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(1, info->tableCount);
  EXPECT_EQ(7, info->maxSkiplistLevel);
  log().clear();
  REDADatabaseInfo_print(info, 0, 0);
  std::string text = log().text();
  REDADatabaseInfo_delete(info);
  EXPECT_EQ(0u, text.find("DATABASEINFO FOR DATABASE 0x"));
  EXPECT_NE(std::string::npos, text.find("  there are 1 tables in the database\n"));
  EXPECT_NE(std::string::npos, text.find("  maximum list level for all tables is 7\n"));
  EXPECT_NE(std::string::npos, text.find("  WORKERFACTORYINFO FOR WORKERFACTORY"));
  EXPECT_NE(std::string::npos, text.find("  TABLEINFO FOR TABLE 0x"));
  // The internal table of tables is printed as well, although tableCount above is 1 and covers
  // only the table made here.
  EXPECT_NE(std::string::npos, text.find("tableOfTables\n"));

  log().clear();
  // A null snapshot prints no heading and logs the condition that failed.
  REDATableInfo_print(nullptr, 0, 0);
  EXPECT_EQ(std::string::npos, log().text().find("TABLEINFO"));
  EXPECT_TRUE(log().contains("info==((void *)0)"));
  REDAWeakReferenceManagerInfo filled{};
  // A null destination gives 0 even though the manager is valid; one message covers both
  // arguments.
  EXPECT_EQ(0, REDAWeakReferenceManagerInfo_get(database_->weakReferenceManager, nullptr));
  EXPECT_TRUE(log().contains("weakReferenceManager==((void *)0) || info==((void *)0)"));
  ASSERT_EQ(1, REDAWeakReferenceManagerInfo_get(database_->weakReferenceManager, &filled));
  EXPECT_EQ(0x0FFFFFFF, filled.maxCount);
}

// The console reads the standard input; these tests feed it through a pipe.
class StdinFromPipe {
 public:
  // Writes the whole input before anyone reads it, so it must fit into the pipe's buffer or the
  // write would block. The longest input in these tests is 408 bytes.
  explicit StdinFromPipe(const std::string &input) {
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    EXPECT_EQ(static_cast<ssize_t>(input.size()), write(fds[1], input.data(), input.size()));
    // With the only write end closed, the reader gets an end of file after the last byte.
    close(fds[1]);
    std::fflush(stdin);
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    // An end-of-file mark left by an earlier input would stay on the stream and could end the next
    // console run at once.
    std::clearerr(stdin);
  }
  // Puts the original standard input back. Keep the object in a scope that ends after the console
  // call.
  ~StdinFromPipe() {
    dup2(saved_, 0);
    close(saved_);
    std::clearerr(stdin);
  }

 private:
  // Duplicate of the original descriptor 0, the only way back once the pipe has taken its place.
  int saved_ = -1;
};

TEST_F(DatabaseInfoTest, ConsoleCommands) {
  TestTable *t = makeTable("console table", WITH_BOTH);
  ASSERT_TRUE(insert(t, 2, nullptr, nullptr, 1));
  ASSERT_TRUE(insert(t, 9, nullptr, nullptr, 1));
  log().clear();
  {
    // The first l and s come before a table is selected, which gives the two "No current table"
    // messages. The first g names a missing table, the second a real one, so the next l and s have
    // something to print.
    StdinFromPipe in("\nl\ns\ng\nno such table\ng\nconsole table\nl\ns\nS\nL\nx\ne\nL\n");
    REDADatabase_interactive(database_, worker_);
  }
  std::string text = log().text();
  EXPECT_EQ(0u, text.find("Enter interactive\n\nNo current table\ncommand =? [h] REDADatabase_interactive\n"));
  EXPECT_EQ(2u, countOf(text, "No current table. Use \"g\" to select a table\n"));
  EXPECT_NE(std::string::npos, text.find("table name to goto = Failed to goto table no such table\n"));
  EXPECT_NE(std::string::npos, text.find("\nCurrent Table Name = console table\n"));
  EXPECT_NE(std::string::npos, text.find("List of Records in Table console table\n"));
  EXPECT_NE(std::string::npos, text.find("record 2:\n   key:\n"));
  // The value 1 dumped byte by byte on a little-endian machine, hence the leading 01.
  EXPECT_NE(std::string::npos, text.find("   readWriteArea:\n      0x01000000"));
  EXPECT_NE(std::string::npos, text.find("   adminArea:\n      tableEpoch = 0 modificationEpoch = "));
  EXPECT_NE(std::string::npos, text.find("TABLEINFO FOR TABLE 0x"));
  EXPECT_NE(std::string::npos, text.find("DATABASEINFO FOR DATABASE 0x"));
  EXPECT_EQ(1u, countOf(text, "List of Tables in Database\n"));  // the "L" after "e" is not read
}

TEST_F(DatabaseInfoTest, ConsoleNameKeepsEightyPrintableCharacters) {
  makeTable(std::string(80, 'x').c_str(), KEY_ONLY);
  log().clear();
  {
    // A tab is dropped; characters after the eightieth are read as the next commands ("e").
    StdinFromPipe in("g\n\t" + std::string(80, 'x') + "e\n");
    REDADatabase_interactive(database_, worker_);
  }
  std::string text = log().text();
  // Had the tab counted, only 79 x would remain; had the e been taken in, the name would have 81
  // characters. Either way the table would not be found.
  EXPECT_NE(std::string::npos, text.find("Current Table Name = " + std::string(80, 'x') + "\n"));
  EXPECT_EQ(std::string::npos, text.find("Failed to goto table"));
}

// Arbitrary bytes at the prompt: the console neither crashes nor reads past its buffers, and
// returns at the end of the input.
TEST_F(DatabaseInfoTest, ConsoleSurvivesArbitraryInput) {
  // The name is one of the common letters below, so random input can select the table too.
  makeTable("t", WITH_BOTH);
  std::mt19937_64 random(seed());
  for (int round = 0; round < 20; ++round) {
    std::string input;
    size_t length = random() % 400;
    for (size_t i = 0; i < length; ++i) {
      // Mostly command letters, line ends and "g" names, now and then any byte.
      static const char common[] = "hSsLlgte\n\r \n";
      // About one character in four is an arbitrary byte. The subtraction keeps the string's
      // terminating zero out of the common set.
      input += random() % 4 == 0 ? static_cast<char>(random() % 256) : common[random() % (sizeof common - 1)];
    }
    // Half of the rounds end with a valid selection and two commands. The leading line end closes
    // whatever unfinished line the random part left.
    if (random() % 2) {
      input += "\ng\nt\nl\ns\n";
    }
    log().clear();
    // Destroyed at the end of each round, so every round starts from the original standard input.
    StdinFromPipe in(input);
    REDADatabase_interactive(database_, worker_);
    EXPECT_NE(std::string::npos, log().text().find("Enter interactive\n"));
  }
}

// Runs in its own process, so descriptor 0 is replaced without being restored. Each failure has
// its own exit code, and an early return leaves the objects to the end of the process.
KORVANE_CHILD_MODE(consoleUntilEndOfInput) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(8);
  REDAWorker *worker = REDAWorkerFactory_createWorker(factory, "console");
  REDAExclusiveArea *admin = REDAWorkerFactory_createExclusiveArea(factory, 50);
  REDADatabase *database = REDADatabase_new(factory, admin, nullptr, worker);
  if (database == nullptr) {
    return 2;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    return 3;
  }
  // Ends inside the table name, with no line end after it. The write leaves out the terminating
  // zero, which would otherwise reach the console as input.
  const char input[] = "L\ng\nunterminated";
  if (write(fds[1], input, sizeof input - 1) != static_cast<ssize_t>(sizeof input - 1)) {
    return 4;
  }
  close(fds[1]);
  dup2(fds[0], 0);
  REDADatabase_interactive(database, worker);
  // The database goes first, since it uses the area, the worker and the factory. Its result
  // decides between exit codes 0 and 5.
  int ok = REDADatabase_delete(database, worker);
  REDAWorkerFactory_destroyExclusiveArea(factory, admin);
  REDAWorkerFactory_destroyWorker(factory, worker);
  REDAWorkerFactory_delete(factory);
  return ok ? 0 : 5;
}

// The end of the input ends the console, also in the middle of a name.
TEST(DatabaseConsoleTest, EndOfInputEndsTheConsole) {
  // Starts the mode above by its name. Exit code 0 requires both that the console returned and
  // that the database could be deleted afterwards.
  pid_t child = spawnChild("consoleUntilEndOfInput");
  ASSERT_GT(child, 0);
  EXPECT_EQ(0, waitChild(child, 30000));
}

}  // namespace
}  // namespace korvane::test
