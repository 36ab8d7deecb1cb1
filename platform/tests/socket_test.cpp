/*
 * Drives the socket layer against real kernel sockets, mostly on loopback, and checks each step
 * from up to three sides: the return value, the code from QEXOsapiSocket_getLastError, and the
 * text captured in the log. Results are confirmed where possible with direct system calls such as
 * getsockopt, fcntl and getsockname, so the layer is not judged by its own answers alone. The
 * fixture shares a descriptor list and a log capture with its tests, and a test clears the log
 * before a step whose messages must be told apart from earlier ones. Tests that need IPv6,
 * multicast or a resolvable host name skip themselves where the host lacks it.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/log_capture.h"
#include "testsupport/test_env.h"

namespace {

// A host name that cannot resolve and is refused before any query leaves the host: its first
// label is longer than the 63 characters a DNS label may hold.
constexpr const char *kUnresolvableHost = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.invalid";


class SocketTest : public ::testing::Test {
 protected:
  // GoogleTest runs this even after a failed ASSERT has left the test body early, so registered
  // sockets are still released. A test must not close a registered descriptor itself: the second
  // close here could hit an unrelated file that has been given the same number.
  void TearDown() override {
    for (int s : sockets_) {
      close(s);
    }
  }
  bool logged(const std::string &text) const { return log_.contains(text); }
  size_t logCount() const { return log_.all().size(); }
  // A failed create is passed on unregistered, so callers can test for a negative value and skip
  // when IPv6 is absent. Nothing runs between the failure and the return that would disturb errno,
  // which CreateMapsKindsAndRefusesOthers reads afterwards.
  int make(int kind) {
    int s = QEXOsapiSocket_create(kind);
    if (s >= 0) {
      sockets_.push_back(s);
    }
    return s;
  }
  // A UDP socket bound to 127.0.0.1 on a port of the system's choice; *port gets the port.
  int boundLoopback(int *port) {
    // The address filled in by the bind is discarded; callers need only the port. A failed bind
    // leaves 0 in *port, which is why some callers assert that it is greater than 0.
    int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
    sockaddr_in a;
    *port = QEXOsapiSocket_bindWithIP(s, &a, INADDR_LOOPBACK, 0);
    return s;
  }
  // Takes the port in host order, as the bind functions return it, and converts it to the network
  // order that sockaddr_in needs.
  static sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  // Returns as soon as something is pending, so the long default costs time only on failure.
  // Checks that nothing arrives wait out the whole timeout and therefore pass a short one. A
  // timeout and a poll error both give false.
  static bool readable(int s, int ms = 5000) {
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
  }
  korvane::test::LogCapture log_;
  std::vector<int> sockets_;
};

// Asks the kernel directly, so an option set through the layer is not confirmed by the layer's own
// getter. Starting from -1 keeps a failed read from passing as an option that is 0 or 1.
int intOption(int s, int level, int name) {
  int v = -1;
  socklen_t l = sizeof v;
  EXPECT_EQ(0, getsockopt(s, level, name, &v, &l));
  return v;
}

TEST_F(SocketTest, ModuleStartsOnceAndStaysStarted) {
  EXPECT_EQ(1, QEXOsapiSocketModule_init());
  EXPECT_EQ(1, QEXOsapiSocketModule_init());
  // The 0 from finalize is expected here, and the init after it must still answer 1.
  EXPECT_EQ(0, QEXOsapiSocketModule_finalize());
  EXPECT_EQ(1, QEXOsapiSocketModule_init());
}

TEST_F(SocketTest, FamilyFromKind) {
  EXPECT_EQ(AF_INET, QEXOsapiSocket_addressFamilyFromKind(QEX_OSAPI_SOCKET_FAMILY_IPv4));
  EXPECT_EQ(AF_INET6, QEXOsapiSocket_addressFamilyFromKind(QEX_OSAPI_SOCKET_FAMILY_IPv6));
  EXPECT_FALSE(logged("family not supported"));
  for (int kind : {0, 3, -1, 16}) {
    // Cleared for each kind, so a message left by the previous one cannot satisfy the check below.
    log_.clear();
    EXPECT_EQ(0, QEXOsapiSocket_addressFamilyFromKind(kind)) << kind;
    EXPECT_TRUE(logged("!family not supported")) << kind;
  }
}

TEST_F(SocketTest, CreateMapsKindsAndRefusesOthers) {
  struct Case {
    int kind;
    int domain;
    int type;
  } cases[] = {
      {QEX_OSAPI_SOCKET_KIND_UDPv4, AF_INET, SOCK_DGRAM},
      {QEX_OSAPI_SOCKET_KIND_TCPv4, AF_INET, SOCK_STREAM},
      {QEX_OSAPI_SOCKET_KIND_UDPv4_OVERLAPPED, AF_INET, SOCK_DGRAM},
      {QEX_OSAPI_SOCKET_KIND_TCPv4_OVERLAPPED, AF_INET, SOCK_STREAM},
      {QEX_OSAPI_SOCKET_KIND_UDPv6, AF_INET6, SOCK_DGRAM},
      {QEX_OSAPI_SOCKET_KIND_TCPv6, AF_INET6, SOCK_STREAM},
  };
  for (const Case &c : cases) {
    int s = make(c.kind);
    // Only an IPv6 row may be passed over, and only for this one error. Any other failure falls
    // through to the assertion.
    if (s < 0 && c.domain == AF_INET6 && errno == EAFNOSUPPORT) {
      continue;  // no IPv6 on this host
    }
    ASSERT_GE(s, 0) << c.kind;
    EXPECT_EQ(c.domain, intOption(s, SOL_SOCKET, SO_DOMAIN)) << c.kind;
    EXPECT_EQ(c.type, intOption(s, SOL_SOCKET, SO_TYPE)) << c.kind;
    // The descriptor must be marked close-on-exec, or a program started by this process would
    // inherit the open socket.
    EXPECT_NE(0, fcntl(s, F_GETFD) & FD_CLOEXEC) << c.kind;
  }
  EXPECT_FALSE(logged("!precondition"));
  for (int kind : {4, 18, -1, 15}) {
    log_.clear();
    EXPECT_EQ(-1, QEXOsapiSocket_create(kind)) << kind;
    EXPECT_TRUE(logged("!precondition")) << kind;
  }
}

TEST_F(SocketTest, BindToPortZeroReportsTheChosenPort) {
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  sockaddr_in a;
  // Port 0 lets the system choose. The return value is the chosen port in host order, while the
  // address structure receives it in network order, hence the htons and ntohs in the comparisons.
  int port = QEXOsapiSocket_bind(s, &a, 0);
  ASSERT_GT(port, 0);
  sockaddr_in check{};
  socklen_t l = sizeof check;
  ASSERT_EQ(0, getsockname(s, reinterpret_cast<sockaddr *>(&check), &l));
  EXPECT_EQ(port, ntohs(check.sin_port));
  EXPECT_EQ(AF_INET, a.sin_family);
  EXPECT_EQ(htons(static_cast<uint16_t>(port)), a.sin_port);
  // QEXOsapiSocket_bind takes no address and binds to the wildcard, which is 0 in either byte
  // order.
  EXPECT_EQ(0u, a.sin_addr.s_addr);

  int t = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  // The address goes in as a host-order number and comes back in the structure in network order.
  int loopbackPort = QEXOsapiSocket_bindWithIP(t, &a, INADDR_LOOPBACK, 0);
  ASSERT_GT(loopbackPort, 0);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), a.sin_addr.s_addr);
  EXPECT_EQ(0u, logCount());
}

TEST_F(SocketTest, BindToAPortInUseFailsQuietly) {
  int port = 0;
  // The descriptor returned is not needed here: the fixture keeps the socket open until TearDown,
  // and so the port stays taken.
  boundLoopback(&port);
  ASSERT_GT(port, 0);
  int other = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  sockaddr_in a;
  log_.clear();
  // Neither socket has SO_REUSEADDR set, so the second bind to the same address and port must
  // fail. The caller learns of it from the 0 and the error code alone; nothing may be logged.
  EXPECT_EQ(0, QEXOsapiSocket_bindWithIP(other, &a, INADDR_LOOPBACK, port));
  EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_ADDRESS_IN_USE, QEXOsapiSocket_getLastError());
  EXPECT_EQ(0u, logCount()) << log_.text();
}

TEST_F(SocketTest, BindRefusesPortsOutsideTheRangeAndLeavesTheSocketUnbound) {
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  sockaddr_in a;
  // Cutting these values to 16 bits would turn them into usable ports: 65536 becomes 0, which asks
  // for a port of the system's choice, 65536 + 7410 becomes 7410, and -1 and 0x7FFFFFFF become
  // 65535. The range check therefore has to come before the conversion to a port field.
  for (int port : {-1, 65536, 65536 + 7410, 0x7FFFFFFF}) {
    EXPECT_EQ(0, QEXOsapiSocket_bind(s, &a, port)) << port;
    EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_INVALID_ARGUMENT, QEXOsapiSocket_getLastError()) << port;
  }
  // A missing output address is refused in the same quiet way as a bad port.
  EXPECT_EQ(0, QEXOsapiSocket_bind(s, nullptr, 0));
  EXPECT_EQ(0u, logCount()) << log_.text();
  // Still unbound: a real bind succeeds.
  EXPECT_GT(QEXOsapiSocket_bind(s, &a, 0), 0);
}

TEST_F(SocketTest, BindOfAnUnusableAddressIsLogged) {
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  sockaddr_in a;
  // 192.0.2.1 (a documentation address) belongs to no interface here.
  EXPECT_EQ(0, QEXOsapiSocket_bindWithIP(s, &a, 0xC0000201u, 0));
  EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_ADDRESS_NOT_AVAILABLE, QEXOsapiSocket_getLastError());
  // 0X63 is 99, EADDRNOTAVAIL on Linux. Unlike a port in use, this failure is expected to leave a
  // message.
  EXPECT_TRUE(logged("OS bind() failure, error 0X63"));
}

TEST_F(SocketTest, BindIPv6) {
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv6);
  if (s < 0) {
    GTEST_SKIP() << "no IPv6 sockets here";
  }
  sockaddr_in6 a;
  int port = QEXOsapiSocket6_bind(s, &a, 0);
  ASSERT_GT(port, 0);
  EXPECT_EQ(AF_INET6, a.sin6_family);
  EXPECT_EQ(htons(static_cast<uint16_t>(port)), a.sin6_port);
  int t = make(QEX_OSAPI_SOCKET_KIND_UDPv6);
  // This bind fails, so t is still unbound for the next two calls, and their refusals come from
  // the bad port (70000 is above 65535) and the null address rather than from an earlier bind.
  EXPECT_EQ(0, QEXOsapiSocket6_bind(t, &a, port));
  EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_ADDRESS_IN_USE, QEXOsapiSocket_getLastError());
  EXPECT_EQ(0, QEXOsapiSocket6_bind(t, &a, 70000));
  EXPECT_EQ(0, QEXOsapiSocket6_bindWithIP(t, &a, nullptr, 0));
  EXPECT_EQ(0u, logCount()) << log_.text();
}

TEST_F(SocketTest, OptionsReachTheSystemOption) {
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  int on = 1;
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_REUSEPORT, &on, sizeof on));
  // The REUSEPORT code of the layer ends up as SO_REUSEADDR, not as the system's SO_REUSEPORT.
  EXPECT_EQ(1, intOption(s, SOL_SOCKET, SO_REUSEADDR));
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_BROADCAST, &on, sizeof on));
  EXPECT_EQ(1, intOption(s, SOL_SOCKET, SO_BROADCAST));
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_UDP_NOCHECKSUM, &on, sizeof on));
  EXPECT_EQ(1, intOption(s, SOL_SOCKET, SO_NO_CHECK));
  int ttl = 7;
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_TTL, &ttl, sizeof ttl));
  EXPECT_EQ(7, intOption(s, IPPROTO_IP, IP_MULTICAST_TTL));
  int tos = 0x28;
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_TOS, &tos, sizeof tos));
  EXPECT_EQ(0x28, intOption(s, IPPROTO_IP, IP_TOS));
  int size = 65536;
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_RECVBUF, &size, sizeof size));
  int read = 0;
  int length = sizeof read;
  ASSERT_EQ(0, QEXOsapiSocket_getOption(s, QEX_OSAPI_SOCKET_OPTION_RECVBUF, &read, &length));
  EXPECT_EQ(static_cast<int>(sizeof read), length);
  // Linux doubles the requested size and reports the doubled value, so 65536 normally reads back
  // as 131072. An equality check would fail.
  EXPECT_GE(read, size);  // the system keeps room for its own bookkeeping on top

  // Exclusive use is what a bind here is without SO_REUSEADDR; reading it reports the complement.
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_EXCLUSIVEADDRUSE, &on, sizeof on));
  int exclusive = -1;
  length = sizeof exclusive;
  ASSERT_EQ(0, QEXOsapiSocket_getOption(s, QEX_OSAPI_SOCKET_OPTION_EXCLUSIVEADDRUSE, &exclusive, &length));
  EXPECT_EQ(0, exclusive);
  int t = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  // The length is both input and output, so it is set to the buffer size again before each read.
  length = sizeof exclusive;
  ASSERT_EQ(0, QEXOsapiSocket_getOption(t, QEX_OSAPI_SOCKET_OPTION_EXCLUSIVEADDRUSE, &exclusive, &length));
  EXPECT_EQ(1, exclusive);

  int tcp = make(QEX_OSAPI_SOCKET_KIND_TCPv4);
  ASSERT_EQ(0, QEXOsapiSocket_setOption(tcp, QEX_OSAPI_SOCKET_OPTION_NODELAY, &on, sizeof on));
  EXPECT_EQ(1, intOption(tcp, IPPROTO_TCP, TCP_NODELAY));
  // Linger is a structure rather than an int: switched on, with a time of 3 seconds. Reading both
  // fields back shows that the whole structure passes through in each direction.
  linger l{1, 3};
  ASSERT_EQ(0, QEXOsapiSocket_setOption(tcp, QEX_OSAPI_SOCKET_OPTION_LINGER, &l, sizeof l));
  linger back{};
  length = sizeof back;
  ASSERT_EQ(0, QEXOsapiSocket_getOption(tcp, QEX_OSAPI_SOCKET_OPTION_LINGER, &back, &length));
  EXPECT_EQ(1, back.l_onoff);
  EXPECT_EQ(3, back.l_linger);
  EXPECT_EQ(0u, logCount()) << log_.text();
}

TEST_F(SocketTest, UnlistedOptionCodesAreRefused) {
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  int on = 1;
  int length = sizeof on;
  // Each row must be turned down by the layer's own check, which the precondition message proves;
  // a refusal by the system would also give -1. V6ONLY is valid only for IPv6, BLOCK can be set
  // but not read, and the last row pairs a good option code with a family that does not exist.
  struct Case {
    int code;
    int family;
    bool get;
  } cases[] = {
      {QEX_OSAPI_SOCKET_OPTION_V6ONLY, QEX_OSAPI_SOCKET_FAMILY_IPv4, false},
      {QEX_OSAPI_SOCKET_OPTION_V6ONLY, QEX_OSAPI_SOCKET_FAMILY_IPv4, true},
      {0x10000, QEX_OSAPI_SOCKET_FAMILY_IPv4, false},
      {0x0003, QEX_OSAPI_SOCKET_FAMILY_IPv6, false},
      {0, QEX_OSAPI_SOCKET_FAMILY_IPv4, true},
      {QEX_OSAPI_SOCKET_OPTION_BLOCK, QEX_OSAPI_SOCKET_FAMILY_IPv4, true},
      {QEX_OSAPI_SOCKET_OPTION_BLOCK, QEX_OSAPI_SOCKET_FAMILY_IPv6, true},
      {QEX_OSAPI_SOCKET_OPTION_SENDBUF, 3, false},
  };
  for (const Case &c : cases) {
    log_.clear();
    int r;
    if (c.get) {
      // Reads go through the getter of the row's family, whereas writes take the family as an
      // argument. The socket stays an IPv4 one even for the IPv6 rows, since the refusal depends
      // on the code and the family passed in.
      r = c.family == QEX_OSAPI_SOCKET_FAMILY_IPv4 ? QEXOsapiSocket_getOption(s, c.code, &on, &length)
                                                   : QEXOsapiSocket6_getOption(s, c.code, &on, &length);
    } else {
      r = QEXOsapiSocket46_setOption(s, c.code, &on, sizeof on, c.family);
    }
    EXPECT_EQ(-1, r) << c.code;
    EXPECT_TRUE(logged("!precondition")) << c.code;
  }
}

TEST_F(SocketTest, IPv6Options) {
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv6);
  if (s < 0) {
    GTEST_SKIP() << "no IPv6 sockets here";
  }
  // Testing both values shows that the argument is carried through, whatever the system default
  // is. The socket must still be unbound, because Linux refuses to change this option after a
  // bind.
  for (int v : {1, 0}) {
    ASSERT_EQ(0, QEXOsapiSocket6_setOption(s, QEX_OSAPI_SOCKET_OPTION_V6ONLY, &v, sizeof v));
    EXPECT_EQ(v, intOption(s, IPPROTO_IPV6, IPV6_V6ONLY));
    int back = -1;
    int length = sizeof back;
    ASSERT_EQ(0, QEXOsapiSocket6_getOption(s, QEX_OSAPI_SOCKET_OPTION_V6ONLY, &back, &length));
    EXPECT_EQ(v, back);
  }
  int hops = 9;
  ASSERT_EQ(0, QEXOsapiSocket6_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_TTL, &hops, sizeof hops));
  EXPECT_EQ(9, intOption(s, IPPROTO_IPV6, IPV6_MULTICAST_HOPS));
  // Codes the IPv6 table does not hold go to the IPv4 mapping.
  int on = 1;
  ASSERT_EQ(0, QEXOsapiSocket6_setOption(s, QEX_OSAPI_SOCKET_OPTION_REUSEPORT, &on, sizeof on));
  EXPECT_EQ(1, intOption(s, SOL_SOCKET, SO_REUSEADDR));
  EXPECT_EQ(0u, logCount()) << log_.text();
  // Type of service has no IPv6 option here: the system refuses it, nothing is logged.
  int tos = 0x28;
  // The code is known to the layer, so no precondition message appears. The failure shows only as
  // -1 and a nonzero last error.
  EXPECT_EQ(-1, QEXOsapiSocket6_setOption(s, QEX_OSAPI_SOCKET_OPTION_TOS, &tos, sizeof tos));
  EXPECT_NE(0, QEXOsapiSocket_getLastError());
  EXPECT_FALSE(logged("!precondition"));
}

TEST_F(SocketTest, BlockingMode) {
  for (int kind : {QEX_OSAPI_SOCKET_KIND_UDPv4, QEX_OSAPI_SOCKET_KIND_UDPv6}) {
    int s = make(kind);
    if (s < 0) {
      continue;
    }
    int family = kind == QEX_OSAPI_SOCKET_KIND_UDPv4 ? QEX_OSAPI_SOCKET_FAMILY_IPv4 : QEX_OSAPI_SOCKET_FAMILY_IPv6;
    EXPECT_EQ(0, fcntl(s, F_GETFL) & O_NONBLOCK);
    // 0 asks for non-blocking and 1 for blocking, so O_NONBLOCK is the inverse of the value. The
    // flag is read with fcntl after each change, for the option code as well as for
    // QEXOsapiSocket_setBlocking.
    int value = 0;
    ASSERT_EQ(0, QEXOsapiSocket46_setOption(s, QEX_OSAPI_SOCKET_OPTION_BLOCK, &value, sizeof value, family));
    EXPECT_NE(0, fcntl(s, F_GETFL) & O_NONBLOCK);
    // A receive on an empty non-blocking socket returns at once with would-block.
    char buffer[16];
    EXPECT_EQ(-1, QEXOsapiSocket_recvFrom(s, buffer, sizeof buffer, nullptr, nullptr));
    EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_WOULD_BLOCK, QEXOsapiSocket_getLastError());
    value = 1;
    ASSERT_EQ(0, QEXOsapiSocket46_setOption(s, QEX_OSAPI_SOCKET_OPTION_BLOCK, &value, sizeof value, family));
    EXPECT_EQ(0, fcntl(s, F_GETFL) & O_NONBLOCK);
    ASSERT_EQ(0, QEXOsapiSocket_setBlocking(s, 0));
    EXPECT_NE(0, fcntl(s, F_GETFL) & O_NONBLOCK);
    ASSERT_EQ(0, QEXOsapiSocket_setBlocking(s, 1));
    EXPECT_EQ(0, fcntl(s, F_GETFL) & O_NONBLOCK);
  }
  EXPECT_EQ(0u, logCount()) << log_.text();
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  // Only 0 and 1 are accepted; other nonzero values do not count as true. Both ways of setting the
  // mode must refuse them.
  for (int bad : {2, -1}) {
    log_.clear();
    EXPECT_EQ(-1, QEXOsapiSocket_setBlocking(s, bad));
    EXPECT_TRUE(logged("!precondition"));
    log_.clear();
    EXPECT_EQ(-1, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_BLOCK, &bad, sizeof bad));
    EXPECT_TRUE(logged("!precondition"));
  }
  // The refused values must not have touched the mode, so the socket is still blocking as created.
  EXPECT_EQ(0, fcntl(s, F_GETFL) & O_NONBLOCK);
  // The failure of the system call itself is returned as -1.
  int value = 0;
  EXPECT_EQ(-1, QEXOsapiSocket_setOption(-1, QEX_OSAPI_SOCKET_OPTION_BLOCK, &value, sizeof value));
  int n = 0;
  EXPECT_EQ(-1, QEXOsapiSocket_ioctl(-1, FIONREAD, &n));
  EXPECT_EQ(EBADF, QEXOsapiSocket_getLastError());
}

TEST_F(SocketTest, IPv4LoopbackSendAndReceive) {
  int receivePort = 0;
  int r = boundLoopback(&receivePort);
  int sendPort = 0;
  // The sender is bound too, so that its port is known and can be compared with the source address
  // the receiver reports.
  int s = boundLoopback(&sendPort);
  sockaddr_in to = loopback(receivePort);
  const char text[] = "lot 17 to the conche";
  // sizeof counts the terminating zero, so 21 bytes travel for 20 characters. The string
  // comparison on the received buffer relies on that zero.
  ASSERT_EQ(static_cast<int>(sizeof text),
            QEXOsapiSocket_sendTo(s, text, sizeof text, reinterpret_cast<sockaddr *>(&to), sizeof to));
  // The receive below blocks. Waiting here first makes a lost datagram a test failure instead of a
  // hang.
  ASSERT_TRUE(readable(r));
  char buffer[64];
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  ASSERT_EQ(static_cast<int>(sizeof text),
            QEXOsapiSocket_recvFrom(r, buffer, sizeof buffer, reinterpret_cast<sockaddr *>(&from), &fromLength));
  EXPECT_STREQ(text, buffer);
  EXPECT_EQ(sizeof from, fromLength);
  EXPECT_EQ(htons(static_cast<uint16_t>(sendPort)), from.sin_port);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), from.sin_addr.s_addr);

  // A datagram exactly as long as the buffer is delivered; the receive works without a source.
  ASSERT_EQ(8, QEXOsapiSocket_sendTo(s, "12345678", 8, reinterpret_cast<sockaddr *>(&to), sizeof to));
  ASSERT_TRUE(readable(r));
  EXPECT_EQ(8, QEXOsapiSocket_recvFrom(r, buffer, 8, nullptr, nullptr));
  EXPECT_EQ(0, std::memcmp(buffer, "12345678", 8));
  EXPECT_EQ(0u, logCount()) << log_.text();
}

TEST_F(SocketTest, DatagramLongerThanTheBufferIsDroppedNotCut) {
  int receivePort = 0;
  int r = boundLoopback(&receivePort);
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  sockaddr_in to = loopback(receivePort);
  std::string longOne(100, 'x');
  ASSERT_EQ(100, QEXOsapiSocket_sendTo(s, longOne.data(), 100, reinterpret_cast<sockaddr *>(&to), sizeof to));
  // Both datagrams are queued before the receive. The one call has to discard the 100-byte
  // datagram, which does not fit into 50 bytes, and go on to the next; with nothing behind it, a
  // blocking socket would wait.
  ASSERT_EQ(5, QEXOsapiSocket_sendTo(s, "short", 5, reinterpret_cast<sockaddr *>(&to), sizeof to));
  ASSERT_TRUE(readable(r));
  char buffer[50];
  std::memset(buffer, 0, sizeof buffer);
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  EXPECT_EQ(5, QEXOsapiSocket_recvFrom(r, buffer, sizeof buffer, reinterpret_cast<sockaddr *>(&from), &fromLength));
  EXPECT_EQ(0, std::memcmp(buffer, "short", 5));
  EXPECT_TRUE(logged("dropped a datagram longer than the receive buffer of 50 bytes"));

  // On a non-blocking socket a dropped datagram with nothing behind it reports would-block.
  ASSERT_EQ(0, QEXOsapiSocket_setBlocking(r, 0));
  ASSERT_EQ(100, QEXOsapiSocket_sendTo(s, longOne.data(), 100, reinterpret_cast<sockaddr *>(&to), sizeof to));
  // The oversized datagram makes the socket readable although the receive then has nothing to
  // return. Readiness from poll is thus no promise that QEXOsapiSocket_recvFrom delivers data.
  ASSERT_TRUE(readable(r));
  EXPECT_EQ(-1, QEXOsapiSocket_recvFrom(r, buffer, sizeof buffer, nullptr, nullptr));
  EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_WOULD_BLOCK, QEXOsapiSocket_getLastError());
}

TEST_F(SocketTest, SendRefusesEmptyBuffers) {
  int port = 0;
  int s = boundLoopback(&port);
  sockaddr_in to = loopback(port);
  // UDP itself allows an empty datagram, but the layer refuses it and reports 0 bytes sent, as it
  // does for a null buffer.
  EXPECT_EQ(0, QEXOsapiSocket_sendTo(s, "x", 0, reinterpret_cast<sockaddr *>(&to), sizeof to));
  EXPECT_TRUE(logged("!precondition"));
  log_.clear();
  EXPECT_EQ(0, QEXOsapiSocket_sendTo(s, nullptr, 4, reinterpret_cast<sockaddr *>(&to), sizeof to));
  EXPECT_TRUE(logged("!precondition"));
  // A failed send is a warning and returns 0.
  log_.clear();
  EXPECT_EQ(0, QEXOsapiSocket_sendTo(-1, "x", 1, reinterpret_cast<sockaddr *>(&to), sizeof to));
  // 0X9 is EBADF, caused by the descriptor -1.
  EXPECT_TRUE(logged("OS sendto() failure, error 0X9"));
  EXPECT_EQ(EBADF, QEXOsapiSocket_getLastError());
}

TEST_F(SocketTest, PartialSendReturnsThePartialCountWithAWarning) {
  int pair[2];
  // A UDP send takes the whole datagram or fails, so a stream socket is needed to get a short
  // count.
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
  sockets_.push_back(pair[0]);
  sockets_.push_back(pair[1]);
  // Nobody reads from the other end. A blocking send would wait forever once the buffers are full,
  // while a non-blocking one returns what it has placed so far.
  ASSERT_EQ(0, QEXOsapiSocket_setBlocking(pair[0], 0));
  // 4 MiB is meant to exceed what the socket buffers hold, so that only part of it can be
  // accepted.
  std::vector<char> big(4 * 1024 * 1024, 'c');
  int sent = QEXOsapiSocket_sendTo(pair[0], big.data(), static_cast<int>(big.size()), nullptr, 0);
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<int>(big.size()));
  EXPECT_TRUE(logged("OS sendto() failure"));
}

TEST_F(SocketTest, GatherSendThroughEverySocket) {
  int receivePort = 0;
  int r = boundLoopback(&receivePort);
  int a = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  int b = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  char header[] = "RTPS";
  char body[] = "-body-";
  char tail[] = "end";
  // The pieces add up to 4 + 0 + 6 + 3 = 13 bytes. A null pointer is allowed when its length is 0,
  // but not with a length of 3, as the refused cases further down show.
  QEXOsapiSocketBuffer buffers[] = {{4, header}, {0, nullptr}, {6, body}, {3, tail}};
  // The -1 is an empty slot: it is passed over without a message, and the datagram goes out once
  // through a and once through b. That is why two copies are read below.
  int sockets[] = {a, -1, b};
  sockaddr_in to = loopback(receivePort);
  EXPECT_EQ(13, QEXOsapiSocket_sendMessageN(sockets, 3, 0, buffers, 4, reinterpret_cast<sockaddr *>(&to), sizeof to));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(readable(r));
    char buffer[64];
    ASSERT_EQ(13, QEXOsapiSocket_recvFrom(r, buffer, sizeof buffer, nullptr, nullptr));
    EXPECT_EQ(0, std::memcmp(buffer, "RTPS-body-end", 13));
  }
  EXPECT_EQ(0u, logCount()) << log_.text();

  // More buffers than fit on the stack.
  std::vector<QEXOsapiSocketBuffer> many(100, QEXOsapiSocketBuffer{1, tail});
  EXPECT_EQ(100, QEXOsapiSocket_sendMessageN(&a, 1, 0, many.data(), 100, reinterpret_cast<sockaddr *>(&to), sizeof to));
  ASSERT_TRUE(readable(r));
  char buffer[128];
  EXPECT_EQ(100, QEXOsapiSocket_recvFrom(r, buffer, sizeof buffer, nullptr, nullptr));

  // A failing socket is skipped with a warning; the result is the last successful send.
  int withBad[] = {a, 987654};
  log_.clear();
  EXPECT_EQ(13, QEXOsapiSocket_sendMessageN(withBad, 2, 0, buffers, 4, reinterpret_cast<sockaddr *>(&to), sizeof to));
  EXPECT_TRUE(logged("OS sendto() failure"));
  int onlyBad[] = {987654};
  // When no socket succeeds the result is 0. The value -1 is kept for the bad buffer lists checked
  // next.
  EXPECT_EQ(0, QEXOsapiSocket_sendMessageN(onlyBad, 1, 0, buffers, 4, reinterpret_cast<sockaddr *>(&to), sizeof to));

  QEXOsapiSocketBuffer negative[] = {{-1, body}};
  QEXOsapiSocketBuffer missing[] = {{3, nullptr}};
  struct Bad {
    const QEXOsapiSocketBuffer *buffers;
    int count;
  } bad[] = {{nullptr, 1}, {buffers, 0}, {buffers, -1}, {negative, 1}, {missing, 1}};
  for (const Bad &c : bad) {
    log_.clear();
    EXPECT_EQ(-1, QEXOsapiSocket_sendMessageN(sockets, 1, 0, c.buffers, c.count, reinterpret_cast<sockaddr *>(&to),
                                              sizeof to));
    EXPECT_TRUE(logged("!precondition"));
  }
}

TEST_F(SocketTest, IPv6LoopbackSendAndReceive) {
  if (!korvane::test::ipv6LoopbackAvailable()) {
    GTEST_SKIP() << "no ::1 here";
  }
  int r = make(QEX_OSAPI_SOCKET_KIND_UDPv6);
  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv6);
  sockaddr_in6 a;
  // The IPv6 address is passed as its 16 raw bytes, already in network order, not as a number like
  // the IPv4 one.
  int port = QEXOsapiSocket6_bindWithIP(r, &a, in6addr_loopback.s6_addr, 0);
  ASSERT_GT(port, 0);
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_addr = in6addr_loopback;
  to.sin6_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(6, QEXOsapiSocket_sendTo(s, "cocoa6", 6, reinterpret_cast<sockaddr *>(&to), sizeof to));
  ASSERT_TRUE(readable(r));
  char buffer[16];
  sockaddr_in6 from{};
  socklen_t fromLength = sizeof from;
  ASSERT_EQ(6, QEXOsapiSocket_recvFrom(r, buffer, sizeof buffer, reinterpret_cast<sockaddr *>(&from), &fromLength));
  EXPECT_EQ(0, std::memcmp(buffer, "cocoa6", 6));
  EXPECT_EQ(AF_INET6, from.sin6_family);
  EXPECT_EQ(0, std::memcmp(&from.sin6_addr, &in6addr_loopback, 16));
}

TEST_F(SocketTest, IPv4MulticastJoinAndDeliveryOnLoopback) {
  if (!korvane::test::loopbackMulticastAvailable()) {
    GTEST_SKIP() << "multicast on loopback is not available here";
  }
  int r = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  int on = 1;
  // Must come before the bind, and the second socket needs it as well; otherwise that one could
  // not bind to the same port.
  ASSERT_EQ(0, QEXOsapiSocket_setOption(r, QEX_OSAPI_SOCKET_OPTION_REUSEPORT, &on, sizeof on));
  sockaddr_in a;
  int port = QEXOsapiSocket_bind(r, &a, 0);
  ASSERT_GT(port, 0);
  // Both fields are in network order: inet_addr returns the group that way, and the interface is
  // converted with htonl.
  QEXOsapiSocketMembershipRequest join{inet_addr("239.255.0.1"), htonl(INADDR_LOOPBACK)};
  ASSERT_EQ(0, QEXOsapiSocket_setOption(r, QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP, &join, sizeof join));
  // A second join of the same group counts as already added.
  EXPECT_EQ(-1, QEXOsapiSocket_setOption(r, QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP, &join, sizeof join));
  EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_ALREADY_ADDED, QEXOsapiSocket_getLastError());

  // A socket on the same port that did not join receives nothing of the group.
  int bystander = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  ASSERT_EQ(0, QEXOsapiSocket_setOption(bystander, QEX_OSAPI_SOCKET_OPTION_REUSEPORT, &on, sizeof on));
  ASSERT_EQ(port, QEXOsapiSocket_bind(bystander, &a, port));

  int s = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  uint32_t interfaceAddress = htonl(INADDR_LOOPBACK);
  // Selects loopback as the outgoing interface, to match the one r joined on. Otherwise the
  // routing table would pick the interface, and the datagram might not reach r.
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF, &interfaceAddress,
                                        sizeof interfaceAddress));
  ASSERT_EQ(0, QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_LOOPBACK, &on, sizeof on));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = join.group;
  ASSERT_EQ(5, QEXOsapiSocket_sendTo(s, "group", 5, reinterpret_cast<sockaddr *>(&to), sizeof to));
  ASSERT_TRUE(readable(r));
  char buffer[16];
  ASSERT_EQ(5, QEXOsapiSocket_recvFrom(r, buffer, sizeof buffer, nullptr, nullptr));
  EXPECT_EQ(0, std::memcmp(buffer, "group", 5));
  // Checked after r has received its copy, so a short wait is enough to notice a stray one.
  EXPECT_FALSE(readable(bystander, 200));

  ASSERT_EQ(0, QEXOsapiSocket_setOption(r, QEX_OSAPI_SOCKET_OPTION_DROP_MEMBERSHIP, &join, sizeof join));
  ASSERT_EQ(5, QEXOsapiSocket_sendTo(s, "group", 5, reinterpret_cast<sockaddr *>(&to), sizeof to));
  EXPECT_FALSE(readable(r, 200));
}

TEST_F(SocketTest, IPv6MulticastJoinAndLeave) {
  int r = make(QEX_OSAPI_SOCKET_KIND_UDPv6);
  if (r < 0) {
    GTEST_SKIP() << "no IPv6 sockets here";
  }
  // These argument checks need no multicast support, so they run before the second skip. An IPv4
  // group is refused for its family, and a null group by the precondition.
  sockaddr_in group4{};
  group4.sin_family = AF_INET;
  EXPECT_EQ(-1, QEXOsapiSocket_multicastAdd(r, reinterpret_cast<sockaddr *>(&group4), 1));
  EXPECT_TRUE(logged("!bad address family"));
  log_.clear();
  EXPECT_EQ(-1, QEXOsapiSocket_multicastRemove(r, reinterpret_cast<sockaddr *>(&group4), 1));
  EXPECT_TRUE(logged("!bad address family"));
  log_.clear();
  EXPECT_EQ(-1, QEXOsapiSocket_multicastAdd(r, nullptr, 1));
  EXPECT_TRUE(logged("!precondition"));

  if (!korvane::test::loopbackMulticastAvailable() || !korvane::test::ipv6LoopbackAvailable()) {
    GTEST_SKIP() << "IPv6 multicast membership on loopback is not available here";
  }
  sockaddr_in6 a;
  int port = QEXOsapiSocket6_bind(r, &a, 0);
  ASSERT_GT(port, 0);
  sockaddr_in6 group{};
  group.sin6_family = AF_INET6;
  // The ff12 prefix marks a transient group of link-local scope. Such an address is meaningful
  // only together with an interface, which is why the index is passed with it.
  ASSERT_EQ(1, inet_pton(AF_INET6, "ff12::7461", &group.sin6_addr));
  uint32_t lo = 1;  // loopback is interface 1
  ASSERT_EQ(0, QEXOsapiSocket_multicastAdd(r, reinterpret_cast<sockaddr *>(&group), lo))
      << std::strerror(QEXOsapiSocket_getLastError());
  EXPECT_EQ(-1, QEXOsapiSocket_multicastAdd(r, reinterpret_cast<sockaddr *>(&group), lo));
  EXPECT_EQ(QEX_OSAPI_SOCKET_ERROR_ALREADY_ADDED, QEXOsapiSocket_getLastError());

  EXPECT_EQ(0, QEXOsapiSocket_multicastRemove(r, reinterpret_cast<sockaddr *>(&group), lo));
  // The membership is already gone, so a second leave must fail.
  EXPECT_EQ(-1, QEXOsapiSocket_multicastRemove(r, reinterpret_cast<sockaddr *>(&group), lo));
  // Delivery over IPv6 multicast is left out: loopback does not loop IPv6 multicast back.
}

TEST_F(SocketTest, HostNameLookup) {
  uint8_t address[4] = {};
  ASSERT_EQ(0, QEXOsapiSocket_getHostByName(address, "localhost"));
  EXPECT_EQ(127, address[0]);
  ASSERT_EQ(0, QEXOsapiSocket_getHostByName(address, "192.0.2.33"));
  EXPECT_EQ(0, std::memcmp(address, "\xC0\x00\x02\x21", 4));

  EXPECT_EQ(-1, QEXOsapiSocket_getHostByName(nullptr, "localhost"));
  EXPECT_TRUE(logged("!precondition"));
  log_.clear();
  EXPECT_EQ(-1, QEXOsapiSocket_getHostByName(address, kUnresolvableHost));
  EXPECT_TRUE(logged("getaddrinfo error"));
  EXPECT_TRUE(logged("for host " + std::string(kUnresolvableHost)));

  // Without a name: this host's own name, where the host can resolve it.
  char own[64] = {};
  // The last byte of the zeroed buffer is held back, because gethostname need not terminate a name
  // that it cuts short.
  ASSERT_EQ(0, gethostname(own, sizeof own - 1));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *expected = nullptr;
  if (getaddrinfo(own, nullptr, &hints, &expected) != 0) {
    GTEST_SKIP() << "this host cannot resolve its own name " << own;
  }
  sockaddr_in first;
  // The first address is copied out before freeaddrinfo releases the list. The lookup without a
  // name is expected to choose the same first IPv4 result.
  std::memcpy(&first, expected->ai_addr, sizeof first);
  freeaddrinfo(expected);
  ASSERT_EQ(0, QEXOsapiSocket_getHostByName(address, nullptr));
  EXPECT_EQ(0, std::memcmp(address, &first.sin_addr, 4));
}

TEST_F(SocketTest, PortUnreachableSuppressionIsANoOp) {
  int myPort = 0;
  int s = boundLoopback(&myPort);
  ASSERT_GT(myPort, 0);
  EXPECT_EQ(0, QEXOsapiSocket_ignore_port_unreachable_on_receive(s));
  // An unconnected socket that sent to a closed port still receives what comes next.
  int closedSocket = QEXOsapiSocket_create(QEX_OSAPI_SOCKET_KIND_UDPv4);
  sockaddr_in a;
  int port = QEXOsapiSocket_bindWithIP(closedSocket, &a, INADDR_LOOPBACK, 0);
  // Binding and then closing yields a port number on which, most likely, nobody is listening.
  close(closedSocket);
  sockaddr_in to = loopback(port);
  // On Linux, the port-unreachable answer to this datagram is not reported to an unconnected UDP
  // socket, so the receive on s below gets the 2 bytes from the other sender and no error.
  ASSERT_EQ(1, QEXOsapiSocket_sendTo(s, "x", 1, reinterpret_cast<sockaddr *>(&to), sizeof to));
  int other = make(QEX_OSAPI_SOCKET_KIND_UDPv4);
  sockaddr_in back = loopback(myPort);
  ASSERT_EQ(2, QEXOsapiSocket_sendTo(other, "ok", 2, reinterpret_cast<sockaddr *>(&back), sizeof back));
  ASSERT_TRUE(readable(s));
  char buffer[4];
  EXPECT_EQ(2, QEXOsapiSocket_recvFrom(s, buffer, sizeof buffer, nullptr, nullptr));
}

}  // namespace
