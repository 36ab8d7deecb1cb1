// Remote topic queries as they arrive on the service-request channel: the topic-query publication
// fixture's writer (transient local, answering topic queries with the stand-in "DDSSQL" filter,
// holding samples of the values 5, 15, 25, 8 and 30), a built-in channel forwarder that turns the
// test's request into the service's dispatch information (borrowing the request's strings, as
// the channel's forwarder lends its sample's) and counts its loans, a sample info whose
// publication handle names the writer that sent the request, and remote readers matched with the
// writer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/skiplist.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/tests/fixtures/received_sample_info.h"
#include "presentation/tests/writer/topic_query_publication_fixture.h"
#include "presentation/writer/writer_events.h"

namespace korvane::test {

// One request sample of the channel as the test writes it.
struct TopicQueryRequest {
  std::string className;
  std::string expression;
  bool noExpression = false;  // the selection carries no expression at all
  std::vector<std::string> parameters;
  MIGRtpsGuid topicQueryGuid{};
  MIGRtpsGuid relatedReaderGuid{};
  int64_t syncSequenceNumber = 0;
  std::string packedParameters;  // filled by the forwarder
};

// The harness's built-in channel forwarder: only the two operations reception uses.
struct TopicQueryForwarder {
  PRESPsServiceBuiltinChannelForwarder record{};
  int transforms = 0;
  int returns = 0;
  int transformAnswer = 1;
  int returnAnswer = 1;
  const void *lastContext = reinterpret_cast<const void *>(1);  // the context of the last return
  bool transformHadInfo = false;
  PRESSampleInfo transformInfo{};  // a copy of the context of the last transform
  std::string lastChannel;

  TopicQueryForwarder() {
    record.transformSampleToPres = [](const char *channel, int32_t, void *context, void *presSample,
                                      const void *sample) {
      TopicQueryForwarder &f = *current();
      ++f.transforms;
      f.lastChannel = channel;
      f.transformHadInfo = context != nullptr;
      if (context != nullptr) f.transformInfo = *static_cast<const PRESSampleInfo *>(context);
      if (!f.transformAnswer) return 0;
      auto *info = static_cast<PRESTopicQueryDispatchInfo *>(presSample);
      auto *request = static_cast<TopicQueryRequest *>(const_cast<void *>(sample));
      request->packedParameters.clear();
      for (const std::string &p : request->parameters) request->packedParameters.append(p).push_back('\0');
      info->selection.filterClassName = request->className.empty() ? nullptr : request->className.data();
      info->selection.filterExpression = request->noExpression ? nullptr : request->expression.data();
      info->selection.filterParameters.length = static_cast<int32_t>(request->packedParameters.size());
      info->selection.filterParameters.bufferLength = static_cast<uint32_t>(request->packedParameters.size());
      info->selection.filterParameters.buffer =
          request->packedParameters.empty() ? nullptr : request->packedParameters.data();
      info->topicQueryGuid = request->topicQueryGuid;
      info->relatedReaderGuid = request->relatedReaderGuid;
      PRESTopic_guidToInstanceHandle(&info->topicQueryInstanceHandle, &request->topicQueryGuid);
      info->syncSequenceNumber = request->syncSequenceNumber;
      return 1;
    };
    record.returnPresSampleLoan = [](const char *, int32_t, void *context, void *) {
      TopicQueryForwarder &f = *current();
      ++f.returns;
      f.lastContext = context;
      return f.returnAnswer;
    };
  }
  static TopicQueryForwarder *&current() {
    static TopicQueryForwarder *f = nullptr;
    return f;
  }
};

// A stored remote topic query as "expression @sync sstate" ("(null)" for no expression), "none"
// when the table does not hold it.
inline std::string storedRemoteTopicQuery(PRESPsService *service, REDAWorker *worker, const MIGRtpsGuid &queryGuid) {
  std::string out = "none";
  PRESPsServiceRemoteTopicQueryIterator *it = PRESPsService_getRemoteTopicQueryIterator(service, worker);
  if (it == nullptr) return "no iterator";
  const MIGRtpsGuid *key = nullptr;
  while (PRESPsServiceRemoteTopicQueryIterator_next(it, &key, nullptr, worker)) {
    PRESPsServiceRemoteTopicQueryRW *rw = nullptr;
    if (MIGRtpsGuid_compare(key, &queryGuid) == 0 && PRESPsServiceRemoteTopicQueryIterator_getQuery(it, &rw)) {
      out = std::string(rw->selection.filterExpression != nullptr ? rw->selection.filterExpression : "(null)") +
            " @" + std::to_string(rw->syncSequenceNumber) + " s" + std::to_string(rw->state);
    }
  }
  PRESPsServiceRemoteTopicQueryIterator_finish(it);
  return out;
}

class RemoteTopicQueryFixture : public TopicQueryPublicationFixture {
 public:
  static constexpr const char *CHANNEL = "DDSServiceRequest";
  using TopicQueryPublicationFixture::accepted;
  using TopicQueryPublicationFixture::acceptedPosts;
  using TopicQueryPublicationFixture::activeQueries;
  using TopicQueryPublicationFixture::matchedQueries;
  static constexpr int32_t VALUES[] = {5, 15, 25, 8, 30};

  void SetUp() override {
    TopicQueryPublicationFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(prepare(1));
    ASSERT_NO_FATAL_FAILURE(writeValues(std::vector<int32_t>(std::begin(VALUES), std::end(VALUES))));
    TopicQueryForwarder::current() = &forwarder_;
    formerForwarder_ = service_->_builtinChannelForwarder;
    service_->_builtinChannelForwarder = &forwarder_.record;
  }
  void TearDown() override {
    if (service_ != nullptr) {
      // Posted notifications give their snapshots back to the writer's pool.
      fireAcceptedPosts();
      service_->_builtinChannelForwarder = formerForwarder_;
    }
    TopicQueryForwarder::current() = nullptr;
    TopicQueryPublicationFixture::TearDown();
  }

  // A remote reader of participant p (its record with property change epoch epoch), matched with
  // the writer (an active match) when matched.
  static MIGRtpsGuid readerOf(uint32_t participant, uint32_t n = 1) {
    return {{0x0A000000u + participant, 0x0B, 0x0C}, 0x100u * n + 0x07u};
  }
  // A writer of participant p: the sender of its readers' requests.
  static MIGRtpsGuid senderOf(uint32_t participant) { return {{0x0A000000u + participant, 0x0B, 0x0C}, 0x000201C2u}; }
  static MIGRtpsGuid queryOf(uint32_t participant, uint32_t n) {
    return {{0x0A000000u + participant, 0x0B, 0x0C}, 0x1000u * n + 0x01u};
  }
  REDAWeakReference addRemoteReader(const MIGRtpsGuid &guid, int64_t epoch, bool matched) {
    PRESPsServiceRemoteReaderRO ro{};
    ro.isReliable = 1;
    PRESPsServiceRemoteReaderRW rw{};
    rw.isAsserted = 1;
    rw.vendorValue = epoch;
    const REDAWeakReference wr = insertRecord(service_->tables.remoteReaderCursor[0], &guid, &ro, &rw);
    if (matched) {
      const ReaderMatch m = addReaderMatch(guid, wr, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
      EXPECT_TRUE(modifyRecord<PRESPsServiceWrrRW>(service_->tables.writerMatchCursor[0], m.matchWR,
                                                   [](PRESPsServiceWrrRW &a, const void *, const void *) {
                                                     a._isMatched = 1;
                                                   }));
    }
    return wr;
  }

  static TopicQueryRequest request(uint32_t participant, uint32_t n, const char *expression = "x > 10",
                                   int64_t sync = 0) {
    TopicQueryRequest r;
    r.expression = expression;
    r.topicQueryGuid = queryOf(participant, n);
    r.relatedReaderGuid = readerOf(participant);
    r.syncSequenceNumber = sync;
    return r;
  }
  // The sample info of a request sent by the writer sender: alive with data, or disposed (a
  // cancellation).
  static PRESSampleInfo infoFrom(const MIGRtpsGuid &sender, bool alive = true, bool validData = true) {
    return receivedSampleInfo(sender, alive, validData);
  }
  // Hands one request sample to the service as the channel's reader does; its result.
  int receive(TopicQueryRequest &r, PRESSampleInfo info, int32_t serviceId = 1) {
    failReason_ = 0;
    return PRESPsService_dispatchReceivedTopicQuerySample(service_, &failReason_, CHANNEL, serviceId, &r, &info,
                                                          worker_);
  }
  int cancel(TopicQueryRequest &r, const MIGRtpsGuid &sender) { return receive(r, infoFrom(sender, false, false)); }

  // The stored query: "expression @sync sstate", or "none".
  std::string stored(const MIGRtpsGuid &queryGuid) { return storedRemoteTopicQuery(service_, worker_, queryGuid); }
  int storedCount() { return tableRecordCount(worker_, service_->tables.remoteTopicQueryCursor); }

  // The writer serves the query as a begin leaves it: the GUID in its matched list and the
  // accepted-request count raised.
  void serve(const MIGRtpsGuid &queryGuid) {
    auto *guid = static_cast<MIGRtpsGuid *>(REDAFastBufferPool_getBuffer(rw_->_matchedTopicQueryGuidBufferPool));
    ASSERT_NE(nullptr, guid);
    *guid = queryGuid;
    int exists = 0;
    ASSERT_NE(nullptr, REDASkiplist_assertNodeEA(rw_->_matchedTopicQueryList, &exists, guid, 0, 0));
    ASSERT_EQ(0, exists);
    ++rw_->statuses.serviceRequestAccepted.totalCount;
    ++rw_->statuses.serviceRequestAccepted.currentCount;
  }
  bool serves(const MIGRtpsGuid &queryGuid) {
    REDASkiplistNode *node = nullptr;
    int found = 0;
    REDASkiplist_findNode(rw_->_matchedTopicQueryList, &node, &found, &queryGuid);
    return found != 0;
  }
  // The queries the writer has begun, in the order of their GUIDs.
  size_t begun() { return matchedQueries().size(); }
  // The reader the writer's active query directs its samples to, or the nil handle.
  PRESInstanceHandle directedReaderOf(const MIGRtpsGuid &queryGuid) {
    for (auto *tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&rw_->_activeTopicQueryList));
         tq != nullptr; tq = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next)) {
      if (MIGRtpsGuid_compare(&tq->topicQueryGuid, &queryGuid) == 0) return tq->directedReaderHandle;
    }
    return PRESInstanceHandle{};
  }

  // The posts of the accepted-request event, fired (each gives its snapshot back).
  std::vector<PRESServiceRequestAcceptedStatus> fireAcceptedPosts() {
    std::vector<PRESServiceRequestAcceptedStatus> snapshots;
    std::vector<RecordingGenerator::Post> kept;
    std::vector<RecordingGenerator::Post> posts;
    posts.swap(generator_->posts);
    const QEXNtpTime t = now();
    for (RecordingGenerator::Post &p : posts) {
      if (p.listener != &service_->eventListeners.writerServiceRequestAccepted.base) {
        kept.push_back(p);
        continue;
      }
      const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceRequestAcceptedEventStorage>(&p.storage);
      snapshots.push_back(*event.status);
      QEXNtpTime newTime{}, newSnooze{};
      p.listener->onEvent(p.listener, &newTime, &newSnooze, &t, &p.time, &t, &p.storage, worker_);
    }
    generator_->posts = kept;
    return snapshots;
  }

  TopicQueryForwarder forwarder_;
  const PRESPsServiceBuiltinChannelForwarder *formerForwarder_ = nullptr;
  int failReason_ = 0;
};

}  // namespace korvane::test
