// lot_exchange's arguments: every malformed or out-of-range form ends with status 2 and the usage;
// the bounds themselves are accepted (runs of one second that find no peer and end with 1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun runLotExchange(const std::vector<std::string> &args) {
  char dir[] = "/tmp/lot-exchange-usage.XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  ProgramRun r;
  r.status = runProgram(KORVANE_LOT_EXCHANGE, args, std::string(dir) + "/out", &r.output, 30000);
  std::remove((std::string(dir) + "/out").c_str());
  rmdir(dir);
  return r;
}

TEST(LotExchangeUsageTest, BadArgumentsEndWithTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"0", "pub", "1"},
      {"0", "pub", "1", "1", "extra"},
      {"0", "pub", "1", "1", "--deadline-ms"},
      {"0", "pub", "1", "1", "--deadline-ms", "0"},
      {"0", "pub", "1", "1", "--deadline-ms", "3600001"},
      {"0", "pub", "1", "1", "--octets", "0"},
      {"0", "pub", "1", "1", "--octets", "16000001"},
      {"0", "pub", "1", "1", "--octets", "-5"},
      {"0", "sub", "1", "1", "--late", "--transient"},
      {"233", "pub", "1", "1"},
      {"-1", "pub", "1", "1"},
      {"0x1", "pub", "1", "1"},
      {" 1", "pub", "1", "1"},
      {"", "pub", "1", "1"},
      {"0", "both", "1", "1"},
      {"0", "PUB", "1", "1"},
      {"0", "pub", "0", "1"},
      {"0", "pub", "100001", "1"},
      {"0", "pub", "1e2", "1"},
      {"0", "sub", "1", "0"},
      {"0", "sub", "1", "86401"},
      {"0", "sub", "1", "1s"},
      {"0", "sub", "1", "99999999999999999999"},
  };
  for (const auto &args : cases) {
    std::string shown;
    for (const auto &a : args) shown += "[" + a + "]";
    const ProgramRun r = runLotExchange(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_NE(r.output.find("usage: lot_exchange <domain id> <pub|sub> <count> <seconds>"), std::string::npos)
        << shown << "\n" << r.output;
  }
}

TEST(LotExchangeUsageTest, BoundsAreAccepted) {
  const char *netns = std::getenv("KORVANE_TEST_NETNS");
  if (netns == nullptr || std::strcmp(netns, "1") != 0) {
    GTEST_SKIP() << "a run opens domain ports of the host; this runs only in the tests' private namespace";
  }
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"232", "sub", "1", "1"}, std::vector<std::string>{"232", "pub", "100000", "1"},
        std::vector<std::string>{"232", "pub", "1", "1", "--deadline-ms", "3600000", "--transient-local", "--late",
                                 "--octets", "1"},
        std::vector<std::string>{"232", "sub", "1", "1", "--deadline-ms", "1", "--octets", "65537"}}) {
    const ProgramRun r = runLotExchange(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1] << "\n" << r.output;
    EXPECT_EQ(r.output.find("usage:"), std::string::npos) << r.output;
  }
}

}  // namespace
}  // namespace korvane::test
