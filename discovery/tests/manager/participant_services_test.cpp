// The participant plug-in services over a real participant and manager: the assertion cases,
// a participant that the presentation participant refuses once, the endpoint plug-ins told of a
// removal or an unregistration, and the cookies.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "discovery/manager/participant_plugin_services.h"
#include "discovery/manager/participant_removal_services.h"
#include "discovery/tests/manager/participant_services_fixture.h"
#include "presentation/participant/remote/remote_participant_removal.h"

namespace disctest {
namespace {

using ServicesTest = ParticipantServicesTest;

// One assertion case: what the test does before, the data asserted, what comes back and what is
// left.
struct AssertionCase {
  const char *name;
  int32_t domainId;
  bool ownPrefix;
  bool ignoreForeignDomain;
  bool onIgnoreList;
  int result;
  int failReason;
  int ignored;
  int records;           // in the manager's table afterwards
  bool presentationKnows;
  int enabledCalls;      // onAfterRemoteParticipantEnabled of the participant plug-in
  int offers;            // endpoint plug-in offers
};

class AssertionTableTest : public ServicesTest, public ::testing::WithParamInterface<AssertionCase> {
 protected:
  void configure(DISCPluginManagerProperty *p) override {
    p->ignoreForeignDomainParticipants = GetParam().ignoreForeignDomain ? 1 : 0;
  }
};

TEST_P(AssertionTableTest, AssertsOnce) {
  const AssertionCase &c = GetParam();
  RemoteParticipantData d = remote(0x44, c.domainId);
  if (c.ownPrefix) d.data.guid.prefix = guid_.prefix;
  if (c.onIgnoreList) {
    ASSERT_EQ(1, PRESParticipant_ignoreRemoteParticipant(me_, &d.guid(), worker_));
  }
  int failReason = -7;
  int ignored = -7;
  EXPECT_EQ(c.result, pdp_[0]->assertParticipant(d, worker_, &failReason, &ignored)) << discLog_.text();
  EXPECT_EQ(c.failReason, failReason);
  if (c.result) {
    EXPECT_EQ(c.ignored, ignored);
  }
  EXPECT_EQ(c.records, recordCount());
  EXPECT_EQ(c.presentationKnows, presentationKnows(d.guid()));
  EXPECT_EQ(c.enabledCalls, pdp_[0]->count("enabled"));
  EXPECT_EQ(c.offers, edp_[0]->count("offered"));
  if (c.ownPrefix) {
    EXPECT_EQ(1, discLog_.count("plugin asserting participant's own entity (ignored)"));
  }
  if (c.onIgnoreList) {
    EXPECT_EQ(1, discLog_.count("remote entity ignored by user"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssertionTableTest,
    ::testing::Values(
        AssertionCase{"NewParticipant", 0, false, true, false, 1, 1, 0, 1, true, 1, 1},
        AssertionCase{"DomainUnknownCountsAsLocal", -1, false, true, false, 1, 1, 0, 1, true, 1, 1},
        AssertionCase{"OwnPrefix", 0, true, true, false, 0, 3, 0, 0, false, 0, 0},
        AssertionCase{"OtherDomainFiltered", 5, false, true, false, 1, 1, 1, 0, false, 0, 0},
        AssertionCase{"OtherDomainNotFiltered", 5, false, false, false, 1, 1, 1, 0, false, 0, 0},
        AssertionCase{"OnIgnoreList", 0, false, true, true, 1, 1, 1, 0, false, 0, 0}),
    [](const ::testing::TestParamInfo<AssertionCase> &info) { return std::string(info.param.name); });

// Re-assertions of a known participant: what counts as a change.
struct ReassertionCase {
  const char *name;
  std::function<void(RemoteParticipantData *)> change;
  int enabledCalls;  // after the first assertion's one
  int changedCalls;
  int offers;        // after the first assertion's one
};

class ReassertionTest : public ServicesTest, public ::testing::WithParamInterface<ReassertionCase> {};

TEST_P(ReassertionTest, OffersEndpointDiscoveryOnlyOnAChange) {
  const ReassertionCase &c = GetParam();
  RemoteParticipantData d = remote(0x45);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_)) << discLog_.text();
  DISCRemoteParticipantRW before{};
  ASSERT_TRUE(record(d.guid(), &before));
  RemoteParticipantData next = d;
  c.change(&next);
  pdp_[0]->clear();
  edp_[0]->clear();
  ASSERT_EQ(1, pdp_[0]->assertParticipant(next, worker_)) << discLog_.text();
  DISCRemoteParticipantRW after{};
  ASSERT_TRUE(record(d.guid(), &after));
  EXPECT_EQ(before._assertSerial + 1, after._assertSerial);
  EXPECT_EQ(1, after._numPdpAsserters);
  EXPECT_EQ(c.enabledCalls, pdp_[0]->count("enabled"));
  EXPECT_EQ(c.changedCalls, pdp_[0]->count("changed"));
  EXPECT_EQ(c.offers, edp_[0]->count("offered"));
  if (c.changedCalls == 1) {
    const auto calls = pdp_[0]->calls();
    ASSERT_EQ(1u, calls.size());
    // The change record carries the locators the participant had before.
    EXPECT_EQ(0, PRESLocatorQosPolicy_compare(&calls[0].previousUnicast, &d.parameter.metatrafficUnicastLocators));
    EXPECT_EQ(0,
              PRESLocatorQosPolicy_compare(&calls[0].previousMulticast, &d.parameter.metatrafficMulticastLocators));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReassertionTest,
    ::testing::Values(
        ReassertionCase{"Unchanged", [](RemoteParticipantData *) {}, 0, 0, 0},
        ReassertionCase{"UnicastLocator", [](RemoteParticipantData *d) { d->setUnicast(7420); }, 0, 1, 1},
        ReassertionCase{"MulticastLocator",
                        [](RemoteParticipantData *d) { d->parameter.metatrafficMulticastLocators.count = 0; }, 0, 1, 1},
        ReassertionCase{"IdentityToken", [](RemoteParticipantData *d) { d->setIdentityToken(true); }, 1, 0, 1},
        ReassertionCase{"PeerHostEpoch", [](RemoteParticipantData *d) { d->parameter.peerHostEpoch += 1; }, 1, 0,
                        1}),
    [](const ::testing::TestParamInfo<ReassertionCase> &info) { return std::string(info.param.name); });

class TwoPluginServicesTest : public ServicesTest {
 protected:
  TwoPluginServicesTest() { participantPlugins_ = 2; }
};

TEST_F(TwoPluginServicesTest, ASecondPluginIsAChangeAndOffersOnItsBehalf) {
  RemoteParticipantData d = remote(0x46);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_EQ(1, pdp_[1]->assertParticipant(d, worker_));
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(2, rw._numPdpAsserters);
  EXPECT_EQ(1, rw._pdpAsserted[0]);
  EXPECT_EQ(1, rw._pdpAsserted[1]);
  EXPECT_EQ(1, rw._numActivatedEdpPlugins[0]);
  EXPECT_EQ(1, rw._numActivatedEdpPlugins[1]);
  // Both participant plug-ins hear the participant enabled at each of the two assertions.
  EXPECT_EQ(2, pdp_[0]->count("enabled"));
  EXPECT_EQ(2, pdp_[1]->count("enabled"));
  EXPECT_EQ(2, edp_[0]->count("offered"));
}

TEST_F(TwoPluginServicesTest, UnregisteringOneOfTwoKeepsTheParticipant) {
  RemoteParticipantData d = remote(0x47);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_EQ(1, pdp_[1]->assertParticipant(d, worker_));
  edp_[0]->clear();
  ASSERT_EQ(1, pdp_[0]->unregisterParticipant(d.guid(), worker_)) << discLog_.text();
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(1, rw._numPdpAsserters);
  EXPECT_EQ(0, rw._pdpAsserted[0]);
  EXPECT_TRUE(presentationKnows(d.guid()));
  auto calls = edp_[0]->calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("unregistered", calls[0].slot);
  EXPECT_EQ(1, calls[0].accepted);
  EXPECT_EQ(0, calls[0].lastReleased);
  // A plug-in that does not assert it any more only warns.
  EXPECT_EQ(1, pdp_[0]->unregisterParticipant(d.guid(), worker_));
  EXPECT_EQ(1, discLog_.count("remote participant not previously asserted by plugin"));
  edp_[0]->clear();
  ASSERT_EQ(1, pdp_[1]->unregisterParticipant(d.guid(), worker_)) << discLog_.text();
  EXPECT_FALSE(record(d.guid(), &rw));
  calls = edp_[0]->calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(1, calls[0].lastReleased);
}

// A participant removed by a plug-in that never asserted it: the endpoint plug-in offered it on
// the other plug-in's behalf hears of it, once, with its answer.
TEST_F(TwoPluginServicesTest, RemovalByANonAsserterReachesTheOffersOfOthers) {
  RemoteParticipantData d = remote(0x48);
  ASSERT_EQ(1, pdp_[1]->assertParticipant(d, worker_));
  ASSERT_EQ(1, edp_[0]->count("offered"));
  ASSERT_EQ(1, pdp_[0]->removeParticipant(d.guid(), worker_)) << discLog_.text();
  const auto calls = edp_[0]->calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("deleted", calls[1].slot);
  EXPECT_EQ(1, calls[1].accepted);
  DISCRemoteParticipantRW rw{};
  EXPECT_FALSE(record(d.guid(), &rw));
  EXPECT_FALSE(presentationKnows(d.guid()));
}

TEST_F(TwoPluginServicesTest, RemovalTellsAnEndpointPluginOfferedForBothPluginsOnce) {
  RemoteParticipantData d = remote(0x49);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_EQ(1, pdp_[1]->assertParticipant(d, worker_));
  edp_[0]->clear();
  ASSERT_EQ(1, pdp_[0]->removeParticipant(d.guid(), worker_));
  EXPECT_EQ(1, edp_[0]->count("deleted"));
}

TEST_F(ServicesTest, RemovingOrUnregisteringAnUnknownParticipantSucceeds) {
  const MIGRtpsGuid unknown{remotePrefix(0x99), 0x1C1};
  int failReason = 0;
  EXPECT_EQ(1, pdp_[0]->removeParticipant(unknown, worker_, &failReason));
  EXPECT_EQ(1, failReason);
  EXPECT_EQ(1, pdp_[0]->unregisterParticipant(unknown, worker_));
  EXPECT_EQ(1, discLog_.count("remote participant not previously asserted by plugin"));
  EXPECT_EQ(1, discLog_.count("remote participant not known by plugin"));
  EXPECT_EQ(0, edp_[0]->count("deleted"));
}

TEST_F(ServicesTest, AnIgnoredKnownParticipantTellsTheOfferedEndpointPlugins) {
  RemoteParticipantData d = remote(0x4A);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_EQ(1, PRESParticipant_ignoreRemoteParticipant(me_, &d.guid(), worker_)) << discLog_.text();
  EXPECT_EQ(1, pdp_[0]->count("ignored"));
  const auto calls = edp_[0]->calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("deleted", calls[1].slot);
  EXPECT_EQ(1, calls[1].accepted);
  DISCRemoteParticipantRW rw{};
  EXPECT_FALSE(record(d.guid(), &rw));
  // Announced again, it stays out.
  int ignored = 0;
  EXPECT_EQ(1, pdp_[0]->assertParticipant(d, worker_, nullptr, &ignored));
  EXPECT_EQ(1, ignored);
  EXPECT_EQ(0, recordCount());
}

// The security flag set on the participant (signed announcements not required, so no sample is
// checked), a recording security forwarder, no endpoint plug-in and no channel: a remote participant
// without an identity token is pending authentication unless unauthenticated participants are
// allowed.
struct SecurityCase {
  const char *name;
  int allowUnauthenticated;
  int pending;
};

class SecurityFlagTest : public ServicesTest, public ::testing::WithParamInterface<SecurityCase> {
 protected:
  SecurityFlagTest() { endpointAnswers_ = {}; }
  void TearDown() override {
    // What the participant is deleted with: security off again.
    if (me_ != nullptr) {
      me_->_property.securityEnabled = 0;
      me_->_security.forwarder = nullptr;
    }
    ServicesTest::TearDown();
  }
  korvane::test::RecordingSecurityForwarder fw_;
};

TEST_P(SecurityFlagTest, AParticipantWithoutIdentityToken) {
  const SecurityCase &c = GetParam();
  me_->_property.securityEnabled = 1;
  me_->_security.forwarder = &fw_.table;
  me_->_security.allowUnauthenticatedParticipants = c.allowUnauthenticated;
  ASSERT_EQ(0, manager_->participantDiscoverySampleSignatureRequired);
  RemoteParticipantData d = remote(0x57);
  int ignored = -1;
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_, nullptr, &ignored)) << discLog_.text();
  EXPECT_EQ(0, ignored);
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(c.pending, rw._pendingAuthentication);
  EXPECT_EQ(1, rw._numPdpAsserters);
  EXPECT_EQ(1, pdp_[0]->count("enabled"));
  EXPECT_EQ(c.pending, discLog_.count("pending authentication")) << discLog_.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, SecurityFlagTest,
                         ::testing::Values(SecurityCase{"UnauthenticatedDenied", 0, 1},
                                           SecurityCase{"UnauthenticatedAllowed", 1, 0}),
                         [](const ::testing::TestParamInfo<SecurityCase> &info) { return std::string(info.param.name); });

// A known participant that lands on the ignore list without being removed: its record stays, the
// assertion reports it ignored and tells no listener.
TEST_F(ServicesTest, AKnownParticipantOnTheIgnoreListKeepsItsRecord) {
  RemoteParticipantData d = remote(0x5B);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  const MIGRtpsGuid whole{d.guid().prefix, 0};
  ASSERT_EQ(1, PRESParticipant_assertEntityToIgnoreTable(me_, &whole, worker_));
  pdp_[0]->clear();
  edp_[0]->clear();
  int ignored = 0;
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_, nullptr, &ignored)) << discLog_.text();
  EXPECT_EQ(1, ignored);
  EXPECT_EQ(1, recordCount());
  EXPECT_EQ(0, pdp_[0]->count("enabled"));
  EXPECT_EQ(0, edp_[0]->count("offered"));
}

// The presentation participant refuses the first assertion (its remote-participant table is full),
// accepts the second: one record, offered to endpoint discovery.
class RefusedOnceTest : public ServicesTest {
 protected:
  void setPresentationLimit(int32_t maximal) { me_->_property.remoteParticipantTable.growth.maximal = maximal; }
};

TEST_F(RefusedOnceTest, TheNextAssertionOffersTheParticipant) {
  RemoteParticipantData d = remote(0x4B);
  setPresentationLimit(0);
  EXPECT_EQ(0, pdp_[0]->assertParticipant(d, worker_));
  EXPECT_EQ(1, discLog_.count("!assert remote participant"));
  EXPECT_EQ(0, recordCount());
  setPresentationLimit(-1);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_)) << discLog_.text();
  EXPECT_EQ(1, recordCount());
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(1, rw._numPdpAsserters);
  EXPECT_EQ(1, rw._endpointDiscoveryEnabled);
  EXPECT_EQ(1, edp_[0]->count("offered"));
  EXPECT_EQ(1, pdp_[0]->count("enabled"));
}

TEST_F(RefusedOnceTest, RefusedParticipantsLeaveNoRecords) {
  setPresentationLimit(0);
  for (uint32_t host = 1; host <= 1000; ++host) {
    ASSERT_EQ(0, pdp_[0]->assertParticipant(remote(0x10000 + host), worker_));
  }
  EXPECT_EQ(0, recordCount());
}

// The manager's own ceiling on remote participants: new GUIDs beyond it are dropped with a
// warning and leave no record, known ones are still refreshed, and a freed place is taken again.
TEST_F(ServicesTest, NewParticipantsBeyondTheManagersCeilingAreDropped) {
  manager_->property.remoteParticipantAllocation.maximal = 3;
  for (uint32_t host = 1; host <= 1000; ++host) {
    pdp_[0]->assertParticipant(remote(0x20000 + host), worker_);
  }
  EXPECT_EQ(3, recordCount());
  // 997 refusals at one instant: one line (the next, with their count, comes 10 s later at most).
  EXPECT_EQ(1, discLog_.count("remote participant maximum 3 reached")) << discLog_.text();
  DISCRemoteParticipantRW before{};
  ASSERT_TRUE(record(remote(0x20001).guid(), &before));
  EXPECT_EQ(1, pdp_[0]->assertParticipant(remote(0x20001), worker_));
  DISCRemoteParticipantRW after{};
  ASSERT_TRUE(record(remote(0x20001).guid(), &after));
  EXPECT_EQ(before._assertSerial + 1, after._assertSerial);
  ASSERT_EQ(1, pdp_[0]->removeParticipant(remote(0x20001).guid(), worker_)) << discLog_.text();
  EXPECT_EQ(1, pdp_[0]->assertParticipant(remote(0x20999), worker_)) << discLog_.text();
  EXPECT_EQ(3, recordCount());
}

// An endpoint plug-in that could not take the participant is asked again at the next assertion,
// even when nothing changed; once it took it, an unchanged assertion asks nothing.
TEST_F(ServicesTest, AFailedOfferIsMadeAgain) {
  RemoteParticipantData d = remote(0x4C);
  edp_[0]->answer = DISC_EDP_LISTENER_RESULT_FAILED;
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  EXPECT_EQ(1, edp_[0]->count("offered"));
  edp_[0]->answer = 1;
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  EXPECT_EQ(2, edp_[0]->count("offered"));
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(d.guid(), &rw));
  EXPECT_EQ(1, rw._edpListenerResult[0][0]);
  EXPECT_EQ(0, rw._edpOfferFailed[0]);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  EXPECT_EQ(2, edp_[0]->count("offered"));
}

TEST_F(ServicesTest, ACookieListsAParticipantOnceAndRemovesItsParticipants) {
  ASSERT_TRUE(pdp_[0]->assertCookie(1, worker_));
  RemoteParticipantData a = remote(0x50);
  RemoteParticipantData b = remote(0x51);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, pdp_[0]->assertParticipant(a, worker_));
  ASSERT_EQ(1, pdp_[0]->assertParticipant(b, worker_));
  EXPECT_EQ(2, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &pdp_[0]->plugin()->_parent,
                                                              pdp_[0]->cookie(), worker_));
  ASSERT_EQ(1, pdp_[0]->removeByCookie(worker_)) << discLog_.text();
  EXPECT_EQ(0, recordCount());
  EXPECT_FALSE(presentationKnows(a.guid()));
  EXPECT_EQ(2, edp_[0]->count("deleted"));
  EXPECT_EQ(0, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &pdp_[0]->plugin()->_parent,
                                                              pdp_[0]->cookie(), worker_));
  // The cookie stays, and is used again.
  ASSERT_EQ(1, pdp_[0]->assertParticipant(a, worker_));
  EXPECT_EQ(1, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &pdp_[0]->plugin()->_parent,
                                                              pdp_[0]->cookie(), worker_));
}

TEST_F(ServicesTest, UnregisteringByCookieTearsDownWhatNoOtherPluginAsserts) {
  RemoteParticipantData a = remote(0x58);
  RemoteParticipantData b = remote(0x59);
  assertTwoUnderCookie(4, a, b);
  if (HasFatalFailure()) return;
  ASSERT_EQ(1, pdp_[0]->unregisterByCookie(worker_)) << discLog_.text();
  EXPECT_EQ(0, recordCount());
  const auto calls = edp_[0]->calls();
  ASSERT_EQ(2u, calls.size());
  for (const auto &c : calls) {
    EXPECT_EQ("unregistered", c.slot);
    EXPECT_EQ(1, c.lastReleased);
  }
  EXPECT_EQ(1, discLog_.count("plugin unregistering 2 remote entities by cookie"));
}

// The presentation participant no longer knows the participant: the removal still succeeds.
TEST_F(ServicesTest, ARemovalThePresentationParticipantAnswersUnknownSucceeds) {
  RemoteParticipantData d = remote(0x5A);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_));
  ASSERT_EQ(1, PRESParticipant_removeRemoteParticipant(me_, nullptr, &d.guid().prefix, worker_)) << discLog_.text();
  ASSERT_EQ(1, pdp_[0]->removeParticipant(d.guid(), worker_)) << discLog_.text();
  EXPECT_EQ(0, recordCount());
  EXPECT_EQ(0, discLog_.count("!remove remote participant"));
}

// The presentation participant removes a participant on its own (its purge pass, once the lease
// ran out): the endpoint plug-ins offered it hear of it once, its cookie entry goes back and the
// manager's record goes, so that nothing of it is left and it is new when it comes back.
TEST_F(ServicesTest, ARemovalThePresentationParticipantMakesOnItsOwnReachesTheEndpointPluginsAndTheRecords) {
  RemoteParticipantData a = remote(0x5B);
  RemoteParticipantData b = remote(0x5C);
  assertTwoUnderCookie(4, a, b);
  if (HasFatalFailure()) return;
  ASSERT_EQ(1, PRESParticipant_removeRemoteParticipantWithEndpoints(me_, nullptr, &a.guid().prefix, worker_))
      << discLog_.text();
  EXPECT_EQ(1, edp_[0]->count("deleted"));
  DISCRemoteParticipantRW rw{};
  EXPECT_FALSE(record(a.guid(), &rw));
  EXPECT_TRUE(record(b.guid(), &rw)) << "only the one removed";
  EXPECT_EQ(1, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &pdp_[0]->plugin()->_parent,
                                                              pdp_[0]->cookie(), worker_));
  // A removal by the plug-in itself still tells the endpoint plug-ins once, not twice.
  edp_[0]->clear();
  ASSERT_EQ(1, pdp_[0]->removeParticipant(b.guid(), worker_)) << discLog_.text();
  EXPECT_EQ(1, edp_[0]->count("deleted"));
  EXPECT_EQ(0, recordCount());
  EXPECT_EQ(0, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &pdp_[0]->plugin()->_parent,
                                                              pdp_[0]->cookie(), worker_));
  // Announced again, the first is a new participant, offered again.
  ASSERT_EQ(1, pdp_[0]->assertParticipant(a, worker_));
  EXPECT_EQ(1, edp_[0]->count("offered"));
  EXPECT_EQ(0, discLog_.count("!remove"));
}

// A removal whose presentation step fails (the presentation participant refuses it for the
// moment) leaves the manager's record to the participant's own removal: once the presentation
// participant removes the participant later (its purge pass, say), the record goes with it. The
// same holds for the unregistration by the participant's last asserter.
TEST_F(ServicesTest, ARemovalThatFailsLeavesTheRecordToTheParticipantsLaterRemoval) {
  struct Case {
    const char *name;
    bool unregister;
  };
  const Case cases[] = {{"removal", false}, {"unregistration", true}};
  uint32_t host = 0x5D;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RemoteParticipantData d = remote(++host);
    ASSERT_EQ(1, pdp_[0]->assertParticipant(d, worker_)) << discLog_.text();
    discLog_.clear();
    me_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    const int result = c.unregister ? pdp_[0]->unregisterParticipant(d.guid(), worker_)
                                    : pdp_[0]->removeParticipant(d.guid(), worker_);
    me_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
    EXPECT_EQ(0, result);
    EXPECT_EQ(1, discLog_.count(c.unregister ? "unregisterRemoteParticipantI:!unregister remote participant: "
                                             : "removeRemoteParticipantI:!remove remote participant: "))
        << discLog_.text();
    DISCRemoteParticipantRW rw{};
    ASSERT_TRUE(record(d.guid(), &rw));
    EXPECT_EQ(0, rw._removing);
    ASSERT_TRUE(presentationKnows(d.guid()));
    ASSERT_EQ(1, PRESParticipant_removeRemoteParticipantWithEndpoints(me_, nullptr, &d.guid().prefix, worker_))
        << discLog_.text();
    EXPECT_FALSE(record(d.guid(), &rw)) << "the record goes with the participant";
  }
  EXPECT_EQ(0, recordCount());
}

// A cookie removed before its participants: the participant's later removal does not give the
// cookie's entry back a second time (the pool would hand it out twice).
TEST_F(ServicesTest, ACookieRemovedBeforeItsParticipants) {
  ASSERT_TRUE(pdp_[0]->assertCookie(2, worker_));
  RemoteParticipantData a = remote(0x52);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(a, worker_));
  ASSERT_EQ(1, pdp_[0]->removeCookie(worker_));
  DISCRemoteParticipantRW rw{};
  ASSERT_TRUE(record(a.guid(), &rw));
  EXPECT_EQ(nullptr, rw._pdpAssertedEntity[0]);
  ASSERT_EQ(1, pdp_[0]->removeParticipant(a.guid(), worker_));
  ASSERT_TRUE(pdp_[0]->assertCookie(3, worker_));
  RemoteParticipantData b = remote(0x53);
  RemoteParticipantData c = remote(0x54);
  ASSERT_EQ(1, pdp_[0]->assertParticipant(b, worker_));
  ASSERT_EQ(1, pdp_[0]->assertParticipant(c, worker_));
  EXPECT_EQ(2, DISCPluginManager_getAssertedCookieEntityCount(manager_, nullptr, &pdp_[0]->plugin()->_parent,
                                                              pdp_[0]->cookie(), worker_));
  DISCRemoteParticipantRW rb{}, rc{};
  ASSERT_TRUE(record(b.guid(), &rb));
  ASSERT_TRUE(record(c.guid(), &rc));
  EXPECT_NE(rb._pdpAssertedEntity[0], rc._pdpAssertedEntity[0]);
}

TEST_F(ServicesTest, ACookieOfAnotherPluginIsRefused) {
  DISCCookieHandle foreign{};
  foreign._plugin = reinterpret_cast<DISCPluginBase *>(&managerProperty_);
  RemoteParticipantData d = remote(0x55);
  EXPECT_EQ(0, DISCParticipantDiscoveryPlugin_assertRemoteParticipant(pdp_[0]->plugin(), nullptr, nullptr, &d.data,
                                                                      nullptr, &foreign, nullptr, worker_));
  EXPECT_EQ(1, discLog_.count("bad parameter cookieHandle->_plugin"));
  EXPECT_EQ(0, recordCount());
}

TEST_F(ServicesTest, AccessorsAndTheirNullHandle) {
  DISCParticipantDiscoveryPlugin *p = pdp_[0]->plugin();
  EXPECT_EQ(0, DISCParticipantDiscoveryPlugin_getDomainId(p));
  EXPECT_EQ(me_, DISCParticipantDiscoveryPlugin_getParticipant(p));
  EXPECT_EQ(me_->tableEa, DISCParticipantDiscoveryPlugin_getTableEa(p));
  EXPECT_EQ(nullptr, DISCParticipantDiscoveryPlugin_getUserData(p));
  int value = 0;
  DISCParticipantDiscoveryPlugin_setUserData(p, &value);
  EXPECT_EQ(&value, DISCParticipantDiscoveryPlugin_getUserData(p));
  EXPECT_EQ(-1, DISCParticipantDiscoveryPlugin_getDomainId(nullptr));
  EXPECT_EQ(nullptr, DISCParticipantDiscoveryPlugin_getParticipant(nullptr));
  EXPECT_EQ(nullptr, DISCParticipantDiscoveryPlugin_getTableEa(nullptr));
  EXPECT_EQ(nullptr, DISCParticipantDiscoveryPlugin_getUserData(nullptr));
  EXPECT_EQ(4, discLog_.count("!precondition: me == NULL"));
  // Signed announcements are not required here: every sample may be used.
  const PRESSampleHash hash{};
  RemoteParticipantData d = remote(0x56);
  EXPECT_EQ(1, DISCParticipantDiscoveryPlugin_verifyRemoteParticipantDiscoverySampleSignatureI(
                   p, &d.guid(), &hash, nullptr, DISC_SAMPLE_KIND_DISPOSED, worker_));
}

}  // namespace
}  // namespace disctest
