#include "api/domain/entity.h"

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "containers/logger.h"
#include "presentation/service/core/service_listener_records.h"
#include "korvane/dds_domain_participant_factory.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t DOMAIN_SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The entity base's own messages, and the templates of the log context entries.
constexpr uint32_t ENTITY_GROUP = 0x74;
constexpr uint32_t CONTEXT_GROUP = 0x75;

constexpr uint32_t ctx(uint32_t n) { return QEXLog_makeId(M, CONTEXT_GROUP, n); }

// The object id a context entry shows while the entity is not enabled.
constexpr DDS_UnsignedLong OBJECT_ID_NOT_ENABLED = 0xFFFF;

DDS_UnsignedLong readBigEndian(const unsigned char *octets) {
  return (static_cast<DDS_UnsignedLong>(octets[0]) << 24) | (static_cast<DDS_UnsignedLong>(octets[1]) << 16) |
         (static_cast<DDS_UnsignedLong>(octets[2]) << 8) | static_cast<DDS_UnsignedLong>(octets[3]);
}

// The last octet of the handle: the RTPS entity-kind octet.
unsigned char kindOctet(const DDS_InstanceHandle_t &handle) { return handle.keyHash[15]; }
}  // namespace

const QEXLogMessage DDS_LOG_ENTITY_ASSERT_s = {QEXLog_makeId(M, ENTITY_GROUP, 0x00), "!assert %s\n"};
const QEXLogMessage DDS_LOG_ENTITY_GET_s = {QEXLog_makeId(M, ENTITY_GROUP, 0x01), "!get %s\n"};
const QEXLogMessage DDS_LOG_ENTITY_ILLEGAL_OPERATION = {QEXLog_makeId(M, ENTITY_GROUP, 0x02),
                                                        "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage DDS_LOG_ENTITY_NOT_ENABLED = {QEXLog_makeId(M, ENTITY_GROUP, 0x03), "not enabled\n"};

const QEXLogMessage DDS_ACTIVITY_PARTICIPANT_d = {ctx(0x00), "D%04d"};
const QEXLogMessage DDS_ACTIVITY_ENTITY_sX = {ctx(0x01), "%s(%X)"};
const QEXLogMessage DDS_ACTIVITY_TOPIC_s = {ctx(0x02), "T=%s"};
// A participant's own entity entry: the same text under an id of its own, so that leaving it
// never pops an enclosing participant entry.
const QEXLogMessage DDS_ACTIVITY_PARTICIPANT_ENTITY_sX = {ctx(0x03), "%s(%X)"};
const QEXLogMessage DDS_ACTIVITY_ENABLE = {ctx(0x10), "ENABLE"};
const QEXLogMessage DDS_ACTIVITY_GET_QOS = {ctx(0x11), "GET_QOS"};
const QEXLogMessage DDS_ACTIVITY_SET_QOS = {ctx(0x12), "SET_QOS"};
const QEXLogMessage DDS_ACTIVITY_GET_LISTENER = {ctx(0x13), "GET_LISTENER"};
const QEXLogMessage DDS_ACTIVITY_SET_LISTENER = {ctx(0x14), "SET_LISTENER"};
const QEXLogMessage DDS_ACTIVITY_ASSERT_LIVELINESS = {ctx(0x15), "ASSERT_LIVELINESS"};
const QEXLogMessage DDS_ACTIVITY_DELETE_CONTAINED = {ctx(0x16), "DELETE_CONTAINED"};
const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_s = {ctx(0x17), "GET_MATCHED %s"};
const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_DATA_s = {ctx(0x18), "GET_MATCHED %s DATA"};
const QEXLogMessage DDS_ACTIVITY_CREATE_s = {ctx(0x19), "CREATE %s"};
const QEXLogMessage DDS_ACTIVITY_DELETE_s = {ctx(0x1A), "DELETE %s"};
const QEXLogMessage DDS_ACTIVITY_GET_DEFAULT_QOS_s = {ctx(0x1B), "GET_DEFAULT_QOS %s"};
const QEXLogMessage DDS_ACTIVITY_SET_DEFAULT_QOS_s = {ctx(0x1C), "SET_DEFAULT_QOS %s"};
const QEXLogMessage DDS_ACTIVITY_LOOKUP_FLOW_CONTROLLER_s = {ctx(0x1D), "LOOKUP FlowController(%s)"};
const QEXLogMessage DDS_ACTIVITY_GET_PUBS = {ctx(0x1E), "GET_PUBS"};
const QEXLogMessage DDS_ACTIVITY_GET_SUBS = {ctx(0x1F), "GET_SUBS"};
const QEXLogMessage DDS_ACTIVITY_GET_BUILTIN_SUB = {ctx(0x20), "GET_BUILTIN_SUB"};
const QEXLogMessage DDS_ACTIVITY_GET_BUILTIN_PUB = {ctx(0x21), "GET_BUILTIN_PUB"};
const QEXLogMessage DDS_ACTIVITY_LOOKUP_TOPIC_s = {ctx(0x22), "LOOKUP Topic(%s)"};
const QEXLogMessage DDS_ACTIVITY_FIND_TOPIC_s = {ctx(0x23), "FIND Topic(%s)"};
const QEXLogMessage DDS_ACTIVITY_IGNORE_sX = {ctx(0x24), "IGNORE %s(hid%X)"};
const QEXLogMessage DDS_ACTIVITY_LOOKUP_ENTITY = {ctx(0x25), "LOOKUP ENTITY"};
const QEXLogMessage DDS_ACTIVITY_GET_DISCOVERED_s = {ctx(0x26), "GET_DISCOVERED %s"};
const QEXLogMessage DDS_ACTIVITY_GET_DISCOVERED_DATA_s = {ctx(0x27), "GET_DISCOVERED %s DATA"};
const QEXLogMessage DDS_ACTIVITY_ADD_PEER_s = {ctx(0x28), "ADD_PEER %s"};
const QEXLogMessage DDS_ACTIVITY_REMOVE_PEER_s = {ctx(0x29), "REMOVE_PEER %s"};
const QEXLogMessage DDS_ACTIVITY_RESUME_ENDPOINT_DISCOVERY = {ctx(0x2A), "RESUME ENDPOINT_DISCOVERY"};
const QEXLogMessage DDS_ACTIVITY_REGISTER_CF_s = {ctx(0x2B), "REGISTER_CF %s"};
const QEXLogMessage DDS_ACTIVITY_LOOKUP_CF_s = {ctx(0x2C), "LOOKUP_CF(%s)"};
const QEXLogMessage DDS_ACTIVITY_UNREGISTER_CF_s = {ctx(0x2D), "UNREGISTER_CF %s"};
const QEXLogMessage DDS_ACTIVITY_GET_CF_PARAMS = {ctx(0x2E), "GET CF PARAMS"};
const QEXLogMessage DDS_ACTIVITY_SET_CF_PARAMS = {ctx(0x2F), "SET CF PARAMS"};
const QEXLogMessage DDS_ACTIVITY_LOOKUP_DR_s = {ctx(0x30), "LOOKUP DR(%s)"};
const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_PUBS = {ctx(0x31), "GET MATCHED PUBS"};
const QEXLogMessage DDS_ACTIVITY_GET_READERS = {ctx(0x32), "GET READERS"};
const QEXLogMessage DDS_ACTIVITY_GET_ALL_READERS = {ctx(0x33), "GET ALL READERS"};
const QEXLogMessage DDS_ACTIVITY_GET_ALL_WRITERS = {ctx(0x34), "GET ALL WRITERS"};
const QEXLogMessage DDS_ACTIVITY_NOTIFY_READERS = {ctx(0x35), "NOTIFY READERS"};
const QEXLogMessage DDS_ACTIVITY_CREATE_CONDITION_s = {ctx(0x36), "CREATE %sCONDITION"};
const QEXLogMessage DDS_ACTIVITY_DELETE_CONDITION_s = {ctx(0x37), "DELETE %sCONDITION"};
const QEXLogMessage DDS_ACTIVITY_WAIT_FOR_HIST_DATA = {ctx(0x38), "WAIT FOR HIST DATA"};
const QEXLogMessage DDS_ACTIVITY_BEGIN_ACCESS = {ctx(0x39), "BEGIN ACCESS"};
const QEXLogMessage DDS_ACTIVITY_END_ACCESS = {ctx(0x3A), "END ACCESS"};
const QEXLogMessage DDS_ACTIVITY_LOOKUP_DW_s = {ctx(0x3B), "LOOKUP DW(%s)"};
const QEXLogMessage DDS_ACTIVITY_SUSPEND = {ctx(0x3C), "SUSPEND"};
const QEXLogMessage DDS_ACTIVITY_RESUME = {ctx(0x3D), "RESUME"};
const QEXLogMessage DDS_ACTIVITY_BEGIN_COHERENT_CHANGES = {ctx(0x3E), "BEGIN COHERENT CHANGES"};
const QEXLogMessage DDS_ACTIVITY_END_COHERENT_CHANGES = {ctx(0x3F), "END COHERENT CHANGES"};
const QEXLogMessage DDS_ACTIVITY_WAIT_FOR_ACKS = {ctx(0x40), "WAIT FOR ACKS"};
const QEXLogMessage DDS_ACTIVITY_WAIT_FOR_ASYNC_PUB = {ctx(0x41), "WAIT FOR ASYNC_PUB"};
const QEXLogMessage DDS_ACTIVITY_GET_MATCHED_SUBS = {ctx(0x42), "GET MATCHED SUBS"};

// ---------------------------------------------------------------------------------------------
// The record

void DDS_Entity_initialize(DDS_Entity *self, DDS_DomainParticipantFactory *factory, DDS_Entity_EnableFn enable_fn,
                           DDS_Entity_GetStatusChangesFn get_status_changes_fn, DDS_Entity_IsEnabledFn is_enabled_fn,
                           DDS_Entity_GetInstanceHandleFn get_instance_handle_fn, PRESEntity *presentation_entity,
                           void *user_object, REDAExclusiveArea *exclusive_area) {
  static const char *const METHOD = "DDS_Entity_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "initialize NULL Entity");
    return;
  });
  DDSLog_precondition(SUB, METHOD, enable_fn == (DDS_Entity_EnableFn)((void *)0),
                      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "NULL DDS_Entity_EnableFn"));
  DDSLog_precondition(SUB, METHOD, get_status_changes_fn == (DDS_Entity_GetStatusChangesFn)((void *)0),
                      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "NULL DDS_Entity_GetStatusChangesFn"));
  DDSLog_precondition(SUB, METHOD, get_instance_handle_fn == (DDS_Entity_GetInstanceHandleFn)((void *)0),
                      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "NULL DDS_Entity_GetInstanceHandleFn"));
  self->_enableFn = enable_fn;
  self->_getStatusChangesFn = get_status_changes_fn;
  self->_isEnabledFn = is_enabled_fn;
  self->_getInstanceHandleFn = get_instance_handle_fn;
  self->_factory = factory;
  self->_userObject = user_object;
  self->_exclusiveArea = exclusive_area;
  self->_participant = nullptr;
  DDS_StatusCondition_initialize(&self->_statusCondition, self,
                                 presentation_entity != nullptr ? &presentation_entity->statusCondition : nullptr);
}

void DDS_DomainEntity_initialize(DDS_DomainEntity *self, DDS_DomainParticipant *owner, DDS_Entity_EnableFn enable_fn,
                                 DDS_Entity_GetStatusChangesFn get_status_changes_fn,
                                 DDS_Entity_IsEnabledFn is_enabled_fn,
                                 DDS_Entity_GetInstanceHandleFn get_instance_handle_fn, PRESEntity *presentation_entity,
                                 void *user_object, REDAExclusiveArea *exclusive_area) {
  static const char *const METHOD = "DDS_DomainEntity_initialize";
  // Without an owner the entity is left with no factory and no participant and nothing else is
  // filled: an entity record that went on with a null participant would later be taken for a
  // participant of its own (DDS_Entity_get_participantI).
  DDSLog_precondition(SUB, METHOD, owner == ((void *)0), {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "NULL DDS_DomainParticipant");
    if (self != nullptr) {
      self->_factory = nullptr;
      self->_participant = nullptr;
    }
    return;
  });
  DDS_Entity_initialize(self, DDS_DomainParticipant_get_participant_factoryI(owner), enable_fn, get_status_changes_fn,
                        is_enabled_fn, get_instance_handle_fn, presentation_entity, user_object, exclusive_area);
  if (self != nullptr) {
    self->_participant = owner;
  }
}

void *DDS_Entity_get_user_objectI(const DDS_Entity *self) { return self->_userObject; }

void DDS_WrapperFinalizeListener_callI(const void *finalize_record,
                                       DDS_WrapperFinalizeEntry DDS_WrapperFinalizeListener::*entry,
                                       void *user_object, REDAWorker *worker) {
  const auto *record = static_cast<const DDS_WrapperFinalizeListener *>(finalize_record);
  if (record == nullptr || entry == nullptr) {
    return;
  }
  const DDS_WrapperFinalizeEntry &e = record->*entry;
  if (e.finalize != nullptr) {
    e.finalize(e.listener_data, user_object, worker);
  }
}

void DDS_Entity_release_user_objectI(const void *finalize_record,
                                     DDS_WrapperFinalizeEntry DDS_WrapperFinalizeListener::*entry, DDS_Entity *self,
                                     REDAWorker *worker) {
  if (self != nullptr && DDS_Entity_is_user(self)) {
    DDS_WrapperFinalizeListener_callI(finalize_record, entry, self->_userObject, worker);
  }
}

void DDS_Entity_set_user_objectI(DDS_Entity *self, void *user_object) { self->_userObject = user_object; }

DDS_DomainParticipantFactory *DDS_Entity_get_participant_factoryI(const DDS_Entity *self) {
  static const char *const METHOD = "DDS_Entity_get_participant_factoryI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ENTITY_ASSERT_s, "NULL DDS Entity");
    return nullptr;
  });
  return self->_factory;
}

DDS_DomainParticipant *DDS_Entity_get_participantI(const DDS_Entity *self) {
  if (self == nullptr) {
    return nullptr;
  }
  if (self->_participant != nullptr) {
    return self->_participant;
  }
  // A participant's entity is its record's first member.
  return reinterpret_cast<DDS_DomainParticipant *>(const_cast<DDS_Entity *>(self));
}

// ---------------------------------------------------------------------------------------------
// Generic operations

DDS_ReturnCode_t DDS_Entity_enable(DDS_Entity *self) {
  static const char *const METHOD = "DDS_Entity_enable";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener_BeforeEntityEnabledFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterEntityEnabledFunction after = nullptr;
  void *data = nullptr;
  if (self->_factory != nullptr) {
    DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(self->_factory);
    if (hooks != nullptr) {
      before = hooks->on_before_entity_enabled.load(std::memory_order_acquire);
      after = hooks->on_after_entity_enabled.load(std::memory_order_acquire);
      data = hooks->listener_data.load(std::memory_order_acquire);
    }
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (before != nullptr) {
    beforeValue = before(self, &result, data);
  }
  if (result == DDS_RETCODE_OK && self->_enableFn != nullptr) {
    result = self->_enableFn(self);
  }
  if (after != nullptr) {
    after(self, result, beforeValue, data);
  }
  return result;
}

DDS_EntityKind_t DDS_Entity_get_entity_kind_from_handleI(const DDS_BuiltinTopicKey_t *key) {
  if (key == nullptr) {
    return DDS_UNKNOWN_ENTITY_KIND;
  }
  if (DDS_BuiltinTopicKey_is_participant_keyI(key)) {
    return DDS_PARTICIPANT_ENTITY_KIND;
  }
  const unsigned k = DDS_BuiltinTopicKey_get_object_idI(key) & 0xFFu;
  switch (k) {
    case 0x0A:
    case 0x4A:
    case 0x8A:
    case 0xCA:
    case 0x3F:
      return DDS_TOPIC_ENTITY_KIND;
    default:
      break;
  }
  const unsigned low = k & 0x3Fu;
  if (low == 0x02 || low == 0x03) {
    return DDS_DATAWRITER_ENTITY_KIND;
  }
  if (low == 0x04 || low == 0x07 || low == 0x3C || low == 0x3D) {
    return DDS_DATAREADER_ENTITY_KIND;
  }
  switch (k) {
    case 0x08:
    case 0x48:
    case 0x88:
    case 0xC8:
      return DDS_PUBLISHER_ENTITY_KIND;
    case 0x09:
    case 0x49:
    case 0x89:
    case 0xC9:
    case 0x3E:
      return DDS_SUBSCRIBER_ENTITY_KIND;
    default:
      return DDS_UNKNOWN_ENTITY_KIND;
  }
}

DDS_InstanceHandle_t DDS_Entity_get_instance_handle(DDS_Entity *self) {
  DDSLog_checkParameter(SUB, "DDS_Entity_get_instance_handle", self == nullptr, "self", return DDS_HANDLE_NIL);
  if (self->_getInstanceHandleFn == nullptr) {
    return DDS_HANDLE_NIL;
  }
  return self->_getInstanceHandleFn(self);
}

DDS_EntityKind_t DDS_Entity_get_entity_kind(DDS_Entity *self) {
  static const char *const METHOD = "DDS_Entity_get_entity_kind";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_UNKNOWN_ENTITY_KIND);
  DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(self);
  if (DDS_InstanceHandle_equals(&handle, &DDS_HANDLE_NIL)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "instance_handle");
    return DDS_UNKNOWN_ENTITY_KIND;
  }
  MIGRtpsKeyHash keyHash{};
  for (int i = 0; i < 16; ++i) {
    keyHash.value[i] = handle.keyHash[i];
  }
  keyHash.length = 16;
  DDS_BuiltinTopicKey_t key{};
  DDS_BuiltinTopicKey_from_mig_rtps_keyHashI(&key, &keyHash);
  return DDS_Entity_get_entity_kind_from_handleI(&key);
}

void DDS_Entity_get_guid(DDS_Entity *self, DDS_GUID_t *guid) {
  static const char *const METHOD = "DDS_Entity_get_guid";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, guid == ((void *)0), return);
  DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(self);
  DDS_GUID_from_instance_handle(guid, &handle);
}

DDS_StatusMask DDS_Entity_get_status_changes(DDS_Entity *self) {
  DDSLog_checkParameter(SUB, "DDS_Entity_get_status_changes", self == nullptr, "self", return 0);
  if (self->_getStatusChangesFn == nullptr) {
    return 0;
  }
  return self->_getStatusChangesFn(self);
}

DDS_StatusCondition *DDS_Entity_get_statuscondition(DDS_Entity *self) {
  DDSLog_checkParameter(SUB, "DDS_Entity_get_statuscondition", self == nullptr, "self", return nullptr);
  return &self->_statusCondition;
}

DDS_Boolean DDS_Entity_is_enabled(DDS_Entity *self) {
  if (self == nullptr || self->_isEnabledFn == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  return self->_isEnabledFn(self) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_Entity_is_user(DDS_Entity *self) {
  DDSLog_checkParameter(SUB, "DDS_Entity_is_user", self == nullptr || self->_getInstanceHandleFn == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  if (self->_participant == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  const unsigned char k = kindOctet(self->_getInstanceHandleFn(self));
  return (k & 0xC0u) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_Entity_is_vendor_specific(DDS_Entity *self) {
  DDSLog_checkParameter(SUB, "DDS_Entity_is_vendor_specific",
                        self == nullptr || self->_getInstanceHandleFn == nullptr, "self", return DDS_BOOLEAN_FALSE);
  if (self->_participant == nullptr) {
    return DDS_DomainParticipant_is_vendor_specificI(reinterpret_cast<DDS_DomainParticipant *>(self));
  }
  const unsigned top = kindOctet(self->_getInstanceHandleFn(self)) & 0xC0u;
  return (top == 0x40u || top == 0x80u) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_Entity_instance_handle_to_participant_handleI(const DDS_InstanceHandle_t *src, DDS_InstanceHandle_t *dst) {
  *dst = *src;
  dst->keyHash[12] = static_cast<unsigned char>(DDS_ENTITY_ID_PARTICIPANT >> 24);
  dst->keyHash[13] = static_cast<unsigned char>(DDS_ENTITY_ID_PARTICIPANT >> 16);
  dst->keyHash[14] = static_cast<unsigned char>(DDS_ENTITY_ID_PARTICIPANT >> 8);
  dst->keyHash[15] = static_cast<unsigned char>(DDS_ENTITY_ID_PARTICIPANT);
}

DDS_ReturnCode_t DDS_Entity_lock(DDS_Entity *self) {
  static const char *const METHOD = "DDS_Entity_lock";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_exclusiveArea == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_DomainParticipant *participant = DDS_Entity_get_participantI(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ENTITY_GET_s, "NULL worker");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ENTITY_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, self->_exclusiveArea)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "lock");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Entity_unlock(DDS_Entity *self) {
  static const char *const METHOD = "DDS_Entity_unlock";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_exclusiveArea == nullptr) {
    return DDS_RETCODE_OK;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(DDS_Entity_get_participantI(self));
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ENTITY_GET_s, "NULL worker");
    return DDS_RETCODE_ERROR;
  }
  return REDAWorker_leaveExclusiveArea(worker, nullptr, self->_exclusiveArea) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Callbacks, workers and legality

DDS_Boolean DDS_Entity_set_callback_infoI(DDS_Entity *self, DDS_StatusMask status_kind, DDS_Boolean allow_recursion,
                                          REDAWorker *worker) {
  DDSLog_precondition(SUB, "DDS_Entity_set_callback_infoI", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_DomainParticipant_set_callback_infoI(DDS_Entity_get_participantI(self), self, self->_exclusiveArea,
                                                  status_kind, allow_recursion ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE,
                                                  worker);
}

DDS_Boolean DDS_Entity_clear_callback_infoI(DDS_Entity *self, REDAWorker *worker) {
  DDSLog_precondition(SUB, "DDS_Entity_clear_callback_infoI", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_DomainParticipant_clear_callback_infoI(DDS_Entity_get_participantI(self), worker);
}

DDS_Boolean DDS_DomainParticipant_set_callback_infoI(DDS_DomainParticipant *self, DDS_Entity *entity,
                                                     REDAExclusiveArea *exclusive_area, DDS_StatusMask status_kind,
                                                     DDS_Boolean no_recursion, REDAWorker *worker) {
  DDSLog_precondition(DOMAIN_SUB, "DDS_DomainParticipant_set_callback_infoI", self == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  return DDS_DomainParticipantGlobals_set_callback_infoI(self->_globals, entity, exclusive_area,
                                                         static_cast<int32_t>(status_kind), no_recursion, worker);
}

DDS_Boolean DDS_DomainParticipant_clear_callback_infoI(DDS_DomainParticipant *self, REDAWorker *worker) {
  DDSLog_precondition(DOMAIN_SUB, "DDS_DomainParticipant_clear_callback_infoI", self == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  return DDS_DomainParticipantGlobals_clear_callback_infoI(self->_globals, worker);
}

DDS_ReturnCode_t DDS_DomainParticipant_set_workerI(DDS_DomainParticipant *self, REDAWorker *worker) {
  DDSLog_precondition(DOMAIN_SUB, "DDS_DomainParticipant_set_workerI",
                      self == ((void *)0) || worker == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantGlobals_set_worker_per_threadI(self->_globals, worker) == DDS_RETCODE_OK
             ? DDS_RETCODE_OK
             : DDS_RETCODE_ERROR;
}

REDAWorker *DDS_DomainEntity_get_workerI(const DDS_DomainEntity *self) {
  DDSLog_precondition(SUB, "DDS_DomainEntity_get_workerI", self == ((void *)0), return nullptr);
  return DDS_DomainParticipant_get_workerI(DDS_Entity_get_participantI(self));
}

DDS_Boolean DDS_DomainParticipant_is_operation_legalI(DDS_DomainParticipant *self, REDAExclusiveArea *exclusive_area,
                                                      DDS_Boolean use_participant_area, DDS_Entity *entity,
                                                      REDAWorker *worker) {
  DDSLog_precondition(DOMAIN_SUB, "DDS_DomainParticipant_is_operation_legalI", self == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  REDAExclusiveArea *area = use_participant_area ? self->_concurrency.tableEA : exclusive_area;
  return DDS_DomainParticipantGlobals_is_operation_legalI(self->_globals, area, entity, worker);
}

// ---------------------------------------------------------------------------------------------
// Log context

REDAWorker *DDS_DomainParticipant_enter_contextI(DDS_DomainParticipant *self, REDAWorker *worker) {
  if (self == nullptr) {
    return nullptr;
  }
  const DDS_Long participantId = self->_participantId.load(std::memory_order_acquire);
  DDS_Long number = self->_domainId;
  if (participantId >= 0 && participantId <= 99) {
    number = participantId * 100 + self->_domainId;
  }
  REDAWorker *context = ADVLOGContext_enter(worker, &DDS_ACTIVITY_PARTICIPANT_d, number, nullptr);
  return context != nullptr ? context : worker;
}

void DDS_DomainParticipant_leave_contextI(REDAWorker *context) {
  ADVLOGContext_leave(context, &DDS_ACTIVITY_PARTICIPANT_d);
}

REDAWorker *DDS_DomainEntity_enter_contextI(DDS_DomainEntity *self, REDAWorker *worker) {
  if (self == nullptr) {
    return worker;
  }
  DDS_UnsignedLong objectId = OBJECT_ID_NOT_ENABLED;
  if (DDS_Entity_is_enabled(self)) {
    DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(self);
    objectId = readBigEndian(&handle.keyHash[12]);
  }
  REDAWorker *context = worker;
  if (self->_participant != nullptr) {
    context = DDS_DomainParticipant_enter_contextI(self->_participant, worker);
  }
  const QEXLogMessage *entry =
      self->_participant != nullptr ? &DDS_ACTIVITY_ENTITY_sX : &DDS_ACTIVITY_PARTICIPANT_ENTITY_sX;
  REDAWorker *entered = ADVLOGContext_enter(context, entry, static_cast<int32_t>(objectId),
                                            DDS_DomainEntity_get_kind_nameI(DDS_Entity_get_entity_kind(self)));
  return entered != nullptr ? entered : context;
}

void DDS_DomainEntity_leave_contextI(REDAWorker *context) {
  // A participant's own entry came without a participant entry; any other entity's came after one.
  if (ADVLOGContext_leave(context, &DDS_ACTIVITY_PARTICIPANT_ENTITY_sX)) {
    return;
  }
  if (ADVLOGContext_leave(context, &DDS_ACTIVITY_ENTITY_sX)) {
    ADVLOGContext_leave(context, &DDS_ACTIVITY_PARTICIPANT_d);
  }
}

const char *DDS_DomainEntity_get_kind_nameI(DDS_EntityKind_t kind) {
  switch (kind) {
    case DDS_PARTICIPANT_ENTITY_KIND:
      return "Participant";
    case DDS_PUBLISHER_ENTITY_KIND:
      return "Pub";
    case DDS_SUBSCRIBER_ENTITY_KIND:
      return "Sub";
    case DDS_TOPIC_ENTITY_KIND:
      return "Topic";
    case DDS_DATAREADER_ENTITY_KIND:
      return "Reader";
    case DDS_DATAWRITER_ENTITY_KIND:
      return "Writer";
    default:
      return "<UNKNOWN>";
  }
}
