// The value operations, class members and plug-in support of the subscription built-in topic data.
#include "api/builtin/subscription_builtin_topic.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "cdr/type_print.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/type_object_assignability.h"
#include "types/type_object_factory.h"

namespace {

// Gives discovery's subscription sample its value semantics: set-up, release, deep copy,
// field-by-field comparison and a printed form. The class members delegate to the free functions,
// so ownership rules live in one place. The default constructor leaves the two name strings null,
// whereas the initialize function also allocates them, and a copy succeeds only into a sample
// whose names are allocated. Copy writes members one after another and stops at the first failure
// without undoing earlier ones. A member added to the struct needs a line in initializeMembers,
// copy and equals, and in finalize too if it owns memory.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;
// Counts characters without the terminator, so a buffer for a name needs one byte more. The cast
// to size_t lets it be compared with strnlen's result without mixing signed and unsigned.
constexpr size_t kNameMax = static_cast<size_t>(DDS_SUBSCRIPTION_BUILTIN_TOPIC_NAME_MAX_LENGTH);

void zeroKey(DDS_BuiltinTopicKey_t *key) {
  // The loop variable is a reference; a plain copy would clear a temporary and leave the key as it
  // was.
  for (DDS_UnsignedLong &word : key->value) word = 0;
}

// Every member but the two name strings to its initial value; nothing is released.
void initializeMembers(DDS_SubscriptionBuiltinTopicData *self) {
  zeroKey(&self->key);
  zeroKey(&self->participant_key);
  // Null marks a name as not yet allocated. A default-constructed sample stays in this state, and
  // copying into it fails at topic_name until the initialize function has given it strings.
  self->topic_name = nullptr;
  self->type_name = nullptr;
  DDS_DurabilityQosPolicy_get_default(&self->durability);
  // An infinite period demands no deadline, and the zero latency budget below allows for no extra
  // delay, so neither default restricts which writers match.
  self->deadline.period = DDS_DURATION_INFINITE;
  self->latency_budget.duration = DDS_DURATION_ZERO;
  DDS_LivelinessQosPolicy_get_default(&self->liveliness);
  DDS_ReliabilityQosPolicy_get_default(&self->reliability);
  DDS_OwnershipQosPolicy_get_default(&self->ownership);
  DDS_DestinationOrderQosPolicy_get_default(&self->destination_order);
  // Members set up by an _initialize call, here and below, can own buffers, and each has a
  // matching _finalize call in the finalize function. Those set by _get_default have none.
  DDS_UserDataQosPolicy_initialize(&self->user_data);
  DDS_TimeBasedFilterQosPolicy_get_default(&self->time_based_filter);
  DDS_PresentationQosPolicy_get_default(&self->presentation);
  DDS_PartitionQosPolicy_initialize(&self->partition);
  DDS_TopicDataQosPolicy_initialize(&self->topic_data);
  DDS_GroupDataQosPolicy_initialize(&self->group_data);
  DDS_TypeConsistencyEnforcementQosPolicy_get_default(&self->type_consistency);
  // Both type pointers must be null before the first copy or finalize, because the helpers there
  // are handed the address of these pointers and would otherwise work on an indeterminate value.
  self->type = nullptr;
  self->type_code = nullptr;
  zeroKey(&self->subscriber_key);
  DDS_PropertyQosPolicy_initialize(&self->property);
  (void)DDS_LocatorSeq_initialize(&self->unicast_locators);
  (void)DDS_LocatorSeq_initialize(&self->multicast_locators);
  DDS_ContentFilterProperty_t_initialize(&self->content_filter_property);
  DDS_GUID_zero(&self->virtual_guid);
  DDS_ServiceQosPolicy_get_default(&self->service);
  self->rtps_protocol_version.major = 0;
  self->rtps_protocol_version.minor = 0;
  self->rtps_vendor_id.vendorId[0] = 0;
  self->rtps_vendor_id.vendorId[1] = 0;
  self->product_version.major = 0;
  self->product_version.minor = 0;
  self->product_version.release = 0;
  self->product_version.revision = 0;
  self->disable_positive_acks = DDS_BOOLEAN_FALSE;
  self->expects_inline_qos = DDS_BOOLEAN_FALSE;
  // The queue size starts at 1, unlike the numeric members around it, which start at zero. A
  // sample cleared with memset would therefore differ from an initialized one and compare unequal.
  self->receive_queue_size = 1;
  self->is_incompatible = DDS_BOOLEAN_FALSE;
  // The entity name is set up by hand with two nulls, yet it is released through
  // DDS_EntityNameQosPolicy_finalize like the other owning policies.
  self->subscription_name.name = nullptr;
  self->subscription_name.role_name = nullptr;
}

// The source name into the destination's own string: present, at most 255 characters, and the
// destination holding its string.
bool copyName(char *dst, const char *src) {
  // A null on either side is a refusal, not an empty name: the destination is never allocated
  // here, and a sample without a topic or type name cannot be copied.
  if (dst == nullptr || src == nullptr) return false;
  // The scan stops one character past the limit, so an overlong or unterminated source is not read
  // further. With a limit of 255, a name of 255 characters gives 255 and passes, while one of 256
  // or more gives 256 and is refused rather than truncated.
  const size_t length = strnlen(src, kNameMax + 1);
  if (length > kNameMax) return false;
  // The extra byte carries the terminator, so a 255-character name writes 256 bytes. memmove also
  // permits source and destination to be the same buffer, which can happen when two samples point
  // at one name string.
  std::memmove(dst, src, length + 1);
  return true;
}

// When either pointer is null the result is true only if both are, so strcmp never sees a null. A
// null string and an empty one therefore count as different.
bool stringsEqual(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Compares the properties position by position, so order matters: the same two entries in swapped
// order are unequal. Name, value and the propagate flag must all match.
bool propertiesEqual(const DDS_PropertyQosPolicy &a, const DDS_PropertyQosPolicy &b) {
  // The sequence accessors take a non-const pointer, hence the casts. The sequences are only read
  // here and must stay unmodified, since the caller passed them as const.
  DDS_PropertySeq *left = const_cast<DDS_PropertySeq *>(&a.value);
  DDS_PropertySeq *right = const_cast<DDS_PropertySeq *>(&b.value);
  const DDS_Long n = DDS_PropertySeq_get_length(left);
  // Equal lengths must be established first, because the loop uses one count to index both
  // sequences.
  if (n != DDS_PropertySeq_get_length(right)) return false;
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_Property_t *l = DDS_PropertySeq_get_reference(left, i);
    const DDS_Property_t *r = DDS_PropertySeq_get_reference(right, i);
    if (!stringsEqual(l->name, r->name) || !stringsEqual(l->value, r->value) || l->propagate != r->propagate) {
      return false;
    }
  }
  return true;
}

// Prints a heading for the sequence, then each locator one indent level deeper under its index. A
// sequence of two at indent 1 gives the labels [0] and [1] at indent 2. An empty sequence leaves
// just what the preamble prints.
void printLocators(const DDS_LocatorSeq *seq, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(seq, desc, indent) == nullptr) return;
  DDS_LocatorSeq *s = const_cast<DDS_LocatorSeq *>(seq);
  const DDS_Long n = DDS_LocatorSeq_get_length(s);
  for (DDS_Long i = 0; i < n; ++i) {
    // Large enough for any index: the longest, [2147483647], takes 12 characters and a terminator.
    char label[32];
    (void)QEXLog_snprintf(label, sizeof label, "[%d]", static_cast<int>(i));
    DDS_Locator_tPlugin_print(DDS_LocatorSeq_get_reference(s, i), label, indent + 1);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class members
// ---------------------------------------------------------------------------------------------

DDS_SubscriptionBuiltinTopicData::DDS_SubscriptionBuiltinTopicData() { initializeMembers(this); }

// Initialize has to run before the copy, as the copy writes names into strings the destination
// already has and hands the helpers pointers that must be null or valid. A constructor returns no
// status, so code that must know whether the copy succeeded calls the two functions itself and
// tests their results.
DDS_SubscriptionBuiltinTopicData::DDS_SubscriptionBuiltinTopicData(const DDS_SubscriptionBuiltinTopicData &src) {
  DDS_SubscriptionBuiltinTopicData_initialize(this);
  (void)DDS_SubscriptionBuiltinTopicData_copy(this, &src);
}

// The old buffers are not finalized first; the copy reuses the destination's name strings and
// passes the other members to their own copy functions. As the operator returns the object in
// either case, a caller that needs the outcome uses the copy function directly.
DDS_SubscriptionBuiltinTopicData &DDS_SubscriptionBuiltinTopicData::operator=(
    const DDS_SubscriptionBuiltinTopicData &src) {
  if (this != &src) (void)DDS_SubscriptionBuiltinTopicData_copy(this, &src);
  return *this;
}

// Also runs on a sample that was finalized explicitly or never got its name strings, so finalize
// has to cope with null names.
DDS_SubscriptionBuiltinTopicData::~DDS_SubscriptionBuiltinTopicData() {
  DDS_SubscriptionBuiltinTopicData_finalize(this);
}

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_SubscriptionBuiltinTopicData_initialize(DDS_SubscriptionBuiltinTopicData *self) {
  static const char *const METHOD = "DDS_SubscriptionBuiltinTopicData_initialize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  // Overwrites every member without releasing anything, so the sample must not already hold
  // buffers; finalize it first or they are lost.
  initializeMembers(self);
  self->topic_name = DDS_String_alloc(kNameMax);
  // A failed allocation is logged but does not return, so the second name is still tried.
  // Afterwards each name is either a usable string or null, and the sample can be finalized even
  // when the result is false.
  if (self->topic_name == nullptr) DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate topic_name");
  self->type_name = DDS_String_alloc(kNameMax);
  if (self->type_name == nullptr) DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate type_name");
  return self->topic_name != nullptr && self->type_name != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Releases everything the sample owns. Memory borrowed from elsewhere must be detached beforehand:
// names that point at another object's strings have to be set null first, or they would be freed
// here.
void DDS_SubscriptionBuiltinTopicData_finalize(DDS_SubscriptionBuiltinTopicData *self) {
  DDSLog_checkParameter(SUB, "DDS_SubscriptionBuiltinTopicData_finalize", self == nullptr, "self", return);
  DDS_String_free(self->topic_name);
  // Cleared so that a second finalize, such as the destructor's after an explicit call, does not
  // free the same string again.
  self->topic_name = nullptr;
  DDS_String_free(self->type_name);
  self->type_name = nullptr;
  DDS_UserDataQosPolicy_finalize(&self->user_data);
  DDS_PartitionQosPolicy_finalize(&self->partition);
  DDS_TopicDataQosPolicy_finalize(&self->topic_data);
  DDS_GroupDataQosPolicy_finalize(&self->group_data);
  (void)DDS_LocatorSeq_finalize(&self->unicast_locators);
  (void)DDS_LocatorSeq_finalize(&self->multicast_locators);
  (void)DDS_ContentFilterProperty_t_finalize(&self->content_filter_property);
  // The type helpers receive the address of the pointer rather than the pointer, unlike the string
  // release above.
  DDS_BuiltinTopicSupport_deleteTypeCodeI(&self->type_code);
  DDS_BuiltinTopicSupport_deleteTypeObjectI(&self->type);
  DDS_PropertyQosPolicy_finalize(&self->property);
  (void)DDS_EntityNameQosPolicy_finalize(&self->subscription_name);
}

// Returns the destination on success and null on failure. After a failure the destination is a
// mixture: if type_name is refused, the keys and topic_name are already the new ones while the
// policies are still the old.
DDS_SubscriptionBuiltinTopicData *DDS_SubscriptionBuiltinTopicData_copy(DDS_SubscriptionBuiltinTopicData *self,
                                                                        const DDS_SubscriptionBuiltinTopicData *src) {
  static const char *const METHOD = "DDS_SubscriptionBuiltinTopicData_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  // Copying a sample onto itself succeeds at once, even if its names are null, and spares the
  // helpers a source that is also their destination.
  if (self == src) return self;
  self->key = src->key;
  self->participant_key = src->participant_key;
  self->subscriber_key = src->subscriber_key;
  // The copy itself happens inside the checked condition, so this line is more than a test;
  // dropping it would leave the name uncopied. The same holds for type_name.
  DDSLog_checkParameter(SUB, METHOD, !copyName(self->topic_name, src->topic_name), "topic_name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, !copyName(self->type_name, src->type_name), "type_name", return nullptr);
  self->durability = src->durability;
  self->deadline = src->deadline;
  self->latency_budget = src->latency_budget;
  self->liveliness = src->liveliness;
  self->reliability = src->reliability;
  self->ownership = src->ownership;
  self->destination_order = src->destination_order;
  self->time_based_filter = src->time_based_filter;
  self->presentation = src->presentation;
  self->service = src->service;
  self->rtps_protocol_version = src->rtps_protocol_version;
  self->rtps_vendor_id = src->rtps_vendor_id;
  self->disable_positive_acks = src->disable_positive_acks;
  self->expects_inline_qos = src->expects_inline_qos;
  self->receive_queue_size = src->receive_queue_size;
  self->is_incompatible = src->is_incompatible;
  DDS_GUID_copy(&self->virtual_guid, &src->virtual_guid);
  (void)DDS_ProductVersion_t_copy(&self->product_version, &src->product_version);

  // user_data, partition, topic_data and group_data have no copy line of their own in this
  // function; they depend on this shared helper. It and the type helper below are given METHOD, so
  // their failures return without a log call here.
  if (!DDS_BuiltinTopicSupport_copyDataPoliciesI(self, src, METHOD)) {
    return nullptr;
  }

  // Type code and type object are handed over together, as one step with one result, so a failure
  // in either ends the copy.
  if (!DDS_BuiltinTopicSupport_copyTypeI(&self->type_code, &self->type, src->type_code, src->type, METHOD)) {
    return nullptr;
  }

  if (DDS_LocatorSeq_copy(&self->unicast_locators, &src->unicast_locators) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "unicast_locators");
    return nullptr;
  }
  if (DDS_LocatorSeq_copy(&self->multicast_locators, &src->multicast_locators) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "multicast_locators");
    return nullptr;
  }
  if (DDS_ContentFilterProperty_t_copy(&self->content_filter_property, &src->content_filter_property) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "content_filter_property");
    return nullptr;
  }
  if (DDS_PropertyQosPolicy_copy(&self->property, &src->property) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "property");
    return nullptr;
  }
  if (DDS_EntityNameQosPolicy_copy(&self->subscription_name, &src->subscription_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "subscription_name");
    return nullptr;
  }
  // Assigned last, so this policy keeps its old value whenever an earlier step fails.
  self->type_consistency = src->type_consistency;
  return self;
}

DDS_Boolean DDS_SubscriptionBuiltinTopicData_equals(const DDS_SubscriptionBuiltinTopicData *left,
                                                    const DDS_SubscriptionBuiltinTopicData *right) {
  static const char *const METHOD = "DDS_SubscriptionBuiltinTopicData_equals";
  // Two null samples are equal and one null is not; neither case is logged.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  const DDS_SubscriptionBuiltinTopicData &l = *left;
  const DDS_SubscriptionBuiltinTopicData &r = *right;
  // The type comparisons are lambdas so that they run only when called, behind the guard further
  // down. Two absent types are equal, and one absent type differs from any present one.
  auto typeCodesEqual = [&]() {
    if (l.type_code == nullptr && r.type_code == nullptr) return true;
    if (l.type_code == nullptr || r.type_code == nullptr) return false;
    DDS_ExceptionCode_t ex = 0;
    // The return value alone decides; ex is there because the call takes an exception argument.
    return DDS_TypeCode_equal(l.type_code, r.type_code, &ex) != DDS_BOOLEAN_FALSE;
  };
  auto typeObjectsEqual = [&]() {
    if (l.type == nullptr && r.type == nullptr) return true;
    if (l.type == nullptr || r.type == nullptr) return false;
    return QEXCdrTypeObject_equalsNoLog(l.type, r.type) != 0;
  };
  // In order; once a member differs the later checks are not evaluated, and that first
  // difference is the one reported.
  const char *unequal = nullptr;
  // Remembers only the first unequal name and ignores later calls, so the sequence of calls below
  // determines which member is reported.
  auto check = [&](const char *name, bool equal) {
    if (unequal == nullptr && !equal) unequal = name;
  };
  check("key", DDS_BuiltinTopicKey_equals(&l.key, &r.key));
  // Arguments are evaluated before check is entered, so the guard must stand in every argument to
  // skip the comparison. If key differed, unequal is already set, the expression is true without
  // comparing participant_key, and check changes nothing.
  check("participant_key",
        unequal != nullptr || DDS_BuiltinTopicKey_equals(&l.participant_key, &r.participant_key));
  // Both names must be present, unlike in stringsEqual: two samples with null topic names are
  // reported as unequal, even when left and right are the same object.
  check("topic_name", unequal != nullptr || (l.topic_name != nullptr && r.topic_name != nullptr &&
                                             std::strcmp(l.topic_name, r.topic_name) == 0));
  check("type_name", unequal != nullptr || (l.type_name != nullptr && r.type_name != nullptr &&
                                            std::strcmp(l.type_name, r.type_name) == 0));
  check("durability", unequal != nullptr || DDS_DurabilityQosPolicy_equals(&l.durability, &r.durability));
  check("deadline", unequal != nullptr || DDS_DeadlineQosPolicy_equals(&l.deadline, &r.deadline));
  check("latency_budget",
        unequal != nullptr || DDS_LatencyBudgetQosPolicy_equals(&l.latency_budget, &r.latency_budget));
  check("liveliness", unequal != nullptr || DDS_LivelinessQosPolicy_equals(&l.liveliness, &r.liveliness));
  check("reliability", unequal != nullptr || DDS_ReliabilityQosPolicy_equals(&l.reliability, &r.reliability));
  check("ownership", unequal != nullptr || DDS_OwnershipQosPolicy_equals(&l.ownership, &r.ownership));
  check("destination_order", unequal != nullptr ||
                                 DDS_DestinationOrderQosPolicy_equals(&l.destination_order, &r.destination_order));
  check("user_data", unequal != nullptr || DDS_UserDataQosPolicy_equals(&l.user_data, &r.user_data));
  check("time_based_filter", unequal != nullptr ||
                                 DDS_TimeBasedFilterQosPolicy_equals(&l.time_based_filter, &r.time_based_filter));
  check("presentation", unequal != nullptr || DDS_PresentationQosPolicy_equals(&l.presentation, &r.presentation));
  check("partition", unequal != nullptr || DDS_PartitionQosPolicy_equals(&l.partition, &r.partition));
  check("topic_data", unequal != nullptr || DDS_TopicDataQosPolicy_equals(&l.topic_data, &r.topic_data));
  check("group_data", unequal != nullptr || DDS_GroupDataQosPolicy_equals(&l.group_data, &r.group_data));
  check("type_code", unequal != nullptr || typeCodesEqual());
  check("type", unequal != nullptr || typeObjectsEqual());
  check("subscriber_key", unequal != nullptr || DDS_BuiltinTopicKey_equals(&l.subscriber_key, &r.subscriber_key));
  // Goes through the local helper, so samples listing the same properties in a different order are
  // unequal.
  check("property", unequal != nullptr || propertiesEqual(l.property, r.property));
  check("unicast_locators",
        unequal != nullptr || DDS_LocatorSeq_equals(&l.unicast_locators, &r.unicast_locators));
  check("multicast_locators",
        unequal != nullptr || DDS_LocatorSeq_equals(&l.multicast_locators, &r.multicast_locators));
  check("content_filter_property",
        unequal != nullptr ||
            DDS_ContentFilterProperty_equals(&l.content_filter_property, &r.content_filter_property));
  check("virtual_guid", unequal != nullptr || DDS_GUID_equals(&l.virtual_guid, &r.virtual_guid));
  check("service", unequal != nullptr || DDS_ServiceQosPolicy_equals(&l.service, &r.service));
  check("rtps_protocol_version", unequal != nullptr || (l.rtps_protocol_version.major == r.rtps_protocol_version.major &&
                                                        l.rtps_protocol_version.minor == r.rtps_protocol_version.minor));
  check("rtps_vendor_id", unequal != nullptr || (l.rtps_vendor_id.vendorId[0] == r.rtps_vendor_id.vendorId[0] &&
                                                 l.rtps_vendor_id.vendorId[1] == r.rtps_vendor_id.vendorId[1]));
  check("product_version",
        unequal != nullptr || DDS_ProductVersion_t_equals(&l.product_version, &r.product_version));
  check("disable_positive_acks", unequal != nullptr || l.disable_positive_acks == r.disable_positive_acks);
  check("expects_inline_qos", unequal != nullptr || l.expects_inline_qos == r.expects_inline_qos);
  check("receive_queue_size", unequal != nullptr || l.receive_queue_size == r.receive_queue_size);
  check("is_incompatible", unequal != nullptr || l.is_incompatible == r.is_incompatible);
  check("subscription_name",
        unequal != nullptr || DDS_EntityNameQosPolicy_equals(&l.subscription_name, &r.subscription_name));
  check("type_consistency", unequal != nullptr || DDS_TypeConsistencyEnforcementQosPolicy_equals(
                                                      &l.type_consistency, &r.type_consistency));
  if (unequal != nullptr) {
    // A difference is written as an error with the member's name, so using this function as a
    // routine test of samples expected to differ fills the log.
    DDSLog_error(SUB, METHOD, &DDS_LOG_FIELD_UNEQUAL_s, unequal);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------

DDS_BUILTIN_TOPIC_SUPPORT_DEFINE(DDS_SubscriptionBuiltinTopicData, "DDS_SubscriptionBuiltinTopicData");

// Prints a readable subset of the sample. The type object, service, receive_queue_size,
// is_incompatible and type_consistency are not passed to any printer, so two samples can print
// alike and still be unequal.
void DDS_SubscriptionBuiltinTopicDataPluginSupport_print_data(const DDS_SubscriptionBuiltinTopicData *sample,
                                                              const char *desc, unsigned int indent_level) {
  const int indent = static_cast<int>(indent_level);
  // The null result must end the function, since every line below dereferences the sample.
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  const int in = indent + 1;
  DDS_BuiltinTopicKey_tPlugin_print(&sample->key, "key", in);
  DDS_BuiltinTopicKey_tPlugin_print(&sample->participant_key, "participant_key", in);
  DDS_BuiltinTopicKey_tPlugin_print(&sample->subscriber_key, "subscriber_key", in);
  QEXCdrType_printString(sample->topic_name, "topic_name", in);
  QEXCdrType_printString(sample->type_name, "type_name", in);
  DDS_DurabilityQosPolicyPlugin_print(&sample->durability, "durability", in);
  DDS_DeadlineQosPolicyPlugin_print(&sample->deadline, "deadline", in);
  DDS_LatencyBudgetQosPolicyPlugin_print(&sample->latency_budget, "latency_budget", in);
  DDS_LivelinessQosPolicyPlugin_print(&sample->liveliness, "liveliness", in);
  DDS_ReliabilityQosPolicyPlugin_print(&sample->reliability, "reliability", in);
  DDS_OwnershipQosPolicyPlugin_print(&sample->ownership, "ownership", in);
  DDS_DestinationOrderQosPolicyPlugin_print(&sample->destination_order, "destination_order", in);
  DDS_UserDataQosPolicyPlugin_print(&sample->user_data, "user_data", in);
  DDS_TimeBasedFilterQosPolicyPlugin_print(&sample->time_based_filter, "time_based_filter", in);
  DDS_PresentationQosPolicyPlugin_print(&sample->presentation, "presentation", in);
  DDS_PartitionQosPolicyPlugin_print(&sample->partition, "partition", in);
  DDS_TopicDataQosPolicyPlugin_print(&sample->topic_data, "topic_data", in);
  DDS_GroupDataQosPolicyPlugin_print(&sample->group_data, "group_data", in);
  // Takes no label, unlike its neighbours; only the type code and the indent are passed.
  DDS_BuiltinTopicSupport_printTypeCodeI(sample->type_code, in);
  DDS_PropertyQosPolicyPlugin_print(&sample->property, "property", in);
  printLocators(&sample->unicast_locators, "unicast_locators", in);
  printLocators(&sample->multicast_locators, "multicast_locators", in);
  DDS_ContentFilterProperty_tPlugin_print(&sample->content_filter_property, "content_filter_property", in);
  // This label is written with a space where the member name has an underscore, which matters to
  // anything that searches the printed text.
  DDS_GUID_print(&sample->virtual_guid, "virtual guid", in);
  DDS_ProtocolVersion_tPlugin_print(&sample->rtps_protocol_version, "rtps_protocol_version", in);
  DDS_VendorId_tPlugin_print(&sample->rtps_vendor_id, "rtps_vendor_id", in);
  DDS_ProductVersion_tPlugin_print(&sample->product_version, "product_version", in);
  QEXCdrType_printBoolean(&sample->disable_positive_acks, "disable_positive_acks", in);
  DDS_EntityNameQosPolicyPlugin_print(&sample->subscription_name, "subscription_name", in);
}
