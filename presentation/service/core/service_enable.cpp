// Enabling the service and all its groups, reading its property back, its small getters, the
// writer-history plug-in registry under the service lock, and the buffers of locator-filter
// sequences.
#include <cstring>

#include "presentation/participant/participant_lifecycle.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/records/match_record.h"
#include "protocol/anon_reader_service.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/sr_reader_service.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// The protocol services use differently named table-property types, so this fills whichever one is
// asked for from one growth record and one bucket count. T must be brace-initializable in the
// order initial, maximal, increment, buckets; a type with another member order would compile and
// receive swapped numbers.
template <typename T>
T tableProperty(const REDAFastBufferPoolGrowthProperty &growth, int32_t buckets) {
  return T{growth.initial, growth.maximal, growth.increment, buckets};
}

// The writer-match allocation of the writer services: four times the counts (increment and buckets
// as they are).
REDAFastBufferPoolGrowthProperty timesFour(const REDAFastBufferPoolGrowthProperty &g) {
  // Zero and negative counts pass through unchanged, so a negative maximum keeps its value instead
  // of being multiplied. Positive counts saturate rather than overflow: 16 becomes 64, 536870911
  // (INT32_MAX / 4) becomes 2147483644, and 536870912 already yields INT32_MAX.
  auto scale = [](int32_t v) { return v > 0 ? (v > INT32_MAX / 4 ? INT32_MAX : v * 4) : v; };
  return {scale(g.initial), scale(g.maximal), g.increment};
}

// Walks every group of one table and enables it; 0 when the cursor cannot be had or a group fails.
bool enableGroups(PRESPsService *me, int32_t groupType, REDAWorker *worker, const char *method) {
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = cursors.start(PRESPsService_getGroupCursor(me, groupType, PRES_PS_SERVICE_GROUP_CURSOR_MAIN),
                                     PRESPsService_getGroupTableName(groupType), true);
  if (cursor == nullptr) return false;
  bool ok = true;
  // The cursor starts ahead of the first record and the gotoNext in the loop condition lands on
  // it. An empty table gives no iteration, and the function then returns true.
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    if (!PRESPsService_enableGroupWithCursor(me, groupType, cursor, worker)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "enableGroupWithCursor");
      // A failing group does not end the walk. With three groups of which the second fails, the
      // third is still tried, and the result is false.
      ok = false;
    }
  }
  return ok;
}

}  // namespace

// Builds the six protocol services from the allocations and bucket counts stored in the service,
// in a fixed order, and sets _enabled last. The participant must already be enabled. A call on an
// enabled service returns 1 and creates nothing; a call after a failed one resumes with the first
// service still missing.
int PRESPsService_enable(PRESService *service, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_enable";
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  PRES_precondition(SUB, METHOD, !PRESParticipant_isEnabled(me->_participant),
                    "!PRESParticipant_isEnabled(service->_participant)", return 0);
  // The reason is set to an error up front and is not changed again in this function, so callers
  // should read it only when the result is 0. A call refused by the preconditions above returns
  // before this write.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  // This acquire load pairs with the release store at the end: a thread that sees _enabled set
  // also sees the six service pointers written before it.
  if (me->_enabled.load(std::memory_order_acquire)) return 1;

  // The reader side has two tables, one sized for local readers and one for remote writers. This
  // property serves both the best-effort and the anonymous reader service; the strict reliable
  // reader takes the same two tables in its own type.
  const COMMENDBeReaderServiceProperty readerProperty = {
      tableProperty<COMMENDSrReaderServiceTableProperty>(me->readerAllocation, me->readerHashBuckets),
      tableProperty<COMMENDSrReaderServiceTableProperty>(me->remoteWriterAllocation, me->remoteWriterHashBuckets)};
  const COMMENDSrReaderServiceProperty srReaderProperty = {readerProperty.readerTableProperty,
                                                           readerProperty.remoteWriterTableProperty};
  // With a writerMatchAllocation of {8, 1000, 8} the group table of the three writer services gets
  // {32, 4000, 8}. The bucket count goes with it unscaled, so a full table has about four times as
  // many records per bucket.
  const REDAFastBufferPoolGrowthProperty groupGrowth = timesFour(me->writerMatchAllocation);
  // Value-initialized and then filled by name, so a member not assigned below is zero. The other
  // two writer properties are brace-initialized by position and depend on the declaration order of
  // their members.
  COMMENDBeWriterServiceProperty beWriterProperty{};
  beWriterProperty.writerTable = tableProperty<COMMENDBeWriterServiceTableProperty>(me->writerAllocation,
                                                                                    me->writerHashBuckets);
  beWriterProperty.remoteReaderTable = tableProperty<COMMENDBeWriterServiceTableProperty>(
      me->remoteReaderAllocation, me->remoteReaderHashBuckets);
  beWriterProperty.groupTable =
      tableProperty<COMMENDBeWriterServiceTableProperty>(groupGrowth, me->writerMatchHashBuckets);
  beWriterProperty.maxGatherDestinations = me->maxGatherDestinations;
  const COMMENDSrWriterServiceProperty srWriterProperty = {
      tableProperty<COMMENDSrWriterServiceAllocation>(me->writerAllocation, me->writerHashBuckets),
      tableProperty<COMMENDSrWriterServiceAllocation>(me->remoteReaderAllocation, me->remoteReaderHashBuckets),
      tableProperty<COMMENDSrWriterServiceAllocation>(groupGrowth, me->writerMatchHashBuckets),
      me->maxGatherDestinations};
  // The anonymous writer service is given its three tables and no gather limit, while the
  // best-effort and strict reliable writers also receive maxGatherDestinations.
  const COMMENDAnonWriterServiceProperty anonWriterProperty = {
      tableProperty<COMMENDAnonWriterServiceTableProperty>(me->writerAllocation, me->writerHashBuckets),
      tableProperty<COMMENDAnonWriterServiceTableProperty>(me->remoteReaderAllocation, me->remoteReaderHashBuckets),
      tableProperty<COMMENDAnonWriterServiceTableProperty>(groupGrowth, me->writerMatchHashBuckets)};

  // Each service is kept as soon as it exists: a failure leaves the earlier ones for the deletion.
  auto failed = [&](const char *name) {
    // Returning 0 from here lets a creation step log and leave in one statement. _enabled is not
    // touched on this path and stays 0.
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, name);
    return 0;
  };
  // The null test comes first so that a service created by an earlier, partly failed call is kept
  // rather than replaced and lost. If that call failed at the strict reliable reader, the next one
  // skips the two best-effort services and tries that reader again. The steps below follow the
  // same pattern.
  if (me->_beReaderService == nullptr &&
      (me->_beReaderService = COMMENDBeReaderService_new(me->_database, me->_facade, &readerProperty, me->_tableEa,
                                                         worker)) == nullptr) {
    return failed("ber (best effort reader)");
  }
  if (me->_beWriterService == nullptr &&
      (me->_beWriterService = COMMENDBeWriterService_new(me->_database, me->_facade, &beWriterProperty, me->_tableEa,
                                                         worker)) == nullptr) {
    return failed("bew (best effort writer)");
  }
  if (me->_srReaderService == nullptr &&
      (me->_srReaderService = COMMENDSrReaderService_new(me->_database, me->_facade, &srReaderProperty, me->_tableEa,
                                                         worker)) == nullptr) {
    return failed("srr (strict reliable reader)");
  }
  if (me->_srWriterService == nullptr &&
      (me->_srWriterService = COMMENDSrWriterService_new(me->_database, me->_facade, &srWriterProperty, me->_tableEa,
                                                         worker)) == nullptr) {
    return failed("srw (strict reliable writer)");
  }
  if (me->_anonReaderService == nullptr &&
      (me->_anonReaderService = COMMENDAnonReaderService_new(me->_database, me->_facade, &readerProperty,
                                                             me->_tableEa, worker)) == nullptr) {
    return failed("anonr (anonymous reader)");
  }
  if (me->_anonWriterService == nullptr &&
      (me->_anonWriterService = COMMENDAnonWriterService_new(me->_database, me->_facade, &anonWriterProperty,
                                                             me->_tableEa, worker)) == nullptr) {
    return failed("anonw (anonymous writer)");
  }
  // Reached only when all six pointers are non-null. Setting the flag earlier would let other
  // threads take the service as enabled while a pointer is still null.
  me->_enabled.store(1, std::memory_order_release);
  return 1;
}

// Runs enableGroups over the writer groups and then over the reader groups. PRESPsService_enable
// has to succeed first, because the precondition refuses a service that is not enabled. The
// service area is entered once and covers both walks.
int PRESPsService_enableAllEntities(PRESService *service, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_enableAllEntities";
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  PRES_precondition(SUB, METHOD,
                    !me->_enabled.load(std::memory_order_acquire) || !PRESParticipant_isEnabled(me->_participant),
                    "!service->_enabled || !PRESParticipant_isEnabled(service->_participant)", return 0);
  // enableGroups takes no failReason, so a failing group reaches the caller as this general error;
  // the details go to the log.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  // Both results are stored before they are combined. Putting the two calls into one && expression
  // would skip the reader groups as soon as a writer group failed.
  const bool writers = enableGroups(me, MIG_RTPS_RW_TYPE_WRITER, worker, METHOD);
  const bool readers = enableGroups(me, MIG_RTPS_RW_TYPE_READER, worker, METHOD);
  return writers && readers ? 1 : 0;
}

// Fills the caller's structure member by member without clearing it first. A member added to
// PRESPsServiceProperty but not copied here would keep whatever the caller's memory held.
int PRESPsService_getProperty(PRESPsService *me, PRESPsServiceProperty *property, REDAWorker * /*worker*/) {
  PRES_precondition(SUB, "PRESPsService_getProperty", me == nullptr || property == nullptr,
                    "me == (0) || property == (0)", return 0);
  PRESPsServiceProperty &p = *property;
  p.writerAllocation = me->writerAllocation;
  p.writerHashBuckets = me->writerHashBuckets;
  p.readerAllocation = me->readerAllocation;
  p.readerHashBuckets = me->readerHashBuckets;
  p.remoteWriterAllocation = me->remoteWriterAllocation;
  p.remoteWriterHashBuckets = me->remoteWriterHashBuckets;
  p.remoteReaderAllocation = me->remoteReaderAllocation;
  p.remoteReaderHashBuckets = me->remoteReaderHashBuckets;
  p.readerMatchAllocation = me->readerMatchAllocation;
  p.readerMatchHashBuckets = me->readerMatchHashBuckets;
  p.writerMatchAllocation = me->writerMatchAllocation;
  p.writerMatchHashBuckets = me->writerMatchHashBuckets;
  p.writerGroupAllocation = me->writerGroupAllocation;
  p.writerGroupHashBuckets = me->writerGroupHashBuckets;
  p.readerGroupAllocation = me->readerGroupAllocation;
  p.readerGroupHashBuckets = me->readerGroupHashBuckets;
  p.remoteTopicQueryAllocation = me->remoteTopicQueryAllocation;
  p.remoteTopicQueryHashBuckets = me->remoteTopicQueryHashBuckets;
  p.readConditionAllocation = me->readConditionAllocation;
  p.queryConditionAllocation = me->queryConditionAllocation;
  p.maxGatherDestinations = me->maxGatherDestinations;
  // Five data length limits are read back from the buffer size of their pools instead of from a
  // length member of the service. A pool that does not exist reports 0. The topic data limit comes
  // from the remote writers' pool.
  auto poolSize = [](const REDAFastBufferPool *pool) {
    return pool != nullptr ? REDAFastBufferPool_getBufferSize(pool) : 0;
  };
  p.writerGroupDataMaxLength = poolSize(me->pools.writerGroupGroupDataBufferPool);
  p.readerGroupDataMaxLength = poolSize(me->pools.readerGroupGroupDataBufferPool);
  p.writerUserDataMaxLength = poolSize(me->pools.writerUserDataBufferPool);
  p.readerUserDataMaxLength = poolSize(me->pools.readerUserDataBufferPool);
  p.topicDataMaxLength = poolSize(me->pools.remoteWriterTopicDataBufferPool);
  p.partitionMaxCumulativeLength = me->partitionMaximumCumulativeLength;
  p.contentFilterPropertyMaxLength = me->contentFilterPropertyMaxLength;
  // The size is that of the destination, so both userObjects arrays must have the same element
  // type and length; changing one requires the same change to the other.
  std::memcpy(p.userObjects, me->userObjects, sizeof p.userObjects);
  p.maxLivelinessLossDetectionPeriod = me->maxLivelinessLossDetectionPeriod;
  p.defaultPartitionMatchesAll = me->defaultPartitionMatchesAll;
  p.patternsExcludeDefaultPartition = me->patternsExcludeDefaultPartition;
  p.writerPropertyListMaxLength = me->writerPropertyListMaxLength;
  p.writerPropertyStringMaxLength = me->writerPropertyStringMaxLength;
  p.readerPropertyListMaxLength = me->readerPropertyListMaxLength;
  p.readerPropertyStringMaxLength = me->readerPropertyStringMaxLength;
  p.channelSeqMaxLength = me->channelSeqMaxLength;
  p.channelFilterExpressionMaxLength = me->channelFilterExpressionMaxLength;
  p.endpointGroupMaxCount = me->endpointGroupMaxCount;
  p.endpointGroupMaxCumulativeLength = me->endpointGroupMaxCumulativeLength;
  return 1;
}

// A null service and an unknown kind both give 0 without logging, which a caller cannot tell apart
// from a kind that has no user groups.
int32_t PRESPsService_getUserGroupCount(PRESPsService *service, int32_t kind) {
  if (service == nullptr) return 0;
  if (kind == MIG_RTPS_RW_TYPE_WRITER) return service->_userWriterGroupCount;
  if (kind == MIG_RTPS_RW_TYPE_READER) return service->_userReaderGroupCount;
  return 0;
}

// The pointer is stored, not the record behind it, so the listener has to stay alive at its
// address as long as the service may use it. Null is accepted and leaves no listener installed.
// The void pointer must really point to a PRESPsServiceLocalEndpointConfigListener, because the
// cast checks nothing.
int PRESPsService_setLocalEndpointConfigListener(PRESService *service, void *listener, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_setLocalEndpointConfigListener";
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  // The release store pairs with the acquire load in the getter: a thread that obtains the pointer
  // there also sees the callbacks filled in before this call.
  me->_localEndpointConfigListener.store(static_cast<PRESPsServiceLocalEndpointConfigListener *>(listener),
                                         std::memory_order_release);
  return 1;
}

void *PRESPsService_getLocalEndpointConfigListener(PRESService *service) {
  PRES_precondition(SUB, "PRESPsService_getLocalEndpointConfigListener", service == nullptr, "me == (0)",
                    return nullptr);
  return PRESPsService_fromService(service)->_localEndpointConfigListener.load(std::memory_order_acquire);
}

void *PRESPsService_getRemoteEndpointConfigListener(PRESService *service) {
  PRES_precondition(SUB, "PRESPsService_getRemoteEndpointConfigListener", service == nullptr, "me == (0)",
                    return nullptr);
  return PRESPsService_fromService(service)->_remoteEndpointConfigListener.load(std::memory_order_acquire);
}

const PRESPsServiceBuiltinChannelForwarder *PRESPsService_getBuiltinChannelForwarder(PRESService *service) {
  PRES_precondition(SUB, "PRESPsService_getBuiltinChannelForwarder", service == nullptr, "me == (0)",
                    return nullptr);
  return PRESPsService_fromService(service)->_builtinChannelForwarder;
}

// Asks for listener and mask together and drops the mask. The local pointer starts as null, which
// is what the caller gets if the call leaves it unset.
const PRESPsServiceListener *PRESPsService_getServiceListener(PRESService *service) {
  PRES_precondition(SUB, "PRESPsService_getServiceListener", service == nullptr, "me == (0)", return nullptr);
  const PRESPsServiceListener *listener = nullptr;
  PRESStatusKind mask = 0;
  PRESPsService_getServiceListenerAndMask(PRESPsService_fromService(service), &listener, &mask);
  return listener;
}

// The plug-in list is changed here and searched in PRESPsService_getWriterHistoryPlugin, both with
// the service area entered, so a search does not meet a half-made registration. If the area cannot
// be entered, 0 is returned with failReason unwritten.
int PRESPsService_registerWriterHistoryPlugin(PRESPsService *me, int *failReason, const char *pluginName,
                                              ZOVA_WriterHistory_Plugin *plugin, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_registerWriterHistoryPlugin";
  PRES_precondition(SUB, METHOD, me == nullptr || plugin == nullptr || worker == nullptr || pluginName == nullptr,
                    "me == (0) || plugin == (0) || worker == (0) || pluginName == (0)", return 0);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return 0;
  // This record lives on the stack and ends with the call, so its address must not be kept by the
  // registration.
  const PRESPsWriterHistoryPluginContext context = {me->_workerFactory, me->_clock};
  if (!PRESPsWriterHistoryPluginList_registerPlugin(&me->_writerHistoryPluginList, failReason, pluginName, plugin,
                                                    &me->_participant->_property.parameter.properties, &context)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "registerWriterHistoryPlugin");
    return 0;
  }
  return 1;
}

// The area is left when the function returns, so the caller uses the plug-in outside it. An
// unknown name is logged as a failure besides giving null, which makes this unsuitable as a silent
// existence test.
ZOVA_WriterHistory_Plugin *PRESPsService_getWriterHistoryPlugin(PRESPsService *me, const char *name,
                                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getWriterHistoryPlugin";
  PRES_precondition(SUB, METHOD, me == nullptr || name == nullptr || worker == nullptr,
                    "me == (0) || name == (0) || worker == (0)", return nullptr);
  PRESPsServiceArea area(me, worker, METHOD);
  if (!area.entered()) return nullptr;
  ZOVA_WriterHistory_Plugin *plugin = PRESPsWriterHistoryPluginList_getPlugin(&me->_writerHistoryPluginList, name);
  if (plugin == nullptr) PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "getPlugin");
  return plugin;
}

// ---------------------------------------------------------------------------------------------
// Locator-filter sequences
// ---------------------------------------------------------------------------------------------
int64_t PRESPsService_getLocatorFilterPropertyBufferSize64(int32_t maxSeqLength, int32_t maxLocatorFilterStringLength) {
  // One buffer holds the filter name, then maxSeqLength entries, then for each entry room for a
  // string of the maximum length plus its terminator. Two entries with strings of up to 9
  // characters need the name size, plus 2 * sizeof(entry), plus 20 bytes. The 64-bit arithmetic
  // keeps large int32 limits from overflowing before the result is compared with a buffer size.
  return int64_t{PRES_LOCATOR_FILTER_NAME_SIZE} +
         int64_t{maxSeqLength} * (static_cast<int64_t>(sizeof(PRESLocatorFilterProperty)) +
                                  int64_t{maxLocatorFilterStringLength} + 1);
}

// Attaches one pool buffer to an empty sequence. Buffer and maximum must both be unset, otherwise
// a buffer already attached would be overwritten and never go back to its pool. maxSeqLength is
// not compared with the pool's buffer size here, so the pool must have been made for at least that
// many entries.
int PRESPsService_getBufferForSequenceLocatorFilterMatchStatus(PRESSequenceLocatorFilterMatchStatus *seq,
                                                               REDAFastBufferPool *fastBufferPool,
                                                               int32_t maxSeqLength) {
  PRES_precondition(SUB, "PRESPsService_getBufferForSequenceLocatorFilterMatchStatus",
                    seq == nullptr || fastBufferPool == nullptr || maxSeqLength < 0 || seq->_buffer != nullptr ||
                        seq->_maximum != 0,
                    "seq == (0) || fastBufferPool == (0) || maxSeqLength < 0 || seq->_seq_buffer != (0) || "
                    "seq->_seq_maximum != 0",
                    return 0);
  auto *buffer = static_cast<PRESLocatorFilterMatchStatus *>(REDAFastBufferPool_getBuffer(fastBufferPool));
  // When the pool has no buffer to give, the result is 0 and the sequence is unchanged. A
  // maxSeqLength of 0 still takes a buffer, which then has to be returned.
  if (buffer == nullptr) return 0;
  seq->_buffer = buffer;
  seq->_maximum = static_cast<uint32_t>(maxSeqLength);
  seq->_length = 0;
  return 1;
}

int PRESPsService_getBufferForSequenceLocatorFilterPolicy(PRESSequenceLocatorFilterPolicy *policy,
                                                          REDAFastBufferPool *fastBufferPool, int32_t maxSeqLength) {
  PRES_precondition(SUB, "PRESPsService_getBufferForSequenceLocatorFilterPolicy",
                    policy == nullptr || fastBufferPool == nullptr || maxSeqLength < 0 ||
                        policy->_seq_buffer != nullptr || policy->_seq_maximum != 0,
                    "seq == (0) || fastBufferPool == (0) || maxSeqLength < 0 || seq->_seq_buffer != (0) || "
                    "seq->_seq_maximum != 0",
                    return 0);
  auto *buffer = static_cast<PRESLocatorFilterPolicyEntry *>(REDAFastBufferPool_getBuffer(fastBufferPool));
  if (buffer == nullptr) return 0;
  policy->_seq_buffer = buffer;
  policy->_seq_maximum = static_cast<uint32_t>(maxSeqLength);
  policy->_seq_length = 0;
  return 1;
}

// Sets up three areas inside one pool buffer, in the layout that
// PRESPsService_getLocatorFilterPropertyBufferSize64 sizes. The two functions have to change
// together, or a new part would run past the end of the buffer.
int PRESPsService_getBufferForSequenceLocatorFilterProperty(PRESLocatorFilterQosProperty *seq,
                                                            REDAFastBufferPool *fastBufferPool, int32_t maxSeqLength,
                                                            int32_t maxLocatorFilterStringLength) {
  const char *const METHOD = "PRESPsService_getBufferForSequenceLocatorFilterProperty";
  PRES_precondition(SUB, METHOD,
                    seq == nullptr || fastBufferPool == nullptr || maxSeqLength < 0 ||
                        maxLocatorFilterStringLength < 0 || seq->_seq_buffer != nullptr || seq->_seq_maximum != 0,
                    "seq == (0) || fastBufferPool == (0) || maxSeqLength < 0 || maxLocatorFilterStringLength < 0 || "
                    "seq->_seq_buffer != (0) || seq->_seq_maximum != 0",
                    return 0);
  const int64_t needed = PRESPsService_getLocatorFilterPropertyBufferSize64(maxSeqLength, maxLocatorFilterStringLength);
  // Checked before a buffer is taken, so a refusal leaves nothing to return.
  PRES_precondition(SUB, METHOD, needed > REDAFastBufferPool_getBufferSize(fastBufferPool),
                    "the pool's buffers are too small for the filters", return 0);
  auto *buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(fastBufferPool));
  if (buffer == nullptr) return 0;
  // The name first, then the entries, then the room for their expressions.
  seq->_filter_name = buffer;
  // The buffer may hold old content; ending the string at its first byte makes the name empty
  // until one is written. The entries need no clearing because _seq_length is 0.
  seq->_filter_name[0] = '\0';
  // The entries follow the name directly, so PRES_LOCATOR_FILTER_NAME_SIZE has to be a multiple of
  // the alignment that PRESLocatorFilterProperty needs.
  seq->_seq_buffer = reinterpret_cast<PRESLocatorFilterProperty *>(buffer + PRES_LOCATOR_FILTER_NAME_SIZE);
  seq->_seq_maximum = static_cast<uint32_t>(maxSeqLength);
  seq->_seq_length = 0;
  // The addition counts in entries, not bytes, so this lands just behind the last entry.
  seq->_data_buffer = reinterpret_cast<uint8_t *>(seq->_seq_buffer + maxSeqLength);
  // The narrowing to 32 bits loses nothing, because the size check has already bounded name,
  // entries and this product together by the pool's buffer size.
  seq->_data_maximum = static_cast<uint32_t>(int64_t{maxSeqLength} * (int64_t{maxLocatorFilterStringLength} + 1));
  seq->_data_length = 0;
  return 1;
}

// Must be given the pool the buffer came from. Clearing the sequence afterwards lets the matching
// get function accept it again and makes a second return stop at the precondition instead of
// handing the same buffer back twice.
int PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(PRESSequenceLocatorFilterMatchStatus *seq,
                                                                   REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus",
                    seq == nullptr || seq->_buffer == nullptr || fastBufferPool == nullptr,
                    "seq == (0) || seq->_seq_buffer == (0) || fastBufferPool == (0)", return 0);
  REDAFastBufferPool_returnBuffer(fastBufferPool, seq->_buffer);
  *seq = PRESSequenceLocatorFilterMatchStatus{};
  return 1;
}

int PRESPsService_returnBufferFromSequenceLocatorFilterPolicy(PRESSequenceLocatorFilterPolicy *policy,
                                                              REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESPsService_returnBufferFromSequenceLocatorFilterPolicy",
                    policy == nullptr || policy->_seq_buffer == nullptr || fastBufferPool == nullptr,
                    "seq == (0) || seq->_seq_buffer == (0) || fastBufferPool == (0)", return 0);
  REDAFastBufferPool_returnBuffer(fastBufferPool, policy->_seq_buffer);
  // Only the sequence members are cleared, so anything else the policy holds is kept; the other
  // two return functions reset their whole structure.
  policy->_seq_buffer = nullptr;
  policy->_seq_maximum = 0;
  policy->_seq_length = 0;
  return 1;
}

int PRESPsService_returnBufferFromSequenceLocatorFilterProperty(PRESLocatorFilterQosProperty *seq,
                                                                REDAFastBufferPool *fastBufferPool) {
  PRES_precondition(SUB, "PRESPsService_returnBufferFromSequenceLocatorFilterProperty",
                    seq == nullptr || seq->_seq_buffer == nullptr || fastBufferPool == nullptr,
                    "seq == (0) || seq->_seq_buffer == (0) || fastBufferPool == (0)", return 0);
  // The name pointer is the start of the pool buffer. _seq_buffer points inside it and would hand
  // the pool a wrong address.
  REDAFastBufferPool_returnBuffer(fastBufferPool, seq->_filter_name);
  *seq = PRESLocatorFilterQosProperty{};
  return 1;
}
