/*
 * Exercises the queue from a single thread: layout of the shared header, argument checks,
 * ordering, fullness, wrap-around, loans, stall detection, roll-back and recovery from damage. A
 * writer step reserves a slot and bytes, the caller copies its text in, and a finish step makes
 * the message readable; a reader step lends it out, and its bytes become free again once it and
 * the older messages are finished. The small helpers below wrap those pairs, so a test drops to
 * the raw calls or to reserve and borrow where it needs to stop in the middle. Other processes are
 * imitated by writing the shared words directly through the handle's pointers.
 */
#include "containers/concurrent_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/tests/log_capture.h"

namespace {

using korvane::test::ContainersLogCapture;

// Queue memory of an exact size, so that AddressSanitizer sees any access past its end.
struct Memory {
  // The non-zero fill makes sure that a word the tests expect to be zero was written by create and
  // was not zero by chance. An array from new char[] is aligned for ordinary types, which create
  // needs because it refuses a misaligned address.
  explicit Memory(int32_t bytes) : size(bytes), data(new char[static_cast<size_t>(bytes)]) {
    std::memset(data.get(), 0xA5, static_cast<size_t>(bytes));
  }
  int32_t size;
  std::unique_ptr<char[]> data;
};

// The memory for a queue whose maxBytesForData is exactly dataBytes.
int32_t sizeFor(int32_t sizeMax, int32_t countMax, int32_t dataBytes) {
  // The last argument is a byte budget for message contents alone; the header, the slot table and
  // the spare room for wrapping are added on top, as in 432 + 1000 for ten slots of 100 bytes.
  return REDAConcurrentQueue_getSizeNeeded(sizeMax, countMax, dataBytes);
}

// A recognisable message: its bytes follow from a tag and their position.
std::string message(int tag, int32_t size) {
  std::string m(static_cast<size_t>(size), '\0');
  for (int32_t i = 0; i < size; ++i) {
    // Tag 0 starts at 'a' and tag 1 at 'h', so neighbouring messages differ from their first byte.
    // Tags 26 apart repeat the same letters, so a swap over such a distance would show only
    // through the sizes.
    m[static_cast<size_t>(i)] = static_cast<char>('a' + (tag * 7 + i) % 26);
  }
  return m;
}

// Writes a whole message; the slot, or -1 when the queue refused it.
int32_t write(REDAConcurrentQueue *q, const std::string &m, int32_t owner = 77) {
  int32_t handle = -1;
  char *where = nullptr;
  // A refusal returns before anything is copied, because where is still null then. Refusal is an
  // ordinary result here, so the tests use this helper to probe whether the queue is full.
  if (!REDAConcurrentQueue_startWriteEA(q, &handle, &where, static_cast<int32_t>(m.size()), owner)) {
    return -1;
  }
  std::memcpy(where, m.data(), m.size());
  // The size passed to finish is the one reserved, without a terminating zero: "before" counts as
  // 6 bytes in the byte counters that later tests compare.
  EXPECT_EQ(1, REDAConcurrentQueue_finishWriteEA(q, handle, static_cast<int32_t>(m.size())));
  return handle;
}

// Reserves room for a message of size bytes and leaves it being written.
struct Reservation {
  int32_t handle = -1;
  char *where = nullptr;
};
Reservation reserve(REDAConcurrentQueue *q, int32_t size, int32_t owner) {
  Reservation r;
  // A failed expectation does not end the test, so the caller gets back handle -1 and a null
  // pointer and has to check where before copying into it.
  EXPECT_EQ(1, REDAConcurrentQueue_startWriteEA(q, &r.handle, &r.where, size, owner));
  return r;
}

// A message the reader holds but has not given back. The pointer leads into the queue's own data
// area, so the bytes stay put only until the loan is finished; text() copies them and may be
// called only when size is positive.
struct Loan {
  int32_t handle = -1;
  int32_t size = 0;
  char *where = nullptr;
  std::string text() const { return std::string(where, static_cast<size_t>(size)); }
};

Loan borrow(REDAConcurrentQueue *q, int32_t owner = 5) {
  Loan l;
  // The owner value is stored with the loan and comes back as releaseOwner in a snapshot, which is
  // how the default of 5 is recognised in the out-of-order test. A size of 0 or less means nothing
  // was lent.
  l.size = REDAConcurrentQueue_startReadEA(q, &l.handle, &l.where, owner);
  return l;
}

// Reads and releases the next message; empty when there is none.
std::string take(REDAConcurrentQueue *q) {
  Loan l = borrow(q);
  if (l.size <= 0) {
    return std::string();
  }
  // The copy has to come before finishRead: once the loan ends, a writer may reuse those bytes.
  std::string text = l.text();
  REDAConcurrentQueue_finishReadEA(q, l.handle);
  return text;
}

// Takes a snapshot of the counters and of the slots next to be read and released. Comparing
// snapshots lets a test see progress without touching the shared words itself.
REDAConcurrentQueueInfo infoOf(REDAConcurrentQueue *q) {
  REDAConcurrentQueueInfo info;
  EXPECT_EQ(1, REDAConcurrentQueue_getInfoEA(q, &info));
  return info;
}

uint32_t word(const Memory &m, int offset) {
  uint32_t w;
  // Copying the four bytes avoids reading a char buffer through an integer pointer. The value
  // comes out in the machine's own byte order, the same order in which the queue stores it.
  std::memcpy(&w, m.data.get() + offset, 4);
  return w;
}

TEST(ConcurrentQueueLayout, CreateWritesTheSharedHeader) {
  // 10 slots of at most 100 bytes: overhead (150 + 100 + 182) rounded down to 8 = 432.
  EXPECT_EQ(432, REDAConcurrentQueue_getOverhead(100, 10));
  EXPECT_EQ(432 + 1000, REDAConcurrentQueue_getSizeNeeded(100, 10, 1000));
  struct Case {
    int32_t countArg;
    uint8_t version;
  };
  // The sign of the count selects the version in the header: 10 gives version 2 and -10 gives
  // version 1. Apart from that byte both must produce the same header, with the count stored as a
  // positive 10.
  for (Case c : {Case{10, 2}, Case{-10, 1}}) {
    Memory mem(1432);
    REDAConcurrentQueue q;
    ASSERT_EQ(1, REDAConcurrentQueue_create(&q, c.countArg, 100, mem.data.get(), mem.size));
    const unsigned char *b = reinterpret_cast<const unsigned char *>(mem.data.get());
    EXPECT_EQ('C', b[0]);
    EXPECT_EQ('Q', b[1]);
    EXPECT_EQ(c.version, b[2]);
    EXPECT_EQ(0, b[3]);
    EXPECT_EQ(0u, word(mem, 4));
    // The slot table starts at 160 and has one entry more than the message count, each of 8 bytes:
    // 160 + 11 * 8 = 248, where the data begins. That leaves 1432 - 248 = 1184 bytes, more than
    // the budget of 1000, because padding and the unused tail before a wrap need room that the
    // budget does not count.
    EXPECT_EQ(1432u - (168 + 80), word(mem, 8));  // data-area size
    EXPECT_EQ(48u, word(mem, 12));
    EXPECT_EQ(104u, word(mem, 16));
    EXPECT_EQ(160u, word(mem, 20));
    EXPECT_EQ(168u + 80, word(mem, 24));
    EXPECT_EQ(4u, word(mem, 28));
    EXPECT_EQ(1000u, word(mem, 32));
    EXPECT_EQ(100u, word(mem, 36));
    EXPECT_EQ(10u, word(mem, 40));
    EXPECT_EQ(0u, word(mem, 44));
    // The writer's and reader's words, their backup and the step flags lie between 48 and 160.
    // They must start at zero, or the first step would see a wrong index or a step that seems
    // unfinished.
    for (int off = 48; off < 160; off += 4) {
      EXPECT_EQ(0u, word(mem, off)) << off;
    }
    EXPECT_EQ(1000, q._desc._maxBytesForData);
    EXPECT_EQ(mem.data.get() + 248, q._data);
    EXPECT_EQ(1432 - 248, q._dataSize);
  }
}

TEST(ConcurrentQueueLayout, CreateRefusesBadArguments) {
  Memory mem(2000);
  REDAConcurrentQueue q;
  // One bad argument per row, together with the precondition text it must log, so that a refusal
  // for some other reason does not pass as the right one.
  struct Case {
    REDAConcurrentQueue *q;
    int32_t count;
    int32_t sizeMax;
    char *mem;
    int32_t bytes;
    const char *text;
  };
  char *base = mem.data.get();
  // Memory of exactly the overhead leaves no byte for messages and is refused; one byte more is
  // accepted, as the last expectation shows. The misaligned row passes 1900 bytes so that base + 2
  // stays within the 2000 allocated.
  int32_t exact = REDAConcurrentQueue_getOverhead(100, 10);
  const Case cases[] = {
      {nullptr, 10, 100, base, 2000, "q == ((void *)0)"},
      {&q, 10, 100, nullptr, 2000, "memAddress == ((void *)0)"},
      {&q, 10, 0, base, 2000, "messageSizeMax <= 0"},
      {&q, 0, 100, base, 2000, "messageCountMax <= 0"},
      {&q, 10, 100, base, exact, "memAddressNumBytes <= concurrentQueueOverhead"},
      {&q, 10, 100, base + 2, 1900,
       "!((((QEX_UINT32)(memAddress)) % (sizeof(struct REDAConcurrentQueueStructToDetermineAlignment))) == 0)"},
  };
  for (const Case &c : cases) {
    ContainersLogCapture log;
    EXPECT_EQ(0, REDAConcurrentQueue_create(c.q, c.count, c.sizeMax, c.mem, c.bytes)) << c.text;
    EXPECT_TRUE(log.contains(std::string("!precondition: ") + c.text + "\n")) << c.text << "\n" << log.text();
  }
  EXPECT_EQ(1, REDAConcurrentQueue_create(&q, 10, 100, base, exact + 1));
}

TEST(ConcurrentQueue, MessagesComeOutInOrderAndIntact) {
  Memory mem(sizeFor(64, 8, 400));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 8, 64, mem.data.get(), mem.size));
  EXPECT_EQ("", take(&q));  // empty
  // Enough rounds to wrap the slots and the data area several times.
  int next = 0;
  for (int round = 0; round < 20; ++round) {
    int first = next;
    while (next - first < 5) {
      // Sizes run through 1 to 64, the maximum: message 0 has 1 byte, message 1 has 14. Five
      // messages need at most 320 of the 400 bytes and 5 of the 8 slots, so no write may be
      // refused. The 100 messages go round the nine table entries eleven times.
      ASSERT_NE(-1, write(&q, message(next, 1 + (next * 13) % 64))) << next;
      ++next;
    }
    for (int i = first; i < next; ++i) {
      EXPECT_EQ(message(i, 1 + (i * 13) % 64), take(&q)) << i;
    }
    EXPECT_EQ("", take(&q));
  }
  REDAConcurrentQueueInfo info = infoOf(&q);
  // Both counters only grow, so an empty queue shows as equal totals rather than as zeros, and
  // both indexes read -1.
  EXPECT_EQ(info.bytesReserved, info.bytesReleased);
  EXPECT_EQ(-1, info.readIndex);
  EXPECT_EQ(-1, info.releaseIndex);
}

TEST(ConcurrentQueue, AMessageBeingWrittenStopsTheReader) {
  Memory mem(sizeFor(32, 4, 128));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 32, mem.data.get(), mem.size));
  Reservation first = reserve(&q, 10, 4242);
  ASSERT_NE(nullptr, first.where);
  ASSERT_NE(-1, write(&q, "second"));
  REDAConcurrentQueueInfo info = infoOf(&q);
  // The snapshot describes the oldest unread message, even though a younger one is complete. Its
  // size and owner are known from the moment of reservation, which lets a reader identify a writer
  // that holds everything up.
  EXPECT_TRUE(info.readBeingWritten);
  EXPECT_FALSE(info.readReady);
  EXPECT_EQ(10, info.readSize);
  EXPECT_EQ(4242, info.readOwner);
  EXPECT_EQ("", take(&q));  // the older message is not complete: nothing passes it
  std::memcpy(first.where, "first-msg!", 10);
  ASSERT_EQ(1, REDAConcurrentQueue_finishWriteEA(&q, first.handle, 10));
  EXPECT_EQ("first-msg!", take(&q));
  EXPECT_EQ("second", take(&q));
}

// A writer whose entry the reader skipped (as a stalled writer's) while the writer lived on must
// not complete the entry once another writer has reserved the same slot again.
TEST(ConcurrentQueue, AWriterWhoseEntryWasSkippedCannotCompleteItsSlotsNextEntry) {
  // A count of 1 gives two table entries. Going once through the other entry with "around"
  // therefore brings the next reservation back to the slot of the skipped writer, which the test
  // needs.
  Memory mem(sizeFor(32, 1, 128));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 1, 32, mem.data.get(), mem.size));
  Reservation held = reserve(&q, 10, 4242);
  ASSERT_NE(nullptr, held.where);
  // The reader skips it: completes it in the writer's place, reads and discards it.
  REDAConcurrentQueueInfo info = infoOf(&q);
  // Passing the owner from the snapshot ties the skip to that one writer: it takes effect only
  // while the slot still carries 4242.
  ASSERT_EQ(1, REDAConcurrentQueue_finishWriteOfOwnerEA(&q, info.readIndex, info.readSize, info.readOwner));
  // The skipped writer had copied nothing yet, so the contents mean nothing and only the length is
  // checked.
  EXPECT_EQ(10, static_cast<int32_t>(take(&q).size()));
  ASSERT_NE(-1, write(&q, "around"));
  EXPECT_EQ("around", take(&q));
  // The slot is another writer's now.
  Reservation next = reserve(&q, 7, 5151);
  ASSERT_EQ(held.handle, next.handle);
  std::memcpy(held.where, "held-late!", 10);
  // The slot number alone matches, but the slot now carries 5151, not 4242, so the call returns 0
  // and changes nothing. Without the owner check the reader would be handed the other writer's
  // half-written message as complete.
  EXPECT_EQ(0, REDAConcurrentQueue_finishWriteOfOwnerEA(&q, held.handle, 10, 4242)) << "the skipped writer learns it";
  EXPECT_EQ("", take(&q)) << "the other writer's entry is still being written";
  EXPECT_EQ(5151, infoOf(&q).readOwner);
  std::memcpy(next.where, "in-time", 7);
  ASSERT_EQ(1, REDAConcurrentQueue_finishWriteOfOwnerEA(&q, next.handle, 7, 5151));
  EXPECT_EQ("in-time", take(&q));
  // A skip that comes after the writer completed loses the owner word and leaves the entry alone.
  Reservation late = reserve(&q, 4, 6161);
  ASSERT_NE(nullptr, late.where);
  std::memcpy(late.where, "done", 4);
  ASSERT_EQ(1, REDAConcurrentQueue_finishWriteOfOwnerEA(&q, late.handle, 4, 6161));
  EXPECT_EQ(0, REDAConcurrentQueue_finishWriteOfOwnerEA(&q, late.handle, 4, 6161));
  EXPECT_EQ("done", take(&q));
}

TEST(ConcurrentQueue, FullBySlotsOrBytes) {
  {
    // One slot: one unreleased message at most, also while it is on loan.
    Memory mem(sizeFor(16, 1, 64));
    // The table has a second entry, but at most messageCountMax messages may be unreleased, so
    // that entry does not make room for another message.
    REDAConcurrentQueue q;
    ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 1, 16, mem.data.get(), mem.size));
    ContainersLogCapture log;
    ASSERT_NE(-1, write(&q, "one"));
    EXPECT_EQ(-1, write(&q, "two"));
    Loan l = borrow(&q);
    ASSERT_EQ(3, l.size);
    EXPECT_EQ(-1, write(&q, "two"));
    // Reading a message does not free its slot; only finishing the loan does. That is why "two" is
    // refused while "one" is lent and accepted right after this call.
    REDAConcurrentQueue_finishReadEA(&q, l.handle);
    EXPECT_NE(-1, write(&q, "two"));
    EXPECT_EQ("two", take(&q));
    EXPECT_TRUE(log.all().empty()) << log.text();  // a full queue is not an error
  }
  {
    // Sizes that add up to exactly maxBytesForData fit; one byte more does not.
    Memory mem(sizeFor(100, 20, 1000));
    REDAConcurrentQueue q;
    ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 20, 100, mem.data.get(), mem.size));
    ASSERT_EQ(1000, q._desc._maxBytesForData);
    for (int i = 0; i < 10; ++i) {
      // The budget counts message sizes without padding: ten messages of 100 reach exactly 1000,
      // although each takes 104 bytes of the data area once rounded up to a multiple of 8.
      ASSERT_NE(-1, write(&q, message(i, 100)));
    }
    EXPECT_EQ(-1, write(&q, "x"));
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(message(i, 100), take(&q)) << i;
    }
    EXPECT_NE(-1, write(&q, "x"));
  }
}

TEST(ConcurrentQueue, AMessageThatCrossesTheEndStartsAtZero) {
  // The two count signs wrap at different places: the positive one uses the data area to its real
  // end, the negative one goes by messageSizeMax + maxBytesForData.
  for (int32_t countArg : {6, -6}) {
    Memory mem(sizeFor(40, 6, 120));
    REDAConcurrentQueue q;
    ASSERT_EQ(1, REDAConcurrentQueue_create(&q, countArg, 40, mem.data.get(), mem.size));
    // Walk the write offset up to the last place where a 40-byte message no longer fits.
    std::vector<char *> places;
    int tag = 0;
    for (;;) {
      int32_t handle = -1;
      char *where = nullptr;
      ASSERT_EQ(1, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 40, 1));
      std::string m = message(tag++, 40);
      std::memcpy(where, m.data(), 40);
      REDAConcurrentQueue_finishWriteEA(&q, handle, 40);
      places.push_back(where);
      ASSERT_EQ(m, take(&q));
      // The first message also lies at offset 0, so the size condition keeps the loop from
      // stopping before the offset has moved. Each message is taken at once, so the queue is not
      // full when the next is written.
      if (places.size() > 1 && where == q._data) {
        break;
      }
      // A message has to lie in one piece, since readers and writers get a plain pointer to it.
      // The limit of 100 places below keeps a queue that does not wrap from looping without end.
      ASSERT_LE(where + 40, q._data + q._dataSize) << countArg;
      ASSERT_LT(places.size(), 100u);
    }
    // The wrapped message lies at offset 0 and the one before it ended near the end.
    char *beforeWrap = places[places.size() - 2];
    if (countArg < 0) {
      // beforeWrap + 40 is where the last message ended and + 80 is where the next would have
      // ended. The limit here is 40 + 120 = 160, so the last message must start at offset 80 or
      // later; an earlier start would mean that room was given up too soon.
      EXPECT_GE(beforeWrap + 80, q._data + q._desc._messageSizeMax + q._desc._maxBytesForData);
    } else {
      EXPECT_GT(beforeWrap + 80, q._data + q._dataSize);
    }
  }
}

TEST(ConcurrentQueue, MessagesFinishedOutOfOrderAreReleasedWithTheOlderOnes) {
  Memory mem(sizeFor(50, 4, 100));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 50, mem.data.get(), mem.size));
  // Two messages of 50 use up the budget of 100 while two slots are still free, so the refusals
  // below come from bytes and not from slots.
  ASSERT_NE(-1, write(&q, message(1, 50)));
  ASSERT_NE(-1, write(&q, message(2, 50)));
  Loan first = borrow(&q);
  Loan second = borrow(&q);
  ASSERT_EQ(message(1, 50), first.text());
  ASSERT_EQ(message(2, 50), second.text());
  EXPECT_EQ(-1, write(&q, "no room"));

  REDAConcurrentQueue_finishReadEA(&q, second.handle);
  REDAConcurrentQueueInfo info = infoOf(&q);
  // Release walks from the oldest loan and stops at the first one still held. The finished second
  // message is therefore only marked, and its 50 bytes stay in use.
  EXPECT_EQ(0u, info.bytesReleased);
  EXPECT_TRUE(info.releaseOnLoan);
  EXPECT_EQ(first.handle, info.releaseIndex);
  EXPECT_EQ(5, info.releaseOwner);  // the reader's owner value
  EXPECT_EQ(-1, write(&q, "no room"));

  REDAConcurrentQueue_finishReadEA(&q, first.handle);
  info = infoOf(&q);
  // Finishing the first loan lets the walk pass both messages, so the counter jumps from 0 to 100
  // in one step.
  EXPECT_EQ(100u, info.bytesReleased);
  EXPECT_FALSE(info.releaseOnLoan);
  EXPECT_NE(-1, write(&q, "room"));
  EXPECT_EQ("room", take(&q));
}

TEST(ConcurrentQueue, FinishReadRefusesASlotNotOnLoan) {
  Memory mem(sizeFor(16, 4, 64));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 16, mem.data.get(), mem.size));
  ASSERT_NE(-1, write(&q, "aaaa"));
  ASSERT_NE(-1, write(&q, "bbbb"));
  Loan l = borrow(&q);
  ContainersLogCapture log;
  // Valid slots for a count of 4 are 0 to 4, as the table has one entry more than the count. -1
  // and 5 are thus the nearest values outside, and they fail the precondition before any slot is
  // looked at.
  REDAConcurrentQueue_finishReadEA(&q, -1);
  REDAConcurrentQueue_finishReadEA(&q, 5);
  EXPECT_EQ(2, log.count("!precondition: q==((void *)0) || finishedHandle < 0 || "
                         "finishedHandle > q->_desc._messageCountMax"));
  REDAConcurrentQueue_finishReadEA(&q, 1);  // complete, but not lent yet
  REDAConcurrentQueue_finishReadEA(&q, 3);  // free
  EXPECT_EQ(2, log.count("finishRead. Slot")) << log.text();
  REDAConcurrentQueue_finishReadEA(&q, l.handle);
  // A second finish must not advance the release counter again, or the queue would believe it has
  // more free bytes than it has and let a writer overwrite unread data. "aaaa" is counted once,
  // giving 4, and "bbbb" later makes it 8.
  REDAConcurrentQueue_finishReadEA(&q, l.handle);  // twice: released once
  EXPECT_EQ(4u, infoOf(&q).bytesReleased);
  EXPECT_EQ("bbbb", take(&q));
  REDAConcurrentQueueInfo info = infoOf(&q);
  EXPECT_EQ(8u, info.bytesReleased);
}

TEST(ConcurrentQueue, WriterArgumentChecks) {
  Memory mem(sizeFor(16, 4, 64));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 16, mem.data.get(), mem.size));
  int32_t handle = -1;
  char *where = nullptr;
  ContainersLogCapture log;
  EXPECT_EQ(0, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 17, 0));
  EXPECT_TRUE(log.contains("!precondition: msgSize > q->_desc._messageSizeMax"));
  EXPECT_EQ(0, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 0, 0));
  EXPECT_EQ(0, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, -3, 0));
  EXPECT_EQ(2, log.count("!precondition: msgSize <= 0"));
  EXPECT_EQ(0, REDAConcurrentQueue_startWriteEA(&q, nullptr, &where, 4, 0));
  EXPECT_EQ(0, REDAConcurrentQueue_startReadEA(&q, &handle, nullptr, 0));
  // None of the refused calls may leave a reservation behind: a slot reserved without a known
  // handle could not be finished and would block the reader.
  EXPECT_EQ(infoOf(&q).bytesReserved, 0u);
}

TEST(ConcurrentQueue, FlushEndsLoansAndDropsCompleteMessages) {
  Memory mem(sizeFor(16, 8, 128));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 8, 16, mem.data.get(), mem.size));
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(-1, write(&q, message(i, 8)));
  }
  ASSERT_GT(borrow(&q).size, 0);
  ASSERT_GT(borrow(&q).size, 0);
  int32_t handle = -1;
  char *where = nullptr;
  ASSERT_EQ(1, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 8, 3));
  ASSERT_NE(-1, write(&q, "after"));
  // At this point two messages are lent, two wait, one is being written and "after" is complete
  // behind it. The flush ends the loans and drops the waiting ones, 4 * 8 = 32 bytes, but cannot
  // pass the unfinished one, so "after" survives as well.
  REDAConcurrentQueue_flushReadEA(&q, 9);
  REDAConcurrentQueueInfo info = infoOf(&q);
  EXPECT_FALSE(info.releaseOnLoan);
  EXPECT_EQ(32u, info.bytesReleased);  // the two lent and the two waiting
  EXPECT_TRUE(info.readBeingWritten);  // the flush stopped at the message being written
  std::memcpy(where, "in-place", 8);
  REDAConcurrentQueue_finishWriteEA(&q, handle, 8);
  EXPECT_EQ("in-place", take(&q));
  EXPECT_EQ("after", take(&q));
}

TEST(ConcurrentQueue, StallChecksCompareTwoSnapshots) {
  Memory mem(sizeFor(16, 8, 128));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 8, 16, mem.data.get(), mem.size));
  REDAConcurrentQueueInfo empty = infoOf(&q);
  EXPECT_EQ(0, REDAConcurrentQueue_isWriterStalled(&q, &empty, &empty));
  EXPECT_EQ(0, REDAConcurrentQueue_isReaderStalled(&q, &empty, &empty));

  int32_t handle = -1;
  char *where = nullptr;
  ASSERT_EQ(1, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 4, 31));
  REDAConcurrentQueueInfo before = infoOf(&q);
  REDAConcurrentQueueInfo now = infoOf(&q);
  // The check compares the two snapshots and takes no account of time: even two taken back to back
  // count as stalled if the same message is still being written. The caller has to choose a
  // sensible interval between them.
  EXPECT_EQ(1, REDAConcurrentQueue_isWriterStalled(&q, &before, &now));
  EXPECT_EQ(31, now.readOwner);
  std::memcpy(where, "done", 4);
  REDAConcurrentQueue_finishWriteEA(&q, handle, 4);
  Loan l = borrow(&q);
  now = infoOf(&q);
  EXPECT_EQ(0, REDAConcurrentQueue_isWriterStalled(&q, &before, &now));
  // The same snapshot given twice stands for a reader that made no progress while holding a loan.
  // Once the loan is finished the release position differs, and the check answers 0.
  EXPECT_EQ(1, REDAConcurrentQueue_isReaderStalled(&q, &now, &now));
  REDAConcurrentQueue_finishReadEA(&q, l.handle);
  REDAConcurrentQueueInfo after = infoOf(&q);
  EXPECT_EQ(0, REDAConcurrentQueue_isReaderStalled(&q, &now, &after));
}

TEST(ConcurrentQueue, AttachSharesTheQueueAndChecksItsHeader) {
  Memory mem(sizeFor(32, 4, 256));
  REDAConcurrentQueue writer;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&writer, 4, 32, mem.data.get(), mem.size));
  REDAConcurrentQueue reader;
  // A second handle on the same memory, as another process would have. It takes its sizes from the
  // header, so what one handle writes the other can read.
  ASSERT_EQ(1, REDAConcurrentQueue_attach(&reader, mem.data.get(), mem.size));
  EXPECT_EQ(writer._desc._maxBytesForData, reader._desc._maxBytesForData);
  ASSERT_NE(-1, write(&writer, "shared"));
  EXPECT_EQ("shared", take(&reader));

  // One change to a copy of a sound header, or none when width is 0; those rows give attach a
  // smaller memory size instead.
  struct Case {
    int offset;     // byte of the header to change
    int width;      // 1 or 4
    uint32_t value;
    int32_t bytes;  // memory size given to attach
    const char *text;
  };
  // In the row that sets the word at 4 to 1, the number 67108864 is 0x04000000, an integer size of
  // 4 with its bytes reversed. In the row for offset 24 the sound value is 160 + 5 * 8 = 200, so
  // 208 no longer follows the slot table. 0xFFFFFFFF is a count of -1.
  const Case cases[] = {
      {0, 1, 'X', mem.size, "!attach. Invalid signature detected.\n"},
      {2, 1, 3, mem.size, "!attach. Incompatible major version. Expected 2 or 1, found 3.\n"},
      {4, 4, 1, mem.size, "!attach. Incompatible integer representation. Queue uses 4 bytes attaching program uses "
                          "67108864 bytes\n"},
      {28, 4, 8, mem.size, "!attach. Incompatible integer representation. Queue uses 8 bytes"},
      {8, 4, 0x7FFFFFF0, mem.size, "!attach. Inconsistent queue header.\n"},
      {24, 4, 208, mem.size, "!attach. Inconsistent queue header.\n"},
      {40, 4, 400000, mem.size, "!attach. Inconsistent queue header.\n"},
      {40, 4, 0xFFFFFFFF, mem.size, "!attach. Inconsistent queue header.\n"},
      {36, 4, 0, mem.size, "!attach. Inconsistent queue header.\n"},
      {32, 4, 100000, mem.size, "!attach. Inconsistent queue header.\n"},
      {0, 0, 0, mem.size - 1, "!attach. Queue of"},
      {0, 0, 0, 20, "!attach. Queue of 20 bytes of memory has no room for its header.\n"},
  };
  for (const Case &c : cases) {
    // A fresh copy for each row keeps one change from hiding the next, and leaves the original
    // intact for the unlink part.
    Memory copy(mem.size);
    std::memcpy(copy.data.get(), mem.data.get(), static_cast<size_t>(mem.size));
    if (c.width == 1) {
      copy.data[c.offset] = static_cast<char>(c.value);
    } else if (c.width == 4) {
      std::memcpy(copy.data.get() + c.offset, &c.value, 4);
    }
    ContainersLogCapture log;
    REDAConcurrentQueue other;
    EXPECT_EQ(0, REDAConcurrentQueue_attach(&other, copy.data.get(), c.bytes)) << c.offset << " " << c.value;
    EXPECT_TRUE(log.contains(c.text)) << c.text << "\n" << log.text();
  }

  // Unlink poisons the queue for later attaches; detach clears only the handle.
  EXPECT_EQ(1, REDAConcurrentQueue_unlink(&writer));
  EXPECT_EQ('D', mem.data[0]);
  EXPECT_EQ('Q', mem.data[1]);
  {
    ContainersLogCapture log;
    REDAConcurrentQueue late;
    EXPECT_EQ(0, REDAConcurrentQueue_attach(&late, mem.data.get(), mem.size));
    EXPECT_TRUE(log.contains("REDAConcurrentQueue_attach:!attach. Queue has been unlinked.\n")) << log.text();
    // Detach checks the signature too and refuses an unlinked queue, leaving the handle as it was.
    // Putting the 'C' back below lets the same handle be detached normally.
    EXPECT_EQ(0, REDAConcurrentQueue_detach(&reader));
  }
  mem.data[0] = 'C';
  EXPECT_EQ(1, REDAConcurrentQueue_detach(&reader));
  EXPECT_EQ(nullptr, reader._sharedBase);
  EXPECT_EQ(nullptr, reader._state);
}

// Raises a side's step flag as a process that died inside that step leaves it, with the saved
// words in the backup block.
TEST(ConcurrentQueueRollBack, AWriterStepLeftUnfinishedIsUndone) {
  Memory mem(sizeFor(32, 4, 256));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 32, mem.data.get(), mem.size));
  ASSERT_NE(-1, write(&q, "before"));
  // The dying writer saved its words, raised the flag, reserved 20 bytes and moved the offset,
  // and died before it moved the write index and cleared the flag.
  q._backup->bytesReserved = q._state->bytesReserved;
  q._backup->writeOffset = q._state->writeOffset;
  q._backup->writeIndex = q._state->writeIndex;
  // The flag goes up after the words are saved. In the other order, a death in between would make
  // the roll-back restore words left from an earlier step.
  q._state->writerStep = 1;
  q._state->bytesReserved += 20;
  q._state->writeOffset += 24;
  // A negative size marks a slot that is reserved but not complete. The entry needs no undoing:
  // after the roll-back the write index still points at it, and the next write replaces it.
  q._table[q._state->writeIndex] = {-20, 999};

  // This start finds the raised flag and first restores the saved words, so the counter goes back
  // from 26 to 6. "after" then brings it to 11, the total checked at the end.
  ASSERT_NE(-1, write(&q, "after"));
  EXPECT_EQ(0u, q._state->writerStep);
  EXPECT_EQ("before", take(&q));
  EXPECT_EQ("after", take(&q));
  EXPECT_EQ("", take(&q));
  REDAConcurrentQueueInfo info = infoOf(&q);
  EXPECT_EQ(11u, info.bytesReserved);
  EXPECT_EQ(11u, info.bytesReleased);
}

TEST(ConcurrentQueueRollBack, AReaderStepLeftUnfinishedIsUndoneAlone) {
  Memory mem(sizeFor(32, 4, 256));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 32, mem.data.get(), mem.size));
  ASSERT_NE(-1, write(&q, "aaaaaaaa"));
  ASSERT_NE(-1, write(&q, "bbbbbbbbbbbb"));
  ASSERT_EQ("aaaaaaaa", take(&q));  // released: 8 bytes
  Loan b = borrow(&q);
  ASSERT_EQ(12, b.size);
  // The reader died inside that read start, just before it cleared its flag: the next reader
  // step undoes the start, and only the start (the release of the first message stays).
  q._state->readerStep = 1;
  REDAConcurrentQueueInfo info = infoOf(&q);
  // The backup still holds the words from just before the loan of b, so raising the flag is enough
  // to undo that loan. The snapshot already shows the restored state: 8 bytes released and b ready
  // to be read again.
  EXPECT_EQ(8u, info.bytesReleased);
  EXPECT_FALSE(info.releaseOnLoan);
  EXPECT_TRUE(info.readReady);
  EXPECT_EQ(b.handle, info.readIndex);
  Loan again = borrow(&q);
  EXPECT_EQ(b.handle, again.handle);
  EXPECT_EQ(b.where, again.where);
  EXPECT_EQ("bbbbbbbbbbbb", again.text());
  REDAConcurrentQueue_finishReadEA(&q, again.handle);
  EXPECT_EQ(0u, q._state->readerStep);
  EXPECT_EQ(20u, infoOf(&q).bytesReleased);

  // A release that died half-way: the entry was marked finished and the release counter moved,
  // the release index not. The roll-back restores the counter; the walk then releases it once.
  ASSERT_NE(-1, write(&q, "cccc"));
  Loan c = borrow(&q);
  uint32_t released = q._state->bytesReleased;
  // The words are saved anew because the backup still dates from before the loan of c. Without
  // this, the roll-back would undo that loan as well, and not just the release.
  q._backup->bytesReleased = released;
  q._backup->releaseOffset = q._state->releaseOffset;
  q._backup->readOffset = q._state->readOffset;
  q._backup->releaseIndex = q._state->releaseIndex;
  q._backup->readIndex = q._state->readIndex;
  q._state->readerStep = 1;
  // On the reader's side a negative size means finished but not yet released. The entry is not
  // part of the backup, so the mark outlives the roll-back, and the walk can still count its 4
  // bytes.
  q._table[c.handle].size = -4;
  q._state->bytesReleased = released + 4;
  info = infoOf(&q);
  EXPECT_EQ(released, info.bytesReleased);
  EXPECT_EQ(c.handle, info.releaseIndex);
  REDAConcurrentQueue_finishReadEA(&q, c.handle);  // finished already: only released
  EXPECT_EQ(released + 4, infoOf(&q).bytesReleased);
  ASSERT_NE(-1, write(&q, "dddd"));
  EXPECT_EQ("dddd", take(&q));
  EXPECT_EQ(released + 8, infoOf(&q).bytesReleased);
}

// Words that other processes write are checked before they are used: a damaged state never leads
// to an access outside the queue, it is logged, everything queued is dropped and the queue works
// again with the next message.
TEST(ConcurrentQueueDamage, TheReaderRejectsDamagedWords) {
  // writersReset is true where the damage hits a word the writers own. Then the reader's words
  // alone cannot be put right, and the whole queue is reinitialized.
  struct Case {
    const char *name;
    void (*damage)(REDAConcurrentQueue *q, const Loan &lent);
    bool writersReset;
  };
  // With four messages at most, the entries are 0 to 4, so read index 5 is the first one outside;
  // likewise size 33 is one above the maximum of 32. Adding 3 to the read offset keeps it within
  // the data area but off the multiple of 8 on which messages start.
  const Case cases[] = {
      {"size above the maximum", [](REDAConcurrentQueue *q, const Loan &) { q->_table[q->_state->readIndex].size = 33; },
       false},
      {"huge size", [](REDAConcurrentQueue *q, const Loan &) { q->_table[q->_state->readIndex].size = 0x7FFFFFFF; },
       false},
      {"zero size", [](REDAConcurrentQueue *q, const Loan &) { q->_table[q->_state->readIndex].size = 0; }, false},
      {"read index", [](REDAConcurrentQueue *q, const Loan &) { q->_state->readIndex = 5; }, false},
      {"read index far out", [](REDAConcurrentQueue *q, const Loan &) { q->_state->readIndex = 0xFFFFFFF0u; }, false},
      {"read offset outside", [](REDAConcurrentQueue *q, const Loan &) { q->_state->readOffset = 100000; }, false},
      {"read offset unaligned", [](REDAConcurrentQueue *q, const Loan &) { q->_state->readOffset += 3; }, false},
      {"release index", [](REDAConcurrentQueue *q, const Loan &) { q->_state->releaseIndex = 77; }, false},
      {"finished size", [](REDAConcurrentQueue *q, const Loan &l) { q->_table[l.handle].size = 4000; }, false},
      {"write index", [](REDAConcurrentQueue *q, const Loan &) { q->_state->writeIndex = 9; }, true},
      {"write offset", [](REDAConcurrentQueue *q, const Loan &) { q->_state->writeOffset = 0x80000000u; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Memory mem(sizeFor(32, 4, 200));
    REDAConcurrentQueue q;
    ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 32, mem.data.get(), mem.size));
    ASSERT_NE(-1, write(&q, message(1, 30)));
    ASSERT_EQ(message(1, 30), take(&q));  // the offsets are off 0
    ASSERT_NE(-1, write(&q, message(2, 20)));
    ASSERT_NE(-1, write(&q, message(3, 20)));
    Loan lent = borrow(&q);
    ASSERT_EQ(20, lent.size);
    c.damage(&q, lent);

    ContainersLogCapture log;
    Loan l = borrow(&q);
    // Some damage shows when a read starts, some only when a loan ends: the changed size of the
    // lent entry matters once that slot is released. Going through both steps covers every row,
    // and the last borrow must find nothing left.
    REDAConcurrentQueue_finishReadEA(&q, lent.handle);
    l = borrow(&q);
    EXPECT_EQ(0, l.size);
    EXPECT_TRUE(log.contains("Damaged queue state")) << log.text();
    EXPECT_EQ(c.writersReset, log.contains("queue reinitialized")) << log.text();
    log.clear();

    // Sound again: the next messages written are the next read, whole.
    for (int i = 10; i < 20; ++i) {
      // Ten messages go round the five table entries twice, so a slot left in a bad state by the
      // recovery would be met again.
      ASSERT_NE(-1, write(&q, message(i, 25))) << i;
      ASSERT_EQ(message(i, 25), take(&q)) << i;
    }
    EXPECT_TRUE(log.all().empty()) << log.text();
    REDAConcurrentQueueInfo info = infoOf(&q);
    EXPECT_EQ(info.bytesReserved, info.bytesReleased);
  }
}

TEST(ConcurrentQueueDamage, TheWriterRefusesDamagedWords) {
  struct Case {
    const char *name;
    void (*damage)(REDAConcurrentQueue *q);
  };
  // The writer also has to check words it does not own, such as the release index, and the saved
  // ones: in the last row the raised flag would otherwise copy 1000 into the write index. Offset
  // 12 lies inside the data area but is not a multiple of 8.
  const Case cases[] = {
      {"write index", [](REDAConcurrentQueue *q) { q->_state->writeIndex = 5; }},
      {"release index", [](REDAConcurrentQueue *q) { q->_state->releaseIndex = 0x10000; }},
      {"write offset outside", [](REDAConcurrentQueue *q) { q->_state->writeOffset = 4096; }},
      {"write offset unaligned", [](REDAConcurrentQueue *q) { q->_state->writeOffset = 12; }},
      {"saved write index", [](REDAConcurrentQueue *q) {
         q->_backup->writeIndex = 1000;
         q->_state->writerStep = 1;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Memory mem(sizeFor(32, 4, 200));
    REDAConcurrentQueue q;
    ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 4, 32, mem.data.get(), mem.size));
    c.damage(&q);
    ContainersLogCapture log;
    EXPECT_EQ(-1, write(&q, "x"));
    EXPECT_TRUE(log.contains("startWrite. Damaged queue state")) << log.text();
    // The writer only refuses and repairs nothing; the counter shows that no bytes were reserved
    // on the way. Repair is left to the reader's step that follows.
    EXPECT_EQ(0u, q._state->bytesReserved);
    // The reader's next step puts the queue back into service.
    EXPECT_EQ("", take(&q));
    EXPECT_TRUE(log.contains("startReadEA:!startRead. Damaged queue state")) << log.text();
    log.clear();
    ASSERT_NE(-1, write(&q, "sound"));
    EXPECT_EQ("sound", take(&q));
  }
}

TEST(ConcurrentQueue, PrintShowsTheRing) {
  Memory mem(sizeFor(16, 3, 64));
  REDAConcurrentQueue q;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&q, 3, 16, mem.data.get(), mem.size));
  ASSERT_NE(-1, write(&q, "lent-message"));
  ASSERT_NE(-1, write(&q, "wait"));
  Loan l = borrow(&q);
  char *text = nullptr;
  size_t size = 0;
  // The stream keeps its buffer and length in text and size, which are up to date only after a
  // flush or close. It is therefore closed before they are read, and the buffer has to be freed by
  // the caller.
  FILE *f = open_memstream(&text, &size);
  ASSERT_NE(nullptr, f);
  REDAConcurrentQueue_print(&q, f);
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  // Slot 0 is on loan and slot 1 waits, at offset 16 because 12 rounds up to a multiple of 8. The
  // 12 + 4 bytes count as written and leave 64 - 16 = 48, while the read total stays 0 until the
  // loan is finished. Four slots are listed for a count of 3.
  EXPECT_EQ(
      "REDAConcurrentQueue: messageCountMax=3, messageSizeMax=16, maxBytesForData=64 (48 avail) Total "
      "written/read=16/0\n"
      "R    0:       12 Bytes@        0= lent-m...\n"
      "W    1:        4 Bytes@       16= wait  ...\n"
      "E    2:\n"
      "E    3:\n",
      out);
  REDAConcurrentQueue_finishReadEA(&q, l.handle);
}

}  // namespace
