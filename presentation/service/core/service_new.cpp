// Creation of the publish/subscribe service, its undo, its deletion and the service lock.
#include <algorithm>
#include <cstring>
#include <new>

#include "containers/database.h"
#include "netio/locator.h"
#include "platform/heap.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_pools.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/read_condition.h"
#include "presentation/reader/reader_queue_listener.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/reader/reader_timed_events.h"
#include "presentation/service/channels/pending_matches.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/liveliness_events.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/record_finalizers.h"
#include "presentation/service/topic_queries/remote_topic_query_table.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_activity_callbacks.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_resend_events.h"
#include "presentation/writer/writer_sample_callbacks.h"
#include "protocol/anon_reader_service.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/sr_reader_service.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
// The helper functions that build pools and tables log under this name too, so a failure deep
// inside them is reported against the public creation call that started it.
constexpr const char *METHOD_NEW = "PRESPsService_new";

const QEXLogMessage CREATE_WORKER_OBJECT_FAILURE = {QEXLog_makeId(M, 8, 0x001), "!create worker-specific object\n"};

// Serves twice in initialAutoObjectId: as the lowest value the participant property may give and
// as the fallback when the property is absent or out of range. Together with the maximum it limits
// the counters' start to the upper half of the 24-bit numbers.
constexpr int32_t INITIAL_AUTO_OBJECT_ID_DEFAULT = 0x800000;
constexpr int32_t INITIAL_AUTO_OBJECT_ID_MAX = 0xFFFFFF;
constexpr const char *INITIAL_AUTO_OBJECT_ID_PROPERTY = "dds.participant.initial_auto_object_id";
// The octets of a writer's immutable inline QoS (topic name and the fixed policies).
constexpr int32_t INLINE_QOS_BUFFER_SIZE = 512;
// Start value for the service's minimum periods. Being the largest time, it loses against whatever
// finite period is compared with it first, so no separate "not set yet" flag is needed.
constexpr QEXNtpTime INFINITE_TIME = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// ---------------------------------------------------------------------------------------------
// Pool sizes and growth, in 64 bits: a value that does not fit refuses the creation.
// ---------------------------------------------------------------------------------------------
struct Growth {
  // The three counts of a pool, held in 64 bits so that the doubling and adding below cannot wrap.
  // The narrowing back to 32 bits happens in one place, makePool, after its range check.
  int64_t initial;
  // A negative value means no limit. The helpers test for it before they calculate, because
  // doubling or adding -1 as if it were a count would give a meaningless limit.
  int64_t maximal;
  // Zero means the pool does not grow beyond its initial count. combinedIncrement and
  // startedOnDemand both treat zero as a special case for that reason.
  int64_t increment;
};

Growth growthOf(const REDAFastBufferPoolGrowthProperty &g) { return {g.initial, g.maximal, g.increment}; }

// Used for the name pools of local endpoints, which take their counts at twice the endpoint
// allocation. {10, 20, 5} becomes {20, 40, 5}: the counts double and the growth step stays.
Growth doubled(const REDAFastBufferPoolGrowthProperty &g) {
  // Each count is widened before the multiplication, so 2 * 2147483647 gives 4294967294 rather
  // than wrapping to a negative number that would read as "no limit". A negative maximum passes
  // through unchanged.
  return {2 * int64_t{g.initial}, g.maximal >= 0 ? 2 * int64_t{g.maximal} : g.maximal, g.increment};
}

// Both increments set: the smaller (both growing) or the larger (one unlimited); one of them 0:
// the larger (both growing) or the smaller (one unlimited).
int64_t combinedIncrement(int64_t a, int64_t b) {
  // Zero has to be kept apart because it stands for "does not grow" and would win a plain minimum
  // against a real step. Two zeros still give zero, so two fixed pools combine into a fixed one.
  const bool neitherZero = a != 0 && b != 0;
  // Both non-negative: 4 and 16 give 4, while 0 and 16 give 16, so one fixed side does not stop
  // the shared pool from growing.
  if (a >= 0 && b >= 0) return neitherZero ? std::min(a, b) : std::max(a, b);
  // At least one is negative: -1 and 16 give 16, the explicit step, while -1 and 0 give -1, so the
  // pool can still grow.
  return neitherZero ? std::max(a, b) : std::min(a, b);
}

// Sizes one pool that serves two kinds of users. {4, 10, 2} and {8, -1, -1} give {12, -1, 2}: the
// initial counts add up, one unlimited side makes the whole pool unlimited, and the explicit step
// of 2 wins over -1.
Growth combined(const REDAFastBufferPoolGrowthProperty &a, const REDAFastBufferPoolGrowthProperty &b) {
  return {int64_t{a.initial} + b.initial, a.maximal < 0 || b.maximal < 0 ? -1 : int64_t{a.maximal} + b.maximal,
          combinedIncrement(a.increment, b.increment)};
}

// Guards the casts to int32_t in makePool. Negative values pass, because -1 is a legitimate
// maximum or increment.
bool fits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Whether a pool's buffers are there from the start for all the endpoints its counts allow, or
// come as endpoints take them.
enum class Start { AT_INITIAL_COUNT, ON_DEMAND };

struct PoolSpec {
  // Address of the service's own slot for the pool. The result is written straight there, so a
  // pool built before a later step fails is already where PRESPsService_delete looks for it.
  REDAFastBufferPool **pool;
  const char *name;
  int64_t size;
  int64_t alignment;
  Growth growth;
  // False when the configuration leaves the pool without content, such as a maximum data length of
  // 0. The slot is then not written, and code that takes buffers from it has to reckon with a
  // missing pool.
  bool created;
  bool threadSafe;
  Start start;
};

// A pool whose buffers hold what only some endpoints have (user, group and topic data, property
// lists, names, filters, locator filters, endpoint groups), each sized at the data's maximum
// length, starts with one buffer and doubles as endpoints take them, up to the same maximum: an
// idle participant would otherwise hold megabytes it never uses. A fixed count (no increment)
// becomes that count as the maximum.
Growth startedOnDemand(const Growth &g) {
  // With an initial count of 0 or 1 there is nothing to save, so the growth is returned untouched.
  // A zero increment stays zero on this path and the pool remains fixed.
  if (g.initial <= 1) return g;
  // A fixed {32, 32, 0} becomes {1, 32, -1}. Keeping the zero increment would leave the pool stuck
  // at its single first buffer. A growing {32, 64, 8} becomes {1, 64, 8} and keeps its own step.
  return {1, g.maximal, g.increment == 0 ? -1 : g.increment};
}

// Builds one pool from its description. True means either built or not wanted. False means logged
// under the pool's name, and the caller must then abandon the whole creation.
bool makePool(const PoolSpec &spec) {
  // Comes before the range check, so the size and counts of a pool that is switched off cannot
  // make the creation fail.
  if (!spec.created) return true;
  // Tests the growth as configured, before the on-demand start replaces the initial count by 1. A
  // doubled initial count of 4294967294 is therefore refused even for a pool that would start with
  // one buffer.
  if (!fits(spec.size) || !fits(spec.growth.initial) || !fits(spec.growth.maximal) || !fits(spec.growth.increment)) {
    PRES_logError(SUB, METHOD_NEW, &QEX_LOG_CREATION_FAILURE_s, spec.name);
    return false;
  }
  // The replacement can only bring in 1 and -1 besides values that were just checked, so the casts
  // below lose nothing.
  const Growth growth = spec.start == Start::ON_DEMAND ? startedOnDemand(spec.growth) : spec.growth;
  const REDAFastBufferPoolProperty property = {
      {static_cast<int32_t>(growth.initial), static_cast<int32_t>(growth.maximal),
       static_cast<int32_t>(growth.increment)},
      spec.threadSafe ? 1 : 0,
      0,
      0};
  *spec.pool = REDAFastBufferPool_new(static_cast<int32_t>(spec.size), static_cast<int32_t>(spec.alignment), &property);
  // On failure the slot itself holds null, which PRESPsService_delete skips when it releases the
  // pools.
  if (*spec.pool == nullptr) {
    PRES_logError(SUB, METHOD_NEW, &QEX_LOG_CREATION_FAILURE_s, spec.name);
    return false;
  }
  return true;
}

// Size of one buffer that holds a complete property list: a fixed share for each property plus one
// string budget for the whole list. 10 properties and a string length of 1024 need 10 *
// (sizeof(PRESProperty) + 2) + 1024. The product is taken in 64 bits, so a huge configured count
// reaches makePool as a large number and is refused there.
int64_t propertyListBufferSize(int32_t maxProperties, int32_t maxStringLength) {
  return int64_t{maxProperties} * static_cast<int64_t>(sizeof(PRESProperty) + 2) + maxStringLength;
}

// Calls the 64-bit variant of the size function for the same reason: an oversized result must
// arrive at the range check intact.
int64_t locatorFilterPropertyBufferSize(int32_t channels, int32_t expressionLength) {
  return PRESPsService_getLocatorFilterPropertyBufferSize64(channels, expressionLength);
}

// Read and query conditions are both sized from PRESPsReadCondition. The two pools differ in the
// user object setting passed in, and therefore possibly in buffer size.
int64_t conditionBufferSize(const PRESPsServiceUserObjectSetting &userObject) {
  return PRESPsService_getAreaSizeWithUserObject(sizeof(PRESPsReadCondition), &userObject);
}

// A buffer must satisfy both the condition and the user object, so the stricter alignment wins: if
// the condition needs 8, a user object asking for 16 gives 16 and one asking for 4 gives 8. With a
// user object size of 0 its alignment is ignored.
int64_t conditionAlignment(const PRESPsServiceUserObjectSetting &userObject) {
  return userObject.size > 0 ? std::max<int64_t>(alignof(PRESPsReadCondition), userObject.alignment)
                             : int64_t{alignof(PRESPsReadCondition)};
}

// Describes the pools in one array and builds them in that order, stopping at the first failure.
// Pools already built stay in the service and are not released here: PRESPsService_new undoes a
// partial creation through shutdown and delete.
bool createPools(PRESPsService *me, const PRESPsServiceProperty &p) {
  PRESPsServicePools &pools = me->pools;
  const int64_t name = PRES_ENTITY_NAME_BUFFER_SIZE;
  // Widened once here, so the products with structure sizes in the entries below are calculated in
  // 64 bits.
  const int64_t channels = p.channelSeqMaxLength;
  // Content filters of local readers and of the pairs of remote readers and local writers.
  Growth filterGrowth = {int64_t{p.readerAllocation.initial} + p.remoteReaderAllocation.initial,
                         p.remoteReaderAllocation.maximal < 0 || p.writerAllocation.maximal < 0 ||
                                 p.readerAllocation.maximal < 0
                             ? -1
                             : int64_t{p.remoteReaderAllocation.maximal} * p.writerAllocation.maximal +
                                   p.readerAllocation.maximal,
                         combinedIncrement(p.readerAllocation.increment, p.remoteReaderAllocation.increment)};
  // The two content filter pools share filterGrowth. With at most 32 local readers, 64 remote
  // readers and 10 local writers, the maximum is 64 * 10 + 32 = 672 buffers; if one of the three
  // is unlimited, so is the pool. Limits of 100000 remote readers and 100000 writers give
  // 10000000000, which makePool refuses. Local endpoint name pools use doubled counts, remote ones
  // the plain counts.
  const PoolSpec specs[] = {
      {&pools.writerGroupGroupDataBufferPool, "writerGroupGroupDataBufferPool", p.writerGroupDataMaxLength, 1,
       growthOf(p.writerGroupAllocation), p.writerGroupDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.readerGroupGroupDataBufferPool, "readerGroupGroupDataBufferPool", p.readerGroupDataMaxLength, 1,
       growthOf(p.readerGroupAllocation), p.readerGroupDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.writerUserDataBufferPool, "writerUserDataBufferPool", p.writerUserDataMaxLength, 1,
       growthOf(p.writerAllocation), p.writerUserDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.writerGroupPublisherNameBufferPool, "writerGroupPublisherNameBufferPool", name, 1,
       doubled(p.writerAllocation), true, false, Start::ON_DEMAND},
      {&pools.writerPublicationNameBufferPool, "writerPublicationNameBufferPool", name, 1, doubled(p.writerAllocation),
       true, false, Start::ON_DEMAND},
      {&pools.writerPropertyBufferPool, "writerPropertyBufferPool",
       propertyListBufferSize(p.writerPropertyListMaxLength, p.writerPropertyStringMaxLength), alignof(PRESProperty),
       growthOf(p.writerAllocation), p.writerPropertyListMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteWriterPropertyBufferPool, "remoteWriterPropertyBufferPool",
       propertyListBufferSize(p.writerPropertyListMaxLength, p.writerPropertyStringMaxLength), alignof(PRESProperty),
       growthOf(p.remoteWriterAllocation), p.writerPropertyListMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.readerUserDataBufferPool, "readerUserDataBufferPool", p.readerUserDataMaxLength, 1,
       growthOf(p.readerAllocation), p.readerUserDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.readerGroupSubscriberNameBufferPool, "readerGroupSubscriberNameBufferPool", name, 1,
       doubled(p.readerAllocation), true, false, Start::ON_DEMAND},
      {&pools.readerSubscriptionNameBufferPool, "readerSubscriptionNameBufferPool", name, 1,
       doubled(p.readerAllocation), true, false, Start::ON_DEMAND},
      {&pools.readerPropertyBufferPool, "readerPropertyBufferPool",
       propertyListBufferSize(p.readerPropertyListMaxLength, p.readerPropertyStringMaxLength), alignof(PRESProperty),
       growthOf(p.readerAllocation), p.readerPropertyListMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteReaderPropertyBufferPool, "remoteReaderPropertyBufferPool",
       propertyListBufferSize(p.readerPropertyListMaxLength, p.readerPropertyStringMaxLength), alignof(PRESProperty),
       growthOf(p.remoteReaderAllocation), p.readerPropertyListMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.locatorBufferPool, "locatorBufferPool", sizeof(QEXNetioLocatorInlineList),
       alignof(QEXNetioLocatorInlineList), {2, -1, -1}, true, true, Start::AT_INITIAL_COUNT},
      {&pools.locatorListBufferPool, "locatorListBufferPool", sizeof(REDAInlineList), alignof(REDAInlineList),
       {2, -1, -1}, true, true, Start::AT_INITIAL_COUNT},
      {&pools.readerContentFilterPolicyBufferPool, "readerContentFilterPolicyBufferPool",
       sizeof(PRESContentFilterPolicy), alignof(PRESContentFilterPolicy), filterGrowth, true, false, Start::ON_DEMAND},
      {&pools.readerFilterPropertyBufferPool, "readerFilterPropertyBufferPool", p.contentFilterPropertyMaxLength, 1,
       filterGrowth, true, false, Start::ON_DEMAND},
      {&pools.remoteWriterGroupDataBufferPool, "remoteWriterGroupDataBufferPool", p.writerGroupDataMaxLength, 1,
       growthOf(p.remoteWriterAllocation), p.writerGroupDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteWriterTopicDataBufferPool, "remoteWriterTopicDataBufferPool", p.topicDataMaxLength, 1,
       growthOf(p.remoteWriterAllocation), p.topicDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteWriterUserDataBufferPool, "remoteWriterUserDataBufferPool", p.writerUserDataMaxLength, 1,
       growthOf(p.remoteWriterAllocation), p.writerUserDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteWriterPublicationNameBufferPool, "remoteWriterPublicationNameBufferPool", name, 1,
       growthOf(p.remoteWriterAllocation), true, false, Start::ON_DEMAND},
      {&pools.remoteReaderGroupDataBufferPool, "remoteReaderGroupDataBufferPool", p.readerGroupDataMaxLength, 1,
       growthOf(p.remoteReaderAllocation), p.readerGroupDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteReaderTopicDataBufferPool, "remoteReaderTopicDataBufferPool", p.topicDataMaxLength, 1,
       growthOf(p.remoteReaderAllocation), p.topicDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteReaderUserDataBufferPool, "remoteReaderUserDataBufferPool", p.readerUserDataMaxLength, 1,
       growthOf(p.remoteReaderAllocation), p.readerUserDataMaxLength > 0, false, Start::ON_DEMAND},
      {&pools.remoteReaderSubscriptionNameBufferPool, "remoteReaderSubscriptionNameBufferPool", name, 1,
       growthOf(p.remoteReaderAllocation), true, false, Start::ON_DEMAND},
      {&pools.readConditionBufferPool, "ReadConditionBufferPool",
       conditionBufferSize(p.userObjects[PRES_PS_SERVICE_USER_OBJECT_READ_CONDITION]),
       conditionAlignment(p.userObjects[PRES_PS_SERVICE_USER_OBJECT_READ_CONDITION]),
       growthOf(p.readConditionAllocation), true, true, Start::AT_INITIAL_COUNT},
      {&pools.queryConditionBufferPool, "QueryConditionBufferPool",
       conditionBufferSize(p.userObjects[PRES_PS_SERVICE_USER_OBJECT_QUERY_CONDITION]),
       conditionAlignment(p.userObjects[PRES_PS_SERVICE_USER_OBJECT_QUERY_CONDITION]),
       growthOf(p.queryConditionAllocation), true, true, Start::AT_INITIAL_COUNT},
      {&pools.writerGroupWaitForBufferPool, "WriterGroup WaitFor BufferPool", sizeof(PRESPsWriterGroupWaitNode),
       alignof(PRESPsWriterGroupWaitNode), {1, -1, -1}, true, false, Start::AT_INITIAL_COUNT},
      {&pools.writerInlineQosBufferPool, "Writer InlineQos BufferPool", INLINE_QOS_BUFFER_SIZE, 8, {4, -1, -1}, true,
       false, Start::AT_INITIAL_COUNT},
      {&pools.writerLocatorFilterPolicyBufferPool, "writerLocatorFilterPolicyBufferPool",
       channels * static_cast<int64_t>(sizeof(PRESLocatorFilterPolicyEntry)), alignof(PRESLocatorFilterPolicyEntry),
       growthOf(p.writerAllocation), channels > 0, false, Start::ON_DEMAND},
      {&pools.writerLocatorFilterPropertyBufferPool, "writerLocatorFilterPropertyBufferPool",
       locatorFilterPropertyBufferSize(p.channelSeqMaxLength, p.channelFilterExpressionMaxLength),
       alignof(PRESLocatorFilterProperty), combined(p.writerAllocation, p.remoteWriterAllocation), channels > 0,
       false, Start::ON_DEMAND},
      {&pools.locatorFilterMatchStatusBufferPool, "locatorFilterMatchStatusBufferPool",
       channels * static_cast<int64_t>(sizeof(PRESLocatorFilterMatchStatus)), alignof(PRESLocatorFilterMatchStatus),
       combined(p.writerMatchAllocation, p.readerMatchAllocation), channels > 0, false, Start::ON_DEMAND},
      {&pools.writerEndpointGroupBufferPool, "writerEndpointGroupBufferPool",
       int64_t{p.endpointGroupMaxCount} * static_cast<int64_t>(sizeof(PRESEndpointGroup)) +
           p.endpointGroupMaxCumulativeLength,
       alignof(PRESEndpointGroup), growthOf(p.writerAllocation), p.endpointGroupMaxCount > 0, false, Start::ON_DEMAND},
      {&pools.readerEndpointGroupBufferPool, "readerEndpointGroupBufferPool",
       int64_t{p.endpointGroupMaxCount} * static_cast<int64_t>(sizeof(PRESEndpointGroup)) +
           p.endpointGroupMaxCumulativeLength,
       alignof(PRESEndpointGroup), growthOf(p.readerAllocation), p.endpointGroupMaxCount > 0, false, Start::ON_DEMAND},
  };
  // Ties the array to the number of pools: adding or removing an entry fails to compile until this
  // count is changed too, which is the moment to check that the new member of PRESPsServicePools
  // has its entry.
  static_assert(sizeof specs / sizeof specs[0] == 33, "every pool of the service");
  for (const PoolSpec &spec : specs) {
    if (!makePool(spec)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------
struct TableSpec {
  // Selects the table's name, key and record areas in PRESPsService_getTableDescription. The
  // remaining members here hold what that description does not cover.
  int32_t table;
  REDAWeakReference *reference;
  // First of cursorCount slots for cursors. A table with one cursor passes the address of a single
  // field, one with several passes its array. PRESPsService_delete must walk the same slots with
  // the same count, or cursors stay behind.
  REDACursorPerWorker **cursors;
  int cursorCount;
  // Null means the table is created without a hash definition, and bucketCount is then not used.
  // The semaphore table is the one entry that does this.
  REDAHashFunction hash;
  int32_t bucketCount;
  REDAFastBufferPoolGrowthProperty growth;
  // Runs for a record when the database releases it, with the service as its parameter. It may
  // therefore still need the service and its pools, which fixes the order of the steps in
  // PRESPsService_delete. Null where a record needs no such step.
  REDARecordFinalizeFunction finalize;
};

// Creates the record tables, then the remote topic query table, the optional partition table and
// the per-worker semaphores. A false return leaves the earlier ones in place for the caller's
// shutdown and delete to remove.
bool createTables(PRESPsService *me, const PRESPsServiceProperty &p, REDAWorker *worker) {
  PRESPsServiceTables &t = me->tables;
  // Reads the participant from the service, so PRESPsService_new has to store it before it calls
  // this function.
  const bool authentication = PRESParticipant_isAuthenticationEnabled(me->_participant) != 0;
  // Some tables have no sizes of their own: the pending match tables take those of the match
  // tables, and both filtered tables take the buckets and allocation of the remote writers.
  // Changing one of those settings therefore changes several tables.
  const TableSpec specs[] = {
      {PRES_PS_SERVICE_TABLE_WRITER, &t.writerTable, t.writerCursor, PRES_PS_SERVICE_WRITER_CURSOR_COUNT,
       &PRESPsService_hashFirstWord, p.writerHashBuckets, p.writerAllocation, &PRESPsService_writerTableRecordFinalize},
      {PRES_PS_SERVICE_TABLE_READER, &t.readerTable, t.readerCursor, PRES_PS_SERVICE_READER_CURSOR_COUNT,
       &PRESPsService_hashFirstWord, p.readerHashBuckets, p.readerAllocation, &PRESPsService_readerTableRecordFinalize},
      {PRES_PS_SERVICE_TABLE_REMOTE_READER, &t.remoteReaderTable, t.remoteReaderCursor,
       PRES_PS_SERVICE_REMOTE_READER_CURSOR_COUNT, &PRESPsService_hashFirstWord, p.remoteReaderHashBuckets,
       p.remoteReaderAllocation, &PRESPsService_remoteReaderTableRecordFinalize},
      {PRES_PS_SERVICE_TABLE_REMOTE_WRITER, &t.remoteWriterTable, t.remoteWriterCursor,
       PRES_PS_SERVICE_REMOTE_WRITER_CURSOR_COUNT, &PRESPsService_hashFirstWord, p.remoteWriterHashBuckets,
       p.remoteWriterAllocation, &PRESPsService_remoteWriterTableRecordFinalize},
      {PRES_PS_SERVICE_TABLE_WRITER_MATCH, &t.writerMatchTable, t.writerMatchCursor, PRES_PS_SERVICE_MATCH_CURSOR_COUNT,
       &PRESPsService_hashSumOfFourWords, p.writerMatchHashBuckets, p.writerMatchAllocation, nullptr},
      {PRES_PS_SERVICE_TABLE_READER_MATCH, &t.readerMatchTable, t.readerMatchCursor, PRES_PS_SERVICE_MATCH_CURSOR_COUNT,
       &PRESPsService_hashSumOfFourWords, p.readerMatchHashBuckets, p.readerMatchAllocation, nullptr},
      {PRES_PS_SERVICE_TABLE_WRITER_MATCH_PENDING, &t.writerMatchPendingTable, &t.writerMatchPendingCursor,
       authentication ? 1 : 0, &PRESPsService_hashSumOfFourWords, p.writerMatchHashBuckets, p.writerMatchAllocation,
       &PRESPsService_finalizePendingMatchRecord},
      {PRES_PS_SERVICE_TABLE_READER_MATCH_PENDING, &t.readerMatchPendingTable, &t.readerMatchPendingCursor,
       authentication ? 1 : 0, &PRESPsService_hashSumOfFourWords, p.readerMatchHashBuckets, p.readerMatchAllocation,
       &PRESPsService_finalizePendingMatchRecord},
      {PRES_PS_SERVICE_TABLE_READER_GROUP, &t.readerGroupTable, t.readerGroupCursor, PRES_PS_SERVICE_GROUP_CURSOR_COUNT,
       &PRESPsService_hashFirstWord, p.readerGroupHashBuckets, p.readerGroupAllocation,
       &PRESPsService_readerGroupTableRecordFinalize},
      {PRES_PS_SERVICE_TABLE_WRITER_GROUP, &t.writerGroupTable, t.writerGroupCursor, PRES_PS_SERVICE_GROUP_CURSOR_COUNT,
       &PRESPsService_hashFirstWord, p.writerGroupHashBuckets, p.writerGroupAllocation,
       &PRESPsService_writerGroupTableRecordFinalize},
      {PRES_PS_SERVICE_TABLE_SEMAPHORE, &t.semaphoreTable, &t.semaphoreCursor, 1, nullptr, 1, {1, -1, -1}, nullptr},
      {PRES_PS_SERVICE_TABLE_FILTERED_WRITER_REMOTE_READER, &t.filteredWriterRemoteReaderTable,
       t.filteredWriterRemoteReaderCursor, PRES_PS_SERVICE_FILTERED_WRR_CURSOR_COUNT, &PRESPsService_hashSumOfTwoWords,
       p.remoteWriterHashBuckets, p.remoteWriterAllocation, nullptr},
      {PRES_PS_SERVICE_TABLE_FILTERED_TYPE_WRITER, &t.filteredTypeWriterTable, &t.filteredTypeWriterCursor, 1,
       &PRESPsService_hashSumOfTwoWords, p.remoteWriterHashBuckets, p.remoteWriterAllocation, nullptr},
  };
  for (const TableSpec &spec : specs) {
    const bool pending = spec.table == PRES_PS_SERVICE_TABLE_WRITER_MATCH_PENDING ||
                         spec.table == PRES_PS_SERVICE_TABLE_READER_MATCH_PENDING;
    // Without authentication the two pending match tables do not exist. Their references and
    // cursors are left alone, so code that uses them has to make the same distinction.
    if (pending && !authentication) continue;
    // Zeroed first, so that the name is null rather than random if the lookup fails before filling
    // it in. The log call below tests for exactly that.
    PRESPsServiceTableDescription d{};
    if (!PRESPsService_getTableDescription(&d, spec.table, p.userObjects)) {
      PRES_logError(SUB, METHOD_NEW, &PRESLog_CREATE_TABLE_FAILURE_s, d.name != nullptr ? d.name : "");
      return false;
    }
    // Lives on the stack for one pass of the loop, and its address is handed over only when the
    // entry has a hash function.
    const REDAHashDefinition hash = {spec.hash, spec.bucketCount};
    // An area of size 0 is passed as null, meaning the record has no such part. The service goes
    // in next to the finalizer as its parameter, so it must outlive the last record to be
    // released.
    if (!PRESParticipantTable_create(me->_database, spec.reference, spec.cursors, spec.cursorCount, d.name, &d.key,
                                     d.readOnlyArea.size > 0 ? &d.readOnlyArea : nullptr,
                                     d.readWriteArea.size > 0 ? &d.readWriteArea : nullptr,
                                     spec.hash != nullptr ? &hash : nullptr, me->_tableEa, spec.finalize, me,
                                     &spec.growth, METHOD_NEW, worker)) {
      return false;
    }
  }
  // This table has its own creation function and gets just the allocation and the bucket count
  // from the property. Its cursor is not created by that call and follows as a separate step.
  const PRESParticipantTableProperty topicQueries = {p.remoteTopicQueryAllocation, p.remoteTopicQueryHashBuckets};
  if (!PRESPsService_createRemoteTopicQueryTable(me, &t.remoteTopicQueryTable, me->_tableEa, &topicQueries, worker)) {
    return false;
  }
  t.remoteTopicQueryCursor = REDADatabase_createCursorPerWorker(me->_database, &t.remoteTopicQueryTable);
  if (t.remoteTopicQueryCursor == nullptr) {
    PRES_logError(SUB, METHOD_NEW, &CREATE_WORKER_OBJECT_FAILURE);
    // Without its cursor the shutdown would not find the table: it goes now.
    PRESParticipantTable_destroy(me->_database, &t.remoteTopicQueryTable, nullptr, 0, worker);
    return false;
  }
  // Stored even when it is 0, so the rest of the service can tell whether partitions are
  // configured. With 0 or less no partition table is made and its two cursors are not created
  // here.
  me->partitionMaximumCumulativeLength = p.partitionMaxCumulativeLength;
  if (p.partitionMaxCumulativeLength > 0 &&
      !PRESPsQosTable_createPartitionTable(me, &p, me->_database, me->_tableEa, worker)) {
    return false;
  }
  // Both callbacks receive the service as their parameter. The object must therefore be destroyed
  // through the factory while the service's memory is still valid, as PRESPsService_delete does.
  t.semaphorePerWorker = REDAWorkerFactory_createObjectPerWorker(
      me->_workerFactory, "pres ps service semaphore", &PRESPsService_createSemaphorePerWorker, me,
      &PRESPsService_destroySemaphorePerWorker, me);
  if (t.semaphorePerWorker == nullptr) {
    PRES_logError(SUB, METHOD_NEW, &CREATE_WORKER_OBJECT_FAILURE);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Listener records and forwarders
// ---------------------------------------------------------------------------------------------
void fillEventListeners(PRESPsService *me) {
  PRESPsServiceEventListeners &e = me->eventListeners;
  // Treats the whole structure as an array of listener records, so each one can be reached without
  // naming it. This holds as long as the structure consists of nothing but
  // PRESPsServiceEventListener records: a member of another type would be overwritten and would
  // shift the rest.
  auto *records = reinterpret_cast<PRESPsServiceEventListener *>(&e);
  // Goes first, so that every record already points back to its service when the callbacks are
  // filled in, whichever function supplies them. A record added later gets its pointer without a
  // change here.
  for (size_t i = 0; i < sizeof e / sizeof(PRESPsServiceEventListener); ++i) records[i].service = me;
  // The listener notifications the service's setters post. The other events come with the parts
  // that post them.
  e.notifyPsReaders.base.onEvent = &PRESPsService_onNotifyPsReadersListener;
  e.findMinAssertPeriodOrLeaseDuration.base.onEvent = &PRESPsService_onFindMinAssertPeriodOrLeaseDurationListener;
  e.notifyPsParticipantListener.base.onEvent = &PRESPsService_onNotifyPsParticipantListener;
  e.notifyPsReaderGroupListener.base.onEvent = &PRESPsService_onNotifyPsReaderGroupListener;
  e.notifyPsWriterGroupListener.base.onEvent = &PRESPsService_onNotifyPsWriterGroupListener;
  e.notifyPsReaderEndPointListener.base.onEvent = &PRESPsService_onNotifyPsReaderEndPointListener;
  e.notifyPsWriterEndPointListener.base.onEvent = &PRESPsService_onNotifyPsWriterEndPointListener;
  // The writers' protocol callbacks and timed events.
  PRESPsService_initWriterAckCallbacks(me);
  PRESPsService_initWriterEvents(me);
  PRESPsService_initLivelinessAndDeadlineEvents(me);
  PRESPsService_initWriterActivityCallbacks(me);
  PRESPsService_initWriterSampleCallbacks(me);
  PRESPsService_initWriterResendEvents(me);
  // The readers' availability time-outs, acknowledgement sends and retried commits.
  PRESPsService_initAvailabilityEvents(me);
  PRESPsService_initReaderTimedEvents(me);
  // Linking, re-evaluating and removing matches, and the endpoint crypto tokens.
  PRESPsService_initMatchingEvents(me);
}

// Puts the service's encode and decode forwarders into the participant's message generator and
// interpreter, and remembers what was there. It must run once per service: a second run would save
// the service's own forwarder as the previous one and lose the real predecessor.
void installForwarders(PRESPsService *me) {
  me->_encodeForwarder = {&PRESPsService_forwardEncode, me};
  me->_decodeForwarder = {&PRESPsService_forwardDecode, me};
  // Both forwarder records are filled in before this return, so they are valid even without a
  // facade. There is just nothing to install them in.
  if (me->_facade == nullptr) return;
  if (me->_facade->generator != nullptr) {
    MIGGeneratorProperty property = MIG_GENERATOR_PROPERTY_DEFAULT;
    // Reads the current property, changes the encoder and writes the whole property back, so the
    // generator's other settings survive.
    MIGGenerator_getProperty(me->_facade->generator, &property);
    // Must be saved before the next line overwrites it. PRESPsService_uninstallForwarders puts
    // this value back.
    me->_previousEncodeForwarder = property.encoder;
    property.encoder = &me->_encodeForwarder;
    MIGGenerator_setProperty(me->_facade->generator, &property);
  }
  if (me->_facade->interpreter != nullptr) {
    MIGInterpreterProperty property = MIG_INTERPRETER_PROPERTY_DEFAULT;
    MIGInterpreter_getProperty(me->_facade->interpreter, &property);
    me->_previousDecodeForwarder = property.decoder;
    property.decoder = &me->_decodeForwarder;
    MIGInterpreter_setProperty(me->_facade->interpreter, &property);
  }
}

// Reads the first automatic object id from the participant's properties. 0x900000 is taken as it
// is, while 5 or 0x1000000 lies outside the range and gives 0x800000. The fallback is silent, so a
// mistyped value shows up just in the ids themselves.
int32_t initialAutoObjectId(const PRESParticipant *participant) {
  int32_t value = 0;
  if (PRESSequenceProperty_getInt(&participant->_property.parameter.properties, &value,
                                  INITIAL_AUTO_OBJECT_ID_PROPERTY) &&
      value >= INITIAL_AUTO_OBJECT_ID_DEFAULT && value <= INITIAL_AUTO_OBJECT_ID_MAX) {
    return value;
  }
  return INITIAL_AUTO_OBJECT_ID_DEFAULT;
}

// Keeps the configured counts and bucket numbers in the service, because the property belongs to
// the caller's description and need not exist after the creation. These are the original values,
// not the doubled, combined or on-demand ones used for the pools.
void copyProperty(PRESPsService *me, const PRESPsServiceProperty &p) {
  me->writerAllocation = p.writerAllocation;
  me->writerHashBuckets = p.writerHashBuckets;
  me->readerAllocation = p.readerAllocation;
  me->readerHashBuckets = p.readerHashBuckets;
  me->remoteWriterAllocation = p.remoteWriterAllocation;
  me->remoteWriterHashBuckets = p.remoteWriterHashBuckets;
  me->remoteReaderAllocation = p.remoteReaderAllocation;
  me->remoteReaderHashBuckets = p.remoteReaderHashBuckets;
  me->readerMatchAllocation = p.readerMatchAllocation;
  me->readerMatchHashBuckets = p.readerMatchHashBuckets;
  me->writerMatchAllocation = p.writerMatchAllocation;
  me->writerMatchHashBuckets = p.writerMatchHashBuckets;
  me->writerGroupAllocation = p.writerGroupAllocation;
  me->writerGroupHashBuckets = p.writerGroupHashBuckets;
  me->readerGroupAllocation = p.readerGroupAllocation;
  me->readerGroupHashBuckets = p.readerGroupHashBuckets;
  me->remoteTopicQueryAllocation = p.remoteTopicQueryAllocation;
  me->remoteTopicQueryHashBuckets = p.remoteTopicQueryHashBuckets;
  me->readConditionAllocation = p.readConditionAllocation;
  me->queryConditionAllocation = p.queryConditionAllocation;
  me->maxGatherDestinations = p.maxGatherDestinations;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------
PRESPsService *PRESPsService_new(const PRESPsServiceDescription *serviceDescription, REDAWorker *worker) {
  // Creation runs in stages: check the arguments, construct the service, copy the settings, then
  // build pools, tables, listeners and forwarders, and last the writer history plugins. From the
  // pools on, a failure clears a flag, later stages are skipped and one common exit undoes what
  // exists.
  const char *const METHOD = METHOD_NEW;
  const PRESPsServiceDescription *d = serviceDescription;
  // Has to be first, since the checks that follow read through the pointer. All of them return
  // before anything is allocated, so they have nothing to undo.
  PRES_precondition(SUB, METHOD, d == nullptr, "serviceDescription == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, d->participant == nullptr, "serviceDescription->participant == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, d->configuratorIn == nullptr, "serviceDescription->configuratorIn == (0)",
                    return nullptr);
  PRES_precondition(SUB, METHOD, d->workerFactory == nullptr, "serviceDescription->workerFactory == (0)",
                    return nullptr);
  PRES_precondition(SUB, METHOD, d->database == nullptr, "serviceDescription->database == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, d->clock == nullptr, "serviceDescription->clock == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, d->tableEa == nullptr, "serviceDescription->tableEa == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, d->remoteEa == nullptr, "serviceDescription->remoteEa == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, d->blockingWriteEa == nullptr, "serviceDescription->blockingWriteEa == (0)",
                    return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);

  PRESPsService *block = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&block, "struct PRESPsService", PRESLog_g_module, SUB, METHOD) == nullptr) {
    return nullptr;
  }
  // The heap call returns bare memory and the constructor runs in it here. PRESPsService_delete
  // mirrors the two steps by calling the destructor itself and then freeing the structure; a plain
  // delete would not match this allocation.
  PRESPsService *me = new (block) PRESPsService();
  const PRESPsServiceProperty &p = d->property;

  me->initialAutoObjectId = initialAutoObjectId(d->participant);
  // Every counter starts from the same value. Each object kind counts separately, so equal numbers
  // can occur under different counters.
  for (int i = 0; i < PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT; ++i) me->nextObjectId[i] = me->initialAutoObjectId;
  PRESPsService_fillMethodTable(&me->_parent);
  // The database, exclusive areas, worker factory and clock are borrowed. The service does not
  // free them, and the database and the factory must still exist when PRESPsService_delete runs,
  // because it uses both.
  me->_database = d->database;
  me->_tableEa = d->tableEa;
  me->_remoteEa = d->remoteEa;
  me->_blockingWriteEa = d->blockingWriteEa;
  me->_workerFactory = d->workerFactory;
  me->_clock = d->clock;
  me->hooks = d->hooks;
  // With no endpoints yet there is no shortest period, so the minimums begin at infinity and can
  // only come down from there.
  me->automaticMinAssertPeriod = INFINITE_TIME;
  me->automaticFlaggedMinAssertPeriod = INFINITE_TIME;
  me->manualByParticipantMinLeaseDuration = INFINITE_TIME;
  me->readerMinLeaseDuration = INFINITE_TIME;
  me->readerLivelinessCheckPeriod = INFINITE_TIME;
  me->maxLivelinessLossDetectionPeriod = p.maxLivelinessLossDetectionPeriod;
  me->defaultPartitionMatchesAll = p.defaultPartitionMatchesAll;
  me->patternsExcludeDefaultPartition = p.patternsExcludeDefaultPartition;
  me->contentFilterPropertyMaxLength = p.contentFilterPropertyMaxLength;
  me->writerPropertyListMaxLength = p.writerPropertyListMaxLength;
  me->writerPropertyStringMaxLength = p.writerPropertyStringMaxLength;
  me->readerPropertyListMaxLength = p.readerPropertyListMaxLength;
  me->readerPropertyStringMaxLength = p.readerPropertyStringMaxLength;
  me->channelSeqMaxLength = p.channelSeqMaxLength;
  me->channelFilterExpressionMaxLength = p.channelFilterExpressionMaxLength;
  me->endpointGroupMaxCount = p.endpointGroupMaxCount;
  me->endpointGroupMaxCumulativeLength = p.endpointGroupMaxCumulativeLength;
  // Copies as many bytes as the destination holds, which requires both arrays to have the same
  // element type and length.
  std::memcpy(me->userObjects, p.userObjects, sizeof me->userObjects);
  // These two allocations are fixed here and do not come from the property: 32 at the start, no
  // upper limit and an increment of -1.
  me->readerQueueSampleAllocation = {32, -1, -1};
  me->readerQueueInstanceAllocation = {32, -1, -1};
  // The participant: the owner of the tables, the facade and the security record the creation
  // steps below read.
  me->_participant = d->participant;
  // May be null. The install and uninstall functions both check for that and then leave the
  // forwarders out.
  me->_facade = PRESParticipant_getFacade(d->participant);

  // From here on the result is carried in this flag instead of returning at once, so that each
  // failure passes through the same undo below.
  bool ok = createPools(me, p);
  if (ok) {
    // The settings are stored before the tables are created, so whatever the table creation calls
    // with this service finds them filled in.
    copyProperty(me, p);
    ok = createTables(me, p, worker);
  }
  if (ok) {
    fillEventListeners(me);
    PRESPsService_initReaderSampleListeners(me);
    // Relaxed order makes each store atomic but does not order it against the other fields.
    // Listener and mask are two separate values, not one joint update.
    me->_serviceListener.listener.store(d->serviceListener, std::memory_order_relaxed);
    me->_serviceListener.mask.store(d->serviceListenerMask, std::memory_order_relaxed);
    me->_builtinChannelForwarder = d->builtinChannelForwarder;
    // Placed after the pools and tables exist, because from this call on the participant's
    // generator and interpreter can reach the service through the forwarders.
    installForwarders(me);
    me->_statusListener.store(d->statusListener, std::memory_order_relaxed);
    if (!PRESPsWriterHistoryPluginList_initialize(&me->_writerHistoryPluginList)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "writer history plugin list initialization");
      ok = false;
    }
  }
  // Needs the list that the previous block initialized, so it is skipped when that failed.
  if (ok) {
    const PRESPsWriterHistoryPluginContext context = {me->_workerFactory, me->_clock};
    if (!PRESPsWriterHistoryPluginList_registerBuiltinPlugins(
            &me->_writerHistoryPluginList, nullptr, &d->participant->_property.parameter.properties, &context)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "builtin writer history plugin registration");
      ok = false;
    }
  }
  if (!ok) {
    // Shutdown goes first and delete second: the delete ends with the cleanup that releases the
    // records the shutdown removed. After the delete the pointer is dead, so null is returned.
    // Stages that were not reached have left null handles, which the delete skips.
    PRESPsService_shutdown(&me->_parent, nullptr, worker);
    PRESPsService_delete(&me->_parent, worker);
    return nullptr;
  }
  return me;
}

PRESPsService *PRESPsService_new_deprecated(PRESParticipant *participant, QEXNetioConfigurator *configuratorIn,
                                            const PRESPsServiceProperty *property, REDAWorkerFactory *workerFactory,
                                            REDADatabase *db, QEXClock *clock, REDAExclusiveArea *tableEa,
                                            REDAExclusiveArea *remoteEndpointEa, REDAExclusiveArea *blockingWriteEa,
                                            PRESPsServiceStatusListener *statusListener,
                                            const PRESPsServiceEntityFinalizeListener *entityFinalizeListener,
                                            void *factoryValue, const PRESPsServiceListener *serviceListener,
                                            PRESStatusKind serviceListenerMask, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_new_deprecated";
  // One check for the required arguments. The status listener, finalize listener, factory value
  // and service listener are not part of it and may be null.
  PRES_precondition(SUB, METHOD,
                    participant == nullptr || configuratorIn == nullptr || property == nullptr ||
                        workerFactory == nullptr || db == nullptr || clock == nullptr || tableEa == nullptr ||
                        remoteEndpointEa == nullptr || blockingWriteEa == nullptr || worker == nullptr,
                    "participant == (0) || configuratorIn == (0) || property == (0) || workerFactory == (0) || db == "
                    "(0) || clock == (0) || tableEa == (0) || remoteEndpointEa == (0) || blockingWriteEa == (0) || "
                    "worker == (0)",
                    return nullptr);
  // Starts from the default values, so members this signature has no argument for, such as the
  // built-in channel forwarder, are defined when PRESPsService_new reads them.
  PRESPsServiceDescription description{};
  description.participant = participant;
  description.configuratorIn = configuratorIn;
  description.property = *property;
  description.workerFactory = workerFactory;
  description.database = db;
  description.clock = clock;
  description.tableEa = tableEa;
  description.remoteEa = remoteEndpointEa;
  description.blockingWriteEa = blockingWriteEa;
  description.statusListener = statusListener;
  description.hooks.entityFinalizeListener = entityFinalizeListener;
  description.hooks.factoryValue = factoryValue;
  description.serviceListener = serviceListener;
  description.serviceListenerMask = serviceListenerMask;
  // The description is a local variable that ends with this call. PRESPsService_new must therefore
  // copy what it keeps from it and not store its address.
  PRESPsService *service = PRESPsService_new(&description, worker);
  // Adds a second entry to the log after the one from PRESPsService_new, which shows that the
  // failed creation came in through this function.
  if (service == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "PRESPsService from service description");
  }
  return service;
}

// ---------------------------------------------------------------------------------------------
// Deletion and the lock
// ---------------------------------------------------------------------------------------------
void PRESPsService_delete(PRESService *service, REDAWorker *worker) {
  // Null is accepted and does nothing. Otherwise the order below runs from users to resources:
  // protocol services, forwarders, cursors, per-worker objects, released records, pools, and
  // finally the service's own memory.
  if (service == nullptr) return;
  PRESPsService *me = PRESPsService_fromService(service);
  // The six protocol services are deleted while the tables, cursors and pools are still there. The
  // creation above does not make them, so after a failed creation these pointers are null and the
  // calls are skipped.
  if (me->_beReaderService != nullptr) COMMENDBeReaderService_delete(&me->_beReaderService->methods, worker);
  if (me->_beWriterService != nullptr) COMMENDBeWriterService_delete(&me->_beWriterService->methods, worker);
  if (me->_srReaderService != nullptr) COMMENDSrReaderService_delete(&me->_srReaderService->methods, worker);
  if (me->_srWriterService != nullptr) COMMENDSrWriterService_delete(&me->_srWriterService->methods, worker);
  if (me->_anonReaderService != nullptr) COMMENDAnonReaderService_delete(&me->_anonReaderService->methods, worker);
  if (me->_anonWriterService != nullptr) COMMENDAnonWriterService_delete(&me->_anonWriterService->methods, worker);
  // A service deleted without its shutdown leaves nothing of its own in the facade either.
  PRESPsService_uninstallForwarders(me);

  PRESPsServiceTables &t = me->tables;
  // Destroys a run of cursor slots. Null slots are passed over, which covers tables that were
  // never created, and each slot is cleared afterwards so that no stale handle remains in the
  // service.
  auto destroy = [&](REDACursorPerWorker **handles, int count) {
    for (int i = 0; i < count; ++i) {
      if (handles[i] != nullptr) REDADatabase_destroyCursorPerWorker(me->_database, handles[i], worker);
      handles[i] = nullptr;
    }
  };
  // The counts are the same constants createTables uses. A table added there needs its line here
  // as well.
  destroy(t.writerCursor, PRES_PS_SERVICE_WRITER_CURSOR_COUNT);
  destroy(t.readerCursor, PRES_PS_SERVICE_READER_CURSOR_COUNT);
  destroy(t.remoteWriterCursor, PRES_PS_SERVICE_REMOTE_WRITER_CURSOR_COUNT);
  destroy(t.remoteReaderCursor, PRES_PS_SERVICE_REMOTE_READER_CURSOR_COUNT);
  destroy(t.writerMatchCursor, PRES_PS_SERVICE_MATCH_CURSOR_COUNT);
  destroy(t.readerMatchCursor, PRES_PS_SERVICE_MATCH_CURSOR_COUNT);
  // Null when the participant has no authentication, as the pending tables are then not created.
  // The partition cursors further down are likewise null when no partition table was configured.
  destroy(&t.writerMatchPendingCursor, 1);
  destroy(&t.readerMatchPendingCursor, 1);
  destroy(t.writerGroupCursor, PRES_PS_SERVICE_GROUP_CURSOR_COUNT);
  destroy(t.readerGroupCursor, PRES_PS_SERVICE_GROUP_CURSOR_COUNT);
  destroy(&t.semaphoreCursor, 1);
  destroy(t.filteredWriterRemoteReaderCursor, PRES_PS_SERVICE_FILTERED_WRR_CURSOR_COUNT);
  destroy(&t.filteredTypeWriterCursor, 1);
  destroy(&t.remoteTopicQueryCursor, 1);
  destroy(&t._partitionCursorPerWorker, 1);
  destroy(&t._partitionCompareCursorPerWorker, 1);
  // The destroy callback registered at creation takes this service as its parameter, so this must
  // happen before the destructor and the free at the end.
  if (t.semaphorePerWorker != nullptr && me->_workerFactory != nullptr) {
    REDAWorkerFactory_destroyObjectPerWorker(me->_workerFactory, t.semaphorePerWorker, worker);
    t.semaphorePerWorker = nullptr;
  }
  // The records the shutdown (or a destruction) removed are released by the database's cleanup,
  // which runs the record finalizers with this service and gives their buffers back to its pools:
  // it runs now, while both still exist.
  if (me->_database != nullptr && worker != nullptr) {
    // The cleanup call wants somewhere to put its answer, but the value is not used: the database
    // belongs to the caller and is not deleted here.
    int canBeDeleted = 0;
    REDADatabase_cleanup(me->_database, &canBeDeleted, worker);
  }
  // Walks the pool structure as a plain array of pointers, so a newly added pool is released
  // without a change here. In return the structure may hold nothing but pool pointers.
  auto *pools = reinterpret_cast<REDAFastBufferPool **>(&me->pools);
  for (size_t i = 0; i < sizeof me->pools / sizeof(REDAFastBufferPool *); ++i) {
    // Must stay behind the database cleanup. A finalizer that ran later would give its buffer back
    // to a pool that no longer exists.
    if (pools[i] != nullptr) REDAFastBufferPool_delete(pools[i]);
    pools[i] = nullptr;
  }
  PRESPsWriterHistoryPluginList_delete(&me->_writerHistoryPluginList);
  // Called by hand because the service was constructed in a block from the structure heap. The
  // next line returns that block, and from then on neither the service nor its parent pointer may
  // be used.
  me->~PRESPsService();
  QEXOsapiHeap_freeStructure(me);
}

int PRESPsService_lock(PRESPsService *me, int *failReason, void * /*unused*/, REDAWorker *worker) {
  // Returns 0 without touching failReason, so a caller that reads the reason after a failure
  // should set it beforehand.
  PRES_precondition(SUB, "PRESPsService_lock", me == nullptr || worker == nullptr, "me == (0) || worker == (0)",
                    return 0);
  // The service has no lock of its own: it enters the exclusive area that was also given to its
  // tables, on behalf of this worker. The result and the reason for a failure are passed on as
  // they come.
  return REDAWorker_enterExclusiveArea(worker, failReason, me->_tableEa);
}

void PRESPsService_uninstallForwarders(PRESPsService *me) {
  // Accepts a missing service or facade, so it can be called at whatever stage a creation stopped.
  if (me == nullptr || me->_facade == nullptr) return;
  if (me->_facade->generator != nullptr) {
    MIGGeneratorProperty property = MIG_GENERATOR_PROPERTY_DEFAULT;
    MIGGenerator_getProperty(me->_facade->generator, &property);
    // Restores the earlier encoder only while the service's own one is still installed. If another
    // encoder has been put in since, it stays. The test also makes a repeated call harmless: after
    // the first restore the addresses no longer match and nothing is written.
    if (property.encoder == &me->_encodeForwarder) {
      property.encoder = me->_previousEncodeForwarder;
      MIGGenerator_setProperty(me->_facade->generator, &property);
    }
  }
  if (me->_facade->interpreter != nullptr) {
    MIGInterpreterProperty property = MIG_INTERPRETER_PROPERTY_DEFAULT;
    MIGInterpreter_getProperty(me->_facade->interpreter, &property);
    // The interpreter is handled separately from the generator, since a facade may have one
    // without the other and either forwarder may have been replaced on its own.
    if (property.decoder == &me->_decodeForwarder) {
      property.decoder = me->_previousDecodeForwarder;
      MIGInterpreter_setProperty(me->_facade->interpreter, &property);
    }
  }
}
