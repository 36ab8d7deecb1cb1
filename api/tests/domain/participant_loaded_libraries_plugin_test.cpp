// Plug-in libraries loaded at participant creation from "dds.transport.load_plugins": a transport
// from a library works, and each way its loading fails makes the creation fail after the
// loader's line, with no participant left in the factory and the library not left mapped.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "korvane/dds.h"
#include "korvane/dds_transport_support.h"

namespace korvane::test {
namespace {

const std::string kRelayLibrary = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_relay_transport.so";
constexpr const char *kRelayCreate = "korvane_test_relay_transport_create";

bool libraryMapped(const std::string &name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

template <typename Fn>
std::string loggedDuring(Fn fn) {
  ApiLogCapture log;
  ::testing::internal::CaptureStdout();
  fn();
  const std::string out = ::testing::internal::GetCapturedStdout();
  return log.text() + out;
}

using Properties = std::vector<std::pair<std::string, std::string>>;

class LoadedLibrariesTest : public FactoryParticipantsTest {
 protected:
  void SetUp() override {
    FactoryParticipantsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, true));
  }
  // With builtinTransports false, the participant's only transport is what it loads.
  DDS_DomainParticipant *createWith(const Properties &properties, bool builtinTransports = true) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
    if (!builtinTransports) qos.transport_builtin.mask = 0;
    for (const auto &[name, value] : properties) {
      EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos.property, name.c_str(), value.c_str(), 0),
                DDS_RETCODE_OK);
    }
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }
  DDS_Long count() {
    DDS_Long n = -1;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_, &n), DDS_RETCODE_OK);
    return n;
  }
};

// The relay from its library, the participant's only transport, is registered under its entry's
// alias while the participant is being enabled, and stays installed, made from the UDP properties
// given under its entry.
TEST_F(LoadedLibrariesTest, ATransportFromALibraryIsRegisteredAtCreation) {
  DDS_DomainParticipant *p = nullptr;
  const std::string text = loggedDuring([&] {
    p = createWith({{"dds.transport.load_plugins", "dds.transport.relay"},
                    {"dds.transport.relay.library", kRelayLibrary},
                    {"dds.transport.relay.create_function", kRelayCreate},
                    {"dds.transport.relay.parent.allow_interfaces", "127.0.0.1"},
                    {"dds.transport.relay.parent.message_size_max", "4000"}},
                   false);
  });
  ASSERT_NE(p, nullptr) << text;
  EXPECT_TRUE(DDS_Entity_is_enabled(&p->_entity));
  ZOVA_Transport_Plugin *relay = ZOVA_Transport_Support_get_transport_plugin(p, "relay");
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(relay->property->message_size_max, 4000);
  EXPECT_EQ(relay->property->classid, ZOVA_TRANSPORT_CLASSID_UDPv4);
  EXPECT_TRUE(libraryMapped("libkorvane_test_relay_transport.so"));
}

TEST_F(LoadedLibrariesTest, EachWayTheTransportLoadingFailsMakesCreationFail) {
  const std::string notShared = ::testing::TempDir() + "/korvane_transport_not_shared.so";
  { std::ofstream(notShared) << "not a shared object\n"; }
  struct Case {
    const char *what;
    Properties properties;
    std::vector<const char *> lines;
  };
  const std::vector<Case> cases = {
      {"missing file",
       {{"dds.transport.relay.library", "/nonexistent/libnothing.so"},
        {"dds.transport.relay.create_function", kRelayCreate}},
       {"!failed to load library", "cannot open shared object file"}},
      {"no shared object",
       {{"dds.transport.relay.library", notShared}, {"dds.transport.relay.create_function", kRelayCreate}},
       {"!failed to load library"}},
      {"no such symbol",
       {{"dds.transport.relay.library", kRelayLibrary}, {"dds.transport.relay.create_function", "no_such_symbol"}},
       {"!get pointer to transport plugin create function"}},
      {"create function fails",
       {{"dds.transport.relay.library", kRelayLibrary},
        {"dds.transport.relay.create_function", kRelayCreate},
        {"dds.transport.relay.fail", "1"}},
       {"!create"}},
  };
  const DDS_Long before = count();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Properties properties = c.properties;
    properties.insert(properties.begin(), {"dds.transport.load_plugins", "dds.transport.relay"});
    DDS_DomainParticipant *p = nullptr;
    const std::string text = loggedDuring([&] { p = createWith(properties); });
    EXPECT_EQ(p, nullptr);
    for (const char *line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(count(), before);
    EXPECT_FALSE(libraryMapped("libkorvane_test_relay_transport.so"));
  }
}

}  // namespace
}  // namespace korvane::test
