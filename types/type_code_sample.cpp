// The default sample of a type in serialized form, written into a stream or sized, and the default
// discriminator of a union.
#include <algorithm>
#include <vector>

#include "types/serialized_size.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t TC = QEXCdrLog_SUBMODULE_TYPECODE;

// Size mode: align the counter, then add; in 64 bits so that a huge array cannot wrap the counter.
int sizeAdd(uint32_t *cdrSize, uint32_t align, uint64_t add) {
  uint64_t v = (static_cast<uint64_t>(*cdrSize) + align - 1) & ~static_cast<uint64_t>(align - 1);
  v += add;
  if (v > UINT32_MAX) {
    return 0;
  }
  *cdrSize = static_cast<uint32_t>(v);
  return 1;
}

// Write mode: align (zero padding), check room, write size bytes of value in the stream's order.
int writeValue(QEXCdrStream *stream, int align, int size, uint64_t value) {
  if (!QEXCdrStream_align_ex(stream, align, 1) || !QEXCdrStream_checkSize(stream, size)) {
    return 0;
  }
  switch (size) {
    case 1: {
      uint8_t v = static_cast<uint8_t>(value);
      QEXCdrStream_serialize1ByteFast(stream, &v);
      return 1;
    }
    case 2: {
      uint16_t v = static_cast<uint16_t>(value);
      QEXCdrStream_serialize2ByteFast(stream, &v);
      return 1;
    }
    case 4: {
      uint32_t v = static_cast<uint32_t>(value);
      QEXCdrStream_serialize4ByteFast(stream, &v);
      return 1;
    }
    case 8:
      QEXCdrStream_serialize8ByteFast(stream, &value);
      return 1;
    default: {
      char zero[16] = {};
      QEXCdrStream_serialize16ByteFast(stream, zero);
      return 1;
    }
  }
}

// One value: align, size; sized or written.
int emit(uint32_t *cdrSize, QEXCdrStream *stream, int align, int size, uint64_t value) {
  return cdrSize != nullptr ? sizeAdd(cdrSize, static_cast<uint32_t>(align), static_cast<uint64_t>(size))
                            : writeValue(stream, align, size, value);
}

const QEXCdrTypeCode *resolveAlias(const QEXCdrTypeCode *tc, QEXCdrTCKind *kind) {
  for (int32_t depth = 0; tc != nullptr && depth < QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    if (!QEXCdrTypeCode_get_kind(tc, kind)) {
      return nullptr;
    }
    if (*kind != QEX_CDR_TK_ALIAS) {
      return tc;
    }
    tc = QEXCdrTypeCode_get_content_type(tc);
  }
  return nullptr;
}

// The counter aligned to 4 plus a member header (12 bytes extended, else 4).
uint64_t headerEnd(uint32_t counter, QEXCdrTCKind kind, int32_t id) {
  uint64_t aligned = (static_cast<uint64_t>(counter) + 3) & ~static_cast<uint64_t>(3);
  return aligned + (QEXCdrTypeCode_needsExtendedMemberHeader(kind, id) ? 12 : 4);
}

int addRemembered(uint32_t *cdrSize, uint64_t remembered) {
  uint64_t v = remembered + *cdrSize;
  if (v > UINT32_MAX) {
    return 0;
  }
  *cdrSize = static_cast<uint32_t>(v);
  return 1;
}

int initSample(const QEXCdrTypeCode *tc, uint8_t header, uint32_t *cdrSize, QEXCdrStream *stream, int32_t depth);

struct ArrayElement {
  const QEXCdrTypeCode *element;
  uint8_t header;
  int32_t depth;
  bool failed;
  bool nonEmpty;
};

// The size of one default element from an alignment, as the array size helper asks for it.
uint32_t elementDefaultSize(PRESTypePluginEndpointData, void *param, int, QEXEncapsulationId, uint32_t alignment) {
  ArrayElement *context = static_cast<ArrayElement *>(param);
  uint32_t counter = alignment;
  if (!initSample(context->element, context->header, &counter, nullptr, context->depth)) {
    context->failed = true;
    return 0;
  }
  context->nonEmpty = context->nonEmpty || counter != alignment;
  return counter - alignment;
}

int initStructMembers(const QEXCdrTypeCode *tc, QEXCdrTCKind kind, bool mutableType, uint8_t header,
                      uint32_t *cdrSize, QEXCdrStream *stream, int32_t depth) {
  if (kind == QEX_CDR_TK_VALUE) {
    const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(tc);
    QEXCdrTCKind baseKind;
    if (base != nullptr && QEXCdrTypeCode_get_kind(base, &baseKind) && baseKind != QEX_CDR_TK_NULL &&
        !initSample(base, header, cdrSize, stream, depth + 1)) {
      return 0;
    }
  }
  uint32_t count = 0;
  if (!QEXCdrTypeCode_get_member_count(tc, &count)) {
    return 0;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    const QEXCdrTypeCode *memberType = QEXCdrTypeCode_get_member_type(tc, i);
    uint8_t required = 0;
    if (memberType == nullptr || !QEXCdrTypeCode_is_member_required(tc, i, &required)) {
      return 0;
    }
    const bool withHeader = header && (mutableType ? required != 0 : required == 0);
    uint64_t remembered = 0;
    if (withHeader) {
      QEXCdrTCKind memberKind;
      int32_t id = 0;
      if (resolveAlias(memberType, &memberKind) == nullptr || !QEXCdrTypeCode_get_representation_id(tc, i, 0, &id)) {
        return 0;
      }
      remembered = headerEnd(*cdrSize, memberKind, id);
      *cdrSize = 0;
    }
    if (!initSample(memberType, header, cdrSize, stream, depth + 1)) {
      return 0;
    }
    if (withHeader && !addRemembered(cdrSize, remembered)) {
      return 0;
    }
  }
  return 1;
}

int initUnion(const QEXCdrTypeCode *tc, bool withHeaders, uint8_t header, uint32_t *cdrSize, QEXCdrStream *stream,
              int32_t depth) {
  QEXCdrTCKind discKind;
  if (resolveAlias(QEXCdrTypeCode_get_discriminator_label(tc), &discKind) == nullptr) {
    return 0;
  }
  const QEXCdrTypeCode *memberType = nullptr;
  int32_t value = 0, id = 0;
  if (!QEXCdrTypeCode_selectDefaultDiscriminator(tc, &memberType, &value, &id) || memberType == nullptr) {
    return 0;
  }
  uint64_t remembered = 0;
  if (withHeaders) {
    remembered = ((static_cast<uint64_t>(*cdrSize) + 3) & ~static_cast<uint64_t>(3)) + 4;
    *cdrSize = 0;
  }
  if (!QEXCdrTypeCode_initPrimitiveSampleToValue(discKind, cdrSize, stream, value)) {
    return 0;
  }
  if (withHeaders) {
    QEXCdrTCKind memberKind;
    if (!addRemembered(cdrSize, remembered) || resolveAlias(memberType, &memberKind) == nullptr) {
      return 0;
    }
    remembered = headerEnd(*cdrSize, memberKind, id);
    *cdrSize = 0;
  }
  if (!initSample(memberType, header, cdrSize, stream, depth + 1)) {
    return 0;
  }
  return !withHeaders || (addRemembered(cdrSize, remembered) && sizeAdd(cdrSize, 4, 4));
}

int initSample(const QEXCdrTypeCode *tc, uint8_t header, uint32_t *cdrSize, QEXCdrStream *stream, int32_t depth) {
  QEXCdrTCKind kind;
  QEXCdrExtensibilityKind ext;
  if (tc == nullptr || depth > QEX_CDR_TYPE_CODE_MAX_DEPTH || !QEXCdrTypeCode_get_kind(tc, &kind) ||
      !QEXCdrTypeCode_get_extensibility_kind(tc, &ext)) {
    return 0;
  }
  const bool mutableType = ext == MUTABLE_EXTENSIBILITY;
  const bool withHeaders = header && mutableType;
  switch (kind) {
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_VALUE:
      if (!initStructMembers(tc, kind, mutableType, header, cdrSize, stream, depth)) {
        return 0;
      }
      return !withHeaders || sizeAdd(cdrSize, 4, 4);
    case QEX_CDR_TK_UNION:
      return initUnion(tc, withHeaders, header, cdrSize, stream, depth);
    case QEX_CDR_TK_SEQUENCE:
      return emit(cdrSize, stream, 4, 4, 0);
    case QEX_CDR_TK_ARRAY: {
      uint32_t dimensions = 0;
      if (!QEXCdrTypeCode_get_array_dimension_count(tc, &dimensions)) {
        return 0;
      }
      uint64_t elements = 1;
      for (uint32_t i = 0; i < dimensions; ++i) {
        uint32_t d = 0;
        if (!QEXCdrTypeCode_get_array_dimension(tc, static_cast<int32_t>(i), &d)) {
          return 0;
        }
        elements *= d;
        if (elements > UINT32_MAX) {
          return 0;  // no sample of that many elements fits a 32-bit size
        }
      }
      ArrayElement context{QEXCdrTypeCode_get_content_type(tc), header, depth + 1, false, false};
      if (cdrSize != nullptr) {
        // An element's size depends only on where it starts: measured for one period, not per element.
        uint32_t size = QEXCdrType_getNonPrimitiveArrayMaxSizeSerializedEx(
            &context, *cdrSize, static_cast<uint32_t>(elements), &elementDefaultSize, 0, 0, nullptr);
        if (context.failed || (size == 0 && context.nonEmpty)) {
          return 0;
        }
        return addRemembered(cdrSize, size);
      }
      for (uint64_t i = 0; i < elements; ++i) {
        char *before = stream->_currentPosition;
        if (!initSample(context.element, header, cdrSize, stream, depth + 1)) {
          return 0;
        }
        if (stream->_currentPosition == before) {
          break;  // an element without bytes: so are all the others
        }
      }
      return 1;
    }
    case QEX_CDR_TK_ALIAS:
      return initSample(QEXCdrTypeCode_get_content_type(tc), header, cdrSize, stream, depth + 1);
    default:
      return QEXCdrTypeCode_initPrimitiveSampleToDefault(tc, cdrSize, stream);
  }
}

}  // namespace

int QEXCdrTypeCode_needsExtendedMemberHeader(QEXCdrTCKind kind, int32_t memberId) {
  const bool fixed = (kind >= QEX_CDR_TK_SHORT && kind <= QEX_CDR_TK_OCTET) || kind == QEX_CDR_TK_ENUM ||
                     (kind >= QEX_CDR_TK_LONGLONG && kind <= QEX_CDR_TK_WCHAR);
  return memberId > 0x3F00 || !fixed;
}

int QEXCdrTypeCode_initPrimitiveSampleToValue(QEXCdrTCKind kind, uint32_t *cdrSize, QEXCdrStream *stream,
                                              int64_t value) {
  const uint64_t v = static_cast<uint64_t>(value);
  switch (kind) {
    case QEX_CDR_TK_SHORT:
    case QEX_CDR_TK_USHORT:
      return emit(cdrSize, stream, 2, 2, v);
    case QEX_CDR_TK_LONG:
    case QEX_CDR_TK_ULONG:
    case QEX_CDR_TK_ENUM:
    case QEX_CDR_TK_WCHAR:
      return emit(cdrSize, stream, 4, 4, v);
    case QEX_CDR_TK_BOOLEAN:
    case QEX_CDR_TK_CHAR:
    case QEX_CDR_TK_OCTET:
      return emit(cdrSize, stream, 1, 1, v);
    case QEX_CDR_TK_LONGLONG:
    case QEX_CDR_TK_ULONGLONG:
      return emit(cdrSize, stream, 8, 8, v);
    default:
      return 0;
  }
}

int QEXCdrTypeCode_initPrimitiveSampleToDefault(const QEXCdrTypeCode *typeCode, uint32_t *cdrSize,
                                                QEXCdrStream *stream) {
  static const char *const METHOD = "QEXCdrTypeCode_initPrimitiveSampleToDefault";
  QEXCdr_preconditionIn(TC, METHOD, typeCode == ((void *)0), return 0);
  QEXCdrTCKind kind;
  if (!QEXCdrTypeCode_get_kind(typeCode, &kind)) {
    return 0;
  }
  QEXCdr_preconditionIn(TC, METHOD, kind == QEX_CDR_TK_ALIAS, return 0);
  if (cdrSize == nullptr && stream == nullptr) {
    return 0;
  }
  switch (kind) {
    case QEX_CDR_TK_SHORT:
    case QEX_CDR_TK_USHORT:
    case QEX_CDR_TK_LONG:
    case QEX_CDR_TK_ULONG:
    case QEX_CDR_TK_BOOLEAN:
    case QEX_CDR_TK_CHAR:
    case QEX_CDR_TK_OCTET:
    case QEX_CDR_TK_LONGLONG:
    case QEX_CDR_TK_ULONGLONG:
    case QEX_CDR_TK_WCHAR:
      return QEXCdrTypeCode_initPrimitiveSampleToValue(kind, cdrSize, stream, 0);
    case QEX_CDR_TK_FLOAT:
      return emit(cdrSize, stream, 4, 4, 0);
    case QEX_CDR_TK_DOUBLE:
      return emit(cdrSize, stream, 8, 8, 0);
    case QEX_CDR_TK_LONGDOUBLE:
      return emit(cdrSize, stream, 8, 16, 0);
    case QEX_CDR_TK_ENUM: {
      int32_t ordinal = 0;
      if (!QEXCdrTypeCode_get_member_ordinal(typeCode, 0, &ordinal)) {
        return 0;
      }
      return emit(cdrSize, stream, 4, 4, static_cast<uint32_t>(ordinal));
    }
    case QEX_CDR_TK_STRING:
      // Length 1, then the terminating zero.
      return emit(cdrSize, stream, 4, 4, 1) && emit(cdrSize, stream, 1, 1, 0);
    case QEX_CDR_TK_WSTRING:
      return emit(cdrSize, stream, 4, 4, 1) && emit(cdrSize, stream, 4, 4, 0);
    default:
      return 0;
  }
}

int QEXCdrTypeCode_selectDefaultDiscriminator(const QEXCdrTypeCode *typeCode, const QEXCdrTypeCode **memberType,
                                              int32_t *discValue, int32_t *memberId) {
  static const char *const METHOD = "QEXCdrTypeCode_selectDefaultDiscriminator";
  QEXCdr_preconditionIn(TC, METHOD, typeCode == ((void *)0), return 0);
  QEXCdr_preconditionIn(TC, METHOD, discValue == ((void *)0), return 0);
  QEXCdrTCKind kind;
  if (!QEXCdrTypeCode_get_kind(typeCode, &kind)) {
    return 0;
  }
  QEXCdr_preconditionIn(TC, METHOD, kind != QEX_CDR_TK_UNION, return 0);
  uint32_t count = 0;
  int32_t defaultIndex = -1;
  QEXCdrTCKind discKind;
  if (!QEXCdrTypeCode_get_member_count(typeCode, &count) || !QEXCdrTypeCode_get_default_index(typeCode, &defaultIndex)) {
    return 0;
  }
  const QEXCdrTypeCode *disc = resolveAlias(QEXCdrTypeCode_get_discriminator_label(typeCode), &discKind);
  if (disc == nullptr) {
    return 0;
  }
  // Every label with its member, in declaration order.
  std::vector<int32_t> labels;
  int32_t smallest = 0;
  int32_t smallestMember = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    uint32_t labelCount = 0;
    if (!QEXCdrTypeCode_get_member_label_count(typeCode, i, &labelCount)) {
      return 0;
    }
    for (int32_t j = 0; j < static_cast<int32_t>(labelCount); ++j) {
      int32_t label = 0;
      if (!QEXCdrTypeCode_get_member_label(typeCode, i, j, &label)) {
        return 0;
      }
      labels.push_back(label);
      if (smallestMember < 0 || label < smallest) {
        smallest = label;
        smallestMember = i;
      }
    }
  }
  std::sort(labels.begin(), labels.end());
  auto used = [&](int64_t v) { return std::binary_search(labels.begin(), labels.end(), v); };

  int32_t selected = -1;
  int32_t value = 0;
  if (defaultIndex != -1 && defaultIndex >= 0 && static_cast<uint32_t>(defaultIndex) < count) {
    // The candidates are the discriminator type's own values; the first no label uses is taken.
    if (discKind == QEX_CDR_TK_ENUM) {
      uint32_t enumerators = 0;
      if (!QEXCdrTypeCode_get_member_count(disc, &enumerators)) {
        return 0;
      }
      for (int32_t e = 0; e < static_cast<int32_t>(enumerators) && selected < 0; ++e) {
        int32_t ordinal = 0;
        if (!QEXCdrTypeCode_get_member_ordinal(disc, e, &ordinal)) {
          return 0;
        }
        if (!used(ordinal)) {
          value = ordinal;
          selected = defaultIndex;
        }
      }
    } else {
      int64_t last = INT32_MAX;
      switch (discKind) {
        case QEX_CDR_TK_BOOLEAN: last = 1; break;
        case QEX_CDR_TK_CHAR:
        case QEX_CDR_TK_OCTET: last = 255; break;
        case QEX_CDR_TK_SHORT: last = INT16_MAX; break;
        case QEX_CDR_TK_USHORT: last = UINT16_MAX; break;
        default: break;
      }
      // Fewer labels than candidates end the walk after at most labels + 1 tries.
      for (int64_t v = 0; v <= last; ++v) {
        if (!used(v)) {
          value = static_cast<int32_t>(v);
          selected = defaultIndex;
          break;
        }
      }
    }
  }
  if (selected < 0) {
    // No default member, or every value used: the smallest label and the first member that has it.
    if (smallestMember < 0) {
      return 0;
    }
    selected = smallestMember;
    value = smallest;
  }
  int32_t id = 0;
  if (!QEXCdrTypeCode_get_representation_id(typeCode, selected, 0, &id)) {
    return 0;
  }
  const QEXCdrTypeCode *type = QEXCdrTypeCode_get_member_type(typeCode, selected);
  if (type == nullptr) {
    return 0;
  }
  *discValue = value;
  if (memberType != nullptr) {
    *memberType = type;
  }
  if (memberId != nullptr) {
    *memberId = id;
  }
  return 1;
}

int QEXCdrTypeCode_initSerializedSample(const QEXCdrTypeCode *typeCode, uint8_t considerMemberHeader,
                                        uint32_t *cdrSize, QEXCdrStream *stream) {
  static const char *const METHOD = "QEXCdrTypeCode_initSerializedSample";
  QEXCdr_preconditionIn(TC, METHOD, considerMemberHeader && cdrSize == ((void *)0), return 0);
  QEXCdr_preconditionIn(TC, METHOD, cdrSize != ((void *)0) && stream != ((void *)0), return 0);
  if (typeCode == nullptr || (cdrSize == nullptr && stream == nullptr)) {
    return 0;
  }
  return initSample(typeCode, considerMemberHeader, cdrSize, stream, 0);
}
