// The anonymous reader: a reader asserted with one writer of unknown prefix hears that writer
// entity id from every participant, delivers every DATA (repeats and older ones too) with the
// sender's GUID, ignores the other submessages and keeps no state.
#include <gtest/gtest.h>

#include "protocol/anon_reader_service.h"
#include "protocol/tests/be_reader_fixture.h"

namespace {

using namespace korvane::test;

class AnonReader : public SrReaderFixture {
 protected:
  void SetUp() override {
    SrReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    anon = COMMENDAnonReaderService_new(capture.database(), &facade, nullptr, capture.tableEA(), worker);
    ASSERT_NE(nullptr, anon);
  }
  void TearDown() override {
    if (anon != nullptr) {
      if (anonMade) {
        EXPECT_EQ(1, COMMENDAnonReaderService_destroyReader(&anon->methods, readerOid, worker));
      }
      COMMENDAnonReaderService_shutdown(&anon->methods, worker);
      COMMENDAnonReaderService_delete(&anon->methods, worker);
    }
    SrReaderFixture::TearDown();
  }
  void makeAnon() {
    ASSERT_EQ(1, COMMENDAnonReaderService_createReader(&anon->methods, &anonWR, readerOid, &heard.sample, nullptr,
                                                       nullptr, &readerProperty, capture.tableEA(), worker));
    anonMade = true;
    unsigned char storage[16] = {7};
    COMMENDBeReaderServiceLocatorList none{};
    ASSERT_EQ(1, COMMENDAnonReaderService_assertRemoteWriter(&anon->methods, readerOid, &anyWriter, storage, nullptr,
                                                             &none, worker));
  }
  // A DATA from the writer of that entity id in participant prefix.
  void announce(const MIGRtpsGuidPrefix &prefix, int64_t seq, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID) {
    Datagram d(prefix, vendor);
    Wire::data(d, seq, payloadOf(seq));
    parse(d);
  }

  COMMENDAnonReaderService *anon = nullptr;
  REDAWeakReference anonWR{};
  bool anonMade = false;
  BeListeners heard;
  const MIGRtpsGuid anyWriter = {{0, 0, 0}, kWriterId};
};

TEST_F(AnonReader, AWriterNeverSeenBeforeIsHeardWithItsOwnPrefix) {
  makeAnon();
  const MIGRtpsGuidPrefix stranger = {0x0BADC0DE, 0x00000042, 0x00000001};
  announce(stranger, 3);
  announce(REMOTE_PREFIX, 1);
  ASSERT_EQ(2u, heard.deliveries.size());
  const BeDelivery &d = heard.deliveries[0];
  EXPECT_EQ(3, d.sn);
  EXPECT_EQ(payloadOf(3), d.payload);
  EXPECT_EQ(keyHashOf(stranger, kWriterId), keyHashBytes(d.keyHash)) << "the sender's GUID, not the zero prefix";
  EXPECT_TRUE(d.sampleFirst) << "the anonymous variant gets the sample first";
  EXPECT_EQ(sn64(COMMEND_SEQUENCE_NUMBER_UNKNOWN), d.nextRelevant);
  EXPECT_EQ(keyHashOf(REMOTE_PREFIX, kWriterId), keyHashBytes(heard.deliveries[1].keyHash));
}

TEST_F(AnonReader, EveryDataIsDeliveredRepeatsAndOlderOnesIncluded) {
  makeAnon();
  for (int64_t s : {5, 5, 2, 9}) announce(REMOTE_PREFIX, s);
  EXPECT_EQ((std::vector<int64_t>{5, 5, 2, 9}), heard.delivered());
  EXPECT_TRUE(heard.losses.empty());
  EXPECT_TRUE(heard.commits.empty());
}

// An announcement names the vendor of the message that brought it: the participant data in it is
// read with this system's extension meanings only when that is this system's own.
TEST_F(AnonReader, EverySampleCarriesTheVendorIdOfTheMessageThatBroughtIt) {
  makeAnon();
  announce(REMOTE_PREFIX, 1, MIG_RTPS_OWN_VENDOR_ID);
  announce(REMOTE_PREFIX, 2, kForeignVendor);
  ASSERT_EQ((std::vector<int64_t>{1, 2}), heard.delivered());
  EXPECT_EQ(MIG_RTPS_OWN_VENDOR_ID, heard.deliveries[0].sourceVendorId);
  EXPECT_EQ(kForeignVendor, heard.deliveries[1].sourceVendorId);
}

TEST_F(AnonReader, HeartbeatsAreWarnedAboutAndOtherSubmessagesIgnored) {
  makeAnon();
  CommendLogCapture log;
  sendHeartbeat(1, 4);
  EXPECT_TRUE(log.contains("!expected HB"));
  const size_t lines = log.all().size();
  Datagram d = datagram();
  Wire::gap(d, 1, 3, {});
  Wire::dataFrag(d, 2, 1, 1, 8, 8, std::vector<char>(8, 'f'));
  parse(d);
  EXPECT_EQ(lines, log.all().size()) << "ignored without a log line";
  EXPECT_TRUE(heard.calls.empty());
  EXPECT_TRUE(sent().empty()) << "nothing is answered";
}

TEST_F(AnonReader, InlineQosIsHandedOverAndAListRunningPastTheEndIsDropped) {
  makeAnon();
  Datagram d = datagram();
  dataWithInlineQos(d, 1, 4, payloadOf(1));
  parse(d);
  ASSERT_EQ(1u, heard.deliveries.size());
  EXPECT_TRUE(heard.deliveries[0].hadStream);
  EXPECT_EQ(12u, heard.deliveries[0].inlineQos.size());
  EXPECT_EQ(payloadOf(1), heard.deliveries[0].payload);

  CommendLogCapture log;
  Datagram e = datagram();
  dataWithInlineQos(e, 2, 4, {}, 200);
  parse(e);
  EXPECT_EQ(1u, heard.deliveries.size());
  EXPECT_TRUE(log.contains("skip error: protocol parameters"));
}

TEST_F(AnonReader, ARemovedWriterIsNoLongerHeardAndAssertingOneNeedsALocatorList) {
  makeAnon();
  unsigned char storage[16] = {};
  {
    CommendLogCapture log;
    MIGRtpsGuid other = anyWriter;
    other.objectId = 0x00020182;
    EXPECT_EQ(0, COMMENDAnonReaderService_assertRemoteWriter(&anon->methods, readerOid, &other, storage, nullptr,
                                                             nullptr, worker));
    EXPECT_TRUE(log.contains("!precondition"));
  }
  COMMENDBeReaderServiceLocatorList none{};
  EXPECT_EQ(1, COMMENDAnonReaderService_assertRemoteWriter(&anon->methods, readerOid, &anyWriter, storage, nullptr,
                                                           &none, worker))
      << "a known writer: success without change";
  ASSERT_EQ(1, COMMENDAnonReaderService_removeRemoteWriter(&anon->methods, readerOid, &anyWriter, worker));
  announce(REMOTE_PREFIX, 1);
  EXPECT_TRUE(heard.deliveries.empty());
  CommendLogCapture log;
  EXPECT_EQ(0, COMMENDAnonReaderService_removeRemoteWriter(&anon->methods, readerOid, &anyWriter, worker));
  EXPECT_TRUE(log.contains("!goto key"));
}

TEST_F(AnonReader, DestroyingTheReaderRemovesItsWriterAndFreesItsId) {
  makeAnon();
  ASSERT_EQ(1, COMMENDAnonReaderService_destroyReader(&anon->methods, readerOid, worker));
  anonMade = false;
  announce(REMOTE_PREFIX, 1);
  EXPECT_TRUE(heard.deliveries.empty());
  makeAnon();
  announce(REMOTE_PREFIX, 1);
  EXPECT_EQ(1u, heard.deliveries.size());
}

TEST_F(AnonReader, TheStatelessOperationsAndTheEmptySlots) {
  makeAnon();
  const COMMENDReaderService &m = anon->methods;
  EXPECT_EQ(nullptr, m.getLocalReaderStatistics);
  EXPECT_EQ(nullptr, m.getMatchedPublicationStatistics);
  EXPECT_EQ(nullptr, m.setLocalReaderStatistics);
  EXPECT_EQ(nullptr, m.setMatchedPublicationStatistics);
  EXPECT_EQ(nullptr, m.sendAppAck);
  int32_t reason = 0;
  REDASequenceNumber s{3, 3};
  EXPECT_EQ(1, m.getRemoteWriterStatus(&anon->methods, &reason, &s, readerOid, &anyWriter, worker));
  EXPECT_EQ(0, sn64(s));
  CommendLogCapture log;
  EXPECT_EQ(0, m.setLastReceivedSn(&anon->methods, &reason, readerOid, &anyWriter, 0, &s, worker));
  EXPECT_EQ(4, reason);
  EXPECT_TRUE(log.contains("invalid operation"));
  REDAWeakReference other{};
  EXPECT_EQ(0, COMMENDAnonReaderService_createReader(&anon->methods, &other, readerOid, &heard.sample, nullptr,
                                                     nullptr, &readerProperty, capture.tableEA(), worker))
      << "one reader per id";
}

}  // namespace
