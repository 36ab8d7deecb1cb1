// Type codes as a whole: equality, the writer and reader of the serialized form, stream-form copies,
// the destroyer of static type codes and the whole-type tests.
#include <cstring>

#include "platform/heap.h"
#include "types/type_code.h"
#include "types/type_code_stream.h"

using korvane::types::isStreamForm;

namespace {

constexpr uint32_t TC = QEXCdrLog_SUBMODULE_TYPECODE;
constexpr uint32_t MAX_PART_LENGTH = 0xFFFF;  // every length of the format is 16 bits

// Returns 0 so that a caller can log and report failure in one statement. A function that returns
// a pointer calls it for the log entry alone and returns null itself.
int fail(const char *method, const char *text) {
  QEXCdrLog_preconditionFailedIn(TC, method, text);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Equality
// ---------------------------------------------------------------------------------------------
namespace {

// Return value and answer are separate in all the equality functions: 0 means a query failed or
// the nesting is too deep, and 1 means the comparison was completed, with the result in *equal.
// The helpers call back into this function for nested types, hence the declaration ahead of them.
int equalTypeCodes(const QEXCdrTypeCode *a, const QEXCdrTypeCode *b, uint8_t *equal, int32_t depth);

// Both nested type codes must exist; recursion one level down.
int equalNested(const QEXCdrTypeCode *a, const QEXCdrTypeCode *b, uint8_t *equal, int32_t depth) {
  // A missing nested type code counts as a failed query, even when it is missing on both sides, so
  // it does not make the two types equal.
  if (a == nullptr || b == nullptr) {
    return 0;
  }
  return equalTypeCodes(a, b, equal, depth + 1);
}

// Both return statements leave the enclosing function, not just the macro. The second one reports
// "different" merely by returning 1, so *equal must be 0 wherever this is used. That is why every
// successful nested comparison below is followed by a reset of *equal.
#define QEXCDR_EQ_QUERY(CALL_A, CALL_B, VA, VB) \
  do {                                          \
    if (!(CALL_A) || !(CALL_B)) return 0;       \
    if ((VA) != (VB)) return 1;                 \
  } while (0)

// Two counts that were read (the first must be above 0), then each pair of items in order:
// 0 when a query failed, else 1 with *differ telling whether a difference was found.
template <typename Count, typename Item>
int equalCounted(bool counted, Count a, Count b, Item sameItem, bool *differ) {
  *differ = false;
  // Counts of 2 and 3 give a difference without looking at any item, while 0 and 0 give a failure
  // and not equality. Callers therefore use this only for lists that must hold at least one item.
  if (!counted || a == 0) {
    return 0;
  }
  if (a != b) {
    *differ = true;
    return 1;
  }
  // The comparison goes by position, so the same items in another order are a difference: 1, 2
  // against 2, 1 stops at the first pair.
  for (Count j = 0; j < a; ++j) {
    bool same = false;
    if (!sameItem(j, &same)) {
      return 0;
    }
    if (!same) {
      *differ = true;
      return 1;
    }
  }
  return 1;
}

// Compares the members in index order and stops at the first difference. The caller must have set
// *equal to 0 and compared the kinds. It passes the kind of the first type code, and a struct
// compared with a value type gives the same path either way because structLike covers both.
int equalMembers(const QEXCdrTypeCode *a, const QEXCdrTypeCode *b, QEXCdrTCKind kind, uint8_t *equal,
                 int32_t depth) {
  uint32_t ca = 0, cb = 0;
  // The counts must match before the loop starts, since the loop runs to the first type's count
  // and uses the same index on both sides.
  QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_member_count(a, &ca), QEXCdrTypeCode_get_member_count(b, &cb), ca, cb);
  const bool structLike = kind == QEX_CDR_TK_STRUCT || kind == QEX_CDR_TK_VALUE;
  for (int32_t i = 0; i < static_cast<int32_t>(ca); ++i) {
    const char *na = QEXCdrTypeCode_get_member_name(a, i);
    const char *nb = QEXCdrTypeCode_get_member_name(b, i);
    if (na == nullptr || nb == nullptr) {
      return 0;
    }
    if (strcmp(na, nb) != 0) {
      return 1;
    }
    uint8_t fa = 0, fb = 0;
    // Enum members skip this query. For them the loop compares just the name and, at its end, the
    // ordinal.
    if (kind != QEX_CDR_TK_ENUM) {
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_is_member_required(a, i, &fa), QEXCdrTypeCode_is_member_required(b, i, &fb),
                      fa, fb);
    }
    if (structLike || kind == QEX_CDR_TK_SPARSE) {
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_is_member_key(a, i, &fa), QEXCdrTypeCode_is_member_key(b, i, &fb), fa, fb);
    }
    // These kinds are compared through representation 0 alone: the number of representations, its
    // id, and then the member's type. Sparse members take the fuller route further down, which
    // visits each representation.
    if (structLike || kind == QEX_CDR_TK_UNION) {
      uint16_t ra = 0, rb = 0;
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_representation_count(a, i, &ra),
                      QEXCdrTypeCode_get_representation_count(b, i, &rb), ra, rb);
      int32_t ia = 0, ib = 0;
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_representation_id(a, i, 0, &ia),
                      QEXCdrTypeCode_get_representation_id(b, i, 0, &ib), ia, ib);
      // The nested comparison leaves *equal at 1 when the member types match. It has to go back to
      // 0 before the next query, or a difference in the pointer flag would return 1 with *equal
      // still set and be reported as equality.
      if (!equalNested(QEXCdrTypeCode_get_member_type(a, i), QEXCdrTypeCode_get_member_type(b, i), equal, depth)) {
        return 0;
      }
      if (!*equal) {
        return 1;
      }
      *equal = 0;
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_is_member_pointer(a, i, &fa), QEXCdrTypeCode_is_member_pointer(b, i, &fb), fa,
                      fb);
      // Bit field widths are compared for struct and value members, and union members go without
      // this query.
      if (structLike) {
        int16_t ba = 0, bb = 0;
        QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_member_bitfield_bits(a, i, &ba),
                        QEXCdrTypeCode_get_member_bitfield_bits(b, i, &bb), ba, bb);
      }
    }
    if (structLike || kind == QEX_CDR_TK_SPARSE) {
      int16_t va = 0, vb = 0;
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_member_visibility(a, i, &va), QEXCdrTypeCode_get_member_visibility(b, i, &vb),
                      va, vb);
    }
    bool differ = false;
    if (kind == QEX_CDR_TK_SPARSE) {
      uint16_t ra = 0, rb = 0;
      // If the first query fails the second is not made. The combined result is handed to
      // equalCounted, which turns false into a failure before it looks at the counts.
      const bool counted = QEXCdrTypeCode_get_representation_count(a, i, &ra) &&
                           QEXCdrTypeCode_get_representation_count(b, i, &rb);
      // Uses the outer *equal as scratch space, copies the result out and clears it again, so that
      // a difference found in a later representation or member is not hidden by an earlier match.
      auto sameRepresentation = [&](uint16_t j, bool *same) {
        if (!QEXCdrTypeCode_equalRepresentation(a, b, i, j, equal)) {
          return false;
        }
        *same = *equal != 0;
        *equal = 0;
        return true;
      };
      if (!equalCounted(counted, ra, rb, sameRepresentation, &differ)) {
        return 0;
      }
      if (differ) {
        return 1;
      }
    }
    if (kind == QEX_CDR_TK_UNION) {
      uint32_t la = 0, lb = 0;
      const bool counted =
          QEXCdrTypeCode_get_member_label_count(a, i, &la) && QEXCdrTypeCode_get_member_label_count(b, i, &lb);
      // Labels are 32-bit values compared pairwise in stored order. Two union members with labels
      // 1, 2 and 2, 1 are thus different, although they select the same cases.
      auto sameLabel = [&](uint32_t j, bool *same) {
        int32_t xa = 0, xb = 0;
        if (!QEXCdrTypeCode_get_member_label(a, i, static_cast<int32_t>(j), &xa) ||
            !QEXCdrTypeCode_get_member_label(b, i, static_cast<int32_t>(j), &xb)) {
          return false;
        }
        *same = xa == xb;
        return true;
      };
      if (!equalCounted(counted, la, lb, sameLabel, &differ)) {
        return 0;
      }
      if (differ) {
        return 1;
      }
    }
    // Ordinals are compared as well as names, so two enums with the same names but different
    // numbering are not equal.
    if (kind == QEX_CDR_TK_ENUM) {
      int32_t oa = 0, ob = 0;
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_member_ordinal(a, i, &oa), QEXCdrTypeCode_get_member_ordinal(b, i, &ob), oa,
                      ob);
    }
  }
  *equal = 1;
  return 1;
}

// Goes from cheap tests to costly ones: kind, extensibility, name, nested types, members. Clearing
// *equal first lets every early return of 1 mean "different". It stays 0 on failure too, unless a
// nested comparison had just set it, so callers must test the return value before they read it.
int equalTypeCodes(const QEXCdrTypeCode *a, const QEXCdrTypeCode *b, uint8_t *equal, int32_t depth) {
  *equal = 0;
  // The limit bounds the recursion, so a type code that refers back to itself ends in a failure
  // and not in a stack overflow.
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    return 0;
  }
  QEXCdrTCKind ka, kb;
  if (!QEXCdrTypeCode_get_kind(a, &ka) || !QEXCdrTypeCode_get_kind(b, &kb)) {
    return 0;
  }
  // A struct and a value type may be equal to each other if everything after this test matches.
  // All other kinds must match exactly: a union against a struct returns here with *equal at 0.
  auto structOrValue = [](QEXCdrTCKind k) { return k == QEX_CDR_TK_STRUCT || k == QEX_CDR_TK_VALUE; };
  if (ka != kb && !(structOrValue(ka) && structOrValue(kb))) {
    return 1;
  }
  QEXCdrExtensibilityKind ea, eb;
  QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_extensibility_kind(a, &ea), QEXCdrTypeCode_get_extensibility_kind(b, &eb), ea,
                  eb);
  switch (ka) {
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_UNION:
    case QEX_CDR_TK_ENUM:
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_SPARSE: {
      const char *na = QEXCdrTypeCode_get_name(a);
      const char *nb = QEXCdrTypeCode_get_name(b);
      if (na == nullptr || nb == nullptr) {
        return 0;
      }
      if (strcmp(na, nb) != 0) {
        return 1;
      }
      // A union is told apart by its default index and discriminator type. The other named kinds
      // here, apart from enums, are compared by base type and type modifier. Both routes leave
      // *equal at 0, as equalMembers needs.
      if (ka == QEX_CDR_TK_UNION) {
        int32_t da = 0, db = 0;
        QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_default_index(a, &da), QEXCdrTypeCode_get_default_index(b, &db), da, db);
        if (!equalNested(QEXCdrTypeCode_get_discriminator_label(a), QEXCdrTypeCode_get_discriminator_label(b), equal,
                         depth)) {
          return 0;
        }
        if (!*equal) {
          return 1;
        }
        *equal = 0;
      } else if (ka != QEX_CDR_TK_ENUM) {
        if (!equalNested(QEXCdrTypeCode_get_concrete_base_type(a), QEXCdrTypeCode_get_concrete_base_type(b), equal,
                         depth)) {
          return 0;
        }
        if (!*equal) {
          return 1;
        }
        *equal = 0;
        int16_t ma = 0, mb = 0;
        QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_type_modifier(a, &ma), QEXCdrTypeCode_get_type_modifier(b, &mb), ma, mb);
      }
      return equalMembers(a, b, ka, equal, depth);
    }
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_SEQUENCE:
    case QEX_CDR_TK_ARRAY:
    case QEX_CDR_TK_WSTRING: {
      // Arrays have no single length to query. Their dimensions are compared below, after the
      // element type. For the other three kinds the length takes part in equality, so sequences of
      // 10 and 20 of the same element type differ.
      if (ka != QEX_CDR_TK_ARRAY) {
        uint32_t la = 0, lb = 0;
        QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_length(a, &la), QEXCdrTypeCode_get_length(b, &lb), la, lb);
      }
      if (ka == QEX_CDR_TK_SEQUENCE || ka == QEX_CDR_TK_ARRAY) {
        if (!equalNested(QEXCdrTypeCode_get_content_type(a), QEXCdrTypeCode_get_content_type(b), equal, depth)) {
          return 0;
        }
        if (!*equal) {
          return 1;
        }
        *equal = 0;
      }
      if (ka == QEX_CDR_TK_ARRAY) {
        uint32_t da = 0, db = 0;
        const bool counted =
            QEXCdrTypeCode_get_array_dimension_count(a, &da) && QEXCdrTypeCode_get_array_dimension_count(b, &db);
        // Dimensions are compared in order: [2][3] and [3][2] both have two dimensions, but the
        // first pair, 2 and 3, already differs.
        auto sameDimension = [&](uint32_t i, bool *same) {
          uint32_t xa = 0, xb = 0;
          if (!QEXCdrTypeCode_get_array_dimension(a, static_cast<int32_t>(i), &xa) ||
              !QEXCdrTypeCode_get_array_dimension(b, static_cast<int32_t>(i), &xb)) {
            return false;
          }
          *same = xa == xb;
          return true;
        };
        bool differ = false;
        if (!equalCounted(counted, da, db, sameDimension, &differ)) {
          return 0;
        }
        if (differ) {
          return 1;
        }
      }
      break;
    }
    // An alias is not looked through: its name and pointer flag count, so two aliases of the same
    // type with different names are different, and so are an alias and its own target.
    case QEX_CDR_TK_ALIAS: {
      const char *na = QEXCdrTypeCode_get_name(a);
      const char *nb = QEXCdrTypeCode_get_name(b);
      if (na == nullptr || nb == nullptr) {
        return 0;
      }
      if (strcmp(na, nb) != 0) {
        return 1;
      }
      if (!equalNested(QEXCdrTypeCode_get_content_type(a), QEXCdrTypeCode_get_content_type(b), equal, depth)) {
        return 0;
      }
      if (!*equal) {
        return 1;
      }
      *equal = 0;
      uint8_t pa = 0, pb = 0;
      QEXCDR_EQ_QUERY(QEXCdrTypeCode_is_alias_pointer(a, &pa), QEXCdrTypeCode_is_alias_pointer(b, &pb), pa, pb);
      break;
    }
    // For the remaining kinds there is nothing more to compare, and a matching kind and
    // extensibility make them equal.
    default:
      break;
  }
  *equal = 1;
  return 1;
}

}  // namespace

int QEXCdrTypeCode_equal(const QEXCdrTypeCode *self, const QEXCdrTypeCode *typeCode, uint8_t *equal) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_equal",
                        self == ((void *)0) || typeCode == ((void *)0) || equal== ((void *)0), return 0);
  return equalTypeCodes(self, typeCode, equal, 0);
}

int QEXCdrTypeCode_equalRepresentation(const QEXCdrTypeCode *self, const QEXCdrTypeCode *typeCode,
                                       int32_t memberIndex, int32_t repIndex, uint8_t *equal) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_equalRepresentation",
                        self == ((void *)0) || typeCode == ((void *)0) || equal== ((void *)0), return 0);
  *equal = 0;
  // Compares the id, then the type, then the pointer flag and bit field width of one
  // representation. The index pair is used on both sides, so the caller must already know that
  // both members have that many representations, as equalMembers does by comparing the counts
  // first.
  int32_t ia = 0, ib = 0;
  QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_representation_id(self, memberIndex, repIndex, &ia),
                  QEXCdrTypeCode_get_representation_id(typeCode, memberIndex, repIndex, &ib), ia, ib);
  if (!equalNested(QEXCdrTypeCode_get_representation_type(self, memberIndex, repIndex),
                   QEXCdrTypeCode_get_representation_type(typeCode, memberIndex, repIndex), equal, 0)) {
    return 0;
  }
  if (!*equal) {
    return 1;
  }
  *equal = 0;
  uint8_t pa = 0, pb = 0;
  QEXCDR_EQ_QUERY(QEXCdrTypeCode_is_representation_pointer(self, memberIndex, repIndex, &pa),
                  QEXCdrTypeCode_is_representation_pointer(typeCode, memberIndex, repIndex, &pb), pa, pb);
  int16_t ba = 0, bb = 0;
  QEXCDR_EQ_QUERY(QEXCdrTypeCode_get_representation_bitfield_bits(self, memberIndex, repIndex, &ba),
                  QEXCdrTypeCode_get_representation_bitfield_bits(typeCode, memberIndex, repIndex, &bb), ba, bb);
  *equal = 1;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Stream-form type codes as blocks
// ---------------------------------------------------------------------------------------------
int32_t QEXCdrTypeCode_length(const QEXCdrTypeCode *self) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_length", self == ((void *)0), return -1);
  // Only the serialized form has a byte length of its own. A type code built from structures gives
  // -1, which callers must test before using the result as a size.
  if (!isStreamForm(self)) {
    return -1;
  }
  QEXCdrStream s;
  return QEXCdrTypeCode_initStreamReader(self, &s);
}

int QEXCdrTypeCode_initialize_stream(QEXCdrTypeCode *typeCode, uint16_t length) {
  static const char *const METHOD = "QEXCdrTypeCode_initialize_stream";
  // Six bytes are the header: a 4-byte word with the marker and a 2-byte body length. A shorter
  // block could not hold it, and length - 6 would wrap around.
  if (length < (sizeof (int32_t) + sizeof (uint16_t))) {
    return fail(METHOD, "length < (sizeof (QEXCdrLong) + sizeof (QEXCdrUnsignedShort))");
  }
  QEXCdr_preconditionIn(TC, METHOD, typeCode == ((void *)0), return 0);
  // The header is written in the host's byte order, so the marker reads back as set and the length
  // needs no swap. For a length of 100 the stored body length is 94. The bytes after the header
  // are not touched, so the block states a capacity but holds no type yet.
  uint32_t word = QEX_CDR_TYPE_CODE_STREAM_MARKER;
  uint16_t body = static_cast<uint16_t>(length - 6);
  char *bytes = reinterpret_cast<char *>(typeCode);
  memcpy(bytes, &word, 4);
  memcpy(bytes + 4, &body, 2);
  return 1;
}

// The block belongs to the caller, and its header is ready for copy_stream. Null is returned for a
// length below 6 or when the allocation fails. The result of initialize_stream needs no test,
// because both things it can reject were ruled out before.
QEXCdrTypeCode *QEXCdrTypeCode_create_stream(uint16_t length) {
  if (length < (sizeof (int32_t) + sizeof (uint16_t))) {
    fail("QEXCdrTypeCode_create_stream", "length < (sizeof (QEXCdrLong) + sizeof (QEXCdrUnsignedShort))");
    return nullptr;
  }
  char *bytes = nullptr;
  if (QEXOsapiHeap_allocateArray(&bytes, length, "char") == nullptr) {
    return nullptr;
  }
  QEXCdrTypeCode *tc = reinterpret_cast<QEXCdrTypeCode *>(bytes);
  QEXCdrTypeCode_initialize_stream(tc, length);
  return tc;
}

int QEXCdrTypeCode_copy_stream(QEXCdrTypeCode *dst, const QEXCdrTypeCode *src) {
  static const char *const METHOD = "QEXCdrTypeCode_copy_stream";
  QEXCdr_preconditionIn(TC, METHOD, dst == ((void *)0) || src == ((void *)0), return 0);
  // The destination's own header tells how much room it has, so dst must have been set up as a
  // stream-form type code before this call. A negative length means that one of the two is not in
  // that form.
  int32_t lengthSrc = QEXCdrTypeCode_length(src);
  int32_t lengthDst = QEXCdrTypeCode_length(dst);
  QEXCdr_preconditionIn(TC, METHOD, lengthSrc < 0 || lengthDst < 0, return 0);
  // The copy brings the source's header along, so afterwards dst states the source's length and
  // not its former capacity. After copying 40 bytes into a block of 100, a further copy of 60
  // bytes is refused unless the header is initialized again.
  if (lengthDst < lengthSrc) {
    QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_s,
                "dst type code size < src type code size");
    return 0;
  }
  // memmove keeps the copy correct when the two blocks overlap or are the same.
  memmove(dst, src, static_cast<size_t>(lengthSrc));
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_deserializeTypeCode(void *context, QEXCdrTypeCode **typeCode, QEXCdrStream *stream,
                                       REDAFastBufferPool *pool) {
  // All checks on the incoming data come before a pool buffer is taken, so the early failures have
  // nothing to give back. *typeCode is set on success alone, and then it points to a buffer taken
  // from the pool, holding a copy in the sender's byte order.
  static const char *const METHOD = "QEXCdrTypeCode_deserializeTypeCode";
  (void)context;
  if (typeCode == nullptr || stream == nullptr) {
    return 0;
  }
  // The type code carries its own byte order, which may differ from that of the surrounding
  // stream. The swap state is changed to read the header, and each later return goes through done
  // to restore it, or the data after the type code would be read in the wrong order.
  const int32_t savedSwap = stream->_needByteSwap;
  const uint8_t savedEndian = stream->_endian;
  auto done = [&](int ok) {
    stream->_needByteSwap = savedSwap;
    stream->_endian = savedEndian;
    return ok;
  };
  // This one size check covers both header reads below, whose results are not tested.
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 6)) {
    return done(0);
  }
  char *first = stream->_currentPosition;
  uint32_t native;
  memcpy(&native, first, 4);
  // The marker is found by a native read when the writer had this host's byte order. If it is not
  // there, the bytes are in the opposite order and the header fields must be swapped.
  stream->_needByteSwap = (native & QEX_CDR_TYPE_CODE_STREAM_MARKER) ? 0 : 1;
  uint32_t kindWord = 0;
  uint16_t bodyLength = 0;
  QEXCdrStream_deserialize4ByteFast(stream, &kindWord);
  QEXCdrStream_deserialize2ByteFast(stream, &bodyLength);
  if (pool == nullptr) {
    QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_s, "unmatched type code");
    return done(0);
  }
  // The full size is the header plus the body, so a body length of 94 needs a pool buffer of at
  // least 100 bytes.
  const int32_t total = 6 + static_cast<int32_t>(bodyLength);
  const int32_t bufferSize = REDAFastBufferPool_getBufferSize(pool);
  if (bufferSize < total) {
    QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_s, "unmatched type code");
    return done(0);
  }
  // The type code must lie inside what carried it (the stream's window is the parameter), and its
  // whole tree is checked here once, so that the accessors can read it.
  const int64_t available = static_cast<int64_t>(stream->_bufferLength) - (first - stream->_buffer);
  if (!QEXCdrTypeCode_validateStream(first, static_cast<uint32_t>(available), nullptr)) {
    QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_WARNING, METHOD, &QEXCdrLog_WIRE_DATA_DROPPED_s, "type code");
    return done(0);
  }
  void *buffer = REDAFastBufferPool_getBuffer(pool);
  if (buffer == nullptr) {
    QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "running out of resources");
    return done(0);
  }
  QEXCdrTypeCode *tc = static_cast<QEXCdrTypeCode *>(buffer);
  // The buffer is first dressed as an empty stream-form type code, because copy_stream takes the
  // destination's capacity from its header. The cap is needed since the length parameter has 16
  // bits: a pool buffer of 70000 bytes is announced as 65535.
  const uint16_t initial = static_cast<uint16_t>(bufferSize > 0xFFFF ? 0xFFFF : bufferSize);
  if (!QEXCdrTypeCode_initialize_stream(tc, initial)) {
    REDAFastBufferPool_returnBuffer(pool, buffer);
    QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "type code size not valid");
    return done(0);
  }
  // From the moment the buffer is taken, each failure must return it to the pool before leaving.
  // The source is copied from its first byte, header included, which replaces the temporary
  // header.
  if (!QEXCdrTypeCode_copy_stream(tc, reinterpret_cast<const QEXCdrTypeCode *>(first))) {
    REDAFastBufferPool_returnBuffer(pool, buffer);
    return done(0);
  }
  *typeCode = tc;
  return done(1);
}

// ---------------------------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------------------------
namespace {

// One walk serves both the sizes and the bytes: with a stream it writes, without one it counts from
// an absolute offset.
struct Out {
  QEXCdrStream *stream;   // null: counting
  uint64_t offset;        // counting: the absolute offset reached
  // Read just when writing; the counting entry points leave it at 0.
  uint32_t maxSize;
};

// The formula needs n to be a power of two: with n = 4, offset 5 becomes (5 + 3) & ~3 = 8, and 8
// stays 8. Counting must pad exactly as the stream does, or the sizes it reports would not match
// the bytes written.
int outAlign(Out *o, int n) {
  if (o->stream == nullptr) {
    o->offset = (o->offset + static_cast<uint64_t>(n) - 1) & ~static_cast<uint64_t>(n - 1);
    return 1;
  }
  return QEXCdrStream_align_ex(o->stream, n, 1);
}

// Aligns a value to its own size before writing it, so a part's size depends on where it begins.
// The size must be 1, 2 or 4, since anything else would be written as 4 bytes. The space check
// comes after the alignment because padding uses up room too.
int outPut(Out *o, const void *value, int size) {
  if (!outAlign(o, size)) {
    return 0;
  }
  if (o->stream == nullptr) {
    o->offset += static_cast<uint64_t>(size);
    return 1;
  }
  if (!QEXCdrStream_checkSize(o->stream, size)) {
    return 0;
  }
  switch (size) {
    case 1: QEXCdrStream_serialize1ByteFast(o->stream, value); break;
    case 2: QEXCdrStream_serialize2ByteFast(o->stream, value); break;
    default: QEXCdrStream_serialize4ByteFast(o->stream, value); break;
  }
  return 1;
}

// Raw bytes get no alignment of their own. Whoever needs the block to start on a boundary aligns
// first, as writeTypeCode does.
int outBytes(Out *o, const void *bytes, uint32_t size) {
  if (o->stream == nullptr) {
    o->offset += size;
    return 1;
  }
  if (!QEXCdrStream_checkSize(o->stream, static_cast<int32_t>(size))) {
    return 0;
  }
  memcpy(o->stream->_currentPosition, bytes, size);
  o->stream->_currentPosition += size;
  return 1;
}

int outString(Out *o, const char *text) {
  if (text == nullptr) {
    return 0;
  }
  // The stored length includes the terminating zero: "abc" is written as length 4 and four bytes,
  // 8 in all from an aligned offset. A null name fails the write, while an empty one is valid and
  // has length 1.
  size_t n = strlen(text) + 1;
  if (n > MAX_PART_LENGTH) {
    return 0;
  }
  uint32_t length = static_cast<uint32_t>(n);
  return outPut(o, &length, 4) && outBytes(o, text, length);
}

uint64_t outOffset(const Out *o) {
  return o->stream == nullptr ? o->offset : static_cast<uint64_t>(QEXCdrStream_getCurrentPositionOffset(o->stream));
}

// A count, then one value (kept inline when the count is 1) or the values of an array: the form of
// array dimensions and union labels.
template <typename T>
int outCounted(Out *o, uint32_t count, const T *single, const T *array) {
  // A count of 0 writes the count and nothing else. With a count of 1 the array is not looked at
  // and may be null. Above 1 it must be there. Values are always written as 4 bytes, so T has to
  // be a 4-byte type.
  if (!outPut(o, &count, 4)) {
    return 0;
  }
  if (count == 1) {
    return outPut(o, single, 4);
  }
  if (count > 1 && array == nullptr) {
    return 0;
  }
  for (uint32_t i = 0; count > 1 && i < count; ++i) {
    if (!outPut(o, &array[i], 4)) {
      return 0;
    }
  }
  return 1;
}

int writeTypeCode(Out *o, const QEXCdrTypeCode *tc, int32_t depth);
int writeBody(Out *o, const QEXCdrTypeCode *tc, int32_t depth);
int writeMemberBody(Out *o, const QEXCdrTypeCode *tc, QEXCdrTCKind kind, int32_t i, int32_t depth);
int writeRepresentationBody(Out *o, const QEXCdrTypeCodeMember *m, int32_t j, int32_t depth);

// A 16-bit length and the part it announces. The part is walked once: the length is written as a
// placeholder and filled in once the part's end is known, so nested parts are not measured again at
// every level. A part above 65535 bytes fails the write, never leaving a truncated length.
template <typename Part>
int outLengthAndPart(Out *o, Part part) {
  // Alignment comes first so that the saved position is that of the length itself. If outPut did
  // the padding after the position was saved, the final length would land in the padding bytes.
  if (!outAlign(o, 2)) {
    return 0;
  }
  if (o->stream == nullptr) {
    // The part is measured from just after the 2-byte length, so padding at its start or inside it
    // counts as part of it, as in the writing branch below.
    const uint64_t begin = o->offset + 2;
    o->offset = begin;
    return part(o) && o->offset - begin <= MAX_PART_LENGTH;
  }
  char *lengthAt = QEXCdrStream_getCurrentPosition(o->stream);
  uint16_t length = 0;
  if (!outPut(o, &length, 2)) {
    return 0;
  }
  const uint64_t begin = outOffset(o);
  if (!part(o)) {
    return 0;
  }
  const uint64_t size = outOffset(o) - begin;
  if (size > MAX_PART_LENGTH) {
    return 0;
  }
  length = static_cast<uint16_t>(size);
  char *end = QEXCdrStream_getCurrentPosition(o->stream);
  // Steps back to fill in the length, then returns to the end of the part. Without the second move
  // the next field would overwrite the part. The room for the length was already checked when the
  // placeholder was written.
  QEXCdrStream_setCurrentPosition(o->stream, lengthAt);
  QEXCdrStream_serialize2ByteFast(o->stream, &length);
  QEXCdrStream_setCurrentPosition(o->stream, end);
  return 1;
}

// Writes a type code of either form: one already serialized is copied as a block, one built from
// structures is walked. A failure can leave bytes already written in the stream, so the caller
// must discard or rewind them.
int writeTypeCode(Out *o, const QEXCdrTypeCode *tc, int32_t depth) {
  if (tc == nullptr || depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    return 0;
  }
  // The start is taken before the alignment because padding counts towards the limit. A type code
  // that starts at offset 6 uses 2 bytes of padding before its first word.
  const uint64_t start = outOffset(o);
  // No field in the format is aligned to more than 4, so a serialized type code copied to a
  // multiple of 4 keeps its inner padding valid.
  if (!outAlign(o, 4)) {
    return 0;
  }
  const uint64_t padding = outOffset(o) - start;
  if (isStreamForm(tc)) {
    QEXCdrStream reader;
    const int32_t total = QEXCdrTypeCode_initStreamReader(tc, &reader);
    uint32_t word;
    memcpy(&word, tc, 4);
    if (word == 0xFFFFFFFFu && total == 6) {
      return 0;
    }
    // The size of a block is known beforehand, so the limit is tested before copying. For the
    // walked form below it can be tested only once the whole part has been written.
    if (o->stream != nullptr && padding + static_cast<uint64_t>(total) > o->maxSize) {
      return 0;
    }
    // Copied as it stands: its marker keeps telling its byte order.
    return outBytes(o, tc, static_cast<uint32_t>(total));
  }
  QEXCdrTCKind kind = static_cast<QEXCdrTCKind>(tc->_kind & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK);
  // Modifier bits are dropped from the written word and the marker is added. Final and mutable are
  // put back for the four kinds named here, so for other kinds, sparse among them, these flags do
  // not reach the output.
  uint32_t word = (tc->_kind & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK) | QEX_CDR_TYPE_CODE_STREAM_MARKER;
  if (kind == QEX_CDR_TK_STRUCT || kind == QEX_CDR_TK_VALUE || kind == QEX_CDR_TK_ENUM || kind == QEX_CDR_TK_UNION) {
    word |= tc->_kind & (QEX_CDR_TYPE_CODE_FINAL | QEX_CDR_TYPE_CODE_MUTABLE);
  }
  if (!outPut(o, &word, 4)) {
    return 0;
  }
  auto body = [&](Out *out) { return writeBody(out, tc, depth); };
  if (!outLengthAndPart(o, body)) {
    return 0;
  }
  // Nested type codes make this same test on their own size. Counting has no limit other than the
  // 16-bit part lengths.
  return o->stream == nullptr || outOffset(o) - start <= o->maxSize;
}

// The order of the writes is the serialized layout, and the size queries run this same code. A
// change here alters the format and the reported sizes together, and has to match what reads the
// format.
int writeBody(Out *o, const QEXCdrTypeCode *tc, int32_t depth) {
  QEXCdrTCKind kind = static_cast<QEXCdrTCKind>(tc->_kind & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK);
  switch (kind) {
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING:
      return outPut(o, &tc->_length, 4);
    case QEX_CDR_TK_SEQUENCE:
      return outPut(o, &tc->_length, 4) && writeTypeCode(o, tc->_typeCode, depth + 1);
    // An array with one dimension keeps it in _length, and one with several keeps them in
    // _dimensions. outCounted picks between them by the count.
    case QEX_CDR_TK_ARRAY:
      return outCounted(o, tc->_dimensionCount, &tc->_length, tc->_dimensions) &&
             writeTypeCode(o, tc->_typeCode, depth + 1);
    case QEX_CDR_TK_ALIAS:
      return outString(o, tc->_name) && outPut(o, &tc->_isPointer, 1) && writeTypeCode(o, tc->_typeCode, depth + 1);
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_UNION:
    case QEX_CDR_TK_ENUM:
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_SPARSE: {
      if (!outString(o, tc->_name)) {
        return 0;
      }
      // The default index and the type held in _typeCode go between the name and the member count.
      // A union without that type fails, as writeTypeCode rejects null.
      if (kind == QEX_CDR_TK_UNION &&
          (!outPut(o, &tc->_defaultIndex, 4) || !writeTypeCode(o, tc->_typeCode, depth + 1))) {
        return 0;
      }
      if (kind == QEX_CDR_TK_VALUE || kind == QEX_CDR_TK_SPARSE) {
        // The base type has a fixed place in the layout, so a type without a base writes the null
        // type code there. Leaving it out would shift every field after it.
        const QEXCdrTypeCode *base = tc->_typeCode != nullptr ? tc->_typeCode : &QEX_CDR_NULL_TYPE_CODE;
        if (!outPut(o, &tc->_typeModifier, 2) || !writeTypeCode(o, base, depth + 1)) {
          return 0;
        }
      }
      if (!outPut(o, &tc->_memberCount, 4)) {
        return 0;
      }
      // A member count without a member array cannot be written, whereas a count of 0 is valid
      // with no array.
      if (tc->_memberCount > 0 && tc->_members == nullptr) {
        return 0;
      }
      // Every member is preceded by its own 16-bit length, so each is limited to 65535 bytes, as
      // is the body that holds them all.
      for (uint32_t i = 0; i < tc->_memberCount; ++i) {
        auto member = [&](Out *out) { return writeMemberBody(out, tc, kind, static_cast<int32_t>(i), depth); };
        if (!outLengthAndPart(o, member)) {
          return 0;
        }
      }
      return 1;
    }
    // The other kinds have an empty body. A static type code of such a kind takes 6 bytes: the
    // 4-byte word and a length of 0.
    default:
      return 1;
  }
}

// The caller must have made sure that i lies below the member count and that the member array
// exists, because the array is indexed without a check. The length before the member is the
// caller's work too.
int writeMemberBody(Out *o, const QEXCdrTypeCode *tc, QEXCdrTCKind kind, int32_t i, int32_t depth) {
  const QEXCdrTypeCodeMember *m = &tc->_members[i];
  if (!outString(o, m->_name)) {
    return 0;
  }
  switch (kind) {
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_VALUE: {
      // Struct and value members store the key property as a plain 0 or 1, while sparse members
      // store the flags byte unchanged.
      uint8_t key = QEXCdrTypeCodeMember_flagsAreKey(m->_flags) ? 1 : 0;
      if (!outPut(o, &m->_isPointer, 1) || !outPut(o, &m->_bits, 2) || !outPut(o, &key, 1)) {
        return 0;
      }
      if (kind == QEX_CDR_TK_VALUE && !outPut(o, &m->_visibility, 2)) {
        return 0;
      }
      return writeTypeCode(o, m->_typeCode, depth + 1);
    }
    // A union member with one label has it inline in _label, so _labels may be null then.
    case QEX_CDR_TK_UNION:
      return outPut(o, &m->_isPointer, 1) && outCounted(o, m->_labelCount, &m->_label, m->_labels) &&
             writeTypeCode(o, m->_typeCode, depth + 1);
    case QEX_CDR_TK_ENUM:
      return outPut(o, &m->_ordinal, 4);
    case QEX_CDR_TK_SPARSE: {
      if (!outPut(o, &m->_flags, 1) || !outPut(o, &m->_visibility, 2) || !outPut(o, &m->_representationCount, 2)) {
        return 0;
      }
      // Each representation gets its own length inside the member's part, so a representation must
      // fit in the member's 65535 bytes as well as in its own.
      for (int32_t j = 0; j < m->_representationCount; ++j) {
        auto rep = [&](Out *out) { return writeRepresentationBody(out, m, j, depth); };
        if (!outLengthAndPart(o, rep)) {
          return 0;
        }
      }
      return 1;
    }
    // Reached for kinds that have no members, and makes a member query or write on such a type
    // fail.
    default:
      return 0;
  }
}

int writeRepresentationBody(Out *o, const QEXCdrTypeCodeMember *m, int32_t j, int32_t depth) {
  // A sparse member without an array keeps its single representation in its own fields. This
  // gathers them into the same shape so that both cases share the writes below. A count of 2
  // without an array fails at j = 1, as there is no second one to take.
  QEXCdrTypeCodeRepresentation inlineRep{m->_id, m->_isPointer, m->_bits, m->_typeCode};
  const QEXCdrTypeCodeRepresentation *r = nullptr;
  if (m->_representations != nullptr) {
    r = &m->_representations[j];
  } else if (j == 0) {
    r = &inlineRep;
  } else {
    return 0;
  }
  // Ids are written as 16 bits and the upper half is dropped: 0x12345 becomes 0x2345, and -1
  // becomes 0xFFFF.
  uint16_t id = static_cast<uint16_t>(static_cast<uint32_t>(r->_id) & 0xFFFF);
  return outPut(o, &id, 2) && outPut(o, &r->_isPointer, 1) && outPut(o, &r->_bits, 2) &&
         writeTypeCode(o, r->_typeCode, depth + 1);
}

// The static members and representations that the size and write entry points address.
int staticMemberOf(const QEXCdrTypeCode *self, int32_t memberIndex, QEXCdrTCKind *kind) {
  // Stream-form type codes are refused because the callers go on to index _members directly, and a
  // serialized block has no such field. The null test must stay first, and the index is tested for
  // being negative before it is converted to unsigned. *kind may be used only when this returns 1.
  if (self == nullptr || isStreamForm(self) || !QEXCdrTypeCode_get_kind(self, kind) || self->_members == nullptr ||
      memberIndex < 0 || static_cast<uint32_t>(memberIndex) >= self->_memberCount) {
    return 0;
  }
  return 1;
}

uint32_t maxSizeOf(const void *maxSize) {
  uint32_t value;
  // Copying the bytes avoids any demand on the alignment of the caller's pointer. It must point to
  // 4 readable bytes.
  memcpy(&value, maxSize, sizeof(value));
  return value;
}

}  // namespace

// Gives the size of the body without the kind word and length. offset is where the body would
// begin, and it matters because of padding: a string's 4-byte bound takes 4 bytes from offset 8,
// but 6 from offset 6. *size is left alone on failure.
int QEXCdrTypeCode_getSerializedBodySize(const QEXCdrTypeCode *self, uint32_t offset, uint32_t *size) {
  if (self == nullptr || size == nullptr || isStreamForm(self)) {
    return 0;
  }
  Out count{nullptr, offset, 0};
  if (!writeBody(&count, self, 0) || count.offset - offset > MAX_PART_LENGTH) {
    return 0;
  }
  *size = static_cast<uint32_t>(count.offset - offset);
  return 1;
}

// Measures the member without its 2-byte length, so serializeMember writes that much more. For an
// enum member named "A" from offset 2, the name length ends at 8, the text at 10 and the ordinal
// at 16 after padding, which gives 14.
int QEXCdrTypeCode_getMemberSerializedSize(const QEXCdrTypeCode *self, int32_t memberIndex, uint32_t offset,
                                           uint32_t *size) {
  QEXCdrTCKind kind;
  if (size == nullptr || !staticMemberOf(self, memberIndex, &kind)) {
    return 0;
  }
  Out count{nullptr, offset, 0};
  if (!writeMemberBody(&count, self, kind, memberIndex, 0) || count.offset - offset > MAX_PART_LENGTH) {
    return 0;
  }
  *size = static_cast<uint32_t>(count.offset - offset);
  return 1;
}

int QEXCdrTypeCode_getRepresentationSerializedSize(const QEXCdrTypeCode *self, int32_t memberIndex,
                                                   int32_t repIndex, uint32_t offset, uint32_t *size) {
  QEXCdrTCKind kind;
  // Only sparse types have representations to measure, and the kind must be known before the
  // member's representation count is used as the limit. The order of these tests also makes sure
  // that the member index is valid before the array is indexed.
  if (size == nullptr || !staticMemberOf(self, memberIndex, &kind) || kind != QEX_CDR_TK_SPARSE || repIndex < 0 ||
      repIndex >= self->_members[memberIndex]._representationCount) {
    return 0;
  }
  Out count{nullptr, offset, 0};
  if (!writeRepresentationBody(&count, &self->_members[memberIndex], repIndex, 0) ||
      count.offset - offset > MAX_PART_LENGTH) {
    return 0;
  }
  *size = static_cast<uint32_t>(count.offset - offset);
  return 1;
}

int QEXCdrTypeCode_serializeTypeCode(void *endpointData, const QEXCdrTypeCode *typeCode, QEXCdrStream *stream,
                                     int serializeEncapsulation, QEXEncapsulationId encapsulationId,
                                     int serializeSample, void *maxSize) {
  (void)endpointData;
  (void)serializeEncapsulation;
  (void)encapsulationId;
  (void)serializeSample;
  // maxSize is required, and it points to a 32-bit limit for the bytes of the type code together
  // with the padding before it.
  if (maxSize == nullptr || typeCode == nullptr || stream == nullptr) {
    return 0;
  }
  Out o{stream, 0, maxSizeOf(maxSize)};
  return writeTypeCode(&o, typeCode, 0);
}

int QEXCdrTypeCode_serializeMember(void *endpointData, const QEXCdrTypeCode *self, int32_t memberIndex,
                                   QEXCdrStream *stream, int serializeEncapsulation,
                                   QEXEncapsulationId encapsulationId, int serializeSample, void *maxSize) {
  (void)endpointData;
  (void)serializeEncapsulation;
  (void)encapsulationId;
  (void)serializeSample;
  QEXCdrTCKind kind;
  if (maxSize == nullptr || stream == nullptr || !staticMemberOf(self, memberIndex, &kind)) {
    return 0;
  }
  Out o{stream, 0, maxSizeOf(maxSize)};
  // The length goes in front of the member here, just as writeBody does it, so the output has the
  // same shape as a member inside a whole type code.
  auto member = [&](Out *out) { return writeMemberBody(out, self, kind, memberIndex, 0); };
  return outLengthAndPart(&o, member);
}

int QEXCdrTypeCode_serializeRepresentation(void *endpointData, const QEXCdrTypeCode *self, int32_t memberIndex,
                                           int32_t repIndex, QEXCdrStream *stream, int serializeEncapsulation,
                                           QEXEncapsulationId encapsulationId, int serializeSample,
                                           void *maxSize) {
  (void)endpointData;
  (void)serializeEncapsulation;
  (void)encapsulationId;
  (void)serializeSample;
  QEXCdrTCKind kind;
  if (maxSize == nullptr || stream == nullptr || !staticMemberOf(self, memberIndex, &kind) ||
      kind != QEX_CDR_TK_SPARSE || repIndex < 0 || repIndex >= self->_members[memberIndex]._representationCount) {
    return 0;
  }
  Out o{stream, 0, maxSizeOf(maxSize)};
  // Takes the same path as a representation written inside a sparse member, with its length in
  // front. The index tests above guard the array access in this lambda.
  auto rep = [&](Out *out) { return writeRepresentationBody(out, &self->_members[memberIndex], repIndex, 0); };
  return outLengthAndPart(&o, rep);
}

// ---------------------------------------------------------------------------------------------
// Destroyer
// ---------------------------------------------------------------------------------------------
namespace {

void destroyNested(QEXCdrTypeCode **tc) {
  // Primitive type codes are not freed, only unlinked. Clearing the pointer in both cases leaves
  // no reference to a freed type behind.
  if (*tc != nullptr && !QEXCdrTypeCode_isPrimitive(*tc)) {
    QEXCdrTypeCode_destroyTypeCode(*tc);
  }
  *tc = nullptr;
}

}  // namespace

// Frees the whole tree, with its members, names, labels, dimensions and nested types, and finally
// self, so the caller's pointer is invalid afterwards. Each nested type that is not primitive must
// be referenced from one place only, or it would be freed twice.
void QEXCdrTypeCode_destroyTypeCode(QEXCdrTypeCode *self) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_destroyTypeCode", self == ((void *)0), return);
  if (self->_members != nullptr) {
    for (uint32_t i = 0; i < self->_memberCount; ++i) {
      QEXCdrTypeCodeMember *m = &self->_members[i];
      destroyNested(&m->_typeCode);
      QEXOsapiHeap_freeString(m->_name);
      m->_name = nullptr;
      // A single label is stored inside the member, so an array is there to free only from two
      // labels up. The dimensions below follow the same rule.
      if (m->_labelCount > 1) {
        QEXOsapiHeap_freeArray(m->_labels);
        m->_labels = nullptr;
      }
    }
    QEXOsapiHeap_freeArray(self->_members);
    self->_members = nullptr;
  }
  self->_memberCount = 0;
  QEXOsapiHeap_freeString(self->_name);
  self->_name = nullptr;
  if (self->_dimensionCount > 1) {
    QEXOsapiHeap_freeArray(self->_dimensions);
    self->_dimensions = nullptr;
  }
  self->_dimensionCount = 0;
  // Covers whatever the kind keeps in _typeCode: an element, alias target, discriminator or base
  // type. It must come before self is freed, since the pointer lives in self.
  destroyNested(&self->_typeCode);
  QEXOsapiHeap_freeStructure(self);
}

// ---------------------------------------------------------------------------------------------
// Whole-type tests
// ---------------------------------------------------------------------------------------------
namespace {

// The return value tells whether the question could be answered, and *serializable holds the
// answer. Leaving with 1 while the flag is still 0 thus means "not serializable", and 0 means a
// failed query, a missing type or too much nesting.
int serializableWalk(const QEXCdrTypeCode *tc, uint8_t *serializable, int32_t depth) {
  *serializable = 0;
  QEXCdrTCKind kind;
  if (tc == nullptr || depth > QEX_CDR_TYPE_CODE_MAX_DEPTH || !QEXCdrTypeCode_get_kind(tc, &kind)) {
    return 0;
  }
  switch (kind) {
    case QEX_CDR_TK_SEQUENCE:
    case QEX_CDR_TK_ARRAY:
    case QEX_CDR_TK_ALIAS:
      // Containers and aliases add no condition of their own, so the answer is that of the type
      // they refer to.
      return serializableWalk(QEXCdrTypeCode_get_content_type(tc), serializable, depth + 1);
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_UNION:
    case QEX_CDR_TK_VALUE: {
      QEXCdrExtensibilityKind ext;
      if (!QEXCdrTypeCode_get_extensibility_kind(tc, &ext)) {
        return 0;
      }
      if (ext == MUTABLE_EXTENSIBILITY) {
        return 1;
      }
      // The start value decides which first id is accepted, as the loop below rejects a step above
      // 1. From -1 the first id may be at most 0; for a union, starting from 0, it may also be 1.
      int64_t previous = kind == QEX_CDR_TK_UNION ? 0 : -1;
      if (kind == QEX_CDR_TK_VALUE) {
        const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(tc);
        // Follows aliases until the real base type is reached, because the base's kind and members
        // are needed below. The hop limit ends the loop if aliases refer to each other in a
        // circle.
        for (int32_t hops = 0; base != nullptr; ++hops) {
          QEXCdrTCKind baseKind;
          if (hops > QEX_CDR_TYPE_CODE_MAX_DEPTH || !QEXCdrTypeCode_get_kind(base, &baseKind)) {
            return 0;
          }
          if (baseKind != QEX_CDR_TK_ALIAS) {
            break;
          }
          base = QEXCdrTypeCode_get_content_type(base);
        }
        if (base == nullptr) {
          return 0;
        }
        QEXCdrTCKind baseKind;
        if (!QEXCdrTypeCode_get_kind(base, &baseKind)) {
          return 0;
        }
        if (baseKind != QEX_CDR_TK_NULL) {
          // The base is judged with a flag of its own. If it is not serializable, neither is the
          // derived type, and the outer flag is still 0 for that return.
          uint8_t baseOk = 0;
          if (!serializableWalk(base, &baseOk, depth + 1)) {
            return 0;
          }
          if (!baseOk) {
            return 1;
          }
          *serializable = 0;
          uint32_t baseCount = 0;
          if (!QEXCdrTypeCode_get_member_count(base, &baseCount)) {
            return 0;
          }
          if (baseCount > 0) {
            int32_t lastId = 0;
            // Ids continue from the base type: if its last member has id 2, the first member here
            // may have 3, but 4 would leave a gap and end the test.
            if (!QEXCdrTypeCode_get_representation_id(base, static_cast<int32_t>(baseCount) - 1, 0, &lastId)) {
              return 0;
            }
            previous = lastId;
          }
        }
      }
      uint32_t count = 0;
      if (!QEXCdrTypeCode_get_member_count(tc, &count)) {
        return 0;
      }
      for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        int32_t id = 0;
        if (!QEXCdrTypeCode_get_representation_id(tc, i, 0, &id)) {
          return 0;
        }
        // Ids 0, 1, 3 stop here because 3 - 1 is 2. The subtraction is done in 64 bits since the
        // largest 32-bit id minus -1 would overflow. Only gaps upwards are looked for.
        if (static_cast<int64_t>(id) - previous > 1) {
          return 1;
        }
        previous = id;
      }
      // Union members are not tested for being required. In a struct or value type a single member
      // that is not required settles the answer.
      if (kind != QEX_CDR_TK_UNION) {
        for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
          uint8_t required = 0;
          if (!QEXCdrTypeCode_is_member_required(tc, i, &required)) {
            return 0;
          }
          if (!required) {
            return 1;
          }
        }
      }
      // The nested types come last, after the cheaper tests on this level. A member that fails
      // ends the walk with the outer flag at 0, whatever the members before it gave.
      for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        uint8_t memberOk = 0;
        if (!serializableWalk(QEXCdrTypeCode_get_member_type(tc, i), &memberOk, depth + 1)) {
          return 0;
        }
        if (!memberOk) {
          *serializable = 0;
          return 1;
        }
      }
      *serializable = 1;
      return 1;
    }
    default:
      *serializable = 1;
      return 1;
  }
}

}  // namespace

int QEXCdrTypeCode_is_serializable(const QEXCdrTypeCode *self, uint8_t *serializable) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_is_serializable",
                        self == ((void *)0) || serializable==((void *)0), return 0);
  // The type rules are checked first, for both forms. The size test below applies to the static
  // form only, as it relies on getSerializedBodySize, which refuses serialized blocks.
  if (!serializableWalk(self, serializable, 0)) {
    return 0;
  }
  // The format's lengths are 16 bits: a type code with a part above 65535 bytes cannot be written.
  if (*serializable && !isStreamForm(self)) {
    uint32_t body = 0;
    // The body starts at 6 when the type code itself starts at 0, after the 4-byte word and the
    // 2-byte length. A failed measurement changes the answer to 0 but is not a failed call, so the
    // function still returns 1.
    if (!QEXCdrTypeCode_getSerializedBodySize(self, 6, &body)) {
      *serializable = 0;
    }
  }
  return 1;
}

namespace {

int inheritanceWalk(const QEXCdrTypeCode *tc, uint8_t *answer, int32_t depth) {
  static const char *const METHOD = "QEXCdrTypeCodeUtils_type_uses_inheritance";
  QEXCdrTCKind kind;
  for (;;) {
    // Each alias, sequence or array that is peeled off uses up one level, like a member does.
    // depth has already been raised when it is passed on to the members, so both kinds of nesting
    // share one limit.
    if (depth++ > QEX_CDR_TYPE_CODE_MAX_DEPTH || tc == nullptr) {
      return 0;
    }
    if (!QEXCdrTypeCode_get_kind(tc, &kind)) {
      QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_GET_FAILURE_s, "kind");
      return 0;
    }
    if (kind != QEX_CDR_TK_ALIAS && kind != QEX_CDR_TK_SEQUENCE && kind != QEX_CDR_TK_ARRAY) {
      break;
    }
    tc = QEXCdrTypeCode_get_content_type(tc);
  }
  // Types without members cannot hold a base type. *answer is left as it is, which is 0 because
  // the entry point clears it and the walk stops at the first hit.
  if (!QEXCdrTypeCodeUtils_isAggregationKind(kind)) {
    return 1;
  }
  if (kind == QEX_CDR_TK_VALUE) {
    const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(tc);
    QEXCdrTCKind baseKind = QEX_CDR_TK_NULL;
    // A value type without a base can show it in several ways: a null pointer, the shared null
    // type code, or another type code of the null kind, such as one read from a serialized block.
    // All of them count as no inheritance.
    if (base != nullptr && base != &QEX_CDR_NULL_TYPE_CODE && QEXCdrTypeCode_get_kind(base, &baseKind) &&
        baseKind != QEX_CDR_TK_NULL) {
      *answer = 1;
      return 1;
    }
  }
  uint32_t count = 0;
  if (!QEXCdrTypeCode_get_member_count(tc, &count)) {
    QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_GET_FAILURE_s, "member count");
    return 0;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    const QEXCdrTypeCode *member = QEXCdrTypeCode_get_member_type(tc, i);
    if (member == nullptr) {
      QEXLog_emit(QEXCdrLog_g_module, TC, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_GET_FAILURE_s, "member type");
      return 0;
    }
    // Inheritance anywhere inside the type counts, so a plain struct with a member of a derived
    // type answers 1. The search ends at the first such member, and later members are not visited.
    if (!inheritanceWalk(member, answer, depth)) {
      return 0;
    }
    if (*answer) {
      return 1;
    }
  }
  return 1;
}

}  // namespace

int QEXCdrTypeCodeUtils_type_uses_inheritance(const QEXCdrTypeCode *tc, uint8_t *answer) {
  static const char *const METHOD = "QEXCdrTypeCodeUtils_type_uses_inheritance";
  QEXCdr_preconditionIn(TC, METHOD, answer == ((void *)0), return 0);
  QEXCdr_preconditionIn(TC, METHOD, tc == ((void *)0), return 0);
  *answer = 0;
  // The walk only ever sets the answer to 1, so it has to be 0 beforehand. After a failure the
  // return value is 0 and the answer should not be used.
  return inheritanceWalk(tc, answer, 0);
}
