// Writer-side filtering: reader filters kept by cookie, routing by the related GUID, the GUID cache
// (hits, epochs, its cap and its least recently used entry), and the lent result sequence.
#include "api/filter/sql_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "api/filter/sql_program.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "presentation/driver/writer_history_driver.h"

namespace {

using korvane::test::ApiLogCapture;

DDS_GUID_t guidOf(uint32_t n) {
  DDS_GUID_t g{};
  for (int i = 0; i < 12; ++i) {
    g.value[i] = static_cast<uint8_t>(0xA0 + i);
  }
  g.value[12] = static_cast<uint8_t>(n >> 24);
  g.value[13] = static_cast<uint8_t>(n >> 16);
  g.value[14] = static_cast<uint8_t>(n >> 8);
  g.value[15] = static_cast<uint8_t>(n);
  return g;
}

// A 32-octet cookie shaped as the presentation layer's: a weak reference, then the reader's GUID.
// Cookies of one test share their first 16 octets and differ only in the GUID's last octets.
DDS_Cookie_t cookieOf(uint32_t n) {
  static_assert(sizeof(PRESContentFilterCookieData) == 32);
  PRESContentFilterCookieData data;
  std::memset(&data, 0, sizeof data);
  data.matchWR._referentIndex = 7;
  const DDS_GUID_t g = guidOf(n);
  std::memcpy(&data.readerGuid, g.value, sizeof g.value);
  DDS_Cookie_t cookie;
  EXPECT_TRUE(DDS_OctetSeq_from_array(&cookie.value, reinterpret_cast<const DDS_Octet *>(&data), 32));
  return cookie;
}

// A program as the compiler writes it for "@<guid member>.value <relation> &hex(<guid>)": a compare
// of two 16-octet strings (a path into the sample information, a constant), a branch on the
// relation to the true end, the false end, the true end.
DDS_SqlFilterProgram *guidProgram(DDS_Long kind, uint32_t relation, const DDS_GUID_t &guid,
                                  bool writerSide = true) {
  static const uint32_t offsets[] = {0, 0, 24, 40};
  const size_t data = 16;
  const size_t codeWords = 8;
  const size_t paths = DDS_SqlFilterPathRecord_size(2);
  const size_t size = sizeof(DDS_SqlFilterProgram) + data + codeWords * 4 + paths;
  auto *program = static_cast<DDS_SqlFilterProgram *>(std::calloc(1, size));
  char *area = DDS_SqlFilterProgram_variableArea(program);
  program->data = area;
  std::memcpy(area, guid.value, 16);
  program->code = reinterpret_cast<DDS_UnsignedLong *>(area + data);
  program->paths = area + data + codeWords * 4;
  const uint32_t words[codeWords] = {
      DDS_SqlFilterWord_compare(DDS_SQLFILTER_OP_COMPARE, DDS_SQLFILTER_KIND_OCTETS, DDS_SQLFILTER_KIND_OCTETS,
                                DDS_SQLFILTER_FORM_PATH, DDS_SQLFILTER_FORM_CONSTANT),
      0,
      16,
      0,
      16,
      DDS_SqlFilterWord_branch(DDS_SQLFILTER_OP_BRANCH_TRUE, relation, 2),
      DDS_SQLFILTER_WORD_END_FALSE,
      DDS_SQLFILTER_WORD_END_TRUE,
  };
  std::memcpy(program->code, words, sizeof words);
  auto *record = reinterpret_cast<DDS_SqlFilterPathRecord *>(program->paths);
  record->last_step = 1;
  auto *steps = const_cast<DDS_SqlFilterPathStep *>(DDS_SqlFilterPathRecord_steps(record));
  steps[0].kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_LOAD, 0);
  steps[0].small_offset = static_cast<int16_t>(offsetof(FilterSample, __info));
  steps[1].kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_OFFSET, 0);
  steps[1].a = offsets[kind];
  program->key_only = DDS_BOOLEAN_FALSE;
  program->writer_side_optimizable = writerSide ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  program->related_guid_kind = writerSide ? kind : DDS_SQLFILTER_RELATED_GUID_NONE;
  return program;
}

constexpr uint32_t EQUAL = 6;
constexpr uint32_t NOT_EQUAL = 1;
constexpr DDS_Long READER = DDS_SQLFILTER_RELATED_GUID_READER;
constexpr DDS_Long SOURCE = DDS_SQLFILTER_RELATED_GUID_SOURCE;

DDS_FilterSampleInfo infoFor(DDS_Long kind, const DDS_GUID_t &guid) {
  DDS_FilterSampleInfo info;
  if (kind == READER) {
    info.related_reader_guid = guid;
  } else if (kind == SOURCE) {
    info.related_source_guid = guid;
  } else {
    info.related_sample_identity.writer_guid = guid;
  }
  return info;
}

class SqlWriterFilter : public ::testing::Test {
 protected:
  void SetUp() override { attach({2, -1, -1, -1}); }
  void TearDown() override { DDS_SqlFilter_writerDetach(nullptr, writer); }

  void attach(DDS_SqlFilterWriterAllocation sizing) {
    if (writer != nullptr) {
      DDS_SqlFilter_writerDetach(nullptr, writer);
    }
    void *made = nullptr;
    ASSERT_EQ(0, DDS_SqlFilter_writerAttach(nullptr, &made, &sizing));
    writer = static_cast<DDS_SqlFilterWriterFilterData *>(made);
  }

  DDS_SqlFilterExpressionProperty adopt(uint32_t reader, DDS_SqlFilterProgram *program) {
    DDS_SqlFilterExpressionProperty property{DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE};
    const DDS_Cookie_t cookie = cookieOf(reader);
    EXPECT_EQ(DDS_RETCODE_OK, DDS_SqlFilter_writerAdoptProgramI(nullptr, writer, &property, program, &cookie));
    return property;
  }

  // The readers (by cookie number) a sample with this related GUID is routed to; -1 for null.
  std::set<uint32_t> route(const DDS_GUID_t &guid, DDS_Long kind = READER) {
    const DDS_FilterSampleInfo info = infoFor(kind, guid);
    DDS_CookieSeq *result = DDS_SqlFilter_writerEvaluate(nullptr, writer, nullptr, &info);
    std::set<uint32_t> readers;
    if (result == nullptr) {
      readers.insert(0xFFFFFFFFu);
      return readers;
    }
    EXPECT_EQ(&writer->cookies, result);
    for (DDS_Long i = 0; i < DDS_CookieSeq_get_length(result); ++i) {
      DDS_Cookie_t *cookie = DDS_CookieSeq_get_reference(result, i);
      EXPECT_EQ(32, DDS_OctetSeq_get_length(&cookie->value));
      const DDS_Octet *octets = DDS_OctetSeq_get_contiguous_buffer(&cookie->value);
      readers.insert(static_cast<uint32_t>(octets[28]) << 24 | static_cast<uint32_t>(octets[29]) << 16 |
                     static_cast<uint32_t>(octets[30]) << 8 | octets[31]);
    }
    return readers;
  }

  DDS_SqlFilterWriterFilterData *writer = nullptr;
};

using Readers = std::set<uint32_t>;
const Readers NONE;
const Readers FAILED = {0xFFFFFFFFu};

TEST_F(SqlWriterFilter, RoutesEachSampleToTheReadersItsGuidPasses) {
  EXPECT_TRUE(adopt(1, guidProgram(READER, EQUAL, guidOf(1))).writer_side_filter);
  EXPECT_TRUE(adopt(2, guidProgram(READER, EQUAL, guidOf(2))).writer_side_filter);
  EXPECT_EQ(READER, writer->related_guid_kind);
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&writer->readers));

  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  EXPECT_EQ(Readers{2}, route(guidOf(2)));
  EXPECT_EQ(NONE, route(guidOf(3)));
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&writer->guid_cache));

  // A second sample for a GUID met before is routed from the cache: reader 1's filter, swapped
  // behind the writer's back, is not run again.
  DDS_SqlFilterWriterReader *reader1 = nullptr;
  {
    const DDS_Cookie_t cookie = cookieOf(1);
    REDASkiplistNode *node = nullptr;
    int found = 0;
    REDASkiplist_findNode(&writer->readers, &node, &found, &cookie);
    ASSERT_TRUE(found);
    reader1 = static_cast<DDS_SqlFilterWriterReader *>(node->userData);
  }
  DDS_SqlFilterProgram *kept = reader1->program;
  reader1->program = guidProgram(READER, EQUAL, guidOf(9));
  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&writer->guid_cache));
  DDS_SqlFilter_finalize(nullptr, reader1->program);
  reader1->program = kept;

  // A recompiled reader raises the epoch: every cached list is computed anew.
  const uint64_t epoch = writer->epoch;
  EXPECT_TRUE(adopt(1, guidProgram(READER, EQUAL, guidOf(2))).writer_side_filter);
  EXPECT_EQ(epoch + 1, writer->epoch);
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&writer->readers));
  EXPECT_EQ(NONE, route(guidOf(1)));
  EXPECT_EQ((Readers{1, 2}), route(guidOf(2)));
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&writer->guid_cache));
}

TEST_F(SqlWriterFilter, CookiesAreTheirWholeOctetString) {
  // 32-octet cookies that agree in their first 28 octets are different readers.
  EXPECT_TRUE(adopt(0x0100, guidProgram(READER, EQUAL, guidOf(5))).writer_side_filter);
  EXPECT_TRUE(adopt(0x0200, guidProgram(READER, EQUAL, guidOf(5))).writer_side_filter);
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&writer->readers));
  EXPECT_EQ((Readers{0x0100, 0x0200}), route(guidOf(5)));
  // A cookie that is a prefix of another is a reader of its own.
  DDS_Cookie_t shorter = cookieOf(0x0100);
  ASSERT_TRUE(DDS_OctetSeq_set_length(&shorter.value, 12));
  DDS_SqlFilterExpressionProperty property{};
  EXPECT_EQ(DDS_RETCODE_OK, DDS_SqlFilter_writerAdoptProgramI(nullptr, writer, &property,
                                                              guidProgram(READER, EQUAL, guidOf(6)), &shorter));
  EXPECT_TRUE(property.writer_side_filter);
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&writer->readers));
  DDS_SqlFilter_writerFinalize(nullptr, writer, &shorter);
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&writer->readers));
  EXPECT_EQ((Readers{0x0100, 0x0200}), route(guidOf(5)));
}

TEST_F(SqlWriterFilter, AReaderPassingForManyGuidsIsInEveryResult) {
  // Reader 7 passes for every GUID but its own; reader 8 only for GUID 2.
  EXPECT_TRUE(adopt(7, guidProgram(READER, NOT_EQUAL, guidOf(7))).writer_side_filter);
  EXPECT_TRUE(adopt(8, guidProgram(READER, EQUAL, guidOf(2))).writer_side_filter);
  EXPECT_EQ(Readers{7}, route(guidOf(1)));
  EXPECT_EQ((Readers{7, 8}), route(guidOf(2)));
  EXPECT_EQ(NONE, route(guidOf(7)));
  EXPECT_EQ(Readers{7}, route(guidOf(3)));
  // Again, from the cache.
  EXPECT_EQ(Readers{7}, route(guidOf(1)));
  EXPECT_EQ((Readers{7, 8}), route(guidOf(2)));
}

TEST_F(SqlWriterFilter, FinalizedReadersLeaveEveryCachedResult) {
  EXPECT_TRUE(adopt(1, guidProgram(READER, NOT_EQUAL, guidOf(100))).writer_side_filter);
  EXPECT_TRUE(adopt(2, guidProgram(READER, NOT_EQUAL, guidOf(100))).writer_side_filter);
  for (uint32_t g = 0; g < 4; ++g) {
    EXPECT_EQ((Readers{1, 2}), route(guidOf(g)));
  }
  const uint64_t epoch = writer->epoch;
  const DDS_Cookie_t cookie = cookieOf(1);
  DDS_SqlFilter_writerFinalize(nullptr, writer, &cookie);
  EXPECT_LT(epoch, writer->epoch);
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&writer->readers));
  // Every cached list named reader 1, whose entry is gone (ASan would see a stale one read).
  for (uint32_t g = 0; g < 4; ++g) {
    EXPECT_EQ(Readers{2}, route(guidOf(g)));
  }
  // Finalizing a reader the writer does not know changes nothing.
  const DDS_Cookie_t unknown = cookieOf(55);
  const uint64_t after = writer->epoch;
  DDS_SqlFilter_writerFinalize(nullptr, writer, &unknown);
  EXPECT_EQ(after, writer->epoch);
}

TEST_F(SqlWriterFilter, ReadersTheWriterCannotFilterForAreNotKept) {
  EXPECT_TRUE(adopt(1, guidProgram(READER, EQUAL, guidOf(1))).writer_side_filter);
  // A filter that reads the data (not writer-side) is not kept; a kept reader recompiled so is
  // forgotten.
  EXPECT_FALSE(adopt(2, guidProgram(READER, EQUAL, guidOf(2), false)).writer_side_filter);
  EXPECT_TRUE(adopt(3, guidProgram(READER, EQUAL, guidOf(1))).writer_side_filter);
  EXPECT_EQ((Readers{1, 3}), route(guidOf(1)));
  EXPECT_FALSE(adopt(3, guidProgram(READER, EQUAL, guidOf(1), false)).writer_side_filter);
  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  // Another related GUID than the writer's first reader's is not kept either.
  EXPECT_FALSE(adopt(4, guidProgram(SOURCE, EQUAL, guidOf(1))).writer_side_filter);
  EXPECT_EQ(READER, writer->related_guid_kind);
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&writer->readers));
  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  // No program (a failed compilation): not kept.
  EXPECT_FALSE(adopt(5, nullptr).writer_side_filter);
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&writer->readers));
}

TEST_F(SqlWriterFilter, SamplesWithoutTheGuidGoNowhere) {
  // Before any reader: no kind, empty.
  EXPECT_EQ(NONE, route(guidOf(1)));
  EXPECT_TRUE(adopt(1, guidProgram(SOURCE, NOT_EQUAL, guidOf(1))).writer_side_filter);
  // The GUID of another kind is not looked at: its source GUID is all zero, which passes.
  EXPECT_EQ(Readers{1}, route(guidOf(1), READER));
  EXPECT_EQ(Readers{1}, route(guidOf(2), SOURCE));
  EXPECT_EQ(NONE, route(guidOf(1), SOURCE));
  DDS_CookieSeq *result = DDS_SqlFilter_writerEvaluate(nullptr, writer, nullptr, nullptr);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ(0, DDS_CookieSeq_get_length(result));
  // Without deserialization support the serialized form has no answer.
  const DDS_FilterSampleInfo info = infoFor(SOURCE, guidOf(2));
  EXPECT_EQ(nullptr, DDS_SqlFilter_writerEvaluateOnSerialized(nullptr, writer, nullptr, &info));
}

TEST_F(SqlWriterFilter, MorePassingReadersThanEverBeforeGrowTheLentArray) {
  for (uint32_t r = 1; r <= 3; ++r) {
    EXPECT_TRUE(adopt(r, guidProgram(READER, NOT_EQUAL, guidOf(0))).writer_side_filter);
  }
  EXPECT_EQ(2, DDS_CookieSeq_get_maximum(&writer->cookies));
  EXPECT_EQ(nullptr, writer->passed_readers);
  EXPECT_EQ((Readers{1, 2, 3}), route(guidOf(1)));
  EXPECT_EQ(3, DDS_CookieSeq_get_maximum(&writer->cookies));
  EXPECT_NE(nullptr, writer->passed_readers);
  EXPECT_EQ(writer->passed_readers, writer->cookie_buffer);
  EXPECT_FALSE(DDS_CookieSeq_has_ownership(&writer->cookies));
  DDS_SqlFilter_writerReturnLoan(nullptr, writer, &writer->cookies);
  EXPECT_EQ(0, DDS_CookieSeq_get_length(&writer->cookies));
  // The latest reader first.
  const DDS_FilterSampleInfo info = infoFor(READER, guidOf(1));
  DDS_CookieSeq *result = DDS_SqlFilter_writerEvaluate(nullptr, writer, nullptr, &info);
  ASSERT_NE(nullptr, result);
  ASSERT_EQ(3, DDS_CookieSeq_get_length(result));
  EXPECT_EQ(3, DDS_OctetSeq_get_contiguous_buffer(&DDS_CookieSeq_get_reference(result, 0)->value)[31]);
  EXPECT_EQ(1, DDS_OctetSeq_get_contiguous_buffer(&DDS_CookieSeq_get_reference(result, 2)->value)[31]);
}

TEST_F(SqlWriterFilter, TheGuidCacheKeepsItsCapAndForgetsTheLeastRecentlyUsed) {
  EXPECT_TRUE(adopt(1, guidProgram(READER, EQUAL, guidOf(5))).writer_side_filter);
  EXPECT_TRUE(adopt(2, guidProgram(READER, NOT_EQUAL, guidOf(5))).writer_side_filter);
  for (uint32_t g = 0; g < 10000; ++g) {
    // GUID 5 is met again and again, so it stays among the most recent.
    EXPECT_EQ(g == 5 ? Readers{1} : Readers{2}, route(guidOf(g))) << g;
    EXPECT_EQ(Readers{1}, route(guidOf(5)));
    ASSERT_LE(REDASkiplist_getNodeCount(&writer->guid_cache), DDS_SQLFILTER_WRITER_GUID_CACHE_MAXIMUM);
  }
  EXPECT_EQ(DDS_SQLFILTER_WRITER_GUID_CACHE_MAXIMUM, REDASkiplist_getNodeCount(&writer->guid_cache));
  EXPECT_EQ(DDS_SQLFILTER_WRITER_GUID_CACHE_MAXIMUM, writer->guid_lru._size);
  // The cache holds GUID 5 and the 1023 latest others; the earliest went first.
  auto cached = [this](uint32_t g) {
    const DDS_GUID_t guid = guidOf(g);
    REDASkiplistNode *node = nullptr;
    int found = 0;
    REDASkiplist_findNode(&writer->guid_cache, &node, &found,
                          REDASkiplist_searchKey<offsetof(DDS_SqlFilterWriterGuidEntry, guid)>(&guid));
    return found != 0;
  };
  EXPECT_TRUE(cached(5));
  EXPECT_TRUE(cached(9999));
  EXPECT_TRUE(cached(10000 - 1023));
  EXPECT_FALSE(cached(10000 - 1024));
  EXPECT_FALSE(cached(0));
  // A forgotten GUID is evaluated anew.
  EXPECT_EQ(Readers{2}, route(guidOf(0)));
  EXPECT_TRUE(cached(0));
  EXPECT_FALSE(cached(10000 - 1023));
}

TEST_F(SqlWriterFilter, ALowerReaderMaximumCapsTheCacheAndNoneStillRoutes) {
  attach({1, 3, 1, -1});
  EXPECT_EQ(3, writer->guid_cache_maximum);
  EXPECT_TRUE(adopt(1, guidProgram(READER, NOT_EQUAL, guidOf(1))).writer_side_filter);
  for (uint32_t g = 0; g < 10; ++g) {
    EXPECT_EQ(g == 1 ? NONE : Readers{1}, route(guidOf(g)));
  }
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&writer->guid_cache));

  // The reader-filter limit 0 leaves no cache entry at all: every sample is evaluated on its own.
  attach({2, -1, -1, 0});
  EXPECT_EQ(0, writer->guid_cache_maximum);
  EXPECT_FALSE(adopt(1, guidProgram(READER, NOT_EQUAL, guidOf(1))).writer_side_filter);
  attach({0, 5, 1, 2});
  EXPECT_EQ(2, writer->guid_cache_maximum);
  EXPECT_TRUE(adopt(1, guidProgram(READER, NOT_EQUAL, guidOf(1))).writer_side_filter);
  writer->guid_cache_maximum = 0;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Readers{1}, route(guidOf(2)));
    EXPECT_EQ(NONE, route(guidOf(1)));
  }
  EXPECT_EQ(0, REDASkiplist_getNodeCount(&writer->guid_cache));
}

TEST_F(SqlWriterFilter, FailedAllocationsFailTheCallAndLeakNothing) {
  for (uint32_t r = 1; r <= 3; ++r) {
    EXPECT_TRUE(adopt(r, guidProgram(READER, NOT_EQUAL, guidOf(0))).writer_side_filter);
  }
  ApiLogCapture log;
  // The larger result array cannot be made: null, and the next call succeeds.
  QEXOsapiHeap_setFailureCountdown(0);
  const DDS_FilterSampleInfo info = infoFor(READER, guidOf(1));
  DDS_CookieSeq *result = DDS_SqlFilter_writerEvaluate(nullptr, writer, nullptr, &info);
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(nullptr, result);
  EXPECT_TRUE(log.contains("allocate")) << log.text();
  EXPECT_EQ((Readers{1, 2, 3}), route(guidOf(1)));

  // Attaching fails cleanly wherever the heap gives out.
  for (int64_t countdown = 0; countdown < 40; ++countdown) {
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    void *made = nullptr;
    DDS_SqlFilterWriterAllocation sizing{4, -1, -1, -1};
    QEXOsapiHeap_setFailureCountdown(countdown);
    const int attached = DDS_SqlFilter_writerAttach(nullptr, &made, &sizing);
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (attached == 0) {
      ASSERT_NE(nullptr, made);
      DDS_SqlFilter_writerDetach(nullptr, made);
    } else {
      EXPECT_EQ(1, attached);
      EXPECT_EQ(nullptr, made);
    }
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << countdown;
    if (!failed) {
      EXPECT_EQ(0, attached);
      break;
    }
  }
}

TEST_F(SqlWriterFilter, RandomChangesNeverLeaveAStaleRoute) {
  // Readers come, change their filters and go while samples for a few GUIDs are written; a cache
  // of three entries churns. Every result must equal the filters' verdicts at that moment.
  attach({1, 3, 1, -1});
  struct Filter {
    bool present = false;
    uint32_t relation = EQUAL;
    uint32_t guid = 0;
  };
  Filter filters[6];
  uint32_t state = 12345;
  auto next = [&state](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  for (int step = 0; step < 3000; ++step) {
    const uint32_t action = next(10);
    const uint32_t r = next(6);
    if (action == 0) {
      filters[r].present = true;
      filters[r].relation = next(2) == 0 ? EQUAL : NOT_EQUAL;
      filters[r].guid = next(5);
      const bool kept = adopt(r + 1, guidProgram(READER, filters[r].relation, guidOf(filters[r].guid)))
                            .writer_side_filter != 0;
      // Three readers at most (the reader maximum): a fourth new one is not kept.
      if (!kept) {
        filters[r].present = false;
      }
    } else if (action == 1) {
      const DDS_Cookie_t cookie = cookieOf(r + 1);
      DDS_SqlFilter_writerFinalize(nullptr, writer, &cookie);
      filters[r].present = false;
    } else {
      const uint32_t g = next(5);
      Readers expected;
      for (uint32_t i = 0; i < 6; ++i) {
        const Filter &f = filters[i];
        if (f.present && ((f.relation == EQUAL) == (f.guid == g))) {
          expected.insert(i + 1);
        }
      }
      ASSERT_EQ(expected, route(guidOf(g))) << "step " << step << " guid " << g;
      ASSERT_LE(REDASkiplist_getNodeCount(&writer->guid_cache), 3);
    }
  }
}

// The filters of remote readers as they arrive: expressions compiled by the writer itself.
class SqlWriterCompile : public SqlWriterFilter {
 protected:
  void SetUp() override {
    SqlWriterFilter::SetUp();
    DDS_TypeCodeFactory *f = DDS_TypeCodeFactory_get_instance();
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_StructMemberSeq none;
    name = DDS_TypeCodeFactory_create_string_tc(f, 64, &ex);
    type = DDS_TypeCodeFactory_create_struct_tc(f, "S", &none, &ex);
    ASSERT_NE(nullptr, type);
    ASSERT_GE(DDS_TypeCode_add_member(type, "id", 0x7FFFFFFF, DDS_TypeCodeFactory_get_primitive_tc(f, DDS_TK_LONG),
                                      DDS_MEMBER_FLAG_KEY, &ex),
              0);
    ASSERT_GE(DDS_TypeCode_add_member(type, "name", 0x7FFFFFFF, name, DDS_MEMBER_FLAG_REQUIRED, &ex), 0);
  }
  void TearDown() override {
    SqlWriterFilter::TearDown();
    writer = nullptr;
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), type, &ex);
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), name, &ex);
  }

  static std::string hexOf(uint32_t n) {
    const DDS_GUID_t g = guidOf(n);
    std::string text;
    char two[3];
    for (uint8_t octet : g.value) {
      std::snprintf(two, sizeof two, "%02x", octet);
      text += two;
    }
    return "&hex(" + text + ")";
  }

  DDS_SqlFilterExpressionProperty compile(uint32_t reader, const std::string &expression) {
    DDS_SqlFilterExpressionProperty property{DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE};
    const DDS_Cookie_t cookie = cookieOf(reader);
    DDS_StringSeq parameters;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_SqlFilter_writerCompile(&settings, writer, &property, expression.c_str(),
                                                          &parameters, type, "S", &cookie));
    return property;
  }

  DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  DDS_TypeCode *name = nullptr;
  DDS_TypeCode *type = nullptr;
};

TEST_F(SqlWriterCompile, ReaderGuidFiltersRouteAndARecompileBumpsTheEpoch) {
  const std::string guid = "@related_reader_guid.value = ";
  DDS_SqlFilterExpressionProperty p = compile(1, guid + hexOf(1));
  EXPECT_TRUE(p.writer_side_filter);
  EXPECT_FALSE(p.key_only_filter);
  EXPECT_TRUE(compile(2, guid + hexOf(2)).writer_side_filter);
  EXPECT_EQ(READER, writer->related_guid_kind);
  ASSERT_NE(nullptr, writer->type_support);

  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  EXPECT_EQ(Readers{2}, route(guidOf(2)));
  EXPECT_EQ(NONE, route(guidOf(3)));
  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&writer->guid_cache));

  const uint64_t epoch = writer->epoch;
  EXPECT_TRUE(compile(1, guid + hexOf(2)).writer_side_filter);
  EXPECT_EQ(epoch + 1, writer->epoch);
  EXPECT_EQ(NONE, route(guidOf(1)));
  EXPECT_EQ((Readers{1, 2}), route(guidOf(2)));

  // The serialized form reads the sample information only.
  const DDS_FilterSampleInfo info = infoFor(READER, guidOf(2));
  DDS_CookieSeq *serialized = DDS_SqlFilter_writerEvaluateOnSerialized(nullptr, writer, nullptr, &info);
  ASSERT_NE(nullptr, serialized);
  EXPECT_EQ(2, DDS_CookieSeq_get_length(serialized));
}

TEST_F(SqlWriterCompile, AFilterForTwoGuidsPassesForBoth) {
  const std::string guid = "@related_reader_guid.value = ";
  EXPECT_TRUE(compile(1, guid + hexOf(10) + " OR " + guid + hexOf(11)).writer_side_filter);
  EXPECT_TRUE(compile(2, "@related_reader_guid.value <> " + hexOf(10)).writer_side_filter);
  EXPECT_EQ(Readers{1}, route(guidOf(10)));
  EXPECT_EQ((Readers{1, 2}), route(guidOf(11)));
  EXPECT_EQ(Readers{2}, route(guidOf(12)));
  EXPECT_EQ(Readers{1}, route(guidOf(10)));
  EXPECT_EQ((Readers{1, 2}), route(guidOf(11)));
}

TEST_F(SqlWriterCompile, FiltersTheWriterCannotRunAreLeftToTheReader) {
  ApiLogCapture log;
  EXPECT_TRUE(compile(1, "@related_reader_guid.value = " + hexOf(1)).writer_side_filter);
  struct Case {
    const char *expression;
    bool keyOnly;
  };
  const std::string sourceGuid = "@related_source_guid.value = " + hexOf(1);
  const std::string mixed = "id = 1 OR @related_reader_guid.value = " + hexOf(1);
  const Case cases[] = {
      {"id = 1", true},
      {"name = 'x'", false},
      {mixed.c_str(), false},
      {sourceGuid.c_str(), false},
  };
  for (const Case &c : cases) {
    const DDS_SqlFilterExpressionProperty p = compile(2, c.expression);
    EXPECT_FALSE(p.writer_side_filter) << c.expression;
    EXPECT_EQ(c.keyOnly, p.key_only_filter != 0) << c.expression;
  }
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&writer->readers));
  // A reader whose filter no longer qualifies is forgotten.
  EXPECT_TRUE(compile(3, "@related_reader_guid.value = " + hexOf(1)).writer_side_filter);
  EXPECT_EQ((Readers{1, 3}), route(guidOf(1)));
  EXPECT_FALSE(compile(3, "id > 4").writer_side_filter);
  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  // An expression that does not compile is reported and leaves the reader to itself.
  log.clear();
  const DDS_SqlFilterExpressionProperty broken = compile(4, "@related_reader_guid.value = = 1");
  EXPECT_FALSE(broken.writer_side_filter);
  EXPECT_FALSE(broken.key_only_filter);
  EXPECT_TRUE(log.contains("SQL compiler failed with error-code: 1")) << log.text();
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&writer->readers));
}

TEST_F(SqlWriterCompile, WithoutTypePluginsThereIsNoSerializedForm) {
  settings.create_type_plugin = 0;
  EXPECT_TRUE(compile(1, "@related_reader_guid.value = " + hexOf(1)).writer_side_filter);
  EXPECT_EQ(nullptr, writer->type_support);
  EXPECT_EQ(Readers{1}, route(guidOf(1)));
  const DDS_FilterSampleInfo info = infoFor(READER, guidOf(1));
  EXPECT_EQ(nullptr, DDS_SqlFilter_writerEvaluateOnSerialized(nullptr, writer, nullptr, &info));
}

}  // namespace
