// The loss probability of remote locators: a reachability report marks each locator of the
// reporting participant's remote readers and writers 0.0 or 1.0 and hands each endpoint whose
// marks moved to matching again; the report's own service-request endpoints keep theirs.
#include "presentation/service/remote/remote_locator_loss.h"

#include <gtest/gtest.h>

#include <vector>

#include "presentation/tests/service/remote_endpoint_fixture.h"

namespace {

using korvane::test::remoteGuid;
using korvane::test::udpv4Locator;

// Both texts stop at the opening parenthesis, so a count takes in every endpoint whatever follows
// it. The two spaces before it are part of the match.
const char *const READER_CHANGE = "Detected locator reachability change for remote reader  (";
const char *const WRITER_CHANGE = "Detected locator reachability change for remote writer  (";

// Holds the report as a destination list: a test fills it with reach(), runs updateReaders() or
// updateWriters() against it, then reads the marks back with readerRw() and writerRw().
class RemoteLocatorLoss : public korvane::test::RemoteEndpointFixture {
 protected:
  void SetUp() override {
    korvane::test::RemoteEndpointFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    ea_ = REDAWorkerFactory_createExclusiveArea(factory_, 60);
    ASSERT_EQ(QEXNetioDestinationList_init(&reachable_, ea_), 1);
  }
  // Teardown runs backwards: the list before the exclusive area it was initialised with, and both
  // before the base teardown. ea_ is still null when SetUp gave up early.
  void TearDown() override {
    QEXNetioDestinationList_finalize(&reachable_);
    if (ea_ != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory_, ea_);
    korvane::test::RemoteEndpointFixture::TearDown();
  }

  // Adds to what earlier calls put in; nothing here takes a locator out again, so a test can only
  // widen the report.
  void reach(std::vector<QEXNetioLocator> locators) {
    int added = 0;
    ASSERT_EQ(QEXNetioDestinationList_assert(&reachable_, locators.data(), static_cast<int>(locators.size()), &added,
                                             worker_),
              1);
  }
  // The default host is the one remoteGuid() uses, so a plain call addresses the endpoints the
  // tests assert by default; another host addresses another participant.
  int updateReaders(uint32_t host = 0x11) {
    const MIGRtpsGuidPrefix prefix{host, 0x22, 0x33};
    return PRESPsService_updateRemoteReadersLocatorsLossProbability(service_, &prefix, &reachable_, worker_);
  }
  int updateWriters(uint32_t host = 0x11) {
    const MIGRtpsGuidPrefix prefix{host, 0x22, 0x33};
    return PRESPsService_updateRemoteWritersLocatorLossProbability(service_, &prefix, &reachable_, worker_);
  }
  // Returns a copy, so it has to be read again after each update. A missing record fails the test
  // and yields zeros, which alone would look like reachable marks.
  PRESPsServiceRemoteReaderRW readerRw(const MIGRtpsGuid &g) {
    PRESPsServiceRemoteReaderRO ro;
    PRESPsServiceRemoteReaderRW rw{};
    EXPECT_TRUE(readRemote(g, &ro, &rw));
    return rw;
  }
  PRESPsServiceRemoteWriterRW writerRw(const MIGRtpsGuid &g) {
    PRESPsServiceRemoteWriterRO ro;
    PRESPsServiceRemoteWriterRW rw{};
    EXPECT_TRUE(readRemote(g, &ro, &rw));
    return rw;
  }

  REDAExclusiveArea *ea_ = nullptr;
  QEXNetioDestinationList reachable_{};
  // These repeat the addresses and ports that reader() and writer() announce in the base fixture,
  // and have to change together with them.
  const QEXNetioLocator unicastReader_ = udpv4Locator(127, 0, 0, 1, 7412);
  const QEXNetioLocator multicastReader_ = udpv4Locator(239, 255, 0, 1, 7401);
  const QEXNetioLocator unicastWriter_ = udpv4Locator(127, 0, 0, 1, 7411);
};

TEST_F(RemoteLocatorLoss, EachLocatorIsMarkedByTheReportAndOnlyChangesAreReported) {
  const MIGRtpsGuid r = remoteGuid(1, 0x07);
  const MIGRtpsGuid w = remoteGuid(2, 0x02);
  // Same object id as r under host 0x12, so only the GUID prefix keeps the two readers apart.
  const MIGRtpsGuid otherParticipant = remoteGuid(1, 0x07, 0x12);
  PRESPsRemoteReaderProperty rp = reader();
  PRESPsRemoteWriterProperty wp = writer();
  ASSERT_EQ(assertRemote(r, &rp), 1) << log_.text();
  ASSERT_EQ(assertRemote(w, &wp), 1) << log_.text();
  ASSERT_EQ(assertRemote(otherParticipant, &rp), 1) << log_.text();
  // Assertion links the endpoints through posted events; they are run here, before the first
  // report.
  fireEvents();

  // The reader's unicast locator answered (with encapsulations, which do not count), its multicast
  // one and the writer's did not.
  QEXNetioLocator encapsulated = unicastReader_;
  encapsulated.encapsulationCount = 1;
  encapsulated.encapsulation[0] = 2;
  reach({encapsulated});
  log_.clear();
  ASSERT_EQ(updateReaders(), 1) << log_.text();
  ASSERT_EQ(updateWriters(), 1) << log_.text();
  PRESPsServiceRemoteReaderRW rrw = readerRw(r);
  EXPECT_EQ(rrw.unicastLocatorLossProbability[0], 0.0f);
  EXPECT_EQ(rrw.multicastLocatorLossProbability[0], 1.0f);
  EXPECT_EQ(writerRw(w).unicastLocatorLossProbability[0], 1.0f);
  // Marks start at 0.0, so the unicast one did not move; the single message comes from the
  // multicast mark going from 0.0 to 1.0.
  EXPECT_EQ(log_.count(READER_CHANGE), 1) << log_.text();
  EXPECT_EQ(log_.count(WRITER_CHANGE), 1) << log_.text();
  // The other participant's reader is not touched.
  EXPECT_EQ(readerRw(otherParticipant).multicastLocatorLossProbability[0], 0.0f);

  // The same report again changes nothing and says nothing.
  log_.clear();
  ASSERT_EQ(updateReaders(), 1);
  ASSERT_EQ(updateWriters(), 1);
  EXPECT_EQ(log_.count("Detected locator reachability change"), 0) << log_.text();

  // Everything reachable: both come back to 0.0.
  reach({multicastReader_, unicastWriter_});
  log_.clear();
  ASSERT_EQ(updateReaders(), 1);
  ASSERT_EQ(updateWriters(), 1);
  EXPECT_EQ(readerRw(r).multicastLocatorLossProbability[0], 0.0f);
  EXPECT_EQ(writerRw(w).unicastLocatorLossProbability[0], 0.0f);
  EXPECT_EQ(log_.count(READER_CHANGE), 1) << log_.text();
  EXPECT_EQ(log_.count(WRITER_CHANGE), 1) << log_.text();
  fireEvents();  // the re-evaluation events run without harm
}

// The service-request endpoints that carry the reports keep their marks, the secure reader too;
// any other built-in reader is updated.
TEST_F(RemoteLocatorLoss, TheReportsOwnEndpointsAreNeverMarked) {
  struct Case {
    uint32_t objectId;
    bool updated;
  };
  // The low six bits give the kind: 0x00020087 & 0x3F is 0x07, a reader, and 0x00020082 & 0x3F is
  // 0x02, a writer. 0x000200C7 also gives 0x07, so it is handled as a reader.
  const Case cases[] = {{0x00020087, false}, {0xFF020087, false}, {0x00020082, false},
                        {0xFF020082, false}, {0x000200C7, true},  {0x00000107, true}};
  for (const Case &c : cases) {
    const MIGRtpsGuid g{{0x11, 0x22, 0x33}, c.objectId};
    const bool writerKind = (c.objectId & 0x3F) == 0x02;
    PRESPsRemoteReaderProperty rp = reader();
    PRESPsRemoteWriterProperty wp = writer();
    // The property travels as an untyped pointer, so it must be of the type the GUID's kind calls
    // for. The cast gives both branches of the conditional a common type.
    ASSERT_EQ(assertRemote(g, writerKind ? static_cast<const void *>(&wp) : &rp), 1)
        << std::hex << c.objectId << log_.text();
  }
  fireEvents();
  ASSERT_EQ(updateReaders(), 1) << log_.text();  // the list is empty: nothing reachable
  ASSERT_EQ(updateWriters(), 1) << log_.text();
  for (const Case &c : cases) {
    const MIGRtpsGuid g{{0x11, 0x22, 0x33}, c.objectId};
    // With nothing reachable, an updated endpoint must show 1.0, so 0.0 proves that it was skipped
    // and kept its initial mark.
    const float expected = c.updated ? 1.0f : 0.0f;
    if ((c.objectId & 0x3F) == 0x02) {
      EXPECT_EQ(writerRw(g).unicastLocatorLossProbability[0], expected) << std::hex << c.objectId;
    } else {
      EXPECT_EQ(readerRw(g).unicastLocatorLossProbability[0], expected) << std::hex << c.objectId;
    }
  }
}

TEST_F(RemoteLocatorLoss, AParticipantWithoutEndpointsAndBadArgumentsAreTold) {
  PRESPsRemoteReaderProperty rp = reader();
  // This reader of host 0x12 is the only endpoint the test asserts; finding none for the requested
  // prefix still counts as success.
  ASSERT_EQ(assertRemote(remoteGuid(1, 0x07, 0x12), &rp), 1);
  // No endpoint of 0x11 but one of a participant after it; none at all after 0x13.
  EXPECT_EQ(updateReaders(0x11), 1);
  EXPECT_EQ(updateWriters(0x13), 1);
  EXPECT_EQ(log_.count("Detected locator reachability change"), 0) << log_.text();

  const MIGRtpsGuidPrefix prefix{1, 2, 3};
  log_.clear();
  // Each of these four calls has exactly one null argument, so each refusal can be put down to
  // that argument.
  EXPECT_EQ(PRESPsService_updateRemoteReadersLocatorsLossProbability(nullptr, &prefix, &reachable_, worker_), 0);
  EXPECT_EQ(PRESPsService_updateRemoteReadersLocatorsLossProbability(service_, nullptr, &reachable_, worker_), 0);
  EXPECT_EQ(PRESPsService_updateRemoteWritersLocatorLossProbability(service_, &prefix, nullptr, worker_), 0);
  EXPECT_EQ(PRESPsService_updateRemoteWritersLocatorLossProbability(service_, &prefix, &reachable_, nullptr), 0);
  // 0.5 is neither of the two marks an update writes, so any write by a refused call would show.
  float loss[1] = {0.5f};
  EXPECT_EQ(PRESPsService_updateLossProbability(nullptr, loss, 1, nullptr, &reachable_), 0);
  EXPECT_EQ(PRESPsService_updateLossProbability(&unicastWriter_, loss, 1, nullptr, nullptr), 0);
  // Four refusals from the participant-wide updates and two from the per-list function, one
  // message each.
  EXPECT_EQ(log_.count("!precondition"), 6) << log_.text();
  EXPECT_EQ(loss[0], 0.5f);
  int changed = 0;
  // The list is still empty, so the valid call moves 0.5 to 1.0 and raises the changed flag from 0
  // to 1.
  EXPECT_EQ(PRESPsService_updateLossProbability(&unicastWriter_, loss, 1, &changed, &reachable_), 1);
  EXPECT_EQ(loss[0], 1.0f);
  EXPECT_EQ(changed, 1);
}

}  // namespace
