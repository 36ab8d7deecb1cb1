// The shared-memory send asks the system for this process's id once, at the transport's creation,
// not once per message: this program counts the calls of getpid() (its own definition stands in
// for the C library's and forwards to the system call).
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "transports/tests/shmem_fixture.h"

namespace {
std::atomic<int> g_getpidCalls{0};
}  // namespace

extern "C" pid_t getpid() {
  g_getpidCalls.fetch_add(1);
  return static_cast<pid_t>(syscall(SYS_getpid));
}

namespace {

using namespace korvane::test;

TEST(ShmemProcessId, SendsUseTheProcessIdKeptAtCreation) {
  ZOVA_Transport_Shmem_Property p = shmemProperty();
  ShmemPorts ports(p, {291});
  ShmemPlugin plugin(p);
  ASSERT_NE(nullptr, plugin.p);
  EXPECT_EQ(static_cast<int32_t>(syscall(SYS_getpid)), plugin.shmem()->_processId);
  ShmemReceiver rx(plugin.p, 291);
  ShmemSender tx(plugin.p, 291);
  ASSERT_TRUE(rx.created);
  const int before = g_getpidCalls.load();
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(1, tx.send("message " + std::to_string(i)));
    ASSERT_EQ("message " + std::to_string(i), rx.receive());
  }
  EXPECT_EQ(before, g_getpidCalls.load()) << "process id calls during 20 sends";
}

}  // namespace
