// The publication built-in topic sample: its value operations, plug-in support, type plug-in record
// and the per-reader pool record.
#include "api/builtin/publication_builtin_topic.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/seq/locator_seq.h"
#include "cdr/type_print.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

// Submodule mask passed with each log call in this file.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;
// The locator buffer callbacks loop up to this count and initializePool derives the buffer size
// from it, so the number of locators constructed, destroyed and paid for stays the same.
constexpr int32_t LOCATORS_PER_BUFFER = 16;
constexpr int32_t PUBLICATION_NAME_BUFFER_SIZE = 256;

// Deadline and lifespan start infinite, the latency budget at zero.
constexpr DDS_Duration_t INFINITE_DURATION = {0x7FFFFFFF, 0x7FFFFFFFu};
constexpr DDS_Duration_t ZERO_DURATION = {0, 0u};

// The plain members every initialize (and the default constructor) sets.
void setDefaults(DDS_PublicationBuiltinTopicData *s) {
  // Old values are overwritten without being released, so this suits only an object that owns
  // nothing yet or has been finalized. The names, the sequences and the variable-length policies
  // are left alone; DDS_PublicationBuiltinTopicData_initialize sets those up.
  for (int i = 0; i < 4; ++i) {
    s->key.value[i] = 0;
    s->participant_key.value[i] = 0;
    s->publisher_key.value[i] = 0;
  }
  s->max_sample_serialized_size = 0;
  DDS_DurabilityQosPolicy_get_default(&s->durability);
  DDS_DurabilityServiceQosPolicy_get_default(&s->durability_service);
  s->deadline.period = INFINITE_DURATION;
  s->latency_budget.duration = ZERO_DURATION;
  DDS_LivelinessQosPolicy_get_default(&s->liveliness);
  DDS_ReliabilityQosPolicy_get_default(&s->reliability);
  s->lifespan.duration = INFINITE_DURATION;
  DDS_OwnershipQosPolicy_get_default(&s->ownership);
  DDS_OwnershipStrengthQosPolicy_get_default(&s->ownership_strength);
  DDS_DestinationOrderQosPolicy_get_default(&s->destination_order);
  DDS_PresentationQosPolicy_get_default(&s->presentation);
  // Null means the sample carries no type. Equality treats two nulls as equal and a null against a
  // non-null pointer as different.
  s->type = nullptr;
  s->type_code = nullptr;
  for (auto &octet : s->virtual_guid.value) {
    octet = 0;
  }
  DDS_ServiceQosPolicy_get_default(&s->service);
  s->rtps_protocol_version.major = 0;
  s->rtps_protocol_version.minor = 0;
  s->rtps_vendor_id.vendorId[0] = 0;
  s->rtps_vendor_id.vendorId[1] = 0;
  s->product_version.major = 0;
  s->product_version.minor = 0;
  s->product_version.release = 0;
  s->product_version.revision = 0;
  s->disable_positive_acks = DDS_BOOLEAN_FALSE;
  s->send_queue_size = 1;
  s->is_incompatible = DDS_BOOLEAN_FALSE;
}

// Copies a name into the destination's buffer of 255 characters and its terminator.
bool copyName(char *dst, const char *src, const char *name, const char *method) {
  // The length scan stops one character past the limit, so an unterminated or huge source is never
  // read further than that. A name of 255 characters passes; one of 256 or more yields 256 and is
  // refused before anything is written to the destination.
  if (dst == nullptr || src == nullptr ||
      strnlen(src, DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1) >
          static_cast<size_t>(DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH)) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, name);
    return false;
  }
  // The check above guarantees that the text and its terminator fit, provided that dst has the
  // full size allocated by DDS_PublicationBuiltinTopicData_initialize.
  std::strcpy(dst, src);
  return true;
}

// Adapts the typed locator printer to the untyped element callback that QEXCdrType_printArray
// takes in print_data.
void printLocator(const void *locator, const char *desc, int indent) {
  DDS_Locator_tPlugin_print(static_cast<const DDS_Locator_t *>(locator), desc, indent);
}

// The endpoint data handle is the pool record that onEndpointAttached returned, so this cast is
// valid only for handles from this plug-in.
DDS_PublicationBuiltinTopicDataPool *poolOf(PRESTypePluginEndpointData endpointData) {
  return static_cast<DDS_PublicationBuiltinTopicDataPool *>(endpointData);
}

// Initializes or finalizes the 16 locators of a locator pool buffer.
int initializeLocatorBuffer(void *buffer, void * /*param*/) {
  auto *locators = static_cast<DDS_Locator_t *>(buffer);
  for (int32_t i = 0; i < LOCATORS_PER_BUFFER; ++i) {
    // Placement new constructs each locator inside memory the pool has already allocated; nothing
    // is allocated for the elements here.
    new (&locators[i]) DDS_Locator_t();
  }
  // Reports success to the pool; constructing the locators has no failure path here.
  return 1;
}

void finalizeLocatorBuffer(void *buffer, void * /*param*/) {
  auto *locators = static_cast<DDS_Locator_t *>(buffer);
  for (int32_t i = 0; i < LOCATORS_PER_BUFFER; ++i) {
    // Only the destructors run. The memory belongs to the pool, so it must not be deleted here.
    locators[i].~DDS_Locator_t();
  }
}

// A buffer size from a count of elements of a size plus extra octets, refused (false) when it is
// negative or does not fit the pool's 32-bit size.
bool poolBufferSize(int64_t count, size_t elementSize, int64_t extra, int32_t *out) {
  // Negative values have to be refused before the casts below, because -1 converted to size_t
  // would become a huge positive number.
  if (count < 0 || extra < 0) {
    return false;
  }
  size_t product = 0;
  // The multiplication is checked for overflow first. With 3 elements of 8 octets and no extra,
  // product is 24 and the result is 24.
  if (!QEXOsapiHeap_multiplySize(static_cast<size_t>(count), elementSize, &product)) {
    return false;
  }
  const size_t total = product + static_cast<size_t>(extra);
  // The first test catches a sum that wrapped around size_t, the second one a sum above
  // 2147483647, which the signed 32-bit output cannot hold. In both cases *out keeps its old
  // value.
  if (total < product || total > 0x7FFFFFFFu) {
    return false;
  }
  *out = static_cast<int32_t>(total);
  return true;
}

// Creates one pool and stores it in *out, logging the label on failure. The ok argument carries
// the outcome of an earlier size calculation, so a bad size and a failed creation end in the same
// error path. With locators set, the pool also gets the callbacks that construct and destroy its
// elements.
bool makePool(REDAFastBufferPool **out, bool ok, int32_t size, int32_t alignment,
              const REDAFastBufferPoolProperty *property, bool locators, const char *label) {
  static const char *const METHOD = "DDS_PublicationBuiltinTopicDataPlugin_initializePool";
  // When the size was refused, *out is not assigned. The field must therefore be null on entry, or
  // the check below would mistake an old pointer for a new pool.
  if (ok) {
    *out = locators ? REDAFastBufferPool_newWithNotification(size, alignment, &initializeLocatorBuffer, nullptr,
                                                             &finalizeLocatorBuffer, nullptr, property)
                    : REDAFastBufferPool_new(size, alignment, property);
  }
  if (*out == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, label);
    return false;
  }
  return true;
}

// The pool property of buffers a sample takes up to perSample of: the same start, a maximum
// perSample times as large (the pool grows into it as samples need); an overflowing maximum
// unlimited.
REDAFastBufferPoolProperty scaledProperty(const REDAFastBufferPoolProperty &property, int32_t perSample) {
  // Starting from a full copy keeps the initial count and the other settings of the caller's
  // property; just the maximum may change.
  REDAFastBufferPoolProperty scaled = property;
  // A maximum of zero or below is passed on unscaled, so an unlimited -1 stays -1 instead of
  // becoming a multiple of it.
  if (property.growth.maximal > 0) {
    const int64_t maximal = static_cast<int64_t>(property.growth.maximal) * perSample;
    // The product is formed in 64 bits so that it cannot wrap before the comparison. A maximum of
    // 100 with 4 per sample gives 400, while 1073741824 with 2 gives 2147483648, one above the
    // 32-bit limit, and becomes -1.
    scaled.growth.maximal = maximal > 0x7FFFFFFF ? -1 : static_cast<int32_t>(maximal);
  }
  return scaled;
}

// Shared by the failure paths of onEndpointAttached and by onEndpointDetached, so a half-built
// record and a complete one are torn down the same way.
void releaseRecord(DDS_PublicationBuiltinTopicDataPool *pool) {
  DDS_BuiltinTopicSupport_deleteRecordI(pool, &DDS_PublicationBuiltinTopicDataPlugin_finalizePool);
}

using DataFunctions = DDS_BuiltinTopicSupport_SampleFunctionsI<DDS_PublicationBuiltinTopicData,
                                                               &DDS_PublicationBuiltinTopicDataPluginSupport_create_data,
                                                               &DDS_PublicationBuiltinTopicDataPluginSupport_destroy_data>;
using KeyFunctions = DDS_BuiltinTopicSupport_SampleFunctionsI<DDS_BuiltinTopicKey_t,
                                                              &DDS_PublicationBuiltinTopicDataPluginSupport_create_key,
                                                              &DDS_PublicationBuiltinTopicDataPluginSupport_destroy_key>;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class members
// ---------------------------------------------------------------------------------------------
DDS_PublicationBuiltinTopicData::DDS_PublicationBuiltinTopicData() : topic_name(nullptr), type_name(nullptr) {
  // The names stay null after default construction. Such an object cannot receive a copy until
  // DDS_PublicationBuiltinTopicData_initialize has given it name buffers, because copyName refuses
  // a null destination.
  setDefaults(this);
}

DDS_PublicationBuiltinTopicData::DDS_PublicationBuiltinTopicData(const DDS_PublicationBuiltinTopicData &src)
    : DDS_PublicationBuiltinTopicData() {
  // Delegating to the default constructor gives every plain member a defined value, but the copy
  // writes names into existing buffers. This call allocates them and therefore has to come before
  // the copy.
  DDS_PublicationBuiltinTopicData_initialize(this);
  (void)DDS_PublicationBuiltinTopicData_copy(this, &src);
}

// Assignment reuses the name buffers this object already has. Assigning an object to itself
// changes nothing, as the copy returns early in that case.
DDS_PublicationBuiltinTopicData &DDS_PublicationBuiltinTopicData::operator=(
    const DDS_PublicationBuiltinTopicData &src) {
  (void)DDS_PublicationBuiltinTopicData_copy(this, &src);
  return *this;
}

// This also runs for objects that were only default-constructed, so finalize is called with null
// names as well as with allocated ones.
DDS_PublicationBuiltinTopicData::~DDS_PublicationBuiltinTopicData() { DDS_PublicationBuiltinTopicData_finalize(this); }

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_PublicationBuiltinTopicData_initialize(DDS_PublicationBuiltinTopicData *self) {
  static const char *const METHOD = "DDS_PublicationBuiltinTopicData_initialize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  // Pointers held by the object are overwritten here and below, not freed. An object that already
  // owns names or a type must be finalized before it is initialized again.
  setDefaults(self);
  DDS_UserDataQosPolicy_initialize(&self->user_data);
  DDS_PartitionQosPolicy_initialize(&self->partition);
  DDS_TopicDataQosPolicy_initialize(&self->topic_data);
  DDS_GroupDataQosPolicy_initialize(&self->group_data);
  DDS_PropertyQosPolicy_initialize(&self->property);
  (void)DDS_LocatorSeq_initialize(&self->unicast_locators);
  DDS_LocatorFilterQosPolicy_initialize(&self->locator_filter);
  (void)DDS_EntityNameQosPolicy_get_default(&self->publication_name);
  // The buffer is allocated at the maximum length, not at the length of a particular name, so
  // later copies can overwrite it in place without reallocating. DDS_String_alloc adds room for
  // the terminator.
  self->topic_name = DDS_String_alloc(DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH);
  if (self->topic_name == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "topic_name");
  }
  self->type_name = DDS_String_alloc(DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH);
  if (self->type_name == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "type_name");
  }
  // A failed first allocation does not stop the second, so false can mean that one name buffer
  // exists. The caller still has to finalize the object to release that buffer and the policies
  // set up above.
  return self->topic_name != nullptr && self->type_name != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_PublicationBuiltinTopicData_finalize(DDS_PublicationBuiltinTopicData *self) {
  DDSLog_checkParameter(SUB, "DDS_PublicationBuiltinTopicData_finalize", self == nullptr, "self", return);
  DDS_String_free(self->topic_name);
  // Clearing the pointer keeps a repeated finalize, for example an explicit call followed by the
  // destructor, from freeing the same buffer twice.
  self->topic_name = nullptr;
  DDS_String_free(self->type_name);
  self->type_name = nullptr;
  self->max_sample_serialized_size = 0;
  DDS_UserDataQosPolicy_finalize(&self->user_data);
  DDS_PartitionQosPolicy_finalize(&self->partition);
  DDS_TopicDataQosPolicy_finalize(&self->topic_data);
  DDS_GroupDataQosPolicy_finalize(&self->group_data);
  // The type code and type object are owned by the sample, since copying gives the destination its
  // own pair through DDS_BuiltinTopicSupport_copyTypeI. The helpers receive the addresses of the
  // pointers, not just their values.
  DDS_BuiltinTopicSupport_deleteTypeCodeI(&self->type_code);
  DDS_BuiltinTopicSupport_deleteTypeObjectI(&self->type);
  DDS_PropertyQosPolicy_finalize(&self->property);
  (void)DDS_LocatorSeq_finalize(&self->unicast_locators);
  DDS_LocatorFilterQosPolicy_finalize(&self->locator_filter);
  (void)DDS_EntityNameQosPolicy_finalize(&self->publication_name);
}

// Copies src member by member into an initialized destination and returns self, or null at the
// first step that fails. There is no rollback: after a failure the members handled so far hold the
// new values and the remaining ones the old, so the destination must not be used as a consistent
// sample.
DDS_PublicationBuiltinTopicData *DDS_PublicationBuiltinTopicData_copy(DDS_PublicationBuiltinTopicData *self,
                                                                      const DDS_PublicationBuiltinTopicData *src) {
  static const char *const METHOD = "DDS_PublicationBuiltinTopicData_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  // Copying an object onto itself has to stop here, because strcpy is undefined when its source
  // and destination overlap.
  if (self == src) {
    return self;
  }
  self->key = src->key;
  self->participant_key = src->participant_key;
  self->publisher_key = src->publisher_key;
  // The names are checked early, before most members are touched. A missing buffer or a name that
  // is too long ends the copy with only the three keys changed, or with the topic name changed too
  // if the type name is the one refused.
  if (!copyName(self->topic_name, src->topic_name, "topic_name", METHOD) ||
      !copyName(self->type_name, src->type_name, "type_name", METHOD)) {
    return nullptr;
  }
  // From here to the product version the members are copied by plain assignment, which has no
  // failure result. The steps that can fail, and so need a check of their own, come afterwards.
  self->max_sample_serialized_size = src->max_sample_serialized_size;
  self->durability = src->durability;
  self->durability_service = src->durability_service;
  self->deadline = src->deadline;
  self->latency_budget = src->latency_budget;
  self->liveliness = src->liveliness;
  self->reliability = src->reliability;
  self->lifespan = src->lifespan;
  self->ownership = src->ownership;
  self->ownership_strength = src->ownership_strength;
  self->destination_order = src->destination_order;
  self->presentation = src->presentation;
  self->service = src->service;
  self->rtps_protocol_version = src->rtps_protocol_version;
  self->rtps_vendor_id = src->rtps_vendor_id;
  self->disable_positive_acks = src->disable_positive_acks;
  self->send_queue_size = src->send_queue_size;
  self->is_incompatible = src->is_incompatible;
  self->virtual_guid = src->virtual_guid;
  self->product_version = src->product_version;
  // The variable-length data policies go through a shared helper that gets the whole samples and
  // this method's name.
  if (!DDS_BuiltinTopicSupport_copyDataPoliciesI(self, src, METHOD)) {
    return nullptr;
  }
  // The type code and the type object are handed over together, with the addresses of the
  // destination pointers so that the helper can replace them.
  if (!DDS_BuiltinTopicSupport_copyTypeI(&self->type_code, &self->type, src->type_code, src->type, METHOD)) {
    return nullptr;
  }
  if (DDS_PropertyQosPolicy_copy(&self->property, &src->property) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "property");
    return nullptr;
  }
  if (DDS_LocatorSeq_copy(&self->unicast_locators, &src->unicast_locators) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "unicast_locators");
    return nullptr;
  }
  if (DDS_LocatorFilterQosPolicy_copy(&self->locator_filter, &src->locator_filter) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "locator_filter");
    return nullptr;
  }
  if (DDS_EntityNameQosPolicy_copy(&self->publication_name, &src->publication_name) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "publication_name");
    return nullptr;
  }
  return self;
}

// Compares two samples member by member and logs the name of the first one that differs. Two null
// samples are equal, and a null never equals a real sample; neither of these cases is logged.
DDS_Boolean DDS_PublicationBuiltinTopicData_equals(const DDS_PublicationBuiltinTopicData *left,
                                                   const DDS_PublicationBuiltinTopicData *right) {
  static const char *const METHOD = "DDS_PublicationBuiltinTopicData_equals";
  if (left == nullptr || right == nullptr) {
    return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  // Stays null as long as no difference is found, so it serves both as the result and as the text
  // for the log.
  const char *field = nullptr;
  const auto a = left;
  const auto b = right;
  // Identical pointers count as equal without reading any text, which also covers two null names.
  // strcmp is reached only when both pointers are non-null.
  auto strEq = [](const char *x, const char *y) {
    return x == y || (x != nullptr && y != nullptr && std::strcmp(x, y) == 0);
  };
  // Type codes are compared by content, not by address, since each copied sample may hold its own.
  // The null test comes first: two absent type codes are equal, one absent and one present are
  // not.
  auto tcEq = [](const DDS_TypeCode *x, const DDS_TypeCode *y) {
    if (x == nullptr || y == nullptr) {
      return x == y;
    }
    // The exception code is required by the call but not examined; just the returned comparison
    // result counts.
    DDS_ExceptionCode_t ex = 0;
    return DDS_TypeCode_equal(x, y, &ex) != 0;
  };
  auto toEq = [](const DDS_TypeObject *x, const DDS_TypeObject *y) {
    if (x == nullptr || y == nullptr) {
      return x == y;
    }
    return DDS_TypeObject_equals(x, y) != 0;
  };
  // The chain stops at the first mismatch, so its order decides which name is reported. If two
  // samples differ in both deadline and partition, the log says deadline. A member added to the
  // sample needs a branch here, or differences in it go unnoticed.
  if (!DDS_BuiltinTopicKey_equals(&a->key, &b->key)) {
    field = "key";
  } else if (!DDS_BuiltinTopicKey_equals(&a->participant_key, &b->participant_key)) {
    field = "participant_key";
  } else if (!strEq(a->topic_name, b->topic_name)) {
    field = "topic_name";
  } else if (!strEq(a->type_name, b->type_name)) {
    field = "type_name";
  } else if (a->max_sample_serialized_size != b->max_sample_serialized_size) {
    field = "max_sample_serialized_size";
  } else if (!DDS_DurabilityQosPolicy_equals(&a->durability, &b->durability)) {
    field = "durability";
  } else if (!DDS_DurabilityServiceQosPolicy_equals(&a->durability_service, &b->durability_service)) {
    field = "durability_service";
  } else if (!DDS_DeadlineQosPolicy_equals(&a->deadline, &b->deadline)) {
    field = "deadline";
  } else if (!DDS_LatencyBudgetQosPolicy_equals(&a->latency_budget, &b->latency_budget)) {
    field = "latency_budget";
  } else if (!DDS_LivelinessQosPolicy_equals(&a->liveliness, &b->liveliness)) {
    field = "liveliness";
  } else if (!DDS_ReliabilityQosPolicy_equals(&a->reliability, &b->reliability)) {
    field = "reliability";
  } else if (!DDS_LifespanQosPolicy_equals(&a->lifespan, &b->lifespan)) {
    field = "lifespan";
  } else if (!DDS_UserDataQosPolicy_equals(&a->user_data, &b->user_data)) {
    field = "user_data";
  } else if (!DDS_OwnershipQosPolicy_equals(&a->ownership, &b->ownership)) {
    field = "ownership";
  } else if (!DDS_OwnershipStrengthQosPolicy_equals(&a->ownership_strength, &b->ownership_strength)) {
    field = "ownership_strength";
  } else if (!DDS_DestinationOrderQosPolicy_equals(&a->destination_order, &b->destination_order)) {
    field = "destination_order";
  } else if (!DDS_PresentationQosPolicy_equals(&a->presentation, &b->presentation)) {
    field = "presentation";
  } else if (!DDS_PartitionQosPolicy_equals(&a->partition, &b->partition)) {
    field = "partition";
  } else if (!DDS_TopicDataQosPolicy_equals(&a->topic_data, &b->topic_data)) {
    field = "topic_data";
  } else if (!DDS_GroupDataQosPolicy_equals(&a->group_data, &b->group_data)) {
    field = "group_data";
  } else if (!tcEq(a->type_code, b->type_code)) {
    field = "type_code";
  } else if (!toEq(a->type, b->type)) {
    field = "type";
  } else if (!DDS_BuiltinTopicKey_equals(&a->publisher_key, &b->publisher_key)) {
    field = "publisher_key";
  } else if (!DDS_PropertyQosPolicy_equals(&a->property, &b->property, DDS_BOOLEAN_FALSE)) {
    field = "property";
  } else if (!DDS_LocatorSeq_equals(&a->unicast_locators, &b->unicast_locators)) {
    field = "unicast_locators";
  } else if (std::memcmp(a->virtual_guid.value, b->virtual_guid.value, sizeof(a->virtual_guid.value)) != 0) {
    // The GUID value is an array inside the sample, so sizeof covers all its octets and there is
    // no padding to disturb the comparison.
    field = "virtual_guid";
  } else if (!DDS_ServiceQosPolicy_equals(&a->service, &b->service)) {
    field = "service";
  } else if (a->rtps_protocol_version.major != b->rtps_protocol_version.major ||
             a->rtps_protocol_version.minor != b->rtps_protocol_version.minor) {
    field = "rtps_protocol_version";
  } else if (a->rtps_vendor_id.vendorId[0] != b->rtps_vendor_id.vendorId[0] ||
             a->rtps_vendor_id.vendorId[1] != b->rtps_vendor_id.vendorId[1]) {
    field = "rtps_vendor_id";
  } else if (!DDS_ProductVersion_t_equals(&a->product_version, &b->product_version)) {
    field = "product_version";
  } else if (!DDS_LocatorFilterQosPolicy_equals(&a->locator_filter, &b->locator_filter)) {
    field = "locator_filter";
  } else if (a->disable_positive_acks != b->disable_positive_acks) {
    field = "disable_positive_acks";
  } else if (a->send_queue_size != b->send_queue_size) {
    field = "send_queue_size";
  } else if (a->is_incompatible != b->is_incompatible) {
    field = "is_incompatible";
  } else if (!DDS_EntityNameQosPolicy_equals(&a->publication_name, &b->publication_name)) {
    field = "publication_name";
  }
  // A difference is logged at error level, even where the caller merely wants to know whether two
  // samples match.
  if (field != nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_FIELD_UNEQUAL_s, field);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TOPIC_SUPPORT_DEFINE(DDS_PublicationBuiltinTopicData, DDS_PUBLICATION_BUILTIN_TOPIC_DATA_TYPE_NAME);

DDS_Boolean DDS_PublicationBuiltinTopicDataPluginSupport_copy_data(DDS_PublicationBuiltinTopicData *dst,
                                                                   const DDS_PublicationBuiltinTopicData *src) {
  // For a non-null dst the copy returns either dst or null, and this comparison turns that into
  // the boolean the plug-in support interface uses.
  return DDS_PublicationBuiltinTopicData_copy(dst, src) == dst ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_PublicationBuiltinTopicDataPluginSupport_print_data(const DDS_PublicationBuiltinTopicData *sample,
                                                             const char *desc, unsigned int indentIn) {
  // The print helpers take a signed indent, while this function's interface passes an unsigned
  // one.
  const int indent = static_cast<int>(indentIn);
  // The heading is optional. With an indent of 2 it is printed at level 2 and the members at level
  // 3; without a description the members still go to level 3.
  if (desc != nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("%s:\n", desc);
  }
  // A null sample prints a NULL line at member level and ends here, before any member is read.
  if (sample == nullptr) {
    QEXCdrType_printIndent(indent + 1);
    QEXLog_printf("NULL\n");
    return;
  }
  const int in = indent + 1;
  DDS_BuiltinTopicKey_tPlugin_print(&sample->key, "key", in);
  DDS_BuiltinTopicKey_tPlugin_print(&sample->participant_key, "participant_key", in);
  DDS_BuiltinTopicKey_tPlugin_print(&sample->publisher_key, "publisher_key", in);
  QEXCdrType_printString(sample->topic_name, "topic_name", in);
  QEXCdrType_printString(sample->type_name, "type_name", in);
  DDS_DurabilityQosPolicyPlugin_print(&sample->durability, "durability", in);
  DDS_DurabilityServiceQosPolicyPlugin_print(&sample->durability_service, "durability_service", in);
  DDS_DeadlineQosPolicyPlugin_print(&sample->deadline, "deadline", in);
  DDS_LatencyBudgetQosPolicyPlugin_print(&sample->latency_budget, "latency_budget", in);
  DDS_LivelinessQosPolicyPlugin_print(&sample->liveliness, "liveliness", in);
  DDS_ReliabilityQosPolicyPlugin_print(&sample->reliability, "reliability", in);
  DDS_LifespanQosPolicyPlugin_print(&sample->lifespan, "lifespan", in);
  DDS_UserDataQosPolicyPlugin_print(&sample->user_data, "user_data", in);
  DDS_OwnershipQosPolicyPlugin_print(&sample->ownership, "ownership", in);
  DDS_OwnershipStrengthQosPolicyPlugin_print(&sample->ownership_strength, "ownership_strength", in);
  DDS_DestinationOrderQosPolicyPlugin_print(&sample->destination_order, "destination_order", in);
  DDS_PresentationQosPolicyPlugin_print(&sample->presentation, "presentation", in);
  DDS_PartitionQosPolicyPlugin_print(&sample->partition, "partition", in);
  DDS_TopicDataQosPolicyPlugin_print(&sample->topic_data, "topic_data", in);
  DDS_GroupDataQosPolicyPlugin_print(&sample->group_data, "group_data", in);
  DDS_BuiltinTopicSupport_printTypeCodeI(sample->type_code, in);
  DDS_PropertyQosPolicyPlugin_print(&sample->property, "property", in);
  // The array printer steps through memory by sizeof(DDS_Locator_t), so it needs the sequence's
  // elements in one contiguous block.
  const DDS_Locator_t *locators = sample->unicast_locators.get_contiguous_buffer();
  QEXCdrType_printArray(locators, static_cast<uint32_t>(sample->unicast_locators.length()), sizeof(DDS_Locator_t),
                        &printLocator, "unicast_locators", in);
  DDS_GUID_tPluginSupport_print_data(&sample->virtual_guid, "virtual guid", static_cast<unsigned int>(in));
  DDS_ProtocolVersion_tPlugin_print(&sample->rtps_protocol_version, "rtps_protocol_version", in);
  DDS_VendorId_tPlugin_print(&sample->rtps_vendor_id, "rtps_vendor_id", in);
  DDS_ProductVersion_tPlugin_print(&sample->product_version, "product_version", in);
  DDS_LocatorFilterQosPolicyPlugin_print(&sample->locator_filter, "locator_filter", in);
  QEXCdrType_printBoolean(&sample->disable_positive_acks, "disable_positive_acks", in);
  DDS_EntityNameQosPolicyPlugin_print(&sample->publication_name, "publication_name", in);
}

// ---------------------------------------------------------------------------------------------
// The type plug-in
// ---------------------------------------------------------------------------------------------
DDS_BUILTIN_TOPIC_PLUGIN_DEFINE(DDS_PublicationBuiltinTopicData, DDS_PUBLICATION_BUILTIN_TOPIC_DATA_TYPE_NAME);

// Builds the record for one endpoint in a fixed order: read the limits from the endpoint's
// properties, create the default endpoint data, then create the pools sized by those limits. The
// returned pointer is the handle that later calls turn back with poolOf. Any failure releases what
// exists so far and returns null.
PRESTypePluginEndpointData DDS_PublicationBuiltinTopicDataPlugin_onEndpointAttached(
    PRESTypePluginParticipantData participantData, const PRESTypePluginEndpointInfo *endpointInfo,
    int /*topLevelRegistration*/, void * /*containerPluginContext*/) {
  static const char *const METHOD = "DDS_PublicationBuiltinTopicDataPlugin_onEndpointAttached";
  DDSLog_precondition(SUB, METHOD, endpointInfo == ((void *)0), return nullptr);
  DDS_PublicationBuiltinTopicDataPool *pool = nullptr;
  if (QEXOsapiHeap_allocateStructure(&pool, "struct DDS_PublicationBuiltinTopicDataPool") == nullptr) {
    return nullptr;
  }
  // The position in this array pairs each limit with the property name at the same index of
  // DDS_PUBLICATION_BUILTIN_TOPIC_POOL_PROPERTY_NAMES. Both lists must keep the same order, and a
  // new limit also means raising the count of 14 here and in the loop.
  int32_t *limits[14] = {&pool->userDataMaxLength,
                         &pool->groupDataMaxLength,
                         &pool->topicDataMaxLength,
                         &pool->maxPartitions,
                         &pool->partitionMaxLength,
                         &pool->typeCodeMaxLength,
                         &pool->typeObjectMaxSerializedLength,
                         &pool->serializedTypeObjectDynamicAllocationThreshold,
                         &pool->typeObjectMaxDeserializedLength,
                         &pool->deserializedTypeObjectDynamicAllocationThreshold,
                         &pool->propertyListMaxLength,
                         &pool->propertyStringMaxLength,
                         &pool->locatorFilterSeqMaxLength,
                         &pool->locatorFilterExpMaxLength};
  for (int i = 0; i < 14; ++i) {
    // A property that is missing or cannot be read gives 0. For the length and count limits that
    // decide on a pool, 0 means initializePool does not create that pool.
    int value = 0;
    if (PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&value, &endpointInfo->properties,
                                                                DDS_PUBLICATION_BUILTIN_TOPIC_POOL_PROPERTY_NAMES[i]) !=
        0) {
      value = 0;
    }
    *limits[i] = value;
  }
  // Starts from the library defaults, so just the initial and maximal counts depend on the
  // endpoint.
  REDAFastBufferPoolProperty poolProperty = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  poolProperty.growth.initial = endpointInfo->initialSamples;
  poolProperty.growth.maximal = endpointInfo->maxSamples;
  // The callbacks passed here create and destroy samples and keys. The record was already
  // allocated above, so a failure has to release it and not merely return.
  if (!DDS_BuiltinTopicSupport_createEndpointDataI(&pool->endpointData, participantData, endpointInfo,
                                                  &DataFunctions::create, &DataFunctions::destroy,
                                                  &KeyFunctions::create, &KeyFunctions::destroy,
                                                  &DDS_PublicationBuiltinTopicDataPlugin_getSerializedSampleMaxSize)) {
    releaseRecord(pool);
    return nullptr;
  }
  // This must follow the loop over the limits, because the buffer sizes are computed from them.
  if (!DDS_PublicationBuiltinTopicDataPlugin_initializePool(pool, &poolProperty)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DDS_PublicationBuiltinTopicDataPool");
    releaseRecord(pool);
    return nullptr;
  }
  return pool;
}

// Ends the life of the record made by onEndpointAttached. The handle must not be used afterwards;
// a null handle is ignored.
void DDS_PublicationBuiltinTopicDataPlugin_onEndpointDetached(PRESTypePluginEndpointData endpointData) {
  if (endpointData != nullptr) {
    releaseRecord(poolOf(endpointData));
  }
}

int DDS_PublicationBuiltinTopicDataPlugin_copy(PRESTypePluginEndpointData /*endpointData*/, void *destination,
                                               const void *source) {
  auto *dst = static_cast<DDS_PublicationBuiltinTopicData *>(destination);
  // A non-null destination comes back unchanged on success, while null signals a failure. The
  // plug-in interface expects 1 or 0, so the result is converted here.
  if (DDS_PublicationBuiltinTopicData_copy(dst, static_cast<const DDS_PublicationBuiltinTopicData *>(source)) !=
      dst) {
    DDSLog_error(SUB, "DDS_PublicationBuiltinTopicDataPlugin_copy", &DDS_LOG_COPY_FAILURE_s,
                 "publication built-in topic data");
    return 0;
  }
  return 1;
}

// Takes a sample from the default endpoint data inside the record, not from one of the buffer
// pools. The handle written by that call has to be kept and passed to returnSample with the
// sample. Null is returned, after logging, when no sample can be had.
void *DDS_PublicationBuiltinTopicDataDataPool_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  void *sample = PRESTypePluginDefaultEndpointData_getSample(poolOf(endpointData)->endpointData, handle);
  if (sample == nullptr) {
    DDSLog_error(SUB, "DDS_PublicationBuiltinTopicDataDataPool_getSample", &QEX_LOG_CREATION_FAILURE_s, "sample");
  }
  return sample;
}

// Plug-in entry point; the work and the error logging happen in the data pool function.
void *DDS_PublicationBuiltinTopicDataPlugin_getSample(PRESTypePluginEndpointData endpointData, void **handle) {
  return DDS_PublicationBuiltinTopicDataDataPool_getSample(endpointData, handle);
}

void DDS_PublicationBuiltinTopicDataPlugin_returnSample(PRESTypePluginEndpointData endpointData, void *sample,
                                                        void *handle) {
  DDS_PublicationBuiltinTopicDataPool *pool = poolOf(endpointData);
  // The buffers go back first, while the sample still belongs to the caller and its members still
  // show which buffers it uses. After the sample itself is returned it may be handed out again,
  // and it must not be touched.
  DDS_PublicationBuiltinTopicDataPlugin_returnSampleBuffers(static_cast<DDS_PublicationBuiltinTopicData *>(sample),
                                                            pool);
  PRESTypePluginDefaultEndpointData_returnSample(pool->endpointData, sample, handle);
}

// ---------------------------------------------------------------------------------------------
// The pools
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_PublicationBuiltinTopicDataPlugin_initializePool(DDS_PublicationBuiltinTopicDataPool *pool,
                                                                 const REDAFastBufferPoolProperty *poolP) {
  static const char *const METHOD = "DDS_PublicationBuiltinTopicDataPlugin_initializePool";
  // Creates the pools in sequence, each only if its limit asks for it and everything before it
  // succeeded. The pool pointers must be null on entry. Success can therefore leave some pointers
  // null, so a null pool means either a limit of zero or an endpoint without samples.
  DDSLog_precondition(SUB, METHOD, pool == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, poolP == ((void *)0), return DDS_BOOLEAN_FALSE);
  // With a maximum of zero samples no buffer will ever be needed, so this succeeds without
  // creating a single pool.
  if (poolP->growth.maximal == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  // Every size first, checked against a pool buffer's 32-bit size.
  int32_t pointersSize = 0;
  int32_t propertySize = 0;
  int32_t locatorsSize = 0;
  int32_t filterSize = 0;
  // These flags are computed for all limits but are consulted only when the matching pool is
  // wanted. A maxPartitions of -1 makes this one false, yet causes no failure because the pool is
  // skipped for values below 1.
  const bool pointersOk = poolBufferSize(pool->maxPartitions, sizeof(char *), 0, &pointersSize);
  // A property buffer holds the list's elements only: their strings are duplicated to the heap (a
  // negative string limit is still refused).
  const bool propertyOk = pool->propertyStringMaxLength >= 0 &&
                          poolBufferSize(pool->propertyListMaxLength, sizeof(DDS_Property_t), 0, &propertySize);
  // Depends on constants alone, so the same size serves the unicast locators and the locator
  // filter channels.
  const bool locatorsOk = poolBufferSize(LOCATORS_PER_BUFFER, sizeof(DDS_Locator_t), 0, &locatorsSize);
  // One buffer holds the whole filter sequence: for each element the structure, its expression and
  // one more octet. With 2 elements and an expression limit of 127 that is 2 *
  // (sizeof(DDS_LocatorFilter_t) + 128) octets. The sign is tested first because the limit is cast
  // to size_t in the calculation.
  const bool filterOk = pool->locatorFilterExpMaxLength >= 0 &&
                        poolBufferSize(pool->locatorFilterSeqMaxLength,
                                       sizeof(DDS_LocatorFilter_t) +
                                           static_cast<size_t>(pool->locatorFilterExpMaxLength) + 1,
                                       0, &filterSize);
  // Once this turns false, every later step is skipped, so just the first failure is logged and
  // the cleanup at the end runs once.
  bool ok = true;
  if (ok && pool->userDataMaxLength >= 1) {
    // The limit is itself the buffer size in octets, and plain octets need no more than an
    // alignment of 1. It is already a 32-bit value, so there is no size calculation to check and
    // true is passed.
    ok = makePool(&pool->userDataPool, true, pool->userDataMaxLength, 1, poolP, false, "user data pool");
  }
  if (ok && pool->groupDataMaxLength >= 1) {
    ok = makePool(&pool->groupDataPool, true, pool->groupDataMaxLength, 1, poolP, false, "group data pool");
  }
  if (ok && pool->topicDataMaxLength >= 1) {
    ok = makePool(&pool->topicDataPool, true, pool->topicDataMaxLength, 1, poolP, false, "topic data pool");
  }
  if (ok && pool->maxPartitions >= 1) {
    // Partitions use two pools: this one holds a sample's array of string pointers and needs
    // pointer alignment, the next one holds the characters. With room for 10 partitions and
    // 8-octet pointers, a buffer here takes 80 octets.
    ok = makePool(&pool->partitionStringPtrPool, pointersOk, pointersSize, static_cast<int32_t>(alignof(char *)),
                  poolP, false, "partition string ptr pool");
  }
  if (ok && pool->partitionMaxLength >= 1) {
    ok = makePool(&pool->partitionPool, true, pool->partitionMaxLength, 1, poolP, false, "partition strings pool");
  }
  if (ok && pool->typeCodeMaxLength >= 1) {
    // The limit gives the size in octets, but the buffer must be aligned for a DDS_TypeCode
    // because it is not treated as plain characters.
    ok = makePool(&pool->typeCodePool, true, pool->typeCodeMaxLength, static_cast<int32_t>(alignof(DDS_TypeCode)),
                  poolP, false, "type code pool");
  }
  // Unlike the other limits, this one is tested against zero and not against 1, so a negative
  // value also creates the factory and is passed on to it.
  if (ok && pool->typeObjectMaxDeserializedLength != 0) {
    pool->typeObjectFactory = QEXCdrTypeObjectFactory_new(
        pool->typeObjectMaxSerializedLength, pool->typeObjectMaxDeserializedLength,
        pool->serializedTypeObjectDynamicAllocationThreshold, pool->deserializedTypeObjectDynamicAllocationThreshold,
        poolP);
    if (pool->typeObjectFactory == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "TypeObjectFactory");
      ok = false;
    }
  }
  if (ok && pool->propertyListMaxLength >= 1) {
    // A list limit of at least 1 together with a negative string limit arrives here with
    // propertyOk false, and makePool then reports the failure without creating a pool.
    ok = makePool(&pool->propertyPool, propertyOk, propertySize, static_cast<int32_t>(alignof(DDS_Property_t)), poolP,
                  false, "property pool");
  }
  if (ok) {
    // Unicast locators have no configurable limit, so this pool is created for each endpoint that
    // can hold samples. The true argument selects the variant whose buffers get their locators
    // constructed.
    ok = makePool(&pool->unicastLocatorsPool, locatorsOk, locatorsSize, static_cast<int32_t>(alignof(DDS_Locator_t)),
                  poolP, true, "unicast locators pool");
  }
  // The filter pool and the pool for the channels' locators belong together: with a sequence limit
  // below 1 neither is created.
  if (ok && pool->locatorFilterSeqMaxLength >= 1) {
    ok = makePool(&pool->locatorFilterPool, filterOk, filterSize, static_cast<int32_t>(alignof(DDS_LocatorFilter_t)),
                  poolP, false, "locator filter pool");
    if (ok) {
      // Every channel of a sample takes one of these buffers.
      const REDAFastBufferPoolProperty channels = scaledProperty(*poolP, pool->locatorFilterSeqMaxLength);
      ok = makePool(&pool->locatorFilterLocatorsPool, locatorsOk, locatorsSize,
                    static_cast<int32_t>(alignof(DDS_Locator_t)), &channels, true, "locator filter locators pool");
    }
  }
  if (ok) {
    // A sample takes two of these buffers, its name and its role name.
    const REDAFastBufferPoolProperty names = scaledProperty(*poolP, 2);
    ok = makePool(&pool->publicationNamePool, true, PUBLICATION_NAME_BUFFER_SIZE, 1, &names, false,
                  "publication name pool");
  }
  if (!ok) {
    // Pools created before the failing step are released here, so the caller never gets a false
    // result with live pools from this function.
    DDS_PublicationBuiltinTopicDataPlugin_finalizePool(pool);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Releases the pools but not the record itself, which is why initializePool can call it on failure
// while its caller still holds the record. releaseRecord passes it to the shared helper that
// deletes the record.
void DDS_PublicationBuiltinTopicDataPlugin_finalizePool(DDS_PublicationBuiltinTopicDataPool *pool) {
  if (pool == nullptr) {
    return;
  }
  // The shared helper is given the whole record first; the three pools below are deleted one by
  // one. A pool added to the record needs a matching release here unless that helper takes care of
  // it.
  DDS_BuiltinTopicSupport_finalizeEndpointPoolsI(pool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->locatorFilterLocatorsPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->locatorFilterPool);
  DDS_BuiltinTopicSupport_deletePoolI(&pool->publicationNamePool);
}
