// Creating and deleting the presentation participant: what creation makes from the property, the
// argument and property checks, security on, a failure at every step of creation leaving nothing
// behind, and a deletion that cannot give a buffer back.
#include "presentation/participant/participant_new.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "containers/cursor.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/participant_lifecycle.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/tests/participant_harness.h"
#include "types/tests/type_code_builder.h"
#include "types/type_object_factory.h"

namespace korvane::test {
namespace {

// Both variants: a TypeObject a remote endpoint still uses when the participant goes (its stored
// copy from the heap), and the sweep that fails each allocation of one creation in turn.
template <class Base>
class ParticipantNewFixture : public Base {
 protected:
  void leaveARemoteTypeObject() {
    this->property_.deserializedTypeObjectDynamicAllocationThreshold = 0;  // every stored copy from the heap
    PRESParticipant *me = this->create(&this->property_);
    ASSERT_NE(me, nullptr) << this->log_.text();
    ASSERT_EQ(1, this->enable(me));
    tctest::Owned tc(tctest::structOf("Remote", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
    unsigned char key[16] = {};
    QEXCdrTypeObject *to = QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(me->typeObjectFactory, key, tc.get());
    ASSERT_NE(nullptr, to);
    REDAWeakReference wr{};
    int failReason = 0;
    ASSERT_EQ(1, PRESParticipant_assertTypeObject(me, &failReason, &wr, key, to, 1, this->worker_));
    QEXCdrTypeObjectFactory_deleteTypeObject(me->typeObjectFactory, to);
    ASSERT_EQ(1, PRESParticipant_getTypeObjectCount(me, this->worker_));
    this->destroy(me);
    // The harness's teardown cleans the database and checks that no table was left behind.
  }

  // The outstanding block count after the test's thread has cleaned the database up.
  int64_t cleanedCount() {
    int canBeDeleted = 0;
    EXPECT_EQ(1, REDADatabase_cleanup(this->database_, &canBeDeleted, this->worker_));
    return QEXOsapiHeap_g_outstandingAllocations.load();
  }
  // The count once the database has freed what was removed: on the active database the cleanup
  // thread finishes what a cursor of its own still stood on, which the count waits for (10 s at
  // most) when it is not the expected one at once.
  int64_t settledCount(int64_t expected) {
    if (cleanedCount() != expected && !this->passive_) {
      this->waitForCleanup([&] { return QEXOsapiHeap_g_outstandingAllocations.load() == expected; });
    }
    return QEXOsapiHeap_g_outstandingAllocations.load();
  }
  // The count once it no longer changes.
  int64_t quietCount() {
    int64_t count = cleanedCount();
    for (int64_t last = -1; !this->passive_ && count != last;) {
      last = count;
      this->cleanupTimer->wakeup(this->cleanupTimer);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      count = QEXOsapiHeap_g_outstandingAllocations.load();
    }
    return count;
  }

  // Counts the allocations of one whole creation, then fails each of them in turn: creation
  // either returns null with its message, or survives and the participant is destroyed; either
  // way no heap block stays behind. One whole life comes first, so that what the worker and the
  // facade's machinery keep for later participants (per-worker storage) is in the baseline.
  template <typename Create>
  void sweepCreation(Create create) {
    PRESParticipant *first = create();
    ASSERT_NE(first, nullptr) << this->log_.text();
    this->destroy(first);
    const int64_t baseline = quietCount();
    PRESParticipant *counted = nullptr;
    const int64_t allocations = countAllocations([&] { counted = create(); });
    ASSERT_NE(counted, nullptr) << this->log_.text();
    this->destroy(counted);
    ASSERT_EQ(baseline, settledCount(baseline));
    std::cout << "creation makes " << allocations << " allocations on the test's thread\n";
    int64_t failures = 0;
    for (int64_t n = 0; n < allocations; ++n) {
      this->log_.clear();
      PRESParticipant *me = nullptr;
      ASSERT_TRUE(failAllocation(n, [&] { me = create(); })) << "creation made fewer allocations than " << n + 1;
      if (me != nullptr) {
        this->destroy(me);
        if (this->HasFatalFailure()) return;
      } else {
        ++failures;
        EXPECT_TRUE(this->log_.contains("PRESParticipant_new") || this->log_.contains("!create"))
            << "allocation " << n << "\n" << this->log_.text();
      }
      ASSERT_EQ(baseline, settledCount(baseline))
          << "blocks left after failing allocation " << n << (me != nullptr ? " (creation survived)" : "") << "\n"
          << this->log_.text();
    }
    EXPECT_GT(failures, allocations / 2) << "most allocations of creation are needed";
  }
};

class ParticipantNewTest : public ParticipantNewFixture<ParticipantTest> {};
class PassiveParticipantNewTest : public ParticipantNewFixture<PassiveParticipantTest> {
 protected:
  // An enabled participant taken through the stages before deletion.
  PRESParticipant *enabledAndShutDown() {
    PRESParticipant *me = create(&property_);
    EXPECT_NE(me, nullptr) << log_.text();
    if (me == nullptr) return nullptr;
    EXPECT_EQ(1, enable(me));
    EXPECT_EQ(1, PRESParticipant_preShutdown(me, worker_));
    EXPECT_EQ(1, PRESParticipant_destroyUserFlowControllers(me, nullptr, worker_));
    EXPECT_EQ(1, PRESParticipant_shutdown(me, nullptr, worker_));
    return me;
  }
};

int tableRecordCount(PRESParticipant *me, REDACursorPerWorker *perWorker, REDAWorker *worker) {
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  EXPECT_TRUE(REDACursor_start(c, nullptr));
  const int n = REDACursor_getTableRecordCount(c);
  REDACursor_finish(c);
  (void)me;
  return n;
}

TEST_F(ParticipantNewTest, TheDefaultPropertyGivesEveryTablePoolAndTheFacade) {
  PRESParticipant *me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_CREATED, me->_parent.state.load());
  EXPECT_EQ(me, me->_parent.participant);
  EXPECT_EQ(nullptr, me->_parent.userObject);
  EXPECT_EQ(0x0A0B0C0Du, me->_parent.guid.prefix.hostId);
  // The tables, each with its cursors, in the database.
  REDACursorPerWorker *cursors[] = {
      me->stringCursorPerWorker,          me->typeObjectCursorPerWorker,     me->localTypeCursorPerWorker,
      me->localTopicCursorPerWorker,      me->localTopicCursorPerWorker2,    me->flowControllerCursorPerWorker,
      me->contentFilteredTopicCursorPerWorker, me->contentFilterTypeCursorPerWorker,
      me->contentFilteredGroupCursorPerWorker, me->topicTypeCursorPerWorker, me->topicTypeCursorPerWorker2,
      me->remoteParticipantCursorPerWorker, me->remoteParticipantCursorPerWorker2, me->ignoredEntityCursorPerWorker,
      me->ignoredLocatorCursorPerWorker, me->topicSemaphoreCursorPerWorker,
      me->locatorRemoteParticipantCursorPerWorker};
  for (REDACursorPerWorker *c : cursors) EXPECT_NE(c, nullptr);
  EXPECT_EQ(1, tableRecordCount(me, me->contentFilterTypeCursorPerWorker, worker_)) << "the default filter";
  EXPECT_EQ(0, tableRecordCount(me, me->remoteParticipantCursorPerWorker, worker_));
  // The pools of the default property; the security pools only with security.
  EXPECT_NE(me->userDataPool, nullptr);
  EXPECT_NE(me->topicDataPool, nullptr);
  EXPECT_NE(me->contentFilterPropertyPool, nullptr);
  EXPECT_NE(me->typeObjectFactory, nullptr);
  EXPECT_NE(me->typeObjectSerializationBuffer, nullptr);
  EXPECT_NE(me->propertyListPool, nullptr);
  EXPECT_NE(me->participantNamePool, nullptr);
  EXPECT_NE(me->transportInfoPool, nullptr);
  EXPECT_EQ(me->sampleHashPool, nullptr);
  EXPECT_EQ(me->_securityState.interceptorHandlePool, nullptr);
  EXPECT_EQ(12u, me->_property.parameter.transportInfo._maximum) << "the record's transport-info buffer";
  EXPECT_NE(me->facade, nullptr);
  EXPECT_NE(me->remoteParticipantPurgeListener, nullptr);
  EXPECT_NE(me->semaphorePerWorker, nullptr);
  EXPECT_NE(me->lastLivelinessUpdateMutex, nullptr);
  EXPECT_EQ(60, me->authenticationTimeout.sec);
  EXPECT_EQ(5, me->authenticationRequestDelay.sec);
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, me->livelinessRate.sec);
  EXPECT_EQ(me, me->notifyInconsistentTopicListener.participant);
  EXPECT_NE(me->notifyInconsistentTopicListener.base.onEvent, nullptr);
  EXPECT_NE(me->invokeInconsistentTopicListener.base.onEvent, nullptr);
  EXPECT_GE(me->sessionNonce, 1u);
  EXPECT_LE(me->sessionNonce, 0x7FFFFFFFu);
  EXPECT_EQ(1, me->_property.autoenableCreatedEntities);
  EXPECT_EQ(0, me->useStatelessParticipantDiscoveryReader);
  destroy(me);
}

// The corruption duration of the participant properties reaches the facade through a copy of the
// facade property: the caller's property keeps its value, so the next participant made from it
// or from the default property does not inherit it.
TEST_F(ParticipantNewTest, TheCorruptionDurationGoesToTheFacadeNotToTheCallersProperty) {
  Properties props{{"dds.participant.protocol.rtps_corruption_duration", "7"},
                   {"dds.participant.trust_plugins.authentication_timeout.sec", "0"},
                   {"dds.participant.trust_plugins.authentication_request_delay.sec", "9"}};
  property_.parameter.properties = props.policy;
  const int32_t before = property_.facadeProperty.generatorProperty.corruptionDuration;
  PRESParticipant *me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  EXPECT_EQ(before, property_.facadeProperty.generatorProperty.corruptionDuration);
  COMMENDActiveFacadeProperty used{};
  ASSERT_EQ(1, COMMENDActiveFacade_getProperty(static_cast<COMMENDActiveFacade *>(me->facade), &used));
  EXPECT_EQ(7, used.generatorProperty.corruptionDuration);
  EXPECT_EQ(0, me->authenticationTimeout.sec) << "0 is a value, not absence";
  EXPECT_EQ(9, me->authenticationRequestDelay.sec);
  EXPECT_EQ(3u, me->_property.parameter.properties._length) << "the properties are the record's own copy";
  EXPECT_NE(me->_property.parameter.properties._buffer, props.policy._buffer);
  destroy(me);
}

TEST_F(ParticipantNewTest, TheUserObjectFollowsTheRecordAtItsAlignment) {
  property_.participantUserObjectSize = 24;
  property_.participantUserObjectAlignment = 16;
  PRESParticipant *me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  const auto base = reinterpret_cast<uintptr_t>(me);
  const auto object = reinterpret_cast<uintptr_t>(me->_parent.userObject);
  EXPECT_EQ(0u, base % 16);
  EXPECT_EQ((sizeof(PRESParticipant) + 15) / 16 * 16, object - base);
  std::memset(me->_parent.userObject, 0xAB, 24);  // the whole object is the caller's (ASan)
  destroy(me);
}

TEST_F(ParticipantNewTest, PoolsAndBuffersFollowTheirConditions) {
  property_.typeObjectMaxDeserializedLength = 0;
  property_.participantUserDataMaxLength = 0;
  property_.transportInfoListMaxLength = 0;
  PRESParticipant *me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  EXPECT_EQ(me->typeObjectFactory, nullptr);
  EXPECT_NE(me->typeObjectSerializationBuffer, nullptr) << "independent of the deserialized length";
  EXPECT_EQ(me->userDataPool, nullptr);
  EXPECT_EQ(me->transportInfoPool, nullptr);
  EXPECT_EQ(me->_property.parameter.transportInfo._buffer, nullptr);
  destroy(me);

  PRESParticipantProperty_getDefault(&property_);
  setFacadeIdentity(&property_);
  property_.typeObjectMaxSerializedLength = 0;
  me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  EXPECT_NE(me->typeObjectFactory, nullptr);
  EXPECT_EQ(me->typeObjectSerializationBuffer, nullptr);
  destroy(me);
}

TEST_F(ParticipantNewTest, ArgumentsAndListenerAreChecked) {
  EXPECT_EQ(nullptr, PRESParticipant_new(&guid_, nullptr, factory_, databaseArgument(), clock(), clock(), tableEA,
                                         recordEa_, nullptr, nullptr, &property_, nullptr, 0, nullptr, nullptr,
                                         nullptr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("configuratorIn == ((void *)0)"));
  PRESParticipantListener noCallback{};
  log_.clear();
  EXPECT_EQ(nullptr, PRESParticipant_new(&guid_, registry, factory_, databaseArgument(), clock(), clock(), tableEA,
                                         recordEa_, nullptr, nullptr, &property_, &noCallback,
                                         PRES_INCONSISTENT_TOPIC_STATUS, nullptr, nullptr, nullptr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("listener->topicListener.onInconsistentTopic == ((void *)0)"));
  PRESParticipant *me = PRESParticipant_new(&guid_, registry, factory_, databaseArgument(), clock(), clock(), tableEA,
                                            recordEa_, nullptr, nullptr, &property_, &noCallback, 0, nullptr,
                                            nullptr, nullptr, nullptr, worker_);
  ASSERT_NE(me, nullptr) << "a mask without the inconsistent-topic bit takes any listener";
  EXPECT_EQ(&noCallback, me->listener.load());
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_delete(me, &failReason, worker_)) << "only a shut-down participant goes";
  EXPECT_TRUE(log_.contains("!((me->_parent).state == PRES_ENTITY_STATE_DESTROYED)"));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  destroy(me);
}

TEST_F(ParticipantNewTest, TwoParticipantsLiveSideBySide) {
  PRESParticipant *a = create(&property_);
  ASSERT_NE(a, nullptr) << log_.text();
  MIGRtpsGuid other = guid_;
  other.prefix.instanceId = 2;
  PRESParticipantProperty second = property_;
  second.facadeProperty.instanceId = 2;
  second.facadeProperty.participantId += 1;
  PRESParticipant *b = create(&second, nullptr, &other);
  ASSERT_NE(b, nullptr) << log_.text();
  EXPECT_NE(0, REDAWeakReference_compare(&a->stringTable, &b->stringTable)) << "each has its own tables";
  EXPECT_NE(a->sessionNonce, b->sessionNonce);
  EXPECT_EQ(1, enable(a));
  EXPECT_EQ(1, enable(b));
  destroy(b);
  destroy(a);
}

// Failures that arguments and properties can cause, each with its message and nothing left.
TEST_F(ParticipantNewTest, FailuresThroughPropertiesLeaveNothingBehind) {
  struct Case {
    const char *message;
    void (*change)(PRESParticipantProperty &);
  };
  const Case cases[] = {
      {"!create contentfilterPropertyPool", [](PRESParticipantProperty &p) { p.contentFilterPropertyMaxLength = 0; }},
      {"!create facade", [](PRESParticipantProperty &p) { p.facadeProperty.hostId = 0; }},
      {"securityForwarder == ((void *)0)", [](PRESParticipantProperty &p) { p.securityEnabled = 1; }},
      {"participantUserObjectAlignment is not a power of two",
       [](PRESParticipantProperty &p) {
         p.participantUserObjectSize = 8;
         p.participantUserObjectAlignment = 24;
       }},
  };
  for (const Case &c : cases) {
    PRESParticipantProperty p = property_;
    c.change(p);
    PRESParticipantSecurity noForwarder{};
    log_.clear();
    EXPECT_EQ(nullptr, create(&p, p.securityEnabled ? &noForwarder : nullptr)) << c.message;
    EXPECT_TRUE(log_.contains(c.message)) << c.message << "\n" << log_.text();
  }
  // A database holder without a database.
  QEXEventActiveDatabase empty{};
  log_.clear();
  EXPECT_EQ(nullptr, PRESParticipant_new(&guid_, registry, factory_, &empty, clock(), clock(), tableEA, recordEa_,
                                         nullptr, nullptr, &property_, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                         worker_));
  EXPECT_TRUE(log_.contains("!create db"));
}

// With security on: the forwarder's slots are checked, its pools are made, and deletion gives
// back the tokens, then the handles, then the participant's registration.
TEST_F(ParticipantNewTest, SecurityOnChecksTheForwarderAndReleasesInOrder) {
  RecordingSecurityForwarder recorder;
  property_.securityEnabled = 1;
  Properties props{{"dds.participant.discovery_config.use_stateless_participant_discovery_reader", "true"}};
  property_.parameter.properties = props.policy;
  PRESParticipantSecurity security{};
  security.forwarder = &recorder.table;
  security.localInterceptorHandle = reinterpret_cast<PRESSecurityHandle>(0x31);
  security.identityHandle = reinterpret_cast<PRESSecurityHandle>(0x32);
  security.permissionsHandle = reinterpret_cast<PRESSecurityHandle>(0x33);

  PRESSecurityForwarder withoutSign = recorder.table;
  withoutSign.privateSign = nullptr;
  security.forwarder = &withoutSign;
  EXPECT_EQ(nullptr, create(&property_, &security));
  EXPECT_TRUE(log_.contains("securityForwarder->privateSign == ((void *)0)"));

  PRESSecurityForwarder withoutHandshake = recorder.table;
  withoutHandshake.processHandshake = nullptr;
  security.forwarder = &withoutHandshake;
  PRESParticipant *me = create(&property_, &security);
  ASSERT_NE(me, nullptr) << log_.text();
  EXPECT_NE(me->sampleHashPool, nullptr);
  EXPECT_NE(me->_securityState.interceptorHandlePool, nullptr);
  EXPECT_EQ(1, me->useStatelessParticipantDiscoveryReader);
  EXPECT_EQ(reinterpret_cast<PRESSecurityHandle>(0x32), me->_security.identityHandle);
  recorder.calls.clear();
  destroy(me);
  const std::vector<std::string> expected = {"returnPermissionsToken", "returnIdentityToken", "unregisterParticipant",
                                             "returnPermissionsHandle", "returnIdentityHandle"};
  std::vector<std::string> releases;
  for (const std::string &c : recorder.calls) {
    if (c != "log") releases.push_back(c);
  }
  EXPECT_EQ(expected, releases);
}

// A deletion that cannot give a buffer back releases everything else, keeps the record (marked
// deleted) with that buffer's pool and fails; the next deletion frees the rest.
TEST_F(ParticipantNewTest, ADeletionStoppedByABufferIsFinishedByTheNextOne) {
  PRESParticipant *me = create(&property_);
  ASSERT_NE(me, nullptr) << log_.text();
  EXPECT_EQ(1, PRESParticipant_preShutdownWakeup(me, nullptr, worker_));
  ASSERT_EQ(1, PRESParticipant_shutdown(me, nullptr, worker_));
  PRESSequenceOctet &userData = me->_property.parameter.userData;
  ASSERT_NE(userData._buffer, nullptr);
  const uint32_t maximum = userData._maximum;
  userData._maximum = maximum - 1;  // no longer the pool's buffer size: it cannot be returned
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_delete(me, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!return buffer for Participant"));
  EXPECT_EQ(PRES_ENTITY_STATE_DESTROYED, me->_parent.state.load());
  EXPECT_EQ(nullptr, me->facade);
  EXPECT_EQ(nullptr, me->remoteParticipantPurgeListener);
  EXPECT_EQ(nullptr, me->topicDataPool);
  EXPECT_EQ(nullptr, me->propertyListPool);
  EXPECT_EQ(nullptr, me->transportInfoPool);
  EXPECT_EQ(nullptr, me->typeObjectFactory);
  EXPECT_EQ(nullptr, me->stringCursorPerWorker);
  EXPECT_EQ(nullptr, me->lastLivelinessUpdateMutex);
  EXPECT_NE(nullptr, me->userDataPool) << "the pool of the buffer still out";
  userData._maximum = maximum;
  EXPECT_EQ(1, PRESParticipant_delete(me, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
}

// Each allocation of one creation failed in turn, with security on (the passive facade keeps
// every allocation on the test's thread). (The tables take their records from the database's
// pools: ATableThatCannotBeMadeLeavesNoTableBehind fails them.)
TEST_F(PassiveParticipantNewTest, EachAllocationOfCreationFailedInTurnLeavesNothingBehind) {
  RecordingSecurityForwarder recorder;
  property_.securityEnabled = 1;
  PRESParticipantSecurity security{};
  security.forwarder = &recorder.table;
  sweepCreation([&] { return create(&property_, &security); });
}

// The same sweep on the active facade, whose creation starts threads (only the test thread's
// allocations fail): the threads of a half-made facade end with it. The shutdown waits poll
// without sleeping, so that the sweep stays short.
TEST_F(ParticipantNewTest, EachAllocationOfCreationOnTheActiveFacadeFailedInTurnLeavesNothingBehind) {
  property_.facadeProperty.shutdownPollPeriod = {0, 0};
  sweepCreation([&] { return create(&property_); });
}

// A creation that fails after the threaded facade was made (here at the first table) shuts the
// facade down before it deletes it: its threads end and its tables go with it.
TEST_F(ParticipantNewTest, ACreationFailingAfterTheFacadeEndsTheFacadesThreads) {
  auto eventThreads = [] {
    size_t n = 0;
    for (const std::string &name : threadNames()) n += name.rfind("rEvt", 0) == 0 ? 1 : 0;
    return n;
  };
  const size_t before = eventThreads();
  property_.stringTable.growth = {8, 2, -1};  // a table the pool refuses
  EXPECT_EQ(nullptr, create(&property_));
  EXPECT_TRUE(log_.contains("!create table string")) << log_.text();
  EXPECT_FALSE(log_.contains("COMMENDActiveFacade_delete:!precondition")) << log_.text();
  EXPECT_EQ(before, eventThreads()) << "the facade's event thread ended";
  auto facadeTableLeft = [&] {
    REDAWeakReference found{};
    return REDADatabase_findTable(database_, &found, COMMEND_ACTIVE_FACADE_THREAD_TABLE_NAME, worker_) == 1;
  };
  waitForCleanup([&] { return !facadeTableLeft(); });
  EXPECT_FALSE(facadeTableLeft());
}

// Each table's creation refused through a growth its pool refuses (more records at first than at
// most): creation names the table, and no table of the participant stays in the database.
TEST_F(PassiveParticipantNewTest, ATableThatCannotBeMadeLeavesNoTableBehind) {
  struct Case {
    PRESParticipantTableProperty PRESParticipantProperty::*table;
    const char *message;
  };
  const Case cases[] = {
      {&PRESParticipantProperty::stringTable, "!create table string"},
      {&PRESParticipantProperty::localTypeTable, "!create table localType"},
      {&PRESParticipantProperty::flowControllerTable, "!create table flowController"},
      {&PRESParticipantProperty::contentFilteredTopicTable, "!create table contentFilteredTopic"},
      {&PRESParticipantProperty::contentFilterTypeTable, "!create table contentFilterType"},
      {&PRESParticipantProperty::topicTypeTable, "!create table topicType"},
      {&PRESParticipantProperty::ignoredEntityTable, "!create table ignoredEntity"},
      {&PRESParticipantProperty::ignoredLocatorTable, "!create table ignoredLocator"},
  };
  PRESParticipant *control = create(&property_);
  ASSERT_NE(control, nullptr) << log_.text();
  for (const char *name : PRES_PARTICIPANT_TABLE_NAMES) {
    REDAWeakReference found{};
    EXPECT_EQ(1, REDADatabase_findTable(database_, &found, name, worker_)) << name << " of a whole participant";
  }
  destroy(control);
  for (const Case &c : cases) {
    PRESParticipantProperty p = property_;
    (p.*c.table).growth = {8, 2, -1};
    log_.clear();
    EXPECT_EQ(nullptr, create(&p)) << c.message;
    EXPECT_TRUE(log_.contains(c.message)) << c.message << "\n" << log_.text();
    int canBeDeleted = 0;
    ASSERT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
    for (const char *name : PRES_PARTICIPANT_TABLE_NAMES) {
      REDAWeakReference found{};
      EXPECT_EQ(0, REDADatabase_findTable(database_, &found, name, worker_)) << name << " left after " << c.message;
    }
  }
}

// Each allocation of one deletion failed in turn, on an enabled participant (the passive facade's
// shutdown takes cursors; the threaded facade is shut down before deletion, which then allocates
// nothing). The deletion either succeeds and leaves nothing behind, or fails keeping the record
// with the facade it could not delete (everything else released), and a second deletion then
// finishes, leaving nothing behind either.
TEST_F(PassiveParticipantNewTest, EachAllocationOfDeletionFailedInTurnLeavesNothingBehind) {
  PRESParticipant *first = enabledAndShutDown();
  ASSERT_NE(first, nullptr);
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_delete(first, &failReason, worker_));
  const int64_t baseline = quietCount();
  PRESParticipant *counted = enabledAndShutDown();
  ASSERT_NE(counted, nullptr);
  int deleted = 0;
  const int64_t allocations =
      countAllocations([&] { deleted = PRESParticipant_delete(counted, &failReason, worker_); });
  ASSERT_EQ(1, deleted);
  ASSERT_EQ(baseline, settledCount(baseline));
  ASSERT_GT(allocations, 0) << "the facade's shutdown takes cursors";
  std::cout << "deletion makes " << allocations << " allocations\n";
  for (int64_t n = 0; n < allocations; ++n) {
    PRESParticipant *me = enabledAndShutDown();
    ASSERT_NE(me, nullptr);
    log_.clear();
    ASSERT_TRUE(failAllocation(n, [&] { deleted = PRESParticipant_delete(me, &failReason, worker_); }))
        << "deletion made fewer allocations than " << n + 1;
    if (deleted == 0) {
      EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
      EXPECT_TRUE(log_.contains("PRESParticipant_delete:!delete facade")) << "allocation " << n << "\n"
                                                                           << log_.text();
      EXPECT_NE(nullptr, me->facade) << "allocation " << n;
      EXPECT_EQ(nullptr, me->stringCursorPerWorker) << "the rest is released";
      EXPECT_EQ(nullptr, me->topicDataPool) << "the rest is released";
      ASSERT_EQ(1, PRESParticipant_delete(me, &failReason, worker_)) << "allocation " << n << "\n" << log_.text();
    }
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
    ASSERT_EQ(baseline, settledCount(baseline))
        << "blocks left after failing allocation " << n << (deleted ? "" : " (and a second deletion)") << "\n"
        << log_.text();
  }
}

// A TypeObject a remote endpoint still uses when the participant goes: its record is finalized,
// with the participant's factory, before the participant and its factory are gone, so the
// database's later cleanup finds nothing of the participant to call back into.
TEST_F(PassiveParticipantNewTest, RecordsStillInTheTablesAreFinalizedBeforeTheParticipantGoes) {
  leaveARemoteTypeObject();
}
TEST_F(ParticipantNewTest, RecordsStillInTheTablesAreFinalizedBeforeTheParticipantGoes) {
  leaveARemoteTypeObject();
}

}  // namespace
}  // namespace korvane::test
