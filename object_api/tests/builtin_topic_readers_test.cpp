// The built-in topics' readers as the application holds them: the built-in subscriber makes the
// "DCPSParticipant" reader on its first look-up, narrowing gives the same object for its own type
// and null for another, and it shows the other participant of this process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/object_builtin_topic_readers.h"
#include "korvane/object_string_data_reader.h"
#include "object_api/tests/reader_fixture.h"

namespace korvane::test {
namespace {

// Looks up the built-in readers through an object-interface participant's built-in subscriber,
// narrows them to their types and reads discovery data through one. The first test follows a
// single reader from look-up through narrowing to the peer's sample, read first as a loan and then
// as copies. Its order matters: the reader is made before the peer is, and a loan goes back before
// its sequences are used again or destroyed. The second test checks that the other three topics'
// readers each narrow to their own type and that two mismatched narrowings give null.
class BuiltinTopicReadersTest : public ReaderFixture {};

TEST_F(BuiltinTopicReadersTest, TheParticipantReaderNarrowsToItsTypeAndShowsThePeer) {
  DDSDomainParticipant *b = participant(true);
  ASSERT_NE(b, nullptr);
  DDSSubscriber *builtin = b->get_builtin_subscriber();
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(b->get_builtin_subscriber(), builtin);
  DDSDataReader *reader = builtin->lookup_datareader("DCPSParticipant");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(builtin->lookup_datareader("DCPSParticipant"), reader) << "made once, then found";
  EXPECT_EQ(reader->get_subscriber(), builtin);
  EXPECT_EQ(reader->get_statuscondition()->get_entity(), static_cast<DDSEntity *>(reader));

  DDSParticipantBuiltinTopicDataDataReader *participants = DDSParticipantBuiltinTopicDataDataReader::narrow(reader);
  ASSERT_NE(participants, nullptr);
  EXPECT_EQ(static_cast<DDSDataReader *>(participants), reader);
  {
    // The capture lives only in this block. A mismatched type and a null reader both give null, so
    // the logged message is what tells the two refusals apart.
    ApiLogCapture log;
    EXPECT_EQ(DDSTopicBuiltinTopicDataDataReader::narrow(reader), nullptr);
    EXPECT_TRUE(log.contains("wrong type reader")) << log.text();
    EXPECT_EQ(DDSStringDataReader::narrow(reader), nullptr);
    EXPECT_EQ(DDSParticipantBuiltinTopicDataDataReader::narrow(nullptr), nullptr);
    EXPECT_TRUE(log.contains("null reader")) << log.text();
  }

  // The peer comes once the reader is there to be told of it.
  DDS_DomainParticipant *a = peer();
  ASSERT_NE(a, nullptr);
  // The key identifies the peer among the samples, since the reader may hold data of other
  // participants too.
  DDS_BuiltinTopicKey_t peerKey{};
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_topic_key(a, &peerKey), DDS_RETCODE_OK);

  bool seen = false;
  // Discovery runs in the background, so the announcement is polled for up to ten seconds. The
  // steady clock keeps a change of the system time from shortening or stretching that limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    // Both sequences are new in each pass. With a maximum of 0 they have no room for copies, which
    // makes the read lend its samples.
    DDS_ParticipantBuiltinTopicDataSeq data;
    DDS_SampleInfoSeq infos;
    const DDS_ReturnCode_t rc = participants->read(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                   DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_FALSE(data.has_ownership());
      for (int i = 0; i < data.length(); ++i) {
        if (std::memcmp(&data[i].key, &peerKey, sizeof peerKey) == 0) seen = true;
      }
      // The loan goes back before the sequences leave scope at the end of the pass. Ownership
      // returning to the sequence shows that nothing is still lent.
      EXPECT_EQ(participants->return_loan(data, infos), DDS_RETCODE_OK);
      EXPECT_TRUE(data.has_ownership());
    } else {
      // An empty reader is the one expected reason to wait; another result ends the test at once
      // instead of being retried until the deadline.
      ASSERT_EQ(rc, DDS_RETCODE_NO_DATA);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_TRUE(seen) << "the peer participant was not announced";

  // Owning sequences get copies: up to their maximum, and max_samples may not exceed it; the two
  // sequences must agree.
  DDS_ParticipantBuiltinTopicDataSeq owned(10);
  DDS_SampleInfoSeq ownedInfos(10);
  // The loop used read, not take, so the peer's sample is still in the reader. Asking for any
  // sample state finds it again although it has been read before.
  ASSERT_EQ(participants->read(owned, ownedInfos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                               DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_OK);
  EXPECT_TRUE(owned.has_ownership());
  EXPECT_GE(owned.length(), 1);
  EXPECT_EQ(owned.length(), ownedInfos.length());
  bool copied = false;
  for (int i = 0; i < owned.length(); ++i) {
    if (std::memcmp(&owned[i].key, &peerKey, sizeof peerKey) == 0) copied = true;
  }
  EXPECT_TRUE(copied);
  EXPECT_EQ(participants->return_loan(owned, ownedInfos), DDS_RETCODE_OK) << "nothing was lent";
  // One more than the maximum of 10 is refused outright rather than cut down to 10.
  EXPECT_EQ(participants->read(owned, ownedInfos, 11, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                               DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  // Here the maxima disagree, 10 against 5, so the read is refused although each sequence could
  // hold something.
  DDS_SampleInfoSeq shortInfos(5);
  EXPECT_EQ(participants->read(owned, shortInfos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                               DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_PRECONDITION_NOT_MET);
}

TEST_F(BuiltinTopicReadersTest, EveryBuiltinTopicGetsItsOwnTypedReader) {
  DDSDomainParticipant *b = participant(true);
  ASSERT_NE(b, nullptr);
  DDSSubscriber *builtin = b->get_builtin_subscriber();
  ASSERT_NE(builtin, nullptr);
  DDSDataReader *topics = builtin->lookup_datareader("DCPSTopic");
  DDSDataReader *publications = builtin->lookup_datareader("DCPSPublication");
  DDSDataReader *subscriptions = builtin->lookup_datareader("DCPSSubscription");
  // Without this check the comparisons below would pass for missing readers, because narrowing
  // null gives null and null equals null.
  ASSERT_TRUE(topics != nullptr && publications != nullptr && subscriptions != nullptr);
  EXPECT_EQ(static_cast<DDSDataReader *>(DDSTopicBuiltinTopicDataDataReader::narrow(topics)), topics);
  EXPECT_EQ(static_cast<DDSDataReader *>(DDSPublicationBuiltinTopicDataDataReader::narrow(publications)),
            publications);
  EXPECT_EQ(static_cast<DDSDataReader *>(DDSSubscriptionBuiltinTopicDataDataReader::narrow(subscriptions)),
            subscriptions);
  ApiLogCapture log;
  // The sibling types share the base reader class, so only the check inside narrow keeps one from
  // being taken for another.
  EXPECT_EQ(DDSPublicationBuiltinTopicDataDataReader::narrow(subscriptions), nullptr);
  EXPECT_EQ(DDSServiceRequestDataReader::narrow(topics), nullptr);
}

}  // namespace
}  // namespace korvane::test
