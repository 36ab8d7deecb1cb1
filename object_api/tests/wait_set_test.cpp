// The object interface's wait set: conditions attached by the application's pointers, waits that
// give those pointers back in owning and loaned sequences, time-outs, the property, the value's
// ownership of its implementation, and a wait set whose function-interface wait set could not be
// made.
#include <gtest/gtest.h>

#include <vector>

#include "api/pubsub/wait_set.h"
#include "api/tests/api_log_capture.h"
#include "korvane/object_wait_set.h"
#include "object_api/pubsub/wait_set_impl.h"
#include "object_api/tests/failing_new.h"
#include "object_api/tests/wait_set_fixture.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// For waits that end without a triggered condition. The time-out test really blocks for this long,
// so it is kept small.
constexpr DDS_Duration_t kShort = {0, 10000000};  // 10 ms
// An upper bound, not a delay: each wait given this has a condition triggered beforehand and
// should end at once, while a broken one fails after ten seconds instead of hanging.
constexpr DDS_Duration_t kLong = {10, 0};

// Copies the pointers in sequence order, so that one comparison with an expected vector checks
// length, members and order together.
std::vector<DDSCondition *> elements(const DDSConditionSeq &seq) {
  std::vector<DDSCondition *> out;
  for (DDS_Long i = 0; i < seq.length(); ++i) out.push_back(seq[i]);
  return out;
}

class WaitSetTest : public ObjectWaitSetFixture {};

TEST_F(WaitSetTest, NullConditionsAreRefusedWithoutAMessage) {
  DDSWaitSet ws;
  ApiLogCapture log;
  EXPECT_EQ(ws.attach_condition(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ws.detach_condition(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // The streamed operand is evaluated only when the check fails, that is when there is a message,
  // so front() is not reached on an empty list.
  EXPECT_TRUE(log.all().empty()) << log.all().front();
}

TEST_F(WaitSetTest, AWaitGivesTheStatusConditionPointerInAGrownOwningSequence) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  DDSStatusCondition *status = p->get_statuscondition();
  ASSERT_NE(status, nullptr);
  DDSWaitSet ws;
  ASSERT_EQ(ws.attach_condition(status), DDS_RETCODE_OK);
  // Triggered before the wait begins, so no second thread is needed to end it.
  trigger(status);

  DDSConditionSeq active;
  // Starting without room makes the wait allocate: the maximum goes from 0 to 1, just enough for
  // the one active condition.
  ASSERT_EQ(active.maximum(), 0);
  ASSERT_EQ(ws.wait(active, kLong), DDS_RETCODE_OK);
  EXPECT_EQ(active.maximum(), 1);
  ASSERT_EQ(active.length(), 1);
  EXPECT_EQ(active[0], static_cast<DDSCondition *>(status));
  // The trigger value is still true here; that does not stop a condition from being detached.
  EXPECT_EQ(ws.detach_condition(status), DDS_RETCODE_OK);
}

TEST_F(WaitSetTest, OnlyTheTriggeredConditionsAreListedAndGetConditionsListsAll) {
  DDSCondition *a = newCondition();
  DDSCondition *b = newCondition();
  DDSCondition *c = newCondition();
  DDSWaitSet ws;
  // The order of attachment decides the order of the lists checked below, which run from c back to
  // a.
  for (DDSCondition *x : {a, b, c}) ASSERT_EQ(ws.attach_condition(x), DDS_RETCODE_OK);
  trigger(a);
  // b, attached between the two, stays untriggered, so a wait that listed everything would give
  // three elements instead of c and a.
  trigger(c);

  DDSConditionSeq active;
  ASSERT_EQ(ws.wait(active, kLong), DDS_RETCODE_OK);
  // The most recently attached first.
  EXPECT_EQ(elements(active), (std::vector<DDSCondition *>{c, a}));

  DDSConditionSeq attached;
  ASSERT_EQ(ws.get_conditions(attached), DDS_RETCODE_OK);
  // Trigger values play no part in this list: b appears in its place although it was never
  // triggered.
  EXPECT_EQ(elements(attached), (std::vector<DDSCondition *>{c, b, a}));

  ASSERT_EQ(ws.detach_condition(b), DDS_RETCODE_OK);
  EXPECT_EQ(ws.detach_condition(b), DDS_RETCODE_PRECONDITION_NOT_MET);
  // The sequence still holds three elements from the previous call; ending with two shows that its
  // contents are replaced, not added to.
  ASSERT_EQ(ws.get_conditions(attached), DDS_RETCODE_OK);
  EXPECT_EQ(elements(attached), (std::vector<DDSCondition *>{c, a}));
}

TEST_F(WaitSetTest, ALoanedSequenceTooShortKeepsWhatFitsAndTheWaitStillEnds) {
  DDSCondition *a = newCondition();
  DDSCondition *b = newCondition();
  DDSWaitSet ws;
  ASSERT_EQ(ws.attach_condition(a), DDS_RETCODE_OK);
  ASSERT_EQ(ws.attach_condition(b), DDS_RETCODE_OK);
  trigger(a);
  trigger(b);

  DDSCondition *slot[1] = {nullptr};
  DDSConditionSeq loaned;
  // Length 0 and maximum 1 over the test's own array. An owning sequence would grow for two active
  // conditions; a loaned one cannot, so one of them has no place.
  ASSERT_TRUE(loaned.loan_contiguous(slot, 0, 1));
  {
    ApiLogCapture log;
    EXPECT_EQ(ws.wait(loaned, kLong), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_TRUE(log.contains("sequence out of space")) << log.all().size();
  }
  // The error does not empty the sequence: b, the later attached, took the single slot and a was
  // left out.
  ASSERT_EQ(loaned.length(), 1);
  EXPECT_EQ(slot[0], b);
  // The array belongs to the test, so the sequence has to let go of it before both leave scope.
  EXPECT_TRUE(loaned.unloan());

  // The first wait ended: a second one is not refused as running alongside it.
  DDSConditionSeq active;
  EXPECT_EQ(ws.wait(active, kLong), DDS_RETCODE_OK);
  EXPECT_EQ(elements(active), (std::vector<DDSCondition *>{b, a}));
}

TEST_F(WaitSetTest, ATimedOutWaitEmptiesASequenceThatHeldConditions) {
  DDSCondition *a = newCondition();
  DDSWaitSet ws;
  ASSERT_EQ(ws.attach_condition(a), DDS_RETCODE_OK);
  trigger(a);
  DDSConditionSeq active;
  ASSERT_EQ(ws.wait(active, kLong), DDS_RETCODE_OK);
  // The sequence must hold an element here, or the length of 0 after the time-out would prove
  // nothing.
  ASSERT_EQ(active.length(), 1);

  // Without this reset the condition would still be active and the next wait would return it
  // instead of timing out.
  trigger(a, false);
  EXPECT_EQ(ws.wait(active, kShort), DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(active.length(), 0);
}

TEST_F(WaitSetTest, ThePropertyIsTheConstructorsAndChangesAsTheFunctionInterfaceAllows) {
  DDSWaitSet defaults;
  DDS_WaitSetProperty_t got{};
  // A value that differs from the expected 1, so that a get_property which wrote nothing would be
  // noticed.
  got.max_event_count = 99;
  ASSERT_EQ(defaults.get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.max_event_count, 1);
  EXPECT_EQ(got.max_event_delay.sec, DDS_DURATION_INFINITE_SEC);

  // Three events and a delay of 1 second, both different from the defaults checked above, so the
  // constructor's argument can be told apart from them.
  const DDS_WaitSetProperty_t three = {3, {1, 0}};
  DDSWaitSet given(three);
  ASSERT_EQ(given.get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.max_event_count, 3);
  EXPECT_EQ(got.max_event_delay.sec, 1);

  // The same property through the constructor that is handed the function-interface factory.
  DDSWaitSet ofFactory(factory_->get_c_factoryI(), three);
  ASSERT_NE(ofFactory.get_implI()->get_c_waitsetI(), nullptr);
  ASSERT_EQ(ofFactory.get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.max_event_count, 3);

  const DDS_WaitSetProperty_t two = {2, {0, 0}};
  ASSERT_EQ(defaults.set_property(two), DDS_RETCODE_OK);
  ASSERT_EQ(defaults.get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.max_event_count, 2);
  const DDS_WaitSetProperty_t zero = {0, {0, 0}};
  EXPECT_EQ(defaults.set_property(zero), DDS_RETCODE_BAD_PARAMETER);
  // The refused count of 0 must leave the earlier property in force, so the count is still 2.
  ASSERT_EQ(defaults.get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.max_event_count, 2);
}

TEST_F(WaitSetTest, SwappingExchangesTheWaitSetsAndDestructionLeavesConditionsUsable) {
  DDSCondition *a = newCondition();
  DDSCondition *b = newCondition();
  // Made with new so that it can be destroyed halfway through the test, while the wait set it
  // swapped with lives on.
  auto *first = new DDSWaitSet;
  DDSWaitSet second;
  DDSWaitSet_impl *firstImpl = first->get_implI();
  DDSWaitSet_impl *secondImpl = second.get_implI();
  ASSERT_NE(firstImpl, nullptr);
  // With equal pointers the exchange checked below would pass without anything having moved.
  ASSERT_NE(firstImpl, secondImpl);
  EXPECT_EQ(firstImpl->get_implI(), firstImpl);
  EXPECT_EQ(firstImpl->get_impl2I(), firstImpl);
  ASSERT_EQ(first->attach_condition(a), DDS_RETCODE_OK);
  ASSERT_EQ(second.attach_condition(b), DDS_RETCODE_OK);

  EXPECT_EQ(&first->swap_implI(second), &second);
  EXPECT_EQ(first->get_implI(), secondImpl);
  EXPECT_EQ(second.get_implI(), firstImpl);
  DDSConditionSeq attached;
  // Attached conditions move with the implementation: this wait set was given b, and after the
  // swap it lists a.
  ASSERT_EQ(second.get_conditions(attached), DDS_RETCODE_OK);
  EXPECT_EQ(elements(attached), (std::vector<DDSCondition *>{a}));

  // Deleting the wait set that now holds b's wait set detaches b; both stay usable.
  delete first;
  DDSWaitSet third;
  ASSERT_EQ(third.attach_condition(b), DDS_RETCODE_OK);
  // a is still attached to the second wait set at this point, so one condition can belong to two
  // wait sets at once.
  ASSERT_EQ(third.attach_condition(a), DDS_RETCODE_OK);
  trigger(b);
  ASSERT_EQ(third.wait(attached, kLong), DDS_RETCODE_OK);
  EXPECT_EQ(elements(attached), (std::vector<DDSCondition *>{b}));
}

TEST_F(WaitSetTest, AFailedConversionStillEndsTheWait) {
  DDSCondition *a = newCondition();
  DDSWaitSet ws;
  ASSERT_EQ(ws.attach_condition(a), DDS_RETCODE_OK);
  trigger(a);
  DDSConditionSeq active;
  {
    ApiLogCapture log;
    // Declared after the wait set, the condition and the log capture, so that the first allocation
    // counted is one made by the wait itself.
    FailingNew failing(1);  // the sequence cannot grow
    EXPECT_EQ(ws.wait(active, kLong), DDS_RETCODE_ERROR);
    EXPECT_TRUE(failing.fired());
    EXPECT_TRUE(log.contains("DDS_get_conditionsI:ERROR: Failed to set maximum")) << log.all().size();
  }
  EXPECT_EQ(active.maximum(), 0);
  EXPECT_EQ(active.length(), 0);
  // The failed wait must not stay marked as running, or this one would be refused with
  // PRECONDITION_NOT_MET. The sequence, left empty and unallocated, can grow now.
  EXPECT_EQ(ws.wait(active, kLong), DDS_RETCODE_OK);
  EXPECT_EQ(elements(active), (std::vector<DDSCondition *>{a}));
}

// A wait set whose implementation could not be allocated answers as one without a
// function-interface wait set, and its destruction frees nothing it does not own.
TEST_F(WaitSetTest, WithoutAnImplementationEveryOperationAnswersBadParameter) {
  DDSCondition *a = newCondition();
  // The lambda limits the failing allocation to the construction: the object that injects it is
  // destroyed on return, before the checks below allocate anything.
  auto *ws = [] {
    FailingNew failing(2);  // the first allocation is the value itself
    return new DDSWaitSet;
  }();
  ASSERT_EQ(ws->get_implI(), nullptr);
  EXPECT_EQ(ws->attach_condition(a), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ws->detach_condition(a), DDS_RETCODE_BAD_PARAMETER);
  DDSConditionSeq seq;
  EXPECT_EQ(ws->get_conditions(seq), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ws->wait(seq, kShort), DDS_RETCODE_BAD_PARAMETER);
  DDS_WaitSetProperty_t property{};
  EXPECT_EQ(ws->set_property(property), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ws->get_property(property), DDS_RETCODE_BAD_PARAMETER);
  delete ws;
}

// When the participant factory cannot be made, the wait set exists without a function-interface
// wait set and answers every operation with BAD_PARAMETER.
TEST(WaitSetWithoutFactory, EveryOperationAnswersBadParameter) {
  // With a factory already in existence the default constructor below would not have to make one,
  // and the injected heap failure would miss its target.
  ASSERT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  // Read while no factory exists. The count at the end is taken in the same state, so the two can
  // be compared for equality.
  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  // Never used: a wait set without its function-interface wait set looks at no condition.
  DDS_Condition unusedCondition{};
  DDSCondition_impl a(&unusedCondition);

  std::vector<DDSWaitSet *> broken;
  // A null factory passed directly needs no injected failure to give a wait set without its
  // function-interface part.
  broken.push_back(new DDSWaitSet(static_cast<DDS_DomainParticipantFactory *>(nullptr), DDS_WaitSetProperty_t{}));
  {
    ApiLogCapture log;
    // The failure is armed around this one constructor and switched off with -1 right after it, so
    // that later steps allocate normally.
    QEXOsapiHeap_setFailureCountdown(0);  // the process's factory cannot be made
    broken.push_back(new DDSWaitSet);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_TRUE(log.contains("participant factory")) << log.all().size();
  }
  for (DDSWaitSet *ws : broken) {
    // Unlike the test before, the implementation exists here; what is null is the
    // function-interface wait set inside it.
    ASSERT_NE(ws->get_implI(), nullptr);
    EXPECT_EQ(ws->get_implI()->get_c_waitsetI(), nullptr);
    EXPECT_EQ(ws->attach_condition(&a), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(ws->detach_condition(&a), DDS_RETCODE_BAD_PARAMETER);
    DDSCondition *slot[2] = {&a, &a};
    DDSConditionSeq seq;
    // The loan starts with two elements so that the two refusals can be told apart: get_conditions
    // leaves the length at 2, while wait sets it to 0.
    ASSERT_TRUE(seq.loan_contiguous(slot, 2, 2));
    EXPECT_EQ(ws->get_conditions(seq), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(seq.length(), 2) << "the sequence is left as it was";
    EXPECT_EQ(ws->wait(seq, kShort), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(seq.length(), 0);
    EXPECT_TRUE(seq.unloan());
    DDS_WaitSetProperty_t property{};
    EXPECT_EQ(ws->set_property(property), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(ws->get_property(property), DDS_RETCODE_BAD_PARAMETER);
    delete ws;
  }
  // Removes a factory that the steps above may have made, so that its blocks do not count as left
  // behind.
  EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks) << "middleware heap blocks left";
}

}  // namespace
}  // namespace korvane::test
