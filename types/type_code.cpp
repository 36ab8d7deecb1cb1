// Accessors of type codes over both forms, the readers of the stream form and the check of a
// serialized type code received from a peer.
#include <cstring>
#include <initializer_list>
#include <string>

#include "types/type_code.h"
#include "types/type_code_stream.h"

using korvane::types::StreamMember;
using korvane::types::StreamRepresentation;
using korvane::types::StreamTypeCode;

// Answers questions about a type code, which exists either as a static record whose fields are
// read directly or as serialized bytes parsed anew on a call. The first four bytes tell the two
// forms apart. Public accessors check kind, count and index, then pick the form; for bytes they
// parse the header, step over length-prefixed members and decode the wanted one. Results are
// written through pointers, and returned type pointers refer into the caller's own data. The last
// part walks a received byte tree recursively, checking lengths, counts and nesting with the same
// parsing helpers.
#define QEXCDR_TC_CONSTANT(KIND) {KIND, 0, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr}
// The kind is the first field of the record, so isStreamForm sees a plain kind number and takes
// these constants for records. The null type code also serves as the "no base" answer of the base
// type accessor, where callers recognize it by its kind.
QEXCdrTypeCode QEX_CDR_NULL_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_NULL);
QEXCdrTypeCode QEX_CDR_BOOLEAN_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_BOOLEAN);
QEXCdrTypeCode QEX_CDR_OCTET_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_OCTET);
QEXCdrTypeCode QEX_CDR_SHORT_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_SHORT);
QEXCdrTypeCode QEX_CDR_USHORT_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_USHORT);
QEXCdrTypeCode QEX_CDR_LONG_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_LONG);
QEXCdrTypeCode QEX_CDR_ULONG_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_ULONG);
QEXCdrTypeCode QEX_CDR_LONGLONG_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_LONGLONG);
QEXCdrTypeCode QEX_CDR_ULONGLONG_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_ULONGLONG);
QEXCdrTypeCode QEX_CDR_FLOAT_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_FLOAT);
QEXCdrTypeCode QEX_CDR_DOUBLE_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_DOUBLE);
QEXCdrTypeCode QEX_CDR_LONGDOUBLE_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_LONGDOUBLE);
QEXCdrTypeCode QEX_CDR_CHAR_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_CHAR);
QEXCdrTypeCode QEX_CDR_WCHAR_TYPE_CODE = QEXCDR_TC_CONSTANT(QEX_CDR_TK_WCHAR);

namespace korvane::types {

namespace {

// Copying through memcpy keeps the read valid for an address that is not 4-aligned and for memory
// that holds raw bytes instead of an integer. The result is in the machine's order, with no swap.
uint32_t nativeWord(const void *p) {
  uint32_t w;
  memcpy(&w, p, sizeof(w));
  return w;
}

}  // namespace

// The marker is the top bit of the kind word. Written in this machine's order it shows as
// 0x80000000, written in the other order it lands on 0x80. Kind 10 thus reads as 0x8000000a or
// 0x0a000080, and both pass the mask. A record's kind word must therefore keep both bits clear.
bool isStreamForm(const QEXCdrTypeCode *self) { return (nativeWord(self) & 0x80000080u) != 0; }

// The size check has to come before the fast read, and a failed check leaves the output untouched.
// The readers return 1 or 0 so that the parsers can chain them with && and stop at the first field
// that does not fit.
int read1(QEXCdrStream *s, void *out) {
  if (!QEXCdrStream_checkSize(s, 1)) {
    return 0;
  }
  QEXCdrStream_deserialize1ByteFast(s, out);
  return 1;
}

// Padding is skipped before the size is checked, since it uses up bytes too. With the position at
// offset 9, the value is taken from offsets 10 and 11, and those two bytes are what must fit.
int read2(QEXCdrStream *s, void *out) {
  if (!QEXCdrStream_align(s, 2) || !QEXCdrStream_checkSize(s, 2)) {
    return 0;
  }
  QEXCdrStream_deserialize2ByteFast(s, out);
  return 1;
}

// Works as read2 with a 4-byte boundary. A caller that reads a count this way is left on a 4-byte
// boundary, which is why the array that follows can be stepped over without another alignment.
int read4(QEXCdrStream *s, void *out) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) {
    return 0;
  }
  QEXCdrStream_deserialize4ByteFast(s, out);
  return 1;
}

// Peeks at a nested type code: the stream is moved to the 4-byte boundary but not past the type
// code. The six bytes asked for are the kind word and the 2-byte body length. The returned pointer
// lies inside the stream's buffer, so it lives no longer than that buffer does.
const QEXCdrTypeCode *nestedTypeCode(QEXCdrStream *s, int32_t *total) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 6)) {
    return nullptr;
  }
  const char *p = s->_currentPosition;
  uint32_t word = nativeWord(p);
  // Bytes inside a serialized type code are never read as a static record.
  if ((word & 0x80000080u) == 0) {
    return nullptr;
  }
  // The body length is decoded by the nested type code's own marker, not by the order of the
  // enclosing stream, because the two may differ. Without the marker in its native place the word
  // was written in the other order, and the length bytes 0x0010 on file then need the swap too.
  uint16_t body;
  memcpy(&body, p + 4, sizeof(body));
  if (!(word & QEX_CDR_TYPE_CODE_STREAM_MARKER)) {
    body = __builtin_bswap16(body);
  }
  // The whole nested type code has to fit in what is left of the enclosing one. A body length of
  // 10 asks for 16 bytes counted from the kind word, since the length does not include the 6-byte
  // header.
  if (!QEXCdrStream_checkSize(s, 6 + static_cast<int32_t>(body))) {
    return nullptr;
  }
  *total = 6 + static_cast<int32_t>(body);
  return reinterpret_cast<const QEXCdrTypeCode *>(p);
}

namespace {

// The product is formed in 64 bits. A count of 0x40000000 would give 0 in 32 bits and pass the
// check, while here it asks for 4294967296 bytes. The position moves only after the check, so a
// refused count leaves the stream where it was.
int skipArray4(QEXCdrStream *s, uint32_t count) {
  if (!QEXCdrStream_checkSize64(s, static_cast<uint64_t>(count) * 4u)) {
    return 0;
  }
  s->_currentPosition += static_cast<size_t>(count) * 4u;
  return 1;
}

// Combines the peek with the step over the type code. On failure *out is null and the position may
// still have moved to the alignment boundary, so a caller should give up the stream instead of
// retrying.
int nested(QEXCdrStream *s, const QEXCdrTypeCode **out) {
  int32_t total = 0;
  *out = nestedTypeCode(s, &total);
  if (*out == nullptr) {
    return 0;
  }
  s->_currentPosition += total;
  return 1;
}

// The string helper both advances the stream and hands back the text, and a null result is taken
// as a name that could not be read. Callers can then chain it like the numeric readers.
int name(QEXCdrStream *s, const char **out) {
  *out = QEXCdrTypeCode_skipStreamString(s);
  return *out != nullptr;
}

}  // namespace

// Decodes everything in front of the members and leaves the stream on the first member's length.
// The body length is read just to get past it. Fields that a kind lacks keep the neutral values
// set below, except that the saved dimension position is set for arrays alone.
int parseHeader(QEXCdrStream *s, StreamTypeCode *h) {
  uint16_t bodyLength = 0;
  if (!read4(s, &h->kindWord) || !read2(s, &bodyLength)) {
    return 0;
  }
  // The marker tells the byte order and is no part of the kind. Once it is gone, kindWord still
  // holds the modifier bits, while kind has those stripped too so that the switch can compare
  // plain enumerators.
  h->kindWord &= ~QEX_CDR_TYPE_CODE_STREAM_MARKER;
  h->kind = static_cast<QEXCdrTCKind>(h->kindWord & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK);
  h->name = nullptr;
  h->defaultIndex = -1;
  h->type = nullptr;
  h->modifier = 0;
  h->isPointer = 0;
  h->bound = 0;
  h->dimensionCount = 0;
  h->memberCount = 0;
  switch (h->kind) {
    // The order of the reads in each case is the order of the fields in the bytes. Swapping two
    // calls, such as the pointer flag and the nested type of an alias, would decode every later
    // field from the wrong offset.
    case QEX_CDR_TK_STRING:
    case QEX_CDR_TK_WSTRING:
      return read4(s, &h->bound);
    case QEX_CDR_TK_SEQUENCE:
      return read4(s, &h->bound) && nested(s, &h->type);
    case QEX_CDR_TK_ARRAY:
      if (!read4(s, &h->dimensionCount)) {
        return 0;
      }
      // The stream is copied before the dimensions are skipped. The copy stays on the first
      // dimension, so the length and dimension accessors can read one value later without parsing
      // the array again.
      h->dimensions = *s;
      return skipArray4(s, h->dimensionCount) && nested(s, &h->type);
    case QEX_CDR_TK_ALIAS:
      return name(s, &h->name) && read1(s, &h->isPointer) && nested(s, &h->type);
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_ENUM:
      return name(s, &h->name) && read4(s, &h->memberCount);
    case QEX_CDR_TK_UNION:
      return name(s, &h->name) && read4(s, &h->defaultIndex) && nested(s, &h->type) && read4(s, &h->memberCount);
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_SPARSE:
      return name(s, &h->name) && read2(s, &h->modifier) && nested(s, &h->type) && read4(s, &h->memberCount);
    // Primitive kinds, the null kind and the raw byte kinds have nothing to decode after the
    // header, so reaching this point is a success and not an unknown-kind error.
    default:
      return 1;
  }
}

// Uses the reader stored inside the result, so after a success h->stream stands on the first
// member. The validation relies on this to go on with the members directly.
int parseStream(const QEXCdrTypeCode *self, StreamTypeCode *h) {
  QEXCdrTypeCode_initStreamReader(self, &h->stream);
  return parseHeader(&h->stream, h);
}

// Splits off one length-prefixed item, used for members and for representations alike. The item's
// content is not looked at, so an item can be stepped over without knowing its kind.
int nextMember(QEXCdrStream *s, QEXCdrStream *member) {
  uint16_t length = 0;
  if (!read2(s, &length) || !QEXCdrStream_checkSize(s, length)) {
    return 0;
  }
  *member = *s;
  // The copy keeps the same buffer start and just gets a nearer end, so alignment inside the
  // member is unchanged. With a length of 8 read at offset 20, the member spans 22 to 30, its
  // buffer length becomes 30 and the outer stream continues at 30.
  member->_bufferLength = static_cast<int32_t>((s->_currentPosition + length) - s->_buffer);
  s->_currentPosition += length;
  return 1;
}

// Decodes the member into m and works on its own copy of the stream, so the caller's member stream
// stays at the start. The owner kind selects the layout, because the bytes themselves do not say
// it. The label position is set for union members alone.
int parseMemberBody(QEXCdrTCKind owner, QEXCdrStream *member, StreamMember *m) {
  QEXCdrStream *s = &m->stream;
  *s = *member;
  // These defaults are the answers for fields that the owner kind does not store: bits of -1 mean
  // no bit field, visibility is public, and there is one representation. A type left null tells
  // the validation that there is no nested tree to follow.
  m->name = nullptr;
  m->isPointer = 0;
  m->bits = -1;
  m->flags = 0;
  m->visibility = QEX_CDR_PUBLIC_MEMBER;
  m->labelCount = 0;
  m->ordinal = 0;
  m->representationCount = 1;
  m->type = nullptr;
  if (!name(s, &m->name)) {
    return 0;
  }
  uint8_t key = 0;
  switch (owner) {
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_VALUE:
      if (!read1(s, &m->isPointer) || !read2(s, &m->bits) || !read1(s, &key)) {
        return 0;
      }
      // The stream form carries no required flag: a member that is not a key is required.
      m->flags = key ? QEX_CDR_TYPE_CODE_KEY_MEMBER : QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER;
      // A value member has a visibility between the key byte and the nested type, which a struct
      // member lacks. Reading it for a struct would consume the start of the type code.
      if (owner == QEX_CDR_TK_VALUE && !read2(s, &m->visibility)) {
        return 0;
      }
      return nested(s, &m->type);
    case QEX_CDR_TK_UNION:
      if (!read1(s, &m->isPointer) || !read4(s, &m->labelCount)) {
        return 0;
      }
      // Saves the position of the first label before the labels are skipped, as the array
      // dimensions are saved in parseHeader. The skip proves that all labelCount values lie inside
      // the member.
      m->labels = *s;
      return skipArray4(s, m->labelCount) && nested(s, &m->type);
    case QEX_CDR_TK_ENUM:
      return read4(s, &m->ordinal);
    case QEX_CDR_TK_SPARSE:
      // Stops in front of the first representation and leaves m->stream there. parseRepresentation
      // and the validation start from that position, so no further field may be read here.
      return read1(s, &m->flags) && read2(s, &m->visibility) && read2(s, &m->representationCount);
    default:
      return 0;
  }
}

// Finds the member by stepping from the first one, so index 5 costs six length reads after the
// header. Callers check the index against the member count beforehand, because the walk itself
// does not consult that count.
int streamMember(const QEXCdrTypeCode *self, int32_t memberIndex, StreamMember *m) {
  QEXCdrStream s;
  QEXCdrTypeCode_initStreamReader(self, &s);
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  return QEXCdrTypeCode_get_kind(self, &kind) && QEXCdrTypeCode_gotoStreamMember(&s, memberIndex) &&
         parseMemberBody(kind, &s, m);
}

// Expects the stream that parseMemberBody left on the first representation of a sparse member. The
// stream is copied, so the caller can ask for another index from the same start. repIndex must not
// be negative, or the loop would leave rep unset.
int parseRepresentation(const QEXCdrStream *member, int32_t repIndex, StreamRepresentation *r) {
  QEXCdrStream s = *member;
  QEXCdrStream rep;
  for (int32_t j = 0; j <= repIndex; ++j) {
    if (!nextMember(&s, &rep)) {
      return 0;
    }
  }
  return read2(&rep, &r->id) && read1(&rep, &r->isPointer) && read2(&rep, &r->bits) && nested(&rep, &r->type);
}

}  // namespace korvane::types

using namespace korvane::types;

// ---------------------------------------------------------------------------------------------
// Readers of the stream form
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_skipStreamTypeCode(QEXCdrStream *stream) {
  // The type code found is of no interest here; the call is made for its effect on the position.
  // The stream ends just behind the nested type code, or the function returns 0 if it does not
  // fit.
  const QEXCdrTypeCode *skipped = nullptr;
  return nested(stream, &skipped);
}

// The stream must stand on the start of a type code. On success it is replaced by a stream limited
// to the wanted member. On failure after the index check it may already have moved, so it should
// not be used again.
int QEXCdrTypeCode_gotoStreamMember(QEXCdrStream *stream, int32_t memberIndex) {
  StreamTypeCode h;
  if (memberIndex < 0 || !parseHeader(stream, &h)) {
    return 0;
  }
  QEXCdrStream member;
  // The bound is inclusive because each pass yields one member: index 0 needs one pass and index 2
  // needs three. Earlier members are passed by their length alone.
  for (int32_t i = 0; i <= memberIndex; ++i) {
    if (!nextMember(stream, &member)) {
      return 0;
    }
  }
  *stream = member;
  return 1;
}

int QEXCdrTypeCode_gotoStreamRepresentation(QEXCdrStream *stream, int32_t memberIndex, int32_t repIndex) {
  // Only sparse members have representations of their own.
  StreamMember m;
  // The first call narrows the stream to the member, and the parse then passes the name, flags,
  // visibility and count to reach the representations. The owner kind is passed as sparse without
  // a test, so the caller must know that the type is sparse.
  if (repIndex < 0 || !QEXCdrTypeCode_gotoStreamMember(stream, memberIndex) ||
      !parseMemberBody(QEX_CDR_TK_SPARSE, stream, &m)) {
    return 0;
  }
  QEXCdrStream rep;
  for (int32_t j = 0; j <= repIndex; ++j) {
    if (!nextMember(&m.stream, &rep)) {
      return 0;
    }
  }
  *stream = rep;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Kind tests
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCodeUtils_isPrimitiveKind(QEXCdrTCKind kind) {
  // The primitive enumerators lie in two separate runs. The test depends on their order: a new
  // kind placed inside either run would count as primitive without any change here.
  return (kind >= QEX_CDR_TK_SHORT && kind <= QEX_CDR_TK_OCTET) ||
         (kind >= QEX_CDR_TK_LONGLONG && kind <= QEX_CDR_TK_WCHAR);
}

// Enums are left out on purpose of this test although they have members too, so it cannot stand in
// for the check that get_member_count makes.
int QEXCdrTypeCodeUtils_isAggregationKind(QEXCdrTCKind kind) {
  return kind == QEX_CDR_TK_STRUCT || kind == QEX_CDR_TK_UNION || kind == QEX_CDR_TK_VALUE ||
         kind == QEX_CDR_TK_SPARSE;
}

// Unlike the accessors, a null type code gives a plain 0 here. The null kind is added separately
// because the kind test above does not cover it, so a null pointer and the null type code give
// different answers.
int QEXCdrTypeCode_isPrimitive(const QEXCdrTypeCode *self) {
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (self == nullptr || !QEXCdrTypeCode_get_kind(self, &kind)) {
    return 0;
  }
  return kind == QEX_CDR_TK_NULL || QEXCdrTypeCodeUtils_isPrimitiveKind(kind);
}

// ---------------------------------------------------------------------------------------------
// The accessors' common checks
// ---------------------------------------------------------------------------------------------
namespace {

// Log submodule passed with each refusal made through fail and with the precondition checks of the
// accessors.
constexpr uint32_t TC = QEXCdrLog_SUBMODULE_TYPECODE;
using Kinds = std::initializer_list<QEXCdrTCKind>;

// Covers the kinds that the accessors name in their accepted lists; the names go into refusal
// messages. If an accessor is to accept a further kind, add it here as well, or its message will
// show "?".
const char *kindEnumerator(QEXCdrTCKind kind) {
  switch (kind) {
    case QEX_CDR_TK_STRUCT: return "QEX_CDR_TK_STRUCT";
    case QEX_CDR_TK_UNION: return "QEX_CDR_TK_UNION";
    case QEX_CDR_TK_ENUM: return "QEX_CDR_TK_ENUM";
    case QEX_CDR_TK_STRING: return "QEX_CDR_TK_STRING";
    case QEX_CDR_TK_SEQUENCE: return "QEX_CDR_TK_SEQUENCE";
    case QEX_CDR_TK_ARRAY: return "QEX_CDR_TK_ARRAY";
    case QEX_CDR_TK_ALIAS: return "QEX_CDR_TK_ALIAS";
    case QEX_CDR_TK_WSTRING: return "QEX_CDR_TK_WSTRING";
    case QEX_CDR_TK_VALUE: return "QEX_CDR_TK_VALUE";
    case QEX_CDR_TK_SPARSE: return "QEX_CDR_TK_SPARSE";
    case QEX_CDR_TK_RAW_BYTES: return "QEX_CDR_TK_RAW_BYTES";
    case QEX_CDR_TK_RAW_BYTES_KEYED: return "QEX_CDR_TK_RAW_BYTES_KEYED";
    default: return "?";
  }
}

// Returns 0 so that a check can log and refuse in one return statement. Functions that return a
// pointer call it for the log entry and return null themselves.
int fail(const char *method, const char *text) {
  QEXCdrLog_preconditionFailedIn(TC, method, text);
  return 0;
}

// These texts are logged, not evaluated. A method whose message is spelled differently passes its
// own text, as get_member_flags does for the count, where a space follows the comma.
const char *const KIND_FAILED = "!QEXCdrTypeCode_get_kindFunc(self,&kind)";
const char *const COUNT_FAILED = "!QEXCdrTypeCode_get_member_countFunc(self,&memberCount)";
const char *const MEMBER_RANGE = "memberCount <=0 || memberIndex<0 || memberIndex>=memberCount";

// Reads the kind and checks it among the accepted ones; the refusal logs "kind != A && kind != B".
int kindAccepted(const char *method, const QEXCdrTypeCode *self, Kinds kinds, QEXCdrTCKind *kind) {
  if (!QEXCdrTypeCode_get_kind(self, kind)) {
    return fail(method, KIND_FAILED);
  }
  for (QEXCdrTCKind k : kinds) {
    if (k == *kind) {
      return 1;
    }
  }
  // The message is built after a refusal, so accepted calls pay nothing for the string. It follows
  // the order of the list: {VALUE, SPARSE} gives "kind != QEX_CDR_TK_VALUE && kind !=
  // QEX_CDR_TK_SPARSE", and reordering a caller's list changes its log text.
  std::string text;
  for (QEXCdrTCKind k : kinds) {
    if (!text.empty()) text += " && ";
    text += "kind != ";
    text += kindEnumerator(k);
  }
  return fail(method, text.c_str());
}

// The kind check, then the member count and the index.
int memberAccepted(const char *method, const QEXCdrTypeCode *self, int32_t memberIndex, Kinds kinds,
                   QEXCdrTCKind *kind, const char *countText = COUNT_FAILED) {
  if (!kindAccepted(method, self, kinds, kind)) {
    return 0;
  }
  uint32_t memberCount = 0;
  if (!QEXCdrTypeCode_get_member_count(self, &memberCount)) {
    return fail(method, countText);
  }
  // The sign is tested before the cast, since -1 would turn into 4294967295. For three members the
  // indexes 0 to 2 pass, and an empty type refuses every index.
  if (memberCount == 0 || memberIndex < 0 || static_cast<uint32_t>(memberIndex) >= memberCount) {
    return fail(method, MEMBER_RANGE);
  }
  return 1;
}

// Member i of a static type code; null when the member array is null.
const QEXCdrTypeCodeMember *staticMember(const QEXCdrTypeCode *self, int32_t memberIndex) {
  // Does no range check of its own: the index must have passed memberAccepted. A record that
  // claims members but has no array ends as null, which the callers turn into a failure.
  return self->_members == nullptr ? nullptr : &self->_members[memberIndex];
}

// The member and representation checks of the representation accessors.
int representationAccepted(const char *method, const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                           Kinds kinds, QEXCdrTCKind *kind) {
  if (!memberAccepted(method, self, memberIndex, kinds, kind)) {
    return 0;
  }
  uint16_t repCount = 0;
  if (!QEXCdrTypeCode_get_representation_count(self, memberIndex, &repCount)) {
    return fail(method, "!QEXCdrTypeCode_get_representation_count(self,memberIndex,&repCount)");
  }
  // The 16-bit count is widened to int for the comparison, so a negative index is compared as a
  // signed number. A member with one representation accepts index 0 alone.
  if (repCount == 0 || repIndex < 0 || repIndex >= repCount) {
    return fail(method, "repCount <=0 || repIndex>=repCount");
  }
  return 1;
}

// Null means that the record has no separate array. The callers then take the member's own type,
// pointer flag and bits as representation 0 and refuse higher indexes.
const QEXCdrTypeCodeRepresentation *staticRepresentation(const QEXCdrTypeCodeMember *m, int32_t repIndex) {
  return m->_representations == nullptr ? nullptr : &m->_representations[repIndex];
}

// A field of the type code itself, from the record or from the parsed bytes, after the kind check;
// a kind that has one fixed answer (a struct's modifier and base) gives it.
template <typename T, typename FromRecord, typename FromStream>
int headerField(const char *method, const QEXCdrTypeCode *self, Kinds kinds, T *out, FromRecord fromRecord,
                FromStream fromStream, QEXCdrTCKind fixedKind = QEX_CDR_TK_NULL, T fixedAnswer = T()) {
  QEXCdrTCKind kind;
  if (!kindAccepted(method, self, kinds, &kind)) {
    return 0;
  }
  // The default fixedKind is the null kind, which no accepted list contains, so it can never match
  // after the kind check. Leaving out the last two arguments therefore switches the fixed answer
  // off.
  if (kind == fixedKind) {
    *out = fixedAnswer;
    return 1;
  }
  if (!isStreamForm(self)) {
    *out = fromRecord(self);
    return 1;
  }
  // Each call on the stream form parses the whole header, even for one field. Nothing is cached,
  // so a type code's bytes are left unmodified and the output is written just on success.
  StreamTypeCode h;
  if (!parseStream(self, &h)) {
    return 0;
  }
  *out = fromStream(h);
  return 1;
}

// The nested type of the type code (element, aliased, discriminator or base type).
const QEXCdrTypeCode *headerType(const char *method, const QEXCdrTypeCode *self, Kinds kinds,
                                 QEXCdrTCKind fixedKind = QEX_CDR_TK_NULL, const QEXCdrTypeCode *fixedAnswer = nullptr) {
  // The variable starts as null and is handed back only if headerField succeeded. A record whose
  // type field is null gives the same result as a refused call, so callers cannot tell the two
  // apart by the return value.
  const QEXCdrTypeCode *type = nullptr;
  return headerField(
             method, self, kinds, &type, [](const QEXCdrTypeCode *r) -> const QEXCdrTypeCode * { return r->_typeCode; },
             [](const StreamTypeCode &h) { return h.type; }, fixedKind, fixedAnswer)
             ? type
             : nullptr;
}

// A field of member i, from its record (through the record's own accessor) or from its bytes,
// after the kind, count and index checks.
// A kind whose members all have one fixed answer (a union's flags, a struct's visibility) gives it.
template <typename T, typename FromRecord, typename FromStream>
int memberField(const char *method, const QEXCdrTypeCode *self, int32_t memberIndex, Kinds kinds, T *out,
                FromRecord fromRecord, FromStream fromStream, const char *countText = COUNT_FAILED,
                QEXCdrTCKind fixedKind = QEX_CDR_TK_NULL, T fixedAnswer = T()) {
  QEXCdrTCKind kind;
  if (!memberAccepted(method, self, memberIndex, kinds, &kind, countText)) {
    return 0;
  }
  // The fixed answer comes after the index check, so a bad index is refused even where every
  // member would get the same answer.
  if (kind == fixedKind) {
    *out = fixedAnswer;
    return 1;
  }
  if (!isStreamForm(self)) {
    // The record accessor writes through out itself and its result becomes the result of the call,
    // whereas the stream function below merely returns the decoded value. That is why the two
    // function arguments have different shapes.
    const QEXCdrTypeCodeMember *m = staticMember(self, memberIndex);
    return m != nullptr && fromRecord(m, out);
  }
  StreamMember m;
  if (!streamMember(self, memberIndex, &m)) {
    return 0;
  }
  *out = fromStream(m);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Kind, extensibility, counts
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_getKindAndModifiers(const QEXCdrTypeCode *self, uint32_t *kind, uint8_t stripModifiers) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_get_kind", self == ((void *)0) || kind==((void *)0), return 0);
  // The word is taken in machine order and swapped only for a stream type code written in the
  // other order. Read as 0x0a000080, it becomes 0x8000000a, and dropping the marker leaves kind
  // 10. A record's word needs neither step.
  uint32_t word = nativeWord(self);
  if (isStreamForm(self)) {
    if (!(word & QEX_CDR_TYPE_CODE_STREAM_MARKER)) {
      word = __builtin_bswap32(word);
    }
    word &= ~QEX_CDR_TYPE_CODE_STREAM_MARKER;
  }
  *kind = stripModifiers ? (word & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK) : word;
  return 1;
}

int QEXCdrTypeCode_get_extensibility_kind(const QEXCdrTypeCode *self, QEXCdrExtensibilityKind *extKind) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_get_extensibility_kind",
                        self == ((void *)0) || extKind == ((void *)0), return 0);
  // Each pass follows one alias, and the limit ends a chain that is too long or refers back to
  // itself; such a chain is reported as a failure. The modifiers are requested along with the kind
  // because the extensibility is stored in them.
  for (int32_t depth = 0; depth < QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    uint32_t word = 0;
    if (!QEXCdrTypeCode_getKindAndModifiers(self, &word, 0)) {
      return 0;
    }
    switch (word & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK) {
      case QEX_CDR_TK_STRUCT:
      case QEX_CDR_TK_UNION:
      case QEX_CDR_TK_ENUM:
      case QEX_CDR_TK_VALUE:
        *extKind = (word & QEX_CDR_TYPE_CODE_FINAL)     ? FINAL_EXTENSIBILITY
                   : (word & QEX_CDR_TYPE_CODE_MUTABLE) ? MUTABLE_EXTENSIBILITY
                                                        : EXTENSIBLE_EXTENSIBILITY;
        return 1;
      case QEX_CDR_TK_ALIAS:
        self = QEXCdrTypeCode_get_content_type(self);
        if (self == nullptr) {
          return 0;
        }
        continue;
      // These kinds have a fixed answer whatever their modifier bits say. The other remaining
      // kinds, primitives among them, count as final.
      case QEX_CDR_TK_STRING:
      case QEX_CDR_TK_SEQUENCE:
      case QEX_CDR_TK_ARRAY:
      case QEX_CDR_TK_WSTRING:
      case QEX_CDR_TK_SPARSE:
        *extKind = MUTABLE_EXTENSIBILITY;
        return 1;
      default:
        *extKind = FINAL_EXTENSIBILITY;
        return 1;
    }
  }
  return 0;
}

int QEXCdrTypeCode_get_member_count(const QEXCdrTypeCode *self, uint32_t *count) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_count";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || count == ((void *)0), return 0);
  QEXCdrTCKind kind;
  if (!QEXCdrTypeCode_get_kind(self, &kind)) {
    return 0;
  }
  // The refusal is written out here in full because this function is itself called by
  // memberAccepted, after that has done its own kind check. A direct caller with, say, a sequence
  // gets the message under this method's name.
  if (kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_UNION && kind != QEX_CDR_TK_ENUM && kind != QEX_CDR_TK_VALUE &&
      kind != QEX_CDR_TK_SPARSE) {
    return fail(METHOD, "kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_UNION && kind != QEX_CDR_TK_ENUM && "
                        "kind != QEX_CDR_TK_VALUE && kind != QEX_CDR_TK_SPARSE");
  }
  if (!isStreamForm(self)) {
    *count = self->_memberCount;
    return 1;
  }
  // A type code that passes the kind test but cannot be parsed fails without writing the count, so
  // the caller's variable keeps its former value.
  StreamTypeCode h;
  if (!parseStream(self, &h)) {
    return 0;
  }
  *count = h.memberCount;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Members
// ---------------------------------------------------------------------------------------------
const QEXCdrTypeCodeMember *QEXCdrTypeCode_get_member(const QEXCdrTypeCode *self, int32_t index) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0), return nullptr);
  // The kind is read here once before kindAccepted reads it again, because this method logs a
  // failed read with its own wording. The later checks likewise log one text per condition instead
  // of the shared range message.
  QEXCdrTCKind kind;
  if (!QEXCdrTypeCode_get_kind(self, &kind)) {
    fail(METHOD, "!QEXCdrTypeCode_get_kindFunc( (QEXCdrTypeCode *)self,&kind)");
    return nullptr;
  }
  if (!kindAccepted(METHOD, self, {QEX_CDR_TK_UNION, QEX_CDR_TK_STRUCT, QEX_CDR_TK_ENUM, QEX_CDR_TK_VALUE,
                                   QEX_CDR_TK_SPARSE}, &kind)) {
    return nullptr;
  }
  uint32_t memberCount = 0;
  if (!QEXCdrTypeCode_get_member_count(self, &memberCount)) {
    fail(METHOD, "!QEXCdrTypeCode_get_member_countFunc( (QEXCdrTypeCode *)self,&memberCount)");
    return nullptr;
  }
  // The order decides which text appears. Index -1 on an empty type logs "memberCount <= 0", on a
  // type with three members it logs "index < 0", and index 3 there logs "index >= memberCount".
  if (memberCount == 0) {
    fail(METHOD, "memberCount <= 0");
    return nullptr;
  }
  if (index < 0) {
    fail(METHOD, "index < 0");
    return nullptr;
  }
  if (static_cast<uint32_t>(index) >= memberCount) {
    fail(METHOD, "index >= memberCount");
    return nullptr;
  }
  // The stream form has no member records.
  return isStreamForm(self) ? nullptr : staticMember(self, index);
}

const char *QEXCdrTypeCode_get_member_name(const QEXCdrTypeCode *self, int32_t memberIndex) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_name";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0), return nullptr);
  // The record function stores the name and tests it in one expression, so a record member without
  // a name counts as a failure. Both ways the caller receives null.
  const char *name = nullptr;
  return memberField(
             METHOD, self, memberIndex,
             {QEX_CDR_TK_UNION, QEX_CDR_TK_STRUCT, QEX_CDR_TK_ENUM, QEX_CDR_TK_VALUE, QEX_CDR_TK_SPARSE}, &name,
             [](const QEXCdrTypeCodeMember *m, const char **out) { return (*out = QEXCdrTypeCodeMember_get_name(m)) != nullptr; },
             [](const StreamMember &m) { return m.name; })
             ? name
             : nullptr;
}

const QEXCdrTypeCode *QEXCdrTypeCode_get_member_type(const QEXCdrTypeCode *self, int32_t memberIndex) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_type";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0), return nullptr);
  // Enum and sparse members are refused because they hold no single type: an enumerator has an
  // ordinal, and a sparse member has a type for each representation. For the stream form the
  // result points into the type code's own bytes.
  const QEXCdrTypeCode *type = nullptr;
  return memberField(
             METHOD, self, memberIndex, {QEX_CDR_TK_STRUCT, QEX_CDR_TK_UNION, QEX_CDR_TK_VALUE}, &type,
             [](const QEXCdrTypeCodeMember *m, const QEXCdrTypeCode **out) {
               return (*out = QEXCdrTypeCodeMember_get_type(m)) != nullptr;
             },
             [](const StreamMember &m) { return m.type; })
             ? type
             : nullptr;
}

int QEXCdrTypeCode_get_member_flags(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *memberFlags) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_flags";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || memberFlags==((void *)0), return 0);
  // A union is accepted with a fixed answer of 0 flags, after the index check. This lets keyedWalk
  // ask about its members without a refusal.
  return memberField(METHOD, self, memberIndex, {QEX_CDR_TK_STRUCT, QEX_CDR_TK_VALUE, QEX_CDR_TK_SPARSE, QEX_CDR_TK_UNION},
                     memberFlags, &QEXCdrTypeCodeMember_get_flags, [](const StreamMember &m) { return m.flags; },
                     "!QEXCdrTypeCode_get_member_countFunc(self, &memberCount)", QEX_CDR_TK_UNION, uint8_t{0});
}

int QEXCdrTypeCode_is_member_key(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isKey) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_is_member_key", self == ((void *)0) || isKey==((void *)0), return 0);
  // Reads into a local variable first, so the caller's output stays as it was when the flags
  // cannot be read.
  uint8_t flags = 0;
  if (!QEXCdrTypeCode_get_member_flags(self, memberIndex, &flags)) {
    return 0;
  }
  *isKey = static_cast<uint8_t>(QEXCdrTypeCodeMember_flagsAreKey(flags));
  return 1;
}

int QEXCdrTypeCode_is_member_required(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isRequired) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_is_member_required",
                        self == ((void *)0) || isRequired==((void *)0), return 0);
  uint8_t flags = 0;
  if (!QEXCdrTypeCode_get_member_flags(self, memberIndex, &flags)) {
    return 0;
  }
  *isRequired = static_cast<uint8_t>(QEXCdrTypeCodeMember_flagsAreRequired(flags));
  return 1;
}

int QEXCdrTypeCode_is_member_pointer(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isPointer) {
  static const char *const METHOD = "QEXCdrTypeCode_is_member_pointer";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || isPointer==((void *)0), return 0);
  // Sparse members are not accepted, as their pointer flag belongs to a representation;
  // is_representation_pointer answers for them.
  return memberField(METHOD, self, memberIndex, {QEX_CDR_TK_UNION, QEX_CDR_TK_STRUCT, QEX_CDR_TK_VALUE}, isPointer,
                     &QEXCdrTypeCodeMember_is_pointer, [](const StreamMember &m) { return m.isPointer; });
}

int QEXCdrTypeCode_get_member_bitfield_bits(const QEXCdrTypeCode *self, int32_t memberIndex, int16_t *bits) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_bitfield_bits";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || bits==((void *)0), return 0);
  return memberField(METHOD, self, memberIndex, {QEX_CDR_TK_STRUCT, QEX_CDR_TK_VALUE}, bits,
                     &QEXCdrTypeCodeMember_get_bitfield_bits, [](const StreamMember &m) { return m.bits; });
}

int QEXCdrTypeCode_is_member_bitfield(const QEXCdrTypeCode *self, int32_t memberIndex, uint8_t *isBitField) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_is_member_bitfield", self == ((void *)0), return 0);
  // A width of 0 or more means a bit field, and a negative one such as -1 means an ordinary
  // member. So 0 bits still answers 1.
  int16_t bits = -1;
  // A null output is refused here by a plain return, apart from the precondition above, which
  // tests the type code alone.
  if (isBitField == nullptr || !QEXCdrTypeCode_get_member_bitfield_bits(self, memberIndex, &bits)) {
    return 0;
  }
  *isBitField = bits >= 0 ? 1 : 0;
  return 1;
}

int QEXCdrTypeCode_get_member_visibility(const QEXCdrTypeCode *self, int32_t memberIndex, int16_t *visibility) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_visibility";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || visibility==((void *)0), return 0);
  // A struct has no visibility to read, in either form, so its members are all reported as public
  // once the index has been accepted.
  return memberField(METHOD, self, memberIndex, {QEX_CDR_TK_VALUE, QEX_CDR_TK_STRUCT, QEX_CDR_TK_SPARSE}, visibility,
                     &QEXCdrTypeCodeMember_get_visibility, [](const StreamMember &m) { return m.visibility; },
                     COUNT_FAILED, QEX_CDR_TK_STRUCT, QEX_CDR_PUBLIC_MEMBER);
}

int QEXCdrTypeCode_get_member_label_count(const QEXCdrTypeCode *self, int32_t memberIndex, uint32_t *labelCount) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_label_count";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || labelCount==((void *)0), return 0);
  return memberField(METHOD, self, memberIndex, {QEX_CDR_TK_UNION}, labelCount, &QEXCdrTypeCodeMember_get_label_count,
                     [](const StreamMember &m) { return m.labelCount; });
}

int QEXCdrTypeCode_get_member_label(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t labelIndex,
                                    int32_t *label) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_label";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || label==((void *)0), return 0);
  QEXCdrTCKind kind;
  // The checks go from the outside in: kind and member index, then the label count, then the label
  // index. The last one is what makes the unchecked step to the label below possible.
  if (!memberAccepted(METHOD, self, memberIndex, {QEX_CDR_TK_UNION}, &kind)) {
    return 0;
  }
  uint32_t labelCount = 0;
  if (!QEXCdrTypeCode_get_member_label_count(self, memberIndex, &labelCount)) {
    return fail(METHOD, "!QEXCdrTypeCode_get_member_label_count(self,memberIndex,&labelCount)");
  }
  if (labelCount == 0 || labelIndex < 0 || static_cast<uint32_t>(labelIndex) >= labelCount) {
    return fail(METHOD, "labelCount <=0 || labelIndex<0 || labelIndex>=labelCount");
  }
  if (!isStreamForm(self)) {
    const QEXCdrTypeCodeMember *m = staticMember(self, memberIndex);
    return m != nullptr && QEXCdrTypeCodeMember_get_label(m, label, static_cast<uint32_t>(labelIndex));
  }
  StreamMember m;
  if (!streamMember(self, memberIndex, &m)) {
    return 0;
  }
  // The label array was checked to lie inside the member when it was parsed.
  m.labels._currentPosition += static_cast<size_t>(labelIndex) * 4u;
  // The label position was moved by four bytes per index, so label 2 is read 8 bytes behind the
  // first. The saved position is a copy of the member's reader and decodes in that type code's own
  // byte order.
  QEXCdrStream_deserialize4ByteFast(&m.labels, label);
  return 1;
}

int QEXCdrTypeCode_get_member_ordinal(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t *ordinal) {
  static const char *const METHOD = "QEXCdrTypeCode_get_member_ordinal";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || ordinal==((void *)0), return 0);
  // The ordinal is the stored number of the enumerator, which need not equal the member index.
  return memberField(METHOD, self, memberIndex, {QEX_CDR_TK_ENUM}, ordinal, &QEXCdrTypeCodeMember_get_ordinal,
                     [](const StreamMember &m) { return m.ordinal; });
}

// ---------------------------------------------------------------------------------------------
// Representations
// ---------------------------------------------------------------------------------------------
namespace {
// The array behind the list lives as long as this namespace-scope object, so the accessors can
// pass the list by value. Its order also fixes the wording of the refusal message.
const Kinds REPRESENTATION_OWNERS = {QEX_CDR_TK_SPARSE, QEX_CDR_TK_UNION, QEX_CDR_TK_STRUCT, QEX_CDR_TK_VALUE};
}

int QEXCdrTypeCode_get_representation_count(const QEXCdrTypeCode *self, int32_t memberIndex,
                                            uint16_t *representationCount) {
  static const char *const METHOD = "QEXCdrTypeCode_get_representation_count";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || representationCount==((void *)0), return 0);
  QEXCdrTCKind kind;
  if (!memberAccepted(METHOD, self, memberIndex, REPRESENTATION_OWNERS, &kind)) {
    return 0;
  }
  // A record stores the count for every owner kind. The stream form stores it for sparse members
  // alone, so the other kinds get 1 below without decoding the member.
  if (!isStreamForm(self)) {
    const QEXCdrTypeCodeMember *m = staticMember(self, memberIndex);
    if (m == nullptr) {
      return 0;
    }
    *representationCount = m->_representationCount;
    return 1;
  }
  if (kind != QEX_CDR_TK_SPARSE) {
    *representationCount = 1;
    return 1;
  }
  StreamMember m;
  if (!streamMember(self, memberIndex, &m)) {
    return 0;
  }
  *representationCount = m.representationCount;
  return 1;
}

int QEXCdrTypeCode_get_representation_id(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                                         int32_t *fieldId) {
  static const char *const METHOD = "QEXCdrTypeCode_get_representation_id";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || fieldId==((void *)0), return 0);
  QEXCdrTCKind kind;
  if (!representationAccepted(METHOD, self, memberIndex, repIndex, REPRESENTATION_OWNERS, &kind)) {
    return 0;
  }
  // A record keeps the identifier and is simply asked for it. The stream form stores identifiers
  // for sparse members alone, so for the other kinds the rest of the function derives them from
  // the position.
  if (!isStreamForm(self)) {
    const QEXCdrTypeCodeMember *m = staticMember(self, memberIndex);
    return m != nullptr && QEXCdrTypeCodeMember_get_id(m, static_cast<uint16_t>(repIndex), fieldId);
  }
  if (kind == QEX_CDR_TK_SPARSE) {
    StreamMember m;
    StreamRepresentation r;
    if (!streamMember(self, memberIndex, &m) || !parseRepresentation(&m.stream, repIndex, &r)) {
      return 0;
    }
    *fieldId = r.id;
    return 1;
  }
  // The numbering of union members starts at 1: member 0 gets 1 and member 4 gets 5.
  if (kind == QEX_CDR_TK_UNION) {
    *fieldId = memberIndex + 1;
    return 1;
  }
  // Struct and value: the position behind the members of every base.
  int64_t id = memberIndex;
  const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(self);
  // Adds the member counts of the bases one level at a time. Member 1 of a value whose base has 3
  // members, and whose base's base has 2, gets 1 + 3 + 2 = 6. A struct gets the null type code as
  // its base, so its identifier is the index itself.
  for (int32_t depth = 0; base != nullptr; ++depth) {
    QEXCdrTCKind baseKind;
    if (depth >= QEX_CDR_TYPE_CODE_MAX_DEPTH || !QEXCdrTypeCode_get_kind(base, &baseKind)) {
      return 0;
    }
    if (baseKind == QEX_CDR_TK_NULL) {
      break;
    }
    // An alias adds no members and is replaced by what it names. It still uses up a step of the
    // depth limit, which keeps a circular alias from looping forever.
    if (baseKind == QEX_CDR_TK_ALIAS) {
      base = QEXCdrTypeCode_get_content_type(base);
      continue;
    }
    uint32_t count = 0;
    if (!QEXCdrTypeCode_get_member_count(base, &count)) {
      return 0;
    }
    id += count;
    base = QEXCdrTypeCode_get_concrete_base_type(base);
  }
  // The sum is kept in 64 bits because it adds unsigned 32-bit counts. A total that does not fit
  // the signed result is refused instead of wrapping to a negative identifier.
  if (id > INT32_MAX) {
    return 0;
  }
  *fieldId = static_cast<int32_t>(id);
  return 1;
}

const QEXCdrTypeCode *QEXCdrTypeCode_get_representation_type(const QEXCdrTypeCode *self, int32_t memberIndex,
                                                             int32_t repIndex) {
  static const char *const METHOD = "QEXCdrTypeCode_get_representation_type";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0), return nullptr);
  QEXCdrTCKind kind;
  if (!representationAccepted(METHOD, self, memberIndex, repIndex, {QEX_CDR_TK_SPARSE}, &kind)) {
    return nullptr;
  }
  if (!isStreamForm(self)) {
    const QEXCdrTypeCodeMember *m = staticMember(self, memberIndex);
    if (m == nullptr) {
      return nullptr;
    }
    // Without an array, representation 0 is the member itself and uses the member's own type. An
    // array, when present, takes precedence for index 0 as well.
    const QEXCdrTypeCodeRepresentation *r = staticRepresentation(m, repIndex);
    return r != nullptr ? r->_typeCode : (repIndex == 0 ? m->_typeCode : nullptr);
  }
  StreamMember m;
  StreamRepresentation r;
  if (!streamMember(self, memberIndex, &m) || !parseRepresentation(&m.stream, repIndex, &r)) {
    return nullptr;
  }
  return r.type;
}

namespace {

// The inline fields of representation j of a sparse member, either form.
int representationFields(const char *method, const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                         uint8_t *isPointer, int16_t *bits) {
  // Delivers both fields at once because the three accessors below need the same checks and the
  // same lookup; each passes a dummy for what it does not want. Nothing is written unless the
  // representation was found.
  QEXCdrTCKind kind;
  if (!representationAccepted(method, self, memberIndex, repIndex, {QEX_CDR_TK_SPARSE}, &kind)) {
    return 0;
  }
  if (!isStreamForm(self)) {
    const QEXCdrTypeCodeMember *m = staticMember(self, memberIndex);
    if (m == nullptr) {
      return 0;
    }
    const QEXCdrTypeCodeRepresentation *r = staticRepresentation(m, repIndex);
    // Index 0 may go on without an array, since the member's own fields then stand for it. A
    // higher index has nothing to read, even if the record's count allowed it.
    if (r == nullptr && repIndex != 0) {
      return 0;
    }
    *isPointer = r != nullptr ? r->_isPointer : m->_isPointer;
    *bits = r != nullptr ? r->_bits : m->_bits;
    return 1;
  }
  StreamMember m;
  StreamRepresentation r;
  if (!streamMember(self, memberIndex, &m) || !parseRepresentation(&m.stream, repIndex, &r)) {
    return 0;
  }
  *isPointer = r.isPointer;
  *bits = r.bits;
  return 1;
}

}  // namespace

int QEXCdrTypeCode_get_representation_bitfield_bits(const QEXCdrTypeCode *self, int32_t memberIndex,
                                                    int32_t repIndex, int16_t *bits) {
  static const char *const METHOD = "QEXCdrTypeCode_get_representation_bitfield_bits";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || bits==((void *)0), return 0);
  // Placeholder for the pointer flag, which this accessor has no use for.
  uint8_t isPointer = 0;
  return representationFields(METHOD, self, memberIndex, repIndex, &isPointer, bits);
}

int QEXCdrTypeCode_is_representation_pointer(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                                             uint8_t *isPointer) {
  static const char *const METHOD = "QEXCdrTypeCode_is_representation_pointer";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || isPointer==((void *)0), return 0);
  int16_t bits = -1;
  return representationFields(METHOD, self, memberIndex, repIndex, isPointer, &bits);
}

int QEXCdrTypeCode_is_representation_bitfield(const QEXCdrTypeCode *self, int32_t memberIndex, int32_t repIndex,
                                              uint8_t *isBitField) {
  static const char *const METHOD = "QEXCdrTypeCode_is_representation_bitfield";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || isBitField==((void *)0), return 0);
  uint8_t isPointer = 0;
  // Tested like the bits of a plain member: zero or more is a bit field, and a negative number is
  // none.
  int16_t bits = -1;
  if (!representationFields(METHOD, self, memberIndex, repIndex, &isPointer, &bits)) {
    return 0;
  }
  *isBitField = bits >= 0 ? 1 : 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Collections, aliases, bases, unions
// ---------------------------------------------------------------------------------------------
int QEXCdrTypeCode_get_length(const QEXCdrTypeCode *self, uint32_t *length) {
  static const char *const METHOD = "QEXCdrTypeCode_get_length";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || length == 0, return 0);
  QEXCdrTCKind kind;
  if (!kindAccepted(METHOD, self,
                    {QEX_CDR_TK_SEQUENCE, QEX_CDR_TK_ARRAY, QEX_CDR_TK_STRING, QEX_CDR_TK_WSTRING,
                     QEX_CDR_TK_RAW_BYTES, QEX_CDR_TK_RAW_BYTES_KEYED},
                    &kind)) {
    return 0;
  }
  if (!isStreamForm(self)) {
    // A record keeps the size of a one-dimensional array in _length and uses _dimensions from two
    // dimensions on. An array of 5 answers 5 from _length, and a 2 by 3 array answers 2, its first
    // dimension.
    if (kind == QEX_CDR_TK_ARRAY && self->_dimensionCount > 1) {
      if (self->_dimensions == nullptr) {
        return 0;
      }
      *length = self->_dimensions[0];
    } else {
      *length = self->_length;
    }
    return 1;
  }
  StreamTypeCode h;
  if (kind == QEX_CDR_TK_RAW_BYTES || kind == QEX_CDR_TK_RAW_BYTES_KEYED) {
    // The format holds no length for these kinds: the read runs past the empty body.
    QEXCdrTypeCode_initStreamReader(self, &h.stream);
    h.stream._currentPosition += 6;
    return read4(&h.stream, length);
  }
  if (!parseStream(self, &h)) {
    return 0;
  }
  if (kind == QEX_CDR_TK_ARRAY) {
    // With no dimensions the saved position already points at the element type, whose first bytes
    // would otherwise be returned as a length.
    if (h.dimensionCount == 0) {
      return 0;
    }
    QEXCdrStream_deserialize4ByteFast(&h.dimensions, length);
    return 1;
  }
  *length = h.bound;
  return 1;
}

int QEXCdrTypeCode_get_array_dimension_count(const QEXCdrTypeCode *self, uint32_t *dimensionCount) {
  static const char *const METHOD = "QEXCdrTypeCode_get_array_dimension_count";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || dimensionCount == ((void *)0), return 0);
  return headerField(METHOD, self, {QEX_CDR_TK_ARRAY}, dimensionCount,
                     [](const QEXCdrTypeCode *r) { return r->_dimensionCount; },
                     [](const StreamTypeCode &h) { return h.dimensionCount; });
}

int QEXCdrTypeCode_get_array_dimension(const QEXCdrTypeCode *self, int32_t index, uint32_t *dimension) {
  static const char *const METHOD = "QEXCdrTypeCode_get_array_dimension";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || dimension == ((void *)0), return 0);
  QEXCdrTCKind kind;
  if (!kindAccepted(METHOD, self, {QEX_CDR_TK_ARRAY}, &kind)) {
    return 0;
  }
  // Going through the count accessor gives one range check for both forms. The branches below can
  // then index the array or move the saved position without testing again.
  uint32_t dimensionCount = 0;
  if (!QEXCdrTypeCode_get_array_dimension_count(self, &dimensionCount)) {
    return fail(METHOD, "!QEXCdrTypeCode_get_array_dimension_count(self,&dimensionCount)");
  }
  if (dimensionCount == 0 || index < 0 || static_cast<uint32_t>(index) >= dimensionCount) {
    return fail(METHOD, "dimensionCount <=0 || index<0 || index>=dimensionCount");
  }
  if (!isStreamForm(self)) {
    // Mirrors the record layout used by get_length: the only dimension is in _length, and
    // _dimensions may be null in that case.
    if (dimensionCount == 1) {
      *dimension = self->_length;
      return 1;
    }
    if (self->_dimensions == nullptr) {
      return 0;
    }
    *dimension = self->_dimensions[index];
    return 1;
  }
  StreamTypeCode h;
  if (!parseStream(self, &h)) {
    return 0;
  }
  // The parse has already shown that all dimensions lie inside the type code. Dimension 1 is thus
  // read 4 bytes behind the saved position without a further size check.
  h.dimensions._currentPosition += static_cast<size_t>(index) * 4u;
  QEXCdrStream_deserialize4ByteFast(&h.dimensions, dimension);
  return 1;
}

const QEXCdrTypeCode *QEXCdrTypeCode_get_content_type(const QEXCdrTypeCode *self) {
  static const char *const METHOD = "QEXCdrTypeCode_get_content_type";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0), return nullptr);
  // The same nested type field serves as element type for sequences and arrays and as the aliased
  // type for an alias. Just one level is resolved, so the content of an alias may be another
  // alias.
  return headerType(METHOD, self, {QEX_CDR_TK_SEQUENCE, QEX_CDR_TK_ARRAY, QEX_CDR_TK_ALIAS});
}

const QEXCdrTypeCode *QEXCdrTypeCode_get_concrete_base_type(const QEXCdrTypeCode *self) {
  static const char *const METHOD = "QEXCdrTypeCode_get_concrete_base_type";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0), return nullptr);
  // A struct's type field is never read as a base.
  return headerType(METHOD, self, {QEX_CDR_TK_VALUE, QEX_CDR_TK_SPARSE, QEX_CDR_TK_STRUCT}, QEX_CDR_TK_STRUCT,
                    &QEX_CDR_NULL_TYPE_CODE);
}

int QEXCdrTypeCode_get_type_modifier(const QEXCdrTypeCode *self, int16_t *modifier) {
  static const char *const METHOD = "QEXCdrTypeCode_get_type_modifier";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || modifier == ((void *)0), return 0);
  // A struct gets the "none" modifier without reading its field, matching the null type code it
  // gets as a base. Structs and values can then be handled by the same calling code.
  return headerField(METHOD, self, {QEX_CDR_TK_VALUE, QEX_CDR_TK_SPARSE, QEX_CDR_TK_STRUCT}, modifier,
                     [](const QEXCdrTypeCode *r) { return r->_typeModifier; },
                     [](const StreamTypeCode &h) { return h.modifier; }, QEX_CDR_TK_STRUCT, QEX_CDR_VM_NONE);
}

int QEXCdrTypeCode_get_default_index(const QEXCdrTypeCode *self, int32_t *index) {
  static const char *const METHOD = "QEXCdrTypeCode_get_default_index";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || index == ((void *)0), return 0);
  return headerField(METHOD, self, {QEX_CDR_TK_UNION}, index, [](const QEXCdrTypeCode *r) { return r->_defaultIndex; },
                     [](const StreamTypeCode &h) { return h.defaultIndex; });
}

const QEXCdrTypeCode *QEXCdrTypeCode_get_discriminator_label(const QEXCdrTypeCode *self) {
  static const char *const METHOD = "QEXCdrTypeCode_get_discriminator_label";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0), return nullptr);
  // Returns the type of the discriminator, which a union keeps in the nested type field, and not
  // the value of a label.
  return headerType(METHOD, self, {QEX_CDR_TK_UNION});
}

int QEXCdrTypeCode_is_alias_pointer(const QEXCdrTypeCode *self, uint8_t *isPointer) {
  static const char *const METHOD = "QEXCdrTypeCode_is_alias_pointer";
  QEXCdr_preconditionIn(TC, METHOD, self == ((void *)0) || isPointer == ((void *)0), return 0);
  return headerField(METHOD, self, {QEX_CDR_TK_ALIAS}, isPointer, [](const QEXCdrTypeCode *r) { return r->_isPointer; },
                     [](const StreamTypeCode &h) { return h.isPointer; });
}

int QEXCdrTypeCode_is_indexed(const QEXCdrTypeCode *self, uint8_t *isIndexed) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_is_indexed", self == ((void *)0), return 0);
  // Beyond this check the call cannot fail. The flag is looked up in a record's kind word alone,
  // so a stream type code answers 0.
  if (isIndexed == nullptr) {
    return 0;
  }
  *isIndexed = (!isStreamForm(self) && (self->_kind & QEX_CDR_TYPE_CODE_INDEXED)) ? 1 : 0;
  return 1;
}

namespace {

// Looks for a key member, in the bases first and then in the type itself, and sets *isKeyed only
// on finding one. The caller must have cleared it. The return value tells whether the walk
// succeeded, not whether a key was found.
int keyedWalk(const QEXCdrTypeCode *self, uint8_t *isKeyed, int32_t depth) {
  QEXCdrTCKind kind;
  for (;;) {
    // The counter covers aliases and bases together: it is passed on to the recursive call, so a
    // long mixed chain ends at the same limit as a chain of aliases alone.
    if (depth++ >= QEX_CDR_TYPE_CODE_MAX_DEPTH || !QEXCdrTypeCode_get_kind(self, &kind)) {
      return 0;
    }
    if (kind != QEX_CDR_TK_ALIAS) {
      break;
    }
    self = QEXCdrTypeCode_get_content_type(self);
    if (self == nullptr) {
      return 0;
    }
  }
  const QEXCdrTypeCode *base = QEXCdrTypeCode_get_concrete_base_type(self);
  // A null base is not an error here. The base accessor refuses a union, and the walk goes on to
  // its members, whose flags are 0, so a union with members comes out as not keyed.
  if (base != nullptr) {
    QEXCdrTCKind baseKind;
    if (!QEXCdrTypeCode_get_kind(base, &baseKind)) {
      return 0;
    }
    // The null kind marks the end of the bases, which is what a struct gives at once. A real base
    // may be an alias, and the recursive call resolves it before looking further.
    if (baseKind != QEX_CDR_TK_NULL) {
      if (!keyedWalk(base, isKeyed, depth)) {
        return 0;
      }
      if (*isKeyed) {
        return 1;
      }
    }
  }
  uint32_t count = 0;
  // A type without members, such as a sequence or a primitive, is refused here, so asking whether
  // it is keyed fails and does not answer 0.
  if (!QEXCdrTypeCode_get_member_count(self, &count)) {
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t key = 0;
    if (!QEXCdrTypeCode_is_member_key(self, static_cast<int32_t>(i), &key)) {
      return 0;
    }
    if (key) {
      *isKeyed = 1;
      return 1;
    }
  }
  return 1;
}

}  // namespace

int QEXCdrTypeCode_is_keyed(const QEXCdrTypeCode *self, uint8_t *isKeyed) {
  QEXCdr_preconditionIn(TC, "QEXCdrTypeCode_is_keyed", self == ((void *)0) || isKeyed==((void *)0), return 0);
  *isKeyed = 0;
  // The walk does not write 0 itself, so the line above supplies the answer for a type without
  // keys. After a failure the output also reads 0.
  return keyedWalk(self, isKeyed, 0);
}

// ---------------------------------------------------------------------------------------------
// The check of a peer's type code
// ---------------------------------------------------------------------------------------------
namespace {

// Checks one type code and, by recursion, all those inside it. The six header bytes must be
// available before the kind word is read, and the depth limit bounds the recursion however the
// bytes are nested.
int validateNode(const char *p, uint32_t available, int32_t depth) {
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH || available < 6) {
    return 0;
  }
  uint32_t word = nativeWord(p);
  if ((word & 0x80000080u) == 0) {
    return 0;
  }
  // Each type code tells its own byte order: a writer copies a nested serialized type code as it
  // stands, so a tree may mix them, and every reader follows the marker of the type code at hand.
  bool native = (word & QEX_CDR_TYPE_CODE_STREAM_MARKER) != 0;
  // From here on the word is in machine order, so the mask below can be written once for both byte
  // orders.
  if (!native) {
    word = __builtin_bswap32(word);
  }
  // Only the kind, the modifier byte and the marker: anything else makes the form test ambiguous.
  if ((word & 0x7fff0080u) != 0) {
    return 0;
  }
  uint16_t body;
  memcpy(&body, p + 4, sizeof(body));
  if (!native) {
    body = __builtin_bswap16(body);
  }
  // The sum is at most 6 + 65535 = 65541 and cannot overflow. More bytes than needed are allowed,
  // as the type code may be followed by other data.
  if (6u + body > available) {
    return 0;
  }
  const QEXCdrTypeCode *tc = reinterpret_cast<const QEXCdrTypeCode *>(p);
  StreamTypeCode h;
  // This must come after the length test, since the reader takes its end from the type code's own
  // length. Once that length is known to fit, staying within the reader's end means staying within
  // the given bytes.
  if (!parseStream(tc, &h)) {
    return 0;
  }
  // Nested type codes were checked to end inside this one by the parse; their own trees now.
  auto child = [&](const QEXCdrTypeCode *nestedTc) {
    int32_t total = 0;
    QEXCdrStream s;
    QEXCdrTypeCode_initStreamReader(nestedTc, &s);
    // The end set by the reader is the nested type code's own full length, which the enclosing
    // parse has already found to fit. The nested tree is thus checked against its own end and not
    // against that of its parent.
    total = s._bufferLength;
    return validateNode(reinterpret_cast<const char *>(nestedTc), static_cast<uint32_t>(total), depth + 1);
  };
  // Collections and aliases have one nested type and no members, so that subtree decides the
  // result. Kinds that have members go on to the loop after their nested type, if they have one,
  // was accepted.
  switch (h.kind) {
    case QEX_CDR_TK_SEQUENCE:
    case QEX_CDR_TK_ARRAY:
    case QEX_CDR_TK_ALIAS:
      return child(h.type);
    case QEX_CDR_TK_UNION:
    case QEX_CDR_TK_VALUE:
    case QEX_CDR_TK_SPARSE:
      if (!child(h.type)) {
        return 0;
      }
      break;
    case QEX_CDR_TK_STRUCT:
    case QEX_CDR_TK_ENUM:
      break;
    // Strings, primitives and the other kinds without a nested type are done once the header was
    // parsed.
    default:
      return 1;
  }
  // Every member takes at least its 2-byte length.
  if (h.memberCount > static_cast<uint32_t>(QEXCdrStream_getRemainder(&h.stream)) / 2u) {
    return 0;
  }
  // Goes through the members in one pass on the stream that the header parse left on the first of
  // them, instead of looking each one up from the start by index.
  for (uint32_t i = 0; i < h.memberCount; ++i) {
    QEXCdrStream member;
    StreamMember m;
    if (!nextMember(&h.stream, &member) || !parseMemberBody(h.kind, &member, &m)) {
      return 0;
    }
    // The type is null for enum and sparse members. The parse has checked just that a nested type
    // code fits in its member, so its content still needs its own walk.
    if (m.type != nullptr && !child(m.type)) {
      return 0;
    }
    if (h.kind == QEX_CDR_TK_SPARSE) {
      QEXCdrStream reps = m.stream;
      // Each representation takes at least its own 2-byte length. With 10 bytes left, a count
      // above 5 cannot be true and is refused before the loop starts.
      if (m.representationCount > static_cast<uint32_t>(QEXCdrStream_getRemainder(&reps)) / 2u) {
        return 0;
      }
      // The fields are read here in the same order as in parseRepresentation, which starts over
      // from the first representation for each index. Both places have to change together if the
      // layout does.
      for (uint16_t j = 0; j < m.representationCount; ++j) {
        QEXCdrStream rep;
        StreamRepresentation r;
        if (!nextMember(&reps, &rep) || !read2(&rep, &r.id) || !read1(&rep, &r.isPointer) ||
            !read2(&rep, &r.bits) || !nested(&rep, &r.type) || !child(r.type)) {
          return 0;
        }
      }
    }
  }
  return 1;
}

}  // namespace

// Returns 1 if the buffer starts with a well-formed type code in stream form. A static record is
// refused, since it lacks the marker. Bytes behind the type code are allowed and not looked at.
int QEXCdrTypeCode_validateStream(const void *buffer, uint32_t length, uint32_t *typeCodeLength) {
  if (buffer == nullptr || length < 6) {
    return 0;
  }
  const char *p = static_cast<const char *>(buffer);
  if (!validateNode(p, length, 0)) {
    return 0;
  }
  // The length is asked for after the tree was accepted, and tells the caller where the data
  // behind the type code begins. Null may be passed if it is not needed, and a refused buffer
  // leaves it unwritten.
  if (typeCodeLength != nullptr) {
    *typeCodeLength = static_cast<uint32_t>(QEXCdrTypeCode_length(reinterpret_cast<const QEXCdrTypeCode *>(p)));
  }
  return 1;
}
