// The service request: value operations, type code, plug-in support, plug-in operations and the
// plug-in record. None of these functions logs: failures are their boolean or null result.
#include "korvane/dds_service_request.h"

#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "api/builtin/builtin_common.h"
#include "api/builtin/generated_struct_codec.h"
#include "cdr/md5.h"
#include "cdr/type_print.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "types/type_code.h"

// Moves a service request, two key members and an octet body, between its C++ structure and its
// CDR form, and plugs the type into the middleware. The plug-in record holds thin adapters that
// turn untyped pointers and int flags into calls on the typed operations; those pass member reads
// and writes as lambdas to shared header helpers. The key members come first in the stream, so key
// operations handle just that prefix. Key hashes use scratch storage in the endpoint's data, so an
// endpoint must be attached before one can be computed. The type code is process-wide and is
// completed on first request.
static_assert(std::is_standard_layout_v<DDS_ServiceRequest>, "DDS_ServiceRequest stays a plain structure");

namespace {

using dds_generated_struct::alignUp;
using dds_generated_struct::get4;
using dds_generated_struct::headerSize;
using dds_generated_struct::knownEncapsulation;
using dds_generated_struct::put4;
using dds_generated_struct::readHeader;
using dds_generated_struct::skipAligned;

// Sample and key holder are the same structure; separate heap names let their allocations be told
// apart.
constexpr const char *kHeapName = "DDS_ServiceRequest";
constexpr const char *kKeyHeapName = "DDS_ServiceRequestKeyHolder";
constexpr const char *kTypeName = "DDS_ServiceRequest";
// Serves both as the answer for "no bound" and as the ceiling to which computed sizes are clamped.
constexpr uint32_t kUnbounded = DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE;
// The largest body the serializer writes.
constexpr uint32_t kBodyMaximum = 0x7FFFFFFEu;
// service_id and instance_id.
constexpr uint32_t kKeyBytes = 20;

// ---------------------------------------------------------------------------------------------
// Type code
// ---------------------------------------------------------------------------------------------
char g_typeName[] = "DDS::ServiceRequest";
// The names are writable arrays rather than literals because the type code records take a plain
// char pointer, to which a string literal does not convert in C++.
char g_serviceIdName[] = "service_id";
char g_instanceIdName[] = "instance_id";
char g_requestBodyName[] = "request_body";

// Being constexpr, this lets the member table below be built at compile time. Only the name, id,
// type and key flags differ between the members; every other field gets the same value.
constexpr QEXCdrTypeCodeMember member(char *name, int32_t id, QEXCdrTypeCode *type, uint8_t flags) {
  return QEXCdrTypeCodeMember{name, id, 0, QEX_CDR_NOT_BITFIELD, type, 0, 0, 0, nullptr, flags,
                              QEX_CDR_PRIVATE_MEMBER, 1, nullptr};
}

// An unnamed sequence type whose element type is the octet type code. It must be defined ahead of
// the member table, which takes its address.
constinit QEXCdrTypeCode g_bodyTc{QEX_CDR_TK_SEQUENCE, 0, -1, nullptr, &DDS_g_tc_octet, 0x7FFFFFFFu, 0, nullptr,
                                  0, nullptr, QEX_CDR_VM_NONE, nullptr};
// The GUID's record lives with the other generated structures: its address is linked in at the
// first call.
constinit QEXCdrTypeCodeMember g_members[] = {
    member(g_serviceIdName, 0, &DDS_g_tc_long, QEX_CDR_TYPE_CODE_KEY_MEMBER),
    member(g_instanceIdName, 1, nullptr, QEX_CDR_TYPE_CODE_KEY_MEMBER),
    member(g_requestBodyName, 2, &g_bodyTc, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER)};
// The literal 3 is the number of entries in g_members and has to change together with that table.
// Until DDS_ServiceRequest_get_typecode has run, the instance_id entry still has a null type, so
// the record should be reached only through that function.
constinit QEXCdrTypeCode g_typeCode{QEX_CDR_TK_STRUCT, 0, -1, g_typeName, nullptr, 0, 0, nullptr, 3, g_members,
                                    QEX_CDR_VM_NONE, nullptr};
// Guards the single write that completes g_members, so concurrent first callers see either no
// record yet or a finished one.
std::once_flag g_typeCodeOnce;

// ---------------------------------------------------------------------------------------------
// Members
// ---------------------------------------------------------------------------------------------
bool putGuid(QEXCdrStream *s, const DDS_GUID_t &guid) {
  // The GUID travels as 16 single octets, so it needs no alignment and no byte swapping whatever
  // the encapsulation.
  return QEXCdrStream_serializePrimitiveArray(s, guid.value, 16, QEX_CDR_OCTET_TYPE) != 0;
}
bool getGuid(QEXCdrStream *s, DDS_GUID_t *guid) {
  // Must mirror putGuid: the same 16 octets, read straight into the caller's array.
  return QEXCdrStream_deserializePrimitiveArray(s, guid->value, 16, QEX_CDR_OCTET_TYPE) != 0;
}

bool putBody(QEXCdrStream *s, const DDS_OctetSeq &body) {
  // An octet sequence keeps its elements either in one block or behind an array of pointers. A
  // non-null pointer array selects the second layout, and the contiguous buffer is then not
  // consulted. Both branches produce the count followed by the octets.
  if (body._discontiguous_buffer != nullptr) {
    return QEXCdrStream_serializePrimitivePointerSequence(s, body._discontiguous_buffer, body._length, kBodyMaximum,
                                                          QEX_CDR_OCTET_TYPE) != 0;
  }
  // _length says how many octets go out, while kBodyMaximum is the bound the serializer holds it
  // to, so an overlong body ends as a false result.
  return QEXCdrStream_serializePrimitiveSequence(s, body._contiguous_buffer, body._length, kBodyMaximum,
                                                 QEX_CDR_OCTET_TYPE) != 0;
}

// How a member read ended: read, the stream ran out, or refused for another reason (a count the
// stream cannot hold, storage that cannot be sized).
enum class Read { kOk, kShort, kRefused };

// Reads the body in two passes over its count: the count is first peeked to size the storage, then
// read again by the sequence deserializer along with the octets. The caller's sequence must
// already be initialised, since its present buffer is kept or resized rather than set up here.
Read getBody(QEXCdrStream *s, DDS_OctetSeq *body) {
  uint32_t count = 0;
  // Alignment comes first because the count sits on a 4-byte boundary. The look leaves the cursor
  // in front of the count, which the deserialize calls below need to find again. Having no count
  // at all is reported as short, not refused, so that a sample without a body can still be
  // accepted by stands().
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_lookUnsignedLong(s, &count)) return Read::kShort;
  // A peer's count is believed only when the bytes after it can hold that many octets.
  if (!DDS_BuiltinType_checkPeekedPeerCountI(s, count, 1, "DDS_ServiceRequestPlugin_deserialize")) {
    return Read::kRefused;
  }
  // Storage is sized only after the count has been checked against the bytes at hand; swapping the
  // two steps would let a few bytes of input demand a huge allocation. The check also has to
  // precede the cast to the signed length type.
  if (!DDS_OctetSeq_set_maximum(body, static_cast<DDS_Long>(count))) return Read::kRefused;
  uint32_t length = 0;
  int ok = 0;
  // The layout is looked at after the maximum has been set, because that call may have changed the
  // buffer. Both reads are limited by _maximum, the capacity really obtained, not by the peeked
  // count.
  if (body->_discontiguous_buffer != nullptr) {
    ok = QEXCdrStream_deserializePrimitivePointerSequence(s, body->_discontiguous_buffer, &length, body->_maximum,
                                                          QEX_CDR_OCTET_TYPE);
  } else {
    ok = QEXCdrStream_deserializePrimitiveSequence(s, body->_contiguous_buffer, &length, body->_maximum,
                                                   QEX_CDR_OCTET_TYPE);
  }
  // The length is set only once the octets have been read, so a failed read leaves the sequence
  // with its earlier length, which is zero when deserialize_sample started it.
  if (!ok) return Read::kShort;
  return DDS_OctetSeq_set_length(body, static_cast<DDS_Long>(length)) ? Read::kOk : Read::kRefused;
}

// A read that ran out of data stands when fewer than 4 bytes are left: an older, shorter form.
bool stands(Read r, const QEXCdrStream *s) {
  // Example: a stream that ends right after the 20 key bytes has no body count, so the read is
  // short with 0 bytes left and the sample stands with an empty body. A short read with 8 bytes
  // left is rejected. A refused read never stands, however little remains.
  return r == Read::kOk || (r == Read::kShort && QEXCdrStream_getRemainder(s) < 4);
}

Read readSample(QEXCdrStream *s, DDS_ServiceRequest *sample) {
  // The member order here is the wire order and has to match the serialize lambda and skipSample.
  // The first failure ends the read, leaving later members at the values they were initialised
  // with.
  if (!get4(s, &sample->service_id)) return Read::kShort;
  if (!getGuid(s, &sample->instance_id)) return Read::kShort;
  return getBody(s, &sample->request_body);
}

Read skipSample(QEXCdrStream *s) {
  // Passes over the same layout as readSample without storing anything: four aligned bytes for
  // service_id, then 16 octets for instance_id.
  if (!skipAligned(s, 4) || !QEXCdrStream_skipPrimitiveArray(s, 16, QEX_CDR_OCTET_TYPE)) return Read::kShort;
  uint32_t length = 0;
  // The count is read only to know how far to move, so no storage is sized from it. That is why
  // failures here are all short and kRefused does not occur.
  return QEXCdrStream_skipPrimitiveSequence(s, &length, QEX_CDR_OCTET_TYPE) ? Read::kOk : Read::kShort;
}

// The serialized size from alignment a of a sample whose body holds bodyLength octets.
uint64_t bodySize(uint32_t a, uint64_t bodyLength) {
  // Example without a header: from a = 0 with 5 body octets, the key ends at 20, the count takes 4
  // more and the result is 29. From a = 2 the start is first padded to 4, the key ends at 24, and
  // 24 + 4 + 5 - 2 gives 31, so leading padding is counted in the size.
  const uint64_t afterKey = alignUp(a, 4) + static_cast<uint64_t>(kKeyBytes);
  // The sum is kept in 64 bits so that a very long body cannot wrap it; the caller clamps the
  // result afterwards.
  return DDS_BuiltinType_align(afterKey, 4) + 4 + bodyLength - a;
}

// The size with the header when asked; 1 for an identifier outside 0 to 3.
uint32_t sizeWithHeader(DDS_Boolean include, QEXEncapsulationId id, uint32_t a, uint64_t bodyLength) {
  uint64_t header = 0;
  if (include) {
    // Only a requested header makes the identifier matter. Callers that pass include as false may
    // hand in any identifier.
    if (!knownEncapsulation(id)) return 1;
    // The header is measured from the caller's alignment, but alignment starts over after it, so
    // the body is measured from 0. The two statements must stay in this order, as headerSize needs
    // the old value of a.
    header = headerSize(a);
    a = 0;
  }
  const uint64_t total = header + bodySize(a, bodyLength);
  // Clamping instead of truncating keeps an oversized total from turning into a small number that
  // a caller would use as a buffer size.
  return total > kUnbounded ? kUnbounded : static_cast<uint32_t>(total);
}

PRESTypePluginDefaultEndpointData *defaultData(PRESTypePluginEndpointData ed) {
  // An unchecked cast: the handle must come from on_endpoint_attached. A null handle stays null,
  // so callers can test the result.
  return static_cast<PRESTypePluginDefaultEndpointData *>(ed);
}

// ---------------------------------------------------------------------------------------------
// The record's forms of the plug-in operations
// ---------------------------------------------------------------------------------------------
const DDS_ServiceRequest *asSample(const void *p) { return static_cast<const DDS_ServiceRequest *>(p); }
// Overloads on constness let each adapter keep the qualifier of the pointer it was given.
DDS_ServiceRequest *asSample(void *p) { return static_cast<DDS_ServiceRequest *>(p); }

int recordCopy(PRESTypePluginEndpointData ed, void *dst, const void *src) {
  // The adapters exist because the record's slots have untyped signatures. Going through a real
  // function, rather than casting the function pointer, keeps each call well defined.
  return DDS_ServiceRequestPlugin_copy_sample(ed, asSample(dst), asSample(src));
}
int recordInstanceToKeyHash(PRESTypePluginEndpointData ed, PRESTypePluginKeyHash *keyHash, const void *instance) {
  return DDS_ServiceRequestPlugin_instance_to_keyhash(ed, keyHash, asSample(instance));
}
int recordSerializedSampleToKeyHash(PRESTypePluginEndpointData ed, QEXCdrStream *stream,
                                    PRESTypePluginKeyHash *keyHash, int encap, void *qos) {
  // Int flags are compared with 0 before the cast, so any nonzero value arrives as true and does
  // not depend on how wide DDS_Boolean is.
  return DDS_ServiceRequestPlugin_serialized_sample_to_keyhash(ed, stream, keyHash, static_cast<DDS_Boolean>(encap != 0),
                                                               qos);
}
int recordSerialize(PRESTypePluginEndpointData ed, const void *sample, QEXCdrStream *stream, int encap,
                    QEXEncapsulationId id, int body, void *qos) {
  return DDS_ServiceRequestPlugin_serialize(ed, asSample(sample), stream, static_cast<DDS_Boolean>(encap != 0), id,
                                            static_cast<DDS_Boolean>(body != 0), qos);
}
int recordSerializeKey(PRESTypePluginEndpointData ed, const void *sample, QEXCdrStream *stream, int encap,
                       QEXEncapsulationId id, int key, void *qos) {
  return DDS_ServiceRequestPlugin_serialize_key(ed, asSample(sample), stream, static_cast<DDS_Boolean>(encap != 0),
                                                id, static_cast<DDS_Boolean>(key != 0), qos);
}
int recordDeserialize(PRESTypePluginEndpointData ed, void **sample, int *, QEXCdrStream *stream, int encap, int body,
                      void *qos) {
  // The pointer is copied into a typed local because a void** cannot be used as a
  // DDS_ServiceRequest** without breaking aliasing rules. The caller's pointer is therefore never
  // replaced; the sample it refers to is filled in place. A null sample argument becomes a null
  // target, which the typed operation rejects when it comes to read the body.
  DDS_ServiceRequest *target = sample != nullptr ? asSample(*sample) : nullptr;
  return DDS_ServiceRequestPlugin_deserialize(ed, &target, nullptr, stream, static_cast<DDS_Boolean>(encap != 0),
                                              static_cast<DDS_Boolean>(body != 0), qos);
}
int recordDeserializeKey(PRESTypePluginEndpointData ed, void **sample, int *, QEXCdrStream *stream, int encap,
                         int key, void *qos) {
  // Same typed local as in recordDeserialize: the holder is filled in place and the caller's
  // pointer is left as it was.
  DDS_ServiceRequest *target = sample != nullptr ? asSample(*sample) : nullptr;
  return DDS_ServiceRequestPlugin_deserialize_key(ed, &target, nullptr, stream, static_cast<DDS_Boolean>(encap != 0),
                                                  static_cast<DDS_Boolean>(key != 0), qos);
}
int recordDeserializeKeySample(PRESTypePluginEndpointData ed, void *sample, QEXCdrStream *stream, int encap, int key,
                               void *qos) {
  return DDS_ServiceRequestPlugin_deserialize_key_sample(ed, asSample(sample), stream,
                                                         static_cast<DDS_Boolean>(encap != 0),
                                                         static_cast<DDS_Boolean>(key != 0), qos);
}
void recordReturnSample(PRESTypePluginEndpointData ed, void *sample, void *handle) {
  DDS_ServiceRequestPlugin_return_sample(ed, asSample(sample), handle);
}
uint32_t recordMaxSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  // Also handed to the writer pool at endpoint attach, along with recordSize, so its signature has
  // to suit both uses.
  return DDS_ServiceRequestPlugin_get_serialized_sample_max_size(ed, static_cast<DDS_Boolean>(include != 0), id, a);
}
uint32_t recordMinSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  return DDS_ServiceRequestPlugin_get_serialized_sample_min_size(ed, static_cast<DDS_Boolean>(include != 0), id, a);
}
uint32_t recordSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a,
                    const void *sample) {
  // The only size adapter that looks at a sample; the pool can use it to learn the size of one
  // particular request where the maximum is unbounded.
  return DDS_ServiceRequestPlugin_get_serialized_sample_size(ed, static_cast<DDS_Boolean>(include != 0), id, a,
                                                             asSample(sample));
}
uint32_t recordKeyMaxSize(PRESTypePluginEndpointData ed, int include, QEXEncapsulationId id, uint32_t a) {
  return DDS_ServiceRequestPlugin_get_serialized_key_max_size(ed, static_cast<DDS_Boolean>(include != 0), id, a);
}
int recordInstanceToKey(PRESTypePluginEndpointData ed, void *key, const void *instance) {
  // A key holder has the same layout as a sample, so asSample serves for both arguments.
  return DDS_ServiceRequestPlugin_instance_to_key(ed, asSample(key), asSample(instance));
}
int recordKeyToInstance(PRESTypePluginEndpointData ed, void *instance, const void *key) {
  return DDS_ServiceRequestPlugin_key_to_instance(ed, asSample(instance), asSample(key));
}

// The endpoint's sample and key-holder functions.
void *newSample() { return DDS_ServiceRequestPluginSupport_create_data(); }
// These four functions give the endpoint's default data a way to make and destroy samples and
// holders without knowing their type. Creation and destruction must stay paired, so that the body
// sequence is finalised before its structure is released.
void deleteSample(void *sample) { DDS_ServiceRequestPluginSupport_destroy_data(asSample(sample)); }
void *newKey() { return DDS_ServiceRequestPluginSupport_create_key(); }
void deleteKey(void *key) { DDS_ServiceRequestPluginSupport_destroy_key(asSample(key)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class members
// ---------------------------------------------------------------------------------------------
DDS_ServiceRequest::DDS_ServiceRequest() : service_id(0), instance_id{}, request_body() {
  (void)DDS_ServiceRequest_initialize(this);
}

DDS_ServiceRequest::DDS_ServiceRequest(const DDS_ServiceRequest &src) : DDS_ServiceRequest() {
  (void)DDS_ServiceRequest_copy(this, &src);
}

DDS_ServiceRequest &DDS_ServiceRequest::operator=(const DDS_ServiceRequest &src) {
  // Self-assignment is skipped, so the body sequence is never copied onto itself. As in the copy
  // constructor, the copy's result is not passed on.
  if (this != &src) (void)DDS_ServiceRequest_copy(this, &src);
  return *this;
}

// Uses the finalize form that also deletes pointers, the counterpart of the allocating initialise
// in the constructor.
DDS_ServiceRequest::~DDS_ServiceRequest() { DDS_ServiceRequest_finalize(this); }

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_ServiceRequest_initialize(DDS_ServiceRequest *sample) {
  return DDS_ServiceRequest_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_ServiceRequest_initialize_ex(DDS_ServiceRequest *sample, DDS_Boolean allocate_pointers,
                                             DDS_Boolean allocate_memory) {
  // The three initialise functions funnel into the parameter form. Optional members are never
  // asked for here; the two flags pass through unchanged.
  DDS_TypeAllocationParams_t params;
  params.allocate_pointers = allocate_pointers;
  params.allocate_optional_members = DDS_BOOLEAN_FALSE;
  params.allocate_memory = allocate_memory;
  return DDS_ServiceRequest_initialize_w_params(sample, &params);
}

DDS_Boolean DDS_ServiceRequest_initialize_w_params(DDS_ServiceRequest *sample,
                                                   const DDS_TypeAllocationParams_t *alloc_params) {
  // Missing parameters are an error here, whereas the finalize counterpart accepts them as null.
  if (sample == nullptr || alloc_params == nullptr) return DDS_BOOLEAN_FALSE;
  sample->service_id = 0;
  (void)DDS_GUID_t_initialize_w_params(&sample->instance_id, alloc_params);
  // allocate_memory chooses between two different starting states. True sets up the body sequence
  // from scratch. False expects a sequence that is already initialised and just empties it, which
  // keeps its buffer; deserialize_sample relies on this to reuse one sample for many reads without
  // allocating each time.
  if (alloc_params->allocate_memory) {
    if (!DDS_OctetSeq_initialize(&sample->request_body)) return DDS_BOOLEAN_FALSE;
    // A maximum of 0 reserves nothing up front. The buffer is obtained when a copy or a read first
    // needs room.
    return DDS_OctetSeq_set_maximum(&sample->request_body, 0);
  }
  (void)DDS_OctetSeq_set_length(&sample->request_body, 0);
  return DDS_BOOLEAN_TRUE;
}

void DDS_ServiceRequest_finalize(DDS_ServiceRequest *sample) { DDS_ServiceRequest_finalize_ex(sample, DDS_BOOLEAN_TRUE); }

void DDS_ServiceRequest_finalize_ex(DDS_ServiceRequest *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  // Optional members are always marked for deletion on this path; only the treatment of pointers
  // is left to the caller.
  DDS_TypeDeallocationParams_t params;
  params.delete_pointers = delete_pointers;
  params.delete_optional_members = DDS_BOOLEAN_TRUE;
  DDS_ServiceRequest_finalize_w_params(sample, &params);
}

void DDS_ServiceRequest_finalize_w_params(DDS_ServiceRequest *sample,
                                          const DDS_TypeDeallocationParams_t *dealloc_params) {
  if (sample == nullptr) return;
  // Null parameters skip the GUID step alone and do not end the function, so the body is still
  // finalised.
  if (dealloc_params != nullptr) DDS_GUID_t_finalize_w_params(&sample->instance_id, dealloc_params);
  // The body's buffer is released whatever the parameters say.
  (void)DDS_OctetSeq_finalize(&sample->request_body);
}

void DDS_ServiceRequest_finalize_optional_members(DDS_ServiceRequest *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  // Only the nested GUID is visited: service_id and the body are not optional, and the body keeps
  // its buffer, so the sample can be reused afterwards.
  DDS_GUID_t_finalize_optional_members(&sample->instance_id, delete_pointers);
}

DDS_Boolean DDS_ServiceRequest_copy(DDS_ServiceRequest *dst, const DDS_ServiceRequest *src) {
  // The members are copied in order with no rollback. After a false result from a later step, dst
  // may already hold the new service_id and instance_id next to a body that was not copied, so it
  // should not be used as a whole sample.
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  dst->service_id = src->service_id;
  if (!DDS_GUID_t_copy(&dst->instance_id, &src->instance_id)) return DDS_BOOLEAN_FALSE;
  // The sequence copy reports success through a non-null pointer, which is turned into a boolean
  // here.
  return DDS_OctetSeq_copy(&dst->request_body, &src->request_body) != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_TypeCode *DDS_ServiceRequest_get_typecode() {
  // Index 1 is the instance_id entry and must follow any reordering of g_members. The GUID's type
  // comes from a function call, which cannot be part of a constinit initialiser, so it is stored
  // on the first call; later calls skip the lambda and return the same static record.
  std::call_once(g_typeCodeOnce, [] { g_members[1]._typeCode = DDS_GUID_t_get_typecode(); });
  return &g_typeCode;
}

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_ServiceRequest *DDS_ServiceRequestPluginSupport_create_data() {
  return DDS_ServiceRequestPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE);
}

DDS_ServiceRequest *DDS_ServiceRequestPluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {
  // The helper takes the heap name and an initialiser; the lambda's result tells it whether the
  // new sample is usable. Memory allocation is always on here, because a fresh structure has no
  // body sequence that could be reused.
  return dds_generated_struct::createSample<DDS_ServiceRequest>(kHeapName, [&](DDS_ServiceRequest *sample) {
    return DDS_ServiceRequest_initialize_ex(sample, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;
  });
}

DDS_ServiceRequest *DDS_ServiceRequestPluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params) {
  return dds_generated_struct::createSample<DDS_ServiceRequest>(kHeapName, [&](DDS_ServiceRequest *sample) {
    // Null parameters make the initialiser fail, so this call needs a real parameter block.
    return DDS_ServiceRequest_initialize_w_params(sample, alloc_params) != 0;
  });
}

void DDS_ServiceRequestPluginSupport_destroy_data(DDS_ServiceRequest *sample) {
  DDS_ServiceRequestPluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE);
}

void DDS_ServiceRequestPluginSupport_destroy_data_ex(DDS_ServiceRequest *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  // Finalising must come first: it releases what the members own, and the structure holding those
  // members is gone after destroySample.
  DDS_ServiceRequest_finalize_ex(sample, delete_pointers);
  dds_generated_struct::destroySample(sample);
}

void DDS_ServiceRequestPluginSupport_destroy_data_w_params(DDS_ServiceRequest *sample,
                                                           const DDS_TypeDeallocationParams_t *dealloc_params) {
  if (sample == nullptr) return;
  // Null parameters are allowed here, unlike in create_data_w_params, since the finalize step
  // accepts them.
  DDS_ServiceRequest_finalize_w_params(sample, dealloc_params);
  dds_generated_struct::destroySample(sample);
}

DDS_ServiceRequest *DDS_ServiceRequestPluginSupport_create_key() {
  return DDS_ServiceRequestPluginSupport_create_key_ex(DDS_BOOLEAN_TRUE);
}

DDS_ServiceRequest *DDS_ServiceRequestPluginSupport_create_key_ex(DDS_Boolean allocate_pointers) {
  // A key holder is a complete service request under another heap name. Its body is initialised
  // like a sample's but starts with no storage, so a holder costs little more than the structure
  // itself.
  return dds_generated_struct::createSample<DDS_ServiceRequest>(kKeyHeapName, [&](DDS_ServiceRequest *key) {
    return DDS_ServiceRequest_initialize_ex(key, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;
  });
}

void DDS_ServiceRequestPluginSupport_destroy_key(DDS_ServiceRequest *key) {
  DDS_ServiceRequestPluginSupport_destroy_key_ex(key, DDS_BOOLEAN_TRUE);
}

void DDS_ServiceRequestPluginSupport_destroy_key_ex(DDS_ServiceRequest *key, DDS_Boolean delete_pointers) {
  // The holder goes through the sample's destruction path, which also finalises its body sequence.
  // That is needed even though key operations do not fill the body.
  DDS_ServiceRequestPluginSupport_destroy_data_ex(key, delete_pointers);
}

DDS_Boolean DDS_ServiceRequestPluginSupport_copy_data(DDS_ServiceRequest *dst, const DDS_ServiceRequest *src) {
  return DDS_ServiceRequest_copy(dst, src);
}

void DDS_ServiceRequestPluginSupport_print_data(const DDS_ServiceRequest *sample, const char *desc,
                                                unsigned int indent) {
  const int level = static_cast<int>(indent);
  // When the heading reports that there is nothing further to print, the members are not touched,
  // so the dereferences below depend on this return.
  if (!dds_generated_struct::printHeading(sample, desc, level)) return;
  // Members are printed one level deeper than the heading. The GUID printer takes the unsigned
  // indent while the primitive printers take the signed level; both amount to the same depth.
  QEXCdrType_printLong(&sample->service_id, "service_id", level + 1);
  DDS_GUID_tPluginSupport_print_data(&sample->instance_id, "instance_id", indent + 1);
  const DDS_OctetSeq &body = sample->request_body;
  // The same choice of layout as in putBody: the pointer array wins whenever it is set.
  if (body._discontiguous_buffer != nullptr) {
    QEXCdrType_printPointerArray(body._discontiguous_buffer, body._length, QEXCdrType_printOctet, "request_body",
                                 level + 1);
  } else {
    QEXCdrType_printArray(body._contiguous_buffer, body._length, 1, QEXCdrType_printOctet, "request_body", level + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Plug-in operations
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_ServiceRequestPlugin_copy_sample(PRESTypePluginEndpointData, DDS_ServiceRequest *dst,
                                                 const DDS_ServiceRequest *src) {
  // The endpoint is not needed for a copy, so a null one is acceptable.
  return DDS_ServiceRequestPluginSupport_copy_data(dst, src);
}

DDS_Boolean DDS_ServiceRequestPlugin_serialize(PRESTypePluginEndpointData, const DDS_ServiceRequest *sample,
                                               QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,
                                               QEXEncapsulationId encapsulation_id, DDS_Boolean serialize_sample,
                                               void *) {
  return dds_generated_struct::writeWithHeader(
      stream, encapsulation_id, serialize_encapsulation, serialize_sample, [&] {
        // The && chain fixes the wire order and stops at the first member that does not fit. The
        // null test sits inside the lambda, as part of writing the body, so it guards the
        // dereferences right after it.
        return sample != nullptr && put4(stream, &sample->service_id) && putGuid(stream, sample->instance_id) &&
               putBody(stream, sample->request_body);
      });
}

DDS_Boolean DDS_ServiceRequestPlugin_deserialize_sample(PRESTypePluginEndpointData, DDS_ServiceRequest *sample,
                                                        QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation,
                                                        DDS_Boolean deserialize_sample, void *) {
  return dds_generated_struct::readWithHeader(stream, deserialize_encapsulation, deserialize_sample, [&] {
    // The sample is then reset with memory allocation off: numbers go back to their initial values
    // and the body is emptied but keeps its buffer. Without that reset, a short sample that
    // stands() accepts would show members left over from the previous read. The sample must have
    // been initialised beforehand.
    if (sample == nullptr) return false;
    (void)DDS_ServiceRequest_initialize_ex(sample, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
    // A short form counts as success only when fewer than 4 bytes remain; see stands().
    return stands(readSample(stream, sample), stream);
  });
}

DDS_Boolean DDS_ServiceRequestPlugin_deserialize(PRESTypePluginEndpointData endpoint_data, DDS_ServiceRequest **sample,
                                                 DDS_Boolean *, QEXCdrStream *stream,
                                                 DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_sample,
                                                 void *endpoint_plugin_qos) {
  // The sample is passed by double pointer but only ever filled in place. A null outer pointer is
  // treated like a null sample.
  DDS_ServiceRequest *target = sample != nullptr ? *sample : nullptr;
  return dds_generated_struct::assignable(stream, [&] {
    return DDS_ServiceRequestPlugin_deserialize_sample(endpoint_data, target, stream, deserialize_encapsulation,
                                                       deserialize_sample, endpoint_plugin_qos);
  });
}

DDS_Boolean DDS_ServiceRequestPlugin_skip(PRESTypePluginEndpointData, QEXCdrStream *stream,
                                          DDS_Boolean skip_encapsulation, DDS_Boolean skip_sample, void *) {
  // Applies the same tolerance for short forms as deserialize_sample, so skipping and reading
  // accept a truncated tail by the same rule.
  return dds_generated_struct::skipWithHeader(stream, skip_encapsulation, skip_sample,
                                              [&] { return stands(skipSample(stream), stream); });
}

unsigned int DDS_ServiceRequestPlugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData,
                                                                        DDS_Boolean *overflow,
                                                                        DDS_Boolean include_encapsulation,
                                                                        QEXEncapsulationId encapsulation_id,
                                                                        unsigned int) {
  // An unknown identifier returns 1 before the overflow flag is written, so the caller can tell
  // this case from "no bound" by the flag staying false.
  if (include_encapsulation && !knownEncapsulation(encapsulation_id)) return 1;
  // The body has no bound.
  if (overflow != nullptr) *overflow = DDS_BOOLEAN_TRUE;
  return kUnbounded;
}

unsigned int DDS_ServiceRequestPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                     DDS_Boolean include_encapsulation,
                                                                     QEXEncapsulationId encapsulation_id,
                                                                     unsigned int current_alignment) {
  // The flag has to start false, because the call below leaves it alone when the identifier is
  // unknown. In that case the 1 is passed through; otherwise the result is kUnbounded.
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  const unsigned int size = DDS_ServiceRequestPlugin_get_serialized_sample_max_size_ex(
      endpoint_data, &overflow, include_encapsulation, encapsulation_id, current_alignment);
  return overflow ? kUnbounded : size;
}

unsigned int DDS_ServiceRequestPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData,
                                                                     DDS_Boolean include_encapsulation,
                                                                     QEXEncapsulationId encapsulation_id,
                                                                     unsigned int current_alignment) {
  // The minimum is the size with an empty body: 24 bytes from alignment 0 without a header, made
  // of 20 for the key and 4 for the count. It describes what the serializer writes; the reader
  // also accepts shorter forms.
  return sizeWithHeader(include_encapsulation, encapsulation_id, current_alignment, 0);
}

unsigned int DDS_ServiceRequestPlugin_get_serialized_sample_size(PRESTypePluginEndpointData,
                                                                 DDS_Boolean include_encapsulation,
                                                                 QEXEncapsulationId encapsulation_id,
                                                                 unsigned int current_alignment,
                                                                 const DDS_ServiceRequest *sample) {
  if (sample == nullptr) return 0;
  // Only the body's length is read, not its buffers, so both layouts give the same size.
  return sizeWithHeader(include_encapsulation, encapsulation_id, current_alignment, sample->request_body._length);
}

// Declares the type as keyed, which is what makes the key and key-hash operations below relevant.
PRESTypePluginKeyKind DDS_ServiceRequestPlugin_get_key_kind() { return PRES_TYPEPLUGIN_USER_KEY; }

DDS_Boolean DDS_ServiceRequestPlugin_serialize_key(PRESTypePluginEndpointData, const DDS_ServiceRequest *sample,
                                                   QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,
                                                   QEXEncapsulationId encapsulation_id, DDS_Boolean serialize_key,
                                                   void *) {
  return dds_generated_struct::writeWithHeader(stream, encapsulation_id, serialize_encapsulation, serialize_key, [&] {
    // Writes the same first two members, in the same order, as serialize. The key is therefore a
    // prefix of the sample, which is what lets the serialized-sample functions read a key straight
    // from a full sample.
    return sample != nullptr && put4(stream, &sample->service_id) && putGuid(stream, sample->instance_id);
  });
}

DDS_Boolean DDS_ServiceRequestPlugin_deserialize_key_sample(PRESTypePluginEndpointData, DDS_ServiceRequest *sample,
                                                            QEXCdrStream *stream,
                                                            DDS_Boolean deserialize_encapsulation,
                                                            DDS_Boolean deserialize_key, void *) {
  return dds_generated_struct::readWithHeader(stream, deserialize_encapsulation, deserialize_key, [&] {
    // Both members are required: a key gets no allowance for short forms, because a partly read
    // key would name a different instance. The holder's body is left as it was.
    return sample != nullptr && get4(stream, &sample->service_id) && getGuid(stream, &sample->instance_id);
  });
}

DDS_Boolean DDS_ServiceRequestPlugin_deserialize_key(PRESTypePluginEndpointData endpoint_data,
                                                     DDS_ServiceRequest **sample, DDS_Boolean *, QEXCdrStream *stream,
                                                     DDS_Boolean deserialize_encapsulation, DDS_Boolean deserialize_key,
                                                     void *endpoint_plugin_qos) {
  // As in deserialize, the holder is filled in place and a null outer pointer is treated like a
  // null holder.
  DDS_ServiceRequest *target = sample != nullptr ? *sample : nullptr;
  return dds_generated_struct::assignable(stream, [&] {
    return DDS_ServiceRequestPlugin_deserialize_key_sample(endpoint_data, target, stream, deserialize_encapsulation,
                                                           deserialize_key, endpoint_plugin_qos);
  });
}

// The key is bounded even though the sample is not: service_id and the 16 octets of instance_id.
// (Taking the sample's unbounded maximum for it would size every key buffer of a writer's history
// at the largest buffer, and no endpoint of the type could be made without a pool-size property.)
unsigned int DDS_ServiceRequestPlugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData,
                                                                     DDS_Boolean *,
                                                                     DDS_Boolean include_encapsulation,
                                                                     QEXEncapsulationId encapsulation_id,
                                                                     unsigned int current_alignment) {
  // The result is exact, since both key members have a fixed size. Without a header, a = 0 gives
  // 20, and a = 2 gives 4 + 20 - 2 = 22 including the leading padding. The overflow parameter is
  // unnamed because it is never written.
  uint32_t a = current_alignment;
  uint64_t header = 0;
  if (include_encapsulation) {
    if (!knownEncapsulation(encapsulation_id)) return 1;
    // As in sizeWithHeader, the header is sized from the caller's alignment before that is reset
    // to 0 for the key.
    header = headerSize(a);
    a = 0;
  }
  return static_cast<unsigned int>(header + alignUp(a, 4) + kKeyBytes - a);
}

unsigned int DDS_ServiceRequestPlugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                  DDS_Boolean include_encapsulation,
                                                                  QEXEncapsulationId encapsulation_id,
                                                                  unsigned int current_alignment) {
  // The initial false is what the test below sees, because the _ex function does not write the
  // flag. The bounded size is thus returned as it is.
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  const unsigned int size = DDS_ServiceRequestPlugin_get_serialized_key_max_size_ex(
      endpoint_data, &overflow, include_encapsulation, encapsulation_id, current_alignment);
  return overflow ? kUnbounded : size;
}

DDS_Boolean DDS_ServiceRequestPlugin_serialized_sample_to_key(PRESTypePluginEndpointData, DDS_ServiceRequest *sample,
                                                              QEXCdrStream *stream,
                                                              DDS_Boolean deserialize_encapsulation,
                                                              DDS_Boolean deserialize_key, void *) {
  // A null stream is acceptable only when neither part is asked for; the call then does nothing
  // and succeeds.
  if (stream == nullptr && (deserialize_encapsulation || deserialize_key)) return DDS_BOOLEAN_FALSE;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return DDS_BOOLEAN_FALSE;
  if (deserialize_key) {
    // Unlike deserialize_sample, this needs the whole key: running out of data inside it is a
    // failure even if nothing is left.
    if (sample == nullptr || !get4(stream, &sample->service_id) || !getGuid(stream, &sample->instance_id)) {
      return DDS_BOOLEAN_FALSE;
    }
    uint32_t length = 0;
    // The body is passed over to leave the stream behind the sample. A failed skip is forgiven
    // when fewer than 4 bytes remain, since an older form may end after the key; with 4 or more
    // left, a count was there and could not be followed.
    if (!QEXCdrStream_skipPrimitiveSequence(stream, &length, QEX_CDR_OCTET_TYPE) &&
        QEXCdrStream_getRemainder(stream) >= 4) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  // Reading the header moved the stream's alignment origin, so it is put back for whatever the
  // caller reads next. Without a header, origin was never filled in and must not be restored.
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_ServiceRequestPlugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length,
                                                             const DDS_ServiceRequest *sample) {
  // For this type the maximum is always kUnbounded, so it says nothing about the buffer needed.
  // The helper therefore also gets the size function, which can measure the actual sample.
  const unsigned int maxSize =
      DDS_ServiceRequestPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_LE, 0);
  return dds_generated_struct::writeToBuffer(buffer, length, sample, maxSize, DDS_ServiceRequestPlugin_serialize,
                                             DDS_ServiceRequestPlugin_get_serialized_sample_size);
}

DDS_Boolean DDS_ServiceRequestPlugin_deserialize_from_cdr_buffer(DDS_ServiceRequest *sample, const char *buffer,
                                                                 unsigned int length) {
  if (buffer == nullptr) return DDS_BOOLEAN_FALSE;
  // The stream is a local view over the caller's bytes. A header is always expected in front of
  // the sample, and the sample must already be initialised because its body sequence is reused.
  QEXCdrStream s{};
  dds_generated_struct::setBuffer(&s, buffer, length);
  return DDS_ServiceRequestPlugin_deserialize_sample(nullptr, sample, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
}

DDS_Boolean DDS_ServiceRequestPlugin_instance_to_key(PRESTypePluginEndpointData, DDS_ServiceRequestKeyHolder *dst,
                                                     const DDS_ServiceRequest *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // Only the key members are transferred. The body is left out, so turning an instance into a key
  // does not allocate and cannot fail once the pointers are valid.
  dst->service_id = src->service_id;
  dst->instance_id = src->instance_id;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_ServiceRequestPlugin_key_to_instance(PRESTypePluginEndpointData, DDS_ServiceRequest *dst,
                                                     const DDS_ServiceRequestKeyHolder *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // The reverse of instance_to_key: the instance's body is not cleared, so it keeps whatever it
  // held.
  dst->service_id = src->service_id;
  dst->instance_id = src->instance_id;
  return DDS_BOOLEAN_TRUE;
}

// Serializes the key into the endpoint's MD5 stream and digests the result. If that stream is too
// small, a temporary buffer stands in for one call. The stream is shared scratch for the endpoint
// and no lock is taken here, so calls for the same endpoint must not overlap.
DDS_Boolean DDS_ServiceRequestPlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                         PRESTypePluginKeyHash *keyhash,
                                                         const DDS_ServiceRequest *instance) {
  PRESTypePluginDefaultEndpointData *epd = defaultData(endpoint_data);
  if (epd == nullptr || keyhash == nullptr || instance == nullptr || epd->_md5Stream._buffer == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream *stream = &epd->_md5Stream;
  // Rewinding comes before the copy into saved, so restoring saved also leaves the stream at its
  // start. It also discards the bytes of the previous hash, which would otherwise be digested too.
  QEXCdrStream_resetPosition(stream);
  QEXCdrStream_setDirtyBit(stream, 1);
  const QEXCdrStream saved = *stream;
  void *temporary = nullptr;
  // No header is written: the hash must depend on the key alone. The fixed identifier 0 is used on
  // the retry as well, so both routes put the key in the same form.
  if (!DDS_ServiceRequestPlugin_serialize_key(endpoint_data, instance, stream, DDS_BOOLEAN_FALSE, 0, DDS_BOOLEAN_TRUE,
                                              nullptr)) {
    // The size of the whole sample is used as an upper estimate, as the key is a prefix of it. An
    // instance with 5 body octets gives 29, more than the 20 the key takes.
    const uint32_t size = DDS_ServiceRequestPlugin_get_serialized_sample_size(endpoint_data, DDS_BOOLEAN_FALSE, 0, 0,
                                                                              instance);
    // If the stream already had at least that much room, lack of space was not the reason for the
    // failure and a larger buffer would not help.
    if (static_cast<uint32_t>(saved._bufferLength) >= size) {
      *stream = saved;
      return DDS_BOOLEAN_FALSE;
    }
    if (QEXOsapiHeap_allocateBufferAligned(&temporary, size, 8, "unsigned char") == nullptr) {
      *stream = saved;
      return DDS_BOOLEAN_FALSE;
    }
    // From here until saved is written back, the endpoint's stream points into the temporary
    // block. Each exit below has to restore the stream before freeing the block, or the endpoint
    // would keep a dangling buffer.
    QEXCdrStream_set(stream, static_cast<char *>(temporary), static_cast<int32_t>(size));
    // Clearing the block keeps leftover heap contents from influencing the digest.
    memset(temporary, 0, size);
    QEXCdrStream_resetPosition(stream);
    QEXCdrStream_setDirtyBit(stream, 1);
    if (!DDS_ServiceRequestPlugin_serialize_key(endpoint_data, instance, stream, DDS_BOOLEAN_FALSE, 0,
                                                DDS_BOOLEAN_TRUE, nullptr)) {
      *stream = saved;
      QEXOsapiHeap_freeBufferAligned(temporary);
      return DDS_BOOLEAN_FALSE;
    }
  }
  // The type's key is 20 octets, more than the 16 a key hash holds: always the digest, on every
  // endpoint of the type alike.
  QEXCdrStream_computeMD5(stream, keyhash->value);
  // An MD5 digest is 16 bytes, which fills the key hash completely.
  keyhash->length = 16;
  // The digest has to be taken before this step, while the temporary bytes still exist. When no
  // temporary was used, the stream needs no restoring, because the next call rewinds it.
  if (temporary != nullptr) {
    *stream = saved;
    QEXOsapiHeap_freeBufferAligned(temporary);
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_ServiceRequestPlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                                  QEXCdrStream *stream,
                                                                  PRESTypePluginKeyHash *keyhash,
                                                                  DDS_Boolean deserialize_encapsulation, void *) {
  PRESTypePluginDefaultEndpointData *epd = defaultData(endpoint_data);
  // keyhash is not tested here; instance_to_keyhash does that at the end.
  if (stream == nullptr || epd == nullptr || epd->_tempSample == nullptr) return DDS_BOOLEAN_FALSE;
  // The endpoint's temporary sample receives the key, which avoids an allocation for each hash.
  // Like the MD5 stream, it is shared by all calls on the endpoint.
  auto *holder = static_cast<DDS_ServiceRequest *>(epd->_tempSample);
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return DDS_BOOLEAN_FALSE;
  // Reading stops after the key, since it is a prefix of the sample; the body is neither checked
  // nor skipped, and the stream is left in front of it. A key cut short is a failure.
  if (!get4(stream, &holder->service_id) || !getGuid(stream, &holder->instance_id)) return DDS_BOOLEAN_FALSE;
  // Restores the alignment origin that readHeader replaced; on the failure paths above the stream
  // is left as it stood.
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return DDS_ServiceRequestPlugin_instance_to_keyhash(endpoint_data, keyhash, holder);
}

// ---------------------------------------------------------------------------------------------
// Participant and endpoint attach; the plug-in record
// ---------------------------------------------------------------------------------------------
PRESTypePluginParticipantData DDS_ServiceRequestPlugin_on_participant_attached(
    void *, const PRESTypePluginParticipantInfo *participant_info, int, void *, const QEXCdrTypeCode *) {
  // Nothing specific to this type is kept per participant, so just the participant info is used.
  return PRESTypePluginDefaultParticipantData_new(participant_info);
}

void DDS_ServiceRequestPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data) {
  PRESTypePluginDefaultParticipantData_delete(participant_data);
}

PRESTypePluginEndpointData DDS_ServiceRequestPlugin_on_endpoint_attached(
    PRESTypePluginParticipantData participant_data, const PRESTypePluginEndpointInfo *endpoint_info, int, void *) {
  if (endpoint_info == nullptr) return nullptr;
  // The four functions handed over let the default endpoint data create samples and holders of
  // this type. From here on every failure has to delete ed, because the caller receives only null
  // and cannot do it.
  PRESTypePluginEndpointData ed = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(
      participant_data, endpoint_info, newSample, deleteSample, newKey, deleteKey);
  if (ed == nullptr) return nullptr;
  // Sized without a header from alignment 0, this is 20 bytes, matching how instance_to_keyhash
  // writes the key. The usual hash therefore fits the stream, and the temporary buffer is just a
  // fallback.
  const uint32_t keyMaxSize = DDS_ServiceRequestPlugin_get_serialized_key_max_size(ed, DDS_BOOLEAN_FALSE, 0, 0);
  if (!PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(ed, endpoint_info, keyMaxSize)) {
    PRESTypePluginDefaultEndpointData_delete(ed);
    return nullptr;
  }
  // Only a writer needs a pool of serialization buffers; for other endpoints the setup is complete
  // at this point.
  if (endpoint_info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {
    // Recorded before the pool is created. The body has no bound, so the value is kUnbounded.
    defaultData(ed)->_serializedSampleMaxSize =
        DDS_ServiceRequestPlugin_get_serialized_sample_max_size(ed, DDS_BOOLEAN_FALSE, 0, 0);
    // The pool gets both size callbacks, with ed as the argument for each: the maximum for the
    // type and the size of one given sample.
    if (!PRESTypePluginDefaultEndpointData_createWriterPool(ed, endpoint_info, recordMaxSize, ed, recordSize, ed)) {
      PRESTypePluginDefaultEndpointData_delete(ed);
      return nullptr;
    }
  }
  return ed;
}

void DDS_ServiceRequestPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {
  if (endpoint_data != nullptr) PRESTypePluginDefaultEndpointData_delete(endpoint_data);
}

void DDS_ServiceRequestPlugin_return_sample(PRESTypePluginEndpointData endpoint_data, DDS_ServiceRequest *sample,
                                            void *handle) {
  // Optional parts are released while the sample is still held by this call; after the next line
  // it belongs to the endpoint's pool again and may be handed out to another user.
  DDS_ServiceRequest_finalize_optional_members(sample, DDS_BOOLEAN_TRUE);
  PRESTypePluginDefaultEndpointData_returnSample(endpoint_data, sample, handle);
}

PRESTypePlugin *DDS_ServiceRequestPlugin_new() {
  PRESTypePlugin *plugin = nullptr;
  // The caller owns the record and gives it back through DDS_ServiceRequestPlugin_delete.
  if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) return nullptr;
  // The heap hands out zeroed blocks: every slot not set here stays null.
  plugin->onParticipantAttached = DDS_ServiceRequestPlugin_on_participant_attached;
  // The attach and detach functions match the slot types already and go in directly; operations on
  // typed samples go in through the record adapters.
  plugin->onParticipantDetached = DDS_ServiceRequestPlugin_on_participant_detached;
  plugin->onEndpointAttached = DDS_ServiceRequestPlugin_on_endpoint_attached;
  plugin->onEndpointDetached = DDS_ServiceRequestPlugin_on_endpoint_detached;
  plugin->copySampleFnc = recordCopy;
  // Sample creation, loans, keys and buffers use the default endpoint implementations, which call
  // back into the functions registered at endpoint attach.
  plugin->createSampleFnc = PRESTypePluginDefaultEndpointData_createSample;
  plugin->destroySampleFnc = PRESTypePluginDefaultEndpointData_deleteSample;
  plugin->instanceToKeyHashFnc = recordInstanceToKeyHash;
  plugin->serializedSampleToKeyHashFnc = recordSerializedSampleToKeyHash;
  plugin->serializeFnc = recordSerialize;
  plugin->deserializeFnc = recordDeserialize;
  plugin->getSampleFnc = PRESTypePluginDefaultEndpointData_getSample;
  plugin->returnSampleFnc = recordReturnSample;
  plugin->getSerializedSampleMaxSizeFnc = recordMaxSize;
  plugin->getSerializedSampleMinSizeFnc = recordMinSize;
  plugin->getSerializedSampleSizeFnc = recordSize;
  plugin->getKeyKindFnc = DDS_ServiceRequestPlugin_get_key_kind;
  plugin->getKeyFnc = PRESTypePluginDefaultEndpointData_getKey;
  plugin->returnKeyFnc = PRESTypePluginDefaultEndpointData_returnKey;
  plugin->getSerializedKeyMaxSizeFnc = recordKeyMaxSize;
  plugin->instanceToKeyFnc = recordInstanceToKey;
  plugin->keyToInstanceFnc = recordKeyToInstance;
  plugin->serializeKeyFnc = recordSerializeKey;
  plugin->deserializeKeyFnc = recordDeserializeKey;
  plugin->deserializeKeySampleFnc = recordDeserializeKeySample;
  // The type code is not carried by the record; it is obtained from
  // DDS_ServiceRequest_get_typecode, which also completes it.
  plugin->typeCode = nullptr;
  plugin->languageKind = PRES_TYPEPLUGIN_BUILTIN_TYPE;
  plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};
  plugin->getBufferFnc = PRESTypePluginDefaultEndpointData_getBuffer;
  plugin->returnBufferFnc = PRESTypePluginDefaultEndpointData_returnBuffer;
  // Points to a string constant with static lifetime, so deleting the record must not free it.
  plugin->endpointTypeName = kTypeName;
  return plugin;
}

void DDS_ServiceRequestPlugin_delete(PRESTypePlugin *plugin) {
  // Releasing the structure is enough: its slots refer to functions and static data, and the
  // record owns nothing else. Endpoints that still call through it must be gone by then.
  if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);
}
