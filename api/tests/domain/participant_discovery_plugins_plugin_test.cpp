// User discovery plug-ins from the discovery properties: the entries of both load lists, the
// create function by address (only one in loaded code) or by name in a library, the properties a
// plug-in is given, the limit of eight, and what disable and finalize delete: a registered
// plug-in stays until finalize, one that was never registered goes at disable.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_discovery_plugins.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_discovery_plugin.h"
#include "korvane/dds_property_qos_policy.h"

namespace korvane::test {
namespace {

// What the in-program create functions saw and did.
struct Calls {
  int created = 0;
  int deleted = 0;
  std::vector<std::pair<std::string, std::string>> properties;
  bool returnNull = false;
};
Calls g_calls;

ZOVA_Discovery_EndpointPlugin g_endpointPlugins[10];
ZOVA_Discovery_ParticipantPlugin g_participantPlugin;

void countDeletion(ZOVA_Discovery_EndpointPlugin *) { ++g_calls.deleted; }
void countParticipantDeletion(ZOVA_Discovery_ParticipantPlugin *) { ++g_calls.deleted; }

void recordProperties(const DDS_PropertyQosPolicy *policy) {
  g_calls.properties.clear();
  auto *seq = const_cast<DDS_PropertySeq *>(&policy->value);
  for (DDS_Long i = 0; i < DDS_PropertySeq_get_length(seq); ++i) {
    const DDS_Property_t *p = DDS_PropertySeq_get_reference(seq, i);
    g_calls.properties.emplace_back(p->name != nullptr ? p->name : "", p->value != nullptr ? p->value : "");
  }
}

extern "C" ZOVA_Discovery_EndpointPlugin *createEndpoint(const DDS_PropertyQosPolicy *policy) {
  recordProperties(policy);
  if (g_calls.returnNull) return nullptr;
  ZOVA_Discovery_EndpointPlugin *p = &g_endpointPlugins[g_calls.created++ % 10];
  p->delete_plugin = &countDeletion;
  return p;
}
extern "C" ZOVA_Discovery_ParticipantPlugin *createParticipant(const DDS_PropertyQosPolicy *policy) {
  recordProperties(policy);
  ++g_calls.created;
  g_participantPlugin.delete_plugin = &countParticipantDeletion;
  return &g_participantPlugin;
}

std::string addressOf(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// The fixture's configurator and properties live outside the test object: the checks of a
// failing registration cannot reach a test's locals.
DDS_DomainParticipantConfigurator g_configurator;
DDS_PropertyQosPolicy *g_properties = nullptr;

DDS_ReturnCode_t loadEndpoints() {
  return DDS_DomainParticipantConfigurator_load_endpoint_discovery_plugins(&g_configurator, nullptr, g_properties,
                                                                           nullptr);
}
DDS_ReturnCode_t loadParticipants() {
  return DDS_DomainParticipantConfigurator_load_participant_discovery_plugins(&g_configurator, nullptr, g_properties,
                                                                              nullptr);
}

class DiscoveryPluginLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = Calls{};
    g_configurator = DDS_DomainParticipantConfigurator{};
    g_properties = &properties_;
    library_ = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_discovery_user_plugin.so";
  }
  void TearDown() override {
    DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(&g_configurator);
    g_properties = nullptr;
  }
  void set(const std::string &name, const std::string &value) {
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_assert_property(&properties_, name.c_str(), value.c_str(), 0));
  }
  static int slotsInUse() {
    int n = 0;
    for (int i = 0; i < DDS_DOMAIN_PARTICIPANT_DISCOVERY_PLUGIN_MAX; ++i) {
      n += g_configurator.endpointDiscoveryPlugins[i] != nullptr || g_configurator.endpointDiscoveryLibraries[i] != nullptr;
      n += g_configurator.participantDiscoveryPlugins[i] != nullptr ||
           g_configurator.participantDiscoveryLibraries[i] != nullptr;
    }
    return n;
  }

  ApiLogCapture log_;
  DDS_PropertyQosPolicy properties_;
  std::string library_;
};

TEST_F(DiscoveryPluginLoadingTest, WithoutListsNothingIsLoaded) {
  set("dds.discovery.other", "x");
  EXPECT_EQ(DDS_RETCODE_OK, loadEndpoints());
  EXPECT_EQ(DDS_RETCODE_OK, loadParticipants());
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_load_endpoint_discovery_plugins(&g_configurator, nullptr,
                                                                                              nullptr, nullptr));
  EXPECT_EQ(0, slotsInUse());
  EXPECT_EQ(0, g_calls.created);
}

// Every way an entry can fail to name a create function fails the loading with its message, and
// disable gives back what the entry got.
TEST_F(DiscoveryPluginLoadingTest, EntriesThatNameNoCreateFunction) {
  int onHeap = 0;
  int *heap = static_cast<int *>(std::malloc(sizeof(int)));
  struct Case {
    std::vector<std::pair<std::string, std::string>> properties;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, "!get my.edp.library"},
      {{{"my.edp.create_function_ptr", addressOf(heap)}}, "!get discovery plugin create function pointer from property"},
      {{{"my.edp.create_function_ptr", addressOf(&onHeap)}},
       "!get discovery plugin create function pointer from property"},
      {{{"my.edp.create_function_ptr", "0"}}, "!get discovery plugin create function pointer from property"},
      {{{"my.edp.create_function_ptr", "not hex"}}, "!get discovery plugin create function pointer from property"},
      {{{"my.edp.library", "/nonexistent/libnothing.so"}}, "!failed to load library"},
      {{{"my.edp.library", library_}}, "!get my.edp.create_function"},
      {{{"my.edp.library", library_}, {"my.edp.create_function", "no_such_function"}},
       "!get pointer to discovery plugin create function"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    DDS_PropertyQosPolicy_finalize(&properties_);
    DDS_PropertyQosPolicy_initialize(&properties_);
    set(DDS_DOMAIN_PARTICIPANT_ENDPOINT_DISCOVERY_LOAD_PLUGINS_PROPERTY, "my.edp");
    for (const auto &[name, value] : c.properties) set(name, value);
    log_.clear();
    EXPECT_EQ(DDS_RETCODE_ERROR, loadEndpoints());
    EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    EXPECT_EQ(0, g_calls.created);
    // A library without the create function is closed at once, before any clean-up.
    EXPECT_EQ(0, slotsInUse());
    DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins(&g_configurator);
    EXPECT_EQ(0, slotsInUse());
  }
  std::free(heap);
}

// The create function by an address set in code: it gets every property under the entry's
// prefix (exact case) without it, and "prefix"; a null plug-in fails the loading.
TEST_F(DiscoveryPluginLoadingTest, CreateFunctionByAddressGetsTheEntrysProperties) {
  set(DDS_DOMAIN_PARTICIPANT_ENDPOINT_DISCOVERY_LOAD_PLUGINS_PROPERTY, "my.edp");
  set("my.edp.create_function_ptr", addressOf(reinterpret_cast<const void *>(&createEndpoint)));
  set("my.edp.mode", "fast");
  set("My.edp.other", "not mine");
  set("my.edpx.y", "not mine either");
  g_calls.returnNull = true;
  EXPECT_EQ(DDS_RETCODE_ERROR, loadEndpoints());
  EXPECT_TRUE(log_.contains("!create custom discovery plugin"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"create_function_ptr", addressOf(reinterpret_cast<const void *>(&createEndpoint))},
      {"mode", "fast"},
      {"prefix", "my.edp."}};
  EXPECT_EQ(expected, g_calls.properties);
  EXPECT_EQ(0, slotsInUse());
}

// A plug-in whose registration fails stays in its slot unregistered and goes, once, at disable;
// the loading ends at that entry.
TEST_F(DiscoveryPluginLoadingTest, UnregisteredPluginGoesAtDisable) {
  set(DDS_DOMAIN_PARTICIPANT_ENDPOINT_DISCOVERY_LOAD_PLUGINS_PROPERTY, "a,b");
  set("a.create_function_ptr", addressOf(reinterpret_cast<const void *>(&createEndpoint)));
  set("b.create_function_ptr", addressOf(reinterpret_cast<const void *>(&createEndpoint)));
  EXPECT_EQ(DDS_RETCODE_ERROR, loadEndpoints());
  EXPECT_TRUE(log_.contains("disabled_participant must be non-NULL")) << log_.text();
  EXPECT_TRUE(log_.contains("!register custom discovery plugin"));
  EXPECT_EQ(1, g_calls.created) << "the entry after the failed one is not handled";
  EXPECT_EQ(&g_endpointPlugins[0], g_configurator.endpointDiscoveryPlugins[0]);
  EXPECT_FALSE(g_configurator.endpointDiscoveryPluginsRegistered[0]);
  DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins(&g_configurator);
  EXPECT_EQ(1, g_calls.deleted);
  EXPECT_EQ(0, slotsInUse());
  DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(&g_configurator);
  EXPECT_EQ(1, g_calls.deleted) << "disable then finalize deletes a plug-in once";
}

// A registered plug-in is live in the participant's discovery until the participant goes: disable
// keeps it with its library, a new enable leaves its slot alone, finalize deletes it.
TEST_F(DiscoveryPluginLoadingTest, RegisteredPluginStaysUntilFinalize) {
  set(DDS_DOMAIN_PARTICIPANT_PARTICIPANT_DISCOVERY_LOAD_PLUGINS_PROPERTY, "p");
  set("p.create_function_ptr", addressOf(reinterpret_cast<const void *>(&createParticipant)));
  // As an earlier enable that registered the plug-in left the slot.
  g_configurator.participantDiscoveryPlugins[0] = createParticipant(&properties_);
  g_configurator.participantDiscoveryPluginsRegistered[0] = 1;
  DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins(&g_configurator);
  EXPECT_EQ(0, g_calls.deleted);
  EXPECT_EQ(&g_participantPlugin, g_configurator.participantDiscoveryPlugins[0]);
  EXPECT_EQ(DDS_RETCODE_OK, loadParticipants()) << log_.text();
  EXPECT_EQ(1, g_calls.created) << "a registered plug-in is not made again";
  DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(&g_configurator);
  EXPECT_EQ(1, g_calls.deleted);
  EXPECT_EQ(0, slotsInUse());
  EXPECT_FALSE(g_configurator.participantDiscoveryPluginsRegistered[0]);
}

// At most eight entries of a list are handled; the ninth is not even looked at.
TEST_F(DiscoveryPluginLoadingTest, NineEntries) {
  std::string list;
  for (int i = 0; i < 9; ++i) list += (i == 0 ? "" : ",") + std::string("e") + std::to_string(i);
  set(DDS_DOMAIN_PARTICIPANT_ENDPOINT_DISCOVERY_LOAD_PLUGINS_PROPERTY, list);
  set("e8.create_function_ptr", addressOf(reinterpret_cast<const void *>(&createEndpoint)));
  for (int i = 0; i < 8; ++i) {
    g_configurator.endpointDiscoveryPlugins[i] = &g_endpointPlugins[i];
    g_endpointPlugins[i].delete_plugin = &countDeletion;
    g_configurator.endpointDiscoveryPluginsRegistered[i] = 1;
  }
  EXPECT_EQ(DDS_RETCODE_OK, loadEndpoints()) << log_.text();
  EXPECT_TRUE(log_.contains(
      "More discovery plugins specified than allowed. Only allowed number of plugins will be loaded."));
  EXPECT_EQ(0, g_calls.created);
  DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(&g_configurator);
  EXPECT_EQ(8, g_calls.deleted);
}

// The create function by name in a library: the library stays open with the plug-in and is
// closed when the plug-in goes; a plug-in without delete_plugin is reported, its library still
// closed.
TEST_F(DiscoveryPluginLoadingTest, CreateFunctionFromALibrary) {
  void *own = dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, own) << dlerror();
  auto created = reinterpret_cast<int (*)()>(dlsym(own, "discovery_user_plugin_created"));
  auto deleted = reinterpret_cast<int (*)()>(dlsym(own, "discovery_user_plugin_deleted"));
  ASSERT_NE(nullptr, created);
  ASSERT_NE(nullptr, deleted);

  set(DDS_DOMAIN_PARTICIPANT_ENDPOINT_DISCOVERY_LOAD_PLUGINS_PROPERTY, "lib.edp");
  set("lib.edp.library", library_);
  set("lib.edp.create_function", "discovery_user_plugin_create_endpoint");
  EXPECT_EQ(DDS_RETCODE_ERROR, loadEndpoints());
  EXPECT_TRUE(log_.contains("disabled_participant must be non-NULL")) << log_.text();
  EXPECT_EQ(1, created());
  EXPECT_NE(nullptr, g_configurator.endpointDiscoveryPlugins[0]);
  EXPECT_NE(nullptr, g_configurator.endpointDiscoveryLibraries[0]);
  DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins(&g_configurator);
  EXPECT_EQ(1, deleted());
  EXPECT_EQ(nullptr, g_configurator.endpointDiscoveryLibraries[0]);

  set(DDS_DOMAIN_PARTICIPANT_PARTICIPANT_DISCOVERY_LOAD_PLUGINS_PROPERTY, "lib.pdp");
  set("lib.pdp.library", library_);
  set("lib.pdp.create_function", "discovery_user_plugin_create_participant_without_delete");
  EXPECT_EQ(DDS_RETCODE_ERROR, loadParticipants());
  EXPECT_TRUE(log_.contains("disabled_participant must be non-NULL")) << log_.text();
  EXPECT_EQ(2, created());
  log_.clear();
  DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(&g_configurator);
  EXPECT_TRUE(log_.contains("!ZOVA_Discovery_ParticipantPlugin.delete_plugin function not defined")) << log_.text();
  EXPECT_EQ(0, slotsInUse());
  EXPECT_EQ(1, deleted());
  dlclose(own);
}

}  // namespace
}  // namespace korvane::test
