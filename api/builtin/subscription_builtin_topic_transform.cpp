// The conversions between discovery's subscription data and the subscription built-in topic
// sample: the pooled transform of the subscription reader and the return of its buffers, the
// unpooled transform and its finalize, the reverse transform and its finalize, and the copy from
// the remote reader property of the publish/subscribe service.
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/qos/content_filter_property.h"
#include "api/qos/data_qos.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/timing_qos.h"
#include "api/seq/locator_seq.h"
#include "api/typecode/typecode_factory_internal.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/type_object_factory.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_TOPIC_SUBMODULE;
// The longest name accepted, without its terminator. Name buffers that are allocated in this file
// before their text is known are made for this many characters.
constexpr size_t kNameLimit = static_cast<size_t>(DDS_SUBSCRIPTION_BUILTIN_TOPIC_NAME_MAX_LENGTH);
// Bounds the unicast and multicast lists of both forward transforms and the unicast list of the
// reverse one. Multicast lists have a smaller bound of their own in the two helpers below.
constexpr int32_t kLocatorMax = DDS_SUBSCRIPTION_BUILTIN_TOPIC_LOCATOR_MAX;
constexpr int32_t kParameterMax = DDS_SUBSCRIPTION_BUILTIN_TOPIC_EXPRESSION_PARAMETER_MAX;

// These names go into the log lines, so that a failure in code shared by several conversions still
// tells which of them was running.
const char *const POOLED = "DDS_SubscriptionBuiltinTopicDataTransformI";
const char *const UNPOOLED = "DDS_SubscriptionBuiltinTopicDataTransform_NoPool";
const char *const REVERSE = "DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool";
const char *const FROM_PROPERTY = "DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI";

void failure(const char *method, const char *text) { DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text); }
// Returns false so that a caller can log and fail in one return statement; setFailed and
// outOfResources work the same way.
bool getFailed(const char *method, const char *member) {
  DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, member);
  return false;
}
// A conversion's result: true for OK; else its code kept in *code and "ERROR: Failed to get %s".
bool converted(DDS_ReturnCode_t rc, DDS_ReturnCode_t *code, const char *method, const char *member) {
  // *code is written on failure only. A caller that starts it at OK can tell afterwards whether a
  // conversion failed here or a hook stopped the work.
  if (rc == DDS_RETCODE_OK) return true;
  *code = rc;
  return getFailed(method, member);
}
bool setFailed(const char *method, const char *member) {
  DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, member);
  return false;
}
// Logged as a warning, where the other helpers log an error.
bool outOfResources(const char *method, const char *what) {
  DDSLog_warning(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, what);
  return false;
}

// Looks at no more than limit + 1 characters, so a very long text costs little. With a limit of
// 255, a text of 255 characters passes and one of 256 gives 256 and is refused. A null text is not
// too long; callers handle null themselves.
bool longerThan(const char *text, size_t limit) { return text != nullptr && strnlen(text, limit + 1) > limit; }

// The number of partition names a presentation partition string holds: one more than its
// separators (a trailing separator ends in the empty name); none for an empty string.
int32_t partitionCount(const PRESPartitionQosPolicy &p, size_t *length) {
  *length = 0;
  // These cases all mean no partitions, and *length stays 0 for them. The strnlen that follows is
  // bounded by _length, so the string need not have a terminator within that length.
  if (p._length == 0 || p._length == 0xFFFFFFFFu || p.str == nullptr) return 0;
  *length = strnlen(p.str, p._length);
  if (*length == 0) return 0;
  // "a,bb" gives a count of 2 and a length of 4, and "a," gives 2 and 2. The callers size the
  // pointer array from the count and the character buffer from the length plus one.
  int32_t count = 1;
  for (size_t i = 0; i < *length; ++i) {
    if (p.str[i] == ',') ++count;
  }
  return count;
}

// One text or one parameter is enough. Without either, the content filter hooks return early and
// leave the sample's filter property as it is.
bool hasContentFilter(const PRESContentFilterProperty &cf) {
  return cf.contentFilterName != nullptr || cf.relatedTopicName != nullptr || cf.filterName != nullptr ||
         cf.filterExpression != nullptr || cf.parameterCount > 0;
}

// The four-slot multicast list through the sixteen-slot form of the locator conversions.
DDS_ReturnCode_t multicastFromPresentation(DDS_LocatorSeq *seq, const PRESMulticastLocatorQosPolicy &src) {
  // Zeroed, so the slots beyond the copied ones hold no stray data.
  PRESLocatorQosPolicy wide{};
  // The count is tested before the loop uses it, because it indexes both fixed arrays. A list of 5
  // for the four slots gives BAD_PARAMETER, and the sequence is not touched.
  if (src.count < 0 || src.count > PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE) return DDS_RETCODE_BAD_PARAMETER;
  wide.count = src.count;
  for (int32_t i = 0; i < src.count; ++i) wide.locators[i] = src.locators[i];
  return DDS_LocatorSeq_from_presentation_qos_policy(seq, &wide);
}

// The limit passed to the conversion is the size of the small list, which keeps the copy loop
// inside dst. On failure dst is left unchanged.
DDS_ReturnCode_t multicastToPresentation(const DDS_LocatorSeq *seq, PRESMulticastLocatorQosPolicy *dst) {
  PRESLocatorQosPolicy wide{};
  const DDS_ReturnCode_t rc =
      DDS_LocatorSeq_to_presentation_qos_policy(seq, &wide, PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE);
  if (rc != DDS_RETCODE_OK) return rc;
  dst->count = wide.count;
  for (int32_t i = 0; i < wide.count; ++i) dst->locators[i] = wide.locators[i];
  return DDS_RETCODE_OK;
}

// The fixed-size members both forward transforms and the property copy fill alike, in their order
// from durability on; the variable-size ones are left to the caller's hooks.
struct ForwardHooks {
  virtual ~ForwardHooks() = default;
  // A hook that returns false must have logged the reason itself, since fillMembers just stops.
  // fillMembers also has no return code for a failed hook; an implementation that needs one has to
  // keep it, as OwnHooks does.
  virtual bool userData() = 0;
  virtual bool partition() = 0;
  virtual bool topicData() = 0;
  virtual bool groupData() = 0;
  // Type code and type object share one hook because the pooled form may derive the first from the
  // second.
  virtual bool typeCodeAndObject() = 0;
  virtual bool locators() = 0;
  virtual bool contentFilter() = 0;
  virtual bool property() = 0;
  virtual bool subscriptionName() = 0;
};

// The members of the table from durability to type_consistency. Not the keys and names.
bool fillMembers(DDS_SubscriptionBuiltinTopicData *out, const PRESPsSubscriptionParameter &p, ForwardHooks &hooks,
                 const char *method, DDS_ReturnCode_t *code) {
  // Stops at the first failure and undoes nothing. Members filled so far, with the buffers lent to
  // them, stay on the sample, and the finalize that matches the transform releases them.
  if (!converted(DDS_DurabilityQosPolicy_from_presentation_qos_policy(&out->durability, &p.durabilityQosPolicy), code,
                 method, "durability")) {
    return false;
  }
  // The duration conversions give no result that is tested here, so these two members cannot stop
  // the transform.
  DDS_Duration_from_ntp_time(&out->deadline.period, &p.deadlineQosPolicy.period);
  DDS_Duration_from_ntp_time(&out->latency_budget.duration, &p.latencyBudgetQosPolicy.duration);
  if (!converted(LivelinessQosPolicy_from_presentation_qos_policy(&out->liveliness, &p.livelinessQosPolicy), code, method, "liveliness")) return false;
  if (!converted(DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&out->reliability, &p.reliabilityQosPolicy), code, method, "reliability")) return false;
  if (!converted(OwnershipQosPolicy_from_presentation_qos_policy(&out->ownership, &p.ownershipQosPolicy), code, method, "ownership")) return false;
  if (!converted(DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&out->destination_order,
                                                                 &p.destinationOrderQosPolicy), code, method, "destination_order")) return false;
  if (!hooks.userData()) return false;
  DDS_Duration_from_ntp_time(&out->time_based_filter.minimum_separation, &p.minimumSeparation);
  if (!converted(PresentationQosPolicy_from_presentation_qos_policy(&out->presentation, &p.presentationQosPolicy), code, method, "presentation")) return false;
  // The order matters to the implementations: the property copy does its remaining work inside
  // property(), which has to be the last hook called before the service.
  if (!hooks.partition() || !hooks.topicData() || !hooks.groupData() || !hooks.typeCodeAndObject() ||
      !hooks.locators() || !hooks.contentFilter() || !hooks.property()) {
    return false;
  }
  DDS_GUID_copy_from_pres_guid(&out->virtual_guid, &p.virtualGuid);
  if (!converted(DDS_ServiceQosPolicy_from_presentation_qos_policy(&out->service, &p.serviceQosPolicy), code, method, "service")) return false;
  // The version is packed with the major number in the high byte: 0x0203 gives major 2 and minor
  // 3. The reverse transform packs it again as 2 * 256 + 3.
  out->rtps_protocol_version.major = static_cast<DDS_Octet>(p.protocolVersion >> 8);
  out->rtps_protocol_version.minor = static_cast<DDS_Octet>(p.protocolVersion & 0xFF);
  DDS_VendorId_t_from_presentationI(&out->rtps_vendor_id, &p.vendorId);
  // This conversion returns an int that is 0 for success and not a return code, so the error code
  // is set by hand.
  if (DDS_ProductVersion_t_from_presentationI(&out->product_version, &p.productVersion) != 0) {
    *code = DDS_RETCODE_ERROR;
    return getFailed(method, "product_version");
  }
  // The flags are brought to the two boolean constants, so a non-zero value other than 1 does not
  // reach the sample.
  out->disable_positive_acks = p.disableAcks != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  out->expects_inline_qos = p.expectsInlineQos != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  out->receive_queue_size = p.recvQueueSize;
  out->is_incompatible = p.unknownMustUnderstandParameter != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (!hooks.subscriptionName()) return false;
  if (!converted(DDS_TypeConsistencyEnforcementQosPolicy_from_presentation_qos_policy(&out->type_consistency,
                                                                           &p.typeConsistency), code, method, "type_consistency")) return false;
  return true;
}

// Needs a non-null in.parameter, which both callers have checked.
void fillKeys(DDS_SubscriptionBuiltinTopicData *out, const DISCBuiltinTopicSubscriptionData &in) {
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&out->key, &in.guid);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&out->participant_key, &in.participantGuid);
  // There is no GUID for the subscriber itself in the data used here. Its key starts as the
  // participant's GUID and then gets the group's object ID, so the two calls must stay in this
  // order.
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&out->subscriber_key, &in.participantGuid);
  DDS_BuiltinTopicKey_set_object_idI(&out->subscriber_key, in.parameter->groupObjectID);
}

// A name of the parameter into the sample's own string; names of 256 or more characters are refused.
bool copyNameInto(char *own, const char *theirs, const char *missing, const char *member, const char *method) {
  // The destination is the sample's or the parameter's existing string. Nothing is allocated here,
  // so it must already have room for kNameLimit characters and a terminator; null means it was
  // never set up.
  if (own == nullptr) {
    failure(method, missing);
    return false;
  }
  // Unlike the subscription name, a topic or type name is required, so null is a bad parameter
  // here.
  if (theirs == nullptr || longerThan(theirs, kNameLimit)) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, member);
    return false;
  }
  // The length was limited above, and the extra byte carries the terminator. memmove also allows
  // the two strings to overlap.
  std::memmove(own, theirs, std::strlen(theirs) + 1);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The pooled members
// ---------------------------------------------------------------------------------------------

// The subscription name and role name into the sample, each given its room by nameString (own
// string, theirs, the text logged when it is too long) first.
template <class NameString>
bool fillSubscriptionName(DDS_SubscriptionBuiltinTopicData *out, const PRESPsSubscriptionParameter &p,
                          const char *method, NameString nameString) {
  // Both names get their room before the conversion, which then fills them in one call. If the
  // second one fails, the room given to the first stays on the sample for the finalize. A null
  // source name gets no room.
  if (!nameString(&out->subscription_name.name, p.subscriptionName.name, "subscription name exceeds max length") ||
      !nameString(&out->subscription_name.role_name, p.subscriptionName.roleName,
                  "subscription roleName exceeds max length")) {
    return false;
  }
  if (DDS_EntityNameQosPolicy_from_presentation_qos_policy(&out->subscription_name, &p.subscriptionName) !=
      DDS_RETCODE_OK) {
    return getFailed(method, "subscription_name");
  }
  return true;
}

// Buffers come from the reader's record and are lent to the sample. Each one is either hung on the
// sample, where the pooled finalize finds it, or returned on the spot when that fails.
struct PooledHooks final : ForwardHooks {
  DDS_SubscriptionBuiltinTopicData *out;
  // Held by reference, so the parameter must outlive the hooks. They are built on the stack for a
  // single transform.
  const PRESPsSubscriptionParameter &p;
  DDS_SubscriptionBuiltinTopicDataPool *pool;
  // When false, the caller borrows the names, and a type code without a usable serialized size is
  // treated as absent.
  bool copyNames;

  PooledHooks(DDS_SubscriptionBuiltinTopicData *o, const PRESPsSubscriptionParameter &param,
              DDS_SubscriptionBuiltinTopicDataPool *r, bool c)
      : out(o), p(param), pool(r), copyNames(c) {}

  // Shared by user, topic and group data. Data that is not empty needs a pool and a length within
  // the reader's limit, then a buffer is lent and the conversion copies into it. Empty data takes
  // no buffer, but the conversion still runs so that the policy reflects the empty source.
  template <class Policy>
  bool data(Policy *policy, const PRESSequenceOctet &src, REDAFastBufferPool *from, int32_t maxLength,
            const char *nullPool, const char *unmatched, const char *label, const char *loan, const char *member,
            int (*convert)(Policy *, const PRESSequenceOctet *)) {
    if (src._length > 0) {
      if (from == nullptr) {
        failure(POOLED, nullPool);
        return false;
      }
      // The sign is tested first because the cast would turn a limit of -1 into 4294967295 and let
      // nearly any length through.
      if (maxLength < 0 || src._length > static_cast<uint32_t>(maxLength)) {
        failure(POOLED, unmatched);
        return false;
      }
      // The loan covers the capacity of the pool's buffer and not just the bytes of this sample.
      if (!DDS_BuiltinTopicSupport_lendI(&policy->value, from, DDS_BuiltinTopicSupport_getPoolCapacityI(from, 1),
                                         nullPool, label, loan, POOLED)) {
        return false;
      }
    }
    // If the conversion fails, the loan is not taken back here. It stays on the sequence, and the
    // finalize returns it.
    if (convert(policy, &src) != 0) return getFailed(POOLED, member);
    return true;
  }

  bool userData() override {
    return data(&out->user_data, p.userDataQosPolicy, pool->userDataPool, pool->userDataMaxLength, "NULL userDataPool",
                "unmatched user data max length", "user data", "loan contiguous userDataPool", "user_data",
                &DDS_UserDataQosPolicy_from_presentation_qos_policy);
  }
  bool topicData() override {
    return data(&out->topic_data, p.topicDataQosPolicy, pool->topicDataPool, pool->topicDataMaxLength,
                "NULL topicDataPool", "unmatched topic data max length", "topic data", "loan contiguous topicDataPool",
                "topic_data",
                &DDS_TopicDataQosPolicy_from_presentation_qos_policy);
  }
  bool groupData() override {
    return data(&out->group_data, p.groupDataQosPolicy, pool->groupDataPool, pool->groupDataMaxLength,
                "NULL groupDataPool", "unmatched group data max length", "group data", "loan contiguous groupDataPool",
                "group_data",
                &DDS_GroupDataQosPolicy_from_presentation_qos_policy);
  }

  bool partition() override {
    size_t length = 0;
    const int32_t count = partitionCount(p.partitionQosPolicy, &length);
    // No buffers are taken for an empty partition list, so the finalize has nothing to return for
    // it.
    if (count == 0) {
      DDS_StringSeq_set_length(&out->partition.name, 0);
      return true;
    }
    if (pool->partitionPool == nullptr || pool->partitionStringPtrPool == nullptr) {
      failure(POOLED, "NULL partitionPool");
      return false;
    }
    // "a,bb" needs 2 pointers and 5 bytes: each separator's place can hold one name's terminator,
    // and the extra byte holds the last one. Exceeding either limit refuses the sample instead of
    // cutting the list short.
    if (pool->partitionMaxLength < 1 || length + 1 > static_cast<size_t>(pool->partitionMaxLength) ||
        count > pool->maxPartitions) {
      failure(POOLED, "unmatched partition max length");
      return false;
    }
    void *pointers = nullptr;
    if (!DDS_BuiltinTopicSupport_takeBufferI(&pointers, pool->partitionStringPtrPool, "NULL partitionPool",
                                             "partition string", POOLED)) {
      return false;
    }
    void *names = nullptr;
    // The pointer array is not on the sample yet, so if this second buffer cannot be had, the
    // array must be returned here or it is lost to the pool.
    if (!DDS_BuiltinTopicSupport_takeBufferI(&names, pool->partitionPool, "NULL partitionPool",
                                             "partition string buffer", POOLED)) {
      REDAFastBufferPool_returnBuffer(pool->partitionStringPtrPool, pointers);
      return false;
    }
    char **elements = static_cast<char **>(pointers);
    elements[0] = static_cast<char *>(names);  // where the return finds the name buffer
    // The loan is declared with the full size of the pool's buffer, while count is the number of
    // names in this sample.
    const DDS_Long capacity = DDS_BuiltinTopicSupport_getPoolCapacityI(pool->partitionStringPtrPool, sizeof(char *));
    if (DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(
            &out->partition, &p.partitionQosPolicy, elements, count, capacity, static_cast<char *>(names),
            static_cast<DDS_UnsignedLong>(pool->partitionMaxLength)) != 0) {
      // Two failures look alike from the return value, so the sequence is asked whose buffer it
      // holds. If it holds ours, the loan stands and the finalize will return both buffers;
      // returning them here as well would give them back twice.
      if (DDS_StringSeq_get_contiguous_buffer(&out->partition.name) != elements) {
        // The loan itself was refused: both buffers are still ours.
        REDAFastBufferPool_returnBuffer(pool->partitionPool, names);
        REDAFastBufferPool_returnBuffer(pool->partitionStringPtrPool, pointers);
      } else {
        // The conversion may have written other pointers before it failed. The first slot is set
        // again because the finalize takes the name buffer from there.
        elements[0] = static_cast<char *>(names);
      }
      return getFailed(POOLED, "partition");
    }
    return true;
  }

  bool typeCodeAndObject() override {
    const QEXCdrTypeCode *tc = p.typeCode;
    // With borrowed names, a type code that has no serialized size or raises an exception is
    // dropped instead of failing the sample. The type object below can still supply one.
    if (tc != nullptr && !copyNames) {
      DDS_ExceptionCode_t ex = 0;
      if (DDS_TypeCode_get_serialized_size(tc, &ex) == 0 || ex != 0) tc = nullptr;
    }
    if (tc != nullptr) {
      if (pool->typeCodePool == nullptr) {
        failure(POOLED, "NULL typeCodePool");
        return false;
      }
      DDS_ExceptionCode_t ex = 0;
      const DDS_UnsignedLong size = DDS_TypeCode_get_serialized_size(tc, &ex);
      // A type code that is too large costs only a warning. With a limit of 2048 and a size of
      // 3000 the member stays unset, and the code below tries to derive a type code from the type
      // object.
      if (ex != 0 || pool->typeCodeMaxLength < 0 || size > static_cast<DDS_UnsignedLong>(pool->typeCodeMaxLength)) {
        DDSLog_warning(SUB, POOLED, &QEX_LOG_ANY_FAILURE_s, "unmatched type code max serialized length");
      } else {
        void *buffer = nullptr;
        if (!DDS_BuiltinTopicSupport_takeBufferI(&buffer, pool->typeCodePool, "NULL typeCodePool", "type code",
                                                 POOLED)) {
          return false;
        }
        // The clone is written into the pool's buffer, not into new memory. The finalize later
        // hands the type code pointer itself back to the pool, so it has to be the address of that
        // buffer.
        DDS_TypeCode *clone = static_cast<DDS_TypeCode *>(buffer);
        DDS_TypeCodeFactory_clone_tc_no_mem(DDS_TypeCodeFactory_get_instance(), tc, DDS_BOOLEAN_FALSE, &clone,
                                            static_cast<DDS_UnsignedLong>(pool->typeCodeMaxLength), &ex);
        // The buffer is not on the sample yet, so it goes back to the pool here. This failure ends
        // the transform, while an oversized type code does not.
        if (ex != 0) {
          REDAFastBufferPool_returnBuffer(pool->typeCodePool, buffer);
          DDSLog_warning(SUB, POOLED, &QEX_LOG_ANY_FAILURE_s, "typecode clone");
          return false;
        }
        out->type_code = clone;
      }
    }
    if (p.typeObject != nullptr) {
      if (pool->typeObjectFactory == nullptr) {
        failure(POOLED, "NULL typeObjectFactory");
        return false;
      }
      // The copy is made through the reader's factory, and the finalize must delete it through the
      // same factory.
      out->type = QEXCdrTypeObjectFactory_copyTypeObject(pool->typeObjectFactory, p.typeObject, 0);
      if (out->type == nullptr) {
        failure(POOLED, "copy TypeObject");
        return false;
      }
      // Reached when the source had no type code or it was skipped above. It relies on the sample
      // arriving with a null type_code, as the finalize leaves it.
      if (out->type_code == nullptr) {
        out->type_code = DDS_TypeObject_convert_to_typecode(out->type);
        // Logged but not fatal: the sample goes on with its type object and without a type code.
        if (out->type_code == nullptr) {
          DDSLog_error(SUB, POOLED, &QEX_LOG_CREATION_FAILURE_s, "TypeCode from TypeObject");
        }
      }
    }
    return true;
  }

  // Only lends the room; the caller runs the conversion. A count of 0 or less succeeds without a
  // loan.
  bool locatorList(DDS_LocatorSeq *seq, int32_t count, REDAFastBufferPool *from, const char *nullPool,
                   const char *unmatched, const char *label, const char *loan) {
    if (count <= 0) return true;
    if (from == nullptr) {
      failure(POOLED, nullPool);
      return false;
    }
    // The pool's buffers were made for exactly this maximum, so a list that passes the test fits
    // in one.
    if (count > kLocatorMax) {
      failure(POOLED, unmatched);
      return false;
    }
    return DDS_BuiltinTopicSupport_lendI(seq, from, DDS_BuiltinTopicSupport_getPoolCapacityI(from, sizeof(DDS_Locator_t)),
                                         nullPool, label, loan, POOLED);
  }

  bool locators() override {
    // A non-zero flag says that there are no unicast locators, whatever count holds, and the list
    // is then left alone.
    if (p.unicastLocatorEmpty == 0) {
      if (!locatorList(&out->unicast_locators, p.unicastLocator.count, pool->unicastLocatorsPool,
                       "NULL unicastLocatorsPool", "unmatched unicast locators max length", "unicast locators",
                       "loan unicast_locators")) {
        return false;
      }
      if (p.unicastLocator.count > 0 &&
          DDS_LocatorSeq_from_presentation_qos_policy(&out->unicast_locators, &p.unicastLocator) != DDS_RETCODE_OK) {
        return getFailed(POOLED, "unicast_locator");
      }
    }
    // Multicast has no such flag, so the count alone decides. The smaller limit of the four-slot
    // source list is tested later, in multicastFromPresentation.
    if (!locatorList(&out->multicast_locators, p.multicastLocator.count, pool->multicastLocatorsPool,
                     "NULL multicastcastLocatorsPool", "unmatched multicastcast locators max length",
                     "multicast locators", "loan multicast_locators")) {
      return false;
    }
    if (p.multicastLocator.count > 0 &&
        multicastFromPresentation(&out->multicast_locators, p.multicastLocator) != DDS_RETCODE_OK) {
      return getFailed(POOLED, "multicast_locator");
    }
    return true;
  }

  bool contentFilter() override {
    const PRESContentFilterProperty &cf = p.contentFilterProperty;
    if (!hasContentFilter(cf)) return true;
    DDS_ContentFilterProperty_t &dst = out->content_filter_property;
    // Everything the filter holds as text goes into one buffer, and it is taken only when there is
    // a content filter name. The test on cf.length therefore covers the property as a whole and
    // not just this name.
    if (cf.contentFilterName != nullptr) {
      if (pool->contentFilterTopicNamePool == nullptr) {
        failure(POOLED, "NULL contentFilterTopicNamePool");
        return false;
      }
      if (cf.length < 0 || cf.length > pool->contentFilterPropertyMaxLength) {
        failure(POOLED, "unmatched content filter property max length");
        return false;
      }
      void *buffer = nullptr;
      if (!DDS_BuiltinTopicSupport_takeBufferI(&buffer, pool->contentFilterTopicNamePool,
                                               "NULL contentFilterTopicNamePool", "content filter properties",
                                               POOLED)) {
        return false;
      }
      // Attached to the sample at once, so that a failure further down leaves the buffer where the
      // finalize finds it.
      dst.content_filter_topic_name = static_cast<char *>(buffer);
    }
    if (cf.parameterCount > 0) {
      if (pool->expressionParametersPtrPool == nullptr) {
        failure(POOLED, "NULL expressionParametersPtrPool");
        return false;
      }
      const int32_t capacity =
          DDS_BuiltinTopicSupport_getPoolCapacityI(pool->expressionParametersPtrPool, sizeof(char *));
      // The limit is the number of pointers that fit in a buffer of the pool, which was sized for
      // the fixed maximum of parameters.
      if (cf.parameterCount > capacity) {
        failure(POOLED, "unmatched expression parameters max length");
        return false;
      }
      if (!DDS_BuiltinTopicSupport_lendI(&dst.expression_parameters, pool->expressionParametersPtrPool, capacity,
                                         "NULL expressionParametersPtrPool", "content filter parameters",
                                         "loan expression_parameters", POOLED)) {
        return false;
      }
    }
    // Works in the buffers attached above and is told the size of the text buffer. If it fails,
    // they remain on the sample for the finalize.
    if (DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI(&dst, &cf,
                                                                        pool->contentFilterPropertyMaxLength) !=
        DDS_RETCODE_OK) {
      return getFailed(POOLED, "content_filter_property");
    }
    return true;
  }

  bool property() override {
    const PRESPropertyQosPolicy &src = p.propertyQosPolicy;
    // Without properties no buffer is taken, and a sample whose list is not loaned is skipped by
    // the finalize.
    if (src._length == 0) {
      DDS_PropertySeq_set_length(&out->property.value, 0);
      return true;
    }
    if (pool->propertyPool == nullptr) {
      failure(POOLED, "NULL propertyPool");
      return false;
    }
    void *buffer = REDAFastBufferPool_getBuffer(pool->propertyPool);
    if (buffer == nullptr) {
      failure(POOLED, "NULL property buffer");
      return false;
    }
    // A buffer from the pool is raw memory and may hold old pointers. Every slot is cleared, up to
    // the list's maximum, because the finalize frees the strings of the entries it finds.
    DDS_Property_t *slots = static_cast<DDS_Property_t *>(buffer);
    for (int32_t i = 0; i < pool->propertyListMaxLength; ++i) {
      slots[i].name = nullptr;
      slots[i].value = nullptr;
      slots[i].propagate = 0;
    }
    // The loan starts with length 0 and offers all the slots. If it is refused, the sample knows
    // nothing of the buffer, so it is returned here.
    if (!DDS_PropertySeq_loan_contiguous(&out->property.value, slots, 0, pool->propertyListMaxLength)) {
      REDAFastBufferPool_returnBuffer(pool->propertyPool, buffer);
      failure(POOLED, "loan contiguous propertyPool");
      return false;
    }
    // Strings already duplicated for entries within the list's length stay on the sample; the
    // finalize frees them before it returns the list.
    if (DDS_PropertyQosPolicy_from_presentation_qos_policy(&out->property, &src) != DDS_RETCODE_OK) {
      return getFailed(POOLED, "property");
    }
    return true;
  }

  bool nameString(char **own, const char *theirs, const char *tooLong) {
    // A missing name is normal: no buffer is taken, and *own keeps its value.
    if (theirs == nullptr) return true;
    if (pool->subscriptionNamePool == nullptr) {
      failure(POOLED, "NULL subscriptionNamePool");
      return false;
    }
    if (longerThan(theirs, kNameLimit)) {
      failure(POOLED, tooLong);
      return false;
    }
    // A new buffer is taken each time and replaces what *own held, so the sample must come in
    // without a name buffer from earlier use. The finalize sees to that by returning both strings.
    void *buffer = nullptr;
    if (!DDS_BuiltinTopicSupport_takeBufferI(&buffer, pool->subscriptionNamePool, "NULL subscriptionNamePool",
                                             "subscription name", POOLED)) {
      return false;
    }
    *own = static_cast<char *>(buffer);
    return true;
  }

  bool subscriptionName() override {
    return fillSubscriptionName(out, p, POOLED, [this](char **own, const char *theirs, const char *tooLong) {
      return nameString(own, theirs, tooLong);
    });
  }
};

// ---------------------------------------------------------------------------------------------
// The unpooled members: heap buffers sized to the data
// ---------------------------------------------------------------------------------------------

void *allocateAligned(size_t size, size_t alignment, const char *typeName) {
  // Failure shows as a null block and not through the ignored result. A request for 0 bytes is
  // raised to 1. The block must be released with QEXOsapiHeap_freeBufferAligned.
  void *block = nullptr;
  (void)QEXOsapiHeap_allocateBufferAligned(&block, size == 0 ? 1 : size, static_cast<int>(alignment), typeName);
  return block;
}

// Does the work of the pooled hooks with heap memory sized to the data. What is allocated here
// must match what the unpooled finalize releases, member by member, since strings, aligned blocks
// and type objects each have their own release call.
struct HeapHooks final : ForwardHooks {
  DDS_SubscriptionBuiltinTopicData *out;
  const PRESPsSubscriptionParameter &p;

  HeapHooks(DDS_SubscriptionBuiltinTopicData *o, const PRESPsSubscriptionParameter &param) : out(o), p(param) {}

  template <class Policy>
  bool data(Policy *policy, const PRESSequenceOctet &src, const char *label, const char *member,
            int (*convert)(Policy *, const PRESSequenceOctet *)) {
    if (src._length > 0) {
      // The sequence counts in signed DDS_Long, so a longer source could not be described by the
      // loan's maximum.
      if (src._length > 0x7FFFFFFFu) return getFailed(UNPOOLED, member);
      void *buffer = allocateAligned(src._length, 1, "unsigned char");
      if (buffer == nullptr) return outOfResources(UNPOOLED, label);
      // If the loan is refused, the buffer has no owner and is freed here. Once it is accepted,
      // the finalize finds the buffer through the sequence.
      if (!policy->value.loan_contiguous(static_cast<DDS_Octet *>(buffer), 0, static_cast<DDS_Long>(src._length))) {
        QEXOsapiHeap_freeBufferAligned(buffer);
        return getFailed(UNPOOLED, member);
      }
    }
    if (convert(policy, &src) != 0) return getFailed(UNPOOLED, member);
    return true;
  }

  bool userData() override {
    return data(&out->user_data, p.userDataQosPolicy, "user data", "user_data",
                &DDS_UserDataQosPolicy_from_presentation_qos_policy);
  }
  bool topicData() override {
    return data(&out->topic_data, p.topicDataQosPolicy, "topic data", "topic_data",
                &DDS_TopicDataQosPolicy_from_presentation_qos_policy);
  }
  bool groupData() override {
    return data(&out->group_data, p.groupDataQosPolicy, "group data", "group_data",
                &DDS_GroupDataQosPolicy_from_presentation_qos_policy);
  }

  bool partition() override {
    size_t length = 0;
    const int32_t count = partitionCount(p.partitionQosPolicy, &length);
    if (count == 0) {
      DDS_StringSeq_set_length(&out->partition.name, 0);
      return true;
    }
    // Sized exactly: "a,bb" gets 2 pointers here and 5 bytes of characters below.
    void *pointers = allocateAligned(static_cast<size_t>(count) * sizeof(char *), alignof(char *), "char *");
    if (pointers == nullptr) return outOfResources(UNPOOLED, "partition string");
    void *names = allocateAligned(length + 1, 1, "unsigned char");
    if (names == nullptr) {
      QEXOsapiHeap_freeBufferAligned(pointers);
      return outOfResources(UNPOOLED, "partition string buffer");
    }
    char **elements = static_cast<char **>(pointers);
    elements[0] = static_cast<char *>(names);
    // The count is passed twice, because here the array has no spare slots: the number of names
    // and the capacity are the same.
    if (DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(&out->partition, &p.partitionQosPolicy, elements,
                                                                     count, count, static_cast<char *>(names),
                                                                     static_cast<DDS_UnsignedLong>(length + 1)) != 0) {
      // The same distinction as in the pooled hook. A refused loan leaves both blocks to be freed
      // here; an accepted one leaves them to the finalize, which needs the first slot restored.
      if (DDS_StringSeq_get_contiguous_buffer(&out->partition.name) != elements) {
        QEXOsapiHeap_freeBufferAligned(names);
        QEXOsapiHeap_freeBufferAligned(pointers);
      } else {
        elements[0] = static_cast<char *>(names);
      }
      return getFailed(UNPOOLED, "partition");
    }
    return true;
  }

  bool typeCodeAndObject() override {
    if (p.typeCode != nullptr) {
      DDS_ExceptionCode_t ex = 0;
      // Success is judged by the returned pointer; the exception code is not looked at.
      out->type_code = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), p.typeCode, &ex);
      if (out->type_code == nullptr) return getFailed(UNPOOLED, "clone typecode");
    }
    if (p.typeObject != nullptr) {
      // No factory is passed, since there is no reader record here, and the finalize deletes the
      // copy without one too. Unlike the pooled hook, this one does not derive a missing type code
      // from the type object.
      out->type = QEXCdrTypeObjectFactory_copyTypeObject(nullptr, p.typeObject, 1);
      if (out->type == nullptr) {
        failure(UNPOOLED, "copy TypeObject");
        return false;
      }
    }
    return true;
  }

  bool locatorList(DDS_LocatorSeq *seq, int32_t count, const char *label, const char *loan) {
    if (count <= 0) return true;
    if (count > kLocatorMax) {
      failure(UNPOOLED, loan);
      return false;
    }
    void *buffer = allocateAligned(static_cast<size_t>(count) * sizeof(DDS_Locator_t), alignof(DDS_Locator_t),
                                   "DDS_Locator_t");
    if (buffer == nullptr) return outOfResources(UNPOOLED, label);
    DDS_Locator_t *locators = static_cast<DDS_Locator_t *>(buffer);
    // The block is raw memory, so each locator is constructed in place before the sequence may use
    // it.
    for (int32_t i = 0; i < count; ++i) new (&locators[i]) DDS_Locator_t();
    if (!DDS_LocatorSeq_loan_contiguous(seq, locators, 0, count)) {
      // The locators are destroyed before their memory is freed, the same order the finalize
      // keeps.
      for (int32_t i = 0; i < count; ++i) locators[i].~DDS_Locator_t();
      QEXOsapiHeap_freeBufferAligned(buffer);
      failure(UNPOOLED, loan);
      return false;
    }
    return true;
  }

  bool locators() override {
    // The flag and the counts are read as in the pooled hook: a non-zero flag skips the unicast
    // list, and a list without locators is not converted.
    if (p.unicastLocatorEmpty == 0) {
      if (!locatorList(&out->unicast_locators, p.unicastLocator.count, "unicast locators", "loan unicast_locators")) {
        return false;
      }
      if (p.unicastLocator.count > 0 &&
          DDS_LocatorSeq_from_presentation_qos_policy(&out->unicast_locators, &p.unicastLocator) != DDS_RETCODE_OK) {
        return getFailed(UNPOOLED, "unicast_locator");
      }
    }
    if (!locatorList(&out->multicast_locators, p.multicastLocator.count, "multicast locators",
                     "loan multicast_locators")) {
      return false;
    }
    if (p.multicastLocator.count > 0 &&
        multicastFromPresentation(&out->multicast_locators, p.multicastLocator) != DDS_RETCODE_OK) {
      return getFailed(UNPOOLED, "multicast_locator");
    }
    return true;
  }

  // Provides room for a text of the same length and copies nothing; the conversion that follows
  // fills it. A null source leaves *own alone.
  bool heapText(char **own, const char *theirs, const char *label) {
    if (theirs == nullptr) return true;
    *own = DDS_String_alloc(std::strlen(theirs));
    if (*own == nullptr) return outOfResources(UNPOOLED, label);
    return true;
  }

  bool contentFilter() override {
    const PRESContentFilterProperty &cf = p.contentFilterProperty;
    if (!hasContentFilter(cf)) return true;
    DDS_ContentFilterProperty_t &dst = out->content_filter_property;
    // Each text gets a heap string of its own, where the pooled form packs them into one buffer.
    // If one allocation fails, the earlier strings stay on the sample and the finalize frees them.
    if (!heapText(&dst.content_filter_topic_name, cf.contentFilterName, "content filter properties") ||
        !heapText(&dst.related_topic_name, cf.relatedTopicName, "related topic name") ||
        !heapText(&dst.filter_class_name, cf.filterName, "content filter class name") ||
        !heapText(&dst.filter_expression, cf.filterExpression, "content filter expression")) {
      return false;
    }
    char *parameterBuffer = nullptr;
    DDS_Long parameterBytes = 0;
    if (cf.parameterCount > 0) {
      // The count is limited before it sizes the pointer array, and a positive count without
      // parameter text is refused.
      if (cf.parameterCount > kParameterMax || cf.parameters == nullptr) {
        return getFailed(UNPOOLED, "content_filter_property");
      }
      void *pointers = allocateAligned(static_cast<size_t>(cf.parameterCount) * sizeof(char *), alignof(char *),
                                       "char *");
      if (pointers == nullptr) return outOfResources(UNPOOLED, "content filter parameters");
      // The strings' room: the property's total less the four texts and their terminators.
      int64_t room = cf.length;
      // With a property length of 36 and texts of 4, 5, 6 and 10 characters, 5 + 6 + 7 + 11 = 29
      // bytes are taken off and 7 are left for the parameters. The sum is kept in 64 bits so that
      // it can go below zero without wrapping.
      for (const char *text : {cf.contentFilterName, cf.relatedTopicName, cf.filterName, cf.filterExpression}) {
        room -= static_cast<int64_t>(text != nullptr ? std::strlen(text) : 0) + 1;
      }
      // Nothing left for the parameters means that length and count do not agree. The pointer
      // array is not on the sample yet and is freed here.
      if (room <= 0 || room > 0x7FFFFFFF) {
        QEXOsapiHeap_freeBufferAligned(pointers);
        return getFailed(UNPOOLED, "content_filter_property");
      }
      parameterBuffer = static_cast<char *>(allocateAligned(static_cast<size_t>(room), 1, "char"));
      if (parameterBuffer == nullptr) {
        QEXOsapiHeap_freeBufferAligned(pointers);
        return outOfResources(UNPOOLED, "content filter parameters");
      }
      parameterBytes = static_cast<DDS_Long>(room);
      char **elements = static_cast<char **>(pointers);
      elements[0] = parameterBuffer;  // where the finalize finds the strings' buffer
      // After this loan the sample answers for both blocks. Until then, each failure path has to
      // free them itself.
      if (!DDS_StringSeq_loan_contiguous(&dst.expression_parameters, elements, 0, cf.parameterCount)) {
        QEXOsapiHeap_freeBufferAligned(parameterBuffer);
        QEXOsapiHeap_freeBufferAligned(pointers);
        return getFailed(UNPOOLED, "content_filter_property");
      }
    }
    // Without parameters the buffer is null and its size 0.
    if (DDS_ContentFilterProperty_from_presentation_qos_policy(&dst, &cf, parameterBuffer, parameterBytes) !=
        DDS_RETCODE_OK) {
      return getFailed(UNPOOLED, "content_filter_property");
    }
    return true;
  }

  bool property() override {
    const PRESPropertyQosPolicy &src = p.propertyQosPolicy;
    // Here the list lives in the sequence's own storage, not in a loan, so the finalize can leave
    // it to the policy's own finalize. Only a length that fits DDS_Long is used for sizing.
    if (src._length > 0 && src._length <= 0x7FFFFFFFu) {
      if (!DDS_PropertySeq_set_maximum(&out->property.value, static_cast<DDS_Long>(src._length)) ||
          !DDS_PropertySeq_set_length(&out->property.value, static_cast<DDS_Long>(src._length))) {
        return getFailed(UNPOOLED, "property");
      }
    }
    if (DDS_PropertyQosPolicy_from_presentation_qos_policy(&out->property, &src) != DDS_RETCODE_OK) {
      return getFailed(UNPOOLED, "property");
    }
    return true;
  }

  bool nameString(char **own, const char *theirs, const char *tooLong) {
    if (theirs == nullptr) return true;
    if (longerThan(theirs, kNameLimit)) {
      failure(UNPOOLED, tooLong);
      return false;
    }
    // A string that the sample already has is kept and written over, so it must have room for
    // kNameLimit characters. The pooled hook, in contrast, takes a new buffer each time.
    if (*own == nullptr) {
      *own = DDS_String_alloc(kNameLimit);
      if (*own == nullptr) return outOfResources(UNPOOLED, "subscription name");
    }
    return true;
  }

  bool subscriptionName() override {
    return fillSubscriptionName(out, p, UNPOOLED, [this](char **own, const char *theirs, const char *tooLong) {
      return nameString(own, theirs, tooLong);
    });
  }
};

// ---------------------------------------------------------------------------------------------
// The members of the property copy: the sample's own storage
// ---------------------------------------------------------------------------------------------

struct OwnHooks final : ForwardHooks {
  // No buffers are provided here, unlike in the other two hook types: the conversions work
  // directly on the sample's own members, so the sample has to be one that owns its storage.
  DDS_SubscriptionBuiltinTopicData *out;
  const PRESPsSubscriptionParameter &p;
  // The hooks can only answer true or false, so the return code of a failed conversion is kept
  // here until the copy function reads it.
  DDS_ReturnCode_t code = DDS_RETCODE_OK;

  OwnHooks(DDS_SubscriptionBuiltinTopicData *o, const PRESPsSubscriptionParameter &param) : out(o), p(param) {}

  bool result(DDS_ReturnCode_t rc, const char *member) {
    if (rc == DDS_RETCODE_OK) return true;
    code = rc;
    return getFailed(FROM_PROPERTY, member);
  }
  // The data policy conversions return 0 or non-zero; each non-zero value becomes the general
  // error.
  static DDS_ReturnCode_t codeOf(int rc) { return rc == 0 ? DDS_RETCODE_OK : DDS_RETCODE_ERROR; }

  bool userData() override {
    return result(codeOf(DDS_UserDataQosPolicy_from_presentation_qos_policy(&out->user_data, &p.userDataQosPolicy)),
                  "user_data");
  }
  bool partition() override {
    return result(DDS_PartitionQosPolicy_from_presentation_qos_policy(&out->partition, &p.partitionQosPolicy),
                  "partition");
  }
  bool topicData() override {
    return result(
        codeOf(DDS_TopicDataQosPolicy_from_presentation_qos_policy(&out->topic_data, &p.topicDataQosPolicy)),
        "topic_data");
  }
  bool groupData() override {
    return result(
        codeOf(DDS_GroupDataQosPolicy_from_presentation_qos_policy(&out->group_data, &p.groupDataQosPolicy)),
        "group_data");
  }
  // Filled after the property, as the copy's order has it.
  bool typeCodeAndObject() override { return true; }
  bool property() override {
    return result(DDS_PropertyQosPolicy_from_presentation_qos_policy(&out->property, &p.propertyQosPolicy),
                  "property");
  }
  bool locators() override { return true; }  // after the property too
  bool contentFilter() override { return true; }
  bool subscriptionName() override {
    return result(DDS_EntityNameQosPolicy_from_presentation_qos_policy(&out->subscription_name, &p.subscriptionName),
                  "subscription_name");
  }

  // The members the copy takes between the property and the service, in its order.
  bool afterProperty() {
    // A set flag leaves the sample's earlier unicast list as it is, since nothing here clears it.
    if (p.unicastLocatorEmpty == 0 &&
        !result(DDS_LocatorSeq_from_presentation_qos_policy(&out->unicast_locators, &p.unicastLocator),
                "unicast_locator")) {
      return false;
    }
    // Converted for a count of 0 too, unlike in the transforms, which skip an empty list. A count
    // out of range arrives here as BAD_PARAMETER and becomes the result of the copy.
    if (!result(multicastFromPresentation(&out->multicast_locators, p.multicastLocator), "multicast_locator")) {
      return false;
    }
    if (hasContentFilter(p.contentFilterProperty) &&
        !result(DDS_ContentFilterProperty_from_presentation_qos_policy_w_alloc(&out->content_filter_property,
                                                                               &p.contentFilterProperty),
                "content_filter_property")) {
      return false;
    }
    // The sample may have been filled before, so its old type code is deleted first. The member
    // then stays null, because this copy takes only the type object.
    if (out->type_code != nullptr) {
      DDS_ExceptionCode_t ex = 0;
      DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), out->type_code, &ex);
      out->type_code = nullptr;
    }
    // Cleared before the new copy is made, so that a failed copy leaves null and not a pointer to
    // a deleted object.
    if (out->type != nullptr) {
      (void)QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, out->type);
      out->type = nullptr;
    }
    if (p.typeObject != nullptr) {
      out->type = QEXCdrTypeObjectFactory_copyTypeObject(nullptr, p.typeObject, 1);
      if (out->type == nullptr) {
        failure(FROM_PROPERTY, "copy TypeObject");
        code = DDS_RETCODE_ERROR;
        return false;
      }
    }
    // Replaces just the object ID within the subscriber key. The rest of that key, the other keys
    // and the topic and type names are not written by this copy and keep their values.
    DDS_BuiltinTopicKey_set_object_idI(&out->subscriber_key, p.groupObjectID);
    return true;
  }
};

// The property copy runs the shared order with its own hooks; locators, content filter and the
// TypeObject come right after the property, before the service.
struct OwnOrderHooks final : ForwardHooks {
  // A reference and not a copy, so that a code stored by a failing hook can be read from the
  // caller's object.
  OwnHooks &own;
  explicit OwnOrderHooks(OwnHooks &o) : own(o) {}
  bool userData() override { return own.userData(); }
  bool partition() override { return own.partition(); }
  bool topicData() override { return own.topicData(); }
  bool groupData() override { return own.groupData(); }
  bool typeCodeAndObject() override { return true; }
  bool locators() override { return true; }
  bool contentFilter() override { return true; }
  // Runs the later members only after the property succeeded, and reports a failure of either part
  // as a failure of the property hook.
  bool property() override { return own.property() && own.afterProperty(); }
  bool subscriptionName() override { return own.subscriptionName(); }
};

char *allocateName(size_t length) { return DDS_String_alloc(length); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The pooled transform
// ---------------------------------------------------------------------------------------------

int DDS_SubscriptionBuiltinTopicDataTransform(void *sample, const void *discoveryData, void *endpointData) {
  // Adapts the untyped arguments to the typed transform and its result to 1 or 0. Names are copied
  // on this path, so the sample does not depend on the discovery data for them.
  return DDS_SubscriptionBuiltinTopicDataTransformI(
             static_cast<DDS_SubscriptionBuiltinTopicData *>(sample),
             static_cast<const DISCBuiltinTopicSubscriptionData *>(discoveryData),
             static_cast<DDS_SubscriptionBuiltinTopicDataPool *>(endpointData), true)
             ? 1
             : 0;
}

bool DDS_SubscriptionBuiltinTopicDataTransformI(DDS_SubscriptionBuiltinTopicData *out,
                                                const DISCBuiltinTopicSubscriptionData *in,
                                                DDS_SubscriptionBuiltinTopicDataPool *pool, bool copyNames) {
  // Beyond the pointers themselves, the topic and type names must be present before either branch
  // below uses them.
  DDSLog_precondition(SUB, POOLED, out == ((void *)0), return false);
  DDSLog_precondition(SUB, POOLED, in == ((void *)0), return false);
  DDSLog_precondition(SUB, POOLED, in->parameter == ((void *)0), return false);
  DDSLog_precondition(SUB, POOLED, in->parameter->topic == ((void *)0), return false);
  DDSLog_precondition(SUB, POOLED, in->parameter->typeName == ((void *)0), return false);
  DDSLog_precondition(SUB, POOLED, pool == ((void *)0), return false);
  const PRESPsSubscriptionParameter &p = *in->parameter;
  // Keys and names come first, outside fillMembers, because the copy from the remote reader
  // property shares fillMembers but has no keys or names to give.
  fillKeys(out, *in);
  if (copyNames) {
    if (!copyNameInto(out->topic_name, p.topic, "NULL topic name", "topic_name", POOLED) ||
        !copyNameInto(out->type_name, p.typeName, "NULL type name", "type_name", POOLED)) {
      return false;
    }
  } else {
    // The sample's name pointers are replaced by the parameter's own. Such a sample must not be
    // used after the parameter is gone, and the names must not be freed through it.
    out->topic_name = p.topic;
    out->type_name = p.typeName;
  }
  PooledHooks hooks(out, p, pool, copyNames);
  // fillMembers needs a place for the code, but this function reports only success or failure and
  // drops it.
  DDS_ReturnCode_t code = DDS_RETCODE_OK;
  return fillMembers(out, p, hooks, POOLED, &code);
}

void DDS_SubscriptionBuiltinTopicDataTransform_finalize(DDS_SubscriptionBuiltinTopicData *sample,
                                                        DDS_SubscriptionBuiltinTopicDataPool *pool) {
  // Returns to the pools what the pooled transform lent, and also serves a sample that was filled
  // only in part. The pool record must be the one the buffers were taken from.
  if (sample == nullptr || pool == nullptr) return;
  DDS_BuiltinTopicSupport_giveBackI(&sample->user_data.value, pool->userDataPool);
  DDS_BuiltinTopicSupport_giveBackI(&sample->group_data.value, pool->groupDataPool);
  DDS_BuiltinTopicSupport_giveBackI(&sample->topic_data.value, pool->topicDataPool);

  DDS_StringSeq &names = sample->partition.name;
  char **pointers = DDS_StringSeq_get_contiguous_buffer(&names);
  // Only a loaned array came from the pool. A sequence that owns its memory is left alone.
  if (pointers != nullptr && !DDS_StringSeq_has_ownership(&names)) {
    // Must be read before the array goes back to its pool. The first slot holds the start of the
    // character buffer, which the partition hook makes sure of even after a failed conversion.
    char *characters = pointers[0];
    (void)DDS_StringSeq_unloan(&names);
    if (characters != nullptr && pool->partitionPool != nullptr) {
      REDAFastBufferPool_returnBuffer(pool->partitionPool, characters);
    }
    if (pool->partitionStringPtrPool != nullptr) REDAFastBufferPool_returnBuffer(pool->partitionStringPtrPool, pointers);
  }

  if (sample->type_code != nullptr) {
    // Two origins meet in this member. A serialized type code lies in a pool buffer and is
    // returned; one converted from a type object was created on its own and is deleted through the
    // type code factory.
    if (DDSTypeCodeFactory_isSerializedI(sample->type_code) && pool->typeCodePool != nullptr) {
      REDAFastBufferPool_returnBuffer(pool->typeCodePool, sample->type_code);
    } else {
      DDS_ExceptionCode_t ex = 0;
      DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), sample->type_code, &ex);
    }
    // Cleared so that a second finalize does nothing and the next transform can tell that there is
    // no type code yet.
    sample->type_code = nullptr;
  }
  if (sample->type != nullptr) {
    (void)QEXCdrTypeObjectFactory_deleteTypeObject(pool->typeObjectFactory, sample->type);
    sample->type = nullptr;
  }

  DDS_PropertySeq &properties = sample->property.value;
  if (DDS_PropertySeq_get_contiguous_buffer(&properties) != nullptr && !DDS_PropertySeq_has_ownership(&properties)) {
    // The list's slots come from the pool, but the strings in them are on the heap. They are freed
    // entry by entry while the length can still be read, and the slots are nulled before the
    // buffer can be used again.
    const DDS_Long n = DDS_PropertySeq_get_length(&properties);
    for (DDS_Long i = 0; i < n; ++i) {
      DDS_Property_t *entry = DDS_PropertySeq_get_reference(&properties, i);
      DDS_String_free(entry->name);
      DDS_String_free(entry->value);
      entry->name = nullptr;
      entry->value = nullptr;
    }
    DDS_BuiltinTopicSupport_giveBackI(&properties, pool->propertyPool);
  }

  DDS_BuiltinTopicSupport_giveBackI(&sample->unicast_locators, pool->unicastLocatorsPool);
  DDS_BuiltinTopicSupport_giveBackI(&sample->multicast_locators, pool->multicastLocatorsPool);

  DDS_ContentFilterProperty_t &cf = sample->content_filter_property;
  DDS_BuiltinTopicSupport_giveBackI(&cf.expression_parameters, pool->expressionParametersPtrPool);
  // The text buffer is returned through the topic name, which points to its start.
  if (cf.content_filter_topic_name != nullptr && pool->contentFilterTopicNamePool != nullptr) {
    REDAFastBufferPool_returnBuffer(pool->contentFilterTopicNamePool, cf.content_filter_topic_name);
  }
  cf.content_filter_topic_name = nullptr;
  // These three point into the buffer just returned, so they are cleared and not freed.
  cf.related_topic_name = nullptr;
  cf.filter_class_name = nullptr;
  cf.filter_expression = nullptr;

  // The name and the role name have a buffer each, both from the same pool, and either may be null
  // when the source had none.
  DDS_BuiltinTopicSupport_giveBackStringI(&sample->subscription_name.name, pool->subscriptionNamePool);
  DDS_BuiltinTopicSupport_giveBackStringI(&sample->subscription_name.role_name, pool->subscriptionNamePool);
}

// ---------------------------------------------------------------------------------------------
// The unpooled transform
// ---------------------------------------------------------------------------------------------

bool DDS_SubscriptionBuiltinTopicDataTransform_NoPool(DDS_SubscriptionBuiltinTopicData *out,
                                                      const DISCBuiltinTopicSubscriptionData *in) {
  // The same work without a reader record. The sample needs its own topic and type name strings
  // beforehand, because they are copied into and not allocated.
  DDSLog_precondition(SUB, UNPOOLED, out == ((void *)0) || in == ((void *)0) || in->parameter == ((void *)0),
                      return false);
  const PRESPsSubscriptionParameter &p = *in->parameter;
  fillKeys(out, *in);
  if (!copyNameInto(out->topic_name, p.topic, "NULL topic name", "topic_name", UNPOOLED) ||
      !copyNameInto(out->type_name, p.typeName, "NULL type name", "type_name", UNPOOLED)) {
    return false;
  }
  // On failure the sample keeps the heap blocks it was given so far. Calling the unpooled finalize
  // on it releases them.
  HeapHooks hooks(out, p);
  DDS_ReturnCode_t code = DDS_RETCODE_OK;
  return fillMembers(out, p, hooks, UNPOOLED, &code);
}

void DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(DDS_SubscriptionBuiltinTopicData *sample) {
  // The counterpart of HeapHooks. It frees heap blocks directly, so a sample filled by the pooled
  // transform must not be passed here. The topic and type names stay, since the transform did not
  // allocate them.
  if (sample == nullptr) return;
  DDS_StringSeq &names = sample->partition.name;
  char **pointers = DDS_StringSeq_get_contiguous_buffer(&names);
  if (pointers != nullptr && !DDS_StringSeq_has_ownership(&names)) {
    // Taken from the array before the unloan and the free, as it is the only remaining reference
    // to the character block.
    char *characters = pointers[0];
    (void)DDS_StringSeq_unloan(&names);
    if (characters != nullptr) QEXOsapiHeap_freeBufferAligned(characters);
    QEXOsapiHeap_freeBufferAligned(pointers);
  }
  // The three data policies were filled by the same helper and are released alike: the sequence
  // lets go of the buffer first, then the buffer is freed. Owned or empty sequences are passed
  // over.
  for (DDS_OctetSeq *data : {&sample->user_data.value, &sample->topic_data.value, &sample->group_data.value}) {
    DDS_Octet *buffer = DDS_OctetSeq_get_contiguous_buffer(data);
    if (buffer != nullptr && !DDS_OctetSeq_has_ownership(data)) {
      (void)DDS_OctetSeq_unloan(data);
      QEXOsapiHeap_freeBufferAligned(buffer);
    }
  }
  DDS_BuiltinTopicSupport_deleteTypeCodeI(&sample->type_code);
  DDS_BuiltinTopicSupport_deleteTypeObjectI(&sample->type);
  // The property list grew in the sequence's own storage, so the policy's finalize can release it
  // without an unloan.
  DDS_PropertyQosPolicy_finalize(&sample->property);
  for (DDS_LocatorSeq *list : {&sample->unicast_locators, &sample->multicast_locators}) {
    DDS_Locator_t *buffer = DDS_LocatorSeq_get_contiguous_buffer(list);
    if (buffer != nullptr && !DDS_LocatorSeq_has_ownership(list)) {
      // Read before the unloan, while the sequence still describes the buffer. The loan's maximum
      // is the number of locators constructed, whereas the length may be smaller, so the loop goes
      // by the maximum.
      const DDS_Long maximum = DDS_LocatorSeq_get_maximum(list);
      (void)DDS_LocatorSeq_unloan(list);
      for (DDS_Long i = 0; i < maximum; ++i) buffer[i].~DDS_Locator_t();
      QEXOsapiHeap_freeBufferAligned(buffer);
    }
  }
  DDS_ContentFilterProperty_t &cf = sample->content_filter_property;
  // These were separate allocations, so each one is freed. Texts that were never set are null.
  for (char **text : {&cf.content_filter_topic_name, &cf.related_topic_name, &cf.filter_class_name,
                      &cf.filter_expression}) {
    DDS_String_free(*text);
    *text = nullptr;
  }
  char **parameters = DDS_StringSeq_get_contiguous_buffer(&cf.expression_parameters);
  if (parameters != nullptr && !DDS_StringSeq_has_ownership(&cf.expression_parameters)) {
    // The parameter strings share one block, whose start the content filter hook put in the first
    // slot.
    char *strings = parameters[0];
    (void)DDS_StringSeq_unloan(&cf.expression_parameters);
    if (strings != nullptr) QEXOsapiHeap_freeBufferAligned(strings);
    QEXOsapiHeap_freeBufferAligned(parameters);
  }
  DDS_String_free(sample->subscription_name.name);
  sample->subscription_name.name = nullptr;
  DDS_String_free(sample->subscription_name.role_name);
  sample->subscription_name.role_name = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The reverse transform
// ---------------------------------------------------------------------------------------------

bool DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(const DDS_SubscriptionBuiltinTopicData *in,
                                                             DISCBuiltinTopicSubscriptionData *out) {
  // The caller provides the parameter, with topic and type name buffers in it. Other room is
  // allocated along the way, and the matching finalize frees it, also after a failure part way.
  DDSLog_precondition(SUB, REVERSE, in == ((void *)0) || out == ((void *)0) || out->parameter == ((void *)0),
                      return false);
  PRESPsSubscriptionParameter &p = *out->parameter;
  // Refers to the same object without const, for those calls below whose arguments are not const.
  // No copy of the sample is made.
  DDS_SubscriptionBuiltinTopicData &sample = const_cast<DDS_SubscriptionBuiltinTopicData &>(*in);
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(&in->key, &out->guid);
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(&in->participant_key, &out->participantGuid);
  // Undoes the last step of fillKeys. The rest of the subscriber key is not needed, as it repeats
  // the participant's GUID.
  p.groupObjectID = DDS_BuiltinTopicKey_get_object_idI(&in->subscriber_key);
  // The same limits hold in this direction: a null name or one over the limit is refused, not cut.
  if (!copyNameInto(p.topic, in->topic_name, "NULL topic name", "topic_name", REVERSE) ||
      !copyNameInto(p.typeName, in->type_name, "NULL type name", "type_name", REVERSE)) {
    return false;
  }
  if (DDS_DurabilityQosPolicy_to_presentation_qos_policy(&in->durability, &p.durabilityQosPolicy) != DDS_RETCODE_OK) {
    return setFailed(REVERSE, "durability");
  }
  DDS_Duration_to_ntp_time(&in->deadline.period, &p.deadlineQosPolicy.period);
  DDS_Duration_to_ntp_time(&in->latency_budget.duration, &p.latencyBudgetQosPolicy.duration);
  if (LivelinessQosPolicy_to_presentation_qos_policy(&in->liveliness, &p.livelinessQosPolicy) != DDS_RETCODE_OK) {
    return setFailed(REVERSE, "liveliness");
  }
  if (DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&in->reliability, &p.reliabilityQosPolicy) !=
      DDS_RETCODE_OK) {
    return setFailed(REVERSE, "reliability");
  }
  if (OwnershipQosPolicy_to_presentation_qos_policy(&in->ownership, &p.ownershipQosPolicy) != DDS_RETCODE_OK) {
    return setFailed(REVERSE, "ownership");
  }
  if (DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(&in->destination_order,
                                                               &p.destinationOrderQosPolicy) != DDS_RETCODE_OK) {
    return setFailed(REVERSE, "destination_order");
  }
  if (DDS_UserDataQosPolicy_to_presentation_qos_policy(&sample.user_data, &p.userDataQosPolicy) != DDS_RETCODE_OK) {
    return setFailed(REVERSE, "user_data");
  }
  DDS_Duration_to_ntp_time(&in->time_based_filter.minimum_separation, &p.minimumSeparation);
  if (PresentationQosPolicy_to_presentation_qos_policy(&in->presentation, &p.presentationQosPolicy) !=
      DDS_RETCODE_OK) {
    return setFailed(REVERSE, "presentation");
  }
  // No log is added here; the method name is passed on for the helper's own messages.
  if (!DDS_BuiltinTopicSupport_reverseDataPoliciesI(&sample, &p, REVERSE)) {
    return false;
  }
  if (DDS_PropertyQosPolicy_to_presentation_qos_policy(&in->property, &p.propertyQosPolicy) != DDS_RETCODE_OK) {
    return setFailed(REVERSE, "property");
  }
  // An empty list is told by the flag alone, and the parameter's locator list is not written. The
  // forward transforms read the flag in the same way and then skip the list.
  if (DDS_LocatorSeq_get_length(&sample.unicast_locators) == 0) {
    p.unicastLocatorEmpty = 1;
  } else {
    p.unicastLocatorEmpty = 0;
    if (DDS_LocatorSeq_to_presentation_qos_policy(&in->unicast_locators, &p.unicastLocator, kLocatorMax) !=
        DDS_RETCODE_OK) {
      return setFailed(REVERSE, "unicast_locator");
    }
  }
  // An empty multicast list is converted as well and arrives as a count of 0, since it has no
  // flag.
  if (multicastToPresentation(&in->multicast_locators, &p.multicastLocator) != DDS_RETCODE_OK) {
    return setFailed(REVERSE, "multicast_locator");
  }

  const DDS_ContentFilterProperty_t &cf = in->content_filter_property;
  // Entered when at least one of the four texts is set. Otherwise the parameter's filter property
  // is not written.
  if (cf.content_filter_topic_name != nullptr || cf.related_topic_name != nullptr || cf.filter_class_name != nullptr ||
      cf.filter_expression != nullptr) {
    PRESContentFilterProperty &dst = p.contentFilterProperty;
    // Pairs each of the sample's texts with the member that receives it and the label logged when
    // there is no memory.
    struct Text {
      const char *mine;
      char **theirs;
      const char *label;
    };
    const Text texts[] = {{cf.content_filter_topic_name, &dst.contentFilterName, "content filter topic name"},
                          {cf.related_topic_name, &dst.relatedTopicName, "related topic name"},
                          {cf.filter_class_name, &dst.filterName, "content filter class name"},
                          {cf.filter_expression, &dst.filterExpression, "content filter expression"}};
    // Counts the bytes of texts and parameter strings with their terminators. It ends up as the
    // property's length, from which HeapHooks works out the room for the parameters.
    size_t total = 0;
    for (const Text &t : texts) {
      if (t.mine == nullptr) continue;
      const size_t n = std::strlen(t.mine);
      *t.theirs = allocateName(n);
      if (*t.theirs == nullptr) {
        (void)outOfResources(REVERSE, t.label);
        continue;  // the conversion below finds it missing
      }
      // Only the room is made in this loop; the conversion below copies the characters. Texts of
      // 4, 5, 6 and 10 characters bring the total to 29.
      total += n + 1;
    }
    DDS_StringSeq *parameters = const_cast<DDS_StringSeq *>(&cf.expression_parameters);
    const DDS_Long count = DDS_StringSeq_get_length(parameters);
    if (count > 0) {
      // The packed strings and, in front of nothing but kept for the layout's sake, one pointer's
      // room per parameter; every step checked against overflow.
      size_t bytes = 0;
      // Two parameters "10" and "abc" with 8-byte pointers need 16 + 3 + 4 = 23 bytes. Once a step
      // overflows, fits ends the loop and the sum is not used.
      bool fits = QEXOsapiHeap_multiplySize(static_cast<size_t>(count), sizeof(char *), &bytes);
      for (DDS_Long i = 0; fits && i < count; ++i) {
        const char *text = *DDS_StringSeq_get_reference(parameters, i);
        fits = !__builtin_add_overflow(bytes, (text != nullptr ? std::strlen(text) : 0) + 1, &bytes);
      }
      // The size is kept within the range of a signed 32-bit length.
      if (!fits || bytes > 0x7FFFFFFF) return getFailed(REVERSE, "content_filter_property");
      dst.parameters = static_cast<char *>(allocateAligned(bytes, alignof(char *), "char"));
      if (dst.parameters == nullptr) return outOfResources(REVERSE, "content filter properties");
      // The pointers' room is taken out again, so the 23 bytes above add 7 to the total. With
      // texts of 29 bytes the length is 36, and the unpooled transform gets back 36 - 29 = 7 bytes
      // for the parameters.
      total += bytes - static_cast<size_t>(count) * sizeof(char *);
    }
    if (DDS_ContentFilterProperty_to_presentation_qos_policy(&cf, &dst) != DDS_RETCODE_OK) {
      return getFailed(REVERSE, "content_filter_property");
    }
    // Set after the conversion, so that these values stand whatever it may have written.
    dst.length = static_cast<int32_t>(total);
    dst.maximum = static_cast<int32_t>(total);
  }

  DDS_GUID_copy_to_pres_guid(&in->virtual_guid, &p.virtualGuid);
  if (DDS_ServiceQosPolicy_to_presentation_qos_policy(&in->service, &p.serviceQosPolicy) != DDS_RETCODE_OK) {
    return getFailed(REVERSE, "service");
  }
  // Major 2 and minor 3 give 515, which is 0x0203, the form the forward transforms split with a
  // shift and a mask. The vendor ID's two octets are packed the same way, the first one high.
  p.protocolVersion = static_cast<uint16_t>(in->rtps_protocol_version.major * 256 + in->rtps_protocol_version.minor);
  p.vendorId = static_cast<uint16_t>(in->rtps_vendor_id.vendorId[0] * 256 + in->rtps_vendor_id.vendorId[1]);
  if (DDS_ProductVersion_t_to_presentationI(&in->product_version, &p.productVersion) != 0) {
    return getFailed(REVERSE, "product_version");
  }
  p.disableAcks = in->disable_positive_acks != 0 ? 1 : 0;
  p.expectsInlineQos = in->expects_inline_qos != 0 ? 1 : 0;
  p.recvQueueSize = in->receive_queue_size;
  p.unknownMustUnderstandParameter = in->is_incompatible != 0 ? 1 : 0;

  const DDS_EntityNameQosPolicy &name = in->subscription_name;
  // Both lengths are checked before either name gets memory. Null passes the check and gets no
  // buffer.
  if (longerThan(name.name, kNameLimit)) {
    failure(REVERSE, "subscription name exceeds max length");
    return false;
  }
  if (longerThan(name.role_name, kNameLimit)) {
    failure(REVERSE, "subscription role_name exceeds max length");
    return false;
  }
  // A buffer that the parameter already has is used again. A new one is made for the longest name
  // allowed, not for this one, so it can take another name later.
  if (name.name != nullptr && p.subscriptionName.name == nullptr) {
    p.subscriptionName.name = allocateName(kNameLimit);
    if (p.subscriptionName.name == nullptr) return outOfResources(REVERSE, "subscription name");
  }
  if (name.role_name != nullptr && p.subscriptionName.roleName == nullptr) {
    p.subscriptionName.roleName = allocateName(kNameLimit);
    if (p.subscriptionName.roleName == nullptr) return outOfResources(REVERSE, "subscription roleName");
  }
  if (DDS_EntityNameQosPolicy_to_presentation_qos_policy(&name, &p.subscriptionName) != DDS_RETCODE_OK) {
    return getFailed(REVERSE, "subscription_name");
  }
  if (DDS_TypeConsistencyEnforcementQosPolicy_to_presentation_qos_policy(&in->type_consistency, &p.typeConsistency) !=
      DDS_RETCODE_OK) {
    return getFailed(REVERSE, "type_consistency");
  }
  return true;
}

void DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool_finalize(DISCBuiltinTopicSubscriptionData *data) {
  // Releases what the reverse transform put into the parameter and clears each pointer, so that a
  // second call finds nothing to free. The parameter itself and its topic and type name buffers
  // stay with the caller.
  if (data == nullptr || data->parameter == nullptr) return;
  PRESPsSubscriptionParameter &p = *data->parameter;
  if (p.typeCode != nullptr) {
    // The exception code is required by the call, but a failed delete is not reported.
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), p.typeCode, &ex);
    p.typeCode = nullptr;
  }
  if (p.typeObject != nullptr) {
    (void)QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, p.typeObject);
    p.typeObject = nullptr;
  }
  if (p.partitionQosPolicy.str != nullptr) {
    // The partition string is an aligned block and the property list below an array, each with its
    // own release call. They must not be exchanged.
    QEXOsapiHeap_freeBufferAligned(p.partitionQosPolicy.str);
    p.partitionQosPolicy.str = nullptr;
    p.partitionQosPolicy._length = 0;
    p.partitionQosPolicy._maximum = 0;
  }
  if (p.propertyQosPolicy._buffer != nullptr) {
    QEXOsapiHeap_freeArray(p.propertyQosPolicy._buffer);
    p.propertyQosPolicy._buffer = nullptr;
    p.propertyQosPolicy._length = 0;
    p.propertyQosPolicy._maximum = 0;
  }
  PRESContentFilterProperty &cf = p.contentFilterProperty;
  // Each text was allocated on its own. Texts that were not set are null.
  for (char **text : {&cf.contentFilterName, &cf.relatedTopicName, &cf.filterName, &cf.filterExpression}) {
    DDS_String_free(*text);
    *text = nullptr;
  }
  if (cf.parameters != nullptr) {
    QEXOsapiHeap_freeBufferAligned(cf.parameters);
    cf.parameters = nullptr;
  }
  // With the texts null and the count 0, hasContentFilter finds no filter in this parameter any
  // more.
  cf.parameterCount = 0;
  DDS_String_free(p.subscriptionName.name);
  p.subscriptionName.name = nullptr;
  DDS_String_free(p.subscriptionName.roleName);
  p.subscriptionName.roleName = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The copy from the remote reader property
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI(
    DDS_SubscriptionBuiltinTopicData *self, const PRESPsRemoteReaderProperty *property) {
  DDSLog_precondition(SUB, FROM_PROPERTY, self == ((void *)0) || property == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // The hooks object is wrapped: order decides when its members run, and own keeps the failure
  // code. Both live only for this call.
  OwnHooks own(self, property->parameter);
  OwnOrderHooks order(own);
  DDS_ReturnCode_t code = DDS_RETCODE_OK;
  if (!fillMembers(self, property->parameter, order, FROM_PROPERTY, &code)) {
    // A failed hook leaves its code in own, a failed conversion inside fillMembers leaves it in
    // code. A multicast count of 5, for example, comes back as BAD_PARAMETER through own. The
    // general error covers a failure that recorded neither.
    if (own.code != DDS_RETCODE_OK) return own.code;
    return code != DDS_RETCODE_OK ? code : DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
