// The content-filter and topic-data notifications the participant hands the service, on a real
// service's keyed reader: the new policy reaches the record and the reader's store, an enabled
// reader is re-announced with its new filter property, a property too long for the record's
// buffer leaves no stale filter text behind, a disabled reader stores without announcing, and a
// reader being destroyed is left alone.
#include "presentation/service/status/service_notifications.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/collator/reader_collator.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/tests/service/reader_matching_fixture.h"

namespace korvane::test {
namespace {

class ServiceNotificationsTest : public ReaderMatchingFixture {
 protected:
  void SetUp() override {
    ReaderMatchingFixture::SetUp();
    if (HasFatalFailure()) return;
    config_.onAfterLocalEndpointPropertyChanged = [](PRESPsServiceLocalEndpointConfigListener *, const MIGRtpsGuid *,
                                                     const void *finalProperty, REDAWorker *) {
      const auto *f = static_cast<const PRESPsAnonReaderProperty *>(finalProperty);
      const char *announced = f->parameter.contentFilterProperty.filterExpression;
      current_->announced_.push_back(announced != nullptr ? announced : "(none)");
    };
    current_ = this;
    service_->_localEndpointConfigListener.store(&config_);
  }
  void TearDown() override {
    if (service_ != nullptr) service_->_localEndpointConfigListener.store(nullptr);
    current_ = nullptr;
    ReaderMatchingFixture::TearDown();
  }
  // A filter property of one expression and no parameters.
  static PRESContentFilterProperty propertyOf(std::string &expression) {
    static char cft[] = "FilteredSquares", related[] = "Squares", filter[] = "DDSSQL";
    PRESContentFilterProperty p{};
    p.contentFilterName = cft;
    p.relatedTopicName = related;
    p.filterName = filter;
    p.filterExpression = expression.data();
    p.length = static_cast<int32_t>(sizeof cft + sizeof related + sizeof filter + expression.size() + 1);
    return p;
  }
  int notify(PRESLocalEndpoint *reader, const PRESContentFilterPolicy &policy, const PRESContentFilterProperty &p) {
    return ops()->notifyOfContentFilterPolicyChange(ops(), reader, 1, &policy, &p, worker_);
  }
  const char *storedExpression(PRESLocalEndpoint *reader) {
    return recordOf(reader)->_contentFilterProperty.filterExpression;
  }
  PRESPsServiceLocalEndpointConfigListener config_{};
  std::vector<std::string> announced_;
  static inline ServiceNotificationsTest *current_ = nullptr;
};

// The first filter is stored and announced; a second one whose property does not fit the record's
// buffer still reaches the store, and the reader is announced without a filter (writers stop
// filtering for it) with the warning, rather than with the first expression it no longer applies.
TEST_F(ServiceNotificationsTest, AnOverLongFilterPropertyLeavesNoStaleFilterWhileTheNewPolicyReachesTheStore) {
  ASSERT_EQ(PRES_ENTITY_STATE_ENABLED, reader_->parent.state.load());
  int first = 0, second = 0;
  PRESContentFilterPolicy policy{};
  policy.handle = &first;
  std::string expression = "x > 10";
  ASSERT_EQ(1, notify(reader_, policy, propertyOf(expression))) << log_.text();
  PRESPsServiceReaderRW *rw = recordOf(reader_);
  ASSERT_NE(nullptr, rw->contentFilter);
  EXPECT_EQ(&first, rw->contentFilter->handle);
  EXPECT_EQ(rw->contentFilter, rw->_collator->_contentFilter) << "the store filters with the record's policy";
  ASSERT_NE(nullptr, storedExpression(reader_));
  EXPECT_STREQ("x > 10", storedExpression(reader_));
  ASSERT_EQ(std::vector<std::string>{"x > 10"}, announced_);

  std::string tooLong(static_cast<size_t>(service_->contentFilterPropertyMaxLength), 'y');
  policy.handle = &second;
  log_.clear();
  EXPECT_EQ(1, notify(reader_, policy, propertyOf(tooLong))) << log_.text();
  EXPECT_EQ(&second, rw->contentFilter->handle) << "the new policy is in place";
  EXPECT_EQ(rw->contentFilter, rw->_collator->_contentFilter);
  EXPECT_EQ(nullptr, storedExpression(reader_)) << "no stale expression is kept";
  EXPECT_EQ(0, rw->_contentFilterProperty.length);
  EXPECT_TRUE(log_.contains("Inconsistent contentfilter_property_max_length")) << log_.text();
  ASSERT_EQ(2u, announced_.size());
  EXPECT_EQ("(none)", announced_[1]);
}

// A disabled reader stores the filter in its record and store and is not announced; a reader being
// destroyed keeps what it had.
TEST_F(ServiceNotificationsTest, ADisabledReaderStoresWithoutAnnouncingAndADestroyedOneIsLeftAlone) {
  PRESLocalEndpoint *disabled = addReader();
  PRESLocalEndpoint *dying = addReader();
  ASSERT_TRUE(disabled != nullptr && dying != nullptr);
  disabled->parent.state.store(PRES_ENTITY_STATE_CREATED);
  dying->parent.state.store(PRES_ENTITY_STATE_SHUTDOWN_WOKEN);
  int handle = 0;
  PRESContentFilterPolicy policy{};
  policy.handle = &handle;
  std::string expression = "color = 'BLUE'";
  EXPECT_EQ(1, notify(disabled, policy, propertyOf(expression))) << log_.text();
  ASSERT_NE(nullptr, recordOf(disabled)->contentFilter);
  EXPECT_EQ(&handle, recordOf(disabled)->contentFilter->handle);
  EXPECT_STREQ("color = 'BLUE'", storedExpression(disabled));
  EXPECT_TRUE(announced_.empty());

  EXPECT_EQ(1, notify(dying, policy, propertyOf(expression))) << log_.text();
  EXPECT_EQ(nullptr, recordOf(dying)->contentFilter);
  EXPECT_EQ(nullptr, storedExpression(dying));
  EXPECT_TRUE(announced_.empty());
  dying->parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// The topic-data notification names the topic type's strings from the participant's tables; a
// participant that is not enabled cannot, and nothing is announced.
TEST_F(ServiceNotificationsTest, TopicDataOfADisabledParticipantFailsWithTheNamesUnread) {
  participant_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
  uint8_t data[] = {1};
  const PRESSequenceOctet topicData{sizeof data, sizeof data, data};
  EXPECT_EQ(0, ops()->notifyOfTopicDataChange(ops(), &squaresType_, &topicData, worker_));
  EXPECT_TRUE(log_.contains("!getType/TopicName")) << log_.text();
  EXPECT_TRUE(announced_.empty());
  participant_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_EQ(1, ops()->notifyOfTopicDataChange(ops(), &squaresType_, &topicData, worker_)) << log_.text();
  EXPECT_EQ(1u, announced_.size()) << "the fixture's reader of the topic type";
}

}  // namespace
}  // namespace korvane::test
