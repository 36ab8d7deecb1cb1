// The shared-memory transport between processes and between threads: receivers that appear late,
// die and come back; writers that die or stall inside an entry; full queues; many writers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/thread_switches.h"
#include "testsupport/child_process.h"
#include "transports/shmem_internal.h"
#include "transports/tests/shmem_fixture.h"
#include "transports/tests/transport_log_capture.h"

namespace {

using namespace korvane::test;
using namespace std::chrono_literals;

ZOVA_Transport_Shmem_Property childProperty(char **argv) {
  return shmemProperty(static_cast<int32_t>(std::strtol(argv[0], nullptr, 10)));
}
uint32_t argPort(const char *text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); }

// Receives on argv[1] and sends every message back to argv[2] until it receives "stop".
KORVANE_CHILD_MODE(shmemEcho) {
  ZOVA_Transport_Shmem_Property p = childProperty(argv);
  ShmemPlugin plugin(p);
  if (plugin.p == nullptr) return 2;
  ShmemReceiver rx(plugin.p, argPort(argv[1]));
  if (!rx.created) return 3;
  ShmemSender tx(plugin.p, argPort(argv[2]));
  for (;;) {
    std::string text = rx.receive();
    if (text == "stop") return 0;
    if (!text.empty()) tx.send(text);
  }
}

// Serves argv[1] (with the legacy segment version when argv[2] is "1") until it is killed.
KORVANE_CHILD_MODE(shmemHold) {
  ZOVA_Transport_Shmem_Property p = childProperty(argv);
  if (argc > 2 && std::strcmp(argv[2], "1") == 0) p.snifferPort |= ZOVA_TRANSPORT_SHMEM_LEGACY_VERSION_BIT;
  ShmemPlugin plugin(p);
  if (plugin.p == nullptr) return 2;
  ShmemReceiver rx(plugin.p, argPort(argv[1]));
  if (!rx.created) return 3;
  for (;;) pause();
}

// Reserves an entry of 100 bytes at argv[1] and dies before completing it.
KORVANE_CHILD_MODE(shmemStuckWriter) {
  ZOVA_Transport_Shmem_Property p = childProperty(argv);
  ShmemPlugin plugin(p);
  if (plugin.p == nullptr) return 2;
  ShmemSender tx(plugin.p, argPort(argv[1]));
  if (!reserveUnfinishedEntry(tx.resource(), 100, static_cast<int32_t>(getpid()))) return 3;
  raise(SIGKILL);
  return 4;
}

// Sends argv[2] messages "f<i>" to argv[1]; the exit status is the number the queue took.
KORVANE_CHILD_MODE(shmemFlood) {
  ZOVA_Transport_Shmem_Property p = childProperty(argv);
  ShmemPlugin plugin(p);
  if (plugin.p == nullptr) return 200;
  ShmemSender tx(plugin.p, argPort(argv[1]));
  int count = std::atoi(argv[2]), taken = 0;
  for (int i = 0; i < count; ++i) taken += tx.send("f" + std::to_string(i));
  return taken;
}

// Sends messages of argv[2] bytes to argv[1] without pause until it is killed: each copy into the
// queue takes long enough for the parent to stop the process inside it.
KORVANE_CHILD_MODE(shmemHeavyWriter) {
  ZOVA_Transport_Shmem_Property p = childProperty(argv);
  p.parent.message_size_max = std::atoi(argv[2]);
  p.receive_buffer_size = 3 * p.parent.message_size_max + 4096;
  ShmemPlugin plugin(p);
  if (plugin.p == nullptr) return 2;
  ShmemSender tx(plugin.p, argPort(argv[1]));
  const std::string big(static_cast<size_t>(p.parent.message_size_max), 'h');
  for (;;) tx.send(big);
}

// Maps the segment of argv[1] and flips its queue offset between the sound one and one that lies
// far beyond the mapping, until it is killed or its parent is gone: a process that rewrites the
// header while others attach.
KORVANE_CHILD_MODE(shmemShiftQueue) {
  ZOVA_Transport_Shmem_Property p = childProperty(argv);
  QEXOsapiSharedMemorySegment segment{};
  int32_t status = 0;
  if (!QEXOsapiSharedMemorySegment_attach(&segment, &status, ZOVA_Transport_Shmem_getSegmentKey(&p, argPort(argv[1])))) {
    return 2;
  }
  auto *header = static_cast<ZOVA_Transport_Shmem_SegmentHeader *>(segment.address);
  auto userSize = static_cast<uint32_t>(segment.mappedSize - sizeof(QEXOsapiSharedMemorySegmentHeader));
  // An offset whose distance from the end of the mapping, taken as a 32-bit size, looks positive.
  uint32_t far = (userSize + 0x80001000u + 7u) & ~7u;
  std::atomic_ref<uint32_t> offset(header->queueOffset);
  const pid_t parent = getppid();
  for (uint32_t i = 0;; ++i) {
    offset.store(far, std::memory_order_relaxed);
    offset.store(ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET, std::memory_order_relaxed);
    if (i % 4096 == 0 && getppid() != parent) return 0;
  }
}

std::string deltaArg() { return std::to_string(shmemKeyDelta()); }

// A receive that gives up after the time-out (the resource is unblocked for good then).
std::string receiveWithin(ShmemReceiver &rx, std::chrono::milliseconds timeout) {
  auto result = std::async(std::launch::async, [&] { return rx.receive(); });
  if (result.wait_for(timeout) != std::future_status::ready) {
    rx.p->unblock_receive_rrEA(rx.p, &rx.r, testWorker());
  }
  return result.get();
}

bool objectExists(const char *name) {
  struct stat st {};
  return stat((std::string("/dev/shm") + name).c_str(), &st) == 0;
}

// Waits until a receiver of the port is ready: its semaphore is made last.
bool waitForReceiver(const ZOVA_Transport_Shmem_Property &p, uint32_t port) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE,
                                    ZOVA_Transport_Shmem_getSemaphoreKey(&p, port));
  auto until = std::chrono::steady_clock::now() + 20s;
  while (!objectExists(name)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(20ms);  // the port mutex is given right after
  return true;
}

// Sends numbered messages until one is taken; returns its text, or "" at the deadline.
std::string sendUntilTaken(ShmemSender &tx, const std::string &prefix) {
  auto until = std::chrono::steady_clock::now() + 20s;
  for (int k = 0; std::chrono::steady_clock::now() < until; ++k) {
    std::string text = prefix + std::to_string(k);
    if (tx.send(text) == 1) return text;
    std::this_thread::sleep_for(10ms);
  }
  return "";
}

TEST(ShmemProcesses, SendsBeforeTheReceiverExistsAreDroppedAndLaterOnesDelivered) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {201, 202});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver replies(plugin.p, 202);
  ShmemSender tx(plugin.p, 201);
  ASSERT_TRUE(replies.created && tx.created);
  EXPECT_EQ(0, tx.send("before")) << "no receiver yet";
  pid_t child = spawnChild("shmemEcho", {deltaArg(), "201", "202"});
  ASSERT_GT(child, 0);
  std::string first = sendUntilTaken(tx, "hello-");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, receiveWithin(replies, 20s)) << "the first message the queue took is the first echoed";
  ASSERT_EQ(1, tx.send("second"));
  EXPECT_EQ("second", receiveWithin(replies, 20s));
  ASSERT_EQ(1, tx.send("stop"));
  EXPECT_EQ(0, waitChild(child));
}

TEST(ShmemProcesses, ASecondReceiverOnAPortThatALivingProcessServesIsRefused) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {211});
  pid_t child = spawnChild("shmemHold", {deltaArg(), "211"});
  ASSERT_GT(child, 0);
  ASSERT_TRUE(waitForReceiver(p, 211));
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  {
    TransportLogCapture log;
    ShmemReceiver second(plugin.p, 211);
    EXPECT_FALSE(second.created);
    EXPECT_TRUE(log.contains("0XD3 in use")) << log.text();
    EXPECT_EQ(1, ZOVA_Transport_Shmem_is_valid(plugin.p));
  }
  killChild(child);
  ShmemReceiver successor(plugin.p, 211);
  EXPECT_TRUE(successor.created) << "the port is free once its receiver is gone";
}

TEST(ShmemProcesses, AKilledReceiverIsTakenOverAndItsWritersKeepTheirAttachment) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {221, 222});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver replies(plugin.p, 222);
  ShmemSender tx(plugin.p, 221);
  pid_t first = spawnChild("shmemEcho", {deltaArg(), "221", "222"});
  ASSERT_GT(first, 0);
  std::string taken = sendUntilTaken(tx, "one-");
  ASSERT_FALSE(taken.empty());
  ASSERT_EQ(taken, receiveWithin(replies, 20s));
  ZOVA_Transport_Shmem_SegmentHeader *header = tx.resource()->_header;
  uint32_t epoch = tx.resource()->_epoch;

  killChild(first);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(1, tx.send("orphan-" + std::to_string(i))) << "the segment outlives its receiver";
  }
  pid_t second = spawnChild("shmemEcho", {deltaArg(), "221", "222"});
  ASSERT_GT(second, 0);
  // Messages flow again; none of those queued while nobody received comes back.
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (int k = 0; !stop.load(); ++k) {
      tx.send("after-" + std::to_string(k));
      std::this_thread::sleep_for(20ms);
    }
  });
  std::string echo = receiveWithin(replies, 20s);
  stop = true;
  sender.join();
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(0u, echo.rfind("after-", 0)) << echo;
  EXPECT_EQ(header, tx.resource()->_header) << "the writer did not attach again";
  EXPECT_EQ(epoch, tx.resource()->_epoch);
  EXPECT_EQ(1, tx.resource()->_attached);
  ASSERT_EQ(1, tx.send("stop"));
  EXPECT_EQ(0, waitChild(second));
}

// The messages behind the entry of a writer killed inside it arrive: while writers keep sending,
// and also when the one message behind it was posted once and nothing else comes.
TEST(ShmemProcesses, AnEntryOfAWriterKilledInsideItIsSkipped) {
  for (bool keepSending : {true, false}) {
    const char *name = keepSending ? "writers keep sending" : "one message behind it";
    ZOVA_Transport_Shmem_Property p = shmemProperty();
    ShmemPorts ports(p, {231});
    ManualClock clock;  // frozen: only the dead writer lets the entry be skipped
    ShmemPlugin plugin(p, &clock.clock);
    ASSERT_NE(nullptr, plugin.p);
    ShmemReceiver rx(plugin.p, 231);
    ASSERT_TRUE(rx.created);
    pid_t writer = spawnChild("shmemStuckWriter", {deltaArg(), "231"});
    ASSERT_GT(writer, 0);
    ASSERT_EQ(128 + SIGKILL, waitChild(writer));
    REDAConcurrentQueueInfo info;
    ASSERT_TRUE(REDAConcurrentQueue_getInfoEA(&rx.resource()->_queue, &info));
    ASSERT_TRUE(info.readBeingWritten) << "the dead writer's entry is the oldest";
    EXPECT_EQ(writer, info.readOwner);
    EXPECT_EQ(100, info.readSize);

    TransportLogCapture log;
    ShmemSender tx(plugin.p, 231);
    auto received = std::async(std::launch::async, [&] { return rx.receive(); });
    auto until = std::chrono::steady_clock::now() + 20s;
    if (!keepSending) {
      ASSERT_EQ(1, tx.send("behind-0"));
    }
    for (int k = 0; received.wait_for(10ms) != std::future_status::ready && std::chrono::steady_clock::now() < until;
         ++k) {
      if (keepSending) tx.send("behind-" + std::to_string(k));
    }
    if (received.wait_for(0s) != std::future_status::ready) plugin.p->unblock_receive_rrEA(plugin.p, &rx.r, testWorker());
    EXPECT_EQ("behind-0", received.get()) << name;
    EXPECT_TRUE(log.contains("skipped a message of 100 bytes left unfinished by writer process " +
                             std::to_string(writer)))
        << name << ": " << log.text();
  }
}

TEST(ShmemProcesses, AFullQueueDropsWhatItHasNoRoomFor) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  p.received_message_count_max = 4;
  p.parent.properties_bitmap = 0x3;  // the test reads without blocking
  ShmemPorts ports(p, {241});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 241);
  ASSERT_TRUE(rx.created);
  pid_t writer = spawnChild("shmemFlood", {deltaArg(), "241", "7"});
  ASSERT_GT(writer, 0);
  EXPECT_EQ(4, waitChild(writer));
  for (int i = 0; i < 4; ++i) EXPECT_EQ("f" + std::to_string(i), rx.receive()) << i;
  int rc = 0;
  EXPECT_EQ("", rx.receive(&rc));
  EXPECT_EQ(1, rc);
}

// The header's words are read once: a writer attaching while another process rewrites the queue
// offset either refuses the offset it checked or attaches at it, never at an offset it did not check.
TEST(ShmemProcesses, AQueueOffsetRewrittenDuringAttachIsNeverUsedUnchecked) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {431});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 431);
  ASSERT_TRUE(rx.created);
  std::atomic_ref<uint32_t> offset(rx.resource()->_header->queueOffset);
  TransportLogCapture log;
  pid_t child = spawnChild("shmemShiftQueue", {deltaArg(), "431"});
  ASSERT_GT(child, 0);
  auto until = std::chrono::steady_clock::now() + 20s;
  while (offset.load() == ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  int attached = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    ShmemSender tx(plugin.p, 431);
    ++(tx.resource()->_attached ? attached : refused);
  }
  killChild(child);
  offset.store(ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET);
  EXPECT_GT(refused, 0) << "the far offset was never seen";
  EXPECT_FALSE(log.contains("unable to attach")) << log.text().substr(0, 2000);
  ShmemSender tx(plugin.p, 431);
  EXPECT_EQ(1, tx.resource()->_attached);
  EXPECT_EQ(1, tx.send("after"));
  EXPECT_EQ("after", rx.receive());
}

TEST(ShmemProcesses, ASegmentOfAnotherVersionIsNotTakenOver) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {251});
  pid_t old = spawnChild("shmemHold", {deltaArg(), "251", "1"});
  ASSERT_GT(old, 0);
  ASSERT_TRUE(waitForReceiver(p, 251));
  killChild(old);
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  TransportLogCapture log;
  ShmemReceiver rx(plugin.p, 251);
  EXPECT_FALSE(rx.created);
  EXPECT_TRUE(log.contains("incompatible shared memory protocol detected.\n   Current version 2.0 not compatible with 1.0."))
      << log.text();
  EXPECT_EQ(1, ZOVA_Transport_Shmem_is_valid(plugin.p));
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, ZOVA_Transport_Shmem_getSegmentKey(&p, 251));
  EXPECT_TRUE(objectExists(name)) << "an unusable segment is left to its owner";
}

// --- Threads of one process ---

TEST(ShmemThreads, ALivingWriterStallingInsideAnEntryIsSkippedOnlyAfterTheAllowedTime) {
  struct Case {
    const char *name;
    bool clockWorks;
  } cases[] = {{"with a clock", true}, {"without a working clock", false}};
  for (const Case &c : cases) {
    ZOVA_Transport_Shmem_Property p = shmemProperty();
    p.maxAllowedWriterDurationMillisec = 200;
    ShmemPorts ports(p, {261});
    ManualClock clock;
    clock.failing = !c.clockWorks;
    ShmemPlugin plugin(p, &clock.clock);
    ASSERT_NE(nullptr, plugin.p);
    ShmemReceiver rx(plugin.p, 261);
    ShmemSender tx(plugin.p, 261);
    ASSERT_TRUE(reserveUnfinishedEntry(tx.resource(), 40, static_cast<int32_t>(getpid()))) << c.name;
    auto received = std::async(std::launch::async, [&] { return rx.receive(); });
    for (int k = 0; k < 30; ++k) {
      tx.send("behind-" + std::to_string(k));
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(std::future_status::ready, received.wait_for(0s)) << c.name << ": the writer still has time";
    clock.milliseconds += 201;
    auto until = std::chrono::steady_clock::now() + (c.clockWorks ? 20s : 500ms);
    for (int k = 30; received.wait_for(5ms) != std::future_status::ready && std::chrono::steady_clock::now() < until;
         ++k) {
      tx.send("behind-" + std::to_string(k));
    }
    if (c.clockWorks) {
      EXPECT_EQ(std::future_status::ready, received.wait_for(0s)) << c.name;
    } else {
      EXPECT_NE(std::future_status::ready, received.wait_for(0s)) << c.name << ": never skipped";
      plugin.p->unblock_receive_rrEA(plugin.p, &rx.r, testWorker());
    }
    EXPECT_EQ(c.clockWorks ? "behind-0" : "", received.get()) << c.name;
  }
}

// A receiver whose writers may take 200 ms on the test's clock, with one writer of this process,
// on a queue of two slots (one message at a time) unless asked for more, so that a skipped writer's
// slot comes round again at once.
ZOVA_Transport_Shmem_Property stallProperty(int32_t messageSizeMax, int32_t messageCountMax) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  if (messageSizeMax > 0) {
    p.parent.message_size_max = messageSizeMax;
    p.receive_buffer_size = 3 * messageSizeMax + 4096;
  }
  p.maxAllowedWriterDurationMillisec = 200;
  p.received_message_count_max = messageCountMax;
  return p;
}
struct StalledWriterPort {
  ZOVA_Transport_Shmem_Property p;
  ShmemPorts ports;
  ManualClock clock;
  ShmemPlugin plugin;
  ShmemReceiver rx;
  ShmemSender tx;
  StalledWriterPort(uint32_t port, int32_t messageSizeMax = 0, int32_t messageCountMax = 1)
      : p(stallProperty(messageSizeMax, messageCountMax)), ports(p, {port}), plugin(p, &clock.clock), rx(plugin.p, port),
        tx(plugin.p, port) {}
  // Wakes the receive in progress without messages, the time passing on the test's clock, until it
  // has skipped the entry of the writer.
  bool wakeUntilSkipped(TransportLogCapture &log, int32_t writer) {
    const std::string skipped = "left unfinished by writer process " + std::to_string(writer);
    auto until = std::chrono::steady_clock::now() + 20s;
    for (int k = 0; !log.contains(skipped) && std::chrono::steady_clock::now() < until; ++k) {
      if (k >= 5) clock.milliseconds += 201;  // past the allowed time from any snapshot on
      QEXOsapiSharedMemorySemMutex_give(&rx.resource()->_portSemaphore, nullptr,
                                        QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
      std::this_thread::sleep_for(5ms);
    }
    return log.contains(skipped);
  }
};

// A writer held inside its entry past the allowed time is skipped while it still lives; when it
// goes on, the slot may hold another writer's entry: its completion is refused and that entry stays
// the other writer's.
TEST(ShmemThreads, AWriterHeldPastTheAllowedTimeDropsItsMessageInsteadOfCompletingAnotherWritersEntry) {
  StalledWriterPort port(265);
  ASSERT_NE(nullptr, port.plugin.p);
  ASSERT_TRUE(port.rx.created);
  ShmemReceiver &rx = port.rx;
  ShmemSender &tx = port.tx;
  // The held writer: a living process other than this one (the parent of the test program).
  const auto heldWriter = static_cast<int32_t>(getppid());
  int32_t held = -1;
  char *heldWhere = nullptr;
  ASSERT_TRUE(reserveUnfinishedEntry(tx.resource(), 12, heldWriter, &held, &heldWhere));
  TransportLogCapture log;
  auto received = std::async(std::launch::async, [&] { return rx.receive(); });
  ASSERT_TRUE(port.wakeUntilSkipped(log, heldWriter)) << log.text();
  EXPECT_EQ(1, tx.send("behind"));
  EXPECT_EQ("behind", received.get());

  // The held slot is this process's writer's now.
  int32_t other = -1;
  char *otherWhere = nullptr;
  ASSERT_TRUE(reserveUnfinishedEntry(tx.resource(), 5, static_cast<int32_t>(getpid()), &other, &otherWhere));
  ASSERT_EQ(held, other);
  std::memcpy(heldWhere, "held-message", 12);
  EXPECT_EQ(0, REDAConcurrentQueue_finishWriteOfOwnerEA(&tx.resource()->_queue, held, 12, heldWriter));
  std::memcpy(otherWhere, "other", 5);
  ASSERT_EQ(1, REDAConcurrentQueue_finishWriteOfOwnerEA(&tx.resource()->_queue, other, 5, static_cast<int32_t>(getpid())));
  EXPECT_EQ("other", rx.receive());
}

// Wakes the receive in progress without messages for some real time, the time passing on the
// test's clock far beyond what a writer is allowed: a receive that would skip the entry at its
// head has every chance to.
void wakePastTheAllowedTime(StalledWriterPort &port) {
  for (int k = 0; k < 60; ++k) {
    port.clock.milliseconds += 201;
    QEXOsapiSharedMemorySemMutex_give(&port.rx.resource()->_portSemaphore, nullptr,
                                      QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
    std::this_thread::sleep_for(10ms);
  }
}

// A writer process stopped inside its copy, far past the allowed time, is waited for: its entry is
// not skipped, since the rest of its copy would land in the room of the messages after it; when it
// goes on, its message arrives whole.
TEST(ShmemProcesses, AWriterProcessStoppedInsideItsCopyIsWaitedForAndItsMessageArrivesWhole) {
  constexpr int32_t kBig = 4 << 20;  // a copy of some milliseconds
  StalledWriterPort port(267, kBig);
  ASSERT_NE(nullptr, port.plugin.p);
  ASSERT_TRUE(port.rx.created);
  ShmemReceiver &rx = port.rx;
  ASSERT_EQ(1, port.tx.resource()->_attached);
  REDAConcurrentQueue *readerQueue = &rx.resource()->_queue;
  pid_t child = spawnChild("shmemHeavyWriter", {deltaArg(), "267", std::to_string(kBig)});
  ASSERT_GT(child, 0);

  // Stops the writer once it is inside the copy of an entry; drains what it completed.
  auto copying = [&] {
    REDAConcurrentQueueInfo now{};
    return REDAConcurrentQueue_getInfoEA(readerQueue, &now) == 1 && now.readBeingWritten &&
           ZOVA_Transport_Shmem_ownerProcessId(now.readOwner) == static_cast<uint32_t>(child) &&
           ZOVA_Transport_Shmem_ownerIsCopying(now.readOwner);
  };
  bool caught = false;
  auto until = std::chrono::steady_clock::now() + 30s;
  while (!caught && std::chrono::steady_clock::now() < until) {
    REDAConcurrentQueueInfo info{};
    ASSERT_EQ(1, REDAConcurrentQueue_getInfoEA(readerQueue, &info));
    if (info.readReady) {
      int32_t handle = -1;
      char *data = nullptr;
      if (REDAConcurrentQueue_startReadEA(readerQueue, &handle, &data, 0) > 0) {
        REDAConcurrentQueue_finishReadEA(readerQueue, handle);
      }
      continue;
    }
    if (!copying()) continue;
    ASSERT_EQ(0, kill(child, SIGSTOP));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, WUNTRACED));
    caught = copying();
    if (!caught) kill(child, SIGCONT);
  }
  ASSERT_TRUE(caught) << "the writer was never stopped inside a copy";

  TransportLogCapture log;
  auto received = std::async(std::launch::async, [&] { return rx.receive(); });
  wakePastTheAllowedTime(port);
  EXPECT_NE(std::future_status::ready, received.wait_for(0s)) << "the stopped writer's entry was skipped";
  EXPECT_FALSE(log.contains("left unfinished by writer process")) << log.text().substr(0, 2000);

  ASSERT_EQ(0, kill(child, SIGCONT));
  ASSERT_EQ(std::future_status::ready, received.wait_for(20s));
  const std::string message = received.get();
  killChild(child);
  EXPECT_EQ(static_cast<size_t>(kBig), message.size());
  EXPECT_EQ(std::string::npos, message.find_first_not_of('h')) << "the message arrives whole";
}

// Writer threads of this process held at one step of their send, each by its own gate, until the
// test opens it.
struct SendGate {
  ZOVA_Transport_Shmem_SendStep step;
  std::atomic<bool> reached{false};
  std::atomic<bool> opened{false};
  explicit SendGate(ZOVA_Transport_Shmem_SendStep at) : step(at) {}
  bool waitReached() {
    auto until = std::chrono::steady_clock::now() + 20s;
    while (!reached.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return reached.load();
  }
};
thread_local SendGate *t_sendGate = nullptr;
void holdAtSendGate(ZOVA_Transport_Shmem_SendStep step) {
  SendGate *gate = t_sendGate;
  if (gate == nullptr || step != gate->step) return;
  t_sendGate = nullptr;  // once per gate
  gate->reached = true;
  while (!gate->opened.load()) std::this_thread::sleep_for(1ms);
}
struct SendGateHook {
  SendGateHook() { ZOVA_Transport_Shmem_g_sendStepHook.store(&holdAtSendGate); }
  ~SendGateHook() { ZOVA_Transport_Shmem_g_sendStepHook.store(nullptr); }
};
// A send of the text on another thread, held at its gate.
std::future<int> sendThroughGate(ShmemSender &tx, SendGate &gate, std::string text) {
  return std::async(std::launch::async, [&tx, &gate, text] {
    t_sendGate = &gate;
    return tx.send(text);
  });
}

// Two threads of this process: the first is held after its reservation past the allowed time and
// skipped; the second reserves the slot that came free and is held there too. The first, going on,
// finds its entry skipped and drops its message without touching the second's entry, which arrives
// as its own writer completes it.
TEST(ShmemThreads, AWriterThreadSkippedBeforeItsCopyLeavesTheEntryOfAnotherThreadOfItsProcessAlone) {
  SendGateHook hook;
  StalledWriterPort port(268);
  ASSERT_NE(nullptr, port.plugin.p);
  ASSERT_TRUE(port.rx.created);
  ShmemReceiver &rx = port.rx;
  ShmemSender &tx = port.tx;
  TransportLogCapture log;
  SendGate first(ZOVA_TRANSPORT_SHMEM_SEND_STEP_RESERVED);
  auto firstSent = sendThroughGate(tx, first, "first-writer");
  ASSERT_TRUE(first.waitReached());
  auto received = std::async(std::launch::async, [&] { return rx.receive(); });
  ASSERT_TRUE(port.wakeUntilSkipped(log, static_cast<int32_t>(getpid()))) << log.text();
  ASSERT_EQ(1, tx.send("behind"));
  EXPECT_EQ("behind", received.get());

  SendGate second(ZOVA_TRANSPORT_SHMEM_SEND_STEP_RESERVED);
  auto secondSent = sendThroughGate(tx, second, "second");
  ASSERT_TRUE(second.waitReached());
  first.opened = true;
  EXPECT_EQ(0, firstSent.get()) << "the skipped writer drops its message";
  EXPECT_TRUE(log.contains("message dropped: the receiver skipped its queue entry")) << log.text();
  REDAConcurrentQueueInfo info{};
  ASSERT_EQ(1, REDAConcurrentQueue_getInfoEA(&rx.resource()->_queue, &info));
  EXPECT_TRUE(info.readBeingWritten) << "the second writer's entry is still its own";
  EXPECT_EQ(6, info.readSize);
  second.opened = true;
  EXPECT_EQ(1, secondSent.get());
  EXPECT_EQ("second", receiveWithin(rx, 20s));
}

// A writer thread held inside its copy, far past the allowed time, is waited for: the messages
// behind it wait too, and its own arrives whole, then theirs.
TEST(ShmemThreads, AWriterThreadHeldInsideItsCopyIsWaitedForAndItsMessageArrivesWhole) {
  SendGateHook hook;
  StalledWriterPort port(269, 0, 4);
  ASSERT_NE(nullptr, port.plugin.p);
  ASSERT_TRUE(port.rx.created);
  ShmemReceiver &rx = port.rx;
  ShmemSender &tx = port.tx;
  TransportLogCapture log;
  SendGate held(ZOVA_TRANSPORT_SHMEM_SEND_STEP_COPYING);
  const std::string heldText(200, 'c');
  auto heldSent = sendThroughGate(tx, held, heldText);
  ASSERT_TRUE(held.waitReached());
  auto received = std::async(std::launch::async, [&] { return rx.receive(); });
  ASSERT_EQ(1, tx.send("behind"));
  wakePastTheAllowedTime(port);
  EXPECT_NE(std::future_status::ready, received.wait_for(0s)) << "the held writer's entry was skipped";
  EXPECT_FALSE(log.contains("left unfinished by writer process")) << log.text();

  held.opened = true;
  EXPECT_EQ(1, heldSent.get());
  ASSERT_EQ(std::future_status::ready, received.wait_for(20s));
  EXPECT_EQ(heldText, received.get());
  EXPECT_EQ("behind", receiveWithin(rx, 20s));
}

TEST(ShmemThreads, UnblockReturnsABlockedReceiveWithAnEmptyMessage) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {271});
  ShmemPlugin plugin(p);
  ShmemReceiver rx(plugin.p, 271);
  ASSERT_TRUE(rx.created);
  int rc = 0;
  auto received = std::async(std::launch::async, [&] { return rx.receive(&rc); });
  EXPECT_NE(std::future_status::ready, received.wait_for(50ms)) << "the receive blocks";
  ASSERT_EQ(1, plugin.p->unblock_receive_rrEA(plugin.p, &rx.r, testWorker()));
  EXPECT_EQ("", received.get());
  EXPECT_EQ(1, rc);
}

// A receive on an empty queue sleeps until a post: nothing else wakes it while nothing comes.
TEST(ShmemThreads, AReceiveOnAnEmptyQueueSleepsUntilAPost) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {272});
  ShmemPlugin plugin(p);
  ShmemReceiver rx(plugin.p, 272);
  ShmemSender tx(plugin.p, 272);
  ASSERT_TRUE(rx.created);
  std::atomic<pid_t> tid{0};
  auto received = std::async(std::launch::async, [&] {
    tid = currentThreadId();
    return rx.receive();
  });
  ASSERT_NE(std::future_status::ready, received.wait_for(50ms)) << "the receive blocks";
  const long long before = threadSwitches(tid.load());
  std::this_thread::sleep_for(450ms);
  EXPECT_LE(threadSwitches(tid.load()) - before, 1) << "the receive woke with nothing sent";
  ASSERT_EQ(1, tx.send("after the wait"));
  EXPECT_EQ("after the wait", received.get());
}

TEST(ShmemThreads, ManyWritersReachOneReceiverInTheirOwnOrder) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  p.received_message_count_max = 16;
  ShmemPorts ports(p, {281});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  ShmemReceiver rx(plugin.p, 281);
  ASSERT_TRUE(rx.created);
  constexpr int writers = 4, each = 300;
  // Two writers share one send resource, the others have their own.
  ShmemSender shared(plugin.p, 281), own2(plugin.p, 281), own3(plugin.p, 281);
  ShmemSender *senders[writers] = {&shared, &shared, &own2, &own3};
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < each; ++i) {
        std::string text = std::to_string(w) + ":" + std::to_string(i) + std::string(static_cast<size_t>(i % 97), '.');
        while (senders[w]->send(text) != 1) std::this_thread::yield();  // full: try again
      }
    });
  }
  std::map<int, int> next;
  int received = 0;
  bool ordered = true;
  while (received < writers * each) {
    std::string text = receiveWithin(rx, 20s);
    if (text.empty()) break;
    int w = std::stoi(text.substr(0, text.find(':')));
    int i = std::stoi(text.substr(text.find(':') + 1));
    ordered = ordered && i == next[w] &&
              text == std::to_string(w) + ":" + std::to_string(i) + std::string(static_cast<size_t>(i % 97), '.');
    next[w] = i + 1;
    ++received;
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(writers * each, received);
  EXPECT_TRUE(ordered);
  for (int w = 0; w < writers; ++w) EXPECT_EQ(each, next[w]) << w;
}

TEST(ShmemThreads, WritersFollowTheReceiverFromSegmentToSegment) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {291});
  ShmemPlugin receiving(p);
  ShmemPlugin sending(p);
  ASSERT_NE(nullptr, receiving.p);
  ASSERT_NE(nullptr, sending.p);
  ShmemSender tx(sending.p, 291);
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        delivered += tx.send("tick");
        std::this_thread::yield();
      }
    });
  }
  for (int round = 0; round < 5; ++round) {
    ShmemReceiver rx(receiving.p, 291);
    ASSERT_TRUE(rx.created) << round;
    EXPECT_EQ("tick", receiveWithin(rx, 20s)) << round;
    EXPECT_EQ("tick", receiveWithin(rx, 20s)) << round;
  }  // each receiver destroyed while the writers send
  stop = true;
  for (auto &t : threads) t.join();
  EXPECT_GE(delivered.load(), 10);
}

}  // namespace
