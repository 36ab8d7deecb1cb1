// The virtual-subscription sample: its construction, value operations, plug-in support, plug-in
// operations and the plug-in record. Only the value operations log; the plug-in's failures are its
// false or null results.
#include "korvane/dds_virtual_subscription.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "api/builtin/generated_struct_codec.h"
#include "cdr/type_print.h"
#include "korvane/dds_builtin_topic_helpers.h"
#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/log.h"

static_assert(std::is_standard_layout_v<DDS_VirtualSubscriptionBuiltinTopicData>,
              "DDS_VirtualSubscriptionBuiltinTopicData stays a plain structure");

namespace {

using dds_generated_struct::alignUp;
using dds_generated_struct::get4;
using dds_generated_struct::headerSize;
using dds_generated_struct::knownEncapsulation;
using dds_generated_struct::put4;
using dds_generated_struct::readHeader;
using dds_generated_struct::skipAligned;

using Sample = DDS_VirtualSubscriptionBuiltinTopicData;

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;
constexpr const char *kHeapName = "DDS_VirtualSubscriptionBuiltinTopicData";
// A string's bound on the wire, with its zero.
constexpr uint32_t kStringBound = 256;
constexpr size_t kStringMaxLength = static_cast<size_t>(DDS_VIRTUAL_SUBSCRIPTION_STRING_MAX_LENGTH);
constexpr uint32_t kKeyBytes = 16;

// "!%s" under the value operations' own names.
const QEXLogMessage FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0xB1, 0x00), "!%s\n"};

// A string of at most 255 characters; false for null.
bool fits(const char *s) { return s != nullptr && strnlen(s, kStringMaxLength + 1) <= kStringMaxLength; }

bool putKey(QEXCdrStream *s, const DDS_BuiltinTopicKey_t &key) {
  for (const DDS_UnsignedLong &word : key.value) {
    if (!put4(s, &word)) return false;
  }
  return true;
}
bool getKey(QEXCdrStream *s, DDS_BuiltinTopicKey_t *key) {
  for (DDS_UnsignedLong &word : key->value) {
    if (!get4(s, &word)) return false;
  }
  return true;
}
bool putString(QEXCdrStream *s, const char *text) {
  return fits(text) && QEXCdrStream_serializeString(s, text, kStringBound) != 0;
}
bool getString(QEXCdrStream *s, char *buffer) {
  return buffer != nullptr && QEXCdrStream_deserializeString(s, buffer, kStringBound) != 0;
}

// The size from alignment a of a sample whose strings take t and n bytes with their zeros (0 for a
// null string).
uint64_t bodySize(uint64_t a, uint64_t t, uint64_t n) {
  uint64_t at = DDS_BuiltinType_align(a, 4) + kKeyBytes;
  at = DDS_BuiltinType_align(at, 4) + 4 + t;
  at = DDS_BuiltinType_align(at, 4) + 4 + n;
  at = DDS_BuiltinType_align(at, 4) + 4;
  return at - a;
}

// The size with the header when asked; 1 for an identifier outside 0 to 3.
unsigned int sizeWithHeader(DDS_Boolean include, QEXEncapsulationId id, unsigned int a, uint64_t t, uint64_t n) {
  uint64_t header = 0;
  if (include) {
    if (!knownEncapsulation(id)) return 1;
    header = headerSize(a);
    a = 0;
  }
  return static_cast<unsigned int>(header + bodySize(a, t, n));
}

uint64_t stringBytes(const char *s) { return s == nullptr ? 0 : strlen(s) + 1; }

PRESTypePluginDefaultEndpointData *defaultData(PRESTypePluginEndpointData ed) {
  return static_cast<PRESTypePluginDefaultEndpointData *>(ed);
}

// ---------------------------------------------------------------------------------------------
// The record's forms of the plug-in operations
// ---------------------------------------------------------------------------------------------
const Sample *asSample(const void *p) { return static_cast<const Sample *>(p); }
Sample *asSample(void *p) { return static_cast<Sample *>(p); }

int recordCopy(PRESTypePluginEndpointData ed, void *dst, const void *src) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_copy_sample(ed, asSample(dst), asSample(src));
}
int recordInstanceToKeyHash(PRESTypePluginEndpointData ed, PRESTypePluginKeyHash *keyHash, const void *instance) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_instance_to_keyhash(ed, keyHash, asSample(instance));
}
int recordSerializedSampleToKeyHash(PRESTypePluginEndpointData ed, QEXCdrStream *stream,
                                    PRESTypePluginKeyHash *keyHash, int encap, void *qos) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialized_sample_to_keyhash(
      ed, stream, keyHash, static_cast<DDS_Boolean>(encap != 0), qos);
}
int recordSerialize(PRESTypePluginEndpointData ed, const void *sample, QEXCdrStream *stream, int encap,
                    QEXEncapsulationId id, int body, void *qos) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize(ed, asSample(sample), stream,
                                                                 static_cast<DDS_Boolean>(encap != 0), id,
                                                                 static_cast<DDS_Boolean>(body != 0), qos);
}
int recordSerializeKey(PRESTypePluginEndpointData ed, const void *sample, QEXCdrStream *stream, int encap,
                       QEXEncapsulationId id, int key, void *qos) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize_key(ed, asSample(sample), stream,
                                                                     static_cast<DDS_Boolean>(encap != 0), id,
                                                                     static_cast<DDS_Boolean>(key != 0), qos);
}
int recordDeserialize(PRESTypePluginEndpointData ed, void **sample, int *, QEXCdrStream *stream, int encap, int body,
                      void *qos) {
  Sample *target = sample != nullptr ? asSample(*sample) : nullptr;
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize(ed, &target, nullptr, stream,
                                                                   static_cast<DDS_Boolean>(encap != 0),
                                                                   static_cast<DDS_Boolean>(body != 0), qos);
}
int recordDeserializeKey(PRESTypePluginEndpointData ed, void **sample, int *, QEXCdrStream *stream, int encap,
                         int key, void *qos) {
  Sample *target = sample != nullptr ? asSample(*sample) : nullptr;
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_key(ed, &target, nullptr, stream,
                                                                       static_cast<DDS_Boolean>(encap != 0),
                                                                       static_cast<DDS_Boolean>(key != 0), qos);
}
int recordDeserializeKeySample(PRESTypePluginEndpointData ed, void *sample, QEXCdrStream *stream, int encap, int key,
                               void *qos) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_key_sample(
      ed, asSample(sample), stream, static_cast<DDS_Boolean>(encap != 0), static_cast<DDS_Boolean>(key != 0), qos);
}
uint32_t recordMaxSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_max_size(
      ed, static_cast<DDS_Boolean>(include != 0), id, a);
}
uint32_t recordMinSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_min_size(
      ed, static_cast<DDS_Boolean>(include != 0), id, a);
}
uint32_t recordSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a,
                    const void *sample) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_size(
      ed, static_cast<DDS_Boolean>(include != 0), id, a, asSample(sample));
}
uint32_t recordKeyMaxSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_key_max_size(
      ed, static_cast<DDS_Boolean>(include != 0), id, a);
}
int recordInstanceToKey(PRESTypePluginEndpointData ed, void *key, const void *instance) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_instance_to_key(ed, asSample(key), asSample(instance));
}
int recordKeyToInstance(PRESTypePluginEndpointData ed, void *instance, const void *key) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_key_to_instance(ed, asSample(instance), asSample(key));
}

// The endpoint's sample and key-holder functions.
void *newSample() { return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data(); }
void deleteSample(void *sample) { DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data(asSample(sample)); }
void *newKey() { return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_key(); }
void deleteKey(void *key) { DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_key(asSample(key)); }

// A heap sample or key holder, initialized; null, with nothing left, where either step fails.
Sample *createInitialized(DDS_Boolean allocate_pointers) {
  return dds_generated_struct::createSample<Sample>(kHeapName, [&](Sample *sample) {
    return DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(sample, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class members
// ---------------------------------------------------------------------------------------------
DDS_VirtualSubscriptionBuiltinTopicData::DDS_VirtualSubscriptionBuiltinTopicData(
    const DDS_VirtualSubscriptionBuiltinTopicData &src)
    : DDS_VirtualSubscriptionBuiltinTopicData() {
  if (DDS_VirtualSubscriptionBuiltinTopicData_initialize(this)) {
    (void)DDS_VirtualSubscriptionBuiltinTopicData_copy(this, &src);
  }
}

DDS_VirtualSubscriptionBuiltinTopicData &DDS_VirtualSubscriptionBuiltinTopicData::operator=(
    const DDS_VirtualSubscriptionBuiltinTopicData &src) {
  if (this == &src) return *this;
  // initialize_ex resets the key and quorum, which the copy writes again.
  if ((topic_name == nullptr || name == nullptr) &&
      !DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(this, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE)) {
    return *this;
  }
  (void)DDS_VirtualSubscriptionBuiltinTopicData_copy(this, &src);
  return *this;
}

DDS_VirtualSubscriptionBuiltinTopicData::~DDS_VirtualSubscriptionBuiltinTopicData() {
  DDS_VirtualSubscriptionBuiltinTopicData_finalize(this);
}

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicData_initialize(DDS_VirtualSubscriptionBuiltinTopicData *sample) {
  return DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(DDS_VirtualSubscriptionBuiltinTopicData *sample,
                                                                  DDS_Boolean allocate_pointers, DDS_Boolean) {
  static const char *const METHOD = "DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex";
  DDSLog_checkParameter(SUB, METHOD, sample == nullptr, "sample", return DDS_BOOLEAN_FALSE);
  sample->key = DDS_BuiltinTopicKey_t{};
  sample->quorum = 0;
  if (!allocate_pointers) {
    sample->topic_name = nullptr;
    sample->name = nullptr;
    return DDS_BOOLEAN_TRUE;
  }
  if (sample->topic_name == nullptr) {
    sample->topic_name = DDS_String_alloc(kStringMaxLength);
    if (sample->topic_name == nullptr) {
      DDSLog_error(SUB, METHOD, &FAILURE_s, "allocate topic_name");
      return DDS_BOOLEAN_FALSE;
    }
  }
  if (sample->name == nullptr) {
    sample->name = DDS_String_alloc(kStringMaxLength);
    if (sample->name == nullptr) {
      DDSLog_error(SUB, METHOD, &FAILURE_s, "allocate name");
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicData_initialize_w_params(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_TypeAllocationParams_t *alloc_params) {
  if (alloc_params == nullptr) {
    DDSLog_error(SUB, "DDS_VirtualSubscriptionBuiltinTopicData_initialize_w_params", &DDS_LOG_BAD_PARAMETER_s,
                 "alloc_params");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_VirtualSubscriptionBuiltinTopicData_initialize_ex(
      sample, static_cast<DDS_Boolean>(alloc_params->allocate_pointers),
      static_cast<DDS_Boolean>(alloc_params->allocate_memory));
}

void DDS_VirtualSubscriptionBuiltinTopicData_finalize(DDS_VirtualSubscriptionBuiltinTopicData *sample) {
  DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex(sample, DDS_BOOLEAN_TRUE);
}

void DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex(DDS_VirtualSubscriptionBuiltinTopicData *sample,
                                                         DDS_Boolean delete_pointers) {
  if (sample == nullptr || !delete_pointers) return;
  if (sample->topic_name != nullptr) {
    DDS_String_free(sample->topic_name);
    sample->topic_name = nullptr;
  }
  if (sample->name != nullptr) {
    DDS_String_free(sample->name);
    sample->name = nullptr;
  }
}

void DDS_VirtualSubscriptionBuiltinTopicData_finalize_w_params(DDS_VirtualSubscriptionBuiltinTopicData *sample,
                                                               const DDS_TypeDeallocationParams_t *dealloc_params) {
  if (dealloc_params == nullptr) return;
  DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex(sample,
                                                      static_cast<DDS_Boolean>(dealloc_params->delete_pointers));
}

DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicData_copy(
    DDS_VirtualSubscriptionBuiltinTopicData *dst, const DDS_VirtualSubscriptionBuiltinTopicData *src) {
  if (dst == nullptr || src == nullptr) return nullptr;
  DDS_BuiltinTopicKey_copy(&dst->key, &src->key);
  if (dst->topic_name == nullptr || !fits(src->topic_name)) return nullptr;
  if (dst != src) memmove(dst->topic_name, src->topic_name, strlen(src->topic_name) + 1);
  if (dst->name == nullptr || !fits(src->name)) return nullptr;
  if (dst != src) memmove(dst->name, src->name, strlen(src->name) + 1);
  dst->quorum = src->quorum;
  return dst;
}

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data() {
  return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE);
}

// A sample whose initialization failed is finalized and freed, never handed out with a null
// string that every later copy or deserialization into it would fail on.
DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data_ex(
    DDS_Boolean allocate_pointers) {
  return createInitialized(allocate_pointers);
}

DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data_w_params(
    const DDS_TypeAllocationParams_t *) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_data();
}

void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data(DDS_VirtualSubscriptionBuiltinTopicData *sample) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE);
}

void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_ex(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  DDS_VirtualSubscriptionBuiltinTopicData_finalize_ex(sample, delete_pointers);
  if (!delete_pointers) {
    // The strings now belong to whoever kept them: the destructor must not free them.
    sample->topic_name = nullptr;
    sample->name = nullptr;
  }
  dds_generated_struct::destroySample(sample);
}

void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_w_params(
    DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_TypeDeallocationParams_t *) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data(sample);
}

DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_key() {
  return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_key_ex(DDS_BOOLEAN_TRUE);
}

DDS_VirtualSubscriptionBuiltinTopicData *DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_create_key_ex(
    DDS_Boolean allocate_pointers) {
  return createInitialized(allocate_pointers);
}

void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_key(DDS_VirtualSubscriptionBuiltinTopicData *key) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_key_ex(key, DDS_BOOLEAN_TRUE);
}

void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_key_ex(DDS_VirtualSubscriptionBuiltinTopicData *key,
                                                                         DDS_Boolean delete_pointers) {
  DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_destroy_data_ex(key, delete_pointers);
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_copy_data(
    DDS_VirtualSubscriptionBuiltinTopicData *dst, const DDS_VirtualSubscriptionBuiltinTopicData *src) {
  return DDS_VirtualSubscriptionBuiltinTopicData_copy(dst, src) == dst && dst != nullptr ? DDS_BOOLEAN_TRUE
                                                                                          : DDS_BOOLEAN_FALSE;
}

void DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_print_data(
    const DDS_VirtualSubscriptionBuiltinTopicData *sample, const char *desc, unsigned int indent) {
  const int level = static_cast<int>(indent);
  if (!dds_generated_struct::printHeading(sample, desc, level)) return;
  DDS_BuiltinTopicKey_tPlugin_print(&sample->key, "key", level + 1);
  QEXCdrType_printString(sample->topic_name != nullptr ? sample->topic_name : "NULL", "topic_name", level + 1);
  QEXCdrType_printString(sample->name != nullptr ? sample->name : "NULL", "name", level + 1);
  QEXCdrType_printLong(&sample->quorum, "quorum", level + 1);
}

// ---------------------------------------------------------------------------------------------
// Plug-in operations
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_copy_sample(PRESTypePluginEndpointData,
                                                                     DDS_VirtualSubscriptionBuiltinTopicData *dst,
                                                                     const DDS_VirtualSubscriptionBuiltinTopicData *src) {
  return DDS_VirtualSubscriptionBuiltinTopicDataPluginSupport_copy_data(dst, src);
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize(
    PRESTypePluginEndpointData, const DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean serialize_encapsulation, QEXEncapsulationId encapsulation_id, DDS_Boolean serialize_sample, void *) {
  return dds_generated_struct::writeWithHeader(stream, encapsulation_id, serialize_encapsulation, serialize_sample,
                                               [&] {
                                                 return sample != nullptr && putKey(stream, sample->key) &&
                                                        putString(stream, sample->topic_name) &&
                                                        putString(stream, sample->name) &&
                                                        put4(stream, &sample->quorum);
                                               });
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(
    PRESTypePluginEndpointData, DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_sample, void *) {
  return dds_generated_struct::readWithHeader(stream, deserialize_encapsulation, deserialize_sample, [&] {
    return sample != nullptr && getKey(stream, &sample->key) && getString(stream, sample->topic_name) &&
           getString(stream, sample->name) && get4(stream, &sample->quorum);
  });
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData **sample, DDS_Boolean *,
    QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_sample,
    void *endpoint_plugin_qos) {
  DDS_VirtualSubscriptionBuiltinTopicData *target = sample != nullptr ? *sample : nullptr;
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_sample(
      endpoint_data, target, stream, deserialize_encapsulation, deserialize_sample, endpoint_plugin_qos);
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize_key(
    PRESTypePluginEndpointData, const DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean serialize_encapsulation, QEXEncapsulationId encapsulation_id, DDS_Boolean serialize_key, void *) {
  return dds_generated_struct::writeWithHeader(stream, encapsulation_id, serialize_encapsulation, serialize_key,
                                               [&] { return sample != nullptr && putKey(stream, sample->key); });
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_key_sample(
    PRESTypePluginEndpointData, DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_key, void *) {
  return dds_generated_struct::readWithHeader(stream, deserialize_encapsulation, deserialize_key,
                                              [&] { return sample != nullptr && getKey(stream, &sample->key); });
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_key(
    PRESTypePluginEndpointData endpoint_data, DDS_VirtualSubscriptionBuiltinTopicData **sample, DDS_Boolean *,
    QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_key,
    void *endpoint_plugin_qos) {
  DDS_VirtualSubscriptionBuiltinTopicData *target = sample != nullptr ? *sample : nullptr;
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_deserialize_key_sample(
      endpoint_data, target, stream, deserialize_encapsulation, deserialize_key, endpoint_plugin_qos);
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialized_sample_to_key(
    PRESTypePluginEndpointData, DDS_VirtualSubscriptionBuiltinTopicData *sample, QEXCdrStream *stream,
    DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_key, void *) {
  return dds_generated_struct::readWithHeader(stream, deserialize_encapsulation, deserialize_key, [&] {
    return sample != nullptr && getKey(stream, &sample->key) && QEXCdrStream_skipString(stream, kStringBound) &&
           QEXCdrStream_skipString(stream, kStringBound) && skipAligned(stream, 4);
  });
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_skip(PRESTypePluginEndpointData, QEXCdrStream *stream,
                                                               DDS_Boolean skip_encapsulation,
                                                               DDS_Boolean skip_sample, void *) {
  return dds_generated_struct::skipWithHeader(stream, skip_encapsulation, skip_sample, [&] {
    for (uint32_t i = 0; i < kKeyBytes / 4; ++i) {
      if (!skipAligned(stream, 4)) return false;
    }
    return QEXCdrStream_skipString(stream, kStringBound) && QEXCdrStream_skipString(stream, kStringBound) &&
           skipAligned(stream, 4);
  });
}

PRESTypePluginKeyKind DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_key_kind() { return PRES_TYPEPLUGIN_USER_KEY; }

unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_key_max_size(
    PRESTypePluginEndpointData, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment) {
  unsigned int header = 0;
  unsigned int a = current_alignment;
  if (include_encapsulation) {
    if (!knownEncapsulation(encapsulation_id)) return 1;
    header = headerSize(a);
    a = 0;
  }
  return header + alignUp(a, 4) + kKeyBytes - a;
}

unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_max_size(
    PRESTypePluginEndpointData, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment) {
  return sizeWithHeader(include_encapsulation, encapsulation_id, current_alignment, kStringBound, kStringBound);
}

unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_min_size(
    PRESTypePluginEndpointData, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment) {
  return sizeWithHeader(include_encapsulation, encapsulation_id, current_alignment, 1, 1);
}

unsigned int DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_sample_size(
    PRESTypePluginEndpointData, DDS_Boolean include_encapsulation, QEXEncapsulationId encapsulation_id,
    unsigned int current_alignment, const DDS_VirtualSubscriptionBuiltinTopicData *sample) {
  if (sample == nullptr) return 0;
  return sizeWithHeader(include_encapsulation, encapsulation_id, current_alignment, stringBytes(sample->topic_name),
                        stringBytes(sample->name));
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_instance_to_key(
    PRESTypePluginEndpointData, DDS_VirtualSubscriptionBuiltinTopicDataKeyHolder *dst,
    const DDS_VirtualSubscriptionBuiltinTopicData *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_BuiltinTopicKey_copy(&dst->key, &src->key);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_key_to_instance(
    PRESTypePluginEndpointData, DDS_VirtualSubscriptionBuiltinTopicData *dst,
    const DDS_VirtualSubscriptionBuiltinTopicDataKeyHolder *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_BuiltinTopicKey_copy(&dst->key, &src->key);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_instance_to_keyhash(
    PRESTypePluginEndpointData endpoint_data, PRESTypePluginKeyHash *keyhash,
    const DDS_VirtualSubscriptionBuiltinTopicData *instance) {
  PRESTypePluginDefaultEndpointData *epd = defaultData(endpoint_data);
  if (epd == nullptr || keyhash == nullptr || instance == nullptr || epd->_md5Stream._buffer == nullptr ||
      epd->_md5Stream._bufferLength < static_cast<int32_t>(kKeyBytes)) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream *stream = &epd->_md5Stream;
  memset(stream->_buffer, 0, static_cast<size_t>(stream->_bufferLength));
  QEXCdrStream_resetPosition(stream);
  QEXCdrStream_setDirtyBit(stream, 1);
  if (!DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialize_key(endpoint_data, instance, stream, DDS_BOOLEAN_FALSE,
                                                                   0, DDS_BOOLEAN_TRUE, nullptr)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The key is 16 octets: the hash is the key itself, never a digest.
  memcpy(keyhash->value, stream->_buffer, kKeyBytes);
  keyhash->length = 16;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_VirtualSubscriptionBuiltinTopicDataPlugin_serialized_sample_to_keyhash(
    PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream, PRESTypePluginKeyHash *keyhash,
    DDS_Boolean deserialize_encapsulation, void *) {
  PRESTypePluginDefaultEndpointData *epd = defaultData(endpoint_data);
  if (stream == nullptr || epd == nullptr || epd->_tempSample == nullptr) return DDS_BOOLEAN_FALSE;
  auto *holder = static_cast<DDS_VirtualSubscriptionBuiltinTopicData *>(epd->_tempSample);
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return DDS_BOOLEAN_FALSE;
  if (!getKey(stream, &holder->key)) return DDS_BOOLEAN_FALSE;
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return DDS_VirtualSubscriptionBuiltinTopicDataPlugin_instance_to_keyhash(endpoint_data, keyhash, holder);
}

// ---------------------------------------------------------------------------------------------
// Participant and endpoint attach; the plug-in record
// ---------------------------------------------------------------------------------------------
PRESTypePluginParticipantData DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_participant_attached(
    void *, const PRESTypePluginParticipantInfo *participant_info, int, void *, const QEXCdrTypeCode *) {
  return PRESTypePluginDefaultParticipantData_new(participant_info);
}

void DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_participant_detached(
    PRESTypePluginParticipantData participant_data) {
  PRESTypePluginDefaultParticipantData_delete(participant_data);
}

PRESTypePluginEndpointData DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info, int, void *) {
  if (endpoint_info == nullptr) return nullptr;
  PRESTypePluginEndpointData ed = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participant_data, endpoint_info, newSample, deleteSample, newKey, deleteKey);
  if (ed == nullptr) return nullptr;
  const uint32_t keyMaxSize =
      DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_serialized_key_max_size(ed, DDS_BOOLEAN_FALSE, 0, 0);
  if (!PRESTypePluginDefaultEndpointData_createMD5Stream(ed, keyMaxSize)) {
    PRESTypePluginDefaultEndpointData_delete(ed);
    return nullptr;
  }
  if (endpoint_info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER &&
      !PRESTypePluginDefaultEndpointData_createWriterPool(ed, endpoint_info, recordMaxSize, ed, recordSize, ed)) {
    PRESTypePluginDefaultEndpointData_delete(ed);
    return nullptr;
  }
  return ed;
}

void DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {
  if (endpoint_data != nullptr) PRESTypePluginDefaultEndpointData_delete(endpoint_data);
}

PRESTypePlugin *DDS_VirtualSubscriptionBuiltinTopicDataPlugin_new() {
  PRESTypePlugin *plugin = nullptr;
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) return nullptr;
  // The heap hands out zeroed blocks: every slot not set here stays null.
  plugin->onParticipantAttached = DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_participant_attached;
  plugin->onParticipantDetached = DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_participant_detached;
  plugin->onEndpointAttached = DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_endpoint_attached;
  plugin->onEndpointDetached = DDS_VirtualSubscriptionBuiltinTopicDataPlugin_on_endpoint_detached;
  plugin->copySampleFnc = recordCopy;
  plugin->createSampleFnc = PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->instanceToKeyHashFnc = recordInstanceToKeyHash;
  plugin->serializedSampleToKeyHashFnc = recordSerializedSampleToKeyHash;
  plugin->serializeFnc = recordSerialize;
  plugin->deserializeFnc = recordDeserialize;
  plugin->getSampleFnc = PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = PRESTypePluginDefaultEndpointData_returnSample;
  plugin->getSerializedSampleMaxSizeFnc = recordMaxSize;
  plugin->getSerializedSampleMinSizeFnc = recordMinSize;
  plugin->getSerializedSampleSizeFnc = recordSize;
  plugin->getKeyKindFnc = DDS_VirtualSubscriptionBuiltinTopicDataPlugin_get_key_kind;
  plugin->getKeyFnc = PRESTypePluginDefaultEndpointData_getKey;
  plugin->returnKeyFnc = PRESTypePluginDefaultEndpointData_returnKey;
  plugin->getSerializedKeyMaxSizeFnc = recordKeyMaxSize;
  plugin->instanceToKeyFnc = recordInstanceToKey;
  plugin->keyToInstanceFnc = recordKeyToInstance;
  plugin->serializeKeyFnc = recordSerializeKey;
  plugin->deserializeKeyFnc = recordDeserializeKey;
  plugin->deserializeKeySampleFnc = recordDeserializeKeySample;
  plugin->typeCode = nullptr;
  plugin->languageKind = PRES_TYPEPLUGIN_BUILTIN_TYPE;
  plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  plugin->getBufferFnc = PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = PRESTypePluginDefaultEndpointData_returnBuffer;
  plugin->endpointTypeName = kHeapName;
  return plugin;
}

void DDS_VirtualSubscriptionBuiltinTopicDataPlugin_delete(PRESTypePlugin *plugin) {
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}
