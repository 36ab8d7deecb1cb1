// Writer-side filtering in the driver: one reader's filter evaluated on a stored sample, the filter
// meta data read from the sample's inline QoS, the data request by which the protocol asks for a
// stored sample for one reader, the re-evaluation of a whole history for one reader, the filter
// status bits, and the per-instance list of readers whose key-only filter the instance passes.
#include <cstring>

#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"

namespace {

// An unknownMask of all ones means that no index of that word has been evaluated; a cleared bit
// marks an evaluated index.
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// The mask word pair of an index, or null when the status has no room for it.
COMMENDFilterStatusExPair *pairOf(COMMENDFilterStatusEx *status, int32_t index) {
  // Entry 0 of the extension is a header, not a mask pair: its resultMask holds the number of
  // entries, itself included, and its unknownMask the highest entry with an evaluated index.
  // Indexes 0 to 31 live in the status itself, so k == 0 has no pair. Index 70 gives k = 2, which
  // needs a header count of at least 3.
  const uint32_t k = static_cast<uint32_t>(index) / 32u;
  if (status->extension == nullptr || k == 0 || k >= status->extension[0].resultMask) {
    return nullptr;
  }
  return &status->extension[k];
}
const COMMENDFilterStatusExPair *pairOf(const COMMENDFilterStatusEx *status, int32_t index) {
  return pairOf(const_cast<COMMENDFilterStatusEx *>(status), index);
}

// The position within a word is the remainder by 32: index 70 gives bit 6, mask 0x40. The same bit
// serves resultMask and unknownMask.
uint32_t bitOf(int32_t index) { return 1u << (static_cast<uint32_t>(index) % 32u); }

// A policy can offer the function and still have it switched off, so both the flag and the pointer
// are tested.
bool canEvaluateSerialized(const PRESContentFilterPolicy *policy) {
  return policy->evaluateOnSerializedEnabled && policy->evaluateOnSerialized != nullptr;
}

// A policy's verdict for a stored sample; false when it could not be had.
bool evaluate(PRESWriterHistoryDriver *me, const char *method, ZOVA_WriterHistory_Sample *sample,
              const PRESContentFilterPolicy *policy, int *passed) {
  // The verdict is made aside and handed over only on success. A caller that starts with passed =
  // 1 therefore keeps that default when the evaluation fails.
  int verdict = 1;
  if (!PRESWriterHistoryDriver_evaluateFilter(me, &verdict, sample, policy)) {
    WHD_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "evaluate filter");
    return false;
  }
  *passed = verdict;
  return true;
}

// Only the buffer at the driver's CDR encapsulation index counts, since
// PRESWriterHistoryDriver_evaluateFilter reads that one. A sample serialized in other
// encapsulations alone is reported as having no data.
bool hasSerializedData(const PRESWriterHistoryDriver *me, const ZOVA_WriterHistory_Sample *sample) {
  const int32_t i = me->_cdrEncapsulationIndex;
  return sample->serializedData != nullptr && sample->serializedData[i].buffer.pointer != nullptr &&
         sample->serializedData[i].buffer.length > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filter status bits
// ---------------------------------------------------------------------------------------------
int PRESFilterStatus_isIndexEvaluated(const COMMENDFilterStatusEx *status, int32_t index) {
  // An index outside the status reads as not evaluated, and so does one whose word has no room in
  // the extension. A caller then falls back to evaluating, or to leaving the verdict open.
  if (index < 0 || index == PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX) return 0;
  if (index < 32) return (status->unknownMask & bitOf(index)) == 0 ? 1 : 0;
  const COMMENDFilterStatusExPair *pair = pairOf(status, index);
  return pair != nullptr && (pair->unknownMask & bitOf(index)) == 0 ? 1 : 0;
}

// The bit is set when the sample did not pass the reader's filter. It is read without a look at
// unknownMask, so PRESWriterHistoryDriver_requestData asks PRESFilterStatus_isIndexEvaluated
// first. An index without room reads as not filtered.
int PRESFilterStatus_isIndexFiltered(const COMMENDFilterStatusEx *status, int32_t index) {
  if (index < 0 || index == PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX) return 0;
  if (index < 32) return (status->resultMask & bitOf(index)) != 0 ? 1 : 0;
  const COMMENDFilterStatusExPair *pair = pairOf(status, index);
  return pair != nullptr && (pair->resultMask & bitOf(index)) != 0 ? 1 : 0;
}

// Changes the result bit alone; whether the index counts as evaluated is set separately by
// PRESFilterStatus_setIndexEvaluated. An index without room is dropped silently.
void PRESFilterStatus_setIndexFiltered(COMMENDFilterStatusEx *status, int32_t index, int filtered) {
  if (index < 0 || index == PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX) return;
  uint32_t *mask = nullptr;
  if (index < 32) {
    mask = &status->resultMask;
  } else if (COMMENDFilterStatusExPair *pair = pairOf(status, index)) {
    mask = &pair->resultMask;
  } else {
    return;
  }
  *mask = filtered ? (*mask | bitOf(index)) : (*mask & ~bitOf(index));
}

// Evaluated means a cleared bit in unknownMask. Beyond index 31 the extension header must follow
// each change, because its unknownMask names the highest entry that has any evaluated index.
void PRESFilterStatus_setIndexEvaluated(COMMENDFilterStatusEx *status, int32_t index, int evaluated) {
  if (index < 0 || index == PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX) return;
  if (index < 32) {
    status->unknownMask = evaluated ? (status->unknownMask & ~bitOf(index)) : (status->unknownMask | bitOf(index));
    return;
  }
  COMMENDFilterStatusExPair *pair = pairOf(status, index);
  if (pair == nullptr) return;
  const uint32_t k = static_cast<uint32_t>(index) / 32u;
  COMMENDFilterStatusExPair &header = status->extension[0];
  if (evaluated) {
    // Marking can only raise the highest entry. With the header at 1, index 70 lies in entry 2 and
    // lifts it to 2.
    if (header.unknownMask < k) header.unknownMask = k;
    pair->unknownMask &= ~bitOf(index);
    return;
  }
  pair->unknownMask |= bitOf(index);
  // Only the entry the header names can lower it. The search runs down from the last entry and may
  // stop at k again, if other indexes there are still evaluated. With 4 entries and entry 3 now
  // all ones, it goes on to entry 2, and it ends at 0 when no entry has an evaluated index.
  if (header.unknownMask == k) {
    uint32_t highest = 0;
    // The unsigned counter cannot wrap: pairOf found an entry with k >= 1, so the count is at
    // least 2, and the loop ends before it reaches the header.
    for (uint32_t j = header.resultMask - 1; j >= 1; --j) {
      if (status->extension[j].unknownMask != kAllOnes) {
        highest = j;
        break;
      }
    }
    header.unknownMask = highest;
  }
}

void PRESFilterStatus_copyFitting(COMMENDFilterStatusEx *destination, const COMMENDFilterStatusEx *source) {
  if (COMMENDFilterStatusEx_copy(destination, source)) {
    return;
  }
  // The extensions differ in size: what both hold is copied, the rest reads unevaluated.
  if (destination->extension == nullptr) {
    return;
  }
  // The destination's own header gives the bound, and the header is not overwritten by the
  // source's, since its resultMask describes the destination's memory. A source without an
  // extension counts as 0 entries.
  const uint32_t count = destination->extension[0].resultMask;
  const uint32_t sourceCount = source->extension != nullptr ? source->extension[0].resultMask : 0u;
  uint32_t highest = 0;
  // With 4 destination entries and 3 in the source, entries 1 and 2 are copied and entry 3 is set
  // to {0, all ones}. In the opposite case the source's entry 3 is left out.
  for (uint32_t k = 1; k < count; ++k) {
    if (k < sourceCount) {
      destination->extension[k] = source->extension[k];
    } else {
      destination->extension[k] = {0, kAllOnes};
    }
    if (destination->extension[k].unknownMask != kAllOnes) highest = k;
  }
  // The highest evaluated entry is taken from what was really copied, because the source's header
  // may name an entry the destination does not have.
  destination->extension[0].unknownMask = highest;
}

// ---------------------------------------------------------------------------------------------
// Evaluation on stored samples
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_isFilterOnSerializedData(const PRESWriterHistoryDriver *me) {
  // One of the three conditions is enough: either of two language kinds or the driver's own
  // setting. The answer alone does not pick the serialized road, as the policy must support it
  // too.
  const uint32_t kind = me->_typePlugin->languageKind;
  return kind == PRES_TYPEPLUGIN_NON_DDS_TYPE || kind == PRES_TYPEPLUGIN_SERIALIZED_ONLY_LANGUAGE ||
                 me->_filterOnSerializedOnly
             ? 1
             : 0;
}

int PRESWriterHistoryDriver_getUse42eAlignment(const PRESWriterHistoryDriver *me) { return me->_use42eAlignment; }

void PRESWriterHistoryDriver_saveSampleFilterStatus(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample *sample,
                                                    const COMMENDFilterStatusEx *filterStatus) {
  // The status in a sample is used only while the number of filtered readers is limited;
  // PRESWriterHistoryDriver_requestData and PRESWriterHistoryDriver_refilter test the same flag
  // before they touch it.
  if (me->_filteredReadersLimited) {
    PRESFilterStatus_copyFitting(&sample->filterStatus, filterStatus);
  }
}

// Fills only the fields whose parameters are found, so the caller must preset metaData.
// PRESWriterHistoryDriver_evaluateFilter zeroes it and sets the sequence number first.
void PRESWriterHistoryDriver_initializeFilterSampleInfoFromSample(PRESWriterHistoryDriver *me,
                                                                  const ZOVA_WriterHistory_Sample *sample,
                                                                  PRESFilterSampleInfo *metaData) {
  const char *const METHOD = "PRESWriterHistoryDriver_initializeFilterSampleInfoFromSample";
  WHD_PRECONDITION(METHOD, me == nullptr || sample == nullptr || metaData == nullptr,
                   "me == ((void *)0) || sample == ((void *)0) || metaData == ((void *)0)", return);
  if ((sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS) == 0 || sample->inlineQos == nullptr) {
    return;
  }
  QEXCdrStream stream;
  // The stated length is capped by the size of the pool's buffers, so the scan stays within the
  // allocation. Without a pool the size is 0, and the scan ends at its first size check.
  const int32_t size = sample->inlineQosPool != nullptr ? REDAFastBufferPool_getBufferSize(sample->inlineQosPool) : 0;
  const int32_t end = sample->inlineQosLength < size ? sample->inlineQosLength : size;
  PRESWriterHistoryDriver_setStream(me, &stream, sample->inlineQos, end,
                                    (sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN) != 0);
  int found = 0;
  for (;;) {
    // Each parameter starts with a 2-octet id and a 2-octet length. Running out of octets ends the
    // scan with a warning, and the values found so far are kept.
    if (!QEXCdrStream_checkSize(&stream, 4)) {
      WHD_WARN(METHOD, &QEX_LOG_ANY_s, "sentinel not found in inline params");
      return;
    }
    uint16_t id = 0, length = 0;
    QEXCdrStream_deserialize2ByteFast(&stream, &id);
    QEXCdrStream_deserialize2ByteFast(&stream, &length);
    // The flag bit 0x4000 is cleared so that an id matches with or without it: 0xC00F becomes
    // 0x800F.
    id = static_cast<uint16_t>(id & ~0x4000u);
    if (id == 1) {
      return;
    }
    if (!QEXCdrStream_checkSize(&stream, length)) {
      WHD_WARN(METHOD, &QEX_LOG_ANY_s, "sentinel not found in inline params");
      return;
    }
    char *value = QEXCdrStream_getCurrentPosition(&stream);
    // The least lengths guard the copies below: 16 octets for a GUID, and 24 where an 8-octet
    // sequence number follows it. A shorter parameter is skipped like an unknown one.
    if ((id == 0x800F && length >= 24) || ((id == 0x8012 || id == 0x8010) && length >= 16)) {
      PRESOctetGuid *guid = id == 0x800F   ? &metaData->relatedOriginalVirtualWriterGuid
                            : id == 0x8012 ? &metaData->relatedSourceGuid
                                           : &metaData->relatedReaderGuid;
      // The GUID is plain octets and is copied as it stands. The sequence number goes through the
      // stream instead, because its two 32-bit halves follow the sample's byte order.
      std::memcpy(guid->value, value, 16);
      if (id == 0x800F) {
        QEXCdrStream_incrementCurrentPosition(&stream, 16);
        uint32_t high = 0;
        QEXCdrStream_deserialize4ByteFast(&stream, &high);
        QEXCdrStream_deserialize4ByteFast(&stream, &metaData->relatedOriginalVirtualSn.low);
        metaData->relatedOriginalVirtualSn.high = static_cast<int32_t>(high);
      }
      // Three parameters are of interest, so the third match ends the scan before the sentinel is
      // reached.
      if (++found == 3) {
        return;
      }
    }
    // The next parameter is found from the stated length, not from what was read, so longer values
    // and unknown ids are stepped over alike.
    QEXCdrStream_setCurrentPosition(&stream, value + length);
  }
}

// The return value tells whether a verdict was reached, and *result holds the verdict itself,
// written only when 1 is returned. The sample must already be serialized in the driver's CDR
// encapsulation.
int PRESWriterHistoryDriver_evaluateFilter(PRESWriterHistoryDriver *me, int *result, ZOVA_WriterHistory_Sample *sample,
                                           const PRESContentFilterPolicy *policy) {
  const char *const METHOD = "PRESWriterHistoryDriver_evaluateFilter";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, result == nullptr, "result == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, sample == nullptr, "sample == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, policy == nullptr, "policy == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, !hasSerializedData(me, sample), "sample has no serialized data", return 0);
  const REDABuffer &data = sample->serializedData[me->_cdrEncapsulationIndex].buffer;
  QEXCdrStream scratch;
  PRESWriterHistoryDriver_setStream(me, &scratch, data.pointer, data.length,
                                    (sample->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN) != 0);
  PRESFilterSampleInfo metaData;
  std::memset(&metaData, 0, sizeof(metaData));
  // This value stays when the inline QoS has no 0x800F parameter, so the filter does not see a
  // zeroed number as if the sample had carried it.
  metaData.relatedOriginalVirtualSn = {-1, 0xFFFFFFFFu};
  PRESWriterHistoryDriver_initializeFilterSampleInfoFromSample(me, sample, &metaData);
  QEXCdrStream decoded;
  QEXCdrStream *stream = nullptr;
  // From here on the payload is read through the stream this call hands back, not through scratch.
  if (!PRESWriterHistoryDriver_assertDecodedStream(me, &stream, &decoded, &scratch)) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "decode");
    return 0;
  }
  int ok = 0;
  // The filter gets a deserialized sample unless both hold: the driver filters on serialized data
  // and the policy can evaluate it. A policy without the serialized function therefore still
  // works, at the cost of deserializing.
  if (!PRESWriterHistoryDriver_isFilterOnSerializedData(me) || !canEvaluateSerialized(policy)) {
    // The sample object is made at the first need and kept in the driver, and each later
    // evaluation deserializes into the same object. Its content is valid only until the next
    // evaluation, and two evaluations on one driver must not overlap.
    if (me->_filterSample == nullptr && me->_typePlugin->createSampleFnc != nullptr) {
      me->_filterSample = me->_typePlugin->createSampleFnc(me->_endpointData);
    }
    if (me->_filterSample == nullptr) {
      WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "shared sample to deserialize data");
    } else if (!me->_typePlugin->deserializeFnc(me->_endpointData, &me->_filterSample, nullptr, stream, 1, 1,
                                                me->_property.typePluginQos)) {
      WHD_ERROR(METHOD, &PRESLog_WHD_DESERIALIZE_ERROR_sss, "sample", me->_property.topicName, me->_property.typeName);
    } else {
      *result = policy->evaluate(policy->filterData, policy->handle, me->_filterSample, &metaData);
      ok = 1;
    }
  } else if (me->_hasCdrEncapsulation) {
    if (!QEXCdrStream_deserializeEncapsulationHeader(stream) || stream->_encapsulationKind > ENCAPSULATION_ID_PL_CDR_LE) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "deserialize encapsulation");
    } else {
      // Alignment is then counted from the first octet after the encapsulation header, and the
      // filter must find the fields where the serializer placed them. With _use42eAlignment the
      // stream keeps its origin.
      if (!me->_use42eAlignment) {
        QEXCdrStream_resetAlignment(stream);
      }
      *result = policy->evaluateOnSerialized(policy->filterData, policy->handle, stream, &metaData);
      ok = 1;
    }
  } else {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_s, "CDR encapsulation support is required to filter on serialized data");
  }
  // Every road after a successful decode meets here, so a new branch above must not return on its
  // own.
  PRESWriterHistoryDriver_releaseDecodeBuffer(me);
  return ok;
}

// Asks the history for the sample and settles one reader's filter bit. A return of 1 with
// *dataValid == 0 means that the history has no such sample; 0 means failure. *sample_out is
// written only together with *dataValid = 1.
int PRESWriterHistoryDriver_requestData(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample **sample_out,
                                        int *dataValid, REDASequenceNumber *firstRelevantSn,
                                        REDASequenceNumber *nextRelevantSn, REDASequenceNumber *firstRelevantVirtualSn,
                                        REDASequenceNumber *nextRelevantVirtualSn, const REDASequenceNumber *requestSn,
                                        const MIGRtpsGuid *requestContext, int32_t filterIndex,
                                        COMMENDFilterStatusEx *filterStatus_in, const PRESContentFilterPolicy *policy,
                                        int32_t sessionId, const QEXNtpTime *now, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_requestData";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || sample_out == nullptr || dataValid == nullptr || firstRelevantSn == nullptr ||
                       nextRelevantSn == nullptr || firstRelevantVirtualSn == nullptr ||
                       nextRelevantVirtualSn == nullptr || requestSn == nullptr ||
                       (filterIndex != PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX && filterStatus_in == nullptr),
                   "me == ((void *)0) || sample == ((void *)0) || dataValid == ((void *)0) || firstRelevantSn == ((void "
                   "*)0) || nextRelevantSn == ((void *)0) || firstRelevantVirtualSn == ((void *)0) || "
                   "nextRelevantVirtualSn == ((void *)0) || requestSn == ((void *)0) || ((filterIndex != 0x7fffffff) && "
                   "(filterStatus_in == ((void *)0)))",
                   return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  *dataValid = 0;
  ZOVA_WriterHistory_Sample *sample = nullptr;
  const int32_t r = me->_whPlugin->find_sample(me->_whPlugin, &sample, firstRelevantSn, nextRelevantSn,
                                               firstRelevantVirtualSn, nextRelevantVirtualSn, me->_whHnd, sessionId,
                                               requestSn, requestContext, now);
  // Not finding the sample is a normal answer. The relevant-number outputs were handed to
  // find_sample and are not changed here.
  if (r == ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND) {
    return 1;
  }
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "find_sample");
    return 0;
  }
  if (filterIndex != PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX) {
    const int32_t i = filterIndex;
    // With a limited number of filtered readers the sample remembers verdicts, and a remembered
    // one is reused. Otherwise nothing is remembered and the filter runs at each request.
    COMMENDFilterStatusEx *kept = me->_filteredReadersLimited ? &sample->filterStatus : nullptr;
    bool evaluateNow = false;
    if (kept != nullptr) {
      if (PRESFilterStatus_isIndexEvaluated(kept, i)) {
        PRESFilterStatus_setIndexFiltered(filterStatus_in, i, PRESFilterStatus_isIndexFiltered(kept, i));
      } else if (me->_property.refilterKind == PRES_ON_DEMAND_REFILTER_QOS) {
        evaluateNow = true;
      } else {
        // Without on-demand refiltering an unknown verdict stays unknown, and the caller's status
        // says so instead of carrying an old bit.
        PRESFilterStatus_setIndexEvaluated(filterStatus_in, i, 0);
      }
    } else {
      evaluateNow = true;
    }
    if (evaluateNow) {
      if (policy == nullptr || !hasSerializedData(me, sample)) {
        WHD_WARN(METHOD, &QEX_LOG_ANY_s, "no policy to refilter in onDataRequest");
      } else {
        // A failed evaluation lets the sample pass: the reader's own filter still applies.
        int passed = 1;
        evaluate(me, METHOD, sample, policy, &passed);
        COMMENDFilterStatusEx *target = kept != nullptr ? kept : filterStatus_in;
        // The bit is the inverse of the verdict: passed = 1 clears it, passed = 0 sets it. When
        // the sample keeps the status, the caller's copy gets the same bit below.
        PRESFilterStatus_setIndexFiltered(target, i, passed ? 0 : 1);
        if (kept != nullptr) {
          PRESFilterStatus_setIndexFiltered(filterStatus_in, i, passed ? 0 : 1);
        }
        if (PRESWriterHistoryDriver_isFilterOnSerializedData(me) && canEvaluateSerialized(policy)) {
          PRESFilterStatus_setIndexEvaluated(target, i, 1);
        }
      }
    }
  }
  // The sample object belongs to the history and may still hold locators from an earlier use, so
  // both fields are cleared before it is handed out.
  sample->destinationLocators = nullptr;
  sample->destinationLocatorCount = 0;
  *sample_out = sample;
  *dataValid = 1;
  return 1;
}

// Walks all samples of the given sessions and renews one reader's bits. A null policy takes the
// verdicts back by marking the index unevaluated. Nothing is returned; failures are only logged.
void PRESWriterHistoryDriver_refilter(PRESWriterHistoryDriver *me, int32_t filterIndex,
                                      const PRESContentFilterPolicy *policy, int32_t sessionCount,
                                      const int32_t *sessionIds) {
  const char *const METHOD = "PRESWriterHistoryDriver_refilter";
  WHD_PRECONDITION(METHOD, me == nullptr || filterIndex == PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX,
                   "me == ((void *)0) || !(filterIndex != 0x7fffffff)", return);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  if (!me->_filteredReadersLimited) {
    return;
  }
  for (int32_t s = 0; s < sessionCount; ++s) {
    const int32_t session = sessionIds[s];
    if (me->_whPlugin->begin_sample_iteration(me->_whPlugin, me->_whHnd, session, nullptr, 1) != 0) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "begin_sample_iteration");
    }
    // A break with this flag, not a direct return, leads out of the loop, so that
    // end_sample_iteration still runs for the open session. Sessions after it are not visited.
    bool stop = false;
    for (;;) {
      ZOVA_WriterHistory_Sample *sample = nullptr;
      if (me->_whPlugin->next_sample(me->_whPlugin, &sample, me->_whHnd, session) != 0) {
        WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "next_sample");
        stop = true;
        break;
      }
      if (sample == nullptr) break;
      // Samples of other kinds, such as disposes and unregisters, are skipped and their status
      // bits stay as they were.
      if (sample->kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) continue;
      if (policy == nullptr) {
        PRESFilterStatus_setIndexEvaluated(&sample->filterStatus, filterIndex, 0);
        continue;
      }
      if (!hasSerializedData(me, sample)) {
        WHD_WARN(METHOD, &QEX_LOG_ANY_s, "Lazy serialization is not supported with REFILTER_ALL");
        stop = true;
        break;
      }
      PRESFilterStatus_setIndexEvaluated(&sample->filterStatus, filterIndex, 1);
      int passed = 1;  // a failed evaluation passes, logged
      evaluate(me, METHOD, sample, policy, &passed);
      PRESFilterStatus_setIndexFiltered(&sample->filterStatus, filterIndex, passed ? 0 : 1);
    }
    if (me->_whPlugin->end_sample_iteration(me->_whPlugin, me->_whHnd, session) != 0) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "end_sample_iteration");
    }
    if (stop) return;
  }
}

// ---------------------------------------------------------------------------------------------
// Per-instance key-only readers
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_addFilteredReaderToInstance(PRESWriterHistoryDriver *me,
                                                        ZOVA_WriterHistory_Instance *instance,
                                                        const REDAWeakReference *filteredwrrWR) {
  const char *const METHOD = "PRESWriterHistoryDriver_addFilteredReaderToInstance";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || instance == nullptr || filteredwrrWR == nullptr || me->_keyOnlyReaderPool == nullptr,
                   "me == ((void *)0) || instance == ((void *)0) || filteredwrrWR == ((void *)0) || "
                   "me->_keyOnlyReaderPool == ((void *)0)",
                   return 0);
  // The node comes from a pool, so an exhausted pool is an ordinary failure: 0 is returned and the
  // list is unchanged. No search for the reader is made first; one added twice gets two nodes.
  auto *node = static_cast<PRESWriterHistoryDriverKeyOnlyReaderNode *>(REDAFastBufferPool_getBuffer(me->_keyOnlyReaderPool));
  if (node == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "filtered reader node");
    return 0;
  }
  REDAInlineListNode_init(&node->node);
  node->filteredwrrWR = *filteredwrrWR;
  REDAInlineList_addNodeToBackEA(&instance->keyOnlyFilteredReadersList, &node->node);
  return 1;
}

void PRESWriterHistoryDriver_removeFilteredReaderFromInstance(PRESWriterHistoryDriver *me,
                                                              ZOVA_WriterHistory_Instance *instance,
                                                              PRESWriterHistoryDriverKeyOnlyReaderNode *node) {
  // Membership is part of the precondition, because unlinking a node of another list would damage
  // that list and its count.
  WHD_PRECONDITION("PRESWriterHistoryDriver_removeFilteredReaderFromInstance",
                   me == nullptr || instance == nullptr || node == nullptr || me->_keyOnlyReaderPool == nullptr ||
                       !REDAInlineList_isNodeInList(&instance->keyOnlyFilteredReadersList, &node->node),
                   "me == ((void *)0) || instance == ((void *)0) || node == ((void *)0) || me->_keyOnlyReaderPool == "
                   "((void *)0) || !REDAInlineList_isNodeInList(&instance->keyOnlyFilteredReadersList,node)",
                   return);
  // Unlinking comes first: once returned, the node may be handed out again, and the list must no
  // longer reach it.
  REDAInlineList_removeNodeEA(&instance->keyOnlyFilteredReadersList, &node->node);
  REDAFastBufferPool_returnBuffer(me->_keyOnlyReaderPool, node);
}

void PRESWriterHistoryDriver_resetFilteredReaderList(PRESWriterHistoryDriver *me,
                                                     ZOVA_WriterHistory_Instance *instance) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_resetFilteredReaderList",
                   me == nullptr || instance == nullptr || me->_keyOnlyReaderPool == nullptr,
                   "me == ((void *)0) || instance == ((void *)0) || me->_keyOnlyReaderPool == ((void *)0)", return);
  // The first node is taken anew on each round, so no pointer into a returned node is ever
  // followed. The loop ends on an empty list, which is also a valid start.
  while (REDAInlineListNode *node = REDAInlineList_getFirst(&instance->keyOnlyFilteredReadersList)) {
    REDAInlineList_removeNodeEA(&instance->keyOnlyFilteredReadersList, node);
    // The address of the list node is returned as that of the whole buffer. This holds only while
    // node is the first member of PRESWriterHistoryDriverKeyOnlyReaderNode.
    REDAFastBufferPool_returnBuffer(me->_keyOnlyReaderPool, node);
  }
}
