// The designated encapsulation of writer locators, the writer-reader-locator records, and the
// serialized forms of a sample per locator.
#include <vector>

#include "history/writer_history.h"
#include "protocol/tests/writer_fixture.h"
#include "rtps/message_format.h"

namespace korvane::test {
namespace {

// The two addresses differ and serve as plug-in handles: a reader's plug-in list and the writer's
// transport table refer to the same transport when they hold the same pointer.
void *const P1 = reinterpret_cast<void *>(0x1000);
void *const P2 = reinterpret_cast<void *>(0x2000);

// The listener slot takes a plain function pointer, so the call count and the answer have to live
// in statics. These outlast a test, which is why SetUp resets both.
struct Unreachable {
  static inline int calls = 0;
  static inline int result = 1;
  static int call(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const MIGRtpsGuid *,
                  const QEXNetioLocator *, REDAWorker *) {
    ++calls;
    return result;
  }
};

class WriterEncapsulationTest : public WriterServiceFixture {
 protected:
  // The order matters: the service must exist before its locator and cursors can be obtained, and
  // locatorDo at the end needs both locatorWR and locatorCursor.
  void SetUp() override {
    WriterServiceFixture::SetUp();
    ASSERT_TRUE(makeService());
    // Each entry is a plug-in, a count and the ids it carries: P1 carries 1 and 2, P2 carries only
    // 3. The tests choose reachable and unreachable readers from this split.
    transports[0] = {P1, 2, {1, 2}};
    transports[1] = {P2, 1, {3}};
    // The position in this array is the index the tests expect beside a designated id: id 1 sits
    // at 0, id 2 at 1 and id 3 at 2.
    encapsulations[0] = {1, 0, 0, 0};
    encapsulations[1] = {2, 0, 1, 0};  // serialized on demand
    encapsulations[2] = {3, 0, 0, 0};
    ro._transportEncapsulationCount = 2;
    ro._transportEncapsulations = transports;
    ro._encapsulationCount = 3;
    ro._encapsulations = encapsulations;
    REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    // A buffer has room for two plug-in pointers, so plugins() must not be given more than two
    // handles.
    ro._pluginArrayPool = REDAFastBufferPool_new(2 * sizeof(void *), alignof(void *), &p);
    ASSERT_NE(nullptr, ro._pluginArrayPool);
    sListener.onDestinationUnreachable = &Unreachable::call;
    rw.parent._sListener = &sListener;
    Unreachable::calls = 0;
    Unreachable::result = 1;
    locatorWR = addLocator(oid, 1, 1);
    locatorCursor = cursorOf(service->_locatorCursorPW[1]);
    readerLocatorCursor = cursorOf(service->_readerLocatorCursorPW, true);
    readerCursor = cursorOf(service->_remoteReaderCursorPW[1], true);
    // With no encapsulation designated, the first join of each test meets a locator on which
    // nothing has been chosen yet.
    locatorDo([](COMMENDSrWriterLocatorRW *l) { l->designatedEncapsulation = COMMEND_SRW_ENCAPSULATION_NONE; });
  }
  // Cursors are finished before the fixture below takes the service down. The null checks cover a
  // SetUp that stopped early at a failed ASSERT.
  void TearDown() override {
    for (REDACursor *c : {readerCursor, readerLocatorCursor, locatorCursor}) {
      if (c != nullptr) REDACursor_finish(c);
    }
    if (ro._pluginArrayPool != nullptr) REDAFastBufferPool_delete(ro._pluginArrayPool);
    WriterServiceFixture::TearDown();
  }

  // A failed ASSERT leaves only this helper, not the calling test, so f may not have run when it
  // returns. The write area is finished before the service uses the same cursor again.
  template <typename F>
  void locatorDo(F f) {
    ASSERT_EQ(1, REDACursor_gotoWeakReference(locatorCursor, nullptr, &locatorWR));
    auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
    ASSERT_NE(nullptr, l);
    f(l);
    REDACursor_finishReadWriteArea(locatorCursor);
  }

  // The array comes from the writer's pool and the list starts as its owner. Asserting the record
  // takes it over and clears ownsPlugins, so a caller must not give the array back afterwards.
  COMMENDTransportPluginList plugins(std::vector<void *> handles) {
    COMMENDTransportPluginList list{};
    list.plugins = static_cast<void **>(REDAFastBufferPool_getBuffer(ro._pluginArrayPool));
    for (size_t i = 0; i < handles.size(); ++i) list.plugins[i] = handles[i];
    list.pluginCount = static_cast<int32_t>(handles.size());
    list.ownsPlugins = 1;
    return list;
  }

  static QEXNetioLocator locatorWith(std::vector<uint16_t> ids) {
    QEXNetioLocator l{};
    l.kind = 1;
    l.encapsulationCount = static_cast<uint32_t>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) l.encapsulation[i] = ids[i];
    return l;
  }

  // A multicast reader joins the locator: its record, then the choice.
  struct Joined {
    int result;
    uint16_t designated;
    int32_t index;
    REDAWeakReference reader;
  };
  // Follows the order the choice depends on: reader record, then the record tying reader to
  // locator, then the cursor placed on the reader, then the calculation. Each call in a test needs
  // its own host, since the host makes the reader's guid distinct.
  Joined join(uint32_t host, std::vector<uint16_t> ids, std::vector<void *> handles) {
    // 0xEEEE and -7 are values no choice produces here, so finding them afterwards shows that the
    // outputs were left untouched.
    Joined j{0, 0xEEEE, -7, {}};
    MIGRtpsGuid guid = {{host, 0, 0}, 0x107};
    j.reader = addRemoteReader(oid, guid);
    COMMENDTransportPluginList list = plugins(handles);
    QEXNetioLocator l = locatorWith(ids);
    EXPECT_EQ(1, COMMENDSrWriterService_assertReaderWriterMulticastLocator(&oid, &ro, &list, &l, &j.reader,
                                                                           &locatorWR, readerLocatorCursor, tableEA));
    EXPECT_EQ(0, list.ownsPlugins);
    // EXPECT is used because googletest's fatal ASSERT needs a function returning void, and this
    // one returns the record.
    EXPECT_EQ(1, REDACursor_gotoWeakReference(readerCursor, nullptr, &j.reader));
    j.result = COMMENDSrWriterService_calculateDesignatedEncapsulationMulticast(
        &j.designated, &j.index, &oid, &ro, &rw, &guid, &locatorWR, &l, &list, readerCursor, locatorCursor,
        readerLocatorCursor, worker);
    return j;
  }

  std::pair<uint16_t, int32_t> designated() {
    std::pair<uint16_t, int32_t> r{};
    locatorDo([&](COMMENDSrWriterLocatorRW *l) { r = {l->designatedEncapsulation, l->designatedEncapsulationCount}; });
    return r;
  }

  uint32_t oid = 0x102;
  COMMENDTransportEncapsulationInfo transports[2]{};
  QEXEncapsulationInfo encapsulations[3]{};
  COMMENDSrWriterRO ro{};
  COMMENDSrWriterRW rw{};
  COMMENDWriterSampleListener sListener{};
  REDAWeakReference locatorWR{};
  REDACursor *locatorCursor = nullptr, *readerLocatorCursor = nullptr, *readerCursor = nullptr;
};

TEST_F(WriterEncapsulationTest, TheFirstReaderThatATransportServesSetsTheEncapsulation) {
  // Ids that no plug-in of the reader carries: unreachable, and the next reader is again first.
  Joined none = join(1, {3}, {P1});
  // Being unreachable is not a failure of the call: the result stays 1, and the listener call is
  // what reports it.
  EXPECT_EQ(1, none.result);
  EXPECT_EQ(1, Unreachable::calls);
  EXPECT_EQ(0xEEEE, none.designated);
  EXPECT_EQ(-7, none.index);
  EXPECT_EQ(COMMEND_SRW_ENCAPSULATION_NONE, designated().first);

  // P2 carries 3 but not 2, so 3 is designated, at index 2 of the writer's encapsulations, and the
  // count starts at 1.
  Joined first = join(2, {3, 2}, {P2});
  EXPECT_EQ(1, first.result);
  EXPECT_EQ(3, first.designated);
  EXPECT_EQ(2, first.index);
  EXPECT_EQ((std::pair<uint16_t, int32_t>{3, 1}), designated());
  // A later reader that lists it is counted whatever its transports.
  Joined later = join(3, {1, 3}, {});
  EXPECT_EQ(3, later.designated);
  EXPECT_EQ((std::pair<uint16_t, int32_t>{3, 2}), designated());
  EXPECT_EQ(1, Unreachable::calls);
}

TEST_F(WriterEncapsulationTest, ANewReaderWithoutTheEncapsulationRecomputesItFromTheCountedReaders) {
  ASSERT_EQ(1, join(1, {1, 2}, {P1}).designated);
  ASSERT_EQ(1, join(2, {1, 2}, {P1}).designated);
  EXPECT_EQ((std::pair<uint16_t, int32_t>{1, 2}), designated());
  // Lists 2 but not 1: both counted readers list 2 and share P1, so 2 wins with 1 + 2 matches.
  Joined j = join(3, {3, 2}, {P1});
  EXPECT_EQ(2, j.designated);
  EXPECT_EQ(1, j.index);
  // The count is rebuilt for the new encapsulation rather than carried over: the two earlier
  // readers and the new one make 3.
  EXPECT_EQ((std::pair<uint16_t, int32_t>{2, 3}), designated());
  // A reader whose ids no counted reader holds: nothing is live, the choice stays.
  Joined lone = join(4, {3}, {P2});
  // P2 does carry 3, so this reader could be served alone. Reader 3 lists id 3 too, but its only
  // plug-in is P1, which carries just 1 and 2.
  EXPECT_EQ(1, lone.result);
  EXPECT_EQ(1, Unreachable::calls);
  EXPECT_EQ((std::pair<uint16_t, int32_t>{2, 3}), designated());
  // A refusing listener is logged, the result stays 1.
  Unreachable::result = 0;
  WriterLogCapture log;
  EXPECT_EQ(1, join(5, {3}, {P2}).result);
  EXPECT_TRUE(log.contains("!onDestinationUnreachable")) << log.text();
}

// Unlike the multicast path in join(), this one call both asserts the reader-locator record and
// makes the choice, which is why it also takes tableEA.
TEST_F(WriterEncapsulationTest, TheUnicastChoiceMakesTheRecordAndGivesIndexZeroWithoutAnEntry) {
  MIGRtpsGuid guid = {{7, 0, 0}, 0x107};
  REDAWeakReference reader = addRemoteReader(oid, guid);
  ASSERT_EQ(1, REDACursor_gotoWeakReference(readerCursor, nullptr, &reader));
  // Only the writer's list shrinks; the transport table still has P2 carrying 3. The id can
  // therefore be designated while no entry exists to give it an index.
  ro._encapsulationCount = 2;  // the writer no longer lists encapsulation 3
  COMMENDTransportPluginList list = plugins({P2});
  QEXNetioLocator l = locatorWith({3});
  uint16_t d = 0;
  int32_t index = -7;
  ASSERT_EQ(1, COMMENDSrWriterService_calculateDesignatedEncapsulationUnicast(
                   &d, &index, &oid, &ro, &rw, &guid, &locatorWR, &l, &list, readerCursor, locatorCursor,
                   readerLocatorCursor, tableEA, worker));
  EXPECT_EQ(3, d);
  // Index 0 is the fallback here and its entry carries id 1, so a zero index alone does not prove
  // that the entry matches the designated id.
  EXPECT_EQ(0, index);
  EXPECT_EQ(0, list.ownsPlugins);
  EXPECT_EQ(1, REDACursor_getTableRecordCount(readerLocatorCursor));
  // A second record for the same pair: the old array goes back, the assert is reported.
  COMMENDTransportPluginList again = plugins({P1});
  WriterLogCapture log;
  EXPECT_EQ(0, COMMENDSrWriterService_assertReaderWriterMulticastLocator(&oid, &ro, &again, &l, &reader, &locatorWR,
                                                                         readerLocatorCursor, tableEA));
  EXPECT_TRUE(log.contains("!assert srw writer reader locator table")) << log.text();
  // Ownership passes even when the assert fails, so the caller has nothing to release on the error
  // path.
  EXPECT_EQ(0, again.ownsPlugins);
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(ro._pluginArrayPool, &info);
  // Two arrays were taken from the pool and one is still out, so exactly one came back in spite of
  // the reported failure.
  EXPECT_EQ(1, info.buffersInUse);
  // Removing gives the array back; a second removal finds nothing.
  EXPECT_EQ(1, COMMENDSrWriterService_removeWriterReaderLocator(&oid, &ro, &reader, &locatorWR, readerLocatorCursor));
  REDAFastBufferPool_getInfo(ro._pluginArrayPool, &info);
  EXPECT_EQ(0, info.buffersInUse);
  EXPECT_EQ(0, COMMENDSrWriterService_removeWriterReaderLocator(&oid, &ro, &reader, &locatorWR, readerLocatorCursor));
  EXPECT_TRUE(log.contains("!goto key srw writer reader locator table")) << log.text();
}

struct Serializer {
  static inline std::vector<uint16_t> serialized, returned;
  static inline int result = 1;
  static inline char bytes[8] = {};
  // Records the request even when it refuses, but fills a buffer only on success. Ids 1 to 3 lie
  // in order, so id 2 fills serializedData[1].
  static int serialize(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, MIGGeneratorSample *sample,
                       uint16_t id, REDAWorker *) {
    serialized.push_back(id);
    if (result) sample->serializedData[id - 1].buffer = {8, bytes};
    return result;
  }
  // Only notes the id and leaves the sample alone, so the cleared pointer and length checked later
  // are the service's work.
  static int giveBack(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, MIGGeneratorSample *, uint16_t id,
                      REDAWorker *) {
    returned.push_back(id);
    return 1;
  }
};

TEST_F(WriterEncapsulationTest, ASampleIsSerializedOnceForTheLocatorAndHandedBack) {
  sListener.onSerializeSample = &Serializer::serialize;
  sListener.onReturnSerializationBuffer = &Serializer::giveBack;
  Serializer::serialized.clear();
  Serializer::returned.clear();
  Serializer::result = 1;
  // The entries run parallel to the writer's encapsulations. Only entry 0 begins with a buffer,
  // the writer's own for id 1.
  MIGGeneratorSerializedData data[3] = {};
  char own[4] = {};
  data[0].buffer = {4, own};
  MIGGeneratorSample sample{};
  sample.serializedData = data;
  COMMENDSrWriterLocatorRW l{};
  l.designatedEncapsulation = 2;
  l.designatedEncapsulationIndex = 0;  // stale: the entry at 0 carries id 1

  // Without payload nothing is serialized, but the index is brought up to date.
  EXPECT_EQ(1, COMMENDSrWriterService_getLocatorSerializedData(&sample, &l, &ro, &rw, worker));
  EXPECT_TRUE(Serializer::serialized.empty());
  // The index is found again by id: 2 sits at position 1, so the stale 0 is replaced.
  EXPECT_EQ(1, l.designatedEncapsulationIndex);

  // This flag marks the sample as carrying payload, and with it set the empty entry for id 2 has
  // to be serialized.
  sample.flags = MIG_RTPS_DATA_FLAG_D;
  EXPECT_EQ(1, COMMENDSrWriterService_getLocatorSerializedData(&sample, &l, &ro, &rw, worker));
  EXPECT_EQ(1, COMMENDSrWriterService_getLocatorSerializedData(&sample, &l, &ro, &rw, worker));
  EXPECT_EQ(std::vector<uint16_t>{2}, Serializer::serialized);  // once: then it has a buffer

  // An encapsulation no entry carries keeps the old index.
  l.designatedEncapsulation = 9;
  EXPECT_EQ(1, COMMENDSrWriterService_getLocatorSerializedData(&sample, &l, &ro, &rw, worker));
  EXPECT_EQ(1, l.designatedEncapsulationIndex);

  // Only the on-demand encapsulation is handed back, the writer's own buffer stays.
  COMMENDSrWriterService_returnLocatorsSerializedData(&sample, &ro, &rw, worker);
  EXPECT_EQ(std::vector<uint16_t>{2}, Serializer::returned);
  // The entry is emptied once its buffer is handed back, so the sample keeps no pointer to memory
  // it has returned.
  EXPECT_EQ(nullptr, data[1].buffer.pointer);
  EXPECT_EQ(0, data[1].buffer.length);
  EXPECT_EQ(own, data[0].buffer.pointer);

  // A refused serialization fails the locator.
  Serializer::result = 0;
  // Id 3 is not marked as serialized on demand, yet its entry has no buffer, so the listener is
  // still asked. The mark decides what is handed back, not whether a missing form is requested.
  l.designatedEncapsulation = 3;
  WriterLogCapture log;
  EXPECT_EQ(0, COMMENDSrWriterService_getLocatorSerializedData(&sample, &l, &ro, &rw, worker));
  EXPECT_TRUE(log.contains("!serialize sample")) << log.text();
}

}  // namespace
}  // namespace korvane::test
