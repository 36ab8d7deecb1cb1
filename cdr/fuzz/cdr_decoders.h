// The CDR readers that hostile input reaches, each wrapped as one decoder over a byte range: the
// fuzz target dispatches to them and the truncation sweep feeds them every prefix of valid data.
// A decoder returns 1 when the whole input was accepted; it never reads outside [data, data+size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cdr/nonprimitive_collection.h"
#include "cdr/parameter_list.h"
#include "cdr/stream.h"
#include "cdr/type_string.h"
#include "containers/buffer_manager.h"
#include "platform/heap.h"

namespace cdrfuzz {

// The stream borrows the caller's bytes, so data must outlive the returned copy. The cast of size
// to int32_t depends on the range check that decode makes first. The record is zeroed before init
// so that no field starts out indeterminate.
inline QEXCdrStream streamOver(const uint8_t *data, size_t size, uint8_t endian) {
  QEXCdrStream s;
  memset(&s, 0, sizeof(s));
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, reinterpret_cast<char *>(const_cast<uint8_t *>(data)), static_cast<int32_t>(size));
  QEXCdrStream_setEndian(&s, endian);
  return s;
}

// The low four bits pick the kind, and the modulo folds 14 and 15 back onto 0 and 1: variant 0x1E
// has the nibble 14 and gives kind 0.
inline QEXCdrPrimitiveType kindOf(unsigned variant) { return static_cast<QEXCdrPrimitiveType>((variant & 0x0F) % 14); }
// Bit 4 lies outside the nibble that kindOf reads, so each kind can be met in both byte orders.
// Variant 0x1E gives endian 1.
inline uint8_t endianOf(unsigned variant) { return static_cast<uint8_t>((variant >> 4) & 1); }

constexpr uint32_t kMaxElements = 64;

// A constructed element: a 32-bit id and a bounded string.
struct Element {
  int32_t id;
  char *name;
};
// One bound serves writing, reading, skipping and measuring. If they differed, an element could be
// accepted on one path and refused on another.
constexpr uint32_t kElementNameMax = 33;

// Writes the layout that deserializeElement and skipElement expect: the id aligned to 4, then the
// name. A change of order or width here has to be made in the other element callbacks too.
inline int serializeElement(void *, const void *sample, QEXCdrStream *s, int, QEXEncapsulationId, int, void *) {
  const Element *e = static_cast<const Element *>(sample);
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return 0;
  QEXCdrStream_serialize4ByteFast(s, &e->id);
  return QEXCdrStream_serializeString(s, e->name, kElementNameMax);
}

// The name may already be allocated when a later step of the sequence fails, so callers zero the
// elements beforehand and run freeElements whatever the result.
inline int deserializeElement(void *, void *sample, QEXCdrStream *s, int, int, void *) {
  Element *e = static_cast<Element *>(sample);
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 4)) return 0;
  QEXCdrStream_deserialize4ByteFast(s, &e->id);
  return QEXCdrStream_deserializeStringEx(s, &e->name, kElementNameMax, 1);
}

// Has to consume exactly the bytes that deserializeElement would, or the next element of the
// sequence would be read from the wrong offset.
inline int skipElement(void *, QEXCdrStream *s, int, int, void *) {
  return QEXCdrStream_skipPrimitiveArray(s, 1, QEX_CDR_LONG_TYPE) && QEXCdrStream_skipString(s, kElementNameMax);
}

// Reports only the storage of the name. The fixed part of an element is given separately, as
// sizeof(Element), to the sequence function that calls this. On failure the size is left
// unwritten.
inline int elementDeserializedSize(void *, uint32_t *size, int, int, uint32_t, int, QEXCdrStream *s, void *) {
  uint32_t length = 0;
  if (!QEXCdrStream_skipPrimitiveArray(s, 1, QEX_CDR_LONG_TYPE) ||
      !QEXCdrStream_skipStringAndGetLength(s, kElementNameMax, &length)) {
    return 0;
  }
  *size = length;
  return 1;
}

// Visits every slot up to count, including ones no read has filled, so the array must start
// zeroed. Clearing each pointer keeps a second pass from releasing the same string again.
inline void freeElements(Element *elements, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    QEXOsapiHeap_freeString(elements[i].name);
    elements[i].name = nullptr;
  }
}

// The shape of a lot state: key, enumeration, bounded string, sequence of bounded strings.
struct LotState {
  int32_t lotId;
  int32_t status;
  char *recipeName;
  uint32_t stationCount;
  // The 16 is repeated as the sequence bound in deserializeLotState and as the count in
  // freeLotState; all three have to change together.
  char *stations[16];
};
constexpr uint32_t kRecipeNameMax = 65;
constexpr uint32_t kStationNameMax = 33;

inline int deserializeLotState(QEXCdrStream *s, LotState *lot) {
  // One check for 8 bytes covers both integers: once the stream is aligned to 4, the second
  // follows the first with no padding.
  if (!QEXCdrStream_align(s, 4) || !QEXCdrStream_checkSize(s, 8)) return 0;
  QEXCdrStream_deserialize4ByteFast(s, &lot->lotId);
  QEXCdrStream_deserialize4ByteFast(s, &lot->status);
  if (!QEXCdrStream_deserializeStringEx(s, &lot->recipeName, kRecipeNameMax, 1)) return 0;
  return QEXCdrStream_deserializeStringSequenceEx(s, lot->stations, &lot->stationCount, 16, kStationNameMax,
                                                  QEX_CDR_CHAR_TYPE, 1);
}

// Works on a partly read record as long as it began zeroed, since all 16 station slots are handed
// over whatever stationCount says.
inline void freeLotState(LotState *lot) {
  QEXOsapiHeap_freeString(lot->recipeName);
  lot->recipeName = nullptr;
  QEXCdrType_finalizeStringArray(lot->stations, 16, 0);
}

// A discovery-like value function: reads the values whose layout it knows, inside their windows.
inline int readDiscoveryValue(void *, int *ok, void *, QEXCdrStream *s, uint32_t id, uint32_t, int, int, void *) {
  *ok = 1;
  // The mask drops the two top bits, so ids that differ only there share a layout: 0xC005 and
  // 0x4005 both select case 0x0005.
  switch (id & 0x3FFF) {
    case 0x0005:
    case 0x0007: {
      char name[257];
      *ok = QEXCdrStream_deserializeString(s, name, sizeof(name));
      break;
    }
    case 0x0050:
    case 0x005a: {
      unsigned char guid[16];
      *ok = QEXCdrStream_deserializePrimitiveArray(s, guid, 16, QEX_CDR_OCTET_TYPE);
      break;
    }
    case 0x0031:
    case 0x0032:
    case 0x0033:
    // These four ids share one layout of 4 + 4 + 16 = 24 bytes. The && chain stops at the first
    // part that fails, and the values themselves are discarded.
    case 0x0048: {
      int32_t kind = 0;
      uint32_t port = 0;
      unsigned char address[16];
      *ok = QEXCdrStream_deserializePrimitiveArray(s, &kind, 1, QEX_CDR_LONG_TYPE) &&
            QEXCdrStream_deserializePrimitiveArray(s, &port, 1, QEX_CDR_UNSIGNED_LONG_TYPE) &&
            QEXCdrStream_deserializePrimitiveArray(s, address, 16, QEX_CDR_OCTET_TYPE);
      break;
    }
    case 0x0059: {  // properties: a sequence of name/value string pairs
      uint32_t count = 0;
      if (!QEXCdrStream_readLengthWord(s, &count)) {
        *ok = 0;
        break;
      }
      // The count comes straight from the input and has no upper bound here. The test of *ok ends
      // the loop at the first pair that cannot be skipped, so a huge count does not by itself keep
      // it running.
      for (uint32_t i = 0; i < count && *ok; ++i) {
        *ok = QEXCdrStream_skipString(s, 1024) && QEXCdrStream_skipString(s, 1024);
      }
      break;
    }
    default:
      break;
  }
  // The outcome travels in *ok alone: the return is 1 even when a value failed to read, and an
  // unknown id leaves *ok at 1 with nothing consumed.
  return 1;
}

inline void noDefaults(void *) {}

// Prepares one element of a block-deserialized sequence: carves its name's storage.
inline int carveElement(void *, void *element, int, int, REDABufferManager *manager, QEXCdrStream *s, void *) {
  uint32_t length = 0;
  // Measuring also moves the stream past this element, which leaves it at the next one. The name's
  // bytes are not copied here; only room for them is reserved.
  if (!QEXCdrStream_skipPrimitiveArray(s, 1, QEX_CDR_LONG_TYPE) ||
      !QEXCdrStream_skipStringAndGetLength(s, kElementNameMax, &length)) {
    return 0;
  }
  Element *e = static_cast<Element *>(element);
  e->name = REDABufferManager_getBuffer(manager, static_cast<int32_t>(length), 1);
  // A null buffer counts as failure only when bytes were asked for; a length of 0 is accepted with
  // either result.
  return length == 0 || e->name != nullptr;
}

// The values are what a selector byte maps to, so inserting or reordering entries changes the
// meaning of stored inputs. kDecoderCount has to stay last because it is the modulus in decode.
enum Decoder : unsigned {
  kPrimitiveSequence,
  kPrimitiveArray,
  kPrimitivePointerSequence,
  kBooleanSequence,
  kString,
  kStringAllocated,
  kWstringAllocated,
  kStringSequence,
  kCorbaWcharSequence,
  kNonPrimitiveSequence,
  kSkip,
  kCompare,
  kCopy,
  kParameterHeaders,
  kParameterList,
  kDeserializedSize,
  kLotState,
  kDeserializationBuffer,
  kDecoderCount
};

// Builds one stream over the input and hands it to the chosen reader, whose result is returned as
// it stands in most cases. Cases that let a reader allocate release the storage on success and on
// failure alike before returning.
inline int decode(unsigned decoder, unsigned variant, const uint8_t *data, size_t size) {
  // Stream lengths are int32_t, so a larger size would turn negative in streamOver.
  if (size > 0x7FFFFFFF) return 0;
  uint8_t endian = endianOf(variant);
  QEXCdrStream s = streamOver(data, size, endian);
  // The modulo makes every selector valid: with 18 decoders, 20 becomes 2 and runs
  // kPrimitivePointerSequence.
  switch (decoder % kDecoderCount) {
    case kPrimitiveSequence: {
      // Each element gets 16 bytes at 16-byte alignment whatever its kind, 1024 bytes in all,
      // while the reader is limited to kMaxElements by count.
      alignas(16) unsigned char out[kMaxElements * 16];
      uint32_t length = 0;
      return QEXCdrStream_deserializePrimitiveSequence(&s, out, &length, kMaxElements, kindOf(variant));
    }
    case kPrimitiveArray: {
      alignas(16) unsigned char out[4 * 16];
      return QEXCdrStream_deserializePrimitiveArray(&s, out, 4, kindOf(variant));
    }
    case kPrimitivePointerSequence: {
      alignas(16) unsigned char storage[kMaxElements][16];
      void *pointers[kMaxElements];
      // Every pointer leads to its own 16-byte slot, so elements land apart rather than packed at
      // the width of their kind.
      for (uint32_t i = 0; i < kMaxElements; ++i) pointers[i] = storage[i];
      uint32_t length = 0;
      return QEXCdrStream_deserializePrimitivePointerSequence(&s, pointers, &length, kMaxElements, kindOf(variant));
    }
    case kBooleanSequence: {
      uint32_t out[kMaxElements];
      uint32_t length = 0;
      static const int widths[3] = {1, 2, 4};
      return QEXCdrStream_deserializeVariableSizedBooleanSequence(&s, out, &length, kMaxElements, widths[variant % 3]);
    }
    case kString: {
      char out[257];
      return QEXCdrStream_deserializeString(&s, out, sizeof(out));
    }
    case kStringAllocated: {
      char *slot = nullptr;
      int ok = QEXCdrStream_deserializeStringEx(&s, &slot, 1u << 20, 1);
      // Whatever the result, the slot holds a string: measuring it stays inside its buffer.
      if (slot != nullptr && strlen(slot) >= (1u << 20)) ok = 0;
      // Released on both outcomes, because a failed read may still have left a string in the slot.
      QEXOsapiHeap_freeString(slot);
      return ok;
    }
    case kWstringAllocated: {
      QEXCdrWchar *slot = nullptr;
      int ok = QEXCdrStream_deserializeWstringEx(&s, &slot, 1u << 20, 1);
      if (slot != nullptr && QEXCdrType_getWstringLength(slot) >= (1u << 20)) ok = 0;  // must be terminated
      QEXCdrType_freeWstring(slot);
      return ok;
    }
    case kStringSequence: {
      void *slots[16] = {};
      uint32_t length = 0;
      QEXCdrPrimitiveType type = (variant & 1) ? QEX_CDR_WCHAR_TYPE : QEX_CDR_CHAR_TYPE;
      int ok = QEXCdrStream_deserializeStringSequenceEx(&s, slots, &length, 16, 257, type, 1);
      // The last argument has to follow the type chosen above, as it tells wide strings from
      // narrow ones. All 16 slots are passed, which is why the array starts zeroed.
      QEXCdrType_finalizeStringArray(slots, 16, type == QEX_CDR_WCHAR_TYPE ? 1 : 0);
      return ok;
    }
    case kCorbaWcharSequence: {
      uint32_t out[kMaxElements];
      uint32_t length = 0;
      return QEXCdrStream_deserializeCORBAWCharSequence(&s, out, &length, kMaxElements,
                                                        (variant & 1) ? QEX_CDR_SHORT_TYPE : QEX_CDR_WCHAR_TYPE);
    }
    case kNonPrimitiveSequence: {
      Element elements[8] = {};
      uint32_t length = 0;
      int ok = QEXCdrStream_deserializeNonPrimitiveSequece(&s, elements, &length, 8, sizeof(Element),
                                                           &deserializeElement, 0, 1, nullptr, nullptr);
      freeElements(elements, 8);
      return ok;
    }
    case kSkip: {
      uint32_t length = 0, result = 0;
      switch ((variant >> 5) % 4) {
        case 0:
          return QEXCdrStream_skipPrimitiveSequenceAndGetLength(&s, &length, kindOf(variant), &result);
        case 1:
          return QEXCdrStream_skipStringSequenceAndGetLength(&s, &length, 257,
                                                            (variant & 1) ? QEX_CDR_WCHAR_TYPE : QEX_CDR_CHAR_TYPE,
                                                            &result);
        case 2:
          return QEXCdrStream_skipWstringAndGetLength(&s, 1, &result);
        default:
          return QEXCdrStream_skipNonPrimitiveSequence(&s, &length, sizeof(Element), &skipElement, 0, 1, nullptr,
                                                       nullptr);
      }
    }
    case kCompare: {
      // The input against itself, read in the same or (variant bit 7) the other byte order.
      QEXCdrStream other = streamOver(data, size, (variant & 0x80) ? static_cast<uint8_t>(1 - endian) : endian);
      uint32_t length = 0;
      // Bits 5 to 7 give the form while bit 7 also sets the byte order, yet each form occurs in
      // both: 0xC0 gives 6 % 3 = 0 with the orders differing, 0x00 gives 0 with them equal.
      switch ((variant >> 5) % 3) {
        case 0:
          return QEXCdrStream_equalPrimitiveSequenceFromStream(&s, &other, &length, 0xFFFFFFFFu, kindOf(variant));
        case 1:
          // The bitwise operator runs both comparisons even when one already matches; a logical
          // one could leave the second unexercised.
          return QEXCdrStream_equalStringFromStream(&s, &other, 0xFFFFFFFFu) | QEXCdrStream_equalZeroString(&s);
        default:
          return QEXCdrStream_equalWstringFromStream(&s, &other, 0xFFFFFFFFu) | QEXCdrStream_equalZeroWstring(&s);
      }
    }
    case kCopy: {
      // The extra 16 bytes also mean that an empty input still has a real output buffer.
      std::vector<char> out(size + 16);
      QEXCdrStream to;
      QEXCdrStream_init(&to);
      QEXCdrStream_set(&to, out.data(), static_cast<int32_t>(out.size()));
      // The output order is the opposite of the input's, so the copy has to convert between byte
      // orders.
      QEXCdrStream_setEndian(&to, static_cast<uint8_t>(1 - endian));
      uint32_t length = 0;
      switch ((variant >> 5) % 3) {
        case 0:
          return QEXCdrStream_serializePrimitiveSequenceFromStream(&to, &s, &length, 0xFFFFFFFFu, kindOf(variant));
        case 1:
          return QEXCdrStream_serializeStringFromStream(&to, &s, 0xFFFFFFFFu);
        default:
          return QEXCdrStream_serializeWstringFromStream(&to, &s, 0xFFFFFFFFu);
      }
    }
    case kParameterHeaders: {
      // Members of a mutable type, until the list end.
      while (QEXCdrStream_getRemainder(&s) > 0) {
        QEXCdrStreamState state;
        uint32_t id = 0, length = 0;
        int extended = 0, mustUnderstand = 0;
        if (!QEXCdrStream_deserializeParameterHeader(&s, &state, &id, &length, &extended, &mustUnderstand)) {
          return 0;
        }
        // The end marker counts only in a short header; an extended header with the same id is
        // treated as an ordinary member.
        if (!extended && id == QEX_CDR_PID_LIST_END) {
          QEXCdrStream_popState(&s, &state);
          return 1;
        }
        char name[64];
        if (id == 1) {
          // The result is ignored on purpose: the move below relies on the header's saved state
          // and length, not on how far this read got.
          QEXCdrStream_deserializeString(&s, name, sizeof(name));
        }
        QEXCdrStream_moveToNextParameterHeader(&s, &state, length);
      }
      // Running out of data before the end marker is a refusal, and so is an empty input.
      return 0;
    }
    case kParameterList: {
      if (!QEXCdrStream_deserializeEncapsulationHeader(&s)) return 0;
      // Alignment is counted from the first byte after the encapsulation header, so the origin has
      // to be reset before any value is read.
      QEXCdrStream_resetAlignment(&s);
      // A placeholder record: neither noDefaults nor readDiscoveryValue touches the sample it is
      // given.
      int record = 0;
      return PRESTypePlugin_deserializeParameterSequenceFromVendor(
          &record, &s, &noDefaults, &readDiscoveryValue, 0, 1, nullptr, nullptr,
          (variant & 1) ? PRES_TYPEPLUGIN_OWN_VENDOR_ID : PRES_TYPEPLUGIN_UNKNOWN_VENDOR_ID);
    }
    case kDeserializedSize: {
      uint32_t bytes = 0;
      return QEXCdrStream_getNonPrimitiveSequenceDeserializedSize(nullptr, &bytes, &elementDeserializedSize,
                                                                  sizeof(Element), variant % 8, &s, nullptr);
    }
    case kLotState: {
      if (!QEXCdrStream_deserializeEncapsulationHeader(&s)) return 0;
      QEXCdrStream_resetAlignment(&s);
      LotState lot = {};
      int ok = deserializeLotState(&s, &lot);
      freeLotState(&lot);
      return ok;
    }
    case kDeserializationBuffer: {
      // Elements and their names are both carved from this stack block, so nothing is released
      // afterwards and the pointers end with the case.
      alignas(8) char block[512];
      REDABufferManager manager;
      REDABufferManager_init(&manager, block, sizeof(block));
      void *elements = nullptr;
      uint32_t length = 0;
      return QEXCdrStream_initializeDesBufferPointersFromStreamInNonPrimitiveSeq(
          nullptr, &elements, &length, &carveElement, sizeof(Element), &manager, &s, nullptr);
    }
    default:
      return 0;
  }
}

}  // namespace cdrfuzz
