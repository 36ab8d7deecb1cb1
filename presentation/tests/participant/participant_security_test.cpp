// Releasing remote participants' security records and their shared crypto handle nodes, with a
// recording forwarder.
#include "presentation/participant/participant_security.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/pres_log_capture.h"

namespace {

struct Recorder {
  std::vector<std::string> calls;
  std::string failing;  // the call that answers 0
};
Recorder *g_rec = nullptr;

int record(const char *name) {
  g_rec->calls.emplace_back(name);
  return g_rec->failing == name ? 0 : 1;
}

int returnIdentityHandle(PRESParticipant *, PRESSecurityHandle) { return record("returnIdentityHandle"); }
int returnPermissionsHandle(PRESParticipant *, PRESSecurityHandle) { return record("returnPermissionsHandle"); }
int returnSharedSecretHandle(PRESParticipant *, PRESSecurityHandle) { return record("returnSharedSecretHandle"); }
int returnHandshakeHandle(PRESParticipant *, PRESSecurityHandle) { return record("returnHandshakeHandle"); }
int unregisterParticipant(PRESParticipant *, PRESSecurityHandle) { return record("unregisterParticipant"); }

class ParticipantSecurityRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rec = &rec_;
    fw_.returnIdentityHandle = returnIdentityHandle;
    fw_.returnPermissionsHandle = returnPermissionsHandle;
    fw_.returnSharedSecretHandle = returnSharedSecretHandle;
    fw_.returnHandshakeHandle = returnHandshakeHandle;
    fw_.unregisterParticipant = unregisterParticipant;
    me_ = std::make_unique<PRESParticipant>();
    me_->_parent.guid.prefix = {0x1, 0x2, 0x3};
    me_->_security.forwarder = &fw_;
    REDAInlineList_init(&me_->_securityState.remoteInterceptorHandleList);
    REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    pool_ = REDAFastBufferPool_new(sizeof(PRESRemoteParticipantInterceptorHandleNode),
                                   alignof(PRESRemoteParticipantInterceptorHandleNode), &p);
    ASSERT_NE(pool_, nullptr);
    me_->_securityState.interceptorHandlePool = pool_;
  }
  void TearDown() override {
    REDAFastBufferPool_delete(pool_);
    g_rec = nullptr;
  }

  PRESRemoteParticipantInterceptorHandleNode *newListedNode(void *handle) {
    auto *node = static_cast<PRESRemoteParticipantInterceptorHandleNode *>(REDAFastBufferPool_getBuffer(pool_));
    new (node) PRESRemoteParticipantInterceptorHandleNode{};
    node->handle = handle;
    REDAInlineList_addNodeToBackEA(&me_->_securityState.remoteInterceptorHandleList, &node->node);
    return node;
  }

  korvane::test::PresLogCapture log_;
  Recorder rec_;
  PRESSecurityForwarder fw_{};
  std::unique_ptr<PRESParticipant> me_;
  REDAFastBufferPool *pool_ = nullptr;
};

TEST_F(ParticipantSecurityRelease, NodeNeedsTwoReleasesAndLeavesTheListOnTheSecond) {
  int h = 0;
  auto *node = newListedNode(&h);
  EXPECT_EQ(PRESParticipant_destroyRemoteParticipantInterceptorHandle(me_.get(), node), 1);
  EXPECT_TRUE(rec_.calls.empty()) << "the first release only marks the node";
  EXPECT_EQ(me_->_securityState.remoteInterceptorHandleList._size, 1);
  EXPECT_EQ(PRESParticipant_destroyRemoteParticipantInterceptorHandle(me_.get(), node), 1);
  EXPECT_EQ(rec_.calls, std::vector<std::string>{"unregisterParticipant"});
  EXPECT_EQ(me_->_securityState.remoteInterceptorHandleList._size, 0);
  EXPECT_EQ(REDAFastBufferPool_getBufferNoMalloc(pool_), node) << "the node went back to its pool";
}

TEST_F(ParticipantSecurityRelease, FailedUnregisterKeepsTheNodeOutOfThePoolAndLogs) {
  rec_.failing = "unregisterParticipant";
  int h = 0;
  auto *node = newListedNode(&h);
  node->released = 1;
  EXPECT_EQ(PRESParticipant_destroyRemoteParticipantInterceptorHandle(me_.get(), node), 0);
  EXPECT_TRUE(log_.contains("[Local Participant: 1 2 3] !security function unregister participant"));
  EXPECT_EQ(me_->_securityState.remoteInterceptorHandleList._size, 0);
  EXPECT_NE(REDAFastBufferPool_getBufferNoMalloc(pool_), node);
  REDAFastBufferPool_returnBuffer(pool_, node);
}

TEST_F(ParticipantSecurityRelease, ConcurrentFirstReleasesMarkOnce) {
  int h = 0;
  auto *node = newListedNode(&h);
  // Two holders: only one of them unregisters, whichever releases second.
  EXPECT_EQ(PRESParticipant_destroyRemoteParticipantInterceptorHandle(me_.get(), node), 1);
  EXPECT_EQ(node->released.load(), 1);
  EXPECT_EQ(PRESParticipant_destroyRemoteParticipantInterceptorHandle(me_.get(), node), 1);
  EXPECT_EQ(rec_.calls.size(), 1u);
}

// The table of what a finalize releases, in order; a failure of one does not stop the others
// and the record is reset to the default either way.
struct FinalizeCase {
  const char *failing;
  int expected;
};

class ParticipantSecurityFinalize : public ParticipantSecurityRelease,
                                    public ::testing::WithParamInterface<FinalizeCase> {};

TEST_P(ParticipantSecurityFinalize, ReleasesEveryHandleInOrderAndResets) {
  rec_.failing = GetParam().failing;
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  PRESRemoteParticipantSecurity sec = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
  sec.interceptorHandleNode = newListedNode(&a);
  sec.interceptorHandleNode->released = 1;  // the service side already let go
  sec.permissionsHandle = &b;
  sec.sharedSecretHandle = &c;
  sec.handshakeHandle = &d;
  sec.identityHandle = &e;
  sec.state = PRES_SECURITY_STATE_AUTHORIZED;
  sec.latestValidationResult = PRES_VALIDATION_OK;
  PRESRemoteParticipantInterceptorHandleNode *node = sec.interceptorHandleNode;
  EXPECT_EQ(PRESParticipant_finalizeRemoteParticipantSecurity(me_.get(), &sec), GetParam().expected);
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"unregisterParticipant", "returnPermissionsHandle",
                                                   "returnSharedSecretHandle", "returnHandshakeHandle",
                                                   "returnIdentityHandle"}));
  EXPECT_EQ(sec.interceptorHandleNode, nullptr);
  EXPECT_EQ(sec.identityHandle, nullptr);
  EXPECT_EQ(sec.state, 0);
  EXPECT_EQ(sec.latestValidationResult, PRES_VALIDATION_FAILED);
  EXPECT_EQ(sec.remoteParticipantWR._referentIndex, REDA_WEAK_REFERENCE_INDEX_INVALID);
  if (GetParam().expected == 0) {
    EXPECT_TRUE(log_.contains("!security function")) << log_.text();
  }
  if (std::string(GetParam().failing) == "unregisterParticipant") {
    REDAFastBufferPool_returnBuffer(pool_, node);  // kept out of the pool by the failure
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticipantSecurityFinalize,
                         ::testing::Values(FinalizeCase{"", 1}, FinalizeCase{"unregisterParticipant", 0},
                                           FinalizeCase{"returnPermissionsHandle", 0},
                                           FinalizeCase{"returnIdentityHandle", 0}),
                         [](const ::testing::TestParamInfo<FinalizeCase> &info) {
                           return *info.param.failing ? std::string("Failing_") + info.param.failing
                                                      : std::string("AllSucceed");
                         });

TEST_F(ParticipantSecurityRelease, CopyReleasesOnlyWhatTheSourceDropsAndRejectsNulls) {
  int p = 0, s = 0, i = 0;
  PRESRemoteParticipantSecurity dst = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
  dst.permissionsHandle = &p;
  dst.sharedSecretHandle = &s;
  dst.identityHandle = &i;
  PRESRemoteParticipantSecurity src = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
  src.identityHandle = &i;  // kept: not released
  EXPECT_EQ(PRESParticipant_copyRemoteParticipantSecurity(me_.get(), &dst, &src), 1);
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"returnPermissionsHandle", "returnSharedSecretHandle"}));
  EXPECT_EQ(dst.identityHandle, &i);
  EXPECT_EQ(dst.permissionsHandle, nullptr);

  EXPECT_EQ(PRESParticipant_finalizeRemoteParticipantSecurity(nullptr, &dst), 0);
  EXPECT_EQ(PRESParticipant_finalizeRemoteParticipantSecurity(me_.get(), nullptr), 0);
  me_->_security.forwarder = nullptr;
  EXPECT_EQ(PRESParticipant_destroyRemoteParticipantInterceptorHandle(me_.get(), dst.interceptorHandleNode), 0);
  EXPECT_TRUE(log_.contains("!precondition: me->_security.forwarder == ((void *)0)"));
}

}  // namespace

// The security part of deletion, with the harness's recording forwarder.
namespace {

TEST(ParticipantSecurityDeletion, ReturnsTokensThenHandlesThenEveryRemoteRegistrationInOrder) {
  korvane::test::PresLogCapture log;
  korvane::test::RecordingSecurityForwarder fw;
  fw.failing = {"returnIdentityToken"};  // logged, and the release goes on
  auto me = std::make_unique<PRESParticipant>();
  me->_parent.guid.prefix = {4, 5, 6};
  me->_security.forwarder = &fw.table;
  int local = 0, permissions = 0, identity = 0, remoteA = 0, remoteB = 0;
  me->_security.localInterceptorHandle = &local;
  me->_security.permissionsHandle = &permissions;
  me->_security.identityHandle = &identity;
  REDAInlineList_init(&me->_securityState.remoteInterceptorHandleList);
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  me->_securityState.interceptorHandlePool = REDAFastBufferPool_new(
      sizeof(PRESRemoteParticipantInterceptorHandleNode), alignof(PRESRemoteParticipantInterceptorHandleNode), &p);
  for (int *h : {&remoteA, &remoteB}) {
    auto *node = static_cast<PRESRemoteParticipantInterceptorHandleNode *>(
        REDAFastBufferPool_getBuffer(me->_securityState.interceptorHandlePool));
    new (node) PRESRemoteParticipantInterceptorHandleNode{};
    node->handle = h;
    REDAInlineList_addNodeToBackEA(&me->_securityState.remoteInterceptorHandleList, &node->node);
  }
  EXPECT_EQ(PRESParticipant_releaseLocalSecurity(me.get()), 1);
  EXPECT_EQ(fw.calls, (std::vector<std::string>{"returnPermissionsToken", "returnIdentityToken",
                                                 "unregisterParticipant", "returnPermissionsHandle",
                                                 "returnIdentityHandle", "unregisterParticipant",
                                                 "unregisterParticipant"}));
  EXPECT_TRUE(log.contains("[Local Participant: 4 5 6] !security function return identity token"));
  EXPECT_EQ(me->_securityState.remoteInterceptorHandleList._size, 0);
  EXPECT_EQ(me->_securityState.interceptorHandlePool, nullptr);
  EXPECT_EQ(me->_security.identityHandle, nullptr);
}

TEST(ParticipantSecurityDeletion, WithoutSecurityNothingIsCalled) {
  auto me = std::make_unique<PRESParticipant>();
  REDAInlineList_init(&me->_securityState.remoteInterceptorHandleList);
  EXPECT_EQ(PRESParticipant_releaseLocalSecurity(me.get()), 1);
}

}  // namespace

namespace {

TEST(ParticipantSecurityForwarderCheck, EverySlotButFourIsRequired) {
  korvane::test::PresLogCapture log;
  korvane::test::RecordingSecurityForwarder fw;
  PRESParticipantSecurity security{};
  security.forwarder = &fw.table;
  EXPECT_EQ(PRESParticipant_checkSecurityForwarder(&security, "test"), 1);
  fw.table.processHandshake = nullptr;
  fw.table.beginHandshakeReply = nullptr;
  fw.table.setRemoteDataWriterInterceptorState = nullptr;
  fw.table.setRemoteDataReaderInterceptorState = nullptr;
  EXPECT_EQ(PRESParticipant_checkSecurityForwarder(&security, "test"), 1) << "the four optional slots";
  fw.table.privateSign = nullptr;
  EXPECT_EQ(PRESParticipant_checkSecurityForwarder(&security, "test"), 0);
  EXPECT_TRUE(log.contains("!precondition: securityForwarder->privateSign == ((void *)0)")) << log.text();
  security.forwarder = nullptr;
  EXPECT_EQ(PRESParticipant_checkSecurityForwarder(&security, "test"), 0);
  EXPECT_TRUE(log.contains("securityForwarder == ((void *)0)"));
  EXPECT_EQ(PRESParticipant_checkSecurityForwarder(nullptr, "test"), 0);
  EXPECT_TRUE(log.contains("security == ((void *)0)"));
}

}  // namespace
