// The writer's sample callbacks over the real driver and in-memory history: what the data request
// lends (nothing past the end; a view the message generator turns into a DATA with the sample's
// number, key hash, timestamp and payload), the reader's filter result for indexes in both words of
// the writer's filter status, topic-query sessions without a reader filter, lazy serialization
// through the application's cookie, encapsulations the sample lacks, the queue status at the end of
// a loan, the writer-info list, and the views' pool outliving no writer.
#include "presentation/writer/writer_sample_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "containers/buffer_pool.h"
#include "history/writer_history.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_loaned_sample.h"
#include "presentation/writer/writer_queue_status.h"
#include "rtps/filter_status.h"
#include "rtps/generator.h"
#include "rtps/tests/generator_fixture.h"
#include "rtps/tests/sender_capture.h"
#include "rtps/writer_info.h"

namespace korvane::test {
namespace {

constexpr int32_t NO_FILTER = 0x7FFFFFFF;

// The application side of lazy serialization: the data it turns a cookie into, and what it was
// handed back.
struct CookieApplication {
  PRESPsWriterListener listener{};
  TestTypeSample data{};
  bool answerNull = false;
  int requests = 0;
  int returns = 0;
  const void *returned = nullptr;
  static CookieApplication *of(PRESPsWriterListener *l) { return reinterpret_cast<CookieApplication *>(l); }
  CookieApplication() {
    PRESPsWriterListener_DataRequestFunction request = [](PRESPsWriterListener *l, PRESPsWriter *,
                                                          const PRESSequenceOctet *, REDAWorker *) -> void * {
      CookieApplication *me = of(l);
      ++me->requests;
      return me->answerNull ? nullptr : &me->data;
    };
    PRESPsWriterListener_DataReturnFunction give = [](PRESPsWriterListener *l, PRESPsWriter *, void *data,
                                                      const PRESSequenceOctet *, REDAWorker *) {
      ++of(l)->returns;
      of(l)->returned = data;
    };
    listener.onDataRequest = reinterpret_cast<PRESPsWriterListener_Operation>(request);
    listener.onDataReturn = reinterpret_cast<PRESPsWriterListener_Operation>(give);
  }
};
static_assert(offsetof(CookieApplication, listener) == 0, "the listener leads");

class WriterSampleCallbacksTest : public WriterFixture {
 protected:
  COMMENDWriterSampleListener *sl() { return &service_->protocolListeners.writerSampleListener; }
  COMMENDWriterInfo storage(int32_t sessionId = 0) { return writerStorage(sessionId); }
  // The data request as a protocol writer makes it.
  struct Request {
    int result = -1;
    int valid = -1;
    MIGGeneratorSample *sample = nullptr;
    uint32_t filterStatus[2] = {0, 1};
    REDASequenceNumber first{}, next{}, firstVirtual{}, nextVirtual{};
  };
  Request request(uint32_t sn, int32_t filterIndex = NO_FILTER, int32_t sessionId = 0) {
    Request r;
    const COMMENDWriterInfo info = storage(sessionId);
    const REDASequenceNumber requested{0, sn};
    r.result = sl()->onDataRequest(sl(), &r.sample, &r.valid, &r.first, &r.next, &r.firstVirtual, &r.nextVirtual,
                                   nullptr, &info, &requested, filterIndex, r.filterStatus, &manual_.now, nullptr,
                                   worker_);
    return r;
  }
  void finish(MIGGeneratorSample *sample) {
    const COMMENDWriterInfo info = storage();
    EXPECT_EQ(1, sl()->onDataLoanFinish(sl(), sample, &info, worker_)) << log_.text();
  }
  int serialize(MIGGeneratorSample *sample, uint16_t id) {
    const COMMENDWriterInfo info = storage();
    return sl()->onSerializeSample(sl(), &info, sample, id, worker_);
  }
  int giveBuffer(MIGGeneratorSample *sample, uint16_t id) {
    const COMMENDWriterInfo info = storage();
    return sl()->onReturnSerializationBuffer(sl(), &info, sample, id, worker_);
  }
  static ZOVA_WriterHistory_Sample *historyOf(MIGGeneratorSample *sample) {
    return PRESPsServiceLoanedSample_fromGenerator(sample)->historySample;
  }
  int32_t viewsLent() {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(rw_->_loanedSamplePool, &info);
    return info.buffersInUse;
  }
  uint16_t firstEncapsulation(MIGGeneratorSample *sample) {
    return historyOf(sample)->serializedData[0].encapsulationId;
  }
  // A written sample turned into one written without its data: the entry emptied through the
  // return callback, the data pointer cleared, the cookie set.
  void makeLazy(MIGGeneratorSample *sample, char *cookie, int32_t cookieLength) {
    ZOVA_WriterHistory_Sample *s = historyOf(sample);
    if (s->serializedData[0].buffer.pointer != nullptr) {
      ASSERT_EQ(1, giveBuffer(sample, firstEncapsulation(sample))) << log_.text();
    }
    s->userData = nullptr;
    s->flags |= ZOVA_WRITERHISTORY_SAMPLE_FLAG_DATA;
    s->cookie = {cookieLength, cookie};
  }
};

TEST_F(WriterSampleCallbacksTest, ARequestPastTheEndLendsNothing) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  Request r;
  auto *untouched = reinterpret_cast<MIGGeneratorSample *>(&r);
  r.sample = untouched;
  const COMMENDWriterInfo info = storage();
  const REDASequenceNumber requested{0, 5};
  r.result = sl()->onDataRequest(sl(), &r.sample, &r.valid, &r.first, &r.next, &r.firstVirtual, &r.nextVirtual,
                                 nullptr, &info, &requested, NO_FILTER, r.filterStatus, &manual_.now, nullptr, worker_);
  EXPECT_EQ(1, r.result) << log_.text();
  EXPECT_EQ(0, r.valid);
  EXPECT_EQ(untouched, r.sample);
  EXPECT_EQ(0, viewsLent());
}

// The view a request lends is what the generator needs: the DATA it writes carries the sample's
// sequence number, its key hash in the inline QoS, its source timestamp and its payload.
TEST_F(WriterSampleCallbacksTest, AServedRequestLendsWhatTheGeneratorWrites) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  manual_.now = {1234, 0x40000000u};
  ASSERT_EQ(1, write(7)) << log_.text();
  finishAll();
  advance(5);
  Request r = request(1);
  ASSERT_EQ(1, r.result) << log_.text();
  ASSERT_EQ(1, r.valid);
  ASSERT_NE(nullptr, r.sample);
  EXPECT_EQ(1, viewsLent());
  MIGGeneratorSample *sample = r.sample;
  ZOVA_WriterHistory_Sample *history = historyOf(sample);
  EXPECT_GT(history->loanCount, 0) << "the history lent the sample";
  const uint16_t id = firstEncapsulation(sample);
  if (sample->serializedData[0].buffer.pointer == nullptr) {
    ASSERT_EQ(1, serialize(sample, id)) << log_.text();
  }
  ASSERT_NE(nullptr, sample->serializedData[0].buffer.pointer) << "the view follows the history's entry";
  ASSERT_EQ(history->serializedData[0].buffer.pointer, sample->serializedData[0].buffer.pointer);
  const std::vector<char> payload(sample->serializedData[0].buffer.pointer,
                                  sample->serializedData[0].buffer.pointer + sample->serializedData[0].buffer.length);

  SenderCapture capture;
  ASSERT_TRUE(capture.ok());
  MIGGenerator *generator =
      MIGGenerator_new(0x01020304u, 0x05060708u, 0x090A0B0Cu, capture.sender(), nullptr, nullptr, capture.factory());
  ASSERT_NE(nullptr, generator);
  REDAWorker *w = capture.worker();
  ASSERT_EQ(1, MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, capture.destination(), 1, 0,
                                         nullptr, w));
  int32_t size = 0;
  EXPECT_EQ(1, MIGGenerator_addData(generator, &size, &kReader, kLocalWriter, sample, 0, w));
  EXPECT_EQ(1, MIGGenerator_finishMessage(generator, w));
  MIGGenerator_delete(generator, w);
  const std::vector<CapturedMessage> sent = capture.messages();
  ASSERT_EQ(1u, sent.size());

  bool sawTimestamp = false, sawData = false;
  for (const Submessage &m : splitMessage(sent[0].bytes)) {
    const bool little = (m.flags & 1) != 0;
    auto u32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        const uint32_t octet = static_cast<uint8_t>(m.bytes[at + static_cast<size_t>(i)]);
        v |= little ? octet << (8 * i) : octet << (8 * (3 - i));
      }
      return v;
    };
    auto u16 = [&](size_t at) {
      const uint32_t a = static_cast<uint8_t>(m.bytes[at]), b = static_cast<uint8_t>(m.bytes[at + 1]);
      return static_cast<uint16_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    if (m.id == MIG_RTPS_INFO_TS) {
      sawTimestamp = true;
      EXPECT_EQ(1234u, u32(4));
      EXPECT_EQ(0x40000000u, u32(8));
    }
    if (m.id != MIG_RTPS_DATA) continue;
    sawData = true;
    ASSERT_NE(0, m.flags & MIG_RTPS_DATA_FLAG_Q) << "the key hash goes in the inline QoS";
    ASSERT_NE(0, m.flags & MIG_RTPS_DATA_FLAG_D);
    EXPECT_EQ(0u, u32(16)) << "sequence number high";
    EXPECT_EQ(1u, u32(20)) << "sequence number low";
    // The parameter list after the 24 fixed octets, up to its sentinel.
    size_t p = 4 + 4 + u16(6);
    bool sawKeyHash = false;
    while (p + 4 <= m.bytes.size()) {
      const uint16_t pid = u16(p), length = u16(p + 2);
      p += 4;
      if (pid == 0x0001) break;
      ASSERT_LE(p + length, m.bytes.size());
      if (pid == 0x0070) {
        sawKeyHash = true;
        ASSERT_EQ(16, length);
        EXPECT_EQ(0, std::memcmp(history->keyHash.value, &m.bytes[p], 16)) << "the sample's key hash";
      }
      p += length;
    }
    EXPECT_TRUE(sawKeyHash);
    ASSERT_LE(p + payload.size(), m.bytes.size());
    EXPECT_EQ(payload, std::vector<char>(m.bytes.begin() + static_cast<long>(p),
                                         m.bytes.begin() + static_cast<long>(p + payload.size())))
        << "the payload follows the inline QoS";
  }
  EXPECT_TRUE(sawTimestamp);
  EXPECT_TRUE(sawData);
  finish(sample);
  EXPECT_EQ(0, viewsLent());
}

// A lent sample points at the writer's immutable inline QoS only when there is some; the view
// offers it to the protocol as the block sent in front of the sample's own parameters.
TEST_F(WriterSampleCallbacksTest, TheWritersImmutableInlineQosOnlyWhenItHasOctets) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  ASSERT_GE(rw_->immutableInlineQos._length, 1u) << "made with the writer";
  Request with = request(1);
  ASSERT_EQ(1, with.valid) << log_.text();
  EXPECT_EQ(reinterpret_cast<const char *>(rw_->immutableInlineQos._buffer), historyOf(with.sample)->writerInlineQos);
  ASSERT_NE(nullptr, with.sample->extraInlineQos1);
  EXPECT_EQ(static_cast<int32_t>(rw_->immutableInlineQos._length), with.sample->extraInlineQos1->length);
  finish(with.sample);
  const uint32_t length = rw_->immutableInlineQos._length;
  rw_->immutableInlineQos._length = 0;
  Request without = request(1);
  ASSERT_EQ(1, without.valid) << log_.text();
  EXPECT_EQ(nullptr, historyOf(without.sample)->writerInlineQos);
  EXPECT_EQ(nullptr, without.sample->extraInlineQos1);
  finish(without.sample);
  rw_->immutableInlineQos._length = length;
}

// Indexes in the inline words and in the extension: an index the writer has allocated gets the
// result the history keeps for the sample (or "not evaluated" when it keeps none), a free index
// never gets one, and the writer's status comes out with the same indexes allocated.
TEST_F(WriterSampleCallbacksTest, FilterIndexTable) {
  // The history keeps each sample's filter results and does not evaluate on demand; the writer's
  // policy is on demand, so no reader-filter count is asked for.
  driverProperty_.filterWord = 1;
  driverProperty_.maxRemoteReaderFilters = 64;
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  rw_->_history.refilter = 2;
  ASSERT_EQ(1, write(1)) << log_.text();
  ZOVA_WriterHistory_Sample *kept = loans_.at(0);
  finishAll();
  COMMENDFilterStatusEx writerStatus{};
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&writerStatus, 64));
  rw_->_filterStatus = &writerStatus;
  struct Row {
    int32_t index;
    bool allocated;
    int keptResult;  // -1: the history keeps none; 0 passes; 1 rejected
    uint32_t first, second;  // the protocol's status after the request
  };
  const Row rows[] = {
      {5, true, 1, 1, 0},    {6, true, 0, 0, 0},  {7, true, -1, 0, 1},  {8, false, 1, 0, 1},
      {40, true, 1, 1, 0},   {41, true, 0, 0, 0}, {42, true, -1, 0, 1}, {43, false, 0, 0, 1},
  };
  for (const Row &row : rows) {
    if (row.allocated) PRESFilterStatus_setIndexEvaluated(&writerStatus, row.index, 1);
    if (row.keptResult >= 0) {
      PRESFilterStatus_setIndexEvaluated(&kept->filterStatus, row.index, 1);
      PRESFilterStatus_setIndexFiltered(&kept->filterStatus, row.index, row.keptResult);
    } else {
      PRESFilterStatus_setIndexEvaluated(&kept->filterStatus, row.index, 0);
    }
  }
  for (const Row &row : rows) {
    SCOPED_TRACE(row.index);
    Request r = request(1, row.index);
    ASSERT_EQ(1, r.result) << log_.text();
    ASSERT_EQ(1, r.valid);
    EXPECT_EQ(row.first, r.filterStatus[0] & 1u);
    EXPECT_EQ(row.second, r.filterStatus[1] & 1u);
    for (const Row &other : rows) {
      EXPECT_EQ(other.allocated ? 1 : 0, PRESFilterStatus_isIndexEvaluated(&writerStatus, other.index))
          << "index " << other.index << " keeps its allocation";
    }
    finish(r.sample);
  }
  rw_->_filterStatus = nullptr;
  COMMENDFilterStatusEx_finalize(&writerStatus);
}

// With topic-query dispatch, the sessions beyond the locator filters answer topic queries: their
// requests ignore the reader's filter index.
TEST_F(WriterSampleCallbacksTest, ATopicQuerySessionIgnoresTheFilterIndex) {
  driverProperty_.filterWord = 1;
  ASSERT_NO_FATAL_FAILURE(enableWriter(2));
  rw_->_history.refilter = 2;
  rw_->_topicQueryDispatch.enable = 1;
  ASSERT_EQ(1, write(1)) << log_.text();
  for (ZOVA_WriterHistory_Sample *s : loans_) {
    PRESFilterStatus_setIndexEvaluated(&s->filterStatus, 5, 1);
    PRESFilterStatus_setIndexFiltered(&s->filterStatus, 5, 1);
  }
  finishAll();
  COMMENDFilterStatusEx writerStatus{};
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&writerStatus, 32));
  PRESFilterStatus_setIndexEvaluated(&writerStatus, 5, 1);
  rw_->_filterStatus = &writerStatus;
  Request main = request(1, 5, 0);
  ASSERT_EQ(1, main.valid) << log_.text();
  EXPECT_EQ(1u, main.filterStatus[0] & 1u) << "the main session applies the reader's filter";
  EXPECT_EQ(0u, main.filterStatus[1] & 1u);
  finish(main.sample);
  // The topic-query session (its answers are written there by the topic-query work, so it is
  // still empty here): the request is served without the reader's filter.
  PRESFilterStatus_setIndexFiltered(&writerStatus, 5, 1);
  Request query = request(1, 5, 1);
  ASSERT_EQ(1, query.result) << log_.text();
  EXPECT_EQ(0, query.valid);
  EXPECT_EQ(1u, query.filterStatus[1] & 1u) << "no filter result for a topic query's answer";
  EXPECT_EQ(1, PRESFilterStatus_isIndexEvaluated(&writerStatus, 5));
  rw_->_topicQueryDispatch.enable = 0;
  Request unfiltered = request(1, 5, 1);
  EXPECT_EQ(0u, unfiltered.filterStatus[1] & 1u) << "without dispatch the session is filtered like any other";
  rw_->_filterStatus = nullptr;
  COMMENDFilterStatusEx_finalize(&writerStatus);
}

// Samples written without their data: the cookie gives the application's data, which goes back
// to the application whatever the serialization gave.
TEST_F(WriterSampleCallbacksTest, LazySerializationTable) {
  struct Row {
    const char *what;
    int32_t cookieLength;
    bool applicationAnswersNull;
    bool entryAlreadyHeld;  // the driver refuses to serialize into a held entry
    int result;
    int requests, returns;
    const char *logged;
  };
  const Row rows[] = {
      {"zero-length cookie", 0, false, false, 0, 0, 0, "zero length cookie"},
      {"data from the cookie", 4, false, false, 1, 1, 1, nullptr},
      {"no data for the cookie", 4, true, false, 0, 1, 0, "data to serialize is NULL"},
      {"serialization refused", 4, false, true, 0, 1, 1, "!serialize sample"},
  };
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(3)) << log_.text();
  finishAll();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    CookieApplication application;
    application.data.key[0] = 3;
    application.answerNull = row.applicationAnswersNull;
    rw_->listener = &application.listener;
    Request r = request(1);
    ASSERT_EQ(1, r.valid) << log_.text();
    char cookie[4] = {'c', 'o', 'o', 'k'};
    ASSERT_NO_FATAL_FAILURE(makeLazy(r.sample, cookie, row.cookieLength));
    const uint16_t id = firstEncapsulation(r.sample);
    if (row.entryAlreadyHeld) {
      ZOVA_WriterHistory_Sample *s = historyOf(r.sample);
      s->userData = &application.data;
      ASSERT_EQ(1, serialize(r.sample, id)) << log_.text();
      s->userData = nullptr;
      application.requests = 0;
    }
    log_.clear();
    EXPECT_EQ(row.result, serialize(r.sample, id)) << log_.text();
    EXPECT_EQ(row.requests, application.requests);
    EXPECT_EQ(row.returns, application.returns);
    if (row.returns > 0) {
      EXPECT_EQ(&application.data, application.returned);
    }
    EXPECT_EQ(nullptr, historyOf(r.sample)->userData) << "the lent data is not kept";
    if (row.logged != nullptr) {
      EXPECT_NE(std::string::npos, log_.text().find(row.logged)) << log_.text();
    }
    if (row.result == 1) {
      EXPECT_NE(nullptr, r.sample->serializedData[0].buffer.pointer);
      EXPECT_EQ(1, giveBuffer(r.sample, id)) << log_.text();
      EXPECT_EQ(nullptr, r.sample->serializedData[0].buffer.pointer) << "the view follows the emptied entry";
      EXPECT_EQ(0, r.sample->serializedData[0].buffer.length);
    }
    if (row.entryAlreadyHeld) {
      EXPECT_EQ(1, giveBuffer(r.sample, id)) << log_.text();
    }
    finish(r.sample);
    rw_->listener = nullptr;
  }
}

TEST_F(WriterSampleCallbacksTest, AnEncapsulationTheSampleLacksIsRefused) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(2)) << log_.text();
  finishAll();
  Request r = request(1);
  ASSERT_EQ(1, r.valid) << log_.text();
  ZOVA_WriterHistory_Sample *s = historyOf(r.sample);
  const int32_t current = s->encapsulationIndex;
  const REDABuffer held = s->serializedData[0].buffer;
  const uint16_t missing = static_cast<uint16_t>(firstEncapsulation(r.sample) + 0x100);
  log_.clear();
  EXPECT_EQ(0, serialize(r.sample, missing));
  EXPECT_NE(std::string::npos, log_.text().find("!matching encapsulation id")) << log_.text();
  log_.clear();
  EXPECT_EQ(0, giveBuffer(r.sample, missing));
  EXPECT_NE(std::string::npos, log_.text().find("!matching encapsulation id")) << log_.text();
  EXPECT_EQ(current, s->encapsulationIndex);
  EXPECT_EQ(held.pointer, s->serializedData[0].buffer.pointer);
  finish(r.sample);
}

// A reliable writer's queue status follows the end of every loan; a best-effort writer has none.
TEST_F(WriterSampleCallbacksTest, LoanFinishChecksTheQueueOfAReliableWriterOnly) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  for (int32_t reliable : {1, 0}) {
    SCOPED_TRACE(reliable ? "reliable" : "best effort");
    rw_->_isReliable = reliable;
    Request r = request(1);
    ASSERT_EQ(1, r.valid) << log_.text();
    rw_->_unacknowledgedSampleCount = -5;
    log_.clear();
    finish(r.sample);
    EXPECT_EQ(reliable ? counts().first : -5, rw_->_unacknowledgedSampleCount);
    EXPECT_EQ(std::string::npos, log_.text().find("!precondition")) << log_.text();
    EXPECT_EQ(0, viewsLent());
  }
}

TEST_F(WriterSampleCallbacksTest, TheWriterInfoListHoldsTheWritersOwnInformation) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  const COMMENDWriterInfo info = storage();
  MIGRtpsWriterInfoList *list = nullptr;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(1, sl()->onWriterInfoListRequest(sl(), &info, &list, 0, worker_)) << log_.text();
    ASSERT_EQ(&rw_->endpoint._group->writerInfoList, list);
    EXPECT_EQ(1, MIGRtpsWriterInfoList_getWriterInfoListSize(list)) << "emptied before it is filled again";
  }
}

// With group access scope the list holds every session of every enabled writer of the group; a
// writer of service kind 1 keeps to its own session.
TEST_F(WriterSampleCallbacksTest, WithGroupAccessScopeTheListHoldsTheGroupsSessions) {
  ASSERT_NO_FATAL_FAILURE(enableWriter(2));
  rw_->_groupAccessScope = 2;
  const COMMENDWriterInfo info = storage();
  MIGRtpsWriterInfoList *list = nullptr;
  ASSERT_EQ(1, sl()->onWriterInfoListRequest(sl(), &info, &list, 0, worker_)) << log_.text();
  ASSERT_EQ(&rw_->endpoint._group->writerInfoList, list);
  EXPECT_EQ(2, MIGRtpsWriterInfoList_getWriterInfoListSize(list));
  rw_->_serviceKind = 1;
  ASSERT_EQ(1, sl()->onWriterInfoListRequest(sl(), &info, &list, 1, worker_)) << log_.text();
  EXPECT_EQ(1, MIGRtpsWriterInfoList_getWriterInfoListSize(list));
  // A writer being destroyed gets no list.
  rw_->_serviceKind = 0;
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, sl()->onWriterInfoListRequest(sl(), &info, &list, 0, worker_));
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
}

// A sample the protocol never gives back: deleting the writer's pool with the driver frees its
// view (the address sanitizer's leak check sees none left).
TEST_F(WriterSampleCallbacksTest, ALoanNeverFinishedGoesWithTheWriter) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(1)) << log_.text();
  ASSERT_EQ(1, write(2)) << log_.text();
  finishAll();
  Request first = request(1), second = request(2);
  ASSERT_EQ(1, first.valid) << log_.text();
  ASSERT_EQ(1, second.valid);
  EXPECT_NE(first.sample, second.sample);
  EXPECT_EQ(2, viewsLent());
  PRESWriterHistoryDriver_delete(rw_->_whDriver);
  rw_->_whDriver = nullptr;
  PRESPsService_deleteWriterLoanedSamplePool(rw_);
  EXPECT_EQ(nullptr, rw_->_loanedSamplePool);
}

// The same when the service destroys the writer: its driver and its pool go together, the view
// still lent with them.
TEST_F(WriterSampleCallbacksTest, DestroyingTheWriterTakesItsLentViews) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  Request r = request(1);
  ASSERT_EQ(1, r.valid) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  int failReason = 0;
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, writer_, worker_)) << log_.text();
  rw_ = nullptr;
  writer_ = nullptr;
}

TEST_F(WriterSampleCallbacksTest, ACallbackForAWriterNotEnabledLendsNothing) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  Request r = request(1);
  EXPECT_EQ(0, r.result);
  EXPECT_EQ(0, r.valid);
  EXPECT_NE(std::string::npos, log_.text().find("pres psWriter already destroyed")) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_EQ(0, viewsLent());
}

}  // namespace
}  // namespace korvane::test
