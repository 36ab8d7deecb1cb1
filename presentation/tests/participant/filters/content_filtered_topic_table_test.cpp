/*
 * Exercises the life of content-filtered topics on a real participant: creation, lookup, listing,
 * refusal and destruction, then the filter policies compiled for single endpoints. Most checks
 * compare counts before and after a call: the related topic's endpoints, the filter type's
 * references and the uses of the name. The recording filter shows which compiles and finalizations
 * took place and in what order. The log is cleared before a step whose messages matter, so that a
 * match can come only from that step. The last tests cover property signatures, default values and
 * the record printers.
 */
#include "presentation/participant/filters/content_filtered_topic_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "presentation/participant/participant_lifecycle.h"
#include "presentation/tests/fixtures/packed_filter_property.h"
#include "presentation/tests/participant/filters/content_filtered_topic_table_fixture.h"

namespace korvane::test {
namespace {

// Follows one topic from creation to reclaim. A null filter class must select the default filter,
// and destruction must undo each count that creation raised.
TEST_F(ContentFilteredTopicTest, TheDefaultFilterTopicHoldsItsNameItsFilterTypeAndItsTopic) {
  // Taken first and compared as a difference, because the default filter may already be referenced
  // by something other than this topic.
  const int32_t references = filterReferences("QEXSQLFILTER");
  int failReason = 0;
  PRESContentFilteredTopic *cft = createCft("AllSquares", "x > 1", {}, nullptr, &failReason);
  ASSERT_NE(nullptr, cft) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(1, relatedEndpoints());
  EXPECT_EQ(references + 1, filterReferences("QEXSQLFILTER"));
  EXPECT_EQ(1, nameUses("AllSquares"));
  EXPECT_EQ(related_, cft->_relatedTopic);
  EXPECT_EQ(me_.get(), cft->_participant);
  ASSERT_NE(nullptr, cft->_userObject);
  // The alignment of 8 is the one SetUp puts in the participant's property.
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(cft->_userObject) % 8);

  EXPECT_STREQ("QEXSQLFILTER", PRESContentFilteredTopic_getFilterName(cft, worker_));
  EXPECT_STREQ("x > 1", PRESContentFilteredTopic_getFilterExpression(cft, worker_));
  EXPECT_STREQ("AllSquares", PRESContentFilteredTopic_getTopicName(cft, worker_));
  EXPECT_STREQ("Shape", PRESContentFilteredTopic_getTypeName(cft, worker_));
  EXPECT_EQ(related_, PRESContentFilteredTopic_getRelatedTopic(cft, worker_));
  PRESContentFilterPolicy policy{};
  PRESContentFilteredTopic_getContentFilterPolicy(me_.get(), cft, &policy, worker_);
  EXPECT_EQ(1, policy.doFilter);
  EXPECT_EQ(cft, policy.endpoint);
  // The default filter hands out one fixed marker as its compiled data instead of a handle per
  // topic.
  EXPECT_EQ(reinterpret_cast<void *>(PRES_DEFAULT_CONTENT_FILTER_COMPILED_DATA), policy.handle);
  ASSERT_NE(nullptr, policy.evaluate);
  // Passing no sample at all still yields 1: the default filter accepts without looking at the
  // data, so "x > 1" is stored and reported but not evaluated.
  EXPECT_EQ(1, policy.evaluate(policy.filterData, policy.handle, nullptr, nullptr));
  EXPECT_EQ(cft, PRESParticipant_lookupContentFilteredTopic(me_.get(), "AllSquares", worker_));
  EXPECT_EQ(nullptr, PRESParticipant_lookupContentFilteredTopic(me_.get(), "Nothing", worker_));

  // Saved now because the topic must not be read once it has been destroyed. Later only the
  // pointer's value is compared.
  void *userObject = cft->_userObject;
  ASSERT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), &failReason, cft, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0, relatedEndpoints());
  EXPECT_EQ(references, filterReferences("QEXSQLFILTER"));
  EXPECT_EQ(0, nameUses("AllSquares"));
  EXPECT_EQ(nullptr, PRESParticipant_lookupContentFilteredTopic(me_.get(), "AllSquares", worker_));
  // The name, the counts and the lookup are settled by the destroy call itself; the user object is
  // finalized only when the record is reclaimed.
  reclaim();
  EXPECT_EQ(std::vector<void *>{userObject}, finalizedUserObjects_);
}

// Pins the limit from both sides: 100 parameters reach the filter intact, while 101 are turned
// away before the filter is called.
TEST_F(ContentFilteredTopicTest, AHundredParametersAreAcceptedAndOneMoreIsRefused) {
  PRESContentFilteredTopic *cft = createCft("Hundred", "a = %99", numbered(100));
  ASSERT_NE(nullptr, cft) << log_.text();
  ASSERT_EQ(1u, stand_.compiles.size());
  EXPECT_EQ(numbered(100), stand_.compiles[0].parameters);
  // A new topic has no earlier compiled data to pass on.
  EXPECT_EQ(nullptr, stand_.compiles[0].previous);
  int32_t count = -1;
  int failReason = 0;
  char **parameters = PRESContentFilteredTopic_getFilterParameters(cft, &count, &failReason, worker_);
  EXPECT_EQ(100, count);
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_NE(nullptr, parameters);
  // The returned array keeps the order given at creation, so the last of the hundred sits at index
  // 99.
  EXPECT_STREQ("'p99'", parameters[99]);

  // 101 fail the precondition; the buffer is freed and nothing is counted.
  log_.clear();
  EXPECT_EQ(nullptr, createCft("TooMany", "a = %100", numbered(101), "Stand", &failReason));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("parameter_length > 100"));
  // This and the two counts below still show the first topic alone, which proves that the refusal
  // came before the compile and before any reference was kept.
  EXPECT_EQ(1u, stand_.compiles.size());
  EXPECT_EQ(1, relatedEndpoints());
  EXPECT_EQ(1, filterReferences("Stand"));
  EXPECT_EQ(0, nameUses("TooMany"));
  // A count without its buffer is refused as well.
  EXPECT_EQ(nullptr, PRESParticipant_createContentFilteredTopic(me_.get(), &failReason, "NoBuffer", related_, "a",
                                                                nullptr, 1, "Stand", nullptr, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, cft, worker_));
}

// Every refused creation gives back what it took: the topic's endpoint count, the filter type's
// reference and the name's use.
TEST_F(ContentFilteredTopicTest, RefusedCreationsLeaveNothingBehind) {
  // Stays alive for the whole test and sets the baseline: one endpoint on the related topic, one
  // reference to "Stand" and one use of "Taken". Each case must return to exactly these numbers.
  ASSERT_NE(nullptr, createCft("Taken", "a > 1"));
  // One refused creation. compileAnswer becomes the recorder's answer, and failReason is what the
  // caller must get back; for compile errors it is the filter's own code, unchanged.
  struct Case {
    const char *label;
    const char *name;
    const char *filterClass;
    int compileAnswer;
    int failReason;
    const char *message;
  };
  // The two name clashes are told apart by the filter: with the same filter the existing topic is
  // reported, with another one the name itself is. Both end in the same fail reason. The last
  // three cases use a free name, so they get past the name check and fail on the filter.
  const Case cases[] = {
      {"name in use", "Taken", "Stand", 0, PRES_RETCODE_ALREADY_EXISTS, "ContentFilteredTopic Taken already exists"},
      {"name in use with another filter", "Taken", "QEXSQLFILTER", 0, PRES_RETCODE_ALREADY_EXISTS,
       "name 'Taken' is not unique"},
      {"filter not registered", "Fresh", "Unknown", 0, PRES_RETCODE_ERROR,
       "content filter type Unknown is not registered"},
      {"compile refuses", "Fresh", "Stand", 2, 2, "content filter compile error 2"},
      {"compile fails", "Fresh", "Stand", -1, -1, "content filter compile error -1"},
  };
  const int32_t defaultReferences = filterReferences("QEXSQLFILTER");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Only matters to the cases that get as far as the compile; it is set back to 0 after the loop
    // so that later creations can succeed.
    stand_.answer = c.compileAnswer;
    log_.clear();
    int failReason = 0;
    // The two parameters make each case pass a heap block that the refused call has to take care
    // of.
    EXPECT_EQ(nullptr, createCft(c.name, "b < 2", {"'x'", "'y'"}, c.filterClass, &failReason));
    EXPECT_EQ(c.failReason, failReason);
    EXPECT_TRUE(log_.contains(c.message)) << log_.text();
    EXPECT_EQ(1, relatedEndpoints());
    EXPECT_EQ(1, filterReferences("Stand"));
    EXPECT_EQ(defaultReferences, filterReferences("QEXSQLFILTER"));
    EXPECT_EQ(1, nameUses("Taken"));
    EXPECT_EQ(0, nameUses("Fresh"));
    EXPECT_EQ(nullptr, PRESParticipant_lookupContentFilteredTopic(me_.get(), "Fresh", worker_));
  }
  stand_.answer = 0;
  // A related topic whose record is gone has no type plug-in: refused before anything is taken.
  PRESTopic gone{};
  // The topic names its participant but its weak reference leads to no record, so the failure
  // comes from looking up the record and not from a missing participant.
  gone.parent.participant = me_.get();
  REDAWeakReference_setInvalid(&gone.localTopicWR);
  int failReason = 0;
  EXPECT_EQ(nullptr, PRESParticipant_createContentFilteredTopic(me_.get(), &failReason, "Fresh", &gone, "b < 2",
                                                                parameterBuffer({"'z'"}), 1, "Stand", nullptr,
                                                                worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_EQ(1, filterReferences("Stand"));
  EXPECT_EQ(0, nameUses("Fresh"));
  // Runs any finalizer still owed by the refused creations; without it an empty list would prove
  // nothing.
  reclaim();
  EXPECT_TRUE(finalizedUserObjects_.empty()) << "a topic never handed out has no user object to finalize";
  // The name is free again.
  EXPECT_NE(nullptr, createCft("Fresh", "b < 2"));
}

// An associated reader blocks destruction. The refusal has to leave the topic as it was, and the
// same call must succeed once the reader is gone.
TEST_F(ContentFilteredTopicTest, DestroyIsRefusedWhileAReaderIsAssociated) {
  PRESContentFilteredTopic *cft = createCft("Watched", "c = %0", {"'1'"});
  ASSERT_NE(nullptr, cft);
  RecordingService service;
  FakeReader reader(&service);
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, reader.get(), nullptr, worker_));

  log_.clear();
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_destroyContentFilteredTopic(me_.get(), &failReason, cft, worker_));
  EXPECT_EQ(PRES_RETCODE_PRECONDITION_NOT_MET, failReason);
  EXPECT_TRUE(log_.contains("has 1 endpoints on contentfilteredtopic"));
  // The refusal comes before the compiled data is released; otherwise the reader would go on
  // filtering with a finalized handle.
  EXPECT_TRUE(stand_.finalized.empty());
  EXPECT_EQ(cft, PRESParticipant_lookupContentFilteredTopic(me_.get(), "Watched", worker_));

  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), reader.get(), nullptr, worker_));
  // Drops the refusal's messages, so the check at the end looks at the successful destruction
  // alone.
  log_.clear();
  EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), &failReason, cft, worker_));
  // 0x1000 is the recorder's first handle, given to this topic's only compile, and it is finalized
  // exactly once.
  EXPECT_EQ(std::vector<void *>{reinterpret_cast<void *>(0x1000)}, stand_.finalized);
  // Both the refusal and the destruction close the record's area once.
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
}

// Destroy-all takes every content-filtered topic it can and leaves the one a reader holds (and so
// its topic); each record's area is closed once either way.
TEST_F(ContentFilteredTopicTest, DestroyAllClosesEachRecordOnceWhetherDestroyedOrRefused) {
  // No reader is attached to this one, so destroy-all can take it even though "Held" has to stay.
  ASSERT_NE(nullptr, createCft("Loose", "f = 1"));
  PRESContentFilteredTopic *held = createCft("Held", "h = %0", {"'1'"});
  ASSERT_NE(nullptr, held);
  RecordingService service;
  FakeReader reader(&service);
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(held, reader.get(), nullptr, worker_));

  log_.clear();
  // The result is 0 because something was left behind, yet the call does not stop there: the
  // lookups below show "Loose" gone and "Held" still present.
  EXPECT_EQ(0, PRESParticipant_destroyAllEntities(me_.get(), nullptr, worker_));
  EXPECT_TRUE(log_.contains("has 1 endpoints on contentfilteredtopic")) << log_.text();
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
  EXPECT_EQ(nullptr, PRESParticipant_lookupContentFilteredTopic(me_.get(), "Loose", worker_));
  EXPECT_EQ(held, PRESParticipant_lookupContentFilteredTopic(me_.get(), "Held", worker_));
  // The count was 2 before the call; the one left belongs to "Held" and keeps the related topic
  // alive as well.
  EXPECT_EQ(1, relatedEndpoints());

  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), reader.get(), nullptr, worker_));
  log_.clear();
  // Opens the same record again after the earlier refusal, which works only if that refusal closed
  // the record's area.
  EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, held, worker_)) << log_.text();
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
  EXPECT_EQ(0, relatedEndpoints());
}

// A participant that was never enabled can still delete its content-filtered topics, so that
// their topics (which they count on) can go too.
TEST_F(ContentFilteredTopicTest, TopicsOfANeverEnabledParticipantCanBeDestroyed) {
  // States the test's premise: the fixture leaves the participant created but not enabled.
  ASSERT_EQ(PRES_ENTITY_STATE_CREATED, me_->_parent.state.load());
  PRESContentFilteredTopic *cft = createCft("Early", "d = 1");
  ASSERT_NE(nullptr, cft);
  EXPECT_EQ(1, relatedEndpoints());

  // The way destroy-all reaches each record: the worker's cursor, locked, on the open record.
  auto *cursor = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, me_->contentFilteredTopicCursorPerWorker->_objectPerWorker));
  // The order matters: start the cursor, lock the table, go to the record, then open its
  // read-write area. The destroy call below expects a cursor in this state.
  ASSERT_EQ(1, REDACursor_start(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(cursor, nullptr, &cft->_selfWR));
  auto *rw = static_cast<PRESContentFilteredTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  ASSERT_NE(nullptr, rw);
  int failReason = 0;
  EXPECT_EQ(1, PRESParticipant_destroyOneContentFilteredTopicWithCursor(me_.get(), &failReason, cursor, rw, worker_))
      << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // The read-write area is not closed here, since the destroy call has already done so. Only the
  // cursor is left to finish.
  REDACursor_finish(cursor);
  EXPECT_EQ(0, relatedEndpoints());
  EXPECT_EQ(0, filterReferences("Stand"));

  // A destroyed participant refuses, and closes the record's area as on any other refusal: the
  // cursor can open it again.
  PRESContentFilteredTopic *late = createCft("Late", "d = 2");
  ASSERT_NE(nullptr, late);
  // Set directly, so that the participant reports itself destroyed while its tables are still in
  // place and the records can be examined.
  me_->_parent.state = PRES_ENTITY_STATE_DESTROYED;
  // The same refusal is tried twice, first by topic and then through an open cursor, because in
  // the second form the caller has already opened the area.
  EXPECT_EQ(0, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, late, worker_));
  ASSERT_EQ(1, REDACursor_start(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_lockTable(cursor, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(cursor, nullptr, &late->_selfWR));
  rw = static_cast<PRESContentFilteredTopicRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  ASSERT_NE(nullptr, rw);
  EXPECT_EQ(0, PRESParticipant_destroyOneContentFilteredTopicWithCursor(me_.get(), nullptr, cursor, rw, worker_));
  log_.clear();
  // Opening an area that is still open would log a precondition message, so a non-null result with
  // a silent log shows that the refusal closed it.
  EXPECT_NE(nullptr, REDACursor_modifyReadWriteArea(cursor, nullptr)) << log_.text();
  EXPECT_FALSE(log_.contains("precondition")) << log_.text();
  // This area was opened by the test itself and not passed to a destroy call, so it has to be
  // closed here.
  REDACursor_finishReadWriteArea(cursor);
  REDACursor_finish(cursor);
  // Puts the state back so that the topic can be destroyed and TearDown meets a participant in its
  // usual state.
  me_->_parent.state = PRES_ENTITY_STATE_CREATED;
  EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, late, worker_));
}

// Walks the participant's content-filtered topics with an iterator. A set is compared with a set
// because nothing here promises an order.
TEST_F(ContentFilteredTopicTest, ListingReturnsEveryTopicOnceThenNull) {
  const std::set<std::string> names = {"L1", "L2", "L3"};
  std::set<PRESContentFilteredTopic *> created;
  for (const std::string &n : names) created.insert(createCft(n.c_str(), "e = 1"));
  // A failed creation would have put a null into the set, so this one check covers all three.
  ASSERT_EQ(0u, created.count(nullptr));
  // Held across the count and the whole iteration so that both describe the same set of topics.
  // The iterator is returned before the lock is released.
  ASSERT_EQ(1, PRESParticipant_lockTopics(me_.get(), nullptr, worker_));
  EXPECT_EQ(3, PRESParticipant_getCFTCount(me_.get(), worker_));
  int failReason = 0;
  REDACursor *iterator = PRESParticipant_getCFTIterator(me_.get(), &failReason, worker_);
  ASSERT_NE(nullptr, iterator);
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  std::set<PRESContentFilteredTopic *> listed;
  // Null ends the loop, both at the end of the list and on an error. The fail reason checked after
  // the loop tells the two apart.
  while (PRESContentFilteredTopic *t = PRESParticipant_getNextCFT(me_.get(), &failReason, iterator, worker_)) {
    // insert reports false for a pointer already in the set, which is how a topic listed twice
    // would show up.
    EXPECT_TRUE(listed.insert(t).second) << "listed twice";
  }
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(nullptr, PRESParticipant_getNextCFT(me_.get(), &failReason, iterator, worker_));
  PRESParticipant_returnCFTIterator(me_.get(), iterator);
  ASSERT_EQ(1, PRESParticipant_unlockTopics(me_.get(), nullptr, worker_));
  EXPECT_EQ(created, listed);
  for (PRESContentFilteredTopic *t : created) {
    EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, t, worker_));
  }
  EXPECT_EQ(0, PRESParticipant_getCFTCount(me_.get(), worker_));
}

// Builds policies for endpoints directly from a property, without creating a content-filtered
// topic. The steps go from no filter at all, through an unknown one, to a compile, a recompile and
// two refusals.
TEST_F(ContentFilteredTopicTest, EndpointPoliciesCompileThePropertyTheyAreGiven) {
  // Only its address counts: the policy must report it back as its endpoint.
  int endpoint = 0;
  PRESContentFilterPolicy policy;
  PRESContentFilterPolicy_initialize(&policy);
  // No property means no filtering, and that is a success, not a failure.
  EXPECT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, nullptr, &policy,
                                                                nullptr, nullptr, nullptr, worker_));
  EXPECT_EQ(0, policy.doFilter);
  PackedProperty noExpression("f", "Square", "Stand", "", {});
  // A null expression is treated like a missing property: the call succeeds and doFilter stays 0.
  noExpression.property.filterExpression = nullptr;
  EXPECT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, &noExpression.property,
                                                                &policy, nullptr, nullptr, nullptr, worker_));
  EXPECT_EQ(0, policy.doFilter);
  PackedProperty unknown("f", "Square", "Unknown", "g = 1", {});
  // An unregistered filter class is an error, unlike a missing expression, and no compile is
  // attempted.
  EXPECT_EQ(0, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, &unknown.property,
                                                                &policy, nullptr, nullptr, nullptr, worker_));
  EXPECT_TRUE(stand_.compiles.empty());

  PackedProperty wanted("f", "Square", "Stand", "g = %0 or g = %1", {"'3'", "'4'"});
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), &failReason, &endpoint, &wanted.property,
                                                                &policy, nullptr, nullptr, nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_EQ(1u, stand_.compiles.size());
  EXPECT_EQ("g = %0 or g = %1", stand_.compiles[0].expression);
  EXPECT_EQ((std::vector<std::string>{"'3'", "'4'"}), stand_.compiles[0].parameters);
  EXPECT_EQ(1, policy.doFilter);
  EXPECT_EQ(&endpoint, policy.endpoint);
  // The first compile of this test, so the recorder's first handle; the three calls before it
  // never reached the filter.
  EXPECT_EQ(reinterpret_cast<void *>(0x1000), policy.handle);
  unsigned char expected[16];
  // The signature kept in the policy has to match one computed directly from the same property.
  PRESContentFilterProperty_computeSignature(&wanted.property, expected);
  EXPECT_EQ(0, std::memcmp(expected, policy.signature, 16));

  // An application filter is handed the previous compiled data and decides its fate.
  PRESContentFilterPolicy next;
  PRESContentFilterPolicy_initialize(&next);
  // The earlier policy is passed as the previous one, so its handle should turn up as the old
  // compiled data of this compile.
  ASSERT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, &wanted.property, &next,
                                                                &policy, nullptr, nullptr, worker_));
  EXPECT_EQ(policy.handle, stand_.compiles.back().previous);
  // The old handle is not finalized on the filter's behalf. The built-in SQL class is treated the
  // other way, as a later test shows.
  EXPECT_TRUE(stand_.finalized.empty());

  // A refusal reports the filter's code.
  stand_.answer = 2;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), &failReason, &endpoint, &wanted.property,
                                                                &next, nullptr, nullptr, nullptr, worker_));
  EXPECT_EQ(2, failReason);
  EXPECT_TRUE(log_.contains("content filter compile error 2"));
  stand_.answer = 0;
  // Finalizing the policy passes its handle, 0x1000, back to the filter. The handle of next,
  // 0x1001, is not in the list because next is never finalized here.
  PRESParticipant_finalizeContentFilteredTopicPolicy(&policy);
  EXPECT_EQ(std::vector<void *>{policy.handle}, stand_.finalized);

  // 101 parameters are refused before anything is compiled.
  wanted.property.parameterCount = 101;
  const size_t compiles = stand_.compiles.size();
  EXPECT_EQ(0, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, &wanted.property,
                                                                &next, nullptr, nullptr, nullptr, worker_));
  EXPECT_EQ(compiles, stand_.compiles.size());
}

// The compile gets the parameters as one pointer each, and there is room for a hundred.
TEST_F(ContentFilteredTopicTest, AnEndpointPolicyTakesAHundredParametersAndRefusesOneMore) {
  int endpoint = 0;
  // The hundredth parameter has index 99, so the expression refers to the last one the limit
  // allows.
  PackedProperty hundred("f", "Square", "Stand", "h = %99", numbered(100));
  PRESContentFilterPolicy policy;
  PRESContentFilterPolicy_initialize(&policy);
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), &failReason, &endpoint, &hundred.property,
                                                                &policy, nullptr, nullptr, nullptr, worker_))
      << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(1, policy.doFilter);
  ASSERT_EQ(1u, stand_.compiles.size());
  // Compares all hundred strings in order, so one that was dropped, cut short or swapped would
  // show.
  EXPECT_EQ(numbered(100), stand_.compiles[0].parameters);
  PRESParticipant_finalizeContentFilteredTopicPolicy(&policy);

  PackedProperty more("f", "Square", "Stand", "h = %100", numbered(101));
  PRESContentFilterPolicy refused;
  PRESContentFilterPolicy_initialize(&refused);
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), &failReason, &endpoint, &more.property,
                                                                &refused, nullptr, nullptr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("(property->parameterLength > 100)")) << log_.text();
  // The one compile is that of the accepted policy above.
  EXPECT_EQ(1u, stand_.compiles.size()) << "nothing compiled";
  // A refused policy stays as initialize left it, with filtering off, so a caller who ignores the
  // result does not filter with a missing handle.
  EXPECT_EQ(0, refused.doFilter);
}

// For the built-in SQL class the old compiled data is finalized by the policy code and not handed
// to the filter, the reverse of what an application filter sees.
TEST_F(ContentFilteredTopicTest, TheBuiltinSqlFilterFinalizesThePreviousCompiledDataOnce) {
  // A recorder of its own, registered under a built-in class name. Its handles start at 0x1000
  // again: first gets 0x1000 and second 0x1001.
  RecordingFilter sql;
  PRESContentFilter f = sql.filter();
  ASSERT_EQ(1, PRESParticipant_registerContentFilterType(me_.get(), nullptr, "DDSSQL", &f, 1, worker_));
  PackedProperty property("f", "Square", "DDSSQL", "h = %0", {"'5'"});
  int endpoint = 0;
  PRESContentFilterPolicy first, second;
  PRESContentFilterPolicy_initialize(&first);
  PRESContentFilterPolicy_initialize(&second);
  ASSERT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, &property.property,
                                                                &first, nullptr, nullptr, nullptr, worker_));
  ASSERT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, &property.property,
                                                                &second, &first, nullptr, nullptr, worker_));
  // The filter is told of no earlier data, although first was passed as the previous policy. If it
  // were told, it might release the same handle a second time.
  EXPECT_EQ(nullptr, sql.compiles.back().previous);
  EXPECT_EQ(std::vector<void *>{first.handle}, sql.finalized);
  // The same policy recompiled in place.
  ASSERT_EQ(1, PRESParticipant_createContentFilteredTopicPolicy(me_.get(), nullptr, &endpoint, &property.property,
                                                                &second, &second, nullptr, nullptr, worker_));
  // In place, the old handle has to be remembered before the new one overwrites it: 0x1001 is
  // finalized, and not the 0x1002 that the third compile returned.
  EXPECT_EQ((std::vector<void *>{first.handle, reinterpret_cast<void *>(0x1001)}), sql.finalized);
}

// Shows that the signature depends on the content alone: equal strings give equal digests, and one
// changed character gives a different one.
TEST(ContentFilterPropertySignature, DigestsTheUsedBytesWithoutTheLastTerminator) {
  // a and b differ in a single character of their parameter, while again repeats a in storage of
  // its own.
  PackedProperty a("f", "Square", "Stand", "x = %0", {"'1'"});
  PackedProperty b("f", "Square", "Stand", "x = %0", {"'2'"});
  PackedProperty again("f", "Square", "Stand", "x = %0", {"'1'"});
  unsigned char sa[16], sb[16], sAgain[16];
  PRESContentFilterProperty_computeSignature(&a.property, sa);
  PRESContentFilterProperty_computeSignature(&b.property, sb);
  PRESContentFilterProperty_computeSignature(&again.property, sAgain);
  EXPECT_NE(0, std::memcmp(sa, sb, 16));
  EXPECT_EQ(0, std::memcmp(sa, sAgain, 16));
  uint8_t direct[16];
  // The reference digest covers the packed bytes except the final one, so leaving that terminator
  // in or out on one side only would break the match.
  QEXOsapiMD5_compute(direct, a.bytes.data(), static_cast<int>(a.bytes.size()) - 1);
  EXPECT_EQ(0, std::memcmp(direct, sa, 16));

  // The same strings held apart digest alike.
  PRESContentFilterProperty apart = a.property;
  // Without the packed buffer the digest has to be built from the separate string pointers, which
  // still lead into the storage of a. It must equal the digest of the packed form.
  apart.buffer = nullptr;
  unsigned char sApart[16];
  PRESContentFilterProperty_computeSignature(&apart, sApart);
  EXPECT_EQ(0, std::memcmp(sa, sApart, 16));

  // An empty property's signature is all zero, every one of its 16 bytes.
  PRESContentFilterProperty empty{};
  unsigned char zero[16];
  // Filled with a non-zero pattern first, so that zeros afterwards can only have been written by
  // the function.
  std::memset(zero, 0xAA, sizeof zero);
  PRESContentFilterProperty_computeSignature(&empty, zero);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(0, zero[i]) << i;
}

TEST(ContentFilterDefaults, PolicyAndPropertyDefaults) {
  PRESContentFilterPolicy policy;
  // Starts from garbage, so a field that initialize skipped would keep 0x5A in its bytes and fail
  // the checks below.
  std::memset(&policy, 0x5A, sizeof policy);
  PRESContentFilterPolicy_initialize(&policy);
  EXPECT_EQ(nullptr, policy.filterTypeWR._manager);
  EXPECT_EQ(1, policy.evaluateOnSerializedEnabled);
  EXPECT_EQ(0, policy.doFilter);
  PRESContentFilteredTopicProperty property;
  // Returns the pointer it was given, so the call can be used directly as an argument.
  EXPECT_EQ(&property, PRESParticipant_getDefaultContentFilteredTopicProperty(&property));
  ASSERT_NE(nullptr, property.imutable.compile);
  void *compiled = nullptr;
  // The default compile works with every input null or empty and returns 0 for success, along with
  // the fixed marker as compiled data.
  EXPECT_EQ(0, property.imutable.compile(nullptr, &compiled, "", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(reinterpret_cast<void *>(PRES_DEFAULT_CONTENT_FILTER_COMPILED_DATA), compiled);
  EXPECT_EQ(0, property.imutable.vendorSpecificEntity);
  EXPECT_STREQ("QEXSQLFILTER", PRESParticipant_getDefaultContentFilterName());
  EXPECT_TRUE(PRESContentFilter_isBuiltinSqlClass("DDSSQL"));
  EXPECT_TRUE(PRESContentFilter_isBuiltinSqlClass("DDSSTRINGMATCH"));
  // The default filter is not one of the built-in SQL classes, so the special handling of previous
  // compiled data does not extend to it. A null name is accepted and gives false.
  EXPECT_FALSE(PRESContentFilter_isBuiltinSqlClass("QEXSQLFILTER"));
  EXPECT_FALSE(PRESContentFilter_isBuiltinSqlClass(nullptr));
}

// The printers write to the log, so the test places a cursor on the record, prints both areas and
// searches the captured text.
TEST_F(ContentFilteredTopicTest, ThePrintersShowTheRecord) {
  PRESContentFilteredTopic *cft = createCft("Printed", "k = 7");
  ASSERT_NE(nullptr, cft);
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, me_->contentFilteredTopicCursorPerWorker->_objectPerWorker));
  ASSERT_EQ(1, REDACursor_start(c, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &cft->_selfWR));
  // Cleared once the cursor is in place, so the text holds only what the two printers write.
  log_.clear();
  REDACursor_printReadOnlyArea(c, 0);
  REDACursor_printReadWriteArea(c, 0);
  REDACursor_finish(c);
  const std::string text = log_.text();
  EXPECT_NE(std::string::npos, text.find("_related_topic = ")) << text;
  EXPECT_NE(std::string::npos, text.find("_filterExpression = k = 7")) << text;
  EXPECT_NE(std::string::npos, text.find("mutable.filterPolicy.doFilter = 1")) << text;
  // No reader has been associated with this topic, hence the 0.
  EXPECT_NE(std::string::npos, text.find("_numLocalEndpoint = 0")) << text;
}

}  // namespace
}  // namespace korvane::test
