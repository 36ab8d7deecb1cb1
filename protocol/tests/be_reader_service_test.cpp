// Management of the best-effort reader service: readers and remote writers, their entry ports,
// fragment tables and interpreter listeners, and the operations the protocol does not offer.
#include <gtest/gtest.h>

#include "protocol/tests/be_reader_fixture.h"

namespace {

using namespace korvane::test;

class BeReaderService : public BeReaderFixture {};

QEXNetioLocator udpLocator(uint8_t firstOctet, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  l.address.network_ordered_value[12] = firstOctet;
  l.address.network_ordered_value[15] = 1;
  l.port = port;
  return l;
}

TEST_F(BeReaderService, TheMethodTableHoldsTheServiceOperationsAndNoAppAck) {
  const COMMENDReaderService &m = be->methods;
  EXPECT_EQ(&COMMENDBeReaderService_createReader, m.createReader);
  EXPECT_EQ(&COMMENDBeReaderService_removeReader, m.destroyReader);
  EXPECT_EQ(&COMMENDBeReaderService_getMatchedPublicationStatistics, m.getMatchedPublicationStatistics);
  EXPECT_EQ(&COMMENDBeReaderService_setMatchedPublicationStatistics, m.setMatchedPublicationStatistics);
  EXPECT_EQ(nullptr, m.sendAppAck);
}

TEST_F(BeReaderService, ASecondReaderWithTheSameIdIsRefusedAndTheFirstKeepsWorking) {
  makeBe();
  CommendLogCapture log;
  REDAWeakReference other{};
  EXPECT_EQ(0, COMMENDBeReaderService_createReader(&be->methods, &other, readerOid, &be_.sample, &be_.activity,
                                                   nullptr, &readerProperty, capture.tableEA(), worker));
  EXPECT_TRUE(log.contains("!precondition"));
  sendData(1);
  EXPECT_EQ((std::vector<int64_t>{1}), be_.delivered());
}

TEST_F(BeReaderService, AssertingAKnownWriterChangesNothingAndRemovingAnUnknownOneFails) {
  makeBeReader(true);
  readerProperty.common.aliasList[0] = 0;
  COMMENDBeReaderServiceLocatorList locators{};
  locators.locators[0] = udpLocator(239, 7401);
  locators.count = 1;
  const size_t before = entryports().size();
  makeBeWriter(true, &locators);
  EXPECT_EQ(before + 1, entryports().size());
  sendData(3);
  makeBeWriter(true, &locators);  // again: no new port, and the record keeps its state
  EXPECT_EQ(before + 1, entryports().size());
  sendData(3);
  EXPECT_EQ(1u, be_.deliveries.size()) << "3 is still the last number received";
  EXPECT_EQ(1u, beMatched().received_sample_count) << "the matched record is not reset";

  CommendLogCapture log;
  MIGRtpsGuid unknown = writerGuid;
  unknown.objectId = 0x999;
  EXPECT_EQ(0, COMMENDBeReaderService_removeRemoteWriter(&be->methods, readerOid, &unknown, worker));
  EXPECT_TRUE(log.contains("!goto key"));
}

TEST_F(BeReaderService, EntryPortsAreOpenedOnlyOnTheWritersMulticastLocatorsAtMostSixteen) {
  makeBeReader();
  COMMENDBeReaderServiceLocatorList locators{};
  locators.locators[0] = udpLocator(127, 7402);  // unicast: a peer does not choose our ports
  for (int i = 1; i < COMMEND_BER_ENTRYPORT_MAX; ++i) locators.locators[i] = udpLocator(239, 7402 + i);
  locators.count = 40;  // more than the list holds
  const size_t before = entryports().size();
  makeBeWriter(true, &locators);
  EXPECT_EQ(before + COMMEND_BER_ENTRYPORT_MAX - 1, entryports().size());
  ASSERT_EQ(1, COMMENDBeReaderService_removeRemoteWriter(&be->methods, readerOid, &writerGuid, worker));
  EXPECT_EQ(before, entryports().size()) << "the writer's ports close with it";
}

TEST_F(BeReaderService, ACountBeyondTheLocatorListReadsNoLocatorPastIt) {
  makeBeReader();
  // The list at the front of a longer run of multicast locators, as where a caller's count
  // outruns the list it filled: only the list's own entries may be read, or the writer's record
  // would get more entry ports than it holds.
  constexpr int kRun = 3 * COMMEND_BER_ENTRYPORT_MAX;
  alignas(COMMENDBeReaderServiceLocatorList) unsigned char raw[sizeof(QEXNetioLocator) * kRun] = {};
  static_assert(sizeof raw > sizeof(COMMENDBeReaderServiceLocatorList));
  auto *run = reinterpret_cast<QEXNetioLocator *>(raw);
  for (int i = 0; i < kRun; ++i) run[i] = udpLocator(239, 7500 + static_cast<uint32_t>(i));
  auto *list = reinterpret_cast<COMMENDBeReaderServiceLocatorList *>(raw);
  list->count = kRun;
  const size_t before = entryports().size();
  makeBeWriter(true, list);
  EXPECT_EQ(before + COMMEND_BER_ENTRYPORT_MAX, entryports().size());
}

TEST_F(BeReaderService, ARemovedWriterIsNoLongerHeard) {
  makeBe(true);
  sendData(1);
  sendFrag(2, 1, 1, 1000, 2000, std::vector<char>(1000, 'x'));  // held in the writer's table
  ASSERT_EQ(1, COMMENDBeReaderService_removeRemoteWriter(&be->methods, readerOid, &writerGuid, worker));
  be_.clear();
  sendData(2);
  EXPECT_TRUE(be_.calls.empty());
  makeBeWriter();  // matched again: a fresh record
  sendData(2);
  EXPECT_EQ((std::vector<int64_t>{2}), be_.delivered());
  EXPECT_TRUE(be_.losses.empty()) << "the first sample of a fresh record";
}

TEST_F(BeReaderService, RemovingTheReaderRemovesItsWritersAndFreesItsId) {
  makeBe(true);
  MIGRtpsGuid second = writerGuid;
  second.objectId = 0x202;
  unsigned char storage[16] = {};
  ASSERT_EQ(1, COMMENDBeReaderService_assertRemoteWriter(&be->methods, readerOid, &second, storage, nullptr, nullptr,
                                                         worker));
  ASSERT_EQ(1, COMMENDBeReaderService_removeReader(&be->methods, readerOid, worker));
  beReaderMade = false;
  sendData(1);
  EXPECT_TRUE(be_.calls.empty());
  EXPECT_EQ(0, COMMENDBeReaderService_removeRemoteWriter(&be->methods, readerOid, &second, worker));
  makeBe();
  sendData(1);
  EXPECT_EQ((std::vector<int64_t>{1}), be_.delivered());
}

TEST_F(BeReaderService, AWriterOfAnUnknownReaderIsRefused) {
  CommendLogCapture log;
  unsigned char storage[16] = {};
  EXPECT_EQ(0, COMMENDBeReaderService_assertRemoteWriter(&be->methods, 0x777, &writerGuid, storage, nullptr, nullptr,
                                                         worker));
  EXPECT_TRUE(log.contains("!precondition"));
}

TEST_F(BeReaderService, TheWriterStatusIsAlwaysZeroAndTheLastReceivedNumberCannotBeSet) {
  makeBe();
  sendData(7);
  REDASequenceNumber s{5, 5};
  int32_t reason = 0;
  MIGRtpsGuid unknown = writerGuid;
  unknown.objectId = 0x999;
  const MIGRtpsGuid *guids[] = {&writerGuid, &unknown};
  for (const MIGRtpsGuid *g : guids) {
    s = REDASequenceNumber{5, 5};
    EXPECT_EQ(1, COMMENDBeReaderService_getRemoteWriterStatus(&be->methods, &reason, &s, readerOid, g, worker));
    EXPECT_EQ(0, sn64(s));
  }
  EXPECT_EQ(0, COMMENDBeReaderService_getRemoteWriterStatus(&be->methods, &reason, nullptr, readerOid, &writerGuid,
                                                            worker));
  CommendLogCapture log;
  EXPECT_EQ(0, COMMENDBeReaderService_setLastReceivedSn(&be->methods, &reason, readerOid, &writerGuid, 0, &s, worker));
  EXPECT_EQ(4, reason);
  EXPECT_TRUE(log.contains("invalid operation"));
}

TEST_F(BeReaderService, ANewPropertyReplacesTheReadersEntryPorts) {
  readerProperty.common.unicastLocatorCount = 1;
  readerProperty.common.unicastLocators[0] = udpLocator(127, 7410);
  makeBe();
  const size_t withOne = entryports().size();
  COMMENDSrReaderServiceReaderProperty p = readerProperty;
  p.common.unicastLocatorCount = 2;
  p.common.unicastLocators[1] = udpLocator(127, 7411);
  ASSERT_EQ(1, COMMENDBeReaderService_setReaderProperty(&be->methods, readerOid, &p, worker));
  EXPECT_EQ(withOne + 1, entryports().size());
  CommendLogCapture log;
  EXPECT_EQ(0, COMMENDBeReaderService_setReaderProperty(&be->methods, 0x777, &p, worker));
  EXPECT_TRUE(log.contains("!goto key"));
}

}  // namespace
