// The participant's content filter registry: the built-in classes, user filter records and their
// rules, the wrappers the presentation participant calls, the listing, unregistration, the SQL
// memory settings, and the argument checks of content-filtered topics and multitopics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/filter/participant_content_filters.h"
#include "api/filter/content_filtered_topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/filter/content_filter_participant_fixture.h"
#include "containers/weak_reference.h"
#include "korvane/dds_sql_filter.h"
#include "platform/tests/heap_failure.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/values/value_types.h"

namespace korvane::test {
namespace {

// What the recording filter saw in its last call.
struct Seen {
  int compiles = 0;
  // Starts true, so the later check that a compile got a non-null sequence cannot pass unless
  // recordCompile really ran.
  bool parametersNull = true;
  // Starts at -1, which no sequence length can be. recordCompile sets it only when it is given a
  // sequence, so 0 means an empty sequence and not a missing one.
  DDS_Long parameterCount = -1;
  std::vector<std::string> parameters;
  std::string expression;
  std::string typeClassName;
  // The one field that steers a callback instead of recording it: a test sets it, and
  // recordCompile returns it.
  DDS_ReturnCode_t compileResult = DDS_RETCODE_OK;
  DDS_Long priority = 0;
  // A copy of the octets, so a test can still look at them after the writer compile has returned.
  std::vector<DDS_Octet> cookie;
  int finalizes = 0;
  int writerFinalizes = 0;
};
// The callbacks are plain function pointers and capture nothing, so what they see goes into this
// one shared record. SetUp clears it before each test.
Seen g_seen;
// Its address is what counts: it stands for the compiled filter and the writer's data, so a test
// can see that the same pointer comes back through the wrappers.
int g_token = 0;

// Copies every argument it checks into g_seen, since the strings are only lent for the call. It
// sets the compiled pointer even when compileResult is a failure.
DDS_ReturnCode_t recordCompile(void *, void **compiled, const char *expression, const DDS_StringSeq *parameters,
                               const DDS_TypeCode *, const char *typeClassName, void *) {
  ++g_seen.compiles;
  // A null string is recorded as an empty one, because a std::string must not be assigned from a
  // null pointer.
  g_seen.expression = expression != nullptr ? expression : "";
  g_seen.typeClassName = typeClassName != nullptr ? typeClassName : "";
  g_seen.parametersNull = parameters == nullptr;
  // Cleared before the null check, so a compile without parameters does not show those of the
  // compile before it.
  g_seen.parameters.clear();
  if (parameters != nullptr) {
    // The const is cast away for the sequence's accessors; nothing is written through the pointer.
    auto *seq = const_cast<DDS_StringSeq *>(parameters);
    g_seen.parameterCount = DDS_StringSeq_get_length(seq);
    for (DDS_Long i = 0; i < g_seen.parameterCount; ++i) g_seen.parameters.push_back(*DDS_StringSeq_get_reference(seq, i));
  }
  *compiled = &g_token;
  return g_seen.compileResult;
}
// The verdict depends on the priority alone and the sample is not touched, so tests can pass a
// null sample. Priority 3 gives true and 0 gives false.
DDS_Boolean recordEvaluate(void *, void *, const void *, const DDS_FilterSampleInfo *info) {
  g_seen.priority = info->priority;
  return info->priority > 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
// Only counts: the compiled filter is the address of g_token, so there is nothing to free.
void recordFinalize(void *, void *) { ++g_seen.finalizes; }
// Keeps the cookie's octets and sets both property flags, which gives the test something to find
// on the far side of the wrapper in each direction.
DDS_ReturnCode_t recordWriterCompile(void *, void *, DDS_ExpressionProperty *property, const char *,
                                     const DDS_StringSeq *, const DDS_TypeCode *, const char *,
                                     const DDS_Cookie_t *cookie) {
  auto *value = const_cast<DDS_OctetSeq *>(&cookie->value);
  // The octets are copied from the contiguous buffer, from its start to its start plus the length.
  g_seen.cookie.assign(DDS_OctetSeq_get_contiguous_buffer(value),
                       DDS_OctetSeq_get_contiguous_buffer(value) + DDS_OctetSeq_get_length(value));
  property->key_only_filter = 1;
  property->writer_side_filter_optimization = 1;
  return DDS_RETCODE_OK;
}
// Lends no cookies, so recordWriterReturnLoan has nothing to give back. Both exist because a
// writer-side filter must bring all six operations.
DDS_CookieSeq *recordWriterEvaluate(void *, void *, const void *, const DDS_FilterSampleInfo *) { return nullptr; }
void recordWriterFinalize(void *, void *, const DDS_Cookie_t *) { ++g_seen.writerFinalizes; }
DDS_ReturnCode_t recordWriterAttach(void *, void **data, void *) {
  *data = &g_token;
  return DDS_RETCODE_OK;
}
void recordWriterDetach(void *, void *) {}
void recordWriterReturnLoan(void *, void *, DDS_CookieSeq *) {}

// Builds a filter with either all six writer operations or none, the two forms registration
// accepts. Tests of refused forms take one of these and edit it. DATA becomes the filter data,
// which a lookup by name gives back.
DDS_ContentFilter userFilter(void *data, bool writerSide) {
  DDS_ContentFilter f{};
  f.compile = &recordCompile;
  f.evaluate = &recordEvaluate;
  f.finalize = &recordFinalize;
  if (writerSide) {
    f.writer_compile = &recordWriterCompile;
    f.writer_evaluate = &recordWriterEvaluate;
    f.writer_finalize = &recordWriterFinalize;
    f.writer_attach = &recordWriterAttach;
    f.writer_detach = &recordWriterDetach;
    f.writer_return_loan = &recordWriterReturnLoan;
  }
  // Tests register filters with different data addresses, so the pointer a lookup returns tells
  // which registration is in force.
  f.filter_data = data;
  return f;
}

// Lists the classes and copies the names out before the sequence is finalized, as that ends the
// life of its strings. The set drops order, so callers compare which names are present and not
// where they stand.
std::set<std::string> registeredNames(DDS_DomainParticipant *p) {
  DDS_StringSeq names;
  EXPECT_EQ(DDS_DomainParticipant_get_registered_contentfilters(p, &names), DDS_RETCODE_OK);
  std::set<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&names); ++i) out.insert(*DDS_StringSeq_get_reference(&names, i));
  DDS_StringSeq_finalize(&names);
  return out;
}

// The presentation's record of a registered class.
PRESContentFilter presentationRecord(ParticipantModules *side, const char *name) {
  // Zeroed first, so the record holds no stray pointers when the lookup starts to fill it.
  PRESContentFilter record{};
  REDAWeakReference wr{};
  // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function that
  // returns void.
  EXPECT_NE(PRESParticipant_lookupContentFilterType(side->presentationParticipant(), name, &record, &wr, 0,
                                                    side->worker()),
            0);
  return record;
}

class ParticipantContentFiltersTest : public ContentFilterParticipantTest {
 protected:
  void SetUp() override {
    ContentFilterParticipantTest::SetUp();
    // The record outlives a test. The wrapper test, for one, ends with compileResult at ERROR,
    // which would fail the next test's compiles if it stayed.
    g_seen = Seen{};
  }
};

TEST_F(ParticipantContentFiltersTest, BuiltinClassesAreRegisteredListedAndCannotBeUnregistered) {
  // The properties go in before make(), because the built-in classes are already registered when
  // it returns. 4096 and YES both differ from the defaults, so the checks below can tell that they
  // were read.
  addProperty("dds.content_filter.sql.deserialized_sample.min_buffer_size", "4096");
  addProperty("dds.content_filter.sql.deserialized_sample.trim_to_size", "YES");
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->_sqlFilterRegistered, 1);
  EXPECT_EQ(p->_stringMatchFilterRegistered, 1);
  EXPECT_EQ(p->_priorityFilterRegistered, 1);
  const std::set<std::string> names = registeredNames(p);
  EXPECT_EQ(names, (std::set<std::string>{"DDSSQL", "DDSSTRINGMATCH", "DDSPRIFLTR", "QEXSQLFILTER"}));

  // The SQL class's settings come from the participant's properties; the string-match class keeps
  // the defaults; the priority class has no filter data.
  auto *sql = static_cast<DDS_SqlFilterGeneratorQos *>(DDS_DomainParticipant_lookup_contentfilter(p, "DDSSQL"));
  // Fatal, since the next lines read through the pointer.
  ASSERT_NE(sql, nullptr);
  EXPECT_EQ(sql->deserialized_sample.min_buffer_size, 4096u);
  EXPECT_TRUE(sql->deserialized_sample.trim_to_size);
  EXPECT_NE(sql->symbol_lookup, nullptr);
  auto *match =
      static_cast<DDS_SqlFilterGeneratorQos *>(DDS_DomainParticipant_lookup_contentfilter(p, "DDSSTRINGMATCH"));
  ASSERT_NE(match, nullptr);
  // Each class has its own settings object; otherwise the SQL class's properties would show up in
  // the string-match class too.
  EXPECT_NE(match, sql);
  EXPECT_EQ(match->deserialized_sample.min_buffer_size, 32768u);
  EXPECT_FALSE(match->deserialized_sample.trim_to_size);
  // A null result does not mean that the class is missing: this class is registered but has no
  // filter data. That is why presence is checked through the listing and not through the lookup.
  EXPECT_EQ(DDS_DomainParticipant_lookup_contentfilter(p, "DDSPRIFLTR"), nullptr);
  // The presentation's own class is not one of ours: no filter data is read from it.
  EXPECT_EQ(DDS_DomainParticipant_lookup_contentfilter(p, "QEXSQLFILTER"), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_contentfilter(p, "NoSuchFilter"), nullptr);

  // The SQL classes carry the writer-side operations and evaluate serialized samples.
  const PRESContentFilter sqlRecord = presentationRecord(side(0), "DDSSQL");
  EXPECT_NE(sqlRecord.writerAttach, nullptr);
  EXPECT_NE(sqlRecord.writerDetach, nullptr);
  EXPECT_EQ(sqlRecord.evaluateOnSerializedEnabled, 1);
  const PRESContentFilter priRecord = presentationRecord(side(0), "DDSPRIFLTR");
  EXPECT_EQ(priRecord.writerAttach, nullptr);
  EXPECT_EQ(priRecord.writerDetach, nullptr);
  EXPECT_EQ(priRecord.isInstanceFilter(priRecord.filterData, nullptr), 0);

  for (const char *name : {"DDSSQL", "DDSSTRINGMATCH", "DDSPRIFLTR"}) {
    SCOPED_TRACE(name);
    ApiLogCapture log;
    // The built-in classes are refused by name before anything is removed; the count of four after
    // the loop confirms that all are still there.
    EXPECT_EQ(DDS_DomainParticipant_unregister_contentfilter(p, name), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains(std::string("Cannot unregister builtin filter: ") + name)) << log.text();
  }
  EXPECT_EQ(registeredNames(p).size(), 4u);
  // The presentation's class reaches the registry.
  EXPECT_EQ(DDS_DomainParticipant_unregister_contentfilter(p, "QEXSQLFILTER"), DDS_RETCODE_OK);
  EXPECT_EQ(registeredNames(p), (std::set<std::string>{"DDSSQL", "DDSSTRINGMATCH", "DDSPRIFLTR"}));

  // Unregister-all leaves the built-in classes; their own release clears the flags.
  EXPECT_EQ(DDS_DomainParticipant_unregister_all_content_filtersI(p), DDS_RETCODE_OK);
  EXPECT_EQ(registeredNames(p).size(), 3u);
  // Runs after unregister-all on purpose: the first call must spare the three built-in classes,
  // and this one must take them.
  DDS_DomainParticipant_unregister_builtin_content_filtersI(p);
  EXPECT_TRUE(registeredNames(p).empty());
  EXPECT_EQ(p->_sqlFilterRegistered, 0);
  EXPECT_EQ(p->_priorityFilterRegistered, 0);
}

// Each row starts from a complete filter, changes one thing and registers the result under its own
// name. The second half covers the limits of names, duplicates and removal, and ends with the
// registry as it began.
TEST_F(ParticipantContentFiltersTest, UserFilterRecordRules) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  int data = 0;
  struct Row {
    const char *what;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    void (*edit)(DDS_ContentFilter *);
    DDS_ReturnCode_t expected;
    // Null marks a row that must be accepted. Otherwise this text must appear in the log and the
    // name must not be listed.
    const char *message;
  };
  const Row rows[] = {
      {"no compile", [](DDS_ContentFilter *f) { f->compile = nullptr; }, DDS_RETCODE_BAD_PARAMETER,
       "compile of content filter"},
      {"no evaluate", [](DDS_ContentFilter *f) { f->evaluate = nullptr; }, DDS_RETCODE_BAD_PARAMETER,
       "evaluate of content filter"},
      {"writer attach without return loan", [](DDS_ContentFilter *f) { f->writer_return_loan = nullptr; },
       DDS_RETCODE_BAD_PARAMETER, "writer filter api"},
      {"only writer compile",
       [](DDS_ContentFilter *f) {
         *f = userFilter(f->filter_data, false);
         // One writer operation out of six is neither none nor all, so the record is refused.
         f->writer_compile = &recordWriterCompile;
       },
       DDS_RETCODE_BAD_PARAMETER, "writer filter api"},
      {"all six writer operations", [](DDS_ContentFilter *) {}, DDS_RETCODE_OK, nullptr},
      {"no writer operation, no finalize",
       [](DDS_ContentFilter *f) {
         *f = userFilter(f->filter_data, false);
         // finalize is optional, unlike compile and evaluate, so this row must be accepted.
         f->finalize = nullptr;
       },
       DDS_RETCODE_OK, nullptr},
  };
  int n = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    DDS_ContentFilter f = userFilter(&data, true);
    row.edit(&f);
    // The counter gives every row its own name, UserFilter0 to UserFilter5, so an accepted row
    // cannot make a later one fail as a duplicate.
    const std::string name = "UserFilter" + std::to_string(n++);
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_register_contentfilter(p, name.c_str(), &f), row.expected);
    if (row.message != nullptr) {
      EXPECT_TRUE(log.contains(row.message)) << log.text();
      EXPECT_EQ(registeredNames(p).count(name), 0u);
    } else {
      // Shows two things at once: the class was registered, and its filter data came through
      // unchanged.
      EXPECT_EQ(DDS_DomainParticipant_lookup_contentfilter(p, name.c_str()), &data);
    }
  }

  // Names: 1 to 255 characters.
  DDS_ContentFilter f = userFilter(&data, false);
  // One name on each side of the limit: 255 characters must pass and 256 must not.
  const std::string longest(255, 'n');
  const std::string tooLong(256, 'n');
  struct NameRow {
    const char *name;
    DDS_ReturnCode_t expected;
  };
  for (const NameRow &row : {NameRow{longest.c_str(), DDS_RETCODE_OK}, NameRow{tooLong.c_str(), DDS_RETCODE_BAD_PARAMETER},
                             NameRow{"", DDS_RETCODE_BAD_PARAMETER}, NameRow{nullptr, DDS_RETCODE_BAD_PARAMETER}}) {
    ApiLogCapture log;
    // The length is streamed into the failure message in place of the name, which may be null or
    // very long.
    EXPECT_EQ(DDS_DomainParticipant_register_contentfilter(p, row.name, &f), row.expected)
        << (row.name != nullptr ? std::strlen(row.name) : 0);
    if (row.expected != DDS_RETCODE_OK) {
      EXPECT_TRUE(log.contains("Bad parameter: filter_name")) << log.text();
    }
  }
  EXPECT_EQ(DDS_DomainParticipant_register_contentfilter(p, "F", nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_register_contentfilter(nullptr, "F", &f), DDS_RETCODE_BAD_PARAMETER);

  // The same name twice: ERROR, and the first class stays.
  int other = 0;
  // Carries a different data address, so the lookup below can tell whether the refused second
  // registration replaced the first.
  DDS_ContentFilter second = userFilter(&other, false);
  EXPECT_EQ(DDS_DomainParticipant_register_contentfilter(p, "UserFilter0x", &f), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_register_contentfilter(p, "UserFilter0x", &second), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DomainParticipant_lookup_contentfilter(p, "UserFilter0x"), &data);

  // Unregistering: a class that is not registered is an error; a user class goes; unregister-all
  // takes the remaining user classes and leaves the built-in ones.
  EXPECT_EQ(DDS_DomainParticipant_unregister_contentfilter(p, "NotRegistered"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DomainParticipant_unregister_contentfilter(p, "UserFilter0x"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_lookup_contentfilter(p, "UserFilter0x"), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_unregister_contentfilter(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  // Three user classes are left for this call: the accepted rows UserFilter4 and UserFilter5, and
  // the 255-character name. The listing after it must show the built-in classes alone.
  EXPECT_EQ(DDS_DomainParticipant_unregister_all_content_filtersI(p), DDS_RETCODE_OK);
  EXPECT_EQ(registeredNames(p), (std::set<std::string>{"DDSSQL", "DDSSTRINGMATCH", "DDSPRIFLTR", "QEXSQLFILTER"}));
  EXPECT_EQ(DDS_DomainParticipant_unregister_all_content_filtersI(nullptr), DDS_RETCODE_BAD_PARAMETER);
}

// Calls the operations of the presentation's record directly, as the presentation would, and
// compares what the recording callbacks saw with what was passed. This covers both directions:
// arguments converted on the way in, results mapped on the way out.
TEST_F(ParticipantContentFiltersTest, WrappersLendParametersMapResultsAndMakeReaderCookies) {
  DDS_DomainParticipant *p = make(false);
  ASSERT_NE(p, nullptr);
  int data = 0;
  DDS_ContentFilter f = userFilter(&data, true);
  ASSERT_EQ(DDS_DomainParticipant_register_contentfilter(p, "Recorder", &f), DDS_RETCODE_OK);
  // The record's operations are wrappers around the record* callbacks, with the wrappers' own
  // data. Each must therefore be called with record.filterData and not with &data.
  const PRESContentFilter record = presentationRecord(side(0), "Recorder");
  // The public registration evaluates no serialized samples.
  EXPECT_EQ(record.evaluateOnSerializedEnabled, 0);

  // Parameters come as strings laid end to end; each is lent for the call only.
  char block[] = "'A'\0" "42\0" "x";
  // The block holds 9 bytes: 'A' and its terminator take 4, 42 and its terminator 3, x takes 1,
  // and the literal's own terminator is last. A length of 8 leaves that last byte out. The literal
  // is written in pieces because a backslash, 0, 4 and 2 in a row would be read as one octal
  // escape.
  PRESSequenceString params{};
  params.buffer = block;
  params.length = static_cast<int32_t>(sizeof(block) - 1);  // "x" keeps no terminator: not a parameter
  params.bufferLength = static_cast<uint32_t>(sizeof(block));
  void *compiled = nullptr;
  // The presentation's compile reports a fail reason, so 0 is success.
  EXPECT_EQ(record.compile(record.filterData, &compiled, "key = %0", &params, nullptr, "Type", nullptr), 0);
  EXPECT_EQ(compiled, &g_token);
  EXPECT_EQ(g_seen.expression, "key = %0");
  EXPECT_EQ(g_seen.typeClassName, "Type");
  EXPECT_EQ(g_seen.parameters, (std::vector<std::string>{"'A'", "42"}));
  EXPECT_STREQ(block, "'A'");  // not freed or moved

  // No parameters: an empty sequence, never a null one.
  EXPECT_EQ(record.compile(record.filterData, &compiled, "", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(g_seen.parametersNull);
  // The compile before this one recorded 2 parameters, so 0 can only come from this call's own
  // empty sequence.
  EXPECT_EQ(g_seen.parameterCount, 0);

  // Fail reasons: BAD_PARAMETER 2, any other failure 1.
  struct ResultRow {
    DDS_ReturnCode_t result;
    int failReason;
  };
  for (const ResultRow &row : {ResultRow{DDS_RETCODE_BAD_PARAMETER, 2}, ResultRow{DDS_RETCODE_OUT_OF_RESOURCES, 1},
                               ResultRow{DDS_RETCODE_ERROR, 1}}) {
    // Sets what recordCompile returns for the next call; the wrapper must turn it into the row's
    // fail reason.
    g_seen.compileResult = row.result;
    EXPECT_EQ(record.compile(record.filterData, &compiled, "x", nullptr, nullptr, nullptr, nullptr), row.failReason)
        << row.result;
  }

  // The writer compile hands the reader presentation names (match record and GUID) as the 32-octet
  // cookie and widens the two property octets; without a reader the match reference is invalid.
  PRESContentFilterCookieData reader{};
  // A pattern without zero bytes, so a GUID that was not copied into the cookie would not compare
  // equal to it.
  std::memset(&reader.readerGuid, 0x5A, sizeof(reader.readerGuid));
  // The three parts of the reference just need recognizable values; the test compares the
  // reference and does not look up a record through it.
  reader.matchWR._manager = reinterpret_cast<REDAWeakReferenceManager *>(&g_token);
  reader.matchWR._referentIndex = 17;
  reader.matchWR._referentEpochAtCreation = 3;
  // Taken before the call, so the cookie is compared with what was passed even if the call should
  // change the reader's data.
  const MIGRtpsGuid guid = reader.readerGuid;
  // Both words start at 7, which is neither of the flag values, so a 1 found here must have been
  // written by the call.
  int32_t words[2] = {7, 7};
  // The words are passed where the presentation expects its filter property: the first receives
  // key_only_filter and the second writer_side_filter_optimization, each as a 32-bit integer.
  EXPECT_EQ(record.writerCompile(record.filterData, &g_token, reinterpret_cast<void **>(words), "x", nullptr, nullptr,
                                 nullptr, &reader),
            0);
  ASSERT_EQ(g_seen.cookie.size(), sizeof(PRESContentFilterCookieData));
  EXPECT_EQ(g_seen.cookie.size(), 32u);
  PRESContentFilterCookieData cookie{};
  // Copied into a typed object instead of being read through a cast pointer, since the vector
  // holds plain octets.
  std::memcpy(&cookie, g_seen.cookie.data(), sizeof(cookie));
  EXPECT_EQ(std::memcmp(&cookie.readerGuid, &guid, sizeof(guid)), 0);
  // The comparison gives 0 for equal references.
  EXPECT_EQ(REDAWeakReference_compare(&cookie.matchWR, &reader.matchWR), 0);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[1], 1);
  EXPECT_EQ(record.writerCompile(record.filterData, &g_token, reinterpret_cast<void **>(words), "x", nullptr, nullptr,
                                 nullptr, nullptr),
            0);
  // Without a reader the cookie keeps its full size; just the match reference inside it changes,
  // to the invalid one.
  ASSERT_EQ(g_seen.cookie.size(), sizeof(PRESContentFilterCookieData));
  std::memcpy(&cookie, g_seen.cookie.data(), sizeof(cookie));
  REDAWeakReference invalid{};
  REDAWeakReference_setInvalid(&invalid);
  EXPECT_EQ(REDAWeakReference_compare(&cookie.matchWR, &invalid), 0);

  // Evaluation sees the presentation's sample information converted.
  PRESFilterSampleInfo info{};
  // Priority 3 must arrive in the callback and give 1. The 0 below gives the other verdict, so a
  // wrapper with a fixed answer would fail one of the two.
  info.priority = 3;
  EXPECT_EQ(record.evaluate(record.filterData, compiled, nullptr, &info), 1);
  EXPECT_EQ(g_seen.priority, 3);
  info.priority = 0;
  EXPECT_EQ(record.evaluate(record.filterData, compiled, nullptr, &info), 0);
  record.finalize(record.filterData, compiled);
  EXPECT_EQ(g_seen.finalizes, 1);
  record.writerFinalize(record.filterData, &g_token, &reader);
  EXPECT_EQ(g_seen.writerFinalizes, 1);
  void *writerData = nullptr;
  ASSERT_NE(record.writerAttach, nullptr);
  // Success is 1 here, while compile and writerCompile report success as 0. The wrapper has to map
  // the same DDS_RETCODE_OK differently for each.
  EXPECT_EQ(record.writerAttach(record.filterData, &writerData, nullptr), 1);
  EXPECT_EQ(writerData, &g_token);
}

TEST_F(ParticipantContentFiltersTest, SqlClassCompilesAndEvaluatesThroughTheRegistry) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  const PRESContentFilter record = presentationRecord(side(0), "DDSSQL");
  // No type code: the SQL filter refuses the expression as a bad parameter (fail reason 2).
  void *compiled = nullptr;
  EXPECT_EQ(record.compile(record.filterData, &compiled, "key = 'A'", nullptr, nullptr, nullptr, nullptr), 2);
  // The refused compile must leave the pointer null, so no caller takes it for a compiled filter.
  EXPECT_EQ(compiled, nullptr);
  // The priority class compiles its own expressions and reads the priority.
  const PRESContentFilter pri = presentationRecord(side(0), "DDSPRIFLTR");
  // Fatal, because the calls below use the compiled expression.
  ASSERT_EQ(pri.compile(pri.filterData, &compiled, "@priority > 2", nullptr, nullptr, nullptr, nullptr), 0);
  PRESFilterSampleInfo info{};
  info.priority = 3;
  EXPECT_EQ(pri.evaluate(pri.filterData, compiled, nullptr, &info), 1);
  // Both forms of evaluation get a null sample: this class decides from the sample information
  // alone.
  EXPECT_EQ(pri.evaluateOnSerialized(pri.filterData, compiled, nullptr, &info), 1);
  // The comparison is strict: 3 > 2 passes, 2 > 2 does not.
  info.priority = 2;
  EXPECT_EQ(pri.evaluate(pri.filterData, compiled, nullptr, &info), 0);
  pri.finalize(pri.filterData, compiled);
}

// Counts the allocations of one successful registration, then repeats it with each of them failing
// in turn. After every attempt the class must be either fully registered or entirely absent, and
// the heap's count of outstanding allocations must be back where it was.
TEST_F(ParticipantContentFiltersTest, AFailedAllocationLeavesNoClassFlagOrRecordBehind) {
  // Made without the built-in classes, because the rows register them themselves and a name that
  // is already taken would be refused.
  DDS_DomainParticipant *p = make(false);
  ASSERT_NE(p, nullptr);
  int data = 0;
  const DDS_ContentFilter user = userFilter(&data, true);
  struct Row {
    const char *name;
    // One signature for all four registrations, so a single loop can drive them; each lambda
    // ignores the arguments it has no use for.
    DDS_ReturnCode_t (*call)(DDS_DomainParticipant *, const DDS_DomainParticipantQos *, const DDS_ContentFilter *);
    // A pointer to the participant's flag for the class. It is null for the user class, which has
    // no flag; undo also uses that to choose how to remove the class.
    DDS_Long DDS_DomainParticipant::*flag;
  };
  const Row rows[] = {
      {"DDSSQL",
       [](DDS_DomainParticipant *self, const DDS_DomainParticipantQos *qos, const DDS_ContentFilter *) {
         return DDS_DomainParticipant_register_sql_filterI(self, qos);
       },
       &DDS_DomainParticipant::_sqlFilterRegistered},
      {"DDSSTRINGMATCH",
       [](DDS_DomainParticipant *self, const DDS_DomainParticipantQos *, const DDS_ContentFilter *) {
         return DDS_DomainParticipant_register_stringmatch_filterI(self);
       },
       &DDS_DomainParticipant::_stringMatchFilterRegistered},
      {"DDSPRIFLTR",
       [](DDS_DomainParticipant *self, const DDS_DomainParticipantQos *, const DDS_ContentFilter *) {
         return DDS_DomainParticipant_register_priority_filterI(self);
       },
       &DDS_DomainParticipant::_priorityFilterRegistered},
      {"UserClass",
       [](DDS_DomainParticipant *self, const DDS_DomainParticipantQos *, const DDS_ContentFilter *f) {
         return DDS_DomainParticipant_register_contentfilter(self, "UserClass", f);
       },
       nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A built-in class cannot be unregistered by name, so it goes through the built-in release.
    // That call also has to cope with the other built-in classes not being registered, as each row
    // adds just one.
    auto undo = [&] {
      if (row.flag != nullptr) {
        DDS_DomainParticipant_unregister_builtin_content_filtersI(p);
      } else {
        EXPECT_EQ(DDS_DomainParticipant_unregister_contentfilter(p, row.name), DDS_RETCODE_OK);
      }
    };
    // The participant's tables make their records as they are used, and a removed record returns
    // to its table's pool only at the database's next cleanup: registrations and removals made
    // first grow the pools as far as the sweep below will ask (as far as the per-peer initial
    // counts, 64, would have preallocated), so that each attempt allocates only what a
    // registration itself takes.
    for (int warm = 0; warm < 64; ++warm) {
      EXPECT_EQ(row.call(p, &qos_, &user), DDS_RETCODE_OK);
      undo();
    }
    // Measured after the warm-up, so the number covers what a registration takes and not the
    // growth of the pools.
    const int64_t count = countAllocations([&] { EXPECT_EQ(row.call(p, &qos_, &user), DDS_RETCODE_OK); });
    undo();
    // With a count of 0 the sweep below would not run at all, and the row would pass without
    // testing anything.
    ASSERT_GT(count, 0);
    // Once unmeasured: the thread's first failure log makes its own buffers.
    {
      ApiLogCapture log;
      DDS_ReturnCode_t rc = DDS_RETCODE_OK;
      // The result is not checked, as this run is just for its side effects, but a registration
      // that succeeded must still be undone.
      failAllocation(0, [&] { rc = row.call(p, &qos_, &user); });
      if (rc == DDS_RETCODE_OK) undo();
    }
    // A count of 5, say, gives five attempts, failing allocations 0 to 4 one at a time.
    for (int64_t n = 0; n < count; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      ApiLogCapture log;
      // Read once the log capture exists and compared while it is still alive, so memory the
      // capture itself holds does not count as a difference.
      const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
      DDS_ReturnCode_t rc = DDS_RETCODE_OK;
      ASSERT_TRUE(failAllocation(n, [&] { rc = row.call(p, &qos_, &user); }));
      // A registration may get by without the allocation that failed. That is accepted, but it is
      // undone so that the next attempt starts from the same state.
      if (rc == DDS_RETCODE_OK) {
        undo();
      } else {
        if (row.flag != nullptr) {
          EXPECT_EQ(p->*row.flag, 0);
        }
        // The listing allocates too, so it runs outside failAllocation, and it frees its names
        // before the heap count is compared.
        EXPECT_EQ(registeredNames(p).count(row.name), 0u);
      }
      // Holds on both paths: after a failure nothing may be left over, and after a success undo
      // must have given everything back.
      EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);
    }
    // The next registration works.
    EXPECT_EQ(row.call(p, &qos_, &user), DDS_RETCODE_OK);
    EXPECT_EQ(registeredNames(p).count(row.name), 1u);
    // Leaves the participant without the class, so the next row starts with none registered.
    undo();
  }
}

TEST_F(ParticipantContentFiltersTest, ListingNeedsAnOwningSequenceAndChecksItsArguments) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_registered_contentfilters(nullptr, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_registered_contentfilters(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  // An owning sequence that was larger shrinks to the names.
  DDS_StringSeq names;
  // Nine strings are more than the four classes, so the length check after the listing shows that
  // the sequence was cut and not just overwritten.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&names, 9, 9));
  EXPECT_EQ(DDS_DomainParticipant_get_registered_contentfilters(p, &names), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_StringSeq_get_length(&names), 4);
  DDS_StringSeq_finalize(&names);
  // A lent buffer's strings are not the registry's to reallocate: refused, left as it was.
  char first[] = "keep";
  char *buffer[2] = {first, nullptr};
  DDS_StringSeq lent;
  // One string in a buffer with room for two, both owned by the test.
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, buffer, 1, 2));
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_registered_contentfilters(p, &lent), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("does not own")) << log.text();
  EXPECT_EQ(DDS_StringSeq_get_length(&lent), 1);
  // The slot must still hold the same pointer, and the text behind it must be unchanged: the first
  // check would catch a replaced string, the second an overwritten one.
  EXPECT_EQ(buffer[0], first);
  EXPECT_STREQ(first, "keep");
  // Ends the loan while the local buffer still exists, so the sequence does not keep a pointer to
  // it.
  DDS_StringSeq_unloan(&lent);
}

TEST_F(ParticipantContentFiltersTest, SqlMemorySettingsFromProperties) {
  // A null size or trim means that the property is not set at all, which is a different case from
  // an empty value.
  struct Row {
    const char *size;
    const char *trim;
    DDS_Boolean result;
    DDS_UnsignedLong expectedSize;
    DDS_Boolean expectedTrim;
    bool logged;
  };
  // The number is read from the front and stops at the first character that does not fit: 12x
  // gives 12 and 0x10 gives 0. Blank text keeps the default 32768, while abc is an error. For
  // trim, YES, yes, 1 and True turn it on, but on does not. When the size is refused, trim comes
  // back false even if its own value is yes.
  const Row rows[] = {
      {nullptr, nullptr, DDS_BOOLEAN_TRUE, 32768u, DDS_BOOLEAN_FALSE, false},
      {"4096", "YES", DDS_BOOLEAN_TRUE, 4096u, DDS_BOOLEAN_TRUE, false},
      {"abc", "true", DDS_BOOLEAN_FALSE, 32768u, DDS_BOOLEAN_FALSE, true},
      {"", "1", DDS_BOOLEAN_TRUE, 32768u, DDS_BOOLEAN_TRUE, false},
      {"   ", "True", DDS_BOOLEAN_TRUE, 32768u, DDS_BOOLEAN_TRUE, false},
      {"12x", "no", DDS_BOOLEAN_TRUE, 12u, DDS_BOOLEAN_FALSE, false},
      {" 100", "on", DDS_BOOLEAN_TRUE, 100u, DDS_BOOLEAN_FALSE, false},
      // Decimal even with a leading zero; -1 is the largest size.
      {"010", "FALSE", DDS_BOOLEAN_TRUE, 10u, DDS_BOOLEAN_FALSE, false},
      {"-1", "0", DDS_BOOLEAN_TRUE, 0xFFFFFFFFu, DDS_BOOLEAN_FALSE, false},
      {"0x10", nullptr, DDS_BOOLEAN_TRUE, 0u, DDS_BOOLEAN_FALSE, false},
      // Outside the 32-bit range: refused, not wrapped to some other size.
      {"2147483648", "yes", DDS_BOOLEAN_FALSE, 32768u, DDS_BOOLEAN_FALSE, true},
      {"-2147483649", "yes", DDS_BOOLEAN_FALSE, 32768u, DDS_BOOLEAN_FALSE, true},
      {"99999999999999999999", "yes", DDS_BOOLEAN_FALSE, 32768u, DDS_BOOLEAN_FALSE, true},
      {"-2147483648", "yes", DDS_BOOLEAN_TRUE, 0x80000000u, DDS_BOOLEAN_TRUE, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.size != nullptr ? row.size : "(none)") + " / " + (row.trim != nullptr ? row.trim : "(none)"));
    DDS_DomainParticipantQos qos;
    // A new QoS for each row, so a property set by one row cannot reach the next.
    DDS_DomainParticipantQos_initialize(&qos);
    if (row.size != nullptr) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(
                    &qos.property, "dds.content_filter.sql.deserialized_sample.min_buffer_size", row.size,
                    DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    if (row.trim != nullptr) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(
                    &qos.property, "dds.content_filter.sql.deserialized_sample.trim_to_size", row.trim,
                    DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    // The settings are then changed to 1 and true, values unlike the defaults. A row that expects
    // 32768 and false thus proves that the call wrote them itself.
    DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
    settings.deserialized_sample.min_buffer_size = 1;
    settings.deserialized_sample.trim_to_size = DDS_BOOLEAN_TRUE;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_sqlfilter_memory_magement_property(&settings, &qos), row.result);
    EXPECT_EQ(settings.deserialized_sample.min_buffer_size, row.expectedSize);
    EXPECT_EQ(settings.deserialized_sample.trim_to_size, row.expectedTrim);
    // Compared with the row's flag in both directions: refused sizes must be logged, and accepted
    // ones must not be.
    EXPECT_EQ(log.contains("Error reading property dds.content_filter.sql.deserialized_sample.min_buffer_size"),
              row.logged)
        << log.text();
    DDS_DomainParticipantQos_finalize(&qos);
  }
}

TEST_F(ParticipantContentFiltersTest, ContentFilteredTopicArgumentsAreCheckedInOrder) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // A topic record of this participant and one of another; the checks never reach the topic's
  // presentation object.
  DDS_Topic mine{};
  mine._description._participant = p;
  DDS_Topic foreign{};
  // The topic's own address serves as the other participant: it is not null and cannot equal p,
  // which is all the comparison needs.
  foreign._description._participant = reinterpret_cast<DDS_DomainParticipant *>(&foreign);
  DDS_StringSeq none;
  // 100 and 101 parameters lie on either side of the limit, as the names of 255 and 256 characters
  // do for theirs.
  DDS_StringSeq hundred;
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&hundred, 100, 100));
  DDS_StringSeq hundredOne;
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&hundredOne, 101, 101));
  const std::string name255(255, 't');
  const std::string name256(256, 't');
  // The fields from self to filter are the call's arguments in their order; message is the log
  // text that shows which check stopped the call.
  struct Row {
    const char *what;
    DDS_DomainParticipant *self;
    const char *name;
    DDS_Topic *related;
    const char *expression;
    const DDS_StringSeq *parameters;
    const char *filter;
    const char *message;
  };
  // The last two rows use the participant check, which comes late, to prove that earlier checks
  // passed. A 255-character name with 100 parameters gets that far, so both limits are inclusive.
  // An empty expression gets that far with MyFilter, so it is refused just for the SQL and
  // string-match classes.
  const Row rows[] = {
      {"null self", nullptr, "cft", &mine, "x > 1", &none, "DDSSQL", "Bad parameter: self"},
      {"null name", p, nullptr, &mine, "x > 1", &none, "DDSSQL", "Bad parameter: name"},
      {"256-character name", p, name256.c_str(), &mine, "x > 1", &none, "DDSSQL", "Bad parameter: name"},
      {"null related topic", p, "cft", nullptr, "x > 1", &none, "DDSSQL", "Bad parameter: related_topic"},
      {"null expression", p, "cft", &mine, nullptr, &none, "DDSSQL", "Bad parameter: filter_expression"},
      {"null parameters", p, "cft", &mine, "x > 1", nullptr, "DDSSQL", "Bad parameter: filter_parameters"},
      {"null class", p, "cft", &mine, "x > 1", &none, nullptr, "Bad parameter: filter_name"},
      {"empty SQL expression", p, "cft", &mine, "", &none, "DDSSQL", "filter_expression empty"},
      {"empty string-match expression", p, "cft", &mine, "", &none, "DDSSTRINGMATCH", "filter_expression empty"},
      {"101 parameters", p, "cft", &mine, "x > 1", &hundredOne, "DDSSQL",
       "filter_parameters length not in range [0,100]"},
      {"another participant's topic", p, "cft", &foreign, "x > 1", &none, "DDSSQL", "not in same participant"},
      {"another participant's topic, 255-character name, 100 parameters", p, name255.c_str(), &foreign, "x > 1",
       &hundred, "DDSSQL", "not in same participant"},
      {"user class, empty expression, another participant's topic", p, "cft", &foreign, "", &none, "MyFilter",
       "not in same participant"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_contentfilteredtopic_with_filter(row.self, row.name, row.related,
                                                                           row.expression, row.parameters,
                                                                           row.filter),
              nullptr);
    EXPECT_TRUE(log.contains(row.message)) << log.text();
  }
  // The short form checks the same way with the SQL class.
  {
    ApiLogCapture log;
    // No class is named here, yet the empty expression is refused, which shows that the SQL
    // class's rule applies.
    EXPECT_EQ(DDS_DomainParticipant_create_contentfilteredtopic(p, "cft", &mine, "", &none), nullptr);
    EXPECT_TRUE(log.contains("filter_expression empty")) << log.text();
  }
  DDS_StringSeq_finalize(&hundred);
  DDS_StringSeq_finalize(&hundredOne);
}

TEST_F(ParticipantContentFiltersTest, DeletingAndListingContentFilteredTopics) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(nullptr, nullptr), DDS_RETCODE_BAD_PARAMETER);
  // Deleting a null topic succeeds and does nothing, provided the participant itself is valid.
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(p, nullptr), DDS_RETCODE_OK);
  DDS_ContentFilteredTopic foreign{};
  // A participant pointer that differs from p makes this a topic of another participant, which p
  // must refuse to delete.
  foreign._description._participant = reinterpret_cast<DDS_DomainParticipant *>(&foreign);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(p, &foreign), DDS_RETCODE_ILLEGAL_OPERATION);
    EXPECT_TRUE(log.contains("illegal operation")) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_get_contentfilteredtopics(nullptr, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_contentfilteredtopics(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  // None yet: an owning sequence and a loaned one both come back empty.
  DDS_ContentFilteredTopicSeq owning;
  ASSERT_TRUE(DDS_ContentFilteredTopicSeq_set_length(&owning, 0));
  EXPECT_EQ(DDS_DomainParticipant_get_contentfilteredtopics(p, &owning), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ContentFilteredTopicSeq_get_length(&owning), 0);
  DDS_ContentFilteredTopicSeq_finalize(&owning);
  // The slots start filled and the loan has length 2, so a length of 0 afterwards must come from
  // the call. Unlike the listing of filter names, this one accepts a lent buffer.
  DDS_ContentFilteredTopic *slots[2] = {&foreign, &foreign};
  DDS_ContentFilteredTopicSeq lent;
  ASSERT_TRUE(DDS_ContentFilteredTopicSeq_loan_contiguous(&lent, slots, 2, 2));
  EXPECT_EQ(DDS_DomainParticipant_get_contentfilteredtopics(p, &lent), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ContentFilteredTopicSeq_get_length(&lent), 0);
  DDS_ContentFilteredTopicSeq_unloan(&lent);
}

// Walks through the refusals in the order of the checks: the participant, the name, the type name,
// whether the participant is enabled, and last that multitopics are unsupported. Each call gets
// one step further than the one before.
TEST_F(ParticipantContentFiltersTest, MultitopicsAreRefused) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_create_multitopic(nullptr, "m", "T", "SELECT", nullptr), nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_multitopic(p, nullptr, "T", "SELECT", nullptr), nullptr);
    EXPECT_TRUE(log.contains("Bad parameter: name")) << log.text();
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_multitopic(p, "m", nullptr, "SELECT", nullptr), nullptr);
    EXPECT_TRUE(log.contains("Bad parameter: type_name")) << log.text();
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_multitopic(p, "m", "T", "SELECT", nullptr), nullptr);
    EXPECT_TRUE(log.contains("not enabled")) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_delete_multitopic(nullptr, nullptr), DDS_RETCODE_BAD_PARAMETER);
  // The enabled check comes before any look at the multitopic, so a null one gives NOT_ENABLED
  // here and UNSUPPORTED once the participant is enabled.
  EXPECT_EQ(DDS_DomainParticipant_delete_multitopic(p, nullptr), DDS_RETCODE_NOT_ENABLED);
  // Fatal, since the checks below expect a different refusal from an enabled participant; the
  // failed step is printed to show where enabling stopped.
  ASSERT_EQ(side(0)->enable(), DDS_RETCODE_OK) << side(0)->failedStep();
  ASSERT_TRUE(DDS_Entity_is_enabled(&p->_entity));
  {
    ApiLogCapture log;
    // The same arguments as in the call that failed with not enabled, so the new message is due to
    // the participant's state alone.
    EXPECT_EQ(DDS_DomainParticipant_create_multitopic(p, "m", "T", "SELECT", nullptr), nullptr);
    EXPECT_TRUE(log.contains("unsupported")) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_delete_multitopic(p, nullptr), DDS_RETCODE_UNSUPPORTED);
}

}  // namespace
}  // namespace korvane::test
