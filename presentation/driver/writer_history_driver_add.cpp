// Adding samples: a written sample and a topic-query reply copy of a stored one, the send-window
// check before an add, the original (virtual) writer of a write with the order of its sequence
// numbers, the return of a lent sample, and the plain view of a protected serialized sample.
#include <cstring>

#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/participant/participant_core.h"
#include "presentation/writer/ps_writer.h"

namespace {

constexpr REDASequenceNumber kAutoSn = {-1, 0xFFFFFFFFu};

bool isZeroGuid(const MIGRtpsGuid &g) {
  return g.prefix.hostId == 0 && g.prefix.appId == 0 && g.prefix.instanceId == 0 && g.objectId == 0;
}

bool isAutoSn(const REDASequenceNumber &sn) { return REDASequenceNumber_compare(sn, kAutoSn) == 0; }

ZOVA_WriterHistory_OriginalWriterInfo historyInfo(const PRESOriginalWriterInfo &info) {
  return ZOVA_WriterHistory_OriginalWriterInfo{info.writerGuid, info.sn};
}

}  // namespace

int PRESWriterHistoryDriver_checkSendWindow(PRESWriterHistoryDriver *me, int32_t *failReason) {
  const char *const METHOD = "PRESWriterHistoryDriver_checkSendWindow";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  if (me->_sendWindowSize <= 0) {
    return 1;
  }
  for (int32_t i = 0; i < me->_sessionCount; ++i) {
    int32_t count = 0;
    const int32_t r = me->_whPlugin->get_non_reclaimable_samples_count(me->_whPlugin, &count, me->_whHnd, 1,
                                                                       &me->_sessionIds[i]);
    if (r != 0) {
      const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "get_non_reclaimable_samples_count");
      if (failReason != nullptr) *failReason = reason;
      return 0;
    }
    if (count >= me->_sendWindowSize) {
      if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEND_WINDOW_FULL;
      return 0;
    }
  }
  return 1;
}

PRESWriterHistoryDriverVirtualWriterInfo *PRESWriterHistoryDriver_resolveAndCheckOriginalWriterInfo(
    PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *info, int allowOutOfOrderSn) {
  const char *const METHOD = "PRESWriterHistoryDriver_resolveAndCheckOriginalWriterInfo";
  WHD_PRECONDITION(METHOD, me == nullptr || info == nullptr, "me == ((void *)0) || origWriterInfo == ((void *)0)",
                   return nullptr);
  WHD_PRECONDITION(METHOD, allowOutOfOrderSn && isAutoSn(info->sn),
                   "allowOutOfOrderSn && REDASequenceNumber_compare(&origWriterInfo->sn, &autoSn) == 0",
                   return nullptr);
  if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR;
  PRESWriterHistoryDriverVirtualWriterInfo *record = nullptr;
  if (isZeroGuid(info->writerGuid) || MIGRtpsGuid_compare(&info->writerGuid, &me->_virtualGuid) == 0) {
    info->writerGuid = me->_virtualGuid;
    record = me->_ownVirtualWriterInfo;
  } else {
    PRESWriterHistoryDriverVirtualWriterInfo key{};
    key.virtualGuid = info->writerGuid;
    REDASkiplistNode *node = nullptr;
    int found = 0;
    REDASkiplist_findNode(&me->_virtualWriterInfoList, &node, &found, &key);
    if (found && node != nullptr) {
      record = static_cast<PRESWriterHistoryDriverVirtualWriterInfo *>(node->userData);
    } else {
      record = static_cast<PRESWriterHistoryDriverVirtualWriterInfo *>(
          REDAFastBufferPool_getBuffer(me->_virtualWriterInfoPool));
      if (record == nullptr) {
        WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "virtualWriterInfo");
        return nullptr;
      }
      record->virtualGuid = info->writerGuid;
      record->nextVirtualSn = {0, 1};
      if (me->_whPlugin->get_last_available_virtual_sn != nullptr) {
        REDASequenceNumber last{};
        if (me->_whPlugin->get_last_available_virtual_sn(me->_whPlugin, &last, me->_whHnd, &info->writerGuid) != 0) {
          WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_last_available_virtual_sn");
          REDAFastBufferPool_returnBuffer(me->_virtualWriterInfoPool, record);
          return nullptr;
        }
        record->nextVirtualSn = REDASequenceNumber_plusOne(last);
      }
      int exists = 0;
      if (REDASkiplist_assertNodeEA(&me->_virtualWriterInfoList, &exists, record, 0, 0) == nullptr) {
        REDAFastBufferPool_returnBuffer(me->_virtualWriterInfoPool, record);
        if (failReason != nullptr) {
          WHD_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "virtualWriterInfo");
        }
        return nullptr;
      }
    }
  }
  if (allowOutOfOrderSn) {
    return record;
  }
  if (isAutoSn(info->sn)) {
    info->sn = record->nextVirtualSn;
    return record;
  }
  if (REDASequenceNumber_compare(info->sn, record->nextVirtualSn) >= 0) {
    record->nextVirtualSn = info->sn;
    return record;
  }
  WHD_WARN(METHOD, &PRESLog_WHD_SN_OUT_OF_ORDER_du, record->nextVirtualSn.high, record->nextVirtualSn.low);
  if (me->_property.allowOutOfOrderWrite) {
    return record;
  }
  if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_SEQUENCE_NUMBER_ORDER;
  return nullptr;
}

int PRESWriterHistoryDriver_addResult(const char *method, int32_t result, const char *slot, int32_t *failReason) {
  if (result == ZOVA_WRITERHISTORY_RETCODE_OK) {
    return 1;
  }
  if (result == ZOVA_WRITERHISTORY_RETCODE_SAMPLE_DISCARDED) {
    WHD_WARN(method, &QEX_LOG_ANY_s, "Sample discarded (no matching sessions)");
    return 1;
  }
  const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(method, result, slot);
  if (failReason != nullptr) *failReason = reason;
  return 0;
}

int PRESWriterHistoryDriver_addToHistory(PRESWriterHistoryDriver *me, const char *method, int32_t *failReason,
                                         PRESOriginalWriterInfo *identityOut, REDASequenceNumber *firstSns,
                                         REDASequenceNumber *firstVirtualSns, ZOVA_WriterHistory_Sample **samples,
                                         int32_t *sampleCount_out, int32_t *sessionId_out,
                                         const MIGRtpsGuid *readerGuid, const PRESOriginalWriterInfo *origWriterInfo,
                                         const PRESOriginalWriterInfo *relatedOrigWriterInfo,
                                         const QEXNtpTime *timestamp, const QEXNtpTime *now, int skipWindowCheck,
                                         int32_t priority, int32_t flags, const PRESPsWriterWriteParams *writeParams,
                                         const PRESWriterHistoryDriverAddRequest &request) {
  PRESWriterHistoryDriverHeapContext heapContext(me, method);
  ZOVA_WriterHistory_WriteParams historyParams;
  PRESWriterHistoryDriver_historyWriteParams(&historyParams, writeParams);
  samples[0] = nullptr;
  *sampleCount_out = 0;
  // A topic-query reply keeps the sequence number it is given.
  const int allowOutOfOrderSn = writeParams != nullptr && !PRESOctetGuid_isZero(&writeParams->topicQueryGuid) ? 1 : 0;
  // The original writer.
  PRESOriginalWriterInfo resolved{};
  PRESWriterHistoryDriverVirtualWriterInfo *record = nullptr;
  if (origWriterInfo != nullptr) {
    resolved = *origWriterInfo;
    if ((record = PRESWriterHistoryDriver_resolveAndCheckOriginalWriterInfo(me, failReason, &resolved,
                                                                           allowOutOfOrderSn)) == nullptr) {
      return 0;
    }
    if (identityOut != nullptr) *identityOut = resolved;
  } else if (identityOut != nullptr) {
    identityOut->writerGuid = me->_ownVirtualWriterInfo->virtualGuid;
    identityOut->sn = me->_ownVirtualWriterInfo->nextVirtualSn;
  }
  ZOVA_WriterHistory_OriginalWriterInfo original{}, related{};
  if (origWriterInfo != nullptr) original = historyInfo(resolved);
  if (relatedOrigWriterInfo != nullptr) related = historyInfo(*relatedOrigWriterInfo);
  // The send window.
  if (!skipWindowCheck && !PRESWriterHistoryDriver_checkSendWindow(me, failReason)) {
    return 0;
  }
  // The key hash.
  MIGRtpsKeyHash keyHash = {{0}, MIG_RTPS_KEY_HASH_MAX_LENGTH};
  int32_t autoRegister = 0;
  if (request.keyed) {
    const bool nil = PRESTypePluginInstanceHandle_isNil(request.handle);
    if (!PRESWriterHistoryDriver_keyHashOf(me, &keyHash, request.handle, request.data, method)) {
      if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_KEY_HASH;
      return 0;
    }
    autoRegister = nil ? request.autoRegisterForNil : request.autoRegisterForHandle;
  }
  // The add.
  int32_t option = request.serializationOption;
  int32_t sampleFlags = flags;
  const COMMENDFilterStatusEx noFilter{};
  const int32_t r = me->_whPlugin->add_sample(
      me->_whPlugin, sampleCount_out, samples, sessionId_out, firstSns, firstVirtualSns, me->_whHnd, request.kind,
      &keyHash, timestamp, &option, request.data, request.cookie,
      request.filterStatus != nullptr ? request.filterStatus : &noFilter, readerGuid,
      origWriterInfo != nullptr ? &original : nullptr, relatedOrigWriterInfo != nullptr ? &related : nullptr, now,
      priority, autoRegister, &sampleFlags, &historyParams);
  if (r == ZOVA_WRITERHISTORY_RETCODE_OK && !allowOutOfOrderSn) {
    REDASequenceNumber_plusplus(&me->_ownVirtualWriterInfo->nextVirtualSn);
    if (record != nullptr && record != me->_ownVirtualWriterInfo) {
      REDASequenceNumber_plusplus(&record->nextVirtualSn);
    }
  }
  return PRESWriterHistoryDriver_addResult(method, r, "add_sample", failReason);
}

int PRESWriterHistoryDriver_addWrite(PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *identityOut,
                                     REDASequenceNumber *firstSns, REDASequenceNumber *firstVirtualSns,
                                     ZOVA_WriterHistory_Sample **samples, int32_t *sampleCount_out,
                                     int32_t *sessionId_out, int32_t endianness, const MIGRtpsGuid *readerGuid,
                                     const PRESOriginalWriterInfo *origWriterInfo,
                                     const PRESOriginalWriterInfo *relatedOrigWriterInfo, const void *data,
                                     const PRESTypePluginInstanceHandle *handle, const QEXNtpTime *timestamp,
                                     const QEXNtpTime *now, const COMMENDFilterStatusEx *filterStatus,
                                     const REDABuffer *cookie, int skipWindowCheck, int32_t priority, int32_t flags,
                                     const PRESPsWriterWriteParams *writeParams, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_addWrite";
  WHD_PRECONDITION(METHOD, writeParams == nullptr, "writeParams == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD,
                   me == nullptr || samples == nullptr || sampleCount_out == nullptr || sessionId_out == nullptr ||
                       data == nullptr || handle == nullptr || now == nullptr || timestamp == nullptr ||
                       (me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY && PRESTypePluginInstanceHandle_isNil(handle)),
                   "me == ((void *)0) || samples == ((void *)0) || sampleCount_out == ((void *)0) || sessionId_out == "
                   "((void *)0) || data == ((void *)0) || handle == ((void *)0) || now == ((void *)0) || timestamp == "
                   "((void *)0) || (me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY && DDS_InstanceHandle_equals(handle, "
                   "&DDS_HANDLE_NIL))",
                   return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, handle),
                   "!((handle)->isValid == 0 || ((me)->_property.forceMD5KeyHash? ((handle)->isValid == 2): "
                   "((handle)->isValid == 1)))",
                   return 0);
  if (me->_property.endianness != -1) {
    endianness = me->_property.endianness;
  }
  // A write whose handle is nil registers its instance; one with a handle only when the setting says so.
  const PRESWriterHistoryDriverAddRequest request = {ZOVA_WRITERHISTORY_DATA_SAMPLE,
                                                     data,
                                                     handle,
                                                     me->_pluginKeyKind != PRES_TYPEPLUGIN_NO_KEY,
                                                     1,
                                                     me->_property.writeSetting,
                                                     endianness,
                                                     cookie,
                                                     filterStatus};
  return PRESWriterHistoryDriver_addToHistory(me, METHOD, failReason, identityOut, firstSns, firstVirtualSns, samples,
                                              sampleCount_out, sessionId_out, readerGuid, origWriterInfo,
                                              relatedOrigWriterInfo, timestamp, now, skipWindowCheck, priority, flags,
                                              writeParams, request);
}

int PRESWriterHistoryDriver_addHistorical(PRESWriterHistoryDriver *me, int32_t *failReason,
                                          ZOVA_WriterHistory_Sample **sample_out, REDASequenceNumber *firstSns,
                                          REDASequenceNumber *firstVirtualSns, int32_t *sessionId_out,
                                          ZOVA_WriterHistory_Sample *existingSample, const QEXNtpTime *identityField,
                                          int32_t endianness, const PRESOctetGuid *topicQueryGuid,
                                          const MIGRtpsGuid *readerGuid, int isLastSample, const QEXNtpTime *now,
                                          int skipWindowCheck, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_addHistorical";
  WHD_PRECONDITION(METHOD, me == nullptr || sample_out == nullptr || sessionId_out == nullptr || now == nullptr,
                   "me == ((void *)0) || sample == ((void *)0) || sessionId_out == ((void *)0) || now == ((void *)0)",
                   return 0);
  WHD_PRECONDITION(METHOD, topicQueryGuid == nullptr, "topicQueryGuid == ((void *)0)", return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  if (me->_property.endianness != -1) {
    endianness = me->_property.endianness;
  }
  *sample_out = nullptr;
  if (!skipWindowCheck && !PRESWriterHistoryDriver_checkSendWindow(me, failReason)) {
    return 0;
  }
  ZOVA_WriterHistory_WriteParams historyParams;
  std::memset(&historyParams, 0, sizeof(historyParams));
  std::memcpy(historyParams.identity[3], topicQueryGuid->value, 16);
  int32_t flags = isLastSample ? 0 : 16;
  int32_t option = endianness;
  const int32_t r = me->_whPlugin->add_historical_sample(me->_whPlugin, sample_out, sessionId_out, firstSns,
                                                         firstVirtualSns, me->_whHnd, existingSample, identityField,
                                                         &option, readerGuid, now, &flags, &historyParams);
  return PRESWriterHistoryDriver_addResult(METHOD, r, "add_historical_sample", failReason);
}

void PRESWriterHistoryDriver_finish(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Sample *sample,
                                    const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_finish";
  WHD_PRECONDITION(METHOD, me == nullptr || sample == nullptr, "me == ((void *)0) || sample == ((void *)0)", return);
  int32_t reusable = 0;
  const int32_t r = me->_whPlugin->return_sample_loan(me->_whPlugin, &reusable, me->_whHnd, sample, now);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "return_sample_loan");
  }
  if (reusable) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, worker);
  }
}

int PRESWriterHistoryDriver_assertDecodedStream(PRESWriterHistoryDriver *me, QEXCdrStream **stream_out,
                                                QEXCdrStream *tmpStream, QEXCdrStream *serializedStream) {
  const char *const METHOD = "PRESWriterHistoryDriver_assertDecodedStream";
  WHD_PRECONDITION(METHOD, me == nullptr || stream_out == nullptr || tmpStream == nullptr || serializedStream == nullptr,
                   "me == ((void *)0) || stream_out == ((void *)0)", return 0);
  if (me->_security.encodingKeyHandle == nullptr) {
    *stream_out = serializedStream;
    return 1;
  }
  const REDABuffer cipher = {QEXCdrStream_getBufferLength(serializedStream), QEXCdrStream_getBuffer(serializedStream)};
  char *held = PRESWriterHistoryDriver_getSampleBufferWithSize(me, cipher.length, 0);
  if (held == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "decodedSerializedSample");
    return 0;
  }
  me->_decodeBuffer = {cipher.length, held};
  auto fail = [&]() {
    PRESWriterHistoryDriver_releaseDecodeBuffer(me);
    return 0;
  };
  WHD_PRECONDITION(METHOD, me->_security.participant == nullptr, "participant == ((void *)0)", return fail());
  const PRESSecurityForwarder *forwarder = PRESWriterHistoryDriver_getForwarder(&me->_security);
  WHD_PRECONDITION(METHOD, forwarder == nullptr, "securityForwarder == ((void *)0)", return fail());
  // The transform is told the room of the plain buffer and must not write past it.
  REDABuffer plain = {cipher.length, held};
  const auto transform = reinterpret_cast<PRESSecurityForwarder_TransformIncomingSerializedDataFunction>(
      forwarder->transformIncomingSerializedData);
  if (!transform(me->_security.participant, &plain, &cipher, me->_security.encodingKeyHandle,
                 me->_security.encodingKeyHandle)) {
    PRESWriterHistoryDriver_logSecurityFailure(&me->_security, METHOD, "decode_serialized_data");
    return fail();
  }
  if (plain.length < 0 || plain.length > cipher.length) {
    PRESWriterHistoryDriver_logSecurityFailure(
        &me->_security, METHOD, "transform_incoming_serialized_data: decoded serialized data size exceeds max. buffer size");
    return fail();
  }
  *tmpStream = *serializedStream;
  QEXCdrStream_set(tmpStream, held, plain.length);
  *stream_out = tmpStream;
  return 1;
}

void PRESWriterHistoryDriver_releaseDecodeBuffer(PRESWriterHistoryDriver *me) {
  if (me == nullptr || me->_decodeBuffer.pointer == nullptr) {
    return;
  }
  PRESWriterHistoryDriver_returnSampleBuffer(me, me->_decodeBuffer.pointer);
  me->_decodeBuffer = {0, nullptr};
}
