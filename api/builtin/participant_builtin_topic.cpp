// The participant built-in topic data: the sample's value operations, its plug-in and per-reader
// pool, and its conversions to and from discovery's participant data.
#include "api/builtin/participant_builtin_topic.h"

#include <cstdint>
#include <cstring>

#include "api/builtin/builtin_topic_key.h"
#include "api/qos/content_filter_property.h"
#include "api/qos/data_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "api/seq/locator_seq.h"
#include "api/seq/property_seq.h"
#include "api/seq/transport_info_seq.h"
#include "cdr/type_print.h"
#include "korvane/dds_discovery_config.h"
#include "korvane/dds_string.h"
#include "platform/log.h"

namespace {

// Moves participant data between discovery's PRESParticipantParameter and the sample, and manages
// the storage behind it. One sample type serves two storage schemes:
// DDS_ParticipantBuiltinTopicDataTransform lends buffers from pools that belong to an endpoint,
// while the NoPool conversions fill storage the sample owns. In the pooled path onEndpointAttached
// reads the limits and builds the pools, getSample supplies a sample, the transform fills it, and
// returnSample gives the lent buffers back before the sample itself. Storage must be released the
// way it was obtained: Transform_finalize for lent buffers, the other finalizers for owned ones.
constexpr uint32_t SUB = DDS_BUILTIN_TOPIC_SUBMODULE;
using Sample = DDS_ParticipantBuiltinTopicData;
using Pool = DDS_ParticipantBuiltinTopicDataPool;

// Reduces a promiscuity value to one of two: ALL stays ALL, and anything else, unknown values
// included, becomes DEFAULT. The conversions in both directions go through it, so an unexpected
// value does not cross from one side to the other.
DDS_Long promiscuityOf(DDS_Long kind) {
  return kind == DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_ALL ? DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_ALL
                                                            : DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_DEFAULT;
}

void logGetFailure(const char *method, const char *name) { DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, name); }
void logSetFailure(const char *method, const char *name) { DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, name); }

// Compares field by field without normalising: 1 s and 0 ns differs from 0 s and 1000000000 ns,
// although both span the same time.
bool durationEquals(const DDS_Duration_t &a, const DDS_Duration_t &b) { return a.sec == b.sec && a.nanosec == b.nanosec; }

// The result is false in every case, so that equals can log the member's name and record the
// mismatch in one expression.
bool unequal(const char *name) {
  DDSLog_error(SUB, "DDS_ParticipantBuiltinTopicData_equals", &DDS_LOG_FIELD_UNEQUAL_s, name);
  return false;
}

// The scalar members the three conversions from discovery share.
void scalarsFromParameter(Sample *sample, const PRESParticipantParameter *parameter) {
  // The version is one number with the major part in the high byte: 0x0203 gives major 2 and minor
  // 3. The reverse transform packs it in the same layout, so the two must change together.
  sample->rtps_protocol_version.major = static_cast<DDS_Octet>(parameter->protocolVersion >> 8);
  sample->rtps_protocol_version.minor = static_cast<DDS_Octet>(parameter->protocolVersion & 0xFF);
  DDS_VendorId_t_from_presentationI(&sample->rtps_vendor_id, &parameter->vendorId);
  sample->dds_builtin_endpoints = parameter->builtinEndpointMask;
}

// A name string of the sample from its discovery counterpart into the sample's own heap storage:
// a 256-character buffer when it has none, else its string replaced.
bool copyNameToHeap(char **dst, const char *src, const char *tooLongText, const char *resourceName,
                    const char *method) {
  // A missing source name clears the destination and counts as success. Without this a reused
  // sample would keep the name of the participant it described before.
  if (src == nullptr) {
    DDS_String_free(*dst);
    *dst = nullptr;
    return true;
  }
  // The scan stops at the buffer size, so an overlong source is not read to its end. With a
  // 256-character buffer, 255 characters and their terminator fit, while a result of 256 is
  // refused before the destination is touched.
  const size_t length = strnlen(src, DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE);
  if (length >= static_cast<size_t>(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE)) {
    DDS_BuiltinTopicSupport_logFailureI(tooLongText, method);
    return false;
  }
  // DDS_String_alloc takes a length without the terminator, so asking for the buffer size minus
  // one yields exactly a full buffer.
  if (*dst == nullptr) {
    *dst = DDS_String_alloc(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE - 1);
    if (*dst == nullptr) {
      DDSLog_warning(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, resourceName);
      return false;
    }
    // The extra byte copies the terminator; the length check above keeps length + 1 within the
    // buffer.
    std::memcpy(*dst, src, length + 1);
    return true;
  }
  // The pointer is passed by address because replacing a string may move it. A null result is
  // treated as exhausted memory, not as an empty name.
  if (DDS_String_replace(dst, src) == nullptr) {
    DDSLog_warning(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, resourceName);
    return false;
  }
  return true;
}

// The property list starts again empty: what the sample owns is released, a loan forgotten.
void restartProperties(Sample *sample) {
  if (sample->property.value.has_ownership()) {
    DDS_PropertySeq_finalize(&sample->property.value);
  } else {
    // Initializing resets the sequence without releasing its buffer. A lent buffer must therefore
    // have been given back to its pool earlier, since the sample no longer knows it after this.
    DDS_PropertySeq_initialize(&sample->property.value);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
DDS_ParticipantBuiltinTopicData::DDS_ParticipantBuiltinTopicData() { DDS_ParticipantBuiltinTopicData_initialize(this); }

// Initialization has to come first: the copy works on existing members and their sequences, and a
// newly constructed object holds indeterminate values until then.
DDS_ParticipantBuiltinTopicData::DDS_ParticipantBuiltinTopicData(const DDS_ParticipantBuiltinTopicData &src) {
  DDS_ParticipantBuiltinTopicData_initialize(this);
  DDS_ParticipantBuiltinTopicData_copy(this, &src);
}

// Assignment does not finalize the old value first; the copy functions of the members deal with
// the storage that is already there.
DDS_ParticipantBuiltinTopicData &DDS_ParticipantBuiltinTopicData::operator=(
    const DDS_ParticipantBuiltinTopicData &src) {
  if (this != &src) {
    DDS_ParticipantBuiltinTopicData_copy(this, &src);
  }
  return *this;
}

DDS_ParticipantBuiltinTopicData::~DDS_ParticipantBuiltinTopicData() { DDS_ParticipantBuiltinTopicData_finalize(this); }

// Gives every member a starting value and releases nothing, so it is meant for raw or already
// finalized storage. Called on a sample that still owns sequences or names, it would lose their
// memory.
DDS_Boolean DDS_ParticipantBuiltinTopicData_initialize(DDS_ParticipantBuiltinTopicData *self) {
  DDSLog_checkParameter(SUB, "DDS_ParticipantBuiltinTopicData_initialize", self == nullptr, "self",
                        return DDS_BOOLEAN_FALSE);
  DDS_BuiltinTopicKey_initializeI(&self->key);
  DDS_UserDataQosPolicy_initialize(&self->user_data);
  DDS_PropertyQosPolicy_initialize(&self->property);
  self->rtps_protocol_version.major = 0;
  self->rtps_protocol_version.minor = 0;
  self->rtps_vendor_id.vendorId[0] = 0;
  self->rtps_vendor_id.vendorId[1] = 0;
  self->dds_builtin_endpoints = 0;
  DDS_LocatorSeq_initialize(&self->metatraffic_unicast_locators);
  DDS_LocatorSeq_initialize(&self->metatraffic_multicast_locators);
  DDS_LocatorSeq_initialize(&self->default_unicast_locators);
  // A sample that has not been filled reads as one whose lease does not expire; the conversions
  // from discovery overwrite this.
  self->lease_duration = DDS_DURATION_INFINITE;
  self->product_version.major = 0;
  self->product_version.minor = 0;
  self->product_version.release = 0;
  self->product_version.revision = 0;
  self->plugin_promiscuity_kind = DDS_DISCOVERYCONFIG_PLUGIN_PROMISCUITY_DEFAULT;
  DDS_EntityNameQosPolicy_initialize(&self->participant_name);
  // Minus one marks the domain as not set, which keeps it apart from domain 0, a valid id.
  self->domain_id = -1;
  DDS_TransportInfoSeq_initialize(&self->transport_info);
  self->reachability_lease_duration = DDS_DURATION_INFINITE;
  self->vendor_builtin_endpoints = 0;
  self->service.kind = DDS_NO_SERVICE_QOS;
  return DDS_BOOLEAN_TRUE;
}

// Releases the members that hold storage and leaves the scalars and the key as they are. The
// sample must be initialized again before its scalar values mean anything.
void DDS_ParticipantBuiltinTopicData_finalize(DDS_ParticipantBuiltinTopicData *self) {
  DDSLog_checkParameter(SUB, "DDS_ParticipantBuiltinTopicData_finalize", self == nullptr, "self", return);
  DDS_UserDataQosPolicy_finalize(&self->user_data);
  DDS_PropertyQosPolicy_finalize(&self->property);
  DDS_TransportInfoSeq_finalize(&self->transport_info);
  DDS_LocatorSeq_finalize(&self->metatraffic_unicast_locators);
  DDS_LocatorSeq_finalize(&self->metatraffic_multicast_locators);
  DDS_LocatorSeq_finalize(&self->default_unicast_locators);
  DDS_EntityNameQosPolicy_finalize(&self->participant_name);
}

// Copies member by member and returns self, or null at the first failure. There is no rollback: if
// the property copy fails, for example, the key and user data are already those of src while later
// members keep their old values. A caller that gets null should not use the destination as a
// consistent sample.
DDS_ParticipantBuiltinTopicData *DDS_ParticipantBuiltinTopicData_copy(DDS_ParticipantBuiltinTopicData *self,
                                                                      const DDS_ParticipantBuiltinTopicData *src) {
  const char *const METHOD_NAME = "DDS_ParticipantBuiltinTopicData_copy";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD_NAME, src == nullptr, "src", return nullptr);
  if (self == src) {
    return self;
  }
  // The explicit return type is needed because the lambda returns a bare nullptr, which would
  // otherwise be deduced as std::nullptr_t.
  const auto fail = [&](const char *name) -> DDS_ParticipantBuiltinTopicData * {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_COPY_FAILURE_s, name);
    return nullptr;
  };
  DDS_BuiltinTopicKey_copy(&self->key, &src->key);
  if (DDS_UserDataQosPolicy_copy(&self->user_data, &src->user_data) == nullptr) return fail("user_data");
  if (DDS_PropertyQosPolicy_copy(&self->property, &src->property) == nullptr) return fail("property");
  if (DDS_TransportInfoSeq_copy(&self->transport_info, &src->transport_info) == nullptr) {
    return fail(" transport properties");
  }
  self->rtps_protocol_version = src->rtps_protocol_version;
  self->rtps_vendor_id = src->rtps_vendor_id;
  self->dds_builtin_endpoints = src->dds_builtin_endpoints;
  self->domain_id = src->domain_id;
  if (DDS_LocatorSeq_copy(&self->metatraffic_unicast_locators, &src->metatraffic_unicast_locators) == nullptr) {
    return fail("metatraffic_unicast_locators");
  }
  if (DDS_LocatorSeq_copy(&self->metatraffic_multicast_locators, &src->metatraffic_multicast_locators) == nullptr) {
    return fail("metatraffic_multicast_locators");
  }
  if (DDS_LocatorSeq_copy(&self->default_unicast_locators, &src->default_unicast_locators) == nullptr) {
    return fail("default_unicast_locators");
  }
  self->lease_duration = src->lease_duration;
  self->product_version = src->product_version;
  self->plugin_promiscuity_kind = src->plugin_promiscuity_kind;
  if (DDS_EntityNameQosPolicy_copy(&self->participant_name, &src->participant_name) == nullptr) {
    return fail("participant_name");
  }
  self->reachability_lease_duration = src->reachability_lease_duration;
  self->vendor_builtin_endpoints = src->vendor_builtin_endpoints;
  self->service = src->service;
  return self;
}

// Compares the members in a fixed sequence and stops at the first difference, so the log names one
// member even when several differ. That message is logged at error level, which matters to callers
// that expect inequality in normal operation.
DDS_Boolean DDS_ParticipantBuiltinTopicData_equals(const DDS_ParticipantBuiltinTopicData *left,
                                                   const DDS_ParticipantBuiltinTopicData *right) {
  // Two null samples are equal and a null one differs from a real one. Neither case is logged, and
  // both are settled before any member is read.
  if (left == nullptr && right == nullptr) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  bool equal = true;
  // The else-if chain makes the order significant: a later comparison runs when the earlier ones
  // have matched. A member added to the sample needs its own branch here, or differences in it go
  // unnoticed.
  if (!DDS_BuiltinTopicKey_equals(&left->key, &right->key)) {
    equal = unequal("key");
  } else if (!DDS_UserDataQosPolicy_equals(&left->user_data, &right->user_data)) {
    equal = unequal("user_data");
  } else if (!DDS_PropertyQosPolicy_equals(&left->property, &right->property, DDS_BOOLEAN_FALSE)) {
    equal = unequal("property");
  } else if (!DDS_TransportInfoSeq_equals(&left->transport_info, &right->transport_info)) {
    equal = unequal("transport_info");
  } else if (left->rtps_protocol_version.major != right->rtps_protocol_version.major ||
             left->rtps_protocol_version.minor != right->rtps_protocol_version.minor) {
    equal = unequal("rtps_protocol_version");
  } else if (left->rtps_vendor_id.vendorId[0] != right->rtps_vendor_id.vendorId[0] ||
             left->rtps_vendor_id.vendorId[1] != right->rtps_vendor_id.vendorId[1]) {
    equal = unequal("rtps_vendor_id");
  } else if (left->dds_builtin_endpoints != right->dds_builtin_endpoints) {
    equal = unequal("dds_builtin_endpoints");
  } else if (left->domain_id != right->domain_id) {
    equal = unequal("domain_id");
  } else if (!DDS_LocatorSeq_equals(&left->metatraffic_unicast_locators, &right->metatraffic_unicast_locators)) {
    equal = unequal("metatraffic_unicast_locators");
  } else if (!DDS_LocatorSeq_equals(&left->metatraffic_multicast_locators, &right->metatraffic_multicast_locators)) {
    equal = unequal("metatraffic_multicast_locators");
  } else if (!DDS_LocatorSeq_equals(&left->default_unicast_locators, &right->default_unicast_locators)) {
    equal = unequal("default_unicast_locators");
  } else if (!durationEquals(left->lease_duration, right->lease_duration)) {
    equal = unequal("lease_duration");
  } else if (!DDS_ProductVersion_t_equals(&left->product_version, &right->product_version)) {
    equal = unequal("product_version");
  } else if (left->plugin_promiscuity_kind != right->plugin_promiscuity_kind) {
    equal = unequal("plugin_promiscuity_kind");
  } else if (!DDS_EntityNameQosPolicy_equals(&left->participant_name, &right->participant_name)) {
    equal = unequal("participant_name");
  } else if (!durationEquals(left->reachability_lease_duration, right->reachability_lease_duration)) {
    equal = unequal("reachability_lease_duration");
  } else if (left->vendor_builtin_endpoints != right->vendor_builtin_endpoints) {
    equal = unequal("vendor_builtin_endpoints");
  } else if (left->service.kind != right->service.kind) {
    equal = unequal("service");
  }
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_ParticipantBuiltinTopicDataPluginSupport_print_data(const DDS_ParticipantBuiltinTopicData *sample,
                                                             const char *desc, unsigned int indent) {
  const int level = static_cast<int>(indent);
  // The preamble prints the heading for the sample; a null result ends the printing here, before
  // any member is read through the pointer.
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, level) == nullptr) {
    return;
  }
  const int inner = level + 1;
  DDS_BuiltinTopicKey_tPlugin_print(&sample->key, "key", inner);
  DDS_UserDataQosPolicyPlugin_print(&sample->user_data, "user_data", inner);
  DDS_PropertyQosPolicyPlugin_print(&sample->property, "property", inner);
  DDS_ProtocolVersion_tPlugin_print(&sample->rtps_protocol_version, "rtps_protocol_version", inner);
  DDS_VendorId_tPlugin_print(&sample->rtps_vendor_id, "rtps_vendor_id", inner);
  QEXCdrType_printUnsignedLong(&sample->dds_builtin_endpoints, "dds_builtin_endpoints", inner);
  // The list gets a heading at the members' level, and its elements follow one level deeper, so an
  // empty list still shows up as a heading.
  QEXCdrType_printNonPrimitivePreamble(&sample->default_unicast_locators, "default_unicast_locators", inner);
  const DDS_Long count = sample->default_unicast_locators.length();
  for (DDS_Long i = 0; i < count; ++i) {
    char label[48];
    // The label fits for any index: 25 characters up to and including the bracket, at most 10
    // digits, the closing bracket and the terminator make 37 of the 48 bytes.
    std::snprintf(label, sizeof(label), "default_unicast_locators[%d]", static_cast<int>(i));
    DDS_Locator_tPlugin_print(&sample->default_unicast_locators[i], label, inner + 1);
  }
  DDS_ProductVersion_tPlugin_print(&sample->product_version, "product_version", inner);
  DDS_EntityNameQosPolicyPlugin_print(&sample->participant_name, "participant_name", inner);
  QEXCdrType_printLong(&sample->domain_id, "domain_id", inner);
  DDS_ServiceQosPolicyPlugin_print(&sample->service, "service", inner);
  QEXCdrType_printUnsignedLong(&sample->vendor_builtin_endpoints, "vendor_builtin_endpoints", inner);
}

DDS_BUILTIN_TOPIC_SUPPORT_DEFINE(DDS_ParticipantBuiltinTopicData, DDS_PARTICIPANT_BUILTIN_TOPIC_TYPE_NAME);

// ---------------------------------------------------------------------------------------------
// Plug-in and pools
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TOPIC_PLUGIN_DEFINE(DDS_ParticipantBuiltinTopicData, DDS_PARTICIPANT_BUILTIN_TOPIC_TYPE_NAME);

// Creates the buffer pools from the length limits already stored in the record, so those limits
// must be set before the call. The steps are chained through ok: after a failure the remaining
// pools are skipped and those already made are released at the end.
DDS_Boolean DDS_ParticipantBuiltinTopicDataPlugin_initializePool(DDS_ParticipantBuiltinTopicDataPool *pool,
                                                                 const REDAFastBufferPoolProperty *poolP) {
  const char *const METHOD_NAME = "DDS_ParticipantBuiltinTopicDataPlugin_initializePool";
  DDSLog_precondition(SUB, METHOD_NAME, pool == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, poolP == ((void *)0), return DDS_BOOLEAN_FALSE);
  // A maximum of zero means that the endpoint needs no samples from pools, so none is created and
  // the call still succeeds.
  if (poolP->growth.maximal == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  bool ok = true;
  // A limit below 1 creates no pool. The transform then refuses a participant that does carry user
  // data, through its null-pool check.
  if (pool->userDataMaxLength >= 1) {
    // The size is in octets, so the configured length is the buffer size itself, with an alignment
    // of 1.
    ok = DDS_BuiltinTopicSupport_createPoolI(&pool->userDataPool, static_cast<size_t>(pool->userDataMaxLength), 1,
                                             poolP, "user data pool", METHOD_NAME);
  }
  if (ok && pool->propertyListMaxLength >= 1) {
    size_t size = 0;
    // The list's elements only: the conversion duplicates each property's strings to the heap, and
    // the sample's finalization frees them, so the buffer holds no string room.
    if (!DDS_BuiltinTopicSupport_bufferSizeI(&size, static_cast<size_t>(pool->propertyListMaxLength),
                                             sizeof(DDS_Property_t), 0)) {
      DDSLog_error(SUB, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "property pool");
      ok = false;
    } else {
      ok = DDS_BuiltinTopicSupport_createPoolI(&pool->propertyPool, size, alignof(DDS_Property_t), poolP,
                                               "property pool", METHOD_NAME);
    }
  }
  // As for the properties, a buffer holds the whole list for one sample: its size covers
  // transportInfoListMaxLength elements, with no extra room behind them.
  if (ok && pool->transportInfoListMaxLength >= 1) {
    size_t size = 0;
    if (!DDS_BuiltinTopicSupport_bufferSizeI(&size, static_cast<size_t>(pool->transportInfoListMaxLength),
                                             sizeof(DDS_TransportInfo_t), 0)) {
      DDSLog_error(SUB, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "transport info pool");
      ok = false;
    } else {
      ok = DDS_BuiltinTopicSupport_createPoolI(&pool->transportInfoPool, size, alignof(DDS_TransportInfo_t), poolP,
                                               "transport info pool", METHOD_NAME);
    }
  }
  // The locator pools have a fixed length, not one configured for the endpoint, so they are made
  // even when the lists above are disabled. The left operand of && keeps a later pool from being
  // created after a failure.
  ok = ok && DDS_BuiltinTopicSupport_createLocatorPoolI(&pool->metatrafficUnicastLocatorsPool,
                                                        DDS_BUILTIN_TOPIC_LOCATOR_BUFFER_LENGTH, poolP,
                                                        "metatraffic unicast locators pool", METHOD_NAME);
  ok = ok && DDS_BuiltinTopicSupport_createLocatorPoolI(&pool->metatrafficMulticastLocatorsPool,
                                                        DDS_BUILTIN_TOPIC_LOCATOR_BUFFER_LENGTH, poolP,
                                                        "metatraffic multicast locators pool", METHOD_NAME);
  ok = ok && DDS_BuiltinTopicSupport_createLocatorPoolI(&pool->defaultUnicastLocatorsPool,
                                                        DDS_BUILTIN_TOPIC_LOCATOR_BUFFER_LENGTH, poolP,
                                                        "default unicast locators pool", METHOD_NAME);
  // A sample lends two name buffers (name and role name): the name pool holds two per sample.
  REDAFastBufferPoolProperty namesP = *poolP;
  // Doubling is capped to avoid signed overflow: 16 becomes 32, while 1500000000 is above half of
  // INT32_MAX and becomes INT32_MAX.
  namesP.growth.initial = poolP->growth.initial > INT32_MAX / 2 ? INT32_MAX : 2 * poolP->growth.initial;
  // A maximum of zero has returned above, so what this test leaves out is a negative value. It is
  // not a count, and it is kept as copied from poolP instead of being doubled.
  if (poolP->growth.maximal > 0) {
    namesP.growth.maximal = poolP->growth.maximal > INT32_MAX / 2 ? INT32_MAX : 2 * poolP->growth.maximal;
  }
  ok = ok && DDS_BuiltinTopicSupport_createPoolI(&pool->participantNamePool, DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE, 1,
                                                 &namesP, "participant name pool", METHOD_NAME);
  // One exit undoes a partial build, whichever step failed, so the caller does not have to know
  // which pools exist.
  if (!ok) {
    DDS_ParticipantBuiltinTopicDataPlugin_finalizePool(pool);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Also serves records that are only partly built, both from initializePool after a failure and
// through the detach path. A null record is accepted and ignored.
void DDS_ParticipantBuiltinTopicDataPlugin_finalizePool(DDS_ParticipantBuiltinTopicDataPool *pool) {
  if (pool == nullptr) {
    return;
  }
  DDS_BuiltinTopicSupport_deletePoolI(&pool->userDataPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->propertyPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->transportInfoPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->metatrafficUnicastLocatorsPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->metatrafficMulticastLocatorsPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->defaultUnicastLocatorsPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->participantNamePool);
}

// Builds the record in dependency order: the length limits, then the default endpoint data, then
// the pools sized by those limits. The returned pointer is the Pool itself; it comes back as
// endpointData in getSample, returnSample, the transform and the detach callback, which cast it to
// that type.
PRESTypePluginEndpointData DDS_ParticipantBuiltinTopicDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo, int, void *) {
  const char *const METHOD_NAME = "DDS_ParticipantBuiltinTopicDataPlugin_onEndpointAttached";
  DDSLog_precondition(SUB, METHOD_NAME, endpointInfo == ((void *)0), return nullptr);
  Pool *pool = nullptr;
  // Nothing has been acquired if this fails, so it returns directly; later failures have to go
  // through fail.
  if (QEXOsapiHeap_allocateStructure(&pool, "struct DDS_ParticipantBuiltinTopicDataPool") == nullptr) {
    return nullptr;
  }
  // Failure reuses the detach path, so cleanup has one implementation. It can run before the
  // endpoint data or any pool exists, which is why detach must cope with a partly filled record.
  const auto fail = [&]() -> PRESTypePluginEndpointData {
    DDS_ParticipantBuiltinTopicDataPlugin_onEndpointDetached(pool);
    return nullptr;
  };
  // The || chain stops at the first limit that cannot be read, and the record is then discarded as
  // a whole.
  if (!DDS_BuiltinTopicSupport_getEndpointLengthI(&pool->propertyListMaxLength, endpointInfo,
                                                  DDS_BUILTIN_TOPIC_PROPERTY_LIST_MAX_LENGTH, METHOD_NAME) ||
      !DDS_BuiltinTopicSupport_getEndpointLengthI(&pool->propertyStringMaxLength, endpointInfo,
                                                  DDS_BUILTIN_TOPIC_PROPERTY_STRING_MAX_LENGTH, METHOD_NAME) ||
      !DDS_BuiltinTopicSupport_getEndpointLengthI(&pool->userDataMaxLength, endpointInfo,
                                                  DDS_BUILTIN_TOPIC_USER_DATA_MAX_LENGTH, METHOD_NAME) ||
      !DDS_BuiltinTopicSupport_getEndpointLengthI(&pool->transportInfoListMaxLength, endpointInfo,
                                                  DDS_BUILTIN_TOPIC_TRANSPORT_INFO_LIST_MAX_LENGTH, METHOD_NAME)) {
    return fail();
  }
  REDAFastBufferPoolProperty poolProperty{};
  DDS_BuiltinTopicSupport_getPoolPropertyI(&poolProperty, endpointInfo);
  // The lambdas adapt typed create and destroy functions to the untyped signatures the helper
  // takes. They capture nothing, which is what allows them to convert to plain function pointers.
  if (!DDS_BuiltinTopicSupport_createEndpointDataI(
          &pool->endpointData, participantData, endpointInfo,
          []() -> void * { return DDS_ParticipantBuiltinTopicDataPluginSupport_create_data(); },
          [](void *sample) {
            DDS_ParticipantBuiltinTopicDataPluginSupport_destroy_data(static_cast<Sample *>(sample));
          },
          []() -> void * { return DDS_ParticipantBuiltinTopicDataPluginSupport_create_key(); },
          [](void *key) {
            DDS_ParticipantBuiltinTopicDataPluginSupport_destroy_key(static_cast<DDS_BuiltinTopicKey_t *>(key));
          },
          DDS_ParticipantBuiltinTopicDataPlugin_getSerializedSampleMaxSize)) {
    return fail();
  }
  // This has to follow the reading of the limits, since initializePool takes the user data,
  // property and transport lengths from the record.
  if (!DDS_ParticipantBuiltinTopicDataPlugin_initializePool(pool, &poolProperty)) {
    DDSLog_error(SUB, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "DDS_ParticipantBuiltinTopicDataPool");
    return fail();
  }
  return pool;
}

// The pools are released through the function passed here, as part of deleting the record. Samples
// must have been returned before this, because their lent buffers come from those pools.
void DDS_ParticipantBuiltinTopicDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  auto *pool = static_cast<Pool *>(endpointData);
  if (pool == nullptr) {
    return;
  }
  DDS_BuiltinTopicSupport_deleteRecordI(pool, &DDS_ParticipantBuiltinTopicDataPlugin_finalizePool);
}

int DDS_ParticipantBuiltinTopicDataPlugin_copy(PRESTypePluginEndpointData, void *dst, const void *src) {
  auto *to = static_cast<Sample *>(dst);
  // Success means that the copy returned its destination. The second test is needed for a null
  // dst: the copy then returns null, which equals to, and without it the failure would be reported
  // as success.
  return DDS_ParticipantBuiltinTopicData_copy(to, static_cast<const Sample *>(src)) == to && to != nullptr;
}

void *DDS_ParticipantBuiltinTopicDataPlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  void *sample =
      PRESTypePluginDefaultEndpointData_getSample(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), handle);
  if (sample == nullptr) {
    DDSLog_error(SUB, "DDS_ParticipantBuiltinTopicDataPlugin_getSample", &QEX_LOG_CREATION_FAILURE_s, "sample");
  }
  return sample;
}

void DDS_ParticipantBuiltinTopicDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                        void *handle) {
  // Lent buffers go back first, while the sample still belongs to this caller. Once it has been
  // returned, another getSample may hand it out, and its members must no longer refer to buffers
  // from the previous use.
  DDS_ParticipantBuiltinTopicDataTransform_finalize(static_cast<Sample *>(sample), static_cast<Pool *>(endpointData));
  PRESTypePluginDefaultEndpointData_returnSample(DDS_BuiltinTopicSupport_getDefaultEndpointDataI(endpointData), sample,
                                                 handle);
}

// ---------------------------------------------------------------------------------------------
// From discovery data, with the reader's pools
// ---------------------------------------------------------------------------------------------
int DDS_ParticipantBuiltinTopicDataTransform(void *sampleIn, const void *discoveryData, void *endpointData) {
  // Fills a sample from discovery data and returns 1, or 0 at the first failure. Nothing is undone
  // on failure: buffers lent up to that point stay attached to the sample until Transform_finalize
  // gives them back, so a sample must be returned even when its conversion failed.
  const char *const METHOD_NAME = "DDS_ParticipantBuiltinTopicDataTransform";
  auto *sample = static_cast<Sample *>(sampleIn);
  const auto *data = static_cast<const DISCBuiltinTopicParticipantData *>(discoveryData);
  auto *pool = static_cast<Pool *>(endpointData);
  // All four pointers are tested together, and the order matters: data is known to be non-null by
  // the time data->parameter is read.
  DDSLog_precondition(SUB, METHOD_NAME,
                      sample == ((void *)0) || data == ((void *)0) || pool == ((void *)0) ||
                          data->parameter == ((void *)0),
                      return 0);
  const PRESParticipantParameter *parameter = data->parameter;

  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&sample->key, &data->guid);

  // User data: always converted, into a lent buffer when there is any.
  if (parameter->userData._length > 0) {
    // No pool exists when the configured user data limit is below 1, so a participant that sends
    // user data to such an endpoint is refused, not truncated.
    if (pool->userDataPool == nullptr) {
      DDS_BuiltinTopicSupport_logFailureI("NULL userDataPool", METHOD_NAME);
      return 0;
    }
    // Checked before lending because the buffer is fixed in size. The pool's buffer size is in
    // bytes, which for octets is also the number of elements: with 256-byte buffers a length of
    // 256 passes and 257 is refused.
    if (parameter->userData._length > static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool->userDataPool))) {
      DDS_BuiltinTopicSupport_logFailureI("unmatched user data max length", METHOD_NAME);
      return 0;
    }
    // The loan offers the whole buffer as capacity; the conversion below then fills it with the
    // data received.
    if (!DDS_BuiltinTopicSupport_lendI(&sample->user_data.value, pool->userDataPool,
                                       REDAFastBufferPool_getBufferSize(pool->userDataPool), "NULL userDataPool",
                                       "user data", "loan contiguous userDataPool", METHOD_NAME)) {
      return 0;
    }
  }
  if (DDS_UserDataQosPolicy_from_presentation_qos_policy(&sample->user_data, &parameter->userData) != 0) {
    logGetFailure(METHOD_NAME, "user_data");
    return 0;
  }

  // Properties: only a non-empty list is converted, into a lent buffer of propertyListMaxLength.
  restartProperties(sample);
  // After the restart an empty source needs no further work: the sample already has an empty list,
  // and no pool buffer is taken for it.
  if (parameter->properties._length > 0) {
    if (!DDS_BuiltinTopicSupport_lendI(&sample->property.value, pool->propertyPool, pool->propertyListMaxLength,
                                       "NULL propertyPool", "property data", "loan contiguous propertyPool",
                                       METHOD_NAME)) {
      return 0;
    }
    // Pool memory may hold leftovers from an earlier use, so the raw slots are reached through the
    // contiguous buffer, beyond the sequence's current length.
    DDS_Property_t *slots = sample->property.value.get_contiguous_buffer();
    // Clears the full capacity, not just the number of properties expected. The conversion puts
    // heap strings into these slots and finalization frees them, so a stale pointer left here
    // could be taken for a string that the sample owns.
    for (int32_t i = 0; i < pool->propertyListMaxLength; ++i) {
      slots[i].name = nullptr;
      slots[i].value = nullptr;
      slots[i].propagate = 0;
    }
    if (DDS_PropertyQosPolicy_from_presentation_qos_policy(&sample->property, &parameter->properties) !=
        DDS_RETCODE_OK) {
      logGetFailure(METHOD_NAME, "property");
      return 0;
    }
  }

  // Transport information: only a non-empty list.
  if (parameter->transportInfo._length > 0) {
    // An empty list skips this block and leaves the sequence untouched, so the sample relies on
    // having been initialized or given back beforehand.
    if (!DDS_BuiltinTopicSupport_lendI(&sample->transport_info, pool->transportInfoPool,
                                       pool->transportInfoListMaxLength, "NULL transportInfoPool",
                                       "transport info data", "loan contiguous transportInfoPool", METHOD_NAME)) {
      return 0;
    }
    if (DDS_TransportInfoSeq_from_presentation_sequence(&sample->transport_info, &parameter->transportInfo) !=
        DDS_RETCODE_OK) {
      logGetFailure(METHOD_NAME, "transport info");
      return 0;
    }
  }

  scalarsFromParameter(sample, parameter);

  // The three locator lists, each always converted.
  struct LocatorList {
    // One row describes one list: the sequence to fill, the pool to borrow from, the number of
    // locators received, and the texts that name this list in failure messages.
    DDS_LocatorSeq *seq;
    REDAFastBufferPool *pool;
    int32_t count;
    const char *nullPool;
    const char *tooMany;
    const char *resource;
    const char *loan;
    const char *name;
  };
  // The row order is part of the logic below, where the index selects the converter; rows must not
  // be moved without changing that choice.
  const LocatorList lists[] = {
      {&sample->metatraffic_unicast_locators, pool->metatrafficUnicastLocatorsPool,
       parameter->metatrafficUnicastLocators.count, "NULL metatrafficUnicastLocatorsPool",
       "unmatched metatraffic unicast locators max length", "metatraffic unicast locators",
       "loan metatraffic_unicast_locators", "metatraffic_unicast_locators"},
      {&sample->metatraffic_multicast_locators, pool->metatrafficMulticastLocatorsPool,
       parameter->metatrafficMulticastLocators.count, "NULL metatrafficMulticastLocatorsPool",
       "unmatched metatraffic multicast locators max length", "metatraffic multicast locators",
       "loan metatraffic_multicast_locators", "metatraffic_multicast_locators"},
      {&sample->default_unicast_locators, pool->defaultUnicastLocatorsPool, parameter->defaultUnicastLocators.count,
       "NULL defaultUnicastLocatorsPool", "unmatched default unicast locators max length", "unicast locators",
       "loan default_unicast_locators", "default_unicast_locators"},
  };
  for (int i = 0; i < 3; ++i) {
    const LocatorList &list = lists[i];
    // A buffer is lent when there are locators to hold. With a count of zero the conversion still
    // runs on the sequence as it stands, and no pool is needed.
    if (list.count > 0) {
      if (list.pool == nullptr) {
        DDS_BuiltinTopicSupport_logFailureI(list.nullPool, METHOD_NAME);
        return 0;
      }
      // The pool knows its buffer size in bytes; dividing that into locators gives the capacity,
      // so the comparison below is in elements on both sides.
      const int32_t capacity = DDS_BuiltinTopicSupport_getPoolCapacityI(list.pool, sizeof(DDS_Locator_t));
      if (list.count > capacity) {
        DDS_BuiltinTopicSupport_logFailureI(list.tooMany, METHOD_NAME);
        return 0;
      }
      // The capacity is lent rather than the count, since the buffer is that large whatever
      // arrived. The conversion decides how much of it is in use.
      if (!DDS_BuiltinTopicSupport_lendI(list.seq, list.pool, capacity, list.nullPool, list.resource, list.loan,
                                         METHOD_NAME)) {
        return 0;
      }
    }
    // The multicast list goes through a converter of its own, while the two unicast lists share
    // one. Index 1 must therefore stay the multicast row.
    const DDS_ReturnCode_t rc =
        i == 0   ? DDS_LocatorSeq_from_presentation_qos_policy(list.seq, &parameter->metatrafficUnicastLocators)
        : i == 1 ? DDS_BuiltinTopicSupport_locatorsFromMulticastI(list.seq, &parameter->metatrafficMulticastLocators)
                 : DDS_LocatorSeq_from_presentation_qos_policy(list.seq, &parameter->defaultUnicastLocators);
    if (rc != DDS_RETCODE_OK) {
      logGetFailure(METHOD_NAME, list.name);
      return 0;
    }
  }

  // Discovery keeps durations in NTP form, so both lease durations need converting and cannot be
  // assigned directly.
  DDS_Duration_from_ntp_time(&sample->lease_duration, &parameter->participantLivelinessLeaseDuration);
  if (DDS_ProductVersion_t_from_presentationI(&sample->product_version, &parameter->productVersion) != 0) {
    logGetFailure(METHOD_NAME, "product_version");
    return 0;
  }
  sample->plugin_promiscuity_kind = promiscuityOf(parameter->pluginPromiscuityKind);

  // Names: each present string into a buffer of the name pool.
  const PRESEntityNameQosPolicy &names = parameter->participantName;
  // Name and role name draw on the same pool, which is why it holds two buffers per sample. If the
  // second call fails, the first name keeps its buffer until finalization.
  if (!DDS_BuiltinTopicSupport_lendNameI(&sample->participant_name.name, names.name, pool->participantNamePool,
                                         "NULL participantNamePool", "participant name",
                                         "participant name exceeds max length", METHOD_NAME) ||
      !DDS_BuiltinTopicSupport_lendNameI(&sample->participant_name.role_name, names.roleName,
                                         pool->participantNamePool, "NULL participantNamePool", "participant name",
                                         "participant roleName exceeds max length", METHOD_NAME)) {
    return 0;
  }

  sample->domain_id = parameter->domainId;
  DDS_ServiceQosPolicy_from_presentation_service_kind(&sample->service.kind, parameter->serviceKind);
  DDS_Duration_from_ntp_time(&sample->reachability_lease_duration, &parameter->locatorReachabilityLeaseDuration);
  sample->vendor_builtin_endpoints = parameter->vendorBuiltinEndpointMask;
  // Nothing is returned for a partial result: reaching this point means that each conversion above
  // succeeded.
  return 1;
}

// Undoes the pooled transform by handing each lent buffer back to the pool it came from. The pairs
// of member and pool must match those in the transform, because pools differ in buffer size.
// Without a sample or a pool there is nothing it can do, and it returns.
void DDS_ParticipantBuiltinTopicDataTransform_finalize(DDS_ParticipantBuiltinTopicData *sample,
                                                       DDS_ParticipantBuiltinTopicDataPool *pool) {
  if (sample == nullptr || pool == nullptr) {
    return;
  }
  DDS_BuiltinTopicSupport_giveBackI(&sample->user_data.value, pool->userDataPool);
  DDS_PropertySeq &properties = sample->property.value;
  // Restricts the cleanup to a lent buffer. A list that the sample owns is left to the sample's
  // ordinary finalization, which would otherwise free the same strings again.
  if (properties.get_contiguous_buffer() != nullptr && !properties.has_ownership()) {
    DDS_Property_t *entries = properties.get_contiguous_buffer();
    const DDS_Long length = properties.length();
    // The strings are heap duplicates although the array is lent, so they have to be freed before
    // the array goes back; afterwards the pointers to them are out of reach.
    for (DDS_Long i = 0; i < length; ++i) {
      DDS_String_free(entries[i].name);
      DDS_String_free(entries[i].value);
      // Cleared so that neither this sample nor the buffer's next user finds pointers to freed
      // strings.
      entries[i].name = nullptr;
      entries[i].value = nullptr;
    }
    DDS_BuiltinTopicSupport_giveBackI(&properties, pool->propertyPool);
  }
  DDS_BuiltinTopicSupport_giveBackI(&sample->transport_info, pool->transportInfoPool);
  DDS_BuiltinTopicSupport_giveBackI(&sample->metatraffic_unicast_locators, pool->metatrafficUnicastLocatorsPool);
  DDS_BuiltinTopicSupport_giveBackI(&sample->metatraffic_multicast_locators, pool->metatrafficMulticastLocatorsPool);
  DDS_BuiltinTopicSupport_giveBackI(&sample->default_unicast_locators, pool->defaultUnicastLocatorsPool);
  // The two names were borrowed separately, so they go back separately; a sample with both returns
  // two buffers to the pool.
  DDS_BuiltinTopicSupport_giveBackStringI(&sample->participant_name.name, pool->participantNamePool);
  DDS_BuiltinTopicSupport_giveBackStringI(&sample->participant_name.role_name, pool->participantNamePool);
}

// ---------------------------------------------------------------------------------------------
// From discovery data, on the heap
// ---------------------------------------------------------------------------------------------
namespace {

// Every member but the key from the parameter into the sample's own (heap) storage, in the order of
// the unpooled transform. The names of failures are those of method's conversion.
bool fromParameterToHeap(Sample *sample, const PRESParticipantParameter *parameter, const char *method,
                         DDS_ReturnCode_t *code, bool copyFromProperty) {
  *code = DDS_RETCODE_OK;
  // Logs the member, stores the return code and yields false. An rc of OK is turned into ERROR, so
  // a false result from this function does not come with a success code;
  // copy_from_presentation_propertyI depends on that.
  const auto failGet = [&](const char *name, DDS_ReturnCode_t rc) {
    logGetFailure(method, name);
    *code = rc == DDS_RETCODE_OK ? DDS_RETCODE_ERROR : rc;
    return false;
  };
  // Room is made before the conversion, which takes the place of the buffer that the pooled
  // transform lends at this step.
  if (DDS_UserDataQosPolicy_ensure_maximumI(&sample->user_data, static_cast<DDS_Long>(parameter->userData._length)) !=
      0) {
    DDSLog_warning(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "user data");
    return failGet("user_data", DDS_RETCODE_OUT_OF_RESOURCES);
  }
  int rc = DDS_UserDataQosPolicy_from_presentation_qos_policy(&sample->user_data, &parameter->userData);
  if (rc != 0) return failGet("user_data", rc);
  // For NoPool the old properties are dropped first. With copyFromProperty the list is left as it
  // is and the conversion works on the existing contents.
  if (!copyFromProperty) {
    restartProperties(sample);
  }
  // In NoPool an empty source can be skipped because the list was just restarted. With
  // copyFromProperty nothing has cleared it, so the conversion has to run for an empty source too,
  // or old properties would remain.
  if (parameter->properties._length > 0 || copyFromProperty) {
    rc = DDS_PropertyQosPolicy_from_presentation_qos_policy(&sample->property, &parameter->properties);
    if (rc != DDS_RETCODE_OK) return failGet("property", rc);
  }
  // Runs for an empty list as well, unlike in the pooled transform, where an empty list takes no
  // buffer and is skipped.
  rc = DDS_TransportInfoSeq_from_presentation_sequence(&sample->transport_info, &parameter->transportInfo);
  if (rc != DDS_RETCODE_OK) return failGet(copyFromProperty ? "transport property" : "transport_info", rc);
  scalarsFromParameter(sample, parameter);
  // As in the pooled transform, the rows are in the order that the index below expects:
  // metatraffic unicast, metatraffic multicast, default unicast. There is no pool column, because
  // the sequences grow their own storage.
  struct {
    DDS_LocatorSeq *seq;
    int32_t count;
    const char *resource;
    const char *name;
  } lists[] = {{&sample->metatraffic_unicast_locators, parameter->metatrafficUnicastLocators.count,
                "metatraffic unicast locator", "metatraffic_unicast_locators"},
               {&sample->metatraffic_multicast_locators, parameter->metatrafficMulticastLocators.count,
                "metatraffic multicast locator", "metatraffic_multicast_locators"},
               {&sample->default_unicast_locators, parameter->defaultUnicastLocators.count, "unicast locator",
                "default_unicast_locators"}};
  for (int i = 0; i < 3; ++i) {
    // The sequence is enlarged when there is something to store; for a count of zero && skips the
    // call. A failure is reported as OUT_OF_RESOURCES whatever code the call returned.
    if (lists[i].count > 0 && DDS_LocatorSeq_ensure_maximumI(lists[i].seq, lists[i].count) != DDS_RETCODE_OK) {
      DDSLog_warning(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, lists[i].resource);
      return failGet(lists[i].name, DDS_RETCODE_OUT_OF_RESOURCES);
    }
    // The converter runs even for a count of zero, so that the sequence follows the source and
    // does not keep locators from an earlier use.
    rc = i == 0   ? DDS_LocatorSeq_from_presentation_qos_policy(lists[i].seq, &parameter->metatrafficUnicastLocators)
         : i == 1 ? DDS_BuiltinTopicSupport_locatorsFromMulticastI(lists[i].seq,
                                                                   &parameter->metatrafficMulticastLocators)
                  : DDS_LocatorSeq_from_presentation_qos_policy(lists[i].seq, &parameter->defaultUnicastLocators);
    if (rc != DDS_RETCODE_OK) return failGet(lists[i].name, rc);
  }
  DDS_Duration_from_ntp_time(&sample->lease_duration, &parameter->participantLivelinessLeaseDuration);
  rc = DDS_ProductVersion_t_from_presentationI(&sample->product_version, &parameter->productVersion);
  if (rc != 0) return failGet("product_version", rc);
  sample->plugin_promiscuity_kind = promiscuityOf(parameter->pluginPromiscuityKind);
  // An overlong name and a failed allocation both end in the generic ERROR code; the message
  // logged by copyNameToHeap tells them apart. If the role name fails, the new name is already in
  // place.
  if (!copyNameToHeap(&sample->participant_name.name, parameter->participantName.name,
                      "participant name exceeds max length", "participant name", method) ||
      !copyNameToHeap(&sample->participant_name.role_name, parameter->participantName.roleName,
                      "participant roleName exceeds max length", "participant name", method)) {
    return failGet("participant_name", DDS_RETCODE_ERROR);
  }
  sample->domain_id = parameter->domainId;
  DDS_ServiceQosPolicy_from_presentation_service_kind(&sample->service.kind, parameter->serviceKind);
  DDS_Duration_from_ntp_time(&sample->reachability_lease_duration, &parameter->locatorReachabilityLeaseDuration);
  sample->vendor_builtin_endpoints = parameter->vendorBuiltinEndpointMask;
  return true;
}

}  // namespace

// The conversion without an endpoint: storage comes from the heap and belongs to the sample, which
// must have been initialized beforehand because its existing sequences and strings are reused. On
// failure the members converted so far remain, and NoPool_finalize releases them.
DDS_Boolean DDS_ParticipantBuiltinTopicDataTransform_NoPool(DDS_ParticipantBuiltinTopicData *sample,
                                                            const DISCBuiltinTopicParticipantData *data) {
  const char *const METHOD_NAME = "DDS_ParticipantBuiltinTopicDataTransform_NoPool";
  DDSLog_precondition(SUB, METHOD_NAME,
                      sample == ((void *)0) || data == ((void *)0) || data->parameter == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // The key comes from the GUID beside the parameter, not from the parameter itself, so it is set
  // here and not in the shared helper.
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&sample->key, &data->guid);
  DDS_ReturnCode_t code = DDS_RETCODE_OK;
  // The code is required by the helper but dropped here, since this function reports plain success
  // or failure.
  return fromParameterToHeap(sample, data->parameter, METHOD_NAME, &code, false) ? DDS_BOOLEAN_TRUE
                                                                                 : DDS_BOOLEAN_FALSE;
}

// Frees what the heap conversion allocated, after success or failure alike. It must not be given a
// sample with lent names: those strings belong to a pool and would be freed here as heap memory.
void DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(DDS_ParticipantBuiltinTopicData *sample) {
  if (sample == nullptr) {
    return;
  }
  DDS_UserDataQosPolicy_finalize(&sample->user_data);
  DDS_PropertyQosPolicy_finalize(&sample->property);
  DDS_TransportInfoSeq_finalize(&sample->transport_info);
  DDS_LocatorSeq_finalize(&sample->metatraffic_unicast_locators);
  DDS_LocatorSeq_finalize(&sample->metatraffic_multicast_locators);
  DDS_LocatorSeq_finalize(&sample->default_unicast_locators);
  DDS_String_free(sample->participant_name.name);
  DDS_String_free(sample->participant_name.role_name);
  // Cleared after freeing so that a later finalization, or another conversion into the same
  // sample, does not work on a dangling pointer.
  sample->participant_name.name = nullptr;
  sample->participant_name.role_name = nullptr;
}

// Refreshes a sample from a participant parameter and returns the code of the first failure, or
// OK. There is no GUID in its input, so the sample's key keeps its value and the caller has to set
// it if it is needed.
DDS_ReturnCode_t DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(
    DDS_ParticipantBuiltinTopicData *self, const PRESParticipantParameter *parameter) {
  const char *const METHOD_NAME = "DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI";
  DDSLog_precondition(SUB, METHOD_NAME, self == ((void *)0) || parameter == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t code = DDS_RETCODE_OK;
  // The boolean can be ignored because code carries the same answer: OK on entry to the helper,
  // and set to something else on each path that returns false.
  fromParameterToHeap(self, parameter, METHOD_NAME, &code, true);
  return code;
}

// ---------------------------------------------------------------------------------------------
// From a sample to discovery data
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(const DDS_ParticipantBuiltinTopicData *sample,
                                                                   DISCBuiltinTopicParticipantData *data) {
  // Fills data from the sample. The caller supplies data->parameter; it is not allocated here.
  // User data and transport information borrow the sample's storage, so the sample must outlive
  // the use of data and must not change its sequences meanwhile. After a failure the part already
  // built stays in data, to be released by the matching finalizer.
  const char *const METHOD_NAME = "DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool";
  DDSLog_precondition(SUB, METHOD_NAME,
                      sample == ((void *)0) || data == ((void *)0) || data->parameter == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  PRESParticipantParameter *parameter = data->parameter;
  // The conversions that lend the sample's storage take it as modifiable; they do not change it.
  auto *source = const_cast<Sample *>(sample);

  DDS_BuiltinTopicKey_to_mig_rtps_guidI(&sample->key, &data->guid);
  // This lends the sample's buffer to the parameter without copying it, which is why the finalizer
  // has no step for user data.
  if (DDS_UserDataQosPolicy_to_presentation_qos_policy(&source->user_data, &parameter->userData) != DDS_RETCODE_OK) {
    logSetFailure(METHOD_NAME, "user_data");
    return DDS_BOOLEAN_FALSE;
  }
  // The property array is different: it is allocated for the parameter, and the finalizer frees
  // it.
  if (DDS_PropertyQosPolicy_to_presentation_qos_policy(&sample->property, &parameter->properties) != DDS_RETCODE_OK) {
    logSetFailure(METHOD_NAME, "property");
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_TransportInfoSeq_to_presentation_sequence(&source->transport_info, &parameter->transportInfo) !=
      DDS_RETCODE_OK) {
    logSetFailure(METHOD_NAME, "transport info");
    return DDS_BOOLEAN_FALSE;
  }
  // Major goes into the high byte: 2 and 3 give 0x0203, which scalarsFromParameter splits into the
  // same pair. The operands are promoted to int for the shift, hence the cast back to 16 bits.
  parameter->protocolVersion = static_cast<uint16_t>((sample->rtps_protocol_version.major << 8) |
                                                     sample->rtps_protocol_version.minor);
  // Packed like the version, with the first byte high: bytes 1 and 2 give 0x0102.
  parameter->vendorId =
      static_cast<uint16_t>((sample->rtps_vendor_id.vendorId[0] << 8) | sample->rtps_vendor_id.vendorId[1]);
  parameter->builtinEndpointMask = sample->dds_builtin_endpoints;
  if (DDS_LocatorSeq_to_presentation_qos_policy(&sample->metatraffic_unicast_locators,
                                                &parameter->metatrafficUnicastLocators,
                                                PRES_LOCATOR_LIST_MAX_SIZE) != DDS_RETCODE_OK) {
    logSetFailure(METHOD_NAME, "metatraffic_unicast_locator");
    return DDS_BOOLEAN_FALSE;
  }
  // The multicast list again needs its own converter, the counterpart of the one used when reading
  // from discovery.
  if (DDS_BuiltinTopicSupport_locatorsToMulticastI(&sample->metatraffic_multicast_locators,
                                                   &parameter->metatrafficMulticastLocators) != DDS_RETCODE_OK) {
    logSetFailure(METHOD_NAME, "metatraffic_multicast_locators");
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_LocatorSeq_to_presentation_qos_policy(&sample->default_unicast_locators, &parameter->defaultUnicastLocators,
                                                PRES_LOCATOR_LIST_MAX_SIZE) != DDS_RETCODE_OK) {
    logSetFailure(METHOD_NAME, "default_unicast_locators");
    return DDS_BOOLEAN_FALSE;
  }
  DDS_Duration_to_ntp_time(&sample->lease_duration, &parameter->participantLivelinessLeaseDuration);
  if (DDS_ProductVersion_t_to_presentationI(&sample->product_version, &parameter->productVersion) != 0) {
    logGetFailure(METHOD_NAME, "product_version");
    return DDS_BOOLEAN_FALSE;
  }
  // The same reduction as in the other direction: a sample holding anything but ALL is announced
  // as DEFAULT.
  parameter->pluginPromiscuityKind = promiscuityOf(sample->plugin_promiscuity_kind);

  // Pairs each sample string with the address of its place in the parameter, so that the loop can
  // store a new buffer there.
  struct {
    const char *from;
    char **to;
    const char *tooLong;
    const char *resource;
  } names[] = {{sample->participant_name.name, &parameter->participantName.name,
                "participant name exceeds max length", "participant name"},
               {sample->participant_name.role_name, &parameter->participantName.roleName,
                "participant role_name exceeds max length", "participant roleName"}};
  for (const auto &name : names) {
    // Checked before allocating or copying, because the target buffer has a fixed size. The limit
    // is that of copyNameToHeap: 255 characters pass with a 256-character buffer, 256 do not. A
    // null name needs no check.
    if (name.from != nullptr && strnlen(name.from, DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE) >=
                                    static_cast<size_t>(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE)) {
      DDS_BuiltinTopicSupport_logFailureI(name.tooLong, METHOD_NAME);
      logGetFailure(METHOD_NAME, "participant_name");
      return DDS_BOOLEAN_FALSE;
    }
    // The target needs a buffer before the policy conversion after the loop. One that is already
    // present is kept, so a parameter that is filled repeatedly does not lose its earlier buffer;
    // it must then be of the full size.
    if (name.from != nullptr && *name.to == nullptr) {
      *name.to = DDS_String_alloc(DDS_BUILTIN_TOPIC_NAME_BUFFER_SIZE - 1);
      if (*name.to == nullptr) {
        DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, name.resource);
        return DDS_BOOLEAN_FALSE;
      }
    }
  }
  // Runs after the loop, when both names have passed the length check and each name that is
  // present has a target buffer.
  if (DDS_EntityNameQosPolicy_to_presentation_qos_policy(&sample->participant_name, &parameter->participantName) !=
      DDS_RETCODE_OK) {
    logGetFailure(METHOD_NAME, "participant_name");
    return DDS_BOOLEAN_FALSE;
  }
  parameter->domainId = sample->domain_id;
  DDS_ServiceQosPolicy_to_presentation_service_kind(sample->service.kind, &parameter->serviceKind);
  DDS_Duration_to_ntp_time(&sample->reachability_lease_duration, &parameter->locatorReachabilityLeaseDuration);
  parameter->vendorBuiltinEndpointMask = sample->vendor_builtin_endpoints;
  return DDS_BOOLEAN_TRUE;
}

// Releases what the reverse transform allocated: the property array and the two names. User data
// and transport information are left alone because their storage belongs to the sample, and data
// and its parameter remain the caller's.
void DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(DISCBuiltinTopicParticipantData *data) {
  if (data == nullptr || data->parameter == nullptr) {
    return;
  }
  PRESParticipantParameter *parameter = data->parameter;
  if (parameter->properties._buffer != nullptr) {
    // Frees the array alone; the strings that its entries refer to are not touched.
    QEXOsapiHeap_freeArray(parameter->properties._buffer);
  }
  // Buffer, maximum and length are reset together, so the list reads as empty and the parameter
  // can be filled again.
  parameter->properties._buffer = nullptr;
  parameter->properties._maximum = 0;
  parameter->properties._length = 0;
  DDS_String_free(parameter->participantName.name);
  DDS_String_free(parameter->participantName.roleName);
  // With null pointers here the next reverse transform allocates new name buffers instead of
  // writing into freed ones.
  parameter->participantName.name = nullptr;
  parameter->participantName.roleName = nullptr;
}
