// discovery_listen's command line and the default ports it listens on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/tools/discovery_listen_options.h"

namespace korvane::test {
namespace {

// One command line and its expected outcome. An empty error marks an accepted line, and only then
// are domainId and seconds compared, so refused rows leave them at their defaults.
struct ArgumentsCase {
  std::vector<const char *> arguments;  // after the program name
  std::string error;                    // the start of the error, "" when accepted
  int32_t domainId = 0;
  int32_t seconds = 0;
};

TEST(DiscoveryListenOptions, AcceptsADomainIdAndSecondsAndRefusesAnythingElseSayingWhy) {
  // The rows sit on both sides of each limit: 232 and 233, 0 and 1, 86400 and 86401. 4294967297 is
  // 2^32 + 1, which would pass as 1 if it were cut to 32 bits before the range check.
  const std::vector<ArgumentsCase> cases = {
      {{"0", "1"}, "", 0, 1},
      {{"232", "86400"}, "", 232, 86400},
      {{"7", "30"}, "", 7, 30},
      {{}, "expected 2 arguments, got 0"},
      {{"0"}, "expected 2 arguments, got 1"},
      {{"0", "1", "2"}, "expected 2 arguments, got 3"},
      {{"233", "1"}, "domain id \"233\" is not a number from 0 to 232"},
      {{"-1", "1"}, "domain id \"-1\" is not a number from 0 to 232"},
      {{"", "1"}, "domain id \"\" is not a number from 0 to 232"},
      {{"1x", "1"}, "domain id \"1x\" is not a number from 0 to 232"},
      {{" 1", "1"}, "domain id \" 1\" is not a number from 0 to 232"},
      {{"99999999999999999999", "1"}, "domain id \"99999999999999999999\" is not a number"},
      {{"0", "0"}, "seconds \"0\" is not a number from 1 to 86400"},
      {{"0", "-5"}, "seconds \"-5\" is not a number from 1 to 86400"},
      {{"0", "86401"}, "seconds \"86401\" is not a number from 1 to 86400"},
      {{"0", "1.5"}, "seconds \"1.5\" is not a number from 1 to 86400"},
      {{"0", "4294967297"}, "seconds \"4294967297\" is not a number from 1 to 86400"},
  };
  for (const ArgumentsCase &c : cases) {
    std::vector<const char *> argv = {"discovery_listen"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string line;
    // The quotes keep an empty argument or a leading space visible in the failure trace.
    for (const char *a : argv) line += std::string(" '") + a + "'";
    SCOPED_TRACE(line);
    DiscoveryListenOptions options;
    // -7 lies outside both accepted ranges, so a refused line that still wrote either option shows
    // up below.
    options.domainId = -7;
    options.seconds = -7;
    const std::string error = DiscoveryListen_parseArguments(&options, static_cast<int>(argv.size()), argv.data());
    if (c.error.empty()) {
      EXPECT_EQ("", error);
      EXPECT_EQ(c.domainId, options.domainId);
      EXPECT_EQ(c.seconds, options.seconds);
    } else {
      // rfind from position 0 can match only at the start, so this is a prefix test and the row
      // may leave out the end of the message.
      EXPECT_EQ(0u, error.rfind(c.error, 0)) << error;
      EXPECT_EQ(-7, options.domainId) << "a refused command line leaves the options alone";
      EXPECT_EQ(-7, options.seconds);
    }
  }
}

TEST(DiscoveryListenOptions, DefaultPortsFollowTheWellKnownMapping) {
  struct PortsCase {
    int32_t domain, index;
    DomainPorts ports;
  };
  // The rows follow 7400 + 250 * domain, plus 10 + 2 * index for unicast; user ports are one
  // higher. Domain 1, index 2 gives 7650, 7664, 7651 and 7665. Index 62 on domain 232 ends exactly
  // at 65535, the last UDP port.
  const std::vector<PortsCase> cases = {
      {0, 0, {7400, 7410, 7401, 7411}},
      {0, 1, {7400, 7412, 7401, 7413}},
      {1, 2, {7650, 7664, 7651, 7665}},
      {232, 0, {65400, 65410, 65401, 65411}},
      {232, 62, {65400, 65534, 65401, 65535}},
  };
  for (const PortsCase &c : cases) {
    SCOPED_TRACE("domain " + std::to_string(c.domain) + " participant " + std::to_string(c.index));
    const DomainPorts p = DiscoveryHarness_defaultPorts(c.domain, c.index);
    EXPECT_EQ(c.ports.metatrafficMulticast, p.metatrafficMulticast);
    EXPECT_EQ(c.ports.metatrafficUnicast, p.metatrafficUnicast);
    EXPECT_EQ(c.ports.userMulticast, p.userMulticast);
    EXPECT_EQ(c.ports.userUnicast, p.userUnicast);
  }
  static_assert(DiscoveryHarness_defaultPorts(kDomainIdMaximum, 0).userUnicast <= 65535);
  // At index 0 the user unicast port is 11 above the metatraffic multicast port, so a base over
  // 65524 means the next domain no longer fits in 16 bits.
  static_assert(DiscoveryHarness_defaultPorts(kDomainIdMaximum + 1, 0).metatrafficMulticast > 65535 - 11);
}

}  // namespace
}  // namespace korvane::test
