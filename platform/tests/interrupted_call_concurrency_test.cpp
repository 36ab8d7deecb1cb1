// Blocking calls of the OS layer interrupted by a signal whose handler was installed without
// SA_RESTART, so that every interrupted system call fails with EINTR: each call still waits its
// whole time, still returns what it waits for, or still goes on waiting.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/interface_tracker.h"
#include "platform/interfaces.h"
#include "platform/shared_memory.h"
#include "platform/socket.h"
#include "platform/tests/eventually.h"
#include "platform/tests/log_capture.h"
#include "platform/thread.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::atomic<int> g_signals{0};
void countSignal(int) { g_signals.fetch_add(1, std::memory_order_relaxed); }

// Installs the counting handler for SIGUSR1 without SA_RESTART for the test's life.
class NoRestartHandler {
 public:
  NoRestartHandler() {
    struct sigaction action {};
    action.sa_handler = &countSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &old_);
  }
  ~NoRestartHandler() { sigaction(SIGUSR1, &old_, nullptr); }
  NoRestartHandler(const NoRestartHandler &) = delete;
  NoRestartHandler &operator=(const NoRestartHandler &) = delete;

 private:
  struct sigaction old_ {};
};

// Sends SIGUSR1 to the target thread once per period until it is destroyed; the target must
// outlive it.
class Interrupter {
 public:
  Interrupter(pthread_t target, std::chrono::microseconds period)
      : thread_([this, target, period] {
          while (!stop_.load()) {
            pthread_kill(target, SIGUSR1);
            std::this_thread::sleep_for(period);
          }
        }) {}
  ~Interrupter() {
    stop_ = true;
    thread_.join();
  }
  Interrupter(const Interrupter &) = delete;
  Interrupter &operator=(const Interrupter &) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class InterruptedCall : public ::testing::Test {
 protected:
  void SetUp() override { g_signals = 0; }
  NoRestartHandler handler_;
};

TEST_F(InterruptedCall, AThreadSleepLastsItsWholeTime) {
  const QEXNtpTime duration{0, QEXNtpTime_fractionFromMilliseconds(300)};
  auto start = Clock::now();
  {
    Interrupter interrupter(pthread_self(), 500us);
    EXPECT_TRUE(QEXOsapiThread_sleep(&duration));
  }
  EXPECT_GE(millisecondsSince(start), 300.0);
  EXPECT_GT(g_signals.load(), 0);
}

TEST_F(InterruptedCall, ASocketReceiveStillReturnsItsDatagram) {
  int receiver = QEXOsapiSocket_create(QEX_OSAPI_SOCKET_KIND_UDPv4);
  ASSERT_GE(receiver, 0);
  sockaddr_in at{};
  ASSERT_GT(QEXOsapiSocket_bindWithIP(receiver, &at, INADDR_LOOPBACK, 0), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(0, getsockname(receiver, reinterpret_cast<sockaddr *>(&at), &length));
  // The datagram goes out once the receive has been interrupted a few times.
  std::thread sender([&] {
    korvane::test::eventually([] { return g_signals.load() >= 5; });
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sendto(s, "late datagram", 13, 0, reinterpret_cast<sockaddr *>(&at), sizeof at);
    close(s);
  });
  char buffer[64];
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  int received = 0;
  {
    Interrupter interrupter(pthread_self(), 2ms);
    received = QEXOsapiSocket_recvFrom(receiver, buffer, sizeof buffer, reinterpret_cast<sockaddr *>(&from),
                                       &fromLength);
  }
  sender.join();
  close(receiver);
  ASSERT_EQ(13, received);
  EXPECT_EQ("late datagram", std::string(buffer, 13));
  EXPECT_GE(g_signals.load(), 5);
}

// The interface source of the tracker tests: the host's list, each query's time recorded.
std::mutex g_queriesMutex;
std::vector<Clock::time_point> g_queries;
int recordedQuery(ifaddrs **list) {
  {
    std::lock_guard<std::mutex> lock(g_queriesMutex);
    g_queries.push_back(Clock::now());
  }
  return getifaddrs(list);
}

int onChange(void *, QEXOsapiInterfaceTracker *, const QEXOsapiInterfaceTrackerEvent *) { return 1; }

bool threadExists(pid_t tid) {
  struct stat st {};
  return stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &st) == 0;
}

// The polling thread waits its whole period between two polls, and the notification thread goes
// on waiting for notifications.
TEST_F(InterruptedCall, TheInterfaceTrackersWaitsGoOn) {
  {
    std::lock_guard<std::mutex> lock(g_queriesMutex);
    g_queries.clear();
  }
  QEXOsapiInterfaces_setSource(&recordedQuery, &freeifaddrs);
  korvane::test::LogCapture log;
  QEXOsapiInterfaceTrackerListener listener = {nullptr, &onChange};
  QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
  property.mode = QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING;
  property.pollingPeriod = 300;
  QEXOsapiInterfaceTracker *polling = QEXOsapiInterfaceTracker_new(&listener, &property);
  ASSERT_NE(nullptr, polling);
  {
    Interrupter interrupter(polling->pollingThread->thread.handle, 500us);
    std::this_thread::sleep_for(1s);
  }
  QEXOsapiInterfaceTracker_delete(polling);
  QEXOsapiInterfaces_setSource(nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(g_queriesMutex);
    // The tracker's start and its thread each poll at once; the thread then polls once a period.
    ASSERT_GE(g_queries.size(), 3u);
    for (size_t i = 2; i < g_queries.size(); ++i) {
      const double gap = std::chrono::duration<double, std::milli>(g_queries[i] - g_queries[i - 1]).count();
      EXPECT_GE(gap, 300.0) << "poll " << i;
    }
  }

  property.mode = QEX_OSAPI_INTERFACE_TRACKER_MODE_NOTIFICATION;
  QEXOsapiInterfaceTracker *notified = QEXOsapiInterfaceTracker_new(&listener, &property);
  if (notified == nullptr) {
    GTEST_SKIP() << "no routing notifications here";
  }
  const pid_t tid = QEXOsapiThread_getThreadId(&notified->notificationThread->thread);
  const int before = g_signals.load();
  {
    Interrupter interrupter(notified->notificationThread->thread.handle, 1ms);
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_GT(g_signals.load(), before);
  EXPECT_TRUE(threadExists(tid)) << "the notification thread still waits";
  EXPECT_FALSE(log.contains("poll")) << log.text();
  QEXOsapiInterfaceTracker_delete(notified);
}

// A shared-memory attach waits its whole time for the creator to finish an object, sleeping a
// millisecond at a time; a take of a shared semaphore goes on waiting for its give.
TEST_F(InterruptedCall, TheSharedMemoryWaitsLastTheirWholeTime) {
  const int32_t key = static_cast<int32_t>(((static_cast<uint32_t>(getpid()) & 0x7FFFFu) << 12) | 0x7A1u);
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE, key);
  shm_unlink(name);
  // An object whose creator never finishes it.
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, 4096));
  close(fd);
  korvane::test::LogCapture log;
  QEXOsapiSharedMemorySemMutex unfinished;
  int32_t status = 0;
  auto start = Clock::now();
  int attached = -1;
  {
    Interrupter interrupter(pthread_self(), 200us);
    attached = QEXOsapiSharedMemorySemMutex_attach(&unfinished, &status, key, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
  }
  EXPECT_EQ(0, attached);
  EXPECT_GE(millisecondsSince(start), 2000.0) << "the creator's time to finish the object";
  EXPECT_TRUE(log.contains("shared object not initialized"));
  shm_unlink(name);

  QEXOsapiSharedMemorySemMutex semaphore;
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_create(&semaphore, &status, key, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
  std::atomic<int> taken{-1};
  std::atomic<pthread_t> taker{};
  std::atomic<bool> ready{false};
  std::thread waiting([&] {
    taker = pthread_self();
    ready = true;
    taken = QEXOsapiSharedMemorySemMutex_take(&semaphore, nullptr, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
  });
  ASSERT_TRUE(korvane::test::eventually([&] { return ready.load(); }));
  const int before = g_signals.load();
  {
    Interrupter interrupter(taker.load(), 1ms);
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_GT(g_signals.load(), before);
  EXPECT_EQ(-1, taken.load()) << "the take still waits";
  ASSERT_EQ(1, QEXOsapiSharedMemorySemMutex_give(&semaphore, &status, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE));
  waiting.join();
  EXPECT_EQ(1, taken.load());
  QEXOsapiSharedMemorySemMutex_delete(&semaphore, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
}

}  // namespace
