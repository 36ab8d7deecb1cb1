#include "transports/socket_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testsupport/test_env.h"
#include "transports/tests/transport_log_capture.h"
#include "transports/tests/udp_fixture.h"

namespace {

using korvane::test::TransportLogCapture;

TEST(SocketUtil, ConvertsSocketAddresses) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(7410);
  in.sin_addr.s_addr = htonl(0xC0A80102u);
  ZOVA_Transport_Address a;
  std::memset(&a, 0xEE, sizeof a);
  ZOVA_Transport_SocketUtil_Address_to_transportAddress(reinterpret_cast<sockaddr *>(&in), &a, 1);
  EXPECT_EQ(0xC0A80102u, ZOVA_Transport_Address_getIpv4(&a));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(0, a.network_ordered_value[i]);
  char text[ZOVA_TRANSPORT_SOCKETUTIL_SOCKET_ADDRESS_STRING_SIZE];
  ZOVA_Transport_SocketUtil_v4SocketAddress_to_string(&in, text);
  EXPECT_STREQ("[192.168.1.2,7410]", text);

  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(65535);
  in6.sin6_addr.s6_addr[0] = 0xFE;
  in6.sin6_addr.s6_addr[1] = 0x80;
  in6.sin6_addr.s6_addr[15] = 0x01;
  ZOVA_Transport_SocketUtil_Address_to_transportAddress(reinterpret_cast<sockaddr *>(&in6), &a, 2);
  EXPECT_EQ(0xFE, a.network_ordered_value[0]);
  EXPECT_EQ(0x01, a.network_ordered_value[15]);
  ZOVA_Transport_SocketUtil_v6SocketAddress_to_string(&in6, text);
  EXPECT_STREQ("[FE80:0000:0000:0000:0000:0000:0000:0001,65535]", text);

  TransportLogCapture log;
  ZOVA_Transport_Address untouched = a;
  ZOVA_Transport_SocketUtil_Address_to_transportAddress(reinterpret_cast<sockaddr *>(&in6), &a, 3);
  EXPECT_TRUE(log.contains("family parameter not valid"));
  EXPECT_EQ(0, std::memcmp(&untouched, &a, sizeof a));
}

TEST(SocketUtil, ResolvesAddressTextsAndNames) {
  ZOVA_Transport_Address a;
  ASSERT_TRUE(ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(&a, "10.1.2.3", 1));
  EXPECT_EQ(0x0A010203u, ZOVA_Transport_Address_getIpv4(&a));
  ASSERT_TRUE(ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(&a, "localhost", 1));
  EXPECT_EQ(127, a.network_ordered_value[12]);
  ASSERT_TRUE(ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(&a, "::1", 2));
  EXPECT_EQ(1, a.network_ordered_value[15]);
  ASSERT_TRUE(ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(&a, "10.1.2.3", 2));
  EXPECT_EQ(0x0A010203u, ZOVA_Transport_Address_getIpv4(&a));
  TransportLogCapture log;
  const std::string &unknown = korvane::test::unresolvableHostName();
  EXPECT_FALSE(ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(&a, unknown.c_str(), 2));
  EXPECT_TRUE(log.contains("Could not resolve hostname \"" + unknown + "\" to IPv6 address"));
  EXPECT_FALSE(ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(&a, unknown.c_str(), 1));
  EXPECT_TRUE(log.contains("!QEXOsapiSocket_getHostByName"));
  EXPECT_FALSE(ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(&a, "x", 7));
}

TEST(SocketUtil, BindsAndReportsPortInUse) {
  int s1 = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int s2 = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s1, 0);
  ASSERT_GE(s2, 0);
  int port = ZOVA_Transport_UDPv4_Socket_bindWithIp(s1, 0, 0x7F000001u);
  ASSERT_GT(port, 0);
  TransportLogCapture log;
  EXPECT_EQ(0, ZOVA_Transport_UDPv4_Socket_bindWithIp(s2, port, 0x7F000001u));
  char inUse[32];
  std::snprintf(inUse, sizeof inUse, "%#X in use", port);
  EXPECT_TRUE(log.contains(inUse)) << log.text();
  EXPECT_EQ(0, ZOVA_Transport_SocketUtil_bind(s2, 0x7F000001u, port));
  EXPECT_TRUE(log.contains(std::to_string(port) + " port in use"));
  EXPECT_EQ(0, ZOVA_Transport_UDPv4_Socket_bind(s2, 70000));
  EXPECT_TRUE(log.contains("invalid port 70000"));
  close(s1);
  close(s2);
}

TEST(SocketUtil, PlainDatagramRoundTrip) {
  int receiver = ZOVA_Transport_SocketUtil_create(0x7F000001u, 0, 65536, 65536);
  int sender = ZOVA_Transport_SocketUtil_create(0x7F000001u, 0, -1, -1);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  sockaddr_in destination{};
  socklen_t length = sizeof destination;
  ASSERT_EQ(0, getsockname(receiver, reinterpret_cast<sockaddr *>(&destination), &length));
  char payload[] = "twenty-one characters";
  ZOVA_Transport_Buffer out{static_cast<int32_t>(sizeof payload), payload};
  ASSERT_TRUE(ZOVA_Transport_SocketUtil_send_message(sender, &out, &destination));
  char buffer[100];
  ZOVA_Transport_Buffer in{static_cast<int32_t>(sizeof buffer), buffer};
  sockaddr_in source{};
  ASSERT_TRUE(ZOVA_Transport_SocketUtil_receive_message(receiver, &in, &source));
  EXPECT_EQ(static_cast<int32_t>(sizeof payload), in.length);
  EXPECT_STREQ(payload, buffer);
  EXPECT_EQ(htonl(0x7F000001u), source.sin_addr.s_addr);
  EXPECT_TRUE(ZOVA_Transport_SocketUtil_destroy(receiver));
  EXPECT_TRUE(ZOVA_Transport_SocketUtil_destroy(sender));
  EXPECT_TRUE(ZOVA_Transport_SocketUtil_destroy(-1));
  TransportLogCapture log;
  EXPECT_FALSE(ZOVA_Transport_SocketUtil_destroy(receiver));
  EXPECT_TRUE(log.contains("OS close() failure"));
  in.length = 10;
  EXPECT_FALSE(ZOVA_Transport_SocketUtil_receive_message(receiver, &in, &source));
  EXPECT_EQ(-1, in.length);
  EXPECT_TRUE(log.contains("error receiving socket message"));
}

// A failing system call is logged under its POSIX name, once.
TEST(SocketUtil, FailedSendAndReceiveNameThePosixCall) {
  int s = ZOVA_Transport_SocketUtil_create(0x7F000001u, 0, -1, -1);
  ASSERT_GE(s, 0);
  sockaddr_in destination{};
  socklen_t length = sizeof destination;
  ASSERT_EQ(0, getsockname(s, reinterpret_cast<sockaddr *>(&destination), &length));
  std::vector<char> tooLong(70000, 'x');  // more than a UDP datagram holds
  ZOVA_Transport_Buffer out{static_cast<int32_t>(tooLong.size()), tooLong.data()};
  TransportLogCapture log;
  EXPECT_FALSE(ZOVA_Transport_SocketUtil_send_message(s, &out, &destination));
  EXPECT_EQ(1, log.count("OS sendto() failure")) << log.text();
  char buffer[100];
  ZOVA_Transport_Buffer in{static_cast<int32_t>(sizeof buffer), buffer};
  sockaddr_in source{};
  int notASocket = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(notASocket, 0);
  EXPECT_FALSE(ZOVA_Transport_SocketUtil_receive_message(notASocket, &in, &source));
  EXPECT_EQ(1, log.count("OS recvmsg() failure")) << log.text();
  EXPECT_FALSE(log.contains("WSA")) << log.text();
  EXPECT_FALSE(log.contains("recvfrom")) << log.text();
  close(notASocket);
  close(s);
}

TEST(SocketUtil, BindsIpv6Loopback) {
  if (!korvane::test::ipv6LoopbackAvailable()) GTEST_SKIP() << "no ::1 here";
  int s = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  uint8_t loopback[16] = {};
  loopback[15] = 1;
  EXPECT_GT(ZOVA_Transport_UDPv6_Socket_bind_with_ip(s, 0, loopback), 0);
  TransportLogCapture log;
  EXPECT_EQ(0, ZOVA_Transport_UDPv6_Socket_bind_with_ip(s, 0, nullptr));
  EXPECT_TRUE(log.contains("!precondition: ip_in == ((void *)0)"));
  close(s);
}

}  // namespace
