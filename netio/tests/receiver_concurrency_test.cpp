// The receiver while a thread is inside a plug-in's receive: what removing the last entry port of
// that receive resource leaves for the counts that decide how many receive threads are needed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "netio/receiver.h"
#include "netio/tests/receiver_fixture.h"

namespace {

using korvane::test::NetioReceiver;

// A receive that stays inside the plug-in until the test lets it go.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool open = false;
};
Gate g_gate;

int gatedReceive(ZOVA_Transport_Plugin *, ZOVA_Transport_Message *message, const ZOVA_Transport_Buffer *,
                 const ZOVA_Transport_RecvResource_t *, REDAWorker *) {
  std::unique_lock<std::mutex> l(g_gate.mutex);
  g_gate.inside = true;
  g_gate.changed.notify_all();
  g_gate.changed.wait(l, [] { return g_gate.open; });
  message->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
  message->buffer.length = 0;
  return 0;
}

// The resource stays in the table until the thread leaves it, but it no longer serves an entry
// port, so it is not counted: the facade's idle receive threads end by that count.
TEST_F(NetioReceiver, AResourceLeftByItsLastEntryPortIsNotCountedWhileAThreadIsInIt) {
  make();
  routed(udp, "builtin.udpv4");
  udp.parent.receive_rEA = &gatedReceive;
  REDAWeakReference a = add(info(1, "10.0.0.1", 7410));
  add(info(1, "10.0.0.1", 7411));
  ASSERT_EQ(2, QEXNetioReceiver_getEntryportCount(receiver_, worker_));

  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "rR00gate");
  ASSERT_NE(nullptr, receiveWorker);
  REDAWeakReference resource{};
  std::thread receiving([&] {
    QEXNetioReceiverMessage m{};
    ZOVA_Transport_Buffer buffer = {sizeof buffer_, buffer_};
    EXPECT_EQ(0, QEXNetioReceiver_receiveFast(receiver_, &m, &resource, &buffer, receiveWorker));
  });
  {
    std::unique_lock<std::mutex> l(g_gate.mutex);
    g_gate.changed.wait(l, [] { return g_gate.inside; });
  }
  // The thread serves one of the two resources; remove the entry port of the one it is in.
  // The receiver hands out the resources in order: the first one, port 7410.
  EXPECT_EQ(QEX_NETIO_FAIL_REASON_OK, QEXNetioReceiver_removeEntryport(receiver_, &a, worker_));
  EXPECT_EQ(1, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  {
    std::lock_guard<std::mutex> l(g_gate.mutex);
    g_gate.open = true;
  }
  g_gate.changed.notify_all();
  receiving.join();
  EXPECT_EQ(1, QEXNetioReceiver_getEntryportCount(receiver_, worker_));
  udp.parent.receive_rEA = &korvane::test::FakePlugin::receive;
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
}

}  // namespace
