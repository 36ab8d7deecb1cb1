/*
 * Drives the UDP transport through its plug-in function table and some of its internal functions,
 * largely over real loopback sockets. A typical test creates a plug-in, lets the kernel pick a
 * port for a receive resource, aims a send resource at that port, and compares what arrives. The
 * resources are declared after the plug-in, so they are destroyed before it. Interface changes are
 * played by calling the tracker's callback directly, after switching what the transport can see.
 * Receives can block, so a test sends before it receives, or polls the socket first.
 */
#include "transports/udp.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/interface_tracker.h"
#include "platform/interfaces.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_env.h"
#include "transports/tests/transport_log_capture.h"
#include "transports/tests/udp_fixture.h"

namespace {

using namespace korvane::test;

// Larger than the default message_size_max of 65507: a receive refuses a buffer shorter than the
// transport's message size.
constexpr int kBufferSize = 65536;

// Storage and bookkeeping for receive calls. Each call reuses the same bytes, so a message has to
// be read before the next receive overwrites it.
struct Receiver {
  std::vector<char> bytes = std::vector<char>(kBufferSize);
  // Points into the vector above, which must therefore be declared first. A copied Receiver would
  // still point at the bytes of the original.
  ZOVA_Transport_Buffer buffer{kBufferSize, bytes.data()};
  ZOVA_Transport_Message message{};
  // Passes on the plug-in's result: 1 for a message, 0 for a refusal or failure, -1 for a wake-up
  // without a message.
  int receive(ZOVA_Transport_Plugin *p, RecvResource &r) {
    return p->receive_rEA(p, &message, &buffer, &r.r, testWorker());
  }
};

// Receives until a message arrives; the wake-ups of joins and shares (-1) are skipped.
std::string receiveMessage(ZOVA_Transport_Plugin *p, RecvResource &in) {
  Receiver rx;
  int result;
  // Only -1 repeats the call. A result of 0 ends the loop and yields the empty string below, so a
  // broken receive fails the caller's comparison instead of looping for good.
  while ((result = rx.receive(p, in)) == -1) {
  }
  if (result != 1 || rx.message.buffer.length <= 0) return "";
  // Copies the text out before the receiver and its bytes go away. It reads up to the first NUL,
  // which sendText includes in the datagram.
  return std::string(rx.message.buffer.pointer);
}

// Sends through a send resource that lives for this call alone. The text has to make a datagram of
// more than 16 bytes, since shorter ones are not delivered as messages. A failed ASSERT returns
// from this helper and not from the test that called it.
void sendText(ZOVA_Transport_Plugin *p, const ZOVA_Transport_Address &group, ZOVA_Transport_Port_t port, char *text) {
  SendResource out(p, group, port);
  ASSERT_NE(nullptr, out.r);
  // The + 1 sends the terminating NUL too, so the receiver can treat the bytes as a C string.
  ZOVA_Transport_Buffer one{static_cast<int32_t>(std::strlen(text) + 1), text};
  ASSERT_TRUE(p->send(p, &out.r, &group, port, 0, &one, 1, testWorker()));
}

// Each creation function accepts certain class ids. The IPv4 one refuses 2, while the IPv6 one
// takes 5, and the plug-in still names itself udpv6.
TEST(UdpTransport, CreationWithDefaultsAndClassIds) {
  ZOVA_Transport_UDP_Property v4 = loopbackProperty();
  Plugin a(v4);
  ASSERT_NE(nullptr, a.p);
  EXPECT_STREQ("udpv4", a.p->get_class_name_cEA(a.p));
  EXPECT_EQ(65507, a.p->property->message_size_max);
  EXPECT_EQ(nullptr, a.p->return_loaned_buffer_rEA);
  EXPECT_NE(a.p->property->allow_interfaces_list, v4.parent.allow_interfaces_list) << "the plug-in owns its copy";

  TransportLogCapture log;
  ZOVA_Transport_UDP_Property wrong = v4;
  wrong.parent.classid = 2;
  EXPECT_EQ(nullptr, ZOVA_Transport_UDPv4_newI(&wrong, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.contains("!class id not supported"));

  ZOVA_Transport_UDP_Property v6 = loopbackProperty(true);
  v6.parent.classid = 5;
  v6.multicast_enabled = 0;
  Plugin b(v6, true);
  ASSERT_NE(nullptr, b.p);
  EXPECT_STREQ("udpv6", b.p->get_class_name_cEA(b.p));
}

// Creation repairs one setting and refuses others. A message size that leaves no room for the
// protocol overhead is lowered with a log entry, whereas a small send buffer, an address that
// can't be resolved or a bad TTL yields a null plug-in.
TEST(UdpTransport, CreationLowersMessageSizeAndChecksProperty) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  // With the overhead of 28 this comes to 65535 - 28 = 65507, the value expected below.
  p.parent.message_size_max = 65535;
  p.protocol_overhead_max = 28;
  TransportLogCapture log;
  {
    Plugin a(p);
    ASSERT_NE(nullptr, a.p);
    EXPECT_EQ(65507, a.p->property->message_size_max);
    EXPECT_TRUE(log.contains("Reducing message_size_max from 65535 to 65507, for protocol_overhead_max 28"));
  }
  // 65000 is below the requested 65535 and also below the lowered 65507, so the record fails
  // whichever of them the buffer is compared with.
  p.send_socket_buffer_size = 65000;
  EXPECT_EQ(nullptr, ZOVA_Transport_UDPv4_newI(&p, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.contains("Invalid transport properties."));
  // Starts over from a good record. The small send buffer would otherwise end the creation before
  // the address is looked up.
  p = loopbackProperty();
  std::string bad = unresolvableHostName();
  p.public_address = bad.data();
  EXPECT_EQ(nullptr, ZOVA_Transport_UDPv4_newI(&p, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.contains("error resolving public IP address '" + bad + "'"));
  p = loopbackProperty();
  p.multicast_ttl = 256;
  EXPECT_EQ(nullptr, ZOVA_Transport_UDPv4_newI(&p, nullptr, nullptr, nullptr));
}

TEST(UdpTransport, PublicAddressIsTheOnlyReportedInterface) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  // Both address texts have 11 characters, so the later overwrite of sizeof pub, 12 bytes,
  // replaces the text together with its NUL.
  char pub[] = "10.20.30.40";
  p.public_address = pub;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  // The transport holds its own copy of the address: the caller's text may change or go away.
  std::memcpy(pub, "99.99.99.99", sizeof pub);
  // The cast works because the general property is the first part of the UDP property, so both
  // have the same address.
  EXPECT_STREQ("10.20.30.40", reinterpret_cast<const ZOVA_Transport_UDP_Property *>(a.p->property)->public_address);
  ZOVA_Transport_Interface itfs[4];
  // Neither count nor flag starts at an expected value: 7 is no result of the call, so reading 0
  // afterwards proves that the call wrote it.
  int more = 7, count = 0;
  ASSERT_TRUE(a.p->get_receive_interfaces_cEA(a.p, &more, &count, itfs, 4));
  ASSERT_EQ(1, count);
  EXPECT_EQ(0, more);
  // The bytes in host order: 0x0A = 10, 0x14 = 20, 0x1E = 30, 0x28 = 40.
  EXPECT_EQ(0x0A141E28u, ZOVA_Transport_Address_getIpv4(&itfs[0].address));
  ZOVA_Transport_Address own = address("10.20.30.40");
  // The public address counts as local although no interface in this test carries it.
  EXPECT_TRUE(ZOVA_Transport_UDP_is_local_address(a.p, &own));
}

// Covers the "more" flag and the simulated interface. The flag is set as soon as the count reaches
// the array size, even if nothing was left out: one interface gives 0 with room for two, but 1
// with room for one.
TEST(UdpTransport, ReportsLoopbackInterfaceAndSimulatedOne) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  ZOVA_Transport_Interface itfs[2];
  int more = 7, count = 0;
  ASSERT_TRUE(a.p->get_receive_interfaces_cEA(a.p, &more, &count, itfs, 2));
  ASSERT_EQ(1, count);
  EXPECT_EQ(0, more);
  EXPECT_EQ(0x7F000001u, ZOVA_Transport_Address_getIpv4(&itfs[0].address));
  ASSERT_TRUE(a.p->get_receive_interfaces_cEA(a.p, &more, &count, itfs, 1));
  EXPECT_EQ(1, more) << "the interface count reached the array size";
  ZOVA_Transport_Address fake = address("10.9.9.9");
  // The simulated interface is listed after the real one, hence index 1 below, and goes away again
  // without disturbing the loopback entry.
  ZOVA_Transport_UDP_addSimulatedInterface(a.p, &fake);
  ASSERT_TRUE(a.p->get_receive_interfaces_cEA(a.p, &more, &count, itfs, 2));
  ASSERT_EQ(2, count);
  EXPECT_EQ(0x0A090909u, ZOVA_Transport_Address_getIpv4(&itfs[1].address));
  ZOVA_Transport_UDP_removeSimulatedInterface(a.p);
  ASSERT_TRUE(a.p->get_receive_interfaces_cEA(a.p, &more, &count, itfs, 2));
  EXPECT_EQ(1, count);
}

// The message is 12 bytes long and each plug-in compares datagrams with its own. Were two of them
// equal, the wake-up of one transport couldn't be told from that of another.
TEST(UdpTransport, TwoPluginsHaveDifferentUnblockMessages) {
  Plugin a(loopbackProperty()), b(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  ASSERT_NE(nullptr, b.p);
  EXPECT_NE(0, std::memcmp(a.udp()->_unblockMessage, b.udp()->_unblockMessage, 12));
}

// Follows a message made of several buffers from send to receive, and checks that the pieces
// arrive joined in order, in the caller's own buffer, and are counted once.
TEST(UdpTransport, LoopbackRoundTripOfAGatherList) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  ASSERT_NE(0u, in.port) << "port 0 comes back as the bound port";
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // Asks the kernel for the bound port, so the reported number is checked against the socket
  // itself and not against the plug-in's own records.
  ASSERT_EQ(0, getsockname(static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_socket,
                           reinterpret_cast<sockaddr *>(&bound), &length));
  EXPECT_EQ(in.port, ntohs(bound.sin_port));

  ZOVA_Transport_Address loopback = address("127.0.0.1");
  SendResource out(a.p, loopback, in.port);
  ASSERT_NE(nullptr, out.r);
  char h[] = "RTPS-header-", b1[] = "submessage-one-", b2[] = "and the payload";
  // The lengths leave out the terminating NULs: 12 + 15 + 15 = 42 bytes. The received text has no
  // NUL of its own, so it is compared by length below.
  ZOVA_Transport_Buffer list[3] = {{12, h}, {15, b1}, {15, b2}};
  ASSERT_TRUE(a.p->send(a.p, &out.r, &loopback, in.port, 0, list, 3, testWorker()));
  Receiver rx;
  // The creation's ping came first and is never delivered.
  ASSERT_EQ(1, rx.receive(a.p, in));
  ASSERT_EQ(42, rx.message.buffer.length);
  EXPECT_EQ(rx.bytes.data(), rx.message.buffer.pointer);
  // -1 stands for no loan, which fits the null return_loaned_buffer_rEA of this plug-in.
  EXPECT_EQ(-1, rx.message.loaned_buffer_param);
  EXPECT_EQ("RTPS-header-submessage-one-and the payload", std::string(rx.message.buffer.pointer, 42));

  uint64_t stats[ZOVA_TRANSPORT_UDP_STAT_COUNT];
  ZOVA_Transport_UDP_getStatistics(a.p, stats);
  // Traffic is counted by the parity of the port: odd ports go to the user counters, even ones to
  // the builtin counters. The kernel picks the port here, so the test has to work out which pair
  // to read.
  bool user = (in.port & 1u) != 0;
  // Exactly the 42 bytes of the message: the ping sent when the send resource was created is not
  // part of this count.
  EXPECT_EQ(42u, stats[user ? ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_SENT : ZOVA_TRANSPORT_UDP_STAT_BUILTIN_BYTES_SENT]);
  EXPECT_EQ(1u, stats[user ? ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_RECEIVED
                           : ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_RECEIVED]);
}

TEST(UdpTransport, SendRefusesBadGatherCounts) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ZOVA_Transport_Address loopback = address("127.0.0.1");
  SendResource out(a.p, loopback, in.port);
  char b[] = "x";
  // One buffer more than the 16 that a send accepts, so the same list serves for the counts 0, 17
  // and 16.
  std::vector<ZOVA_Transport_Buffer> list(17, ZOVA_Transport_Buffer{1, b});
  TransportLogCapture log;
  EXPECT_FALSE(a.p->send(a.p, &out.r, &loopback, in.port, 0, list.data(), 0, testWorker()));
  EXPECT_FALSE(a.p->send(a.p, &out.r, &loopback, in.port, 0, list.data(), 17, testWorker()));
  EXPECT_EQ(2, log.count("!precondition"));
  uint64_t stats[ZOVA_TRANSPORT_UDP_STAT_COUNT];
  ZOVA_Transport_UDP_getStatistics(a.p, stats);
  // Adds both counters because the port may be odd or even. A refused send must not show up in
  // either.
  EXPECT_EQ(0u, stats[ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_SENT] + stats[ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_SENT]);
  EXPECT_TRUE(a.p->send(a.p, &out.r, &loopback, in.port, 0, list.data(), 16, testWorker()));
}

// Queues six datagrams of which just the last is a message, so a single receive has to get past
// the other five. Control messages are 12 or 16 bytes long, and a 17 byte datagram is long enough
// to be delivered.
TEST(UdpTransport, ControlAndShortDatagramsAreNeverDelivered) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  RawSender raw;
  // Has the length of an unblock message but not the content of this plug-in's own. It is dropped
  // without the "unknown message" entry.
  char foreign[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  char ten[10] = {};
  std::string sixteen(16, 'a');
  std::string seventeen(17, 'b');
  raw.send(in.port, foreign, sizeof foreign);
  raw.send(in.port, ZOVA_TRANSPORT_UDP_PING_MESSAGE, 16);
  raw.send(in.port, ten, sizeof ten);
  raw.send(in.port, sixteen.data(), 16);
  raw.send(in.port, a.udp()->_unblockMessage, 12);  // our own message, but no unblock was asked
  raw.send(in.port, seventeen.data(), 17);
  // Started after the sends, since the datagrams are judged, and the odd ones logged, during the
  // receive.
  TransportLogCapture log;
  Receiver rx;
  ASSERT_EQ(1, rx.receive(a.p, in));
  ASSERT_EQ(17, rx.message.buffer.length);
  EXPECT_EQ(seventeen, std::string(rx.message.buffer.pointer, 17));
  EXPECT_EQ(2, log.count("got unknown message")) << log.text();  // the 10 and the other 16 bytes
  EXPECT_TRUE(log.contains("from host 127.0.0.1 port"));
}

// The limit is the transport's message size of 100 and not the size of the caller's buffer. A
// buffer of 99 is refused, and a datagram of 101 is dropped even though the buffer then has room
// for 1000.
TEST(UdpTransport, ReceiveRefusesShortBufferAndDropsOversizedDatagrams) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  p.parent.message_size_max = 100;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  Receiver rx;
  rx.buffer.length = 99;
  TransportLogCapture log;
  // Nothing has been sent yet, so the refusal has to come before the socket is read: a receive
  // that went on to wait would hang here.
  EXPECT_EQ(0, rx.receive(a.p, in));
  EXPECT_TRUE(log.contains("!precondition"));
  rx.buffer.length = 1000;
  RawSender raw;
  std::string big(101, 'x'), fits(100, 'y');
  raw.send(in.port, big.data(), big.size());
  raw.send(in.port, fits.data(), fits.size());
  // One call skips the 101 byte datagram and goes on to the one of 100 bytes.
  ASSERT_EQ(1, rx.receive(a.p, in));
  EXPECT_EQ(100, rx.message.buffer.length);
  EXPECT_TRUE(log.contains("dropped a datagram of 101 bytes"));
}

// A receive socket of the default property holds a reliable writer's window of large samples
// that arrive while nobody reads: on loopback a datagram of 8 KiB takes 16 KiB of the buffer, and
// each one past the buffer is lost and waits for its repair.
TEST(UdpTransport, DefaultReceiveBufferHoldsABurstOfLargeDatagrams) {
  const int64_t rmemMax = receiveBufferMax();
  // The buffer that a socket asks for is limited by the kernel setting, so on a host with a lower
  // limit the test would measure the host and not the transport.
  if (rmemMax < ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT.recv_socket_buffer_size) {
    GTEST_SKIP() << "net.core.rmem_max is " << rmemMax << ": the kernel caps receive buffers below the default";
  }
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  const int s = static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_socket;
  // At 16 KiB of buffer space each, 200 datagrams take 200 * 16384 = 3276800 bytes, about twice
  // their 1660000 bytes of payload.
  constexpr int kDatagrams = 200;
  const std::string datagram(8300, 'w');
  RawSender raw;
  for (int i = 0; i < kDatagrams; ++i) raw.send(in.port, datagram.data(), datagram.size());
  std::vector<char> buffer(65536);
  // Read straight from the socket, past the plug-in. MSG_DONTWAIT makes the loop below end at an
  // empty queue instead of blocking, so the count is what the buffer kept.
  int queued = 0;
  while (recv(s, buffer.data(), buffer.size(), MSG_DONTWAIT) == static_cast<ssize_t>(datagram.size())) ++queued;
  EXPECT_EQ(kDatagrams, queued) << "datagrams the receive buffer dropped";
}

// A receive resource with a group needs multicast enabled, and one without a group needs unicast
// enabled. Each half of the test turns one of them off and asks for the kind that is missing.
TEST(UdpTransport, ReceiveResourceKindsFollowTheEnabledFlags) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  p.multicast_enabled = 0;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  EXPECT_EQ(nullptr, a.udp()->_multisocket);
  ZOVA_Transport_Address group = address("239.255.0.1");
  // A non-null filler, never dereferenced: it shows that a failed creation resets the handle.
  // Cleanup code such as RecvResource destroys whatever is not null, so a stale value would be
  // taken for a live resource.
  ZOVA_Transport_RecvResource_t r = reinterpret_cast<void *>(1);
  ZOVA_Transport_Port_t port = 0;
  EXPECT_FALSE(a.p->create_recvresource_rrEA(a.p, &r, &port, &group, 0));
  EXPECT_EQ(nullptr, r);
  ZOVA_Transport_UDP_Property q = loopbackProperty();
  q.unicast_enabled = 0;
  Plugin b(q);
  ASSERT_NE(nullptr, b.p);
  r = reinterpret_cast<void *>(1);
  EXPECT_FALSE(b.p->create_recvresource_rrEA(b.p, &r, &port, nullptr, 0));
  EXPECT_EQ(nullptr, r);
}

// A unicast receive resource can be shared for its own port without a group and for nothing else:
// another port or a multicast group is refused, and the caller has to create a new resource.
TEST(UdpTransport, ShareAndUnshareOfReceiveResources) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ZOVA_Transport_Address group = address("239.255.0.2");
  EXPECT_TRUE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port, nullptr, 0));
  EXPECT_FALSE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port + 1, nullptr, 0));
  EXPECT_FALSE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port, &group, 0));
  EXPECT_TRUE(a.p->unshare_recvresource_rrEA(a.p, &in.r, in.port, nullptr, 0));
  TransportLogCapture log;
  EXPECT_FALSE(a.p->unshare_recvresource_rrEA(a.p, &in.r, in.port + 1, nullptr, 0));
  EXPECT_TRUE(log.contains("recv_port does not match"));
  EXPECT_FALSE(a.p->unshare_recvresource_rrEA(a.p, &in.r, in.port, &group, 0));
  EXPECT_TRUE(log.contains("does not support multicast"));
}

// Send resources are told apart by priority and not by destination. The resource without a
// priority also serves a multicast group on another port, but not its own destination at priority
// 5.
TEST(UdpTransport, SendResourcesShareByPriority) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  p.send_ping = 0;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  ZOVA_Transport_Address d1 = address("127.0.0.1"), group = address("239.255.0.1");
  SendResource plain(a.p, d1, 7411);
  ASSERT_NE(nullptr, plain.r);
  EXPECT_TRUE(a.p->share_sendresource_srEA(a.p, &plain.r, &group, 7400, 0)) << "one resource serves all";
  EXPECT_FALSE(a.p->share_sendresource_srEA(a.p, &plain.r, &d1, 7411, 5));
  SendResource prioritised(a.p, d1, 7411, 5);
  ASSERT_NE(nullptr, prioritised.r);
  auto *r = static_cast<ZOVA_Transport_UDP_SendResource_t *>(prioritised.r);
  EXPECT_NE(-1, r->_socket) << "a priority owns a socket even without a mask";
  // A different port is no obstacle either, as long as the priority is the same 5.
  EXPECT_TRUE(a.p->share_sendresource_srEA(a.p, &prioritised.r, &d1, 7413, 5));
  // The resource without a priority owns no socket, which the -1 marks.
  EXPECT_EQ(-1, static_cast<ZOVA_Transport_UDP_SendResource_t *>(plain.r)->_socket);
  EXPECT_TRUE(a.p->unshare_sendresource_srEA(a.p, &plain.r, &d1, 7411, 0));
}

// A plain socket stands in for the peer. It must see two pings, one from creating the send
// resource and one from sharing it, although both name the same destination.
TEST(UdpTransport, PingGreetsNewUnicastDestinations) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in me{};
  me.sin_family = AF_INET;
  me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Bound with port 0, so the kernel picks a free one; getsockname then reports the number the
  // ping has to go to.
  ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr *>(&me), sizeof me));
  socklen_t length = sizeof me;
  getsockname(s, reinterpret_cast<sockaddr *>(&me), &length);
  ZOVA_Transport_Port_t port = ntohs(me.sin_port);
  ZOVA_Transport_Address loopback = address("127.0.0.1");
  SendResource out(a.p, loopback, port);
  ASSERT_NE(nullptr, out.r);
  ASSERT_TRUE(a.p->share_sendresource_srEA(a.p, &out.r, &loopback, port, 0));
  char buffer[64];
  // These receives block, so a missing ping makes the test hang rather than fail.
  for (int i = 0; i < 2; ++i) {
    ssize_t n = recv(s, buffer, sizeof buffer, 0);
    ASSERT_EQ(16, n);
    // 4 letters, 4 escaped bytes and 8 letters make 16 bytes. The last escape ends at \x01 because
    // Z is no hexadecimal digit; a letter from A to F there would be read as part of it.
    EXPECT_EQ(0, std::memcmp(buffer, "RTPS\x02\x01\x0F\x01ZOVAPING", 16));
  }
  close(s);
}

TEST(UdpTransport, LocalDestinationsGoToLoopbackOrNowhere) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  sockaddr_storage out{};
  reinterpret_cast<sockaddr_in *>(&out)->sin_family = AF_INET;
  reinterpret_cast<sockaddr_in *>(&out)->sin_port = htons(7400);
  ZOVA_Transport_Address other = address("127.5.6.7");
  ASSERT_TRUE(ZOVA_Transport_UDP_mapDestinationAddress(a.udp(), &out, &other));
  EXPECT_EQ(htonl(0x7F000001u), reinterpret_cast<sockaddr_in *>(&out)->sin_addr.s_addr);
  ZOVA_Transport_Address remote = address("10.1.1.1");
  EXPECT_FALSE(ZOVA_Transport_UDP_is_local_address(a.p, &remote));
  ASSERT_TRUE(ZOVA_Transport_UDP_mapDestinationAddress(a.udp(), &out, &remote));
  EXPECT_EQ(htonl(0x0A010101u), reinterpret_cast<sockaddr_in *>(&out)->sin_addr.s_addr);
  ZOVA_Transport_Address zero{};
  EXPECT_FALSE(ZOVA_Transport_UDP_is_valid_address(a.p, &zero));
}

// With the loopback interface ignored, a send to it reports success but puts nothing on a socket.
// Callers can't take a true result as proof that a datagram left.
TEST(UdpTransport, IgnoredLoopbackSendsNothingAndSucceeds) {
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  p.disable_interface_tracking = 1;
  p.ignore_loopback_interface = 1;
  p.multicast_enabled = 0;
  p.send_ping = 0;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  ZOVA_Transport_Address loopback = address("127.0.0.1");
  SendResource out(a.p, loopback, 7411);
  ASSERT_NE(nullptr, out.r);
  char b[] = "0123456789abcdefXYZ";
  // 19 bytes without the NUL, long enough to be delivered as a message if it were sent.
  ZOVA_Transport_Buffer one{19, b};
  EXPECT_TRUE(a.p->send(a.p, &out.r, &loopback, 7411, 0, &one, 1, testWorker()));
  uint64_t stats[ZOVA_TRANSPORT_UDP_STAT_COUNT];
  ZOVA_Transport_UDP_getStatistics(a.p, stats);
  // 7411 is odd, so a send would have been counted among the user bytes.
  EXPECT_EQ(0u, stats[ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_SENT]);
}

// The priority is cut down to the mask and scaled into the range from low to high. 0x8000 under
// 0xFFFF gives 32768 * 255 / 65535 = 127.5, cut to 127. 0x1FF under 0xFF becomes 0xFF and so 255.
// A mask in the upper half works like one in the lower half, and priority 0 gives the low end,
// here 10.
TEST(UdpTransport, PriorityMapping) {
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  struct {
    int32_t mask, low, high, priority, mapped;
  } cases[] = {
      {0xFFFF, 0, 255, 0x8000, 127},
      {0xFF, 0, 255, 0x80, 128},
      {0xFF, 0, 255, 0x1FF, 255},
      {static_cast<int32_t>(0xFFFF0000u), 0, 255, static_cast<int32_t>(0xFFFF0000u), 255},
      {0xF, 10, 20, 0, 10},
  };
  for (const auto &c : cases) {
    p.transport_priority_mask = c.mask;
    p.transport_priority_mapping_low = c.low;
    p.transport_priority_mapping_high = c.high;
    EXPECT_EQ(c.mapped, ZOVA_Transport_UDP_map_transport_priority(&p, c.priority)) << c.mask << " " << c.priority;
  }
  // A mask of 0 leaves nothing to scale, so the call is refused with a precondition entry and the
  // result is 0.
  p.transport_priority_mask = 0;
  TransportLogCapture log;
  EXPECT_EQ(0, ZOVA_Transport_UDP_map_transport_priority(&p, 5));
  EXPECT_TRUE(log.contains("!precondition"));
}

// Takes a mapped priority down to the kernel: 0x8000 under the mask 0xFFFF maps to 127, which must
// show up as the socket's type of service.
TEST(UdpTransport, PrioritisedSocketsCarryTheTypeOfService) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  p.transport_priority_mask = 0xFFFF;
  p.send_ping = 0;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  ZOVA_Transport_Address loopback = address("127.0.0.1");
  SendResource out(a.p, loopback, 7411, 0x8000);
  ASSERT_NE(nullptr, out.r);
  int tos = 0;
  socklen_t length = sizeof tos;
  ASSERT_EQ(0, getsockopt(static_cast<ZOVA_Transport_UDP_SendResource_t *>(out.r)->_socket, IPPROTO_IP, IP_TOS, &tos,
                          &length));
  // The two lowest bits are the ECN field and are left out on both sides, so the comparison is
  // with 127 & ~3 = 124.
  EXPECT_EQ(127 & ~3, tos & ~3);
  int32_t low = 0, high = 0;
  // The range covers priorities in use. With a single prioritised resource both ends are 127.
  ZOVA_Transport_UDP_getPriorityRange(a.p, &low, &high);
  EXPECT_EQ(127, low);
  EXPECT_EQ(127, high);
}

// True when the resource's socket has a datagram within the time, so that a receive will not block.
bool readableWithin(const RecvResource &r, int milliseconds) {
  // poll returns 0 on a timeout and -1 on a failure, and both count as not readable. Nothing is
  // taken from the queue, so a receive afterwards still finds the datagram.
  pollfd fd{static_cast<ZOVA_Transport_UDP_RecvResource_t *>(r.r)->_socket, POLLIN, 0};
  return poll(&fd, 1, milliseconds) == 1;
}

// Sends to two groups through one send resource and receives both on one receive resource, which
// joins the second group when it is shared.
TEST(UdpTransport, MulticastRoundTripOnLoopback) {
  if (!loopbackMulticastAvailable()) GTEST_SKIP() << "no multicast on loopback here";
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  ASSERT_EQ(1, a.udp()->_interfaceCount);
  ASSERT_NE(0u, a.udp()->_interfaceArray[0].flags & ZOVA_TRANSPORT_IP_FLAG_MULTICAST);
  ZOVA_Transport_Address g1 = address("239.255.0.1"), g2 = address("239.255.0.3");
  RecvResource in(a.p, 0, &g1);
  ASSERT_NE(nullptr, in.r);
  SendResource out(a.p, g1, in.port);
  ASSERT_NE(nullptr, out.r);
  char text[] = "a multicast message of some length";
  // sizeof counts the NUL, which lets the received bytes be compared as a C string.
  ZOVA_Transport_Buffer one{static_cast<int32_t>(sizeof text), text};
  ASSERT_TRUE(a.p->send(a.p, &out.r, &g1, in.port, 0, &one, 1, testWorker()));
  Receiver rx;
  ASSERT_EQ(1, rx.receive(a.p, in));
  EXPECT_STREQ(text, rx.message.buffer.pointer);
  // A second group on the same resource: sharing sends the resource nothing, and the group
  // delivers.
  ASSERT_TRUE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port, &g2, 0));
  // Waits 300 milliseconds for something that must not happen, so this is a check over a limited
  // time.
  EXPECT_FALSE(readableWithin(in, 300)) << "the share sent the resource a datagram";
  char second[] = "to the second group, also long";
  ZOVA_Transport_Buffer two{static_cast<int32_t>(sizeof second), second};
  ASSERT_TRUE(a.p->send(a.p, &out.r, &g2, in.port, 0, &two, 1, testWorker()));
  ASSERT_EQ(1, rx.receive(a.p, in));
  EXPECT_STREQ(second, rx.message.buffer.pointer);
  EXPECT_TRUE(a.p->unshare_recvresource_rrEA(a.p, &in.r, in.port, &g2, 0));
}

// An interface filter that keeps 127.0.0.1 (with multicast) while `up` is set and nothing otherwise:
// the loopback interface goes away and comes back as far as the transport can tell.
struct SwitchedLoopbackFilter {
  // Must stay the first member: the transport holds a pointer to it, and isAllowed casts that
  // pointer back to the whole struct.
  ZOVA_Transport_UDP_InterfaceFilter parent{&isAllowed};
  // Changing it does nothing by itself. The transport notices when it goes through its interfaces
  // again, which the tests bring about by calling the tracker's callback.
  bool up = true;
  static int isAllowed(ZOVA_Transport_UDP_InterfaceFilter *filter, ZOVA_Transport_Plugin *, int *multicast_out,
                       const ZOVA_Transport_IP_Interface_t *interface, const char *) {
    // Both the interface and its multicast use depend on the one switch, so the transport never
    // sees the loopback without multicast through this filter.
    bool keep = reinterpret_cast<SwitchedLoopbackFilter *>(filter)->up &&
                ZOVA_Transport_Address_getIpv4(&interface->address) == 0x7F000001u;
    *multicast_out = keep ? 1 : 0;
    return keep ? 1 : 0;
  }
};

// A transport over the switched loopback interface, without pings, for tests that need multicast
// on loopback (skipped elsewhere).
class UdpSwitchedLoopback : public ::testing::Test {
 protected:
  // A skip here leaves the plug-in null and the test body is not run.
  void SetUp() override {
    if (!loopbackMulticastAvailable()) GTEST_SKIP() << "no multicast on loopback here";
    ZOVA_Transport_UDP_Property property = loopbackProperty();
    property.send_ping = 0;
    // The plug-in is given a pointer to the filter, so the filter is a member of the fixture and
    // stays in place until TearDown has deleted the plug-in.
    plugin = ZOVA_Transport_UDPv4_newI(&property, nullptr, &filter.parent, nullptr);
    ASSERT_NE(nullptr, plugin);
  }
  // Runs after a skipped SetUp too, hence the null test. Resources made in the test body are gone
  // by now, as they must be before their plug-in is deleted.
  void TearDown() override {
    if (plugin != nullptr) plugin->delete_(plugin, nullptr);
  }
  SwitchedLoopbackFilter filter;
  ZOVA_Transport_Plugin *plugin = nullptr;
};

// Takes the interface away and brings it back under a live receive and send resource. Neither is
// created again: the update has to restore the multicast socket and the group membership beneath
// them.
TEST_F(UdpSwitchedLoopback, InterfaceUpdatesCarryMulticastSocketsAndGroupsOver) {
  {
    auto *udp = reinterpret_cast<ZOVA_Transport_UDP *>(plugin);
    ASSERT_EQ(1, udp->_interfaceCount);
    struct Seen {
      int calls = 0;
      int32_t status = -1;
    } seen;
    // The lambdas capture nothing, because the listener holds a plain function pointer. Their
    // state travels through the data pointer instead.
    ZOVA_Transport_Listener listener{&seen, [](void *data, ZOVA_Transport_Plugin *, const ZOVA_Transport_Interface *c) {
                                        ++static_cast<Seen *>(data)->calls;
                                        static_cast<Seen *>(data)->status = c->status;
                                      }};
    ASSERT_TRUE(plugin->register_listener_cEA(plugin, &listener));
    ZOVA_Transport_Address group = address("239.255.0.5");
    RecvResource in(plugin, 0, &group);
    ASSERT_NE(nullptr, in.r);
    SendResource out(plugin, group, in.port);
    ASSERT_NE(nullptr, out.r);
    LoopbackInterfaceEvent eventLoopback(QEX_OSAPI_INTERFACE_TRACKER_EVENT_REMOVED);
    QEXOsapiInterfaceTrackerEvent &event = eventLoopback.event;
    char text[] = "to the group, before and after";
    ZOVA_Transport_Buffer one{static_cast<int32_t>(sizeof text), text};
    Receiver rx;

    // The interface goes: its multicast socket closes and the group is left on it.
    filter.up = false;
    // The filter has to be switched before this call, since the update takes its picture of the
    // interfaces from it. The event tells which interface changed and how.
    ZOVA_Transport_UDP_OnInterfaceChangeCallback(plugin, nullptr, &event);
    EXPECT_EQ(0, udp->_interfaceCount);
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(0, seen.status);
    {
      TransportLogCapture log;
      EXPECT_FALSE(plugin->send(plugin, &out.r, &group, in.port, 0, &one, 1, testWorker())) << "no interface";
      EXPECT_TRUE(log.contains("no sockets to send")) << log.text();
    }

    // It comes back: a new multicast socket and the group joined again, with nothing sent to the
    // resource (its group and port are shared with other sockets of the host).
    filter.up = true;
    // The same event serves again with another kind; its description still names the loopback.
    event.kind = QEX_OSAPI_INTERFACE_TRACKER_EVENT_ADDED;
    ZOVA_Transport_UDP_OnInterfaceChangeCallback(plugin, nullptr, &event);
    ASSERT_EQ(1, udp->_interfaceCount);
    EXPECT_EQ(2, seen.calls);
    EXPECT_EQ(1, seen.status);
    ASSERT_NE(nullptr, udp->_multisocket);
    EXPECT_NE(-1, udp->_multisocket[0]);
    EXPECT_FALSE(readableWithin(in, 300)) << "the join sent the resource a datagram";
    ASSERT_TRUE(plugin->send(plugin, &out.r, &group, in.port, 0, &one, 1, testWorker()));
    // An expected datagram gets up to ten seconds, and the wait ends as soon as it arrives. The
    // poll also keeps a lost membership from turning into a receive that blocks for good.
    ASSERT_TRUE(readableWithin(in, 10000)) << "the group is joined again";
    ASSERT_EQ(1, rx.receive(plugin, in));
    EXPECT_STREQ(text, rx.message.buffer.pointer);
  }
}

// True when the socket is a member of the IPv4 group on 127.0.0.1: a second join is refused as
// "in use". A join that succeeds is undone again.
bool memberOnLoopback(int socket, const ZOVA_Transport_Address &group) {
  ip_mreq request{};
  // The IPv4 address sits in the last four of the 16 address bytes, already in network order, so
  // it is copied without conversion.
  std::memcpy(&request.imr_multiaddr.s_addr, group.network_ordered_value + 12, 4);
  request.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  // The join is the probe. If it succeeds the socket was no member, and the drop restores that
  // state so the question can be asked again.
  if (setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0) {
    setsockopt(socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request);
    return false;
  }
  // errno still belongs to the failed join. Any other error counts as not being a member.
  return errno == EADDRINUSE;
}

// A multicast interface whose flags change while its address stays is still the transport's
// multicast interface: it keeps a multicast send socket and its receive resources stay in the group.
TEST(UdpTransport, FlagChangeOfAnInterfaceKeepsItsMulticastSocketsAndGroups) {
  // Declared before the plug-in, so the fake interfaces stay in place until the transport is gone.
  FakeInterfaceSource source;
  {
    Plugin a(FakeInterfaceSource::property());
    ASSERT_NE(nullptr, a.p);
    ASSERT_EQ(1, a.udp()->_interfaceCount);
    ZOVA_Transport_Address group = address("239.255.0.11");
    RecvResource in(a.p, 0, &group);
    ASSERT_NE(nullptr, in.r);
    int socket = static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_socket;
    ASSERT_TRUE(memberOnLoopback(socket, group));
    LoopbackInterfaceEvent changedLoopback(QEX_OSAPI_INTERFACE_TRACKER_EVENT_CHANGED);
    QEXOsapiInterfaceTrackerEvent &changed = changedLoopback.event;
    // Each round differs from the one before, and the last, with no extra flag, returns to the
    // starting flags. So both gaining and losing a flag are covered.
    for (unsigned extra : {unsigned{IFF_BROADCAST}, unsigned{IFF_POINTOPOINT}, 0u}) {
      SCOPED_TRACE(extra);
      // Stored before the callback, because the update reads the interface list again and has to
      // find the new flags there.
      g_fakeLoopbackFlags.store(IFF_UP | IFF_RUNNING | IFF_LOOPBACK | extra);
      ZOVA_Transport_UDP_OnInterfaceChangeCallback(a.p, nullptr, &changed);
      ASSERT_EQ(1, a.udp()->_interfaceCount);
      // The fake loopback never reports IFF_MULTICAST, yet the transport still has to treat it as
      // a multicast interface.
      ASSERT_NE(0u, a.udp()->_interfaceArray[0].flags & ZOVA_TRANSPORT_IP_FLAG_MULTICAST);
      ASSERT_NE(nullptr, a.udp()->_multisocket);
      EXPECT_NE(-1, a.udp()->_multisocket[0]) << "a multicast send socket on the interface";
      EXPECT_TRUE(memberOnLoopback(socket, group)) << "the group is still joined";
    }
    // The checks above need just the sockets and their memberships. Real delivery also needs a
    // host that carries multicast on loopback.
    if (loopbackMulticastAvailable()) {
      char text[] = "to the group after the flag changes";
      sendText(a.p, group, in.port, text);
      EXPECT_EQ(text, receiveMessage(a.p, in));
    }
  }
}

// A transport on the loopback interface, for tests that need multicast there (skipped elsewhere).
class UdpLoopbackMulticast : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!loopbackMulticastAvailable()) GTEST_SKIP() << "no multicast on loopback here";
    ASSERT_NE(nullptr, a.p);
  }
  // Built with the fixture, so it exists before SetUp decides on a skip, and it outlives the
  // resources declared in a test body.
  Plugin a{loopbackProperty()};
};

// Joining a group that a socket is in already is no failure: a share of the resource's own group
// and a second share of another group count as already added, and the groups still deliver.
TEST_F(UdpLoopbackMulticast, RepeatedShareOfAGroupCountsAsAlreadyAdded) {
  ZOVA_Transport_Address g1 = address("239.255.0.21"), g2 = address("239.255.0.22");
  RecvResource in(a.p, 0, &g1);
  ASSERT_NE(nullptr, in.r);
  TransportLogCapture log;
  EXPECT_TRUE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port, &g1, 0)) << log.text();
  EXPECT_EQ(1, log.count("already been added")) << log.text();
  // The first share of the second group is a real join, so the count stays at 1. The repeated
  // share below raises it to 2.
  EXPECT_TRUE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port, &g2, 0));
  EXPECT_EQ(1, log.count("already been added"));
  EXPECT_TRUE(a.p->share_recvresource_rrEA(a.p, &in.r, in.port, &g2, 0)) << log.text();
  EXPECT_EQ(2, log.count("already been added"));
  char first[] = "to the first group, shared again";
  sendText(a.p, g1, in.port, first);
  EXPECT_EQ(first, receiveMessage(a.p, in));
  char second[] = "to the second group, shared twice";
  sendText(a.p, g2, in.port, second);
  EXPECT_EQ(second, receiveMessage(a.p, in));
}

// An interface that comes back while a resource's socket is still in the group on it: the update's
// join is refused as a repeated one and counts as already added, not as a failure.
TEST_F(UdpSwitchedLoopback, RejoinDuringAnUpdateCountsAsAlreadyAdded) {
  {
    ZOVA_Transport_Address group = address("239.255.0.23");
    RecvResource in(plugin, 0, &group);
    ASSERT_NE(nullptr, in.r);
    LoopbackInterfaceEvent eventLoopback(QEX_OSAPI_INTERFACE_TRACKER_EVENT_REMOVED);
    QEXOsapiInterfaceTrackerEvent &event = eventLoopback.event;
    filter.up = false;
    ZOVA_Transport_UDP_OnInterfaceChangeCallback(plugin, nullptr, &event);
    ASSERT_EQ(0, reinterpret_cast<ZOVA_Transport_UDP *>(plugin)->_interfaceCount);
    // Still (or again) in the group when the interface comes back.
    ip_mreq request{};
    std::memcpy(&request.imr_multiaddr.s_addr, group.network_ordered_value + 12, 4);
    request.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    // Joins behind the transport's back. The call succeeds only if the removal took the socket out
    // of the group, so it checks that as well.
    ASSERT_EQ(0, setsockopt(static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r)->_socket, IPPROTO_IP,
                            IP_ADD_MEMBERSHIP, &request, sizeof request));
    TransportLogCapture log;
    filter.up = true;
    event.kind = QEX_OSAPI_INTERFACE_TRACKER_EVENT_ADDED;
    ZOVA_Transport_UDP_OnInterfaceChangeCallback(plugin, nullptr, &event);
    ASSERT_EQ(1, reinterpret_cast<ZOVA_Transport_UDP *>(plugin)->_interfaceCount);
    // The kernel refuses the second join, and the two log checks tell how the transport took it:
    // as a repeat, without the entry for a failed setsockopt.
    EXPECT_TRUE(log.contains("already been added")) << log.text();
    EXPECT_FALSE(log.contains("setsockopt(ADD_MEMBERSHIP)")) << log.text();
    char text[] = "to the group joined twice over";
    sendText(plugin, group, in.port, text);
    EXPECT_EQ(text, receiveMessage(plugin, in));
  }
}

// Receive sockets on one multicast port: every socket in a group gets each datagram sent to it, and
// a socket gets only the groups it joined itself.
TEST_F(UdpLoopbackMulticast, ReceiveSocketsOnOneMulticastPortGetTheirOwnGroups) {
  ZOVA_Transport_Address g1 = address("239.255.0.24"), g2 = address("239.255.0.25");
  RecvResource first(a.p, 0, &g1);
  ASSERT_NE(nullptr, first.r);
  // Asks for the port the kernel gave the first resource. All three sockets must be able to share
  // it, two of them even in the same group.
  RecvResource second(a.p, first.port, &g1);
  ASSERT_NE(nullptr, second.r);
  RecvResource other(a.p, first.port, &g2);
  ASSERT_NE(nullptr, other.r);
  EXPECT_EQ(first.port, second.port);
  EXPECT_EQ(first.port, other.port);
  char toFirst[] = "to the first group on the shared port";
  // The order of the three sends is the test. The datagram for the second group lies between two
  // for the first, so a socket that received groups it hadn't joined would show the wrong text in
  // its next receive.
  sendText(a.p, g1, first.port, toFirst);
  char toSecond[] = "to the second group on the shared port";
  sendText(a.p, g2, first.port, toSecond);
  char again[] = "to the first group once more, at last";
  sendText(a.p, g1, first.port, again);
  for (RecvResource *in : {&first, &second}) {
    EXPECT_EQ(toFirst, receiveMessage(a.p, *in));
    EXPECT_EQ(again, receiveMessage(a.p, *in)) << "the second group's datagram came in between";
  }
  EXPECT_EQ(toSecond, receiveMessage(a.p, other)) << "the first group's datagram came first";
}

TEST(UdpTransport, MulticastDisabledMakesNoMulticastSocketsInUpdates) {
  ZOVA_Transport_UDP_Property p = loopbackProperty();
  p.multicast_enabled = 0;
  // Starts before the plug-in is created, since the entry about interface tracking is logged
  // during creation.
  TransportLogCapture log;
  Plugin a(p);
  ASSERT_NE(nullptr, a.p);
  EXPECT_TRUE(log.contains("no interface tracking enabled"));
  EXPECT_EQ(nullptr, a.udp()->_interfaceTracker);
  LoopbackInterfaceEvent eventLoopback(QEX_OSAPI_INTERFACE_TRACKER_EVENT_CHANGED);
  QEXOsapiInterfaceTrackerEvent &event = eventLoopback.event;
  // The update must leave the disabled multicast alone: the interface is still counted, but no
  // array of multicast sockets appears.
  ZOVA_Transport_UDP_OnInterfaceChangeCallback(a.p, nullptr, &event);
  EXPECT_EQ(1, a.udp()->_interfaceCount);
  EXPECT_EQ(nullptr, a.udp()->_multisocket);
}

TEST(UdpTransport, Ipv6LoopbackUnicast) {
  if (!ipv6LoopbackAvailable()) GTEST_SKIP() << "no ::1 here";
  ZOVA_Transport_UDP_Property p = loopbackProperty(true);
  p.multicast_enabled = 0;
  Plugin a(p, true);
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  ZOVA_Transport_Address loopback = address("::1");
  SendResource out(a.p, loopback, in.port);
  ASSERT_NE(nullptr, out.r);
  char text[] = "over IPv6 loopback, long enough";
  ZOVA_Transport_Buffer one{static_cast<int32_t>(sizeof text), text};
  ASSERT_TRUE(a.p->send(a.p, &out.r, &loopback, in.port, 0, &one, 1, testWorker()));
  Receiver rx;
  ASSERT_EQ(1, rx.receive(a.p, in));
  EXPECT_STREQ(text, rx.message.buffer.pointer);
  // An IPv4 address in IPv6 form. The property leaves enable_v4mapped at its default, and both
  // creating and sharing a send resource for such a destination are refused.
  ZOVA_Transport_Address mapped = address("::ffff:10.0.0.2");
  ZOVA_Transport_SendResource_t r = nullptr;
  EXPECT_FALSE(a.p->create_sendresource_srEA(a.p, &r, &mapped, 7411, 0));
  EXPECT_FALSE(a.p->share_sendresource_srEA(a.p, &out.r, &mapped, 7411, 0));
  TransportLogCapture log;
  // Priorities are an IPv4 matter here: on an IPv6 transport the call fails and says so in the
  // log.
  EXPECT_FALSE(ZOVA_Transport_UDP_setTransportPriority(a.udp(), a.udp()->_unicastSocket, 5));
  EXPECT_TRUE(log.contains("socket priority disabled for IPv6"));
}

// Failing system calls of sends and receives are logged under their POSIX names.
TEST(UdpTransport, FailedSendAndReceiveNameThePosixCall) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  RecvResource in(a.p);
  ASSERT_NE(nullptr, in.r);
  TransportLogCapture log;
  std::vector<char> tooLong(70000, 'x');  // more than a UDP datagram holds
  ZOVA_Transport_Buffer one{static_cast<int32_t>(tooLong.size()), tooLong.data()};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(in.port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int s = a.udp()->_unicastSocket;
  // Calls the sending step directly with a list of one socket. The result of 0 reports the
  // failure, since 70000 bytes exceed the 65507 a datagram over IPv4 can carry.
  EXPECT_EQ(0, ZOVA_Transport_UDP_sendToMultipleSockets(a.udp(), &s, 1, &one, 1, static_cast<int>(tooLong.size()),
                                                         reinterpret_cast<sockaddr *>(&to), sizeof to));
  EXPECT_TRUE(log.contains("OS sendto() failure")) << log.text();
  // A gather list goes out through sendmsg.
  ZOVA_Transport_Buffer two[2] = {{static_cast<int32_t>(tooLong.size() / 2), tooLong.data()},
                                  {static_cast<int32_t>(tooLong.size() / 2), tooLong.data()}};
  // 35000 + 35000 = 70000 bytes again, but the two buffers lead to another system call and so to
  // another name in the log.
  EXPECT_EQ(0, ZOVA_Transport_UDP_sendToMultipleSockets(a.udp(), &s, 1, two, 2, static_cast<int>(tooLong.size()),
                                                         reinterpret_cast<sockaddr *>(&to), sizeof to));
  EXPECT_TRUE(log.contains("OS sendmsg() failure")) << log.text();
  // A receive whose descriptor is no socket fails in recvfrom.
  auto *r = static_cast<ZOVA_Transport_UDP_RecvResource_t *>(in.r);
  // Kept so that the real socket can be put back below. The resource must hold its own descriptor
  // again before it is used further or destroyed.
  int socket = r->_socket;
  // An open descriptor that is no socket makes the receive fail at once instead of waiting for a
  // datagram.
  r->_socket = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(r->_socket, 0);
  Receiver rx;
  EXPECT_EQ(0, rx.receive(a.p, in));
  close(r->_socket);
  r->_socket = socket;
  EXPECT_TRUE(log.contains("OS recvfrom() failure")) << log.text();
  EXPECT_FALSE(log.contains("WSA")) << log.text();
}

// The transport keeps one spare integer array for reuse. When arrays are given back, the larger
// one stays in the slot and the smaller one is freed.
TEST(UdpTransport, IntArrayCacheKeepsTheLargest) {
  Plugin a(loopbackProperty());
  ASSERT_NE(nullptr, a.p);
  ZOVA_Transport_UDP *u = a.udp();
  int *x = nullptr, *y = nullptr;
  int cx = 0, cy = 0;
  ASSERT_TRUE(ZOVA_Transport_UDP_allocateIntArray(u, &x, 8, &cx));
  ASSERT_TRUE(ZOVA_Transport_UDP_allocateIntArray(u, &y, 3, &cy));
  EXPECT_EQ(8, cx);
  // Remembered while both arrays are handed out, to show that the first array was not in the slot
  // at that time.
  int *cached = u->_spareIntArray;
  ZOVA_Transport_UDP_freeIntArray(u, x, cx);
  ZOVA_Transport_UDP_freeIntArray(u, y, cy);  // smaller: freed
  EXPECT_EQ(x, u->_spareIntArray);
  EXPECT_NE(cached, x);
  int *z = nullptr;
  int cz = 0;
  // Asks for 5 and receives the spare array with its full capacity of 8. The caller has to hand
  // back that capacity and not the size it asked for, as the last call does.
  ASSERT_TRUE(ZOVA_Transport_UDP_allocateIntArray(u, &z, 5, &cz));
  EXPECT_EQ(x, z);
  EXPECT_EQ(8, cz);
  ZOVA_Transport_UDP_freeIntArray(u, z, cz);
}

}  // namespace
