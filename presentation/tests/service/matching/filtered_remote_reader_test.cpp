// Writer-side filtering of remote readers over a service's tables: the records of filtered type
// writers and filtered readers made, found, updated and refused, the number of reader filters a
// writer evaluates, and which channels of a writer a reader's filter can pass.
#include "presentation/service/matching/filtered_remote_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "history/writer_history.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

// What a registered filter type saw of its writers.
struct FilterTypeLog {
  int attaches = 0;
  int detaches = 0;
  int attachAnswer = 1;
  PRESContentFilterWriterAttachParameters lastParameters{};
  void *lastDetached = nullptr;
};

PRESContentFilter filterType(FilterTypeLog *log, bool writerSide) {
  PRESContentFilter f{};
  f.compile = [](void *, void **compiled, const char *, const PRESSequenceString *, const void *, const char *,
                 void *) {
    *compiled = nullptr;
    return 0;
  };
  f.evaluate = [](void *, void *, const void *, const void *) { return 1; };
  if (writerSide) {
    f.writerAttach = [](void *data, void **writerData, void *parameters) {
      auto *l = static_cast<FilterTypeLog *>(data);
      ++l->attaches;
      l->lastParameters = *static_cast<const PRESContentFilterWriterAttachParameters *>(parameters);
      *writerData = &l->attaches;
      return l->attachAnswer;
    };
    f.writerDetach = [](void *data, void *writerData) {
      auto *l = static_cast<FilterTypeLog *>(data);
      ++l->detaches;
      l->lastDetached = writerData;
    };
  }
  f.filterData = log;
  return f;
}

REDAWeakReference fakeReference(uint32_t slot) { return REDAWeakReference{nullptr, slot, 1}; }

class FilteredRemoteReaderTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, newService());
    rw_._writerResourceLimits.maxRemoteReaderFilters = 8;
  }
  void TearDown() override {
    if (service_ != nullptr) {
      PRESPsService_removeFilteredTypeWriterRecord(service_, &writerKey_, worker_);
      removeAllFilteredReaders();
    }
    ServiceTest::TearDown();
  }

  void registerType(const char *name, FilterTypeLog *log, bool writerSide) {
    PRESContentFilter f = filterType(log, writerSide);
    int failReason = 0;
    ASSERT_EQ(1, PRESParticipant_registerContentFilterType(participant_, &failReason, name, &f, 0, worker_))
        << log_.text();
  }

  // A started cursor on the filtered reader table (finished by the caller).
  REDACursor *filteredCursor() {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(
        worker_, service_->tables.filteredWriterRemoteReaderCursor[1]->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(c, nullptr));
    return c;
  }

  int assertReader(const PRESPsServiceEndpointKey &writer, uint32_t reader, uint32_t index, int32_t flags,
                   int32_t reliable = 1) {
    const REDAWeakReference readerWR = fakeReference(reader);
    const REDAWeakReference matchWR = fakeReference(1000 + reader);
    return PRESPsService_assertFilteredwrrRecord(service_, &writer, &readerWR, &matchWR, index, remoteEa_, flags,
                                                 reliable, worker_);
  }

  // The read-write area of the writer's record for the reader; false when there is none.
  bool readerRecord(const PRESPsServiceEndpointKey &writer, uint32_t reader, PRESFilteredWrrKey *key,
                    PRESFilteredWrrRW *rw) {
    REDACursor *c = filteredCursor();
    const REDAWeakReference readerWR = fakeReference(reader);
    bool found = PRESPsService_lookupFilteredWrrRecord(key, c, &writer, &readerWR) == 1;
    if (found && rw != nullptr) found = REDACursor_copyReadWriteArea(c, nullptr, rw, sizeof *rw, 0, 0) != 0;
    REDACursor_finish(c);
    return found;
  }

  void removeAllFilteredReaders() {
    REDACursor *c = filteredCursor();
    if (REDACursor_lockTable(c, nullptr)) {
      REDACursor_gotoTop(c);
      while (REDACursor_gotoNext(c)) REDACursor_removeRecord(c, nullptr, nullptr);
    }
    REDACursor_finish(c);
  }

  int32_t filteredTypeCount() { return tableRecordCount(worker_, service_->tables.filteredTypeWriterCursor); }

  PRESPsServiceWriterRW rw_{};
  PRESPsServiceEndpointKey writerKey_{0x100, 0x2};
};

// The number of reader filters a writer evaluates: the database history has no limit but 0; any
// other history keeps the writer's maximum. The driver's class id wins over the argument, which
// only stands in while the writer has no driver.
TEST_F(FilteredRemoteReaderTest, TheEffectiveMaximumOfReaderFiltersFollowsTheHistoryClass) {
  struct Case {
    int32_t maximum;
    const int32_t *classId;
    int32_t expected;
  };
  const int32_t odbc = ZOVA_WRITERHISTORY_ODBC_CLASS_ID;
  const int32_t memory = ZOVA_WRITERHISTORY_MEMORY_CLASS_ID;
  for (const Case &c : {Case{8, &odbc, -1}, Case{0, &odbc, 0}, Case{-1, &odbc, -1}, Case{8, &memory, 8},
                        Case{0, &memory, 0}, Case{8, nullptr, 8}}) {
    PRESPsServiceWriterRW rw{};
    rw._writerResourceLimits.maxRemoteReaderFilters = c.maximum;
    EXPECT_EQ(c.expected, PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(&rw, c.classId))
        << c.maximum << " " << (c.classId != nullptr ? *c.classId : -1);
  }
  EXPECT_EQ(0, PRESPsServiceWriterRW_getEffectiveMaxRemoteReaderFilters(nullptr, &odbc));
  EXPECT_TRUE(log_.contains("rw == ((void *)0)"));
}

// The first assertion attaches the writer to the filter type with the service's growth of remote
// readers and the writer's filter maximum and keeps what the attach returned; the second finds
// the record without attaching again.
TEST_F(FilteredRemoteReaderTest, AFilteredTypeWriterIsAttachedOnceAndFoundAfterwards) {
  FilterTypeLog types;
  registerType("Mine", &types, true);
  PRESFilteredTypeWriterRO ro{};
  REDAWeakReference wr{};
  ASSERT_EQ(1, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, &wr, &rw_, &writerKey_, "Mine", worker_))
      << log_.text();
  EXPECT_EQ(1, types.attaches);
  EXPECT_EQ(&types.attaches, ro.reservedData);
  EXPECT_EQ(&types, ro.presContentFilter.filterData);
  EXPECT_EQ(service_->remoteReaderAllocation.initial, types.lastParameters.initialReaderCount);
  EXPECT_EQ(service_->remoteReaderAllocation.maximal, types.lastParameters.maxReaderCount);
  EXPECT_EQ(service_->remoteReaderAllocation.increment, types.lastParameters.readerCountIncrement);
  EXPECT_EQ(8, types.lastParameters.maxReaderFilters);
  EXPECT_NE(REDA_WEAK_REFERENCE_INDEX_INVALID, wr._referentIndex);

  PRESFilteredTypeWriterRO again{};
  REDAWeakReference againWR{};
  ASSERT_EQ(1,
            PRESPsService_assertFilteredTypeWriterRecord(service_, &again, &againWR, &rw_, &writerKey_, "Mine", worker_));
  EXPECT_EQ(1, types.attaches) << "the record is found, not made again";
  EXPECT_EQ(ro.reservedData, again.reservedData);
  EXPECT_EQ(0, REDAWeakReference_compare(&wr, &againWR));
  EXPECT_EQ(1, filteredTypeCount());

  PRESPsService_removeFilteredTypeWriterRecord(service_, &writerKey_, worker_);
  EXPECT_EQ(1, types.detaches);
  EXPECT_EQ(&types.attaches, types.lastDetached);
  EXPECT_EQ(0, filteredTypeCount());
}

// No record for a filter class that is not known, not registered, without writer attach, or whose
// attach fails; only the unregistered type is worth a warning.
TEST_F(FilteredRemoteReaderTest, AFilterTypeThatCannotFilterForTheWriterMakesNoRecord) {
  FilterTypeLog readerOnly;
  FilterTypeLog failing;
  failing.attachAnswer = 0;
  registerType("ReaderOnly", &readerOnly, false);
  registerType("Failing", &failing, true);
  REDAWeakReference nameWR{};
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_addStringWeakReference(participant_, &failReason, &nameWR, "Unregistered", worker_));
  PRESFilteredTypeWriterRO ro{};

  EXPECT_EQ(0, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, nullptr, &rw_, &writerKey_, "Unknown",
                                                            worker_));
  EXPECT_TRUE(log_.contains("!get Unknown")) << log_.text();
  log_.clear();
  EXPECT_EQ(0, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, nullptr, &rw_, &writerKey_, "Unregistered",
                                                            worker_));
  EXPECT_TRUE(log_.contains("content filter type Unregistered is not registered")) << log_.text();
  log_.clear();
  EXPECT_EQ(0, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, nullptr, &rw_, &writerKey_, "ReaderOnly",
                                                            worker_));
  EXPECT_EQ(0, PRESPsService_assertFilteredTypeWriterRecord(service_, &ro, nullptr, &rw_, &writerKey_, "Failing",
                                                            worker_));
  EXPECT_EQ(1, failing.attaches);
  EXPECT_EQ("", log_.text()) << "neither is worth a message";
  EXPECT_EQ(0, filteredTypeCount());
  PRESParticipant_removeStringWeakReference(participant_, &nameWR, worker_);
}

// A filtered reader's record: its key words from the flags, a fresh read-write area (the own
// reference only for a key-only reader), and a second assertion of the same key refused.
TEST_F(FilteredRemoteReaderTest, AFilteredReaderRecordIsMadeOnceWithItsFlags) {
  struct Case {
    uint32_t reader;
    uint32_t index;
    int32_t flags;
    int32_t notWriterCompiled;
    int32_t notKeyOnly;
  };
  const Case cases[] = {
      {1, 0, 0, 1, 1},
      {2, 1, PRES_FILTERED_WRR_FLAG_KEY_ONLY, 1, 0},
      {3, 2, PRES_FILTERED_WRR_FLAG_WRITER_COMPILED, 0, 1},
      {4, 3, PRES_FILTERED_WRR_FLAG_KEY_ONLY | PRES_FILTERED_WRR_FLAG_WRITER_COMPILED, 0, 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(1, assertReader(writerKey_, c.reader, c.index, c.flags, c.reader % 2)) << log_.text();
    PRESFilteredWrrKey key{};
    PRESFilteredWrrRW rw{};
    ASSERT_TRUE(readerRecord(writerKey_, c.reader, &key, &rw)) << c.reader;
    EXPECT_EQ(c.index, key.filterIndex);
    EXPECT_EQ(c.notWriterCompiled, key.notWriterCompiled);
    EXPECT_EQ(c.notKeyOnly, key.notKeyOnly);
    EXPECT_EQ(static_cast<int32_t>(c.reader % 2), rw.remoteReaderReliable);
    EXPECT_EQ(REDA_WEAK_REFERENCE_INDEX_INVALID, rw.matchFilterReference._referentIndex);
    EXPECT_EQ(nullptr, rw.node.inlineList);
    const bool keyOnly = (c.flags & PRES_FILTERED_WRR_FLAG_KEY_ONLY) != 0;
    EXPECT_EQ(keyOnly, rw.filteredwrrWR._referentIndex != REDA_WEAK_REFERENCE_INDEX_INVALID) << c.reader;
  }
  EXPECT_EQ(4, tableRecordCount(worker_, service_->tables.filteredWriterRemoteReaderCursor[0]));

  log_.clear();
  EXPECT_EQ(0, assertReader(writerKey_, 9, 0, 0));
  EXPECT_TRUE(log_.contains("pres filtered writer remote reader already created")) << log_.text();
  EXPECT_EQ(4, tableRecordCount(worker_, service_->tables.filteredWriterRemoteReaderCursor[0]));
  PRESFilteredWrrKey key{};
  EXPECT_FALSE(readerRecord(writerKey_, 9, &key, nullptr)) << "the refused reader has no record";
}

// Look-up, update and refilter keep to the records of the given writer: a later writer's record
// for the same reader is never taken.
TEST_F(FilteredRemoteReaderTest, TheWalksKeepToTheirWriter) {
  const PRESPsServiceEndpointKey later{writerKey_.groupObjectId, writerKey_.objectId + 1};
  ASSERT_EQ(1, assertReader(later, 7, 0, PRES_FILTERED_WRR_FLAG_KEY_ONLY));
  ASSERT_EQ(1, assertReader(writerKey_, 8, 0, 0));
  const REDAWeakReference reader = fakeReference(7);
  const REDAWeakReference filterRef = fakeReference(77);

  PRESFilteredWrrKey key{};
  EXPECT_FALSE(readerRecord(writerKey_, 7, &key, nullptr));
  ASSERT_TRUE(readerRecord(later, 7, &key, nullptr));
  EXPECT_EQ(later.objectId, key.writerKey.objectId);

  REDACursor *c = filteredCursor();
  int32_t notWriterCompiled = -1;
  const PRESFilteredWrrKey search{writerKey_, 0, 0, 0};
  EXPECT_EQ(0, PRESPsService_updateFilteredWrrRecord(&notWriterCompiled, c, &reader, &filterRef, &search));
  EXPECT_EQ(-1, notWriterCompiled);
  PRESPsServiceWrrRW match{};
  rw_._history.refilter = 0;
  int keyOnly = -1;
  EXPECT_EQ(1, PRESPsService_updateFilterStatus(&keyOnly, c, &rw_, &match, &reader, &writerKey_));
  EXPECT_EQ(-1, keyOnly) << "no record of the writer: nothing refiltered";
  EXPECT_EQ(1, PRESPsService_updateFilterStatus(&keyOnly, c, &rw_, &match, &reader, &later));
  EXPECT_EQ(1, keyOnly) << "the later writer's reader has a key-only filter";
  REDACursor_finish(c);

  EXPECT_EQ(0, PRESPsService_updateFilterStatus(&keyOnly, nullptr, &rw_, &match, &reader, &later));
  EXPECT_TRUE(log_.contains("cursor == ((void *)0)"));
}

// An update gives the record's word out; only a record whose filter is not compiled for the
// writer takes the match's filter reference.
TEST_F(FilteredRemoteReaderTest, AnUpdateSetsTheFilterReferenceOnlyOfReadersNotCompiledForTheWriter) {
  ASSERT_EQ(1, assertReader(writerKey_, 1, 0, 0));
  ASSERT_EQ(1, assertReader(writerKey_, 2, 1, PRES_FILTERED_WRR_FLAG_WRITER_COMPILED));
  const REDAWeakReference filterRef = fakeReference(55);
  const PRESFilteredWrrKey search{writerKey_, 0, 0, 0};
  for (uint32_t reader : {1u, 2u}) {
    REDACursor *c = filteredCursor();
    const REDAWeakReference readerWR = fakeReference(reader);
    int32_t notWriterCompiled = -1;
    EXPECT_EQ(1, PRESPsService_updateFilteredWrrRecord(&notWriterCompiled, c, &readerWR, &filterRef, &search));
    EXPECT_EQ(reader == 1 ? 1 : 0, notWriterCompiled);
    REDACursor_finish(c);
    PRESFilteredWrrKey key{};
    PRESFilteredWrrRW rw{};
    ASSERT_TRUE(readerRecord(writerKey_, reader, &key, &rw));
    EXPECT_EQ(reader == 1 ? 55u : REDA_WEAK_REFERENCE_INDEX_INVALID, rw.matchFilterReference._referentIndex);
  }
}

// A writer's locator filters and a reader's filter, with the channels' expressions.
struct Channels {
  std::vector<std::string> expressions;
  std::vector<PRESLocatorFilterProperty> filters;
  char name[PRES_LOCATOR_FILTER_NAME_SIZE] = "Sql";
  PRESLocatorFilterQosProperty qos{};

  explicit Channels(std::vector<std::string> e) : expressions(std::move(e)), filters(expressions.size()) {
    for (size_t i = 0; i < expressions.size(); ++i) {
      auto &text = expressions[i];
      filters[i].filterExpression = {static_cast<uint32_t>(text.size() + 1), static_cast<uint32_t>(text.size() + 1),
                                     reinterpret_cast<uint8_t *>(text.data())};
    }
    qos._seq_maximum = qos._seq_length = static_cast<uint32_t>(filters.size());
    qos._seq_buffer = filters.data();
    qos._filter_name = name;
  }
};

PRESContentFilterProperty readerFilter(const char *name, const char *expression) {
  PRESContentFilterProperty f{};
  f.filterName = const_cast<char *>(name);
  f.filterExpression = const_cast<char *>(expression);
  return f;
}

// The locator-filter match: no channels (1, the status untouched), no reader filter (2, the
// status released), another filter type (4), and the per-channel intersections (3 or 0).
TEST_F(FilteredRemoteReaderTest, TheLocatorFilterMatchChoosesTheChannels) {
  PRESSequenceLocatorFilterMatchStatus status{};
  REDAFastBufferPool *pool = service_->pools.locatorFilterMatchStatusBufferPool;
  ASSERT_NE(nullptr, pool);
  PRESContentFilterProperty reader = readerFilter("Sql", "x < 3");

  Channels none({});
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS, PRESPsService_hasMatchingFilter(service_, &none.qos, &reader, &status));
  EXPECT_EQ(nullptr, status._buffer);

  Channels two({"x > 5", "x > 10"});
  log_.clear();
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_NONE, PRESPsService_hasMatchingFilter(service_, &two.qos, &reader, &status));
  EXPECT_TRUE(log_.contains("no intersection of writer filter and reader filter")) << log_.text();
  ASSERT_NE(nullptr, status._buffer);
  EXPECT_EQ(2u, status._length);
  EXPECT_EQ(0, status._buffer[0].isMatched);
  EXPECT_EQ(0, status._buffer[1].isMatched);

  Channels mixed({"x > 5", "x < 1", ""});
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_ANY_CHANNEL, PRESPsService_hasMatchingFilter(service_, &mixed.qos, &reader, &status));
  EXPECT_EQ(3u, status._length);
  EXPECT_EQ(0, status._buffer[0].isMatched);
  EXPECT_EQ(1, status._buffer[1].isMatched);
  EXPECT_EQ(1, status._buffer[2].isMatched) << "an empty channel expression passes everything";

  PRESContentFilterProperty emptyExpression = readerFilter("Sql", "");
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_ANY_CHANNEL,
            PRESPsService_hasMatchingFilter(service_, &two.qos, &emptyExpression, &status));
  EXPECT_EQ(1, status._buffer[0].isMatched);
  EXPECT_EQ(1, status._buffer[1].isMatched);

  PRESContentFilterProperty other = readerFilter("Other", "x < 3");
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_OTHER_FILTER_TYPE,
            PRESPsService_hasMatchingFilter(service_, &two.qos, &other, &status));

  PRESContentFilterProperty noExpression = readerFilter("Sql", nullptr);
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_NO_READER_FILTER,
            PRESPsService_hasMatchingFilter(service_, &two.qos, &noExpression, &status));
  EXPECT_EQ(nullptr, status._buffer) << "the status goes back to its pool";
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_NO_READER_FILTER,
            PRESPsService_hasMatchingFilter(service_, &two.qos, nullptr, &status));

  EXPECT_EQ(0, PRESPsService_hasMatchingFilter(service_, nullptr, &reader, &status));
  EXPECT_TRUE(log_.contains("locatorFilter == ((void *)0)"));
}

// The reader's parameters stand for its placeholders; an empty reader expression always holds.
TEST_F(FilteredRemoteReaderTest, ExpressionsIntersectWithTheReadersParameters) {
  static const char parameters[] = "3\0" "20";
  PRESContentFilterProperty reader = readerFilter("Sql", "x < %0");
  reader.parameters = const_cast<char *>(parameters);
  reader.parameterCount = 2;
  EXPECT_EQ(0, PRESPsService_intersectFilterExpressions("x > 5", "x < %0", ' ', &reader));
  EXPECT_EQ(1, PRESPsService_intersectFilterExpressions("x > 5", "x < %1", ' ', &reader));
  EXPECT_EQ(1, PRESPsService_intersectFilterExpressions("x > 5", "", ' ', &reader));
  EXPECT_EQ(0, PRESPsService_intersectFilterExpressions(nullptr, "x < 1", ' ', &reader));
}

// A writer with more channels than the service's match statuses hold, or a channel expression
// not terminated within its length, never makes the match read or write past a buffer.
TEST_F(FilteredRemoteReaderTest, OversizedChannelsStayWithinTheirBuffers) {
  PRESSequenceLocatorFilterMatchStatus status{};
  PRESContentFilterProperty reader = readerFilter("Sql", "x < 3");
  std::vector<std::string> many(static_cast<size_t>(service_->channelSeqMaxLength) + 1, "");
  Channels tooMany(many);
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_NONE, PRESPsService_hasMatchingFilter(service_, &tooMany.qos, &reader, &status));
  EXPECT_TRUE(log_.contains("!get buffer for pres match locator filter")) << log_.text();
  EXPECT_EQ(0u, status._length);

  // The first three octets hold "x >" with no terminator: read as an empty expression, not as
  // the "x > 5" that follows in memory.
  Channels cut({"x > 5"});
  cut.filters[0].filterExpression._length = 3;
  EXPECT_EQ(PRES_LOCATOR_FILTER_MATCH_ANY_CHANNEL, PRESPsService_hasMatchingFilter(service_, &cut.qos, &reader, &status));
  EXPECT_EQ(1, status._buffer[0].isMatched);
  ASSERT_EQ(1, PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(
                   &status, service_->pools.locatorFilterMatchStatusBufferPool));
}

}  // namespace
}  // namespace korvane::test
