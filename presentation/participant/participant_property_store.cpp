#include "presentation/participant/participant_property_store.h"

#include <cstring>

#include "containers/buffer_pool.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/pres_log.h"
#include "presentation/values/property.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *P = "Participant";

const QEXLogMessage NOT_EQUAL_PROPERTY_s = {QEXLog_makeId(M, 2, 0x040), "!equal property: %s\n"};
const QEXLogMessage MODIFY_IMMUTABLE_s = {QEXLog_makeId(M, 2, 0x041), "!modify immutable property of %s\n"};

int sign(int64_t d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }
int bytes(const void *a, const void *b, size_t n) { return sign(std::memcmp(a, b, n)); }

}  // namespace

bool PRESParticipant_prepareNameBuffer(char **own, const char *incoming, REDAFastBufferPool *pool,
                                       const char *method) {
  if (incoming != nullptr && *own == nullptr) {
    *own = pool == nullptr ? nullptr : static_cast<char *>(REDAFastBufferPool_getBuffer(pool));
    if (*own == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_BUFFER_FAILURE_s, P);
      return false;
    }
    (*own)[0] = '\0';
  } else if (incoming == nullptr && *own != nullptr) {
    REDAFastBufferPool_returnBuffer(pool, *own);
    *own = nullptr;
  }
  return true;
}

int PRESParticipant_compareImmutableProperty(const PRESParticipant *me, const PRESParticipantProperty *property) {
  const PRESParticipantProperty &o = me->_property;
  const PRESParticipantProperty &n = *property;
  const PRESParticipantParameter &od = o.parameter;
  const PRESParticipantParameter &nd = n.parameter;
  int r = 0;
  const char *label = nullptr;
  auto check = [&](int result, const char *what) {
    if (label == nullptr && result != 0) {
      r = result;
      label = what;
    }
  };
  auto differs = [](auto a, auto b) { return a != b ? 1 : 0; };
  check(static_cast<int>(nd.protocolVersion) - static_cast<int>(od.protocolVersion), "protocol version");
  check(static_cast<int>(nd.vendorId) - static_cast<int>(od.vendorId), "vendor ID");
  check(nd.managerKeyCount - od.managerKeyCount, "manager key count");
  const int32_t keys = od.managerKeyCount < 0 ? 0 : (od.managerKeyCount > 4 ? 4 : od.managerKeyCount);
  for (int32_t i = 0; i < keys && label == nullptr; ++i) {
    check(nd.managerKey[i] > od.managerKey[i] ? 1 : (nd.managerKey[i] < od.managerKey[i] ? -1 : 0), "manager key");
  }
  check(bytes(&n.facadeProperty, &o.facadeProperty, sizeof o.facadeProperty), "active facade property");
  check(bytes(&n.stringTable, &o.stringTable, sizeof o.stringTable), "stringTable");
  check(bytes(&n.localTypeTable, &o.localTypeTable, sizeof o.localTypeTable), "localTypeTable");
  check(bytes(&n.localTopicTable, &o.localTopicTable, sizeof o.localTopicTable), "localTopicTable");
  check(bytes(&n.topicTypeTable, &o.topicTypeTable, sizeof o.topicTypeTable), "topic/type table");
  check(bytes(&n.remoteParticipantTable, &o.remoteParticipantTable, sizeof o.remoteParticipantTable),
        "remoteParticipantTable");
  check(sign(int64_t{n.participantUserDataMaxLength} - o.participantUserDataMaxLength), "participant user data max");
  check(sign(int64_t{n.topicDataMaxLength} - o.topicDataMaxLength), "topic data max");
  check(sign(int64_t{n.participantUserObjectSize} - o.participantUserObjectSize), "participant user object size");
  check(sign(int64_t{n.participantUserObjectAlignment} - o.participantUserObjectAlignment),
        "participant user object alignment");
  check(sign(int64_t{n.topicUserObjectSize} - o.topicUserObjectSize), "topic user object size");
  check(sign(int64_t{n.topicUserObjectAlignment} - o.topicUserObjectAlignment), "topic user object alignment");
  check(PRESProductVersion_compare(&nd.productVersion, &od.productVersion), "product version");
  check(nd.pluginPromiscuityKind - od.pluginPromiscuityKind, "plugin promiscuity kind");
  check(sign(int64_t{nd.builtinEndpointMask} - od.builtinEndpointMask), "builtin endpoint mask");
  check(differs(n.typeCodeMaxSerializedLength, o.typeCodeMaxSerializedLength), "type code maximum serialized length");
  check(differs(n.typeObjectMaxSerializedLength, o.typeObjectMaxSerializedLength),
        "type object maximum serialized length");
  check(differs(n.serializedTypeObjectDynamicAllocationThreshold, o.serializedTypeObjectDynamicAllocationThreshold),
        "serialized type object dynamic allocation threshold");
  check(differs(n.typeObjectMaxDeserializedLength, o.typeObjectMaxDeserializedLength),
        "type object maximum deserialized length");
  check(differs(n.deserializedTypeObjectDynamicAllocationThreshold,
                o.deserializedTypeObjectDynamicAllocationThreshold),
        "deserialized type object dynamic allocation threshold");
  check(differs(n.transportInfoListMaxLength, o.transportInfoListMaxLength), "transport_info_list_max_length");
  check(sign(int64_t{nd.vendorBuiltinEndpointMask} - od.vendorBuiltinEndpointMask), "vendor builtin endpoint mask");
  check(differs(n.securityEnabled != 0, o.securityEnabled != 0), "NULL-ness of com.qex.serv.load_plugins");
  check(nd.serviceKind - od.serviceKind, "service kind");
  if (label != nullptr) {
    PRES_logError(SUB, "PRESParticipant_compareImmutableProperty", &NOT_EQUAL_PROPERTY_s, label);
  }
  return r;
}

int PRESParticipant_storeImmutableProperty(PRESParticipant *me, const PRESParticipantProperty *property) {
  PRESParticipantParameter &d = me->_property.parameter;
  const PRESSequenceOctet userData = d.userData;
  const PRESPropertyQosPolicy properties = d.properties;
  const int32_t autoenable = me->_property.autoenableCreatedEntities;
  const PRESEntityNameQosPolicy name = d.participantName;
  const PRESTransportInfoSeq transportInfo = d.transportInfo;
  std::memcpy(static_cast<void *>(&me->_property), property, sizeof *property);
  d.userData = userData;
  d.properties = properties;
  me->_property.autoenableCreatedEntities = autoenable;
  d.participantName = name;
  d.transportInfo = transportInfo;
  return 1;
}

int PRESParticipant_checkMutableProperty(const PRESParticipant *me, const PRESParticipantProperty *property) {
  if (PRESEntityNameQosPolicy_compare(&property->parameter.participantName, &me->_property.parameter.participantName) !=
          0 &&
      me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
    PRES_logError(SUB, "PRESParticipant_checkMutableProperty", &MODIFY_IMMUTABLE_s, P);
    return 0;
  }
  return 1;
}

int PRESParticipant_storeMutableProperty(PRESParticipant *me, int *changed, const PRESParticipantProperty *property) {
  constexpr const char *METHOD = "PRESParticipant_storeMutableProperty";
  PRESParticipantProperty &own = me->_property;
  PRESParticipantParameter &d = own.parameter;
  const PRESParticipantParameter &n = property->parameter;
  int isChanged = 0;
  if (own.participantUserDataMaxLength > 0 && d.userData._buffer == nullptr &&
      !PRESParticipant_getBufferForSequenceOctet(&d.userData, me->userDataPool)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, P);
    return 0;
  }
  if (PRESSequenceOctet_compare(&n.userData, &d.userData) != 0) {
    if (!PRESSequenceOctet_copy(&d.userData, &n.userData)) {
      PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, P);
      return 0;
    }
    isChanged = 1;
  }
  if (own.participantPropertyListMaxLength > 0 && d.properties._buffer == nullptr &&
      !PRESParticipant_getBufferForSequenceProperty(own.participantPropertyListMaxLength,
                                                    own.participantPropertyStringMaxLength, &d.properties,
                                                    me->propertyListPool)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, P);
    return 0;
  }
  if (PRESPropertyQosPolicy_compare(&n.properties, &d.properties) != 0) {
    if (!PRESPropertyQosPolicy_copy(&d.properties, &n.properties)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyPropertyPolicy");
      return 0;
    }
    isChanged = 1;
  }
  if (property->autoenableCreatedEntities != own.autoenableCreatedEntities) {
    own.autoenableCreatedEntities = property->autoenableCreatedEntities;
    isChanged = 1;
  }
  if (PRESEntityNameQosPolicy_compare(&n.participantName, &d.participantName) != 0) {
    if (me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
      PRES_logError(SUB, METHOD, &MODIFY_IMMUTABLE_s, P);
      return 0;
    }
    if (!PRESParticipant_prepareNameBuffer(&d.participantName.name, n.participantName.name, me->participantNamePool,
                                           METHOD) ||
        !PRESParticipant_prepareNameBuffer(&d.participantName.roleName, n.participantName.roleName,
                                           me->participantNamePool, METHOD)) {
      return 0;
    }
    if (!PRESEntityNameQosPolicy_copy(&d.participantName, &n.participantName)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyParticipantName");
      return 0;
    }
    isChanged = 1;
  }
  if (!PRESLocatorQosPolicy_copy(&d.defaultUnicastLocators, &n.defaultUnicastLocators) ||
      !PRESLocatorQosPolicy_copy(&d.metatrafficUnicastLocators, &n.metatrafficUnicastLocators) ||
      !PRESLocatorQosPolicy_copy(&d.defaultMulticastLocators, &n.defaultMulticastLocators) ||
      !PRESLocatorQosPolicy_copy(&d.metatrafficMulticastLocators, &n.metatrafficMulticastLocators)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copyLocator");
    return 0;
  }
  isChanged = 1;
  if (changed != nullptr) {
    *changed = isChanged;
  }
  return 1;
}
