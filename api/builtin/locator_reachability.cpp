// The locator reachability data: value operations, type code, plug-in support and its
// parameter-list serialization. None of these functions logs: failures are their boolean or null
// result.
#include "korvane/dds_locator_reachability.h"

#include <mutex>
#include <new>
#include <type_traits>

#include "api/builtin/builtin_common.h"
#include "api/builtin/generated_struct_codec.h"
#include "cdr/nonprimitive_collection.h"
#include "cdr/type_print.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "types/type_code.h"

// Implements a structure whose one member is a list of locators and carries it as a parameter
// list: a parameter with id 0 that holds the list, then a list end. Serialize writes this form;
// deserialize and skip share one loop over the parameters and differ in what they do with member
// 0. The type has no key, so the key functions run the whole sample through the sample functions.
// Initialization and release funnel into the w_params forms, which the constructors, the
// destructor and the create and destroy functions reach directly or through the shorter forms.
static_assert(std::is_standard_layout_v<DDS_LocatorReachabilityData>, "DDS_LocatorReachabilityData stays a plain structure");

namespace {

using dds_generated_struct::alignUp;
using dds_generated_struct::headerSize;
using dds_generated_struct::knownEncapsulation;
using dds_generated_struct::writeHeader;

constexpr const char *kHeapName = "DDS_LocatorReachabilityData";
constexpr uint32_t kUnbounded = DDS_BUILTIN_TYPE_UNBOUNDED_SERIALIZED_SIZE;
// The element limit handed to the list writers, 2147483646. The type sets no smaller bound of its
// own.
constexpr uint32_t kListMaximum = 0x7FFFFFFEu;
// The member id of locator_list.
constexpr uint32_t kLocatorListId = 0;
// A locator on the wire: kind, port and 16 address octets.
constexpr uint32_t kLocatorWireSize = 24;
// The extended parameter header, and the list end.
constexpr uint32_t kExtendedHeaderSize = 12;
// A list end is a short header without a value: 2 bytes of id and 2 bytes of length.
constexpr uint32_t kListEndSize = 4;

// ---------------------------------------------------------------------------------------------
// Type code
// ---------------------------------------------------------------------------------------------
char g_typeName[] = "DDS::LocatorReachabilityData";
char g_locatorListName[] = "locator_list";

// The locator's record lives with the other generated structures: its address is linked in at the
// first call.
constinit QEXCdrTypeCode g_listTc{QEX_CDR_TK_SEQUENCE, 0, -1, nullptr, nullptr, 0x7FFFFFFFu, 0, nullptr,
                                  0, nullptr, QEX_CDR_VM_NONE, nullptr};
constinit QEXCdrTypeCodeMember g_members[] = {QEXCdrTypeCodeMember{
    g_locatorListName, static_cast<int32_t>(kLocatorListId), 0, QEX_CDR_NOT_BITFIELD, &g_listTc, 0, 0, 0, nullptr,
    QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER, QEX_CDR_PUBLIC_MEMBER, 1, nullptr}};
// Members of a mutable structure are found by id and not by position, which is why the data
// travels as a parameter list. The 1 is the number of entries in g_members.
constinit QEXCdrTypeCode g_typeCode{QEX_CDR_TK_STRUCT | QEX_CDR_TYPE_CODE_MUTABLE, 0, -1, g_typeName, nullptr, 0, 0,
                                    nullptr, 1, g_members, QEX_CDR_VM_NONE, nullptr};
std::once_flag g_typeCodeOnce;

// ---------------------------------------------------------------------------------------------
// The locator's operations in the forms the collection serializers call
// ---------------------------------------------------------------------------------------------
int serializeLocator(PRESTypePluginEndpointData ed, const void *locator, QEXCdrStream *stream, int encap,
                     QEXEncapsulationId id, int body, void *qos) {
  // The collection functions call back with void pointers and int flags, so these wrappers restore
  // the locator type and the flag types. Comparing with 0 before the cast keeps a nonzero flag
  // true whatever the width of DDS_Boolean.
  return DDS_Locator_tPlugin_serialize(ed, static_cast<const DDS_Locator_t *>(locator), stream,
                                       static_cast<DDS_Boolean>(encap != 0), id, static_cast<DDS_Boolean>(body != 0),
                                       qos);
}
int deserializeLocator(PRESTypePluginEndpointData ed, void *locator, QEXCdrStream *stream, int encap, int body,
                       void *qos) {
  // The list's buffer already provides the locator's storage, so the form that fills a given
  // locator is the one called.
  return DDS_Locator_tPlugin_deserialize_sample(ed, static_cast<DDS_Locator_t *>(locator), stream,
                                                static_cast<DDS_Boolean>(encap != 0),
                                                static_cast<DDS_Boolean>(body != 0), qos);
}
int skipLocator(PRESTypePluginEndpointData ed, QEXCdrStream *stream, int encap, int body, void *qos) {
  return DDS_Locator_tPlugin_skip(ed, stream, static_cast<DDS_Boolean>(encap != 0), static_cast<DDS_Boolean>(body != 0),
                                  qos);
}
void printLocator(const void *locator, const char *name, int indent) {
  DDS_Locator_tPluginSupport_print_data(static_cast<const DDS_Locator_t *>(locator), name,
                                        static_cast<unsigned int>(indent));
}

// The identifier a header announces: the parameter-list form of a plain CDR identifier.
QEXEncapsulationId parameterListId(QEXEncapsulationId id) {
  // The byte order is kept and just the form changes. Any other identifier, including one that
  // already names a parameter list, is returned as it is.
  if (id == ENCAPSULATION_ID_CDR_BE) return ENCAPSULATION_ID_PL_CDR_BE;
  if (id == ENCAPSULATION_ID_CDR_LE) return ENCAPSULATION_ID_PL_CDR_LE;
  return id;
}

// Reads the locator count at the stream's position (the start of member 0's value) and tells
// whether the parameter's bytes after it can hold that many locators: a peer's count is believed
// only then.
bool peekLocatorCount(QEXCdrStream *s, uint32_t *count) {
  // The count is looked at without being consumed, because the sequence function called next reads
  // it again from the same position. At 24 bytes for a locator, a count of 3 needs 72 bytes after
  // it.
  if (!QEXCdrStream_lookUnsignedLong(s, count)) return false;
  return DDS_BuiltinType_checkPeekedPeerCountI(s, *count, kLocatorWireSize,
                                               "DDS_LocatorReachabilityDataPlugin_deserialize");
}

// The order of steps matters: the count is checked before anything is allocated for it, room is
// made before the elements are read, and the length is set last, so the list does not claim
// elements that were not read.
bool readLocators(PRESTypePluginEndpointData ed, QEXCdrStream *s, DDS_LocatorSeq *list, void *qos) {
  uint32_t count = 0;
  if (!peekLocatorCount(s, &count)) return false;
  if (!DDS_LocatorSeq_set_maximum(list, static_cast<DDS_Long>(count))) return false;
  uint32_t length = 0;
  int ok = 0;
  // A sequence keeps its elements either behind an array of pointers or in one contiguous block,
  // and a non-null pointer array marks the first form. Each form needs its own reader. The 0 and 1
  // request locators without an encapsulation header but with their body.
  if (list->_discontiguous_buffer != nullptr) {
    ok = QEXCdrStream_deserializeNonPrimitivePointerSequece(s, list->_discontiguous_buffer, &length, list->_maximum,
                                                            deserializeLocator, 0, 1, ed, qos);
  } else {
    ok = QEXCdrStream_deserializeNonPrimitiveSequece(s, list->_contiguous_buffer, &length, list->_maximum,
                                                     sizeof(DDS_Locator_t), deserializeLocator, 0, 1, ed, qos);
  }
  // If the reader failed, set_length is not called and the list keeps the length it had before.
  return ok && DDS_LocatorSeq_set_length(list, static_cast<DDS_Long>(length));
}

// The count is checked here as in readLocators, so skipping refuses the same counts as reading and
// does not start on a list that the parameter cannot hold.
bool skipLocators(PRESTypePluginEndpointData ed, QEXCdrStream *s, void *qos) {
  uint32_t count = 0;
  if (!peekLocatorCount(s, &count)) return false;
  uint32_t length = 0;
  return QEXCdrStream_skipNonPrimitiveSequence(s, &length, sizeof(DDS_Locator_t), skipLocator, 0, 1, ed, qos) != 0;
}

// The parameter list: every parameter is read on a window that its header's length bounds, so a
// value cannot reach into the parameters after it. member reads (or skips) member 0.
template <typename Member>
bool readParameterList(QEXCdrStream *s, Member member) {
  bool end = false;
  // The list ends at a list end parameter or when the stream has nothing left. A body without a
  // list end is therefore accepted, and an empty one succeeds without a call to member.
  while (!end && QEXCdrStream_getRemainder(s) > 0) {
    QEXCdrStreamState state{};
    uint32_t id = 0;
    uint32_t length = 0;
    int extended = 0;
    int mustUnderstand = 0;
    if (!QEXCdrStream_deserializeParameterHeader(s, &state, &id, &length, &extended, &mustUnderstand)) return false;
    bool ok = true;
    // The two reserved ids count as such in the short header form only. In an extended header the
    // same number is treated like any other member id.
    if (!extended && id == QEX_CDR_PID_LIST_END) {
      end = true;
    } else if (!extended && id == QEX_CDR_PID_IGNORE) {
      // Nothing to read.
    } else if (id == kLocatorListId) {
      ok = member(s);
    } else if (mustUnderstand) {
      // A parameter this type does not know fails the read only if its sender marked it as one
      // that must be understood. Without the mark it is stepped over, so a sender may add members.
      ok = false;
    }
    if (!ok) {
      // The header call narrowed the stream to this parameter and kept the earlier state. That
      // state is put back on failure too, so the caller is not left with a stream that ends at the
      // parameter.
      QEXCdrStream_popStateKeepAlignment(s, &state);
      return false;
    }
    // The step uses the length from the header and not what member consumed, so bytes left unread
    // in a known, ignored or unknown parameter do not shift the next header.
    QEXCdrStream_moveToNextParameterHeader(s, &state, length);
  }
  return true;
}

PRESTypePluginDefaultEndpointData *defaultData(PRESTypePluginEndpointData ed) {
  return static_cast<PRESTypePluginDefaultEndpointData *>(ed);
}

// The size from alignment a: the extended header, the count and the locators counted from the
// parameter's own origin, the padding and the list end.
uint64_t bodySize(uint32_t a, const DDS_LocatorSeq *list, QEXEncapsulationId id) {
  // The 4 is the count word at the parameter's origin, and value then doubles as the offset at
  // which the next locator is sized. A null list is sized as an empty one. Two locators of 24
  // bytes give 4 + 48 = 52; from alignment 0 the result is 12 + 52 + 4 = 68.
  uint64_t value = 4;
  if (list != nullptr) {
    for (uint32_t i = 0; i < list->_length; ++i) {
      const DDS_Locator_t *locator = list->_discontiguous_buffer != nullptr
                                         ? static_cast<const DDS_Locator_t *>(list->_discontiguous_buffer[i])
                                         : static_cast<const DDS_Locator_t *>(list->_contiguous_buffer) + i;
      value += DDS_Locator_tPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, id,
                                                              static_cast<unsigned int>(value), locator);
    }
  }
  // The extended header is counted whichever form serialize picks; the short form takes less.
  // Subtracting a at the end leaves the bytes added from there, leading padding included: an empty
  // list from a = 2 starts its header at 4, ends at 24 and gives 22.
  const uint64_t parameter = alignUp(a, 4) + kExtendedHeaderSize;
  return DDS_BuiltinType_align(parameter + value, 4) + kListEndSize - a;
}

uint32_t sizeWithHeader(DDS_Boolean include, QEXEncapsulationId id, uint32_t a, const DDS_LocatorSeq *list) {
  uint64_t header = 0;
  if (include) {
    // The result 1 marks an unknown identifier. It cannot be mistaken for a size, since even an
    // empty list takes 20 bytes.
    if (!knownEncapsulation(id)) return 1;
    header = headerSize(a);
    // Alignment starts afresh after the encapsulation header, so the body is sized from 0 and the
    // caller's alignment affects just the header.
    a = 0;
  }
  const uint64_t total = header + bodySize(a, list, id);
  // The sum is made in 64 bits and cut to the unbounded mark, where a plain 32-bit sum could wrap
  // to a small size.
  return total > kUnbounded ? kUnbounded : static_cast<uint32_t>(total);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class members
// ---------------------------------------------------------------------------------------------
DDS_LocatorReachabilityData::DDS_LocatorReachabilityData() : locator_list() {
  (void)DDS_LocatorReachabilityData_initialize(this);
}

// The default constructor runs first, because the copy needs a destination whose list is
// initialized. A constructor has no result, so a failed copy goes unreported here; code that has
// to know calls DDS_LocatorReachabilityData_copy itself.
DDS_LocatorReachabilityData::DDS_LocatorReachabilityData(const DDS_LocatorReachabilityData &src)
    : DDS_LocatorReachabilityData() {
  (void)DDS_LocatorReachabilityData_copy(this, &src);
}

DDS_LocatorReachabilityData &DDS_LocatorReachabilityData::operator=(const DDS_LocatorReachabilityData &src) {
  // The operator returns the object whether or not the copy succeeded, so the outcome is visible
  // only through the copy function.
  if (this != &src) (void)DDS_LocatorReachabilityData_copy(this, &src);
  return *this;
}

DDS_LocatorReachabilityData::~DDS_LocatorReachabilityData() { DDS_LocatorReachabilityData_finalize(this); }

// ---------------------------------------------------------------------------------------------
// Value operations
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_LocatorReachabilityData_initialize(DDS_LocatorReachabilityData *sample) {
  return DDS_LocatorReachabilityData_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_LocatorReachabilityData_initialize_ex(DDS_LocatorReachabilityData *sample,
                                                      DDS_Boolean allocate_pointers, DDS_Boolean allocate_memory) {
  DDS_TypeAllocationParams_t params;
  params.allocate_pointers = allocate_pointers;
  params.allocate_optional_members = DDS_BOOLEAN_FALSE;
  params.allocate_memory = allocate_memory;
  return DDS_LocatorReachabilityData_initialize_w_params(sample, &params);
}

DDS_Boolean DDS_LocatorReachabilityData_initialize_w_params(DDS_LocatorReachabilityData *sample,
                                                            const DDS_TypeAllocationParams_t *alloc_params) {
  if (sample == nullptr || alloc_params == nullptr) return DDS_BOOLEAN_FALSE;
  // This flag separates two uses. When true, the list is set up from scratch. When false, it must
  // be initialized already and is merely emptied, which is how deserialize_sample reuses a sample;
  // on raw memory the false form would work on a list that does not exist.
  if (alloc_params->allocate_memory) {
    // The element parameters are set before the maximum, so that locators created from then on
    // follow them. With a maximum of 0 no locator is created yet.
    if (!DDS_LocatorSeq_initialize(&sample->locator_list) ||
        !DDS_LocatorSeq_set_element_allocation_params(&sample->locator_list, alloc_params)) {
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_LocatorSeq_set_maximum(&sample->locator_list, 0);
  }
  (void)DDS_LocatorSeq_set_length(&sample->locator_list, 0);
  return DDS_BOOLEAN_TRUE;
}

void DDS_LocatorReachabilityData_finalize(DDS_LocatorReachabilityData *sample) {
  DDS_LocatorReachabilityData_finalize_ex(sample, DDS_BOOLEAN_TRUE);
}

void DDS_LocatorReachabilityData_finalize_ex(DDS_LocatorReachabilityData *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  DDS_TypeDeallocationParams_t params;
  params.delete_pointers = delete_pointers;
  // Initialization leaves optional members unallocated by default, but they may have been added
  // since, so the default release includes them.
  params.delete_optional_members = DDS_BOOLEAN_TRUE;
  DDS_LocatorReachabilityData_finalize_w_params(sample, &params);
}

void DDS_LocatorReachabilityData_finalize_w_params(DDS_LocatorReachabilityData *sample,
                                                   const DDS_TypeDeallocationParams_t *dealloc_params) {
  if (sample == nullptr) return;
  // The parameters have to reach the list before it is finalized, because that is when its
  // elements are released. With null parameters the list is finalized under the setting it already
  // has.
  if (dealloc_params != nullptr) {
    (void)DDS_LocatorSeq_set_element_deallocation_params(&sample->locator_list, dealloc_params);
  }
  (void)DDS_LocatorSeq_finalize(&sample->locator_list);
}

void DDS_LocatorReachabilityData_finalize_optional_members(DDS_LocatorReachabilityData *sample,
                                                           DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  // Visits the locators up to the current length, not up to the maximum, and leaves the list and
  // its length as they are. Going through get_reference avoids a separate path for each buffer
  // form.
  DDS_LocatorSeq &list = sample->locator_list;
  for (DDS_Long i = 0; i < static_cast<DDS_Long>(list._length); ++i) {
    DDS_Locator_t_finalize_optional_members(DDS_LocatorSeq_get_reference(&list, i), delete_pointers);
  }
}

DDS_Boolean DDS_LocatorReachabilityData_copy(DDS_LocatorReachabilityData *dst, const DDS_LocatorReachabilityData *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // The sequence copy reports failure as a null pointer, which is turned into the boolean here.
  // The destination's list has to be initialized beforehand.
  return DDS_LocatorSeq_copy(&dst->locator_list, &src->locator_list) != nullptr ? DDS_BOOLEAN_TRUE
                                                                                 : DDS_BOOLEAN_FALSE;
}

DDS_TypeCode *DDS_LocatorReachabilityData_get_typecode() {
  // The element type is missing from the list's type code until this has run, so the record has to
  // be obtained through this function and not through its address. call_once lets several threads
  // make the first call together: one of them links the type and the others wait for it.
  std::call_once(g_typeCodeOnce, [] { g_listTc._typeCode = DDS_Locator_t_get_typecode(); });
  return &g_typeCode;
}

// ---------------------------------------------------------------------------------------------
// Plug-in support
// ---------------------------------------------------------------------------------------------
DDS_LocatorReachabilityData *DDS_LocatorReachabilityDataPluginSupport_create_data() {
  return DDS_LocatorReachabilityDataPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE);
}

DDS_LocatorReachabilityData *DDS_LocatorReachabilityDataPluginSupport_create_data_ex(DDS_Boolean allocate_pointers) {
  // The create functions differ in the initializer they pass to createSample. Its boolean result
  // tells createSample whether the new sample can be used.
  return dds_generated_struct::createSample<DDS_LocatorReachabilityData>(
      kHeapName, [&](DDS_LocatorReachabilityData *sample) {
        return DDS_LocatorReachabilityData_initialize_ex(sample, allocate_pointers, DDS_BOOLEAN_TRUE) != 0;
      });
}

DDS_LocatorReachabilityData *DDS_LocatorReachabilityDataPluginSupport_create_data_w_params(
    const DDS_TypeAllocationParams_t *alloc_params) {
  return dds_generated_struct::createSample<DDS_LocatorReachabilityData>(
      kHeapName, [&](DDS_LocatorReachabilityData *sample) {
        return DDS_LocatorReachabilityData_initialize_w_params(sample, alloc_params) != 0;
      });
}

void DDS_LocatorReachabilityDataPluginSupport_destroy_data(DDS_LocatorReachabilityData *sample) {
  DDS_LocatorReachabilityDataPluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE);
}

void DDS_LocatorReachabilityDataPluginSupport_destroy_data_ex(DDS_LocatorReachabilityData *sample,
                                                              DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  // The contents are released while the sample still exists, and the sample itself goes
  // afterwards. The reverse order would finalize a list in freed memory.
  DDS_LocatorReachabilityData_finalize_ex(sample, delete_pointers);
  dds_generated_struct::destroySample(sample);
}

void DDS_LocatorReachabilityDataPluginSupport_destroy_data_w_params(DDS_LocatorReachabilityData *sample,
                                                                    const DDS_TypeDeallocationParams_t *dealloc_params) {
  // The finalize functions accept null by themselves; this test keeps a null sample from reaching
  // destroySample.
  if (sample == nullptr) return;
  DDS_LocatorReachabilityData_finalize_w_params(sample, dealloc_params);
  dds_generated_struct::destroySample(sample);
}

DDS_Boolean DDS_LocatorReachabilityDataPluginSupport_copy_data(DDS_LocatorReachabilityData *dst,
                                                               const DDS_LocatorReachabilityData *src) {
  return DDS_LocatorReachabilityData_copy(dst, src);
}

void DDS_LocatorReachabilityDataPluginSupport_print_data(const DDS_LocatorReachabilityData *sample, const char *desc,
                                                         unsigned int indent) {
  const int level = static_cast<int>(indent);
  // The list is dereferenced right after this, so printHeading has to return false for a null
  // sample.
  if (!dds_generated_struct::printHeading(sample, desc, level)) return;
  const DDS_LocatorSeq &list = sample->locator_list;
  if (list._discontiguous_buffer != nullptr) {
    QEXCdrType_printPointerArray(list._discontiguous_buffer, list._length, printLocator, "locator_list", level + 1);
  } else {
    QEXCdrType_printArray(list._contiguous_buffer, list._length, sizeof(DDS_Locator_t), printLocator, "locator_list",
                          level + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Plug-in operations
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_LocatorReachabilityDataPlugin_copy_sample(PRESTypePluginEndpointData, DDS_LocatorReachabilityData *dst,
                                                          const DDS_LocatorReachabilityData *src) {
  return DDS_LocatorReachabilityDataPluginSupport_copy_data(dst, src);
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_serialize(PRESTypePluginEndpointData endpoint_data,
                                                        const DDS_LocatorReachabilityData *sample,
                                                        QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,
                                                        QEXEncapsulationId encapsulation_id,
                                                        DDS_Boolean serialize_sample, void *endpoint_plugin_qos) {
  // A null stream is refused only if something is to be written. With both flags false the call
  // does nothing and succeeds.
  if (stream == nullptr && (serialize_encapsulation || serialize_sample)) return DDS_BOOLEAN_FALSE;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  QEXEncapsulationId id = encapsulation_id;
  if (serialize_encapsulation) {
    // The header announces the parameter-list form even if the caller named plain CDR. The same id
    // is passed on to the locators, so header and contents agree. origin keeps the alignment
    // origin from before the header for the restore at the end.
    id = parameterListId(encapsulation_id);
    if (!writeHeader(stream, id, &origin)) return DDS_BOOLEAN_FALSE;
  }
  if (serialize_sample) {
    if (sample == nullptr) return DDS_BOOLEAN_FALSE;
    int savedSkipListEnd = 0;
    // The dirty bit tells the outermost type from one nested in another. The first type to write
    // sets it and chooses the header form, and a nested type keeps that choice. For the outermost
    // type savedSkipListEnd stays 0, so it writes its list end.
    if (!QEXCdrStream_isDirty(stream)) {
      // The outermost type: its endpoint's maximum size chooses the header form (unbounded
      // without an endpoint).
      QEXCdrStream_setDirtyBit(stream, 1);
      const PRESTypePluginDefaultEndpointData *epd = defaultData(endpoint_data);
      // The short header has a 16-bit length, which sets the limit: a maximum size of 65535 still
      // uses the short form, and 65536 takes the extended one.
      stream->_useExtendedParameterId = epd == nullptr || epd->_serializedSampleMaxSize > 0xFFFFu ? 1 : 0;
    } else {
      savedSkipListEnd = stream->_skipListEnd;
    }
    // The flag is cleared while the member is written, so that a request to leave out the list end
    // applies to this type and not to values inside it. The saved flag decides about the end below
    // and is put back afterwards.
    stream->_skipListEnd = 0;
    const int extended = stream->_useExtendedParameterId;
    QEXCdrStreamState state{};
    // The parameter's length is not known until the list has been written, so the header call
    // returns the place for it and serializeParameterLength fills it in afterwards. Both calls
    // must get the same extended value, since the place differs between the two forms.
    char *lengthPosition = QEXCdrStream_serializeParameterHeader(stream, &state, extended, kLocatorListId, 0);
    if (lengthPosition == nullptr) return DDS_BOOLEAN_FALSE;
    const DDS_LocatorSeq &list = sample->locator_list;
    int ok = 0;
    if (list._discontiguous_buffer != nullptr) {
      ok = QEXCdrStream_serializeNonPrimitivePointerSequence(stream, list._discontiguous_buffer, list._length,
                                                             kListMaximum, serializeLocator, 0, id, 1, endpoint_data,
                                                             endpoint_plugin_qos);
    } else {
      ok = QEXCdrStream_serializeNonPrimitiveSequence(stream, list._contiguous_buffer, list._length, kListMaximum,
                                                      sizeof(DDS_Locator_t), serializeLocator, 0, id, 1,
                                                      endpoint_data, endpoint_plugin_qos);
    }
    if (!ok || !QEXCdrStream_serializeParameterLength(stream, &state, extended, lengthPosition)) {
      return DDS_BOOLEAN_FALSE;
    }
    // The end goes out in the short form even if the member used the extended one, because
    // readParameterList recognizes it in that form alone. Nothing is written between the header
    // and its length, so the end has no value.
    if (!savedSkipListEnd) {
      QEXCdrStreamState endState{};
      char *endLength = QEXCdrStream_serializeParameterHeader(stream, &endState, 0, QEX_CDR_PID_LIST_END, 1);
      if (endLength == nullptr || !QEXCdrStream_serializeParameterLength(stream, &endState, 0, endLength)) {
        return DDS_BOOLEAN_FALSE;
      }
    }
    stream->_skipListEnd = savedSkipListEnd;
  }
  // origin is set by writeHeader only, so it is restored under the same condition.
  if (serialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_deserialize_sample(PRESTypePluginEndpointData endpoint_data,
                                                                 DDS_LocatorReachabilityData *sample,
                                                                 QEXCdrStream *stream,
                                                                 DDS_Boolean deserialize_encapsulation,
                                                                 DDS_Boolean deserialize_sample,
                                                                 void *endpoint_plugin_qos) {
  return dds_generated_struct::readWithHeader(stream, deserialize_encapsulation, deserialize_sample, [&] {
    // The sample is emptied without setting its list up again, so it must have been initialized
    // before. Emptying it first means that data without member 0 reads as an empty list and not as
    // the locators of an earlier sample.
    if (sample == nullptr) return false;
    (void)DDS_LocatorReachabilityData_initialize_ex(sample, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
    return readParameterList(stream, [&](QEXCdrStream *s) {
      return readLocators(endpoint_data, s, &sample->locator_list, endpoint_plugin_qos);
    });
  });
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_deserialize(PRESTypePluginEndpointData endpoint_data,
                                                          DDS_LocatorReachabilityData **sample, DDS_Boolean *,
                                                          QEXCdrStream *stream, DDS_Boolean deserialize_encapsulation,
                                                          DDS_Boolean deserialize_sample, void *endpoint_plugin_qos) {
  // A null pointer becomes a null target, which deserialize_sample refuses when it comes to
  // reading the body.
  DDS_LocatorReachabilityData *target = sample != nullptr ? *sample : nullptr;
  return dds_generated_struct::assignable(stream, [&] {
    return DDS_LocatorReachabilityDataPlugin_deserialize_sample(
        endpoint_data, target, stream, deserialize_encapsulation, deserialize_sample, endpoint_plugin_qos);
  });
}

// Runs the same parameter loop as deserialize with a member function that stores nothing, so
// unknown parameters, must-understand marks and missing list ends are treated alike in both.
DDS_Boolean DDS_LocatorReachabilityDataPlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                                                   DDS_Boolean skip_encapsulation, DDS_Boolean skip_sample,
                                                   void *endpoint_plugin_qos) {
  return dds_generated_struct::skipWithHeader(stream, skip_encapsulation, skip_sample, [&] {
    return readParameterList(stream,
                             [&](QEXCdrStream *s) { return skipLocators(endpoint_data, s, endpoint_plugin_qos); });
  });
}

unsigned int DDS_LocatorReachabilityDataPlugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData,
                                                                                 DDS_Boolean *overflow,
                                                                                 DDS_Boolean include_encapsulation,
                                                                                 QEXEncapsulationId encapsulation_id,
                                                                                 unsigned int) {
  // An unknown identifier returns before *overflow is written, so the caller's flag keeps the
  // value it had.
  if (include_encapsulation && !knownEncapsulation(encapsulation_id)) return 1;
  // A list without a bound has no largest size, so the flag is raised and the unbounded mark
  // returned, whatever the alignment.
  if (overflow != nullptr) *overflow = DDS_BOOLEAN_TRUE;
  return kUnbounded;
}

unsigned int DDS_LocatorReachabilityDataPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                              DDS_Boolean include_encapsulation,
                                                                              QEXEncapsulationId encapsulation_id,
                                                                              unsigned int current_alignment) {
  // The flag has to start as false, because the call below leaves it alone for an unknown
  // identifier; that case then returns the 1 unchanged.
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  const unsigned int size = DDS_LocatorReachabilityDataPlugin_get_serialized_sample_max_size_ex(
      endpoint_data, &overflow, include_encapsulation, encapsulation_id, current_alignment);
  return overflow ? kUnbounded : size;
}

unsigned int DDS_LocatorReachabilityDataPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData,
                                                                              DDS_Boolean include_encapsulation,
                                                                              QEXEncapsulationId encapsulation_id,
                                                                              unsigned int current_alignment) {
  // The null list stands for an empty one. Without a header and from alignment 0 this gives 20
  // bytes: 12 for the parameter header, 4 for the count and 4 for the list end.
  return sizeWithHeader(include_encapsulation, encapsulation_id, current_alignment, nullptr);
}

unsigned int DDS_LocatorReachabilityDataPlugin_get_serialized_sample_size(PRESTypePluginEndpointData,
                                                                          DDS_Boolean include_encapsulation,
                                                                          QEXEncapsulationId encapsulation_id,
                                                                          unsigned int current_alignment,
                                                                          const DDS_LocatorReachabilityData *sample) {
  // A null sample gives 0, whereas an unknown encapsulation identifier gives 1.
  if (sample == nullptr) return 0;
  return sizeWithHeader(include_encapsulation, encapsulation_id, current_alignment, &sample->locator_list);
}

PRESTypePluginKeyKind DDS_LocatorReachabilityDataPlugin_get_key_kind() { return PRES_TYPEPLUGIN_NO_KEY; }

DDS_Boolean DDS_LocatorReachabilityDataPlugin_serialize_key(PRESTypePluginEndpointData endpoint_data,
                                                            const DDS_LocatorReachabilityData *sample,
                                                            QEXCdrStream *stream, DDS_Boolean serialize_encapsulation,
                                                            QEXEncapsulationId encapsulation_id,
                                                            DDS_Boolean serialize_key, void *endpoint_plugin_qos) {
  if (stream == nullptr && (serialize_encapsulation || serialize_key)) return DDS_BOOLEAN_FALSE;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  QEXEncapsulationId id = encapsulation_id;
  if (serialize_encapsulation) {
    // The conversion is made here because serialize converts the identifier only when it writes
    // the header itself, and below it is told not to. Without this step the locators would get the
    // plain identifier under a parameter-list header.
    id = parameterListId(encapsulation_id);
    if (!writeHeader(stream, id, &origin)) return DDS_BOOLEAN_FALSE;
  }
  // The key is the whole sample.
  if (serialize_key && !DDS_LocatorReachabilityDataPlugin_serialize(endpoint_data, sample, stream, DDS_BOOLEAN_FALSE,
                                                                    id, DDS_BOOLEAN_TRUE, endpoint_plugin_qos)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (serialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_deserialize_key_sample(PRESTypePluginEndpointData endpoint_data,
                                                                     DDS_LocatorReachabilityData *sample,
                                                                     QEXCdrStream *stream,
                                                                     DDS_Boolean deserialize_encapsulation,
                                                                     DDS_Boolean deserialize_key,
                                                                     void *endpoint_plugin_qos) {
  // The header is handled at this level, so the inner call is asked for the body alone. If both
  // read a header, the inner one would take the first parameter for it.
  return dds_generated_struct::readWithHeader(stream, deserialize_encapsulation, deserialize_key, [&] {
    return DDS_LocatorReachabilityDataPlugin_deserialize_sample(endpoint_data, sample, stream, DDS_BOOLEAN_FALSE,
                                                                DDS_BOOLEAN_TRUE, endpoint_plugin_qos) != 0;
  });
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_deserialize_key(PRESTypePluginEndpointData endpoint_data,
                                                              DDS_LocatorReachabilityData **sample, DDS_Boolean *,
                                                              QEXCdrStream *stream,
                                                              DDS_Boolean deserialize_encapsulation,
                                                              DDS_Boolean deserialize_key, void *endpoint_plugin_qos) {
  DDS_LocatorReachabilityData *target = sample != nullptr ? *sample : nullptr;
  return dds_generated_struct::assignable(stream, [&] {
    return DDS_LocatorReachabilityDataPlugin_deserialize_key_sample(
        endpoint_data, target, stream, deserialize_encapsulation, deserialize_key, endpoint_plugin_qos);
  });
}

unsigned int DDS_LocatorReachabilityDataPlugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData endpoint_data,
                                                                              DDS_Boolean *overflow,
                                                                              DDS_Boolean include_encapsulation,
                                                                              QEXEncapsulationId encapsulation_id,
                                                                              unsigned int current_alignment) {
  // The key is the whole sample, so its largest size is the sample's, with the same overflow flag
  // and the same 1 for an unknown identifier.
  return DDS_LocatorReachabilityDataPlugin_get_serialized_sample_max_size_ex(
      endpoint_data, overflow, include_encapsulation, encapsulation_id, current_alignment);
}

unsigned int DDS_LocatorReachabilityDataPlugin_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                           DDS_Boolean include_encapsulation,
                                                                           QEXEncapsulationId encapsulation_id,
                                                                           unsigned int current_alignment) {
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  const unsigned int size = DDS_LocatorReachabilityDataPlugin_get_serialized_key_max_size_ex(
      endpoint_data, &overflow, include_encapsulation, encapsulation_id, current_alignment);
  return overflow ? kUnbounded : size;
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_serialized_sample_to_key(PRESTypePluginEndpointData endpoint_data,
                                                                       DDS_LocatorReachabilityData *sample,
                                                                       QEXCdrStream *stream,
                                                                       DDS_Boolean deserialize_encapsulation,
                                                                       DDS_Boolean deserialize_key,
                                                                       void *endpoint_plugin_qos) {
  // A serialized sample has the same form as a serialized key here, so the key reader takes it as
  // it is.
  return DDS_LocatorReachabilityDataPlugin_deserialize_key_sample(endpoint_data, sample, stream,
                                                                  deserialize_encapsulation, deserialize_key,
                                                                  endpoint_plugin_qos);
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length,
                                                                      const DDS_LocatorReachabilityData *sample) {
  // There is no endpoint, and the buffer starts with the header at alignment 0. The list has no
  // bound, so maxSize says little about one sample; the size function is passed along for the size
  // of the sample at hand.
  const unsigned int maxSize = DDS_LocatorReachabilityDataPlugin_get_serialized_sample_max_size(
      nullptr, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_LE, 0);
  return dds_generated_struct::writeToBuffer(buffer, length, sample, maxSize,
                                             DDS_LocatorReachabilityDataPlugin_serialize,
                                             DDS_LocatorReachabilityDataPlugin_get_serialized_sample_size);
}

DDS_Boolean DDS_LocatorReachabilityDataPlugin_deserialize_from_cdr_buffer(DDS_LocatorReachabilityData *sample,
                                                                          const char *buffer, unsigned int length) {
  // The buffer must begin with an encapsulation header, as serialize_to_cdr_buffer requests one.
  // The sample has to be initialized already, because deserialize_sample empties its list but does
  // not set it up; a null sample is refused there.
  if (buffer == nullptr) return DDS_BOOLEAN_FALSE;
  QEXCdrStream s{};
  dds_generated_struct::setBuffer(&s, buffer, length);
  return DDS_LocatorReachabilityDataPlugin_deserialize_sample(nullptr, sample, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE,
                                                              nullptr);
}
