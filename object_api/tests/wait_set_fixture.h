// Wait sets of the object interface over two kinds of condition: a participant's status
// condition, and plain conditions that a test triggers itself, each wrapped as the object
// interface wraps its conditions (the function-interface condition's user object is the
// application's DDSCondition pointer). The process's middleware heap holds as many blocks at the
// end of every test as before it.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "api/domain/participant_factory.h"
#include "api/pubsub/condition.h"
#include "korvane/object_condition.h"
#include "object_api/pubsub/condition_impl.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "platform/heap.h"
#include "presentation/conditions/condition.h"

namespace korvane::test {

// A condition the test triggers, with its object-interface wrapper.
struct TriggeredCondition {
  DDS_Condition condition{};
  PRESCondition presentation{};
  DDSCondition_impl wrapper{&condition};
  DDSCondition *application() { return wrapper.get_impl2I(); }
};

class ObjectWaitSetFixture : public HeapCheckedParticipantFixture {
 protected:
  void SetUp() override {
    HeapCheckedParticipantFixture::SetUp();
    if (HasFatalFailure()) return;
    ea_ = DDS_DomainParticipantFactory_create_EA(factory_->get_c_factoryI(), 10);
    ASSERT_NE(ea_, nullptr);
  }
  void TearDown() override {
    conditions_.clear();
    if (ea_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_destroy_EA(factory_->get_c_factoryI(), ea_), DDS_RETCODE_OK);
    }
    HeapCheckedParticipantFixture::TearDown();
  }

  // A condition that outlives every wait set of the test.
  DDSCondition *newCondition() {
    TriggeredCondition &c = conditions_.emplace_back();
    PRESCondition_initialize(&c.presentation, &c.condition, 0, ea_);
    EXPECT_EQ(DDS_Condition_initialize(&c.condition, factory_->get_c_factoryI(), &c.presentation), DDS_RETCODE_OK);
    DDS_Condition_set_user_objectI(&c.condition, c.application());
    return c.application();
  }
  // Sets (true) or resets the trigger value of any condition of this interface, with the calling
  // thread's worker.
  void trigger(DDSCondition *condition, bool value = true) {
    DDS_Condition *c = condition->get_c_conditionI();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(PRESCondition_set_trigger_valueI(c->_presentationCondition, value ? 1 : 0,
                                               DDS_DomainParticipantFactory_get_workerI(factory_->get_c_factoryI())),
              1);
  }
  // A participant of the fixture, deleted by its teardown.
  DDSDomainParticipant *participant() {
    DDSDomainParticipant *p = create(qos_);
    EXPECT_NE(p, nullptr);
    return p;
  }

  REDAExclusiveArea *ea_ = nullptr;

 private:
  std::deque<TriggeredCondition> conditions_;  // stable addresses
};

}  // namespace korvane::test
