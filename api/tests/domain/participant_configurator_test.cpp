// The transport configurator's lifecycle over a real active database and network configurator:
// initialize, enable and disable of the built-in transports, the QoS it keeps and refuses to
// change, the transports listener, uninstalling, and a finalize whose wait for the database's
// cleanup times out and is completed later.
#include <gtest/gtest.h>

#include <cstring>

#include "api/tests/domain/participant_configurator_fixture.h"
#include "korvane/dds_property_qos_policy.h"
#include "platform/semaphore.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

TEST_F(ConfiguratorTest, InitializeKeepsTheQosValuesAndMakesAnEmptyNetworkConfigurator) {
  qos_.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  qos_.receiver_pool.buffer_size = 70000;
  qos_.resource_limits.remote_participant_allocation.incremental_count = 7;
  qos_.wire_protocol.rtps_host_id = 0x1234;
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  EXPECT_EQ(0, configurator_.state);
  ASSERT_NE(nullptr, configurator_._netioConfigurator);
  EXPECT_EQ(0, installedCount());
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(tableEA_, configurator_.tableEA);
  EXPECT_EQ(0x1234u, configurator_.wireProtocol.rtps_host_id);
  // The completion listener gives the configurator's own semaphore.
  ASSERT_NE(nullptr, configurator_.shutdownListener);
  EXPECT_EQ(configurator_.shutdownSemaphore, configurator_.shutdownListener->param);

  DDS_DomainParticipantQos read;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&read));
  DDS_DomainParticipantConfigurator_get_qos(&configurator_, &read, worker_);
  EXPECT_EQ(DDS_TRANSPORTBUILTIN_UDPv4, read.transport_builtin.mask);
  EXPECT_EQ(70000, read.receiver_pool.buffer_size);
  EXPECT_EQ(7, read.resource_limits.remote_participant_allocation.incremental_count);
  // Nothing else is touched.
  EXPECT_EQ(qos_.resource_limits.remote_participant_allocation.max_count,
            read.resource_limits.remote_participant_allocation.max_count);
}

TEST_F(ConfiguratorTest, SetQosRefusesEveryKeptValueInOrder) {
  qos_.resource_limits.remote_participant_allocation.incremental_count = -1;
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  struct Case {
    DDS_Long incremental;
    DDS_TransportBuiltinKindMask mask;
    DDS_Long bufferSize;
    DDS_ReturnCode_t rc;
    const char *name;
  };
  const DDS_Long size = qos_.receiver_pool.buffer_size;
  const Case cases[] = {
      {-1, DDS_TRANSPORTBUILTIN_MASK_DEFAULT, size, DDS_RETCODE_OK, nullptr},
      {-5, DDS_TRANSPORTBUILTIN_MASK_DEFAULT, size, DDS_RETCODE_OK, nullptr},
      {0, DDS_TRANSPORTBUILTIN_MASK_DEFAULT, size, DDS_RETCODE_IMMUTABLE_POLICY,
       "remote_participant_allocation.incremental_count"},
      {0, DDS_TRANSPORTBUILTIN_UDPv4, size + 1, DDS_RETCODE_IMMUTABLE_POLICY,
       "remote_participant_allocation.incremental_count"},
      {-1, DDS_TRANSPORTBUILTIN_UDPv4, size + 1, DDS_RETCODE_IMMUTABLE_POLICY, "transport_builtin"},
      {-1, DDS_TRANSPORTBUILTIN_MASK_DEFAULT, size + 1, DDS_RETCODE_IMMUTABLE_POLICY, "receiver pool buffer size"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.incremental);
    log_.clear();
    DDS_DomainParticipantQos changed;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&changed));
    changed.resource_limits.remote_participant_allocation.incremental_count = c.incremental;
    changed.transport_builtin.mask = c.mask;
    changed.receiver_pool.buffer_size = c.bufferSize;
    EXPECT_EQ(c.rc, DDS_DomainParticipantConfigurator_set_qos(&configurator_, &changed, worker_));
    if (c.name != nullptr) {
      EXPECT_TRUE(logged(std::string("ERROR: Trying to change immutable policy ") + c.name)) << log_.text();
    } else {
      EXPECT_FALSE(logged("immutable policy"));
    }
  }
  // A kept count that is not negative must stay exactly as it is.
  configurator_.remoteParticipantIncrementalCount = 3;
  DDS_DomainParticipantQos same;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&same));
  same.resource_limits.remote_participant_allocation.incremental_count = 3;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_set_qos(&configurator_, &same, worker_));
  same.resource_limits.remote_participant_allocation.incremental_count = -1;
  EXPECT_EQ(DDS_RETCODE_IMMUTABLE_POLICY, DDS_DomainParticipantConfigurator_set_qos(&configurator_, &same, worker_));
}

TEST_F(ConfiguratorTest, EnableInstallsTheDefaultTransportsAndDisableTakesThemOut) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  keepUdpOnLoopback();
  ASSERT_EQ(DDS_RETCODE_OK, enable());
  EXPECT_EQ(1, configurator_.state);
  ASSERT_NE(nullptr, configurator_.builtinPlugins[0]);
  ASSERT_NE(nullptr, configurator_.builtinPlugins[1]);
  EXPECT_STREQ("shmem", configurator_.builtinPlugins[0]->get_class_name_cEA(configurator_.builtinPlugins[0]));
  EXPECT_STREQ("udpv4", configurator_.builtinPlugins[1]->get_class_name_cEA(configurator_.builtinPlugins[1]));
  EXPECT_EQ(2, installedCount());
  EXPECT_TRUE(DDS_DomainParticipantConfigurator_is_builtin_transport_plugin(&configurator_,
                                                                            configurator_.builtinPlugins[1]));
  EXPECT_FALSE(DDS_DomainParticipantConfigurator_is_custom_transport_plugin(&configurator_,
                                                                            configurator_.builtinPlugins[1]));
  // Neither an installed UDP alias nor an unknown one names a TCP transport.
  EXPECT_FALSE(DDS_DomainParticipantConfigurator_is_tcp_transport_locator(configurator_._netioConfigurator,
                                                                          "udpv4://127.0.0.1", worker_));
  EXPECT_FALSE(DDS_DomainParticipantConfigurator_is_tcp_transport_locator(configurator_._netioConfigurator,
                                                                          "nosuch://10.0.0.1", worker_));

  // Enabled: nothing more is installed, and the stored records cannot be replaced.
  ZOVA_Transport_Plugin *first = configurator_.builtinPlugins[0];
  ASSERT_EQ(DDS_RETCODE_OK, enable());
  EXPECT_EQ(first, configurator_.builtinPlugins[0]);
  EXPECT_EQ(2, installedCount());
  ZOVA_Transport_UDP_Property p = configurator_.udpv4Property;
  log_.clear();
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DomainParticipantConfigurator_set_builtin_transport_property(
                                                  &configurator_, DDS_TRANSPORTBUILTIN_UDPv4, &p.parent));
  EXPECT_TRUE(logged("ERROR: builtin transports already registered"));

  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_disable(&configurator_, worker_));
  EXPECT_EQ(0, configurator_.state);
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(0, installedCount());
  // Enabled again after a disable.
  ASSERT_EQ(DDS_RETCODE_OK, enable());
  EXPECT_EQ(2, slotCount());
  EXPECT_EQ(2, installedCount());
}

TEST_F(ConfiguratorTest, AFailedBuiltinStepLeavesTheConfiguratorDisabledAndEmpty) {
  qos_.transport_builtin.mask = DDS_TRANSPORTBUILTIN_INTRA;
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  EXPECT_EQ(DDS_RETCODE_ERROR, enable());
  EXPECT_TRUE(logged("!install transport plugin aliases = *. Failed to create builtin transports.")) << log_.text();
  EXPECT_TRUE(logged("!install transport plugin aliases = builtin transports"));
  EXPECT_EQ(0, configurator_.state);
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(0, installedCount());
}

TEST_F(ConfiguratorTest, MaskZeroEnablesWithoutATransport) {
  qos_.transport_builtin.mask = DDS_TRANSPORTBUILTIN_MASK_NONE;
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  DDS_PropertyQosPolicy properties;
  // Not read at all: a bad flag value would otherwise be reported.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(
                                &properties, "dds.transport.use_510_compatible_locator_kinds", "maybe",
                                DDS_BOOLEAN_FALSE));
  EXPECT_EQ(DDS_RETCODE_OK, enable(&properties));
  EXPECT_EQ(1, configurator_.state);
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(0, installedCount());
  EXPECT_FALSE(logged("invalid value for property"));
}

// A transport plug-in that records the listener it is given and can refuse it.
struct ListenerRecorder {
  ZOVA_Transport_Plugin plugin{};
  ZOVA_Transport_Property property{};
  int calls = 0;
  int answer = 1;
  ListenerRecorder() {
    plugin.property = &property;
    plugin.register_listener_cEA = &registerListener;
  }
  static int registerListener(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Listener *) {
    auto *me = reinterpret_cast<ListenerRecorder *>(self);
    ++me->calls;
    return me->answer;
  }
};

TEST_F(ConfiguratorTest, TransportsListenerGoesToBuiltinThenCustomPluginsAndStopsAtARefusal) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  ZOVA_Transport_Listener listener{this, nullptr};
  EXPECT_EQ(0, DDS_DomainParticipantConfigurator_setup_transports_listener(&configurator_, &listener));
  EXPECT_EQ(4, DDS_DomainParticipantConfigurator_setup_transports_listener(nullptr, &listener));

  ListenerRecorder builtin0, builtin1, custom;
  configurator_.builtinPlugins[0] = &builtin0.plugin;
  configurator_.builtinPlugins[1] = &builtin1.plugin;
  configurator_.customPlugins[3] = &custom.plugin;
  EXPECT_EQ(0, DDS_DomainParticipantConfigurator_setup_transports_listener(&configurator_, &listener));
  EXPECT_EQ(1, builtin0.calls);
  EXPECT_EQ(1, builtin1.calls);
  EXPECT_EQ(1, custom.calls);

  // The last built-in slot is asked first; its refusal keeps every other plug-in unasked.
  builtin1.answer = 0;
  log_.clear();
  EXPECT_EQ(1, DDS_DomainParticipantConfigurator_setup_transports_listener(&configurator_, &listener));
  EXPECT_EQ(1, builtin0.calls);
  EXPECT_EQ(1, custom.calls);
  EXPECT_TRUE(logged("failed to register network listener: builtin"));

  builtin1.answer = 1;
  custom.answer = 0;
  log_.clear();
  EXPECT_EQ(1, DDS_DomainParticipantConfigurator_setup_transports_listener(&configurator_, &listener));
  EXPECT_TRUE(logged("failed to register network listener: custom"));
  configurator_.builtinPlugins[0] = configurator_.builtinPlugins[1] = configurator_.customPlugins[3] = nullptr;
}

TEST_F(ConfiguratorTest, UninstallRemovesOneBuiltinPluginAndIgnoresAnUnknownOne) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  keepUdpOnLoopback();
  ASSERT_EQ(DDS_RETCODE_OK, enable());
  ListenerRecorder unknown;
  DDS_DomainParticipantConfigurator_uninstall_transport_plugin(&configurator_, &unknown.plugin, worker_);
  EXPECT_EQ(2, installedCount());
  EXPECT_EQ(2, slotCount());

  ZOVA_Transport_Plugin *shmem = configurator_.builtinPlugins[0];
  DDS_DomainParticipantConfigurator_uninstall_transport_plugin(&configurator_, shmem, worker_);
  EXPECT_EQ(nullptr, configurator_.builtinPlugins[0]);
  EXPECT_NE(nullptr, configurator_.builtinPlugins[1]);
  EXPECT_EQ(1, installedCount());

  log_.clear();
  DDS_DomainParticipantConfigurator_uninstall_transport_plugin(&configurator_, nullptr, worker_);
  EXPECT_TRUE(logged("!precondition: plugin == ((void *)0)"));
}

TEST_F(ConfiguratorTest, FinalizeAfterDisableDeletesNothingTwiceAndZeroesTheRecord) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  keepUdpOnLoopback();
  ASSERT_EQ(DDS_RETCODE_OK, enable());
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_disable(&configurator_, worker_));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
  made_ = false;
  const DDS_DomainParticipantConfigurator zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &configurator_, sizeof zero));
  // A record never initialized (or finalized already) is left as it is.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
}

// The database's cleanup is held back, so the wait for the network configurator's tables times
// out; the deletion is completed by a later finalize once the cleanup has run, with nothing left
// over.
TEST_F(ConfiguratorTest, AFinalizeThatTimesOutIsCompletedOnceTheCleanupHasRun) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize(DDS_Duration_t{0, 1000000}));
  keepUdpOnLoopback();
  ASSERT_EQ(DDS_RETCODE_OK, enable());
  gate_.close();
  // The thread is inside a cleanup and stays there.
  timer_->wakeup(timer_);
  for (int i = 0; i < 2000 && gate_.waiting.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(1, gate_.waiting.load());
  EXPECT_EQ(DDS_RETCODE_TIMEOUT, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
  EXPECT_TRUE(logged("!pluggable transports configurator shutdown timeout")) << log_.text();
  // The plug-ins are gone, the network configurator is kept for the late completion.
  EXPECT_EQ(0, slotCount());
  ASSERT_NE(nullptr, configurator_._netioConfigurator);
  EXPECT_EQ(1, configurator_.shutdownPending);

  // The cleanup goes on: it finalizes the configurator's tables and tells the configurator.
  gate_.open();
  for (int i = 0; i < 2000 && configurator_._netioConfigurator->state.load() != QEX_NETIO_CONFIGURATOR_STATE_STOPPED;
       ++i) {
    timer_->wakeup(timer_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(QEX_NETIO_CONFIGURATOR_STATE_STOPPED, configurator_._netioConfigurator->state.load());
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
  made_ = false;
  EXPECT_EQ(nullptr, configurator_._netioConfigurator);
  EXPECT_EQ(nullptr, configurator_.shutdownSemaphore);
}

// Every allocation of initialize failing in turn: OUT_OF_RESOURCES with the record zeroed, no leak
// (the address build checks), and the database, which still finalizes the tables a failed creation
// made, stops at the end.
TEST_F(ConfiguratorTest, InitializeUndoesEveryFailedAllocation) {
  const int64_t made = countAllocations([&] { ASSERT_EQ(DDS_RETCODE_OK, initialize()) << log_.text(); });
  ASSERT_GT(made, 0);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_));
  made_ = false;
  // The first creation also made what the worker keeps, so later ones make fewer allocations.
  int64_t injected = 0;
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    if (!failAllocation(n, [&] { rc = initialize(); })) {
      ASSERT_EQ(DDS_RETCODE_OK, rc);
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_)) << log_.text();
      made_ = false;
      break;
    }
    ++injected;
    if (rc == DDS_RETCODE_OK) {
      // A failure the network configurator absorbs: the configurator is whole.
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantConfigurator_finalize(&configurator_, worker_)) << log_.text();
      made_ = false;
      continue;
    }
    EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, rc);
    EXPECT_EQ(nullptr, configurator_._netioConfigurator);
    EXPECT_EQ(nullptr, configurator_.shutdownListener);
    EXPECT_EQ(nullptr, configurator_.shutdownSemaphore);
  }
  EXPECT_GT(injected, 10);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

class ConfiguratorLoadListTest : public ConfiguratorTest {
 protected:
  void add(const char *name, const char *value) {
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&transport_, name, value, DDS_BOOLEAN_FALSE));
  }
  int customCount() const {
    int n = 0;
    for (ZOVA_Transport_Plugin *p : configurator_.customPlugins) n += p != nullptr;
    return n;
  }
  DDS_PropertyQosPolicy transport_;
};

TEST_F(ConfiguratorLoadListTest, ALoadListEntryNamingABuiltinInstanceIsReportedAndSkipped) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  add("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
  add("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
  add("dds.transport.load_plugins", "dds.transport.UDPv4.builtin");
  ASSERT_EQ(DDS_RETCODE_OK, enable(&transport_));
  EXPECT_TRUE(logged("ERROR: Cannot specify builtin transport instance in dds.transport.load_plugins"))
      << log_.text();
  EXPECT_EQ(0, customCount());
  EXPECT_EQ(2, slotCount());
  EXPECT_EQ(2, installedCount());
}

// Each later step fails after the built-in transports were installed: the configurator ends
// disabled with no plug-in and no route.
TEST_F(ConfiguratorLoadListTest, AFailedCustomTransportStepLeavesNoSlotAndNoRoute) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  add("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
  add("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
  add("dds.transport.load_plugins", "dds.transport.mine");  // neither a library nor a function
  EXPECT_EQ(DDS_RETCODE_ERROR, enable(&transport_));
  EXPECT_TRUE(logged("!install transport plugin aliases = custom transports")) << log_.text();
  EXPECT_EQ(0, configurator_.state);
  EXPECT_EQ(0, slotCount());
  EXPECT_EQ(0, customCount());
  EXPECT_EQ(0, installedCount());
}

}  // namespace
}  // namespace korvane::test
