// Redundant loopback destinations: with a shared-memory transport installed, each UDP transport
// that leaves the loopback interface open has its loopback destinations ignored; without one,
// neither is.
#include "presentation/service/endpoints/loopback_destinations.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "netio/tests/netio_fixture.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/tests/pres_log_capture.h"
#include "protocol/facade.h"
#include "testsupport/test_env.h"
#include "transports/tests/udp_fixture.h"

namespace korvane::test {
namespace {

class LoopbackDestinations : public NetioTest {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it is checked here
  // before registry_ is used. The service finds its configurator through facade_, the one link the
  // tests later cut.
  void SetUp() override {
    NetioTest::SetUp();
    if (HasFatalFailure()) return;
    facade_.configurator = registry_;
    service_ = std::make_unique<PRESPsService>();
    service_->_facade = &facade_;
  }
  // Uninstalling needs registry_ and worker_, so it comes before the base class takes its own
  // fixture down.
  void TearDown() override {
    uninstallAll();
    NetioTest::TearDown();
  }
  // Installs a transport of the shared-memory class (its operations are never called here).
  void installShmem() {
    // The class id is asked of the registry itself, so the configurator takes this fake for its
    // shared-memory transport.
    shmem_ = std::make_unique<FakePlugin>(QEXNetioConfigurator_getShmemTransportClassId(registry_), 0, 65536,
                                          "shmem");
    handles_.push_back(install(*shmem_, "shmem"));
  }
  // Installs a UDP transport with the given loopback setting (-1 open, 0 use, 1 ignore).
  void installUdp(bool v6, int32_t ignoreLoopback) {
    ZOVA_Transport_UDP_Property property = loopbackProperty(v6);
    property.ignore_loopback_interface = ignoreLoopback;
    auto plugin = std::make_unique<Plugin>(property, v6);
    ASSERT_NE(nullptr, plugin->p);
    REDAWeakReference handle{};
    const ZOVA_Transport_Address any{};
    ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry_, &handle, plugin->p, v6 ? "udpv6" : "udpv4",
                                                             &any, worker_));
    handles_.push_back(handle);
    // The registry works on the raw plugin->p, so the owner is kept here until uninstallAll has
    // withdrawn the transport.
    udp_.push_back(std::move(plugin));
  }
  // Transports leave the registry before the objects behind them are freed. Clearing handles_
  // makes a second call harmless, which matters because the table test calls this after each row
  // and TearDown calls it again.
  void uninstallAll() {
    for (const REDAWeakReference &h : handles_) {
      EXPECT_EQ(1, QEXNetioConfigurator_uninstallTransportPlugin(registry_, &h, worker_));
    }
    handles_.clear();
    udp_.clear();
    shmem_.reset();
  }
  std::pair<int32_t, int32_t> flags(REDAWorker *worker) {
    // 7 is neither 0 nor 1, so a 7 coming back means the function did not write that flag.
    int32_t v4 = 7, v6 = 7;
    PRESPsService_setIgnoreRedundantLoopbackDestinations(service_.get(), &v4, &v6, worker);
    return {v4, v6};
  }

  COMMENDFacade facade_{};
  std::unique_ptr<PRESPsService> service_;
  std::unique_ptr<FakePlugin> shmem_;
  std::vector<std::unique_ptr<Plugin>> udp_;
  std::vector<REDAWeakReference> handles_;
};

TEST_F(LoopbackDestinations, SharedMemoryMakesOpenUdpLoopbackRedundant) {
  const bool v6 = ipv6LoopbackAvailable();
  struct Case {
    const char *what;
    bool shmem;
    // nullopt means that the transport is not installed at all, unlike 0 or 1, which install it
    // with its loopback used or ignored.
    std::optional<int32_t> udpv4, udpv6;  // the loopback setting of an installed transport
    int32_t v4, v6;
  };
  const Case cases[] = {
      {"no shared memory", false, -1, -1, 0, 0},
      {"shared memory, both open", true, -1, -1, 1, 1},
      {"shared memory, UDPv4 only", true, -1, std::nullopt, 1, 0},
      {"shared memory, UDPv4 uses loopback", true, 0, -1, 0, 1},
      {"shared memory, both ignore loopback", true, 1, 1, 0, 0},
      {"shared memory alone", true, std::nullopt, std::nullopt, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Without IPv6 loopback on the host, the rows that install UDPv6 are skipped; "UDPv4 only" and
    // "shared memory alone" still run.
    if (c.udpv6 && !v6) continue;
    if (c.shmem) installShmem();
    if (c.udpv4) installUdp(false, *c.udpv4);
    if (c.udpv6) installUdp(true, *c.udpv6);
    // The ASSERTs in installUdp only leave that helper, so the row has to stop here itself.
    if (HasFatalFailure()) return;
    // For "UDPv4 uses loopback" the settings are 0 and -1: only the open one, UDPv6, is redundant,
    // which gives {0, 1}.
    EXPECT_EQ(std::make_pair(c.v4, c.v6), flags(worker_));
    // The registry is shared by all rows, so each row must leave it without transports.
    uninstallAll();
  }
}

TEST_F(LoopbackDestinations, WithoutConfiguratorNeitherIsIgnored) {
  installShmem();
  installUdp(false, -1);
  ASSERT_FALSE(HasFatalFailure());
  // This baseline of {1, 0} shows that the transports alone would set the IPv4 flag, so the zeros
  // below come from the missing configurator.
  ASSERT_EQ(std::make_pair(1, 0), flags(worker_));
  facade_.configurator = nullptr;
  EXPECT_EQ(std::make_pair(0, 0), flags(worker_));
  // One link further up: no facade at all. In both cases the flags are written as 0, not left at
  // 7.
  service_->_facade = nullptr;
  EXPECT_EQ(std::make_pair(0, 0), flags(worker_));
}

TEST_F(LoopbackDestinations, FailedPreconditionLeavesTheFlags) {
  PresLogCapture log;
  installShmem();
  installUdp(false, -1);
  ASSERT_FALSE(HasFatalFailure());
  int32_t v4 = 7, v6 = 7;
  // Each call breaks one precondition only. The pointers that are valid must stay unwritten too,
  // so both values are still 7 afterwards.
  PRESPsService_setIgnoreRedundantLoopbackDestinations(nullptr, &v4, &v6, worker_);
  PRESPsService_setIgnoreRedundantLoopbackDestinations(service_.get(), nullptr, &v6, worker_);
  PRESPsService_setIgnoreRedundantLoopbackDestinations(service_.get(), &v4, nullptr, worker_);
  EXPECT_EQ(std::make_pair(7, 7), std::make_pair(v4, v6));
  EXPECT_EQ(std::make_pair(7, 7), flags(nullptr));
  for (const char *text : {"service == ((void *)0)", "ignoreRedundantUdpv4LoopbackDestinations == ((void *)0)",
                           "ignoreRedundantUdpv6LoopbackDestinations == ((void *)0)", "worker == ((void *)0)"}) {
    EXPECT_TRUE(log.contains(std::string("!precondition: ") + text)) << log.text();
  }
}

}  // namespace
}  // namespace korvane::test
