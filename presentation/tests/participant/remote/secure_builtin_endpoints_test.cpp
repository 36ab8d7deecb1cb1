// The secure built-in endpoints of a remote participant, asserted directly: which endpoints the
// vendor built-in endpoint mask and the product version select, and each endpoint's locators and
// QoS as the service receives them.
#include "presentation/participant/remote/secure_builtin_endpoints.h"

#include <gtest/gtest.h>

#include "containers/event_generator.h"

#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

class SecureBuiltinEndpoints : public RemoteParticipantTest {
 protected:
  void configure(PRESParticipantProperty *p) override {
    p->securityEnabled = 1;
    security_.forwarder = &fw_.table;
  }
  // A remote participant of this vendor with an identity token.
  PRESRemoteParticipantProperty remote(int8_t major, int8_t minor, uint32_t mask) {
    PRESRemoteParticipantProperty p = announcement(5);
    p.parameter.vendorId = 0x0F01;
    p.parameter.productVersion = {major, minor, 0, 0};
    p.parameter.vendorBuiltinEndpointMask = mask;
    p.parameter.identityToken.classId = identityClass_;
    setLocators(&p.parameter.metatrafficMulticastLocators,
                {udpv4Locator(239, 255, 0, 1, 7400), udpv4Locator(239, 255, 0, 2, 7400)});
    return p;
  }
  std::vector<uint32_t> assertedIds() const {
    std::vector<uint32_t> ids;
    for (const auto &e : service_.asserted) ids.push_back(e.guid.objectId);
    return ids;
  }

  char identityClass_[24] = "DDS:Auth:PKI-DH:1.0";
  RecordingSecurityForwarder fw_;
};
KORVANE_REMOTE_PARTICIPANT_FACADES(SecureBuiltinEndpoints);

TEST_P(SecureBuiltinEndpoints, TheMaskAndTheVersionChooseTheServiceRequestEndpoints) {
  struct Case {
    const char *what;
    int8_t major, minor;
    uint32_t mask;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {"neither 0x1 nor 0x2 (the secure bits are not looked at)", 5, 3, 0x30, {}},
      {"the reader only", 5, 3, 0x2, {0x00020087}},
      {"5.2 with 0x3: the secure pair by the plain bits", 5, 2, 0x3, {0x00020082, 0x00020087, 0xFF020082, 0xFF020087}},
      {"5.3 with 0x3: the plain pair only", 5, 3, 0x3, {0x00020082, 0x00020087}},
      {"5.3 with 0x33: both pairs", 5, 3, 0x33, {0x00020082, 0x00020087, 0xFF020082, 0xFF020087}},
      {"6.0 with 0x13: the secure writer", 6, 0, 0x13, {0x00020082, 0x00020087, 0xFF020082}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    service_.asserted.clear();
    const PRESRemoteParticipantProperty p = remote(c.major, c.minor, c.mask);
    const PRESRemoteParticipantKey key = keyOf(5);
    int failReason = 0;
    EXPECT_EQ(1, PRESParticipant_assertServiceRequestEndpoints(me_, &failReason, &key, &p.parameter, worker_));
    EXPECT_EQ(c.ids, assertedIds());
    if (c.ids.empty()) {
      EXPECT_EQ(PRES_RETCODE_ERROR, failReason) << "error when nothing was asserted";
    }
  }
  // Without an identity token the secure endpoints are never asserted.
  service_.asserted.clear();
  PRESRemoteParticipantProperty p = remote(5, 3, 0x33);
  p.parameter.identityToken.classId = nullptr;
  const PRESRemoteParticipantKey key = keyOf(5);
  EXPECT_EQ(1, PRESParticipant_assertServiceRequestEndpoints(me_, nullptr, &key, &p.parameter, worker_));
  EXPECT_EQ((std::vector<uint32_t>{0x00020082, 0x00020087}), assertedIds());
}

TEST_P(SecureBuiltinEndpoints, EachEndpointHasItsTopicQosAndLocators) {
  const PRESRemoteParticipantProperty p = remote(5, 3, 0x33);
  const PRESRemoteParticipantKey key = keyOf(5);
  ASSERT_EQ(1, PRESParticipant_assertAuthenticationEndpoints(me_, nullptr, &key, &p.parameter, worker_));
  ASSERT_EQ(1, PRESParticipant_assertKeyExchangeEndpoints(me_, nullptr, &key, &p.parameter, worker_));
  ASSERT_EQ(1, PRESParticipant_assertServiceRequestEndpoints(me_, nullptr, &key, &p.parameter, worker_));
  struct Expected {
    uint32_t id;
    const char *topic;
    const char *type;
    int32_t reliability;
    int32_t durability;
    uint32_t security;
    int32_t unicast;    // locators of the unicast list
    int32_t multicast;  // of the multicast list (readers), -1 for a writer
  };
  const Expected expected[] = {
      {0x000201C4, "DCPSParticipantStatelessMessage", "ParticipantGenericMessage", 1, 0, 0x80000000, 1, 2},
      {0xFF0202C3, "DCPSParticipantVolatileMessageSecure", "ParticipantGenericMessage", 2, 0, 0x4, 0, -1},
      {0xFF0202C4, "DCPSParticipantVolatileMessageSecure", "ParticipantGenericMessage", 2, 0, 0x4, 1, 2},
      {0x00020082, "PRESServiceRequest", "DDS_ServiceRequest", 2, 1, 0x80000000, 1, -1},
      {0x00020087, "PRESServiceRequest", "DDS_ServiceRequest", 2, 1, 0x80000000, 1, 2},
      {0xFF020082, "PRESServiceRequestSecure", "DDS_ServiceRequest", 2, 1, 0x4, 1, -1},
      {0xFF020087, "PRESServiceRequestSecure", "DDS_ServiceRequest", 2, 1, 0x4, 1, 2},
  };
  ASSERT_EQ(sizeof expected / sizeof expected[0], service_.asserted.size());
  for (size_t i = 0; i < service_.asserted.size(); ++i) {
    const auto &e = service_.asserted[i];
    const Expected &x = expected[i];
    SCOPED_TRACE(x.topic);
    EXPECT_EQ(x.id, e.guid.objectId);
    EXPECT_TRUE(MIGRtpsGuidPrefix_equals(e.guid.prefix, key));
    EXPECT_EQ(x.topic, e.topic);
    EXPECT_EQ(x.type, e.typeName);
    EXPECT_EQ(x.multicast < 0, e.isWriter);
    const auto check = [&](const auto &parameter) {
      EXPECT_EQ(x.reliability, parameter.reliabilityQosPolicy.kind);
      EXPECT_EQ(x.durability, parameter.durabilityQosPolicy.kind);
      EXPECT_EQ(1, parameter.durabilityQosPolicy.direct_communication);
      EXPECT_EQ(1, parameter.presentationQosPolicy.accessScope);
      EXPECT_EQ(0, parameter.presentationQosPolicy.coherentAccess);
      EXPECT_EQ(0, parameter.presentationQosPolicy.orderedAccess);
      EXPECT_EQ(x.security, parameter.securityAttributes);
      // The defaults of an announcement without them: a local endpoint can match these.
      EXPECT_EQ(0, QEXNtpTime_compare(QEX_EVENT_TIME_INFINITE, parameter.deadlineQosPolicy.period));
      EXPECT_EQ(0, QEXNtpTime_compare(QEX_EVENT_TIME_INFINITE, parameter.livelinessQosPolicy.leaseDuration));
      EXPECT_EQ(x.unicast, parameter.unicastLocator.count);
      if (x.unicast > 0) {
        EXPECT_EQ(0, QEXNetioLocator_compare(&parameter.unicastLocator.locators[0],
                                             &p.parameter.metatrafficUnicastLocators.locators[0]));
      }
    };
    if (e.isWriter) {
      check(e.writer.parameter);
      EXPECT_EQ(0, QEXNtpTime_compare(QEX_EVENT_TIME_INFINITE, e.writer.parameter.lifespanQosPolicy.duration))
          << "a sample of a zero lifespan is expired as it arrives";
    } else {
      check(e.reader.parameter);
      EXPECT_EQ(0, PRESLocatorQosPolicy_compare(&e.reader.parameter.multicastLocator,
                                                &p.parameter.metatrafficMulticastLocators));
    }
  }
}

TEST_P(SecureBuiltinEndpoints, AServiceThatIgnoresAnEndpointIsNoFailureAnotherFailureIs) {
  const PRESRemoteParticipantProperty p = remote(5, 3, 0x3);
  const PRESRemoteParticipantKey key = keyOf(5);
  service_.assertFailReason = PRES_RETCODE_ENTITY_IGNORED;
  service_.result = 0;
  int failReason = 0;
  EXPECT_EQ(1, PRESParticipant_assertServiceRequestEndpoints(me_, &failReason, &key, &p.parameter, worker_));
  EXPECT_EQ(PRES_RETCODE_ENTITY_IGNORED, failReason);
  service_.assertFailReason = PRES_RETCODE_ERROR;
  service_.asserted.clear();
  EXPECT_EQ(0, PRESParticipant_assertServiceRequestEndpoints(me_, &failReason, &key, &p.parameter, worker_));
  EXPECT_EQ(1u, service_.asserted.size()) << "the first failure ends the assertion";
  service_.result = 1;
  service_.assertFailReason = 0;
}

}  // namespace
}  // namespace korvane::test
