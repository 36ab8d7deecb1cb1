// Publisher and subscriber records: the copies between a group property and its record, the
// members an enabled group fixes, and the reading back into a caller's property.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "presentation/service/records/group_record.h"
#include "presentation/tests/service/service_fixture.h"

namespace korvane::test {
namespace {

// Room that a record or a caller's property would hold: names, group data, partition text.
struct GroupBuffers {
  char name[PRES_ENTITY_NAME_BUFFER_SIZE] = {};
  char roleName[PRES_ENTITY_NAME_BUFFER_SIZE] = {};
  uint8_t groupData[32] = {};
  char partition[256] = {};
  // Lends this object's arrays to a name policy and an octet sequence, so it must outlive whatever
  // it is attached to. The sequence starts with length 0 and a maximum of 32, leaving the copy to
  // set the length. Partition text is not attached here: a record holds its partition as a table
  // reference, so only a caller's property needs room for it.
  void attach(PRESEntityNameQosPolicy *n, PRESSequenceOctet *data) {
    n->name = name;
    n->roleName = roleName;
    *data = {sizeof groupData, 0, groupData};
  }
};

// Puts the publisher and subscriber functions under common names, so one test body serves both.
// The primary template is only declared, so a pair without a specialization fails to compile
// instead of testing nothing.
template <typename RW, typename Property>
struct GroupKind;

template <>
struct GroupKind<PRESPsServiceWriterGroupRW, PRESPsWriterGroupProperty> {
  static void initialize(PRESPsWriterGroupProperty *p) { PRESPsWriterGroupProperty_initialize(p); }
  // Returns a reference, so tests can assign, attach or alter the name policy in place without
  // knowing that the two property types call it by different names.
  static PRESEntityNameQosPolicy &name(PRESPsWriterGroupProperty &p) { return p.publisherName; }
  // A nonzero enabled makes the copy refuse changes to the fixed members; 0 lets every member be
  // set. The fail reason pointer may be null, as the tests that expect success pass it.
  static int copyFrom(int *f, PRESPsServiceWriterGroupRW *rw, PRESPsService *s, const PRESPsWriterGroupProperty *p,
                      int enabled, REDAWorker *w) {
    return PRESPsServiceWriterGroupRW_copyFromProperty(f, rw, s, p, enabled, w);
  }
  static int copyTo(const PRESPsServiceWriterGroupRW *rw, PRESPsWriterGroupProperty *p, PRESPsService *s,
                    REDAWorker *w) {
    return PRESPsServiceWriterGroupRW_copyToProperty(rw, p, s, w);
  }
};

template <>
struct GroupKind<PRESPsServiceReaderGroupRW, PRESPsReaderGroupProperty> {
  static void initialize(PRESPsReaderGroupProperty *p) { PRESPsReaderGroupProperty_initialize(p); }
  static PRESEntityNameQosPolicy &name(PRESPsReaderGroupProperty &p) { return p.subscriberName; }
  static int copyFrom(int *f, PRESPsServiceReaderGroupRW *rw, PRESPsService *s, const PRESPsReaderGroupProperty *p,
                      int enabled, REDAWorker *w) {
    return PRESPsServiceReaderGroupRW_copyFromProperty(f, rw, s, p, enabled, w);
  }
  static int copyTo(const PRESPsServiceReaderGroupRW *rw, PRESPsReaderGroupProperty *p, PRESPsService *s,
                    REDAWorker *w) {
    return PRESPsServiceReaderGroupRW_copyToProperty(rw, p, s, w);
  }
};

// Holds one record with its buffers, plus the strings and bytes that the properties from
// makeProperty point into. Pair is never created as a value; it only carries the record type and
// the property type to the tests.
template <typename Pair>
class GroupRecordTest : public ServiceRecordTest {
 protected:
  using RW = typename Pair::first_type;
  using Property = typename Pair::second_type;
  using Kind = GroupKind<RW, Property>;

  void SetUp() override {
    ServiceRecordTest::SetUp();
    // The limit of 256 is what the over-long partition in a later test exceeds: 256 characters and
    // a terminator need 257 bytes.
    createPartitionTable(256);
    recordBuffers_.attach(&rw_._groupName, &rw_._groupData);
    // Marks the record as having no partition yet, before the first copy looks at the reference;
    // the zeroes left by rw_{} are not relied on to mean that.
    REDAWeakReference_setInvalid(&rw_._partition);
  }
  void TearDown() override {
    PRESPartitionQosPolicy none{};
    // Replaces the record's partition with an empty one while the service and its table still
    // exist, so the base teardown has to come last.
    PRESPsService_updateGroupPartition(service_.get(), &rw_._partition, &none, worker_);
    ServiceRecordTest::TearDown();
  }
  // A property with names, group data and a partition, every fixed member set apart from its default.
  Property makeProperty(const char *partition = "P1,P2") {
    // The result points into partition_, data_, name_ and role_, so a second call rewrites the
    // storage behind a property made earlier. Use the earlier one up, or copy it into a record,
    // before calling again.
    Property p;
    Kind::initialize(&p);
    p.presentation = {2, 1, 1};
    p.exclusiveAreaSetting = 3;
    p.entityFactory.autoenableCreatedEntities = 0;
    // Only the address matters: it is a recognizable pointer to compare after reading back.
    p.userObject = &rw_;
    partition_ = partition;
    // The maximum counts the terminator and the length does not: "P1,P2" gives 6 and 5.
    p.partition = {static_cast<uint32_t>(partition_.size() + 1), static_cast<uint32_t>(partition_.size()),
                   partition_.data()};
    data_ = {1, 2, 3};
    p.groupData = {static_cast<uint32_t>(data_.size()), static_cast<uint32_t>(data_.size()), data_.data()};
    name_ = "publisher";
    role_ = "role";
    Kind::name(p) = {name_.data(), role_.data()};
    // Only the writer group's property has an asynchronous publisher policy. The branch is
    // discarded at compile time for reader groups, where these members would not compile.
    if constexpr (std::is_same_v<Property, PRESPsWriterGroupProperty>) {
      p.asynchronousPublisher.disableAsynchronousWrite = 1;
      p.asynchronousPublisher.thread.priority = 7;
    }
    return p;
  }
  std::string partitionOf(const RW &rw) {
    char text[256];
    // The length starts at 0 and is filled in by the copy; the string is then built from that
    // length, not from a terminator.
    PRESPartitionQosPolicy out{sizeof text, 0, text};
    EXPECT_EQ(PRESPsService_copyGroupPartition(service_.get(), &out, &rw._partition, worker_), 1);
    return std::string(text, out._length);
  }

  GroupBuffers recordBuffers_;
  RW rw_{};
  std::string partition_, name_, role_;
  std::vector<uint8_t> data_;
};

using GroupKinds = ::testing::Types<std::pair<PRESPsServiceWriterGroupRW, PRESPsWriterGroupProperty>,
                                    std::pair<PRESPsServiceReaderGroupRW, PRESPsReaderGroupProperty>>;
// Each typed test below runs once for writer groups and once for reader groups. Fixture members
// need this-> there, because the base class depends on the type parameter.
TYPED_TEST_SUITE(GroupRecordTest, GroupKinds);

// Goes from property to record, back to a property, and on to a second record, then compares the
// two records. A member dropped by copyFrom would be missing from both records and compare equal,
// so the first record is also checked directly against the values put in.
TYPED_TEST(GroupRecordTest, CopyToThenCopyFromIsTheIdentity) {
  using Kind = typename TestFixture::Kind;
  auto property = this->makeProperty();
  ASSERT_EQ(Kind::copyFrom(nullptr, &this->rw_, this->service_.get(), &property, 0, this->worker_), 1);
  EXPECT_EQ(this->rw_._accessScope, 2);
  EXPECT_EQ(this->rw_._exclusiveAreaSetting, 3);
  EXPECT_EQ(this->rw_._entityFactoryAutoenable, 0);
  EXPECT_STREQ(this->rw_._groupName.name, "publisher");
  EXPECT_EQ(this->partitionOf(this->rw_), "P1,P2");
  this->rw_._groupUserObject = property.userObject;  // the service core stores the creator's pointer

  // Read back into a caller's property with room for everything, then into a second record.
  typename TestFixture::Property readBack;
  Kind::initialize(&readBack);
  GroupBuffers callerBuffers;
  callerBuffers.attach(&Kind::name(readBack), &readBack.groupData);
  // attach() gives no room for partition text, so it is supplied separately; without it the
  // partition would be left out of the read-back.
  readBack.partition = {sizeof callerBuffers.partition, 0, callerBuffers.partition};
  ASSERT_EQ(Kind::copyTo(&this->rw_, &readBack, this->service_.get(), this->worker_), 1);
  EXPECT_EQ(readBack.userObject, &this->rw_);
  EXPECT_STREQ(readBack.partition.str, "P1,P2");
  EXPECT_EQ(readBack.groupData._length, 3u);

  typename TestFixture::RW second{};
  GroupBuffers secondBuffers;
  secondBuffers.attach(&second._groupName, &second._groupData);
  REDAWeakReference_setInvalid(&second._partition);
  ASSERT_EQ(Kind::copyFrom(nullptr, &second, this->service_.get(), &readBack, 0, this->worker_), 1);
  second._groupUserObject = this->rw_._groupUserObject;  // kept by the service core, not by the copy
  // The records differ only in where their buffers are.
  using RW = typename TestFixture::RW;
  // Gives the record's bytes with its buffer addresses blanked. The name policy is cleared whole,
  // but only the pointer of the group data, so its length and maximum are still compared. The
  // partition reference is compared as well, so equal text must have led both records to equal
  // references.
  auto withoutBuffers = [](const RW &rw) {
    std::vector<unsigned char> bytes(sizeof rw);
    std::memcpy(bytes.data(), static_cast<const void *>(&rw), sizeof rw);
    std::memset(bytes.data() + offsetof(RW, _groupName), 0, sizeof rw._groupName);
    std::memset(bytes.data() + offsetof(RW, _groupData) + offsetof(PRESSequenceOctet, _buffer), 0, sizeof(void *));
    return bytes;
  };
  EXPECT_EQ(withoutBuffers(this->rw_), withoutBuffers(second));
  // The contents behind the blanked pointers are not part of the byte comparison, so they are
  // checked on their own.
  EXPECT_STREQ(second._groupName.roleName, "role");
  EXPECT_EQ(std::memcmp(second._groupData._buffer, this->rw_._groupData._buffer, 3), 0);
  PRESPartitionQosPolicy none{};
  // TearDown only clears the partition of rw_, so the second record's has to be cleared here.
  PRESPsService_updateGroupPartition(this->service_.get(), &second._partition, &none, this->worker_);
}

// Each member that an enabled group fixes: changing it (with a new partition beside it) fails with
// 0x020D1005 and leaves the record and its partition as they were.
TYPED_TEST(GroupRecordTest, EnabledGroupRefusesEachImmutableMember) {
  using Kind = typename TestFixture::Kind;
  using Property = typename TestFixture::Property;
  auto base = this->makeProperty();
  ASSERT_EQ(Kind::copyFrom(nullptr, &this->rw_, this->service_.get(), &base, 0, this->worker_), 1);
  // Each entry moves one fixed member off the value makeProperty stored, such as access scope from
  // 2 to 1 or exclusive area from 3 to 4; an entry equal to the stored value would test nothing. A
  // null name counts as a change from "publisher".
  std::vector<std::pair<const char *, std::function<void(Property &)>>> changes = {
      {"access scope", [](Property &p) { p.presentation.accessScope = 1; }},
      {"coherent access", [](Property &p) { p.presentation.coherentAccess = 0; }},
      {"ordered access", [](Property &p) { p.presentation.orderedAccess = 0; }},
      {"exclusive area", [](Property &p) { p.exclusiveAreaSetting = 4; }},
      {"vendor flag", [](Property &p) { p.vendorSpecificEntity = 1; }},
      {"name", [](Property &p) { Kind::name(p).name = nullptr; }},
      {"role name", [](Property &p) { Kind::name(p).roleName = const_cast<char *>("other"); }},
  };
  if constexpr (std::is_same_v<Property, PRESPsWriterGroupProperty>) {
    changes.push_back({"asynchronous write", [](Property &p) { p.asynchronousPublisher.disableAsynchronousWrite = 0; }});
    changes.push_back({"batch thread", [](Property &p) { p.asynchronousPublisher.asynchronousBatchThread.stackSize = 1; }});
    changes.push_back(
        {"topic-query thread", [](Property &p) { p.asynchronousPublisher.topicQueryPublicationThread.mask = 2; }});
  }
  std::string otherPartition = "Q";
  for (auto &[what, change] : changes) {
    // Starts again from the accepted property, so each pass changes exactly one fixed member. The
    // copy is shallow and shares the name and group data buffers with base.
    Property p = base;
    p.partition = {2, 1, otherPartition.data()};
    // An enabled group may change this member, and it was stored as 0. A copy that wrote it before
    // checking the fixed members would therefore show up in the byte comparison below.
    p.entityFactory.autoenableCreatedEntities = 1;
    change(p);
    // The snapshot covers the record's own bytes but not the partition text, which lives in the
    // table; partitionOf checks that separately.
    std::vector<unsigned char> before(sizeof this->rw_);
    std::memcpy(before.data(), static_cast<const void *>(&this->rw_), before.size());
    int failReason = 0;
    // Without this, the message from the previous pass would satisfy the log check.
    this->log_.clear();
    EXPECT_EQ(Kind::copyFrom(&failReason, &this->rw_, this->service_.get(), &p, 1, this->worker_), 0) << what;
    EXPECT_EQ(failReason, 0x020D1005) << what;
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void *>(&this->rw_), before.size()), 0) << what;
    EXPECT_EQ(this->partitionOf(this->rw_), "P1,P2") << what;
    EXPECT_TRUE(this->log_.contains("!modify immutable property of pres ps")) << what;
  }
}

TYPED_TEST(GroupRecordTest, EnabledGroupTakesPartitionGroupDataAndEntityFactory) {
  using Kind = typename TestFixture::Kind;
  auto property = this->makeProperty();
  ASSERT_EQ(Kind::copyFrom(nullptr, &this->rw_, this->service_.get(), &property, 0, this->worker_), 1);
  // The second call gives the fixed members the same values as the first, so only members that an
  // enabled group may change differ from the record.
  auto changed = this->makeProperty("Z");
  uint8_t data[] = {9, 9};
  changed.groupData = {2, 2, data};
  changed.entityFactory.autoenableCreatedEntities = 1;
  int failReason = 0;
  ASSERT_EQ(Kind::copyFrom(&failReason, &this->rw_, this->service_.get(), &changed, 1, this->worker_), 1);
  EXPECT_EQ(this->partitionOf(this->rw_), "Z");
  EXPECT_EQ(this->rw_._groupData._length, 2u);
  EXPECT_EQ(this->rw_._entityFactoryAutoenable, 1);
  // A partition too long for the table is refused; the group keeps its partition.
  std::string tooLong(256, 'x');
  changed.partition = {257, 256, tooLong.data()};
  // Everything but the partition already matches the record, so the over-long text is the only
  // reason for refusal.
  EXPECT_EQ(Kind::copyFrom(&failReason, &this->rw_, this->service_.get(), &changed, 1, this->worker_), 0);
  EXPECT_TRUE(this->log_.contains("copy partition from property to rw"));
  EXPECT_EQ(this->partitionOf(this->rw_), "Z");
}

// A null buffer in the caller's property means the member is not wanted: the copy skips it and
// still succeeds. Members that need no buffer, such as the access scope, are filled in all the
// same.
TYPED_TEST(GroupRecordTest, ReadingBackWithoutRoomLeavesThoseMembersAlone) {
  using Kind = typename TestFixture::Kind;
  auto property = this->makeProperty();
  ASSERT_EQ(Kind::copyFrom(nullptr, &this->rw_, this->service_.get(), &property, 0, this->worker_), 1);
  typename TestFixture::Property readBack;
  Kind::initialize(&readBack);
  readBack.groupData = {0, 0, nullptr};
  ASSERT_EQ(Kind::copyTo(&this->rw_, &readBack, this->service_.get(), this->worker_), 1);
  EXPECT_EQ(readBack.groupData._length, 0u);
  EXPECT_EQ(readBack.groupData._buffer, nullptr);
  EXPECT_EQ(Kind::name(readBack).name, nullptr);
  EXPECT_EQ(readBack.partition.str, nullptr);
  EXPECT_EQ(readBack.presentation.accessScope, 2);
  // Room too small for the group data fails.
  uint8_t small[2];
  // A buffer that is present but too small is treated differently from none: 3 stored bytes do not
  // fit in 2, and the copy fails instead of truncating.
  readBack.groupData = {2, 0, small};
  EXPECT_EQ(Kind::copyTo(&this->rw_, &readBack, this->service_.get(), this->worker_), 0);
  EXPECT_TRUE(this->log_.contains("copy group data"));
}

}  // namespace
}  // namespace korvane::test
