// The security state of remote participants with a scripted security forwarder: the initial state
// (authentication off, unauthenticated participants allowed or denied), authorization and its
// crypto handle node, the swap after a renewed authentication, the checks of remote endpoints and
// of secured matches, and the node arrays of a match. The remote participants here announce no
// identity token: the handshake that such a token starts is tested with the security channel.
#include "presentation/participant/remote/remote_participant_security.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/heap.h"
#include "presentation/participant/area_levels.h"
#include "presentation/participant/participant_security.h"
#include "presentation/tests/participant/remote/remote_participant_fixture.h"

namespace korvane::test {
namespace {

// Must equal the prefix the fixture gives the local participant. The checks below take an endpoint
// with this prefix for the participant's own, and the log of a denial prints it in hex without
// leading zeros: 0x0A0B0C0D, 0x01020304, 1 becomes a0b0c0d.1020304.1.
const MIGRtpsGuidPrefix kLocal = {0x0A0B0C0D, 0x01020304, 1};

// Makes an opaque handle out of a plain number. The tests only compare such handles, so distinct
// numbers are enough to tell which one reached the forwarder.
PRESSecurityHandle handle(uintptr_t value) { return reinterpret_cast<PRESSecurityHandle>(value); }

// Authentication off: every remote participant is unauthenticated at once, every endpoint passes.
class RemoteParticipantWithoutSecurity : public RemoteParticipantTest {};
KORVANE_REMOTE_PARTICIPANT_FACADES(RemoteParticipantWithoutSecurity);

TEST_P(RemoteParticipantWithoutSecurity, AuthenticationOffAdmitsAtOnceAndChecksNothing) {
  PRESRemoteParticipantSecurity security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
  const REDAWeakReference wr{};
  const PRESRemoteParticipantProperty p = announcement(5);
  const PRESTrustedState trusted{};
  const PRESRemoteParticipantKey key = keyOf(5);
  // Drops what the setup logged, so that the empty log expected below speaks for this one call.
  log_.clear();
  PRESParticipant_getRemoteParticipantInitialSecurityState(me_, &security, nullptr, &wr, &p.parameter, &trusted, &key,
                                                           nullptr, worker_);
  EXPECT_EQ(PRES_SECURITY_STATE_UNAUTHENTICATED, security.state);
  EXPECT_TRUE(log_.all().empty()) << log_.text();
  const PRESPsRemoteReaderProperty reader{};
  // No participant with key 9 was ever asserted, so a lookup in the remote participant table would
  // fail. The check returning 1 shows that with authentication off the table is not consulted;
  // with security on, the same guid is refused.
  const MIGRtpsGuid unknownReader = {keyOf(9), 0x00000107};
  EXPECT_EQ(1, PRESParticipant_checkRemoteEndpoint(me_, &unknownReader, &reader, worker_));
  // A nonzero start value, so that the 0 read back proves the call wrote the mask and did not just
  // leave it alone.
  uint32_t mask = 0xFFFF;
  EXPECT_EQ(1, PRESParticipant_getEndpointSecAttributes(me_, &mask, &unknownReader, "T", worker_));
  EXPECT_EQ(0u, mask);
}

class RemoteParticipantSecurity : public RemoteParticipantTest {
 protected:
  // Three different handles let a test see which one is passed on: checks of the participant's own
  // endpoints are expected to carry the permissions handle 0x12. Unauthenticated participants are
  // allowed by default here, and a test that needs a denial clears the flag on the running
  // participant.
  void configure(PRESParticipantProperty *p) override {
    p->securityEnabled = 1;
    security_.forwarder = &fw_.table;
    security_.localInterceptorHandle = handle(0x10);
    security_.identityHandle = handle(0x11);
    security_.permissionsHandle = handle(0x12);
    security_.allowUnauthenticatedParticipants = 1;
  }

  // Runs f on the record's read-write area, opened.
  template <typename F>
  void modifyRecord(uint32_t host, F f) {
    // The cursor must stand on the record before its area can be opened, and the area is finished
    // before the cursor is. f edits the record in place, so whatever a test needs afterwards it
    // has to copy out inside f.
    REDACursor *c = remoteCursor();
    const PRESRemoteParticipantKey key = keyOf(host);
    ASSERT_EQ(1, REDACursor_gotoKeyEqual(c, nullptr, &key));
    auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    f(rw);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }

  // An unauthenticated participant, then authorized on its record (with the forwarder's handles).
  void authorizedRecord(uint32_t host) {
    // Works in two steps, because without an identity token an assertion ends unauthenticated. The
    // assertion creates the record, and the authorization is then run directly on the record's
    // security part, which leaves the forwarder's permissions, shared secret and crypto handles
    // where later lookups by key find them.
    ASSERT_EQ(1, assertRemote(announcement(host), host)) << log_.text();
    const PRESRemoteParticipantProperty p = announcement(host);
    const PRESTrustedState trusted{};
    const PRESRemoteParticipantKey key = keyOf(host);
    modifyRecord(host, [&](PRESRemoteParticipantRW *rw) {
      PRESParticipant_authorizeRemoteParticipant(me_, &rw->security, &p.parameter, &trusted, &key);
      ASSERT_EQ(PRES_SECURITY_STATE_AUTHORIZED, rw->security.state);
    });
  }

  // The level must match exactly, while the text may be a part of the message. An admission is
  // looked for at level 4 and a denial at level 3, so a right message at the wrong level fails the
  // test.
  bool loggedToPlugin(int32_t level, const std::string &text) const {
    for (const auto &[l, message] : fw_.logs) {
      if (l == level && message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The participant holds a pointer to this forwarder's table from configure on, so a test can
  // change the script between two calls and the next call follows it. A slot named in failing
  // reports failure; calls, handles and logs record what arrived.
  RecordingSecurityForwarder fw_;
};
KORVANE_REMOTE_PARTICIPANT_FACADES(RemoteParticipantSecurity);

TEST_P(RemoteParticipantSecurity, AnUnauthenticatedParticipantIsAllowedWhenTheAttributesSaySo) {
  AnnouncementStorage storage;
  PRESRemoteParticipantProperty p = announcement(5, &storage);
  p.parameter.permissionsToken.classId = storage.identityClass;  // an identity token would begin a handshake
  int failReason = 0;
  ASSERT_EQ(1, assertRemote(p, 5, &failReason)) << log_.text();
  EXPECT_TRUE(loggedToPlugin(4, "allowing unauthenticated participant 5.22.33")) << fw_.logs.size();
  // The announcement carried a permissions token class, set above, so a null here shows that the
  // token was stripped on the way and was not merely absent from the start.
  EXPECT_EQ(nullptr, verified_->parameter.permissionsToken.classId) << "never presented with tokens";
  PRESRemoteParticipantRW rw{};
  ASSERT_TRUE(readRecord(5, nullptr, &rw));
  EXPECT_EQ(PRES_SECURITY_STATE_UNAUTHENTICATED, rw.security.state);
  // The writer and the reader of one built-in pair, one call each: an admitted participant gets
  // its endpoints even without authentication.
  EXPECT_EQ(2, count("svc:assertRemoteEndpoint"));
  // Known and admitted without authentication: admitted again, not pending.
  journal_.clear();
  EXPECT_EQ(1, assertRemote(p, 5, &failReason)) << std::hex << failReason;
}

TEST_P(RemoteParticipantSecurity, AnUnauthenticatedParticipantIsDeniedOtherwiseAndStaysPending) {
  // Changed on the participant that already runs: the flag is read when a remote participant is
  // asserted, not once at creation.
  me_->_security.allowUnauthenticatedParticipants = 0;
  int failReason = 0;
  EXPECT_EQ(0, assertRemote(announcement(5), 5, &failReason));
  EXPECT_EQ(PRES_RETCODE_NOT_ADMITTED, failReason);
  EXPECT_TRUE(loggedToPlugin(3, "unauthenticated remote participant 5.22.33 denied"));
  EXPECT_TRUE(log_.contains("!get remote participant initial security state"));
  EXPECT_TRUE(journal_.empty()) << "a pending participant without a token reaches no channel";
  PRESRemoteParticipantRW rw{};
  // The refusal does not remove the record. It stays in the table in the failed state, so the same
  // announcement below meets a known participant and is turned down again with the same reason.
  ASSERT_TRUE(readRecord(5, nullptr, &rw));
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHENTICATION_FAILED, rw.security.state);
  EXPECT_EQ(0, assertRemote(announcement(5), 5, &failReason));
  EXPECT_EQ(PRES_RETCODE_NOT_ADMITTED, failReason);

  // A renewed authentication (a secondary record) is never admitted unauthenticated.
  me_->_security.allowUnauthenticatedParticipants = 1;
  // The third argument makes the difference: a null one, as in the test without security, asks for
  // a first authentication, while the existing security state passed here marks a renewal. The
  // flag was just set to 1 again, so the failed state comes from the renewal and not from the
  // flag.
  PRESRemoteParticipantSecurity secondary = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
  const PRESRemoteParticipantProperty p = announcement(5);
  const PRESTrustedState trusted{};
  const PRESRemoteParticipantKey key = keyOf(5);
  PRESParticipant_getRemoteParticipantInitialSecurityState(me_, &secondary, &rw.security, &rw.security.remoteParticipantWR,
                                                           &p.parameter, &trusted, &key, nullptr, worker_);
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHENTICATION_FAILED, secondary.state);
}

TEST_P(RemoteParticipantSecurity, AuthorizationEndsAuthorizedDeniedOrInTrustMismatch) {
  // The field failing names the forwarder slot that reports failure, and interceptor is the crypto
  // handle the forwarder gives out when the participant is registered.
  struct Case {
    const char *what;
    const char *failing;
    PRESSecurityHandle interceptor;
    int32_t state;
    const char *pluginLog;  // level 3, or none
  };
  // The first two cases stop at a different slot each and so end in different states. The last two
  // differ only in the crypto handle: a null one still leaves the participant authorized, just
  // without a node.
  const Case cases[] = {
      {"trusted state mismatch", "verifyRemoteParticipantTrustedState", handle(0xC1), PRES_SECURITY_STATE_TRUST_MISMATCH,
       "authenticated trusted state remote participant 5.22.33 does not match"},
      {"denied", "getAuthenticatedRemoteParticipantSecurityState", handle(0xC1), PRES_SECURITY_STATE_NOT_AUTHORIZED,
       "unauthorized remote participant 5.22.33 denied by local participant a0b0c0d.1020304.1"},
      {"authorized without a crypto handle", "", nullptr, PRES_SECURITY_STATE_AUTHORIZED, nullptr},
      {"authorized", "", handle(0xC1), PRES_SECURITY_STATE_AUTHORIZED, nullptr},
  };
  const PRESRemoteParticipantProperty p = announcement(5);
  const PRESTrustedState trusted{};
  const PRESRemoteParticipantKey key = keyOf(5);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the whole set, so that the failure of the previous case does not carry over. The
    // empty name matches no slot.
    fw_.failing = {c.failing};
    fw_.logs.clear();
    fw_.calls.clear();
    fw_.interceptorHandleOut = c.interceptor;
    PRESRemoteParticipantSecurity security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    security.identityHandle = handle(0x1D);
    PRESParticipant_authorizeRemoteParticipant(me_, &security, &p.parameter, &trusted, &key);
    EXPECT_EQ(c.state, security.state);
    // Compares addresses: the trusted state must reach the forwarder as the caller's own object.
    EXPECT_EQ(&trusted, fw_.verifiedTrustedState);
    if (c.pluginLog != nullptr) {
      EXPECT_TRUE(loggedToPlugin(3, c.pluginLog));
    } else {
      EXPECT_TRUE(fw_.logs.empty());
    }
    // A node is expected only when there is a handle to keep and the authorization succeeded. For
    // the four cases in order this gives false, false, false, true: the first two have the handle
    // 0xC1 but not the state, the third has the state but a null handle.
    EXPECT_EQ(c.interceptor != nullptr && c.state == PRES_SECURITY_STATE_AUTHORIZED,
              security.interceptorHandleNode != nullptr);
    if (security.interceptorHandleNode != nullptr) {
      EXPECT_EQ(c.interceptor, security.interceptorHandleNode->handle);
      // A fresh node starts at 0, not released. Finalizing the security state below moves it to 1,
      // and the step after that is what unregisters the handle.
      EXPECT_EQ(0, security.interceptorHandleNode->released.load());
      // The node must hang in the participant's own list of crypto handles, because it outlives
      // the security state that points to it.
      EXPECT_EQ(&me_->_securityState.remoteInterceptorHandleList, security.interceptorHandleNode->node.inlineList);
    }
    if (c.state == PRES_SECURITY_STATE_AUTHORIZED) {
      EXPECT_EQ(fw_.permissionsHandleOut, security.permissionsHandle);
      EXPECT_EQ(fw_.sharedSecretHandleOut, security.sharedSecretHandle);
    }
    // Counted before the release, so that the single call expected further down can be put down to
    // the destroy and not to the authorization.
    EXPECT_EQ(0, fw_.count("unregisterParticipant"));
    // The release of the record marks the node; a second release unregisters it and gives it back.
    security.identityHandle = nullptr;
    // Taken before finalizing, because the node is still needed afterwards: finalizing only marks
    // it, and the destroy below has to be given the same pointer.
    PRESRemoteParticipantInterceptorHandleNode *node = security.interceptorHandleNode;
    EXPECT_EQ(1, PRESParticipant_finalizeRemoteParticipantSecurity(me_, &security));
    if (node != nullptr) {
      EXPECT_EQ(1, node->released.load());
      EXPECT_EQ(1, PRESParticipant_destroyRemoteParticipantInterceptorHandle(me_, node));
      EXPECT_EQ(1, fw_.count("unregisterParticipant"));
    }
  }
}

class RemoteParticipantSecurityNodePool : public RemoteParticipantSecurity {
  // The crypto handle nodes' pool holds two nodes and cannot grow.
  void configure(PRESParticipantProperty *p) override {
    // The base class goes first, since it switches security on; without that there would be no
    // crypto handle nodes to run out of. The growth then limits the participant table to one
    // record, and the node pool is sized from it.
    RemoteParticipantSecurity::configure(p);
    p->remoteParticipantTable.growth = {1, 1, 1};
  }
};
KORVANE_REMOTE_PARTICIPANT_FACADES(RemoteParticipantSecurityNodePool);

TEST_P(RemoteParticipantSecurityNodePool, WithoutANodeTheCryptoRegistrationIsGivenBackAndTheStateStaysMismatched) {
  // Takes both nodes the pool has. The third request must come back null, or the authorization
  // below would find a node after all and the test would prove nothing.
  void *taken[2] = {REDAFastBufferPool_getBuffer(me_->_securityState.interceptorHandlePool),
                    REDAFastBufferPool_getBuffer(me_->_securityState.interceptorHandlePool)};
  ASSERT_NE(nullptr, taken[1]);
  ASSERT_EQ(nullptr, REDAFastBufferPool_getBuffer(me_->_securityState.interceptorHandlePool));
  const PRESRemoteParticipantProperty p = announcement(5);
  const PRESTrustedState trusted{};
  const PRESRemoteParticipantKey key = keyOf(5);
  PRESRemoteParticipantSecurity security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
  fw_.calls.clear();
  PRESParticipant_authorizeRemoteParticipant(me_, &security, &p.parameter, &trusted, &key);
  // No forwarder slot is scripted to fail here. The lack of a node alone keeps the participant
  // from being authorized, because a crypto handle without a node could not be released later.
  EXPECT_EQ(PRES_SECURITY_STATE_TRUST_MISMATCH, security.state);
  EXPECT_TRUE(log_.contains("!get buffer for remoteParticipantInterceptorHandle"));
  EXPECT_EQ(nullptr, security.interceptorHandleNode);
  ASSERT_EQ(1, fw_.count("unregisterParticipant")) << "the registration nothing would keep";
  // The handle given back must be the very one the registration returned; the count alone would
  // also accept a wrong handle.
  EXPECT_EQ(fw_.handles, std::vector<PRESSecurityHandle>{fw_.interceptorHandleOut});
  // The nodes go back to the pool they were taken from before the test ends and the participant is
  // torn down.
  for (void *b : taken) REDAFastBufferPool_returnBuffer(me_->_securityState.interceptorHandlePool, b);
  PRESParticipant_finalizeRemoteParticipantSecurity(me_, &security);
}

TEST_P(RemoteParticipantSecurity, ARenewedAuthenticationReplacesThePrimaryRecord) {
  ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();
  REDAWeakReference wr{};
  // Prepares the moment of the swap by hand: the primary state gets the handles 0xA1 to 0xA3, the
  // secondary one is already authorized with 0xB1. Both carry the same weak reference, since they
  // describe one and the same remote participant.
  modifyRecord(5, [&](PRESRemoteParticipantRW *rw) {
    wr = rw->security.remoteParticipantWR;
    rw->security.permissionsHandle = handle(0xA1);
    rw->security.sharedSecretHandle = handle(0xA2);
    rw->security.identityHandle = handle(0xA3);
    rw->secondarySecurity = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->secondarySecurity.state = PRES_SECURITY_STATE_AUTHORIZED;
    rw->secondarySecurity.permissionsHandle = handle(0xB1);
    rw->secondarySecurity.remoteParticipantWR = wr;
  });
  // Forgets the first assertion and its endpoint calls, so that the exact sequence compared below
  // holds nothing but the swap.
  journal_.clear();
  fw_.calls.clear();
  const PRESRemoteParticipantProperty p = announcement(5);
  const PRESRemoteParticipantKey key = keyOf(5);
  ASSERT_EQ(1, PRESParticipant_onAfterExistingRemoteParticipantAuthorized(me_, &kLocal, &key, &wr, &p.parameter, 0, 1,
                                                                          worker_))
      << log_.text();
  // The order is part of the contract: the endpoints matched under the old state are removed
  // first, then the built-in pair is asserted anew, and discovery hears of the participant last,
  // when its endpoints are in place.
  EXPECT_EQ(journal_, (std::vector<std::string>{"svc:removeMatchingRemoteEndpoints:0", "svc:assertRemoteEndpoint",
                                                "svc:assertRemoteEndpoint", "listener:authenticated"}));
  EXPECT_TRUE(log_.contains("security: removing remote participant's endpoints"));
  // 0x1C1 is the entity id that RTPS reserves for the participant itself, so the listener is told
  // of the participant and not of one of its endpoints.
  EXPECT_EQ(0x1C1u, listener_.authenticatedGuid.objectId);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(listener_.authenticatedGuid.prefix, key));
  EXPECT_EQ(&p.parameter, listener_.authenticatedParameter);
  // Each handle of the replaced primary state goes back exactly once: 0xA1 as permissions, 0xA2 as
  // shared secret, 0xA3 as identity.
  for (const char *released : {"returnPermissionsHandle", "returnSharedSecretHandle", "returnIdentityHandle"}) {
    EXPECT_EQ(1, fw_.count(released)) << released;
  }
  PRESRemoteParticipantRW rw{};
  ASSERT_TRUE(readRecord(5, nullptr, &rw));
  EXPECT_EQ(handle(0xB1), rw.security.permissionsHandle);
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, rw.security.state);
  // The handles are moved and not copied. Had 0xB1 stayed in the secondary state as well, two
  // states would own it and it could be released twice. The comparison by bytes covers each field
  // at once.
  const PRESRemoteParticipantSecurity zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &rw.secondarySecurity, sizeof zero)) << "the secondary record is all zero";

  // Discovery refusing the participant fails the step.
  listener_.authenticatedAnswer = 0;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_onAfterExistingRemoteParticipantAuthorized(me_, &kLocal, &key, &wr, &p.parameter, 0, 0,
                                                                          worker_));
  EXPECT_TRUE(log_.contains("!security function onAfterRemoteParticipantAuthenticated")) << log_.text();
}

TEST_P(RemoteParticipantSecurity, RemoteEndpointsAreCheckedWithThePermissionsOfTheirParticipant) {
  ASSERT_EQ(1, assertRemote(announcement(5), 5)) << log_.text();  // unauthenticated: no permissions handle
  const PRESPsRemoteWriterProperty writer{};
  const PRESPsRemoteReaderProperty reader{};
  // The field permissions is the handle expected at the forwarder. It is null both where no call
  // is made and where the peer has no permissions, so call tells the two apart.
  struct Case {
    const char *what;
    MIGRtpsGuid guid;
    const void *property;
    const char *failing;
    int expected;
    const char *call;  // the forwarder slot reached, or none
    PRESSecurityHandle permissions;
    const char *logText;
  };
  // The prefix decides whose permissions count: the local one leads to the participant's own
  // handle 0x12, another one to the record in the table. A built-in endpoint passes even from
  // participant 9, which has no record, while a user endpoint of the same participant is refused.
  // In the last case the participant is known, but the kind in the low byte, 0x01, is neither
  // writer nor reader.
  const Case cases[] = {
      {"own writer", {kLocal, 0x00000102}, &writer, "", 1, "checkRemoteDataWriter", handle(0x12), nullptr},
      {"own writer refused", {kLocal, 0x00000102}, &writer, "checkRemoteDataWriter", 0, "checkRemoteDataWriter",
       handle(0x12), "!security function check remote datawriter"},
      {"built-in", {keyOf(9), 0xFF0202C3}, &writer, "", 1, nullptr, nullptr, nullptr},
      {"unknown participant", {keyOf(9), 0x00000107}, &reader, "", 0, nullptr, nullptr, "!goto key remoteParticipant"},
      {"unauthenticated peer", {keyOf(5), 0x00000107}, &reader, "", 1, "checkRemoteDataReader", nullptr, nullptr},
      {"unauthenticated peer refused", {keyOf(5), 0x00000107}, &reader, "checkRemoteDataReader", 0,
       "checkRemoteDataReader", nullptr, "!security function check remote datareader"},
      {"neither writer nor reader", {keyOf(5), 0x00000101}, &reader, "", 0, nullptr, nullptr,
       "(endpointType != MIG_RTPS_RW_TYPE_WRITER)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fw_.failing = {c.failing};
    fw_.calls.clear();
    log_.clear();
    EXPECT_EQ(c.expected, PRESParticipant_checkRemoteEndpoint(me_, &c.guid, c.property, worker_));
    if (c.call != nullptr) {
      // The whole list is compared, so a second call, or a reader check made for a writer, fails
      // as well.
      ASSERT_EQ(fw_.calls, std::vector<std::string>{c.call});
      // The forwarder's handles are those of its latest call, so they can be compared without
      // being cleared first.
      EXPECT_EQ(fw_.handles, std::vector<PRESSecurityHandle>{c.permissions});
      EXPECT_EQ(c.guid.objectId, fw_.lastEndpointGuid.objectId);
    } else {
      EXPECT_TRUE(fw_.calls.empty());
    }
    if (c.logText != nullptr) {
      EXPECT_TRUE(log_.contains(c.logText)) << log_.text();
    }
  }
  fw_.endpointAttributes = 0x5;
  uint32_t mask = 0;
  // The type is taken from the low byte of the object id: 0x03 is a writer, as 0x02 is in the
  // cases above. The prefix is the local one, so the attributes are asked for with the
  // participant's own permissions.
  const MIGRtpsGuid own = {kLocal, 0x00000103};
  ASSERT_EQ(1, PRESParticipant_getEndpointSecAttributes(me_, &mask, &own, "Square", worker_));
  EXPECT_EQ(0x5u, mask);
  EXPECT_EQ(MIG_RTPS_RW_TYPE_WRITER, fw_.lastEndpointType);
  EXPECT_EQ(fw_.handles, std::vector<PRESSecurityHandle>{handle(0x12)});
}

TEST_P(RemoteParticipantSecurity, NodeArraysUseThePreallocatedNodesForTwoSessionsAndTheHeapBeyond) {
  struct Case {
    int32_t sessions;
    int expected;
    bool preallocated;
    const char *logText;
  };
  // Covers both sides of each limit: 2 is the last count served by the array inside the state and
  // 3 the first that needs the heap; the maximum is accepted, one more is refused, and so is 0.
  const Case cases[] = {{1, 1, true, nullptr},
                        {2, 1, true, nullptr},
                        {3, 1, false, nullptr},
                        {PRES_MAX_MATCH_SESSION_COUNT, 1, false, nullptr},
                        {0, 0, false, "sessionCount < 1"},
                        {PRES_MAX_MATCH_SESSION_COUNT + 1, 0, false, "sessionCount > PRES_MAX_MATCH_SESSION_COUNT"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sessions);
    // A new state and a null array in each round, because an array that is already set is kept and
    // would hide what this count does.
    PRESInterceptorHandleState state{};
    MIGInterceptorHandleNode *array = nullptr;
    log_.clear();
    // Read just before the call, so that only the difference matters: 0 more blocks for a refusal
    // or the preallocated array, 1 more for an array on the heap, whatever its length.
    const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
    EXPECT_EQ(c.expected, PRESInterceptorHandleState_assertNodeArray(&array, c.sessions,
                                                                     state.matchedEndpointNodeArray));
    if (c.expected == 0) {
      EXPECT_EQ(nullptr, array);
      EXPECT_TRUE(log_.contains(c.logText)) << log_.text();
      EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load());
    } else if (c.preallocated) {
      EXPECT_EQ(state.matchedEndpointNodeArray, array);
      EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load()) << "no heap for one or two sessions";
    } else {
      ASSERT_NE(nullptr, array);
      EXPECT_NE(state.matchedEndpointNodeArray, array);
      EXPECT_EQ(blocks + 1, QEXOsapiHeap_g_outstandingAllocations.load());
      // A node without a handle must read as null, so that one not yet filled can be told from one
      // in use.
      for (int32_t i = 0; i < c.sessions; ++i) EXPECT_EQ(nullptr, array[i].cryptoHandle);
      MIGInterceptorHandleNode *kept = array;
      // Asserting again must not allocate: a second array would overwrite the pointer to the
      // first, which nobody could free any more.
      EXPECT_EQ(1, PRESInterceptorHandleState_assertNodeArray(&array, c.sessions, state.matchedEndpointNodeArray));
      EXPECT_EQ(kept, array) << "an array already set stays";
      // Only the array from the heap is freed. The preallocated one is part of the state and goes
      // away with it.
      QEXOsapiHeap_freeArray(array);
    }
  }
}

TEST_P(RemoteParticipantSecurity, AMatchRegistersTheRemoteEndpointAndFillsTheNodesOfEverySession) {
  authorizedRecord(5);
  const MIGRtpsGuid remoteReader = {keyOf(5), 0x00000107};
  // The two zeros ask for no protection, so no permission to match is needed. 0x77 is the local
  // endpoint's own crypto handle and is expected first in the registration.
  const PRESLocalEndpointSecurity local = {{0, 0}, handle(0x77)};
  PRESInterceptorHandleState state{};
  fw_.calls.clear();
  // Three sessions are one more than the preallocated arrays hold, so the four node arrays all
  // come from the heap and the loop at the end has to free each of them.
  ASSERT_EQ(1, PRESParticipant_processMatchedRemoteEndpointSecurity(me_, &state, 0x00000102, &remoteReader, &local, 0,
                                                                    3, worker_))
      << log_.text();
  EXPECT_EQ(fw_.calls, std::vector<std::string>{"registerMatchedRemoteEndpoint"});
  // The registration ties three things together, in this order: the local endpoint's handle, the
  // crypto handle of the remote participant and the secret shared with it. The last two come from
  // the record authorized above.
  EXPECT_EQ(fw_.handles, (std::vector<PRESSecurityHandle>{handle(0x77), fw_.interceptorHandleOut,
                                                           fw_.sharedSecretHandleOut}));
  EXPECT_EQ(MIG_RTPS_RW_TYPE_READER, fw_.lastEndpointType);
  EXPECT_EQ(fw_.matchedEndpointHandle, state.remoteEndpointHandle);
  for (MIGInterceptorHandleNode *array :
       {state.matchedEndpointNodes, state.directedEndpointNodes, state.matchedParticipantNodes,
        state.directedParticipantNodes}) {
    ASSERT_NE(nullptr, array);
    // The two endpoint arrays carry the handle that the registration returned, the two participant
    // arrays the crypto handle of the remote participant. Mixing them up would still give nodes
    // that are not null, so the values are compared for each session.
    const bool endpoint = array == state.matchedEndpointNodes || array == state.directedEndpointNodes;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(endpoint ? fw_.matchedEndpointHandle : fw_.interceptorHandleOut, array[i].cryptoHandle);
    }
    QEXOsapiHeap_freeArray(array);
  }
}

// The service asks for a match's security and checks a remote endpoint while it holds its own
// remote-endpoint area (entered with discovery's table area held), which ranks above the
// participant's record area: the remote participant's handles are read all the same.
TEST_P(RemoteParticipantSecurity, TheServiceHoldingItsRemoteEndpointAreaStillReadsAParticipantsHandles) {
  authorizedRecord(5);
  // Created at the service's level just for this test, and destroyed again once it has been left,
  // because the fixture knows nothing of it.
  REDAExclusiveArea *serviceArea = REDADatabase_createExclusiveArea(database_, PRES_AREA_LEVEL_SERVICE, worker_);
  ASSERT_NE(nullptr, serviceArea);
  // Discovery's table area (the participant's), then the service's.
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, me_->tableEa));
  ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, serviceArea));
  const MIGRtpsGuid remoteReader = {keyOf(5), 0x00000107};
  const PRESLocalEndpointSecurity local = {{0, 0}, handle(0x77)};
  PRESInterceptorHandleState state{};
  fw_.calls.clear();
  log_.clear();
  // The results are only stored here and checked once both areas have been left, so a failed
  // expectation cannot end the test with an area still held. One session uses the preallocated
  // nodes, so nothing has to be freed.
  const int matched = PRESParticipant_processMatchedRemoteEndpointSecurity(me_, &state, 0x00000102, &remoteReader,
                                                                           &local, 0, 1, worker_);
  const PRESPsRemoteReaderProperty reader{};
  const int checked = PRESParticipant_checkRemoteEndpoint(me_, &remoteReader, &reader, worker_);
  // Left in the reverse order of entry: the service's area was entered last.
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, serviceArea));
  EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, me_->tableEa));
  REDADatabase_destroyExclusiveArea(database_, serviceArea, worker_);
  EXPECT_EQ(1, matched) << log_.text();
  EXPECT_EQ(1, checked) << log_.text();
  EXPECT_FALSE(log_.contains("!copy in table")) << log_.text();
  EXPECT_EQ(fw_.calls, (std::vector<std::string>{"registerMatchedRemoteEndpoint", "checkRemoteDataReader"}));
  // The endpoint check was the latest call, so the first handle is the one it was made with. The
  // condition avoids indexing an empty list if no call arrived.
  EXPECT_EQ(fw_.permissionsHandleOut, fw_.handles.empty() ? nullptr : fw_.handles[0])
      << "the endpoint is checked with the participant's permissions";
  EXPECT_EQ(fw_.matchedEndpointHandle, state.remoteEndpointHandle);
  ASSERT_NE(nullptr, state.matchedParticipantNodes);
  EXPECT_EQ(fw_.interceptorHandleOut, state.matchedParticipantNodes[0].cryptoHandle);
}

TEST_P(RemoteParticipantSecurity, AMatchThatFailsAfterRegisteringGivesTheRemoteEndpointHandleBack) {
  authorizedRecord(5);
  const MIGRtpsGuid remoteReader = {keyOf(5), 0x00000107};
  const PRESLocalEndpointSecurity local = {{0, 0}, handle(0x77)};
  PRESInterceptorHandleState state{};
  fw_.calls.clear();
  // A session count above the maximum does not stop the registration, only the node arrays that
  // come after it. That makes it a simple way to fail with a handle already in hand.
  EXPECT_EQ(0, PRESParticipant_processMatchedRemoteEndpointSecurity(me_, &state, 0x00000102, &remoteReader, &local, 0,
                                                                    PRES_MAX_MATCH_SESSION_COUNT + 1, worker_));
  EXPECT_TRUE(log_.contains("!assert matchedEndpointNodes"));
  // The remote endpoint is a reader, so the handle must go back through the slot for readers.
  EXPECT_EQ(fw_.calls, (std::vector<std::string>{"registerMatchedRemoteEndpoint", "unregisterDataReader"}));
  EXPECT_EQ(fw_.handles, std::vector<PRESSecurityHandle>{fw_.matchedEndpointHandle});
  // Cleared after it was given back, so that releasing the state later does not return the handle
  // a second time.
  EXPECT_EQ(nullptr, state.remoteEndpointHandle);

  // The match permission of a protected local endpoint needs the remote participant's permissions.
  ASSERT_EQ(1, assertRemote(announcement(6), 6)) << log_.text();  // unauthenticated: none
  const MIGRtpsGuid unauthenticatedReader = {keyOf(6), 0x00000107};
  // The mask 0x1 marks the local endpoint as protected, unlike the zeros above. The match then
  // needs the permissions of participant 6, which was admitted without authentication and has
  // none.
  const PRESLocalEndpointSecurity protectedLocal = {{0x1, 0}, nullptr};
  PRESInterceptorHandleState other{};
  fw_.calls.clear();
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_processMatchedRemoteEndpointSecurity(me_, &other, 0x00000102, &unauthenticatedReader,
                                                                    &protectedLocal, 0, 1, worker_));
  EXPECT_TRUE(log_.contains("missing remote participant permissions handle for check_local_endpoint_match"))
      << log_.text();
  // The refusal comes before the registration, so there is no handle to give back, in contrast to
  // the failure above.
  EXPECT_TRUE(fw_.calls.empty());
}

}  // namespace
}  // namespace korvane::test
