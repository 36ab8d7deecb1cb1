// Test helpers of the shared-memory and intra-process transport tests: properties whose object keys
// are private to the test process (children get the same keys through their arguments), plug-ins
// and resources that clean up after themselves, sends and receives of text messages.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/shared_memory.h"
#include "transports/intra.h"
#include "transports/shmem.h"
#include "transports/tests/shmem_keys.h"
#include "transports/tests/udp_fixture.h"

namespace korvane::test {

// The objects of the ports a test uses are removed before and after it.
struct ShmemPorts {
  ZOVA_Transport_Shmem_Property property;
  std::vector<uint32_t> ports;
  ShmemPorts(const ZOVA_Transport_Shmem_Property &p, std::vector<uint32_t> used) : property(p), ports(std::move(used)) {
    for (uint32_t port : ports) unlinkShmemPort(property, port);
  }
  ~ShmemPorts() {
    for (uint32_t port : ports) unlinkShmemPort(property, port);
  }
};

struct ShmemPlugin {
  ZOVA_Transport_Plugin *p = nullptr;
  explicit ShmemPlugin(const ZOVA_Transport_Shmem_Property &property, QEXClock *clock = nullptr)
      : p(ZOVA_Transport_Shmem_newI(&property, clock)) {}
  ~ShmemPlugin() {
    if (p != nullptr) p->delete_(p, nullptr);
  }
  ZOVA_Transport_Shmem *shmem() const { return reinterpret_cast<ZOVA_Transport_Shmem *>(p); }
  ShmemPlugin(const ShmemPlugin &) = delete;
  ShmemPlugin &operator=(const ShmemPlugin &) = delete;
};

inline ZOVA_Transport_Address shmemDestination() {
  ZOVA_Transport_Address a{};
  ZOVA_Transport_Address_setIpv4(&a, 0x7F000001u);
  return a;
}

// A receive resource with its receive, loan return and unblock.
struct ShmemReceiver {
  ZOVA_Transport_Plugin *p;
  ZOVA_Transport_RecvResource_t r = nullptr;
  ZOVA_Transport_Port_t port = 0;
  int created = 0;
  ShmemReceiver(ZOVA_Transport_Plugin *plugin, ZOVA_Transport_Port_t requested) : p(plugin), port(requested) {
    created = p->create_recvresource_rrEA(p, &r, &port, nullptr, 0);
  }
  ~ShmemReceiver() {
    if (r != nullptr) p->destroy_recvresource_rrEA(p, &r);
  }
  ZOVA_Transport_Shmem_RecvResource *resource() const { return static_cast<ZOVA_Transport_Shmem_RecvResource *>(r); }
  // The next message as text (its loan returned); "" when a receive returned without one.
  std::string receive(int *result = nullptr) {
    ZOVA_Transport_Message m{};
    int rc = p->receive_rEA(p, &m, nullptr, &r, testWorker());
    if (result != nullptr) *result = rc;
    std::string text;
    if (rc == 1 && m.buffer.length > 0) text.assign(m.buffer.pointer, static_cast<size_t>(m.buffer.length));
    p->return_loaned_buffer_rEA(p, &r, &m, testWorker());
    return text;
  }
  ShmemReceiver(const ShmemReceiver &) = delete;
  ShmemReceiver &operator=(const ShmemReceiver &) = delete;
};

struct ShmemSender {
  ZOVA_Transport_Plugin *p;
  ZOVA_Transport_SendResource_t r = nullptr;
  ZOVA_Transport_Port_t port;
  int created = 0;
  ShmemSender(ZOVA_Transport_Plugin *plugin, ZOVA_Transport_Port_t to) : p(plugin), port(to) {
    ZOVA_Transport_Address d = shmemDestination();
    created = p->create_sendresource_srEA(p, &r, &d, port, 0);
  }
  ~ShmemSender() {
    if (r != nullptr) p->destroy_sendresource_srEA(p, &r);
  }
  ZOVA_Transport_Shmem_SendResource *resource() const { return static_cast<ZOVA_Transport_Shmem_SendResource *>(r); }
  int send(const std::string &text) {
    ZOVA_Transport_Address d = shmemDestination();
    ZOVA_Transport_Buffer b{static_cast<int32_t>(text.size()), const_cast<char *>(text.data())};
    return p->send(p, &r, &d, port, 0, &b, 1, testWorker());
  }
  ShmemSender(const ShmemSender &) = delete;
  ShmemSender &operator=(const ShmemSender &) = delete;
};

// Reserves an entry in the queue of an attached send resource and leaves it unfinished, as a writer
// that stops between reserving and completing does.
// The entry's slot and place go to handle_out and where_out when given.
inline bool reserveUnfinishedEntry(ZOVA_Transport_Shmem_SendResource *sr, int32_t size, int32_t writerId,
                                   int32_t *handle_out = nullptr, char **where_out = nullptr) {
  if (!sr->_attached) return false;
  if (!QEXOsapiSharedMemorySemMutex_take(&sr->_portMutex, nullptr, QEX_OSAPI_SHARED_MEMORY_MUTEX)) return false;
  int32_t handle = -1;
  char *where = nullptr;
  int ok = REDAConcurrentQueue_startWriteEA(&sr->_queue, &handle, &where, size, writerId);
  if (handle_out != nullptr) *handle_out = handle;
  if (where_out != nullptr) *where_out = where;
  QEXOsapiSharedMemorySemMutex_give(&sr->_portMutex, nullptr, QEX_OSAPI_SHARED_MEMORY_MUTEX);
  return ok != 0;
}

// The operations of a transport with no addresses of its own and one receive interface: its class
// name, no address text, listeners accepted, and the one interface of its class id.
inline void expectLocalTransportOperations(ZOVA_Transport_Plugin *p, const char *className, int32_t classid) {
  EXPECT_STREQ(className, p->get_class_name_cEA(p));
  ZOVA_Transport_Address a{};
  EXPECT_EQ(0, p->string_to_address_cEA(p, &a, "127.0.0.1"));
  EXPECT_EQ(1, p->register_listener_cEA(p, nullptr));
  ZOVA_Transport_Interface itf[2]{};
  itf[0].address.network_ordered_value[15] = 9;
  int more = -1, count = -1;
  EXPECT_EQ(1, p->get_receive_interfaces_cEA(p, &more, &count, itf, 2));
  EXPECT_EQ(1, count);
  EXPECT_EQ(0, more);
  EXPECT_EQ(classid, itf[0].transport_classid);
  EXPECT_EQ(9, itf[0].address.network_ordered_value[15]) << "the address stays as the caller filled it";
  more = -1;
  count = -1;
  EXPECT_EQ(1, p->get_receive_interfaces_cEA(p, &more, &count, itf, 0));
  EXPECT_EQ(1, more);
  EXPECT_EQ(-1, count) << "no room: the count is left alone";
  EXPECT_EQ(0, p->get_receive_interfaces_cEA(p, &more, &count, nullptr, 1));
  EXPECT_EQ(0, p->get_receive_interfaces_cEA(p, &more, &count, itf, -1));
  EXPECT_EQ(0, p->string_to_address_cEA(p, nullptr, "x"));
}

// A clock whose time the test sets; getTime fails while `failing` is set.
struct ManualClock {
  QEXClock clock{};
  std::atomic<int64_t> milliseconds{1000000};
  std::atomic<bool> failing{false};
  ManualClock() { clock.getTime = &getTime; }
  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    auto *me = reinterpret_cast<ManualClock *>(c);
    if (me->failing.load()) return false;
    int64_t ms = me->milliseconds.load();
    t->sec = static_cast<int32_t>(ms / 1000);
    t->frac = QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(ms % 1000));
    return true;
  }
};
static_assert(offsetof(ManualClock, clock) == 0);

}  // namespace korvane::test
