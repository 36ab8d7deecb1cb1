// Application acknowledgement on the keyed reader: the numbers the application will never see are
// acknowledged as the samples around them are presented, the presented ones when their loan ends;
// and the durable reader state, restored from the same SQLite database into a new collator, keeps
// a writer's history from being delivered a second time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "presentation/store/odbc_database_connection.h"
#include "presentation/tests/collator/collator_fixture.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

constexpr const char *kDsn = "korvane_collator_app_ack";

class CollatorAppAckTest : public CollatorTest {
 protected:
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = makeSqliteDataSource("korvane_collator_app_ack_", kDsn, "state.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { removeSqliteDataSource(dir_); }

  void SetUp() override {
    CollatorTest::SetUp();
    makeReliable();
    prop_.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE;
    prop_.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
  }
  void TearDown() override {
    CollatorTest::TearDown();
    PRESOdbcDatabaseConnectionGroup_delete(group_);
    for (const char *f : {"/state.db", "/state.db-journal"}) unlink((dir_ + f).c_str());
  }
  // The durable state lives on the data source's connection.
  PRESOdbcDatabaseConnection *connection() {
    if (group_ == nullptr) group_ = PRESOdbcDatabaseConnectionGroup_new();
    return PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(group_, kDsn, nullptr, nullptr, nullptr, nullptr);
  }
  bool createDurable() {
    PRESOdbcDatabaseConnection *cx = connection();
    EXPECT_NE(cx, nullptr) << "the SQLite data source does not open";
    if (cx == nullptr) return false;
    prop_.restoreState = 1;
    collator_ = PRESCstReaderCollator_new(&prop_, nullptr, nullptr, &type_.plugin, type_.endpointData(),
                                          &manual_.base, nullptr, nullptr, cx, nullptr, nullptr, nullptr);
    return collator_ != nullptr;
  }
  // The numbers from 1 to 10 that the writer's virtual writer holds acknowledged: announced, or
  // waiting for the writer to confirm an earlier announcement.
  static std::vector<int64_t> acknowledged(PRESCstReaderCollatorRemoteWriterQueue *queue) {
    std::vector<int64_t> out;
    for (int64_t n = 1; n <= 10; ++n) {
      const REDASequenceNumber sn = snOf(n);
      if (REDASequenceNumberInterval_containsSequenceNumber(&queue->virtualWriter->appAckList, &sn) ||
          REDASequenceNumberInterval_containsSequenceNumber(&queue->virtualWriter->pendingAppAckList, &sn)) {
        out.push_back(n);
      }
    }
    return out;
  }

  // The writer's samples 1 to last, sample n of instance n with value n.
  void writeUpTo(PRESCstReaderCollatorRemoteWriterQueue *writer, int64_t last) {
    for (int64_t sn = 1; sn <= last; ++sn) {
      DataSpec spec;
      spec.sn = sn;
      spec.keyByte = static_cast<uint8_t>(sn);
      spec.value = static_cast<int32_t>(sn);
      write(writer, spec);
    }
  }

  static std::string dir_;
  PRESOdbcDatabaseConnectionGroup *group_ = nullptr;
};

std::string CollatorAppAckTest::dir_;

TEST_F(CollatorAppAckTest, NumbersNeverPresentedAreAcknowledgedWhenTheNextIsPresented) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(writer->virtualWriter, nullptr);
  firstAvailable(writer, 4);

  DataSpec spec;
  spec.sn = 4;
  spec.value = 4;
  EXPECT_EQ(write(writer, spec).dataAvailable, 1);
  EXPECT_EQ(acknowledged(writer), (std::vector<int64_t>{1, 2, 3})) << "what came before the first sample";

  spec.sn = 7;
  spec.value = 7;
  EXPECT_EQ(write(writer, spec).dataAvailable, 0) << "7 waits for 5 and 6";
  EXPECT_EQ(acknowledged(writer), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(gap(writer, 5, 6), 1);
  EXPECT_EQ(acknowledged(writer), (std::vector<int64_t>{1, 2, 3, 5, 6}))
      << "5 and 6 are acknowledged when 7 is presented; 4 and 7 wait for the application";

  EXPECT_EQ(valuesOf(readAll()), (std::vector<int32_t>{4, 7}));
  EXPECT_EQ(acknowledged(writer), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}))
      << "the end of the loan acknowledges what the application saw";
}

// A relay's sample makes the relay a physical writer of the original virtual writer. The record
// joins the relay queue's own list also when the virtual writer held it already; one that sits in
// another queue's list leaves the relay's list incomplete, and the relay's walk over its physical
// writers then goes through the virtual writers and still finds it.
TEST_F(CollatorAppAckTest, ARelaysPhysicalWriterJoinsItsListOrTheWalkGoesThroughTheVirtualWriters) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *relay = addWriter(1, 0, kInfinite, PRESServiceQosPolicy{1});
  ASSERT_NE(relay, nullptr);
  ASSERT_EQ(relay->allPhysicalWritersInList, 1);
  auto recordOn = [&](const MIGRtpsGuid &original) {
    int reason = 0, existed = 0;
    PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_assertVirtualWriter(
        collator_->_virtualWriterList, collator_->_virtualReader, &reason, &original, 1);
    EXPECT_NE(vw, nullptr);
    if (vw == nullptr) return static_cast<PRESReaderQueuePhysicalWriter *>(nullptr);
    return PRESReaderQueueVirtualWriter_assertPhysicalWriter(
        vw, &reason, &existed, &relay->acknowledgementState, &relay->writerGuid, relay->roleName, relay,
        &relay->presentationQos, &relay->serviceQos, &relay->lowestSn, PRES_READER_QUEUE_OWNER_KIND_COLLATOR);
  };
  const MIGRtpsGuid firstOriginal = guidOf(50), secondOriginal = guidOf(51);
  PRESReaderQueuePhysicalWriter *unlinked = recordOn(firstOriginal);
  PRESReaderQueuePhysicalWriter *elsewhere = recordOn(secondOriginal);
  ASSERT_TRUE(unlinked != nullptr && elsewhere != nullptr);
  REDAInlineList another;
  REDAInlineList_init(&another);
  REDAInlineList_addNodeToBackEA(&another, &elsewhere->ownerNode);

  // The relay's sample n, of instance n, relaying the original's sample 1.
  auto relayed = [&](int64_t n, const MIGRtpsGuid &original) {
    DataSpec spec;
    spec.sn = n;
    spec.keyByte = static_cast<uint8_t>(n);
    spec.value = static_cast<int32_t>(n);
    spec.extraQos.add(0x0061, originalWriterValue(original, 1));
    return write(relay, spec).dataAvailable;
  };
  EXPECT_EQ(relayed(1, firstOriginal), 1);
  EXPECT_EQ(unlinked->ownerNode.inlineList, &relay->physicalWriterList)
      << "a record the virtual writer held already was left out of the relay's list";
  EXPECT_EQ(relay->allPhysicalWritersInList, 1);

  EXPECT_EQ(relayed(2, secondOriginal), 1);
  EXPECT_EQ(elsewhere->ownerNode.inlineList, &another);
  EXPECT_EQ(relay->allPhysicalWritersInList, 0) << "the relay's list was taken for complete";
  bool found = false;
  for (PRESReaderQueuePhysicalWriter *pw = PRESCstReaderCollator_getFirstPhysicalWriter(collator_, relay);
       pw != nullptr; pw = PRESCstReaderCollator_getNextPhysicalWriter(collator_, relay)) {
    found = found || pw == elsewhere;
  }
  EXPECT_TRUE(found) << "the walk over the relay's physical writers missed the one in another list";
  REDAInlineList_removeNodeEA(&another, &elsewhere->ownerNode);
}

TEST_F(CollatorAppAckTest, RestoredStateDeliversNothingTwice) {
  ASSERT_TRUE(createDurable());
  PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1);
  ASSERT_NE(writer, nullptr);
  writeUpTo(writer, 3);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{1, 2, 3}));
  destroyCollator();
  received_.clear();
  base_.clear();

  // The reader comes back over the same database; the writer sends its history again, then more.
  ASSERT_TRUE(createDurable());
  writer = addWriter(1);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(writer->virtualWriter, nullptr);
  EXPECT_EQ(REDASequenceNumber_toInt64(writer->virtualWriter->lastCommittedVirtualSn), 3)
      << "the restored state knows how far the reader got";
  writeUpTo(writer, 5);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{4, 5})) << "1 to 3 were delivered before the restart";
}

}  // namespace
}  // namespace korvane::test
