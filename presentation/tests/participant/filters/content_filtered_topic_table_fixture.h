// Test fixture for content-filtered topics: the topic fixture with the filter-type,
// content-filtered topic and reader-association tables, the content-filter property pool, an
// enabled topic "Square" of type "Shape", a recording stand-in filter type "Stand" and readers of
// a recording service.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/participant_dispatch.h"
#include "platform/md5.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/tests/participant/topics/topic_fixture.h"

namespace korvane::test {

// A filter type that records its calls. Its filterData is the recorder itself.
struct RecordingFilter {
  // One entry per compile call. The expression and parameters are copied, so an entry stays
  // readable after the caller's buffers are gone; previous is only the pointer, kept for
  // comparison.
  struct Compile {
    std::string expression;
    std::vector<std::string> parameters;
    void *previous;
  };
  std::vector<Compile> compiles;
  std::vector<void *> finalized;
  int answer = 0;                 // the error code compile returns
  std::string refused;            // a parameter that compile refuses with 1, whatever the answer
  // The first successful compile yields 0x1000 and the next 0x1001. A failing compile does not
  // advance it, so tests can name the expected handles outright.
  uintptr_t nextHandle = 0x1000;  // compiled data handed out, one per successful compile

  static int compile(void *self, void **compiledData, const char *expression, const PRESSequenceString *parameters,
                     const void *, const char *, void *oldCompiledData) {
    auto *me = static_cast<RecordingFilter *>(self);
    Compile c{expression != nullptr ? expression : "", {}, oldCompiledData};
    // The parameters arrive packed one after another, and length counts bytes, not strings. With
    // "'3'" and "'4'" packed into a length of 8, at goes 0, 4, 8 and the loop ends. A null
    // sequence or a null buffer records no parameters.
    for (int32_t at = 0; parameters != nullptr && parameters->buffer != nullptr && at < parameters->length;) {
      c.parameters.emplace_back(parameters->buffer + at);
      at += static_cast<int32_t>(c.parameters.back().size()) + 1;
    }
    int code = me->answer;
    // The refusal overrides answer, so a single parameter value can make one compile fail while
    // the others still succeed.
    for (const std::string &p : c.parameters) {
      if (!me->refused.empty() && p == me->refused) code = 1;
    }
    // Recorded whatever the outcome, so the size of compiles tells whether the filter was reached
    // at all, even when the compile is refused.
    me->compiles.push_back(c);
    *compiledData = code == 0 ? reinterpret_cast<void *>(me->nextHandle++) : nullptr;
    return code;
  }
  static int evaluate(void *, void *, const void *, const void *) { return 1; }
  static void finalize(void *self, void *compiledData) {
    static_cast<RecordingFilter *>(self)->finalized.push_back(compiledData);
  }
  // filterData is a plain pointer to this object, so the recorder has to stay at its address while
  // the filter can still be called.
  PRESContentFilter filter() {
    PRESContentFilter f;
    PRESContentFilter_initialize(&f);
    f.compile = &compile;
    f.evaluate = &evaluate;
    f.finalize = &finalize;
    f.filterData = this;
    return f;
  }
};

// A service whose notifyOfContentFilterPolicyChange records every call.
struct RecordingService {
  PRESService table{};  // first: the service record begins with its method table
  struct Notification {
    PRESPsReader *reader;
    PRESContentFilterPolicy policy;
    std::string expression;
    std::vector<std::string> parameters;
  };
  std::vector<Notification> notifications;
  // Handed back from each notification; a test changes it to choose the outcome the caller sees.
  int answer = 1;

  RecordingService() {
    // The lambda captures nothing, so it converts to a plain function pointer. It finds its
    // recorder by casting the service pointer back, which works only while table is the first
    // member.
    table.notifyOfContentFilterPolicyChange = [](PRESService *service, void *reader, int, const void *policy,
                                                 const void *property, REDAWorker *) {
      auto *me = reinterpret_cast<RecordingService *>(service);
      const auto *p = static_cast<const PRESContentFilterProperty *>(property);
      Notification n{static_cast<PRESPsReader *>(reader), *static_cast<const PRESContentFilterPolicy *>(policy),
                     p->filterExpression, {}};
      const char *at = p->parameters;
      // Here the walk is bounded by the number of strings, not by a byte length as in
      // RecordingFilter::compile; each step skips one string and its terminator.
      for (int32_t i = 0; i < p->parameterCount; ++i, at += std::strlen(at) + 1) n.parameters.emplace_back(at);
      me->notifications.push_back(n);
      return me->answer;
    };
  }
};

// A reader of a service: the endpoint head is all the content-filtered topics read.
struct FakeReader {
  // get() presents this head as a whole reader, so code that reads past the endpoint head would
  // leave the object. The service is held by pointer and must outlive the reader.
  PRESLocalEndpoint head{};
  explicit FakeReader(RecordingService *service) { head.service = &service->table; }
  PRESPsReader *get() { return reinterpret_cast<PRESPsReader *>(&head); }
};

// A parameter buffer as the function interface hands it over: the string pointers, then the
// strings, in one aligned heap block.
inline char **parameterBuffer(const std::vector<std::string> &parameters) {
  // With 8-byte pointers, {"'1'", "'2'"} needs 16 bytes for the pointers and 4 for each string, 24
  // in all. pointers[0] then refers to offset 16 and pointers[1] to offset 20.
  size_t size = parameters.size() * sizeof(char *);
  for (const std::string &p : parameters) size += p.size() + 1;
  void *block = nullptr;
  // An empty list still asks for one byte, so the allocation is never of size zero. The alignment
  // of 8 suits the pointers at the start of the block.
  QEXOsapiHeap_allocateBufferAligned(&block, size == 0 ? 1 : size, 8);
  auto **pointers = static_cast<char **>(block);
  char *at = reinterpret_cast<char *>(pointers + parameters.size());
  for (size_t i = 0; i < parameters.size(); ++i) {
    std::memcpy(at, parameters[i].c_str(), parameters[i].size() + 1);
    pointers[i] = at;
    at += parameters[i].size() + 1;
  }
  return pointers;
}

// count filter parameters, 'p0' to 'p<count - 1>'.
inline std::vector<std::string> numbered(int count) {
  std::vector<std::string> out;
  // The quotes are part of each string, so numbered(100) holds "'p99'" at index 99, which is what
  // the expression's %99 refers to.
  for (int i = 0; i < count; ++i) out.push_back("'p" + std::to_string(i) + "'");
  return out;
}

// Returns a heap copy that the caller owns. The length passed leaves out the terminator although
// the copy writes it, so this relies on the string allocation adding that byte.
inline char *heapString(const char *text) {
  char *s = nullptr;
  QEXOsapiHeap_allocateString(&s, std::strlen(text));
  std::memcpy(s, text, std::strlen(text) + 1);
  return s;
}

// Adds the filter tables to the participant that the base fixture builds. SetUp goes from the
// filter types to the topic tables that refer to them, and TearDown takes them down in the
// opposite order. The helpers read counts straight from the records, so tests can check that
// references are given back.
class ContentFilteredTopicTest : public TopicTest {
 protected:
  void SetUp() override {
    TopicTest::SetUp();
    // A fatal failure inside the base SetUp only returns from that method, so without this check
    // the lines below would go on with a participant that was not fully built.
    if (HasFatalFailure()) return;
    // Every other entry fails: the record finalizer calls its own kind's entry only.
    static const PRESPsServiceEntityFinalizeFunction wrongEntry = [](void *, void *, REDAWorker *) {
      ADD_FAILURE() << "the finalizer of another kind of record was called";
    };
    me_->userObjectFinalizer.reader = {wrongEntry, nullptr};
    me_->userObjectFinalizer.writer = {wrongEntry, nullptr};
    me_->userObjectFinalizer.readerGroup = {wrongEntry, nullptr};
    me_->userObjectFinalizer.writerGroup = {wrongEntry, nullptr};
    me_->userObjectFinalizer.readCondition = {wrongEntry, nullptr};
    me_->userObjectFinalizer.topicQuery = {wrongEntry, nullptr};
    me_->userObjectFinalizer.topic = {wrongEntry, nullptr};
    // The fixture itself is the finalizer's first argument, which lets the static
    // finalizeUserObject reach its list.
    me_->userObjectFinalizer.contentFilteredTopic = {&finalizeUserObject, this};
    me_->userObjectFinalizer.flowController = {wrongEntry, nullptr};
    // A non-zero size gives each content-filtered topic a user object, aligned to 8, whose
    // finalization the tests can follow.
    me_->_property.contentFilteredTopicUserObjectSize = cftUserObjectSize_;
    me_->_property.contentFilteredTopicUserObjectAlignment = 8;
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_.get());
    PRESParticipantFilterTypeTable filters{};
    const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    ASSERT_EQ(1, PRESParticipantFilterTypeTable_create(&filters, database_, me_->tableEa, me_->recordEa, &strings,
                                                       &me_->serviceList, &growth, 4, worker_));
    // Only the table and its cursor are kept on the participant. TearDown puts the rest of the
    // structure together again, because strings is a local of this method.
    me_->contentFilterTypeTable = filters.table;
    me_->contentFilterTypeCursorPerWorker = filters.cursorPerWorker;
    // Needs the filter type table stored just above, as the default filter is registered in it
    // like any other type.
    ASSERT_EQ(1, PRESContentFilteredTopic_registerDefaultFilter(me_.get(), worker_));
    ASSERT_EQ(1, PRESParticipant_createContentFilteredTopicTable(me_.get(), worker_));
    ASSERT_EQ(1, PRESParticipant_createContentFilteredGroupTable(me_.get(), worker_));
    const REDAFastBufferPoolProperty pool = {{2, -1, -1}, 0, 0, 0};
    me_->contentFilterPropertyPool = REDAFastBufferPool_new(propertyMaxLength_, 8, &pool);
    ASSERT_NE(nullptr, me_->contentFilterPropertyPool) << log_.text();
    related_ = create("Square");
    ASSERT_NE(nullptr, related_);
    // The recorder behind this filter is a member, so it is still alive when TearDown destroys the
    // filter types.
    PRESContentFilter f = stand_.filter();
    ASSERT_EQ(1, PRESParticipant_registerContentFilterType(me_.get(), nullptr, "Stand", &f, 1, worker_));
  }

  void TearDown() override {
    PRESParticipant_destroyContentFilteredGroupTable(me_.get(), worker_);
    PRESParticipant_destroyContentFilteredTopicTable(me_.get(), worker_);
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_.get());
    PRESParticipantFilterTypeTable filters = {me_->contentFilterTypeTable, me_->contentFilterTypeCursorPerWorker,
                                              me_->recordEa, &strings, &me_->serviceList};
    PRESParticipantFilterTypeTable_destroy(&filters, database_, worker_);
    // The content-filtered topics' records are reclaimed (and their finalizer run) here.
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    // Deleted after the cleanup, so the pool still exists while the record finalizers run.
    REDAFastBufferPool_delete(me_->contentFilterPropertyPool);
    TopicTest::TearDown();
  }

  static void finalizeUserObject(void *self, void *userObject, REDAWorker *) {
    static_cast<ContentFilteredTopicTest *>(self)->finalizedUserObjects_.push_back(userObject);
  }

  // The parameter block is built on the heap and passes to the creation call, which frees it even
  // when it refuses, so tests never free it. Without parameters a null buffer goes with a count of
  // 0. A null filterClass selects the default filter.
  PRESContentFilteredTopic *createCft(const char *name, const char *expression,
                                      const std::vector<std::string> &parameters = {},
                                      const char *filterClass = "Stand", int *failReason = nullptr) {
    char **buffer = parameters.empty() ? nullptr : parameterBuffer(parameters);
    return PRESParticipant_createContentFilteredTopic(me_.get(), failReason, name, related_, expression, buffer,
                                                      static_cast<int32_t>(parameters.size()), filterClass, nullptr,
                                                      worker_);
  }
  // Each live content-filtered topic counts as one local endpoint of its related topic, which is
  // what keeps that topic from being deleted first.
  int32_t relatedEndpoints() { return counts(related_).localEndpointCount; }
  // Returns -1 for a name that is not registered. rw also starts at -1, so a record that cannot be
  // reached is not mistaken for a filter type with no references.
  int32_t filterReferences(const char *filterName) {
    PRESContentFilter f{};
    REDAWeakReference wr{};
    if (!PRESParticipant_lookupContentFilterType(me_.get(), filterName, &f, &wr, 0, worker_)) return -1;
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->contentFilterTypeCursorPerWorker->_objectPerWorker));
    PRESContentFilterTypeRW rw{-1, {}};
    REDACursor_start(c, nullptr);
    if (REDACursor_gotoWeakReference(c, nullptr, &wr)) REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0);
    REDACursor_finish(c);
    return rw._referenceCount;
  }
  int32_t associated(PRESContentFilteredTopic *topic) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->contentFilteredTopicCursorPerWorker->_objectPerWorker));
    int32_t n = -1;
    REDACursor_start(c, nullptr);
    if (REDACursor_gotoWeakReference(c, nullptr, &topic->_selfWR)) {
      // Copies just the one counter out of the record by its offset; n stays -1 if the record was
      // not found.
      REDACursor_copyReadWriteArea(c, nullptr, &n, sizeof n, offsetof(PRESContentFilteredTopicRW, _numLocalEndpoint),
                                   0);
    }
    REDACursor_finish(c);
    return n;
  }
  int groupRecords() { return tableCount(me_->contentFilteredGroupCursorPerWorker); }
  // Destroying a topic leaves its record to be reclaimed later; this forces that in the middle of
  // a test, so that the user object finalizer has run before its list is checked.
  void reclaim() {
    int canBeDeleted = 0;
    EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
  }

  // SetUp reads this and propertyMaxLength_, so a derived fixture has to change them before SetUp
  // runs, for example in its constructor.
  int32_t cftUserObjectSize_ = 24;
  int32_t propertyMaxLength_ = 256;
  PRESTopic *related_ = nullptr;
  RecordingFilter stand_;
  std::vector<void *> finalizedUserObjects_;
};

}  // namespace korvane::test
