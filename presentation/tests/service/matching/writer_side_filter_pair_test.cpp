// A writer that filters for a remote reader: A's writer matched with B's reader, whose announced
// content filter selects the samples of one key. The writer evaluates the filter itself and sends
// the reader only what passes, with the filter type's own writer operations when the type has
// them and with the reader's compiled filter when it does not. B's reader has no filter of its
// own, so what it takes is what the writer sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/reader/reader_status.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/tests/fixtures/packed_filter_property.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {
namespace {

constexpr const char *kFilterClass = "KeyOctet";
constexpr uint8_t kKeyA = 'A';
constexpr uint8_t kKeyB = 'B';

// The expression "key = X" selects the samples whose first key octet is X.
bool parseKey(const char *expression, uint8_t *key) {
  if (expression == nullptr || std::strncmp(expression, "key = ", 6) != 0 || expression[6] == 0) return false;
  *key = static_cast<uint8_t>(expression[6]);
  return true;
}

// The readers' filters one writer keeps, and what its filter type was asked.
struct KeyOctetWriter {
  struct Reader {
    PRESContentFilterCookieData cookie;
    uint8_t key;
  };
  std::mutex mutex;
  std::vector<Reader> readers;
  std::vector<PRESContentFilterCookieData> compiled, finalized;
  std::vector<PRESContentFilterCookieData> passing;  // of the last evaluation
  std::vector<PRESContentFilterCookie> cookies;
  PRESContentFilterCookieSeq result{};
  int evaluations = 0;
};

bool sameReader(const PRESContentFilterCookieData &a, const PRESContentFilterCookieData &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The filter type: the reader-side operations, and, when asked for, the writer's.
PRESContentFilter keyOctetFilter(bool writerOperations) {
  PRESContentFilter f;
  PRESContentFilter_initialize(&f);
  f.evaluateOnSerializedEnabled = 0;  // every operation reads the sample itself
  f.compile = [](void *, void **compiled, const char *expression, const PRESSequenceString *, const void *,
                 const char *, void *) {
    uint8_t key = 0;
    if (!parseKey(expression, &key)) return 2;
    *compiled = reinterpret_cast<void *>(static_cast<uintptr_t>(key));
    return 0;
  };
  f.evaluate = [](void *, void *compiled, const void *sample, const void *) {
    return static_cast<const TestTypeSample *>(sample)->key[0] == static_cast<uint8_t>(reinterpret_cast<uintptr_t>(compiled))
               ? 1
               : 0;
  };
  if (!writerOperations) return f;
  f.writerAttach = [](void *, void **writerData, void *) {
    *writerData = new KeyOctetWriter();
    return 1;
  };
  f.writerDetach = [](void *, void *writerData) { delete static_cast<KeyOctetWriter *>(writerData); };
  f.writerCompile = [](void *, void *writerData, void **property, const char *expression, const PRESSequenceString *,
                       const void *, const char *, const PRESContentFilterCookieData *reader) {
    auto *w = static_cast<KeyOctetWriter *>(writerData);
    uint8_t key = 0;
    if (reader == nullptr || !parseKey(expression, &key)) return 1;
    std::lock_guard<std::mutex> lock(w->mutex);
    w->compiled.push_back(*reader);
    w->readers.push_back({*reader, key});
    auto *words = reinterpret_cast<int32_t *>(property);
    words[0] = 0;
    words[1] = 1;  // kept: the writer's evaluation names this reader
    return 0;
  };
  f.writerEvaluate = [](void *, void *writerData, const void *sample, const void *) -> void * {
    auto *w = static_cast<KeyOctetWriter *>(writerData);
    std::lock_guard<std::mutex> lock(w->mutex);
    ++w->evaluations;
    w->passing.clear();
    for (const KeyOctetWriter::Reader &r : w->readers) {
      if (static_cast<const TestTypeSample *>(sample)->key[0] == r.key) w->passing.push_back(r.cookie);
    }
    w->cookies.clear();
    for (PRESContentFilterCookieData &c : w->passing) {
      w->cookies.push_back({sizeof c, sizeof c, reinterpret_cast<uint8_t *>(&c)});
    }
    w->result = {static_cast<uint32_t>(w->cookies.size()), static_cast<uint32_t>(w->cookies.size()),
                 w->cookies.empty() ? nullptr : w->cookies.data()};
    return &w->result;
  };
  f.writerFinalize = [](void *, void *writerData, const PRESContentFilterCookieData *reader) {
    auto *w = static_cast<KeyOctetWriter *>(writerData);
    std::lock_guard<std::mutex> lock(w->mutex);
    w->finalized.push_back(*reader);
    w->readers.erase(std::remove_if(w->readers.begin(), w->readers.end(),
                                    [&](const KeyOctetWriter::Reader &r) { return sameReader(r.cookie, *reader); }),
                     w->readers.end());
  };
  f.writerReturnLoan = [](void *, void *, void *) {};
  return f;
}

// The filter type's writer data of A's writer, found through its record: null when the writer
// has none.
KeyOctetWriter *filterTypeWriterOf(PRESPsService *service, REDAWorker *worker) {
  REDACursor *c = PRESParticipantTable_startCursor(service->tables.filteredTypeWriterCursor, worker, "test",
                                                   "pres filtered type writer", false);
  if (c == nullptr) return nullptr;
  KeyOctetWriter *found = nullptr;
  REDACursor_gotoTop(c);
  if (REDACursor_gotoNext(c)) {
    const auto *ro = static_cast<const PRESFilteredTypeWriterRO *>(REDACursor_getReadOnlyArea(c));
    if (ro != nullptr) found = static_cast<KeyOctetWriter *>(ro->reservedData);
  }
  REDACursor_finish(c);
  return found;
}

struct FilterCase {
  const char *name;
  bool writerOperations;
};
void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.name; }

class WriterSideFilterPair : public ReaderFirstPairTest<ParticipantPairTest> {
 protected:
  WriterSideFilterPair() { pairReaderKeepsAll_ = true; }

  // The filter class registered with A's participant, the pair's endpoints made and enabled, and
  // B's reader told to A with its filter "key = A"; then A's writer told to B and acknowledged.
  void connectFilteredPair(bool writerOperations) {
    const PRESContentFilter f = keyOctetFilter(writerOperations);
    ASSERT_EQ(1, PRESParticipant_registerContentFilterType(a_.participant, nullptr, kFilterClass, &f, 1, worker_))
        << log_.text();
    ASSERT_NE(nullptr, createPairWriter());
    ASSERT_NE(nullptr, createPairReader());
    enablePairEndpoints();
    if (HasFatalFailure()) return;
    assertParticipantsToEachOther();
    if (HasFatalFailure()) return;
    buildRemoteReaderAnnouncement(b_, &readerAnnouncement_);
    if (HasFatalFailure()) return;
    readerAnnouncement_.property.parameter.contentFilterProperty = filter_.property;
    int reason = 0;
    ASSERT_EQ(1, assertRemoteEndpoint(&a_, readerAnnouncement_.guid, &readerAnnouncement_.property, &reason))
        << std::hex << reason << "\n" << log_.text();
    ASSERT_TRUE(waitUntil([&] { return PairParticipant_writerMatchCount(a_, worker_, a_.endpoint) == 1; }))
        << log_.text();
    tellWriterToB();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return PairParticipant_writerHeardAcknack(a_, worker_, a_.endpoint); }, 20000))
        << log_.text();
  }

  // Keys A, B, A with the values 1, 2, 3.
  void writeABA() {
    const uint8_t keys[] = {kKeyA, kKeyB, kKeyA};
    for (int32_t i = 0; i < 3; ++i) {
      auto sample = makeTestSample(keys[i], i + 1);
      int32_t failReason = 0;
      ASSERT_EQ(1, writeTestSample(a_.endpoint, *sample, worker_, &failReason)) << std::hex << failReason << "\n"
                                                                                 << log_.text();
    }
  }

  // What B's reader takes within the time given, until it holds at least `count`.
  std::vector<Arrival> takeFiltered(size_t count, int milliseconds) {
    std::vector<Arrival> arrivals;
    waitUntil(
        [&] {
          EXPECT_GE(takeAvailable(b_.endpoint, &arrivals, worker_), 0) << log_.text();
          return arrivals.size() >= count;
        },
        milliseconds);
    return arrivals;
  }

  PackedProperty filter_{"FilteredSquares", kPairTopicName, kFilterClass, "key = A", {}};
};

class WriterSideFilterPairTest : public WriterSideFilterPair, public ::testing::WithParamInterface<FilterCase> {};

std::vector<int32_t> valuesOf(const std::vector<Arrival> &arrivals) {
  std::vector<int32_t> values;
  for (const Arrival &a : arrivals) values.push_back(a.value);
  return values;
}

// Of keys A, B, A the reader gets the two A's, on the wire and in its queue; the B is never sent
// to it, and the reader's sequence has no hole that it would take for a lost sample.
TEST_P(WriterSideFilterPairTest, TheWriterSendsTheFilteredReaderOnlyTheSamplesItsFilterPasses) {
  WireCapture capture;
  bool skip = false;
  const std::string why = startPairCapture(&capture, "korvane-filter-", &skip);
  if (!why.empty() && !skip) FAIL() << why;
  const bool capturing = why.empty();
  connectFilteredPair(GetParam().writerOperations);
  if (HasFatalFailure()) return;
  writeABA();
  if (HasFatalFailure()) return;
  std::vector<Arrival> arrivals = takeFiltered(2, 20000);
  // A third sample would have arrived with the second one: wait a little for a late B.
  const std::vector<Arrival> late = takeFiltered(1, 300);
  arrivals.insert(arrivals.end(), late.begin(), late.end());
  EXPECT_EQ((std::vector<int32_t>{1, 3}), valuesOf(arrivals)) << log_.text();
  for (const Arrival &a : arrivals) EXPECT_EQ(kKeyA, a.instance);

  PRESSampleLostStatus lost{};
  EXPECT_EQ(1, PRESPsReader_getSampleLostStatus(reinterpret_cast<PRESPsReader *>(b_.endpoint), &lost, 0, worker_));
  EXPECT_EQ(0, lost.totalCount) << "the filtered sample is no lost sample";

  KeyOctetWriter *typeWriter = filterTypeWriterOf(a_.service, worker_);
  if (GetParam().writerOperations) {
    ASSERT_NE(nullptr, typeWriter) << "the writer attached to the filter type";
    std::lock_guard<std::mutex> lock(typeWriter->mutex);
    ASSERT_EQ(1u, typeWriter->compiled.size());
    const PRESContentFilterCookieData &cookie = typeWriter->compiled[0];
    EXPECT_EQ(0, std::memcmp(&cookie.readerGuid, &readerAnnouncement_.guid, sizeof cookie.readerGuid));
    EXPECT_NE(nullptr, cookie.matchWR._manager) << "the cookie names the match record";
    EXPECT_NE(0xFFFFFFFFu, cookie.matchWR._referentIndex);
    EXPECT_EQ(3, typeWriter->evaluations);
  } else {
    EXPECT_EQ(nullptr, typeWriter) << "a filter type without writer operations is not attached";
  }

  if (!capturing) {
    GTEST_SKIP() << "the samples arrived as filtered; not counted on the wire: " << why;
  }
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  // The DATA submessages sent to B's user port: only the two A's.
  const std::string toReader = "rtps.sm.id == 0x15 && udp.dstport == " + std::to_string(b_.userPort);
  EXPECT_EQ(2u, capture.lines(toReader.c_str()).size()) << log_.text();
  if (HasFailure()) capture.keep();
}

// Beside the filtered reader, a reader of B without a filter still gets every sample: the writer
// filters for one reader, not for all, and keeps serving the readers it does not filter for.
TEST_P(WriterSideFilterPairTest, AnUnfilteredReaderBesideTheFilteredOneGetsEverySample) {
  connectFilteredPair(GetParam().writerOperations);
  if (HasFatalFailure()) return;
  PRESGroup *filteredGroup = b_.group;
  PRESLocalEndpoint *filtered = b_.endpoint;
  ASSERT_NE(nullptr, createPairReader());
  PRESGroup *plainGroup = b_.group;
  PRESLocalEndpoint *plain = b_.endpoint;
  enableSideEndpoints(&b_);
  if (HasFatalFailure()) return;
  tellReaderToA();  // announced as it is: no filter
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return PairParticipant_writerMatchCount(a_, worker_, a_.endpoint) == 2; }))
      << log_.text();
  ASSERT_TRUE(waitUntil([&] {
    PRESSubscriptionMatchStatus m{};
    return PRESPsReader_getSubscriptionMatchStatus(reinterpret_cast<PRESPsReader *>(plain), &m, 0, worker_) &&
           m.currentCount == 1;
  })) << log_.text();
  writeABA();
  if (HasFatalFailure()) return;
  std::vector<Arrival> all;
  ASSERT_TRUE(takeUntil(plain, 3, &all, worker_)) << log_.text();
  // A take hands out the samples instance by instance, so the order across the two keys depends on
  // how many had arrived at each take; within a key it is the order of writing.
  std::vector<int32_t> ofA;
  std::vector<int32_t> ofB;
  for (const Arrival &a : all) (a.instance == kKeyA ? ofA : ofB).push_back(a.value);
  EXPECT_EQ((std::vector<int32_t>{1, 3}), ofA) << log_.text();
  EXPECT_EQ((std::vector<int32_t>{2}), ofB) << log_.text();
  // The filtered reader is not checked here: both readers share B's port, and a DATA sent there for
  // the unfiltered one reaches every reader of that participant, whose own filter is the last word.
  b_.group = filteredGroup;
  b_.endpoint = filtered;
  // The fixture takes down the group it knows; the second one goes here.
  int failReason = 0;
  EXPECT_EQ(1, b_.ops()->destroyAllLocalEndpointsInGroup(b_.ops(), &failReason, plainGroup, worker_)) << log_.text();
  EXPECT_EQ(1, b_.ops()->destroyGroup(b_.ops(), &failReason, plainGroup, worker_)) << log_.text();
}

// The reader's match goes: the filter type forgets the reader under the same cookie it compiled.
TEST_F(WriterSideFilterPair, RemovingTheReaderReleasesItsFilterInTheFilterType) {
  connectFilteredPair(true);
  if (HasFatalFailure()) return;
  KeyOctetWriter *typeWriter = filterTypeWriterOf(a_.service, worker_);
  ASSERT_NE(nullptr, typeWriter);
  int reason = 0;
  ASSERT_EQ(1, a_.ops()->removeRemoteEndpoint(a_.ops(), &reason, &readerAnnouncement_.guid, worker_))
      << std::hex << reason << "\n" << log_.text();
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard<std::mutex> lock(typeWriter->mutex);
    return !typeWriter->finalized.empty();
  })) << log_.text();
  std::lock_guard<std::mutex> lock(typeWriter->mutex);
  ASSERT_EQ(1u, typeWriter->compiled.size());
  ASSERT_EQ(1u, typeWriter->finalized.size());
  EXPECT_TRUE(sameReader(typeWriter->compiled[0], typeWriter->finalized[0]));
  EXPECT_TRUE(typeWriter->readers.empty());
}

INSTANTIATE_TEST_SUITE_P(FilterTypes, WriterSideFilterPairTest,
                         ::testing::Values(FilterCase{"WriterOperations", true},
                                           FilterCase{"ReaderFilterOnly", false}),
                         [](const ::testing::TestParamInfo<FilterCase> &info) { return info.param.name; });

}  // namespace
}  // namespace korvane::test
