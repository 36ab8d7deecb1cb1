// The participant's built-in publisher and its two built-in subscribers, made on first use, and
// the access to the built-in readers and writers, their default QoS, and the statuses of the two
// discovery readers.
#include <atomic>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_group_first_use.h"
#include "api/domain/participant_groups.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "containers/logger.h"
#include "containers/worker.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_subscriber_lookup.h"
#include "presentation/service/core/service_access.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xD3;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage WORKER_EA_s = {msg(0x00), "worker %s !EA\n"};
const QEXLogMessage AUTO_ENABLE_FAILED = {msg(0x01), "ERROR: Failed to auto-enable entity\n"};
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x02), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage CREATED_SUBSCRIBER = {msg(0x03), "created subscriber\n"};
const QEXLogMessage CREATED_PUBLISHER = {msg(0x04), "created publisher\n"};
const QEXLogMessage GET_s = {msg(0x05), "!get %s\n"};
const QEXLogMessage DELETE_s = {msg(0x06), "!delete %s\n"};

template <typename Side>
typename Side::Group *createGroup(const char *method, DDS_DomainParticipant *self, DDS_Boolean *needEnable,
                                  DDS_Long suffix);

// What differs between the built-in subscribers and the built-in publisher.
struct BuiltinSubscriber {
  using Group = DDS_Subscriber;
  static constexpr const char *kName = "subscriber";
  static void recorded(const char *method) { DDSLog_local(SUB, method, &CREATED_SUBSCRIBER); }
  static Group *lookup(DDS_DomainParticipant *p, DDS_Long suffix) {
    return DDS_Builtin_lookup_subscriberI(&p->_builtin, suffix);
  }
  static void store(DDS_DomainParticipant *p, DDS_Long suffix, Group *g) {
    DDS_Builtin_set_subscriberI(&p->_builtin, suffix, g);
  }
  static Group *create(DDS_DomainParticipant *p, DDS_Boolean *needEnable, DDS_Long suffix) {
    DDS_SubscriberQos qos;
    DDS_SubscriberQos_initialize(&qos);
    DDS_Builtin_get_default_subscriber_qosI(&qos);
    Group *group = DDS_Subscriber_createI(needEnable, p, &qos, DDS_BOOLEAN_TRUE, nullptr, 0,
                                          static_cast<DDS_UnsignedLong>(suffix), nullptr);
    DDS_SubscriberQos_finalize(&qos);
    return group;
  }
  // Made without the application's hooks, so removed without them.
  static DDS_ReturnCode_t remove(DDS_DomainParticipant *p, Group *g) {
    const DDS_ReturnCode_t permission = DDS_DomainParticipant_get_delete_subscriber_permissionI(p, g);
    return permission == DDS_RETCODE_OK ? DDS_Subscriber_destroyI(g) : permission;
  }
  static Group *createDisabled(const char *method, DDS_DomainParticipant *p, DDS_Boolean *needEnable, DDS_Long suffix) {
    return createGroup<BuiltinSubscriber>(method, p, needEnable, suffix);
  }
};

struct BuiltinPublisher {
  using Group = DDS_Publisher;
  static constexpr const char *kName = "publisher";
  static void recorded(const char *method) { DDSLog_local(SUB, method, &CREATED_PUBLISHER); }
  static Group *lookup(DDS_DomainParticipant *p, DDS_Long) {
    return p->_builtin._builtinPublisher.load(std::memory_order_acquire);
  }
  static void store(DDS_DomainParticipant *p, DDS_Long, Group *g) {
    p->_builtin._builtinPublisher.store(g, std::memory_order_release);
  }
  static Group *create(DDS_DomainParticipant *p, DDS_Boolean *needEnable, DDS_Long suffix) {
    DDS_PublisherQos qos;
    DDS_PublisherQos_initialize(&qos);
    DDS_Builtin_get_default_publisher_qosI(&qos);
    Group *group = DDS_Publisher_createI(needEnable, p, &qos, DDS_BOOLEAN_TRUE, nullptr, 0,
                                         static_cast<DDS_UnsignedLong>(suffix), nullptr);
    DDS_PublisherQos_finalize(&qos);
    return group;
  }
  static DDS_ReturnCode_t remove(DDS_DomainParticipant *p, Group *g) {
    const DDS_ReturnCode_t permission = DDS_DomainParticipant_get_delete_publisher_permissionI(p, g);
    return permission == DDS_RETCODE_OK ? DDS_Publisher_destroyI(g) : permission;
  }
  static Group *createDisabled(const char *method, DDS_DomainParticipant *p, DDS_Boolean *needEnable, DDS_Long suffix) {
    return createGroup<BuiltinPublisher>(method, p, needEnable, suffix);
  }
};

// A new built-in group of the suffix, not yet recorded; null on failure.
template <typename Side>
typename Side::Group *createGroup(const char *method, DDS_DomainParticipant *self, DDS_Boolean *needEnable,
                                  DDS_Long suffix) {
  if (needEnable != nullptr) {
    *needEnable = DDS_BOOLEAN_FALSE;
  }
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, method, &ILLEGAL_OPERATION);
    return nullptr;
  }
  typename Side::Group *group = Side::create(self, needEnable, suffix);
  if (group == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, Side::kName);
  }
  return group;
}

template <typename Side>
typename Side::Group *builtinGroup(const char *method, DDS_DomainParticipant *self, DDS_Boolean *created,
                                   DDS_Boolean *needEnable, bool create, DDS_Long suffix, bool enableHere) {
  return DDS_DomainParticipant_get_group_on_first_useI<Side>(method, SUB, &WORKER_EA_s, &AUTO_ENABLE_FAILED, &DELETE_s,
                                                             self, created, needEnable, create, suffix, enableHere);
}

// The participant and activity entries of a public get, left in reverse by the destructor.
class BuiltinActivity {
 public:
  BuiltinActivity(DDS_DomainParticipant *self, const QEXLogMessage *activity) : activity_(activity) {
    context_ = DDS_DomainParticipant_enter_contextI(self, nullptr);
    ADVLOGContext_enter(context_, activity, 0, nullptr);
  }
  ~BuiltinActivity() {
    ADVLOGContext_leave(context_, activity_);
    DDS_DomainParticipant_leave_contextI(context_);
  }
  BuiltinActivity(const BuiltinActivity &) = delete;
  BuiltinActivity &operator=(const BuiltinActivity &) = delete;

 private:
  REDAWorker *context_{};
  const QEXLogMessage *activity_;
};

// The worker and the checks the four discovery-reader status getters share; null after logging.
template <typename Status>
REDAWorker *statusWorker(const char *method, DDS_DomainParticipant *self, Status *status,
                         DDS_ReturnCode_t *refusal) {
  *refusal = DDS_RETCODE_BAD_PARAMETER;
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, status == nullptr, "status", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (!DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, method, &ILLEGAL_OPERATION);
    *refusal = DDS_RETCODE_ILLEGAL_OPERATION;
    return nullptr;
  }
  return worker;
}

DDS_ReturnCode_t cacheStatus(const char *method, DDS_DomainParticipant *self, DDS_DataReaderCacheStatus *status,
                             DDS_Boolean clear, DDS_Boolean publication) {
  DDS_ReturnCode_t refusal = DDS_RETCODE_OK;
  REDAWorker *worker = statusWorker(method, self, status, &refusal);
  if (worker == nullptr) {
    return refusal;
  }
  if (!DDS_DomainParticipantDiscovery_get_builtin_reader_cache_statusI(&self->_discovery, status, clear, publication,
                                                                       worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "cache status");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t protocolStatus(const char *method, DDS_DomainParticipant *self,
                                DDS_DataReaderProtocolStatus *status, DDS_Boolean clear, DDS_Boolean publication) {
  DDS_ReturnCode_t refusal = DDS_RETCODE_OK;
  REDAWorker *worker = statusWorker(method, self, status, &refusal);
  if (worker == nullptr) {
    return refusal;
  }
  if (!DDS_DomainParticipantDiscovery_get_builtin_reader_protocol_statusI(&self->_discovery, status, clear,
                                                                          publication, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "protocol status");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
}  // namespace

DDS_Subscriber *DDS_DomainParticipant_create_builtin_subscriber_disabledI(DDS_DomainParticipant *self,
                                                                          DDS_Boolean *need_enable, DDS_Long suffix) {
  const char *const METHOD = "DDS_DomainParticipant_create_builtin_subscriber_disabledI";
  DDS_Subscriber *group = createGroup<BuiltinSubscriber>(METHOD, self, need_enable, suffix);
  if (group != nullptr) {
    BuiltinSubscriber::store(self, suffix, group);
    DDSLog_local(SUB, METHOD, &CREATED_SUBSCRIBER);
  }
  return group;
}

DDS_Publisher *DDS_DomainParticipant_create_builtin_publisher_disabledI(DDS_DomainParticipant *self,
                                                                        DDS_Boolean *need_enable) {
  const char *const METHOD = "DDS_DomainParticipant_create_builtin_publisher_disabledI";
  DDS_Publisher *group = createGroup<BuiltinPublisher>(METHOD, self, need_enable,
                                                       static_cast<DDS_Long>(PRES_GROUP_SUFFIX_NORMAL_META_WRITER_GROUP));
  if (group != nullptr) {
    BuiltinPublisher::store(self, 0, group);
    DDSLog_local(SUB, METHOD, &CREATED_PUBLISHER);
  }
  return group;
}

DDS_Subscriber *DDS_DomainParticipant_get_builtin_subscriberI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                              DDS_Boolean *need_enable, DDS_Boolean create,
                                                              DDS_Long suffix) {
  const char *const METHOD = "DDS_DomainParticipant_get_builtin_subscriberI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_precondition(SUB, METHOD,
                      suffix != PRES_GROUP_SUFFIX_NORMAL_META_READER_GROUP &&
                          suffix != PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP,
                      return nullptr);
  return builtinGroup<BuiltinSubscriber>(METHOD, self, created, need_enable, create != DDS_BOOLEAN_FALSE, suffix,
                                         false);
}

DDS_Publisher *DDS_DomainParticipant_get_builtin_publisherI(DDS_DomainParticipant *self, DDS_Boolean *created,
                                                            DDS_Boolean *need_enable, DDS_Boolean create) {
  const char *const METHOD = "DDS_DomainParticipant_get_builtin_publisherI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return builtinGroup<BuiltinPublisher>(METHOD, self, created, need_enable, create != DDS_BOOLEAN_FALSE,
                                        static_cast<DDS_Long>(PRES_GROUP_SUFFIX_NORMAL_META_WRITER_GROUP), false);
}

DDS_Subscriber *DDS_DomainParticipant_get_builtin_subscriber(DDS_DomainParticipant *self) {
  const char *const METHOD = "DDS_DomainParticipant_get_builtin_subscriber";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  BuiltinActivity activity(self, &DDS_ACTIVITY_GET_BUILTIN_SUB);
  return builtinGroup<BuiltinSubscriber>(METHOD, self, nullptr, nullptr, true,
                                         static_cast<DDS_Long>(PRES_GROUP_SUFFIX_NORMAL_USER_VIRTUAL_READER_GROUP),
                                         true);
}

DDS_Publisher *DDS_DomainParticipant_get_builtin_publisher(DDS_DomainParticipant *self) {
  const char *const METHOD = "DDS_DomainParticipant_get_builtin_publisher";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  BuiltinActivity activity(self, &DDS_ACTIVITY_GET_BUILTIN_PUB);
  return builtinGroup<BuiltinPublisher>(METHOD, self, nullptr, nullptr, true,
                                        static_cast<DDS_Long>(PRES_GROUP_SUFFIX_NORMAL_META_WRITER_GROUP), true);
}

DDS_DataReader *DDS_DomainParticipant_get_builtin_datareaderI(DDS_DomainParticipant *self, const char *topic_name) {
  const char *const METHOD = "DDS_DomainParticipant_get_builtin_datareaderI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, topic_name == ((void *)0), return nullptr);
  return DDS_Builtin_lookup_datareaderI(&self->_builtin, topic_name);
}

DDS_DataWriter *DDS_DomainParticipant_get_builtin_datawriterI(DDS_DomainParticipant *self, const char *topic_name,
                                                              DDS_Boolean secure) {
  const char *const METHOD = "DDS_DomainParticipant_get_builtin_datawriterI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, topic_name == ((void *)0), return nullptr);
  return DDS_Builtin_lookup_datawriterI(&self->_builtin, topic_name, secure);
}

DDS_DataReader *DDS_DomainParticipant_get_core_service_request_reader(DDS_DomainParticipant *self,
                                                                      DDS_Boolean secure) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_core_service_request_reader", self == ((void *)0),
                      return nullptr);
  return DDS_Builtin_get_service_request_datareaderI(&self->_builtin, secure);
}

DDS_DataReader *DDS_DomainParticipant_lookup_builtin_service_request_readerI(DDS_DomainParticipant *self,
                                                                             DDS_Long value) {
  const char *const METHOD = "DDS_DomainParticipant_lookup_builtin_service_request_readerI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  // Read by the service-request channel on a receive thread.
  std::atomic_ref<DDS_Long>(self->_builtin._serviceRequestServiceIdFilter).store(value, std::memory_order_release);
  DDS_Subscriber *subscriber = DDS_DomainParticipant_get_builtin_subscriber(self);
  if (subscriber == nullptr) {
    DDSLog_error(SUB, METHOD, &GET_s, "builtin subscriber");
    return nullptr;
  }
  return DDS_Subscriber_lookup_datareader(subscriber, "DDSServiceRequest");
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_builtin_datareader_qosI(DDS_DomainParticipant *self,
                                                                           DDS_DataReaderQos *qos,
                                                                           const char *topic_name) {
  const char *const METHOD = "DDS_DomainParticipant_get_default_builtin_datareader_qosI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_Builtin_get_default_datareader_qosI(&self->_builtin, qos, self, topic_name) ? DDS_RETCODE_OK
                                                                                        : DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_default_builtin_datawriter_qosI(DDS_DomainParticipant *self,
                                                                           DDS_DataWriterQos *qos,
                                                                           const char *topic_name) {
  const char *const METHOD = "DDS_DomainParticipant_get_default_builtin_datawriter_qosI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_Builtin_get_default_datawriter_qosI(&self->_builtin, qos, self, topic_name, DDS_BOOLEAN_FALSE)
             ? DDS_RETCODE_OK
             : DDS_RETCODE_ERROR;
}

void DDS_DomainParticipant_set_builtin_defaultsI(DDS_DomainParticipant *self) {
  if (self != nullptr) {
    DDS_Builtin_set_defaultsI(&self->_builtin, DDS_BOOLEAN_FALSE);
  }
}

bool DDS_DomainParticipant_register_builtin_topic_datareaderI(DDS_DomainParticipant *self, DDS_DataReader *reader) {
  if (self == nullptr || reader == nullptr) {
    return false;
  }
  return DDS_DomainParticipantDiscovery_register_builtin_reader(&self->_discovery, nullptr, reader,
                                                                DDS_DomainParticipant_get_workerI(self));
}

DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_publication_reader_cache_statusI(DDS_DomainParticipant *self,
                                                                                    DDS_DataReaderCacheStatus *status,
                                                                                    DDS_Boolean clear) {
  return cacheStatus("DDS_DomainParticipant_get_builtin_publication_reader_cache_statusI", self, status, clear,
                     DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_subscription_reader_cache_statusI(
    DDS_DomainParticipant *self, DDS_DataReaderCacheStatus *status, DDS_Boolean clear) {
  return cacheStatus("DDS_DomainParticipant_get_builtin_subscription_reader_cache_statusI", self, status, clear,
                     DDS_BOOLEAN_FALSE);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_publication_reader_protocol_statusI(
    DDS_DomainParticipant *self, DDS_DataReaderProtocolStatus *status, DDS_Boolean clear) {
  return protocolStatus("DDS_DomainParticipant_get_builtin_publication_reader_protocol_statusI", self, status, clear,
                        DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DomainParticipant_get_builtin_subscription_reader_protocol_statusI(
    DDS_DomainParticipant *self, DDS_DataReaderProtocolStatus *status, DDS_Boolean clear) {
  return protocolStatus("DDS_DomainParticipant_get_builtin_subscription_reader_protocol_statusI", self, status,
                        clear, DDS_BOOLEAN_FALSE);
}
