// The condition base and the status condition over real presentation conditions and a real
// factory record: the no-op handler every condition starts with, handler changes inside the
// condition's area, the factory found on first use, the status condition's links to its entity
// and the enabled mask that takes an enabled entity's current changes into account.
#include "api/pubsub/condition.h"

#include <gtest/gtest.h>

#include <vector>

#include "api/base/base_conversions.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "containers/worker.h"
#include "korvane/dds_domain_participant_factory.h"
#include "presentation/conditions/condition.h"
#include "presentation/conditions/status_condition.h"

namespace korvane::test {
namespace {

// Collects the condition of each handler call in call order, so the tests can compare the list
// with what they expect. The function is static so that its address fits the handler's plain
// function pointer, and the instance travels beside it as handler_data. The tests put both in a
// DDS_ConditionHandler and run it, either straight from the stored pair or through
// DDS_Condition_dispatch on a triggered condition. The data pointer is cast unchecked, so this
// function must run with a HandlerCalls as its data.
struct HandlerCalls {
  std::vector<DDS_Condition *> conditions;
  static void record(void *data, DDS_Condition *condition) {
    static_cast<HandlerCalls *>(data)->conditions.push_back(condition);
  }
};

// The members build on one another: the worker factory and the worker come from the factory
// record, the area from the worker factory, and both presentation conditions take that area. Each
// test then puts a DDS_Condition of its own over presentationCondition_, so a trigger set there is
// what that condition reports.
class ConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = DDS_DomainParticipantFactory_newI(nullptr);
    ASSERT_NE(factory_, nullptr);
    workerFactory_ = DDS_DomainParticipantFactory_get_worker_factoryI(factory_, nullptr);
    ASSERT_NE(workerFactory_, nullptr);
    worker_ = DDS_DomainParticipantFactory_get_workerI(factory_);
    ASSERT_NE(worker_, nullptr);
    // Level 10 leaves room above it: the refusal test makes a second area at level 20 and holds it
    // while this one is wanted.
    ea_ = REDAWorkerFactory_createExclusiveArea(workerFactory_, 10);
    ASSERT_NE(ea_, nullptr);
    PRESCondition_initialize(&presentationCondition_, nullptr, 0, ea_);
    PRESStatusCondition_initialize(&presentationStatusCondition_, ea_, worker_);
  }
  void TearDown() override {
    // The area is given back first because that needs workerFactory_, which was obtained from the
    // factory deleted on the next line.
    REDAWorkerFactory_destroyExclusiveArea(workerFactory_, ea_);
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(factory_));
  }

  DDS_DomainParticipantFactory *factory_ = nullptr;
  REDAWorkerFactory *workerFactory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *ea_ = nullptr;
  PRESCondition presentationCondition_{};
  PRESStatusCondition presentationStatusCondition_{};
};

TEST_F(ConditionTest, StartsWithTheNoOpHandlerWhichASetReplacesAndNullRestores) {
  DDS_Condition c{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_initialize(&c, factory_, &presentationCondition_));
  EXPECT_EQ(factory_, c._factory);
  EXPECT_EQ(&presentationCondition_, c._presentationCondition);
  EXPECT_EQ(nullptr, c._handler.handler_data);
  ASSERT_NE(nullptr, c._handler.on_condition_triggered);
  // Kept so that setting null can later be shown to bring back this very function and not just
  // some non-null one.
  DDS_ConditionHandler_OnConditionTriggeredFunction noOp = c._handler.on_condition_triggered;
  noOp(nullptr, &c);  // does nothing, needs no data

  HandlerCalls calls;
  const DDS_ConditionHandler handler = {&calls, &HandlerCalls::record};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_set_handler(&c, &handler));
  EXPECT_EQ(&calls, c._handler.handler_data);
  EXPECT_EQ(&HandlerCalls::record, c._handler.on_condition_triggered);
  // Runs the stored pair by hand, without a dispatch, so the condition needs no trigger for this
  // check.
  c._handler.on_condition_triggered(c._handler.handler_data, &c);
  EXPECT_EQ(std::vector<DDS_Condition *>{&c}, calls.conditions);

  // Null stands for the default handler: the data becomes null but the function goes back to the
  // no-op, so a later dispatch still finds a function to call.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_set_handler(&c, nullptr));
  EXPECT_EQ(nullptr, c._handler.handler_data);
  EXPECT_EQ(noOp, c._handler.on_condition_triggered);

  DDS_Condition_set_user_objectI(&c, &calls);
  EXPECT_EQ(&calls, c._userObject);
}

TEST_F(ConditionTest, SetHandlerRefusesANullConditionAndAnAreaItCannotEnter) {
  ApiLogCapture log;
  // The fixture pointer serves merely as a non-null data value. HandlerCalls::record would cast it
  // to the wrong type, so this handler must not run; both sets below are refused and nothing is
  // dispatched.
  const DDS_ConditionHandler handler = {this, &HandlerCalls::record};
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_Condition_set_handler(nullptr, &handler));
  EXPECT_EQ(1, log.count("ERROR: Bad parameter: self"));

  DDS_Condition c{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_initialize(&c, factory_, &presentationCondition_));
  // Holding an area of a higher level, the worker may not enter the condition's.
  REDAExclusiveArea *higher = REDAWorkerFactory_createExclusiveArea(workerFactory_, 20);
  ASSERT_NE(higher, nullptr);
  // Areas are entered in rising level order. The set below runs on this same thread and so with
  // this same worker, which holds level 20 and is refused the condition's level 10.
  ASSERT_TRUE(REDAWorker_enterExclusiveArea(worker_, nullptr, higher));
  // Drops what was logged so far, so that the count below covers the refused set alone.
  log.clear();
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_Condition_set_handler(&c, &handler));
  EXPECT_EQ(1, log.count("!enter worker (condition EA)'s exclusive area"));
  EXPECT_EQ(nullptr, c._handler.handler_data) << "the handler is unchanged";
  // The higher area has to be left before it is destroyed, and while it is held the worker could
  // not enter the level 10 area either.
  ASSERT_TRUE(REDAWorker_leaveExclusiveArea(worker_, nullptr, higher));
  REDAWorkerFactory_destroyExclusiveArea(workerFactory_, higher);
}

TEST_F(ConditionTest, DispatchCallsTheHandlerOnlyWhileTriggered) {
  DDS_Condition c{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_initialize(&c, factory_, &presentationCondition_));
  HandlerCalls calls;
  const DDS_ConditionHandler handler = {&calls, &HandlerCalls::record};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_set_handler(&c, &handler));
  // The handler comes back by value as a pair, so data and function are read together and belong
  // to one set.
  const DDS_ConditionHandler read = DDS_Condition_get_handler(&c);
  EXPECT_EQ(&calls, read.handler_data);
  EXPECT_EQ(&HandlerCalls::record, read.on_condition_triggered);

  EXPECT_FALSE(DDS_Condition_get_trigger_value(&c));
  // The trigger value is still 0 here, so the handler that was just set must stay uncalled.
  DDS_Condition_dispatch(&c);
  EXPECT_TRUE(calls.conditions.empty()) << "an untriggered condition calls nothing";
  // The trigger is set on the presentation condition, not through the DDS record, which shows that
  // get_trigger_value and dispatch both look through to it. The return value 1 means success.
  ASSERT_EQ(1, PRESCondition_set_trigger_valueI(&presentationCondition_, PRES_CONDITION_TRIGGER_SET, worker_));
  EXPECT_TRUE(DDS_Condition_get_trigger_value(&c));
  DDS_Condition_dispatch(&c);
  EXPECT_EQ(std::vector<DDS_Condition *>{&c}, calls.conditions);
  // The no-op handler: a dispatch of the triggered condition calls nothing more.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_set_handler(&c, nullptr));
  // The condition is still triggered, so this dispatch does run a handler. The count stays at 1
  // because that handler is the no-op and no longer HandlerCalls::record.
  DDS_Condition_dispatch(&c);
  EXPECT_EQ(1u, calls.conditions.size());
  EXPECT_EQ(&presentationCondition_, DDS_Condition_get_presentation_conditionI(&c));

  ApiLogCapture log;
  // The three calls on null have no return code to report with, so they answer false, do nothing,
  // and give a pair of nulls. One log line from each makes the count of 3.
  EXPECT_FALSE(DDS_Condition_get_trigger_value(nullptr));
  DDS_Condition_dispatch(nullptr);
  const DDS_ConditionHandler none = DDS_Condition_get_handler(nullptr);
  EXPECT_EQ(nullptr, none.handler_data);
  EXPECT_EQ(nullptr, none.on_condition_triggered);
  EXPECT_EQ(3, log.count("ERROR: Bad parameter: self")) << log.text();
}

TEST_F(ConditionTest, FactoryIsFoundOnFirstUseAndGivesTheThreadsWorker) {
  ApiLogCapture log;
  DDS_Condition c{};
  // A null factory is accepted here; looking it up is put off until something asks the condition
  // for its factory.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_initialize(&c, nullptr, &presentationCondition_));
  DDS_DomainParticipantFactory *instance = DDS_Condition_get_participant_factoryI(&c);
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_instance(), instance);
  EXPECT_EQ(instance, c._factory) << "stored for the next use";
  // Both sides are asked on the same thread, so they must give the same worker.
  EXPECT_EQ(DDS_DomainParticipantFactory_get_workerI(instance), DDS_Condition_get_workerI(&c));

  // A factory given at initialization is kept and not replaced by the process-wide instance, so
  // the worker is the one SetUp got from factory_.
  DDS_Condition own{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Condition_initialize(&own, factory_, &presentationCondition_));
  EXPECT_EQ(factory_, DDS_Condition_get_participant_factoryI(&own));
  EXPECT_EQ(worker_, DDS_Condition_get_workerI(&own));

  log.clear();
  EXPECT_EQ(nullptr, DDS_Condition_get_participant_factoryI(nullptr));
  // Counted before the worker call below, which writes to the same capture. The odd text is the
  // NULL macro as it looks once expanded inside the logged condition.
  EXPECT_EQ(1, log.count("!precondition: self == ((void *)0)"));
  EXPECT_EQ(1, log.count("NULL DDS Condition"));
  // The worker is reached through the factory, so a null condition fails at the factory lookup and
  // gives a null worker.
  EXPECT_EQ(nullptr, DDS_Condition_get_workerI(nullptr));
  EXPECT_EQ(1, log.count("ERROR: Failed to get factory"));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_Condition_initialize(nullptr, factory_, &presentationCondition_));
  // The lookup above brought the process-wide instance to life, and it has to go before the next
  // test. From here on c._factory points at a finalized factory and must not be used; factory_ is
  // a separate record that TearDown deletes.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_finalize_instance());
}

// An entity record whose enabled state and current status changes the test sets.
struct TestEntity {
  // Must stay the first member: of() casts the DDS_Entity pointer that the callbacks receive
  // straight back to the TestEntity around it.
  DDS_Entity entity{};
  DDS_Boolean enabled = DDS_BOOLEAN_FALSE;
  DDS_StatusMask changes = 0;
  static TestEntity *of(DDS_Entity *e) { return reinterpret_cast<TestEntity *>(e); }
};

// The status condition of an entity of a real participant record (whose worker locks the
// entity's area), over a presentation status condition of that area.
class StatusConditionTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    // The participant has to exist before the lines below, which take the worker from participant_
    // and store both factory and participant in the entity record.
    ASSERT_NE(make(), nullptr);
    factory_ = factoryInstance_;
    workerFactory_ = DDS_DomainParticipantFactory_get_worker_factoryI(factory_, nullptr);
    ASSERT_NE(workerFactory_, nullptr);
    entityWorker_ = DDS_DomainParticipant_get_workerI(participant_);
    ASSERT_NE(entityWorker_, nullptr);
    ea_ = REDAWorkerFactory_createExclusiveArea(workerFactory_, 10);
    ASSERT_NE(ea_, nullptr);
    PRESStatusCondition_initialize(&presentationStatusCondition_, ea_, entityWorker_);
    e_.entity._factory = factory_;
    e_.entity._participant = participant_;
    e_.entity._exclusiveArea = ea_;
    // Lambdas without captures convert to the plain function pointers the record holds. They find
    // their state through the entity pointer, so a test changes what the entity reports just by
    // assigning e_.enabled or e_.changes.
    e_.entity._isEnabledFn = [](DDS_Entity *e) { return TestEntity::of(e)->enabled; };
    e_.entity._getStatusChangesFn = [](DDS_Entity *e) { return TestEntity::of(e)->changes; };
  }
  void TearDown() override {
    // The area goes while the factory behind workerFactory_ is still there; the base fixture's
    // teardown comes after it.
    REDAWorkerFactory_destroyExclusiveArea(workerFactory_, ea_);
    ParticipantRecordFixture::TearDown();
  }
  // The status condition is embedded in the entity record, so it lives as long as e_ and is not
  // freed on its own.
  DDS_StatusCondition &condition() { return e_.entity._statusCondition; }
  // Reads the presentation condition's flag directly, so the checks do not depend on the DDS
  // accessors.
  int32_t triggered() const { return presentationStatusCondition_._base._triggerValue.load(); }

  DDS_DomainParticipantFactory *factory_ = nullptr;
  REDAWorkerFactory *workerFactory_ = nullptr;
  REDAWorker *entityWorker_ = nullptr;
  REDAExclusiveArea *ea_ = nullptr;
  PRESStatusCondition presentationStatusCondition_{};
  TestEntity e_;
};

TEST_F(StatusConditionTest, InitializeLinksEntityAndPresentationConditionAndEnablesAllButOneStatus) {
  DDS_StatusCondition_initialize(&condition(), &e_.entity, &presentationStatusCondition_);
  EXPECT_EQ(&e_.entity, condition()._entity);
  EXPECT_EQ(&condition(), presentationStatusCondition_._base._userObject) << "points back to the record";
  EXPECT_EQ(&presentationStatusCondition_._base, condition()._base._presentationCondition);
  EXPECT_EQ(factory_, condition()._base._factory) << "the entity's factory";
  EXPECT_EQ(nullptr, condition()._base._userObject);
  EXPECT_NE(nullptr, condition()._base._handler.on_condition_triggered);
  // 0xBFFFFFFF has every bit set except bit 30 (0x40000000). The next check reaches the same mask
  // by name, which ties that bit to DDS_DESTINATION_UNREACHABLE_STATUS.
  EXPECT_EQ(DDS_StatusMask_to_presentation_maskI(0xBFFFFFFFu), presentationStatusCondition_.enabledStatuses);
  EXPECT_EQ(DDS_StatusMask_to_presentation_maskI(~DDS_DESTINATION_UNREACHABLE_STATUS),
            presentationStatusCondition_.enabledStatuses);
  EXPECT_EQ(0, triggered());
}

TEST_F(StatusConditionTest, InitializeWithAMissingPartDoesNothing) {
  ApiLogCapture log;
  // Each of the three calls lacks a different argument, yet all log the same text, hence the count
  // of 3. The arguments must be checked before anything is written: the second call has a valid
  // entity and the first and third a valid presentation condition, and neither may end up linked.
  DDS_StatusCondition_initialize(&condition(), nullptr, &presentationStatusCondition_);
  DDS_StatusCondition_initialize(&condition(), &e_.entity, nullptr);
  DDS_StatusCondition_initialize(nullptr, &e_.entity, &presentationStatusCondition_);
  EXPECT_EQ(3, log.count("ERROR: Bad parameter: self"));
  EXPECT_EQ(nullptr, condition()._entity);
  EXPECT_EQ(nullptr, presentationStatusCondition_._base._userObject);
}

TEST_F(StatusConditionTest, EnabledStatusesTakeAnEnabledEntitysCurrentChangesIntoAccount) {
  DDS_StatusCondition_initialize(&condition(), &e_.entity, &presentationStatusCondition_);
  // The presentation layer has its own bit layout, so a DDS mask is converted before it is passed
  // down or compared.
  const uint32_t dataAvailable = DDS_StatusMask_to_presentation_maskI(DDS_DATA_AVAILABLE_STATUS);
  // The fields enabled and changes are what the entity reports during the call, and mask and apply
  // are the call's arguments.
  struct Step {
    const char *name;
    DDS_Boolean enabled;
    DDS_StatusMask changes;
    DDS_StatusMask mask;
    DDS_Boolean apply;
    int32_t triggered;  // afterwards
  };
  // The order of the rows matters, since each starts from the trigger the previous one left. From
  // a triggered start, row 1 clears it with mask 0; row 2 sets it, as the mask and the pending
  // changes share data-available; row 3 enables another status and clears it. Row 6 makes sure of
  // an untriggered start, so row 7, which is row 2 with apply 0, shows that the change is not
  // looked at.
  const std::vector<Step> steps = {
      {"disabling a changed status resets its trigger", 1, DDS_DATA_AVAILABLE_STATUS, 0, 1, 0},
      {"enabling a changed status triggers at once", 1, DDS_DATA_AVAILABLE_STATUS, DDS_DATA_AVAILABLE_STATUS, 1, 1},
      {"disabling it again resets", 1, DDS_DATA_AVAILABLE_STATUS, DDS_LIVELINESS_LOST_STATUS, 1, 0},
      {"a status not among the changes does not trigger", 1, DDS_DATA_AVAILABLE_STATUS,
       DDS_LIVELINESS_LOST_STATUS | DDS_SAMPLE_LOST_STATUS, 1, 0},
      {"a disabled entity's changes do not count", 0, DDS_DATA_AVAILABLE_STATUS, DDS_DATA_AVAILABLE_STATUS, 1, 0},
      {"reset once more", 1, 0, 0, 1, 0},
      {"without applying the changes nothing triggers", 1, DDS_DATA_AVAILABLE_STATUS, DDS_DATA_AVAILABLE_STATUS, 0,
       0},
  };
  // The entity's data-available status is pending and the condition triggered by it.
  ASSERT_TRUE(REDAWorker_enterExclusiveArea(entityWorker_, nullptr, ea_));
  // Raised while entityWorker_ holds ea_, the area the condition was initialized with. The initial
  // mask includes data-available, so the trigger takes effect and the first row has something to
  // reset.
  PRESStatusCondition_trigger(&presentationStatusCondition_, dataAvailable, 0, entityWorker_);
  ASSERT_TRUE(REDAWorker_leaveExclusiveArea(entityWorker_, nullptr, ea_));
  ASSERT_EQ(1, triggered());
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    // Set before the call because the callbacks read these two fields while the mask is being
    // changed.
    e_.enabled = s.enabled;
    e_.changes = s.changes;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_StatusCondition_set_enabled_statusesI(&condition(), s.mask, s.apply));
    // The mask is stored in all rows, including those where the entity is disabled or the changes
    // are not applied; these two settings affect the trigger alone.
    EXPECT_EQ(DDS_StatusMask_to_presentation_maskI(s.mask), presentationStatusCondition_.enabledStatuses);
    EXPECT_EQ(s.triggered, triggered());
  }
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_StatusCondition_set_enabled_statusesI(nullptr, 0, 1));
  EXPECT_EQ(1, log.count("ERROR: Bad parameter: self"));
}

}  // namespace
}  // namespace korvane::test
