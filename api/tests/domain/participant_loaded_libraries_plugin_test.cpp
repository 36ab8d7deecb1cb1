// Plug-in libraries loaded at participant creation: a transport from "dds.transport.load_plugins"
// works, and for the security suite, the transports, an endpoint-discovery load list and
// monitoring, set in code and from a profile document alike, each way a loading fails makes the
// creation fail after the loader's line, with no participant left in the factory, no thread left
// behind and the library no longer mapped. A code address in a document is ignored with a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "korvane/dds.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_transport_support.h"
#include "testsupport/proc_counters.h"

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
  const DDS_Long before = participantCount();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Properties properties = c.properties;
    properties.insert(properties.begin(), {"dds.transport.load_plugins", "dds.transport.relay"});
    DDS_DomainParticipant *p = nullptr;
    const std::string text = loggedDuring([&] { p = createWith(properties); });
    EXPECT_EQ(p, nullptr);
    for (const char *line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(participantCount(), before);
    EXPECT_FALSE(libraryMapped("libkorvane_test_relay_transport.so"));
  }
  std::remove(notShared.c_str());
}

// One loader of the table: the properties that make it load, how to name its library and create
// function, the create function that fails, and the lines of each failure.
struct Loader {
  const char *what;
  std::string mapped;  // the library's file name, as /proc/self/maps shows it
  Properties load;     // the load list or switch
  std::string libraryProperty, library, createProperty, create;
  Properties failing;  // added to (or replacing) the create function to make creation fail
  const char *missingLine, *symbolLine, *failingLine, *noCreateLine;
};

std::vector<Loader> loaders() {
  const std::string dir = KORVANE_API_TEST_PLUGIN_DIR;
  return {
      {"security suite",
       "libkorvane_test_security_suite.so",
       {{"com.qex.serv.load_plugin", "com.qex.serv.sec"}},
       "com.qex.serv.sec.library",
       dir + "/libkorvane_test_security_suite.so",
       "com.qex.serv.sec.create_function",
       "korvane_test_security_suite_create",
       {{"com.qex.serv.sec.fail", "1"}},
       "!failed to load library",
       "!get pointer to security plugin create function",
       "!create security plugin",
       "!get security plugin create function from property"},
      {"transport",
       "libkorvane_test_relay_transport.so",
       {{"dds.transport.load_plugins", "dds.transport.relay"}},
       "dds.transport.relay.library",
       kRelayLibrary,
       "dds.transport.relay.create_function",
       kRelayCreate,
       {{"dds.transport.relay.fail", "1"}},
       "!failed to load library",
       "!get pointer to transport plugin create function",
       "!create custom transport plugin",
       "!get transport plugin create function from property"},
      {"endpoint discovery",
       "libkorvane_test_discovery_user_plugin.so",
       {{"dds.discovery.endpoint.load_plugins", "dds.discovery.user"}},
       "dds.discovery.user.library",
       dir + "/libkorvane_test_discovery_user_plugin.so",
       "dds.discovery.user.create_function",
       "discovery_user_plugin_create_endpoint",
       {{"dds.discovery.user.fail", "1"}},
       "!failed to load library",
       "!get pointer to discovery plugin create function",
       "!create custom discovery plugin",
       "!get dds.discovery.user.create_function"},
      {"monitoring",
       "libkorvane_test_monitoring_recorder.so",
       {},
       "qex.monitor.library",
       dir + "/libkorvane_test_monitoring_recorder.so",
       "qex.monitor.create_function",
       "korvane_test_monitoring_recorder_create",
       {{"qex.monitor.create_function", "korvane_test_monitoring_recorder_create_refusing"}},
       "ERROR: Failed to get load Brevanta",
       "ERROR: Failed to get create function",
       "ERROR: Failed to get monitoring class",
       "ERROR: Failed to get create function property"},
  };
}

// Properties with later entries replacing earlier ones of the same name.
Properties merged(Properties properties, const Properties &more) {
  for (const auto &[name, value] : more) {
    bool replaced = false;
    for (auto &entry : properties) {
      if (entry.first == name) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) properties.emplace_back(name, value);
  }
  return properties;
}

class LoadedLibraryTableTest : public LoadedLibrariesTest {
 protected:
  // The participant of a profile in a document of its own: the test's ports and loopback
  // interface, the properties given.
  DDS_DomainParticipant *createFromDocument(const Properties &properties) {
    std::string elements;
    for (const auto &[name, value] : properties) {
      elements += "<element><name>" + name + "</name><value>" + value + "</value></element>";
    }
    documents_->write("<dds><qos_library name=\"L\"><qos_profile name=\"P\"><participant_qos>"
                      "<wire_protocol><rtps_well_known_ports><port_base>" +
                      std::to_string(base_) +
                      "</port_base></rtps_well_known_ports></wire_protocol>"
                      "<property><value>"
                      "<element><name>dds.transport.UDPv4.builtin.parent.allow_interfaces</name>"
                      "<value>127.0.0.1</value></element>" +
                      elements + "</value></property></participant_qos></qos_profile></qos_library></dds>\n");
    EXPECT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_with_profile(
        factory_, 0, "L", "P", nullptr, DDS_STATUS_MASK_NONE);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }
  std::unique_ptr<ProfileDirectory> documents_;
};

TEST_F(LoadedLibraryTableTest, EachFailedLoadingFailsCreationAndLeavesNothingBehind) {
  documents_ = std::make_unique<ProfileDirectory>();
  ASSERT_TRUE(documents_->ready());
  const std::string notShared = documents_->dir() + "/libkorvane_not_shared.so";
  { std::ofstream(notShared) << "not a shared object\n"; }
  // A participant made and deleted first, so that what the factory starts once is there before
  // the threads are counted.
  {
    DDS_DomainParticipant *warm = createWith({});
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, warm), DDS_RETCODE_OK);
    participants_.clear();
  }
  const int threads = threadCountSettledAt(threadCount());
  ASSERT_GT(threads, 0);
  const DDS_Long before = participantCount();

  struct Case {
    const char *what;
    bool fromDocument;
    Properties properties;
    std::vector<std::string> lines;
  };
  for (const Loader &l : loaders()) {
    const Properties named = merged(l.load, {{l.libraryProperty, l.library}, {l.createProperty, l.create}});
    std::vector<Case> cases;
    for (const bool document : {false, true}) {
      cases.push_back({"missing file", document,
                       merged(named, {{l.libraryProperty, "/nonexistent/libkorvane_nothing.so"}}),
                       {l.missingLine, "/nonexistent/libkorvane_nothing.so", "cannot open shared object file"}});
      cases.push_back({"no shared object", document, merged(named, {{l.libraryProperty, notShared}}),
                       {l.missingLine, notShared}});
      cases.push_back({"no such symbol", document, merged(named, {{l.createProperty, "korvane_no_such_symbol"}}),
                       {l.symbolLine}});
      cases.push_back({"a create function that fails", document, merged(named, l.failing), {l.failingLine}});
    }
    // An address in a document is dropped with the warning: the loading then lacks its create
    // function.
    Properties addressOnly;
    for (const auto &entry : named) {
      if (entry.first != l.createProperty) addressOnly.push_back(entry);
    }
    addressOnly.emplace_back(l.createProperty + "_ptr", "0x1000");
    cases.push_back({"a code address from a document", true, addressOnly,
                     {"ignored: a code address is accepted only through the programming interface", l.noCreateLine}});

    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(l.what) + ", " + c.what + (c.fromDocument ? ", from a document" : ", set in code"));
      DDS_DomainParticipant *p = nullptr;
      const std::string text =
          loggedDuring([&] { p = c.fromDocument ? createFromDocument(c.properties) : createWith(c.properties); });
      EXPECT_EQ(p, nullptr);
      for (const std::string &line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
      EXPECT_EQ(participantCount(), before);
      EXPECT_EQ(threadCountSettledAt(threads), threads) << "a thread remains";
      EXPECT_FALSE(libraryMapped(l.mapped));
    }
  }
}

}  // namespace
}  // namespace korvane::test
