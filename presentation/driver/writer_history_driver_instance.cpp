// Instances and keys: registration, lookup, handles and keys of user and GUID keys, the local
// release of an instance, disposes and unregisters, the iteration over the history's instances, and
// the two history-listener callbacks that build and clear an instance's driver parts.
#include <cstring>

#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/writer/ps_writer.h"

namespace {

// The text for a failed PRESWriterHistoryDriver_isHandleValidityRight: a handle is accepted with
// isValid 0, or with 2 when MD5 key hashes are forced and 1 when they are not.
constexpr const char *kValidityText =
    "!((handle)->isValid == 0 || ((me)->_property.forceMD5KeyHash? ((handle)->isValid == 2): ((handle)->isValid == "
    "1)))";

// The length is set to the full hash length whatever keyHash.length says, because
// PRESTypePluginInstanceHandle_equals treats two handles of another length as unequal.
void toHandle(PRESTypePluginInstanceHandle *handle, const MIGRtpsKeyHash &keyHash, int32_t validity) {
  std::memcpy(handle->keyHash, keyHash.value, sizeof(handle->keyHash));
  handle->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  handle->isValid = validity;
}

// The registered instance of a handle's key hash; null, with the fail reason, when the history
// has none. notRegistered is the reason for an unregistered instance, and also for an unknown one
// when notFoundIsNotRegistered is set (other results are mapped).
ZOVA_WriterHistory_Instance *registeredInstanceOf(PRESWriterHistoryDriver *me, const char *method,
                                                  const PRESTypePluginInstanceHandle *handle, int32_t *failReason,
                                                  int32_t notRegistered, bool notFoundIsNotRegistered) {
  // The key hash is rebuilt from the handle's octets, so the handle alone is enough and no key
  // data is needed. The handle's length is not consulted.
  MIGRtpsKeyHash keyHash{};
  std::memcpy(keyHash.value, handle->keyHash, sizeof(keyHash.value));
  keyHash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  ZOVA_WriterHistory_Instance *instance = nullptr;
  const int32_t r = me->_whPlugin->find_instance(me->_whPlugin, &instance, me->_whHnd, &keyHash, 1);
  if (r != 0) {
    // An unknown instance can take either of two roads: the caller's own reason, with no log entry
    // from here, or the general mapping of the history's code. PRESWriterHistoryDriver_getKey
    // chooses the first and PRESWriterHistoryDriver_getKeyX the second.
    const int32_t reason = r == ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND && notFoundIsNotRegistered
                               ? notRegistered
                               : PRESWriterHistoryDriver_mapPluginRetcode(method, r, "find_instance");
    if (failReason != nullptr) *failReason = reason;
    return nullptr;
  }
  // The history can still hold an instance that is no longer registered. For the callers it counts
  // as absent, although find_instance succeeded.
  if (instance == nullptr || instance->registered == 0) {
    WHD_WARN(method, &QEX_LOG_ANY_FAILURE_s, "instance not found");
    if (failReason != nullptr) *failReason = notRegistered;
    return nullptr;
  }
  return instance;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------
void PRESTypePluginInstanceHandle_setNil(PRESTypePluginInstanceHandle *handle) {
  std::memset(handle->keyHash, 0, sizeof(handle->keyHash));
  // Nil still carries the full length. With length 0 it would not even equal another nil handle,
  // and PRESTypePluginInstanceHandle_isNil would never be true.
  handle->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  handle->isValid = 0;
}

// Validity takes part in the comparison: the same 16 octets with isValid 1 and with isValid 2 are
// different handles.
int PRESTypePluginInstanceHandle_equals(const PRESTypePluginInstanceHandle *left,
                                        const PRESTypePluginInstanceHandle *right) {
  // Only the 16 octets a handle holds are compared; a handle of another length is not valid.
  return left->isValid == right->isValid && left->length == MIG_RTPS_KEY_HASH_MAX_LENGTH &&
                 right->length == MIG_RTPS_KEY_HASH_MAX_LENGTH &&
                 std::memcmp(left->keyHash, right->keyHash, sizeof(left->keyHash)) == 0
             ? 1
             : 0;
}

// Since the comparison covers all fields, an all-zero hash with a nonzero isValid is not nil, and
// neither is isValid 0 with other octets.
int PRESTypePluginInstanceHandle_isNil(const PRESTypePluginInstanceHandle *handle) {
  PRESTypePluginInstanceHandle nil;
  PRESTypePluginInstanceHandle_setNil(&nil);
  return PRESTypePluginInstanceHandle_equals(handle, &nil);
}

// ---------------------------------------------------------------------------------------------
// Registration and lookup
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_registerInstance(PRESWriterHistoryDriver *me, int32_t *failReason,
                                             PRESTypePluginInstanceHandle *handle_out, const void *instance,
                                             const PRESTypePluginInstanceHandle *instanceHandle,
                                             const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now,
                                             REDAWorker * /*worker*/) {
  // The road for user keys: computes the key hash, checks the timestamp order for batching
  // writers, registers with the history and builds the handle from the hash. handle_out is written
  // only on success; failReason is optional and is set on failures after the preconditions.
  const char *const METHOD = "PRESWriterHistoryDriver_registerInstance";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || handle_out == nullptr || instance == nullptr || now == nullptr ||
                       sourceTimestamp == nullptr || me->_pluginKeyKind != PRES_TYPEPLUGIN_USER_KEY,
                   "me == ((void *)0) || handle == ((void *)0) || instance == ((void *)0) || now == ((void *)0) || "
                   "sourceTimestamp == ((void *)0) || me->_pluginKeyKind != PRES_TYPEPLUGIN_USER_KEY",
                   return 0);
  WHD_PRECONDITION(METHOD, instanceHandle == nullptr, "instanceHandle == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, instanceHandle),
                   "!((instanceHandle)->isValid == 0 || ((me)->_property.forceMD5KeyHash? ((instanceHandle)->isValid "
                   "== 2): ((instanceHandle)->isValid == 1)))",
                   return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  // A working copy, because the ordering rule below may raise the timestamp while the caller's
  // value must stay as given.
  QEXNtpTime newSourceTimestamp = *sourceTimestamp;
  // PRESWriterHistoryDriver_keyHashOf gets both the handle and the key data, and the hash it
  // leaves here names the instance in each later step, up to the handle given out.
  MIGRtpsKeyHash keyHash{};
  if (!PRESWriterHistoryDriver_keyHashOf(me, &keyHash, instanceHandle, instance, METHOD)) {
    if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_KEY_HASH;
    return 0;
  }
  // Destination order by source timestamp: the batch road keeps the timestamps the driver sees.
  if (me->_property.batchEnabled && me->_property.destinationOrderKind == 1) {
    // Starting from the new timestamp makes an unknown instance pass: last equals the new value,
    // the comparison below is not negative, and nothing is adjusted.
    QEXNtpTime last = newSourceTimestamp;
    // The scope decides what the timestamp is compared with: the last one of the whole writer for
    // scope 1, otherwise the last one of this instance alone.
    if (me->_property.destinationOrderScope == 1) {
      last = me->_lastSourceTimestamp;
    } else {
      ZOVA_WriterHistory_Instance *found = nullptr;
      if (me->_whPlugin->find_instance(me->_whPlugin, &found, me->_whHnd, &keyHash, 1) == 0 && found != nullptr) {
        last = found->lastSourceTimestamp;
      }
    }
    if (QEXNtpTime_compare(newSourceTimestamp, last) < 0) {
      const QEXNtpTime &tolerance = me->_property.sourceTimestampTolerance;
      // An unlimited tolerance must not be subtracted, so the limit becomes time 0 and a timestamp
      // at or after 0 is not refused. With last = 10 s and a tolerance of 1 s the limit is 9 s.
      const QEXNtpTime limit =
          tolerance.sec == QEX_NTP_TIME_SEC_MAX ? QEXNtpTime{0, 0} : QEXNtpTime_subtract(last, tolerance);
      // With the limit at 9 s, a timestamp of 8.5 s is refused and the instance is not registered.
      if (QEXNtpTime_compare(newSourceTimestamp, limit) < 0) {
        WHD_WARN(METHOD, &QEX_LOG_ANY_FAILURE_s, "timestamp order");
        if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_TIMESTAMP_ORDER;
        return 0;
      }
      // Within the tolerance the timestamp is raised, not refused: 9.5 s becomes 10 s, so the
      // order the history sees does not go backwards.
      newSourceTimestamp = last;
    }
  }
  // The history gets the adjusted timestamp and the instance data beside the hash.
  const int32_t r =
      me->_whPlugin->register_instance(me->_whPlugin, me->_whHnd, &keyHash, instance, &newSourceTimestamp, now);
  if (r != 0) {
    // The history's code is mapped even when the caller wants no reason, since the mapping is also
    // given the method and operation names.
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "register_instance");
    if (failReason != nullptr) *failReason = reason;
    return 0;
  }
  toHandle(handle_out, keyHash, PRESWriterHistoryDriver_validHandleValue(me));
  return 1;
}

// The counterpart for GUID keys. The hash comes straight from the GUID, so no type plug-in is
// involved and this step has no failure to report. Unlike the user-key road it makes no timestamp
// check of its own.
int PRESWriterHistoryDriver_registerInstanceX(PRESWriterHistoryDriver *me, int32_t *failReason,
                                              PRESTypePluginInstanceHandle *handle_out, const MIGRtpsGuid *key,
                                              const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now,
                                              REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_registerInstanceX";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || handle_out == nullptr || key == nullptr || now == nullptr ||
                       sourceTimestamp == nullptr || me->_pluginKeyKind != PRES_TYPEPLUGIN_GUID_KEY,
                   "me == ((void *)0) || handle == ((void *)0) || key == ((void *)0) || now == ((void *)0) || "
                   "sourceTimestamp == ((void *)0) || me->_pluginKeyKind != PRES_TYPEPLUGIN_GUID_KEY",
                   return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  MIGRtpsKeyHash keyHash{};
  PRESWriterHistoryDriver_guidToKeyHash(&keyHash, key);
  // A null here tells the history that there is no key data.
  // PRESWriterHistoryDriver_initializeInstance tests the same setting before it serializes a GUID
  // key, so the two must stay in step.
  const void *instanceData = me->_property.disableSerializeKeyInDispose ? nullptr : key;
  const int32_t r =
      me->_whPlugin->register_instance(me->_whPlugin, me->_whHnd, &keyHash, instanceData, sourceTimestamp, now);
  if (r != 0) {
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "register_instance");
    if (failReason != nullptr) *failReason = reason;
    return 0;
  }
  // The validity is fixed at 1, the value PRESWriterHistoryDriver_lookupInstanceX also gives, so
  // handles of one GUID from both functions compare equal.
  toHandle(handle_out, keyHash, 1);
  return 1;
}

namespace {
// The handle of a registered instance of the key hash, else the nil handle.
void lookupKeyHash(PRESWriterHistoryDriver *me, const char *method, const MIGRtpsKeyHash &keyHash, int32_t validity,
                   PRESTypePluginInstanceHandle *handle) {
  // Shared by both lookups, which differ only in how the hash is made and in the validity value.
  // handle is written on each road, so the caller never keeps an old value.
  ZOVA_WriterHistory_Instance *instance = nullptr;
  const int32_t r = me->_whPlugin->find_instance(me->_whPlugin, &instance, me->_whHnd, &keyHash, 1);
  if (r != 0 || instance == nullptr || instance->registered == 0) {
    // Not finding the instance is an ordinary answer and is not logged. Other failures are logged,
    // but the caller sees the same nil handle and cannot tell the cases apart.
    if (r != 0 && r != ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND) {
      WHD_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "find_instance");
    }
    PRESTypePluginInstanceHandle_setNil(handle);
    return;
  }
  toHandle(handle, keyHash, validity);
}
}  // namespace

// Finds the handle by key data alone: null is passed in place of a handle when the hash is made.
// Nothing is registered, and an instance that was unregistered gives nil as well.
void PRESWriterHistoryDriver_lookupInstance(PRESWriterHistoryDriver *me, const void *key_holder,
                                            PRESTypePluginInstanceHandle *handle) {
  const char *const METHOD = "PRESWriterHistoryDriver_lookupInstance";
  WHD_PRECONDITION(METHOD, me == nullptr || key_holder == nullptr || handle == nullptr,
                   "me == ((void *)0) || key_holder == ((void *)0) || handle == ((void *)0)", return);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  // The key hash is made aside: a failed computation leaves the caller the nil handle, never a
  // half-written one.
  MIGRtpsKeyHash keyHash{};
  if (!PRESWriterHistoryDriver_keyHashOf(me, &keyHash, nullptr, key_holder, METHOD)) {
    PRESTypePluginInstanceHandle_setNil(handle);
    return;
  }
  lookupKeyHash(me, METHOD, keyHash, PRESWriterHistoryDriver_validHandleValue(me), handle);
}

// Has three answers: 1 when the handle belongs to the key, 0 when it does not, and -1 when the
// question could not be settled. As -1 is also true in a condition, the result must be compared
// with a number. The history is not asked, so the instance need not exist.
int PRESWriterHistoryDriver_handleNamesKey(PRESWriterHistoryDriver *me, const PRESTypePluginInstanceHandle *handle,
                                           const void *key_holder) {
  const char *const METHOD = "PRESWriterHistoryDriver_handleNamesKey";
  WHD_PRECONDITION(METHOD, me == nullptr || handle == nullptr || key_holder == nullptr,
                   "me == ((void *)0) || handle == ((void *)0) || key_holder == ((void *)0)", return -1);
  MIGRtpsKeyHash keyHash{};
  if (!PRESWriterHistoryDriver_keyHashOf(me, &keyHash, nullptr, key_holder, METHOD)) return -1;
  // Only the octets are compared; isValid and length of the handle have no part in the answer.
  return std::memcmp(keyHash.value, handle->keyHash, sizeof(keyHash.value)) == 0 ? 1 : 0;
}

void PRESWriterHistoryDriver_lookupInstanceX(PRESWriterHistoryDriver *me, const MIGRtpsGuid *key,
                                             PRESTypePluginInstanceHandle *handle) {
  const char *const METHOD = "PRESWriterHistoryDriver_lookupInstanceX";
  WHD_PRECONDITION(METHOD, me == nullptr || key == nullptr || handle == nullptr,
                   "me == ((void *)0) || key == ((void *)0) || handle == ((void *)0)", return);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  MIGRtpsKeyHash keyHash{};
  PRESWriterHistoryDriver_guidToKeyHash(&keyHash, key);
  // The hash from a GUID cannot fail here, so the lookup follows without a check.
  lookupKeyHash(me, METHOD, keyHash, 1, handle);
}

// Hands out the history's own instance, not a copy. Unlike the handle lookups, it does not test
// registered, so a caller that cares must look at that field itself.
int PRESWriterHistoryDriver_getInstance(PRESWriterHistoryDriver *me, const void *key_holder,
                                        const PRESTypePluginInstanceHandle *myHandle,
                                        ZOVA_WriterHistory_Instance **instance_out, int noLoan) {
  const char *const METHOD = "PRESWriterHistoryDriver_getInstance";
  WHD_PRECONDITION(METHOD, me == nullptr || key_holder == nullptr || myHandle == nullptr || instance_out == nullptr,
                   "me == ((void *)0) || key_holder == ((void *)0) || myHandle == ((void *)0) || instance == ((void "
                   "*)0)",
                   return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, myHandle),
                   "!((myHandle)->isValid == 0 || ((me)->_property.forceMD5KeyHash? ((myHandle)->isValid == 2): "
                   "((myHandle)->isValid == 1)))",
                   return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  MIGRtpsKeyHash keyHash{};
  if (!PRESWriterHistoryDriver_keyHashOf(me, &keyHash, myHandle, key_holder, METHOD)) {
    return 0;
  }
  // noLoan goes through to the history unchanged; the functions that use an instance only
  // internally pass 1. A loan taken is given back with PRESWriterHistoryDriver_returnInstanceLoan.
  const int32_t r = me->_whPlugin->find_instance(me->_whPlugin, instance_out, me->_whHnd, &keyHash, noLoan);
  if (r == 0) {
    return 1;
  }
  // An unknown instance gives 0 without a log entry; other codes are logged first. The return
  // value is the same for both.
  if (r != ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "find_instance");
  }
  return 0;
}

void PRESWriterHistoryDriver_getInstanceHandle(PRESWriterHistoryDriver *me, PRESTypePluginInstanceHandle *handle,
                                               const ZOVA_WriterHistory_Instance *instance) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getInstanceHandle", me == nullptr || handle == nullptr || instance == nullptr,
                   "me == ((void *)0) || handle == ((void *)0) || instance == ((void *)0)", return);
  // No search is needed because the instance carries its own key hash. The validity is the one the
  // driver gives handles of user keys, so this handle equals the one from
  // PRESWriterHistoryDriver_registerInstance.
  toHandle(handle, instance->keyHash, PRESWriterHistoryDriver_validHandleValue(me));
}

int PRESWriterHistoryDriver_getKey(PRESWriterHistoryDriver *me, int32_t *failReason, void *keyHolder,
                                   const PRESTypePluginInstanceHandle *handle, REDAWorker * /*worker*/) {
  // Restores the key fields from the serialized key that the history keeps with the instance,
  // since the hash in the handle cannot in general be turned back into a key.
  const char *const METHOD = "PRESWriterHistoryDriver_getKey";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || keyHolder == nullptr || handle == nullptr ||
                       PRESTypePluginInstanceHandle_isNil(handle) || me->_pluginKeyKind != PRES_TYPEPLUGIN_USER_KEY ||
                       me->_typePlugin->deserializeKeyFnc == nullptr,
                   "me == ((void *)0) || keyHolder == ((void *)0) || handle == ((void *)0) || "
                   "DDS_InstanceHandle_equals(handle, &DDS_HANDLE_NIL) || me->_pluginKeyKind != "
                   "PRES_TYPEPLUGIN_USER_KEY || me->_typePlugin->deserializeKeyFnc == ((void *)0)",
                   return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, handle), kValidityText, return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  // An unknown instance and an unregistered one give the same reason here, as the closing true
  // asks for it.
  ZOVA_WriterHistory_Instance *instance =
      registeredInstanceOf(me, METHOD, handle, failReason, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_NOT_REGISTERED, true);
  if (instance == nullptr) {
    return 0;
  }
  // The first encapsulation's copy is enough, since the copies that
  // PRESWriterHistoryDriver_initializeInstance writes hold the same key. An instance without a
  // serialized key is reported like a failed deserialization.
  const REDABuffer *key = instance->serializedKey != nullptr ? &instance->serializedKey[0] : nullptr;
  if (key == nullptr || key->pointer == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "deserializeKey");
    if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_DESERIALIZE_KEY;
    return 0;
  }
  QEXCdrStream stream;
  // The byte order and the alignment mark must match those used in
  // PRESWriterHistoryDriver_initializeInstance, which wrote the key. If only one side changed, the
  // fields would be read at wrong offsets or with swapped octets.
  PRESWriterHistoryDriver_setStream(me, &stream, key->pointer, key->length, QEX_CDR_NATIVE_ENDIAN);
  if (me->_use42eAlignment) {
    QEXCdrStream_setDirtyBit(&stream, 1);
  }
  int ok;
  // The sample variant is preferred when the plug-in has one, though the precondition asks for
  // deserializeKeyFnc in either case.
  if (me->_typePlugin->deserializeKeySampleFnc != nullptr) {
    ok = me->_typePlugin->deserializeKeySampleFnc(me->_endpointData, keyHolder, &stream, 1, 1,
                                                  me->_property.typePluginQos);
  } else {
    // deserializeKeyFnc takes the address of a pointer. A local copy is passed, so a change to
    // that pointer does not reach the caller.
    void *holder = keyHolder;
    ok = me->_typePlugin->deserializeKeyFnc(me->_endpointData, &holder, nullptr, &stream, 1, 1,
                                            me->_property.typePluginQos);
  }
  if (!ok) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "deserializeKey");
    if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_DESERIALIZE_KEY;
    return 0;
  }
  return 1;
}

// For GUID keys the hash is the key, so it is turned back into a GUID and the serialized key is
// not needed. This works also when disableSerializeKeyInDispose leaves instances without one.
int PRESWriterHistoryDriver_getKeyX(PRESWriterHistoryDriver *me, int32_t *failReason, MIGRtpsGuid *key_out,
                                    const PRESTypePluginInstanceHandle *handle, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_getKeyX";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || key_out == nullptr || handle == nullptr ||
                       PRESTypePluginInstanceHandle_isNil(handle) || me->_pluginKeyKind != PRES_TYPEPLUGIN_GUID_KEY,
                   "me == ((void *)0) || key_out == ((void *)0) || handle == ((void *)0) || "
                   "DDS_InstanceHandle_equals(handle, &DDS_HANDLE_NIL) || me->_pluginKeyKind != "
                   "PRES_TYPEPLUGIN_GUID_KEY",
                   return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, handle), kValidityText, return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  // With the closing false, an instance the history does not know gets the reason that its code
  // maps to. INSTANCE_NOT_FOUND is given directly only for one that is held but not registered.
  ZOVA_WriterHistory_Instance *instance = registeredInstanceOf(
      me, METHOD, handle, failReason, PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_INSTANCE_NOT_FOUND, false);
  if (instance == nullptr) {
    return 0;
  }
  PRESOctetGuid octets;
  std::memcpy(octets.value, instance->keyHash.value, sizeof(octets.value));
  PRESOctetGuid_toRtpsGuid(&octets, key_out);
  return 1;
}

// Releases the instance in the history without going through PRESWriterHistoryDriver_addToHistory,
// so no sample is returned to the caller. This sets it apart from
// PRESWriterHistoryDriver_unregisterInstance, which adds an unregister sample.
int PRESWriterHistoryDriver_freeInstance(PRESWriterHistoryDriver *me, int32_t *failReason, const void *instance,
                                         const PRESTypePluginInstanceHandle *handle, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_freeInstance";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, handle == nullptr, "handle == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, handle), kValidityText, return 0);
  PRESWriterHistoryDriverHeapContext heapContext(me, METHOD);
  MIGRtpsKeyHash keyHash{};
  // The hash may be made from the handle or from the key data, so instance has no null check of
  // its own and the outcome of this call decides.
  if (!PRESWriterHistoryDriver_keyHashOf(me, &keyHash, handle, instance, METHOD)) {
    if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_KEY_HASH;
    return 0;
  }
  const int32_t r = me->_whPlugin->unregister_instance(me->_whPlugin, me->_whHnd, &keyHash, nullptr, nullptr);
  if (r != 0) {
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "unregister_instance");
    if (failReason != nullptr) *failReason = reason;
    return 0;
  }
  return 1;
}

// Checks the arguments, describes the dispose in a request and leaves the work to
// PRESWriterHistoryDriver_addToHistory, which also gets the output arguments and the fail reason.
int PRESWriterHistoryDriver_addDispose(PRESWriterHistoryDriver *me, int32_t *failReason,
                                       PRESOriginalWriterInfo *identityOut, REDASequenceNumber *firstSns,
                                       REDASequenceNumber *firstVirtualSns, ZOVA_WriterHistory_Sample **samples,
                                       int32_t *sampleCount_out, int32_t *sessionId_out, const MIGRtpsGuid *readerGuid,
                                       const PRESOriginalWriterInfo *origWriterInfo,
                                       const PRESOriginalWriterInfo *relatedOrigWriterInfo, const void *data,
                                       const PRESTypePluginInstanceHandle *handle, const QEXNtpTime *sourceTimestamp,
                                       const QEXNtpTime *now, int skipWindowCheck, int32_t priority, int32_t flags,
                                       const PRESPsWriterWriteParams *writeParams, REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_addDispose";
  // A dispose must name an instance, so a writer without keys is refused. With GUID keys only a
  // handle that is not nil will do; with user keys the key data can stand in for a nil handle.
  WHD_PRECONDITION(METHOD,
                   me == nullptr || samples == nullptr || sampleCount_out == nullptr || sessionId_out == nullptr ||
                       handle == nullptr || now == nullptr || sourceTimestamp == nullptr ||
                       me->_pluginKeyKind == PRES_TYPEPLUGIN_NO_KEY ||
                       (me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY && PRESTypePluginInstanceHandle_isNil(handle)) ||
                       (me->_pluginKeyKind == PRES_TYPEPLUGIN_USER_KEY && PRESTypePluginInstanceHandle_isNil(handle) &&
                        data == nullptr),
                   "me == ((void *)0) || samples == ((void *)0) || sampleCount_out == ((void *)0) || sessionId_out == "
                   "((void *)0) || handle == ((void *)0) || now == ((void *)0) || sourceTimestamp == ((void *)0) || "
                   "me->_pluginKeyKind == PRES_TYPEPLUGIN_NO_KEY || (me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY && "
                   "DDS_InstanceHandle_equals(handle, &DDS_HANDLE_NIL)) || (me->_pluginKeyKind == "
                   "PRES_TYPEPLUGIN_USER_KEY && DDS_InstanceHandle_equals(handle, &DDS_HANDLE_NIL) && data == ((void "
                   "*)0))",
                   return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, handle), kValidityText, return 0);
  // With the dispose setting at 1 a single sample both disposes and unregisters the instance;
  // otherwise the instance stays registered after the dispose.
  const ZOVA_WriterHistory_SampleKind kind = me->_property.disposeSetting == 1
                                                 ? ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE
                                                 : ZOVA_WRITERHISTORY_DISPOSE_SAMPLE;
  // A dispose by key registers its instance; one by handle only when the write setting says so.
  const PRESWriterHistoryDriverAddRequest request = {
      kind, data, handle, true, 1, me->_property.writeSetting, me->_property.endianness, nullptr, nullptr};
  return PRESWriterHistoryDriver_addToHistory(me, METHOD, failReason, identityOut, firstSns, firstVirtualSns, samples,
                                              sampleCount_out, sessionId_out, readerGuid, origWriterInfo,
                                              relatedOrigWriterInfo, sourceTimestamp, now, skipWindowCheck, priority,
                                              flags, writeParams, request);
}

// Follows the pattern of PRESWriterHistoryDriver_addDispose with another sample kind. The disposed
// flag does not change that kind: it only decides, in the request, whether an instance may be
// registered on the way.
int PRESWriterHistoryDriver_unregisterInstance(
    PRESWriterHistoryDriver *me, int32_t *failReason, PRESOriginalWriterInfo *identityOut, REDASequenceNumber *firstSns,
    REDASequenceNumber *firstVirtualSns, ZOVA_WriterHistory_Sample **samples, int32_t *sampleCount_out,
    int32_t *sessionId_out, const MIGRtpsGuid *readerGuid, const void *instance,
    const PRESTypePluginInstanceHandle *handle, const PRESOriginalWriterInfo *origWriterInfo,
    const PRESOriginalWriterInfo *relatedOrigWriterInfo, const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now,
    int skipWindowCheck, int32_t priority, int disposed, int32_t flags, const PRESPsWriterWriteParams *writeParams,
    REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESWriterHistoryDriver_unregisterInstance";
  // The naming rule is the same as for a dispose: GUID keys need a handle that is not nil, while
  // user keys may give the key data instead.
  WHD_PRECONDITION(METHOD,
                   me == nullptr || samples == nullptr || sampleCount_out == nullptr || sessionId_out == nullptr ||
                       handle == nullptr || sourceTimestamp == nullptr ||
                       me->_pluginKeyKind == PRES_TYPEPLUGIN_NO_KEY ||
                       (me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY && PRESTypePluginInstanceHandle_isNil(handle)) ||
                       (me->_pluginKeyKind == PRES_TYPEPLUGIN_USER_KEY && PRESTypePluginInstanceHandle_isNil(handle) &&
                        instance == nullptr),
                   "me == ((void *)0) || samples == ((void *)0) || sampleCount_out == ((void *)0) || sessionId_out == "
                   "((void *)0) || handle == ((void *)0) || sourceTimestamp == ((void *)0) || me->_pluginKeyKind == "
                   "PRES_TYPEPLUGIN_NO_KEY || (me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY && "
                   "DDS_InstanceHandle_equals(handle, &DDS_HANDLE_NIL)) || (me->_pluginKeyKind == "
                   "PRES_TYPEPLUGIN_USER_KEY && DDS_InstanceHandle_equals(handle, &DDS_HANDLE_NIL) && instance == "
                   "((void *)0))",
                   return 0);
  WHD_PRECONDITION(METHOD, !PRESWriterHistoryDriver_isHandleValidityRight(me, handle), kValidityText, return 0);
  // An unregister registers nothing, unless it also disposes.
  const PRESWriterHistoryDriverAddRequest request = {ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE,
                                                     instance,
                                                     handle,
                                                     true,
                                                     disposed ? 1 : 0,
                                                     disposed ? 1 : 0,
                                                     me->_property.endianness,
                                                     nullptr,
                                                     nullptr};
  return PRESWriterHistoryDriver_addToHistory(me, METHOD, failReason, identityOut, firstSns, firstVirtualSns, samples,
                                              sampleCount_out, sessionId_out, readerGuid, origWriterInfo,
                                              relatedOrigWriterInfo, sourceTimestamp, now, skipWindowCheck, priority,
                                              flags, writeParams, request);
}

// ---------------------------------------------------------------------------------------------
// Iteration
// ---------------------------------------------------------------------------------------------
void PRESWriterHistoryDriver_beginInstanceIteration(PRESWriterHistoryDriver *me) {
  // Opens the iteration that PRESWriterHistoryDriver_getInstanceIteration advances and
  // PRESWriterHistoryDriver_endInstanceIteration closes. The position is kept by the history and
  // not by the caller, as the calls exchange no cursor. A failure is mapped but not returned.
  const char *const METHOD = "PRESWriterHistoryDriver_beginInstanceIteration";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  const int32_t r = me->_whPlugin->begin_instance_iteration(me->_whPlugin, me->_whHnd, nullptr, 0);
  if (r != 0) PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "begin_instance_iteration");
}

ZOVA_WriterHistory_Instance *PRESWriterHistoryDriver_getInstanceIteration(PRESWriterHistoryDriver *me) {
  const char *const METHOD = "PRESWriterHistoryDriver_getInstanceIteration";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  // Instances that are no longer registered are passed over, so one call may advance the history
  // several times.
  for (;;) {
    ZOVA_WriterHistory_Instance *instance = nullptr;
    const int32_t r = me->_whPlugin->next_instance(me->_whPlugin, &instance, me->_whHnd);
    if (r != 0) {
      PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "nextInstance");
      // An error gives null, just like the end of the iteration, so a caller's loop stops in both
      // cases and cannot tell them apart.
      return nullptr;
    }
    // A null instance marks the end and must be tested first, before registered is read.
    if (instance == nullptr || instance->registered != 0) {
      return instance;
    }
  }
}

void PRESWriterHistoryDriver_endInstanceIteration(PRESWriterHistoryDriver *me) {
  const char *const METHOD = "PRESWriterHistoryDriver_endInstanceIteration";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  // Closes the history's iteration whether or not it was walked to its end. A failure is mapped
  // and then dropped.
  const int32_t r = me->_whPlugin->end_instance_iteration(me->_whPlugin, me->_whHnd);
  if (r != 0) PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "end_instance_iteration");
}

void PRESWriterHistoryDriver_returnInstanceLoan(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Instance *instance) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_returnInstanceLoan", me == nullptr || instance == nullptr,
                   "me == ((void *)0) || instance == ((void *)0)", return);
  // The history requires a place for this answer, but it is not used here and does not reach the
  // caller.
  int32_t reusable = 0;
  me->_whPlugin->return_instance_loan(me->_whPlugin, &reusable, me->_whHnd, instance);
}

// ---------------------------------------------------------------------------------------------
// Listener callbacks
// ---------------------------------------------------------------------------------------------
int PRESWriterHistoryDriver_initializeInstance(ZOVA_WriterHistory_Listener *listener,
                                               ZOVA_WriterHistory_Instance *instance_inout, int initialize,
                                               const void *keyHolder) {
  // Called through the listener for an instance of the history. The result is 0 for success, 1 for
  // a broken precondition and 2 when the key could not be serialized, the reverse of the driver's
  // other functions, where 0 is the failure.
  const char *const METHOD = "PRESWriterHistoryDriver_initializeInstance";
  WHD_PRECONDITION(METHOD, listener == nullptr || instance_inout == nullptr,
                   "self == ((void *)0) || instance_inout == ((void *)0)", return 1);
  // Without the flag there is nothing to build, and this counts as success; the driver parts of
  // the instance stay untouched.
  if (!initialize) {
    return 0;
  }
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  const PRESWriterHistoryDriverProperty &p = me->_property;
  // A key is stored for user keys and, unless the setting turns it off, for GUID keys. A null
  // keyHolder means that there is nothing to serialize, which is no error.
  const bool serializeKey = keyHolder != nullptr && (me->_pluginKeyKind == PRES_TYPEPLUGIN_USER_KEY ||
                                                     (me->_pluginKeyKind == PRES_TYPEPLUGIN_GUID_KEY &&
                                                      !p.disableSerializeKeyInDispose));
  if (serializeKey && instance_inout->serializedKey != nullptr) {
    QEXCdrStream stream;
    // The key is written once for each encapsulation the driver offers, each into its own buffer.
    // Entries without a buffer are left out and do not end the loop.
    for (int32_t i = 0; i < me->_encapsulationCount; ++i) {
      REDABuffer &key = instance_inout->serializedKey[i];
      if (key.pointer == nullptr) continue;
      PRESWriterHistoryDriver_setStream(me, &stream, key.pointer, key.length, QEX_CDR_NATIVE_ENDIAN);
      // PRESWriterHistoryDriver_getKey sets the same mark under the same condition when it reads
      // the key back.
      if (me->_use42eAlignment) {
        QEXCdrStream_setDirtyBit(&stream, 1);
      }
      // The function is asked for only when a buffer is really to be filled, so a plug-in without
      // it still works for instances that store no key.
      WHD_PRECONDITION(METHOD, me->_typePlugin->serializeKeyFnc == nullptr,
                       "wc->_typePlugin->serializeKeyFnc == ((void *)0)", return 1);
      const uint16_t id = PRESWriterHistoryDriver_encapsulationId(me->_encapsulationInfo[i]);
      if (!me->_typePlugin->serializeKeyFnc(me->_endpointData, keyHolder, &stream, 1, id, 1, p.typePluginQos)) {
        WHD_ERROR(METHOD, &PRESLog_WHD_SERIALIZE_ERROR_sssd, "key", p.topicName, p.typeName, static_cast<int>(id));
        return 2;
      }
      // Before the call length is the room in the buffer, and now it is the number of octets
      // written. With room for 64 and a key of 12 octets it goes from 64 to 12, and
      // PRESWriterHistoryDriver_getKey reads just those.
      key.length = QEXCdrStream_getCurrentPositionOffset(&stream);
    }
  }
  instance_inout->filterEpoch = 0;
  // The list must be initialized before a reader is added, because
  // PRESWriterHistoryDriver_addFilteredReaderToInstance appends without preparing it.
  REDAInlineList_init(&instance_inout->keyOnlyFilteredReadersList);
  return 0;
}

int PRESWriterHistoryDriver_finalizeInstance(ZOVA_WriterHistory_Listener *listener,
                                             ZOVA_WriterHistory_Instance *instance_in) {
  const char *const METHOD = "PRESWriterHistoryDriver_finalizeInstance";
  WHD_PRECONDITION(METHOD, listener == nullptr || instance_in == nullptr,
                   "self == ((void *)0) || instance_in == ((void *)0)", return 1);
  PRESWriterHistoryDriver *me = PRESWriterHistoryDriver_ofListener(listener);
  // Without a pool no node can have been added, since adding requires it, and the reset would
  // break its own precondition. With a pool the nodes must go back now, or they would stay lost to
  // other instances.
  if (me->_keyOnlyReaderPool != nullptr) {
    PRESWriterHistoryDriver_resetFilteredReaderList(me, instance_in);
  }
  // The epoch returns to the value that PRESWriterHistoryDriver_initializeInstance gives, so an
  // instance used again does not carry the old one.
  instance_in->filterEpoch = 0;
  return 0;
}
