// Topic queries a peer may send to harm the service or other participants, each row handed to the
// service on the service-request channel as the channel's reader hands it: requests for another
// participant's reader, cancellations of others' queries, selections too large or malformed,
// repeated GUIDs, floods against the table's caps, extreme sync numbers, and readers that go away
// with their queries still stored. A fresh service for every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"
#include "presentation/tests/service/topic_queries/remote_topic_query_fixture.h"

namespace korvane::test {
namespace {

// Compared with the fixture's failReason_, which the test checks separately from the int that
// receive returns: a sample can be dropped with 1 and OK, while a 0 comes with one of the other
// two.
constexpr int32_t OK = 0x020D1000;
constexpr int32_t ERROR = 0x020D1001;
constexpr int32_t OUT_OF_RESOURCES = 0x020D1003;

// Declared ahead because the row's functions take the fixture by reference while the fixture's own
// base, WithParamInterface, needs the row type.
class HostileTopicQueriesTest;
// Zero doubles as the marker for a row that sends nothing, so no row can use participant 0 as its
// sender.
constexpr uint32_t NO_SAMPLE = 0;
constexpr uint32_t NO_WRITER = 0xFFFFFFFFu;

// One case as plain data, run by the single parameterised test below in the order arrange, sample,
// check. An empty function skips its step, except that an empty request falls back to request(2,
// 1).
struct HostileRow {
  const char *input;
  // What the service holds before the row's sample (may be empty).
  std::function<void(HostileTopicQueriesTest &)> arrange;
  // The row's sample: by default request(2, 1) as sent by participant 2's writer.
  std::function<TopicQueryRequest()> request;
  uint32_t senderParticipant;  // NO_SAMPLE: a row of checks only; NO_WRITER: a handle naming no writer
  bool cancellation;
  // What receive must return. Rows with NO_SAMPLE never reach this comparison, nor those of the
  // fields failReason, stored and log, so their values there are fillers.
  int result;
  int32_t failReason;
  // Written as expression, sync number after @, then s0 or s1, or "none" when the table lacks the
  // query. The s1 rows have participant 2's reader matched and not behind the sync number; without
  // such a match the query stays at s0. Null skips the comparison.
  const char *stored;  // the row's query afterwards (stored() form)
  const char *log;     // a text the log must hold, or null
  // Further checks after the sample (may be empty); a row that is no single sample does all here.
  std::function<void(HostileTopicQueriesTest &)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace;
// without it a failing row would be printed as raw bytes.
void PrintTo(const HostileRow &row, std::ostream *os) { *os << row.input; }

// The helpers are public, and the using-declarations at the end republish fixture members, because
// the lambdas in the table are not members of this class and could not reach protected names.
class HostileTopicQueriesTest : public RemoteTopicQueryFixture, public ::testing::WithParamInterface<HostileRow> {
 public:
  // n queries of participant p's reader, each accepted.
  void fill(uint32_t participant, uint32_t n) {
    // Query numbers start at 100 so that they never meet number 1, which the rows' own samples
    // use: fill(2, 32) stores 100 to 131, and the row's query is then a new GUID that only a limit
    // can refuse.
    for (uint32_t i = 0; i < n; ++i) {
      TopicQueryRequest r = request(participant, 100 + i);
      ASSERT_EQ(1, receive(r, infoFrom(senderOf(participant)))) << i << log_.text();
    }
  }
  // Receives participant 2's query and lets the writer serve it.
  void served(uint32_t participant = 2) {
    // The reader is matched before its query arrives, so receive itself starts the serving; in the
    // opposite order the query would only be stored until a dispatch on match.
    addRemoteReader(readerOf(participant), 0, true);
    TopicQueryRequest r = request(participant, 1);
    ASSERT_EQ(1, receive(r, infoFrom(senderOf(participant)))) << log_.text();
    ASSERT_TRUE(serves(r.topicQueryGuid));
  }
  // Refused at the writer's begin: nothing served, counted, told or published.
  void refusedAtBegin() {
    // The total is checked beside the current count because a query begun and then cancelled would
    // also bring the current count back to 0.
    EXPECT_TRUE(matchedQueries().empty());
    EXPECT_TRUE(activeQueries().empty());
    EXPECT_EQ(0, accepted().totalCount);
    EXPECT_EQ(0, accepted().currentCount);
    EXPECT_TRUE(acceptedPosts().empty());
    EXPECT_TRUE(dispatchPosts_.empty());
    EXPECT_TRUE(historical_.empty());
  }
  // Needed by the rows that expect the writer to begin or refuse a query: with no matched reader,
  // receive stores the query at s0 and the filter is never tried.
  void matched() { addRemoteReader(readerOf(2), 0, true); }
  // The reader's new match with the writer, as linking hands it to the stored queries.
  void dispatchOnMatch(const MIGRtpsGuid &reader) {
    // The dispatch works on a cursor already standing on the writer's record and on its writable
    // area, so both are obtained first, and the area is finished only after the call returns.
    PRESPsServiceCursors cursors(worker_, "test");
    REDACursor *c = cursors.start(service_->tables.writerCursor[0], PRES_PS_WRITER_TABLE_NAME, false);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(REDACursor_gotoWeakReference(c, nullptr, &rw_->endpoint.selfReference));
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    PRESPsService_dispatchTopicQueriesOnMatch(service_, c, rw, &reader, 0, worker_);
    REDACursor_finishReadWriteArea(c);
  }
  // The longest line the log holds.
  size_t longestLogLine() {
    size_t longest = 0, line = 0;
    // A newline resets the count and is not counted itself: "ab\ncde" gives 3. A last line without
    // a newline is measured too.
    for (char c : log_.text()) {
      line = c == '\n' ? 0 : line + 1;
      longest = std::max(longest, line);
    }
    return longest;
  }

  using RemoteTopicQueryFixture::dispatchPosts_;
  using RemoteTopicQueryFixture::historical_;
  using RemoteTopicQueryFixture::log_;
  using RemoteTopicQueryFixture::sql_;
  using RemoteTopicQueryFixture::now;
  using RemoteTopicQueryFixture::service_;
  using RemoteTopicQueryFixture::worker_;
};

// "x > 10" and spaces, 65,535 characters: a filter compiles it.
std::string longExpression() {
  // Six characters of filter followed by 65,529 spaces, so the text is huge but still means x >
  // 10.
  std::string e = "x > 10";
  e.resize(65535, ' ');
  return e;
}

// The parameters are "0" to count - 1, and the expression uses just %0, so the rows for 100 and
// 101 differ in nothing but the number of parameters.
TopicQueryRequest withParameters(int count) {
  TopicQueryRequest r = RemoteTopicQueryFixture::request(2, 1, "x > %0");
  for (int i = 0; i < count; ++i) r.parameters.push_back(std::to_string(i));
  return r;
}

// The entries follow the field order of HostileRow. Samples that are dropped or ignored still
// return 1 with OK and show their effect in the stored and log columns; refusals at the writer's
// begin or at a table limit return 0.
const HostileRow ROWS[] = {
    {"related reader prefix not the publication handle's", nullptr, nullptr, 3, false, 1, OK, "none",
     "sent by participant a000003 b c dropped",
     [](HostileTopicQueriesTest &t) { EXPECT_TRUE(t.matchedQueries().empty()); }},
    {"publication handle naming no writer", nullptr, nullptr, NO_WRITER, false, 1, OK, "none", "dropped", nullptr},
    {"cancel from another participant", [](HostileTopicQueriesTest &t) { t.served(); }, nullptr, 3, true, 1, OK,
     "x > 10 @0 s1", "ignored",
     [](HostileTopicQueriesTest &t) {
       // Being ignored must leave the query running, not merely stored, hence the look at the
       // writer as well as the table.
       EXPECT_TRUE(t.serves(RemoteTopicQueryFixture::queryOf(2, 1)));
       EXPECT_EQ(1, t.accepted().currentCount);
     }},
    {"cancel from the reader's own participant", [](HostileTopicQueriesTest &t) { t.served(); }, nullptr, 2, true, 1,
     OK, "none", "participant received a Topic Query cancellation",
     [](HostileTopicQueriesTest &t) {
       EXPECT_FALSE(t.serves(RemoteTopicQueryFixture::queryOf(2, 1)));
       EXPECT_EQ(0, t.accepted().currentCount);
     }},
    {"101 parameters", nullptr, [] { return withParameters(101); }, 2, false, 1, OK, "none", "more than 100", nullptr},
    {"100 parameters", nullptr, [] { return withParameters(100); }, 2, false, 1, OK, "x > %0 @0 s0", nullptr,
     nullptr},
    {"unknown class name: refused at begin", [](HostileTopicQueriesTest &t) { t.matched(); },
     [] {
       TopicQueryRequest r = RemoteTopicQueryFixture::request(2, 1);
       r.className = "UNKNOWN";
       return r;
     },
     2, false, 0, ERROR, "x > 10 @0 s1", "!dispatch topic query to writer",
     [](HostileTopicQueriesTest &t) {
       t.refusedAtBegin();
       // The refusal comes before any compile attempt, yet the query remains in the table at s1,
       // as the row's stored column says.
       EXPECT_TRUE(t.sql_.compiledExpressions.empty());
     }},
    {"empty class name: compiled with DDSSQL", [](HostileTopicQueriesTest &t) { t.matched(); }, nullptr, 2, false, 1,
     OK, "x > 10 @0 s1", nullptr,
     [](HostileTopicQueriesTest &t) {
       EXPECT_EQ(std::vector<std::string>{"x > 10"}, t.sql_.compiledExpressions);
       EXPECT_TRUE(t.serves(RemoteTopicQueryFixture::queryOf(2, 1)));
       EXPECT_EQ(1, t.accepted().currentCount);
     }},
    {"no expression: refused at begin", [](HostileTopicQueriesTest &t) { t.matched(); },
     [] {
       TopicQueryRequest r = RemoteTopicQueryFixture::request(2, 1);
       // A missing expression is a separate case from the empty one in the next row: they are
       // stored as "(null)" and as an empty text, and both are refused.
       r.noExpression = true;
       return r;
     },
     2, false, 0, ERROR, "(null) @0 s1", nullptr, [](HostileTopicQueriesTest &t) { t.refusedAtBegin(); }},
    {"empty expression: refused at begin", [](HostileTopicQueriesTest &t) { t.matched(); },
     [] { return RemoteTopicQueryFixture::request(2, 1, ""); }, 2, false, 0, ERROR, " @0 s1", nullptr,
     [](HostileTopicQueriesTest &t) { t.refusedAtBegin(); }},
    {"65,535-character expression; parameters \"'\", \"%1\", \"1=1 OR\": reach compile unchanged",
     [](HostileTopicQueriesTest &t) { t.matched(); },
     [] {
       TopicQueryRequest r = RemoteTopicQueryFixture::request(2, 1);
       r.expression = longExpression();
       r.parameters = {"'", "%1", "1=1 OR"};
       return r;
     },
     2, false, 1, OK, nullptr, nullptr,
     [](HostileTopicQueriesTest &t) {
       // A fatal assertion, since the lines after it index element 0.
       ASSERT_EQ(1u, t.sql_.compiledExpressions.size());
       EXPECT_EQ(longExpression(), t.sql_.compiledExpressions[0]) << "handed on unchanged";
       EXPECT_EQ((std::vector<std::string>{"'", "%1", "1=1 OR"}), t.sql_.compiledParameters[0]);
       PRESTopicQuerySelection selection{};
       REDACursor *cursor = nullptr;
       const MIGRtpsGuid q = RemoteTopicQueryFixture::queryOf(2, 1);
       // The lookup hands back a cursor that the caller must finish; the selection is compared
       // while that cursor is still held.
       ASSERT_EQ(1, PRESPsService_lookupRemoteTopicQuery(t.service_, &selection, nullptr, &cursor, &q, t.worker_));
       EXPECT_EQ(longExpression(), selection.filterExpression) << "stored unchanged";
       REDACursor_finish(cursor);
       // The log quotes only the start of the expression, so the 65,535 characters do not turn
       // into a line of that length.
       EXPECT_TRUE(t.log_.contains("participant received a Topic Query with filter expression x > 10   "));
       EXPECT_LT(t.longestLogLine(), 1024u) << "the log line is bounded";
     }},
    {"GUID already stored",
     [](HostileTopicQueriesTest &t) {
       // Stored first with sync number 3. The row's sample reuses the GUID with another expression
       // and 9, and the expected "x > 10 @3 s0" shows that neither value was overwritten.
       TopicQueryRequest r = RemoteTopicQueryFixture::request(2, 1, "x > 10", 3);
       ASSERT_EQ(1, t.receive(r, RemoteTopicQueryFixture::infoFrom(RemoteTopicQueryFixture::senderOf(2))));
     },
     [] { return RemoteTopicQueryFixture::request(2, 1, "1=1 OR", 9); }, 2, false, 1, OK, "x > 10 @3 s0",
     "unexpected TopicQuery with already existing GUID received", nullptr},
    {"GUID already stored for another participant's reader: refused, the query stays that reader's",
     [](HostileTopicQueriesTest &t) {
       TopicQueryRequest r = RemoteTopicQueryFixture::request(3, 1);  // participant 3's reader, not yet known
       ASSERT_EQ(1, t.receive(r, RemoteTopicQueryFixture::infoFrom(RemoteTopicQueryFixture::senderOf(3))));
       t.matched();  // participant 2's reader, matched with the writer
     },
     [] {
       // The query GUID belongs to participant 3, but the related reader is participant 2's, which
       // agrees with the sender. The sample therefore gets past the sender check, and only the
       // ownership of the stored query stops it.
       TopicQueryRequest r = RemoteTopicQueryFixture::request(3, 1);
       r.relatedReaderGuid = RemoteTopicQueryFixture::readerOf(2);
       return r;
     },
     2, false, 0, ERROR, "x > 10 @0 s0", "!assert pres remote topicQuery",
     [](HostileTopicQueriesTest &t) {
       const MIGRtpsGuid q = RemoteTopicQueryFixture::queryOf(3, 1);
       EXPECT_FALSE(t.serves(q)) << "not begun for participant 2's reader";
       // Participant 3's reader matches the writer: the writer begins the query for it.
       const MIGRtpsGuid owner = RemoteTopicQueryFixture::readerOf(3);
       // Adding the match does not by itself begin the stored query here; the dispatch does, and
       // it needs the match in place first.
       t.addRemoteReader(owner, 0, true);
       t.dispatchOnMatch(owner);
       EXPECT_TRUE(t.serves(q)) << t.log_.text();
       PRESInstanceHandle handle{};
       PRESTopic_guidToInstanceHandle(&handle, &owner);
       const PRESInstanceHandle directed = t.directedReaderOf(q);
       // Serving alone would not show for whom, so the directed handle is compared byte by byte
       // with the one made from the owner's GUID.
       EXPECT_EQ(0, std::memcmp(&handle, &directed, sizeof handle));
     }},
    {"table at a finite maximum",
     [](HostileTopicQueriesTest &t) {
       // The two places are taken by two different participants, neither of them the sender, so
       // the row's query is the third overall but participant 2's first.
       t.service_->remoteTopicQueryAllocation.maximal = 2;
       t.fill(3, 1);
       t.fill(4, 1);
     },
     nullptr, 2, false, 0, OUT_OF_RESOURCES, "none", "pres remote topicQuery exceed maximum count 2",
     [](HostileTopicQueriesTest &t) { EXPECT_EQ(2, t.storedCount()); }},
    {"table at 1,024 with the setting unlimited",
     [](HostileTopicQueriesTest &t) {
       // 32 participants, 100 to 131, with 32 queries each make 1,024. Each stays within its own
       // limit of 32 and participant 2 holds none, so only the limit of the whole table can refuse
       // the row's query.
       for (uint32_t p = 0; p < 32; ++p) t.fill(100 + p, 32);
     },
     nullptr, 2, false, 0, OUT_OF_RESOURCES, "none", "pres remote topicQuery exceed maximum count 1024",
     [](HostileTopicQueriesTest &t) { EXPECT_EQ(1024, t.storedCount()); }},
    {"one participant at 32, another still accepted", [](HostileTopicQueriesTest &t) { t.fill(2, 32); }, nullptr, 2,
     false, 0, OUT_OF_RESOURCES, "none", "exceed maximum count 32",
     [](HostileTopicQueriesTest &t) {
       // The limit counts per participant: 32 from participant 2 plus this one from participant 3
       // give 33.
       TopicQueryRequest other = RemoteTopicQueryFixture::request(3, 1);
       EXPECT_EQ(1, t.receive(other, RemoteTopicQueryFixture::infoFrom(RemoteTopicQueryFixture::senderOf(3))));
       EXPECT_EQ(33, t.storedCount());
     }},
    {"sync number INT64_MIN: the reader is past it",
     [](HostileTopicQueriesTest &t) { t.addRemoteReader(RemoteTopicQueryFixture::readerOf(2), 5, true); },
     [] { return RemoteTopicQueryFixture::request(2, 1, "x > 10", INT64_MIN); }, 2, false, 1, OK,
     "x > 10 @-9223372036854775808 s1", nullptr,
     [](HostileTopicQueriesTest &t) { EXPECT_TRUE(t.serves(RemoteTopicQueryFixture::queryOf(2, 1))); }},
    {"sync number INT64_MAX: the reader is behind it",
     [](HostileTopicQueriesTest &t) { t.addRemoteReader(RemoteTopicQueryFixture::readerOf(2), 5, true); },
     [] { return RemoteTopicQueryFixture::request(2, 1, "x > 10", INT64_MAX); }, 2, false, 1, OK,
     "x > 10 @9223372036854775807 s0", nullptr,
     [](HostileTopicQueriesTest &t) { EXPECT_TRUE(t.matchedQueries().empty()); }},
    {"selection copy fails (heap countdown)", nullptr, nullptr, NO_SAMPLE, false, 0, 0, nullptr, nullptr,
     [](HostileTopicQueriesTest &t) {
       t.fill(9, 1);  // the worker's cursors made, so the countdown meets the reception's own allocations
       int failures = 0;
       // Each round lets the failure strike one allocation later, until a reception succeeds and
       // ends the loop; 50 is just an upper bound.
       for (int64_t n = 0; n < 50; ++n) {
         TopicQueryRequest r = RemoteTopicQueryFixture::request(2, 1);
         QEXOsapiHeap_setFailureCountdown(n);
         const int ok = t.receive(r, RemoteTopicQueryFixture::infoFrom(RemoteTopicQueryFixture::senderOf(2)));
         // Switched off at once, so that the checks and the next round's request do not run into
         // the injected failure.
         QEXOsapiHeap_setFailureCountdown(-1);
         if (ok) break;
         ++failures;
         // A reception that fails halfway must leave no partial entry, or the next round would
         // find its GUID already stored.
         EXPECT_EQ("none", t.stored(r.topicQueryGuid)) << "allocation " << n;
       }
       EXPECT_GT(failures, 0);
       // The query from fill and the one finally accepted. Were all 50 rounds to fail, this would
       // be 1.
       EXPECT_EQ(2, t.storedCount());
     }},
    {"reader removed: its queries cancelled, the writer's count back", [](HostileTopicQueriesTest &t) { t.served(); },
     nullptr, NO_SAMPLE, false, 0, 0, nullptr, nullptr,
     [](HostileTopicQueriesTest &t) {
       // The handler is called directly with the event packed into its storage form, so the
       // removal happens within this call and can be checked right after it.
       const PRESPsServiceRemoveRemoteEndpointEventStorage event{RemoteTopicQueryFixture::readerOf(2), 0x07, 0, 0};
       QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
       QEXNtpTime newTime{}, newSnooze{};
       const QEXNtpTime now = t.now();
       PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(&t.service_->eventListeners.removeRemoteEndpoint.base,
                                                                &newTime, &newSnooze, &now, &now, &now, &storage,
                                                                t.worker_);
       EXPECT_EQ(0, t.storedCount());
       EXPECT_EQ(0, t.accepted().currentCount);
     }},
    {"participant removed: its queries cancelled, the writer's count back",
     [](HostileTopicQueriesTest &t) { t.served(); }, nullptr, NO_SAMPLE, false, 0, 0, nullptr, nullptr,
     [](HostileTopicQueriesTest &t) {
       // The reader's prefix with object id 0 names the participant as a whole rather than one of
       // its endpoints.
       const MIGRtpsGuid participant{RemoteTopicQueryFixture::readerOf(2).prefix, 0};
       const QEXNtpTime now = t.now();
       ASSERT_EQ(1, PRESPsService_internalRemoveMatchingRemoteEndpoints(t.service_, &participant, 0, nullptr, &now,
                                                                        t.worker_));
       EXPECT_EQ(0, t.storedCount());
       EXPECT_EQ(0, t.accepted().currentCount);
     }},
};

// Runs one row. The columns are checked only if a sample is sent, while the row's own check runs
// in either case, even after a failed EXPECT above it.
TEST_P(HostileTopicQueriesTest, IsHandledAsTheTableSays) {
  const HostileRow &row = GetParam();
  if (row.arrange) {
    row.arrange(*this);
    // A fatal assertion inside a helper or lambda returns only from that function, so the test has
    // to stop here itself.
    if (HasFatalFailure()) return;
  }
  if (row.senderParticipant != NO_SAMPLE) {
    TopicQueryRequest r = row.request ? row.request() : request(2, 1);
    PRESSampleInfo info = infoFrom(senderOf(row.senderParticipant), !row.cancellation, !row.cancellation);
    // The handle built from the sender is replaced, so the marker value never serves as a
    // participant's identity in the sample.
    if (row.senderParticipant == NO_WRITER) info.publication_handle = PRESTypePluginInstanceHandle{{}, 16, 0};
    // Taken before the reception to prove that the loan is returned exactly once, on refusals and
    // drops as well as on success.
    const int returns = forwarder_.returns;
    EXPECT_EQ(row.result, receive(r, info)) << log_.text().substr(0, 4000);
    EXPECT_EQ(row.failReason, failReason_);
    EXPECT_EQ(returns + 1, forwarder_.returns) << "the loan goes back";
    if (row.stored != nullptr) {
      EXPECT_EQ(row.stored, stored(r.topicQueryGuid));
    }
    if (row.log != nullptr) {
      EXPECT_TRUE(log_.contains(row.log)) << log_.text().substr(0, 4000);
    }
  }
  if (row.check) row.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileTopicQueriesTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<HostileRow> &info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so all else is dropped and the length is capped at 60. The
                           // index in front keeps shortened names unique: the row "101 parameters"
                           // becomes "4_101parameters".
                           std::string name;
                           for (const char *c = info.param.input; *c != '\0' && name.size() < 60; ++c) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char may hold.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
                           }
                           return std::to_string(info.index) + "_" + name;
                         });

}  // namespace
}  // namespace korvane::test
