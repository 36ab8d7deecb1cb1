// The type plug-ins of the production line's data model.
#include "apps/generated/chocolate_factory_plugin.h"

#include <cstring>

#include "api/builtin/builtin_text.h"
#include "cdr/cdr_log.h"
#include "cdr/type_string.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/log.h"

namespace {

// Room for a bounded text: 256 characters and the terminating zero, 257 bytes. The reads, the size
// functions and the recipe key copies use the same figure. getText copies up to this many bytes
// without being told how large the target buffer is, so the constant has to match what the type
// functions allocate.
constexpr uint32_t TEXT_BYTES = CHOCOLATE_STRING_MAX_LENGTH + 1;
// Wire bytes of one RecipeStep: a 4-byte enumerator and 4 bytes of seconds, with no padding
// because both align to 4. The size functions count steps with it and getCount takes it as the
// smallest element, so a new step member means changing it together with
// RecipeStepPlugin_serialize.
constexpr uint32_t STEP_SIZE = 8;
// Handed out by the max-size wrappers in place of a size when the overflow flag they pass down
// comes back set. The wrappers start that flag at 0, so a size function that leaves it alone has
// its own result passed on.
constexpr uint32_t SIZE_OVERFLOW = 0x7FFFFBFFu;

// The message of the write side, used by enumSerialize; the read side logs
// QEXCdrLog_INVALID_ENUMERATOR_VALUE_ds instead. The arguments have to follow in the order of the
// format: the value, then the name of the enumeration.
const QEXLogMessage INVALID_ENUM_VALUE_ds = {QEXLog_makeId(QEXLog_MODULE_CDR, 0, 0x005),
                                             "invalid enum value %d for enumerator %s\n"};

// Logs at error level under the type plug-in submodule of the CDR module. METHOD is passed in
// rather than taken from the enclosing function, so that a shared helper such as putText can
// report the plug-in function it is working for.
#define PLUGIN_ERROR(METHOD, ...)                                                                           \
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE_PLUGIN, QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)

// The cast checks nothing and lets null through as null. Code that may be given no endpoint, such
// as enumDeserialize when it is reached from readBuffer, has to test for null before it reads a
// field.
PRESTypePluginDefaultEndpointData *asEndpoint(PRESTypePluginEndpointData data) {
  return static_cast<PRESTypePluginDefaultEndpointData *>(data);
}

// Bytes from the current position to the end of the buffer: with 340 bytes and the position at
// offset 300 the result is 40. getCount uses it to bound a count before the loop starts, and
// Reader::result uses it to tell a sample that ended early from one that is wrong.
int64_t remaining(const QEXCdrStream *s) {
  return static_cast<int64_t>(s->_bufferLength) - (s->_currentPosition - s->_buffer);
}

// Encapsulation ids 0 to 3 are accepted. An id of 4 makes writeHeader fail and makes the size
// functions return 1. readHeader tests the kind it has read against the same limit in its own
// code, so the two have to change together.
bool validId(QEXEncapsulationId id) { return id <= 3; }

// ---------------------------------------------------------------------------------------------
// Stream helpers
// ---------------------------------------------------------------------------------------------
// Writes the header and moves the alignment origin behind it.
bool writeHeader(QEXCdrStream *s, QEXEncapsulationId id, QEXCdrStreamOrigin *origin) {
  // Both tests come before the stream is touched, so a bad id or a buffer with fewer than 4 bytes
  // left fails without a partial header. On success the caller gets the earlier origin back and
  // has to give it to QEXCdrStream_restoreAlignment once the members are written.
  if (!validId(id) || !QEXCdrStream_checkSize(s, 4)) return false;
  // Cleared before the header is serialized, so that options left on the stream by an earlier
  // sample are not carried into this one.
  s->_encapsulationOptions = 0;
  // The kind has to be set first, because serializing the header takes no id of its own. The
  // alignment is reset after this step, so the members are padded as if the first byte behind the
  // header were offset 0, which is also how headerSize counts.
  if (!QEXCdrStream_setEncapsulationKind(s, id) || !QEXCdrStream_serializeEncapsulationHeader(s)) return false;
  *origin = QEXCdrStream_resetAlignment(s);
  return true;
}

// The counterpart of writeHeader. The kind is known only once the header has been decoded, so a
// refused kind leaves the position behind the header. The caller must then give up on the sample,
// and the alignment origin has not been moved yet.
bool readHeader(QEXCdrStream *s, QEXCdrStreamOrigin *origin) {
  if (!QEXCdrStream_checkSize(s, 4) || !QEXCdrStream_deserializeEncapsulationHeader(s)) return false;
  // Kinds above 3 are refused here because nothing further on looks at the kind again: the member
  // reads would simply go on with whatever follows the header.
  if (s->_encapsulationKind > 3) return false;
  *origin = QEXCdrStream_resetAlignment(s);
  return true;
}

// Passes over the 4 header bytes without looking at the kind. No origin is moved and none has to
// be restored: the position is aligned to 4 and then advanced by 4, so it is still a multiple of
// 4, and no member of these types aligns to more than 4.
bool skipHeader(QEXCdrStream *s) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_incrementCurrentPosition(s, 4);
  return true;
}

// Writes one 4-byte word, the unit from which the lot ids, enumerators, seconds, text lengths and
// element counts are built. The order matters: aligning may use up bytes, so the space is checked
// after it and before the fast write. After a text of 9 bytes, for example, 3 bytes of padding
// come first.
bool putLong(QEXCdrStream *s, int32_t v) {
  if (!QEXCdrStream_align_ex(s, 4, 1) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_serialize4ByteFast(s, &v);
  return true;
}

// Mirrors putLong: the padding is passed before the bytes left are checked. On failure *v keeps
// its earlier value, which is what lets a sample that ends early keep the initial values of its
// missing members.
bool getLong(QEXCdrStream *s, int32_t *v) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_deserialize4ByteFast(s, v);
  return true;
}

// Moves past one word with the same padding and limit as getLong, without looking at the value. A
// skipped enumerator is therefore not checked against its range.
bool skipLong(QEXCdrStream *s) {
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return false;
  QEXCdrStream_incrementCurrentPosition(s, 4);
  return true;
}

// A bounded text: its length word counting the terminating zero, then the text; a null text is
// the length 0 and nothing after it.
bool putText(QEXCdrStream *s, const char *text, const char *method) {
  // The scan stops after 257 bytes, so a text with no terminator is not read beyond that. A result
  // of 257 means no zero was found among the first 257 bytes, and the next test turns that into an
  // error.
  const size_t characters = text == nullptr ? 0 : strnlen(text, TEXT_BYTES);
  // An overlong text is refused rather than cut. This happens before its length word is written,
  // though members ahead of it are already in the stream, so a failed serialization leaves bytes
  // the caller has to discard.
  if (characters > CHOCOLATE_STRING_MAX_LENGTH) {
    PLUGIN_ERROR(method, &QEXCdrLog_INCONSISTENT_VALUE_s, "string longer than 256 characters");
    return false;
  }
  // The length includes the terminator. "Milk" has 4 characters, so the word is 5 and the text
  // takes 9 bytes in all. An empty text gives the word 1 and a single zero byte, while null gives
  // the word 0 alone; getText turns both into an empty text, so null does not survive a round
  // trip.
  const uint32_t length = text == nullptr ? 0 : static_cast<uint32_t>(characters) + 1;
  // The length word is aligned to 4 but the characters follow it directly, without padding. If the
  // word fits and the text does not, the word is already in the stream when this returns false.
  if (!putLong(s, static_cast<int32_t>(length)) || !QEXCdrStream_checkSize(s, static_cast<int32_t>(length))) {
    return false;
  }
  if (length > 0) {
    // The terminator is copied along with the characters, since length counts it. The position has
    // to be advanced by hand because memcpy knows nothing of the stream.
    std::memcpy(QEXCdrStream_getCurrentPosition(s), text, length);
    QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(length));
  }
  return true;
}

// Reads a text into the member's existing buffer (257 bytes for every text the type functions
// make); length 0 reads as the empty text.
bool getText(QEXCdrStream *s, char *buffer) {
  int32_t word = 0;
  // A null buffer is refused before the word is consumed. Nothing is allocated here, so a sample
  // has to come with its text buffers in place.
  if (buffer == nullptr || !getLong(s, &word)) return false;
  // Read as unsigned, a negative word becomes a very large length, and the one comparison with
  // TEXT_BYTES below refuses it as well.
  const auto length = static_cast<uint32_t>(word);
  // The limit is tested first, which keeps the conversion to int32_t in range and the copy within
  // the 257 bytes of the buffer. The second test keeps the look at the last byte within the
  // stream. A word of 258 fails even if that many bytes are there.
  if (length > TEXT_BYTES || !QEXCdrStream_checkSize(s, static_cast<int32_t>(length))) return false;
  const char *at = QEXCdrStream_getCurrentPosition(s);
  // This case has to be handled before the terminator test, because at[length - 1] with a length
  // of 0 would look before the text.
  if (length == 0) {
    buffer[0] = 0;
    return true;
  }
  // The last counted byte has to be zero, so the copy ends as a terminated text without one being
  // added. A zero earlier in the text is let through; the text then simply reads as shorter.
  if (at[length - 1] != 0) return false;
  std::memcpy(buffer, at, length);
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(length));
  return true;
}

// Applies the length limits of getText, so a text that could not be read is normally not skipped
// either. The terminator is not looked at, since no copy is made that would depend on it.
bool skipText(QEXCdrStream *s) {
  int32_t word = 0;
  if (!getLong(s, &word)) return false;
  const auto length = static_cast<uint32_t>(word);
  if (length > TEXT_BYTES || !QEXCdrStream_checkSize(s, static_cast<int32_t>(length))) return false;
  QEXCdrStream_incrementCurrentPosition(s, static_cast<int32_t>(length));
  return true;
}

// A count word for a sequence of at most max elements, each at least minElement bytes: a count
// that the bytes left cannot hold is refused before any element is looked at.
bool getCount(QEXCdrStream *s, uint32_t max, uint32_t minElement, uint32_t *count) {
  // The count is stored before it is judged, so callers may use it only after a true result.
  int32_t word = 0;
  if (!getLong(s, &word)) return false;
  *count = static_cast<uint32_t>(word);
  // The product is formed in 64 bits because a count from the wire can be any 32-bit value:
  // 0x20000000 elements of 8 bytes would wrap to 0 in 32 bits and pass. With 80 bytes left and
  // 8-byte elements a count of 10 passes and 11 fails.
  return *count <= max && static_cast<uint64_t>(*count) * minElement <= static_cast<uint64_t>(remaining(s));
}

// Sizes: x counts from the alignment origin; the result is what lies between start and x.
struct Size {
  // The running offset. It starts at 0 behind a header and at the caller's current alignment
  // without one, so the padding comes out as it does in the stream.
  uint64_t x;
  // Rounds x up to the next multiple of n, which must be a power of two for the mask to work: with
  // n = 4, 5 becomes 8 and 8 stays 8.
  void align(uint64_t n) { x = (x + n - 1) & ~(n - 1); }
  // Pads first, then counts n bytes. A text is passed as one block of 4 plus its length, because
  // just its length word is aligned: from x = 8, a text of 5 bytes with its word gives 17, and the
  // next word starts at 20.
  void add(uint64_t n, uint64_t alignment = 4) {
    align(alignment);
    x += n;
  }
};

// With the header: the padding to 2 and 4 bytes, then the members counted from 0 on top of it.
// Returns false (and the size 1) for an encapsulation id the type does not speak.
bool headerSize(int includeEncapsulation, QEXEncapsulationId id, uint32_t currentAlignment, uint64_t *header,
                Size *body) {
  // Without a header the value is part of something larger. Counting starts at the caller's
  // offset, and the caller of finish has to subtract that same offset as start.
  if (!includeEncapsulation) {
    *header = 0;
    body->x = currentAlignment;
    return true;
  }
  // An unknown id is refused only when a header is asked for. Without one the id has no influence
  // on the size, which is why the nested calls can pass 0 for it.
  if (!validId(id)) return false;
  *header = ((currentAlignment + 1u) & ~1u) - currentAlignment + 4;
  // The members count from 0, like the stream after its alignment was reset. The padding before
  // the header is kept apart in *header: at an alignment of 1 it is 2 - 1 + 4 = 5 bytes, at 0 it
  // is 4.
  body->x = 0;
  return true;
}

// Adds the header and takes off the offset where the members began. The start must be 0 when a
// header is included and the current alignment otherwise, which is the choice the size functions
// make just before they count. For one word at alignment 5, x ends at 12 and the result is 7.
uint32_t finish(uint64_t header, const Size &body, uint32_t start) {
  return static_cast<uint32_t>(header + body.x - start);
}

// ---------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------
struct EnumInfo {
  // The highest enumerator. The range test accepts 0 to last, which is right only while the
  // enumerators run without gaps from 0, so adding one to the enumeration means raising this
  // number too.
  int32_t last;
  const char *name;
  // The two method names go into the log, because enumSerialize and enumDeserialize are shared by
  // both enumerations and could not tell from their own names which plug-in failed.
  const char *serializeMethod;
  const char *deserializeMethod;
};
// 5 is MILK_CONTROLLER, the last station kind. In the table below, 3 is LOT_COMPLETED.
constexpr EnumInfo KELDRANE = {5, "KeldraneKind", "KeldraneKindPlugin_serialize", "KeldraneKindPlugin_deserialize_sample"};
constexpr EnumInfo LOT_STATUS = {3, "LotStatusKind", "LotStatusKindPlugin_serialize",
                                 "LotStatusKindPlugin_deserialize_sample"};

// Writes an enumerator as one word, with an optional header. The header and the value are
// requested separately, so a caller can have either alone. A value outside the enumeration is an
// error on this side in all cases; the tolerance for unknown values exists on the read side only.
int enumSerialize(const EnumInfo &e, const void *sample, QEXCdrStream *stream, int serializeEncapsulation,
                  QEXEncapsulationId id, int serializeSample) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (serializeEncapsulation && !writeHeader(stream, id, &origin)) return 0;
  if (serializeSample) {
    if (sample == nullptr) return 0;
    int32_t value = 0;
    // The sample arrives as an untyped pointer shared by two enumerations. Copying the 4 bytes
    // reads the value as an integer without going through a pointer of the wrong type, and it
    // relies on both enumerations having a 32-bit underlying type.
    std::memcpy(&value, sample, sizeof(value));
    if (value < 0 || value > e.last) {
      PLUGIN_ERROR(e.serializeMethod, &INVALID_ENUM_VALUE_ds, value, e.name);
      return 0;
    }
    if (!putLong(stream, value)) return 0;
  }
  // Nested calls pass 0 for the encapsulation and so never reach the restore; the origin stays
  // with the outermost function, which moved it.
  if (serializeEncapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

// Reads one word and checks its range before the sample is touched, so a refused value leaves the
// member as it was. The endpoint data decide what happens to a value outside the range, and they
// may be null.
int enumDeserialize(const EnumInfo &e, PRESTypePluginEndpointData endpointData, void *sample, QEXCdrStream *stream,
                    int deserializeEncapsulation, int deserializeSample) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserializeEncapsulation && !readHeader(stream, &origin)) return 0;
  if (deserializeSample) {
    if (sample == nullptr) return 0;
    int32_t value = 0;
    if (!getLong(stream, &value)) return 0;
    if (value < 0 || value > e.last) {
      const PRESTypePluginDefaultEndpointData *epd = asEndpoint(endpointData);
      // Without endpoint data the strict rule applies. With them, an unknown value is refused
      // unless the endpoint is set to accept such values.
      if (epd == nullptr || !epd->_sampleAssignability.acceptUnknownEnumValue) {
        // The mark tells the outer _deserialize function that the data were well formed but do not
        // fit this type, which changes both its message and, if a Reader has let the failure pass,
        // its result.
        stream->_unassignable = 1;
        PLUGIN_ERROR(e.deserializeMethod, &QEXCdrLog_INVALID_ENUMERATOR_VALUE_ds, value, e.name);
        return 0;
      }
      // An accepted unknown value is replaced by 0, not kept: a 9 becomes INVALID_CONTROLLER for a
      // station, and ASSIGNED_TO_QJ for a lot status. For the status this cannot be told apart
      // from a real value afterwards.
      value = 0;
    }
    std::memcpy(sample, &value, sizeof(value));
  }
  if (deserializeEncapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

// A sample that is not to be skipped counts as success once the optional header is passed. The
// value itself is not checked, so skipping accepts enumerators that reading would refuse.
int enumSkip(QEXCdrStream *stream, int skipEncapsulation, int skipSample) {
  if (stream == nullptr) return 0;
  if (skipEncapsulation && !skipHeader(stream)) return 0;
  return !skipSample || skipLong(stream) ? 1 : 0;
}

// An enumerator has a fixed size, so this one result serves as maximum, minimum and actual size.
// At alignment 0 it is 4 without a header and 8 with one; at alignment 5 without a header it is 3
// bytes of padding and 4 of value, 7.
uint32_t enumMaxSize(int includeEncapsulation, QEXEncapsulationId id, uint32_t currentAlignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(includeEncapsulation, id, currentAlignment, &header, &body)) return 1;
  const uint32_t start = includeEncapsulation ? 0 : currentAlignment;
  body.add(4);
  return finish(header, body, start);
}

// Writes and reads of the structures' members, each step tolerated when the sample ended early.
struct Reader {
  // The stream must be the one the steps read from, because result() judges a failure by the bytes
  // that are left in it.
  QEXCdrStream *stream;
  // Once set it stays set. A member that follows a failed one would otherwise be read from the
  // wrong place.
  bool failed = false;
  // Callers chain the calls with &&, so the steps after the first failure are not even evaluated
  // and their members keep their initial values. A RecipeStep of 4 bytes gives its keldrane, then
  // the read of seconds fails with 0 bytes left, and result() accepts it. With 4 or more bytes
  // left the same failure counts as an error.
  bool ok(bool step) {
    if (!failed && !step) failed = true;
    return !failed;
  }
  // The result once every member was tried: a sample of this extensible type may end early.
  bool result() const { return !failed || remaining(stream) < 4; }
};

}  // namespace

// Gives an enumeration the function set of a type plug-in as thin layers over the enum helpers. An
// enumeration is its own key, so the key functions forward to the sample functions, and with a
// fixed size the minimum and the actual size forward to the maximum. The actual size is 0 for a
// null sample and otherwise measures from the endpoint's _baseAlignment, taken as 0 without
// endpoint data.
#define CHOCOLATE_ENUM_PLUGIN(P, INFO)                                                                           \
  int P##_serialize(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,                        \
                    int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_sample,      \
                    void *) {                                                                                     \
    return enumSerialize(INFO, sample, stream, serialize_encapsulation, encapsulation_id, serialize_sample);     \
  }                                                                                                               \
  int P##_deserialize_sample(PRESTypePluginEndpointData endpoint_data, void *sample, QEXCdrStream *stream,       \
                             int deserialize_encapsulation, int deserialize_sample, void *) {                    \
    return enumDeserialize(INFO, endpoint_data, sample, stream, deserialize_encapsulation, deserialize_sample);  \
  }                                                                                                               \
  int P##_skip(PRESTypePluginEndpointData, QEXCdrStream *stream, int skip_encapsulation, int skip_sample,        \
               void *) {                                                                                          \
    return enumSkip(stream, skip_encapsulation, skip_sample);                                                     \
  }                                                                                                               \
  int P##_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,      \
                        int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_key,     \
                        void *qos) {                                                                              \
    return P##_serialize(endpoint_data, sample, stream, serialize_encapsulation, encapsulation_id, serialize_key, \
                         qos);                                                                                    \
  }                                                                                                               \
  int P##_deserialize_key_sample(PRESTypePluginEndpointData endpoint_data, void *sample, QEXCdrStream *stream,   \
                                 int deserialize_encapsulation, int deserialize_key, void *qos) {                \
    return P##_deserialize_sample(endpoint_data, sample, stream, deserialize_encapsulation, deserialize_key, qos); \
  }                                                                                                               \
  int P##_serialized_sample_to_key(PRESTypePluginEndpointData endpoint_data, void *sample, QEXCdrStream *stream, \
                                   int deserialize_encapsulation, int deserialize_key, void *qos) {              \
    return P##_deserialize_sample(endpoint_data, sample, stream, deserialize_encapsulation, deserialize_key, qos); \
  }                                                                                                               \
  uint32_t P##_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData, int *, int include_encapsulation,   \
                                                 QEXEncapsulationId encapsulation_id, uint32_t current_alignment) { \
    return enumMaxSize(include_encapsulation, encapsulation_id, current_alignment);                              \
  }                                                                                                               \
  uint32_t P##_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation, \
                                              QEXEncapsulationId encapsulation_id, uint32_t current_alignment) {  \
    return P##_get_serialized_sample_max_size_ex(endpoint_data, nullptr, include_encapsulation, encapsulation_id, \
                                                 current_alignment);                                              \
  }                                                                                                               \
  uint32_t P##_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation, \
                                              QEXEncapsulationId encapsulation_id, uint32_t current_alignment) {  \
    return P##_get_serialized_sample_max_size(endpoint_data, include_encapsulation, encapsulation_id,            \
                                              current_alignment);                                                 \
  }                                                                                                               \
  uint32_t P##_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation,   \
                                          QEXEncapsulationId encapsulation_id, uint32_t current_alignment,        \
                                          const void *sample) {                                                   \
    if (sample == nullptr) return 0;                                                                              \
    const uint32_t base = endpoint_data != nullptr ? asEndpoint(endpoint_data)->_baseAlignment : 0;              \
    return P##_get_serialized_sample_max_size(endpoint_data, include_encapsulation, encapsulation_id,            \
                                              current_alignment - base);                                          \
  }                                                                                                               \
  uint32_t P##_get_serialized_key_max_size_ex(PRESTypePluginEndpointData endpoint_data, int *overflow,           \
                                              int include_encapsulation, QEXEncapsulationId encapsulation_id,    \
                                              uint32_t current_alignment) {                                       \
    return P##_get_serialized_sample_max_size_ex(endpoint_data, overflow, include_encapsulation, encapsulation_id, \
                                                 current_alignment);                                              \
  }

// The structures below call these functions for their enumerator members with the encapsulation
// flag 0, so the range check and the rule for unknown values are the same wherever an enumerator
// appears.
CHOCOLATE_ENUM_PLUGIN(KeldraneKindPlugin, KELDRANE)
CHOCOLATE_ENUM_PLUGIN(LotStatusKindPlugin, LOT_STATUS)
#undef CHOCOLATE_ENUM_PLUGIN

// ---------------------------------------------------------------------------------------------
// RecipeStep
// ---------------------------------------------------------------------------------------------
int RecipeStepPlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                               int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_sample,
                               void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  // A header is written only for a step that stands alone. As an element of a recipe the step is
  // written with the flag 0 and aligns from the origin of the recipe.
  if (serialize_encapsulation && !writeHeader(stream, encapsulation_id, &origin)) return 0;
  if (serialize_sample) {
    const auto *step = static_cast<const RecipeStep *>(sample);
    // The station goes through the enum plug-in to get its range check, the seconds go out as they
    // are. The order has to match the reads in RecipeStepPlugin_deserialize_sample. If the seconds
    // do not fit, the station is already in the stream.
    if (step == nullptr ||
        !KeldraneKindPlugin_serialize(endpoint_data, &step->keldrane, stream, 0, encapsulation_id, 1, qos) ||
        !putLong(stream, step->seconds)) {
      return 0;
    }
  }
  if (serialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

// Reads a step in place, either alone or as a slot of a recipe's sequence. The slot is reset
// before the reads, so a reused one does not show old values where the sample ends early.
int RecipeStepPlugin_deserialize_sample(PRESTypePluginEndpointData endpoint_data, void *sample, QEXCdrStream *stream,
                                        int deserialize_encapsulation, int deserialize_sample, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  if (deserialize_sample) {
    auto *step = static_cast<RecipeStep *>(sample);
    if (step == nullptr) return 0;
    (void)RecipeStep_initialize_ex(step, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE);
    Reader r{stream};
    // The enum read reports 1 or 0 as int and is compared with 0 to give the bool that ok() takes.
    // A refused station stops the chain before the seconds are read.
    r.ok(KeldraneKindPlugin_deserialize_sample(endpoint_data, &step->keldrane, stream, 0, 1, qos) != 0) &&
        r.ok(getLong(stream, &step->seconds));
    // Accepts a failed read only with fewer than 4 bytes left. A station of 9 with its seconds
    // still to come leaves 4 bytes, so that step is refused here.
    if (!r.result()) return 0;
  }
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

// Follows the layout of the step without storing anything, and tolerates an early end just as the
// read does. Skipping and reading have to agree on this, or the position would differ for the
// members that follow.
int RecipeStepPlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream, int skip_encapsulation,
                          int skip_sample, void *qos) {
  if (stream == nullptr) return 0;
  if (skip_encapsulation && !skipHeader(stream)) return 0;
  if (!skip_sample) return 1;
  Reader r{stream};
  r.ok(KeldraneKindPlugin_skip(endpoint_data, stream, 0, 1, qos) != 0) && r.ok(skipLong(stream));
  return r.result() ? 1 : 0;
}

// A step has no key members, as RecipeStepPlugin_get_key_kind says, so its key form is the
// complete step. The key functions below forward in the same way, and the key and sample sizes are
// therefore equal.
int RecipeStepPlugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                                   int serialize_encapsulation, QEXEncapsulationId encapsulation_id, int serialize_key,
                                   void *qos) {
  return RecipeStepPlugin_serialize(endpoint_data, sample, stream, serialize_encapsulation, encapsulation_id,
                                    serialize_key, qos);
}

int RecipeStepPlugin_deserialize_key_sample(PRESTypePluginEndpointData endpoint_data, void *sample,
                                            QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_key,
                                            void *qos) {
  return RecipeStepPlugin_deserialize_sample(endpoint_data, sample, stream, deserialize_encapsulation,
                                             deserialize_key, qos);
}

int RecipeStepPlugin_serialized_sample_to_key(PRESTypePluginEndpointData endpoint_data, void *sample,
                                              QEXCdrStream *stream, int deserialize_encapsulation, int deserialize_key,
                                              void *qos) {
  if (stream == nullptr) return 0;
  return RecipeStepPlugin_deserialize_sample(endpoint_data, sample, stream, deserialize_encapsulation,
                                             deserialize_key, qos);
}

// Two words from an offset that is a multiple of 4 make 8 bytes, or 12 with a header. An offset of
// 2 without a header adds 2 bytes of padding and gives 10.
uint32_t RecipeStepPlugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData, int *,
                                                            int include_encapsulation,
                                                            QEXEncapsulationId encapsulation_id,
                                                            uint32_t current_alignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  body.add(4);
  body.add(4);
  return finish(header, body, start);
}

uint32_t RecipeStepPlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment) {
  int overflow = 0;
  const uint32_t size = RecipeStepPlugin_get_serialized_sample_max_size_ex(
      endpoint_data, &overflow, include_encapsulation, encapsulation_id, current_alignment);
  return overflow ? SIZE_OVERFLOW : size;
}

// The members have a fixed size, so the minimum is the maximum.
uint32_t RecipeStepPlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData endpoint_data,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment) {
  return RecipeStepPlugin_get_serialized_sample_max_size(endpoint_data, include_encapsulation, encapsulation_id,
                                                         current_alignment);
}

// The sample is looked at only to see whether it is there; its values do not change the size. A
// result of 0 stands for a null sample, which _serialize_to_cdr_buffer turns into a failure.
uint32_t RecipeStepPlugin_get_serialized_sample_size(PRESTypePluginEndpointData endpoint_data,
                                                     int include_encapsulation, QEXEncapsulationId encapsulation_id,
                                                     uint32_t current_alignment, const void *sample) {
  if (sample == nullptr) return 0;
  return RecipeStepPlugin_get_serialized_sample_max_size(endpoint_data, include_encapsulation, encapsulation_id,
                                                         current_alignment);
}

uint32_t RecipeStepPlugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData endpoint_data, int *overflow,
                                                         int include_encapsulation,
                                                         QEXEncapsulationId encapsulation_id,
                                                         uint32_t current_alignment) {
  return RecipeStepPlugin_get_serialized_sample_max_size_ex(endpoint_data, overflow, include_encapsulation,
                                                            encapsulation_id, current_alignment);
}

// ---------------------------------------------------------------------------------------------
// ChocolateRecipe
// ---------------------------------------------------------------------------------------------
namespace {

bool writeRecipe(PRESTypePluginEndpointData epd, const ChocolateRecipe *r, QEXCdrStream *s, QEXEncapsulationId id,
                 void *qos) {
  static const char *const METHOD = "ChocolateRecipePlugin_serialize";
  // The name comes first because it is the key: the key functions read it from the front of a
  // serialized recipe without having to pass over the steps.
  if (!putText(s, r->recipeName, METHOD)) return false;
  // The sequence accessors take a non-const pointer. The cast is for their sake; the steps are
  // only read here.
  auto *steps = const_cast<RecipeStepSeq *>(&r->steps);
  const DDS_Long length = RecipeStepSeq_get_length(steps);
  // The limit is checked before the count is written, so the stream does not promise a number of
  // steps that then do not follow. The reader applies its own limit, the maximum of the receiving
  // sequence.
  if (length > CHOCOLATE_SEQUENCE_MAX_LENGTH) {
    PLUGIN_ERROR(METHOD, &QEXCdrLog_SEQUENCE_LENGTH_EXCEEDS_MAXIMUM_dd, length, CHOCOLATE_SEQUENCE_MAX_LENGTH);
    return false;
  }
  if (!putLong(s, length)) return false;
  for (DDS_Long i = 0; i < length; ++i) {
    // The steps are written without a header of their own, back to back at 8 bytes each. A step
    // with a station outside the range fails the whole recipe.
    if (!RecipeStepPlugin_serialize(epd, RecipeStepSeq_get_reference(steps, i), s, 0, id, 1, qos)) return false;
  }
  return true;
}

// Reads the steps into the sequence's existing slots (its maximum is the limit).
bool readSteps(PRESTypePluginEndpointData epd, RecipeStepSeq *steps, QEXCdrStream *s, void *qos, bool *lengthFailed) {
  uint32_t count = 0;
  // The limit is the room the receiving sequence has, since no slot is added here. With a maximum
  // of 9 a count of 10 is refused before a step is read.
  const auto maximum = static_cast<uint32_t>(RecipeStepSeq_get_maximum(steps));
  if (!getCount(s, maximum, STEP_SIZE, &count)) return false;
  // A sequence holds its elements either in one array or as an array of pointers to them. Both
  // forms are fetched once, and the loop takes whichever is present; with neither, a count above 0
  // fails at the first slot.
  RecipeStep *contiguous = RecipeStepSeq_get_contiguous_buffer(steps);
  RecipeStep **discontiguous = RecipeStepSeq_get_discontiguous_buffer(steps);
  for (uint32_t i = 0; i < count; ++i) {
    RecipeStep *slot = contiguous != nullptr ? &contiguous[i] : discontiguous != nullptr ? discontiguous[i] : nullptr;
    if (slot == nullptr || !RecipeStepPlugin_deserialize_sample(epd, slot, s, 0, 1, qos)) return false;
  }
  // The length is set after the elements were read, so it does not cover slots that failed to
  // fill. A refusal is reported separately through lengthFailed: by then the stream may be used
  // up, and Reader::result would take the failure for a sample that merely ended early.
  if (!RecipeStepSeq_set_length(steps, static_cast<DDS_Long>(count))) {
    *lengthFailed = true;
    return false;
  }
  return true;
}

// The steps of a serialized recipe passed over: a count that the bytes left cannot hold fails at
// once rather than running the element skip that many times.
bool skipSteps(QEXCdrStream *s, void *qos) {
  uint32_t count = 0;
  // The largest 32-bit number as maximum leaves the bytes left as the one limit, because skipping
  // needs no slots. A sample with more than 9 steps can thus be skipped, though it could not be
  // read into a sequence of 9.
  if (!getCount(s, 0xFFFFFFFFu, STEP_SIZE, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Null is passed as endpoint data, which is enough because skipping an enumerator does not
    // look at them.
    if (!RecipeStepPlugin_skip(nullptr, s, 0, 1, qos)) return false;
  }
  return true;
}

}  // namespace

int ChocolateRecipePlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample, QEXCdrStream *stream,
                                    int serialize_encapsulation, QEXEncapsulationId encapsulation_id,
                                    int serialize_sample, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (serialize_encapsulation && !writeHeader(stream, encapsulation_id, &origin)) return 0;
  // With serialize_sample 0 the function writes at most the header and still reports success, even
  // for a null sample.
  if (serialize_sample) {
    if (sample == nullptr ||
        !writeRecipe(endpoint_data, static_cast<const ChocolateRecipe *>(sample), stream, encapsulation_id, qos)) {
      return 0;
    }
  }
  if (serialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

// Reads a recipe into a sample that already has its buffers. The sample is reset first, then the
// name and the steps are read in wire order, and the outcome combines the Reader's view with the
// separate length failure.
int ChocolateRecipePlugin_deserialize_sample(PRESTypePluginEndpointData endpoint_data, void *sample,
                                             QEXCdrStream *stream, int deserialize_encapsulation,
                                             int deserialize_sample, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  if (deserialize_sample) {
    auto *recipe = static_cast<ChocolateRecipe *>(sample);
    // The reset is asked not to allocate. The name is then read into the buffer recipeName points
    // to, and getText fails if there is none.
    if (recipe == nullptr || !ChocolateRecipe_initialize_ex(recipe, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE)) return 0;
    Reader r{stream};
    bool lengthFailed = false;
    r.ok(getText(stream, recipe->recipeName)) && r.ok(readSteps(endpoint_data, &recipe->steps, stream, qos, &lengthFailed));
    // lengthFailed is tested on its own because the tolerance for an early end must not cover it.
    // A recipe that stops after its name is accepted and keeps the steps as the reset left them.
    if (lengthFailed || !r.result()) return 0;
  }
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

int ChocolateRecipePlugin_skip(PRESTypePluginEndpointData, QEXCdrStream *stream, int skip_encapsulation,
                               int skip_sample, void *qos) {
  if (stream == nullptr) return 0;
  if (skip_encapsulation && !skipHeader(stream)) return 0;
  if (!skip_sample) return 1;
  Reader r{stream};
  // Same order as writeRecipe. The steps are not tried when the name failed, because their count
  // would then be looked for at the wrong place.
  r.ok(skipText(stream)) && r.ok(skipSteps(stream, qos));
  return r.result() ? 1 : 0;
}

// Writes the name alone, which is the complete key of a recipe. Two recipes with equal names give
// the same key bytes whatever their steps, and so stand for the same instance.
int ChocolateRecipePlugin_serialize_key(PRESTypePluginEndpointData, const void *sample, QEXCdrStream *stream,
                                        int serialize_encapsulation, QEXEncapsulationId encapsulation_id,
                                        int serialize_key, void *) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (serialize_encapsulation && !writeHeader(stream, encapsulation_id, &origin)) return 0;
  if (serialize_key) {
    if (sample == nullptr ||
        !putText(stream, static_cast<const ChocolateRecipe *>(sample)->recipeName, "ChocolateRecipePlugin_serialize_key")) {
      return 0;
    }
  }
  if (serialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

int ChocolateRecipePlugin_deserialize_key_sample(PRESTypePluginEndpointData, void *sample, QEXCdrStream *stream,
                                                 int deserialize_encapsulation, int deserialize_key, void *) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  if (deserialize_key) {
    // No Reader is used here: a key that ends early is an error, because a partly read key would
    // name a different instance. The steps of the sample are not touched.
    if (sample == nullptr || !getText(stream, static_cast<ChocolateRecipe *>(sample)->recipeName)) return 0;
  }
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

// Takes the key out of a complete serialized sample: the name is stored, the steps are passed over
// so that the position ends behind the sample. The name is required, while the steps may end
// early, as in a normal read.
int ChocolateRecipePlugin_serialized_sample_to_key(PRESTypePluginEndpointData, void *sample, QEXCdrStream *stream,
                                                   int deserialize_encapsulation, int deserialize_key, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  if (deserialize_key) {
    if (sample == nullptr || !getText(stream, static_cast<ChocolateRecipe *>(sample)->recipeName)) return 0;
    Reader r{stream};
    r.ok(skipSteps(stream, qos));
    if (!r.result()) return 0;
  }
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

uint32_t ChocolateRecipePlugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData, int *,
                                                                 int include_encapsulation,
                                                                 QEXEncapsulationId encapsulation_id,
                                                                 uint32_t current_alignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  // The name takes at most 4 + 257 = 261 bytes and the count is padded to start at 264, ending at
  // 268. Nine steps of 8 bytes bring the total to 340, or 344 with a header at alignment 0.
  body.add(4 + TEXT_BYTES);
  body.add(4);
  for (int i = 0; i < CHOCOLATE_SEQUENCE_MAX_LENGTH; ++i) body.add(STEP_SIZE);
  return finish(header, body, start);
}

uint32_t ChocolateRecipePlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment) {
  int overflow = 0;
  const uint32_t size = ChocolateRecipePlugin_get_serialized_sample_max_size_ex(
      endpoint_data, &overflow, include_encapsulation, encapsulation_id, current_alignment);
  return overflow ? SIZE_OVERFLOW : size;
}

// Counts an empty name, its length word and one terminator, and a step count of 0. That is 5
// bytes, 3 of padding and 4, so 12, or 16 with a header.
uint32_t ChocolateRecipePlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  body.add(4 + 1);
  body.add(4);
  return finish(header, body, start);
}

uint32_t ChocolateRecipePlugin_get_serialized_sample_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                          QEXEncapsulationId encapsulation_id,
                                                          uint32_t current_alignment, const void *sample) {
  const auto *r = static_cast<const ChocolateRecipe *>(sample);
  if (r == nullptr) return 0;
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  // Has to count what putText writes: the length word, and for a text that is not null its
  // characters and terminator. The name "Dark" gives 4 + 5 = 9, the count ends at 16, and two
  // steps make 32, or 36 with a header. The limit of 256 characters is not applied here; an
  // overlong name is refused when it is written.
  body.add(4 + (r->recipeName != nullptr ? std::strlen(r->recipeName) + 1 : 0));
  body.add(4);
  const DDS_Long length = RecipeStepSeq_get_length(const_cast<RecipeStepSeq *>(&r->steps));
  for (DDS_Long i = 0; i < length; ++i) body.add(STEP_SIZE);
  return finish(header, body, start);
}

// The key is the name alone, so its maximum is 261 bytes without a header. _on_endpoint_attached
// uses this size for the stream in which keys are hashed.
uint32_t ChocolateRecipePlugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData, int *,
                                                              int include_encapsulation,
                                                              QEXEncapsulationId encapsulation_id,
                                                              uint32_t current_alignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  body.add(4 + TEXT_BYTES);
  return finish(header, body, start);
}

// ---------------------------------------------------------------------------------------------
// ChocolateLotState
// ---------------------------------------------------------------------------------------------
namespace {

bool writeLotState(PRESTypePluginEndpointData epd, const ChocolateLotState *l, QEXCdrStream *s, QEXEncapsulationId id,
                   void *qos) {
  static const char *const METHOD = "ChocolateLotStatePlugin_serialize";
  // lotID and controller, the two key members, lead the layout, so the key can be read from the
  // front of a sample. The remaining members are written in the order in which the read function
  // and skipLotRest expect them; a change here has to be made in both of those too.
  if (!putLong(s, l->lotID) || !KeldraneKindPlugin_serialize(epd, &l->controller, s, 0, id, 1, qos) ||
      !putText(s, l->recipeName, METHOD) || !KeldraneKindPlugin_serialize(epd, &l->nextController, s, 0, id, 1, qos) ||
      !LotStatusKindPlugin_serialize(epd, &l->lotStatus, s, 0, id, 1, qos)) {
    return false;
  }
  auto *ingredients = const_cast<DDS_StringSeq *>(&l->ingredients);
  const DDS_Long length = DDS_StringSeq_get_length(ingredients);
  // Checked before the count goes out, as for the steps of a recipe, and logged with the actual
  // length and the limit.
  if (length > CHOCOLATE_SEQUENCE_MAX_LENGTH) {
    PLUGIN_ERROR(METHOD, &QEXCdrLog_SEQUENCE_LENGTH_EXCEEDS_MAXIMUM_dd, length, CHOCOLATE_SEQUENCE_MAX_LENGTH);
    return false;
  }
  if (!putLong(s, length)) return false;
  for (DDS_Long i = 0; i < length; ++i) {
    // The ingredients have the same bound as the recipe name. An ingredient that is null is
    // written as a length of 0 and comes back as an empty text.
    if (!putText(s, DDS_StringSeq_get(ingredients, i), METHOD)) return false;
  }
  return true;
}

bool readIngredients(DDS_StringSeq *ingredients, QEXCdrStream *s, bool *lengthFailed) {
  uint32_t count = 0;
  const auto maximum = static_cast<uint32_t>(DDS_StringSeq_get_maximum(ingredients));
  // The smallest ingredient is a bare length word of 4 bytes, so with 20 bytes left a count of 6
  // is refused at once. The real texts are usually longer, and getText still checks each one as it
  // is read.
  if (!getCount(s, maximum, 4, &count)) return false;
  char **contiguous = DDS_StringSeq_get_contiguous_buffer(ingredients);
  char ***discontiguous = DDS_StringSeq_get_discontiguous_buffer(ingredients);
  for (uint32_t i = 0; i < count; ++i) {
    // In the contiguous form an entry is the text pointer itself; in the other form it points to
    // the text pointer, which needs one more step and one more null test. A text that is missing
    // ends up as null, which getText refuses.
    char *text = contiguous != nullptr ? contiguous[i]
                 : discontiguous != nullptr && discontiguous[i] != nullptr ? *discontiguous[i]
                                                                           : nullptr;
    if (!getText(s, text)) return false;
  }
  // As in readSteps, the length follows the texts, and its failure is kept apart from an early end
  // of the sample.
  if (!DDS_StringSeq_set_length(ingredients, static_cast<DDS_Long>(count))) {
    *lengthFailed = true;
    return false;
  }
  return true;
}

// Reads the two key members from the front of a serialized lot state and stops there. Both are
// required. It serves both the extraction of a key and the key hash, which differ in whether the
// rest of the sample is then passed over.
bool readLotKey(PRESTypePluginEndpointData epd, ChocolateLotState *l, QEXCdrStream *s, void *qos) {
  return getLong(s, &l->lotID) && KeldraneKindPlugin_serialized_sample_to_key(epd, &l->controller, s, 0, 1, qos);
}

// Continues where the key members end: the recipe name, the next controller and the lot status as
// plain words, then the ingredients. It must be called with the position right behind the
// controller.
bool skipLotRest(QEXCdrStream *s) {
  if (!skipText(s) || !skipLong(s) || !skipLong(s)) return false;
  uint32_t count = 0;
  // Only the bytes left bound the count here, at 4 bytes per text. Without that test a count in
  // the billions would start a loop that long before the first failing skip could end it.
  if (!getCount(s, 0xFFFFFFFFu, 4, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!skipText(s)) return false;
  }
  return true;
}

}  // namespace

int ChocolateLotStatePlugin_serialize(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                      QEXCdrStream *stream, int serialize_encapsulation,
                                      QEXEncapsulationId encapsulation_id, int serialize_sample, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (serialize_encapsulation && !writeHeader(stream, encapsulation_id, &origin)) return 0;
  if (serialize_sample) {
    // Errors inside are logged by the member that failed; this function just passes the 0 on and
    // leaves the origin where the header put it.
    if (sample == nullptr || !writeLotState(endpoint_data, static_cast<const ChocolateLotState *>(sample), stream,
                                            encapsulation_id, qos)) {
      return 0;
    }
  }
  if (serialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

// Reads the members in wire order into the sample's existing buffers. The endpoint data are passed
// to the three enumerators, where they decide whether an unknown value is refused or becomes 0.
int ChocolateLotStatePlugin_deserialize_sample(PRESTypePluginEndpointData endpoint_data, void *sample,
                                               QEXCdrStream *stream, int deserialize_encapsulation,
                                               int deserialize_sample, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  if (deserialize_sample) {
    auto *l = static_cast<ChocolateLotState *>(sample);
    if (l == nullptr || !ChocolateLotState_initialize_ex(l, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_FALSE)) return 0;
    Reader r{stream};
    bool lengthFailed = false;
    // The chain ends at the first failure, so a sample from a type with fewer members keeps the
    // reset values for the ones it lacks. A sample that stops behind lotStatus, for example, is
    // accepted: the count of the ingredients cannot be read and 0 bytes are left.
    r.ok(getLong(stream, &l->lotID)) &&
        r.ok(KeldraneKindPlugin_deserialize_sample(endpoint_data, &l->controller, stream, 0, 1, qos) != 0) &&
        r.ok(getText(stream, l->recipeName)) &&
        r.ok(KeldraneKindPlugin_deserialize_sample(endpoint_data, &l->nextController, stream, 0, 1, qos) != 0) &&
        r.ok(LotStatusKindPlugin_deserialize_sample(endpoint_data, &l->lotStatus, stream, 0, 1, qos) != 0) &&
        r.ok(readIngredients(&l->ingredients, stream, &lengthFailed));
    if (lengthFailed || !r.result()) return 0;
  }
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

int ChocolateLotStatePlugin_skip(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                                 int skip_encapsulation, int skip_sample, void *qos) {
  if (stream == nullptr) return 0;
  if (skip_encapsulation && !skipHeader(stream)) return 0;
  if (!skip_sample) return 1;
  Reader r{stream};
  // The enumerator is passed over without a range check, so a lot state that the read would refuse
  // for an unknown station can still be skipped.
  r.ok(skipLong(stream)) && r.ok(KeldraneKindPlugin_skip(endpoint_data, stream, 0, 1, qos) != 0) &&
      r.ok(skipLotRest(stream));
  return r.result() ? 1 : 0;
}

int ChocolateLotStatePlugin_serialize_key(PRESTypePluginEndpointData endpoint_data, const void *sample,
                                          QEXCdrStream *stream, int serialize_encapsulation,
                                          QEXEncapsulationId encapsulation_id, int serialize_key, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (serialize_encapsulation && !writeHeader(stream, encapsulation_id, &origin)) return 0;
  if (serialize_key) {
    const auto *l = static_cast<const ChocolateLotState *>(sample);
    // The key is 8 bytes: the lot id and the station. The same lot at two stations is therefore
    // two instances, each with its own state.
    if (l == nullptr || !putLong(stream, l->lotID) ||
        !KeldraneKindPlugin_serialize_key(endpoint_data, &l->controller, stream, 0, encapsulation_id, 1, qos)) {
      return 0;
    }
  }
  if (serialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

int ChocolateLotStatePlugin_deserialize_key_sample(PRESTypePluginEndpointData endpoint_data, void *sample,
                                                   QEXCdrStream *stream, int deserialize_encapsulation,
                                                   int deserialize_key, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  if (deserialize_key) {
    auto *l = static_cast<ChocolateLotState *>(sample);
    // Both members are required, unlike in the read of a sample. The station passes through the
    // enum read, so an unknown one follows the endpoint's rule here too and may become 0 in the
    // key.
    if (l == nullptr || !getLong(stream, &l->lotID) ||
        !KeldraneKindPlugin_deserialize_key_sample(endpoint_data, &l->controller, stream, 0, 1, qos)) {
      return 0;
    }
  }
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

int ChocolateLotStatePlugin_serialized_sample_to_key(PRESTypePluginEndpointData endpoint_data, void *sample,
                                                     QEXCdrStream *stream, int deserialize_encapsulation,
                                                     int deserialize_key, void *qos) {
  if (stream == nullptr) return 0;
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  if (deserialize_key) {
    auto *l = static_cast<ChocolateLotState *>(sample);
    if (l == nullptr || !readLotKey(endpoint_data, l, stream, qos)) return 0;
    Reader r{stream};
    // The key is already complete at this point. The rest is walked through to move the position
    // behind the sample, and it may end early, as the members behind the key are allowed to.
    r.ok(skipLotRest(stream));
    if (!r.result()) return 0;
  }
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return 1;
}

uint32_t ChocolateLotStatePlugin_get_serialized_sample_max_size_ex(PRESTypePluginEndpointData endpoint_data,
                                                                   int *overflow, int include_encapsulation,
                                                                   QEXEncapsulationId encapsulation_id,
                                                                   uint32_t current_alignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  body.add(4);
  // The nested size already includes the padding before the enumerator, since it starts from the
  // current offset. It is added to x directly, because add() would pad a second time.
  body.x += KeldraneKindPlugin_get_serialized_sample_max_size_ex(endpoint_data, overflow, 0, 0,
                                                                 static_cast<uint32_t>(body.x));
  body.add(4 + TEXT_BYTES);
  body.x += KeldraneKindPlugin_get_serialized_sample_max_size_ex(endpoint_data, overflow, 0, 0,
                                                                 static_cast<uint32_t>(body.x));
  body.x += LotStatusKindPlugin_get_serialized_sample_max_size_ex(endpoint_data, overflow, 0, 0,
                                                                  static_cast<uint32_t>(body.x));
  body.add(4);
  // Up to the count the members end at 284. Each ingredient takes 261 bytes and the next one
  // starts on a multiple of 4, so nine of them end at 2657, or 2661 with a header at alignment 0.
  for (int i = 0; i < CHOCOLATE_SEQUENCE_MAX_LENGTH; ++i) body.add(4 + TEXT_BYTES);
  return finish(header, body, start);
}

uint32_t ChocolateLotStatePlugin_get_serialized_sample_max_size(PRESTypePluginEndpointData endpoint_data,
                                                                int include_encapsulation,
                                                                QEXEncapsulationId encapsulation_id,
                                                                uint32_t current_alignment) {
  int overflow = 0;
  const uint32_t size = ChocolateLotStatePlugin_get_serialized_sample_max_size_ex(
      endpoint_data, &overflow, include_encapsulation, encapsulation_id, current_alignment);
  return overflow ? SIZE_OVERFLOW : size;
}

uint32_t ChocolateLotStatePlugin_get_serialized_sample_min_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                                QEXEncapsulationId encapsulation_id,
                                                                uint32_t current_alignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  body.add(4);
  body.add(4);
  // An empty recipe name: the length word and the terminator. With the two words before it the
  // offset is 13, which is padded to 16; the next controller, the status and an ingredient count
  // of 0 bring the total to 28.
  body.add(4 + 1);
  body.add(4);
  body.add(4);
  body.add(4);
  return finish(header, body, start);
}

uint32_t ChocolateLotStatePlugin_get_serialized_sample_size(PRESTypePluginEndpointData, int include_encapsulation,
                                                            QEXEncapsulationId encapsulation_id,
                                                            uint32_t current_alignment, const void *sample) {
  const auto *l = static_cast<const ChocolateLotState *>(sample);
  if (l == nullptr) return 0;
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  body.add(4);
  body.add(4);
  // For the recipe "Dark" this block is 9 bytes and ends at 17. The three words after it start at
  // 20 and end at 32, and a single ingredient "Milk" makes it 41, or 45 with a header.
  body.add(4 + (l->recipeName != nullptr ? std::strlen(l->recipeName) + 1 : 0));
  body.add(4);
  body.add(4);
  body.add(4);
  auto *ingredients = const_cast<DDS_StringSeq *>(&l->ingredients);
  const DDS_Long length = DDS_StringSeq_get_length(ingredients);
  for (DDS_Long i = 0; i < length; ++i) {
    const char *text = DDS_StringSeq_get(ingredients, i);
    // Follows putText entry by entry, including the null text that has only its length word. The
    // padding depends on the texts before it, so the entries have to be counted in order and
    // cannot be summed separately.
    body.add(4 + (text != nullptr ? std::strlen(text) + 1 : 0));
  }
  return finish(header, body, start);
}

uint32_t ChocolateLotStatePlugin_get_serialized_key_max_size_ex(PRESTypePluginEndpointData endpoint_data,
                                                                int *overflow, int include_encapsulation,
                                                                QEXEncapsulationId encapsulation_id,
                                                                uint32_t current_alignment) {
  uint64_t header = 0;
  Size body{};
  if (!headerSize(include_encapsulation, encapsulation_id, current_alignment, &header, &body)) return 1;
  const uint32_t start = include_encapsulation ? 0 : current_alignment;
  body.add(4);
  // The station continues from offset 4, which gives 8 bytes for the key without a header.
  body.x += KeldraneKindPlugin_get_serialized_key_max_size_ex(endpoint_data, overflow, 0, 0,
                                                              static_cast<uint32_t>(body.x));
  return finish(header, body, start);
}

// ---------------------------------------------------------------------------------------------
// What the three structures share: key-size wrappers, deserialize wrappers, copies and buffers
// ---------------------------------------------------------------------------------------------
#define CHOCOLATE_STRUCT_COMMON(P, T, SHORT)                                                                      \
  uint32_t P##_get_serialized_key_max_size(PRESTypePluginEndpointData endpoint_data, int include_encapsulation,   \
                                           QEXEncapsulationId encapsulation_id, uint32_t current_alignment) {     \
    int overflow = 0;                                                                                             \
    const uint32_t size = P##_get_serialized_key_max_size_ex(endpoint_data, &overflow, include_encapsulation,     \
                                                             encapsulation_id, current_alignment);                \
    return overflow ? SIZE_OVERFLOW : size;                                                                       \
  }                                                                                                               \
  int P##_copy_sample(PRESTypePluginEndpointData, void *dst, const void *src) {                                  \
    return T##PluginSupport_copy_data(static_cast<T *>(dst), static_cast<const T *>(src));                       \
  }                                                                                                               \
  int P##_deserialize(PRESTypePluginEndpointData endpoint_data, void **sample, int *, QEXCdrStream *stream,      \
                      int deserialize_encapsulation, int deserialize_sample, void *qos) {                         \
    if (stream == nullptr) return 0;                                                                              \
    stream->_unassignable = 0;                                                                                    \
    int result = P##_deserialize_sample(endpoint_data, sample != nullptr ? *sample : nullptr, stream,             \
                                        deserialize_encapsulation, deserialize_sample, qos);                      \
    if (result && stream->_unassignable) result = 0;                                                              \
    if (!result && stream->_unassignable) {                                                                       \
      PLUGIN_ERROR(#P "_deserialize", &QEXCdrLog_UNASSIGNABLE_SAMPLE_s, SHORT);                                   \
    } else if (!result) {                                                                                         \
      PLUGIN_ERROR(#P "_deserialize", &QEXCdrLog_WIRE_DATA_DROPPED_s, SHORT);                                     \
    }                                                                                                             \
    return result;                                                                                                \
  }                                                                                                               \
  int P##_deserialize_key(PRESTypePluginEndpointData endpoint_data, void **sample, int *, QEXCdrStream *stream,  \
                          int deserialize_encapsulation, int deserialize_key, void *qos) {                        \
    if (stream == nullptr) return 0;                                                                              \
    stream->_unassignable = 0;                                                                                    \
    const int result = P##_deserialize_key_sample(endpoint_data, sample != nullptr ? *sample : nullptr, stream,   \
                                                  deserialize_encapsulation, deserialize_key, qos);               \
    return result && !stream->_unassignable ? 1 : 0;                                                              \
  }                                                                                                               \
  DDS_ReturnCode_t P##_data_to_string(const T *sample, char *str, DDS_UnsignedLong *str_size,                    \
                                      const DDS_PrintFormatProperty *property) {                                  \
    if (sample == nullptr || str_size == nullptr || property == nullptr) {                                        \
      PLUGIN_ERROR(#P "_data_to_string", &QEX_LOG_PRECONDITION_s,                                                 \
                   sample == nullptr ? "sample == NULL" : str_size == nullptr ? "str_size == NULL"                \
                                                                              : "property == NULL");              \
      return DDS_RETCODE_ERROR;                                                                                   \
    }                                                                                                             \
    return DDS_BuiltinTypeText_to_string(                                                                         \
        T##_get_typecode(), sample,                                                                               \
        [](const void *data, char *buffer, unsigned int *length) {                                                \
          return P##_serialize_to_cdr_buffer(buffer, length, static_cast<const T *>(data)) != 0;                  \
        },                                                                                                        \
        str, str_size, property);                                                                                 \
  }                                                                                                               \
  DDS_Boolean P##_serialize_to_cdr_buffer(char *buffer, DDS_UnsignedLong *length, const T *sample) {             \
    if (length == nullptr) return DDS_BOOLEAN_FALSE;                                                              \
    PRESTypePluginDefaultEndpointData local{};                                                                    \
    const QEXEncapsulationId id = QEXCdrStream_getNativeEncapsulationId();                                        \
    if (buffer == nullptr) {                                                                                      \
      *length = P##_get_serialized_sample_size(&local, 1, id, 0, sample);                                         \
      return *length != 0;                                                                                        \
    }                                                                                                             \
    if (*length > 0x7FFFFFFFu) return DDS_BOOLEAN_FALSE;                                                          \
    QEXCdrStream stream;                                                                                          \
    QEXCdrStream_init(&stream);                                                                                   \
    QEXCdrStream_set(&stream, buffer, static_cast<int32_t>(*length));                                             \
    QEXCdrStream_resetPosition(&stream);                                                                          \
    const int result = P##_serialize(&local, sample, &stream, 1, id, 1, nullptr);                                 \
    *length = static_cast<DDS_UnsignedLong>(QEXCdrStream_getCurrentPositionOffset(&stream));                      \
    return result != 0;                                                                                           \
  }

// The generated _deserialize clears the stream's _unassignable mark, reads, and fails if the mark
// was set meanwhile. That also catches a refused enumerator at the very end of a sample, which
// Reader::result lets pass because no bytes are left. _deserialize_key applies the same rule
// without logging. _serialize_to_cdr_buffer has two modes: with a null buffer it stores the size
// needed in *length; with a buffer, *length is its capacity on entry and the bytes written on
// return. _data_to_string hands it on as the callback that supplies the serialized sample.
CHOCOLATE_STRUCT_COMMON(RecipeStepPlugin, RecipeStep, "RecipeStep")
CHOCOLATE_STRUCT_COMMON(ChocolateRecipePlugin, ChocolateRecipe, "ChocolateRecipe")
CHOCOLATE_STRUCT_COMMON(ChocolateLotStatePlugin, ChocolateLotState, "ChocolateLotState")
#undef CHOCOLATE_STRUCT_COMMON

namespace {

// A buffer read into a sample without endpoint data (so a value that is not an enumerator is
// refused).
int readBuffer(int (*deserializeSample)(PRESTypePluginEndpointData, void *, QEXCdrStream *, int, int, void *),
               void *sample, const char *buffer, DDS_UnsignedLong length) {
  // The stream takes its length as int32_t, so a length above 0x7FFFFFFF would turn negative in
  // the conversion below and is refused first.
  if (sample == nullptr || buffer == nullptr || length > 0x7FFFFFFFu) return 0;
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, const_cast<char *>(buffer), static_cast<int32_t>(length));
  QEXCdrStream_resetPosition(&stream);
  // The two flags ask for both the header and the sample, so the buffer must begin with the 4
  // header bytes that _serialize_to_cdr_buffer writes.
  return deserializeSample(nullptr, sample, &stream, 1, 1, nullptr);
}

// The texts of a sample that copies replaced may be shorter than the 257 bytes the reading needs:
// the sample gets fresh buffers before it is read into.
bool freshBuffers(ChocolateLotState *sample) {
  const DDS_TypeDeallocationParams_t dealloc;
  const DDS_TypeAllocationParams_t alloc;
  // The old texts are released before the new ones are set up, since initializing first would lose
  // the pointers to them. The sample must have been initialized before, because finalizing reads
  // its members.
  ChocolateLotState_finalize_w_params(sample, &dealloc);
  return ChocolateLotState_initialize_w_params(sample, &alloc);
}

bool freshBuffers(ChocolateRecipe *sample) {
  const DDS_TypeDeallocationParams_t dealloc;
  const DDS_TypeAllocationParams_t alloc;
  // The same order as for the lot state: the name and the steps are released, then allocated anew
  // with the default parameters.
  ChocolateRecipe_finalize_w_params(sample, &dealloc);
  return ChocolateRecipe_initialize_w_params(sample, &alloc);
}

}  // namespace

// A step has no texts, so it needs no fresh buffers before the read. Unlike the two functions
// below, it logs no message of its own when the read fails.
DDS_Boolean RecipeStepPlugin_deserialize_from_cdr_buffer(RecipeStep *sample, const char *buffer,
                                                         DDS_UnsignedLong length) {
  RecipeStep_finalize_optional_members(sample, DDS_BOOLEAN_TRUE);
  return readBuffer(&RecipeStepPlugin_deserialize_sample, sample, buffer, length) != 0;
}

DDS_Boolean ChocolateRecipePlugin_deserialize_from_cdr_buffer(ChocolateRecipe *sample, const char *buffer,
                                                              DDS_UnsignedLong length) {
  // From here on the earlier content of the sample is gone. If the read then fails, the caller is
  // left with an initialized sample that may be partly filled, not with the old values.
  if (sample == nullptr || !freshBuffers(sample)) return DDS_BOOLEAN_FALSE;
  ChocolateRecipe_finalize_optional_members(sample, DDS_BOOLEAN_TRUE);
  if (readBuffer(&ChocolateRecipePlugin_deserialize_sample, sample, buffer, length)) return DDS_BOOLEAN_TRUE;
  PLUGIN_ERROR("ChocolateRecipePlugin_deserialize_from_cdr_buffer", &QEXCdrLog_WIRE_DATA_DROPPED_s,
               "ChocolateRecipe");
  return DDS_BOOLEAN_FALSE;
}

DDS_Boolean ChocolateLotStatePlugin_deserialize_from_cdr_buffer(ChocolateLotState *sample, const char *buffer,
                                                                DDS_UnsignedLong length) {
  // The recipe name and the ingredients are read in place, each up to 257 bytes, so the
  // replacement of the buffers has to come before the read.
  if (sample == nullptr || !freshBuffers(sample)) return DDS_BOOLEAN_FALSE;
  ChocolateLotState_finalize_optional_members(sample, DDS_BOOLEAN_TRUE);
  if (readBuffer(&ChocolateLotStatePlugin_deserialize_sample, sample, buffer, length)) return DDS_BOOLEAN_TRUE;
  PLUGIN_ERROR("ChocolateLotStatePlugin_deserialize_from_cdr_buffer", &QEXCdrLog_WIRE_DATA_DROPPED_s,
               "ChocolateLotState");
  return DDS_BOOLEAN_FALSE;
}

// A step occurs as a part of recipes and has no identity of its own. The other two types have
// keys, so their plug-ins also provide the key copies and key hashes that follow.
PRESTypePluginKeyKind RecipeStepPlugin_get_key_kind() { return PRES_TYPEPLUGIN_NO_KEY; }
PRESTypePluginKeyKind ChocolateRecipePlugin_get_key_kind() { return PRES_TYPEPLUGIN_USER_KEY; }
PRESTypePluginKeyKind ChocolateLotStatePlugin_get_key_kind() { return PRES_TYPEPLUGIN_USER_KEY; }

// ---------------------------------------------------------------------------------------------
// Keys and key hashes
// ---------------------------------------------------------------------------------------------
int ChocolateLotStatePlugin_instance_to_key(PRESTypePluginEndpointData, void *key, const void *instance) {
  auto *k = static_cast<ChocolateLotState *>(key);
  const auto *i = static_cast<const ChocolateLotState *>(instance);
  if (k == nullptr || i == nullptr) return 0;
  // Only the two key members are copied. The recipe name, the next controller, the status and the
  // ingredients of the key sample stay as they were and must not be relied on.
  k->lotID = i->lotID;
  return KeldraneKind_copy(&k->controller, &i->controller);
}

int ChocolateLotStatePlugin_key_to_instance(PRESTypePluginEndpointData, void *instance, const void *key) {
  auto *i = static_cast<ChocolateLotState *>(instance);
  const auto *k = static_cast<const ChocolateLotState *>(key);
  if (k == nullptr || i == nullptr) return 0;
  // The reverse of the copy above: it sets the identity of the instance and leaves its other
  // members alone.
  i->lotID = k->lotID;
  return KeldraneKind_copy(&i->controller, &k->controller);
}

int ChocolateRecipePlugin_instance_to_key(PRESTypePluginEndpointData, void *key, const void *instance) {
  auto *k = static_cast<ChocolateRecipe *>(key);
  const auto *i = static_cast<const ChocolateRecipe *>(instance);
  if (k == nullptr || i == nullptr) return 0;
  // The name is bounded by the full buffer size of 257 bytes, terminator included, and the result
  // of the copy is the result of the function. The steps are not part of the key.
  return QEXCdrType_copyStringEx(&k->recipeName, i->recipeName, TEXT_BYTES, 0);
}

int ChocolateRecipePlugin_key_to_instance(PRESTypePluginEndpointData, void *instance, const void *key) {
  auto *i = static_cast<ChocolateRecipe *>(instance);
  const auto *k = static_cast<const ChocolateRecipe *>(key);
  if (k == nullptr || i == nullptr) return 0;
  return QEXCdrType_copyStringEx(&i->recipeName, k->recipeName, TEXT_BYTES, 0);
}

int ChocolateLotStatePlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                PRESTypePluginKeyHash *key_hash, const void *instance) {
  if (endpoint_data == nullptr || key_hash == nullptr || instance == nullptr) return 0;
  // Equal keys have to produce equal bytes, so zeroed padding is requested on the endpoint's hash
  // stream before the key is serialized. The stream belongs to the endpoint data, so two calls for
  // the same endpoint must not overlap.
  QEXCdrStream_setZeroOnAlign(&asEndpoint(endpoint_data)->_md5Stream, 1);
  return PRESTypePluginDefaultEndpointData_instanceToKeyHash(endpoint_data, key_hash, instance,
                                                             &ChocolateLotStatePlugin_serialize_key,
                                                             &ChocolateLotStatePlugin_get_serialized_sample_size);
}

int ChocolateRecipePlugin_instance_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                              PRESTypePluginKeyHash *key_hash, const void *instance) {
  if (endpoint_data == nullptr || key_hash == nullptr || instance == nullptr) return 0;
  QEXCdrStream_setZeroOnAlign(&asEndpoint(endpoint_data)->_md5Stream, 1);
  // The helper receives the function that writes the key and the one that measures a sample. The
  // sample contains the name and more, so its size is not below that of the key.
  return PRESTypePluginDefaultEndpointData_instanceToKeyHash(endpoint_data, key_hash, instance,
                                                             &ChocolateRecipePlugin_serialize_key,
                                                             &ChocolateRecipePlugin_get_serialized_sample_size);
}

int ChocolateLotStatePlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data,
                                                         QEXCdrStream *stream, PRESTypePluginKeyHash *key_hash,
                                                         int deserialize_encapsulation, void *qos) {
  // The key is read into the endpoint's _tempSample, which this call overwrites. key_hash is not
  // tested here but in ChocolateLotStatePlugin_instance_to_keyhash, after the key has been read.
  if (stream == nullptr || endpoint_data == nullptr || asEndpoint(endpoint_data)->_tempSample == nullptr) return 0;
  auto *temp = static_cast<ChocolateLotState *>(asEndpoint(endpoint_data)->_tempSample);
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  // The hash needs just the leading key members, so the rest of the sample is neither read nor
  // checked, and the position stays behind the controller.
  if (!readLotKey(endpoint_data, temp, stream, qos)) return 0;
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return ChocolateLotStatePlugin_instance_to_keyhash(endpoint_data, key_hash, temp);
}

int ChocolateRecipePlugin_serialized_sample_to_keyhash(PRESTypePluginEndpointData endpoint_data, QEXCdrStream *stream,
                                                       PRESTypePluginKeyHash *key_hash, int deserialize_encapsulation,
                                                       void *) {
  if (stream == nullptr || endpoint_data == nullptr || asEndpoint(endpoint_data)->_tempSample == nullptr) return 0;
  auto *temp = static_cast<ChocolateRecipe *>(asEndpoint(endpoint_data)->_tempSample);
  QEXCdrStreamOrigin origin{};
  if (deserialize_encapsulation && !readHeader(stream, &origin)) return 0;
  // Reads into the name buffer of the temporary sample, which must hold 257 bytes. The steps
  // behind the name are left unread.
  if (!getText(stream, temp->recipeName)) return 0;
  if (deserialize_encapsulation) QEXCdrStream_restoreAlignment(stream, origin);
  return ChocolateRecipePlugin_instance_to_keyhash(endpoint_data, key_hash, temp);
}

// ---------------------------------------------------------------------------------------------
// Records, participants and endpoints
// ---------------------------------------------------------------------------------------------
namespace {
// The endpoint data take untyped creation and destruction functions. These wrappers give the typed
// ones that shape, so no function pointer has to be cast, and each create function has to be
// paired with the destroy function of the same kind.
void *createLotState() { return ChocolateLotStatePluginSupport_create_data(); }
void destroyLotState(void *s) { ChocolateLotStatePluginSupport_destroy_data(static_cast<ChocolateLotState *>(s)); }
void *createLotStateKey() { return ChocolateLotStatePluginSupport_create_key(); }
void destroyLotStateKey(void *s) { ChocolateLotStatePluginSupport_destroy_key(static_cast<ChocolateLotState *>(s)); }
void *createRecipe() { return ChocolateRecipePluginSupport_create_data(); }
void destroyRecipe(void *s) { ChocolateRecipePluginSupport_destroy_data(static_cast<ChocolateRecipe *>(s)); }
void *createRecipeKey() { return ChocolateRecipePluginSupport_create_key(); }
void destroyRecipeKey(void *s) { ChocolateRecipePluginSupport_destroy_key(static_cast<ChocolateRecipe *>(s)); }
}  // namespace

// On attaching, the endpoint data come first, then the hash stream sized for the largest key, and
// for a writer the largest sample size and the buffer pool. The order matters because the later
// steps need the endpoint data, and a failure in them deletes the data and returns null, so a
// half-built endpoint is not handed out. _return_sample releases the optional members before the
// sample goes back to the endpoint, as the next user gets the same sample.
#define CHOCOLATE_TOP_PLUGIN(P, T, CREATE, DESTROY, CREATE_KEY, DESTROY_KEY)                                      \
  PRESTypePluginParticipantData P##_on_participant_attached(void *, const PRESTypePluginParticipantInfo *info,    \
                                                            int, void *, const QEXCdrTypeCode *) {                \
    return PRESTypePluginDefaultParticipantData_new(info);                                                        \
  }                                                                                                               \
  void P##_on_participant_detached(PRESTypePluginParticipantData data) {                                          \
    PRESTypePluginDefaultParticipantData_delete(data);                                                            \
  }                                                                                                               \
  PRESTypePluginEndpointData P##_on_endpoint_attached(PRESTypePluginParticipantData participant_data,             \
                                                      const PRESTypePluginEndpointInfo *info, int, void *) {      \
    if (info == nullptr) return nullptr;                                                                          \
    PRESTypePluginEndpointData epd = PRESTypePluginDefaultEndpointData_newWithSampleFunctions(                    \
        participant_data, info, &CREATE, &DESTROY, &CREATE_KEY, &DESTROY_KEY);                                    \
    if (epd == nullptr) return nullptr;                                                                           \
    const uint32_t keyMax = P##_get_serialized_key_max_size(epd, 0, 0, 0);                                        \
    if (!PRESTypePluginDefaultEndpointData_createMD5StreamWithInfo(epd, info, keyMax)) {                          \
      PRESTypePluginDefaultEndpointData_delete(epd);                                                              \
      return nullptr;                                                                                             \
    }                                                                                                             \
    if (info->endpointKind == PRES_TYPEPLUGIN_ENDPOINT_WRITER) {                                                  \
      asEndpoint(epd)->_serializedSampleMaxSize = P##_get_serialized_sample_max_size(epd, 0, 0, 0);               \
      if (!PRESTypePluginDefaultEndpointData_createWriterPool(epd, info, &P##_get_serialized_sample_max_size, epd,  \
                                                              &P##_get_serialized_sample_size, epd)) {            \
        PRESTypePluginDefaultEndpointData_delete(epd);                                                            \
        return nullptr;                                                                                           \
      }                                                                                                           \
    }                                                                                                             \
    return epd;                                                                                                   \
  }                                                                                                               \
  void P##_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {                                       \
    PRESTypePluginDefaultEndpointData_delete(endpoint_data);                                                      \
  }                                                                                                               \
  void P##_return_sample(PRESTypePluginEndpointData endpoint_data, void *sample, void *handle) {                  \
    T##_finalize_optional_members(static_cast<T *>(sample), DDS_BOOLEAN_TRUE);                                    \
    PRESTypePluginDefaultEndpointData_returnSample(endpoint_data, sample, handle);                                \
  }                                                                                                               \
  PRESTypePlugin *P##_new() {                                                                                     \
    PRESTypePlugin *plugin = nullptr;                                                                             \
    if (QEXOsapiHeap_allocateStructure(&plugin, "struct PRESTypePlugin") == nullptr) return nullptr;              \
    plugin->onParticipantAttached = &P##_on_participant_attached;                                                 \
    plugin->onParticipantDetached = &P##_on_participant_detached;                                                 \
    plugin->onEndpointAttached = &P##_on_endpoint_attached;                                                       \
    plugin->onEndpointDetached = &P##_on_endpoint_detached;                                                       \
    plugin->copySampleFnc = &P##_copy_sample;                                                                     \
    plugin->createSampleFnc = &PRESTypePluginDefaultEndpointData_createSample;                                    \
    plugin->destroySampleFnc = &PRESTypePluginDefaultEndpointData_deleteSample;                                   \
    plugin->instanceToKeyHashFnc = &P##_instance_to_keyhash;                                                      \
    plugin->serializedSampleToKeyHashFnc = &P##_serialized_sample_to_keyhash;                                     \
    plugin->serializeFnc = &P##_serialize;                                                                        \
    plugin->deserializeFnc = &P##_deserialize;                                                                    \
    plugin->getSampleFnc = &PRESTypePluginDefaultEndpointData_getSample;                                          \
    plugin->returnSampleFnc = &P##_return_sample;                                                                 \
    plugin->getSerializedSampleMaxSizeFnc = &P##_get_serialized_sample_max_size;                                  \
    plugin->getSerializedSampleMinSizeFnc = &P##_get_serialized_sample_min_size;                                  \
    plugin->getSerializedSampleSizeFnc = &P##_get_serialized_sample_size;                                         \
    plugin->getKeyKindFnc = &P##_get_key_kind;                                                                    \
    plugin->getKeyFnc = &PRESTypePluginDefaultEndpointData_getKey;                                                \
    plugin->returnKeyFnc = &PRESTypePluginDefaultEndpointData_returnKey;                                          \
    plugin->getSerializedKeyMaxSizeFnc = &P##_get_serialized_key_max_size;                                        \
    plugin->instanceToKeyFnc = &P##_instance_to_key;                                                              \
    plugin->keyToInstanceFnc = &P##_key_to_instance;                                                              \
    plugin->serializeKeyFnc = &P##_serialize_key;                                                                 \
    plugin->deserializeKeyFnc = &P##_deserialize_key;                                                             \
    plugin->deserializeKeySampleFnc = &P##_deserialize_key_sample;                                                \
    plugin->typeCode = T##_get_typecode();                                                                        \
    plugin->languageKind = PRES_TYPEPLUGIN_GENERATED_TYPE;                                                        \
    plugin->typePluginVersion = PRESTypePluginVersion{2, 0, 0, 0};                                                \
    plugin->getBufferFnc = &PRESTypePluginDefaultEndpointData_getBuffer;                                          \
    plugin->returnBufferFnc = &PRESTypePluginDefaultEndpointData_returnBuffer;                                    \
    plugin->endpointTypeName = T##TYPENAME;                                                                       \
    return plugin;                                                                                                \
  }                                                                                                               \
  void P##_delete(PRESTypePlugin *plugin) {                                                                       \
    if (plugin != nullptr) QEXOsapiHeap_freeStructure(plugin);                                                    \
  }

// The two keyed types get a full plug-in table; a RecipeStep travels inside a recipe and gets
// none. _new returns null if the table cannot be allocated, and the caller gives a table back with
// the matching _delete, which accepts null. The four function names must belong to type T, because
// the untyped pointers would hide a mix-up from the compiler.
CHOCOLATE_TOP_PLUGIN(ChocolateLotStatePlugin, ChocolateLotState, createLotState, destroyLotState, createLotStateKey,
                     destroyLotStateKey)
CHOCOLATE_TOP_PLUGIN(ChocolateRecipePlugin, ChocolateRecipe, createRecipe, destroyRecipe, createRecipeKey,
                     destroyRecipeKey)
#undef CHOCOLATE_TOP_PLUGIN
