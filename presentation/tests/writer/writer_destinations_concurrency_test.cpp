// A writer's matched destinations and matched readers over two whole participants on UDPv4
// loopback, with the real protocol services and the participants' threads running: once A's
// writer is matched with B's reader (matching runs on A's event thread), the walk answers B's
// reader and the destination query answers B's user locator, taken under the writer's area
// while the participants' threads go on.
#include "presentation/writer/writer_destinations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/participant/topics/topic.h"
#include "presentation/tests/fixtures/participant_pair.h"

namespace korvane::test {
namespace {

class WriterDestinationsPair : public ParticipantPairTest {
 protected:
  PRESPsWriter *writer() { return reinterpret_cast<PRESPsWriter *>(a_.endpoint); }
  // The readers the locked walk answers for A's writer.
  std::vector<PRESTypePluginInstanceHandle> matchedReaders() {
    std::vector<PRESTypePluginInstanceHandle> out;
    REDACursor *iterator = nullptr;
    if (!PRESPsWriter_beginGetMatchingPsReaders(writer(), &iterator, nullptr, worker_)) return out;
    PRESTypePluginInstanceHandle h{};
    while (out.size() < 8 && PRESPsWriter_getNextMatchingPsReader(writer(), nullptr, iterator, &h, worker_)) {
      out.push_back(h);
    }
    EXPECT_EQ(1, PRESPsWriter_endGetMatchingPsReaders(writer(), iterator, worker_)) << log_.text();
    return out;
  }
};

TEST_F(WriterDestinationsPair, AMatchedRemoteReaderIsWalkedAndItsLocatorIsADestination) {
  ASSERT_NE(nullptr, createPairWriter());
  ASSERT_NE(nullptr, createPairReader());
  enablePairEndpoints();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(matchedReaders().empty()) << "no reader known yet";
  EXPECT_EQ(0, PRESPsWriter_getMatchedDestinations(writer(), nullptr, 0, worker_)) << log_.text();

  assertParticipantsToEachOther();
  if (HasFatalFailure()) return;
  tellReaderToA();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return !matchedReaders().empty(); })) << log_.text();

  const std::vector<PRESTypePluginInstanceHandle> readers = matchedReaders();
  ASSERT_EQ(1u, readers.size());
  PRESTypePluginInstanceHandle expected{};
  PRESTopic_guidToInstanceHandle(&expected, &b_.endpoint->parent.guid);
  EXPECT_EQ(0, std::memcmp(expected.keyHash, readers[0].keyHash, sizeof expected.keyHash));
  EXPECT_EQ(16u, readers[0].length);
  EXPECT_EQ(1, readers[0].isValid);

  const int32_t count = PRESPsWriter_getMatchedDestinations(writer(), nullptr, 0, worker_);
  ASSERT_GE(count, 1) << log_.text();
  // Room for all, then for one only: the second call writes its room and still counts them all.
  std::vector<QEXNetioLocator> all(static_cast<size_t>(count));
  EXPECT_EQ(count, PRESPsWriter_getMatchedDestinations(writer(), all.data(), count, worker_));
  const QEXNetioLocator user = udpv4Locator(127, 0, 0, 1, b_.userPort);
  int seen = 0;
  for (const QEXNetioLocator &l : all) seen += QEXNetioLocator_compare(&l, &user) == 0 ? 1 : 0;
  EXPECT_GE(seen, 1) << "B's user locator is among the destinations";
  std::vector<QEXNetioLocator> one(1);
  EXPECT_EQ(count, PRESPsWriter_getMatchedDestinations(writer(), one.data(), 1, worker_));
  EXPECT_EQ(0, QEXNetioLocator_compare(&all[0], &one[0])) << "the same first destination";
}

}  // namespace
}  // namespace korvane::test
