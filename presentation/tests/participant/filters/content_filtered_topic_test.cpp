/*
 * Drives a content filtered topic through creation, reader association, filter updates, lookup and
 * destruction, and checks what the filter and the reader service were told at each step. A change
 * is compiled by the filter first, then the new policy is offered to the associated readers, so
 * the tests compare the filter's recorded compiles with the service's recorded notifications.
 * Compiled data shows up as numbered handles: 0x1000 for a filter's first accepted compile, 0x1001
 * for its second. Readers are disassociated before their topic is destroyed. The last test needs
 * no participant and checks how the flat property buffer is copied.
 */
#include "presentation/participant/filters/content_filtered_topic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/tests/participant/filters/content_filtered_topic_table_fixture.h"

namespace korvane::test {
namespace {

using Strings = std::vector<std::string>;

TEST_F(ContentFilteredTopicTest, ReadersAreAssociatedOnceAndEachIsOfferedTheFilter) {
  PRESContentFilteredTopic *cft = createCft("Watched", "m = %0", {"'A'"});
  ASSERT_NE(nullptr, cft);
  RecordingService service;
  FakeReader first(&service), second(&service), never(&service);
  int failReason = 0;
  // The first call passes a fail reason and the second passes nullptr, so both forms of the
  // optional argument are exercised.
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, first.get(), &failReason, worker_));
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, second.get(), nullptr, worker_));
  EXPECT_EQ(2, associated(cft));
  EXPECT_EQ(2, groupRecords());
  // One notification per association, in call order: the second association does not notify the
  // first reader again.
  ASSERT_EQ(2u, service.notifications.size());
  EXPECT_EQ(first.get(), service.notifications[0].reader);
  EXPECT_EQ(second.get(), service.notifications[1].reader);
  for (const RecordingService::Notification &n : service.notifications) {
    EXPECT_EQ("m = %0", n.expression);
    EXPECT_EQ(Strings{"'A'"}, n.parameters);
    EXPECT_EQ(cft, n.policy.endpoint);
    EXPECT_EQ(1, n.policy.doFilter);
  }
  // The signature is 16 raw octets without a terminator, hence memcmp. Two readers of an unchanged
  // filter must see the same one.
  EXPECT_EQ(0, std::memcmp(service.notifications[0].policy.signature, service.notifications[1].policy.signature, 16));

  // Associating a reader again keeps one record and one count, so the topic can still go.
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, first.get(), nullptr, worker_));
  EXPECT_EQ(2, associated(cft));
  EXPECT_EQ(2, groupRecords());

  // Disassociation is given the participant and the reader but not the topic, so the topic has to
  // be found from the reader's record.
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), first.get(), nullptr, worker_));
  EXPECT_EQ(1, associated(cft));
  // A reader that was never associated is not an error: the call succeeds and the count stays at
  // 1.
  EXPECT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), never.get(), nullptr, worker_));
  EXPECT_EQ(1, associated(cft));
  EXPECT_EQ(1, groupRecords());
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), second.get(), nullptr, worker_));
  EXPECT_EQ(0, associated(cft));
  // Three successful associations, one of them a repeat, and two effective disassociations must
  // leave 0. Had the repeat been counted, 1 would remain here and hold the topic back.
  EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, cft, worker_));

  // A service that refuses the filter fails the association.
  PRESContentFilteredTopic *other = createCft("Refused", "n = 1");
  RecordingService refusing;
  refusing.answer = 0;
  FakeReader reader(&refusing);
  EXPECT_EQ(0, PRESContentFilteredTopic_associateReader(other, reader.get(), nullptr, worker_));
}

TEST_F(ContentFilteredTopicTest, ChangedParametersReachEveryReaderOnce) {
  PRESContentFilteredTopic *cft = createCft("Tuned", "p = %0", {"'1'"});
  ASSERT_NE(nullptr, cft);
  RecordingService service;
  FakeReader a(&service), b(&service);
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, a.get(), nullptr, worker_));
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, b.get(), nullptr, worker_));
  // Copied by value because the clear on the next line destroys the notification it comes from.
  const PRESContentFilterPolicy before = service.notifications.back().policy;
  service.notifications.clear();

  int failReason = 0;
  // The buffer is built in the call and no pointer to it is kept, since the update takes it over
  // whether it succeeds or fails.
  ASSERT_EQ(1, PRESContentFilteredTopic_updateFilterParameters(cft, &failReason, parameterBuffer({"'2'"}), 1, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_EQ(2u, service.notifications.size());
  // The order in which an update visits the readers is left open; two notifications with different
  // readers are enough to show that each was reached once.
  EXPECT_NE(service.notifications[0].reader, service.notifications[1].reader);
  for (const RecordingService::Notification &n : service.notifications) {
    EXPECT_EQ(Strings{"'2'"}, n.parameters);
    EXPECT_EQ("p = %0", n.expression);
    EXPECT_NE(0, std::memcmp(before.signature, n.policy.signature, 16)) << "the signature follows the parameters";
    // Both readers get the same handle, the one after 0x1000, so an update compiles once and
    // shares the result instead of compiling per reader.
    EXPECT_EQ(reinterpret_cast<void *>(0x1001), n.policy.handle);
  }
  // An application filter receives the old compiled data itself; nothing is finalized here.
  EXPECT_EQ(reinterpret_cast<void *>(0x1000), stand_.compiles.back().previous);
  EXPECT_TRUE(stand_.finalized.empty());
  int32_t count = 0;
  char **parameters = PRESContentFilteredTopic_getFilterParameters(cft, &count, nullptr, worker_);
  ASSERT_EQ(1, count);
  EXPECT_STREQ("'2'", parameters[0]);

  // A new expression with new parameters.
  service.notifications.clear();
  // The parameter count may change along with the expression: one parameter becomes two, matching
  // %0 and %1.
  ASSERT_EQ(1, PRESContentFilteredTopic_updateFilterExpression(cft, &failReason, heapString("q = %0 and r = %1"),
                                                               parameterBuffer({"'3'", "'4'"}), 2, worker_));
  EXPECT_STREQ("q = %0 and r = %1", PRESContentFilteredTopic_getFilterExpression(cft, worker_));
  ASSERT_EQ(2u, service.notifications.size());
  EXPECT_EQ((Strings{"'3'", "'4'"}), service.notifications[0].parameters);

  // A reader whose service refuses only costs a warning.
  service.answer = 0;
  // Cleared so that the count below covers this update alone: two readers refuse, which gives two
  // warnings, while the update still returns 1.
  log_.clear();
  EXPECT_EQ(1, PRESContentFilteredTopic_updateFilterParameters(cft, nullptr, parameterBuffer({"'5'", "'6'"}), 2,
                                                               worker_));
  EXPECT_EQ(2, log_.count("failed to update reader's filter parameters"));
  // The readers and their service are locals of this test and the topic is not destroyed here, so
  // they are detached before they go out of scope.
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), a.get(), nullptr, worker_));
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), b.get(), nullptr, worker_));
}

TEST_F(ContentFilteredTopicTest, AnUpdateTakesAHundredParametersAndRefusesOneMore) {
  PRESContentFilteredTopic *cft = createCft("Wide", "w = %0", {"'0'"});
  ASSERT_NE(nullptr, cft);
  int failReason = 0;
  // Parameters are indexed from 0, so a hundred of them run from %0 to %99. This is the largest
  // count an update accepts.
  ASSERT_EQ(1, PRESContentFilteredTopic_updateFilterExpression(cft, &failReason, heapString("w = %99"),
                                                               parameterBuffer(numbered(100)), 100, worker_))
      << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(numbered(100), stand_.compiles.back().parameters);
  // Taken after the accepted update, so that an equal size later proves the length check comes
  // before any compile.
  const size_t compiles = stand_.compiles.size();

  // 101, with a new expression or without, fail the precondition; the buffers are freed and the
  // topic keeps its filter.
  log_.clear();
  EXPECT_EQ(0, PRESContentFilteredTopic_updateFilterExpression(cft, &failReason, heapString("w = %100"),
                                                               parameterBuffer(numbered(101)), 101, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("newParameterLength > 100")) << log_.text();
  EXPECT_EQ(0, PRESContentFilteredTopic_updateFilterParameters(cft, &failReason, parameterBuffer(numbered(101)), 101,
                                                               worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_EQ(compiles, stand_.compiles.size()) << "nothing compiled";
  EXPECT_STREQ("w = %99", PRESContentFilteredTopic_getFilterExpression(cft, worker_));
  int32_t count = 0;
  char **parameters = PRESContentFilteredTopic_getFilterParameters(cft, &count, nullptr, worker_);
  // The count and the last entry, index 99, still belong to the accepted update, so neither
  // refused call replaced part of the filter.
  ASSERT_EQ(100, count);
  EXPECT_STREQ("'p99'", parameters[99]);
  EXPECT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, cft, worker_));
}

TEST_F(ContentFilteredTopicTest, ARejectedChangeOfTheSqlFilterKeepsTheOldFilter) {
  // This filter records its own compiles and numbers its own handles from 0x1000, apart from the
  // fixture's stand_. It has to be registered under its class name before a topic can be created
  // with that class.
  RecordingFilter sql;
  PRESContentFilter f = sql.filter();
  ASSERT_EQ(1, PRESParticipant_registerContentFilterType(me_.get(), nullptr, "DDSSQL", &f, 1, worker_));
  PRESContentFilteredTopic *cft = createCft("Strict", "s = %0", {"'x'"}, "DDSSQL");
  ASSERT_NE(nullptr, cft);
  RecordingService service;
  FakeReader reader(&service);
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, reader.get(), nullptr, worker_));
  service.notifications.clear();

  // The filter's answer comes back unchanged: 2 is expected both as the fail reason and in the
  // logged compile error.
  sql.answer = 2;
  log_.clear();
  int failReason = 0;
  EXPECT_EQ(0, PRESContentFilteredTopic_updateFilterExpression(cft, &failReason, heapString("s = = %0"),
                                                               parameterBuffer({"'y'"}), 1, worker_));
  EXPECT_EQ(2, failReason);
  EXPECT_TRUE(log_.contains("content filter compile error 2"));
  EXPECT_TRUE(service.notifications.empty());
  // Because the old data is not handed over, it is still intact after a rejection. The topic can
  // keep handle 0x1000 without compiling again or notifying its readers.
  EXPECT_EQ(nullptr, sql.compiles.back().previous) << "the built-in filter is never handed the old data";
  EXPECT_TRUE(sql.finalized.empty());
  EXPECT_STREQ("s = %0", PRESContentFilteredTopic_getFilterExpression(cft, worker_));
  int32_t count = 0;
  EXPECT_STREQ("'x'", PRESContentFilteredTopic_getFilterParameters(cft, &count, nullptr, worker_)[0]);
  PRESContentFilterPolicy policy{};
  PRESContentFilteredTopic_getContentFilterPolicy(me_.get(), cft, &policy, worker_);
  EXPECT_EQ(reinterpret_cast<void *>(0x1000), policy.handle);

  // Accepted: the old compiled data is finalized once the readers have the new one.
  sql.answer = 0;
  ASSERT_EQ(1, PRESContentFilteredTopic_updateFilterParameters(cft, nullptr, parameterBuffer({"'z'"}), 1, worker_));
  // Since the filter was not given the old data during the compile, the topic has to finalize it
  // itself. Doing so before the readers were notified would leave them holding a dead handle.
  EXPECT_EQ(std::vector<void *>{reinterpret_cast<void *>(0x1000)}, sql.finalized);
  ASSERT_EQ(1u, service.notifications.size());
  EXPECT_EQ(reinterpret_cast<void *>(0x1001), service.notifications[0].policy.handle);
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), reader.get(), nullptr, worker_));
  ASSERT_EQ(1, PRESParticipant_destroyContentFilteredTopic(me_.get(), nullptr, cft, worker_));
  // Destroying the topic finalizes its current data, so each of the two handles is released
  // exactly once, the replaced one first.
  EXPECT_EQ((std::vector<void *>{reinterpret_cast<void *>(0x1000), reinterpret_cast<void *>(0x1001)}),
            sql.finalized);
}

TEST_F(ContentFilteredTopicTest, ARejectedChangeOfAnApplicationFilterRestoresTheOldFilter) {
  PRESContentFilteredTopic *cft = createCft("Custom", "t = %0", {"'1'"});
  ASSERT_NE(nullptr, cft);
  RecordingService service;
  FakeReader reader(&service);
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, reader.get(), nullptr, worker_));
  service.notifications.clear();

  // The filter refuses the change and is handed the old compiled data with it; the old filter is
  // compiled again and offered to the readers.
  stand_.refused = "bad";
  int failReason = 0;
  log_.clear();
  EXPECT_EQ(0, PRESContentFilteredTopic_updateFilterParameters(cft, &failReason, parameterBuffer({"bad"}), 1,
                                                               worker_));
  EXPECT_EQ(1, failReason);
  EXPECT_TRUE(log_.contains("content filter compile error 1"));
  // The three compiles are the creation, the refused change and the restoration of the old filter.
  ASSERT_EQ(3u, stand_.compiles.size());
  EXPECT_EQ(reinterpret_cast<void *>(0x1000), stand_.compiles[1].previous);
  EXPECT_EQ("t = %0", stand_.compiles[2].expression);
  EXPECT_EQ(Strings{"'1'"}, stand_.compiles[2].parameters);
  int32_t count = 0;
  char **parameters = PRESContentFilteredTopic_getFilterParameters(cft, &count, nullptr, worker_);
  ASSERT_EQ(1, count);
  EXPECT_STREQ("'1'", parameters[0]);
  ASSERT_EQ(1u, service.notifications.size());
  // The old filter returns under a new handle. 0x1000 was given to the filter with the refused
  // change and can no longer be relied on, so the reader must be moved to 0x1001 although its
  // expression and parameters are unchanged.
  EXPECT_EQ(reinterpret_cast<void *>(0x1001), service.notifications[0].policy.handle);
  EXPECT_EQ(Strings{"'1'"}, service.notifications[0].parameters);
  PRESContentFilterPolicy policy{};
  PRESContentFilteredTopic_getContentFilterPolicy(me_.get(), cft, &policy, worker_);
  EXPECT_EQ(reinterpret_cast<void *>(0x1001), policy.handle);
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), reader.get(), nullptr, worker_));
}

TEST_F(ContentFilteredTopicTest, APropertyThatFillsThePoolBufferExactlyFits) {
  // name, related topic, filter class, expression and the parameter, each with its terminator.
  const std::string fixed = std::string("Fit") + '\0' + "Square" + '\0' + "Stand" + '\0' + "u = %0" + '\0';
  // The fixed strings take 4 + 7 + 6 + 7 = 24 octets with their terminators, and one more is kept
  // for the parameter's own. With a maximum of 256, for example, the parameter would be 231
  // characters long.
  const std::string parameter(static_cast<size_t>(propertyMaxLength_) - fixed.size() - 1, 'v');
  PRESContentFilteredTopic *cft = createCft("Fit", "u = %0", {parameter});
  ASSERT_NE(nullptr, cft);
  RecordingService service;
  FakeReader reader(&service);
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, reader.get(), nullptr, worker_)) << log_.text();

  // One octet more does not fit: the update fails naming the field, and the topic keeps its filter.
  log_.clear();
  // The extra character makes the property one octet longer than the maximum, which is the current
  // length the log message has to report.
  EXPECT_EQ(0, PRESContentFilteredTopic_updateFilterParameters(cft, nullptr, parameterBuffer({parameter + "v"}), 1,
                                                               worker_));
  EXPECT_TRUE(log_.contains("!copy content filtered property \"filter parameters\" field: reached maximum length "
                            "for content filter property (current length: " +
                            std::to_string(propertyMaxLength_ + 1) +
                            ", max. length: " + std::to_string(propertyMaxLength_) + ")"))
      << log_.text();
  int32_t count = 0;
  EXPECT_EQ(parameter, PRESContentFilteredTopic_getFilterParameters(cft, &count, nullptr, worker_)[0]);
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), reader.get(), nullptr, worker_));
}

TEST_F(ContentFilteredTopicTest, ReadersAreFoundByTheirTopicsNameOrTheRelatedTopicsName) {
  PRESContentFilteredTopic *cft = createCft("Found", "w = 1");
  ASSERT_NE(nullptr, cft);
  RecordingService service;
  FakeReader reader(&service);
  int isRelated = -1;
  // The topic already exists, yet nothing is found: the lookup returns associated readers, and
  // there are none so far.
  EXPECT_EQ(nullptr, PRESContentFilteredTopic_lookupDataReader(me_.get(), "Found", &isRelated, worker_));
  ASSERT_EQ(1, PRESContentFilteredTopic_associateReader(cft, reader.get(), nullptr, worker_));
  EXPECT_EQ(reader.get(), PRESContentFilteredTopic_lookupDataReader(me_.get(), "Found", &isRelated, worker_));
  EXPECT_EQ(0, isRelated);
  // "Square" is the related topic's name. The same reader is found through it, and the flag tells
  // the caller which of the two names matched.
  EXPECT_EQ(reader.get(), PRESContentFilteredTopic_lookupDataReader(me_.get(), "Square", &isRelated, worker_));
  EXPECT_EQ(1, isRelated);
  EXPECT_EQ(nullptr, PRESContentFilteredTopic_lookupDataReader(me_.get(), "Elsewhere", &isRelated, worker_));
  // The flag was 1 from the lookup before, so a miss must reset it and not leave the old value
  // behind.
  EXPECT_EQ(0, isRelated);
  ASSERT_EQ(1, PRESContentFilteredTopic_disassociateReader(me_.get(), reader.get(), nullptr, worker_));
}

TEST(ContentFilterPropertyCopy, CopiesIntoTheDestinationsOwnBufferWhenItFits) {
  // Five fields lie back to back, each ended by a zero: name at 0, related topic at 2, filter
  // class at 4, expression at 6 and parameters from 13. The literal's implicit terminator ends
  // "'2'", which makes 21 octets in all.
  char source[] = "n\0r\0f\0e = %0\0'1'\0'2'";
  PRESContentFilterProperty src{};
  src.buffer = source;
  src.length = src.maximum = static_cast<int32_t>(sizeof source);
  src.contentFilterName = source;
  src.relatedTopicName = source + 2;
  src.filterName = source + 4;
  src.filterExpression = source + 6;
  // Points at the first parameter only; the second follows its terminator, so parameterCount is
  // needed to know where the list ends.
  src.parameters = source + 13;
  src.parameterCount = 2;

  // Exactly as large as the source, so the copy must succeed with no octet to spare.
  std::vector<char> room(sizeof source);
  PRESContentFilterProperty dst{};
  dst.buffer = room.data();
  dst.maximum = static_cast<int32_t>(room.size());
  ASSERT_EQ(1, PRESContentFilterProperty_copyToBuffer(&dst, &src));
  EXPECT_EQ(0, std::memcmp(source, room.data(), sizeof source));
  EXPECT_STREQ("e = %0", dst.filterExpression);
  // The copied pointers must be rebased onto the destination's buffer, at the same offset 13.
  // Pointers left in the source would dangle once the source is gone.
  EXPECT_EQ(room.data() + 13, dst.parameters);
  EXPECT_EQ(2, dst.parameterCount);
  EXPECT_EQ(src.length, dst.length);

  PRESContentFilterProperty small{};
  // 20 octets for a property of 21, one too few.
  std::vector<char> tight(sizeof source - 1);
  small.buffer = tight.data();
  small.maximum = static_cast<int32_t>(tight.size());
  EXPECT_EQ(0, PRESContentFilterProperty_copyToBuffer(&small, &src));
  // A source whose strings run past its stated length still never writes past the destination.
  src.length = 4;
  // The stated length of 4 would fit into 20 octets, but the strings still need 21, so the copy
  // has to measure what it writes and not trust src.length.
  EXPECT_EQ(0, PRESContentFilterProperty_copyToBuffer(&small, &src));
}

}  // namespace
}  // namespace korvane::test
