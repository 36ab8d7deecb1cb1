// Test fixture of the transport policy conversions: a real transport configurator with UDPv4
// plug-ins on the loopback interface, a locator list to fill and the function interface's log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/qos/alias_support.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "netio/configurator_util.h"
#include "netio/tests/netio_fixture.h"
#include "presentation/values/value_types.h"
#include "transports/tests/udp_fixture.h"

namespace korvane::test {

class TransportQosFixture : public NetioTest {
 protected:
  void SetUp() override {
    NetioTest::SetUp();
    log_.clear();
  }
  void TearDown() override {
    for (auto &[plugin, handle] : udp_) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &handle, worker_));
      plugin->delete_(plugin, nullptr);
    }
    NetioTest::TearDown();
  }
  // A UDPv4 plug-in on 127.0.0.1 installed under aliasList.
  ZOVA_Transport_Plugin *setupUdp(const char *aliasList) {
    ZOVA_Transport_UDP_Property p = loopbackProperty();
    REDAWeakReference h{};
    ZOVA_Transport_Plugin *plugin =
        QEXNetioConfiguratorUtil_setupUDPv4Plugin(&h, registry_, nullptr, nullptr, aliasList, &p, worker_);
    EXPECT_NE(nullptr, plugin);
    if (plugin != nullptr) udp_.push_back({plugin, h});
    return plugin;
  }
  bool logged(const std::string &method, const std::string &line) const {
    return log_.contains(method + ":" + line);
  }

  std::vector<std::pair<ZOVA_Transport_Plugin *, REDAWeakReference>> udp_;
  PRESLocatorQosPolicy out_{};
  ApiLogCapture log_;
};

}  // namespace korvane::test
