// The topic-query selection and data types: element operations, class members, static type
// codes and the parameter-list plug-ins.
#include <cstdint>
#include <mutex>
#include <new>

#include "api/builtin/builtin_common.h"
#include "api/builtin/generated_struct_codec.h"
#include "api/seq/string_seq.h"
#include "cdr/type_print.h"
#include "cdr/type_string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_topic_query_types.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "types/type_code.h"

namespace {

using dds_generated_struct::alignUp;
using dds_generated_struct::defaultData;
using dds_generated_struct::padFromBase;

// Bound for strings and sequences that have no limit of their own: 2147483647, the largest value
// of a signed 32-bit length.
constexpr uint32_t kUnbounded = 0x7FFFFFFFu;
// Passed to the sequence writers as the most elements they may write, one below the bound above.
constexpr uint32_t kMaxParameterCount = 0x7FFFFFFEu;

// The smallest a filter parameter can be on the wire: its length word.
constexpr uint32_t kMinParameterSize = 4;
// The operation a refused count of the filter parameters is logged under.
constexpr const char *kDeserializeMethod = "DDS_TopicQuerySelectionPlugin_deserialize_sample";

// Member ids.
constexpr uint32_t kFilterClassNameId = 0;
// These ids identify the members on the wire and are repeated as literals in the type code tables
// further down, so a change here needs the same change there.
constexpr uint32_t kFilterExpressionId = 1;
constexpr uint32_t kFilterParametersId = 2;
// Each structure numbers its members from 0. These ids can overlap with the selection's because a
// nested selection sits in a parameter list of its own.
constexpr uint32_t kSelectionId = 0;
constexpr uint32_t kSyncSequenceNumberId = 1;
constexpr uint32_t kTopicNameId = 2;
constexpr uint32_t kReaderGuidId = 3;

// The extended parameter header and the list end, in bytes.
constexpr unsigned int kExtendedHeaderSize = 12;
// Two bytes of id and two of length, as putListEnd writes them.
constexpr unsigned int kListEndSize = 4;

// The default allocation record with the two flags that the -ex forms take.
DDS_TypeAllocationParams_t allocationRecord(DDS_Boolean allocatePointers, DDS_Boolean allocateMemory) {
  // Just two of the flags are set. allocate_optional_members keeps the record's default, and that
  // flag decides whether the selection's class name is given storage or dropped.
  DDS_TypeAllocationParams_t params;
  params.allocate_pointers = allocatePointers;
  params.allocate_memory = allocateMemory;
  return params;
}

DDS_TypeDeallocationParams_t deallocationRecord(DDS_Boolean deletePointers) {
  DDS_TypeDeallocationParams_t params;
  params.delete_pointers = deletePointers;
  // The -ex finalizers therefore free the optional class name as well; keeping it takes one of the
  // -w_params forms.
  params.delete_optional_members = DDS_BOOLEAN_TRUE;
  return params;
}

// A required string member: a new empty string when memory is allocated, else emptied in place.
bool initializeRequiredString(char **member, const DDS_TypeAllocationParams_t *params) {
  // The old pointer is overwritten without a free, so this branch is for storage that holds no
  // string yet.
  if (params->allocate_memory) {
    *member = DDS_String_alloc(0);
    return *member != nullptr;
  }
  // Emptying in place keeps the buffer for the next read; a null member stays null.
  if (*member != nullptr) (*member)[0] = '\0';
  return true;
}

// Sets the pointer to null after the free, so finalizing the same sample twice, explicitly and
// then in its destructor, frees the string once.
void freeString(char **member) {
  if (*member != nullptr) {
    DDS_String_free(*member);
    *member = nullptr;
  }
}

// Every header field of a sequence zero: not owning, no buffers, no marker.
void zeroSequenceHeader(QEXCdrSequenceHeader *h) {
  h->_owned = false;
  h->_contiguous_buffer = nullptr;
  h->_discontiguous_buffer = nullptr;
  h->_maximum = 0;
  h->_length = 0;
  h->_sequence_init = 0;
  h->_read_token1 = nullptr;
  h->_read_token2 = nullptr;
  h->_elementAllocParams.allocate_pointers = false;
  h->_elementAllocParams.allocate_optional_members = false;
  h->_elementAllocParams.allocate_memory = false;
  h->_elementDeallocParams.delete_pointers = false;
  h->_elementDeallocParams.delete_optional_members = false;
  h->_absolute_maximum = 0;
}

// The starting state for the constructor: both strings are null, so a first copy or finalize has
// no string to free.
void zeroSelection(DDS_TopicQuerySelection *s) {
  s->filter_class_name = nullptr;
  s->filter_expression = nullptr;
  zeroSequenceHeader(&s->filter_parameters);
}

// The elements of a string sequence as the wire sees them: a header without the marker is empty.
uint32_t parameterCount(const DDS_StringSeq *seq) { return dds_sequence_detail::sourceLength(seq); }

// ---------------------------------------------------------------------------------------------
// Static type codes
// ---------------------------------------------------------------------------------------------
char g_selectionName[] = "DDS::TopicQuerySelection";
// These are writable arrays because the type code records take char *, to which a string literal
// does not convert in C++.
char g_dataName[] = "DDS::TopicQueryData";
char g_filterClassNameName[] = "filter_class_name";
char g_filterExpressionName[] = "filter_expression";
char g_filterParametersName[] = "filter_parameters";
char g_selectionMemberName[] = "topic_query_selection";
char g_syncSequenceNumberName[] = "sync_sequence_number";
char g_topicNameName[] = "topic_name";
char g_readerGuidName[] = "original_related_reader_guid";

// The builders are constexpr so that the constinit records below can be made from them at compile
// time.
constexpr QEXCdrTypeCode unboundedString() {
  return QEXCdrTypeCode{QEX_CDR_TK_STRING, 0, -1, nullptr, nullptr, kUnbounded, 0, nullptr, 0, nullptr,
                        QEX_CDR_VM_NONE, nullptr};
}

// Keeps a pointer to the element's record and not a copy, so that record must live as long as this
// one.
constexpr QEXCdrTypeCode unboundedSequenceOf(QEXCdrTypeCode *element) {
  return QEXCdrTypeCode{QEX_CDR_TK_SEQUENCE, 0, -1, nullptr, element, kUnbounded, 0, nullptr, 0, nullptr,
                        QEX_CDR_VM_NONE, nullptr};
}

// The id must equal the one the codec writes for the member, and flags tells the optional class
// name from the required members.
constexpr QEXCdrTypeCodeMember member(char *name, int32_t id, QEXCdrTypeCode *type, uint8_t flags) {
  return QEXCdrTypeCodeMember{name,    id, 0, QEX_CDR_NOT_BITFIELD, type, 0, 0, 0, nullptr,
                              flags,   QEX_CDR_PUBLIC_MEMBER, 1, nullptr};
}

// The mutable flag goes with the wire form used here, a parameter list in which members are found
// by id. count must match the number of entries in members, as nothing here checks it.
constexpr QEXCdrTypeCode mutableStruct(char *name, QEXCdrTypeCodeMember *members, uint32_t count) {
  return QEXCdrTypeCode{QEX_CDR_TK_STRUCT | QEX_CDR_TYPE_CODE_MUTABLE, 0, -1, name, nullptr, 0, 0, nullptr, count,
                        members, QEX_CDR_VM_NONE, nullptr};
}

// The selection's records link only to records of this file: complete before any code runs.
constinit QEXCdrTypeCode g_filterClassNameTc = unboundedString();
constinit QEXCdrTypeCode g_filterExpressionTc = unboundedString();
constinit QEXCdrTypeCode g_filterParameterTc = unboundedString();
constinit QEXCdrTypeCode g_filterParametersTc = unboundedSequenceOf(&g_filterParameterTc);
// The entries are in id order, 0 to 2. Only the class name lacks the required flag, which agrees
// with the codec: it leaves that member out when it is null and writes the other two regardless.
constinit QEXCdrTypeCodeMember g_selectionMembers[] = {
    member(g_filterClassNameName, 0, &g_filterClassNameTc, QEX_CDR_TYPE_CODE_NONKEY_MEMBER),
    member(g_filterExpressionName, 1, &g_filterExpressionTc, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER),
    member(g_filterParametersName, 2, &g_filterParametersTc, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER)};
constinit QEXCdrTypeCode g_selectionTc = mutableStruct(g_selectionName, g_selectionMembers, 3);

// The data's sequence-number and GUID members refer to records of another file: they are linked
// once, on the first call, under std::call_once.
constinit QEXCdrTypeCode g_topicNameTc = unboundedString();
// Entries 1 and 3 start with a null type and are filled by index in
// DDS_TopicQueryData_get_typecode, so moving an entry means changing the indexes there.
constinit QEXCdrTypeCodeMember g_dataMembers[] = {
    member(g_selectionMemberName, 0, &g_selectionTc, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER),
    member(g_syncSequenceNumberName, 1, nullptr, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER),
    member(g_topicNameName, 2, &g_topicNameTc, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER),
    member(g_readerGuidName, 3, nullptr, QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER)};
// Complete only once those two links are set, so get it through DDS_TopicQueryData_get_typecode
// and do not take its address directly.
constinit QEXCdrTypeCode g_dataTc = mutableStruct(g_dataName, g_dataMembers, 4);
std::once_flag g_dataTcLinked;

// ---------------------------------------------------------------------------------------------
// Parameter lists
// ---------------------------------------------------------------------------------------------
bool putListEnd(QEXCdrStream *s) {
  // Room for both fields is checked at once, as the results of the two writes that follow are not
  // tested.
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, kListEndSize)) return false;
  // The id goes out with bit 0x4000 set, the must-understand mark of a short parameter header;
  // putMember leaves that mark clear for members.
  const uint16_t id = 0x4000 | QEX_CDR_PID_LIST_END;
  const uint16_t length = 0;
  QEXCdrStream_serialize2ByteFast(s, &id);
  QEXCdrStream_serialize2ByteFast(s, &length);
  return true;
}

// Opens the list of one structure: the outermost list marks the stream and chooses the header
// form for everything written into it (extended when the endpoint's largest sample reaches 64 KiB);
// the skip-list-end flag of the enclosing list is saved in *savedSkip and cleared.
bool beginList(PRESTypePluginEndpointData ed, QEXCdrStream *s, int32_t *savedSkip) {
  // A stream that is not yet marked means this is the outermost list. A nested list finds the mark
  // and takes over the header form chosen here, so one sample does not mix the two forms.
  if (!QEXCdrStream_isDirty(s)) {
    // The header form depends on the endpoint's largest sample, so the outermost list cannot start
    // without endpoint data.
    if (ed == nullptr) return false;
    QEXCdrStream_setDirtyBit(s, 1);
    // A largest sample of 65535 bytes keeps the short headers, while 65536 selects the extended
    // ones, whose length field is not held to 16 bits.
    s->_useExtendedParameterId = defaultData(ed)->_serializedSampleMaxSize >= 0x10000u ? 1 : 0;
    *savedSkip = 0;
  } else {
    *savedSkip = s->_skipListEnd;
  }
  // Cleared so that lists nested in this one write their own list end; endList puts the saved
  // value back.
  s->_skipListEnd = 0;
  return true;
}

// Must be paired with the beginList that filled savedSkip. A nonzero value leaves the list end
// out, and the flag is then handed back to the enclosing list.
bool endList(QEXCdrStream *s, int32_t savedSkip) {
  if (!savedSkip && !putListEnd(s)) return false;
  s->_skipListEnd = savedSkip;
  return true;
}

// One member as a parameter: header (must-understand clear), the value written by value() with its
// alignment counted from its first byte, zero padding to 4 and the back-patched length. A value too
// long for the short header's 16-bit length is refused rather than written with a wrong length.
template <typename Value>
bool putMember(QEXCdrStream *s, uint32_t id, Value value) {
  // Read once, so that the header and the length patched into it later use the same form, whatever
  // value() does to the stream in between.
  const int extended = s->_useExtendedParameterId;
  QEXCdrStreamState state;
  // The returned position is where the length goes after the value is written, since the size is
  // not known yet.
  char *lengthPosition = QEXCdrStream_serializeParameterHeader(s, &state, extended, id, 0);
  if (lengthPosition == nullptr) return false;
  // The state saved by the header call is popped on this path too, so that saved and restored
  // states stay paired.
  if (!value()) {
    QEXCdrStream_popStateKeepAlignment(s, &state);
    return false;
  }
  // The limit is 0xFFFC and not 0xFFFF because of the padding: 65532 bytes still fit, while 65533
  // would be padded to 65536, which 16 bits cannot hold.
  if (!extended && QEXCdrStream_getCurrentPositionOffset(s) > 0xFFFC) {
    QEXCdrStream_popStateKeepAlignment(s, &state);
    return false;
  }
  return QEXCdrStream_serializeParameterLength(s, &state, extended, lengthPosition) != 0;
}

// Walks a parameter list until its list end or the end of the stream (a missing list end is
// accepted there). member(id, mustUnderstand) reads one parameter's value on a stream limited to
// that value and returns false to fail the walk; the stream then moves to the next header, whatever
// the member read. Ignore parameters are skipped.
template <typename Member>
bool walkList(QEXCdrStream *s, Member memberRead) {
  // Running out of bytes is a normal end, so an empty stream is a list without members and returns
  // true.
  while (QEXCdrStream_getRemainder(s) > 0) {
    QEXCdrStreamState state;
    uint32_t id = 0;
    uint32_t length = 0;
    int extended = 0;
    int mustUnderstand = 0;
    // The header call also saves the stream state, which both the move to the next header and the
    // failure path need.
    if (!QEXCdrStream_deserializeParameterHeader(s, &state, &id, &length, &extended, &mustUnderstand)) return false;
    // The list end and ignore ids count as such only in a short header; with an extended header
    // the same number is handed to the member reader as an ordinary id.
    if (!extended && id == QEX_CDR_PID_LIST_END) {
      // Leaves the stream just behind the list end, where an enclosing list can go on.
      QEXCdrStream_moveToNextParameterHeader(s, &state, 0);
      return true;
    }
    if (extended || id != QEX_CDR_PID_IGNORE) {
      if (!memberRead(id, mustUnderstand != 0)) {
        QEXCdrStream_popStateKeepAlignment(s, &state);
        return false;
      }
    }
    // The step goes by the length in the header and not by the reader's position. This is what
    // lets a writer with additional members be read by code that does not know them.
    QEXCdrStream_moveToNextParameterHeader(s, &state, length);
  }
  return true;
}

bool readString(QEXCdrStream *s, char **member) { return QEXCdrStream_deserializeStringEx(s, member, kUnbounded, 1) != 0; }

// The filter parameters: a count that the parameter's bytes could hold (which also keeps it within
// the largest count a writer may send), the sequence sized to it, then the strings.
bool parameterCountFits(QEXCdrStream *s, uint32_t count) {
  // Guards the allocation in readParameters: with 40 bytes left at most 10 strings of 4 bytes can
  // follow, so a count of 1000000 is refused before the sequence is sized to it.
  return DDS_BuiltinType_checkPeerCountI(s, count, kMinParameterSize, kDeserializeMethod);
}

bool readParameters(QEXCdrStream *s, DDS_StringSeq *seq) {
  uint32_t count = 0;
  if (!dds_generated_struct::get4(s, &count)) return false;
  if (!parameterCountFits(s, count)) return false;
  const DDS_Long n = static_cast<DDS_Long>(count);
  // An owning sequence is resized to the count. One that works on borrowed storage is not grown,
  // so it must already have room for n strings.
  if (DDS_StringSeq_has_ownership(seq)) {
    if (!DDS_StringSeq_set_maximum(seq, n)) return false;
  } else if (n > DDS_StringSeq_get_maximum(seq)) {
    return false;
  }
  // With no strings there may be no buffer at all, so the buffer lookup, which fails without one,
  // is left out for a count of 0.
  if (count > 0) {
    // The strings lie either in one array or behind an array of pointers; the first buffer that is
    // not null decides how they are read.
    if (char **buffer = DDS_StringSeq_get_contiguous_bufferI(seq); buffer != nullptr) {
      if (!QEXCdrStream_deserializeStringArrayEx(s, buffer, count, kUnbounded, QEX_CDR_CHAR_TYPE, 1)) return false;
    } else if (char ***pointers = DDS_StringSeq_get_discontiguous_bufferI(seq); pointers != nullptr) {
      if (!QEXCdrStream_deserializeStringPointerArrayEx(s, reinterpret_cast<void *const *>(pointers), count,
                                                        kUnbounded, QEX_CDR_CHAR_TYPE, 1)) {
        return false;
      }
    } else {
      return false;
    }
  }
  // The length is set after the strings are in place, so a new count takes effect only once its
  // elements have been read.
  return DDS_StringSeq_set_length(seq, n) != 0;
}

// Strings are skipped as the writer may write them: a null string is its length 0 alone.
bool skipString(QEXCdrStream *s) {
  uint32_t length = 0;
  return QEXCdrStream_skipStringAndGetLength(s, kUnbounded, &length) != 0;
}

bool skipParameters(QEXCdrStream *s) {
  uint32_t count = 0;
  if (!dds_generated_struct::get4(s, &count)) return false;
  // The same check as in readParameters, so both refuse the same counts; it also bounds the loop
  // by the bytes that are left.
  if (!parameterCountFits(s, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!skipString(s)) return false;
  }
  return true;
}

bool writeParameters(QEXCdrStream *s, const DDS_StringSeq *seq) {
  const uint32_t count = parameterCount(seq);
  // The pointer form is tested first and is used for an empty sequence too. Below, an empty
  // contiguous sequence is written as a bare count of 0, so its buffer, which may be null, is not
  // passed on.
  if (seq->_discontiguous_buffer != nullptr) {
    return QEXCdrStream_serializeStringPointerSequence(s, seq->_discontiguous_buffer, count, kMaxParameterCount,
                                                       kUnbounded, QEX_CDR_CHAR_TYPE) != 0;
  }
  if (count == 0) {
    const uint32_t zero = 0;
    return dds_generated_struct::put4(s, &zero);
  }
  return QEXCdrStream_serializeStringSequence(s, seq->_contiguous_buffer, count, kMaxParameterCount, kUnbounded,
                                              QEX_CDR_CHAR_TYPE) != 0;
}

// Length word, characters and terminator: "abc" measures 4 + 3 + 1 = 8, an empty string 5, and a
// null one just the 4 bytes of its length.
unsigned int stringSize(const char *text) { return text == nullptr ? 4u : 4u + static_cast<unsigned int>(strlen(text)) + 1u; }

// The parameters' size from the value's start: the count, then each string aligned to 4.
unsigned int parametersSize(const DDS_StringSeq *seq) {
  const uint32_t count = parameterCount(seq);
  // For "ab" and "c": the count takes 4, the first string brings it to 4 + 7 = 11, which is
  // aligned to 12, and the second ends at 12 + 6 = 18. Padding behind the last string is added by
  // the member that follows.
  uint64_t x = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // Tests the buffers in the same order as writeParameters, so the strings measured are the ones
    // written. A null slot in the pointer array measures as a null string.
    const char *text = seq->_discontiguous_buffer != nullptr
                           ? static_cast<const char *>(seq->_discontiguous_buffer[i] == nullptr
                                                           ? nullptr
                                                           : *static_cast<char **>(seq->_discontiguous_buffer[i]))
                           : static_cast<char **>(seq->_contiguous_buffer)[i];
    x = alignUp(static_cast<unsigned int>(x), 4) + stringSize(text);
    // Stops here so that the cast to 32 bits in the next round cannot lose anything; the bound
    // then stands for a size too large to measure.
    if (x > kUnbounded) return kUnbounded;
  }
  return static_cast<unsigned int>(x);
}

// The running position after one member whose value measures valueSize, counted against base.
uint64_t addMember(uint64_t x, unsigned int base, uint64_t valueSize) {
  // With x at 18 and base 0 the member starts at 20, its header ends at 32, and an 8-byte value
  // brings the position to 40. The 12-byte header is counted even when the stream uses the short
  // form, so the result is then larger than what is written.
  x += padFromBase(static_cast<unsigned int>(x), base, 4);
  return x + kExtendedHeaderSize + valueSize;
}
uint64_t addListEnd(uint64_t x, unsigned int base) {
  // The list end is aligned like a member but takes no extended header and no value.
  x += padFromBase(static_cast<unsigned int>(x), base, 4);
  return x + kListEndSize;
}
// The sums run in 64 bits and are brought down to the limit only here, at the end.
unsigned int saturate(uint64_t x) { return x > dds_generated_struct::kUnboundedSerializedSize ? dds_generated_struct::kUnboundedSerializedSize : static_cast<unsigned int>(x); }

// ---------------------------------------------------------------------------------------------
// Member codecs of the two types
// ---------------------------------------------------------------------------------------------
struct SelectionCodec {
  using Type = DDS_TopicQuerySelection;
  static constexpr const char *heapName = "DDS_TopicQuerySelection";

  // Members go out in id order, though read finds them by id and accepts another order.
  static bool write(PRESTypePluginEndpointData, QEXCdrStream *s, const Type *sample, QEXEncapsulationId, void *) {
    // A null class name is left out of the list altogether, which a reader sees as an absent
    // optional member. An empty name is written and so stays distinct from null.
    if (sample->filter_class_name != nullptr &&
        !putMember(s, kFilterClassNameId,
                   [&] { return QEXCdrStream_serializeString(s, sample->filter_class_name, kUnbounded) != 0; })) {
      return false;
    }
    // The required members are written even when they are empty; a null expression goes out as a
    // length of 0.
    return putMember(s, kFilterExpressionId,
                     [&] { return QEXCdrStream_serializeString(s, sample->filter_expression, kUnbounded) != 0; }) &&
           putMember(s, kFilterParametersId, [&] { return writeParameters(s, &sample->filter_parameters); });
  }
  // Fills the sample by id. A member missing from the list keeps what the reset in
  // deserialize_sample left there, and one sent twice ends with the later value.
  static bool read(PRESTypePluginEndpointData, QEXCdrStream *s, Type *sample, void *) {
    return walkList(s, [&](uint32_t id, bool mustUnderstand) {
      switch (id) {
        case kFilterClassNameId:
          return readString(s, &sample->filter_class_name);
        case kFilterExpressionId:
          return readString(s, &sample->filter_expression);
        case kFilterParametersId:
          return readParameters(s, &sample->filter_parameters);
        default:
          // An id this type does not know is passed over unless the writer marked it
          // must-understand, in which case the whole sample is refused.
          return !mustUnderstand;
      }
    });
  }
  // Takes the same decisions as read without a sample to fill, so a member added there needs its
  // case here as well; otherwise a must-understand one would be read but refused on a skip.
  static bool skip(PRESTypePluginEndpointData, QEXCdrStream *s, void *) {
    return walkList(s, [&](uint32_t id, bool mustUnderstand) {
      switch (id) {
        case kFilterClassNameId:
        case kFilterExpressionId:
          return skipString(s);
        case kFilterParametersId:
          return skipParameters(s);
        default:
          return !mustUnderstand;
      }
    });
  }
  // Smallest size from position a: no class name, an empty expression and no parameters. From 0 it
  // runs 12 + 5 = 17, aligned to 20, then 20 + 12 + 4 = 36, and the list end makes 40.
  static unsigned int minSize(unsigned int a) {
    uint64_t x = a;
    x = alignUp(static_cast<unsigned int>(x), 4) + kExtendedHeaderSize + 5;  // filter_expression
    x = alignUp(static_cast<unsigned int>(x), 4) + kExtendedHeaderSize + 4;  // filter_parameters
    x = alignUp(static_cast<unsigned int>(x), 4) + kListEndSize;
    return static_cast<unsigned int>(x - a);
  }
  // Measures what write would put out from position a, with padding counted against base. For the
  // expression "x>1" with no class name and no parameters: 12 + 8 = 20, then 20 + 12 + 4 = 36, and
  // 40 with the list end.
  static uint64_t size(unsigned int base, unsigned int a, const Type *sample) {
    uint64_t x = a;
    // Matches the omission in write: a null class name costs neither a header nor a value.
    if (sample->filter_class_name != nullptr) x = addMember(x, base, stringSize(sample->filter_class_name));
    x = addMember(x, base, stringSize(sample->filter_expression));
    x = addMember(x, base, parametersSize(&sample->filter_parameters));
    // The start position is taken off again, so the result is a length and not a position.
    return addListEnd(x, base) - a;
  }
  static void printMembers(const Type *sample, int level) {
    QEXCdrType_printString(sample->filter_class_name, "filter_class_name", level);
    QEXCdrType_printString(sample->filter_expression, "filter_expression", level);
    const DDS_StringSeq *seq = &sample->filter_parameters;
    // Chosen by the same test as in writeParameters, since the two print calls expect differently
    // shaped arrays.
    if (seq->_discontiguous_buffer != nullptr) {
      QEXCdrType_printStringPointerArray(seq->_discontiguous_buffer, parameterCount(seq), "filter_parameters", level,
                                         QEX_CDR_CHAR_TYPE);
    } else {
      QEXCdrType_printStringArray(seq->_contiguous_buffer, parameterCount(seq), "filter_parameters", level,
                                  QEX_CDR_CHAR_TYPE);
    }
  }
};

struct DataCodec {
  using Type = DDS_TopicQueryData;
  static constexpr const char *heapName = "DDS_TopicQueryData";

  // The nested types are written without an encapsulation header, because the one at the start of
  // the stream covers the whole sample.
  static bool write(PRESTypePluginEndpointData ed, QEXCdrStream *s, const Type *sample, QEXEncapsulationId id,
                    void *qos) {
    return putMember(s, kSelectionId,
                     [&] {
                       // This starts a second parameter list inside the member's value. The stream
                       // is already marked by then, so beginList keeps the outer header form, and
                       // the nested list gets its own list end.
                       return DDS_TopicQuerySelectionPlugin_serialize(ed, &sample->topic_query_selection, s,
                                                                      DDS_BOOLEAN_FALSE, id, DDS_BOOLEAN_TRUE, qos);
                     }) &&
           putMember(s, kSyncSequenceNumberId,
                     [&] {
                       return DDS_SequenceNumber_tPlugin_serialize(ed, &sample->sync_sequence_number, s,
                                                                   DDS_BOOLEAN_FALSE, id, DDS_BOOLEAN_TRUE, qos);
                     }) &&
           putMember(s, kTopicNameId,
                     [&] { return QEXCdrStream_serializeString(s, sample->topic_name, kUnbounded) != 0; }) &&
           putMember(s, kReaderGuidId, [&] {
             return DDS_GUID_tPlugin_serialize(ed, &sample->original_related_reader_guid, s, DDS_BOOLEAN_FALSE, id,
                                               DDS_BOOLEAN_TRUE, qos);
           });
  }
  // A nested reader works on a stream limited to its own parameter, so it does not run into the
  // members that follow.
  static bool read(PRESTypePluginEndpointData ed, QEXCdrStream *s, Type *sample, void *qos) {
    return walkList(s, [&](uint32_t id, bool mustUnderstand) {
      switch (id) {
        case kSelectionId:
          // The selection's reset drops its class name without freeing it: at this point that
          // name is null or one an earlier selection parameter of this same list gave it.
          DDS_TopicQuerySelection_finalize_optional_members(&sample->topic_query_selection, DDS_BOOLEAN_TRUE);
          // A selection whose list end is missing can still be read: its walk stops where the
          // bytes of this parameter stop.
          return DDS_TopicQuerySelectionPlugin_deserialize_sample(ed, &sample->topic_query_selection, s,
                                                                  DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
        case kSyncSequenceNumberId:
          return DDS_SequenceNumber_tPlugin_deserialize_sample(ed, &sample->sync_sequence_number, s,
                                                               DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
        case kTopicNameId:
          return readString(s, &sample->topic_name);
        case kReaderGuidId:
          return DDS_GUID_tPlugin_deserialize_sample(ed, &sample->original_related_reader_guid, s, DDS_BOOLEAN_FALSE,
                                                     DDS_BOOLEAN_TRUE, qos) != 0;
        default:
          return !mustUnderstand;
      }
    });
  }
  // Walks the members instead of jumping over the sample, because a must-understand id that is
  // unknown here has to fail the skip as it fails read.
  static bool skip(PRESTypePluginEndpointData ed, QEXCdrStream *s, void *qos) {
    return walkList(s, [&](uint32_t id, bool mustUnderstand) {
      switch (id) {
        case kSelectionId:
          return DDS_TopicQuerySelectionPlugin_skip(ed, s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
        case kSyncSequenceNumberId:
          return DDS_SequenceNumber_tPlugin_skip(ed, s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
        case kTopicNameId:
          return skipString(s);
        case kReaderGuidId:
          return DDS_GUID_tPlugin_skip(ed, s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
        default:
          return !mustUnderstand;
      }
    });
  }
  // From 0 the smallest selection ends at 12 + 40 = 52 and the sequence number at 72. The topic
  // name ends at 89, aligned to 92, the GUID ends at 120, and the list end makes 124.
  static unsigned int minSize(unsigned int a) {
    uint64_t x = a;
    // The selection is measured from 0 because alignment starts anew at the first byte of a
    // parameter's value, wherever the parameter lies.
    x = alignUp(static_cast<unsigned int>(x), 4) + kExtendedHeaderSize + SelectionCodec::minSize(0);
    x = alignUp(static_cast<unsigned int>(x), 4) + kExtendedHeaderSize + 8;   // sync_sequence_number
    x = alignUp(static_cast<unsigned int>(x), 4) + kExtendedHeaderSize + 5;   // topic_name
    x = alignUp(static_cast<unsigned int>(x), 4) + kExtendedHeaderSize + 16;  // original_related_reader_guid
    x = alignUp(static_cast<unsigned int>(x), 4) + kListEndSize;
    return static_cast<unsigned int>(x - a);
  }
  // All four members are counted, since write leaves none of them out.
  static uint64_t size(unsigned int base, unsigned int a, const Type *sample) {
    uint64_t x = a;
    // Position and base are both 0 for the reason given in minSize; the outer a and base affect
    // only the padding before the header.
    x = addMember(x, base, SelectionCodec::size(0, 0, &sample->topic_query_selection));
    // The high and low halves, 4 bytes each.
    x = addMember(x, base, 8);
    x = addMember(x, base, stringSize(sample->topic_name));
    // The GUID's 16 octets, which carry no length word.
    x = addMember(x, base, 16);
    return addListEnd(x, base) - a;
  }
  static void printMembers(const Type *sample, int level) {
    const unsigned int indent = static_cast<unsigned int>(level);
    // The selection prints its own heading at this level and its members one level deeper, through
    // print_data.
    DDS_TopicQuerySelectionPluginSupport_print_data(&sample->topic_query_selection, "topic_query_selection", indent);
    DDS_SequenceNumber_tPluginSupport_print_data(&sample->sync_sequence_number, "sync_sequence_number", indent);
    QEXCdrType_printString(sample->topic_name, "topic_name", level);
    DDS_GUID_tPluginSupport_print_data(&sample->original_related_reader_guid, "original_related_reader_guid", indent);
  }
};

// ---------------------------------------------------------------------------------------------
// The plug-in operations of one mutable type over its codec
// ---------------------------------------------------------------------------------------------
template <typename C, auto InitializeEx, auto InitializeWParams, auto FinalizeEx, auto FinalizeWParams,
          auto FinalizeOptional, auto Copy>
struct MutableOps {
  using T = typename C::Type;

  // Initializes with memory allocation on, so the required strings start as empty strings and not
  // as the null pointers the constructor leaves. A false result tells createSample that the sample
  // could not be filled.
  static T *create_data_ex(DDS_Boolean allocatePointers) {
    return dds_generated_struct::createSample<T>(
        C::heapName, [&](T *s) { return InitializeEx(s, allocatePointers, DDS_BOOLEAN_TRUE) != 0; });
  }
  // Null params make the initializer return false, so a sample cannot be filled without them.
  static T *create_data_w_params(const DDS_TypeAllocationParams_t *params) {
    return dds_generated_struct::createSample<T>(C::heapName,
                                                 [&](T *s) { return InitializeWParams(s, params) != 0; });
  }
  // FinalizeEx releases the members first; the finalize in the destructor then meets strings that
  // are already null.
  static void destroy_data_ex(T *sample, DDS_Boolean deletePointers) {
    if (sample == nullptr) return;
    FinalizeEx(sample, deletePointers);
    dds_generated_struct::destroySample(sample);
  }
  // Only declared here, because the definition calls selectionOf, whose overloads follow further
  // down.
  static void destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params);

  static void print_data(const T *sample, const char *desc, unsigned int indent) {
    const int level = static_cast<int>(indent);
    // Stops when the heading call returns false, before printMembers reads through the pointer.
    if (!dds_generated_struct::printHeading(sample, desc, level)) return;
    C::printMembers(sample, level + 1);
  }

  // Identifiers 0 and 1 (CDR) are written as 2 and 3 (parameter-list CDR) of the same byte order.
  static QEXEncapsulationId listId(QEXEncapsulationId id) {
    if (id == ENCAPSULATION_ID_CDR_BE) return ENCAPSULATION_ID_PL_CDR_BE;
    if (id == ENCAPSULATION_ID_CDR_LE) return ENCAPSULATION_ID_PL_CDR_LE;
    // Other identifiers pass through unchanged, the two parameter-list ones among them.
    return id;
  }

  // encap and serializeSample switch the header and the sample separately, and with both off the
  // result is true with nothing written. A selection nested in a data sample is written with the
  // header off and the sample on.
  static DDS_Boolean serialize(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *s, DDS_Boolean encap,
                               QEXEncapsulationId id, DDS_Boolean serializeSample, void *qos) {
    // A null stream is refused only if something is to be written to it.
    if (s == nullptr && (encap || serializeSample)) return DDS_BOOLEAN_FALSE;
    QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
    // The header names the parameter-list form, while C::write below still receives the caller's
    // identifier.
    if (encap && !dds_generated_struct::writeHeader(s, listId(id), &origin)) return DDS_BOOLEAN_FALSE;
    if (serializeSample) {
      int32_t savedSkip = 0;
      // The order matters: beginList must have chosen the header form before a member is written,
      // and endList needs the flag that beginList saved. The chain stops at the first failure.
      if (sample == nullptr || !beginList(ed, s, &savedSkip) || !C::write(ed, s, sample, id, qos) ||
          !endList(s, savedSkip)) {
        return DDS_BOOLEAN_FALSE;
      }
    }
    // Puts back the alignment origin that was saved when the header was written, so that data
    // behind this sample is aligned as it was before it.
    if (encap) QEXCdrStream_restoreAlignment(s, origin);
    return DDS_BOOLEAN_TRUE;
  }

  static DDS_Boolean deserialize_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s, DDS_Boolean encap,
                                        DDS_Boolean deserializeSample, void *qos) {
    return dds_generated_struct::readWithHeader(s, encap, deserializeSample, [&] {
      if (sample == nullptr) return false;
      (void)InitializeEx(sample, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
      // The reset before this line allocates no memory: it empties strings in place and sets the
      // parameters' length to 0. A required string missing from the list therefore reads as empty
      // and not as the value of an earlier sample.
      return C::read(ed, s, sample, qos);
    });
  }

  static DDS_Boolean deserialize(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *, QEXCdrStream *s,
                                 DDS_Boolean encap, DDS_Boolean deserializeSample, void *qos) {
    // A null sample pointer becomes a null target, which deserialize_sample refuses to read into.
    T *target = sample != nullptr ? *sample : nullptr;
    return dds_generated_struct::assignable(
        s, [&] { return deserialize_sample(ed, target, s, encap, deserializeSample, qos); });
  }

  static DDS_Boolean skip(PRESTypePluginEndpointData ed, QEXCdrStream *s, DDS_Boolean encap, DDS_Boolean skipSample,
                          void *qos) {
    if (s == nullptr && (encap || skipSample)) return DDS_BOOLEAN_FALSE;
    QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
    // The header is not checked, but a parameter list can only be walked in its own byte order.
    if (encap && !dds_generated_struct::skipHeader(s, &origin)) return DDS_BOOLEAN_FALSE;
    // Nothing like beginList is needed for reading, because walkList learns from each header
    // whether it is short or extended.
    if (skipSample && !C::skip(ed, s, qos)) return DDS_BOOLEAN_FALSE;
    if (encap) QEXCdrStream_restoreAlignment(s, origin);
    return DDS_BOOLEAN_TRUE;
  }

  // The key is the whole sample.
  static DDS_Boolean deserialize_key_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *s,
                                            DDS_Boolean encap, DDS_Boolean deserializeKey, void *qos) {
    // The header is dealt with at this level, so the inner call gets encap false; otherwise it
    // would look for a second header.
    return dds_generated_struct::readWithHeader(s, encap, deserializeKey, [&] {
      return deserialize_sample(ed, sample, s, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE, qos) != 0;
    });
  }
  static DDS_Boolean deserialize_key(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *, QEXCdrStream *s,
                                     DDS_Boolean encap, DDS_Boolean deserializeKey, void *qos) {
    T *target = sample != nullptr ? *sample : nullptr;
    return dds_generated_struct::assignable(
        s, [&] { return deserialize_key_sample(ed, target, s, encap, deserializeKey, qos); });
  }
  static DDS_Boolean serialize_key(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *s, DDS_Boolean encap,
                                   QEXEncapsulationId id, DDS_Boolean serializeKey, void *qos) {
    // As on the reading side, the header is written here and the inner serialize is told to write
    // none. listId is applied here because the inner call would do so only for a header of its
    // own.
    return dds_generated_struct::writeWithHeader(s, listId(id), encap, serializeKey, [&] {
      return serialize(ed, sample, s, DDS_BOOLEAN_FALSE, id, DDS_BOOLEAN_TRUE, qos) != 0;
    });
  }

  // Sizes. Unknown identifiers measure 1.
  static unsigned int max_size_ex(DDS_Boolean *overflow, DDS_Boolean include, QEXEncapsulationId id) {
    // The identifier matters only when the header is included; without it an unknown one is not
    // looked at.
    if (include && !dds_generated_struct::knownEncapsulation(id)) return 1;
    // The strings and the parameter sequence have no bound, so there is no true maximum. The limit
    // is returned instead, and overflow, where given, is set to say so.
    if (overflow != nullptr) *overflow = DDS_BOOLEAN_TRUE;
    return dds_generated_struct::kUnboundedSerializedSize;
  }
  static unsigned int min_size(DDS_Boolean include, QEXEncapsulationId id, unsigned int a) {
    unsigned int e = 0;
    if (include) {
      if (!dds_generated_struct::knownEncapsulation(id)) return 1;
      // With a header the sample is measured from 0 again, since its alignment is counted from
      // behind the header. The smallest selection then gives the header size plus 40.
      e = dds_generated_struct::headerSize(a);
      a = 0;
    }
    return e + C::minSize(a);
  }
  static unsigned int sample_size(PRESTypePluginEndpointData ed, DDS_Boolean include, QEXEncapsulationId id,
                                  unsigned int a, const T *sample) {
    // Checked first, so a null sample measures 0 even when the identifier is unknown.
    if (sample == nullptr) return 0;
    PRESTypePluginDefaultEndpointData local{};
    PRESTypePluginDefaultEndpointData *data = defaultData(ed);
    // Without endpoint data a local record supplies the base alignment, which is then the start
    // position a.
    if (data == nullptr) {
      local._baseAlignment = a;
      data = &local;
    }
    unsigned int e = 0;
    if (include) {
      if (!dds_generated_struct::knownEncapsulation(id)) return 1;
      e = dds_generated_struct::headerSize(a);
      // As in min_size, the position starts again at 0 behind the header, and the base is set to 0
      // with it so that both agree.
      a = 0;
      data->_baseAlignment = 0;
    }
    const uint64_t size = C::size(data->_baseAlignment, a, sample);
    // The header size is added before the cut to the limit, so it cannot push the result past it.
    return saturate(e + size);
  }

  // Hands its own serialize and sample_size to the helper, so a plain buffer is measured and
  // filled by the same code as a stream.
  static DDS_Boolean serialize_to_cdr_buffer(char *buffer, unsigned int *length, const T *sample) {
    return dds_generated_struct::writeToBuffer(buffer, length, sample, dds_generated_struct::kUnboundedSerializedSize,
                                               serialize, sample_size);
  }
  static DDS_Boolean deserialize_from_cdr_buffer(T *sample, const char *buffer, unsigned int length) {
    if (buffer == nullptr || sample == nullptr) return DDS_BOOLEAN_FALSE;
    QEXCdrStream s{};
    dds_generated_struct::setBuffer(&s, buffer, length);
    // Has to come before the read, because the reset in there drops the optional class name
    // without freeing it; a name left from an earlier use would be lost.
    FinalizeOptional(sample, DDS_BOOLEAN_TRUE);
    // Null endpoint data is enough for reading: the header form is taken from the bytes, whereas
    // beginList needs an endpoint to choose one.
    return deserialize_sample(nullptr, sample, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Element operations of the selection
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_TopicQuerySelection_initialize_w_params(DDS_TopicQuerySelection *sample,
                                                        const DDS_TypeAllocationParams_t *params) {
  // There are two uses: with allocate_memory the members get fresh storage, without it the
  // existing storage is emptied for reuse. A false return keeps the members as far as they were
  // set.
  if (sample == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;
  if (!params->allocate_optional_members) {
    // A name it held is not released: initialization starts from storage it does not own.
    sample->filter_class_name = nullptr;
  } else if (params->allocate_memory) {
    // The name becomes an empty string and not null, so it counts as present and would be written.
    sample->filter_class_name = DDS_String_alloc(0);
    if (sample->filter_class_name == nullptr) return DDS_BOOLEAN_FALSE;
  } else if (sample->filter_class_name != nullptr) {
    sample->filter_class_name[0] = '\0';
  }
  if (!initializeRequiredString(&sample->filter_expression, params)) return DDS_BOOLEAN_FALSE;
  if (params->allocate_memory) {
    (void)DDS_StringSeq_initialize(&sample->filter_parameters);
    // A maximum of 0 gives an empty sequence; readParameters later sizes it to the count it
    // receives.
    if (!DDS_StringSeq_set_maximum(&sample->filter_parameters, 0)) return DDS_BOOLEAN_FALSE;
  } else {
    (void)DDS_StringSeq_set_length(&sample->filter_parameters, 0);
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_TopicQuerySelection_initialize_ex(DDS_TopicQuerySelection *sample, DDS_Boolean allocate_pointers,
                                                  DDS_Boolean allocate_memory) {
  const DDS_TypeAllocationParams_t params = allocationRecord(allocate_pointers, allocate_memory);
  return DDS_TopicQuerySelection_initialize_w_params(sample, &params);
}

DDS_Boolean DDS_TopicQuerySelection_initialize(DDS_TopicQuerySelection *sample) {
  // Memory is allocated in this form, so the sample must not hold strings yet: their pointers
  // would be overwritten.
  return DDS_TopicQuerySelection_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

void DDS_TopicQuerySelection_finalize_w_params(DDS_TopicQuerySelection *sample,
                                               const DDS_TypeDeallocationParams_t *params) {
  if (sample == nullptr || params == nullptr) return;
  // The class name goes only when the params ask for it, while the expression and the parameters
  // are released regardless. A caller that keeps the name becomes responsible for it.
  if (params->delete_optional_members) freeString(&sample->filter_class_name);
  freeString(&sample->filter_expression);
  (void)DDS_StringSeq_finalize(&sample->filter_parameters);
}

void DDS_TopicQuerySelection_finalize_ex(DDS_TopicQuerySelection *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  const DDS_TypeDeallocationParams_t params = deallocationRecord(delete_pointers);
  DDS_TopicQuerySelection_finalize_w_params(sample, &params);
}

void DDS_TopicQuerySelection_finalize(DDS_TopicQuerySelection *sample) {
  DDS_TopicQuerySelection_finalize_ex(sample, DDS_BOOLEAN_TRUE);
}

// The flag has no effect here, since the optional member is a plain string. Readers call this
// before a reset, which would otherwise drop the name without a free.
void DDS_TopicQuerySelection_finalize_optional_members(DDS_TopicQuerySelection *sample, DDS_Boolean) {
  if (sample == nullptr) return;
  freeString(&sample->filter_class_name);
}

// Deep copy that stops at the first failure; dst can then hold new members beside old ones.
DDS_Boolean DDS_TopicQuerySelection_copy(DDS_TopicQuerySelection *dst, const DDS_TopicQuerySelection *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  if (dst == src) return DDS_BOOLEAN_TRUE;
  if (src->filter_class_name != nullptr) {
    if (!QEXCdrType_copyStringEx(&dst->filter_class_name, src->filter_class_name, kUnbounded, 1)) {
      return DDS_BOOLEAN_FALSE;
    }
  } else {
    // The absence of the optional name is copied too, so a name that dst held is freed.
    freeString(&dst->filter_class_name);
  }
  // The replace call may also return null for a null source string, so null counts as a failure
  // only when the source was not null.
  if (DDS_String_replace(&dst->filter_expression, src->filter_expression) == nullptr &&
      src->filter_expression != nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  if (DDS_StringSeq_copy(&dst->filter_parameters, &src->filter_parameters) == nullptr) return DDS_BOOLEAN_FALSE;
  return DDS_BOOLEAN_TRUE;
}

// This record is complete before any code runs, so no linking step is needed here, unlike for the
// data type.
DDS_TypeCode *DDS_TopicQuerySelection_get_typecode() { return &g_selectionTc; }

// ---------------------------------------------------------------------------------------------
// Element operations of the data
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_TopicQueryData_initialize_w_params(DDS_TopicQueryData *sample,
                                                   const DDS_TypeAllocationParams_t *params) {
  if (sample == nullptr || params == nullptr) return DDS_BOOLEAN_FALSE;
  // The members are initialized in order and the chain stops at the first failure. The same params
  // reach the nested selection, so allocate_optional_members decides about its class name from
  // here as well.
  if (!DDS_TopicQuerySelection_initialize_w_params(&sample->topic_query_selection, params) ||
      !DDS_SequenceNumber_t_initialize_w_params(&sample->sync_sequence_number, params) ||
      !initializeRequiredString(&sample->topic_name, params) ||
      !DDS_GUID_t_initialize_w_params(&sample->original_related_reader_guid, params)) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_TopicQueryData_initialize_ex(DDS_TopicQueryData *sample, DDS_Boolean allocate_pointers,
                                             DDS_Boolean allocate_memory) {
  const DDS_TypeAllocationParams_t params = allocationRecord(allocate_pointers, allocate_memory);
  return DDS_TopicQueryData_initialize_w_params(sample, &params);
}

DDS_Boolean DDS_TopicQueryData_initialize(DDS_TopicQueryData *sample) {
  return DDS_TopicQueryData_initialize_ex(sample, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

void DDS_TopicQueryData_finalize_w_params(DDS_TopicQueryData *sample, const DDS_TypeDeallocationParams_t *params) {
  if (sample == nullptr || params == nullptr) return;
  // The params go down to the selection, so its class name can be kept while the rest is released.
  // The topic name is a required member and is freed in either case.
  DDS_TopicQuerySelection_finalize_w_params(&sample->topic_query_selection, params);
  DDS_SequenceNumber_t_finalize_w_params(&sample->sync_sequence_number, params);
  freeString(&sample->topic_name);
  DDS_GUID_t_finalize_w_params(&sample->original_related_reader_guid, params);
}

void DDS_TopicQueryData_finalize_ex(DDS_TopicQueryData *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  const DDS_TypeDeallocationParams_t params = deallocationRecord(delete_pointers);
  DDS_TopicQueryData_finalize_w_params(sample, &params);
}

void DDS_TopicQueryData_finalize(DDS_TopicQueryData *sample) { DDS_TopicQueryData_finalize_ex(sample, DDS_BOOLEAN_TRUE); }

void DDS_TopicQueryData_finalize_optional_members(DDS_TopicQueryData *sample, DDS_Boolean delete_pointers) {
  if (sample == nullptr) return;
  // The data has no optional member of its own, so the call just goes down to the nested types.
  // topic_name is left alone because it is required.
  DDS_TopicQuerySelection_finalize_optional_members(&sample->topic_query_selection, delete_pointers);
  DDS_SequenceNumber_t_finalize_optional_members(&sample->sync_sequence_number, delete_pointers);
  DDS_GUID_t_finalize_optional_members(&sample->original_related_reader_guid, delete_pointers);
}

DDS_Boolean DDS_TopicQueryData_copy(DDS_TopicQueryData *dst, const DDS_TopicQueryData *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  if (dst == src) return DDS_BOOLEAN_TRUE;
  // Copied member by member up to the first failure, which leaves the later members of dst as they
  // were: if the topic name fails, the selection and the sequence number are already new and the
  // GUID is still the old one.
  if (!DDS_TopicQuerySelection_copy(&dst->topic_query_selection, &src->topic_query_selection) ||
      !DDS_SequenceNumber_t_copy(&dst->sync_sequence_number, &src->sync_sequence_number) ||
      !QEXCdrType_copyStringEx(&dst->topic_name, src->topic_name, kUnbounded, 1) ||
      !DDS_GUID_t_copy(&dst->original_related_reader_guid, &src->original_related_reader_guid)) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_TypeCode *DDS_TopicQueryData_get_typecode() {
  // Concurrent first calls wait until both links are set, so a caller does not get the record with
  // a null member type.
  std::call_once(g_dataTcLinked, [] {
    // Indexes 1 and 3 are sync_sequence_number and original_related_reader_guid in g_dataMembers.
    g_dataMembers[1]._typeCode = DDS_SequenceNumber_t_get_typecode();
    g_dataMembers[3]._typeCode = DDS_GUID_t_get_typecode();
  });
  return &g_dataTc;
}

// ---------------------------------------------------------------------------------------------
// Class members
// ---------------------------------------------------------------------------------------------
DDS_TopicQuerySelection::DDS_TopicQuerySelection() : filter_parameters() { zeroSelection(this); }

// Delegating to the default constructor first gives null strings and a zeroed sequence header, so
// the copy can treat this object like an existing one.
DDS_TopicQuerySelection::DDS_TopicQuerySelection(const DDS_TopicQuerySelection &src) : DDS_TopicQuerySelection() {
  (void)DDS_TopicQuerySelection_copy(this, &src);
}

DDS_TopicQuerySelection &DDS_TopicQuerySelection::operator=(const DDS_TopicQuerySelection &src) {
  // Guards the finalize that follows: on self-assignment it would free the strings that are about
  // to be copied.
  if (this != &src) {
    // Both strings are null after this. The result of the copy is not reported, so if it fails the
    // object has lost its old value and holds just the members copied up to there.
    DDS_TopicQuerySelection_finalize(this);
    (void)DDS_TopicQuerySelection_copy(this, &src);
  }
  return *this;
}

DDS_TopicQuerySelection::~DDS_TopicQuerySelection() { DDS_TopicQuerySelection_finalize(this); }

// The selection sets itself up through its own constructor; the other members are given values by
// hand. topic_name has to be null before a copy or a finalize looks at it.
DDS_TopicQueryData::DDS_TopicQueryData() : topic_query_selection() {
  sync_sequence_number.high = 0;
  sync_sequence_number.low = 0;
  topic_name = nullptr;
  for (auto &octet : original_related_reader_guid.value) octet = 0;
}

// As for the selection, the delegated constructor runs first so that the copy meets null strings
// and not stray pointers.
DDS_TopicQueryData::DDS_TopicQueryData(const DDS_TopicQueryData &src) : DDS_TopicQueryData() {
  (void)DDS_TopicQueryData_copy(this, &src);
}

DDS_TopicQueryData &DDS_TopicQueryData::operator=(const DDS_TopicQueryData &src) {
  if (this != &src) {
    // Releases the nested selection and the topic name before the copy, which then fills an empty
    // object; the test above keeps the source from being released along with the target.
    DDS_TopicQueryData_finalize(this);
    (void)DDS_TopicQueryData_copy(this, &src);
  }
  return *this;
}

// The nested selection is finalized from here as well; its own destructor runs after this body and
// finds its strings already null.
DDS_TopicQueryData::~DDS_TopicQueryData() { DDS_TopicQueryData_finalize(this); }

// ---------------------------------------------------------------------------------------------
// Plug-in operations
// ---------------------------------------------------------------------------------------------
namespace {

using SelectionOps =
    MutableOps<SelectionCodec, &DDS_TopicQuerySelection_initialize_ex, &DDS_TopicQuerySelection_initialize_w_params,
               &DDS_TopicQuerySelection_finalize_ex, &DDS_TopicQuerySelection_finalize_w_params,
               &DDS_TopicQuerySelection_finalize_optional_members, &DDS_TopicQuerySelection_copy>;
using DataOps = MutableOps<DataCodec, &DDS_TopicQueryData_initialize_ex, &DDS_TopicQueryData_initialize_w_params,
                           &DDS_TopicQueryData_finalize_ex, &DDS_TopicQueryData_finalize_w_params,
                           &DDS_TopicQueryData_finalize_optional_members, &DDS_TopicQueryData_copy>;

// With delete optional members false the class name is left to whoever holds it: the destructor
// that ends the sample must not free it either.
DDS_TopicQuerySelection *selectionOf(DDS_TopicQuerySelection *s) { return s; }
// Reaches the one optional member of a data sample, which lies in its nested selection. The
// overloads let destroy_data_w_params serve both types with one body.
DDS_TopicQuerySelection *selectionOf(DDS_TopicQueryData *s) { return &s->topic_query_selection; }

}  // namespace

template <typename C, auto InitializeEx, auto InitializeWParams, auto FinalizeEx, auto FinalizeWParams,
          auto FinalizeOptional, auto Copy>
void MutableOps<C, InitializeEx, InitializeWParams, FinalizeEx, FinalizeWParams, FinalizeOptional,
                Copy>::destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *params) {
  if (sample == nullptr) return;
  // With null params this returns at once, and the finalize in the destructor does the release
  // instead.
  FinalizeWParams(sample, params);
  // Has to stand between the two calls: the finalize left the name in place, and the destructor
  // would free it through this pointer. A caller that wants to keep the string must have saved the
  // pointer beforehand.
  if (params != nullptr && !params->delete_optional_members) selectionOf(sample)->filter_class_name = nullptr;
  dds_generated_struct::destroySample(sample);
}

// Generates the public functions of one type as thin wrappers, so a change in behaviour belongs in
// MutableOps or the element operations and reaches both types. The reported key kind is no key,
// yet the key functions work on the whole sample, which is why serialized_sample_to_key makes the
// same call as deserialize_key_sample. The maximum sizes drop the alignment argument because their
// result does not depend on it.
#define DDS_TOPIC_QUERY_DEFINE_PLUGIN(T, OPS)                                                                   \
  DDS_Boolean T##PluginSupport_copy_data(T *dst, const T *src) { return T##_copy(dst, src); }                   \
  T *T##PluginSupport_create_data_ex(DDS_Boolean allocate_pointers) { return OPS::create_data_ex(allocate_pointers); } \
  T *T##PluginSupport_create_data() { return T##PluginSupport_create_data_ex(DDS_BOOLEAN_TRUE); }               \
  T *T##PluginSupport_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params) {                    \
    return OPS::create_data_w_params(alloc_params);                                                             \
  }                                                                                                             \
  void T##PluginSupport_destroy_data_ex(T *sample, DDS_Boolean delete_pointers) {                               \
    OPS::destroy_data_ex(sample, delete_pointers);                                                              \
  }                                                                                                             \
  void T##PluginSupport_destroy_data(T *sample) { T##PluginSupport_destroy_data_ex(sample, DDS_BOOLEAN_TRUE); }  \
  void T##PluginSupport_destroy_data_w_params(T *sample, const DDS_TypeDeallocationParams_t *dealloc_params) {   \
    OPS::destroy_data_w_params(sample, dealloc_params);                                                         \
  }                                                                                                             \
  void T##PluginSupport_print_data(const T *sample, const char *desc, unsigned int indent) {                    \
    OPS::print_data(sample, desc, indent);                                                                      \
  }                                                                                                             \
  DDS_Boolean T##Plugin_copy_sample(PRESTypePluginEndpointData, T *dst, const T *src) { return T##_copy(dst, src); } \
  DDS_Boolean T##Plugin_serialize(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *stream,        \
                                  DDS_Boolean encap, QEXEncapsulationId id, DDS_Boolean flag, void *qos) {      \
    return OPS::serialize(ed, sample, stream, encap, id, flag, qos);                                            \
  }                                                                                                             \
  DDS_Boolean T##Plugin_deserialize_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *stream,     \
                                           DDS_Boolean encap, DDS_Boolean flag, void *qos) {                    \
    return OPS::deserialize_sample(ed, sample, stream, encap, flag, qos);                                       \
  }                                                                                                             \
  DDS_Boolean T##Plugin_deserialize(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *drop,              \
                                    QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag, void *qos) {     \
    return OPS::deserialize(ed, sample, drop, stream, encap, flag, qos);                                        \
  }                                                                                                             \
  DDS_Boolean T##Plugin_skip(PRESTypePluginEndpointData ed, QEXCdrStream *stream, DDS_Boolean encap,           \
                             DDS_Boolean flag, void *qos) {                                                     \
    return OPS::skip(ed, stream, encap, flag, qos);                                                             \
  }                                                                                                             \
  unsigned int T##Plugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData, DDS_Boolean *overflow,  \
                                                           DDS_Boolean include, QEXEncapsulationId id,          \
                                                           unsigned int) {                                      \
    return OPS::max_size_ex(overflow, include, id);                                                             \
  }                                                                                                             \
  unsigned int T##Plugin_get_serialized_sample_max_size(PRESTypePluginEndpointData, DDS_Boolean include,       \
                                                        QEXEncapsulationId id, unsigned int) {                  \
    return OPS::max_size_ex(nullptr, include, id);                                                              \
  }                                                                                                             \
  unsigned int T##Plugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, DDS_Boolean include,       \
                                                        QEXEncapsulationId id, unsigned int a) {                \
    return OPS::min_size(include, id, a);                                                                       \
  }                                                                                                             \
  unsigned int T##Plugin_get_serialized_sample_size(PRESTypePluginEndpointData ed, DDS_Boolean include,        \
                                                    QEXEncapsulationId id, unsigned int a, const T *sample) {   \
    return OPS::sample_size(ed, include, id, a, sample);                                                        \
  }                                                                                                             \
  PRESTypePluginKeyKind T##Plugin_get_key_kind() { return PRES_TYPEPLUGIN_NO_KEY; }                             \
  DDS_Boolean T##Plugin_serialize_key(PRESTypePluginEndpointData ed, const T *sample, QEXCdrStream *stream,    \
                                      DDS_Boolean encap, QEXEncapsulationId id, DDS_Boolean flag, void *qos) {  \
    return OPS::serialize_key(ed, sample, stream, encap, id, flag, qos);                                        \
  }                                                                                                             \
  DDS_Boolean T##Plugin_deserialize_key_sample(PRESTypePluginEndpointData ed, T *sample, QEXCdrStream *stream, \
                                               DDS_Boolean encap, DDS_Boolean flag, void *qos) {                \
    return OPS::deserialize_key_sample(ed, sample, stream, encap, flag, qos);                                   \
  }                                                                                                             \
  DDS_Boolean T##Plugin_deserialize_key(PRESTypePluginEndpointData ed, T **sample, DDS_Boolean *drop,          \
                                        QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag, void *qos) { \
    return OPS::deserialize_key(ed, sample, drop, stream, encap, flag, qos);                                    \
  }                                                                                                             \
  unsigned int T##Plugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData, DDS_Boolean *overflow,     \
                                                        DDS_Boolean include, QEXEncapsulationId id,             \
                                                        unsigned int) {                                         \
    return OPS::max_size_ex(overflow, include, id);                                                             \
  }                                                                                                             \
  unsigned int T##Plugin_get_serialized_key_max_size(PRESTypePluginEndpointData, DDS_Boolean include,          \
                                                     QEXEncapsulationId id, unsigned int) {                     \
    return OPS::max_size_ex(nullptr, include, id);                                                              \
  }                                                                                                             \
  DDS_Boolean T##Plugin_serialized_sample_to_key(PRESTypePluginEndpointData ed, T *sample,                     \
                                                 QEXCdrStream *stream, DDS_Boolean encap, DDS_Boolean flag,     \
                                                 void *qos) {                                                   \
    return OPS::deserialize_key_sample(ed, sample, stream, encap, flag, qos);                                   \
  }                                                                                                             \
  DDS_Boolean T##Plugin_serialize_to_cdr_buffer(char *buffer, unsigned int *length, const T *sample) {          \
    return OPS::serialize_to_cdr_buffer(buffer, length, sample);                                                \
  }                                                                                                             \
  DDS_Boolean T##Plugin_deserialize_from_cdr_buffer(T *sample, const char *buffer, unsigned int length) {       \
    return OPS::deserialize_from_cdr_buffer(sample, buffer, length);                                            \
  }

// This expansion also defines functions that the data codec calls for its nested member, such as
// DDS_TopicQuerySelectionPlugin_serialize.
DDS_TOPIC_QUERY_DEFINE_PLUGIN(DDS_TopicQuerySelection, SelectionOps)
DDS_TOPIC_QUERY_DEFINE_PLUGIN(DDS_TopicQueryData, DataOps)
