#include "presentation/participant/participant_local_types.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "containers/string.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/pres_log.h"
#include "types/type_code.h"

const char *const PRES_LOCAL_TYPE_TABLE_NAME = "localType";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const char *const TABLE = PRES_LOCAL_TYPE_TABLE_NAME;

const QEXLogMessage TEXT_ss = {QEXLog_makeId(M, 1, 0x054), "%s%s\n"};
const QEXLogMessage NOT_REGISTERED = {QEXLog_makeId(M, 1, 0x055), "type is not registered\n"};
const QEXLogMessage ANY_FAILURE_ss = {QEXLog_makeId(M, 1, 0x056), "!%s%s\n"};
const QEXLogMessage REMOVE_FAILURE_s = {QEXLog_makeId(M, 1, 0x057), "!remove %s\n"};

void logTable(const char *method, const QEXLogMessage &message) { PRES_logError(SUB, method, &message, TABLE); }

REDACursor *startCursor(PRESParticipant *me, REDAWorker *worker, const char *method, bool lock) {
  return PRESParticipantTable_startCursor(me->localTypeCursorPerWorker, worker, method, TABLE, lock);
}

// Gives back the local-topic use of a TypeObject that a registration took, when it took one. A
// failure is logged; the caller's result stands.
void giveBackTypeObject(PRESParticipant *me, const REDAWeakReference &typeObjectWR, const char *method,
                        REDAWorker *worker) {
  if (PRESParticipant_isNullTypeObjectWR(&typeObjectWR)) return;
  if (!PRESParticipant_removeTypeObject(me, &typeObjectWR, 1, worker)) {
    PRES_logError(SUB, method, &REMOVE_FAILURE_s, "TypeObject from table");
  }
}

// Detaches the participant and removes the record the cursor stands on (its area open).
bool removeType(PRESParticipant *me, REDACursor *cursor, PRESLocalTypeRW *rw, const char *method,
                REDAWorker *worker) {
  const auto *ro = static_cast<const PRESLocalTypeRO *>(REDACursor_getReadOnlyArea(cursor));
  PRESLocalTypeKey key = *static_cast<const PRESLocalTypeKey *>(REDACursor_getKey(cursor));
  const REDAWeakReference typeObjectWR = ro->typeObjectWR;
  ro->typePlugin.onParticipantDetached(rw->participantData);
  rw->participantData = nullptr;
  REDACursor_finishReadWriteArea(cursor);
  if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "remove record from table");
    return false;
  }
  // The name's use and the TypeObject's use taken by the registration go with the record.
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  PRESParticipantStringTable_remove(&strings, &key.typeNameWR, worker);
  giveBackTypeObject(me, typeObjectWR, method, worker);
  return true;
}

}  // namespace

int32_t PRESLocalTypeKey_compare(const void *left, const void *right) { return REDAWeakReference_compare(left, right); }

int32_t PRESParticipant_compareRegistrationData(const void *left, const void *right) {
  PRESTypePlugin a = static_cast<const PRESLocalTypeRO *>(left)->typePlugin;
  PRESTypePlugin b = static_cast<const PRESLocalTypeRO *>(right)->typePlugin;
  const QEXCdrTypeCode *ta = a.typeCode;
  const QEXCdrTypeCode *tb = b.typeCode;
  a.typeCode = b.typeCode = nullptr;
  a.userData = b.userData = nullptr;
  a.typeSpecificData = b.typeSpecificData = nullptr;
  // Every remaining member is a word (pointers, the language kind and the version padded
  // alike in zero-filled copies); compare them in order.
  constexpr size_t words = sizeof(PRESTypePlugin) / sizeof(void *);
  static_assert(sizeof(PRESTypePlugin) % sizeof(void *) == 0);
  uintptr_t wa[words], wb[words];
  std::memcpy(wa, &a, sizeof a);
  std::memcpy(wb, &b, sizeof b);
  for (size_t i = 0; i < words; ++i) {
    if (wa[i] != wb[i]) return wa[i] < wb[i] ? -1 : 1;
  }
  if (ta == tb) return 0;
  if (ta == nullptr || tb == nullptr) return ta == nullptr ? -1 : 1;
  uint8_t equal = 0;
  if (QEXCdrTypeCode_equal(ta, tb, &equal) && equal) return 0;
  return PRESParticipantTable_compareAddress(ta, tb);
}

void PRESLocalTypeRO_print(const void *value, const char *, int32_t indent) {
  const auto *ro = static_cast<const PRESLocalTypeRO *>(value);
  REDAString_printIndent(indent);
  if (ro->registrationData == nullptr) {
    QEXLog_printf("Registration data = NULL\n");
  } else {
    QEXLog_printf("Registration data = %p\n", ro->registrationData);
  }
}


int PRESParticipant_createLocalTypeTable(REDAWeakReference *table, REDACursorPerWorker **cursorPerWorker,
                                         REDADatabase *database, REDAExclusiveArea *tableEA,
                                         const REDAFastBufferPoolGrowthProperty *growth, int32_t hashBucketCount,
                                         REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_createLocalTypeTable";
  REDAOrderedDataType key, ro, rw;
  REDAOrderedDataType_define(&key, sizeof(PRESLocalTypeKey), alignof(PRESLocalTypeKey), &PRESLocalTypeKey_compare,
                             nullptr);
  REDAOrderedDataType_define(&ro, sizeof(PRESLocalTypeRO), alignof(PRESLocalTypeRO), &PRESParticipant_compareRegistrationData,
                             &PRESLocalTypeRO_print);
  REDAOrderedDataType_define(&rw, sizeof(PRESLocalTypeRW), alignof(PRESLocalTypeRW), &PRESParticipantTable_compareLeadingCount,
                             &PRESParticipantTable_printLeadingCount);
  REDAHashDefinition hash = {&PRESParticipantTable_hashWeakReference, hashBucketCount};
  return PRESParticipantTable_create(database, table, cursorPerWorker, 1, TABLE, &key, &ro, &rw, &hash, tableEA,
                                     nullptr, nullptr, growth, METHOD, worker);
}

uint32_t PRESParticipant_getEncodedSerializedSampleSize(void *participant, uint32_t serializedSize) {
  const char *const METHOD = "PRESParticipant_getEncodedSerializedSampleSize";
  auto *presParticipant = static_cast<PRESParticipant *>(participant);
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, presParticipant->_security.forwarder == nullptr,
                    "presParticipant->_security.forwarder == (0)", return 0);
  PRES_precondition(SUB, METHOD, presParticipant->_security.forwarder->getTransformedOutgoingSerializedSampleSize == nullptr,
                    "presParticipant->_security.forwarder ->getTransformedOutgoingSerializedSampleSize == (0)",
                    return 0);
  return static_cast<uint32_t>(presParticipant->_security.forwarder->getTransformedOutgoingSerializedSampleSize(
      presParticipant, static_cast<int32_t>(serializedSize)));
}

int PRESParticipant_registerType(PRESParticipant *me, int *failReason, const PRESTypePlugin *typePlugin,
                                 const char *typeName, void *registrationData, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_registerType";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || typePlugin == nullptr || typeName == nullptr || worker == nullptr,
                    "me == (0) || typePlugin == (0) || typeName == (0) || worker == (0)", return 0);
  const PRESTypePlugin *p = typePlugin;
  PRES_precondition(
      SUB, METHOD,
      p->onParticipantAttached == nullptr || p->onParticipantDetached == nullptr || p->copySampleFnc == nullptr ||
          p->createSampleFnc == nullptr || p->destroySampleFnc == nullptr || p->serializeFnc == nullptr ||
          p->deserializeFnc == nullptr || p->getSampleFnc == nullptr || p->returnSampleFnc == nullptr ||
          p->getSerializedSampleMaxSizeFnc == nullptr || p->getKeyKindFnc == nullptr ||
          (p->getKeyKindFnc() == PRES_TYPEPLUGIN_USER_KEY &&
           (p->instanceToKeyHashFnc == nullptr || p->serializedSampleToKeyHashFnc == nullptr ||
            p->serializeKeyFnc == nullptr || p->deserializeKeyFnc == nullptr)),
      "typePlugin->onParticipantAttached == (0) || typePlugin->onParticipantDetached == (0) || "
      "typePlugin->copySampleFnc == (0) || typePlugin->createSampleFnc == (0) || typePlugin->destroySampleFnc == (0) "
      "|| typePlugin->serializeFnc == (0) || typePlugin->deserializeFnc == (0) || typePlugin->getSampleFnc == (0) || "
      "typePlugin->returnSampleFnc == (0) || typePlugin->getSerializedSampleMaxSizeFnc == (0) || "
      "typePlugin->getKeyKindFnc == (0) || ((typePlugin->getKeyKindFnc() == PRES_TYPEPLUGIN_USER_KEY) && "
      "((typePlugin->instanceToKeyHashFnc == (0)) || (typePlugin->serializedSampleToKeyHashFnc == (0)) || "
      "(typePlugin->serializeKeyFnc == (0)) || (typePlugin->deserializeKeyFnc == (0))))",
      return 0);
  PRESLocalTypeRO ro{};
  PRESTypePlugin_copy(&ro.typePlugin, typePlugin);
  ro.registrationData = registrationData;
  REDAWeakReference_setInvalid(&ro.typeObjectWR);
  ro.typeObjectWR._manager = nullptr;

  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  PRESLocalTypeKey key{};
  if (!PRESParticipantStringTable_add(&strings, failReason, &key.typeNameWR, typeName, worker)) {
    REDACursor_finish(cursor);
    return 0;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);

  // The participant's properties, as the attribute list the plug-in reads.
  const PRESPropertyQosPolicy &properties = me->_property.parameter.properties;
  // Made without exceptions: a failed allocation gives the cursor back and is reported.
  const uint32_t attributeCount = properties._buffer != nullptr ? properties._length : 0;
  std::unique_ptr<PRESTypePluginAttribute[]> attributes;
  if (attributeCount > 0) {
    attributes.reset(new (std::nothrow) PRESTypePluginAttribute[attributeCount]);
    if (attributes == nullptr) {
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OUT_OF_RESOURCES);
      REDACursor_finish(cursor);
      return 0;
    }
  }
  for (uint32_t i = 0; i < attributeCount; ++i) {
    attributes[i] = {properties._buffer[i].name, properties._buffer[i].value, nullptr};
  }
  PRESTypePluginParticipantInfo info{};
  info.properties.length = static_cast<int32_t>(attributeCount);
  info.properties.array = attributes.get();
  info.participantWords[0] = me->_property.typeSupportPluginData;
  info.participantWords[1] = me->_parent.userObject;

  int ok = 0;
  PRESTypePluginParticipantData participantData =
      typePlugin->onParticipantAttached(registrationData, &info, 1, nullptr, typePlugin->typeCode);
  // A built-in type's plug-in configures its type code per participant (bounds from the
  // participant's properties): the participant's copy, held in the configuration record of its
  // participant data, is the type code of this registration and of the stored plug-in.
  const bool builtinWithTypeCode =
      PRESTypePlugin_isBuiltinTypeTypePlugin(typePlugin) && typePlugin->typeCode != nullptr;
  if (builtinWithTypeCode && participantData != nullptr) {
    const auto *data = static_cast<const PRESTypePluginDefaultParticipantData *>(participantData);
    const auto *config =
        static_cast<const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *>(data->_typeSpecificData);
    if (config != nullptr && config->typeCode != nullptr) {
      ro.typePlugin.typeCode = config->typeCode;
    }
  }
  const QEXCdrTypeCode *typeCode = ro.typePlugin.typeCode;
  if (builtinWithTypeCode && participantData == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_TEXT_s, "failed to attach participant to typePlugin");
  } else {
    if (me->_security.forwarder != nullptr && participantData != nullptr) {
      auto *data = static_cast<PRESTypePluginDefaultParticipantData *>(participantData);
      data->_participant = me;
      data->_getEncodedSerializedSampleSize = &PRESParticipant_getEncodedSerializedSampleSize;
    }
    bool typeObjectAsserted = true;
    if (typeCode != nullptr) {
      typeObjectAsserted = PRESParticipant_assertTypeObjectFromTypeCode(me, &ro.typeObjectWR, typeCode, worker) != 0;
      if (!typeObjectAsserted) {
        PRES_logError(SUB, METHOD, &ANY_FAILURE_ss, "Assert TypeObject from typeCode: ", typeName);
      } else if (PRESParticipant_isNullTypeObjectWR(&ro.typeObjectWR)) {
        QEXLog_emit(PRESLog_g_module, SUB,
                    me->_property.typeObjectMaxSerializedLength != 0 ? QEXLog_LEVEL_WARNING
                                                                     : QEXLog_LEVEL_STATUS_LOCAL,
                    METHOD, &TEXT_ss, "TypeObject could not be registered with type ", typeName);
      }
      if (typePlugin->languageKind == PRES_TYPEPLUGIN_GENERATED_TYPE) {
        uint8_t inherits = 0;
        if (QEXCdrTypeCodeUtils_type_uses_inheritance(typeCode, &inherits) && inherits) {
          ro.filterOnSerialized = 1;
          QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &TEXT_ss,
                      "Type requires content-filtering on serialized format: ", typeName);
        }
      } else if (typePlugin->languageKind == 0x341D1D) {
        ro.filterOnSerialized = 1;
      }
    }
    int exists = 0;
    int reason = 0;
    REDAWeakReference recordWR{};  // made now, so that lookups without the table lock find it
    PRESLocalTypeRW *rw = nullptr;
    if (!typeObjectAsserted) {
      // Logged above: the registration ends.
    } else if ((rw = static_cast<PRESLocalTypeRW *>(REDACursor_assertAndModifyReadWriteArea(
                    cursor, &reason, &exists, &recordWR, &key, &ro, me->recordEa))) != nullptr &&
               !exists) {
      rw->topicCount = 0;
      rw->participantData = participantData;
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
      ok = 1;
    } else if (rw != nullptr) {
      PRES_logWarning(SUB, METHOD, &PRESLog_NAME_NOT_UNIQUE_s, typeName);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ALREADY_EXISTS);
    } else if (reason == REDA_FAIL_REASON_RECORD_MISMATCH) {
      PRES_logWarning(SUB, METHOD, &PRESLog_NAME_NOT_UNIQUE_s, typeName);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_TYPE_NAME_TAKEN);
    } else {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, typeName);
    }
  }
  REDACursor_finish(cursor);
  if (!ok) {
    typePlugin->onParticipantDetached(participantData);
    PRESParticipantStringTable_remove(&strings, &key.typeNameWR, worker);
    giveBackTypeObject(me, ro.typeObjectWR, METHOD, worker);
  }
  return ok;
}

int PRESParticipant_unregisterType(PRESParticipant *me, int *failReason, const char *typeName, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_unregisterType";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || typeName == nullptr || worker == nullptr,
                    "me == (0) || typeName == (0) || worker == (0)", return 0);
  int canBeDeleted = 0;
  if (me->tableDatabase != nullptr && !REDADatabase_cleanup(me->tableDatabase, &canBeDeleted, worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "database cleanup");
    return 0;
  }
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  PRESLocalTypeKey key{};
  int ok = 0;
  PRESLocalTypeRW *rw = nullptr;
  if (!PRESParticipantStringTable_lookup(&strings, &key.typeNameWR, typeName, worker)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "string WR not found");
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
  } else if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "type not found in database");
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
  } else if ((rw = static_cast<PRESLocalTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr))) == nullptr) {
    PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "type rw area not found");
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
  } else if (rw->topicCount != 0) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "still topics attached to type");
  } else if (removeType(me, cursor, rw, METHOD, worker)) {
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

int PRESParticipant_unregisterAllTypes(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_unregisterAllTypes";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, true);
  if (cursor == nullptr) return 0;
  int ok = 1;
  for (REDACursor_gotoTop(cursor); ok && REDACursor_gotoNext(cursor);) {
    auto *rw = static_cast<PRESLocalTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logWarning(SUB, METHOD, &PRESLog_TEXT_s, "type rw area not found");
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
      ok = 0;
    } else if (rw->topicCount != 0) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "still topics attached to type");
      ok = 0;
    } else if (!removeType(me, cursor, rw, METHOD, worker)) {
      ok = 0;
    }
  }
  if (ok) PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  REDACursor_finish(cursor);
  return ok;
}

namespace {

// The worker's cursor on the record of a type name, or null (no message for an unknown name).
REDACursor *gotoTypeName(PRESParticipant *me, const char *typeName, REDAWorker *worker, const char *method) {
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  PRESLocalTypeKey key{};
  if (!PRESParticipantStringTable_lookup(&strings, &key.typeNameWR, typeName, worker)) return nullptr;
  REDACursor *cursor = startCursor(me, worker, method, false);
  if (cursor != nullptr && !REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

REDACursor *gotoLocalType(PRESParticipant *me, const REDAWeakReference *localTypeWR, REDAWorker *worker,
                          const char *method) {
  REDACursor *cursor = startCursor(me, worker, method, false);
  if (cursor != nullptr && !REDACursor_gotoWeakReference(cursor, nullptr, localTypeWR)) {
    logTable(method, PRESLog_GOTO_WR_FAILURE_s);
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

}  // namespace

const PRESLocalTypeRO *PRESParticipant_lookupTypePlugin(PRESParticipant *me, const char *typeName,
                                                        REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupTypePlugin";
  PRES_precondition(SUB, METHOD, me == nullptr || typeName == nullptr || worker == nullptr,
                    "me == (0) || typeName == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = gotoTypeName(me, typeName, worker, METHOD);
  if (cursor == nullptr) return nullptr;
  const auto *ro = static_cast<const PRESLocalTypeRO *>(REDACursor_getReadOnlyArea(cursor));
  REDACursor_finish(cursor);
  return ro;
}

int PRESParticipant_lookupLocalTypeTypeObjectWR(PRESParticipant *me, REDAWeakReference *typeObjectWROut,
                                                const char *typeName, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupLocalTypeTypeObjectWR";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, typeObjectWROut == nullptr, "typeObjectWROut == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  REDACursor *cursor = typeName == nullptr ? nullptr : gotoTypeName(me, typeName, worker, METHOD);
  if (cursor == nullptr) return 0;
  *typeObjectWROut = static_cast<const PRESLocalTypeRO *>(REDACursor_getReadOnlyArea(cursor))->typeObjectWR;
  REDACursor_finish(cursor);
  return 1;
}

int PRESParticipant_lookupLocalTypeWeakReferenceAndIncrementCount(PRESParticipant *me, REDAWeakReference *wr,
                                                                  const REDAWeakReference *typeStringWR,
                                                                  REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_lookupLocalTypeWeakReferenceAndIncrementCount";
  PRES_precondition(SUB, METHOD, me == nullptr || wr == nullptr || typeStringWR == nullptr || worker == nullptr,
                    "me == (0) || wr == (0) || typeStringWR == (0) || worker == (0)", return 0);
  REDACursor *cursor = startCursor(me, worker, METHOD, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  PRESLocalTypeKey key{*typeStringWR};
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    PRES_logWarning(SUB, METHOD, &NOT_REGISTERED);
  } else if (!REDACursor_lookupWeakReference(cursor, nullptr, wr)) {
    logTable(METHOD, PRESLog_GET_WEAK_REFERENCE_FAILURE_s);
  } else if (auto *rw = static_cast<PRESLocalTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    ++rw->topicCount;
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

int PRESParticipant_changeLocalTypeTopicCount(PRESParticipant *me, const REDAWeakReference *localTypeWR,
                                              int32_t change, REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_changeLocalTypeTopicCount";
  PRES_precondition(SUB, METHOD, me == nullptr || localTypeWR == nullptr || worker == nullptr,
                    "me == (0) || localTypeWR == (0) || worker == (0)", return 0);
  REDACursor *cursor = gotoLocalType(me, localTypeWR, worker, METHOD);
  if (cursor == nullptr) return 0;
  auto *rw = static_cast<PRESLocalTypeRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    logTable(METHOD, PRESLog_MODIFY_FAILURE_s);
  } else {
    rw->topicCount += change;
  }
  REDACursor_finish(cursor);
  return rw != nullptr ? 1 : 0;
}

int PRESParticipant_changeLocalTopicCOuntInLocalType(PRESParticipant *me, int32_t delta,
                                                     const REDAWeakReference *localTypeWR, REDAWorker *worker) {
  return PRESParticipant_changeLocalTypeTopicCount(me, localTypeWR, delta, worker);
}

const PRESLocalTypeRO *PRESParticipant_getTypePluginFromLocalType(PRESParticipant *me,
                                                                  const REDAWeakReference *localTypeWR,
                                                                  REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTypePluginFromLocalType";
  PRES_precondition(SUB, METHOD, me == nullptr || localTypeWR == nullptr || worker == nullptr,
                    "me == (0) || localTypeWR == (0) || worker == (0)", return nullptr);
  REDACursor *cursor = gotoLocalType(me, localTypeWR, worker, METHOD);
  if (cursor == nullptr) return nullptr;
  const auto *ro = static_cast<const PRESLocalTypeRO *>(REDACursor_getReadOnlyArea(cursor));
  REDACursor_finish(cursor);
  return ro;
}

int PRESParticipant_getTypeStringWeakReferenceFromLocalType(PRESParticipant *me, REDAWeakReference *typeStringWR,
                                                            const REDAWeakReference *localTypeWR,
                                                            REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_getTypeStringWeakReferenceFromLocalType";
  PRES_precondition(SUB, METHOD, me == nullptr || typeStringWR == nullptr || localTypeWR == nullptr || worker == nullptr,
                    "me == (0) || typeStringWR == (0) || localTypeWR == (0) || worker == (0)", return 0);
  REDACursor *cursor = gotoLocalType(me, localTypeWR, worker, METHOD);
  if (cursor == nullptr) return 0;
  *typeStringWR = static_cast<const PRESLocalTypeKey *>(REDACursor_getKey(cursor))->typeNameWR;
  REDACursor_finish(cursor);
  return 1;
}
