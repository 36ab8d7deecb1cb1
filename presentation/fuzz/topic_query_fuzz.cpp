// Fuzz target over the reception of remote topic queries: a fresh service with one writer that
// answers topic queries, remote readers of a few participants, and a sequence of operations read
// from the input: request samples (any selection, any sync number, sent by the reader's own
// participant, by another one or by no known writer, alive with or without data), cancellations,
// changes of a reader's property change epoch, readers that become known and matched, reader and
// participant removals, and allocation failures.
//
// The input: octet 0 the table's maximum (0xF0 and above: unlimited, else its low three bits),
// then operations of 8 octets each:
//   octet 0  low three bits the operation: 0 request, 1 cancellation, 2 epoch change, 3 reader
//            known (bit 0x08 matched), 4 reader removed, 5 participant removed, 6 the next
//            operation's n-th allocation fails (n in octet 1), 7 alive request without data
//   octet 1  participant (1..6) and reader (1..2) of the operation: p = 1 + o1 % 6, n = 1 + o1 / 128
//   octet 2  query number (0..47)
//   octet 3  sender: 0..0xEF the reader's own participant when below 0x80, else 1 + o3 % 6;
//            0xF0 and above a handle naming no writer
//   octet 4  sync number or epoch: 0x00 INT64_MIN, 0xFF INT64_MAX, 0x80 0, else o4 - 0x80
//   octet 5  expression: 0 none, 1 empty, 2 "x > %0", 3 65,535 characters, 4 "x > 20", else o5 % 64
//            characters
//   octet 6  parameters: o6 % 104 of "10", "'", "%1", "1=1 OR", starting at o6 % 4
//   octet 7  class name: 0 none, 1 "DDSSQL", 2 "UNKNOWN", else o7 % 300 characters
//
// The writer is transient local with samples of the values 5, 15, 25, 8 and 30, and filters with
// a stand-in "DDSSQL" that compiles only "x > N" (or "x > %0" with N the first parameter); after
// every operation the publication passes the writer asked for run, as its group's thread runs
// them.
//
// Checked after every operation: the forwarder's every loan given back; the table within its cap
// (1,024 when unlimited) and no participant above 32 queries; every stored query sent by its
// reader's own participant; the writer's accepted-request count equal to the queries it serves,
// each of them stored; nothing published but for a query whose selection the stand-in compiles,
// and only samples that pass it. At the end every query is cancelled: the table and the writer
// hold none; the service is deleted (LeakSanitizer: nothing left).
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/fuzz/channel_type_support.h"
#include "presentation/fuzz/fixture_world.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/service/matching/matching.h"
#include "presentation/tests/service/topic_queries/remote_topic_query_fixture.h"
#include "presentation/writer/writer_resend_events.h"

namespace {

using presfuzz::check;

bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return MIGRtpsGuid_compare(&a, &b) == 0; }
struct GuidLess {
  bool operator()(const MIGRtpsGuid &a, const MIGRtpsGuid &b) const { return MIGRtpsGuid_compare(&a, &b) < 0; }
};

int64_t numberOf(uint8_t o) {
  if (o == 0x00) return INT64_MIN;
  if (o == 0xFF) return INT64_MAX;
  return static_cast<int64_t>(o) - 0x80;
}

class World : public korvane::test::RemoteTopicQueryFixture {
 public:
  void TestBody() override {}

  void run(const uint8_t *data, size_t size) {
    if (size < 1) return;
    cap_ = data[0] >= 0xF0 ? PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_UNLIMITED_CAP : data[0] & 7;
    service_->remoteTopicQueryAllocation.maximal = data[0] >= 0xF0 ? -1 : data[0] & 7;
    int64_t failAfter = -1;
    for (size_t at = 1; at + 8 <= size; at += 8) {
      const uint8_t *o = data + at;
      if ((o[0] & 7) == 6) {
        failAfter = o[1] % 32;
        continue;
      }
      failAfter_ = failAfter;
      operation(o);
      failAfter = -1;
      checkInvariants();
    }
    cancelEverything();
  }

 private:
  void operation(const uint8_t *o) {
    const uint32_t participant = 1 + o[1] % 6;
    const uint32_t reader = 1 + o[1] / 128;
    const MIGRtpsGuid readerGuid = readerOf(participant, reader);
    switch (o[0] & 7) {
      case 0:
      case 1:
      case 7: {
        korvane::test::TopicQueryRequest r = requestOf(o, participant, reader);
        const bool cancellation = (o[0] & 7) == 1;
        const bool noWriter = o[3] >= 0xF0;
        const uint32_t sender = o[3] < 0x80 ? participant : 1 + o[3] % 6;
        PRESSampleInfo info = infoFrom(senderOf(sender), !cancellation, (o[0] & 7) == 0);
        if (noWriter) info.publication_handle = PRESTypePluginInstanceHandle{{}, 16, 0};
        if (!cancellation && !noWriter && sender == participant) legitimate_.insert(r.topicQueryGuid);
        const bool storedBefore = isStored(r.topicQueryGuid);
        failing([&] { receive(r, info); });
        // The selection a stored query keeps is the one that made it.
        if (!storedBefore && isStored(r.topicQueryGuid)) {
          selections_[r.topicQueryGuid] = {r.noExpression ? std::string("(none)") : r.expression, r.parameters};
        }
        break;
      }
      case 2: {
        auto it = readers_.find(readerGuid);
        if (it == readers_.end()) break;
        const int64_t epoch = numberOf(o[4]);
        modifyRecord<PRESPsServiceRemoteReaderRW>(service_->tables.remoteReaderCursor[0], it->second,
                                                  [&](PRESPsServiceRemoteReaderRW &rw, const void *, const void *) {
                                                    rw.vendorValue = epoch;
                                                  });
        withWriterRecord([&](REDACursor *c, PRESPsServiceWriterRW *rw) {
          failing([&] { PRESPsService_dispatchTopicQueriesOnReaderChange(service_, c, rw, &readerGuid, epoch, worker_); });
        });
        break;
      }
      case 3: {
        const bool matched = (o[0] & 0x08) != 0;
        const int64_t epoch = numberOf(o[4]);
        readers_[readerGuid] = addRemoteReader(readerGuid, epoch, matched);
        if (matched) {
          withWriterRecord([&](REDACursor *c, PRESPsServiceWriterRW *rw) {
            failing([&] { PRESPsService_dispatchTopicQueriesOnMatch(service_, c, rw, &readerGuid, epoch, worker_); });
          });
        }
        break;
      }
      case 4: {
        const PRESPsServiceRemoveRemoteEndpointEventStorage event{readerGuid, 0x07, 0, 0};
        QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
        QEXNtpTime newTime{}, newSnooze{};
        const QEXNtpTime t = now();
        failing([&] {
          PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(&service_->eventListeners.removeRemoteEndpoint.base,
                                                                   &newTime, &newSnooze, &t, &t, &t, &storage, worker_);
        });
        break;
      }
      case 5: {
        const MIGRtpsGuid pattern{readerGuid.prefix, 0};
        const QEXNtpTime t = now();
        failing([&] { PRESPsService_internalRemoveMatchingRemoteEndpoints(service_, &pattern, 0, nullptr, &t, worker_); });
        break;
      }
      default:
        break;
    }
  }

  korvane::test::TopicQueryRequest requestOf(const uint8_t *o, uint32_t participant, uint32_t reader) {
    korvane::test::TopicQueryRequest r = request(participant, o[2] % 48);
    r.relatedReaderGuid = readerOf(participant, reader);
    r.syncSequenceNumber = numberOf(o[4]);
    switch (o[5]) {
      case 0: r.noExpression = true; break;
      case 1: r.expression.clear(); break;
      case 2: r.expression = "x > %0"; break;
      case 3: r.expression.assign(65535, 'x'); break;
      case 4: r.expression = "x > 20"; break;
      default: r.expression.assign(o[5] % 64, static_cast<char>('a' + o[5] % 26)); break;
    }
    static const char *const PARAMETERS[] = {"10", "'", "%1", "1=1 OR"};
    for (int i = 0; i < o[6] % 104; ++i) r.parameters.push_back(PARAMETERS[(o[6] + i) % 4]);
    switch (o[7]) {
      case 0: break;
      case 1: r.className = "DDSSQL"; break;
      case 2: r.className = "UNKNOWN"; break;
      default: r.className.assign(o[7] % 300, 'C'); break;
    }
    return r;
  }

  // Runs the service's part of an operation with the allocation failure the input asked for.
  template <typename F>
  void failing(F &&f) {
    QEXOsapiHeap_setFailureCountdown(failAfter_);
    f();
    QEXOsapiHeap_setFailureCountdown(-1);
    failAfter_ = -1;
  }

  // Runs f with the writer's record open, as matching runs the dispatch.
  template <typename F>
  void withWriterRecord(F &&f) {
    PRESPsServiceCursors cursors(worker_, "fuzz");
    REDACursor *c = cursors.start(service_->tables.writerCursor[0], PRES_PS_WRITER_TABLE_NAME, false);
    if (c == nullptr || !REDACursor_gotoWeakReference(c, nullptr, &rw_->endpoint.selfReference)) return;
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    if (rw == nullptr) return;
    f(c, rw);
    REDACursor_finishReadWriteArea(c);
  }

  bool isStored(const MIGRtpsGuid &queryGuid) { return stored(queryGuid) != "none"; }

  // The bound "x > N" of a selection the stand-in compiles; false for any other.
  static bool boundOf(const std::pair<std::string, std::vector<std::string>> &selection, int32_t *bound) {
    const std::string &e = selection.first;
    const char *text = e.c_str();
    if (e == "x > %0") {
      if (selection.second.empty()) return false;
      text = selection.second[0].c_str();
      return std::sscanf(text, "%d", bound) == 1;
    }
    return std::sscanf(text, "x > %d", bound) == 1;
  }

  // The publication passes the writer asked for, each fired as the group's thread fires it.
  void runPublicationPasses() {
    for (int round = 0; round < 8 && !dispatchPosts_.empty(); ++round) {
      std::vector<korvane::test::RecordingGenerator::Post> posts;
      posts.swap(dispatchPosts_);
      for (korvane::test::RecordingGenerator::Post &p : posts) {
        QEXEventGeneratorListener threadListener{};
        QEXNtpTime next{-1, 0}, snooze{};
        const QEXNtpTime t = now(), zero{0, 0};
        if (PRESPsService_onWriterServiceDispatchActiveTopicQueriesEvent(&threadListener, &next, &snooze, &t, &t,
                                                                         &zero, &p.storage, worker_)) {
          dispatchPosts_.push_back(p);
        }
      }
    }
  }

  void checkInvariants() {
    runPublicationPasses();
    fireAcceptedPosts();
    for (const korvane::test::HistoricalAdd &add : historical_) {
      auto it = selections_.find(add.topicQuery);
      check(it != selections_.end());
      int32_t bound = 0;
      check(boundOf(it->second, &bound));
      check(add.sn >= 1 && add.sn <= 5);
      check(VALUES[add.sn - 1] > bound);
    }
    // Each publication is checked once, against the selection its query had when it went out: a
    // query cancelled and then stored again under its GUID may carry another selection.
    historical_.clear();
    check(forwarder_.transforms == forwarder_.returns);
    std::map<uint32_t, int> perParticipant;
    std::set<MIGRtpsGuid, GuidLess> storedGuids;
    PRESPsServiceRemoteTopicQueryIterator *it = PRESPsService_getRemoteTopicQueryIterator(service_, worker_);
    check(it != nullptr);
    const MIGRtpsGuid *key = nullptr;
    const PRESPsServiceRemoteTopicQueryRO *ro = nullptr;
    while (PRESPsServiceRemoteTopicQueryIterator_next(it, &key, &ro, worker_)) {
      check(legitimate_.count(*key) != 0);
      check(ro->relatedReaderGuid.prefix.hostId == key->prefix.hostId);
      storedGuids.insert(*key);
      ++perParticipant[ro->relatedReaderGuid.prefix.hostId];
    }
    PRESPsServiceRemoteTopicQueryIterator_finish(it);
    check(static_cast<int32_t>(storedGuids.size()) <= cap_);
    for (const auto &[participant, count] : perParticipant) check(count <= 32);
    // What the writer serves is stored, and counted once.
    int32_t served = 0;
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(rw_->_matchedTopicQueryList, &node);
    while (REDASkiplist_gotoNextNode(rw_->_matchedTopicQueryList, &node)) {
      check(storedGuids.count(*static_cast<const MIGRtpsGuid *>(node->userData)) != 0);
      ++served;
    }
    check(served == accepted().currentCount);
    check(!::testing::Test::HasFailure());
  }

  void cancelEverything() {
    for (uint32_t n = 1; n <= 2; ++n) {
      const MIGRtpsGuid pattern{{0, 0, 0}, readerOf(1, n).objectId};
      check(PRESPsService_cancelRemoteReaderTopicQueries(service_, nullptr, &pattern, worker_) == 1);
    }
    check(storedCount() == 0);
    check(REDASkiplist_getNodeCount(rw_->_matchedTopicQueryList) == 0);
    check(accepted().currentCount == 0);
    check(!::testing::Test::HasFailure());
  }

  int32_t cap_ = PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_UNLIMITED_CAP;
  int64_t failAfter_ = -1;
  std::map<MIGRtpsGuid, REDAWeakReference, GuidLess> readers_;
  std::set<MIGRtpsGuid, GuidLess> legitimate_;
  std::map<MIGRtpsGuid, std::pair<std::string, std::vector<std::string>>, GuidLess> selections_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return presfuzz::runWorld<World>(data, size, 8 * 64 + 1);  // at most 64 operations
}
