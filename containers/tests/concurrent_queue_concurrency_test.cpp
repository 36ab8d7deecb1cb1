#include "containers/concurrent_queue.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "containers/tests/log_capture.h"
#include "platform/shared_memory.h"
#include "testsupport/child_process.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::spawnChild;
using korvane::test::waitChild;

// A message names its writer and its number and carries bytes derived from both, so that the
// reader can tell a message that was torn, overwritten or delivered out of order.
struct MessageHead {
  int32_t writer;
  int32_t number;
  int32_t size;
};

int32_t sizeOf(int32_t writer, int32_t number, int32_t sizeMax) {
  return static_cast<int32_t>(sizeof(MessageHead)) + (writer * 31 + number * 17) % (sizeMax - 11);
}

void fill(char *to, int32_t writer, int32_t number, int32_t size) {
  MessageHead head{writer, number, size};
  std::memcpy(to, &head, sizeof head);
  for (int32_t i = sizeof head; i < size; ++i) {
    to[i] = static_cast<char>(writer * 13 + number * 7 + i);
  }
}

// Empty when the message is intact, else what is wrong with it.
std::string check(const char *from, int32_t size) {
  MessageHead head;
  if (size < static_cast<int32_t>(sizeof head)) {
    return "short message";
  }
  std::memcpy(&head, from, sizeof head);
  if (head.size != size) {
    return "size " + std::to_string(size) + " for a message of " + std::to_string(head.size);
  }
  for (int32_t i = sizeof head; i < size; ++i) {
    if (from[i] != static_cast<char>(head.writer * 13 + head.number * 7 + i)) {
      return "byte " + std::to_string(i) + " of message " + std::to_string(head.number) + " of writer " +
             std::to_string(head.writer);
    }
  }
  return "";
}

// Writes count messages, retrying while the queue is full. lock and unlock guard start write.
template <typename Lock, typename Unlock>
bool writeAll(REDAConcurrentQueue *q, int32_t writer, int32_t count, int32_t sizeMax, Lock lock, Unlock unlock) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int32_t n = 0; n < count; ++n) {
    int32_t size = sizeOf(writer, n, sizeMax);
    int32_t handle = -1;
    char *where = nullptr;
    for (;;) {
      lock();
      int ok = REDAConcurrentQueue_startWriteEA(q, &handle, &where, size, writer + 1000);
      unlock();
      if (ok) {
        break;
      }
      if (std::chrono::steady_clock::now() > giveUp) {
        return false;
      }
      std::this_thread::yield();
    }
    fill(where, writer, n, size);
    REDAConcurrentQueue_finishWriteEA(q, handle, size);
  }
  return true;
}

// Reads until every writer's count arrived. Keeps up to maxLoans messages on loan and gives them
// back in a random order, so that releases happen out of order. Returns the first fault found.
std::string readAll(REDAConcurrentQueue *q, int32_t writers, int32_t count, int maxLoans, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<int32_t> expected(static_cast<size_t>(writers), 0);
  std::vector<int32_t> loans;
  int64_t remaining = static_cast<int64_t>(writers) * count;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (remaining > 0 || !loans.empty()) {
    if (std::chrono::steady_clock::now() > giveUp) {
      return "timed out with " + std::to_string(remaining) + " messages missing";
    }
    int32_t handle = -1;
    char *from = nullptr;
    int32_t size = remaining > 0 && static_cast<int>(loans.size()) < maxLoans
                       ? REDAConcurrentQueue_startReadEA(q, &handle, &from, 1)
                       : 0;
    if (size > 0) {
      std::string fault = check(from, size);
      if (!fault.empty()) {
        return fault;
      }
      MessageHead head;
      std::memcpy(&head, from, sizeof head);
      if (head.writer < 0 || head.writer >= writers) {
        return "unknown writer " + std::to_string(head.writer);
      }
      if (head.number != expected[static_cast<size_t>(head.writer)]) {
        return "writer " + std::to_string(head.writer) + ": message " + std::to_string(head.number) +
               " where " + std::to_string(expected[static_cast<size_t>(head.writer)]) + " was due";
      }
      ++expected[static_cast<size_t>(head.writer)];
      --remaining;
      loans.push_back(handle);
    }
    if (!loans.empty() && (size <= 0 || static_cast<int>(loans.size()) >= maxLoans || random() % 3 == 0)) {
      size_t pick = static_cast<size_t>(random() % loans.size());
      REDAConcurrentQueue_finishReadEA(q, loans[pick]);
      loans.erase(loans.begin() + static_cast<std::ptrdiff_t>(pick));
    } else if (size <= 0) {
      std::this_thread::yield();
    }
  }
  REDAConcurrentQueueInfo info;
  REDAConcurrentQueue_getInfoEA(q, &info);
  if (info.bytesReserved != info.bytesReleased || info.readIndex != -1 || info.releaseIndex != -1) {
    return "queue not empty at the end";
  }
  return "";
}

TEST(ConcurrentQueueThreads, WritersAndOneReaderKeepEveryMessageWholeAndInOrder) {
  constexpr int32_t kWriters = 4;
  constexpr int32_t kCount = 3000;
  constexpr int32_t kSizeMax = 200;
  constexpr int32_t kSlots = 16;
  int32_t bytes = REDAConcurrentQueue_getSizeNeeded(kSizeMax, kSlots, 1500);
  std::unique_ptr<char[]> memory(new char[static_cast<size_t>(bytes)]);
  REDAConcurrentQueue reader;
  ASSERT_EQ(1, REDAConcurrentQueue_create(&reader, kSlots, kSizeMax, memory.get(), bytes));

  korvane::test::ContainersLogCapture log;
  std::mutex writersLock;
  std::vector<std::thread> threads;
  std::vector<int> done(kWriters, 0);
  for (int32_t w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      REDAConcurrentQueue q;  // each writer its own handle, as each process has
      if (REDAConcurrentQueue_attach(&q, memory.get(), bytes)) {
        done[static_cast<size_t>(w)] = writeAll(
            &q, w, kCount, kSizeMax, [&] { writersLock.lock(); }, [&] { writersLock.unlock(); });
      }
    });
  }
  std::string fault = readAll(&reader, kWriters, kCount, 5, korvane::test::seed());
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ("", fault);
  EXPECT_EQ(std::vector<int>(kWriters, 1), done);
  EXPECT_TRUE(log.all().empty()) << log.text();
}

// The processes meet in a real shared-memory segment; the writers serialise start write with the
// port's inter-process mutex.
int32_t keyOf(int n) {
  return static_cast<int32_t>(((static_cast<uint32_t>(getpid()) & 0x7FFFFu) << 12) | 0x800u | (n & 0x7FF));
}

constexpr int32_t kProcessCount = 1500;
constexpr int32_t kProcessSizeMax = 300;

// The parent's side: a segment of its own with a queue laid out in it, deleted at the end.
struct SegmentQueue {
  QEXOsapiSharedMemorySegment segment{};
  REDAConcurrentQueue q{};
  int32_t key;
  bool segmentMade = false;
  bool made = false;

  SegmentQueue(int32_t segmentKey, int32_t countMax, int32_t sizeMax, int32_t dataBytes) : key(segmentKey) {
    int32_t bytes = REDAConcurrentQueue_getSizeNeeded(sizeMax, countMax, dataBytes);
    int32_t status = 0;
    segmentMade = QEXOsapiSharedMemorySegment_createOrAttach(&segment, &status, key, static_cast<uint32_t>(bytes),
                                                              static_cast<uint64_t>(getpid())) == 1;
    made = segmentMade && REDAConcurrentQueue_create(&q, countMax, sizeMax, segment.address, bytes) == 1;
  }
  ~SegmentQueue() {
    if (segmentMade) {
      QEXOsapiSharedMemorySegment_delete(&segment);
    }
  }
  SegmentQueue(const SegmentQueue &) = delete;
  SegmentQueue &operator=(const SegmentQueue &) = delete;
  std::string keyText() const { return std::to_string(static_cast<uint32_t>(key)); }
};

// A child's side: the parent's segment of the key given as text, and the queue in it. attach gives
// 0, or the exit code that names the step that failed.
struct AttachedQueue {
  QEXOsapiSharedMemorySegment segment{};
  REDAConcurrentQueue q{};
  int32_t key = 0;

  int attach(const char *keyText) {
    key = static_cast<int32_t>(std::strtoul(keyText, nullptr, 0));
    int32_t status = 0;
    if (!QEXOsapiSharedMemorySegment_attach(&segment, &status, key)) {
      return 2;
    }
    if (!REDAConcurrentQueue_attach(&q, segment.address, static_cast<int32_t>(segment.header->size))) {
      return 4;
    }
    return 0;
  }
  void detach() {
    REDAConcurrentQueue_detach(&q);
    QEXOsapiSharedMemorySegment_detach(&segment);
  }
};

KORVANE_CHILD_MODE(queue_writer) {
  AttachedQueue shared;
  if (int failed = shared.attach(argv[0])) {
    return failed;
  }
  int32_t writer = std::atoi(argv[1]);
  int32_t status = 0;
  QEXOsapiSharedMemorySemMutex mutex;
  if (!QEXOsapiSharedMemorySemMutex_attach(&mutex, &status, shared.key, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    return 3;
  }
  bool ok = writeAll(
      &shared.q, writer, kProcessCount, kProcessSizeMax,
      [&] { QEXOsapiSharedMemorySemMutex_take(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX); },
      [&] { QEXOsapiSharedMemorySemMutex_give(&mutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX); });
  QEXOsapiSharedMemorySemMutex_detach(&mutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
  shared.detach();
  return ok ? 0 : 5;
}

TEST(ConcurrentQueueProcesses, WritersInSeveralProcessesAndOneReader) {
  constexpr int kWriters = 3;
  SegmentQueue shared(keyOf(1), 32, kProcessSizeMax, 4000);
  ASSERT_TRUE(shared.made);
  QEXOsapiSharedMemorySemMutex mutex;
  int32_t status = 0;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&mutex, &status, shared.key, QEX_OSAPI_SHARED_MEMORY_MUTEX));

  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    children.push_back(spawnChild("queue_writer", {shared.keyText(), std::to_string(w)}));
    ASSERT_GT(children.back(), 0);
  }
  std::string fault = readAll(&shared.q, kWriters, kProcessCount, 7, korvane::test::seed());
  for (pid_t child : children) {
    EXPECT_EQ(0, waitChild(child));
  }
  EXPECT_EQ("", fault);
  QEXOsapiSharedMemorySemMutex_delete(&mutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
}

// A process that damages the words it shares with the reader, after one sound message: a
// completed message that claims more bytes than any message may have, or a write index outside the
// message table.
KORVANE_CHILD_MODE(queue_damaging_writer) {
  AttachedQueue shared;
  if (int failed = shared.attach(argv[0])) {
    return failed;
  }
  const std::string damage = argv[1];
  REDAConcurrentQueue &q = shared.q;
  int32_t handle = -1;
  char *where = nullptr;
  if (!REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 6, 1)) {
    return 5;
  }
  std::memcpy(where, "before", 6);
  REDAConcurrentQueue_finishWriteEA(&q, handle, 6);
  if (damage == "size") {
    if (!REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 10, 1)) {
      return 5;
    }
    std::memset(where, 'x', 10);
    q._table[handle].size = q._desc._messageSizeMax + 1;
  } else {
    q._state->writeIndex = 1000;
  }
  shared.detach();
  return 0;
}

TEST(ConcurrentQueueProcesses, DamageDoneByAnotherProcessIsRejectedByTheReader) {
  struct Case {
    const char *damage;
    const char *firstRead;  // what the reader still gets before the damage
    bool reinitialized;     // the writers' own words were damaged too
  };
  const Case cases[] = {{"size", "before", false}, {"index", "", true}};
  int n = 3;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.damage);
    SegmentQueue shared(keyOf(n++), 8, 64, 512);
    ASSERT_TRUE(shared.made);
    REDAConcurrentQueue &q = shared.q;
    pid_t child = spawnChild("queue_damaging_writer", {shared.keyText(), c.damage});
    ASSERT_GT(child, 0);
    ASSERT_EQ(0, waitChild(child));

    korvane::test::ContainersLogCapture log;
    auto readOne = [&q]() {
      int32_t handle = -1;
      char *from = nullptr;
      int32_t size = REDAConcurrentQueue_startReadEA(&q, &handle, &from, 0);
      if (size <= 0) {
        return std::string();
      }
      std::string text(from, static_cast<size_t>(size));
      REDAConcurrentQueue_finishReadEA(&q, handle);
      return text;
    };
    EXPECT_EQ(c.firstRead, readOne());
    EXPECT_EQ("", readOne());
    EXPECT_TRUE(log.contains("Damaged queue state")) << log.text();
    EXPECT_EQ(c.reinitialized, log.contains("queue reinitialized")) << log.text();

    // Sound again from the next message on.
    int32_t handle = -1;
    char *where = nullptr;
    ASSERT_EQ(1, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 5, 0));
    std::memcpy(where, "after", 5);
    REDAConcurrentQueue_finishWriteEA(&q, handle, 5);
    EXPECT_EQ("after", readOne());
  }
}

// Maps the parent's segment of argv[0] and flips the queue header's slot count between the sound
// one and one far larger, until its parent is gone: a process that rewrites the header while
// others attach.
KORVANE_CHILD_MODE(queue_header_flipper) {
  QEXOsapiSharedMemorySegment segment{};
  int32_t status = 0;
  if (!QEXOsapiSharedMemorySegment_attach(&segment, &status, static_cast<int32_t>(std::strtoul(argv[0], nullptr, 0)))) {
    return 2;
  }
  auto *header = static_cast<REDAConcurrentQueueHeader *>(segment.address);
  std::atomic_ref<int32_t> count(header->messageCountMax);
  const int32_t sound = count.load();
  const pid_t parent = getppid();
  for (uint32_t i = 0;; ++i) {
    count.store(sound * 1000, std::memory_order_relaxed);
    count.store(sound, std::memory_order_relaxed);
    if (i % 4096 == 0 && getppid() != parent) {
      return 0;
    }
  }
}

// The header is read once: an attach that succeeds while another process rewrites the slot count
// holds the count it checked, never one read again after the check.
TEST(ConcurrentQueueProcesses, AHeaderRewrittenDuringAttachIsNeverUsedUnchecked) {
  SegmentQueue shared(keyOf(5), 8, 64, 512);
  ASSERT_TRUE(shared.made);
  auto *header = reinterpret_cast<REDAConcurrentQueueHeader *>(shared.q._sharedBase);
  std::atomic_ref<int32_t> count(header->messageCountMax);
  int32_t bytes = REDAConcurrentQueue_getSizeNeeded(64, 8, 512);
  pid_t child = spawnChild("queue_header_flipper", {shared.keyText()});
  ASSERT_GT(child, 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (count.load() == 8 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int attached = 0, refused = 0, unchecked = 0;
  {
    korvane::test::ContainersLogCapture log;  // the refusals are logged
    // At least 20000 attaches, and on until both outcomes were seen: on a loaded machine the
    // flipper can sit descheduled through a whole short run.
    until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 20000 || ((refused == 0 || attached == 0) && std::chrono::steady_clock::now() < until);
         ++i) {
      REDAConcurrentQueue q{};
      if (REDAConcurrentQueue_attach(&q, shared.q._sharedBase, bytes)) {
        ++attached;
        unchecked += q._desc._messageCountMax != 8 || q._data != shared.q._data;
      } else {
        ++refused;
      }
    }
  }
  korvane::test::killChild(child);
  count.store(8);
  EXPECT_GT(refused, 0) << "the rewritten count was never seen";
  EXPECT_GT(attached, 0);
  EXPECT_EQ(0, unchecked) << "of " << attached << " attaches";
}

// A writer that dies between start write and finish write leaves its slot being written, with
// its process id as owner: the messages behind it wait, and the stall check reports it.
KORVANE_CHILD_MODE(queue_dying_writer) {
  AttachedQueue shared;
  if (int failed = shared.attach(argv[0])) {
    return failed;
  }
  int32_t handle = -1;
  char *where = nullptr;
  if (!REDAConcurrentQueue_startWriteEA(&shared.q, &handle, &where, 40, static_cast<int32_t>(getpid()))) {
    return 5;
  }
  std::memset(where, 'x', 20);
  for (;;) {
    pause();  // killed here
  }
}

TEST(ConcurrentQueueProcesses, AWriterThatDiedIsSeenAsStalled) {
  SegmentQueue shared(keyOf(2), 8, 64, 512);
  ASSERT_TRUE(shared.made);
  REDAConcurrentQueue &q = shared.q;
  pid_t child = spawnChild("queue_dying_writer", {shared.keyText()});
  ASSERT_GT(child, 0);
  REDAConcurrentQueueInfo before;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(1, REDAConcurrentQueue_getInfoEA(&q, &before));
  } while (!before.readBeingWritten && std::chrono::steady_clock::now() < giveUp);
  korvane::test::killChild(child);

  // A later writer's message waits behind the dead one's slot.
  int32_t handle = -1;
  char *where = nullptr;
  ASSERT_EQ(1, REDAConcurrentQueue_startWriteEA(&q, &handle, &where, 5, 0));
  std::memcpy(where, "later", 5);
  REDAConcurrentQueue_finishWriteEA(&q, handle, 5);
  char *from = nullptr;
  EXPECT_EQ(0, REDAConcurrentQueue_startReadEA(&q, &handle, &from, 0));
  REDAConcurrentQueueInfo now;
  ASSERT_EQ(1, REDAConcurrentQueue_getInfoEA(&q, &now));
  EXPECT_TRUE(now.readBeingWritten);
  EXPECT_EQ(child, now.readOwner);
  EXPECT_EQ(40, now.readSize);
  EXPECT_EQ(1, REDAConcurrentQueue_isWriterStalled(&q, &before, &now));
}

}  // namespace
