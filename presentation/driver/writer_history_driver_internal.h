// What the driver's files share: the log helpers of the writer-history submodule, the messages of
// the driver, the heap activity context kept around plug-in calls, and small sequence-number and
// time helpers, and the test for an all-zero value (a GUID, an identity).
#pragma once

#include <cstdint>
#include <cstring>

#include "cdr/parameter_list.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "platform/log.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/pres_log.h"
#include "presentation/writer/inline_qos.h"

#define WHD_SUB PRESLog_SUBMODULE_WRITER_HISTORY_DRIVER

// "!precondition: %s" with TEXT under METHOD, then ACTION.
#define WHD_PRECONDITION(METHOD, COND, TEXT, ACTION) PRES_precondition(WHD_SUB, METHOD, COND, TEXT, ACTION)
#define WHD_ERROR(METHOD, ...) QEXLog_emit(PRESLog_g_module, WHD_SUB, QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)
#define WHD_WARN(METHOD, ...) QEXLog_emit(PRESLog_g_module, WHD_SUB, QEXLog_LEVEL_WARNING, (METHOD), __VA_ARGS__)
#define WHD_LOCAL(METHOD, ...) QEXLog_emit(PRESLog_g_module, WHD_SUB, QEXLog_LEVEL_STATUS_LOCAL, (METHOD), __VA_ARGS__)
#define WHD_DEBUG(METHOD, ...) QEXLog_emit(PRESLog_g_module, WHD_SUB, QEXLog_LEVEL_TRACE_PRES, (METHOD), __VA_ARGS__)

// The driver's own messages.
extern const QEXLogMessage PRESLog_WHD_SERIALIZE_ERROR_sssd;    // "serialize %s error in topic '%s' with type '%s' and encapsulationId %d"
extern const QEXLogMessage PRESLog_WHD_DESERIALIZE_ERROR_sss;   // "deserialize %s error in topic '%s' with type '%s'"
extern const QEXLogMessage PRESLog_WHD_SN_OUT_OF_ORDER_du;      // "sequence number out of order. Expected greater or equal to (%d,%u)"
extern const QEXLogMessage PRESLog_WHD_BATCH_PRIORITY_sdd;      // "%s batch priority:%d, sample priority:%d"

// The heap activity context of a plug-in call: while heap monitoring is on, the thread's context
// names the writer's topic and the calling function; the context in place before is put back when
// the guard goes.
class PRESWriterHistoryDriverHeapContext {
 public:
  PRESWriterHistoryDriverHeapContext(const PRESWriterHistoryDriver *me, const char *function)
      : PRESWriterHistoryDriverHeapContext(me != nullptr ? me->_property.topicName : nullptr, function) {}
  PRESWriterHistoryDriverHeapContext(const char *topicName, const char *function) {
    if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire)) {
      return;
    }
    context_ = QEXOsapiHeap_getContext();
    if (context_ == nullptr) {
      return;
    }
    QEXOsapiHeap_copyContext(&saved_, context_);
    context_->topic_name = topicName;
    context_->activity = function;
  }
  ~PRESWriterHistoryDriverHeapContext() {
    if (context_ != nullptr) {
      QEXOsapiHeap_copyContext(context_, &saved_);
    }
  }
  PRESWriterHistoryDriverHeapContext(const PRESWriterHistoryDriverHeapContext &) = delete;
  PRESWriterHistoryDriverHeapContext &operator=(const PRESWriterHistoryDriverHeapContext &) = delete;

 private:
  QEXOsapiHeapContext *context_ = nullptr;
  QEXOsapiHeapContext saved_{};
};

// Sequence numbers: signed high word, unsigned low word.
inline REDASequenceNumber PRESWriterHistoryDriver_snMinusOne(REDASequenceNumber sn) {
  REDASequenceNumber_minusminus(&sn);
  return sn;
}
inline const REDASequenceNumber &PRESWriterHistoryDriver_snMin(const REDASequenceNumber &a,
                                                               const REDASequenceNumber &b) {
  return REDASequenceNumber_compare(a, b) < 0 ? a : b;
}

// The encapsulation identifier of an encapsulation information record.
inline uint16_t PRESWriterHistoryDriver_encapsulationId(const QEXEncapsulationInfo &info) {
  return static_cast<uint16_t>(info.encapsulationId & 0xFFFFu);
}
// Whether an encapsulation is serialized only on demand (its data is the driver's).
inline bool PRESWriterHistoryDriver_isLazy(const QEXEncapsulationInfo &info) {
  return info.flags1 != 0 || info.flags3 != 0;
}

// The forwarder of the driver's participant, or null.
const PRESSecurityForwarder *PRESWriterHistoryDriver_getForwarder(const PRESWriterHistoryDriverSecurity *security);
// Logs "[Local Participant: %x %x %x] !security function %s" for the driver's participant.
void PRESWriterHistoryDriver_logSecurityFailure(const PRESWriterHistoryDriverSecurity *security, const char *method,
                                                const char *function);
// Whether the driver protects its payload.
inline bool PRESWriterHistoryDriver_isEncodingOn(const PRESWriterHistoryDriver *me) {
  return me->_security.participant != nullptr && me->_security.encodingKeyHandle != nullptr;
}

// Points a stream at a buffer in the given byte order (1 little-endian), zero-filling padding when
// the driver's zero-padding setting asks for it.
void PRESWriterHistoryDriver_setStream(const PRESWriterHistoryDriver *me, QEXCdrStream *stream, char *buffer,
                                       int32_t length, int littleEndian);

// The driver of a history listener.
inline PRESWriterHistoryDriver *PRESWriterHistoryDriver_ofListener(ZOVA_WriterHistory_Listener *listener) {
  return static_cast<PRESWriterHistoryDriver *>(listener->listener_data);
}

// An instance handle's validity check: 0, or 2 when MD5 key hashes are forced, else 1. A handle
// holds exactly 16 key-hash octets: one of another length is not a handle.
inline bool PRESWriterHistoryDriver_isHandleValidityRight(const PRESWriterHistoryDriver *me,
                                                          const PRESTypePluginInstanceHandle *handle) {
  return handle->length == MIG_RTPS_KEY_HASH_MAX_LENGTH &&
         (handle->isValid == 0 || (me->_property.forceMD5KeyHash ? handle->isValid == 2 : handle->isValid == 1));
}
inline int32_t PRESWriterHistoryDriver_validHandleValue(const PRESWriterHistoryDriver *me) {
  return me->_property.forceMD5KeyHash ? 2 : 1;
}
// The key hash of a handle, or of the key holder through the type plug-in for a nil handle;
// false (with "!%s" "instanceToKeyHash" logged) when the plug-in fails.
bool PRESWriterHistoryDriver_keyHashOf(PRESWriterHistoryDriver *me, MIGRtpsKeyHash *keyHash,
                                       const PRESTypePluginInstanceHandle *handle, const void *keyHolder,
                                       const char *method);
// The GUID of a GUID key as key hash: each host-order word most significant octet first.
void PRESWriterHistoryDriver_guidToKeyHash(MIGRtpsKeyHash *keyHash, const MIGRtpsGuid *guid);

// The history write parameters of a presentation write (its four GUIDs), all zero without one.
void PRESWriterHistoryDriver_historyWriteParams(ZOVA_WriterHistory_WriteParams *to,
                                                const PRESPsWriterWriteParams *from);

// One sample added to the history: a write, dispose or unregister. It resolves the original
// writer and checks its numbering, checks the send window, takes the key hash of the handle or of
// the data (keyed types), adds the sample and maps the result; a sample no session takes is a
// success with a warning.
struct PRESWriterHistoryDriverAddRequest {
  ZOVA_WriterHistory_SampleKind kind;
  const void *data;
  const PRESTypePluginInstanceHandle *handle;
  bool keyed;
  int32_t autoRegisterForNil;     // the auto-register word when the handle is nil
  int32_t autoRegisterForHandle;  // and when it names an instance
  int32_t serializationOption;    // the byte order asked for
  const REDABuffer *cookie;
  const COMMENDFilterStatusEx *filterStatus;  // null: no status
};
int PRESWriterHistoryDriver_addToHistory(PRESWriterHistoryDriver *me, const char *method, int32_t *failReason,
                                         PRESOriginalWriterInfo *identityOut, REDASequenceNumber *firstSns,
                                         REDASequenceNumber *firstVirtualSns, ZOVA_WriterHistory_Sample **samples,
                                         int32_t *sampleCount_out, int32_t *sessionId_out,
                                         const MIGRtpsGuid *readerGuid, const PRESOriginalWriterInfo *origWriterInfo,
                                         const PRESOriginalWriterInfo *relatedOrigWriterInfo,
                                         const QEXNtpTime *timestamp, const QEXNtpTime *now, int skipWindowCheck,
                                         int32_t priority, int32_t flags, const PRESPsWriterWriteParams *writeParams,
                                         const PRESWriterHistoryDriverAddRequest &request);
// The result of an add: 1 for success and for a sample no session takes (logged), else 0 with the
// mapped fail reason.
int PRESWriterHistoryDriver_addResult(const char *method, int32_t result, const char *slot, int32_t *failReason);

// Value serializers of the inline QoS in the parameter writers' form: a key hash, a status info,
// and a GUID already held as its 16 octets.
int PRESWriterHistoryDriver_serializeKeyHashValue(void *endpointData, const void *value, QEXCdrStream *stream,
                                                  int serializeEncapsulation, QEXEncapsulationId id,
                                                  int serializeSample, void *pluginQos);
int PRESWriterHistoryDriver_serializeStatusInfoValue(void *endpointData, const void *value, QEXCdrStream *stream,
                                                     int serializeEncapsulation, QEXEncapsulationId id,
                                                     int serializeSample, void *pluginQos);
int PRESWriterHistoryDriver_serializeOctetGuidValue(void *endpointData, const void *value, QEXCdrStream *stream,
                                                    int serializeEncapsulation, QEXEncapsulationId id,
                                                    int serializeSample, void *pluginQos);

// The key hash's inline QoS parameter as PRESTypePlugin_serializeNonPrimitiveParameter writes it
// with PRESWriterHistoryDriver_serializeKeyHashValue: the header (its identifier and the length 16)
// and the hash's sixteen octets. The parameters of a list start on four-octet boundaries, so the
// header starts on one and neither it nor the value needs padding; a stream anywhere else, without
// room for the twenty octets, or a hash of another length, goes to the general writer, which writes
// or refuses it as before. 1 written, 0 refused.
inline int PRESWriterHistoryDriver_serializeKeyHashParameter(const PRESWriterHistoryDriver *me, QEXCdrStream *stream,
                                                             const MIGRtpsKeyHash *keyHash, void *pluginQos) {
  if (stream != nullptr && stream->_buffer != nullptr && stream->_currentPosition != nullptr && keyHash != nullptr &&
      keyHash->length == MIG_RTPS_KEY_HASH_MAX_LENGTH &&
      (((stream->_currentPosition - stream->_buffer) - stream->_relativeOffset) & 3) == 0 &&
      QEXCdrStream_checkSize(stream, 4 + MIG_RTPS_KEY_HASH_MAX_LENGTH)) {
    const uint16_t header[2] = {PRES_INLINE_QOS_PID_KEY_HASH, MIG_RTPS_KEY_HASH_MAX_LENGTH};
    QEXCdrStream_serialize2ByteFast(stream, &header[0]);
    QEXCdrStream_serialize2ByteFast(stream, &header[1]);
    std::memcpy(stream->_currentPosition, keyHash->value, MIG_RTPS_KEY_HASH_MAX_LENGTH);
    stream->_currentPosition += MIG_RTPS_KEY_HASH_MAX_LENGTH;
    return 1;
  }
  return PRESTypePlugin_serializeNonPrimitiveParameter(stream, keyHash, PRESWriterHistoryDriver_serializeKeyHashValue,
                                                       PRES_INLINE_QOS_PID_KEY_HASH, 0, 0, 1, me->_endpointData,
                                                       pluginQos);
}

// True when the n octets at p are all zero: eight at a time, then the rest one by one.
inline bool PRESWriterHistoryDriver_isZero(const void *p, size_t n) {
  const auto *b = static_cast<const unsigned char *>(p);
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, b + i, sizeof word);
    if (word != 0) return false;
  }
  for (; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}
