/*
 * Decides, for a sample about to be written, which readers' filters let it pass, and hands back
 * their cookies. Attach builds the per-writer state, adoption of a compiled program enters a
 * reader under its cookie, evaluation runs the programs, and detach frees everything. Results are
 * cached per GUID, and an epoch counter shared by the reader list and the cache marks cached
 * results stale whenever a reader is entered, changed or removed. Evaluation returns a sequence
 * that belongs to the writer state, so the next evaluation overwrites it and calls on one writer
 * must not overlap.
 */
#include "api/filter/sql_writer.h"

#include <climits>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_program.h"
#include "containers/buffer_pool.h"
#include "containers/skiplist_default_allocator.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_sql_filter.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr const char *ATTACH = "DDS_SqlFilter_writerAttach";
constexpr const char *COMPILE = "DDS_SqlFilter_writerCompile";
constexpr const char *EVALUATE = "DDS_SqlFilter_writerEvaluate";

const QEXLogMessage WRITER_FAILURE_s = {QEXLog_makeId(M, 0x2C, 0x10), "!%s\n"};
const QEXLogMessage WRITER_CREATE_FAILURE_s = {QEXLog_makeId(M, 0x2C, 0x11), "!create %s\n"};
const QEXLogMessage WRITER_ADD_FAILURE_s = {QEXLog_makeId(M, 0x2C, 0x12), "!add %s\n"};

// Cookies order by their octets, a shorter one before a longer one it begins.
int compareCookies(const DDS_Cookie_t *left, const DDS_Cookie_t *right) {
  DDS_OctetSeq *l = const_cast<DDS_OctetSeq *>(&left->value);
  DDS_OctetSeq *r = const_cast<DDS_OctetSeq *>(&right->value);
  const DDS_Long ll = DDS_OctetSeq_get_length(l);
  const DDS_Long rl = DDS_OctetSeq_get_length(r);
  const DDS_Long common = ll < rl ? ll : rl;
  // With an empty cookie on either side memcmp is skipped, because the buffer of an empty sequence
  // may be null; the lengths alone then decide.
  if (common > 0) {
    const int c = std::memcmp(DDS_OctetSeq_get_contiguous_buffer(l), DDS_OctetSeq_get_contiguous_buffer(r),
                              static_cast<size_t>(common));
    if (c != 0) {
      return c;
    }
  }
  // Reached when the common octets are equal: {1,2} against {1,2,0} has common = 2 and gives -1,
  // and two empty cookies give 0.
  return ll < rl ? -1 : (ll > rl ? 1 : 0);
}

// Both arguments are reader entries or bare cookies: a reader entry begins with its cookie.
int compareReaders(const void *node, const void *search) {
  return compareCookies(static_cast<const DDS_Cookie_t *>(node), static_cast<const DDS_Cookie_t *>(search));
}

constexpr size_t kGuidOffset = offsetof(DDS_SqlFilterWriterGuidEntry, guid);

// Adds the same offset to both arguments, so a bare GUID cannot be passed as the search argument;
// it has to go through guidSearchKey first.
int compareGuids(const void *node, const void *search) {
  return std::memcmp(static_cast<const char *>(node) + kGuidOffset, static_cast<const char *>(search) + kGuidOffset,
                     sizeof(DDS_GUID_t));
}

// Turns a bare GUID into the pointer compareGuids expects, one that reaches the GUID once
// kGuidOffset is added. The result does not point to a real entry and must be used for nothing but
// searches.
const void *guidSearchKey(const DDS_GUID_t *guid) {
  return REDASkiplist_searchKey<kGuidOffset>(guid);
}

// A cookie whose octets the sequence API can read: contiguous (or empty).
bool cookieReadable(const DDS_Cookie_t *cookie) {
  DDS_OctetSeq *value = const_cast<DDS_OctetSeq *>(&cookie->value);
  return DDS_OctetSeq_get_length(value) == 0 || DDS_OctetSeq_get_contiguous_buffer(value) != nullptr;
}

DDS_SqlFilterWriterReader *findReader(DDS_SqlFilterWriterFilterData *writer, const DDS_Cookie_t *cookie) {
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&writer->readers, &node, &found, cookie);
  return found ? static_cast<DDS_SqlFilterWriterReader *>(node->userData) : nullptr;
}

// Frees what a reader entry owns and gives its memory back to the pool. The caller must already
// have taken the entry off the readers list, or be tearing that list down, because the list
// compares through the cookie destroyed here.
void releaseReader(DDS_SqlFilterWriterFilterData *writer, DDS_SqlFilterWriterReader *reader) {
  DDS_SqlFilter_finalize(nullptr, reader->program);
  reader->program = nullptr;
  // The entry was built by placement new in a pool buffer, so nothing else would run the cookie's
  // destructor.
  reader->cookie.~DDS_Cookie_t();
  REDAFastBufferPool_returnBuffer(writer->reader_data_pool, reader);
}

// Removes and releases the reader with cookie; every passing list becomes stale, since any of
// them may refer to it.
void forgetReader(DDS_SqlFilterWriterFilterData *writer, const DDS_Cookie_t *cookie) {
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&writer->readers, cookie);
  if (node == nullptr) {
    return;
  }
  // The entry pointer is taken from the node before the node is freed, and the entry is released
  // last.
  auto *reader = static_cast<DDS_SqlFilterWriterReader *>(node->userData);
  REDASkiplist_freeNode(&writer->readers, node);
  releaseReader(writer, reader);
  // Cached passing arrays may still hold the pointer just released. Raising the epoch makes
  // guidEntry report them as fresh, so they are rebuilt before being read.
  ++writer->epoch;
}

void freePassing(DDS_SqlFilterWriterGuidEntry *entry) {
  if (entry->passing != nullptr) {
    QEXOsapiHeap_freeArray(entry->passing);
  }
  entry->passing = nullptr;
  entry->passing_length = 0;
  entry->passing_maximum = 0;
}

// Appends reader to the entry's passing array; false when the array cannot grow.
bool addPassing(DDS_SqlFilterWriterGuidEntry *entry, DDS_SqlFilterWriterReader *reader) {
  if (entry->passing_length == entry->passing_maximum) {
    // Stops before the doubling below could overflow int32_t.
    if (entry->passing_maximum > INT32_MAX / 2) {
      return false;
    }
    // Capacity goes 4, 8, 16 and so on: the fifth passing reader finds length 4 equal to maximum 4
    // and grows the array to 8.
    const int32_t grown = entry->passing_maximum == 0 ? 4 : entry->passing_maximum * 2;
    // Growth works on a local pointer, and the entry's pointer and maximum are changed after it
    // succeeds, so that the two stay in step.
    DDS_SqlFilterWriterReader **bigger = entry->passing;
    if (bigger == nullptr ? QEXOsapiHeap_allocateArray(&bigger, static_cast<size_t>(grown),
                                                       "DDS_SqlFilterWriterReader *") == nullptr
                          : QEXOsapiHeap_reallocateArray(&bigger, static_cast<size_t>(grown),
                                                         "DDS_SqlFilterWriterReader *") == nullptr) {
      return false;
    }
    entry->passing = bigger;
    entry->passing_maximum = grown;
  }
  entry->passing[entry->passing_length++] = reader;
  return true;
}

// Sets the fields without freeing anything, so it is meant for raw pool memory or a new writer; on
// an entry that already has a passing array it would lose that array.
void initializeGuidEntry(DDS_SqlFilterWriterGuidEntry *entry, bool cached) {
  REDAInlineListNode_init(&entry->lru_node);
  std::memset(&entry->guid, 0, sizeof entry->guid);
  entry->passing = nullptr;
  entry->passing_length = 0;
  entry->passing_maximum = 0;
  entry->epoch = 0;
  entry->cached = cached;
}

// The cache entry for guid: found (and made most recently used), or a new one from the pool, or the
// least recently used one taken over. The uncached entry when the cache holds no entries at all;
// null when a new entry cannot be listed.
DDS_SqlFilterWriterGuidEntry *guidEntry(DDS_SqlFilterWriterFilterData *writer, const DDS_GUID_t *guid, bool *fresh) {
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&writer->guid_cache, &node, &found, guidSearchKey(guid));
  if (found) {
    auto *entry = static_cast<DDS_SqlFilterWriterGuidEntry *>(node->userData);
    // Moving the entry to the back keeps the list ordered from least to most recently used, which
    // is what the takeover below relies on when it picks the first node.
    REDAInlineList_removeNodeEA(&writer->guid_lru, &entry->lru_node);
    REDAInlineList_addNodeToBackEA(&writer->guid_lru, &entry->lru_node);
    *fresh = entry->epoch != writer->epoch;
    return entry;
  }
  *fresh = true;
  DDS_SqlFilterWriterGuidEntry *entry = nullptr;
  if (REDASkiplist_getNodeCount(&writer->guid_cache) < writer->guid_cache_maximum) {
    entry = static_cast<DDS_SqlFilterWriterGuidEntry *>(REDAFastBufferPool_getBuffer(writer->guid_entry_pool));
    if (entry != nullptr) {
      initializeGuidEntry(entry, true);
    }
  }
  // Reached both when the cache is at its maximum and when the pool has no buffer to give; either
  // way an existing entry is reused if there is one.
  if (entry == nullptr) {
    REDAInlineListNode *oldest = REDAInlineList_getFirst(&writer->guid_lru);
    // No entry can be taken over, for instance with a cache maximum of 0. The writer's single
    // uncached entry then serves the call, and as fresh is already true its list is computed again
    // each time.
    if (oldest == nullptr) {
      DDS_SqlFilterWriterGuidEntry *uncached = &writer->uncached;
      uncached->passing_length = 0;
      uncached->guid = *guid;
      return uncached;
    }
    // The cast from list node to entry requires lru_node to be the first member of
    // DDS_SqlFilterWriterGuidEntry.
    entry = reinterpret_cast<DDS_SqlFilterWriterGuidEntry *>(oldest);
    REDAInlineList_removeNodeEA(&writer->guid_lru, &entry->lru_node);
    // The old GUID is still the entry's key in the skip list, so the node must be removed before
    // the new GUID is written below; otherwise the search would miss it.
    REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&writer->guid_cache, guidSearchKey(&entry->guid));
    if (removed != nullptr) {
      REDASkiplist_freeNode(&writer->guid_cache, removed);
    }
    // Just the length is reset: the passing array and its maximum stay with the entry, so the next
    // GUID reuses the memory.
    entry->passing_length = 0;
    entry->epoch = 0;
  }
  entry->guid = *guid;
  int exists = 0;
  if (REDASkiplist_assertNodeEA(&writer->guid_cache, &exists, entry, 0, 0) == nullptr) {
    DDSLog_error(SUB, EVALUATE, &WRITER_ADD_FAILURE_s, "cache entry");
    // The array must go before the buffer returns to the pool, since initializeGuidEntry
    // overwrites the pointer when the buffer is handed out again.
    freePassing(entry);
    REDAFastBufferPool_returnBuffer(writer->guid_entry_pool, entry);
    return nullptr;
  }
  REDAInlineList_addNodeToBackEA(&writer->guid_lru, &entry->lru_node);
  return entry;
}

// Lends the result sequence an element array of at least count entries.
bool reserveCookies(DDS_SqlFilterWriterFilterData *writer, int32_t count) {
  // The sequence starts with the writer's built-in array of two, so one or two passing readers
  // need no allocation. A third brings an array of exactly 3, which later calls keep using until
  // more are needed.
  if (count <= DDS_CookieSeq_get_maximum(&writer->cookies)) {
    return true;
  }
  DDS_Cookie_t **array = nullptr;
  if (QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(count), "DDS_Cookie_t *") == nullptr) {
    DDSLog_error(SUB, EVALUATE, &WRITER_CREATE_FAILURE_s, "allocate passed readers array");
    return false;
  }
  // The sequence still points to the old array, so the loan has to end before that array is freed;
  // the new one is allocated first so that a failed allocation leaves the old loan intact.
  if (!DDS_CookieSeq_unloan(&writer->cookies)) {
    DDSLog_error(SUB, EVALUATE, &WRITER_FAILURE_s, "unloan");
    QEXOsapiHeap_freeArray(array);
    return false;
  }
  if (writer->passed_readers != nullptr) {
    QEXOsapiHeap_freeArray(writer->passed_readers);
    writer->passed_readers = nullptr;
  }
  // Null records that the sequence holds no loan at this moment; destroyWriter reads this to
  // decide whether to unloan.
  writer->cookie_buffer = nullptr;
  if (!DDS_CookieSeq_loan_discontiguous(&writer->cookies, array, 0, count)) {
    DDSLog_error(SUB, EVALUATE, &WRITER_FAILURE_s, "loan");
    QEXOsapiHeap_freeArray(array);
    // Lend the default array again, so that the sequence never owns a buffer of its own.
    if (DDS_CookieSeq_loan_discontiguous(&writer->cookies, writer->default_cookie_buffer, 0, 2)) {
      writer->cookie_buffer = writer->default_cookie_buffer;
    }
    return false;
  }
  writer->passed_readers = array;
  writer->cookie_buffer = array;
  return true;
}

// Also cleans up after an attach that failed halfway, hence the checks on each part. The order
// matters: entries go back to their pools while the lists are walked, the lists are finalized
// before the allocator they share is deleted, and the pools go last.
void destroyWriter(DDS_SqlFilterWriterFilterData *writer) {
  DDS_SqlFilterWriter_deleteTypeSupportI(writer->type_support);
  writer->type_support = nullptr;
  if (REDASkiplist_isInitialized(&writer->guid_cache)) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&writer->guid_cache, &node);
    while (REDASkiplist_gotoNextNode(&writer->guid_cache, &node)) {
      auto *entry = static_cast<DDS_SqlFilterWriterGuidEntry *>(node->userData);
      freePassing(entry);
      REDAFastBufferPool_returnBuffer(writer->guid_entry_pool, entry);
    }
    REDASkiplist_finalize(&writer->guid_cache);
  }
  if (REDASkiplist_isInitialized(&writer->readers)) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&writer->readers, &node);
    while (REDASkiplist_gotoNextNode(&writer->readers, &node)) {
      // The walk goes on through the skip list nodes, which stay in place until the list is
      // finalized; just the entry they refer to is released here.
      releaseReader(writer, static_cast<DDS_SqlFilterWriterReader *>(node->userData));
    }
    REDASkiplist_finalize(&writer->readers);
  }
  freePassing(&writer->uncached);
  if (writer->cookie_buffer != nullptr) {
    DDS_CookieSeq_unloan(&writer->cookies);
  }
  // Set just for a heap array from reserveCookies; the default array lies inside the writer and
  // goes with it.
  if (writer->passed_readers != nullptr) {
    QEXOsapiHeap_freeArray(writer->passed_readers);
  }
  if (writer->skiplist_allocator_made) {
    REDASkiplist_deleteDefaultAllocator(&writer->skiplist_allocator);
  }
  if (writer->guid_entry_pool != nullptr) {
    REDAFastBufferPool_delete(writer->guid_entry_pool);
  }
  if (writer->reader_data_pool != nullptr) {
    REDAFastBufferPool_delete(writer->reader_data_pool);
  }
  writer->~DDS_SqlFilterWriterFilterData();
  QEXOsapiHeap_freeStructure(writer);
}

// Fits the growth settings together: a negative maximum is passed on unchanged, and otherwise
// initial and maximal are kept at 1 or more with initial not above maximal. Initial 20 with
// maximum 8 gives 8 and 8; a maximum of 0 gives 1 and 1, so a limit of zero has to be enforced by
// the callers' own counts.
REDAFastBufferPool *newPool(int32_t size, int32_t alignment, int32_t initial, int32_t maximum, int32_t increment) {
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  property.growth.initial = initial < 1 ? 1 : initial;
  property.growth.maximal = maximum;
  if (maximum >= 0 && property.growth.initial > maximum) {
    property.growth.initial = maximum < 1 ? 1 : maximum;
  }
  if (maximum >= 0 && property.growth.maximal < property.growth.initial) {
    property.growth.maximal = property.growth.initial;
  }
  property.growth.increment = increment;
  return REDAFastBufferPool_new(size, alignment, &property);
}

}  // namespace

// Returns 0 on success and 1 on failure. The output is cleared before anything is built and set
// after the last step succeeds, so a failed attach leaves null there.
int DDS_SqlFilter_writerAttach(void *, void **writer_filter_data, void *allocation) {
  if (writer_filter_data == nullptr) {
    DDSLog_error(SUB, ATTACH, &DDS_LOG_BAD_PARAMETER_s, "writer_filter_data");
    return 1;
  }
  *writer_filter_data = nullptr;
  DDS_SqlFilterWriterAllocation sizing = {1, -1, -1, -1};
  if (allocation != nullptr) {
    std::memcpy(&sizing, allocation, sizeof sizing);
  }
  // The reader filter limit caps the count, with -1 meaning no limit on either side. With
  // max_reader_filters 8, max_count -1 and initial_count 20, both max_count and initial_count
  // become 8.
  if (sizing.max_reader_filters != -1 && (sizing.max_count == -1 || sizing.max_count > sizing.max_reader_filters)) {
    sizing.max_count = sizing.max_reader_filters;
    if (sizing.initial_count > sizing.max_count) {
      sizing.initial_count = sizing.max_count;
    }
  }

  DDS_SqlFilterWriterFilterData *writer = nullptr;
  if (QEXOsapiHeap_allocateStructure(&writer, "struct DDS_SqlFilterWriterFilterData") == nullptr) {
    DDSLog_error(SUB, ATTACH, &DDS_LOG_OUT_OF_RESOURCES_s, "writer_filter_data");
    return 1;
  }
  // The heap gives raw memory, so the object is constructed in place. From here on each failure
  // can go through destroyWriter, which depends on the pointers and flags being in a defined
  // state.
  new (writer) DDS_SqlFilterWriterFilterData();  // value-initialized: every field zero first
  writer->default_cookie_buffer[0] = nullptr;
  writer->default_cookie_buffer[1] = nullptr;
  writer->cookie_buffer = nullptr;
  writer->passed_readers = nullptr;
  writer->skiplist_allocator_made = false;
  writer->reader_data_pool = nullptr;
  writer->guid_entry_pool = nullptr;
  writer->epoch = 0;
  writer->type_support = nullptr;
  writer->related_guid_kind = DDS_SQLFILTER_RELATED_GUID_NONE;
  REDAInlineList_init(&writer->guid_lru);
  initializeGuidEntry(&writer->uncached, false);
  // The cache holds at most the GUID limit, and no more than the reader maximum when that is lower.
  writer->reader_maximum = sizing.max_count < 0 ? -1 : sizing.max_count;
  writer->guid_cache_maximum = DDS_SQLFILTER_WRITER_GUID_CACHE_MAXIMUM;
  if (sizing.max_count >= 0 && sizing.max_count < writer->guid_cache_maximum) {
    writer->guid_cache_maximum = sizing.max_count;
  }

  if (!DDS_CookieSeq_loan_discontiguous(&writer->cookies, writer->default_cookie_buffer, 0, 2)) {
    DDSLog_error(SUB, ATTACH, &WRITER_FAILURE_s, "loan");
    destroyWriter(writer);
    return 1;
  }
  writer->cookie_buffer = writer->default_cookie_buffer;

  writer->reader_data_pool = newPool(static_cast<int32_t>(sizeof(DDS_SqlFilterWriterReader)),
                                     static_cast<int32_t>(alignof(DDS_SqlFilterWriterReader)), sizing.initial_count,
                                     sizing.max_count, sizing.increment_count);
  if (writer->reader_data_pool == nullptr) {
    DDSLog_error(SUB, ATTACH, &WRITER_CREATE_FAILURE_s, "reader data pool");
    destroyWriter(writer);
    return 1;
  }
  writer->guid_entry_pool = newPool(static_cast<int32_t>(sizeof(DDS_SqlFilterWriterGuidEntry)),
                                    static_cast<int32_t>(alignof(DDS_SqlFilterWriterGuidEntry)),
                                    sizing.initial_count, writer->guid_cache_maximum, sizing.increment_count);
  if (writer->guid_entry_pool == nullptr) {
    DDSLog_error(SUB, ATTACH, &WRITER_CREATE_FAILURE_s, "virtualGuid entry pool");
    destroyWriter(writer);
    return 1;
  }
  // Both skip lists draw on one allocator, so its level is chosen for their combined size. The sum
  // is taken in 64 bits and capped at INT32_MAX, as a large max_count plus the cache maximum could
  // overflow 32 bits; an unlimited count is passed as -1.
  const int64_t nodes = static_cast<int64_t>(sizing.max_count) + writer->guid_cache_maximum;
  const int32_t expected = sizing.max_count < 0 ? -1 : static_cast<int32_t>(nodes > INT32_MAX ? INT32_MAX : nodes);
  const int8_t level = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(expected));
  if (!REDASkiplist_newDefaultAllocator(&writer->skiplist_allocator, level,
                                        sizing.initial_count < 1 ? 1 : sizing.initial_count)) {
    DDSLog_error(SUB, ATTACH, &WRITER_CREATE_FAILURE_s, "skip list description");
    destroyWriter(writer);
    return 1;
  }
  writer->skiplist_allocator_made = true;
  if (!REDASkiplist_init(&writer->readers, &writer->skiplist_allocator, compareReaders, nullptr, 0, 0) ||
      !REDASkiplist_init(&writer->guid_cache, &writer->skiplist_allocator, compareGuids, nullptr, 0, 0)) {
    DDSLog_error(SUB, ATTACH, &WRITER_CREATE_FAILURE_s, "skip list description");
    destroyWriter(writer);
    return 1;
  }
  *writer_filter_data = writer;
  return 0;
}

// Takes ownership of the program on every path: it is either kept in the reader's entry or
// finalized here, so the caller must not use it to free it afterwards. The return code is OK
// throughout; writer_side_filter in the property tells whether the writer will evaluate this
// reader's filter.
DDS_ReturnCode_t DDS_SqlFilter_writerAdoptProgramI(void *, DDS_SqlFilterWriterFilterData *writer,
                                                   DDS_SqlFilterExpressionProperty *property,
                                                   DDS_SqlFilterProgram *program, const DDS_Cookie_t *cookie) {
  if (property != nullptr) {
    // Cleared first so that each early return below reports a filter the writer does not evaluate.
    property->key_only_filter = DDS_BOOLEAN_FALSE;
    property->writer_side_filter = DDS_BOOLEAN_FALSE;
  }
  if (writer == nullptr || property == nullptr || cookie == nullptr || !cookieReadable(cookie)) {
    DDSLog_error(SUB, COMPILE, &DDS_LOG_BAD_PARAMETER_s,
                 writer == nullptr ? "writer_filter_data" : (property == nullptr ? "property" : "cookie"));
    DDS_SqlFilter_finalize(nullptr, program);
    return DDS_RETCODE_OK;
  }
  bool writerSide = false;
  if (program != nullptr) {
    property->key_only_filter = program->key_only;
    writerSide = program->writer_side_optimizable != 0;
    if (writerSide) {
      // The first writer-side program fixes the GUID kind for this writer. Evaluation fetches one
      // GUID per sample and uses it as the cache key, so a program that relies on another kind
      // cannot share the cache and is turned down.
      if (writer->related_guid_kind == DDS_SQLFILTER_RELATED_GUID_NONE) {
        writer->related_guid_kind = program->related_guid_kind;
      } else if (program->related_guid_kind != writer->related_guid_kind) {
        writerSide = false;
      }
    }
  }
  DDS_SqlFilterWriterReader *reader = findReader(writer, cookie);
  if (!writerSide) {
    DDS_SqlFilter_finalize(nullptr, program);
    // The reader may have been entered with an earlier program; that entry must go, or the writer
    // would keep filtering by the old expression.
    if (reader != nullptr) {
      forgetReader(writer, cookie);
    }
    return DDS_RETCODE_OK;
  }
  if (reader != nullptr) {
    // A known cookie keeps its entry and its place in the list, and just the program is exchanged.
    DDS_SqlFilter_finalize(nullptr, reader->program);
  } else {
    void *buffer = nullptr;
    if (writer->reader_maximum < 0 || REDASkiplist_getNodeCount(&writer->readers) < writer->reader_maximum) {
      buffer = REDAFastBufferPool_getBuffer(writer->reader_data_pool);
    }
    // Running out of room is not an error: the program is dropped and writer_side_filter stays
    // false.
    if (buffer == nullptr) {
      DDS_SqlFilter_finalize(nullptr, program);
      return DDS_RETCODE_OK;
    }
    reader = new (buffer) DDS_SqlFilterWriterReader();
    reader->program = nullptr;
    int exists = 0;
    // The entry keeps its own copy of the cookie, because it serves as the list key and is what
    // evaluation later points to. The copy has to come before the insertion, which compares by it.
    if (DDS_Cookie_t_copy(&reader->cookie, cookie) == nullptr ||
        REDASkiplist_assertNodeEA(&writer->readers, &exists, reader, 0, 0) == nullptr) {
      releaseReader(writer, reader);
      DDS_SqlFilter_finalize(nullptr, program);
      return DDS_RETCODE_OK;
    }
  }
  reader->program = program;
  // Lists computed before this reader or its new program existed no longer hold, so all of them
  // are made stale.
  ++writer->epoch;
  property->writer_side_filter = DDS_BOOLEAN_TRUE;
  return DDS_RETCODE_OK;
}

// Null means failure, while an empty sequence means that no reader entered here passes. The
// cookies in the result are pointers into the reader entries, not copies, so they must not be used
// once a reader is finalized or given a program that is turned down.
DDS_CookieSeq *DDS_SqlFilter_writerEvaluate(void *filter_data, void *writer_filter_data, const void *sample,
                                            const DDS_FilterSampleInfo *sample_info) {
  auto *writer = static_cast<DDS_SqlFilterWriterFilterData *>(writer_filter_data);
  if (writer == nullptr) {
    DDSLog_error(SUB, EVALUATE, &DDS_LOG_BAD_PARAMETER_s, "writer_filter_data");
    return nullptr;
  }
  DDS_CookieSeq_set_length(&writer->cookies, 0);
  // Until a writer-side program has been adopted there is no GUID kind to look up, and the answer
  // is the empty sequence.
  if (sample_info == nullptr || writer->related_guid_kind == DDS_SQLFILTER_RELATED_GUID_NONE) {
    return &writer->cookies;
  }
  const DDS_GUID_t *guid = DDS_FilterSampleInfo_getGuid(sample_info, writer->related_guid_kind);
  if (guid == nullptr) {
    return &writer->cookies;
  }
  bool fresh = false;
  DDS_SqlFilterWriterGuidEntry *entry = guidEntry(writer, guid, &fresh);
  if (entry == nullptr) {
    return nullptr;
  }
  // Programs run just for a new or stale entry. A current one is reused without looking at the
  // sample, which holds because adopted programs depend on the sample information through the
  // related GUID.
  if (fresh) {
    entry->passing_length = 0;
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&writer->readers, &node);
    while (REDASkiplist_gotoNextNode(&writer->readers, &node)) {
      auto *reader = static_cast<DDS_SqlFilterWriterReader *>(node->userData);
      if (reader->program == nullptr ||
          !DDS_SqlFilter_evaluate(filter_data, reader->program, sample, sample_info)) {
        continue;
      }
      if (!addPassing(entry, reader)) {
        DDSLog_error(SUB, EVALUATE, &WRITER_CREATE_FAILURE_s, "allocate passed readers array");
        entry->passing_length = 0;
        // The list is incomplete at this point, and an epoch different from the writer's keeps a
        // later call from taking it as current.
        entry->epoch = writer->epoch - 1;  // computed anew next time
        return nullptr;
      }
    }
    entry->epoch = writer->epoch;
  }
  const int32_t n = entry->passing_length;
  if (n == 0) {
    return &writer->cookies;
  }
  if (!reserveCookies(writer, n)) {
    return nullptr;
  }
  // The most recently added reader first.
  for (int32_t i = 0; i < n; ++i) {
    // The passing array follows the readers list, which is sorted by cookie, and is read from its
    // end: with n = 3 the result takes passing[2], passing[1], passing[0].
    writer->cookie_buffer[i] = &entry->passing[n - 1 - i]->cookie;
  }
  DDS_CookieSeq_set_length(&writer->cookies, n);
  return &writer->cookies;
}

DDS_CookieSeq *DDS_SqlFilter_writerEvaluateOnSerialized(void *filter_data, void *writer_filter_data,
                                                        QEXCdrStream *, const DDS_FilterSampleInfo *sample_info) {
  auto *writer = static_cast<DDS_SqlFilterWriterFilterData *>(writer_filter_data);
  // Attach leaves type_support null, and as long as it is null this call returns null without
  // logging.
  if (writer == nullptr || writer->type_support == nullptr) {
    return nullptr;
  }
  // Writer-side filters read only the sample information: the data stays serialized.
  writer->type_support->sample = nullptr;
  return DDS_SqlFilter_writerEvaluate(filter_data, writer, nullptr, sample_info);
}

// Empties the sequence but keeps its element array on loan, so the next evaluation can fill it
// again without allocating.
void DDS_SqlFilter_writerReturnLoan(void *, void *, DDS_CookieSeq *cookies) {
  if (cookies != nullptr) {
    DDS_CookieSeq_set_length(cookies, 0);
  }
}

// Drops one reader from the writer; a cookie that was never entered, or whose filter was turned
// down, is simply not found.
void DDS_SqlFilter_writerFinalize(void *, void *writer_filter_data, const DDS_Cookie_t *cookie) {
  auto *writer = static_cast<DDS_SqlFilterWriterFilterData *>(writer_filter_data);
  if (writer == nullptr || cookie == nullptr || !cookieReadable(cookie)) {
    return;
  }
  forgetReader(writer, cookie);
}

// Ends the life of the writer state together with the sequence and cookies that evaluation
// returned, so none of them may be used afterwards.
void DDS_SqlFilter_writerDetach(void *, void *writer_filter_data) {
  auto *writer = static_cast<DDS_SqlFilterWriterFilterData *>(writer_filter_data);
  if (writer != nullptr) {
    destroyWriter(writer);
  }
}
