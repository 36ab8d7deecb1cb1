// The presentation module over a real presentation participant (workers, an active table
// database with its cleanup thread, a network configurator with UDPv4 on the loopback
// interface): the locator-list limit property, the reachability lease, what the presentation
// participant is made with, the multicast check and transport information of the enabling, the
// QoS read back and changed, the tear-down, and the heap-failure sweep of the creation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_user_object.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_property_qos_policy.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_lifecycle.h"
#include "presentation/tests/participant_harness.h"
#include "testsupport/proc_counters.h"

namespace korvane::test {
namespace {


QEXNetioLocator ipv4Locator(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = 1;
  l.address.network_ordered_value[12] = a;
  l.address.network_ordered_value[13] = b;
  l.address.network_ordered_value[14] = c;
  l.address.network_ordered_value[15] = d;
  l.port = port;
  return l;
}

// Holds one QoS and one module record per test. SetUp prepares only the QoS: a test first changes
// qos_ or the id members, then calls initialize() itself, since those values are read at that
// moment. The worker, GUID, ports and registry come from the base fixture.
class PresentationModuleTest : public ParticipantTest {
 protected:
  explicit PresentationModuleTest(bool passive = false) : ParticipantTest(passive) {}
  void SetUp() override {
    ParticipantTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the set-up would go on with a half-made base.
    if (HasFatalFailure()) return;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&qos_));
    // The receive facade's shutdown polls this often (the default takes seconds).
    qos_.database.shutdown_cleanup_period = {0, 10000000};
  }
  void TearDown() override {
    // The module goes first, while the base fixture's worker, database and registry still exist.
    // This also covers tests that leave their module up or return early from a fatal assertion;
    // after a test's own tear-down it does nothing.
    tearDownModule();
    DDS_DomainParticipantQos_finalize(&qos_);
    ParticipantTest::TearDown();
  }

  // With the defaults the module gets no factory, no security and no tokens. The result is
  // returned rather than asserted, because several tests expect a refusal and the allocation sweep
  // needs the code of each failed attempt.
  DDS_ReturnCode_t initialize(DDS_DomainParticipantFactory *factory = nullptr,
                              const PRESParticipantSecurity *security = nullptr,
                              const DDS_DataHolder *tokens = nullptr) {
    return DDS_DomainParticipantPresentation_initialize(
        &module_, factory, domainId_, &qos_, &guid_.prefix, participantId_,
        participantIdExplicit_ ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, nullptr, 0, databaseArgument(), tableEA,
        recordEa_, clock(), clock(), registry, factory_, security, tokens, nullptr, nullptr, nullptr, worker_);
  }
  // Runs the shut-down steps in their required order: wakeup, prefinalize, finalize. The
  // expectations are non-fatal so that a failing step does not keep the later ones from running.
  // The null check makes a second call harmless, and likewise a call after a refused initialize().
  void tearDownModule() {
    if (module_._presentationParticipant == nullptr) return;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_wakeup(&module_, worker_));
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_prefinalize(&module_, worker_));
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_finalize(&module_, worker_));
    EXPECT_EQ(nullptr, module_._presentationParticipant);
  }
  // The assertion ends only this helper, not the calling test. The last argument is the propagate
  // flag, so the property is kept local to the participant.
  void addProperty(const char *name, const char *value) {
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE));
  }
  // As the participant index's reservation leaves them: unicast locators on the test's ports.
  void reserveLists() {
    // Writes straight into the module's cached lists, so it must come after initialize(), which
    // leaves them empty, and before the enabling that reads them. User traffic gets port ports_
    // and discovery ports_ + 1, different values so that a mix-up of the two lists shows; the
    // multicast cases use ports_ + 2.
    module_._cachedDefaultUnicastLocator.count = 1;
    module_._cachedDefaultUnicastLocator.locators[0] = ipv4Locator(127, 0, 0, 1, ports_);
    module_._cachedMetatrafficUnicastLocator.count = 1;
    module_._cachedMetatrafficUnicastLocator.locators[0] = ipv4Locator(127, 0, 0, 1, ports_ + 1);
  }
  PRESParticipantProperty currentProperty() {
    PRESParticipantProperty p;
    // The defaults are written first, as they would otherwise replace the buffer attached below.
    PRESParticipantProperty_getDefault(&p);
    // Room for the transport information to be copied into.
    p.parameter.transportInfo._buffer = transportInfo_;
    // The length starts at zero with space for four entries. The returned property still points
    // into transportInfo_, so a second call overwrites the entries that an earlier result refers
    // to.
    p.parameter.transportInfo._maximum = 4;
    p.parameter.transportInfo._length = 0;
    EXPECT_EQ(1, PRESParticipant_getProperty(module_._presentationParticipant, &p, worker_));
    return p;
  }

  ApiLogCapture apiLog_;
  DDS_DomainParticipantQos qos_;
  // The zero initialization matters: tearDownModule() takes a null participant pointer to mean
  // that nothing was created, and one test runs the tear-down on the record in exactly this state.
  DDS_DomainParticipantPresentation module_{};
  // The domain id and the participant id differ from each other and from zero, so a swapped or
  // unset id fails the comparisons.
  DDS_DomainId_t domainId_ = 3;
  DDS_Long participantId_ = 2;
  bool participantIdExplicit_ = true;
  PRESTransportInfo transportInfo_[4]{};
};

// Each case creates the module from a fresh QoS. Without the property the limit is 16. Text that
// is no number, such as "abc", is accepted as 0, while "-1" is refused as not valid. 99999999999
// does not fit in 32 bits and is still reported as above 16 instead of wrapping into the range.
TEST_F(PresentationModuleTest, TheLocatorListLimitPropertyIsReadAsADecimalNumberOfAtMostSixteen) {
  struct Case {
    const char *value;  // null: no property
    DDS_ReturnCode_t rc;
    DDS_Long limit;
    // Searched for as a part of the log text, so a case may give only a fragment, as the last one
    // does.
    const char *message;
  };
  const Case cases[] = {
      {nullptr, DDS_RETCODE_OK, 16, nullptr},
      {"16", DDS_RETCODE_OK, 16, nullptr},
      {"3", DDS_RETCODE_OK, 3, nullptr},
      {"abc", DDS_RETCODE_OK, 0, nullptr},
      {"17", DDS_RETCODE_ERROR, 0,
       "DDS_DomainParticipantPresentation_initialize: the value of the property "
       "'dds.domain_participant.max_announced_locator_list_size' cannot exceed 16"},
      {"-1", DDS_RETCODE_ERROR, 0,
       "DDS_DomainParticipantPresentation_initialize: the value of the property "
       "'dds.domain_participant.max_announced_locator_list_size' is not valid"},
      {"99999999999", DDS_RETCODE_ERROR, 0, "cannot exceed 16"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
    // The QoS is rebuilt because the property added by the previous case would otherwise still be
    // in the list.
    DDS_DomainParticipantQos_finalize(&qos_);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&qos_));
    qos_.database.shutdown_cleanup_period = {0, 10000000};
    if (c.value != nullptr) addProperty(DDS_PARTICIPANT_MAX_ANNOUNCED_LOCATOR_LIST_SIZE_PROPERTY, c.value);
    apiLog_.clear();
    // The count once the last case's module has let go of everything: its threads give back what
    // they held as they end, after its finalize returned.
    int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
    // The heap counts as settled once two samples 10 ms apart are equal. The wait ends after 200
    // rounds, about two seconds, and then goes on with the last sample. The baseline is taken
    // after addProperty, so the property's own memory is already part of it.
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const int64_t now = QEXOsapiHeap_g_outstandingAllocations.load();
      if (now == blocks) break;
      blocks = now;
    }
    EXPECT_EQ(c.rc, initialize());
    if (c.rc == DDS_RETCODE_OK) {
      EXPECT_EQ(c.limit, DDS_DomainParticipantPresentation_get_max_announced_locator_list_size(&module_));
      EXPECT_NE(nullptr, module_._presentationParticipant);
      tearDownModule();
    } else {
      EXPECT_TRUE(apiLog_.contains(c.message)) << apiLog_.text();
      // Refused before anything was made.
      EXPECT_EQ(nullptr, module_._presentationParticipant);
      // Exact equality is possible here because a refused value starts no threads that could still
      // be freeing memory.
      EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load());
    }
  }
}

// Either word alone is enough: {5, 0x7FFFFFFF} has a finite number of seconds and still counts as
// infinite, while {60, 0} does not. The lease must also reach the participant's property in NTP
// form.
TEST_F(PresentationModuleTest, AnInfiniteReachabilityLeaseIsOneWithEitherWordAtItsInfiniteValue) {
  struct Case {
    DDS_Duration_t lease;
    bool infinite;
  };
  const Case cases[] = {{{0x7FFFFFFF, 0}, true}, {{5, 0x7FFFFFFF}, true}, {{60, 0}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lease.sec);
    qos_.discovery_config.locator_reachability_lease_duration = c.lease;
    ASSERT_EQ(DDS_RETCODE_OK, initialize());
    EXPECT_EQ(c.infinite ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
              DDS_DomainParticipantPresentation_is_reachability_lease_infinite(&module_));
    // The same conversion routine produces the expected value, so the test checks that the lease
    // is handed on, not the arithmetic of the conversion.
    QEXNtpTime expected{};
    DDS_Duration_to_ntp_time(&c.lease, &expected);
    const PRESParticipantProperty p = currentProperty();
    EXPECT_EQ(expected.sec, p.parameter.locatorReachabilityLeaseDuration.sec);
    EXPECT_EQ(expected.frac, p.parameter.locatorReachabilityLeaseDuration.frac);
    // The next case needs a new module, since the lease is given to the participant when it is
    // made.
    tearDownModule();
  }
}

TEST_F(PresentationModuleTest, ThePresentationParticipantCarriesTheGuidTheNamingIdsAndTheFactoryRecords) {
  DDS_DomainParticipantFactoryImpl factory;
  // Static for two reasons: the captureless lambda can use it, and it outlives this function,
  // whose module is taken down only later in TearDown. Its address also serves as a recognizable
  // listener parameter.
  static int finalized = 0;
  factory._serviceFinalizeListeners.topic = {[](void *, void *, REDAWorker *) { ++finalized; }, &finalized};
  ASSERT_EQ(DDS_RETCODE_OK, initialize(&factory));
  PRESParticipant *core = module_._presentationParticipant;
  ASSERT_NE(nullptr, core);
  MIGRtpsGuid guid{};
  ASSERT_EQ(1, PRESParticipant_getGuid(core, &guid));
  EXPECT_EQ(guid_.prefix.hostId, guid.prefix.hostId);
  EXPECT_EQ(guid_.prefix.appId, guid.prefix.appId);
  EXPECT_EQ(guid_.prefix.instanceId, guid.prefix.instanceId);
  // The fixture's GUID supplies only the prefix. The object id is the one RTPS reserves for a
  // participant, and the presentation layer adds it.
  EXPECT_EQ(0x000001C1u, guid.objectId);
  // The record finalizers reach the factory's nine-entry record.
  EXPECT_EQ(factory._serviceFinalizeListeners.topic.finalize, core->userObjectFinalizer.topic.finalize);
  EXPECT_EQ(&finalized, core->userObjectFinalizer.topic.parameter);

  // The domain id is kept in two places, the facade property and the participant parameter, and
  // both are compared with the same value.
  const PRESParticipantProperty p = currentProperty();
  EXPECT_EQ(domainId_, p.facadeProperty.domainId);
  EXPECT_EQ(participantId_, p.facadeProperty.participantId);
  // Kind 1 goes with participantIdExplicit_ being true, which the module also reports below.
  EXPECT_EQ(1, p.facadeProperty.participantIdKind);
  EXPECT_EQ(domainId_, p.parameter.domainId);
  EXPECT_EQ(128, p.facadeProperty.generatorProperty.gatherBufferCountMax);
  EXPECT_EQ(guid_.prefix.hostId, p.facadeProperty.hostId);
  // The product version of this release.
  EXPECT_EQ(5, p.parameter.productVersion.major);
  EXPECT_EQ(3, p.parameter.productVersion.minor);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, DDS_DomainParticipantPresentation_is_participant_id_explicit(&module_));
  // Right after initialize() no ports are reserved and the cached lists are empty, which is why
  // the enabling tests fill the lists themselves. The multicast entry port holds the all-ones
  // index at this point; after finalize it is 0, so the two states can be told apart.
  EXPECT_EQ(0, module_._entryportsReserved);
  EXPECT_EQ(0xFFFFFFFFu, module_._metatrafficMulticastEntryport._referentIndex);
  EXPECT_EQ(0, module_._metatrafficUnicastEntryports.count);
  EXPECT_EQ(0, module_._cachedDefaultUnicastLocator.count);
}

// Submessage protection and decoding must be on in both passes, because a forwarder is present.
// Protection of whole messages follows the attribute word: 0 leaves it off for sending and
// receiving, 1 turns both on.
TEST_F(PresentationModuleTest, ASecurityForwarderTurnsOnProtectedSubmessagesAndRtpsProtectionOnlyWhenAsked) {
  for (const uint32_t rtpsProtected : {0u, 1u}) {
    SCOPED_TRACE(rtpsProtected);
    RecordingSecurityForwarder recorder;
    PRESParticipantSecurity security{};
    security.forwarder = &recorder.table;
    security.pluginParticipantSecurityAttributes = rtpsProtected;
    // The order counts: the first element becomes the identity token and the second the
    // permissions token, as the class id comparisons below show.
    DDS_DataHolder tokens[2];
    tokens[0].class_id = DDS_String_dup("DDS:Auth:PKI-DH:1.0");
    tokens[1].class_id = DDS_String_dup("DDS:Access:Permissions:1.0");
    ASSERT_EQ(DDS_RETCODE_OK, initialize(nullptr, &security, tokens)) << apiLog_.text();
    // A reference into the live participant, not a copy, so it must not be used after the
    // tearDownModule() call at the end of the pass.
    const PRESParticipantProperty &p = module_._presentationParticipant->_property;
    EXPECT_EQ(1, p.securityEnabled);
    EXPECT_EQ(1, p.facadeProperty.generatorProperty.submessageProtectionEnabled);
    EXPECT_EQ(1, p.facadeProperty.interpreterProperty.decodeEnabled);
    EXPECT_EQ(static_cast<int32_t>(rtpsProtected), p.facadeProperty.generatorProperty.messageProtectionEnabled);
    EXPECT_EQ(static_cast<int32_t>(rtpsProtected), p.facadeProperty.interpreterProperty.rtpsProtected);
    ASSERT_NE(nullptr, p.parameter.identityToken.classId);
    EXPECT_STREQ("DDS:Auth:PKI-DH:1.0", p.parameter.identityToken.classId);
    EXPECT_STREQ("DDS:Access:Permissions:1.0", p.parameter.permissionsToken.classId);
    tearDownModule();
  }
  // Without a forwarder nothing of it is set.
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  const PRESParticipantProperty &p = module_._presentationParticipant->_property;
  EXPECT_EQ(0, p.securityEnabled);
  EXPECT_EQ(0, p.facadeProperty.generatorProperty.submessageProtectionEnabled);
  EXPECT_EQ(nullptr, p.parameter.identityToken.classId);
}

// Needs no participant, so it works on a bare factory record. Both getters accept a null factory
// and return null.
TEST(PresentationFactoryRecords, TheThreadForwardersAreHandedOnOnlyWhileTheFactoryHasAThreadListener) {
  DDS_DomainParticipantFactoryImpl factory;
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_thread_listenerI(&factory));
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_thread_listenerI(nullptr));
  DDS_DomainParticipantFactoryThreadListener listener{};
  // Storing the listener is the only change between the null result above and the forwarders'
  // address below.
  factory._threadListener.store(&listener);
  EXPECT_EQ(&factory._threadForwarders, DDS_DomainParticipantFactory_get_thread_listenerI(&factory));
  EXPECT_EQ(&factory._serviceFinalizeListeners, DDS_DomainParticipantFactory_get_finalize_listenerI(&factory));
  EXPECT_EQ(nullptr, DDS_DomainParticipantFactory_get_finalize_listenerI(nullptr));
}

// Both address families are tried with a group and a non-group address. A refusal has to fail the
// enabling and leave the participant disabled, not merely drop the locator.
TEST_F(PresentationModuleTest, TheEnableRefusesAMetatrafficMulticastLocatorThatIsNoGroupAddress) {
  QEXNetioLocator ipv6Group{};
  ipv6Group.kind = 2;
  ipv6Group.address.network_ordered_value[0] = 0xFF;
  ipv6Group.address.network_ordered_value[1] = 0x02;
  ipv6Group.address.network_ordered_value[15] = 0x01;
  ipv6Group.port = ports_ + 2;
  // A UDPv6 locator is a group by its own first octet only, never by an embedded IPv4 group.
  QEXNetioLocator ipv6Embedded = ipv4Locator(239, 255, 0, 1, ports_ + 2);
  ipv6Embedded.kind = 2;
  struct Case {
    const char *name;
    QEXNetioLocator locator;
    DDS_ReturnCode_t rc;
    const char *shown;  // the refused address as the message gives it
  };
  const Case cases[] = {
      {"239.255.0.1", ipv4Locator(239, 255, 0, 1, ports_ + 2), DDS_RETCODE_OK, nullptr},
      {"10.0.0.1", ipv4Locator(10, 0, 0, 1, ports_ + 2), DDS_RETCODE_ERROR,
       "0000:0000:0000:0000:0000:0000:0A00:0001"},
      {"ff02::1", ipv6Group, DDS_RETCODE_OK, nullptr},
      {"::239.255.0.1 over UDPv6", ipv6Embedded, DDS_RETCODE_ERROR, "0000:0000:0000:0000:0000:0000:EFFF:0001"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(DDS_RETCODE_OK, initialize());
    reserveLists();
    // Set after initialize() and reserveLists(), neither of which leaves a multicast locator, so
    // the locator under test is the only one in the list.
    module_._cachedMetatrafficMulticastLocator.count = 1;
    module_._cachedMetatrafficMulticastLocator.locators[0] = c.locator;
    apiLog_.clear();
    // Starts at a value the enabling does not produce in these cases, so a refused call can be
    // shown to leave the output untouched.
    DDS_Long enableAll = -1;
    EXPECT_EQ(c.rc, DDS_DomainParticipantPresentation_enable(&module_, 0, &qos_, &enableAll, worker_));
    EXPECT_EQ(c.rc == DDS_RETCODE_OK ? 1 : 0, PRESParticipant_isEnabled(module_._presentationParticipant));
    if (c.rc != DDS_RETCODE_OK) {
      // The address in the transport layer's textual form.
      EXPECT_TRUE(apiLog_.contains(std::string("ignoring invalid multicast group address: ") + c.shown))
          << apiLog_.text();
      EXPECT_EQ(-1, enableAll);
    } else {
      EXPECT_EQ(1, enableAll);  // the QoS's autoenable_created_entities
      EXPECT_FALSE(apiLog_.contains("ignoring invalid multicast group address")) << apiLog_.text();
    }
    tearDownModule();
  }
}

// reserveLists() is left out on purpose, so the enabling finds neither default nor discovery
// locators. Both gaps and the zero limit are only logged: the call returns OK and the participant
// ends up enabled.
TEST_F(PresentationModuleTest, EnablingWarnsOfMissingLocatorsAndGoesOnWithoutTransportInformation) {
  // Set before initialize(), and the same QoS is passed to the enabling, so both see the limit of
  // 0.
  qos_.resource_limits.transport_info_list_max_length = 0;
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  apiLog_.clear();
  DDS_Long enableAll = 0;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_enable(&module_, 0, &qos_, &enableAll, worker_));
  EXPECT_TRUE(apiLog_.contains("no default unicast locators")) << apiLog_.text();
  EXPECT_TRUE(apiLog_.contains("no locators for discovery")) << apiLog_.text();
  EXPECT_TRUE(apiLog_.contains("Will not get transport information because Domain Participant's resource limit "
                               "transport_info_list_max_length == 0"))
      << apiLog_.text();
  EXPECT_EQ(1, PRESParticipant_isEnabled(module_._presentationParticipant));
}

TEST_F(PresentationModuleTest, EnablingHandsTheInstalledTransportsInformationOn) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  reserveLists();
  DDS_Long enableAll = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_enable(&module_, 0, &qos_, &enableAll, worker_));
  EXPECT_FALSE(apiLog_.contains("no default unicast locators"));
  const PRESParticipantProperty p = currentProperty();
  // One entry, because the configurator has UDPv4 as its single transport. It lands in the
  // four-entry buffer supplied by currentProperty().
  ASSERT_EQ(1u, p.parameter.transportInfo._length);
  EXPECT_EQ(1, p.parameter.transportInfo._buffer[0].classid);  // UDPv4
  EXPECT_EQ(1, p.parameter.metatrafficUnicastLocators.count);
  // The discovery port, ports_ + 1, shows that the metatraffic list was handed on and not the
  // default one on ports_.
  EXPECT_EQ(ports_ + 1, p.parameter.metatrafficUnicastLocators.locators[0].port);
  // No default multicast locator was put into the cache, so none may appear in the property.
  EXPECT_EQ(0, p.parameter.defaultMulticastLocators.count);
}

TEST_F(PresentationModuleTest, GetQosReadsTheDefaultQosBackWithTheCachedPolicies) {
  // The first three values differ from the usual RTPS port base 7400, domain gain 250 and
  // participant gain 2, so a read that merely returned defaults would fail the comparison.
  DDS_RtpsWellKnownPorts_t ports = {9000, 300, 4, 0, 10, 1, 11};
  qos_.wire_protocol.rtps_well_known_ports = ports;
  qos_.wire_protocol.rtps_reserved_port_mask = 3;
  qos_.discovery.accept_unknown_peers = DDS_BOOLEAN_FALSE;
  addProperty("some.name", "some value");
  // The sequence must have length 1 before a reference to element 0 can be taken.
  DDS_TransportUnicastSettingsSeq_ensure_length(&qos_.default_unicast.value, 1, 1);
  DDS_TransportUnicastSettingsSeq_get_reference(&qos_.default_unicast.value, 0)->receive_port = 9001;
  ASSERT_EQ(DDS_RETCODE_OK, initialize());

  DDS_DomainParticipantQos read;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&read));
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_DomainParticipantPresentation_get_qos(&module_, nullptr, &read, DDS_BOOLEAN_FALSE, worker_));
  EXPECT_EQ(0, std::memcmp(&ports, &read.wire_protocol.rtps_well_known_ports, sizeof ports));
  EXPECT_EQ(3u, static_cast<uint32_t>(read.wire_protocol.rtps_reserved_port_mask));
  EXPECT_EQ(DDS_BOOLEAN_FALSE, read.discovery.accept_unknown_peers);
  ASSERT_EQ(1, DDS_TransportUnicastSettingsSeq_get_length(&read.default_unicast.value));
  EXPECT_EQ(9001, DDS_TransportUnicastSettingsSeq_get_reference(&read.default_unicast.value, 0)->receive_port);
  // Every policy the presentation participant keeps reads back as given.
  EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_equals(&qos_.discovery_config, &read.discovery_config));
  EXPECT_EQ(qos_.resource_limits.participant_user_data_max_length,
            read.resource_limits.participant_user_data_max_length);
  // The presentation participant's user-object sizes hold the participant record too.
  EXPECT_EQ(DDS_DomainParticipant_calculate_user_object_sizeI(&qos_.user_object.participant_user_object),
            read.user_object.participant_user_object.size);
  EXPECT_EQ(qos_.entity_factory.autoenable_created_entities, read.entity_factory.autoenable_created_entities);
  // The default QoS as the whole read back: only the wire ids (derived) and the members other
  // modules fill differ, so with them copied over the two are equal.
  DDS_DomainParticipantQos expected;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&expected));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_copy(&expected, &qos_));
  expected.wire_protocol.rtps_host_id = read.wire_protocol.rtps_host_id;
  expected.wire_protocol.rtps_app_id = read.wire_protocol.rtps_app_id;
  expected.wire_protocol.rtps_instance_id = read.wire_protocol.rtps_instance_id;
  expected.wire_protocol.participant_id = read.wire_protocol.participant_id;
  expected.transport_builtin = read.transport_builtin;
  expected.exclusive_area = read.exclusive_area;
  expected.protocol = read.protocol;
  expected.user_object = read.user_object;
  // Without the lend flag the user data and the property list are not fetched.
  DDS_PropertyQosPolicy_copy(&read.property, &qos_.property);
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&expected, &read)) << apiLog_.text();
  DDS_DomainParticipantQos_finalize(&expected);
  DDS_DomainParticipantQos_finalize(&read);
}

// One module serves the whole table, so a refused change that left traces would disturb the cases
// after it. The participant has not been enabled: these parts are already fixed from its creation
// on.
TEST_F(PresentationModuleTest, SetQosRefusesChangesOfTheFixedPartsAndTakesTheOthers) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  MIGRtpsGuid guid{};
  ASSERT_EQ(1, PRESParticipant_getGuid(module_._presentationParticipant, &guid));
  struct Case {
    const char *name;
    // A plain function pointer, so the lambdas cannot capture; the participant's GUID is passed in
    // for the cases that need its ids.
    void (*change)(DDS_DomainParticipantQos *qos, const MIGRtpsGuid &guid);
    DDS_ReturnCode_t rc;
    const char *message;  // null: none expected
  };
  const Case cases[] = {
      {"unchanged", [](DDS_DomainParticipantQos *, const MIGRtpsGuid &) {}, DDS_RETCODE_OK, nullptr},
      {"ids all 0",
       [](DDS_DomainParticipantQos *q, const MIGRtpsGuid &) {
         // Three zeros count as no change although the participant's ids were derived and are read
         // back as such.
         q->wire_protocol.rtps_host_id = q->wire_protocol.rtps_app_id = q->wire_protocol.rtps_instance_id = 0;
       },
       DDS_RETCODE_OK, nullptr},
      {"the actual ids",
       [](DDS_DomainParticipantQos *q, const MIGRtpsGuid &g) {
         q->wire_protocol.rtps_host_id = g.prefix.hostId;
         q->wire_protocol.rtps_app_id = g.prefix.appId;
         q->wire_protocol.rtps_instance_id = g.prefix.instanceId;
       },
       DDS_RETCODE_OK, nullptr},
      {"another instance id",
       [](DDS_DomainParticipantQos *q, const MIGRtpsGuid &g) { q->wire_protocol.rtps_instance_id = g.prefix.instanceId + 1; },
       DDS_RETCODE_IMMUTABLE_POLICY, "ERROR: Trying to change immutable policy wire_protocol"},
      {"one more unicast setting, before the id check",
       [](DDS_DomainParticipantQos *q, const MIGRtpsGuid &g) {
         // Two fixed parts change at once. Only default_unicast may be reported, which shows that
         // it is checked before the ids and that the first refusal ends the call.
         DDS_TransportUnicastSettingsSeq_ensure_length(&q->default_unicast.value, 1, 1);
         q->wire_protocol.rtps_host_id = g.prefix.hostId + 1;
       },
       DDS_RETCODE_IMMUTABLE_POLICY, "ERROR: Trying to change immutable policy default_unicast"},
      {"a participant user-object size",
       [](DDS_DomainParticipantQos *q, const MIGRtpsGuid &) { q->user_object.participant_user_object.size += 8; },
       DDS_RETCODE_IMMUTABLE_POLICY, "ERROR: Failed to set participant QoS"},
      {"the receiver pool",
       [](DDS_DomainParticipantQos *q, const MIGRtpsGuid &) { q->receiver_pool.buffer_size += 1; },
       DDS_RETCODE_IMMUTABLE_POLICY, "ERROR: Failed to set participant QoS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DDS_DomainParticipantQos changed;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&changed));
    // Each case starts from the QoS the module was made with, so the change just applied is the
    // only difference.
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_copy(&changed, &qos_));
    c.change(&changed, guid);
    apiLog_.clear();
    EXPECT_EQ(c.rc, DDS_DomainParticipantPresentation_set_qos(&module_, nullptr, &changed, worker_));
    if (c.message != nullptr) {
      EXPECT_TRUE(apiLog_.contains(c.message)) << apiLog_.text();
    }
    // The table gives a message for each immutable-policy case, so the search never gets a null
    // pointer.
    if (c.rc == DDS_RETCODE_IMMUTABLE_POLICY && std::strstr(c.message, "default_unicast") != nullptr) {
      EXPECT_FALSE(apiLog_.contains("wire_protocol")) << apiLog_.text();
    }
    // A refused change leaves the cached policies as they were.
    EXPECT_EQ(0, DDS_TransportUnicastSettingsSeq_get_length(&module_._cachedDefaultUnicast.value));
    DDS_DomainParticipantQos_finalize(&changed);
  }
}

// Changes two policies in a single call and then reads them into a separate QoS, so the values can
// come only from the module and not from the caller's structure.
TEST_F(PresentationModuleTest, SetQosOfDiscoveryAndMulticastMappingIsWhatGetQosReportsAfterwards) {
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  DDS_DomainParticipantQos changed;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&changed));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_copy(&changed, &qos_));
  changed.discovery.metatraffic_transport_priority = 7;
  DDS_TransportMulticastMappingSeq_ensure_length(&changed.multicast_mapping.value, 1, 1);
  // The duplicated string belongs to the sequence element from here on and is released when the
  // changed QoS is finalized.
  DDS_TransportMulticastMappingSeq_get_reference(&changed.multicast_mapping.value, 0)->addresses =
      DDS_String_dup("239.255.1.1");
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_set_qos(&module_, nullptr, &changed, worker_))
      << apiLog_.text();
  DDS_DomainParticipantQos read;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantQos_initialize(&read));
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_DomainParticipantPresentation_get_qos(&module_, nullptr, &read, DDS_BOOLEAN_FALSE, worker_));
  EXPECT_EQ(7, read.discovery.metatraffic_transport_priority);
  ASSERT_EQ(1, DDS_TransportMulticastMappingSeq_get_length(&read.multicast_mapping.value));
  EXPECT_STREQ("239.255.1.1", DDS_TransportMulticastMappingSeq_get_reference(&read.multicast_mapping.value, 0)->addresses);
  DDS_DomainParticipantQos_finalize(&read);
  DDS_DomainParticipantQos_finalize(&changed);
}

// A caller that failed early may run the whole shut-down sequence, so each step must treat a null
// participant as nothing to do. Finalize accepts even a null record.
TEST_F(PresentationModuleTest, TheTearDownOfARecordNeverInitializedSucceedsAndChangesNothing) {
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_checkShutdownPrecondition(&module_, worker_));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_wakeup(&module_, worker_));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_prefinalize(&module_, worker_));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_finalize(&module_, worker_));
  EXPECT_EQ(nullptr, module_._presentationParticipant);
  EXPECT_EQ(0, module_._maxAnnouncedLocatorListSize);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantPresentation_finalize(nullptr, worker_));
}

TEST_F(PresentationModuleTest, FinalizeLeavesTheRecordAsTheParticipantAllocatedIt) {
  // Gives the limit a non-zero value, as the unicast setting and the domain id 3 do for their
  // fields, so the zeros checked after the tear-down prove a reset.
  addProperty(DDS_PARTICIPANT_MAX_ANNOUNCED_LOCATOR_LIST_SIZE_PROPERTY, "4");
  DDS_TransportUnicastSettingsSeq_ensure_length(&qos_.default_unicast.value, 1, 1);
  ASSERT_EQ(DDS_RETCODE_OK, initialize());
  EXPECT_EQ(1, DDS_TransportUnicastSettingsSeq_get_length(&module_._cachedDefaultUnicast.value));
  tearDownModule();
  EXPECT_EQ(0, module_._maxAnnouncedLocatorListSize);
  EXPECT_EQ(0, module_._domainId);
  EXPECT_EQ(nullptr, module_._configurator);
  EXPECT_EQ(0, DDS_TransportUnicastSettingsSeq_get_length(&module_._cachedDefaultUnicast.value));
  EXPECT_EQ(nullptr, module_._metatrafficMulticastEntryport._manager);
  // Zero, as in a freshly zeroed record, and not the all-ones index that initialize() sets.
  EXPECT_EQ(0u, module_._metatrafficMulticastEntryport._referentIndex);
}

// A first run counts the allocations of a successful creation. Then the creation is repeated with
// allocation 0, 1, 2 and so on failing, and each run must either give an error with nothing left,
// or a working participant if the failure is tolerated.
TEST_F(PresentationModuleTest, EveryAllocationFailureOfTheCreationFailsItAndLeavesNothingBehind) {
  // The cleanup thread of the database allocates on its own; only this thread's allocations fail.
  // A property list, whose lending to the presentation participant's property allocates.
  addProperty("some.name", "some value");
  // Taken before the first creation, so it is the thread count that each failed attempt has to
  // return to.
  const int threads = threadCount();
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  const int64_t count = countAllocations([&] { rc = initialize(); });
  ASSERT_EQ(DDS_RETCODE_OK, rc);
  tearDownModule();
  ASSERT_GT(count, 0);
  // The heap as it is once the cleanup thread has freed the tables of a removed participant.
  auto settled = [](int64_t blocks) {
    for (int i = 0; i < 200 && QEXOsapiHeap_g_outstandingAllocations.load() != blocks; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return QEXOsapiHeap_g_outstandingAllocations.load();
  };
  int64_t failures = 0;
  int64_t insideCore = 0;
  for (int64_t n = 0; n < count; ++n) {
    SCOPED_TRACE(n);
    // The baseline is taken anew for each pass, so blocks freed late or left by an earlier pass
    // are not charged to this one.
    const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
    log_.clear();
    apiLog_.clear();
    // The counting pass made the process's one-time allocations too.
    if (!failAllocation(n, [&] { rc = initialize(); })) {
      EXPECT_EQ(DDS_RETCODE_OK, rc);
      tearDownModule();
      break;
    }
    if (rc == DDS_RETCODE_OK) {
      // A failure the presentation participant's receive facade tolerates; the participant made
      // is whole and goes like any other.
      EXPECT_TRUE(log_.contains("!start RCV")) << log_.text();
      tearDownModule();
      EXPECT_LE(settled(blocks), blocks) << "heap blocks left behind";
      continue;
    }
    ++failures;
    EXPECT_EQ(DDS_RETCODE_ERROR, rc);
    EXPECT_EQ(nullptr, module_._presentationParticipant);
    // Threads started before the failing allocation must have ended again, also when the failure
    // lay inside the participant's own creation.
    EXPECT_EQ(threads, threadCountSettledAt(threads));
    // The log text tells the two kinds of failure apart. For those inside the core the heap
    // comparison is skipped, but the return code, the null pointer and the thread count have been
    // checked by then.
    if (apiLog_.contains("!create participant core")) {
      // Inside the presentation participant's own creation, whose undo is that layer's.
      ++insideCore;
      continue;
    }
    // Tables an earlier pass removed may be freed now, so the heap never grows.
    EXPECT_LE(settled(blocks), blocks) << "heap blocks left behind\n" << apiLog_.text();
  }
  // What a failure inside the presentation participant's creation leaves to its database cleanup
  // is freed by a later deletion's; leaks that no cleanup frees are the address build's to find.
  EXPECT_GT(failures - insideCore, 0);
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace korvane::test
