// Writer-side filtering with a stand-in filter type: the filter status bits (the extension past 32
// readers, and stored samples whose extension is smaller than the writer's index space), the
// service's filtering of one written sample for 40 filtered readers, the per-instance cache of
// key-only readers and its epoch, type-level cookies of a vanished match, and the driver's data
// requests and re-filtering of stored samples (a failed evaluation passes, with a log).
#include <gtest/gtest.h>

#include "containers/cursor.h"
#include "presentation/driver/remote_reader_filter.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/tests/pres_log_capture.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The stand-in filter type: reader i passes the samples whose value modulo 3 is i modulo 3 (or
// those whose value is its own remainder when a remainder is given); every evaluation is counted.
// ---------------------------------------------------------------------------------------------
struct StandInFilter {
  // Value 4 leaves 1 when divided by 3, so a filter with remainder 1 passes it and one with
  // remainder 0 or 2 refuses it.
  int32_t remainder = 0;
  // The tests read this count to tell a result that was evaluated from one taken from a stored
  // status or an instance's cache.
  int calls = 0;
};

// The handle placed in the reader's policy arrives here as compiled, which is how one function
// serves filters with different remainders. The count goes up before the decision, so refused
// samples are counted too.
int evaluateStandIn(void *, void *compiled, const void *sample, const void *) {
  auto *f = static_cast<StandInFilter *>(compiled);
  ++f->calls;
  const auto *s = static_cast<const TestTypeSample *>(sample);
  return s->value % 3 == f->remainder ? 1 : 0;
}

// The policy's handle points at the filter inside the same object, and the match record points at
// the policy. A Reader must therefore stay at one address for as long as the tables refer to it.
struct Reader {
  StandInFilter filter;
  PRESContentFilterPolicy policy{};
  // These are filled in by addReader as it makes the three records, each from the assertion of its
  // own record.
  REDAWeakReference remoteWR{}, matchWR{}, filteredWR{};
  int32_t index = 0;
};

// Key of the match table, compared as raw bytes over its whole size. A member added here must
// leave no padding, or two equal keys could compare as different.
struct MatchKey {
  PRESPsServiceEndpointKey writer;
  MIGRtpsGuid reader;
};

// Reduces the result of memcmp, of which only the sign is defined, to -1, 0 or 1: a result of 5
// gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
int32_t compareBytes(const void *l, const void *r, size_t n) {
  const int c = std::memcmp(l, r, n);
  return (c > 0) - (c < 0);
}
// Byte order is not numeric order on a little-endian host: 0x100 sorts before 0x1 there. The table
// only needs the order to be consistent.
int32_t compareGuidKey(const void *l, const void *r) { return compareBytes(l, r, sizeof(MIGRtpsGuid)); }
int32_t compareMatchKey(const void *l, const void *r) { return compareBytes(l, r, sizeof(MatchKey)); }
// Compares instead of subtracting, so that large identifiers cannot overflow and turn the order
// round.
int32_t compareWriterKey(const PRESPsServiceEndpointKey &a, const PRESPsServiceEndpointKey &b) {
  if (a.groupObjectId != b.groupObjectId) return a.groupObjectId < b.groupObjectId ? -1 : 1;
  if (a.objectId != b.objectId) return a.objectId < b.objectId ? -1 : 1;
  return 0;
}
// The flags are stored negated, so within one writer the entries compiled by the writer come
// first, then the key-only ones, then the rest, each group in index order. A key-only reader with
// index 3 (flags 1, 0) sorts before an ordinary reader with index 0 (flags 1, 1).
int32_t compareFilteredKey(const void *l, const void *r) {
  const auto *a = static_cast<const PRESFilteredWrrKey *>(l);
  const auto *b = static_cast<const PRESFilteredWrrKey *>(r);
  if (int32_t c = compareWriterKey(a->writerKey, b->writerKey)) return c;
  if (a->notWriterCompiled != b->notWriterCompiled) return a->notWriterCompiled < b->notWriterCompiled ? -1 : 1;
  if (a->notKeyOnly != b->notKeyOnly) return a->notKeyOnly < b->notKeyOnly ? -1 : 1;
  if (a->filterIndex != b->filterIndex) return a->filterIndex < b->filterIndex ? -1 : 1;
  return 0;
}
// Orders by writer first, so all filter types of one writer are neighbours in the table. The name
// reference is compared by its bytes and only separates the types.
int32_t compareTypeKey(const void *l, const void *r) {
  const auto *a = static_cast<const PRESFilteredTypeWriterKey *>(l);
  const auto *b = static_cast<const PRESFilteredTypeWriterKey *>(r);
  if (int32_t c = compareWriterKey(a->writerKey, b->writerKey)) return c;
  return compareBytes(&a->filterNameWR, &b->filterNameWR, sizeof(REDAWeakReference));
}

// Bits of a filter status as text: "F" filtered, "." passed, "?" unevaluated, for indexes from..to.
std::string bitsOf(const COMMENDFilterStatusEx *s, int32_t from, int32_t to) {
  std::string out;
  for (int32_t i = from; i <= to; ++i) {
    // The evaluated bit is asked first, because the filtered bit says nothing about an index that
    // was not evaluated.
    out += !PRESFilterStatus_isIndexEvaluated(s, i) ? '?' : PRESFilterStatus_isIndexFiltered(s, i) ? 'F' : '.';
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Filter status bits
// ---------------------------------------------------------------------------------------------

TEST(FilterStatusBits, IndexesPast32LiveInTheExtensionAndNeverBeyondIt) {
  COMMENDFilterStatusEx s{};
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&s, 64));  // the header and two pairs: 0 .. 95
  // The values sit on both edges of each 32-bit word: 0 and 31 in the status itself, 32 and 63 in
  // the first pair, 64 and 95 in the second. An error of one in choosing the word or the bit shows
  // up here.
  for (int32_t i : {0, 31, 32, 40, 63, 64, 95}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, PRESFilterStatus_isIndexEvaluated(&s, i));
    PRESFilterStatus_setIndexEvaluated(&s, i, 1);
    PRESFilterStatus_setIndexFiltered(&s, i, 1);
    EXPECT_EQ(1, PRESFilterStatus_isIndexEvaluated(&s, i));
    EXPECT_EQ(1, PRESFilterStatus_isIndexFiltered(&s, i));
    PRESFilterStatus_setIndexFiltered(&s, i, 0);
    EXPECT_EQ(0, PRESFilterStatus_isIndexFiltered(&s, i));
  }
  // The header entry keeps the number of the highest pair with an evaluated index in its
  // unknownMask. Index 95 lies in pair 95 / 32 = 2.
  EXPECT_EQ(2u, s.extension[0].unknownMask) << "the highest pair in use";
  // Of the second pair only 64 and 95 were set, so clearing both empties it. The first pair still
  // holds 32, 40 and 63, which makes it the highest one.
  PRESFilterStatus_setIndexEvaluated(&s, 64, 0);
  PRESFilterStatus_setIndexEvaluated(&s, 95, 0);
  EXPECT_EQ(1u, s.extension[0].unknownMask) << "recomputed when its pair empties";

  // Beyond the extension: read as unevaluated, never written.
  const std::vector<COMMENDFilterStatusExPair> before(s.extension, s.extension + 3);
  // 96 is the first index past the two pairs. The others cover a larger gap, the two largest
  // positive values and a negative index, for which a plain shift or division would pick some
  // unrelated word.
  for (int32_t i : {96, 200, 0x7FFFFFFE, -1, 0x7FFFFFFF}) {
    PRESFilterStatus_setIndexEvaluated(&s, i, 1);
    PRESFilterStatus_setIndexFiltered(&s, i, 1);
    EXPECT_EQ(0, PRESFilterStatus_isIndexEvaluated(&s, i)) << i;
    EXPECT_EQ(0, PRESFilterStatus_isIndexFiltered(&s, i)) << i;
  }
  // Three entries are compared, the header and both pairs, so a changed highest-pair number would
  // be noticed as well as a changed bit.
  EXPECT_EQ(0, std::memcmp(before.data(), s.extension, 3 * sizeof(COMMENDFilterStatusExPair)));
  COMMENDFilterStatusEx_finalize(&s);

  // A status without an extension holds 32 indexes only.
  COMMENDFilterStatusEx small{};
  // 32 indexes fit the status's own word, so no extension is allocated and its pointer stays null.
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&small, 32));
  ASSERT_EQ(nullptr, small.extension);
  PRESFilterStatus_setIndexEvaluated(&small, 40, 1);
  PRESFilterStatus_setIndexFiltered(&small, 40, 1);
  EXPECT_EQ(0, PRESFilterStatus_isIndexEvaluated(&small, 40));
  // A set bit in unknownMask means unevaluated. Had index 40 been wrapped to 40 - 32 = 8, bit 8
  // would now be clear.
  EXPECT_EQ(0xFFFFFFFFu, small.unknownMask);
}

TEST(FilterStatusBits, ACopyKeepsWhatBothSidesHold) {
  COMMENDFilterStatusEx wide{}, narrow{}, wider{};
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&wide, 64));
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&narrow, 32));
  ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&wider, 128));
  // One index for each word of the source: 3 in the status itself, 40 in the first pair and 70 in
  // the second.
  for (int32_t i : {3, 40, 70}) {
    PRESFilterStatus_setIndexEvaluated(&wide, i, 1);
    PRESFilterStatus_setIndexFiltered(&wide, i, 1);
  }
  // The target has no extension, so the results for 40 and 70 have no place in it and are dropped,
  // while index 3 is kept.
  PRESFilterStatus_copyFitting(&narrow, &wide);
  EXPECT_EQ(1, PRESFilterStatus_isIndexFiltered(&narrow, 3));
  PRESFilterStatus_copyFitting(&wider, &wide);
  EXPECT_EQ(1, PRESFilterStatus_isIndexFiltered(&wider, 40));
  EXPECT_EQ(1, PRESFilterStatus_isIndexFiltered(&wider, 70));
  EXPECT_EQ(0, PRESFilterStatus_isIndexEvaluated(&wider, 100)) << "past the source: unevaluated";
  // The highest pair in use follows the copied results, 70 / 32 = 2, and not the larger size of
  // the target.
  EXPECT_EQ(2u, wider.extension[0].unknownMask);
  for (COMMENDFilterStatusEx *s : {&wide, &narrow, &wider}) COMMENDFilterStatusEx_finalize(s);
}

// ---------------------------------------------------------------------------------------------
// A writer with filtered readers over the four service tables
// ---------------------------------------------------------------------------------------------

class DriverFilterTest : public DriverTest {
 protected:
  // The base set-up reports failure with fatal assertions, which only leave that function. Without
  // the check the tables would be made with a database that may not exist.
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    service_ = std::make_unique<PRESPsService>();
    service_->_participant = participant_;
    service_->_database = database_;
    service_->_tableEa = participant_->tableEa;
    makeTable(&remoteTable_, &remoteCursors_, "pres psRemoteReader", sizeof(MIGRtpsGuid), compareGuidKey, 0,
              sizeof(PRESPsServiceRemoteReaderRW));
    makeTable(&matchTable_, &matchCursors_, "pres writer matching remote reader", sizeof(MatchKey), compareMatchKey,
              0, sizeof(PRESPsServiceWrrRW));
    makeTable(&filteredTable_, &filteredCursors_, "pres filtered writer remote reader", sizeof(PRESFilteredWrrKey),
              compareFilteredKey, sizeof(PRESFilteredWrrRO), sizeof(PRESFilteredWrrRW));
    makeTable(&typeTable_, &typeCursors_, "pres filtered type writer", sizeof(PRESFilteredTypeWriterKey),
              compareTypeKey, sizeof(PRESFilteredTypeWriterRO), 0);
    // The service finds these two cursors through its own tables. The remote-reader and
    // filtered-reader cursors are instead started by filter() and passed in.
    service_->tables.writerMatchCursor[0] = matchCursors_;
    service_->tables.filteredTypeWriterCursor = typeCursors_;
    REDAInlineList_init(&passed_);
    property.filterWord = 1;
    // This is the limit addReader gives to the index allocation. A test that wants another limit
    // has to set it before adding readers and before making the driver.
    property.maxRemoteReaderFilters = 64;
    property.keyOnlyReaderPoolEnabled = 1;
    property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
    property.historyKind = 1;
  }
  // The driver goes first and the tables follow in the reverse order of their creation. The base
  // fixture's tear-down comes last because the database and the worker used here belong to it.
  void TearDown() override {
    deleteDriver();
    for (auto [table, cursors] : {std::pair{&typeTable_, &typeCursors_}, std::pair{&filteredTable_, &filteredCursors_},
                                  std::pair{&matchTable_, &matchCursors_}, std::pair{&remoteTable_, &remoteCursors_}}) {
      // A cursor is still null when SetUp returned early, and then there is no table to destroy.
      if (*cursors != nullptr) PRESParticipantTable_destroy(database_, table, cursors, 1, worker_);
    }
    // This runs for each test, including those that made no writer and the one that has already
    // finalized the status itself.
    COMMENDFilterStatusEx_finalize(&status_);
    DriverTest::TearDown();
  }

  // Makes one table with the writer's exclusive area. A size of 0 means the table has no such
  // area: the type is still defined below, but a null pointer is passed for it.
  void makeTable(REDAWeakReference *table, REDACursorPerWorker **cursors, const char *name, int32_t keySize,
                 REDAOrderedDataTypeCompareFunction compare, int32_t roSize, int32_t rwSize) {
    REDAOrderedDataType key, ro, rw;
    REDAOrderedDataType_define(&key, keySize, 4, compare, nullptr);
    REDAOrderedDataType_define(&ro, roSize, 8, &PRESParticipantTable_compareLeadingCount, nullptr);
    REDAOrderedDataType_define(&rw, rwSize, 8, &PRESParticipantTable_compareLeadingCount, nullptr);
    const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    ASSERT_EQ(1, PRESParticipantTable_create(database_, table, cursors, 1, name, &key, roSize > 0 ? &ro : nullptr,
                                             rwSize > 0 ? &rw : nullptr, nullptr, participant_->tableEa, nullptr,
                                             nullptr, &growth, "test", worker_));
  }
  // addReader takes its cursors with lock set because it adds records, while filter() starts them
  // without it. Each cursor started here must be finished by the caller.
  REDACursor *start(REDACursorPerWorker *perWorker, bool lock = false) {
    return PRESParticipantTable_startCursor(perWorker, worker_, "test", "test table", lock);
  }

  // A content-filtered reader of the writer with the next filter index.
  Reader &addReader(int32_t remainder, bool keyOnly = false, bool writerCompiled = false) {
    auto r = std::make_unique<Reader>();
    r->filter.remainder = remainder;
    r->policy.handle = &r->filter;
    r->policy.evaluate = evaluateStandIn;
    // The index comes from the writer's status, so makeWriter has to run first. It also becomes
    // part of the filtered record's key and is kept in the match record.
    r->index = COMMENDFilterStatusEx_allocateIndex(&status_, property.maxRemoteReaderFilters);
    // The number of readers so far makes each GUID different: the first reader gets {7, 7, 0}, the
    // second {7, 7, 1}.
    const MIGRtpsGuid guid{{7, 7, static_cast<uint32_t>(readers_.size())}, 0x107};
    {
      REDACursor *c = start(remoteCursors_, true);
      auto *rw = static_cast<PRESPsServiceRemoteReaderRW *>(
          REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, &r->remoteWR, &guid, nullptr, recordEa_));
      EXPECT_NE(nullptr, rw);
      rw->contentFilterProperty.filterExpression = const_cast<char *>("value % 3");
      REDACursor_finishReadWriteArea(c);
      REDACursor_finish(c);
    }
    {
      REDACursor *c = start(matchCursors_, true);
      const MatchKey key{writerKey_, guid};
      auto *rw = static_cast<PRESPsServiceWrrRW *>(
          REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, &r->matchWR, &key, nullptr, recordEa_));
      EXPECT_NE(nullptr, rw);
      // The record's memory holds no valid list node yet, and the node must be initialized before
      // it can be linked into or taken out of a list.
      REDAInlineListNode_init(&rw->_writerFilterNode);
      rw->_filterIndex = r->index;
      rw->_contentFilterPolicy = &r->policy;
      REDACursor_finishReadWriteArea(c);
      REDACursor_finish(c);
    }
    {
      REDACursor *c = start(filteredCursors_, true);
      // The key's flags are the negation of the arguments: writerCompiled true gives 0, and
      // keyOnly false gives 1.
      const PRESFilteredWrrKey key{writerKey_, static_cast<uint32_t>(r->index), writerCompiled ? 0 : 1,
                                   keyOnly ? 0 : 1};
      // Links the filtered record to the two records made above, which is why it is made last:
      // both references must already be filled in.
      const PRESFilteredWrrRO ro{r->remoteWR, r->matchWR};
      auto *rw = static_cast<PRESFilteredWrrRW *>(
          REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, &r->filteredWR, &key, &ro, recordEa_));
      EXPECT_NE(nullptr, rw);
      REDAInlineListNode_init(&rw->node);
      // The record keeps a reference to itself, so that code holding only a list entry can get
      // back to the record.
      rw->filteredwrrWR = r->filteredWR;
      REDACursor_finishReadWriteArea(c);
      REDACursor_finish(c);
    }
    // The vector owns a pointer and not the Reader itself, so the returned reference and the
    // addresses in the records stay valid when the vector grows.
    readers_.push_back(std::move(r));
    return *readers_.back();
  }

  // The writer's filter status for n readers, and its record.
  void makeWriter(int32_t capacity) {
    ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&status_, capacity));
    rw_ = std::make_unique<PRESPsServiceWriterRW>();
    rw_->_filterStatus = &status_;
    // Instances start with filter epoch 0. Starting the writer at 1 makes the first sample of each
    // instance look out of date, which forces a full evaluation.
    rw_->_filterEpoch = 1;
  }

  // Filters one sample for the writer's readers; the readers it passed, by filter index.
  std::vector<int32_t> filter(const TestTypeSample *sample, ZOVA_WriterHistory_Instance *instance = nullptr) {
    while (REDAInlineListNode *n = REDAInlineList_getFirst(&passed_)) REDAInlineList_removeNodeEA(&passed_, n);
    // The list is emptied first because its nodes live in the filtered records and are still
    // linked from an earlier call. The service then links the nodes of the passing readers into
    // it.
    status_.filteredReaders = &passed_;
    // Set on each call because the tests make the driver after makeWriter, when there was none to
    // store yet.
    rw_->_whDriver = driver;
    REDACursor *remote = start(remoteCursors_);
    REDACursor *filtered = start(filteredCursors_);
    PRESFilterSampleInfo info{};
    EXPECT_EQ(1, PRESPsService_filterRemoteReaders(service_.get(), &writerKey_, remote, filtered, 0, sample, nullptr,
                                                   &info, rw_.get(), instance, worker_));
    REDACursor_finish(filtered);
    REDACursor_finish(remote);
    std::vector<int32_t> out;
    for (const auto &r : readers_) {
      // An index counts as passed only when it was evaluated and not filtered. Readers are visited
      // in the order they were added, so the result is in ascending index order when indexes were
      // handed out that way.
      if (PRESFilterStatus_isIndexEvaluated(&status_, r->index) && !PRESFilterStatus_isIndexFiltered(&status_, r->index))
        out.push_back(r->index);
    }
    return out;
  }
  int calls() const {
    int n = 0;
    for (const auto &r : readers_) n += r->filter.calls;
    return n;
  }

  // Adds a write with the writer's status.
  ZOVA_WriterHistory_Sample *writeFiltered(const TestTypeSample *data) {
    PRESTypePluginInstanceHandle nil;
    PRESTypePluginInstanceHandle_setNil(&nil);
    ZOVA_WriterHistory_Sample *out[2] = {};
    int32_t count = 0, session[2] = {};
    REDASequenceNumber first[2], firstVirtual[2];
    EXPECT_EQ(1, PRESWriterHistoryDriver_addWrite(driver, &failReason, nullptr, first, firstVirtual, out, &count,
                                                  session, -1, nullptr, nullptr, nullptr, data, &nil, &manual_.now,
                                                  &manual_.now, &status_, nullptr, 0, 0, 0, &params, worker_));
    // Each returned sample is remembered in the fixture's list, from which finishAll() later
    // completes the writes.
    for (int32_t i = 0; i < count; ++i) samples.push_back(out[i]);
    return count > 0 ? out[0] : nullptr;
  }
  // Asks for a stored sample for one reader; the reader's bit in the request's status.
  std::string request(uint32_t sn, int32_t index, const PRESContentFilterPolicy *policy) {
    // The protocol's status for the request: every index known until the request says otherwise.
    COMMENDFilterStatusEx asked{};
    EXPECT_EQ(1, COMMENDFilterStatusEx_initialize(&asked, 128));
    // With all masks cleared every index reads as known. A "?" in the result can therefore only
    // come from the driver marking the index unknown, not from the initial state.
    asked.unknownMask = 0;
    for (uint32_t k = 1; k < asked.extension[0].resultMask; ++k) asked.extension[k].unknownMask = 0;
    // The header's resultMask counts the entries including the header itself. That is why the loop
    // above starts at 1 and the highest pair is one less than the count.
    asked.extension[0].unknownMask = asked.extension[0].resultMask - 1;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    int valid = 0;
    REDASequenceNumber a{}, b{}, c{}, d{};
    const REDASequenceNumber wanted{0, sn};
    // The sequence number is given as high and low words. A null policy is allowed and leaves only
    // the stored result to answer with.
    EXPECT_EQ(1, PRESWriterHistoryDriver_requestData(driver, &sample, &valid, &a, &b, &c, &d, &wanted, nullptr, index,
                                                     &asked, policy, 0, &manual_.now, worker_));
    EXPECT_EQ(1, valid);
    if (sample != nullptr) samples.push_back(sample);
    const std::string bit = bitsOf(&asked, index, index);
    COMMENDFilterStatusEx_finalize(&asked);
    return bit;
  }

  std::unique_ptr<PRESPsService> service_;
  REDAWeakReference remoteTable_{}, matchTable_{}, filteredTable_{}, typeTable_{};
  REDACursorPerWorker *remoteCursors_ = nullptr, *matchCursors_ = nullptr, *filteredCursors_ = nullptr,
                      *typeCursors_ = nullptr;
  // The match, filtered and type records are all keyed with this one writer, and filter() passes
  // the same key to the service.
  PRESPsServiceEndpointKey writerKey_{0x10, 0x102};
  COMMENDFilterStatusEx status_{};
  // Intrusive: it owns nothing, its nodes are members of the filtered records.
  REDAInlineList passed_{};
  std::unique_ptr<PRESPsServiceWriterRW> rw_;
  std::vector<std::unique_ptr<Reader>> readers_;
};

TEST_F(DriverFilterTest, FortyFilteredReadersGetABitEachAndAStoredSampleKeepsThem) {
  property.maxRemoteReaderFilters = 40;
  makeWriter(40);
  for (int32_t i = 0; i < 40; ++i) addReader(i % 3);
  EXPECT_EQ(39, readers_.back()->index);
  TestType &type = ownType(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(0x10, 4);  // value 4: the readers with i % 3 == 1
  const std::vector<int32_t> got = filter(sample.get());
  std::vector<int32_t> expected;
  // Gives 1, 4, 7 and so on up to 37, which is (37 - 1) / 3 + 1 = 13 readers, the length of the
  // list checked below.
  for (int32_t i = 1; i < 40; i += 3) expected.push_back(i);
  EXPECT_EQ(expected, got);
  EXPECT_EQ(40, calls());
  EXPECT_EQ(13, passed_._size) << "the passing readers' entries are listed";
  // Of the indexes 32 to 39 only 34 and 37 leave 1 when divided by 3, so those two pass.
  EXPECT_EQ("FF.FF.FF", bitsOf(&status_, 32, 39));

  // The history keeps the bits with the sample; a data request reads them without evaluating.
  ZOVA_WriterHistory_Sample *stored = writeFiltered(sample.get());
  ASSERT_NE(nullptr, stored);
  finishAll();
  const int before = calls();
  // Reader 34 lies in the extension and passes. The next two requests check a refused index in the
  // extension and one in the status's own word.
  EXPECT_EQ(".", request(1, 34, &readers_[34]->policy));
  EXPECT_EQ("F", request(1, 33, &readers_[33]->policy));
  EXPECT_EQ("F", request(1, 0, &readers_[0]->policy));
  EXPECT_EQ(before, calls());
}

// A sample stored while the writer had at most 32 filtered readers keeps no extension; asked for
// reader 40 it has no result, which is evaluated on demand or reported unevaluated, and never
// written past the sample's status.
TEST_F(DriverFilterTest, ASampleStoredBeforeTheIndexSpaceGrewHasNoResultForNewIndexes) {
  property.maxRemoteReaderFilters = 32;
  for (int32_t refilter : {0, PRES_ON_DEMAND_REFILTER_QOS}) {
    SCOPED_TRACE(refilter);
    property.refilterKind = refilter;
    makeWriter(32);
    TestType &type = ownType(TestTypeKind::Key8);
    ASSERT_NE(nullptr, make(type));
    auto sample = makeTestSample(0x10, 4);
    ZOVA_WriterHistory_Sample *stored = writeFiltered(sample.get());
    ASSERT_NE(nullptr, stored);
    // The precondition of this test: with 32 indexes the stored status has no place for index 40.
    ASSERT_EQ(nullptr, stored->filterStatus.extension);
    finishAll();
    // Later readers take the index space past 32.
    ASSERT_EQ(1, COMMENDFilterStatusEx_resize(&status_, 64));
    StandInFilter late;
    late.remainder = 1;
    PRESContentFilterPolicy policy{};
    policy.handle = &late;
    policy.evaluate = evaluateStandIn;
    const std::string bit = request(1, 40, &policy);
    // The request began with index 40 marked known, so in the other branch the "?" shows that the
    // driver reported the missing result.
    if (refilter == PRES_ON_DEMAND_REFILTER_QOS) {
      EXPECT_EQ(".", bit) << "evaluated now: value 4 passes";
      EXPECT_EQ(1, late.calls);
    } else {
      EXPECT_EQ("?", bit);
      EXPECT_EQ(0, late.calls);
    }
    // Even after an evaluation on demand the stored status is not extended; the result goes to the
    // request alone.
    EXPECT_EQ(nullptr, stored->filterStatus.extension);
    // The next round makes a new driver and initializes the status again, so both have to be
    // released here and not only in TearDown.
    deleteDriver();
    COMMENDFilterStatusEx_finalize(&status_);
  }
}

// Key-only filters are evaluated once per instance and filter epoch: the instance then lists the
// readers it passes, and later samples of the instance skip their evaluation.
TEST_F(DriverFilterTest, KeyOnlyReadersAreCachedPerInstanceForOneEpoch) {
  makeWriter(64);
  // Readers 0 to 3 are key-only with remainders 0, 1, 2 and 0; readers 4 and 5 are ordinary with
  // remainders 1 and 2. Value 4 therefore passes one reader of each sort, 1 and 4.
  for (int32_t i = 0; i < 6; ++i) addReader(i % 3, /*keyOnly=*/i < 4);
  TestType &type = ownType(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(0x10, 4);
  // The write is there to create the instance. It does not go through the service's filtering, so
  // the instance's epoch is still 0 afterwards.
  ASSERT_NE(nullptr, writeFiltered(sample.get()));
  finishAll();
  PRESTypePluginInstanceHandle nil;
  PRESTypePluginInstanceHandle_setNil(&nil);
  ZOVA_WriterHistory_Instance *instance = nullptr;
  ASSERT_EQ(1, PRESWriterHistoryDriver_getInstance(driver, sample.get(), &nil, &instance, 1));
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(0u, instance->filterEpoch);

  EXPECT_EQ((std::vector<int32_t>{1, 4}), filter(sample.get(), instance));
  EXPECT_EQ(6, calls()) << "the first sample of the instance evaluates every reader";
  EXPECT_EQ(1u, instance->filterEpoch);
  EXPECT_EQ(1, instance->keyOnlyFilteredReadersList._size) << "key-only reader 1 passed";

  // Reader 1 now passes through the instance's list, and readers 0, 2 and 3 stay refused without a
  // call. Readers 4 and 5 add two calls: 6 + 2 = 8.
  EXPECT_EQ((std::vector<int32_t>{1, 4}), filter(sample.get(), instance));
  EXPECT_EQ(8, calls()) << "only the two readers whose filters read more than the key";

  // The instance still has epoch 1, which no longer equals the writer's 2. Its list is dropped and
  // all six readers are evaluated: 8 + 6 = 14.
  ++rw_->_filterEpoch;  // a filter changed
  EXPECT_EQ((std::vector<int32_t>{1, 4}), filter(sample.get(), instance));
  EXPECT_EQ(14, calls()) << "a new epoch evaluates every reader again";
  EXPECT_EQ(2u, instance->filterEpoch);
  EXPECT_EQ(1, instance->keyOnlyFilteredReadersList._size) << "the list was rebuilt, not grown";
}

// Type-level evaluation returns cookies naming the matches that pass; a cookie whose match is gone
// is given back to the filter type as a released reader.
TEST_F(DriverFilterTest, ACookieOfAVanishedMatchReleasesTheReader) {
  makeWriter(64);
  Reader &kept = addReader(1, false, /*writerCompiled=*/true);
  // Stands for the filter type's own state. The sequence points at the cookies and the cookies
  // point at the data, so none of the vectors may grow once the pointers are taken.
  struct TypeFilter {
    std::vector<PRESContentFilterCookieData> data;
    std::vector<PRESContentFilterCookie> cookies;
    PRESContentFilterCookieSeq seq{};
    std::vector<MIGRtpsGuid> released;
    int loansReturned = 0;
  } type;
  REDAWeakReference gone;
  {
    // A match record that goes away again.
    REDACursor *c = start(matchCursors_, true);
    const MatchKey key{writerKey_, {{9, 9, 9}, 0x107}};
    ASSERT_NE(nullptr, REDACursor_assertAndModifyReadWriteArea(c, nullptr, nullptr, &gone, &key, nullptr, recordEa_));
    REDACursor_finishReadWriteArea(c);
    // The cursor is placed on the record through its reference and the record is removed. The
    // reference keeps its value but no longer leads to a match.
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &gone));
    ASSERT_EQ(1, REDACursor_removeRecord(c, nullptr, nullptr));
    REDACursor_finish(c);
  }
  // The first cookie names the existing match of the kept reader, the second the match just
  // removed. Each also carries the reader's GUID, the only thing left to identify a reader whose
  // match is gone.
  type.data = {{kept.matchWR, {{7, 7, 0}, 0x107}}, {gone, {{9, 9, 9}, 0x107}}};
  for (auto &d : type.data) {
    type.cookies.push_back({sizeof d, sizeof d, reinterpret_cast<uint8_t *>(&d)});
  }
  type.seq = {2, 2, type.cookies.data()};
  PRESFilteredTypeWriterRO ro{};
  ro.reservedData = &type;
  ro.presContentFilter.filterData = &type;
  // A lambda without captures converts to the plain function pointer needed here, so the state has
  // to come in through writerData. The sequence is lent to the service and counted on its return
  // below.
  ro.presContentFilter.writerEvaluate = [](void *, void *writerData, const void *, const void *) -> void * {
    return &static_cast<TypeFilter *>(writerData)->seq;
  };
  ro.presContentFilter.writerFinalize = [](void *, void *writerData, const PRESContentFilterCookieData *reader) {
    static_cast<TypeFilter *>(writerData)->released.push_back(reader->readerGuid);
  };
  ro.presContentFilter.writerReturnLoan = [](void *, void *writerData, void *) {
    ++static_cast<TypeFilter *>(writerData)->loansReturned;
  };
  {
    REDACursor *c = start(typeCursors_, true);
    PRESFilteredTypeWriterKey key{};
    key.writerKey = writerKey_;
    REDAWeakReference_setInvalid(&key.filterNameWR);
    ASSERT_EQ(1, REDACursor_assertRecord(c, nullptr, nullptr, nullptr, &key, &ro));
    REDACursor_finish(c);
  }
  TestType &t = ownType(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(t));
  // The kept reader's own filter, with remainder 1, would refuse value 0. That it passes below
  // shows that the filter type's cookie decided.
  auto sample = makeTestSample(0x10, 0);
  filter(sample.get());
  ASSERT_EQ(1u, type.released.size());
  EXPECT_EQ(9u, type.released[0].prefix.hostId);
  EXPECT_EQ(1, type.loansReturned);
  EXPECT_EQ(1, passed_._size) << "the kept match's entry";
  EXPECT_EQ(".", bitsOf(&status_, kept.index, kept.index));
  EXPECT_EQ(0, kept.filter.calls) << "a reader the filter type evaluates is not evaluated again";
}

// ---------------------------------------------------------------------------------------------
// Stored samples: data requests and re-filtering
// ---------------------------------------------------------------------------------------------

// A filter that cannot be evaluated lets the sample through, with a log: the reader's own filter
// still applies.
TEST_F(DriverFilterTest, AFailedEvaluationPassesWithALog) {
  property.refilterKind = PRES_ON_DEMAND_REFILTER_QOS;
  makeWriter(64);
  TestType &type = ownType(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(0x10, 4);
  ASSERT_NE(nullptr, writeFiltered(sample.get()));
  finishAll();
  StandInFilter refuses;
  refuses.remainder = 2;
  PRESContentFilterPolicy policy{};
  policy.handle = &refuses;
  policy.evaluate = evaluateStandIn;
  EXPECT_EQ("F", request(1, 5, &policy)) << "evaluated: value 4 is refused";
  // Capturing starts after the successful request, so the message looked for below can only come
  // from the failing one.
  PresLogCapture log;
  // The stored sample has to be deserialized before the filter can see it. Making that fail stops
  // the evaluation before evaluateStandIn runs, which is why the count stays at 1.
  type.data.failDeserialize = 1;
  // Uses another index than before because no result has been made for index 6, so the request has
  // to evaluate.
  EXPECT_EQ(".", request(1, 6, &policy));
  EXPECT_TRUE(log.contains("evaluate filter"));
  EXPECT_EQ(1, refuses.calls);
}

TEST_F(DriverFilterTest, RefilteringEvaluatesEveryStoredSampleForOneReader) {
  makeWriter(64);
  TestType &type = ownType(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  // The values 0, 1 and 2 get the sequence numbers 1, 2 and 3, so with remainder 1 only the second
  // sample passes.
  for (int32_t v = 0; v < 3; ++v) {
    auto s = makeTestSample(0x10, v);
    ASSERT_NE(nullptr, writeFiltered(s.get()));
  }
  finishAll();
  StandInFilter f;
  f.remainder = 1;
  PRESContentFilterPolicy policy{};
  policy.handle = &f;
  policy.evaluate = evaluateStandIn;
  PRESWriterHistoryDriver_refilter(driver, 44, &policy, 1, &sessionIds[0]);
  EXPECT_EQ(3, f.calls);
  // No policy is given with these requests, so the answers must come from the results the refilter
  // stored with the samples. Index 44 also lies in their extension.
  EXPECT_EQ("F", request(1, 44, nullptr));
  EXPECT_EQ(".", request(2, 44, nullptr));
  EXPECT_EQ("F", request(3, 44, nullptr));

  // A failed evaluation passes, logged.
  PresLogCapture log;
  type.data.failDeserialize = 1;
  PRESWriterHistoryDriver_refilter(driver, 45, &policy, 1, &sessionIds[0]);
  EXPECT_EQ(".", request(1, 45, nullptr));
  EXPECT_TRUE(log.contains("evaluate filter"));
  // Without a policy the reader's results are forgotten.
  PRESWriterHistoryDriver_refilter(driver, 44, nullptr, 1, &sessionIds[0]);
  // Index 44 had a result of "F" for this sample before. Now it reads as unevaluated, so a new
  // reader given the same index does not inherit an old answer.
  EXPECT_EQ("?", request(1, 44, nullptr));
}

}  // namespace
}  // namespace korvane::test
