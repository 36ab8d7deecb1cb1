// The intra-process transport between threads: blocking receives and unblock, senders that complete
// their entries out of order, many senders.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/semaphore.h"
#include "transports/tests/shmem_fixture.h"

namespace {

using namespace korvane::test;
using namespace std::chrono_literals;

struct Intra {
  ZOVA_Transport_Plugin *p = ZOVA_Transport_Intra_newI(nullptr, nullptr);
  ~Intra() {
    if (p != nullptr) p->delete_(p, nullptr);
  }
  ZOVA_Transport_Intra *intra() const { return reinterpret_cast<ZOVA_Transport_Intra *>(p); }
  int send(const std::string &text) const {
    ZOVA_Transport_Buffer b{static_cast<int32_t>(text.size()), const_cast<char *>(text.data())};
    return p->send(p, nullptr, nullptr, 0, 0, &b, 1, testWorker());
  }
  std::string receive(int *result) const {
    ZOVA_Transport_Message m{};
    *result = p->receive_rEA(p, &m, nullptr, nullptr, testWorker());
    std::string text = *result == 1 && m.buffer.length > 0
                           ? std::string(m.buffer.pointer, static_cast<size_t>(m.buffer.length))
                           : std::string();
    p->return_loaned_buffer_rEA(p, nullptr, &m, testWorker());
    return text;
  }
  // A receive on a thread of its own.
  std::future<std::pair<int, std::string>> receiveAsync() const {
    return std::async(std::launch::async, [this] {
      int rc = 0;
      std::string text = receive(&rc);
      return std::make_pair(rc, text);
    });
  }
};

TEST(IntraConcurrency, UnblockReturnsABlockedReceiveWithMinusOneAndTheNextBlocksAgain) {
  Intra t;
  ASSERT_NE(nullptr, t.p);
  auto first = t.receiveAsync();
  EXPECT_NE(std::future_status::ready, first.wait_for(50ms)) << "the receive blocks";
  ASSERT_EQ(1, t.p->unblock_receive_rrEA(t.p, nullptr, testWorker()));
  ASSERT_EQ(std::future_status::ready, first.wait_for(20s));
  auto [rc, text] = first.get();
  EXPECT_EQ(-1, rc);
  EXPECT_EQ("", text);
  auto second = t.receiveAsync();
  EXPECT_NE(std::future_status::ready, second.wait_for(100ms)) << "the next receive blocks again";
  ASSERT_EQ(1, t.send("wake"));
  ASSERT_EQ(std::future_status::ready, second.wait_for(20s));
  EXPECT_EQ(std::make_pair(1, std::string("wake")), second.get());
}

// A sender that reserved first but completes last must not cost the receiver the wake-up of the
// message completed behind it.
TEST(IntraConcurrency, AMessageCompletedBehindAnUnfinishedOneIsNotLeftWaiting) {
  Intra t;
  ASSERT_NE(nullptr, t.p);
  ZOVA_Transport_Intra *me = t.intra();
  // The slow sender's reservation, as its send makes it.
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(me->_sendMutex, nullptr));
  int32_t handle = -1;
  char *where = nullptr;
  ASSERT_EQ(1, REDAConcurrentQueue_startWriteEA(&me->_queue, &handle, &where, 4, 0));
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(me->_sendMutex));
  ASSERT_EQ(1, t.send("fast")) << "the fast sender completes and signals first";

  auto first = t.receiveAsync();
  EXPECT_NE(std::future_status::ready, first.wait_for(100ms)) << "the oldest message is not complete yet";
  std::memcpy(where, "slow", 4);
  ASSERT_EQ(1, REDAConcurrentQueue_finishWriteEA(&me->_queue, handle, 4));
  ASSERT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(me->_receiveSemaphore));
  ASSERT_EQ(std::future_status::ready, first.wait_for(20s));
  EXPECT_EQ(std::make_pair(1, std::string("slow")), first.get());

  auto second = t.receiveAsync();
  if (second.wait_for(5s) != std::future_status::ready) {
    t.p->unblock_receive_rrEA(t.p, nullptr, testWorker());
  }
  EXPECT_EQ(std::make_pair(1, std::string("fast")), second.get()) << "due without a further wake-up";

  auto third = t.receiveAsync();
  EXPECT_NE(std::future_status::ready, third.wait_for(100ms)) << "nothing more is due";
  ASSERT_EQ(1, t.p->unblock_receive_rrEA(t.p, nullptr, testWorker()));
  EXPECT_EQ(-1, third.get().first);
}

// Six senders complete their entries in every order while one thread receives: every message
// arrives, each sender's in the order it sent them, and no wake-up finds nothing to read.
TEST(IntraConcurrency, ManySendersReachTheReceiverInTheirOwnOrder) {
  Intra t;
  ASSERT_NE(nullptr, t.p);
  constexpr int senders = 6, each = 400;
  // A sender that finds the queue full waits until the receiver has taken a message (or the test
  // ends early), then tries again.
  std::mutex mutex;
  std::condition_variable progress;
  int taken = 0;
  bool stop = false;
  std::vector<std::thread> threads;
  struct Joiner {
    std::function<void()> end;
    ~Joiner() { end(); }
  } joiner{[&] {
    {
      std::lock_guard<std::mutex> g(mutex);
      stop = true;
    }
    progress.notify_all();
    for (auto &th : threads) th.join();
  }};
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < each; ++i) {
        std::string text = std::to_string(s) + ":" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '=');
        for (;;) {
          std::unique_lock<std::mutex> lock(mutex);
          const int seen = taken;
          lock.unlock();
          if (t.send(text) == 1) break;
          lock.lock();
          progress.wait(lock, [&] { return stop || taken != seen; });
          if (stop) return;
        }
      }
    });
  }
  std::map<int, int> next;
  bool ordered = true;
  int received = 0;
  while (received < senders * each) {
    auto r = t.receiveAsync();
    if (r.wait_for(20s) != std::future_status::ready) {
      t.p->unblock_receive_rrEA(t.p, nullptr, testWorker());
      r.get();
      break;
    }
    auto [rc, text] = r.get();
    ASSERT_EQ(1, rc) << "no receive comes back empty while messages are due";
    {
      std::lock_guard<std::mutex> g(mutex);
      ++taken;
    }
    progress.notify_all();
    int s = std::stoi(text.substr(0, text.find(':')));
    int i = std::stoi(text.substr(text.find(':') + 1));
    ordered = ordered && i == next[s] &&
              text == std::to_string(s) + ":" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '=');
    next[s] = i + 1;
    ++received;
  }
  EXPECT_EQ(senders * each, received);
  EXPECT_TRUE(ordered);
}

}  // namespace
