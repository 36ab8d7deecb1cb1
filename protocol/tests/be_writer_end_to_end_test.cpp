// The best-effort writer heard by a best-effort reader: the writer's datagrams, captured on their
// way out, are handed to the reader side's interpreter as a remote participant's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "history/writer_history.h"
#include "netio/sender.h"
#include "protocol/be_writer_service.h"
#include "protocol/tests/be_reader_fixture.h"

namespace korvane::test {
namespace {

class BeWriterToReader : public BeReaderFixture {
 protected:
  void SetUp() override {
    BeReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    capture.setMessageSizeMax(8000);
    // The writer lives in the remote participant: its messages carry the remote prefix.
    writerGenerator = MIGGenerator_new(REMOTE_PREFIX.hostId, REMOTE_PREFIX.appId, REMOTE_PREFIX.instanceId,
                                       capture.sender(), nullptr, &clock.clock, capture.factory());
    ASSERT_NE(nullptr, writerGenerator);
    writerFacade = facade;
    writerFacade.generator = writerGenerator;
    bew = COMMENDBeWriterService_new(capture.database(), &writerFacade, nullptr, capture.tableEA(), worker);
    ASSERT_NE(nullptr, bew);

    QEXNetioLocatorInfo info{};
    info.locator = readerLocator();
    ZOVA_Transport_Plugin *plugins[2] = {};
    int excess = 0, count = 0;
    REDAWeakReference probe{};
    ASSERT_EQ(1, QEXNetioSender_addDestination(capture.sender(), &excess, &count, plugins, 2, &probe, nullptr, &info,
                                               worker));
    QEXNetioSender_removeDestination(capture.sender(), nullptr, &probe, worker);
    ASSERT_GT(count, 0);
    encapsulation.encapsulationId = 1;
    transport.transportPlugin = plugins[0];
    transport.encapsulationCount = 1;
    transport.encapsulations[0] = 1;
    COMMENDSrWriterServiceWriterProperty p;
    COMMENDSrWriterServiceWriterProperty_getDefault(&p);
    p.fragmentationAllowed = 1;
    p.encapsulationCount = 1;
    p.encapsulations = &encapsulation;
    p.transportEncapsulationCount = 1;
    p.transportEncapsulations = &transport;
    ASSERT_EQ(1, COMMENDBeWriterService_createWriter(&bew->methods, &writerRecord, kWriterId, &sampleListener, nullptr,
                                                     nullptr, nullptr, &p, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     capture.tableEA(), worker));
    COMMENDRemoteReaderLocatorNode node{};
    REDAInlineList unicast;
    REDAInlineList_init(&unicast);
    REDAInlineListNode_init(&node.node);
    node.locator = readerLocator();
    REDAInlineList_addNodeToBackEA(&unicast, &node.node);
    COMMENDBeRemoteReaderProperty rp{};
    rp.unicastLocators = &unicast;
    rp.filterIndex = COMMEND_BEW_FILTER_INDEX_NONE;
    const MIGRtpsGuid reader = {localPrefix, kReaderOid};
    ASSERT_EQ(1, COMMENDBeWriterService_assertRemoteReader(&bew->methods, nullptr, nullptr, &writerRecord, nullptr,
                                                           &reader, nullptr, 0, nullptr,
                                                           reinterpret_cast<const COMMENDRemoteReaderProperty *>(&rp),
                                                           worker));
  }

  void TearDown() override {
    if (bew != nullptr) {
      COMMENDBeWriterService_destroyWriter(&bew->methods, kWriterId, worker);
      COMMENDBeWriterService_shutdown(&bew->methods, worker);
      COMMENDBeWriterService_delete(&bew->methods, worker);
    }
    if (writerGenerator != nullptr) MIGGenerator_delete(writerGenerator, worker);
    BeReaderFixture::TearDown();
  }

  static QEXNetioLocator readerLocator() {
    QEXNetioLocator l{};
    l.kind = SenderCapture::kClassId;
    l.address.network_ordered_value[15] = 1;
    l.port = 7520;
    return l;
  }

  // Writes one sample and hands every datagram the writer sent to the reader's interpreter.
  void writeAndDeliver(int64_t sn, const std::vector<char> &payload) {
    MIGGeneratorSerializedData data[1] = {};
    data[0].buffer = {static_cast<int32_t>(payload.size()), const_cast<char *>(payload.data())};
    MIGGeneratorSample sample{};
    const REDASequenceNumber s = REDASequenceNumber_fromInt64(sn);
    ASSERT_EQ(1, MIGGeneratorSample_set(&sample, &s, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0x05, 0, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, data));
    capture.clear();
    ASSERT_EQ(1, COMMENDBeWriterService_write(&bew->methods, nullptr, &writerRecord, nullptr, nullptr, &sample,
                                              nullptr, nullptr, nullptr, worker));
    const std::vector<CapturedMessage> sentNow = capture.messages();
    capture.clear();
    ASSERT_FALSE(sentNow.empty());
    for (const CapturedMessage &m : sentNow) parse(m.bytes);
  }

  MIGGenerator *writerGenerator = nullptr;
  COMMENDFacade writerFacade{};
  COMMENDBeWriterService *bew = nullptr;
  QEXEncapsulationInfo encapsulation{};
  COMMENDTransportEncapsulationInfo transport{};
  COMMENDWriterSampleListener sampleListener{};
  REDAWeakReference writerRecord{};
};

TEST_F(BeWriterToReader, HundredKilobyteSamplesAreReassembledByteForByte) {
  makeBe(true);
  std::vector<char> first(100 * 1024), second(100 * 1024 + 3 * 4);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<char>((i * 13 + 1) & 0xFF);
  writeAndDeliver(1, first);
  writeAndDeliver(2, second);
  ASSERT_EQ(2u, be_.deliveries.size());
  EXPECT_EQ(1, be_.deliveries[0].sn);
  EXPECT_EQ(first, be_.deliveries[0].payload);
  EXPECT_EQ(2, be_.deliveries[1].sn);
  EXPECT_EQ(second, be_.deliveries[1].payload);
  EXPECT_TRUE(be_.losses.empty());
}

TEST_F(BeWriterToReader, SmallSamplesArriveWholeAndInOrder) {
  makeBe();
  for (int64_t sn = 1; sn <= 5; ++sn) writeAndDeliver(sn, std::vector<char>(64, static_cast<char>(sn)));
  ASSERT_EQ(5u, be_.deliveries.size());
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<int64_t>(i + 1), be_.deliveries[i].sn);
    EXPECT_EQ(std::vector<char>(64, static_cast<char>(i + 1)), be_.deliveries[i].payload);
  }
}

}  // namespace
}  // namespace korvane::test
