// Wait sets on one thread: the property and its refusals, the XML form, attaching and detaching,
// waits that end at once or at their time-out, masking, the collection into owning and loaned
// sequences, the open wait of the internal sequence, and deletion.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "api/pubsub/wait_set.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/wait_set_fixture.h"
#include "korvane/dds_wait_set.h"
#include "xml/save_context.h"

namespace korvane::test {
namespace {

// The empty subclass only gives these tests their own suite name; newWaitSet, newCondition,
// attachNew, trigger and factory_ are inherited from WaitSetFixture.
class WaitSetTest : public WaitSetFixture {};

// A zero time-out turns a wait into a poll: OK if an attached, unmasked condition is triggered,
// TIMEOUT otherwise. That keeps these tests on one thread, since nobody else could wake a blocked
// wait.
constexpr DDS_Duration_t kZero = {0, 0};

TEST_F(WaitSetTest, PropertyDefaultsRoundTripsAndEquality) {
  DDS_WaitSet *ws = newWaitSet();
  ASSERT_NE(ws, nullptr);
  DDS_WaitSetProperty_t got{};
  // 99 is not the default, so the getter has to overwrite it for the check against 1 to pass.
  got.max_event_count = 99;
  ASSERT_EQ(DDS_WaitSet_get_property(ws, &got), DDS_RETCODE_OK);
  const DDS_WaitSetProperty_t defaults{};
  EXPECT_EQ(got.max_event_count, 1);
  EXPECT_EQ(got.max_event_delay.sec, DDS_DURATION_INFINITE_SEC);
  EXPECT_TRUE(DDS_WaitSetProperty_is_equal(&got, &defaults));

  // 1.5 s has a part in the seconds and one in the nanoseconds, so a conversion that dropped
  // either word would show below.
  const DDS_WaitSetProperty_t set = {3, {1, 500000000u}};
  ASSERT_EQ(DDS_WaitSet_set_property(ws, &set), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_WaitSet_get_property(ws, &got), DDS_RETCODE_OK);
  EXPECT_EQ(got.max_event_count, 3);
  EXPECT_EQ(got.max_event_delay.sec, 1);
  // The core keeps 2^-32 s; the nanoseconds come back within one.
  EXPECT_NEAR(static_cast<double>(got.max_event_delay.nanosec), 500000000.0, 1.0);
  EXPECT_FALSE(DDS_WaitSetProperty_is_equal(&got, &defaults));

  // Each of the two copies differs from the defaults in one field only, so each comparison tests
  // that field alone.
  DDS_WaitSetProperty_t otherCount = defaults;
  otherCount.max_event_count = 2;
  EXPECT_FALSE(DDS_WaitSetProperty_is_equal(&otherCount, &defaults));
  DDS_WaitSetProperty_t otherInfinite = defaults;
  otherInfinite.max_event_delay = {DDS_DURATION_INFINITE_SEC, 0};  // infinite all the same
  EXPECT_TRUE(DDS_WaitSetProperty_is_equal(&otherInfinite, &defaults));

  // Creating with a property must give the same values as setting it afterwards on a default wait
  // set.
  DDS_WaitSet *made = newWaitSet(&set);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(DDS_WaitSet_get_property(made, &got), DDS_RETCODE_OK);
  EXPECT_EQ(got.max_event_count, 3);
  EXPECT_EQ(got.max_event_delay.sec, 1);
}

// The same rows go through creation and through the setter, because both must refuse the same
// values under the same parameter name.
TEST_F(WaitSetTest, BadPropertiesAreRefusedByNameAndChangeNothing) {
  struct Row {
    DDS_WaitSetProperty_t property;
    const char *name;
  };
  // The count must be at least 1, so 0 and -4 fail while their delay of 1 s is fine. The last two
  // rows turn this round: the counts 3 and 1 are valid and only the delay is refused.
  const Row rows[] = {
      {{0, {1, 0}}, "property.max_event_count"},
      {{-4, {1, 0}}, "property.max_event_count"},
      {{3, {-1, 0}}, "property.max_event_delay"},       // a negative delay never ends a finite wait
      {{1, DDS_DURATION_AUTO}, "property.max_event_delay"},
  };
  DDS_WaitSet *ws = newWaitSet();
  ASSERT_NE(ws, nullptr);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ApiLogCapture log;
    EXPECT_EQ(DDS_WaitSet_new_ex(&row.property), nullptr);
    EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + row.name)) << log.text();
    // Without this clear, the line logged by the failed creation would satisfy the check on the
    // setter as well.
    log.clear();
    EXPECT_EQ(DDS_WaitSet_set_property(ws, &row.property), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + row.name)) << log.text();
    DDS_WaitSetProperty_t got{};
    ASSERT_EQ(DDS_WaitSet_get_property(ws, &got), DDS_RETCODE_OK);
    const DDS_WaitSetProperty_t defaults{};
    // All rows share one wait set that starts with the defaults, so a refused setter that had
    // stored even one field would fail here and in the rows that follow.
    EXPECT_TRUE(DDS_WaitSetProperty_is_equal(&got, &defaults));
  }
  ApiLogCapture log;
  // A null property is reported as "self", not as "property": the function sees the property as
  // its own first argument.
  EXPECT_EQ(DDS_WaitSet_new_ex(nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self")) << log.text();
  EXPECT_EQ(DDS_WaitSet_set_property(ws, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_WaitSet_get_property(ws, nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(WaitSetTest, PropertySavesAsTheWaitSetElement) {
  char buffer[512] = {};
  QEXXMLSaveContext context{};
  ASSERT_TRUE(QEXXMLSaveContext_initialize(&context));
  context.outputBuffer = buffer;
  context.bufferSize = sizeof(buffer);
  // The seconds are infinite while the nanoseconds are an ordinary 250. The expected text shows
  // that each word is saved on its own: the first by its symbolic name, the second as a number.
  const DDS_WaitSetProperty_t property = {4, {DDS_DURATION_INFINITE_SEC, 250u}};
  DDS_WaitSetProperty_save(&property, &context);
  // The whole text is compared, so element order, the four-space indent per level and the final
  // newline are all part of the contract.
  EXPECT_EQ(std::string(buffer),
            "<wait_set>\n"
            "    <max_event_count>4</max_event_count>\n"
            "    <max_event_delay>\n"
            "        <sec>DURATION_INFINITE_SEC</sec>\n"
            "        <nanosec>250</nanosec>\n"
            "    </max_event_delay>\n"
            "</wait_set>\n");
  ApiLogCapture log;
  // A null property gives a precondition line in the log; the function has no return value to
  // report it with.
  DDS_WaitSetProperty_save(nullptr, &context);
  EXPECT_TRUE(log.contains("!precondition")) << log.text();
}

TEST_F(WaitSetTest, AttachTwiceListsOnceAndDetachOfAStrangerIsRefused) {
  DDS_WaitSet *ws = newWaitSet();
  // attachNew returns the conditions in the order they were attached, so b is newer than a. The
  // expected lists in this suite rest on that.
  const std::vector<DDS_Condition *> ab = attachNew(ws, 2);
  DDS_Condition *a = ab[0];
  DDS_Condition *b = ab[1];
  // The second attach succeeds but does not move the condition. Had it been taken out and put in
  // again, a would be the newest and the list below would read {a, b} instead of {b, a}.
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  DDS_ConditionSeq seq;
  ASSERT_EQ(DDS_WaitSet_get_conditions(ws, &seq), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&seq), (std::vector<DDS_Condition *>{b, a})) << "newest first, a once";

  ASSERT_EQ(DDS_WaitSet_dettach_condition(ws, a), DDS_RETCODE_OK);
  // The condition pointer is valid, so this is not a bad parameter: what fails is the precondition
  // that it be attached to this wait set.
  EXPECT_EQ(DDS_WaitSet_dettach_condition(ws, a), DDS_RETCODE_PRECONDITION_NOT_MET);
  ASSERT_EQ(DDS_WaitSet_get_conditions(ws, &seq), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&seq), (std::vector<DDS_Condition *>{b}));
  // Masking a condition that is not attached leaves it alone.
  EXPECT_EQ(DDS_WaitSet_mask_condition(ws, a, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
}

TEST_F(WaitSetTest, NullArgumentsAreRefused) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = newCondition();
  DDS_ConditionSeq seq;
  // One capture collects several refusals without a clear between them. This works because each
  // check looks for a different parameter name, so an earlier line cannot satisfy a later check.
  ApiLogCapture log;
  EXPECT_EQ(DDS_WaitSet_attach_condition(nullptr, a), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_WaitSet_attach_condition(ws, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: cond")) << log.text();
  EXPECT_EQ(DDS_WaitSet_dettach_condition(ws, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_WaitSet_mask_condition(nullptr, a, DDS_BOOLEAN_TRUE), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_WaitSet_get_conditions(ws, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: attached_conditions")) << log.text();
  EXPECT_EQ(DDS_WaitSet_wait(ws, nullptr, &kZero), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: active_conditions")) << log.text();
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: timeout")) << log.text();
  log.clear();
  // The whole wait fetches the worker first: a null wait set has no factory, hence no worker.
  EXPECT_EQ(DDS_WaitSet_wait(nullptr, &seq, &kZero), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Failed to get worker")) << log.text();
  log.clear();
  EXPECT_EQ(DDS_WaitSet_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_WaitSet_delete(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // This counts the output of both calls above. The clear before them is needed to keep the
  // earlier refusals out of the count.
  EXPECT_EQ(log.count("DDS_WaitSet"), 0) << "finalize of null is silent: " << log.text();
}

TEST_F(WaitSetTest, ZeroTimeOutGivesTimeoutAndAnEmptyListOrTheTriggeredCondition) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *b = attachNew(ws, 2)[1];
  DDS_ConditionSeq seq;
  // The sequence starts with one element, so a length of 0 after the time-out proves that the wait
  // emptied it and did not just leave it alone.
  ASSERT_TRUE(DDS_ConditionSeq_set_length(&seq, 1));
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(DDS_ConditionSeq_get_length(&seq), 0);

  trigger(b);
  // Waiting does not consume the trigger. The condition stays triggered after this call, which is
  // why the infinite wait that follows returns with the same b instead of blocking for ever.
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&seq), (std::vector<DDS_Condition *>{b}));
  // A triggered condition ends even an infinite wait at once.
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &DDS_DURATION_INFINITE), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&seq), (std::vector<DDS_Condition *>{b}));

  // Only taking the trigger back makes the wait time out again, and the b listed by the previous
  // call must then be gone from the sequence.
  trigger(b, false);
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(DDS_ConditionSeq_get_length(&seq), 0);
}

TEST_F(WaitSetTest, AConditionAttachedWhileTriggeredEndsTheNextWait) {
  DDS_WaitSet *ws = newWaitSet();
  DDS_Condition *a = newCondition();
  // The order matters: the trigger is raised before there is a wait set to tell about it. No
  // change follows the attach, so the wait set has to take account of the state the condition is
  // already in.
  trigger(a);
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  DDS_ConditionSeq seq;
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&seq), (std::vector<DDS_Condition *>{a}));
  // The condition is still triggered when it is detached, so the time-out below can come only from
  // the detach.
  ASSERT_EQ(DDS_WaitSet_dettach_condition(ws, a), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_TIMEOUT) << "a detached condition ends nothing";
}

TEST_F(WaitSetTest, AMaskedTriggeredConditionNeitherEndsAWaitNorIsListed) {
  DDS_WaitSet *ws = newWaitSet();
  const std::vector<DDS_Condition *> both = attachNew(ws, 2);
  DDS_Condition *masked = both[0];
  DDS_Condition *open = both[1];
  // DDS_BOOLEAN_FALSE shuts the condition out of waits but does not detach it; DDS_BOOLEAN_TRUE
  // further down lets it in again without a new attach.
  ASSERT_EQ(DDS_WaitSet_mask_condition(ws, masked, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK);
  trigger(masked);
  DDS_ConditionSeq seq;
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(DDS_ConditionSeq_get_length(&seq), 0);

  // Now both conditions are triggered and one of them is masked. This covers the collection step,
  // while the time-out above covered the decision whether to end the wait.
  trigger(open);
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&seq), (std::vector<DDS_Condition *>{open})) << "the masked one is not listed";

  // The masked condition is not triggered again here: its earlier trigger must count as soon as
  // the mask is lifted. It is listed second because it was attached first and the newest comes
  // first.
  ASSERT_EQ(DDS_WaitSet_mask_condition(ws, masked, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&seq), (std::vector<DDS_Condition *>{open, masked}));
}

TEST_F(WaitSetTest, ALoanedSequenceTooShortKeepsWhatFitsAndAnOwningOneGrows) {
  DDS_WaitSet *ws = newWaitSet();
  const std::vector<DDS_Condition *> ab = attachNew(ws, 2);
  DDS_Condition *a = ab[0];
  DDS_Condition *b = ab[1];
  trigger(a);
  trigger(b);

  // The buffer has room for one pointer and two conditions are active. A loaned sequence cannot
  // grow, because its memory belongs to the caller, so the wait reports OUT_OF_RESOURCES.
  DDS_Condition *buffer[1] = {nullptr};
  DDS_ConditionSeq loaned;
  ASSERT_TRUE(DDS_ConditionSeq_loan_contiguous(&loaned, buffer, 0, 1));
  ApiLogCapture log;
  EXPECT_EQ(DDS_WaitSet_wait(ws, &loaned, &kZero), DDS_RETCODE_OUT_OF_RESOURCES);
  // The list is walked newest first, so b takes the only slot and a is the one left out. The
  // partial result is still readable after the error.
  EXPECT_EQ(elements(&loaned), (std::vector<DDS_Condition *>{b}));
  EXPECT_TRUE(log.contains("sequence out of space")) << log.text();
  // The loan is given back while the buffer is still in scope, so the sequence does not end its
  // life pointing at borrowed memory.
  EXPECT_TRUE(DDS_ConditionSeq_unloan(&loaned));

  // The collection closed the wait all the same: the next one starts.
  DDS_ConditionSeq owned;
  // The sequence starts empty and owns its memory, so the same two conditions now fit after it has
  // grown to a maximum of at least 2.
  EXPECT_EQ(DDS_WaitSet_wait(ws, &owned, &kZero), DDS_RETCODE_OK);
  EXPECT_EQ(elements(&owned), (std::vector<DDS_Condition *>{b, a}));
  EXPECT_GE(DDS_ConditionSeq_get_maximum(&owned), 2);
}

TEST_F(WaitSetTest, ACountAboveOneWithAZeroDelayStillEndsAtTheTimeOut) {
  // A count of 3 lets a wait gather several events, and the delay limits how long it gathers. The
  // zero delay must not be mistaken for the time-out of the wait itself when no event has come at
  // all.
  const DDS_WaitSetProperty_t property = {3, {0, 0}};
  DDS_WaitSet *ws = newWaitSet(&property);
  ASSERT_NE(ws, nullptr);
  DDS_Condition *a = newCondition();
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  DDS_ConditionSeq seq;
  // The condition is never triggered, so only these 200 ms can end the wait. The check accepts 190
  // ms, a margin of 10 ms for differences between the clock used here and the timer that ends the
  // wait.
  const DDS_Duration_t shortWait = {0, 200000000u};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &shortWait), DDS_RETCODE_TIMEOUT);
  // A lower bound only: the wait ran to its time-out and did not come back at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
  EXPECT_EQ(DDS_ConditionSeq_get_length(&seq), 0);
}

// DDS_WaitSet_wait collects the conditions and closes the wait in one call. Here the steps are
// taken singly: waitI, an iterator over the conditions, then end_waitI.
TEST_F(WaitSetTest, TheInternalSequenceKeepsTheWaitOpenUntilItsEnd) {
  DDS_WaitSet *ws = newWaitSet();
  const std::vector<DDS_Condition *> abc = attachNew(ws, 3);
  DDS_Condition *a = abc[0];
  DDS_Condition *c = abc[2];
  trigger(a);
  trigger(c);
  DDS_ConditionSeq untouched;
  // Two elements are put in beforehand, so that a sequence emptied or refilled by waitI would be
  // noticed. The number also equals the active conditions, hence only the unchanged length is
  // claimed.
  ASSERT_TRUE(DDS_ConditionSeq_set_length(&untouched, 2));
  ASSERT_EQ(DDS_WaitSet_waitI(ws, &untouched, &kZero), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ConditionSeq_get_length(&untouched), 2) << "waitI leaves the sequence alone";
  // waitI has returned, yet the core still counts the wait as running. It stays so until
  // end_waitI, which the caller must therefore reach on every path.
  EXPECT_TRUE(ws->_presentationWaitSet->_isWaiting);

  // The flag chooses what is walked and the return value is its size: with TRUE the active
  // conditions, a and c, which makes 2; with FALSE further down all attached ones, which makes 3.
  EXPECT_EQ(DDS_WaitSet_start_conditions_iteratorI(ws, DDS_BOOLEAN_TRUE), 2);
  std::vector<DDS_Condition *> active;
  // A null pointer marks the end of the walk. The calls pass the same flag as the start, so that
  // the count and the walk speak of the same conditions.
  for (DDS_Condition *x = DDS_WaitSet_get_next_conditionI(ws, DDS_BOOLEAN_TRUE); x != nullptr;
       x = DDS_WaitSet_get_next_conditionI(ws, DDS_BOOLEAN_TRUE)) {
    active.push_back(x);
  }
  // Each start is paired with an end before the next iteration begins, and both iterations are
  // finished before the wait is closed.
  DDS_WaitSet_end_conditions_iteratorI(ws);
  EXPECT_EQ(active, (std::vector<DDS_Condition *>{c, a}));
  EXPECT_EQ(DDS_WaitSet_start_conditions_iteratorI(ws, DDS_BOOLEAN_FALSE), 3);
  DDS_WaitSet_end_conditions_iteratorI(ws);
  DDS_WaitSet_end_waitI(ws);
  EXPECT_FALSE(ws->_presentationWaitSet->_isWaiting);

  DDS_ConditionSeq seq;
  // a and c are still triggered, so this wait returns OK at once, provided the one before it was
  // really ended.
  EXPECT_EQ(DDS_WaitSet_wait(ws, &seq, &kZero), DDS_RETCODE_OK) << "the wait was closed";
}

TEST_F(WaitSetTest, DeletionDetachesEveryConditionAndFinalizeIsIdempotent) {
  DDS_Condition *a = newCondition();
  DDS_WaitSet *ws = newWaitSet();
  ASSERT_EQ(DDS_WaitSet_attach_condition(ws, a), DDS_RETCODE_OK);
  // The link runs both ways: the condition keeps a node for each wait set it is attached to.
  // Deletion has to remove that node, or a later trigger would follow it into freed memory.
  ASSERT_EQ(a->_presentationCondition->_waitSetNodeList._size, 1);
  forgetWaitSet(ws);
  ASSERT_EQ(DDS_WaitSet_delete(ws), DDS_RETCODE_OK);
  EXPECT_EQ(a->_presentationCondition->_waitSetNodeList._size, 0) << "the condition no longer names it";
  trigger(a);  // reaches no freed wait set

  // This wait set lives on the stack, so it is set up and torn down with initialize and finalize;
  // new and delete are for those on the heap.
  DDS_WaitSet record;
  ASSERT_EQ(DDS_WaitSet_initialize(&record), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_WaitSet_get_participant_factoryI(&record), factory_);
  // The user object is handed back as the same pointer. The record's own address serves as a
  // convenient value to recognise.
  DDS_WaitSet_set_user_objectI(&record, &record);
  EXPECT_EQ(DDS_WaitSet_get_user_objectI(&record), &record);
  EXPECT_EQ(DDS_WaitSet_sizeofI(), static_cast<DDS_Long>(sizeof(DDS_WaitSet)));
  ASSERT_EQ(DDS_WaitSet_attach_condition(&record, a), DDS_RETCODE_OK);
  // Finalizing detaches the condition just as deletion does. The second call finds nothing left to
  // undo and must still return OK, leaving the condition's list empty.
  EXPECT_EQ(DDS_WaitSet_finalize(&record), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_WaitSet_finalize(&record), DDS_RETCODE_OK);
  EXPECT_EQ(a->_presentationCondition->_waitSetNodeList._size, 0);
}

}  // namespace
}  // namespace korvane::test
