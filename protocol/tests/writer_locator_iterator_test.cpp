// The walk over the writer locators of one sample, in its four kinds, and the unicast
// pending-acknowledgement list it fills.
#include <vector>

#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

// Builds a small table of locators for two writers and three remote readers, runs an iterator over
// it and compares the destinations visited with an expected list. walkKind initializes the
// iterator and walk steps it, reading each destination from the shared locators cursor, because
// that is where a step leaves its result. The three readers hold different locators, so each
// drives the walk down a different path. The iterator also works on the fixture's rw, whose
// pending list and counter the tests read after a walk.
class WriterLocatorIteratorTest : public WriterServiceFixture {
 protected:
  // The base SetUp runs first because the service and the record helpers build on it. The two
  // pending lists are initialized by hand, since rw starts here as a plain zeroed struct.
  void SetUp() override {
    WriterServiceFixture::SetUp();
    ASSERT_TRUE(makeService());
    REDAInlineList_init(&rw._unicastPendingAckList);
    REDAInlineList_init(&rw._multicastPendingAckList);
    rw._firstUnackedSn = {0, 5};
    // Writer 0x102: unicast 1, 2, 3 and multicast 7, 8; writer 0x202 next to it.
    for (uint32_t d : {1u, 2u, 3u}) u[d] = addLocator(oid, d, 0);
    for (uint32_t d : {7u, 8u}) addLocator(oid, d, 1);
    // Destinations 4 and 9 belong to another writer. Either of them in a walk for 0x102 would show
    // that the walk ran past its own writer's records.
    addLocator(0x202, 4, 0);
    addLocator(0x202, 9, 1);
    // u[2] is listed before u[1], against the order of creation, so a walk through the reader's
    // own list can be told from a walk through the table.
    unicastOnly = reader({{1, 0, 0}, 0x107}, {u[2], u[1]}, 0);
    // This reader also holds unicast locator 3. A walk that gives only 107 and 108 for it shows
    // that its multicast count of 1 takes precedence over the unicast entry.
    viaMulticast = reader({{2, 0, 0}, 0x107}, {u[3]}, 1);
    noLocator = reader({{3, 0, 0}, 0x107}, {}, 0);
    locators = cursorOf(service->_locatorCursorPW[1]);
    readers = cursorOf(service->_remoteReaderCursorPW[1]);
  }
  void TearDown() override {
    REDACursor_finish(readers);
    REDACursor_finish(locators);
    WriterServiceFixture::TearDown();
  }

  // Adds the reader's record and then writes the walk's input straight into it. The unicast list
  // must fit unicastLocatorWRs, and its order is the order in which the walk gives the locators.
  REDAWeakReference reader(const MIGRtpsGuid &g, std::vector<REDAWeakReference> unicast, int32_t multicast) {
    REDAWeakReference wr = addRemoteReader(oid, g);
    REDACursor *c = cursorOf(service->_remoteReaderCursorPW[0]);
    EXPECT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *r = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    for (size_t i = 0; i < unicast.size(); ++i) r->unicastLocatorWRs[i] = unicast[i];
    r->unicastLocatorCount = static_cast<int32_t>(unicast.size());
    r->multicastLocatorCount = multicast;
    r->flags = COMMEND_SRW_RR_FLAG_ACTIVE;
    r->firstUnackedSn = {0, 3};
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return wr;
  }

  // The destinations walked, each as its made-up index (with 100 added for multicast).
  std::vector<uint32_t> walk(COMMENDSrWriterServiceLocatorIterator &it) {
    std::vector<uint32_t> out;
    int32_t done = 0;
    // The longest walk expected is five steps, so 50 is ample. An iterator that does not end fails
    // the checks after the loop and does not hang the test.
    for (int guard = 0; guard < 50; ++guard) {
      EXPECT_EQ(1, COMMENDSrWriterServiceLocatorIterator_next(&it, &done, &rw));
      if (done) break;
      const auto *k = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(locators));
      out.push_back(k->destinationWR._referentIndex + (k->isMulticast ? 100u : 0u));
    }
    EXPECT_EQ(1, COMMENDSrWriterServiceLocatorIterator_next(&it, &done, &rw));  // stays ended
    EXPECT_EQ(1, done);
    return out;
  }

  // Kind 1 visits all locators of the writer, 3 its multicast ones, 0 those that lead to the
  // reader named by guid, and 2 those for the readers in the two lists. The writer id is passed on
  // by address, and the parameter stays alive until walk returns.
  std::vector<uint32_t> walkKind(int32_t kind, const MIGRtpsGuid *guid, REDAInlineList *filtered = nullptr,
                                 REDAInlineList *notFiltered = nullptr, uint32_t writer = 0x102) {
    COMMENDSrWriterServiceLocatorIterator it;
    EXPECT_EQ(1, COMMENDSrWriterServiceLocatorIterator_initialize(&it, kind, guid, locators, readers, &rw, &writer,
                                                                  filtered, notFiltered));
    return walk(it);
  }

  uint32_t oid = 0x102;
  // Indexed by the made-up destination index, 1 to 3, so slot 0 stays zero.
  REDAWeakReference u[4]{};
  REDAWeakReference unicastOnly{}, viaMulticast{}, noLocator{};
  COMMENDSrWriterRW rw{};
  REDACursor *locators = nullptr, *readers = nullptr;
};

using Walk = std::vector<uint32_t>;

TEST_F(WriterLocatorIteratorTest, TheFourKindsWalkTheirLocatorsInOrder) {
  const MIGRtpsGuid g1 = {{1, 0, 0}, 0x107}, g2 = {{2, 0, 0}, 0x107}, unknown = {{9, 0, 0}, 0x107};
  EXPECT_EQ((Walk{1, 2, 3, 107, 108}), walkKind(1, nullptr));
  EXPECT_EQ((Walk{107, 108}), walkKind(3, nullptr));
  // The reader's own order, 2 before 1, followed by the writer's multicast locators.
  EXPECT_EQ((Walk{2, 1, 107, 108}), walkKind(0, &g1));
  EXPECT_EQ((Walk{107, 108}), walkKind(0, &g2));       // reached by multicast
  EXPECT_EQ((Walk{107, 108}), walkKind(0, &unknown));  // not a reader of the writer
  EXPECT_EQ((Walk{}), walkKind(1, nullptr, nullptr, nullptr, 0x302));  // a writer without locators
  // The walk over every locator steps through no reader: it goes as well without a reader cursor.
  COMMENDSrWriterServiceLocatorIterator it;
  ASSERT_EQ(1, COMMENDSrWriterServiceLocatorIterator_initialize(&it, 1, nullptr, locators, nullptr, &rw, &oid, nullptr,
                                                                nullptr));
  EXPECT_EQ((Walk{1, 2, 3, 107, 108}), walk(it));
}

// The second walk repeats the first to show that a reader already on the list is neither added nor
// counted again.
TEST_F(WriterLocatorIteratorTest, AReaderWithoutLocatorsWaitsOnThePendingListOnce) {
  const MIGRtpsGuid g3 = {{3, 0, 0}, 0x107};
  EXPECT_EQ((Walk{107, 108}), walkKind(0, &g3));
  EXPECT_EQ(1, rw._unicastPendingAckList._size);
  EXPECT_EQ(1, rw._numRRBehindCurUnackedSn);  // its first unacknowledged 3 is behind the writer's 5
  EXPECT_EQ((Walk{107, 108}), walkKind(0, &g3));
  EXPECT_EQ(1, rw._unicastPendingAckList._size);
  EXPECT_EQ(1, rw._numRRBehindCurUnackedSn);
}

TEST_F(WriterLocatorIteratorTest, AFilteredWalkGivesTheMulticastLocatorsThenTheSelectedReaders) {
  COMMENDFilterStatusReaderNode nodes[4]{};
  REDAInlineList filtered, notFiltered;
  REDAInlineList_init(&filtered);
  REDAInlineList_init(&notFiltered);
  // The unicast reader appears twice, with word 1 and with word 0. If the second node were not
  // passed over, 2 and 1 would come out twice.
  const REDAWeakReference who[4] = {viaMulticast, unicastOnly, noLocator, unicastOnly};
  const int32_t words[4] = {1, 1, 1, 0};  // the last node is passed over
  for (int i = 0; i < 4; ++i) {
    nodes[i].remoteReaderWR = who[i];
    nodes[i].word = words[i];
    REDAInlineListNode_init(&nodes[i].node);
    REDAInlineList_addNodeToBackEA(i < 2 ? &filtered : &notFiltered, &nodes[i].node);
  }
  EXPECT_EQ((Walk{107, 108, 2, 1}), walkKind(2, nullptr, &filtered, &notFiltered));
  EXPECT_EQ(1, rw._unicastPendingAckList._size);  // the reader without locators
  // Only the second list, and a list whose readers give nothing.
  REDAInlineList empty;
  REDAInlineList_init(&empty);
  // The reader selected here has no destination to give, so only the multicast pair is left.
  EXPECT_EQ((Walk{107, 108}), walkKind(2, nullptr, &empty, &notFiltered));
  EXPECT_EQ((Walk{107, 108}), walkKind(2, nullptr, &empty, nullptr));
}

TEST_F(WriterLocatorIteratorTest, RefusedArgumentsAndAGoneLocator) {
  WriterLogCapture log;
  COMMENDSrWriterServiceLocatorIterator it;
  const MIGRtpsGuid zero{};
  EXPECT_EQ(0, COMMENDSrWriterServiceLocatorIterator_initialize(&it, 0, &zero, locators, readers, &rw, &oid, nullptr,
                                                                nullptr));
  EXPECT_TRUE(log.contains("(readerGuid)->prefix.hostId == (0x00000000)")) << log.text();
  EXPECT_EQ(0, COMMENDSrWriterServiceLocatorIterator_initialize(&it, 2, nullptr, locators, readers, &rw, &oid, nullptr,
                                                                nullptr));
  EXPECT_TRUE(log.contains("filteredReaders == ((void *)0) && notFilteredReaders == ((void *)0)")) << log.text();
  EXPECT_EQ(0, COMMENDSrWriterServiceLocatorIterator_initialize(&it, 1, nullptr, nullptr, readers, &rw, &oid, nullptr,
                                                                nullptr));
  // The walks that step through readers need their cursor.
  const MIGRtpsGuid reader = {{1, 0, 0}, 0x107};
  REDAInlineList filtered;
  REDAInlineList_init(&filtered);
  EXPECT_EQ(0, COMMENDSrWriterServiceLocatorIterator_initialize(&it, 0, &reader, locators, nullptr, &rw, &oid, nullptr,
                                                                nullptr));
  EXPECT_EQ(0, COMMENDSrWriterServiceLocatorIterator_initialize(&it, 2, nullptr, locators, nullptr, &rw, &oid,
                                                                &filtered, nullptr));
  EXPECT_TRUE(log.contains("readerCursor == ((void *)0) && kind != 1")) << log.text();
  // A listed unicast locator that went: the step fails.
  const MIGRtpsGuid g1 = {{1, 0, 0}, 0x107};
  // u[2] comes first in this reader's list, so the very first step meets the missing record. The
  // initialization still succeeds, because the reference is followed only when the walk steps.
  removeRecord(service->_locatorCursorPW[0], u[2]);
  ASSERT_EQ(1, COMMENDSrWriterServiceLocatorIterator_initialize(&it, 0, &g1, locators, readers, &rw, &oid, nullptr,
                                                                nullptr));
  int32_t done = -1;
  EXPECT_EQ(0, COMMENDSrWriterServiceLocatorIterator_next(&it, &done, &rw));
  EXPECT_TRUE(log.contains("!goto WR srw writer locator table")) << log.text();
}

}  // namespace
}  // namespace korvane::test
