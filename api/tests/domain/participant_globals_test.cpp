/*
 * Checks the life of the process-wide participant globals on one thread or a few: counted
 * initialization and finalization, the worker factory made on first request, workers per thread,
 * the callback record that decides which operations are legal, and the user counts of the
 * discovery type plug-ins. The globals are a single instance shared by the tests, so the fixture
 * insists on finding them uninitialized and finalizes them until no count is left. Workers and
 * callback records hang on the worker factory, which initialization does not make, so tests that
 * need one ask through the fixture's helpers. Two tests fail allocations one after another to
 * check that nothing half built stays behind.
 */
#include "api/domain/participant_globals.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "api/base/logger_config.h"
#include "api/domain/participant_discovery_type_plugins.h"
#include "api/domain/rtps_app_id_generator.h"
#include "api/tests/api_log_capture.h"
#include "platform/tests/heap_failure.h"
#include "discovery/data/participant_data.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "korvane/dds_factory_qos.h"
#include "presentation/channel_types/participant_state_sample.h"

namespace {

using korvane::test::ApiLogCapture;

// The process's globals, initialized for the test and finalized after it, with the semaphore a
// participant factory passes when it asks for the worker factory.
class ParticipantGlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ = DDS_DomainParticipantGlobals_get_instanceI();
    // The instance outlives a test, so this catches a count left over from an earlier one, which
    // would turn the initialization below into mere counting.
    ASSERT_FALSE(DDS_DomainParticipantGlobals_is_initializedI(g_));
    ASSERT_EQ(DDS_DomainParticipantGlobals_initializeI(g_), DDS_RETCODE_OK);
    factoryMutex_ = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    ASSERT_NE(factoryMutex_, nullptr);
    DDS_SystemResourceLimitsQosPolicy_get_default(&qos_.resource_limits);
  }
  void TearDown() override {
    // The areas go first: the worker factory that destroys them is itself torn down by the last
    // finalization.
    for (REDAExclusiveArea *a : areas_) {
      REDAWorkerFactory_destroyExclusiveArea(g_->workerFactory.load(), a);
    }
    // Tests leave different counts: 0 after finalizing by themselves, 1 normally, 2 if one stops
    // after a second initialization. Looping on the count brings each of them to zero for the next
    // test.
    while (g_->refCount > 0) {
      DDS_DomainParticipantGlobals_finalizeI(g_);
    }
    QEXOsapiSemaphore_delete(factoryMutex_);
  }
  // An exclusive area of the globals' worker factory at the given level, destroyed at the end.
  REDAExclusiveArea *area(int32_t level) {
    REDAExclusiveArea *a = REDAWorkerFactory_createExclusiveArea(g_->workerFactory.load(), level);
    EXPECT_NE(a, nullptr) << "level " << level;
    // A failed creation is kept off the list, so the teardown never hands a null area to the
    // factory.
    if (a != nullptr) areas_.push_back(a);
    return a;
  }
  REDAWorkerFactory *workerFactory(int *existed = nullptr) {
    // The first request makes the factory and later ones return the same one, so tests may call
    // this freely. A change to qos_ has to come before that first request to have an effect.
    return DDS_DomainParticipantGlobals_initializeWorkerFactoryI(g_, &qos_, factoryMutex_, existed);
  }
  REDAWorker *worker() {
    // The request comes first because a thread gets no worker while the globals have no factory.
    if (workerFactory() == nullptr) {
      return nullptr;
    }
    return DDS_DomainParticipantGlobals_get_worker_per_threadI(g_);
  }

  DDS_DomainParticipantGlobals *g_ = nullptr;
  QEXOsapiSemaphore *factoryMutex_ = nullptr;
  DDS_DomainParticipantFactoryQos qos_;
  std::vector<REDAExclusiveArea *> areas_;
};

TEST_F(ParticipantGlobalsTest, ASecondInitializationOnlyCountsAndTheLastFinalizationTearsDown) {
  // Kept to show later that a second initialization leaves the same objects in place and does not
  // build new ones.
  QEXOsapiSemaphore *mutex = g_->mutex.load();
  DDS_RtpsAppIdGenerator *generator = g_->rtpsAppIdGenerator;
  ASSERT_NE(mutex, nullptr);
  ASSERT_NE(generator, nullptr);
  ASSERT_NE(g_->systemClock, nullptr);
  ASSERT_NE(workerFactory(), nullptr);

  EXPECT_EQ(DDS_DomainParticipantGlobals_initializeI(g_), DDS_RETCODE_OK);
  EXPECT_EQ(g_->refCount, 2u);
  EXPECT_EQ(g_->mutex.load(), mutex);
  EXPECT_EQ(g_->rtpsAppIdGenerator, generator);

  // Goes from 2 to 1, so everything stays, the worker factory included. The next one goes from 1
  // to 0 and tears it all down.
  EXPECT_EQ(DDS_DomainParticipantGlobals_finalizeI(g_), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_DomainParticipantGlobals_is_initializedI(g_));
  EXPECT_NE(g_->workerFactory.load(), nullptr);

  EXPECT_EQ(DDS_DomainParticipantGlobals_finalizeI(g_), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DomainParticipantGlobals_is_initializedI(g_));
  EXPECT_EQ(g_->workerFactory.load(), nullptr);
  EXPECT_EQ(g_->callbackInfoPerWorker.load(), nullptr);
  EXPECT_EQ(g_->rtpsAppIdGenerator, nullptr);
  EXPECT_EQ(g_->systemClock, nullptr);
  EXPECT_FALSE(ZOVA_Config_Logger_is_initializedI());
  // A finalization more, and a null record, change nothing.
  EXPECT_EQ(DDS_DomainParticipantGlobals_finalizeI(g_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantGlobals_finalizeI(nullptr), DDS_RETCODE_OK);

  // Everything is built anew.
  ASSERT_EQ(DDS_DomainParticipantGlobals_initializeI(g_), DDS_RETCODE_OK);
  EXPECT_NE(g_->rtpsAppIdGenerator, nullptr);
  // Initialization brings back the generator but not the worker factory, which waits for the next
  // request.
  EXPECT_EQ(g_->workerFactory.load(), nullptr);
  ASSERT_NE(worker(), nullptr);
}

TEST_F(ParticipantGlobalsTest, TheWorkerFactoryIsMadeOnceWithTheQosSlotsAndStartsTheLogger) {
  // An arbitrary value that can be recognized in the finished factory, set before the first
  // request because the factory is made only once.
  qos_.resource_limits.max_objects_per_thread = 77;
  EXPECT_EQ(g_->workerFactory.load(), nullptr);
  int existed = -1;
  REDAWorkerFactory *first = workerFactory(&existed);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(existed, 0);
  EXPECT_EQ(REDAWorkerFactory_getMaxStorageCount(first), 77);
  EXPECT_NE(DDS_DomainParticipantGlobals_get_callbackInfoPerWorkerI(g_), nullptr);
  EXPECT_TRUE(ZOVA_Config_Logger_is_initializedI());
  // The second request passes through the same helper but reports 1, as the factory was found and
  // not made. The third leaves the flag out, which is allowed.
  EXPECT_EQ(workerFactory(&existed), first);
  EXPECT_EQ(existed, 1);
  EXPECT_EQ(workerFactory(), first);
}

TEST_F(ParticipantGlobalsTest, AWorkerFactoryRequestBeforeInitializationIsALibraryMismatch) {
  // Takes back the fixture's initialization. The count is then 0, and the loop in the teardown has
  // nothing left to do.
  DDS_DomainParticipantGlobals_finalizeI(g_);
  ApiLogCapture log;
  EXPECT_EQ(workerFactory(), nullptr);
  EXPECT_TRUE(log.contains("Potential library mismatch."));
  // The factory's semaphore was given back.
  EXPECT_EQ(QEXOsapiSemaphore_take(factoryMutex_, nullptr), QEX_OSAPI_SEMAPHORE_STATUS_OK);
  QEXOsapiSemaphore_give(factoryMutex_);
}

TEST_F(ParticipantGlobalsTest, AThreadsWorkerIsNamedUAndItsIdAndStaysTheSame) {
  REDAWorker *w = worker();
  ASSERT_NE(w, nullptr);
  const std::string name = REDAWorker_getLogName(w);
  // One letter and 16 hexadecimal digits make 17 characters.
  ASSERT_EQ(name.size(), 17u) << name;
  EXPECT_EQ(name[0], 'U');
  for (char c : name.substr(1)) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << name;
  }
  // Holds the 17 characters and the terminating null. The thread id is padded with zeros to 16
  // digits, so short ids give a name of the same length.
  char expected[18];
  std::snprintf(expected, sizeof expected, "U%016llx",
                static_cast<unsigned long long>(QEXOsapiThread_getCurrentThreadId()));
  EXPECT_EQ(name, expected);
  EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(g_), w);

  // Another thread gets a worker of its own.
  REDAWorker *other = nullptr;
  // Joined before the result is read, so the plain pointer needs no lock.
  std::thread t([&] { other = DDS_DomainParticipantGlobals_get_worker_per_threadI(g_); });
  t.join();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, w);

  // An assigned worker is the thread's worker from then on.
  std::thread u([&] {
    EXPECT_EQ(DDS_DomainParticipantGlobals_set_worker_per_threadI(g_, w), DDS_RETCODE_OK);
    // Assigning the same worker again is accepted as well.
    EXPECT_EQ(DDS_DomainParticipantGlobals_set_worker_per_threadI(g_, w), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(g_), w);
    // Unassigns the worker before the thread ends, since w is still the main thread's worker.
    DDS_DomainParticipantGlobals_set_worker_per_threadI(g_, nullptr);
  });
  u.join();
}

TEST_F(ParticipantGlobalsTest, WithoutAWorkerFactoryNoWorkerIsMade) {
  ApiLogCapture log;
  // The globals are initialized here, but no factory was requested: the call returns null and logs
  // why. Null globals also give null.
  EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(g_), nullptr);
  EXPECT_TRUE(log.contains("!create struct REDAWorker"));
  EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(nullptr), nullptr);
}

TEST_F(ParticipantGlobalsTest, AFailedInitializationLeavesTheGlobalsUninitialized) {
  // The count must be at 0, or the calls below would only raise it and never run the full build
  // whose allocations are to fail.
  DDS_DomainParticipantGlobals_finalizeI(g_);
  ApiLogCapture log;
  // Counts the allocations of one whole build and teardown, which sets how many rounds the loop
  // below needs to fail them one at a time.
  const int64_t made = korvane::test::countAllocations([&] {
    DDS_DomainParticipantGlobals_initializeI(g_);
    DDS_DomainParticipantGlobals_finalizeI(g_);
  });
  ASSERT_GT(made, 0);
  int failed = 0;
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_ReturnCode_t result = DDS_RETCODE_OK;
    korvane::test::failAllocation(n, [&] { result = DDS_DomainParticipantGlobals_initializeI(g_); });
    if (result == DDS_RETCODE_OK) {
      // An optional clock could not be made: the globals run without it.
      EXPECT_TRUE(DDS_DomainParticipantGlobals_is_initializedI(g_));
      // A round that succeeded has to be undone, or the next one would find the globals
      // initialized and only count. A failed round leaves the count at 0 and needs no
      // finalization.
      DDS_DomainParticipantGlobals_finalizeI(g_);
    } else {
      ++failed;
      EXPECT_TRUE(result == DDS_RETCODE_ERROR || result == DDS_RETCODE_OUT_OF_RESOURCES) << result;
      EXPECT_FALSE(DDS_DomainParticipantGlobals_is_initializedI(g_));
      EXPECT_EQ(g_->refCount, 0u);
      EXPECT_EQ(g_->rtpsAppIdGenerator, nullptr);
      EXPECT_EQ(g_->systemClock, nullptr);
    }
  }
  // Guards against a sweep in which no failure ever reached the initialization, since the checks
  // in the branch above would then never have run.
  EXPECT_GT(failed, 0);
  EXPECT_TRUE(log.contains("!create rtps app id generator"));
  // After all the failed rounds a plain initialization still works.
  ASSERT_EQ(DDS_DomainParticipantGlobals_initializeI(g_), DDS_RETCODE_OK);
}

TEST_F(ParticipantGlobalsTest, AFailedWorkerFactoryRequestLeavesNothingAndTheNextOneSucceeds) {
  ApiLogCapture log;
  // Measured on globals of their own, whose factory is then torn down again.
  const int64_t made = korvane::test::countAllocations([&] {
    workerFactory();
    DDS_DomainParticipantGlobals_finalizeI(g_);
    DDS_DomainParticipantGlobals_initializeI(g_);
  });
  ASSERT_GT(made, 0);
  int refused = 0;
  bool slotRefused = false;
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    REDAWorkerFactory *f = nullptr;
    {
      // Captured afresh: a logger started by an earlier round took the output over.
      ApiLogCapture round;
      korvane::test::failAllocation(n, [&] { f = workerFactory(); });
      // Gathered over the rounds, as only some of them fail at the callback slot. It is read while
      // this round's capture is still in scope.
      slotRefused = slotRefused || round.contains("!create callbackInfoPerWorker");
    }
    if (f == nullptr) {
      ++refused;
      // Nothing half made is published: the next request runs the whole slow path.
      EXPECT_EQ(g_->workerFactory.load(), nullptr);
      EXPECT_EQ(g_->callbackInfoPerWorker.load(), nullptr);
      int existed = -1;
      ASSERT_NE(workerFactory(&existed), nullptr);
      // A 0 shows that the factory was made by this request and not found as a leftover of the
      // failed one.
      EXPECT_EQ(existed, 0);
    }
    // Run whether the round failed or not, because a factory exists by now in both cases and the
    // next round must start without one.
    DDS_DomainParticipantGlobals_finalizeI(g_);
    ASSERT_EQ(DDS_DomainParticipantGlobals_initializeI(g_), DDS_RETCODE_OK);
  }
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(slotRefused);
}

// Entities stand for themselves by address only.
DDS_Entity *entity(char &c) { return reinterpret_cast<DDS_Entity *>(&c); }

// One row: the callback running on the worker (none, or an entity at an area level, possibly
// forbidding operations), the operation (area level, 0 for none; deleting the running entity or
// another), the verdict and the refusal's text.
struct LegalityCase {
  // Shown in the trace when a row fails.
  const char *name;
  bool callback;
  bool forbid;
  int32_t operationLevel;  // 0: no exclusive area (a factory-level operation); -1: the recorded area itself
  bool deletesRunningEntity;
  bool legal;
  // Null for the legal rows, which must log nothing at all.
  const char *message;
};

TEST_F(ParticipantGlobalsTest, LegalityOverCallbackStatesAreasAndLevels) {
  REDAWorker *w = worker();
  ASSERT_NE(w, nullptr);
  // The callback is recorded in an area of level 20, with one area below it, one above and a
  // second one at 20. That second one separates entering the recorded area itself, which is legal,
  // from entering a different area of equal level, which is not.
  REDAExclusiveArea *recorded = area(20);
  REDAExclusiveArea *lower = area(10);
  REDAExclusiveArea *sameLevel = area(20);
  REDAExclusiveArea *higher = area(30);
  char running = 0;
  char other = 0;
  // Refusals are set up so that one rule alone can cause them. The forbidding callback and the
  // deletion of the running entity both use level 30, which other rows show to be legal from level
  // 20, so the area cannot be the reason.
  const LegalityCase cases[] = {
      {"no callback, factory operation", false, false, 0, false, true, nullptr},
      {"no callback, lower area", false, false, 10, false, true, nullptr},
      {"forbidding callback, higher area", true, true, 30, false, false,
       "ERROR: Callback does not allow recursive operation"},
      {"forbidding callback, factory operation", true, true, 0, false, false,
       "ERROR: Callback does not allow recursive operation"},
      {"factory operation", true, false, 0, false, false, "ERROR: This operation is illegal in callback"},
      {"deleting the running entity", true, false, 30, true, false,
       "ERROR: Cannot delete entity within the entity's callback"},
      {"deleting another entity in a higher area", true, false, 30, false, true, nullptr},
      {"the recorded area", true, false, -1, false, true, nullptr},
      {"a higher area", true, false, 30, false, true, nullptr},
      {"another area of the same level", true, false, 20, false, false,
       "INTERNAL ERROR: illegal operation due to exclusive area problem. Cannot enter EA from level 20 to level 20"},
      {"a lower area", true, false, 10, false, false,
       "INTERNAL ERROR: illegal operation due to exclusive area problem. Cannot enter EA from level 20 to level 10"},
  };
  for (const LegalityCase &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.callback) {
      // Rows without a callback skip both this and the clearing at the end, so each row starts
      // with nothing recorded.
      ASSERT_TRUE(DDS_DomainParticipantGlobals_set_callback_infoI(g_, entity(running), recorded, 0x40,
                                                                  c.forbid ? 1 : 0, w));
    }
    // Any level not named here falls through to the area of level 30, so a row with a new level
    // needs an area and a branch of its own. For the last row, 10 picks the lower area, and the
    // refusal names level 20 to level 10.
    REDAExclusiveArea *operationArea = c.operationLevel == 0    ? nullptr
                                       : c.operationLevel == -1 ? recorded
                                       : c.operationLevel == 10 ? lower
                                       : c.operationLevel == 20 ? sameLevel
                                                                : higher;
    // Made anew for each row and only after the callback is recorded, so an empty log means that
    // this row's check wrote nothing.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantGlobals_is_operation_legalI(g_, operationArea, c.deletesRunningEntity ? entity(running)
                                                                                                 : entity(other),
                                                               w) != 0,
              c.legal);
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(c.message)) << (log.all().empty() ? std::string("(no line)") : log.all().back());
    } else {
      EXPECT_TRUE(log.all().empty());
    }
    if (c.callback) {
      ASSERT_TRUE(DDS_DomainParticipantGlobals_clear_callback_infoI(g_, w));
    }
  }
}

TEST_F(ParticipantGlobalsTest, NestedCallbacksKeepTheOuterEntityUntilTheOuterOneClears) {
  REDAWorker *w = worker();
  ASSERT_NE(w, nullptr);
  REDAExclusiveArea *outerArea = area(20);
  // Level 40 lies above the 30 asked about below, and 20 lies under it. If the inner callback had
  // replaced the record, going from 40 to 30 would be refused; passing shows that the check still
  // starts from 20.
  REDAExclusiveArea *innerArea = area(40);
  char outer = 0;
  char inner = 0;
  ApiLogCapture log;
  ASSERT_TRUE(DDS_DomainParticipantGlobals_set_callback_infoI(g_, entity(outer), outerArea, 1, 0, w));
  ASSERT_TRUE(DDS_DomainParticipantGlobals_set_callback_infoI(g_, entity(inner), innerArea, 2, 0, w));
  // The outer entity and area are the recorded ones: deleting the inner entity passes, the outer
  // one is refused, and an area of level 30 is above the outer area.
  REDAExclusiveArea *level30 = area(30);
  EXPECT_TRUE(DDS_DomainParticipantGlobals_is_operation_legalI(g_, level30, entity(inner), w));
  EXPECT_FALSE(DDS_DomainParticipantGlobals_is_operation_legalI(g_, level30, entity(outer), w));
  // Ends the inner callback only. The outer one is still in progress, so deleting its entity and a
  // factory-level operation remain refused until the second clearing.
  ASSERT_TRUE(DDS_DomainParticipantGlobals_clear_callback_infoI(g_, w));
  EXPECT_FALSE(DDS_DomainParticipantGlobals_is_operation_legalI(g_, level30, entity(outer), w));
  EXPECT_FALSE(DDS_DomainParticipantGlobals_is_operation_legalI(g_, nullptr, nullptr, w));
  ASSERT_TRUE(DDS_DomainParticipantGlobals_clear_callback_infoI(g_, w));
  // No callback in progress any more.
  EXPECT_TRUE(DDS_DomainParticipantGlobals_is_operation_legalI(g_, nullptr, entity(outer), w));
}

TEST_F(ParticipantGlobalsTest, ACallbackThatForbidsOperationsRefusesANestedOne) {
  REDAWorker *w = worker();
  ASSERT_NE(w, nullptr);
  char writer = 0;
  char reader = 0;
  // The 1 before the worker forbids operations during this callback. The kinds 7 and 9 are there
  // to be found in the refusal's text.
  ASSERT_TRUE(DDS_DomainParticipantGlobals_set_callback_infoI(g_, entity(writer), nullptr, 7, 1, w));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantGlobals_set_callback_infoI(g_, entity(reader), nullptr, 9, 0, w));
  EXPECT_TRUE(log.contains("recursive callback detected, previous status kind: 7 current status kind: 9"));
  // One clearing is enough: the refused callback was not counted as nested, and the factory-level
  // operation is legal again right after.
  ASSERT_TRUE(DDS_DomainParticipantGlobals_clear_callback_infoI(g_, w));
  EXPECT_TRUE(DDS_DomainParticipantGlobals_is_operation_legalI(g_, nullptr, nullptr, w));
}

TEST_F(ParticipantGlobalsTest, ClearingOnAWorkerWithoutRecordOrSlotIsRefused) {
  ApiLogCapture log;
  // No worker factory yet: no slot, so nothing can be recorded.
  EXPECT_FALSE(DDS_DomainParticipantGlobals_set_callback_infoI(g_, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_TRUE(log.contains("!create worker-specific object"));
  REDAWorker *w = worker();
  ASSERT_NE(w, nullptr);
  // Captured after the worker factory, whose logger takes the output over.
  ApiLogCapture later;
  // The worker exists by now, but no callback was ever recorded on it, so there is no record to
  // clear.
  EXPECT_FALSE(DDS_DomainParticipantGlobals_clear_callback_infoI(g_, w));
  EXPECT_TRUE(later.contains("!get worker-specific object"));
}

// The process-wide discovery type plug-ins go with the last participant factory that used them.
TEST_F(ParticipantGlobalsTest, DiscoveryTypePluginsStayUntilTheLastFlaggedFactoryIsDeleted) {
  // The calls return the places that hold the plug-ins, not the plug-ins themselves. Keeping the
  // places lets the test see them emptied, while the pointers read from them below serve for
  // comparison only.
  PRESTypePlugin **participantSlot = DISCBuiltinTopicParticipantDataPlugin_new();
  PRESTypePlugin **publicationSlot = DISCBuiltinTopicPublicationDataPlugin_new();
  PRESTypePlugin **subscriptionSlot = DISCBuiltinTopicSubscriptionDataPlugin_new();
  DISCParticipantStateTypePluginHolder *stateHolder = DISCParticipantStateTypePlugin_new();
  ASSERT_NE(participantSlot, nullptr);
  ASSERT_NE(publicationSlot, nullptr);
  ASSERT_NE(subscriptionSlot, nullptr);
  ASSERT_NE(stateHolder, nullptr);
  PRESTypePlugin *participant = *participantSlot;
  PRESTypePlugin *publication = *publicationSlot;
  PRESTypePlugin *subscription = *subscriptionSlot;
  PRESTypePlugin *state = stateHolder->load();
  ASSERT_NE(participant, nullptr);
  ASSERT_NE(publication, nullptr);
  ASSERT_NE(state, nullptr);

  // Two factories whose participants made both kinds of discovery.
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 1);
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 1);

  // The count of both kinds goes from 2 to 1, so all four places keep what they held. The same
  // call again brings both to 0 and empties them.
  DDS_DomainParticipantDiscovery_finalize_type_plugins(1, 1);
  EXPECT_EQ(*participantSlot, participant);
  EXPECT_EQ(*publicationSlot, publication);
  EXPECT_EQ(*subscriptionSlot, subscription);
  EXPECT_EQ(stateHolder->load(), state);

  DDS_DomainParticipantDiscovery_finalize_type_plugins(1, 1);
  EXPECT_EQ(*participantSlot, nullptr);
  EXPECT_EQ(*publicationSlot, nullptr);
  EXPECT_EQ(*subscriptionSlot, nullptr);
  EXPECT_EQ(stateHolder->load(), nullptr);
}

TEST_F(ParticipantGlobalsTest, EachDiscoveryKindIsCountedApart) {
  PRESTypePlugin **participantSlot = DISCBuiltinTopicParticipantDataPlugin_new();
  PRESTypePlugin **publicationSlot = DISCBuiltinTopicPublicationDataPlugin_new();
  ASSERT_NE(*participantSlot, nullptr);
  ASSERT_NE(*publicationSlot, nullptr);
  // One factory used participant discovery only, another both.
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 0);
  // Participant discovery now has 2 users and endpoint discovery 1. The deletion with both flags
  // leaves 1 and 0, so only the endpoint plug-ins go.
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 1);
  DDS_DomainParticipantDiscovery_finalize_type_plugins(1, 1);
  // The endpoint plug-ins had one user; the participant plug-ins have one left.
  EXPECT_EQ(*publicationSlot, nullptr);
  EXPECT_NE(*participantSlot, nullptr);
  // A deletion with no flag releases nothing.
  DDS_DomainParticipantDiscovery_finalize_type_plugins(0, 0);
  EXPECT_NE(*participantSlot, nullptr);
  DDS_DomainParticipantDiscovery_finalize_type_plugins(1, 0);
  EXPECT_EQ(*participantSlot, nullptr);
}

// The release reports which kinds lost their last user and runs those kinds' finalize functions,
// only those.
int g_participantFinalized = 0;
// The finalize functions are passed without any argument of the test's own, so they count in
// globals, and a test that passes them has to reset both first.
int g_endpointFinalized = 0;
void finalizeParticipantKind() { ++g_participantFinalized; }
void finalizeEndpointKind() { ++g_endpointFinalized; }

TEST_F(ParticipantGlobalsTest, TheReleaseReportsTheKindsLeftWithoutUsersAndFinalizesOnlyThose) {
  g_participantFinalized = g_endpointFinalized = 0;
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 0);
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 1);
  // A row holds the two flags to pass, the kinds the call must report, and how often each finalize
  // function has run in total after that step, not in that step.
  struct Step {
    DDS_Boolean participant;
    DDS_Boolean endpoint;
    uint32_t reachedZero;
    int participantFinalized;
    int endpointFinalized;
  };
  // The steps build on each other and must keep their order. From 2 participant users and 1
  // endpoint user, the second step leaves 1 and 0 and the third leaves 0 and 0. The last one finds
  // nothing counted, yet still reports both kinds and finalizes them once more, which gives totals
  // of 2 and 2.
  const std::vector<Step> steps = {
      {0, 0, 0, 0, 0},                                        // nothing flagged
      {1, 1, DDS_DISCOVERY_TYPE_PLUGINS_ENDPOINT, 0, 1},      // the endpoint kind's only user
      {1, 0, DDS_DISCOVERY_TYPE_PLUGINS_PARTICIPANT, 1, 1},   // the participant kind's last user
      {1, 1, DDS_DISCOVERY_TYPE_PLUGINS_PARTICIPANT | DDS_DISCOVERY_TYPE_PLUGINS_ENDPOINT, 2, 2},  // none counted
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step &s = steps[i];
    EXPECT_EQ(s.reachedZero, DDS_DomainParticipantGlobals_remove_discovery_type_plugin_userI(
                                 g_, s.participant, s.endpoint, &finalizeParticipantKind, &finalizeEndpointKind));
    EXPECT_EQ(s.participantFinalized, g_participantFinalized);
    EXPECT_EQ(s.endpointFinalized, g_endpointFinalized);
  }
  // Releasing a kind that had no users leaves its count at 0 and does not wrap it round to a huge
  // unsigned value.
  EXPECT_EQ(0u, g_->participantDiscoveryUsers);
  EXPECT_EQ(0u, g_->endpointDiscoveryUsers);
  // The mutex was given back each time: another thread can count itself in.
  std::thread([&] { DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 0); }).join();
  EXPECT_EQ(1u, g_->participantDiscoveryUsers);
}

TEST_F(ParticipantGlobalsTest, AMutexThatCannotBeTakenLeavesTheDiscoveryUsersAsTheyAre) {
  g_participantFinalized = g_endpointFinalized = 0;
  // Counted with the real mutex still in place, which gives the 1 and 1 that both failing calls
  // must leave alone.
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 1);
  // A semaphore whose next take fails, in place of the globals' mutex for the two calls.
  QEXOsapiSemaphoreProperty given = {0, 1};
  QEXOsapiSemaphore *broken = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &given);
  ASSERT_NE(broken, nullptr);
  // The real mutex is kept aside and put back before the checks.
  QEXOsapiSemaphore *mutex = g_->mutex.exchange(broken);
  ApiLogCapture log;
  QEXOsapiSemaphore_setTakeFailureCountdown(0);
  DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI(g_, 1, 1);
  // Copied at once, as the next line overwrites the counts before they are judged.
  const uint32_t afterAdd[] = {g_->participantDiscoveryUsers, g_->endpointDiscoveryUsers};
  g_->participantDiscoveryUsers = g_->endpointDiscoveryUsers = 1;  // the release is judged on its own
  // Set again because the first call has used up the failure.
  QEXOsapiSemaphore_setTakeFailureCountdown(0);
  const uint32_t reachedZero = DDS_DomainParticipantGlobals_remove_discovery_type_plugin_userI(
      g_, 1, 1, &finalizeParticipantKind, &finalizeEndpointKind);
  const uint32_t afterRemove[] = {g_->participantDiscoveryUsers, g_->endpointDiscoveryUsers};
  // Ends the forced failures, so that takes after this test's two calls work as usual.
  QEXOsapiSemaphore_setTakeFailureCountdown(-1);
  g_->mutex.store(mutex);
  // One line from each of the two calls.
  EXPECT_EQ(2, log.count("!take mutex")) << log.text();
  // Neither call changed the counts unlocked.
  EXPECT_EQ(1u, afterAdd[0]);
  EXPECT_EQ(1u, afterAdd[1]);
  // Starting from 1 and 1, a release that went ahead would have reported both kinds, left 0 and 0
  // and run both finalize functions, so each of these checks would notice it.
  EXPECT_EQ(0u, reachedZero);
  EXPECT_EQ(1u, afterRemove[0]);
  EXPECT_EQ(1u, afterRemove[1]);
  EXPECT_EQ(0, g_participantFinalized + g_endpointFinalized);
  // The broken semaphore was never taken: nothing to give back to it either.
  EXPECT_EQ(0, log.count("!give")) << log.text();
  QEXOsapiSemaphore_delete(broken);
}

}  // namespace
