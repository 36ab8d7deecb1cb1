// A wait blocked on one thread, ended by a condition triggered on another: the waiter gets the
// application's condition pointer; a second wait while it blocks is refused.
#include <gtest/gtest.h>

#include <thread>

#include "api/tests/pubsub/wait_set_fixture.h"
#include "korvane/object_wait_set.h"
#include "object_api/pubsub/wait_set_impl.h"
#include "object_api/tests/wait_set_fixture.h"

namespace korvane::test {
namespace {

using WaitSetConcurrencyTest = ObjectWaitSetFixture;

TEST_F(WaitSetConcurrencyTest, ATriggerOnAnotherThreadEndsTheWaitWithTheConditionsPointer) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  DDSCondition *status = p->get_statuscondition();
  DDSCondition *other = newCondition();
  DDSWaitSet ws;
  ASSERT_EQ(ws.attach_condition(status), DDS_RETCODE_OK);
  ASSERT_EQ(ws.attach_condition(other), DDS_RETCODE_OK);

  DDS_ReturnCode_t waited = DDS_RETCODE_ERROR;
  DDSConditionSeq active;
  std::thread waiter([&] {
    waited = ws.wait(active, DDS_Duration_t{10, 0});
    DDS_DomainParticipantFactory_unregister_thread(factory_->get_c_factoryI());
  });
  awaitWaitSetBlocked(factory_->get_c_factoryI(), ws.get_implI()->get_c_waitsetI());
  DDSConditionSeq second;
  EXPECT_EQ(ws.wait(second, DDS_Duration_t{0, 0}), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(second.length(), 0);
  trigger(status);
  waiter.join();
  EXPECT_EQ(waited, DDS_RETCODE_OK);
  ASSERT_EQ(active.length(), 1);
  EXPECT_EQ(active[0], status);
}

}  // namespace
}  // namespace korvane::test
