// User discovery plug-ins in one process: registration with a disabled participant (the order of
// the plug-in's first two calls, the refusal on an enabled participant and of a ninth plug-in), a
// remote participant and writer asserted by the plug-ins that a local reader then matches, their
// removal by key and by cookie, and the refused null arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/pubsub/data_reader.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "korvane/dds.h"
#include "korvane/dds_discovery_plugin.h"
#include "korvane/dds_type_object.h"

namespace korvane::test {
namespace {

// What the test's plug-ins saw, in order.
std::vector<std::string> g_calls;
DISCParticipantDiscoveryPlugin *g_participantHandle = nullptr;
DISCEndpointDiscoveryPlugin *g_endpointHandle = nullptr;
DDS_ReturnCode_t g_supportDuringRegistration = DDS_RETCODE_OK;

int compareValues(const void *a, const void *b) { return std::memcmp(a, b, 32); }

ZOVA_Discovery_ParticipantPlugin participantPlugin() {
  ZOVA_Discovery_ParticipantPlugin p{};
  p.compare_cookie_values = &compareValues;
  p.after_plugin_registered = [](ZOVA_Discovery_ParticipantPlugin *, DISCParticipantDiscoveryPlugin *handle) {
    g_calls.push_back("participant registered");
    g_participantHandle = handle;
  };
  p.before_local_participant_enabled = [](ZOVA_Discovery_ParticipantPlugin *, DISCParticipantDiscoveryPlugin *handle,
                                          DDS_UnsignedLong *) {
    g_calls.push_back("participant before enabled");
    // Too early for the support operations: the handle has no factory yet.
    ZOVA_Discovery_CookieHandle_t cookie{};
    ZOVA_Discovery_CookieValue_t value{};
    g_supportDuringRegistration = ZOVA_Discovery_ParticipantPluginSupport_assert_cookie(handle, &cookie, &value);
  };
  p.after_local_participant_enabled = [](ZOVA_Discovery_ParticipantPlugin *, DISCParticipantDiscoveryPlugin *,
                                         const DDS_ParticipantBuiltinTopicData *) {
    g_calls.push_back("participant local enabled");
  };
  return p;
}

ZOVA_Discovery_EndpointPlugin endpointPlugin() {
  ZOVA_Discovery_EndpointPlugin p{};
  p.compare_cookie_values = &compareValues;
  p.after_plugin_registered = [](ZOVA_Discovery_EndpointPlugin *, DISCEndpointDiscoveryPlugin *handle) {
    g_calls.push_back("endpoint registered");
    g_endpointHandle = handle;
  };
  p.before_local_participant_enabled = [](ZOVA_Discovery_EndpointPlugin *, DISCEndpointDiscoveryPlugin *,
                                          DDS_UnsignedLong *) { g_calls.push_back("endpoint before enabled"); };
  p.after_remote_participant_enabled = [](ZOVA_Discovery_EndpointPlugin *, DISCEndpointDiscoveryPlugin *,
                                          const DDS_ParticipantBuiltinTopicData *data) {
    g_calls.push_back("endpoint remote participant " + std::to_string(data->key.value[0]));
  };
  p.after_local_datareader_enabled = [](ZOVA_Discovery_EndpointPlugin *, DISCEndpointDiscoveryPlugin *,
                                        const DDS_SubscriptionBuiltinTopicData *data) {
    g_calls.push_back(std::string("endpoint local reader ") + data->topic_name);
  };
  return p;
}

constexpr DDS_UnsignedLong kHost = 0x0A0B0C0D, kApp = 0x11223344, kInstance = 0x55667788;

void remoteParticipant(DDS_ParticipantBuiltinTopicData *data, uint32_t port) {
  data->key.value[0] = kHost;
  data->key.value[1] = kApp;
  data->key.value[2] = kInstance;
  data->key.value[3] = 0x000001C1;
  data->rtps_protocol_version = {2, 3};
  data->rtps_vendor_id.vendorId[0] = 1;
  data->rtps_vendor_id.vendorId[1] = 0x7F;
  data->lease_duration = {100, 0};
  data->domain_id = 0;
  ASSERT_TRUE(DDS_LocatorSeq_set_length(&data->default_unicast_locators, 1));
  DDS_Locator_t *locator = DDS_LocatorSeq_get_reference(&data->default_unicast_locators, 0);
  locator->kind = 1;
  locator->port = port;
  locator->address[12] = 127;
  locator->address[15] = 1;
  ASSERT_TRUE(DDS_LocatorSeq_set_length(&data->metatraffic_unicast_locators, 1));
  *DDS_LocatorSeq_get_reference(&data->metatraffic_unicast_locators, 0) = *locator;
}

void remoteWriter(DDS_PublicationBuiltinTopicData *data, const char *topic, const char *type) {
  data->key.value[0] = kHost;
  data->key.value[1] = kApp;
  data->key.value[2] = kInstance;
  data->key.value[3] = 0x00000102;
  data->participant_key.value[0] = kHost;
  data->participant_key.value[1] = kApp;
  data->participant_key.value[2] = kInstance;
  data->participant_key.value[3] = 0x000001C1;
  std::snprintf(data->topic_name, DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1, "%s", topic);
  std::snprintf(data->type_name, DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1, "%s", type);
  data->reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
  data->rtps_protocol_version = {2, 3};
  data->rtps_vendor_id.vendorId[0] = 1;
  data->rtps_vendor_id.vendorId[1] = 0x7F;
}

class DiscoverySupportTest : public FactoryParticipantsTest {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_participantHandle = nullptr;
    g_endpointHandle = nullptr;
    g_supportDuringRegistration = DDS_RETCODE_OK;
    FactoryParticipantsTest::SetUp();
  }
  DDS_Long matched(DDS_DataReader *reader) {
    DDS_SubscriptionMatchedStatus status;
    EXPECT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &status), DDS_RETCODE_OK);
    return status.current_count;
  }
  bool awaitMatched(DDS_DataReader *reader, DDS_Long count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (matched(reader) != count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  ZOVA_Discovery_ParticipantPlugin participant_ = participantPlugin();
  ZOVA_Discovery_EndpointPlugin endpoint_ = endpointPlugin();
};

TEST_F(DiscoverySupportTest, RegistrationCallsTheEnableHookFirstAndSupportIsRefusedInsideIt) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ApiLogCapture log;
  ASSERT_EQ(ZOVA_Discovery_Support_register_participant_plugin(p, &participant_), DDS_RETCODE_OK) << log.text();
  ASSERT_EQ(ZOVA_Discovery_Support_register_endpoint_plugin(p, &endpoint_), DDS_RETCODE_OK) << log.text();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"participant before enabled", "participant registered",
                                               "endpoint before enabled", "endpoint registered"}));
  EXPECT_EQ(g_supportDuringRegistration, DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Failed to get factory")) << log.text();
  ASSERT_NE(g_participantHandle, nullptr);
  ASSERT_NE(g_endpointHandle, nullptr);
  g_calls.clear();
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "participant local enabled"), g_calls.end());

  // Enabled: no more registrations, and the refused plug-in is not told it was registered.
  g_calls.clear();
  ZOVA_Discovery_ParticipantPlugin late = participantPlugin();
  EXPECT_EQ(ZOVA_Discovery_Support_register_participant_plugin(p, &late), DDS_RETCODE_ERROR);
  EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), "participant registered"), g_calls.end());
}

// Eight participant plug-ins a participant, the built-in one included: the ninth is refused.
TEST_F(DiscoverySupportTest, TheNinthPluginOfAKindIsRefused) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  std::vector<ZOVA_Discovery_ParticipantPlugin> plugins(9, participantPlugin());
  int accepted = 0;
  ApiLogCapture log;
  for (auto &plugin : plugins) {
    g_calls.clear();
    const DDS_ReturnCode_t rc = ZOVA_Discovery_Support_register_participant_plugin(p, &plugin);
    if (rc != DDS_RETCODE_OK) {
      EXPECT_EQ(rc, DDS_RETCODE_ERROR);
      EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), "participant registered"), g_calls.end());
      break;
    }
    ++accepted;
  }
  EXPECT_GE(accepted, 6);
  EXPECT_LE(accepted, 8);
  EXPECT_LT(accepted, 9) << "no plug-in was refused";
  // The participant goes while the records it holds still exist.
  for (DDS_DomainParticipant *each : participants_) {
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, each), DDS_RETCODE_OK);
  }
  participants_.clear();
}

// The plug-ins assert a remote participant and its writer; the local reader of the topic matches
// it, and loses it when the writer is removed by key, then again when removed by its cookie; a
// writer whose data carries a type object is refused.
TEST_F(DiscoverySupportTest, AnAssertedRemoteWriterIsMatchedAndRemovedByKeyAndByCookie) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ZOVA_Discovery_Support_register_participant_plugin(p, &participant_), DDS_RETCODE_OK);
  ASSERT_EQ(ZOVA_Discovery_Support_register_endpoint_plugin(p, &endpoint_), DDS_RETCODE_OK);
  ASSERT_EQ(enable(p), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_KeyedStringTypeSupport_register_type(p, "DDS::KeyedString"), DDS_RETCODE_OK);
  DDS_Topic *topic = DDS_DomainParticipant_create_topic(p, "DiscoveredLots", "DDS::KeyedString",
                                                        &DDS_TOPIC_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(topic, nullptr);
  DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber(p, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic),
                                                            &DDS_DATAREADER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(reader, nullptr);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "endpoint local reader DiscoveredLots"), g_calls.end());

  DDS_ParticipantBuiltinTopicData remote;
  ASSERT_TRUE(DDS_ParticipantBuiltinTopicData_initialize(&remote));
  ASSERT_NO_FATAL_FAILURE(remoteParticipant(&remote, base_ + 40));
  ZOVA_Discovery_SourceInfo source{};
  source.key = remote.key;
  {
    ApiLogCapture log;
    ASSERT_EQ(ZOVA_Discovery_ParticipantPluginSupport_assert_remote_participant(g_participantHandle, &remote, &source,
                                                                               nullptr),
              DDS_RETCODE_OK)
        << log.text();
  }
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "endpoint remote participant " + std::to_string(kHost)),
            g_calls.end());

  DDS_PublicationBuiltinTopicData writer;
  ASSERT_TRUE(DDS_PublicationBuiltinTopicData_initialize(&writer));
  remoteWriter(&writer, "DiscoveredLots", "DDS::KeyedString");
  {
    ApiLogCapture log;
    ASSERT_EQ(ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(g_endpointHandle, &writer, &source, nullptr),
              DDS_RETCODE_OK)
        << log.text();
  }
  ASSERT_TRUE(awaitMatched(reader, 1));
  EXPECT_EQ(ZOVA_Discovery_EndpointPluginSupport_remove_remote_datawriter(g_endpointHandle, &writer.key, &source),
            DDS_RETCODE_OK);
  ASSERT_TRUE(awaitMatched(reader, 0));

  // Filed under a cookie, then removed with all the cookie's writers. The value's buffer may
  // change once the cookie is asserted.
  ZOVA_Discovery_CookieHandle_t cookie{};
  ZOVA_Discovery_CookieValue_t value{};
  value.value[0] = 42;
  ASSERT_EQ(ZOVA_Discovery_EndpointPluginSupport_assert_cookie(g_endpointHandle, &cookie, &value), DDS_RETCODE_OK);
  value.value[0] = 43;
  ASSERT_EQ(ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(g_endpointHandle, &writer, &source, &cookie),
            DDS_RETCODE_OK);
  ASSERT_TRUE(awaitMatched(reader, 1));
  EXPECT_EQ(ZOVA_Discovery_EndpointPluginSupport_remove_remote_datawriters_by_cookie(g_endpointHandle, &cookie,
                                                                                   nullptr),
            DDS_RETCODE_OK);
  ASSERT_TRUE(awaitMatched(reader, 0));
  // The cookie was filed under the first value: the changed buffer names no cookie.
  EXPECT_EQ(ZOVA_Discovery_EndpointPluginSupport_remove_cookie(g_endpointHandle, &cookie), DDS_RETCODE_OK);

  // A writer whose data carries a type object is refused with the conversion's line, and the
  // reader matches nothing.
  DDS_TypeObject *typeObject = DDS_TypeObject_create_from_typecode(DDS_KeyedString_get_typecode());
  ASSERT_NE(typeObject, nullptr);
  writer.type = typeObject;
  {
    ApiLogCapture log;
    EXPECT_EQ(ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(g_endpointHandle, &writer, &source,
                                                                           nullptr),
              DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!type object not supported in discovery plugins")) << log.text();
  }
  writer.type = nullptr;
  DDS_TypeObject_delete(typeObject);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(matched(reader), 0);

  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_subscriber(p, subscriber), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
}

// Heap records, so that a call into one already deleted is caught.
int g_heapDeleted = 0;
extern "C" ZOVA_Discovery_EndpointPlugin *createHeapEndpoint(const DDS_PropertyQosPolicy *) {
  auto *p = new ZOVA_Discovery_EndpointPlugin(endpointPlugin());
  p->delete_plugin = [](ZOVA_Discovery_EndpointPlugin *self) {
    ++g_heapDeleted;
    delete self;
  };
  return p;
}

// Enabling fails at the second plug-in of the list after the first was registered: the first
// stays alive (the discovery still calls it while the participant is taken down) and is deleted
// once, at the end.
TEST_F(DiscoverySupportTest, APluginRegisteredBeforeAFailedEnableLivesUntilTheParticipantGoes) {
  g_heapDeleted = 0;
  ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, true));
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  ASSERT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos.property, "dds.discovery.endpoint.load_plugins",
                                                     "dds.discovery.first,dds.discovery.second", 0),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_pointer_property(&qos.property, "dds.discovery.first.create_function_ptr",
                                                             reinterpret_cast<const void *>(&createHeapEndpoint)),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos.property, "dds.discovery.second.library", "/nonexistent/libnothing.so", 0),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos.property, "dds.discovery.second.create_function", "x", 0),
            DDS_RETCODE_OK);
  ::testing::internal::CaptureStdout();
  DDS_DomainParticipant *p =
      DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  const std::string text = ::testing::internal::GetCapturedStdout();
  DDS_DomainParticipantQos_finalize(&qos);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_heapDeleted, 1) << text;
  // It was registered before the second entry failed.
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "endpoint registered"), g_calls.end());
  DDS_Long n = -1;
  EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_, &n), DDS_RETCODE_OK);
  EXPECT_EQ(n, 0);
}

// Every tested argument, null: the code of its operation and the message naming it.
TEST_F(DiscoverySupportTest, NullArgumentsAreRefusedWithTheirNames) {
  auto *ph = reinterpret_cast<DISCParticipantDiscoveryPlugin *>(0x10);
  auto *eh = reinterpret_cast<DISCEndpointDiscoveryPlugin *>(0x10);
  ZOVA_Discovery_CookieHandle_t cookie{};
  ZOVA_Discovery_CookieValue_t value{};
  DDS_BuiltinTopicKey_t key{};
  struct Row {
    const char *what;
    std::function<DDS_ReturnCode_t()> call;
    DDS_ReturnCode_t code;
    const char *text;
  };
  const std::vector<Row> rows = {
      {"register participant", [] { return ZOVA_Discovery_Support_register_participant_plugin(nullptr, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "disabled_participant must be non-NULL"},
      {"register endpoint",
       [&] { return ZOVA_Discovery_Support_register_endpoint_plugin(reinterpret_cast<DDS_DomainParticipant *>(0x10),
                                                                    nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "discovery_plugin must be non-NULL"},
      {"p assert cookie", [&] { return ZOVA_Discovery_ParticipantPluginSupport_assert_cookie(ph, nullptr, &value); },
       DDS_RETCODE_BAD_PARAMETER, "cookie_handle must be non-NULL"},
      {"p assert cookie value", [&] { return ZOVA_Discovery_ParticipantPluginSupport_assert_cookie(ph, &cookie, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "cookie_value must be non-NULL"},
      {"p remove cookie", [&] { return ZOVA_Discovery_ParticipantPluginSupport_remove_cookie(nullptr, &cookie); },
       DDS_RETCODE_BAD_PARAMETER, "plugin must be non-NULL"},
      {"p remove by value", [&] { return ZOVA_Discovery_ParticipantPluginSupport_remove_cookie_by_value(nullptr, &value); },
       DDS_RETCODE_BAD_PARAMETER, "plugin_handle must be non-NULL"},
      {"p assert participant",
       [&] { return ZOVA_Discovery_ParticipantPluginSupport_assert_remote_participant(ph, nullptr, nullptr, nullptr); },
       DDS_RETCODE_ERROR, "remote_participant_data must be non-NULL"},
      {"p remove participant",
       [&] { return ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participant(ph, nullptr, &key, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "discovered_by must be non-NULL"},
      {"p remove participant key",
       [&] { return ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participant(ph, ph, nullptr, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "remote_participant_key must be non-NULL"},
      {"p remove by cookie",
       [&] { return ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participants_by_cookie(ph, nullptr, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "cookie_handle must be non-NULL"},
      {"p unregister",
       [&] { return ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participant(ph, nullptr, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "remote_participant_key must be non-NULL"},
      {"p unregister by cookie",
       [&] {
         return ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participants_by_cookie(nullptr, &cookie,
                                                                                                 nullptr);
       },
       DDS_RETCODE_BAD_PARAMETER, "discovered_by must be non-NULL"},
      {"e remove cookie", [&] { return ZOVA_Discovery_EndpointPluginSupport_remove_cookie(nullptr, &cookie); },
       DDS_RETCODE_BAD_PARAMETER, "plugin must be non-NULL"},
      {"e assert reader",
       [&] { return ZOVA_Discovery_EndpointPluginSupport_assert_remote_datareader(nullptr, nullptr, nullptr, nullptr); },
       DDS_RETCODE_ERROR, "plugin_handle must be non-NULL"},
      {"e assert writer",
       [&] { return ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(nullptr, nullptr, nullptr, nullptr); },
       DDS_RETCODE_ERROR, "discovered_by must be non-NULL"},
      {"e assert writer data",
       [&] { return ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(eh, nullptr, nullptr, nullptr); },
       DDS_RETCODE_ERROR, "remote_datawriter must be non-NULL"},
      {"e remove reader", [&] { return ZOVA_Discovery_EndpointPluginSupport_remove_remote_datareader(eh, nullptr, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "remote_datareader_key must be non-NULL"},
      {"e remove writer", [&] { return ZOVA_Discovery_EndpointPluginSupport_remove_remote_datawriter(eh, nullptr, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "remote_datawriter_key must be non-NULL"},
      {"e unregister writers by cookie",
       [&] { return ZOVA_Discovery_EndpointPluginSupport_unregister_remote_datawriters_by_cookie(eh, nullptr, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "cookie_handle must be non-NULL"},
      {"e remove by value", [&] { return ZOVA_Discovery_EndpointPluginSupport_remove_cookie_by_value(eh, nullptr); },
       DDS_RETCODE_BAD_PARAMETER, "cookie_value must be non-NULL"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ApiLogCapture log;
    EXPECT_EQ(row.call(), row.code);
    EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + row.text)) << log.text();
  }
}

}  // namespace
}  // namespace korvane::test
