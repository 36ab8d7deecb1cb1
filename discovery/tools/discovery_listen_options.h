// The command line of discovery_listen: a domain id and a number of seconds, both plain decimal
// numbers. Anything else is refused with a line that says what is wrong, before anything is made.
#pragma once

#include <cstdint>
#include <string>

#include "discovery/tests/fixtures/discovery_harness.h"

namespace korvane::test {

struct DiscoveryListenOptions {
  int32_t domainId = 0;
  int32_t seconds = 0;
};

// The longest listen: a day.
constexpr int32_t kDiscoveryListenSecondsMaximum = 86400;

// The participant's own lease, and the gap between its announcements, which is also the longest
// gap between two checks of the remote participants' leases: a peer that falls silent is removed
// at most this long after its lease ran out.
constexpr int32_t kDiscoveryListenLeaseSeconds = 10;
constexpr int32_t kDiscoveryListenAnnouncementPeriodSeconds = 1;

inline const char *DiscoveryListen_usage() {
  return "usage: discovery_listen <domain id 0-232> <seconds 1-86400>";
}

// Reads a plain decimal number (digits only, no sign, no space) no greater than maximum.
inline bool DiscoveryListen_readNumber(const char *text, int64_t maximum, int64_t *out) {
  if (text == nullptr || *text == '\0') return false;
  int64_t value = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > maximum) return false;
  }
  *out = value;
  return true;
}

// Fills the options from the arguments after the program name; "" when they are good, else what is
// wrong with them.
inline std::string DiscoveryListen_parseArguments(DiscoveryListenOptions *options, int argc, const char *const *argv) {
  if (argc != 3) return std::string("expected 2 arguments, got ") + std::to_string(argc < 1 ? 0 : argc - 1);
  int64_t domain = 0, seconds = 0;
  if (!DiscoveryListen_readNumber(argv[1], kDomainIdMaximum, &domain)) {
    return std::string("domain id \"") + argv[1] + "\" is not a number from 0 to " + std::to_string(kDomainIdMaximum);
  }
  if (!DiscoveryListen_readNumber(argv[2], kDiscoveryListenSecondsMaximum, &seconds) || seconds == 0) {
    return std::string("seconds \"") + argv[2] + "\" is not a number from 1 to " +
           std::to_string(kDiscoveryListenSecondsMaximum);
  }
  options->domainId = static_cast<int32_t>(domain);
  options->seconds = static_cast<int32_t>(seconds);
  return "";
}

}  // namespace korvane::test
