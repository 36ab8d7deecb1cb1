#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transports/tests/shmem_fixture.h"
#include "transports/tests/transport_log_capture.h"

namespace {

using namespace korvane::test;

struct IntraPlugin {
  ZOVA_Transport_Plugin *p = nullptr;
  explicit IntraPlugin(const ZOVA_Transport_Intra_Property *property = nullptr)
      : p(ZOVA_Transport_Intra_newI(property, nullptr)) {}
  ~IntraPlugin() {
    if (p != nullptr) p->delete_(p, nullptr);
  }
  ZOVA_Transport_Intra *intra() const { return reinterpret_cast<ZOVA_Transport_Intra *>(p); }
  int send(const std::string &text) const {
    ZOVA_Transport_Buffer b{static_cast<int32_t>(text.size()), const_cast<char *>(text.data())};
    ZOVA_Transport_Address d = shmemDestination();
    return p->send(p, nullptr, &d, 7411, 0, &b, 1, testWorker());
  }
  // The next message as text, its loan returned.
  std::string receive(int *result = nullptr) const {
    ZOVA_Transport_Message m{};
    int rc = p->receive_rEA(p, &m, nullptr, nullptr, testWorker());
    if (result != nullptr) *result = rc;
    std::string text = rc == 1 && m.buffer.length > 0 ? std::string(m.buffer.pointer, static_cast<size_t>(m.buffer.length))
                                                      : std::string();
    p->return_loaned_buffer_rEA(p, nullptr, &m, testWorker());
    return text;
  }
  IntraPlugin(const IntraPlugin &) = delete;
  IntraPlugin &operator=(const IntraPlugin &) = delete;
};

TEST(IntraProperty, DefaultsAndVerify) {
  const ZOVA_Transport_Intra_Property &d = ZOVA_TRANSPORT_INTRA_PROPERTY_DEFAULT;
  EXPECT_EQ(3, d.parent.classid);
  EXPECT_EQ(0x2, d.parent.properties_bitmap);
  EXPECT_EQ(1024, d.parent.gather_send_buffer_count_max);
  EXPECT_EQ(9216, d.parent.message_size_max);
  EXPECT_EQ(10, d.received_message_count_max);
  EXPECT_EQ(92160, d.receive_buffer_size);
  EXPECT_TRUE(ZOVA_Transport_Intra_Property_verify(&d));
  EXPECT_EQ(101704, REDAConcurrentQueue_getSizeNeeded(9216, 10, 92160)) << "the queue memory of the defaults";

  struct Case {
    const char *name;
    void (*change)(ZOVA_Transport_Intra_Property &);
    const char *message;
  } cases[] = {
      {"classid", [](ZOVA_Transport_Intra_Property &p) { p.parent.classid = ZOVA_TRANSPORT_CLASSID_SHMEM; },
       "classid is incorrect"},
      {"address bits", [](ZOVA_Transport_Intra_Property &p) { p.parent.address_bit_count = 32; },
       "address_bit_count is incorrect"},
      {"no entries", [](ZOVA_Transport_Intra_Property &p) { p.received_message_count_max = -1; },
       "received_message_count_max < 1"},
      {"small buffer", [](ZOVA_Transport_Intra_Property &p) { p.receive_buffer_size = 9215; },
       "receive_buffer_size < message_size_max"},
  };
  for (const Case &c : cases) {
    ZOVA_Transport_Intra_Property p = d;
    c.change(p);
    TransportLogCapture log;
    EXPECT_EQ(0, ZOVA_Transport_Intra_Property_verify(&p)) << c.name;
    EXPECT_TRUE(log.contains(c.message)) << c.name;
    IntraPlugin plugin(&p);
    EXPECT_EQ(nullptr, plugin.p) << c.name;
    EXPECT_TRUE(log.contains("Invalid transport properties.")) << c.name;
  }
}

TEST(Intra, TheEleventhMessageWithoutAReceiveIsRefused) {
  IntraPlugin plugin;
  ASSERT_NE(nullptr, plugin.p);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(1, plugin.send("m" + std::to_string(i))) << i;
  TransportLogCapture log;
  EXPECT_EQ(0, plugin.send("m10"));
  EXPECT_TRUE(log.contains("!start write to q"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ("m" + std::to_string(i), plugin.receive()) << i;
  EXPECT_EQ(1, plugin.send("room again"));
  EXPECT_EQ("room again", plugin.receive());
}

TEST(Intra, MessagesUpToTheMaximumSizeFit) {
  IntraPlugin plugin;
  ASSERT_NE(nullptr, plugin.p);
  std::string largest(9216, 'L');
  ASSERT_EQ(1, plugin.send(largest));
  EXPECT_EQ(largest, plugin.receive());
  TransportLogCapture log;
  EXPECT_EQ(0, plugin.send(std::string(9217, 'X')));
  EXPECT_TRUE(log.contains("!start write to q"));
  EXPECT_EQ(1, plugin.send("after"));
  EXPECT_EQ("after", plugin.receive()) << "the refused message left nothing behind";
}

TEST(Intra, GatheredBuffersArriveAsOneMessageLentFromTheQueue) {
  IntraPlugin plugin;
  ASSERT_NE(nullptr, plugin.p);
  char a[] = "abc", b[] = "defg";
  ZOVA_Transport_Buffer list[3] = {{3, a}, {0, nullptr}, {4, b}};
  ASSERT_EQ(1, plugin.p->send(plugin.p, nullptr, nullptr, 0, 0, list, 3, testWorker()));
  ZOVA_Transport_Message m{};
  ASSERT_EQ(1, plugin.p->receive_rEA(plugin.p, &m, nullptr, nullptr, testWorker()));
  ASSERT_EQ(7, m.buffer.length);
  EXPECT_EQ("abcdefg", std::string(m.buffer.pointer, 7));
  const char *memory = static_cast<const char *>(plugin.intra()->_queueMemory);
  EXPECT_GE(m.buffer.pointer, memory);
  EXPECT_LT(m.buffer.pointer, memory + 101704);
  EXPECT_NE(-1, m.loaned_buffer_param);
  // Every entry but this one fills up; the lent one holds its place until it is given back.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(1, plugin.send("x"));
  EXPECT_EQ(0, plugin.send("no room while lent"));
  plugin.p->return_loaned_buffer_rEA(plugin.p, nullptr, &m, testWorker());
  EXPECT_EQ(-1, m.loaned_buffer_param);
  EXPECT_EQ(1, plugin.send("room"));
}

TEST(Intra, ResourcesAreAcceptedByValueExceptMulticast) {
  IntraPlugin plugin;
  ASSERT_NE(nullptr, plugin.p);
  ZOVA_Transport_Plugin *t = plugin.p;
  ZOVA_Transport_Address group = address("239.255.0.1");
  ZOVA_Transport_Address unicast = address("10.0.0.7");
  ZOVA_Transport_RecvResource_t untouched = reinterpret_cast<ZOVA_Transport_RecvResource_t>(0x1234);
  ZOVA_Transport_Port_t port = 0;
  EXPECT_EQ(1, t->create_recvresource_rrEA(t, &untouched, &port, nullptr, 0));
  EXPECT_EQ(1u, port);
  EXPECT_EQ(reinterpret_cast<ZOVA_Transport_RecvResource_t>(0x1234), untouched) << "no handle is written";
  port = 7410;
  EXPECT_EQ(1, t->create_recvresource_rrEA(t, &untouched, &port, nullptr, 0));
  EXPECT_EQ(7410u, port);
  EXPECT_EQ(0, t->create_recvresource_rrEA(t, &untouched, &port, &group, 0));
  EXPECT_EQ(1, t->share_recvresource_rrEA(t, &untouched, 99, nullptr, 0));
  EXPECT_EQ(0, t->share_recvresource_rrEA(t, &untouched, 99, &group, 0));
  EXPECT_EQ(1, t->unshare_recvresource_rrEA(t, &untouched, 99, nullptr, 0));
  ZOVA_Transport_SendResource_t s = nullptr;
  EXPECT_EQ(1, t->create_sendresource_srEA(t, &s, &unicast, 5, 0));
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(0, t->create_sendresource_srEA(t, &s, &group, 5, 0));
  EXPECT_EQ(1, t->share_sendresource_srEA(t, &s, &unicast, 6, 0));
  EXPECT_EQ(0, t->share_sendresource_srEA(t, &s, &group, 6, 0));
  EXPECT_EQ(1, t->unshare_sendresource_srEA(t, &s, &unicast, 6, 0));
  t->destroy_recvresource_rrEA(t, &untouched);
  t->destroy_sendresource_srEA(t, &s);
  // Every destination shares the one queue.
  ZOVA_Transport_Buffer b{2, const_cast<char *>("to")};
  ASSERT_EQ(1, t->send(t, &s, &unicast, 5, 0, &b, 1, testWorker()));
  ASSERT_EQ(1, t->send(t, &s, &group, 9, 0, &b, 1, testWorker()));
  EXPECT_EQ("to", plugin.receive());
  EXPECT_EQ("to", plugin.receive());
}

TEST(Intra, SmallOperations) {
  IntraPlugin plugin;
  ASSERT_NE(nullptr, plugin.p);
  TransportLogCapture log;
  expectLocalTransportOperations(plugin.p, "intra", ZOVA_TRANSPORT_CLASSID_INTRA);
  EXPECT_EQ(3, log.count("!precondition"));
}

TEST(Intra, ANeverBlockingTransportHasNoSemaphoreAndRefusesUnblock) {
  ZOVA_Transport_Intra_Property p = ZOVA_TRANSPORT_INTRA_PROPERTY_DEFAULT;
  p.parent.properties_bitmap = 0x1;
  IntraPlugin plugin(&p);
  ASSERT_NE(nullptr, plugin.p);
  EXPECT_EQ(nullptr, plugin.intra()->_receiveSemaphore);
  int rc = 0;
  EXPECT_EQ("", plugin.receive(&rc));
  EXPECT_EQ(1, rc) << "an empty message at once";
  ASSERT_EQ(1, plugin.send("ready"));
  EXPECT_EQ("ready", plugin.receive());
  TransportLogCapture log;
  EXPECT_EQ(0, plugin.p->unblock_receive_rrEA(plugin.p, nullptr, testWorker()));
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0) || (((self)->property->properties_bitmap & (0x1)) != 0)"))
      << log.text();
}

TEST(Intra, AnUnblockWithNothingQueuedReturnsMinusOneOnce) {
  IntraPlugin plugin;
  ASSERT_NE(nullptr, plugin.p);
  ASSERT_EQ(1, plugin.p->unblock_receive_rrEA(plugin.p, nullptr, testWorker()));
  ASSERT_EQ(1, plugin.send("queued after the unblock"));
  int rc = 0;
  EXPECT_EQ("queued after the unblock", plugin.receive(&rc)) << "a message that is there comes first";
  EXPECT_EQ(1, rc);
  EXPECT_EQ("", plugin.receive(&rc));
  EXPECT_EQ(-1, rc) << "the unblock's own wake-up";
}

TEST(Intra, BadGatherListsAndArgumentsAreRefused) {
  IntraPlugin plugin;
  ASSERT_NE(nullptr, plugin.p);
  char x[] = "x";
  ZOVA_Transport_Buffer negative[2] = {{1, x}, {-5, x}};
  TransportLogCapture log;
  EXPECT_EQ(0, plugin.p->send(plugin.p, nullptr, nullptr, 0, 0, negative, 2, testWorker()));
  EXPECT_TRUE(log.contains("invalid gather list"));
  EXPECT_EQ(0, plugin.p->send(plugin.p, nullptr, nullptr, 0, 0, negative, 0, testWorker()));
  EXPECT_EQ(0, plugin.p->send(plugin.p, nullptr, nullptr, 0, 0, negative, 1, nullptr));
  ZOVA_Transport_Message m{};
  EXPECT_EQ(0, plugin.p->receive_rEA(plugin.p, &m, nullptr, nullptr, nullptr));
  EXPECT_EQ(3, log.count("!precondition"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(1, plugin.send("y")) << "nothing was reserved by refused sends";
}

}  // namespace
