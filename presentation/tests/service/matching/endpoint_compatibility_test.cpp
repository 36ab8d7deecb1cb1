// Whether a local endpoint and a remote one may be matched: the requested/offered QoS table run in
// both directions (local writer with a remote reader, remote writer with a local reader) with what
// each pair counts in the incompatible-QoS status, the protection masks, and the type test over
// the participant's topic/type and TypeObject tables.
#include "presentation/service/matching/endpoint_compatibility.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "presentation/participant/participant_type_objects.h"
#include "presentation/tests/participant/topics/topic_fixture.h"
#include "presentation/tests/pres_log_capture.h"
#include "types/tests/type_code_builder.h"
#include "types/type_object_factory.h"

namespace korvane::test {
namespace {

// Default for lease and deadline on both sides, so a row that sets neither compares equal
// durations. It also makes the untouched writer in "writer without deadline, reader with one"
// offer a longer deadline than the reader's one second, which is refused.
constexpr QEXNtpTime INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// One side's QoS and protection, written into whichever record holds it.
struct Side {
  // The defaults of a writer and a reader must be compatible with each other, because each row
  // changes only the values it is about and expects no other policy to count. Changing a default
  // here therefore changes the meaning of nearly every row.
  int32_t reliable = 1;
  int32_t ackKind = 0;
  int32_t ownership = 0;
  int32_t scope = 0;
  int32_t coherent = 0;
  int32_t ordered = 0;
  int32_t livelinessKind = 0;
  QEXNtpTime lease = INFINITE;
  int32_t durability = 0;
  QEXNtpTime deadline = INFINITE;
  QEXNtpTime latencyBudget = {0, 0};
  int32_t destinationOrder = 0;
  // Endpoint protection bits. Zero on both sides passes the protection test, so the plain QoS rows
  // are decided by their policies alone.
  uint32_t mask = 0;
};

// The two GUIDs share no digits, so an expected message such as "writer (a,b,c,102) ... reader
// (1a,1b,1c,207)" also shows that writer and reader were not swapped. The log prints the words in
// hexadecimal.
const MIGRtpsGuid LOCAL_GUID = {{0x0A, 0x0B, 0x0C}, 0x102};
const MIGRtpsGuid REMOTE_GUID = {{0x1A, 0x1B, 0x1C}, 0x207};

// A local writer or reader record with the side's values and its endpoint's GUID and mask.
template <typename RW>
std::unique_ptr<RW> localRecord(const Side &s) {
  auto rw = std::make_unique<RW>();
  // The record points into itself, so it has to stay at the address where it was built. It is held
  // by unique_ptr for that reason: returning the pointer moves ownership and not the record. A
  // copy of the record would still point at the first one's endpoint.
  rw->_endpoint = &rw->endpoint;
  rw->endpoint._parent.parent.guid = LOCAL_GUID;
  rw->endpoint.security.attributes.endpointSecurityAttributes = s.mask;
  rw->_isReliable = s.reliable;
  rw->_ackMode = s.ackKind;
  rw->_ownershipKind = s.ownership;
  rw->_groupAccessScope = s.scope;
  rw->_groupCoherentAccess = s.coherent;
  rw->_groupOrderedAccess = s.ordered;
  rw->_liveliness.kind = s.livelinessKind;
  rw->_liveliness.leaseDuration = s.lease;
  rw->_durability.kind = s.durability;
  rw->_deadline = s.deadline;
  rw->_latencyBudget = s.latencyBudget;
  rw->_destinationOrder.kind = s.destinationOrder;
  return rw;
}

// The counterpart of localRecord for a discovered endpoint, whose values are split over two
// records: deadline and latency budget go into the read-write one, everything else into the
// read-only one. The mask lies directly in the record here, while a local endpoint keeps it in its
// security attributes.
template <typename RO, typename RW>
void remoteRecord(const Side &s, RO *ro, RW *rw) {
  ro->isReliable = s.reliable;
  ro->acknowledgmentKind = s.ackKind;
  ro->ownershipQosPolicy.kind = s.ownership;
  ro->presentationQosPolicy = {s.scope, s.coherent, s.ordered};
  ro->livelinessQosPolicy.kind = s.livelinessKind;
  ro->livelinessQosPolicy.leaseDuration = s.lease;
  ro->durabilityQosPolicy.kind = s.durability;
  ro->destinationOrderQosPolicy.kind = s.destinationOrder;
  ro->securityAttributes = s.mask;
  rw->deadlineQosPolicy = s.deadline;
  rw->latencyBudgetQosPolicy = s.latencyBudget;
}

// The two directions: the writer local and the reader remote, or the reverse.
enum class Direction { LocalWriter, LocalReader };

// Arguments are given by role, writer and reader, and the direction decides which of them becomes
// the local record. One row can thus be put through both functions and must give the same answer
// from each. The records live only for the call; what remains is the result and the caller's
// status.
int runPair(Direction d, const Side &writer, const Side &reader, PRESIncompatibleQosStatus *status) {
  if (d == Direction::LocalWriter) {
    auto rwWriter = localRecord<PRESPsServiceWriterRW>(writer);
    PRESPsServiceRemoteReaderRO ro{};
    PRESPsServiceRemoteReaderRW rw{};
    remoteRecord(reader, &ro, &rw);
    return PRESPsService_isLocalWriterRemoteReaderCompatible(status, rwWriter.get(), &REMOTE_GUID, &ro, &rw);
  }
  auto rwReader = localRecord<PRESPsServiceReaderRW>(reader);
  PRESPsServiceRemoteWriterRO ro{};
  PRESPsServiceRemoteWriterRW rw{};
  remoteRecord(writer, &ro, &rw);
  return PRESPsService_isRemoteWriterLocalReaderCompatible(status, &REMOTE_GUID, &ro, &rw, rwReader.get());
}

struct QosRow {
  const char *name;
  Side writer;
  Side reader;
  int compatible;
  // As the rows use them, the entries are reliability, ownership, presentation, liveliness,
  // durability, deadline, latency budget and destination order. Entries left out of the braces are
  // zero, so {0, 0, 0, 1} expects a single liveliness count.
  std::array<int32_t, 8> counts;  // per policy entry, in the status's order
  // When several policies fail, this is the id of the one checked last: a pair failing ownership
  // (6) and durability (2) ends with 2. A failed protection test sets no id, so 0 can go with an
  // incompatible pair.
  int32_t lastPolicyId;           // 0: none recorded
};

// Starts from the defaults and applies one change, so a row names only what differs. The parameter
// is a plain function pointer, which means the lambdas in the table cannot capture anything.
Side with(void (*change)(Side &)) {
  Side s;
  change(s);
  return s;
}

const std::vector<QosRow> &qosRows() {
  // The 50 ms rows come from 0.05 * 2^32 = 214748364.8: rounding to nearest gives 214748365,
  // rounding down 214748364, and both are 50000000 ns. 214748369 lies about four units higher,
  // which is 50000001 ns and so longer. Likewise 0x7FFFFFFB is five units below half a second,
  // 499999999 ns against 500000000.
  static const std::vector<QosRow> rows = {
      {"defaults", {}, {}, 1, {}, 0},
      {"best-effort writer, reliable reader", with([](Side &s) { s.reliable = 0; }), {}, 0, {1}, 11},
      {"reliable writer, best-effort reader", {}, with([](Side &s) { s.reliable = 0; }), 1, {}, 0},
      {"protocol-ack writer, application-ack reader", {}, with([](Side &s) { s.ackKind = 1; }), 0, {1}, 11},
      {"application-ack writer, protocol-ack reader", with([](Side &s) { s.ackKind = 1; }), {}, 1, {}, 0},
      {"best effort and acknowledgement kind count twice in one entry",
       with([](Side &s) { s.reliable = 0; }), with([](Side &s) { s.ackKind = 2; }), 0, {2}, 11},
      {"exclusive writer, shared reader", with([](Side &s) { s.ownership = 1; }), {}, 0, {0, 1}, 6},
      {"shared writer, exclusive reader", {}, with([](Side &s) { s.ownership = 1; }), 0, {0, 1}, 6},
      {"instance-scope writer, topic-scope reader", {}, with([](Side &s) { s.scope = 1; }), 0, {0, 0, 1}, 3},
      {"group-scope writer, topic-scope reader", with([](Side &s) { s.scope = 2; }),
       with([](Side &s) { s.scope = 1; }), 1, {}, 0},
      {"highest-offered reader takes any scope", {}, with([](Side &s) { s.scope = 3; }), 1, {}, 0},
      {"highest-offered coherent reader refuses a non-coherent writer", {},
       with([](Side &s) { s.scope = 3; s.coherent = 1; }), 0, {0, 0, 1}, 3},
      {"ordered reader refuses an unordered writer", {}, with([](Side &s) { s.ordered = 1; }), 0, {0, 0, 1}, 3},
      {"coherent ordered writer, plain reader", with([](Side &s) { s.coherent = 1; s.ordered = 1; }), {}, 1, {}, 0},
      {"automatic writer, manual reader", {}, with([](Side &s) { s.livelinessKind = 1; }), 0, {0, 0, 0, 1}, 8},
      {"manual-by-topic writer, by-participant reader", with([](Side &s) { s.livelinessKind = 2; }),
       with([](Side &s) { s.livelinessKind = 1; }), 1, {}, 0},
      {"equal leases", with([](Side &s) { s.lease = {5, 7}; }), with([](Side &s) { s.lease = {5, 7}; }), 1, {}, 0},
      // Durations compare to the nanosecond (a fraction unit is 0.23 ns): 7 and 8 units are both
      // 2 ns, 9 units 2 ns against the 1 ns of 4 units.
      {"writer lease one fraction unit longer, the same nanosecond", with([](Side &s) { s.lease = {5, 8}; }),
       with([](Side &s) { s.lease = {5, 7}; }), 1, {}, 0},
      {"writer lease one nanosecond longer", with([](Side &s) { s.lease = {5, 9}; }),
       with([](Side &s) { s.lease = {5, 4}; }), 0, {0, 0, 0, 1}, 8},
      {"50 ms leases rounded to nearest and down", with([](Side &s) { s.lease = {0, 214748365u}; }),
       with([](Side &s) { s.lease = {0, 214748364u}; }), 1, {}, 0},
      {"writer lease shorter", with([](Side &s) { s.lease = {4, 0xFFFFFFFFu}; }),
       with([](Side &s) { s.lease = {5, 0}; }), 1, {}, 0},
      {"volatile writer, transient-local reader", {}, with([](Side &s) { s.durability = 1; }), 0, {0, 0, 0, 0, 1},
       2},
      {"transient writer, transient-local reader", with([](Side &s) { s.durability = 2; }),
       with([](Side &s) { s.durability = 1; }), 1, {}, 0},
      {"writer deadline longer", with([](Side &s) { s.deadline = {2, 0}; }),
       with([](Side &s) { s.deadline = {1, 0}; }), 0, {0, 0, 0, 0, 0, 1}, 4},
      {"equal deadlines", with([](Side &s) { s.deadline = {1, 0}; }), with([](Side &s) { s.deadline = {1, 0}; }), 1,
       {}, 0},
      // 50 ms as other implementations send it (the nearest fraction, as this system does) against
      // the fraction a sender rounding down gives: the same 50 ms either way round.
      {"50 ms deadline offered rounded to nearest, requested rounded down",
       with([](Side &s) { s.deadline = {0, 214748365u}; }), with([](Side &s) { s.deadline = {0, 214748364u}; }), 1,
       {}, 0},
      {"50 ms deadline offered rounded down, requested rounded to nearest",
       with([](Side &s) { s.deadline = {0, 214748364u}; }), with([](Side &s) { s.deadline = {0, 214748365u}; }), 1,
       {}, 0},
      {"writer deadline one nanosecond longer than 50 ms", with([](Side &s) { s.deadline = {0, 214748369u}; }),
       with([](Side &s) { s.deadline = {0, 214748365u}; }), 0, {0, 0, 0, 0, 0, 1}, 4},
      {"writer without deadline, reader with one", {}, with([](Side &s) { s.deadline = {1, 0}; }), 0,
       {0, 0, 0, 0, 0, 1}, 4},
      // The fraction words compare unsigned: 0x80000000 (500 ms) is the larger one.
      {"writer latency budget a nanosecond longer, its fraction's top bit set",
       with([](Side &s) { s.latencyBudget = {0, 0x80000000u}; }),
       with([](Side &s) { s.latencyBudget = {0, 0x7FFFFFFBu}; }), 0, {0, 0, 0, 0, 0, 0, 1}, 5},
      {"50 ms latency budgets rounded to nearest and down", with([](Side &s) { s.latencyBudget = {0, 214748365u}; }),
       with([](Side &s) { s.latencyBudget = {0, 214748364u}; }), 1, {}, 0},
      {"equal latency budgets", with([](Side &s) { s.latencyBudget = {0, 9}; }),
       with([](Side &s) { s.latencyBudget = {0, 9}; }), 1, {}, 0},
      {"by-reception writer, by-source reader", {}, with([](Side &s) { s.destinationOrder = 1; }), 0,
       {0, 0, 0, 0, 0, 0, 0, 1}, 12},
      {"by-source writer, by-reception reader", with([](Side &s) { s.destinationOrder = 1; }), {}, 1, {}, 0},
      {"ownership and durability: the later check's id stays", with([](Side &s) { s.ownership = 1; }),
       with([](Side &s) { s.durability = 1; }), 0, {0, 1, 0, 0, 1}, 2},
      {"only the protection test fails", {}, with([](Side &s) { s.mask = 0x4; }), 0, {}, 0},
      {"protection fails with a policy: the policy's id", with([](Side &s) { s.mask = 0x8; }),
       with([](Side &s) { s.durability = 1; }), 0, {0, 0, 0, 0, 1}, 2},
  };
  return rows;
}

// The parameter is the direction, so each test of this suite runs once against the local-writer
// function and once against the local-reader function with the same expectations.
class QosCompatibility : public ::testing::TestWithParam<Direction> {
 protected:
  PresLogCapture log_;
};

TEST_P(QosCompatibility, EachRuleCountsItsPolicyAndAnIncompatiblePairOnce) {
  for (const QosRow &row : qosRows()) {
    SCOPED_TRACE(row.name);
    // A fresh status for each row, because the policy counts below are compared with absolute
    // values and not with a difference from the row before.
    PRESIncompatibleQosStatus status{};
    PRESIncompatibleQosStatus_initialize(&status);
    // Starting from nonzero totals shows that the function adds to them. An incompatible pair must
    // give 4 and 2, a compatible one must leave 3 and 1.
    status.totalCount = 3;  // earlier pairs
    status.totalCountChange = 1;
    const PRESIncompatibleQosStatus before = status;
    EXPECT_EQ(row.compatible, runPair(GetParam(), row.writer, row.reader, &status));
    // The totals count pairs, not failed rules. The row whose reliability entry reaches 2 still
    // raises the total by one, and so does the row that fails only on protection and counts no
    // policy at all.
    EXPECT_EQ(before.totalCount + (row.compatible ? 0 : 1), status.totalCount);
    EXPECT_EQ(before.totalCountChange + (row.compatible ? 0 : 1), status.totalCountChange);
    EXPECT_EQ(row.lastPolicyId, status.lastPolicyId);
    // The policy ids written by the initializer must survive the check; only the counts may move.
    // The loop indexes row.counts, which has eight elements, so the array has to grow together
    // with the policy count.
    for (int i = 0; i < PRES_INCOMPATIBLE_QOS_POLICY_COUNT; ++i) {
      EXPECT_EQ(before.policies[i].policyId, status.policies[i].policyId) << "entry " << i;
      EXPECT_EQ(row.counts[i], status.policies[i].count) << "entry " << i;
    }
  }
}

TEST_P(QosCompatibility, CountsAddUpOverPairsAndEachFailureIsLoggedUnderTheFunction) {
  PRESIncompatibleQosStatus status{};
  PRESIncompatibleQosStatus_initialize(&status);
  // Both liveliness rules fail for this pair: the writer's kind 0 is below the reader's 1, and its
  // lease of 3 seconds is longer than the requested 2.
  const Side writer = with([](Side &s) { s.livelinessKind = 0; s.lease = {3, 0x10}; });
  const Side reader = with([](Side &s) { s.livelinessKind = 1; s.lease = {2, 0x20}; });
  log_.clear();
  EXPECT_EQ(0, runPair(GetParam(), writer, reader, &status));
  EXPECT_EQ(0, runPair(GetParam(), writer, reader, &status));
  EXPECT_EQ(2, status.totalCount);
  EXPECT_EQ(2, status.totalCountChange);
  // Two pairs give 2 and not 4: kind and lease are one rule for counting, unlike reliability,
  // where best effort and acknowledgement kind each add one.
  EXPECT_EQ(2, status.policies[PRES_INCOMPATIBLE_QOS_ENTRY_LIVELINESS].count);
  const std::string method = GetParam() == Direction::LocalWriter
                                 ? "PRESPsService_isLocalWriterRemoteReaderCompatible"
                                 : "PRESPsService_isRemoteWriterLocalReaderCompatible";
  // The message lists kind, seconds and fraction for each side. The fractions 0x10 and 0x20 appear
  // as 10 and 20, so they are written in hexadecimal.
  EXPECT_EQ(2, log_.count(method + ":incompatible liveliness: writer 0 3 10 reader 1 2 20")) << log_.text();

  log_.clear();
  // Scope and ordered access both fail here, yet the pair adds one to the total, which goes from 2
  // to 3 on the same status. The message gives scope, coherent and ordered, hence "2 0 1" for the
  // reader.
  EXPECT_EQ(0, runPair(GetParam(), {}, with([](Side &s) { s.scope = 2; s.ordered = 1; }), &status));
  EXPECT_TRUE(log_.contains("incompatible presentation: writer 0 0 0 reader 2 0 1")) << log_.text();
  EXPECT_EQ(3, status.totalCount);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, QosCompatibility,
                         ::testing::Values(Direction::LocalWriter, Direction::LocalReader),
                         [](const ::testing::TestParamInfo<Direction> &info) {
                           // GoogleTest puts this text into the test's name, so it must be unique
                           // within the suite and consist of letters, digits and underscores.
                           return info.param == Direction::LocalWriter ? std::string("LocalWriter")
                                                                       : std::string("LocalReader");
                         });

TEST(QosCompatibilityArguments, ANullArgumentRefusesThePairAndLeavesTheStatusAlone) {
  PresLogCapture log;
  PRESIncompatibleQosStatus status{};
  PRESIncompatibleQosStatus_initialize(&status);
  status.totalCount = 4;
  // Taken after totalCount is set, so the final comparison also shows that a call refused for its
  // arguments is not counted as an incompatible pair.
  const PRESIncompatibleQosStatus before = status;
  auto rwWriter = localRecord<PRESPsServiceWriterRW>({});
  auto rwReader = localRecord<PRESPsServiceReaderRW>({});
  PRESPsServiceRemoteReaderRO rro{};
  PRESPsServiceRemoteReaderRW rrw{};
  PRESPsServiceRemoteWriterRO wro{};
  PRESPsServiceRemoteWriterRW wrw{};
  EXPECT_EQ(0, PRESPsService_isLocalWriterRemoteReaderCompatible(nullptr, rwWriter.get(), &REMOTE_GUID, &rro, &rrw));
  // The logged condition names the argument, which tells the refusals apart; the return value is 0
  // for each of them, as it is for a real mismatch.
  EXPECT_TRUE(log.contains("!precondition: offeredIncompatibleQosStatus == ((void *)0)")) << log.text();
  EXPECT_EQ(0, PRESPsService_isLocalWriterRemoteReaderCompatible(&status, rwWriter.get(), &REMOTE_GUID, nullptr, &rrw));
  EXPECT_TRUE(log.contains("!precondition: roRemoteReader == ((void *)0)"));
  EXPECT_EQ(0, PRESPsService_isRemoteWriterLocalReaderCompatible(&status, &REMOTE_GUID, &wro, nullptr, rwReader.get()));
  EXPECT_TRUE(log.contains("!precondition: rwRemoteWriter == ((void *)0)"));
  // Done last because the call before needs a complete reader record: there the missing remote
  // record must be the only reason for the refusal.
  rwReader->_endpoint = nullptr;
  EXPECT_EQ(0, PRESPsService_isRemoteWriterLocalReaderCompatible(&status, &REMOTE_GUID, &wro, &wrw, rwReader.get()));
  EXPECT_TRUE(log.contains("!precondition: rwReader->_endpoint == ((void *)0)"));
  EXPECT_EQ(0, std::memcmp(&before, &status, sizeof status));
}

// ---------------------------------------------------------------------------------------------
// Protection masks.
// ---------------------------------------------------------------------------------------------
struct ProtectionRow {
  // Two rules show in the rows. Payload protection, 0x8 or 0x10, must be present on both sides or
  // on neither, so 0x8 with 0x10 passes. A reader with any of 0x4, 0x8 and 0x10 needs a writer
  // with at least one of them; the reverse is no obstacle, so writer 0x4 with reader 0 passes.
  // With 0x80000000 in either mask the pair passes, even writer 0x80000000 with reader 0x4,
  // although 0 with 0x4 is refused.
  uint32_t writerMask;
  uint32_t readerMask;
  int compatible;
  const char *logged;  // the refusal's message, or null; "both" for the two messages
};

TEST(ProtectionCompatibility, MaskMatrix) {
  const std::vector<ProtectionRow> rows = {
      {0x0, 0x0, 1, nullptr},
      {0x4, 0x0, 1, nullptr},
      {0x4, 0x4, 1, nullptr},
      {0x8, 0x10, 1, nullptr},
      {0x1C, 0x8, 1, nullptr},
      {0x3, 0x1, 1, nullptr},  // bits outside the protection bits
      {0x0, 0x4, 0, "is submessage or payload protected: writer (a,b,c,102) 0 reader (1a,1b,1c,207) 1"},
      {0x8, 0x4, 0, "payload protection is incompatible: writer (a,b,c,102) 1 reader (1a,1b,1c,207) 0"},
      {0x10, 0x0, 0, "payload protection is incompatible: writer (a,b,c,102) 1 reader (1a,1b,1c,207) 0"},
      {0x4, 0x10, 0, "payload protection is incompatible: writer (a,b,c,102) 0 reader (1a,1b,1c,207) 1"},
      {0x0, 0x8, 0, "both"},
      {0x80000000u, 0x4, 1, nullptr},
      {0x0, 0x80000008u, 1, nullptr},
      {0x80000008u, 0x0, 1, nullptr},
      {0x80000000u, 0x80000000u, 1, nullptr},
  };
  for (const ProtectionRow &row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << "writer " << row.writerMask << " reader " << row.readerMask);
    // A new capture for each row keeps the message counts below to this row alone.
    PresLogCapture log;
    EXPECT_EQ(row.compatible,
              PRESPsService_isProtectionCompatible(row.writerMask, row.readerMask, &LOCAL_GUID, &REMOTE_GUID, "caller"));
    if (row.logged == nullptr) {
      EXPECT_FALSE(log.contains("incompatible security")) << log.text();
    } else if (std::string(row.logged) == "both") {
      // Writer 0 with reader 0x8 breaks both rules, and both must be reported: the check does not
      // stop at the first failure.
      EXPECT_TRUE(log.contains("caller:incompatible security.payload protection is incompatible: writer (a,b,c,102) 0 "
                               "reader (1a,1b,1c,207) 1"))
          << log.text();
      EXPECT_TRUE(log.contains("caller:incompatible security.is submessage or payload protected: writer (a,b,c,102) 0 "
                               "reader (1a,1b,1c,207) 1"))
          << log.text();
    } else {
      EXPECT_EQ(1, log.count(std::string("caller:incompatible security.") + row.logged)) << log.text();
      // Counting the common prefix as well shows that the expected message is the only one, so the
      // other rule did not fire too.
      EXPECT_EQ(1, log.count("incompatible security")) << log.text();
    }
  }
  PresLogCapture log;
  // Masks 0 and 0 are compatible in the matrix, so the 0 returned here can come only from the null
  // GUID.
  EXPECT_EQ(0, PRESPsService_isProtectionCompatible(0, 0, &LOCAL_GUID, nullptr, "caller"));
  EXPECT_TRUE(log.contains("!precondition: readerGuid == ((void *)0)"));
}

// ---------------------------------------------------------------------------------------------
// The type test.
// ---------------------------------------------------------------------------------------------
using tctest::M;
using tctest::Owned;

// A structure with one sequence of longs of the given bound.
Owned sequenceStruct(const char *name, int32_t bound) {
  // The bound is the one thing that varies between structures of the same name, so any difference
  // the type test finds between them comes from it.
  return Owned(tctest::structOf(name, {M{"values", tctest::sequenceOf(&QEX_CDR_LONG_TYPE_CODE, bound)}}));
}

class MatchTopicsTest : public TopicTest {
 protected:
  void SetUp() override {
    TopicTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the participant is used.
    if (HasFatalFailure()) return;
    enableParticipant();
    me_->_property.typeObjectMaxDeserializedLength = -1;
    me_->typeObjectFactory = QEXCdrTypeObjectFactory_new(65536, -1, -1, 0, nullptr);
    ASSERT_NE(nullptr, me_->typeObjectFactory);
    ASSERT_EQ(1, PRESParticipant_createTypeObjectTable(me_.get(), worker_));
    // The service is zeroed apart from its participant. The type test is run with nothing else of
    // the service set up.
    service_ = std::make_unique<PRESPsService>();
    service_->_participant = me_.get();
  }
  void TearDown() override {
    // The helpers record one reference per successful add, and each is removed once here, even
    // when two adds named the same topic and type. The records go first, then the table, then the
    // factory that was created before it, and the base fixture last.
    for (const REDAWeakReference &wr : typeObjects_) {
      EXPECT_EQ(1, PRESParticipant_removeTypeObject(me_.get(), &wr, 0, worker_));
    }
    for (const REDAWeakReference &wr : topicTypes_) {
      EXPECT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &wr, worker_));
    }
    PRESParticipant_destroyTypeObjectTable(me_.get(), worker_);
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    QEXCdrTypeObjectFactory_delete(me_->typeObjectFactory);
    TopicTest::TearDown();
  }

  REDAWeakReference topicType(const char *topic, const char *type) {
    REDAWeakReference wr{};
    EXPECT_EQ(1, PRESParticipant_addRemoteTopicType(me_.get(), nullptr, &wr, topic, type, worker_)) << log_.text();
    topicTypes_.push_back(wr);
    return wr;
  }
  // The stored TypeObject of the type code; flip changes the identifier it is stored under, so
  // that equal content can lie in two records.
  REDAWeakReference typeObject(const QEXCdrTypeCode *tc, unsigned char flip = 0) {
    unsigned char key[16];
    QEXCdrTypeObject *to = QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(me_->typeObjectFactory, key, tc);
    EXPECT_NE(nullptr, to);
    // The key was derived from the type code, so equal types get equal keys. XOR with a nonzero
    // flip always gives another key, while the default 0 leaves it as it is.
    key[0] ^= flip;
    REDAWeakReference wr{};
    EXPECT_EQ(1, PRESParticipant_assertTypeObject(me_.get(), nullptr, &wr, key, to, 1, worker_)) << log_.text();
    EXPECT_FALSE(PRESParticipant_isNullTypeObjectWR(&wr));
    // The buffer goes back to the factory that made it; from here on the tests work with the
    // reference alone.
    QEXCdrTypeObjectFactory_deleteTypeObject(me_->typeObjectFactory, to);
    typeObjects_.push_back(wr);
    return wr;
  }
  // Remote references come before local ones, as in the function under test. In these tests kind 0
  // asks for equal types, and 1 and 2 for a reader type that can take the writer's. The local
  // topic reference is passed as invalid throughout.
  int match(const REDAWeakReference &remoteTT, const REDAWeakReference &remoteTO, const REDAWeakReference &localTT,
            const REDAWeakReference &localTO, int32_t kind, int localIsReader,
            QEXCdrTypeObjectAssignabilityProperty property = {0, 0}) {
    const REDAWeakReference localTopic = invalid();
    return PRESPsService_matchTopics(service_.get(), &remoteTT, &remoteTO, &localTT, &localTO, &localTopic, kind,
                                     &property, localIsReader, nullptr, nullptr, worker_);
  }
  // Stands for an endpoint that has no TypeObject.
  static REDAWeakReference invalid() {
    REDAWeakReference wr;
    REDAWeakReference_setInvalid(&wr);
    return wr;
  }

  std::unique_ptr<PRESPsService> service_;
  std::vector<REDAWeakReference> typeObjects_;
  std::vector<REDAWeakReference> topicTypes_;
};

TEST_F(MatchTopicsTest, WithoutTypeObjectsTheTypeNamesDecide) {
  const REDAWeakReference local = topicType("Squares", "Shape");
  // The same topic and type are added a second time, so this matches by name; the next one differs
  // in the type name only.
  const REDAWeakReference sameName = topicType("Squares", "Shape");
  const REDAWeakReference otherName = topicType("Squares", "Polygon");
  const REDAWeakReference none = invalid();
  log_.clear();
  EXPECT_EQ(1, match(sameName, none, local, none, 0, 1));
  EXPECT_EQ(0, log_.count("do not match"));
  EXPECT_EQ(0, match(otherName, none, local, none, 0, 1));
  // The local type name comes first in the message, then the remote one.
  EXPECT_EQ(1, log_.count("PRESPsService_matchTopics:PRESPsService_matchTopics: type names for topic 'Squares' do "
                          "not match ('Shape', 'Polygon') and type information is not available"))
      << log_.text();

  // A TypeObject on one side only: the names still decide.
  Owned tc = sequenceStruct("Shape", 10);
  const REDAWeakReference to = typeObject(tc.get());
  // Tried with the TypeObject on the remote side and then on the local side, since one alone gives
  // nothing to compare. The second call also uses rule 1, and the names decide there too.
  EXPECT_EQ(1, match(sameName, to, local, none, 0, 0));
  EXPECT_EQ(0, match(otherName, none, local, to, 1, 0));

  // With the module's warnings off the mismatch is not written.
  log_.clear();
  PRESLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
  // The log level affects only the message; the answer remains no match.
  EXPECT_EQ(0, match(otherName, none, local, none, 0, 1));
  EXPECT_FALSE(log_.contains("do not match")) << log_.text();
}

TEST_F(MatchTopicsTest, AnUnreadableTypeNameLosesOnlyTheMessage) {
  const REDAWeakReference local = topicType("Squares", "Shape");
  const REDAWeakReference gone = topicType("Squares", "Polygon");
  // The reference just added is the last in the list. It is taken out because the test removes the
  // record itself, and a second removal in TearDown would fail its expectation.
  topicTypes_.pop_back();
  ASSERT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &gone, worker_));
  const REDAWeakReference none = invalid();
  log_.clear();
  // The reference no longer leads to a record, so the name cannot be fetched for the message. The
  // pair is still refused, and the failed lookup is logged in place of the mismatch.
  EXPECT_EQ(0, match(gone, none, local, none, 0, 1));
  EXPECT_TRUE(log_.contains("PRESPsService_matchTopics:!get type name")) << log_.text();
  EXPECT_FALSE(log_.contains("do not match"));
}

TEST_F(MatchTopicsTest, StoredTypeObjectsDecideByTheReadersConsistencyRule) {
  const REDAWeakReference local = topicType("Samples", "Wide");
  const REDAWeakReference remote = topicType("Samples", "Narrow");  // the names no longer matter
  Owned wide = sequenceStruct("S", 20);
  Owned narrow = sequenceStruct("S", 10);
  const REDAWeakReference wideTO = typeObject(wide.get());
  const REDAWeakReference wideTwinTO = typeObject(wide.get(), 0x55);
  const REDAWeakReference narrowTO = typeObject(narrow.get());
  // Without two distinct records the twin comparison below would take the same-record path and say
  // nothing about comparing contents.
  ASSERT_NE(0, REDAWeakReference_compare(&wideTO, &wideTwinTO));

  // One record on both sides matches at once, whatever the rule.
  EXPECT_EQ(1, match(remote, wideTO, local, wideTO, 0, 1));
  // Equal types in two records match under the equality rule; different ones do not.
  EXPECT_EQ(1, match(remote, wideTwinTO, local, wideTO, 0, 1));
  log_.clear();
  // The bounds 10 and 20 differ, which is enough to fail the equality rule although both
  // structures are named S.
  EXPECT_EQ(0, match(remote, narrowTO, local, wideTO, 0, 1));
  EXPECT_TRUE(log_.contains("types are not equivalent")) << log_.text();

  // Assignability: the reader's type must take the writer's. A wide reader takes a narrow
  // writer, never the reverse; localIsReader says which side is the reader.
  EXPECT_EQ(1, match(remote, narrowTO, local, wideTO, 1, 1));
  // The same references as before with the roles exchanged: the local wide type is now the
  // writer's, and sequences of up to 20 do not fit the remote reader's bound of 10.
  EXPECT_EQ(0, match(remote, narrowTO, local, wideTO, 1, 0));
  EXPECT_EQ(1, match(remote, wideTO, local, narrowTO, 1, 0));
  EXPECT_EQ(0, match(remote, wideTO, local, narrowTO, 1, 1));
  // The local endpoint's property: ignoring sequence bounds lets the narrow reader take the wide writer.
  EXPECT_EQ(1, match(remote, wideTO, local, narrowTO, 1, 1, {0, 1}));
  EXPECT_EQ(1, match(remote, wideTO, local, narrowTO, 2, 1, {0, 1}));
  // Under the equality rule the property has no effect, so the differing bounds still refuse the
  // pair.
  EXPECT_EQ(0, match(remote, wideTO, local, narrowTO, 0, 1, {0, 1}));
}

TEST_F(MatchTopicsTest, ANullArgumentIsNoMatch) {
  const REDAWeakReference local = topicType("Squares", "Shape");
  const REDAWeakReference none = invalid();
  const QEXCdrTypeObjectAssignabilityProperty property{};
  log_.clear();
  // Both sides are given the same topic and type reference, so the names agree and only the null
  // property can cause the refusal.
  EXPECT_EQ(0, PRESPsService_matchTopics(service_.get(), &local, &none, &local, &none, &none, 0, nullptr, 1, nullptr,
                                         nullptr, worker_));
  EXPECT_TRUE(log_.contains("!precondition: assignabilityProperty == ((void *)0)")) << log_.text();
  EXPECT_EQ(0, PRESPsService_matchTopics(nullptr, &local, &none, &local, &none, &none, 0, &property, 1, nullptr,
                                         nullptr, worker_));
  EXPECT_TRUE(log_.contains("!precondition: me == ((void *)0)"));
}

}  // namespace
}  // namespace korvane::test
