// The benchmarks' reading of the independent implementation's ddsperf: its printed lines read as
// the figures they hold (half round trips doubled, units scaled, the first interval left out, a
// stream's lines up to its publisher's end), the pairing mode a benchmark program takes from its
// arguments, and the domains the pairs take: one that another run holds is never shared. Where
// ddsperf is installed and the tests' namespace is there, a short pair runs for real.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/ddsperf_pair.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

TEST(DdsperfOutput, PingLinesAreReadWithTheirUnits) {
  struct Case {
    const char *line;
    bool read;
    int64_t size;
    double halfMedianUs, halfP99Us;
    int64_t count;
  };
  const Case cases[] = {
      {"[29730] 3.000  vm:29729 size 64 mean 16.476us min 13.766us 50% 15.153us 90% 19.912us 99% 28.699us max "
       "126.928us cnt 30213",
       true, 64, 15.153, 28.699, 30213},
      {"[5086] 2.000  vm:5084 size 8192 mean 1.5ms min 1ms 50% 1.25ms 90% 2ms 99% 3.5ms max 4ms cnt 700", true, 8192,
       1250, 3500, 700},
      {"[5086] 2.000  vm:5084 size 64 mean 900ns min 800ns 50% 850ns 90% 1us 99% 2us max 3us cnt 9", true, 64, 0.85,
       2, 9},
      {"[29730] 2.000  rss:7.3MB vcsw:24275 ivcsw:3 recvUC:15%+31%", false, 0, 0, 0, 0},
      {"[29730] participant vm:29729: new", false, 0, 0, 0, 0},
      {"[29730] 2.000  vm:29729 size 64 mean 20us min 14us 50% 21us 90% 28us 99% 41us max 340us", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    DdsperfPingLine l;
    ASSERT_EQ(c.read, parseDdsperfPingLine(c.line, &l));
    if (!c.read) continue;
    EXPECT_EQ(c.size, l.size);
    EXPECT_DOUBLE_EQ(c.halfMedianUs, l.halfMedianUs);
    EXPECT_DOUBLE_EQ(c.halfP99Us, l.halfP99Us);
    EXPECT_EQ(c.count, l.count);
  }
}

TEST(DdsperfOutput, RoundTripsAreTwiceWhatThePingPrintsWithoutTheFirstInterval) {
  const std::string output =
      "[1] participant vm:2: new\n"
      "[1] 2.000  vm:2 size 64 mean 90us min 14us 50% 80us 90% 99us 99% 200us max 900us cnt 1000\n"
      "[1] 2.000  rss:7.3MB vcsw:1 ivcsw:3\n"
      "[1] 3.000  vm:2 size 64 mean 16us min 13us 50% 15us 90% 19us 99% 28us max 126us cnt 30000\n"
      "[1] 4.000  vm:2 size 64 mean 16us min 13us 50% 17us 90% 19us 99% 30us max 126us cnt 29000\n"
      "[1] 5.000  vm:2 size 64 mean 16us min 13us 50% 16us 90% 19us 99% 29us max 126us cnt 31000\n";
  const DdsperfRoundTrip r = ddsperfRoundTripOf(output);
  ASSERT_TRUE(r.valid) << r.why;
  EXPECT_DOUBLE_EQ(32, r.medianUs);  // the median of 15, 17 and 16, doubled; not the first's 80
  EXPECT_DOUBLE_EQ(60, r.p99Us);
  EXPECT_EQ(90000, r.roundTrips);
  // A run with one interval only keeps it.
  const DdsperfRoundTrip one =
      ddsperfRoundTripOf("[1] 2.000  vm:2 size 64 mean 9us min 1us 50% 10us 90% 19us 99% 28us max 126us cnt 5\n");
  ASSERT_TRUE(one.valid);
  EXPECT_DOUBLE_EQ(20, one.medianUs);
  EXPECT_FALSE(ddsperfRoundTripOf("[1] participant vm:2: new\n").valid);
  EXPECT_FALSE(ddsperfRoundTripOf("").valid);
}

TEST(DdsperfOutput, AStreamIsReadUpToItsPublishersEnd) {
  DdsperfSubLine l;
  ASSERT_TRUE(parseDdsperfSubLine("[5] 2.000  size 64 total 1372834 lost 0 delta 755097 lost 0 rate 755.09 kS/s "
                                  "386.61 Mb/s (137.28 kS/s 70.29 Mb/s)",
                                  &l));
  EXPECT_EQ(64, l.size);
  EXPECT_EQ(1372834, l.total);
  EXPECT_EQ(755097, l.delta);
  EXPECT_DOUBLE_EQ(755090, l.samplesPerSecond);
  EXPECT_FALSE(parseDdsperfSubLine("[5] 2.000  rss:7.2MB vcsw:6216 ivcsw:2", &l));
  const std::string output =
      "[5] 1.000  size 64 total 600000 lost 0 delta 600000 lost 0 rate 600.00 kS/s 1 Mb/s (1 kS/s 1 Mb/s)\n"
      "[5] 2.000  size 64 total 1350000 lost 0 delta 750000 lost 0 rate 750.00 kS/s 1 Mb/s (1 kS/s 1 Mb/s)\n"
      "[5] 3.000  size 64 total 2140000 lost 0 delta 790000 lost 0 rate 790.00 kS/s 1 Mb/s (1 kS/s 1 Mb/s)\n"
      "[5] 4.000  size 64 total 2900000 lost 0 delta 760000 lost 0 rate 760.00 kS/s 1 Mb/s (1 kS/s 1 Mb/s)\n"
      "[5] participant vm:6: gone\n"
      "[5] 5.000  size 64 total 2900379 lost 0 delta 379 lost 0 rate 0.38 kS/s 0.19 Mb/s (1 kS/s 1 Mb/s)\n";
  const DdsperfStream s = ddsperfStreamOf(output);
  ASSERT_TRUE(s.valid) << s.why;
  EXPECT_DOUBLE_EQ(760000, s.samplesPerSecond);  // of 750, 790 and 760 k: not the first, nor after the end
  EXPECT_EQ(2900000, s.samples);
  EXPECT_FALSE(ddsperfStreamOf("[5] participant vm:6: gone\n").valid);
}

TEST(DdsperfPairing, TheModeComesFromTheOptionOrTheRunsLength) {
  struct Case {
    const char *asked;
    std::vector<std::string> args;
    const char *mode;
  };
  const Case cases[] = {
      {"", {"bench"}, "paired"},
      {"", {"bench", "--benchmark_min_time=0.01"}, "once"},
      {"", {"bench", "--benchmark_min_time=0.5"}, "paired"},
      {"off", {"bench", "--benchmark_min_time=0.01"}, "off"},
      {"paired", {"bench", "--benchmark_min_time=0.01"}, "paired"},
      {"sometimes", {"bench"}, ""},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv;
    for (const std::string &a : c.args) argv.push_back(const_cast<char *>(a.c_str()));
    SCOPED_TRACE(std::string(c.asked) + " " + c.args.back());
    EXPECT_EQ(c.mode, ddsperfPairingMode(c.asked, static_cast<int>(argv.size()), argv.data()));
  }
  std::string shortRun = "--benchmark_min_time=0.01", program = "bench";
  char *argv[] = {program.data(), shortRun.data()};
  EXPECT_DOUBLE_EQ(0.01, benchmarkMinTime(2, argv));
  EXPECT_DOUBLE_EQ(0.5, benchmarkMinTime(1, argv));
}

TEST(DdsperfPair, TheResidentSetOfAProcessIsRead) {
  int64_t rss = 0, hwm = 0;
  ASSERT_TRUE(residentSetKiB(getpid(), &rss, &hwm));
  EXPECT_GT(rss, 0);
  EXPECT_GE(hwm, rss);
  EXPECT_FALSE(residentSetKiB(0x7FFFFFF0, &rss, &hwm));
}

// The lock files of the pairs' domains, held here as other benchmark runs would hold them.
struct HeldDomains {
  std::vector<int> fds;
  explicit HeldDomains(int count) {
    const std::string locks = temporaryDirectory() + "/korvane-test-ports";
    ::mkdir(locks.c_str(), 01777);
    for (int domain = 18; domain < 18 + count; ++domain) {
      const std::string path = locks + "/ddsperf-domain-" + std::to_string(domain) + ".lock";
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fds.push_back(fd);
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  ~HeldDomains() {
    for (int fd : fds) ::close(fd);
  }
};

// Without a domain of its own the pair does not run (it would see another run's pair); with one
// free it does.
TEST(DdsperfPair, APairRunsOnlyOnADomainNoOtherRunHolds) {
  DdsperfPair pair;
  if (!pair.available()) GTEST_SKIP() << "ddsperf is not installed here (Debian package cyclonedds-tools)";
  if (!inPrivateNamespace()) GTEST_SKIP() << "not in the tests' network namespace";
  DdsperfRoundTripSpec spec;
  spec.seconds = 2;
  {
    HeldDomains all(6);
    if (all.fds.size() != 6) GTEST_SKIP() << "another run holds a domain of the pairs now";
    const DdsperfRoundTrip none = pair.roundTrip(spec);
    EXPECT_FALSE(none.valid);
    EXPECT_NE(std::string::npos, none.why.find("no free domain")) << none.why;
  }
  HeldDomains most(5);
  const DdsperfRoundTrip r = pair.roundTrip(spec);
  ASSERT_TRUE(r.valid) << r.why;
  EXPECT_GT(r.medianUs, 0);
  EXPECT_GT(r.roundTrips, 0);
}

}  // namespace
}  // namespace korvane::test
