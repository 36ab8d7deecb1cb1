// A writer that answers topic queries, over the write road's fixture (real driver and in-memory
// history, recording protocol services): the writer's topic-query lists and pools as enabling
// makes them, the group's dispatch thread replaced by a recorder of its posts, a stand-in SQL
// filter registered as "DDSSQL" that selects "x > N" (or "x > %0" with the bound as parameter),
// and the history plug-in's historical add recorded (the original sample's number, the reader it
// is directed to, the query GUID, the last-sample flag), it and the history walk's next-sample
// failing on request. Tests begin
// queries on the writer's record (or store them in the service's table and let the matching code
// hand them over) and fire the dispatch event as the group's thread would, on the fixture's
// injected clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/topic_query_selection.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/tests/writer/write_road_fixture.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_resend_events.h"
#include "presentation/writer/writer_topic_query_publication.h"

namespace korvane::test {

// The stand-in SQL filter: "x > N", or "x > %0" with N the first parameter.
struct SqlStandIn {
  struct Compiled {
    int32_t bound;
  };
  std::vector<std::string> compiledExpressions;
  std::vector<std::vector<std::string>> compiledParameters;
  int finalized = 0;
  int live = 0;  // compiled and not yet finalized

  PRESContentFilter filter() {
    PRESContentFilter f;
    PRESContentFilter_initialize(&f);
    f.filterData = this;
    f.compile = [](void *data, void **compiled, const char *expression, const PRESSequenceString *parameters,
                   const void *, const char *, void *) -> int {
      auto *me = static_cast<SqlStandIn *>(data);
      me->compiledExpressions.push_back(expression != nullptr ? expression : "(null)");
      std::vector<std::string> params;
      if (parameters != nullptr && parameters->buffer != nullptr) {
        for (int32_t at = 0; at < parameters->length;) {
          params.emplace_back(parameters->buffer + at);
          at += static_cast<int32_t>(params.back().size()) + 1;
        }
      }
      me->compiledParameters.push_back(params);
      int bound = 0;
      if (expression == nullptr) return 1;
      if (std::strcmp(expression, "x > %0") == 0 && !params.empty()) {
        if (std::sscanf(params[0].c_str(), "%d", &bound) != 1) return 1;
      } else if (std::sscanf(expression, "x > %d", &bound) != 1) {
        return 1;
      }
      *compiled = new Compiled{bound};
      ++me->live;
      return 0;
    };
    f.evaluate = [](void *, void *compiled, const void *sample, const void *) -> int {
      return static_cast<const TestTypeSample *>(sample)->value > static_cast<Compiled *>(compiled)->bound ? 1 : 0;
    };
    f.finalize = [](void *data, void *compiled) {
      ++static_cast<SqlStandIn *>(data)->finalized;
      --static_cast<SqlStandIn *>(data)->live;
      delete static_cast<Compiled *>(compiled);
    };
    f.evaluateOnSerializedEnabled = 0;
    return f;
  }
};

// One historical sample handed to the history.
struct HistoricalAdd {
  int64_t sn;  // the original sample's number in the writer's session
  MIGRtpsGuid reader;
  MIGRtpsGuid topicQuery;
  bool last;
};

// A query stored in the service's table as its reception stores it: of the reader, with the sync
// number, state and expression (class "DDSSQL") given.
inline void storeRemoteTopicQuery(PRESPsService *service, REDAWorker *worker, const MIGRtpsGuid &queryGuid,
                                  const MIGRtpsGuid &readerGuid, int64_t sync, int32_t state, const char *expression) {
  PRESPsServiceCursors cursors(worker, "test");
  REDACursor *c = cursors.start(service->tables.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, true);
  ASSERT_NE(nullptr, c);
  PRESPsServiceRemoteTopicQueryRO ro{};
  ro.relatedReaderGuid = readerGuid;
  PRESTopic_guidToInstanceHandle(&ro.topicQueryInstanceHandle, &queryGuid);
  int exists = 0;
  auto *rw = static_cast<PRESPsServiceRemoteTopicQueryRW *>(
      REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, nullptr, &queryGuid, &ro, service->_tableEa));
  ASSERT_NE(nullptr, rw);
  PRESTopicQuerySelection selection;
  PRESTopicQuerySelection_initialize(&selection);
  selection.filterClassName = const_cast<char *>("DDSSQL");
  selection.filterExpression = const_cast<char *>(expression);
  ASSERT_TRUE(PRESTopicQuerySelection_copy(&rw->selection, &selection));
  rw->syncSequenceNumber = sync;
  rw->state = state;
  REDACursor_finishReadWriteArea(c);
}

class TopicQueryPublicationFixture : public WriteRoadFixture {
 protected:
  void SetUp() override {
    WriteRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    publication_ = this;
    realAddHistorical_ = plugin_->add_historical_sample;
    plugin_->add_historical_sample =
        [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sampleOut, int32_t *sessionOut,
           REDASequenceNumber *firstOut, REDASequenceNumber *firstVirtualOut, ZOVA_WriterHistory_Handle *history,
           ZOVA_WriterHistory_Sample *sample, const QEXNtpTime *timestamp, void *option, const MIGRtpsGuid *reader,
           const QEXNtpTime *now, void *statusExtension, const ZOVA_WriterHistory_WriteParams *params) -> int32_t {
      TopicQueryPublicationFixture *me = publication_;
      if (me->failHistoricalAddAt_ == me->historicalAddCalls_++) {
        ++me->failedHistoricalAdds_;
        *sampleOut = nullptr;
        return 2;
      }
      const int32_t r = me->realAddHistorical_(self, sampleOut, sessionOut, firstOut, firstVirtualOut, history, sample,
                                               timestamp, option, reader, now, statusExtension, params);
      if (r == 0) {
        PRESOctetGuid octets{};
        std::memcpy(octets.value, params->identity[3], 16);
        HistoricalAdd add{REDASequenceNumber_toInt64(sample->sn), reader != nullptr ? *reader : MIGRtpsGuid{}, {},
                          *static_cast<int32_t *>(statusExtension) == 0};
        PRESOctetGuid_toRtpsGuid(&octets, &add.topicQuery);
        me->historical_.push_back(add);
      }
      return r;
    };
    realBeginIteration_ = plugin_->begin_sample_iteration;
    plugin_->begin_sample_iteration = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history,
                                         int32_t session, const REDASequenceNumber *first, int32_t end) -> int32_t {
      TopicQueryPublicationFixture *me = publication_;
      if (me->failBeginAt_ == me->beginCalls_++) return 2;
      return me->realBeginIteration_(self, history, session, first, end);
    };
    realNextSample_ = plugin_->next_sample;
    plugin_->next_sample = [](ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **out,
                              ZOVA_WriterHistory_Handle *history, int32_t session) -> int32_t {
      TopicQueryPublicationFixture *me = publication_;
      if (me->failNextSampleAt_ == me->nextSampleCalls_++) return 2;
      return me->realNextSample_(self, out, history, session);
    };
    driverProperty_.enableHistoricalSession = 1;
    driverProperty_.sampleAllocation = {128, 128, -1};
    dispatchThread_.generator = &dispatchGenerator_;
    dispatchGenerator_.postEvent = [](QEXEventGenerator *, const QEXNtpTime *time, const QEXNtpTime *snooze,
                                      QEXEventGeneratorListener *listener, const QEXEventGeneratorListenerStorage *s,
                                      int32_t) -> int32_t {
      TopicQueryPublicationFixture *me = publication_;
      if (me->dispatchPostAnswer_ == 0) return 0;
      me->dispatchPosts_.push_back({listener, *s, 0, *time, *snooze});
      return 1;
    };
    ASSERT_NE(nullptr, service_->_participant);
    PRESContentFilter f = sql_.filter();
    ASSERT_EQ(1, PRESParticipant_registerContentFilterType(service_->_participant, nullptr, "DDSSQL", &f, 1, worker_))
        << log_.text();
    sqlRegistered_ = true;
  }
  void TearDown() override {
    if (rw_ != nullptr && rw_->_activeTopicQueryBufferPool != nullptr) PRESPsWriter_cancelAllActiveTopicQueries(rw_);
    if (sqlRegistered_) {
      void *data = nullptr;
      PRESParticipant_unregisterContentFilterType(service_->_participant, nullptr, "DDSSQL", &data, worker_);
    }
    if (rw_ != nullptr) rw_->_groupTopicQueryDispatchEventGenerator = nullptr;
    WriteRoadFixture::TearDown();
    publication_ = nullptr;
  }

  // The writer enabled with its history session and the historical session, its topic-query
  // lists made as enabling makes them: durability kind (0 volatile), samples per period, the
  // writer's maximum of active queries (-1 none).
  void prepare(int32_t durabilityKind, int32_t samplesPerPeriod = -1, int32_t maxActiveTopicQueries = -1,
               QEXNtpTime period = {1, 0}) {
    driverProperty_.durabilityKind = durabilityKind;
    ASSERT_NO_FATAL_FAILURE(enable(2));
    rw_->_durability.kind = durabilityKind;
    rw_->_topicQueryDispatch = {1, period, samplesPerPeriod};
    rw_->_writerResourceLimits.initialActiveTopicQueries = 1;
    rw_->_writerResourceLimits.activeTopicQueryIncrement = 1;
    rw_->_writerResourceLimits.maxActiveTopicQueries = maxActiveTopicQueries;
    ASSERT_NO_FATAL_FAILURE(makeTopicQueryLists(rw_));
  }
  // The writer's topic-query lists and pools as enabling makes them, with the recorder as its
  // group's dispatch thread.
  void makeTopicQueryLists(PRESPsServiceWriterRW *writer) {
    ASSERT_EQ(1, PRESPsService_initializeWriterActiveTopicQueryList(writer)) << log_.text();
    ASSERT_EQ(1, PRESPsService_initializeWriterMatchedTopicQueryList(service_, writer)) << log_.text();
    ASSERT_EQ(1, PRESPsService_initializeServiceRequestAcceptedBufferPool(writer)) << log_.text();
    writer->_groupTopicQueryDispatchEventGenerator = &dispatchThread_;
  }

  // Writes one sample per value, each of its own instance key unless keys are given.
  void writeValues(const std::vector<int32_t> &values, const std::vector<int32_t> &keys = {}) {
    for (size_t i = 0; i < values.size(); ++i) {
      value_ = values[i];
      int32_t fr = 0;
      ASSERT_EQ(1, writeKey(keys.empty() ? static_cast<int32_t>(i % 200) : keys[i], &fr)) << log_.text();
    }
  }

  static MIGRtpsGuid readerGuid(uint32_t n = 1) { return {{0x0A, 0x0B, n}, 0x00000107u}; }
  static MIGRtpsGuid queryGuid(uint32_t n) { return {{0x0C, 0x0D, 0x0E}, n}; }

  // Begins query n on the writer (the fixture's, unless another is given), the call opening the
  // writer's area itself; fr receives the fail reason.
  int begin(uint32_t n, const char *expression, const char *className = "DDSSQL", int *fr = nullptr,
            const std::vector<std::string> &parameters = {}, const MIGRtpsGuid &reader = readerGuid(),
            PRESPsServiceWriterRW *writer = nullptr) {
    PRESTopicQuerySelection selection;
    PRESTopicQuerySelection_initialize(&selection);
    selection.filterClassName = const_cast<char *>(className);
    selection.filterExpression = const_cast<char *>(expression);
    std::string packed;
    for (const std::string &p : parameters) packed += p + '\0';
    selection.filterParameters.buffer = packed.empty() ? nullptr : packed.data();
    selection.filterParameters.length = static_cast<int32_t>(packed.size());
    selection.filterParameters.bufferLength = static_cast<uint32_t>(packed.size());
    PRESInstanceHandle directed{}, instance{};
    PRESTopic_guidToInstanceHandle(&directed, &reader);
    const MIGRtpsGuid query = queryGuid(n);
    PRESTopic_guidToInstanceHandle(&instance, &query);
    PRESPsServiceCursors cursors(worker_, "test");
    REDACursor *c = cursors.start(service_->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN],
                                  PRES_PS_WRITER_TABLE_NAME, false);
    EXPECT_NE(nullptr, c);
    PRESPsServiceWriterRW *w = writer != nullptr ? writer : rw_;
    if (c == nullptr || !REDACursor_gotoWeakReference(c, nullptr, &w->endpoint.selfReference)) return -1;
    int local = 0;
    return PRESPsWriter_beginTopicQueryPublication(c, nullptr, fr != nullptr ? fr : &local, &selection, &query,
                                                   &directed, &instance, worker_);
  }

  // Fires the dispatch event once at the fixture's clock, with the storage the last begin posted,
  // as the group's thread does: its result (1: fire again at nextFiring_).
  int32_t firePass() {
    EXPECT_FALSE(dispatchPosts_.empty());
    if (dispatchPosts_.empty()) return -1;
    QEXEventGeneratorListenerStorage storage = dispatchPosts_.back().storage;
    QEXEventGeneratorListener threadListener{};
    nextFiring_ = {-1, 0};
    QEXNtpTime snooze{};
    const QEXNtpTime now = manual_.now, time = manual_.now, zero{0, 0};
    return PRESPsService_onWriterServiceDispatchActiveTopicQueriesEvent(&threadListener, &nextFiring_, &snooze, &now,
                                                                        &time, &zero, &storage, worker_);
  }

  // A query stored in the fixture's service's table.
  void storeRemoteTopicQuery(const MIGRtpsGuid &queryGuid, const MIGRtpsGuid &readerGuid, int64_t sync,
                             int32_t state, const char *expression) {
    ASSERT_NO_FATAL_FAILURE(
        korvane::test::storeRemoteTopicQuery(service_, worker_, queryGuid, readerGuid, sync, state, expression));
  }
  // The state of the stored query, -1 when the table does not hold it.
  int32_t remoteTopicQueryState(const MIGRtpsGuid &queryGuid) {
    int32_t state = -1;
    PRESPsServiceRemoteTopicQueryIterator *it = PRESPsService_getRemoteTopicQueryIterator(service_, worker_);
    EXPECT_NE(nullptr, it);
    if (it == nullptr) return state;
    const MIGRtpsGuid *key = nullptr;
    while (PRESPsServiceRemoteTopicQueryIterator_next(it, &key, nullptr, worker_)) {
      PRESPsServiceRemoteTopicQueryRW *rw = nullptr;
      if (MIGRtpsGuid_compare(key, &queryGuid) == 0 && PRESPsServiceRemoteTopicQueryIterator_getQuery(it, &rw)) {
        state = rw->state;
      }
    }
    PRESPsServiceRemoteTopicQueryIterator_finish(it);
    return state;
  }
  // The matching code's hand-over of the reader's stored queries to one writer (its record open):
  // the writer newly matched with the reader, or the matched reader's data changed.
  void dispatchToWriter(PRESPsServiceWriterRW *writer, const MIGRtpsGuid &readerGuid, int64_t epoch, bool onMatch) {
    PRESPsServiceCursors cursors(worker_, "test");
    REDACursor *c = cursors.start(service_->tables.writerCursor[0], PRES_PS_WRITER_TABLE_NAME, false);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(REDACursor_gotoWeakReference(c, nullptr, &writer->endpoint.selfReference));
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_EQ(writer, rw);
    if (onMatch) {
      PRESPsService_dispatchTopicQueriesOnMatch(service_, c, rw, &readerGuid, epoch, worker_);
    } else {
      PRESPsService_dispatchTopicQueriesOnReaderChange(service_, c, rw, &readerGuid, epoch, worker_);
    }
    REDACursor_finishReadWriteArea(c);
  }

  // Fires passes on the injected clock until one asks for no more, at most limit; the samples
  // written in each pass.
  std::vector<size_t> runPasses(int limit = 50) {
    std::vector<size_t> perPass;
    for (int i = 0; i < limit; ++i) {
      const size_t before = historical_.size();
      const int32_t again = firePass();
      perPass.push_back(historical_.size() - before);
      if (again != 1) break;
      EXPECT_EQ(0, QEXNtpTime_compare(nextFiring_, expectedNext()));
      manual_.now = nextFiring_;
    }
    return perPass;
  }
  QEXNtpTime expectedNext() const {
    QEXNtpTime t = manual_.now;
    t.sec += rw_->_topicQueryDispatch.publicationPeriod.sec;
    return t;
  }
  // Values whose matching numbers ("x > 10") are known: 20 samples, SN 1 to 20.
  static std::vector<int32_t> twentyValues() {
    return {11, 3, 4, 12, 13, 5, 6, 7, 14, 15, 16, 1, 2, 17, 8, 18, 9, 10, 19, 20};
  }
  static std::vector<int64_t> matchingOfTwenty() { return {1, 4, 5, 9, 10, 11, 14, 16, 19, 20}; }

  // The GUIDs in the writer's matched list, in its order.
  std::vector<uint32_t> matchedQueries(PRESPsServiceWriterRW *writer = nullptr) {
    PRESPsServiceWriterRW *w = writer != nullptr ? writer : rw_;
    std::vector<uint32_t> out;
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(w->_matchedTopicQueryList, &node);
    while (REDASkiplist_gotoNextNode(w->_matchedTopicQueryList, &node)) {
      out.push_back(static_cast<const MIGRtpsGuid *>(node->userData)->objectId);
    }
    return out;
  }
  // The queries still active on the writer, in list order.
  std::vector<uint32_t> activeQueries(PRESPsServiceWriterRW *writer = nullptr) {
    PRESPsServiceWriterRW *w = writer != nullptr ? writer : rw_;
    std::vector<uint32_t> out;
    for (auto *tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&w->_activeTopicQueryList));
         tq != nullptr; tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next)) {
      out.push_back(tq->topicQueryGuid.objectId);
    }
    return out;
  }
  // The original numbers published so far for query n.
  std::vector<int64_t> publishedFor(uint32_t n) const {
    std::vector<int64_t> out;
    for (const HistoricalAdd &a : historical_) {
      if (a.topicQuery.objectId == n) out.push_back(a.sn);
    }
    return out;
  }
  const PRESServiceRequestAcceptedStatus &accepted(const PRESPsServiceWriterRW *writer = nullptr) const {
    return (writer != nullptr ? writer : rw_)->statuses.serviceRequestAccepted;
  }
  std::vector<RecordingGenerator::Post> acceptedPosts() {
    return postsTo(service_->eventListeners.writerServiceRequestAccepted);
  }

  SqlStandIn sql_;
  bool sqlRegistered_ = false;
  PRESEventThread dispatchThread_{};
  QEXEventActiveGenerator dispatchGenerator_{};
  std::vector<RecordingGenerator::Post> dispatchPosts_;
  int32_t dispatchPostAnswer_ = 1;
  std::vector<HistoricalAdd> historical_;
  int failHistoricalAddAt_ = -1;  // the historical add, counted from 0, that fails
  int historicalAddCalls_ = 0;
  int failedHistoricalAdds_ = 0;
  int failNextSampleAt_ = -1;  // the history walk's call, counted from 0, that fails
  int nextSampleCalls_ = 0;
  int failBeginAt_ = -1;  // the start of a history walk, counted from 0, that fails
  int beginCalls_ = 0;
  QEXNtpTime nextFiring_{};
  void *heldStatusBuffer_ = nullptr;  // a status buffer a test keeps out of the writer's pool
  void *heldNode_ = nullptr;          // an active-query node a test keeps out of the writer's pool
  decltype(ZOVA_WriterHistory_Plugin::add_historical_sample) realAddHistorical_ = nullptr;
  decltype(ZOVA_WriterHistory_Plugin::next_sample) realNextSample_ = nullptr;
  decltype(ZOVA_WriterHistory_Plugin::begin_sample_iteration) realBeginIteration_ = nullptr;
  static inline TopicQueryPublicationFixture *publication_ = nullptr;
};

}  // namespace korvane::test
