// The collator record: creation from the reader's resource limits, deletion, the property copy,
// cache statistics, the free count and the accessors.
#include <cstddef>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "presentation/collator/reader_collator_internal.h"

const QEXLogMessage PRESLog_COLLATOR_EXCEEDED_MAX_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x001), "exceeded max %s\n"};
const QEXLogMessage PRESLog_COLLATOR_EXCEEDED_MAX_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x003),
                                                       "exceeded max %s%s\n"};

const QEXLogMessage PRESLog_COLLATOR_GIVEN_UP_ss = {QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x004), "!%s%s\n"};

namespace {
void logRepeated(PRESCstReaderCollator *me, const char *method, const QEXLogMessage *message, const char *what) {
  QEXNtpTime now = {0, 0};
  if (me->_clock != nullptr) me->_clock->getTime(me->_clock, &now);
  QEXLog_emitRateLimited(QEXLogRateTable_find(&me->_limitLog, what), &now, PRESLog_g_module,
                         PRESLog_SUBMODULE_COLLATOR, QEXLog_LEVEL_WARNING, method, message, what);
}
}  // namespace

void pres_collator::logLimit(PRESCstReaderCollator *me, const char *method, const char *what) {
  logRepeated(me, method, &PRESLog_COLLATOR_EXCEEDED_MAX_ss, what);
}

void pres_collator::logGivenUp(PRESCstReaderCollator *me, const char *method, const char *what) {
  logRepeated(me, method, &PRESLog_COLLATOR_GIVEN_UP_ss, what);
}

const QEXLogMessage PRESLog_COLLATOR_VIRTUAL_WRITERS_LIMIT_XXXXs = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x002),
    "exceeded max remote virtual writers: dropped what writer 0x%08X,0x%08X,0x%08X,0x%08X named%s\n"};
const QEXLogMessage PRESLog_COLLATOR_DESERIALIZE_ERROR_sss = {QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x002),
                                                              "deserialize %s error in topic '%s' with type '%s'\n"};
const QEXLogMessage PRESLog_COLLATOR_BATCH_REJECTED_dsd = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x003),
    "Batch rejected. The number of samples in the batch, %d, exceeds the DataReader's %s resource limit, %d\n"};
const QEXLogMessage PRESLog_COLLATOR_QUERY_CONDITION_MEMORY = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x004),
    "There was an error allocating memory while evaluating query conditions. This may lead to incomplete "
    "QueryCondition results. All samples are still available to read or take from the reader queue without a "
    "condition.\n"};
const QEXLogMessage PRESLog_COLLATOR_NO_SPACE_STRING_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x005),
                                                         "no space on heap for string of %d characters\n"};
const QEXLogMessage PRESLog_COLLATOR_NO_SPACE_STRUCTURE_d = {QEXLog_makeId(QEXLog_MODULE_PRES, 7, 0x006),
                                                            "no space on heap for structure of size %d bytes\n"};

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Growth = REDAFastBufferPoolGrowthProperty;

constexpr QEXNtpTime kMaxMinimumSeparation = PRES_CST_READER_COLLATOR_MAX_DURATION;
constexpr QEXNtpTime kMaxDeadlinePeriod = PRES_CST_READER_COLLATOR_MAX_DURATION;

void setDefault(PRESCstReaderCollatorProperty *p) {
  setStoreDefaults(p);
  p->maxSamplesPerInstance = -1;
  p->instanceHashBuckets = 1;
  p->instanceCount = {8, -1, -1};
  p->totalInstanceCount = {8, -1, -1};
  p->remoteWritersPerInstance = {1, -1, -1};
  p->remoteVirtualWritersPerInstance = {1, -1, -1};
  p->appAckResponseKeepDuration = {0, 0};
  p->keepMinimumStateForInstances = 1;
}

int initializeInfo(void *buffer, void *param) { return PRESCstReaderCollator_initializeSampleInfo(buffer, param); }
void finalizeInfo(void *buffer, void *param) { PRESCstReaderCollator_finalizeSampleInfo(buffer, param); }

bool fail(const char *method, const char *what) {
  PRES_COLLATOR_ERROR(method, &QEX_LOG_CREATION_FAILURE_s, what);
  return false;
}

// Steps 7 to 28 of creation; false after logging the failed step.
bool build(Collator *me, const PRESCstReaderCollatorProperty *given, const PRESSampleInfoHooks *infoHooks,
           PRESOdbcDatabaseConnection *odbcConnection, PRESReaderQueueVirtualWriterList *groupVirtualWriterList,
           const PRESReaderQueueSecurity *security) {
  constexpr const char *METHOD = "PRESCstReaderCollator_new";
  PRESCstReaderCollatorProperty &p = me->_property;
  // Skip-list descriptions.
  if (!newDescription(&me->_instanceListDescription, p.totalInstanceCount.maximal,
                      static_cast<int64_t>(p.totalInstanceCount.initial) + 1)) {
    return fail(METHOD, "skiplistDescription");
  }
  me->_descriptionsCreated |= 1;
  if (!newDescription(&me->_instanceWriterListDescription, p.remoteVirtualWritersPerInstance.maximal,
                      static_cast<int64_t>(p.remoteVirtualWritersPerInstance.initial) * p.totalInstanceCount.initial)) {
    return fail(METHOD, "skiplistDescription");
  }
  me->_descriptionsCreated |= 2;
  if (!newDescription(&me->_remoteWriterQueueListDescription, p.maxSamplesPerRemoteWriter,
                      2 * static_cast<int64_t>(p.sampleCount.initial) + p.remoteWriterCount.initial)) {
    return fail(METHOD, "skiplistDescription");
  }
  me->_descriptionsCreated |= 4;
  // The instance table.
  const REDAHashDefinition hash = {PRESCstReaderCollatorKeyedEntry_hash,
                                   p.instanceHashBuckets < 4 ? 1 : p.instanceHashBuckets};
  me->_keyedList = REDAHashedSkiplist_new(&me->_instanceListDescription, PRESCstReaderCollatorKeyedEntry_compare, &hash);
  if (me->_keyedList == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "keyedList");
    return false;
  }
  // Entries and samples.
  if (p.sampleCount.increment == 0) {
    p.sampleCount.increment = 1;
  }
  me->_maxSamples = p.sampleCount.maximal;
  p.sampleCount.maximal = -1;
  Growth entryGrowth = {0, -1, p.sampleCount.increment};
  if (!initialOf((static_cast<int64_t>(p.outstandingReadCount.initial) + 1) * p.instanceCount.initial +
                     p.sampleCount.initial,
                 &entryGrowth.initial) ||
      (me->_entryPool = newPool(sizeof(PRESCstReaderCollatorEntry), alignof(PRESCstReaderCollatorEntry),
                                entryGrowth)) == nullptr) {
    return fail(METHOD, "entryPool");
  }
  if (p.deserializeSampleSignature &&
      (me->_sampleSignaturePool = newPool(sizeof(PRESSampleSignature), 8, entryGrowth)) == nullptr) {
    return fail(METHOD, "sampleSignaturePool");
  }
  const Growth sampleGrowth = {p.sampleCount.initial, -1, p.sampleCount.increment};
  if ((me->_samplePool = newPool(sizeof(PRESCstReaderCollatorSample), alignof(PRESCstReaderCollatorSample),
                                 sampleGrowth)) == nullptr) {
    return fail(METHOD, "samplePool");
  }
  const PRESReaderQueueIndexManagerProperty indexProperty = {sampleGrowth, p.sampleCount.maximal, 10, 32};
  me->_indexManager = PRESReaderQueueIndexManager_new(&indexProperty);
  me->_indexConditionCount = 0;
  me->_indexCount = 0;
  if (me->_indexManager == nullptr) {
    return fail(METHOD, "index manager");
  }
  me->_maxRemoteWriters = p.remoteWriterCount.maximal;
  const Growth writerGrowth = {p.remoteWriterCount.initial, -1,
                               p.remoteWriterCount.increment == 0 ? 1 : p.remoteWriterCount.increment};
  if ((me->_remoteWriterPool = newPool(sizeof(PRESCstReaderCollatorRemoteWriterQueue),
                                       alignof(PRESCstReaderCollatorRemoteWriterQueue), writerGrowth)) == nullptr) {
    return fail(METHOD, "remoteWriterPool");
  }
  if ((me->_registeredInstancePool = newPool(sizeof(PRESCstReaderCollatorRegisteredInstance),
                                             alignof(PRESCstReaderCollatorRegisteredInstance), p.instanceCount)) ==
      nullptr) {
    return fail(METHOD, "keyedEntryPool");
  }
  // Query filters.
  const int32_t n = p.maxQueryConditionFilters;
  if (n >= 1) {
    if (n > PRES_CST_READER_COLLATOR_QUERY_FILTER_MAX ||
        QEXOsapiHeap_allocateArray(&me->_queryConditionFilterInfo, static_cast<size_t>(n),
                                   "struct PRESCstReaderCollatorQueryConditionContentFilterEntry") == nullptr) {
      return fail(METHOD, "_queryConditionFilterInfo");
    }
    std::memset(static_cast<void *>(me->_queryConditionFilterInfo), 0,
                sizeof(PRESCstReaderCollatorQueryConditionContentFilterEntry) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      REDAInlineList_init(&me->_queryConditionFilterInfo[i].memberList);
    }
    if ((me->_filteredSampleCountPerInstancePool =
             newPool(sizeof(PRESCstReaderCollatorFilteredSampleCount) * static_cast<size_t>(n),
                     alignof(PRESCstReaderCollatorFilteredSampleCount), p.instanceCount)) == nullptr) {
      return fail(METHOD, "filteredSampleCountPerInstancePool");
    }
    if (!(p.presentationQos.orderedAccess && p.presentationQos.accessScope != PRES_INSTANCE_PRESENTATION_QOS)) {
      const Growth g = {p.instanceCount.initial, maximumProduct(p.instanceCount.maximal, n), p.instanceCount.increment};
      if ((me->_instanceFilterMemberNodePool = newPool(sizeof(PRESCstReaderCollatorInstanceFilterMemberNode),
                                                       alignof(PRESCstReaderCollatorInstanceFilterMemberNode), g)) ==
          nullptr) {
        return fail(METHOD, "instanceFilterMemberNodePool");
      }
    }
    const Growth g = {p.sampleCount.initial, maximumProduct(p.sampleCount.maximal, n), p.sampleCount.increment};
    if ((me->_sampleFilterMemberNodePool = newPool(sizeof(PRESCstReaderCollatorSampleFilterMemberNode),
                                                   alignof(PRESCstReaderCollatorSampleFilterMemberNode), g)) ==
        nullptr) {
      return fail(METHOD, "sampleFilterMemberNodePool");
    }
  }
  if ((me->_keyedEntryPool = newPool(sizeof(PRESCstReaderCollatorKeyedEntry), alignof(PRESCstReaderCollatorKeyedEntry),
                                     p.totalInstanceCount)) == nullptr) {
    return fail(METHOD, "keyedEntryPool");
  }
  // Key buffers: a header word, then the key.
  if (keyKindOf(me) == PRES_TYPEPLUGIN_USER_KEY) {
    me->_serializedKeyMaxSize = static_cast<int32_t>(
        me->_typePlugin->getSerializedKeyMaxSizeFnc(me->_typePluginEndpointData, 0, ENCAPSULATION_ID_CDR_LE, 0));
    if (me->_serializedKeyMaxSize > 0) {
      int32_t size = me->_serializedKeyMaxSize;
      me->_serializedKeyBufferLimited = 0;
      if (p.poolBufferMaxSize >= 0 && p.poolBufferMaxSize < size) {
        size = p.poolBufferMaxSize;
        me->_serializedKeyBufferLimited = 1;
      }
      if ((me->_serializedKeyPool = newPool(static_cast<size_t>(size) + 4, 8, p.totalInstanceCount)) == nullptr) {
        return fail(METHOD, "serializedKeyPool");
      }
    }
  } else {
    me->_serializedKeyMaxSize = 0;
  }
  if (security != nullptr) {
    me->_security = *security;
  }
  me->_serializedSampleMaxSize =
      me->_typePlugin->getSerializedSampleMaxSizeFnc(me->_typePluginEndpointData, 1, ENCAPSULATION_ID_CDR_LE, 0);
  if (!newSerializedSampleBuffer(me, METHOD)) {
    return false;
  }
  Growth perInstanceGrowth = {0, -1, p.remoteWritersPerInstance.increment};
  if (!initialOf(static_cast<int64_t>(p.remoteWritersPerInstance.initial) * p.instanceCount.initial,
                 &perInstanceGrowth.initial) ||
      (me->_remoteWriterPerInstancePool = newPool(sizeof(PRESCstReaderCollatorRemoteWriterPerInstance),
                                                  alignof(PRESCstReaderCollatorRemoteWriterPerInstance),
                                                  perInstanceGrowth)) == nullptr) {
    return fail(METHOD, "remoteWriterPerInstancePool");
  }
  Growth vwGrowth = {0,
                     maximumProduct(p.remoteVirtualWritersPerInstance.maximal, p.totalInstanceCount.maximal),
                     p.remoteVirtualWritersPerInstance.increment};
  if (!initialOf(static_cast<int64_t>(p.remoteVirtualWritersPerInstance.initial) * p.totalInstanceCount.initial,
                 &vwGrowth.initial) ||
      (me->_virtualWriterPerInstancePool = newPool(sizeof(PRESCstReaderCollatorInstanceWriter),
                                                   alignof(PRESCstReaderCollatorInstanceWriter), vwGrowth)) == nullptr) {
    return fail(METHOD, "virtualWriterPerInstancePool");
  }
  // Infos: the budgets and the pool.
  int32_t infoMaximum = -1;
  if (p.outstandingReadCount.maximal >= 0 && p.instanceCount.maximal >= 0 && p.infoCount.maximal >= 0) {
    const int64_t invalid = (static_cast<int64_t>(p.outstandingReadCount.maximal) + 1) * p.instanceCount.maximal;
    infoMaximum = maximumOf(invalid + p.infoCount.maximal);
    me->_maxInfos = infoMaximum < 0 ? -1 : p.infoCount.maximal;
    me->_maxInvalidDataInfos = infoMaximum < 0 ? -1 : static_cast<int32_t>(invalid);
  } else {
    me->_maxInfos = -1;
    me->_maxInvalidDataInfos = -1;
  }
  me->_infoHooks = infoHooks;
  Growth infoGrowth = {0, infoMaximum, p.infoCount.increment};
  if (!initialOf((static_cast<int64_t>(p.outstandingReadCount.initial) + 1) * p.instanceCount.initial +
                     p.infoCount.initial,
                 &infoGrowth.initial) ||
      (infoGrowth.maximal >= 0 && infoGrowth.maximal < infoGrowth.initial)) {
    return fail(METHOD, "infoPool");
  }
  {
    const REDAFastBufferPoolProperty property = {infoGrowth, 0, 0, 0};
    // The hooks see every record the pool makes and finalizes, and only when they are set.
    me->_infoPool = REDAFastBufferPool_newOnDemandWithNotification(
        static_cast<int32_t>(sizeof(PRESSampleInfo)), static_cast<int32_t>(alignof(PRESSampleInfo)),
        infoHooks != nullptr ? initializeInfo : nullptr, me, infoHooks != nullptr ? finalizeInfo : nullptr, me,
        &property);
    if (me->_infoPool == nullptr) {
      return fail(METHOD, "infoPool");
    }
  }
  if (p.maxSamplesPerRead < 1) {
    return fail(METHOD, "ptrArrayPool");
  }
  Growth arrayGrowth = {0, maximumProduct(3, p.outstandingReadCount.maximal), p.outstandingReadCount.increment};
  if (!initialOf(2 * static_cast<int64_t>(p.outstandingReadCount.initial), &arrayGrowth.initial) ||
      (me->_ptrArrayPool = newPool(sizeof(void *) * static_cast<size_t>(p.maxSamplesPerRead), alignof(void *),
                                   arrayGrowth)) == nullptr) {
    return fail(METHOD, "ptrArrayPool");
  }
  if ((me->_stream = QEXCdrStream_new()) == nullptr) {
    return fail(METHOD, "stream");
  }
  if ((me->_batchSampleInfoStream = QEXCdrStream_new()) == nullptr) {
    return fail(METHOD, "batchSampleInfoStream");
  }
  me->_deserializationSample = me->_typePlugin->createSampleFnc(me->_typePluginEndpointData);
  me->_keyHashSample = me->_typePlugin->createSampleFnc(me->_typePluginEndpointData);
  // Content filter and generations.
  me->_contentFilterCachesPerInstance = 0;
  if (me->_contentFilter != nullptr && me->_contentFilter->isInstanceFilter != nullptr) {
    me->_contentFilterCachesPerInstance =
        me->_contentFilter->isInstanceFilter(me->_contentFilter->filterData, me->_contentFilter->handle);
  }
  me->_contentFilterGeneration = 1;
  me->_queryFilterGeneration = 1;
  me->_lastSourceTimestamp = kZeroTime;
  me->_lastSourceTimestampWriterGuid = GUID_UNKNOWN;
  me->_nextReceptionSn = snPlusOne(kSnZero);
  me->_iteratorNode = nullptr;
  // Virtual writers.
  if (!newVirtualWriters(me, *given, odbcConnection, groupVirtualWriterList, METHOD)) {
    return false;
  }
  if (me->_virtualReader != nullptr) {
    if (p.destinationOrderQos.kind == PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS &&
        PRESReaderQueueVirtualReader_usesOdbc(me->_virtualReader) &&
        p.presentationQos.accessScope == PRES_TOPIC_PRESENTATION_QOS) {
      PRESReaderQueueInstanceEntryState state{};
      state.keyHash = nilKeyHash();
      int found = 0;
      if (PRESReaderQueueVirtualReader_restoreInstanceEntry(me->_virtualReader, &state, &found)) {
        if (found) {
          me->_lastSourceTimestamp = state.lastSourceTimestamp;
        }
      } else {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "restore queue state");
      }
    }
  }
  me->_use42eAlignment = p.use42eAlignment;
  me->_topicQueryQueueInfo.queue = me;
  PRESOctetGuid_toRtpsGuid(&p.topicQueryGuid, &me->_topicQueryQueueInfo.topicQueryGuid);
  me->_topicQueryQueueInfo.deleted = 0;
  me->_computeSampleHash = p.computeSampleHash;
  return true;
}

}  // namespace

void PRESCstReaderCollatorProperty_getDefault(PRESCstReaderCollatorProperty *property) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollatorProperty_getDefault", property == nullptr,
                             "property == ((void *)0)", return);
  setDefault(property);
}

int PRESCollator_copyNames(const char *method, const char *topicName, const char *typeName, char **topicCopy,
                           char **typeCopy) {
  const char *names[2] = {topicName != nullptr ? topicName : "unknown", typeName != nullptr ? typeName : "unknown"};
  char *copies[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    const size_t length = std::strlen(names[i]);
    if (QEXOsapiHeap_allocateString(&copies[i], length) == nullptr) {
      PRES_COLLATOR_ERROR(method, &PRESLog_COLLATOR_NO_SPACE_STRING_d, static_cast<int>(length + 1));
      if (i == 1) {
        QEXOsapiHeap_freeString(copies[0]);
      }
      return 0;
    }
    std::memcpy(copies[i], names[i], length + 1);
  }
  *topicCopy = copies[0];
  *typeCopy = copies[1];
  return 1;
}

int PRESCstReaderCollatorProperty_copy(PRESCstReaderCollatorProperty *to, const PRESCstReaderCollatorProperty *src) {
  constexpr const char *METHOD = "PRESCstReaderCollatorProperty_copy";
  PRES_COLLATOR_PRECONDITION(METHOD, to == nullptr, "to == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, src == nullptr, "src == ((void *)0)", return 0);
  return PRESCollator_copyProperty(METHOD, to, src);
}

void PRESCstReaderCollatorProperty_finalize(PRESCstReaderCollatorProperty *property) {
  PRESCollator_finalizeProperty(property);
}

PRESCstReaderCollator *PRESCstReaderCollator_new(const PRESCstReaderCollatorProperty *property,
                                                 const PRESReaderQueueListener *listener,
                                                 const PRESReaderQueueListenerStorage *listenerParam,
                                                 PRESTypePlugin *typePlugin,
                                                 PRESTypePluginEndpointData typePluginEndpointData, QEXClock *clock,
                                                 PRESContentFilterPolicy *contentFilter,
                                                 const PRESSampleInfoHooks *infoHooks,
                                                 PRESOdbcDatabaseConnection *odbcConnection,
                                                 PRESReaderQueueVirtualWriterList *groupVirtualWriterList,
                                                 const PRESReaderQueueSecurity *security, void *reader) {
  constexpr const char *METHOD = "PRESCstReaderCollator_new";
  const bool bad =
      clock == nullptr || typePlugin == nullptr || typePlugin->getKeyKindFnc == nullptr ||
      typePlugin->getKeyKindFnc() == PRES_TYPEPLUGIN_NO_KEY ||
      (typePlugin->getKeyKindFnc() == PRES_TYPEPLUGIN_USER_KEY && typePlugin->getSerializedKeyMaxSizeFnc == nullptr) ||
      (property != nullptr &&
       (compareTime(property->timeBasedFilterQos.minimumSeparation, kMaxMinimumSeparation) > 0 ||
        (!isInfinite(property->deadlineQos.period) &&
         compareTime(property->deadlineQos.period, kMaxDeadlinePeriod) > 0)));
  PRES_COLLATOR_PRECONDITION(
      METHOD, bad,
      "clock == ((void *)0) || typePlugin == ((void *)0) || typePlugin->getKeyKindFnc() == PRES_TYPEPLUGIN_NO_KEY || "
      "(typePlugin->getKeyKindFnc() == PRES_TYPEPLUGIN_USER_KEY && typePlugin->getSerializedKeyMaxSizeFnc == "
      "((void *)0)) || (property != ((void *)0) && (QEXNtpTime_compare(property->timeBasedFilterQos.minimumSeparation, "
      "maxMinimumSeparation) > 0 || (property->deadlineQos.deadlinePeriod.sec != 0x7FFFFFFF && "
      "QEXNtpTime_compare(property->deadlineQos.deadlinePeriod, maxDeadlinePeriod) > 0)))",
      return nullptr);
  Collator *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct PRESCstReaderCollator") == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &PRESLog_COLLATOR_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(Collator)));
    return nullptr;
  }
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  REDAInlineList_init(&me->_remoteWriterQueueList);
  REDAInlineList_init(&me->_ackedRemoteWriterList);
  REDAInlineList_init(&me->_removedInstanceList);
  REDAInlineList_init(&me->_disposedInstanceList);
  REDAInlineList_init(&me->_nonEmptyInstanceList);
  REDAInlineList_init(&me->_committalInfoList);
  PRESReaderQueueComittalInfo_initialize(&me->_committalInfo, PRES_READER_QUEUE_COMITTAL_INFO_KIND_COLLATOR, me,
                                         reader);
  me->_reader = reader;
  if (QEXOsapiHeap_allocateStructure(&me->_statistics, "struct PRESPsDataReaderCacheStatus") == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &PRESLog_COLLATOR_NO_SPACE_STRUCTURE_d,
                        static_cast<int>(sizeof(PRESPsDataReaderCacheStatus)));
    PRESCstReaderCollator_delete(me);
    return nullptr;
  }
  std::memset(me->_statistics, 0, sizeof(*me->_statistics));
  PRESCstReaderCollatorProperty defaults;
  setDefault(&defaults);
  const PRESCstReaderCollatorProperty *given = property != nullptr ? property : &defaults;
  if (!PRESCstReaderCollatorProperty_copy(&me->_property, given)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "PRESCstReaderCollatorProperty");
    PRESCstReaderCollator_delete(me);
    return nullptr;
  }
  me->_alwaysPassNotAliveSamples = me->_property.alwaysPassNotAliveSamples;
  me->_filterOnSerializedOnly = me->_property.filterOnSerializedOnly;
  me->_queueKind = PRESOctetGuid_isZero(&me->_property.topicQueryGuid) ? 1 : 2;
  if (listener != nullptr) {
    me->_listenerSet = 1;
    me->_listener = *listener;
    if (listenerParam != nullptr) {
      me->_listenerParam = *listenerParam;
    }
  }
  me->_deadlineEnabled = isInfinite(me->_property.deadlineQos.period) ? 0 : 1;
  me->_checkExpiration = !isInfinite(me->_property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay) ||
                                 !isInfinite(me->_property.readerDataLifecycleQos.autopurgeDisposedSamplesDelay)
                             ? 1
                             : 0;
  me->_typePlugin = typePlugin;
  me->_typePluginEndpointData = typePluginEndpointData;
  me->_clock = clock;
  me->_contentFilter = contentFilter;
  if (!build(me, given, infoHooks, odbcConnection, groupVirtualWriterList, security)) {
    PRESCstReaderCollator_delete(me);
    return nullptr;
  }
  return me;
}

void PRESCstReaderCollator_delete(PRESCstReaderCollator *me) {
  constexpr const char *METHOD = "PRESCstReaderCollator_delete";
  if (me == nullptr) {
    return;
  }
  PRES_COLLATOR_PRECONDITION(METHOD, me->_outstandingLoanCount != 0, "me->_outstandingLoanCount != 0", return);
  PRESCstReaderCollator_finalizeOdbc(me);
  if (me->_serializedSampleBuffer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(me->_serializedSampleBuffer);
    me->_serializedSampleBuffer = nullptr;
  }
  // The entries first (they reach their instances), then the instances.
  while (me->_polledEntryFirst != nullptr) {
    PRESCstReaderCollatorEntry *entry = me->_polledEntryFirst;
    me->_polledEntryFirst = entry->polledNext;
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
  }
  me->_polledEntryLast = nullptr;
  // Entries still waiting in remote writer queues hold user data of the type plug-in.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_remoteWriterQueueList); n != nullptr;) {
    auto *queue = ownerOf<PRESCstReaderCollatorRemoteWriterQueue>(n);
    n = n->next;
    if (REDASkiplist_isInitialized(&queue->entryList)) {
      REDASkiplistNode *node = nullptr;
      REDASkiplist_gotoTopNode(&queue->entryList, &node);
      while (REDASkiplist_gotoNextNode(&queue->entryList, &node)) {
        PRESCstReaderCollator_returnCollatorEntry(me, entryOfNode(node));
      }
      REDASkiplist_finalize(&queue->entryList);
    }
    PRESCollator_freeRoleName(&queue->roleName, queue->roleNameBuffer);
  }
  if (me->_keyedList != nullptr) {
    REDASkiplistNode *node = nullptr;
    REDAHashedSkiplist_gotoTopNode(me->_keyedList, &node);
    while (REDAHashedSkiplist_gotoNextNode(me->_keyedList, &node)) {
      PRESCstReaderCollatorKeyedEntry *keyed = keyedEntryOfNode(node);
      PRESCstReaderCollatorRegisteredInstance *instance = keyed->registeredInstance;
      if (instance != nullptr) {
        if (keyKindOf(me) == PRES_TYPEPLUGIN_USER_KEY && instance->key != nullptr) {
          PRESCstReaderCollator_returnKeyBuffer(me, instance->key);
        }
        if (instance->filteredSampleCounts != nullptr) {
          REDAFastBufferPool_returnBuffer(me->_filteredSampleCountPerInstancePool, instance->filteredSampleCounts);
        }
        for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr;) {
          PRESCstReaderCollatorRemoteWriterPerInstance *next = w->next;
          REDAFastBufferPool_returnBuffer(me->_remoteWriterPerInstancePool, w);
          w = next;
        }
        REDAFastBufferPool_returnBuffer(me->_registeredInstancePool, instance);
      }
      PRESCollator_returnAllRecords(&keyed->virtualWriterList, me->_virtualWriterPerInstancePool);
      REDAFastBufferPool_returnBuffer(me->_keyedEntryPool, keyed);
    }
    REDAHashedSkiplist_delete(me->_keyedList);
    me->_keyedList = nullptr;
  }
  if (me->_virtualWriterList != nullptr) {
    if (me->_virtualReader != nullptr) {
      returnVirtualSampleCopies(
          me->_virtualReader, PRES_READER_QUEUE_OWNER_KIND_COLLATOR,
          [me](void *copy) { return static_cast<PRESCstReaderCollatorEntry *>(copy)->collator == me; },
          [me](void *copy) { PRESCstReaderCollator_returnCollatorEntry(me, static_cast<PRESCstReaderCollatorEntry *>(copy)); });
      PRESReaderQueueVirtualWriterList_deleteVirtualReader(me->_virtualWriterList, me->_virtualReader);
      me->_virtualReader = nullptr;
    }
    if (me->_ownsVirtualWriterList) {
      PRESReaderQueueVirtualWriterList_delete(me->_virtualWriterList);
    }
    me->_virtualWriterList = nullptr;
  }
  PRESReaderQueueIndexManager_delete(me->_indexManager);
  QEXCdrStream_delete(me->_stream);
  QEXCdrStream_delete(me->_batchSampleInfoStream);
  REDAFastBufferPool *pools[] = {me->_ptrArrayPool,
                                 me->_infoPool,
                                 me->_remoteWriterPerInstancePool,
                                 me->_virtualWriterPerInstancePool,
                                 me->_registeredInstancePool,
                                 me->_keyedEntryPool,
                                 me->_serializedKeyPool,
                                 me->_remoteWriterPool,
                                 me->_entryPool,
                                 me->_sampleSignaturePool};
  for (REDAFastBufferPool *pool : pools) {
    if (pool != nullptr) {
      REDAFastBufferPool_delete(pool);
    }
  }
  if (me->_typePlugin != nullptr && me->_typePlugin->destroySampleFnc != nullptr) {
    if (me->_deserializationSample != nullptr) {
      me->_typePlugin->destroySampleFnc(me->_typePluginEndpointData, me->_deserializationSample);
    }
    if (me->_keyHashSample != nullptr) {
      me->_typePlugin->destroySampleFnc(me->_typePluginEndpointData, me->_keyHashSample);
    }
  }
  if (me->_samplePool != nullptr) {
    REDAFastBufferPool_delete(me->_samplePool);
  }
  QEXOsapiHeap_freeStructure(me->_statistics);
  QEXOsapiHeap_freeArray(me->_queryConditionFilterInfo);
  REDAFastBufferPool *filterPools[] = {me->_filteredSampleCountPerInstancePool, me->_sampleFilterMemberNodePool,
                                       me->_instanceFilterMemberNodePool};
  for (REDAFastBufferPool *pool : filterPools) {
    if (pool != nullptr) {
      REDAFastBufferPool_delete(pool);
    }
  }
  PRESCstReaderCollatorProperty_finalize(&me->_property);
  REDASkiplistDescription *descriptions[] = {&me->_instanceListDescription, &me->_instanceWriterListDescription,
                                             &me->_remoteWriterQueueListDescription};
  for (int i = 0; i < 3; ++i) {
    if (me->_descriptionsCreated & (1 << i)) {
      REDASkiplist_deleteDefaultAllocator(descriptions[i]);
    }
  }
  std::memset(static_cast<void *>(me), 0, sizeof(*me));
  QEXOsapiHeap_freeStructure(me);
}

void PRESCstReaderCollator_getStatistics(PRESCstReaderCollator *me, PRESPsDataReaderCacheStatus *stats, int keepChanges,
                                         int clearChanges) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getStatistics", me == nullptr || stats == nullptr,
                             "me == ((void *)0) || stats == ((void *)0)", return);
  PRESPsDataReaderCacheStatus_copyOut(me->_statistics, stats, keepChanges, clearChanges);
}

int32_t PRESCstReaderCollator_getFreeCount(PRESCstReaderCollator *me,
                                           PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getFreeCount", me == nullptr || remoteWriterQueue == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return 0);
  return PRESCollator_freeCount(me->_property.maxSamplesPerRemoteWriter, remoteWriterQueue->heldSampleCount,
                                remoteWriterQueue->maxBatchSampleCount, me->_maxSamples, me->_sampleCount,
                                me->_polledSampleCount, isKeepLast(me), me->_maxBatchSampleCount);
}

int PRESCstReaderCollator_hasOutstandingLoans(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_hasOutstandingLoans", me == nullptr, "me == ((void *)0)",
                             return 0);
  return me->_outstandingLoanCount != 0 ? 1 : 0;
}

PRESReaderQueueComittalInfo *PRESCstReaderCollator_getCommittalInfo(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getCommittalInfo", me == nullptr, "me == ((void *)0)",
                             return nullptr);
  return &me->_committalInfo;
}

REDAInlineList *PRESCstReaderCollator_getCommittalInfoList(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getCommittalInfoList", me == nullptr, "me == ((void *)0)",
                             return nullptr);
  return &me->_committalInfoList;
}

REDAInlineList *PRESCstReaderCollator_getAckedRemoteWriterList(PRESCstReaderCollator *self) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getAckedRemoteWriterList", self == nullptr,
                             "self == ((void *)0)", return nullptr);
  return &self->_ackedRemoteWriterList;
}

PRESTopicQueryQueueInfo *PRESCstReaderCollator_getTopicQueryQueueInfo(PRESCstReaderCollator *self) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getTopicQueryQueueInfo", self == nullptr, "self == ((void *)0)",
                             return nullptr);
  return &self->_topicQueryQueueInfo;
}

PRESReaderQueueVirtualWriterList *PRESCstReaderCollator_getVirtualWriterList(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getVirtualWriterList", me == nullptr, "me == ((void *)0)",
                             return nullptr);
  return me->_virtualWriterList;
}

void PRESCstReaderCollator_giveUpVirtualWriterList(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_giveUpVirtualWriterList", me == nullptr, "me == ((void *)0)",
                             return);
  me->_ownsVirtualWriterList = 0;
}

int PRESCstReaderCollator_getRetryCommitForRejectedSamples(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_getRetryCommitForRejectedSamples", me == nullptr,
                             "me == ((void *)0)", return 0);
  return me->_retryCommitForRejectedSamples;
}

PRESCstReaderCollator *PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(
    PRESCstReaderCollatorRemoteWriterQueue *queue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue", queue == nullptr,
                             "queue == ((void *)0)", return nullptr);
  return queue->readerQueue;
}

int PRESCstReaderCollatorRemoteWriterQueue_getRetryCommittal(PRESCstReaderCollatorRemoteWriterQueue *queue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollatorRemoteWriterQueue_getRetryCommittal", queue == nullptr,
                             "me == ((void *)0)", return 0);
  return queue->retryCommittal;
}

void PRESCstReaderCollatorRemoteWriterQueue_resetRetryCommittal(PRESCstReaderCollatorRemoteWriterQueue *queue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollatorRemoteWriterQueue_resetRetryCommittal", queue == nullptr,
                             "me == ((void *)0)", return);
  queue->retryCommittal = 0;
}

int PRESCstReaderCollatorRemoteWriterQueue_getAcknowledgementState(PRESCstReaderCollatorRemoteWriterQueue *self,
                                                                    MIGRtpsAppAck *appAckOut) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollatorRemoteWriterQueue_getAcknowledgementState",
                             self == nullptr || appAckOut == nullptr,
                             "self == ((void *)0) || appAckOut == ((void *)0)", return 0);
  if (self->readerQueue != nullptr && self->readerQueue->_virtualWriterList != nullptr) {
    PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(self->readerQueue->_virtualWriterList,
                                                             &self->acknowledgementState);
  }
  *appAckOut = self->acknowledgementState;
  return 1;
}

int PRESCstReaderCollator_initializeSampleInfo(void *info, void *collator) {
  return PRESStore_initializeSampleInfo(info, static_cast<Collator *>(collator));
}

void PRESCstReaderCollator_finalizeSampleInfo(void *info, void *collator) {
  PRESStore_finalizeSampleInfo(info, static_cast<Collator *>(collator));
}

void PRESCstReaderCollator_finalizeOdbc(PRESCstReaderCollator *me) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_finalizeOdbc", me == nullptr, "me == ((void *)0)", return);
  if (me->_virtualReader != nullptr) {
    PRESReaderQueueVirtualReader_finalizeOdbc(me->_virtualReader);
  }
}
