// The TypeObject type plug-ins: one description table per record type (its encoding, its members
// with their ids and kinds, its base) and one set of routines over those tables; the named slot
// functions of every type call the routines with the type's table.
//
// The reading routines (deserialize, skip, and the block set-up and sizing from a stream) are one
// walk. A mutable member list is first scanned whole (headers checked, must-understand honoured,
// the last occurrence of each declared member and the list's end noted), then its declared members
// are taken in declaration order. So members may arrive in any order or twice, and the block that
// a stream's set-up carves takes its areas in the same order as the copy of the value read from it
// takes them: a copy never needs more room than the deserialization of its source recorded.
// Sizing from a stream is the set-up itself run over a counter instead of a block, so the two
// always agree.
#include "types/type_object_plugin.h"

#include <cstddef>
#include <cstring>

#include "cdr/nonprimitive_collection.h"
#include "cdr/type_print.h"
#include "cdr/type_string.h"
#include "platform/heap.h"
#include "platform/log.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using Stream = QEXCdrStream;

// The encodings and in-memory forms of the record types.
enum class Form : uint8_t {
  I32,      // signed 32-bit alias
  U32,      // unsigned 32-bit alias
  I16,      // signed 16-bit kind
  F16,      // unsigned 16-bit flag set, read straight into the value
  KIND,     // library element kind: 32 bits in memory, 16 on the wire, 14 to 24
  BOOL,     // one byte
  NAME,     // a name: pointer to at most 256 characters
  TYPEID,   // final union on a type kind: primitive id or 64-bit id
  VALUE,    // final union on a type kind: the annotation member value
  FINAL,    // final structure
  MUTABLE,  // mutable structure
  ELEMENT,  // mutable union: the library element
};

// Where a member's data lives: VALUE lies inside the record at the field's offset, LIST has a
// sequence there whose elements are elsewhere, and POINTER has the address of a separate record
// there. Set-up, reading, writing, sizing and printing branch on this.
enum class Hold : uint8_t { VALUE, LIST, POINTER };

// The operations of a list member's family.
struct ListOps {
  // Lists come in as void pointers because one set of routines serves element types of different
  // sizes. Elements lie either in one contiguous buffer or behind an array of pointers; reading
  // and writing look for the contiguous buffer first.
  int32_t (*length)(void *);
  int32_t (*maximum)(void *);
  void *(*contiguous)(void *);
  void **(*discontiguous)(void *);
  bool (*setLength)(void *, int32_t);
  // The arguments are the list, the lent buffer, the length and the maximum. The set-ups pass the
  // same number for the last two, so the list has room for exactly the elements that were counted.
  bool (*loan)(void *, void *, int32_t, int32_t);
};

struct Desc;

// One row per member. Row order decides the order in which areas are taken and members are
// written, and for a final structure also the order of reading, so swapping two rows changes the
// wire form.
struct Field {
  const char *name;
  size_t offset;
  const Desc *type;
  Hold hold;
  uint32_t id;     // member id (mutable types) or arm id (the library element)
  // Rows outside the library element's table carry 0 here and the row of the discriminator itself
  // carries -1; armFor is the one reader of this value.
  int32_t label;   // the discriminator value of a library element arm
  const ListOps *list;
};

// Describes one type to the shared routines. A leaf has no field rows, because the routines know
// its layout from the form alone; a structure is handled by recursing into the descriptions of its
// fields.
struct Desc {
  const char *name;
  Form form;
  // The size in memory, used for the area a record takes and as the stride between list elements.
  // Bytes on the wire are worked out separately by size().
  uint32_t size;
  // The base is processed through the same record pointer as the derived type, so a derived record
  // must begin with its base.
  const Desc *base;
  const Field *fields;
  uint32_t fieldCount;
  // The first flag is createSlot's choice of allocating pointers. walk passes false for both
  // before it fills a value that is already set up, while createSlot and a changed library element
  // pass true for the second.
  bool (*initialize)(void *, bool, bool);
  bool (*copy)(void *, const void *);
  void (*finalize)(void *, bool);
  QEXCdrTypePrintFunction print;
};

// One more than the longest name, because a serialized length counts the terminating zero too: the
// name "abc" has length 4.
constexpr uint32_t kNameMaximum = QEX_CDR_TYPE_OBJECT_NAME_MAX_LENGTH + 1;
constexpr uint32_t kListMaximum = QEX_CDR_TYPE_OBJECT_LIST_MAX_LENGTH;
// The largest size a slot can report in 32 bits. Sums are kept in 64 bits and compared with this
// value, so an oversized total is noticed instead of wrapping to a small one.
constexpr uint64_t kUnbounded = 0xFFFFFFFFull;

// Bytes from x to the next multiple of n, which must be a power of two for the mask to work.
// pad(5, 4) is 3 and pad(8, 4) is 0.
constexpr uint64_t pad(uint64_t x, uint64_t n) { return ((x + n - 1) & ~(n - 1)) - x; }
// Without this clamp the casts to uint32_t in the size slots would keep the low bits: 0x100000004
// would be reported as 4.
constexpr uint64_t capped(uint64_t x) { return x > kUnbounded ? kUnbounded : x; }

// Null stays null instead of becoming a small bogus address. Skipping and counting rely on this,
// since they run the same code as reading and set-up but have no record.
char *at(void *value, size_t offset) { return value == nullptr ? nullptr : static_cast<char *>(value) + offset; }
const char *at(const void *value, size_t offset) {
  return value == nullptr ? nullptr : static_cast<const char *>(value) + offset;
}

// These two forms are written as parameter lists with a header per member, so serializeSlot gives
// them a parameter-list encapsulation.
bool isMutable(const Desc *d) { return d->form == Form::MUTABLE || d->form == Form::ELEMENT; }
// Members always written with the short header.
bool isShortMember(const Desc *d) { return d->form == Form::BOOL || d->form == Form::KIND; }
// Decides which arm of a type identifier is in use. Negative kinds fall outside the range, so they
// take the 64-bit arm just like kinds above 13.
bool isPrimitiveKind(int16_t d) { return d >= 0 && d <= 13; }
// The bounds match the arm table below, which has one row for each value from 14 to 24. A kind
// that passes this test therefore has an arm; a new arm needs both its row and a wider range.
bool isElementKind(int32_t d) { return d >= 14 && d <= 24; }

// Linear search by discriminator value. Null means that no arm belongs to the kind, as with the 0
// of a zeroed record, and callers treat such an element as having no arm data.
const Field *armFor(const Desc *element, int32_t discriminator) {
  for (uint32_t i = 0; i < element->fieldCount; ++i) {
    if (element->fields[i].label == discriminator) return &element->fields[i];
  }
  return nullptr;
}

// The nesting of modules on the read in progress on this thread.
thread_local int g_moduleDepth = 0;
// Bounds the one cycle in the type graph: a module holds a library, a library holds elements, and
// an element may be a module again. The nesting comes from the stream, so without a limit the
// recursion would go as deep as the data says.
struct ModuleDepthGuard {
  bool counted;
  bool ok;
  // The counter goes up before it is compared, so a refused module has been counted too. For other
  // types the short-circuit leaves the counter alone and ok is true.
  explicit ModuleDepthGuard(bool module)
      : counted(module), ok(!module || ++g_moduleDepth <= QEX_CDR_TYPE_OBJECT_MODULE_MAX_DEPTH) {}
  // Runs on early returns as well, and goes by counted rather than ok, so a refused module also
  // gives back its step and the next read on this thread starts from the same depth.
  ~ModuleDepthGuard() {
    if (counted) --g_moduleDepth;
  }
};
// Declared here because walk and size need it, while the table entry it compares against is
// defined further down.
bool isModule(const Desc *d);

// ---------------------------------------------------------------------------------------------
// Stream primitives
// ---------------------------------------------------------------------------------------------
bool room(Stream *s, int align, int32_t n) { return QEXCdrStream_align(s, align) && QEXCdrStream_checkSize(s, n); }
// One primitive of 1, 2, 4 or 8 bytes at its own alignment, written or read.
bool primitive(Stream *s, void *v, int n, bool write) {
  using Writer = void (*)(QEXCdrStream *, const void *);
  using Reader = void (*)(QEXCdrStream *, void *);
  // Both tables are indexed by slot, so their order has to stay 1, 2, 4, 8 bytes.
  static constexpr Writer kWriters[] = {&QEXCdrStream_serialize1ByteFast, &QEXCdrStream_serialize2ByteFast,
                                        &QEXCdrStream_serialize4ByteFast, &QEXCdrStream_serialize8ByteFast};
  static constexpr Reader kReaders[] = {&QEXCdrStream_deserialize1ByteFast, &QEXCdrStream_deserialize2ByteFast,
                                        &QEXCdrStream_deserialize4ByteFast, &QEXCdrStream_deserialize8ByteFast};
  // The size doubles as the alignment. The fast accessors below run after this test, and nothing
  // later in the function looks at the space left.
  if (!room(s, n, n)) return false;
  // Sizes other than 1, 2 and 4 fall through to the 8-byte accessor, so callers have to keep to
  // the four widths; the 16-byte value arm goes through room and its own accessor instead.
  const int slot = n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3;
  if (write) {
    kWriters[slot](s, v);
  } else {
    kReaders[slot](s, v);
  }
  return true;
}
// The cast drops const just to share the signature; with write set, the pointer goes to a writer
// that takes it as const again.
bool put(Stream *s, const void *v, int n) { return primitive(s, const_cast<void *>(v), n, true); }
bool get(Stream *s, void *v, int n) { return primitive(s, v, n, false); }
// Alignment and length are separate here because they can differ: a name's characters have
// alignment 1 and a varying length, and the 16-byte value arm is aligned to 8.
bool pass(Stream *s, int align, int32_t n) {
  if (!room(s, align, n)) return false;
  QEXCdrStream_skipNByteFast(s, static_cast<uint32_t>(n));
  return true;
}
// A list count from the stream: at most the list bound and never more than the bytes left.
// A refused count leaves the position before it, so that the refusal never reads as a structure
// cut short at the end of its window.
bool readCount(Stream *s, uint32_t *count) {
  char *start = QEXCdrStream_getCurrentPosition(s);
  if (!QEXCdrStream_readLengthWord(s, count)) return false;
  const int32_t left = QEXCdrStream_getRemainder(s);
  // A listed element takes at least one byte, so a count above the bytes left cannot be honest: 50
  // elements with 20 bytes to go is refused. This happens before walkList multiplies the count by
  // the element size to take an area. A negative remainder counts as 0.
  if (*count <= kListMaximum && static_cast<int64_t>(*count) <= static_cast<int64_t>(left < 0 ? 0 : left)) {
    return true;
  }
  QEXCdrStream_setCurrentPosition(s, start);
  return false;
}
// A name's serialized length (0 for a name written as null), with its bytes passed over.
bool passName(Stream *s, uint32_t *length) {
  // The bound is tested before the length is narrowed to a signed number for the skip. A null name
  // has length 0, so nothing is passed over after its length word.
  if (!QEXCdrStream_readLengthWord(s, length) || *length > kNameMaximum) return false;
  return pass(s, 1, static_cast<int32_t>(*length));
}

// The 16-bit discriminator of a type identifier or a member value.
bool getKind(Stream *s, int16_t *kind) { return get(s, kind, 2); }
// The arm of a TypeId: 2 bytes for a primitive kind, else 8 at 8.
int typeIdArmWidth(int16_t d) { return isPrimitiveKind(d) ? 2 : 8; }

// The arm width and alignment of an annotation member value (0 for none; the string arm apart).
constexpr int16_t kStringArm = 19;
// The string kind also ends in the default and yields 0, so callers have to test for kStringArm
// first; otherwise a string would look like a value without an arm. For the kinds that remain at
// 0, the discriminator is the whole encoding.
int valueArmWidth(int16_t d) {
  switch (d) {
    case 1: case 2: case 12: return 1;
    case 3: case 4: return 2;
    case 5: case 6: case 9: case 13: case 14: return 4;
    case 7: case 8: case 10: return 8;
    case 11: return 16;
    default: return 0;
  }
}
// Alignment equals width except for the 16-byte arm, which is aligned to 8.
int valueArmAlignment(int16_t d) { return valueArmWidth(d) == 16 ? 8 : valueArmWidth(d); }

// ---------------------------------------------------------------------------------------------
// Areas of one block, or a count of what they would take
// ---------------------------------------------------------------------------------------------
struct Carver {
  REDABufferManager *manager;  // null: only count
  uint64_t offset;             // the running offset when counting

  // Gives back the area's address, or null when counting, even though the call succeeds. Callers
  // must therefore test the result rather than the pointer, and pass the null on as a missing
  // record.
  bool take(uint64_t size, uint32_t alignment, char **area) {
    *area = nullptr;
    if (manager == nullptr) {
      // Padding counts as part of the area: from offset 5, an area of 10 bytes aligned to 8 adds 3
      // + 10 and leaves the offset at 18. Passing the 32-bit limit ends the count as a failure.
      offset += pad(offset, alignment) + size;
      return offset <= kUnbounded;
    }
    // The manager takes a signed 32-bit size, so a larger one must be refused before the cast
    // could turn it negative.
    if (size > 0x7FFFFFFF) return false;
    *area = REDABufferManager_getBuffer(manager, static_cast<int32_t>(size), static_cast<int32_t>(alignment));
    // A null buffer means the block has no room left; the false travels up and ends the whole
    // set-up.
    return *area != nullptr;
  }
};

// Slot 17 (and, counting, slot 12): names without a buffer get an empty one, pointers without a
// record get a record.
bool setUp(const Desc *d, void *v, Carver &c) {
  char *area = nullptr;
  switch (d->form) {
    case Form::NAME:
      // A buffer that is already there is kept, so running the set-up on a value that was partly
      // set up does not replace it.
      if (v != nullptr && *reinterpret_cast<char **>(v) != nullptr) return true;
      // One byte holds the terminator of an empty name. On the paths that start with blockRecord,
      // the byte is already zero because the block was cleared.
      if (!c.take(1, 1, &area)) return false;
      if (v != nullptr) *reinterpret_cast<char **>(v) = area;
      return true;
    // Room for one wide character is given whatever the kind is, so an annotation value that the
    // stream leaves out still has an empty string buffer.
    case Form::VALUE: {
      auto *value = static_cast<QEXCdrTypeObjectAnnotationMemberValue *>(v);
      if (value != nullptr && value->_u.string_value != nullptr) return true;
      if (!c.take(sizeof(QEXCdrWchar), 4, &area)) return false;
      if (value != nullptr) value->_u.string_value = reinterpret_cast<QEXCdrWchar *>(area);
      return true;
    }
    case Form::FINAL:
    case Form::MUTABLE:
      // The base goes first through the same record pointer, as in the copy set-up, so inherited
      // areas come before the type's own.
      if (d->base != nullptr && !setUp(d->base, v, c)) return false;
      for (uint32_t i = 0; i < d->fieldCount; ++i) {
        const Field &f = d->fields[i];
        // List fields match neither test and get nothing, so they stay empty. This also ends the
        // recursion: a module's library record is taken, but the library's one field is a list and
        // is not followed.
        if (f.hold == Hold::VALUE && !setUp(f.type, at(v, f.offset), c)) return false;
        if (f.hold == Hold::POINTER) {
          void **slot = reinterpret_cast<void **>(at(v, f.offset));
          // Keeps an existing record, and whatever it points to is left as it is.
          if (slot != nullptr && *slot != nullptr) continue;
          if (!c.take(f.type->size, 8, &area)) return false;
          if (slot != nullptr) *slot = area;
          // When counting, area is null, and the recursion goes on without a record so that the
          // names inside the pointed-to record are counted too.
          if (!setUp(f.type, area, c)) return false;
        }
      }
      return true;
    case Form::ELEMENT: {
      // With a record, only the arm that its kind selects is set up. A zeroed element has kind 0
      // and no arm, so it needs nothing.
      if (v != nullptr) {
        const Field *arm = armFor(d, static_cast<QEXCdrTypeObjectTypeLibraryElement *>(v)->_d);
        return arm == nullptr || setUp(arm->type, at(v, arm->offset), c);
      }
      // Without a record the kind is unknown, so the needs of the arms are added together. The sum
      // is enough for whichever arm is chosen later.
      for (uint32_t i = 0; i < d->fieldCount; ++i) {
        if (!setUp(d->fields[i].type, nullptr, c)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// Slot 18: every name and list of the destination gets an area sized from the source.
bool setUpFromSample(const Desc *d, void *v, Carver &c, const void *src) {
  char *area = nullptr;
  switch (d->form) {
    case Form::NAME: {
      const char *name = *reinterpret_cast<const char *const *>(src);
      // A null name in the source refuses the copy, since there is nothing to size the buffer
      // from. An empty name takes one byte.
      if (name == nullptr || !c.take(strlen(name) + 1, 1, &area)) return false;
      if (v != nullptr) *reinterpret_cast<char **>(v) = area;
      return true;
    }
    case Form::VALUE: {
      auto *source = static_cast<const QEXCdrTypeObjectAnnotationMemberValue *>(src);
      // The other kinds keep their value inside the record, so just the string needs an area.
      if (source->_d != kStringArm) return true;
      const uint64_t length =
          source->_u.string_value == nullptr ? 0 : QEXCdrType_getWstringLength(source->_u.string_value);
      // The length is in wide characters and excludes the terminator, hence the added one. A null
      // string is sized like an empty one and gets room for the terminator.
      if (!c.take((length + 1) * sizeof(QEXCdrWchar), 4, &area)) return false;
      if (v != nullptr) static_cast<QEXCdrTypeObjectAnnotationMemberValue *>(v)->_u.string_value =
          reinterpret_cast<QEXCdrWchar *>(area);
      return true;
    }
    case Form::FINAL:
    case Form::MUTABLE:
      if (d->base != nullptr && !setUpFromSample(d->base, v, c, src)) return false;
      for (uint32_t i = 0; i < d->fieldCount; ++i) {
        const Field &f = d->fields[i];
        const char *source = at(src, f.offset);
        if (f.hold == Hold::VALUE && !setUpFromSample(f.type, at(v, f.offset), c, source)) return false;
        if (f.hold == Hold::POINTER) {
          const void *record = *reinterpret_cast<const void *const *>(source);
          // The record behind a pointer is required, so a source without it cannot be copied into
          // a block.
          if (record == nullptr || !c.take(f.type->size, 8, &area)) return false;
          if (v != nullptr) *reinterpret_cast<void **>(at(v, f.offset)) = area;
          if (!setUpFromSample(f.type, area, c, record)) return false;
        }
        if (f.hold == Hold::LIST) {
          void *list = const_cast<char *>(source);
          const int32_t length = f.list->length(list);
          // An empty list takes no area and the destination's sequence keeps the empty state of
          // the cleared block.
          if (length <= 0) continue;
          const char *elements = static_cast<const char *>(f.list->contiguous(list));
          // The source elements have to be contiguous, because the loop below finds them by
          // stride; a list kept as an array of pointers is refused here.
          if (elements == nullptr ||
              !c.take(static_cast<uint64_t>(length) * f.type->size, 8, &area)) {
            return false;
          }
          // The loan comes before the elements are filled, and it makes the length equal to the
          // source's, so the copy that follows finds a list of the right size.
          if (v != nullptr && !f.list->loan(at(v, f.offset), area, length, length)) return false;
          // The area for the elements themselves was taken above; this loop then takes what their
          // names and inner lists need, element by element, behind it.
          for (int32_t e = 0; e < length; ++e) {
            if (!setUpFromSample(f.type, at(area, static_cast<size_t>(e) * f.type->size), c,
                                 elements + static_cast<size_t>(e) * f.type->size)) {
              return false;
            }
          }
        }
      }
      return true;
    case Form::ELEMENT: {
      // The destination takes the source's kind here, so that the copy fills the arm set up for it.
      const auto *source = static_cast<const QEXCdrTypeObjectTypeLibraryElement *>(src);
      if (v != nullptr) static_cast<QEXCdrTypeObjectTypeLibraryElement *>(v)->_d = source->_d;
      const Field *arm = armFor(d, source->_d);
      return arm == nullptr || setUpFromSample(arm->type, at(v, arm->offset), c, at(src, arm->offset));
    }
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading: deserialize, skip, and set-up (or sizing) from a stream, in one walk
// ---------------------------------------------------------------------------------------------
enum class Read { DESERIALIZE, SKIP, SET_UP };

// Passed down the recursion unchanged. DESERIALIZE needs a record to fill, SKIP runs with a null
// record, and SET_UP runs with a record when carving or without one when counting.
struct Walk {
  Read op;
  Carver *carver;  // SET_UP only
};

bool walk(const Walk &w, const Desc *d, void *v, Stream *s);

// Where the declared members of one level of a member list lie.
struct ListScan {
  // Four slots are enough because the mutable structures in the tables declare at most two members
  // of their own, and a library element uses slot 0 for its discriminator and slot 1 for its arm.
  // A mutable type with more than four members of its own needs a larger array.
  char *position[4];  // header of the last occurrence of each declared member, or null
  char *end;          // just past the list end, or the window's end
};

// Scans the list from the current position: every header is checked, undeclared members marked
// must-understand fail; for the library element every discriminator is checked and an arm before
// any discriminator fails. The position is left at the list's end.
bool scanList(const Desc *d, Stream *s, ListScan *scan) {
  // Leaves each position null, which later stands for a member that did not arrive.
  memset(scan, 0, sizeof(*scan));
  const bool element = d->form == Form::ELEMENT;
  bool discriminatorSeen = false;
  // Running out of bytes also ends the loop, so a list without its end marker is accepted up to
  // the window's end.
  while (QEXCdrStream_getRemainder(s) > 0) {
    if (!QEXCdrStream_align(s, 4)) return false;
    char *header = QEXCdrStream_getCurrentPosition(s);
    QEXCdrStreamState state;
    uint32_t id = 0, length = 0;
    int extended = 0, mustUnderstand = 0;
    if (!QEXCdrStream_deserializeParameterHeader(s, &state, &id, &length, &extended, &mustUnderstand)) return false;
    // The list-end and ignore ids have their special meaning in short headers. With an extended
    // header the same number is an ordinary member id.
    const bool end = !extended && id == QEX_CDR_PID_LIST_END;
    if (!end && (extended || id != QEX_CDR_PID_IGNORE)) {
      if (element) {
        if (id == 0) {
          int16_t kind = 0;
          if (!getKind(s, &kind) || !isElementKind(kind)) return false;
          discriminatorSeen = true;
          scan->position[0] = header;
          // A later discriminator cancels the arm seen before it, since that arm belonged to the
          // earlier kind. With discriminator 22, an arm and then discriminator 14, the element
          // ends up as kind 14 without arm data.
          scan->position[1] = nullptr;
        } else if (!discriminatorSeen) {
          return false;
        } else {
          // Records where the arm is and nothing about its id; walkElement takes the arm's type
          // from the discriminator.
          scan->position[1] = header;
        }
      } else {
        uint32_t i = 0;
        while (i < d->fieldCount && d->fields[i].id != id) ++i;
        if (i < d->fieldCount) {
          // Overwriting the slot is what makes the last occurrence win. The data is not read here,
          // just located.
          scan->position[i] = header;
        } else if (mustUnderstand) {
          return false;
        }
      }
    }
    // Steps by the length in the header, so unknown members and partly read ones, such as the
    // discriminator, are passed over alike.
    QEXCdrStream_moveToNextParameterHeader(s, &state, length);
    if (end) break;
  }
  // Kept because the members are read afterwards by jumping back into the list, and the caller
  // must continue from here.
  scan->end = QEXCdrStream_getCurrentPosition(s);
  return true;
}

// Runs fn inside the data window of the member whose header lies at position.
template <typename F>
bool inMember(Stream *s, char *position, F fn) {
  // Goes back to a header that scanList accepted earlier and reads it again, which opens the
  // member's window anew. The must-understand flag was dealt with in the scan, so it is not asked
  // for.
  QEXCdrStream_setCurrentPosition(s, position);
  QEXCdrStreamState state;
  uint32_t id = 0, length = 0;
  int extended = 0;
  if (!QEXCdrStream_deserializeParameterHeader(s, &state, &id, &length, &extended, nullptr) || !fn()) return false;
  // Moves on by the declared length, not by what fn consumed, so a member may carry more data than
  // this code reads.
  QEXCdrStream_moveToNextParameterHeader(s, &state, length);
  return true;
}

// One element of a list. Every element its count declares lies in the list's window: an element
// that would start where the window ends is missing, not empty (a mutable element read from no
// bytes would be a default value that, written, reads as something else or not at all).
bool walkListElement(const Walk &w, const Field &f, void *element, Stream *s) {
  return QEXCdrStream_getRemainder(s) > 0 && walk(w, f.type, element, s);
}

bool walkList(const Walk &w, const Field &f, void *v, Stream *s) {
  uint32_t count = 0;
  if (!readCount(s, &count)) return false;
  // Null when skipping and when counting, which run without a record; the branches below touch the
  // list just where one exists.
  void *list = at(v, f.offset);
  const size_t size = f.type->size;
  if (w.op == Read::SKIP) {
    for (uint32_t e = 0; e < count; ++e) {
      if (!walkListElement(w, f, nullptr, s)) return false;
    }
    return true;
  }
  if (w.op == Read::SET_UP) {
    char *area = nullptr;
    // No area is taken for an empty list. The size count takes the same branch, so both still
    // agree.
    if (count == 0) return true;
    // The array of elements comes first and the elements' own names and lists after it, the same
    // order as in setUpFromSample.
    if (!w.carver->take(static_cast<uint64_t>(count) * size, 8, &area)) return false;
    if (list != nullptr && !f.list->loan(list, area, static_cast<int32_t>(count), static_cast<int32_t>(count))) {
      return false;
    }
    for (uint32_t e = 0; e < count; ++e) {
      // While counting, area is null and at() keeps it null, so the elements are walked for their
      // sizes without storage.
      if (!walkListElement(w, f, at(area, e * size), s)) return false;
    }
    return true;
  }
  // The list is not grown while reading. Its maximum comes from an earlier set-up or from the
  // caller, and a longer list in the stream is refused.
  if (count > static_cast<uint32_t>(f.list->maximum(list))) return false;
  char *contiguous = static_cast<char *>(f.list->contiguous(list));
  void **pointers = f.list->discontiguous(list);
  for (uint32_t e = 0; e < count; ++e) {
    // Finds the element by stride in a contiguous buffer, else through the pointer array. A list
    // with neither, or with a null entry, fails on the next line.
    void *element = contiguous != nullptr ? contiguous + e * size : (pointers != nullptr ? pointers[e] : nullptr);
    if (element == nullptr || !walkListElement(w, f, element, s)) return false;
  }
  // The length is set after the elements have been read, so that it covers elements that are
  // filled.
  return f.list->setLength(list, static_cast<int32_t>(count));
}

// One declared member's data. A pointer member's record exists already (deserialize) or is taken
// here (set-up of a final structure) or was taken by the set-up of its mutable holder.
bool walkField(const Walk &w, const Field &f, void *v, Stream *s, bool recordTaken) {
  if (f.hold == Hold::LIST) return walkList(w, f, v, s);
  void *target = at(v, f.offset);
  // recordTaken tells who provides the record. The top-level type is mutable and its set-up has
  // already taken the library record; a module is final, so its library record is taken here, just
  // before the library's contents.
  if (f.hold == Hold::POINTER) {
    void **slot = static_cast<void **>(target);
    target = slot == nullptr ? nullptr : *slot;
    if (w.op == Read::SET_UP && !recordTaken) {
      char *area = nullptr;
      if (!w.carver->take(f.type->size, 8, &area)) return false;
      if (slot != nullptr) *slot = area;
      target = area;
    }
    // Reading fills records but does not create them, so a pointer that was not set up ends the
    // read.
    if (w.op == Read::DESERIALIZE && target == nullptr) return false;
  }
  return walk(w, f.type, target, s);
}

// The passes of a mutable structure: its base's (from the list start, restored afterwards), then
// its own declared members in declaration order; the position ends behind the list.
bool walkMutableList(const Walk &w, const Desc *d, void *v, Stream *s) {
  // Inherited and own members share one list, which is walked once per level. For a map type that
  // means three passes: the common type members, then the collection's, then its own, with each
  // pass picking the ids its level declares.
  if (d->base != nullptr) {
    char *start = QEXCdrStream_getCurrentPosition(s);
    QEXCdrStreamState state;
    // The base pass moves the window and position as it goes. The state is put back whether or not
    // the pass succeeded, and the position is set back to the list start separately.
    QEXCdrStream_pushState(s, &state, -1);
    const bool ok = walkMutableList(w, d->base, v, s);
    QEXCdrStream_popState(s, &state);
    if (!ok) return false;
    QEXCdrStream_setCurrentPosition(s, start);
  }
  ListScan scan;
  if (!scanList(d, s, &scan)) return false;
  // The origin the list end left, which the members' windows move.
  const int64_t origin = s->_relativeOffset;
  for (uint32_t i = 0; i < d->fieldCount; ++i) {
    // An absent member is simply passed by and keeps what initialize or the default set-up gave
    // it.
    if (scan.position[i] != nullptr &&
        !inMember(s, scan.position[i], [&] { return walkField(w, d->fields[i], v, s, true); })) {
      return false;
    }
  }
  // The members were visited by jumping around in the list, so both the position and the alignment
  // origin are put back as the scan left them.
  QEXCdrStream_setCurrentPosition(s, scan.end);
  s->_relativeOffset = origin;
  return true;
}

bool walkElement(const Walk &w, const Desc *d, void *v, Stream *s) {
  ListScan scan;
  if (!scanList(d, s, &scan)) return false;
  // An element without its discriminator has no kind: nothing could write it back.
  if (scan.position[0] == nullptr) return false;
  const int64_t origin = s->_relativeOffset;
  {
    auto *element = static_cast<QEXCdrTypeObjectTypeLibraryElement *>(v);
    int16_t kind = 0;
    // The scan checked the discriminator's value but did not keep it, so it is read again here.
    if (!inMember(s, scan.position[0], [&] { return getKind(s, &kind); })) return false;
    // Only a type's kind names an element: any other has no arm, and what it wrote back would not
    // read again.
    if (!isElementKind(kind)) return false;
    // Skipping has no record and a set-up stores no kind, so just a real read gets here. If the
    // kind already matches, as after a copy set-up, the arm and its buffers are reused.
    if (w.op == Read::DESERIALIZE && element->_d != kind) {
      // A value whose live arm is of another kind becomes a fresh value of the kind read; storage
      // without a live arm (a zeroed block) only takes the kind.
      const bool live = isElementKind(element->_d);
      // The old arm must be released while _d still names it; once _d changes, its buffers would
      // be taken for those of another type.
      if (live) QEXCdrTypeObjectTypeLibraryElement_finalize_ex(element, true);
      element->_d = static_cast<QEXCdrTypeObjectTypeLibraryElementKind>(kind);
      if (live) {
        // The arms share the same storage, so remains of the old arm are cleared before the new
        // one is initialized with buffers of its own. They all start at _u, which is why its
        // address can be passed for whichever arm it is.
        memset(static_cast<void *>(&element->_u), 0, sizeof(element->_u));
        if (!armFor(d, kind)->type->initialize(&element->_u, true, true)) return false;
      }
    }
    const Field *arm = armFor(d, kind);
    void *storage = arm == nullptr ? nullptr : at(v, arm->offset);
    if (arm != nullptr && scan.position[1] != nullptr) {
      // The arm's storage is walked with the type chosen by the kind. Without an arm in the
      // stream, a set-up gives it default buffers in the next branch, so that its names are not
      // left null.
      if (!inMember(s, scan.position[1], [&] { return walk(w, arm->type, storage, s); })) return false;
    } else if (arm != nullptr && w.op == Read::SET_UP && !setUp(arm->type, storage, *w.carver)) {
      return false;
    }
  }
  QEXCdrStream_setCurrentPosition(s, scan.end);
  s->_relativeOffset = origin;
  return true;
}

bool walk(const Walk &w, const Desc *d, void *v, Stream *s) {
  const bool read = w.op == Read::DESERIALIZE;
  switch (d->form) {
    case Form::I32:
    case Form::U32:
      // Clearing first means that a read that fails for lack of bytes leaves 0 and not an old
      // number.
      if (read) *static_cast<uint32_t *>(v) = 0;
      return read ? get(s, v, 4) : pass(s, 4, 4);
    case Form::I16:
      if (read) *static_cast<int16_t *>(v) = 0;
      return read ? get(s, v, 2) : pass(s, 2, 2);
    case Form::F16:
      return read ? get(s, v, 2) : pass(s, 2, 2);
    case Form::KIND: {
      // Skipping and set-up pass the two bytes over without looking at them; the range test
      // belongs to the real read.
      if (!read) return pass(s, 2, 2);
      int16_t kind = 0;
      if (!getKind(s, &kind) || !isElementKind(kind)) return false;
      *static_cast<QEXCdrTypeObjectTypeLibraryElementKind *>(v) = static_cast<QEXCdrTypeObjectTypeLibraryElementKind>(kind);
      return true;
    }
    case Form::BOOL: {
      // Any non-zero byte is true; the record holds a bool, so it keeps 1.
      if (!read) return pass(s, 1, 1);
      uint8_t byte = 0;
      if (!get(s, &byte, 1)) return false;
      *static_cast<bool *>(v) = byte != 0;
      return true;
    }
    case Form::NAME: {
      if (read) {
        char *buffer = *static_cast<char **>(v);
        // The name's buffer has to be in place before the read, from a set-up or from initialize.
        if (buffer == nullptr) return false;
        // Emptied first, so the buffer holds an empty name if the read fails. The limit on the
        // next line is the general bound and not this buffer's size, so the buffer must have been
        // sized from the same stream or hold kNameMaximum characters.
        buffer[0] = 0;
        return QEXCdrStream_deserializeString(s, buffer, kNameMaximum) != 0;
      }
      uint32_t length = 0;
      if (!passName(s, &length)) return false;
      if (w.op == Read::SKIP) return true;
      char *area = nullptr;
      // The length includes the terminator, so "abc" takes 4 bytes. A null name has length 0 and
      // still gets one byte, because the read needs a buffer to empty.
      if (!w.carver->take(length == 0 ? 1 : length, 1, &area)) return false;
      if (v != nullptr) *static_cast<char **>(v) = area;
      return true;
    }
    case Form::TYPEID: {
      auto *id = static_cast<QEXCdrTypeObjectTypeId *>(v);
      int16_t kind = 0;
      if (!getKind(s, &kind)) return false;
      // The kind is needed even when nothing is stored, since it decides whether 2 bytes or 8
      // aligned bytes follow.
      if (!read) return typeIdArmWidth(kind) == 2 ? pass(s, 2, 2) : pass(s, 8, 8);
      id->_d = kind;
      return isPrimitiveKind(kind) ? get(s, &id->_u.primitive_type_id, 2) : get(s, &id->_u.constructed_type_id, 8);
    }
    case Form::VALUE: {
      auto *value = static_cast<QEXCdrTypeObjectAnnotationMemberValue *>(v);
      int16_t kind = 0;
      if (!getKind(s, &kind)) return false;
      // Stored before the arm is read, because for the string kind the next lines use the string
      // pointer of the union.
      if (read) value->_d = kind;
      if (kind == kStringArm) {
        if (read) {
          return value->_u.string_value != nullptr &&
                 QEXCdrStream_deserializeWstring(s, value->_u.string_value, kNameMaximum) != 0;
        }
        uint32_t bytes = 0;
        // The helper reports bytes, not characters, so the number can be taken as an area size
        // directly.
        if (!QEXCdrStream_skipWstringAndGetLength(s, kNameMaximum, &bytes)) return false;
        if (w.op == Read::SKIP) return true;
        char *area = nullptr;
        if (!w.carver->take(bytes == 0 ? sizeof(QEXCdrWchar) : bytes, 4, &area)) return false;
        if (value != nullptr) value->_u.string_value = reinterpret_cast<QEXCdrWchar *>(area);
        return true;
      }
      const int width = valueArmWidth(kind);
      // A kind without an arm is accepted with its discriminator alone, the same way serialize
      // writes it.
      if (width == 0) return true;
      if (!read) return pass(s, valueArmAlignment(kind), width);
      // get() covers widths up to 8, so the 16-byte arm checks its room here, with alignment 8.
      if (width == 16) {
        if (!room(s, 8, 16)) return false;
        QEXCdrStream_deserialize16ByteFast(s, &value->_u.float_128_value);
        return true;
      }
      return get(s, &value->_u, width);
    }
    case Form::FINAL: {
      // Counts for modules and does nothing for other final types. It lives until the case is
      // left, so the module's whole content is read within the count.
      ModuleDepthGuard depth(isModule(d));
      if (!depth.ok) return false;
      // Resets members that a short structure may leave out. Both flags are false because the
      // buffers set up earlier have to survive: the name read that follows refuses a null buffer.
      if (read) (void)d->initialize(v, false, false);
      // A base is not visited here; the final types in the tables have none.
      for (uint32_t i = 0; i < d->fieldCount; ++i) {
        // A final structure cut short at the end of its window, before one of its members, keeps
        // what it read; the set-up and the sizing need every member. A member that begins in the
        // window is read whole or refused.
        if (w.op != Read::SET_UP && QEXCdrStream_getRemainder(s) <= 0) return true;
        if (!walkField(w, d->fields[i], v, s, false)) return false;
      }
      return true;
    }
    case Form::MUTABLE:
      if (read) (void)d->initialize(v, false, false);
      // Takes default areas first, so names and pointer records exist even for members the stream
      // leaves out. A name that does arrive takes its real area on top: "abc" costs 1 byte here
      // and 4 in the walk. Counting does the same, so the sizes still match.
      if (w.op == Read::SET_UP && !setUp(d, v, *w.carver)) return false;
      return walkMutableList(w, d, v, s);
    case Form::ELEMENT:
      return walkElement(w, d, v, s);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------
bool serialize(const Desc *d, const void *v, Stream *s, QEXEncapsulationId id);

// Writes one member: header, data, padding and length. A short-form member whose data outgrows the
// 16-bit length is moved behind an extended header instead.
template <typename F>
bool writeMember(Stream *s, uint32_t id, bool shortForm, F data) {
  // Flags and kinds are short enough for the short header, so they keep it even when the stream
  // uses extended ids.
  const int extended = !shortForm && s->_useExtendedParameterId;
  QEXCdrStreamState state;
  // The length is not known yet. The returned position is where it belongs, and it is filled in
  // once the data has been written.
  char *lengthPosition = QEXCdrStream_serializeParameterHeader(s, &state, extended, id, 0);
  if (lengthPosition == nullptr || !data()) return false;
  if (extended) return QEXCdrStream_serializeParameterLength(s, &state, extended, lengthPosition) != 0;
  // With a short header, the padding to 4 bytes is part of the member's length, so it is written
  // before the length is measured.
  if (!QEXCdrStream_align_ex(s, 4, 1)) return false;
  // The 16-bit length is the last part of the short header, so the data starts two bytes further
  // on.
  char *body = lengthPosition + 2;
  const uint32_t length = static_cast<uint32_t>(QEXCdrStream_getCurrentPosition(s) - body);
  if (length <= 0xFFFF) return QEXCdrStream_serializeParameterLength(s, &state, 0, lengthPosition) != 0;
  // An extended header has 12 bytes against 4 for the short one, so the data has to move up by 8
  // and that much more room is needed. Data of 70000 bytes, for example, is over the 65535 limit
  // and moves from byte 4 of the member to byte 12.
  if (!QEXCdrStream_checkSize(s, 8)) return false;
  // The regions overlap, hence memmove. A shift of 8 keeps the padding inside the data valid,
  // because no value is aligned to more than 8.
  memmove(body + 8, body, length);
  QEXCdrStream_popStateKeepAlignment(s, &state);
  // Back to the start of the short header, which the extended one overwrites: its 16-bit id lies
  // just before the length.
  QEXCdrStream_setCurrentPosition(s, lengthPosition - 2);
  // The first number announces the extended header; the 8 is the size of what follows it, a 32-bit
  // id and a 32-bit length.
  const uint16_t escape = 0x7F01, headerLength = 8;
  QEXCdrStream_serialize2ByteFast(s, &escape);
  QEXCdrStream_serialize2ByteFast(s, &headerLength);
  QEXCdrStream_serialize4ByteFast(s, &id);
  QEXCdrStream_serialize4ByteFast(s, &length);
  // The data is already in place after the move, so the position just steps over it.
  QEXCdrStream_skipNByteFast(s, length);
  return true;
}

bool writeList(const Field &f, const void *v, Stream *s, QEXEncapsulationId id) {
  void *list = const_cast<char *>(at(v, f.offset));
  const int32_t length = f.list->length(list);
  const char *contiguous = static_cast<const char *>(f.list->contiguous(list));
  void *const *pointers = f.list->discontiguous(list);
  const int outcome =
      QEXCdrStream_writeSequenceLength(s, static_cast<uint32_t>(length), kListMaximum, "QEXCdrTypeObjectPlugin_serialize");
  // Result 2 means that the elements still have to be written. Any other result ends here, with 1
  // as success.
  if (outcome != 2) return outcome == 1;
  for (int32_t e = 0; e < length; ++e) {
    const void *element =
        contiguous != nullptr ? contiguous + static_cast<size_t>(e) * f.type->size : (pointers ? pointers[e] : nullptr);
    if (element == nullptr || !serialize(f.type, element, s, id)) return false;
  }
  return true;
}

bool writeField(const Field &f, const void *v, Stream *s, QEXEncapsulationId id) {
  if (f.hold == Hold::LIST) return writeList(f, v, s, id);
  const void *target = at(v, f.offset);
  if (f.hold == Hold::POINTER) target = *reinterpret_cast<const void *const *>(target);
  // A missing record fails the write instead of producing a member without data.
  return target != nullptr && serialize(f.type, target, s, id);
}

bool serialize(const Desc *d, const void *v, Stream *s, QEXEncapsulationId id) {
  switch (d->form) {
    case Form::I32:
    case Form::U32:
      return put(s, v, 4);
    case Form::I16:
    case Form::F16:
      return put(s, v, 2);
    case Form::KIND: {
      // The kind has 32 bits in memory and 16 on the wire. Narrowing the value, rather than
      // copying its first two bytes, gives the same result on either byte order.
      const int16_t kind = static_cast<int16_t>(*static_cast<const QEXCdrTypeObjectTypeLibraryElementKind *>(v));
      return put(s, &kind, 2);
    }
    case Form::BOOL:
      return put(s, v, 1);
    case Form::NAME:
      return QEXCdrStream_serializeString(s, *static_cast<const char *const *>(v), kNameMaximum) != 0;
    case Form::TYPEID: {
      const auto *t = static_cast<const QEXCdrTypeObjectTypeId *>(v);
      return put(s, &t->_d, 2) &&
             (isPrimitiveKind(t->_d) ? put(s, &t->_u.primitive_type_id, 2) : put(s, &t->_u.constructed_type_id, 8));
    }
    case Form::VALUE: {
      const auto *value = static_cast<const QEXCdrTypeObjectAnnotationMemberValue *>(v);
      if (!put(s, &value->_d, 2)) return false;
      if (value->_d == kStringArm) {
        return value->_u.string_value != nullptr &&
               QEXCdrStream_serializeWstring(s, value->_u.string_value, kNameMaximum) != 0;
      }
      const int width = valueArmWidth(value->_d);
      if (width == 0) return true;
      if (width == 16) {
        if (!room(s, 8, 16)) return false;
        QEXCdrStream_serialize16ByteFast(s, &value->_u.float_128_value);
        return true;
      }
      return put(s, &value->_u, width);
    }
    case Form::FINAL:
      // Members go out back to back in row order without headers, so the reader depends on the
      // same row order.
      for (uint32_t i = 0; i < d->fieldCount; ++i) {
        if (!writeField(d->fields[i], v, s, id)) return false;
      }
      return true;
    case Form::MUTABLE:
    case Form::ELEMENT: {
      int saved = 0;
      // A clean stream means this is the outermost mutable value: it marks the stream and turns on
      // extended ids. On a marked stream, a nested value or a base instead remembers the flag it
      // was called with.
      if (QEXCdrStream_isDirty(s)) {
        saved = s->_skipListEnd;
      } else {
        QEXCdrStream_setDirtyBit(s, 1);
        s->_useExtendedParameterId = 1;
      }
      // Cleared so that mutable values nested in the members write their own list end, even while
      // this value is the base part of another.
      s->_skipListEnd = 0;
      bool ok = true;
      if (d->form == Form::ELEMENT) {
        const auto *element = static_cast<const QEXCdrTypeObjectTypeLibraryElement *>(v);
        const Field *arm = armFor(d, element->_d);
        const int16_t kind = static_cast<int16_t>(element->_d);
        // The discriminator goes first because scanList refuses an arm that comes before it.
        ok = writeMember(s, 0, true, [&] { return put(s, &kind, 2); }) &&
             (arm == nullptr ||
              writeMember(s, arm->id, false, [&] { return serialize(arm->type, at(v, arm->offset), s, id); }));
      } else {
        // Checks the required records before the first header is written, so a value without its
        // library fails before it leaves half a list behind.
        for (uint32_t i = 0; ok && i < d->fieldCount; ++i) {
          const Field &f = d->fields[i];
          ok = f.hold != Hold::POINTER || *reinterpret_cast<const void *const *>(at(v, f.offset)) != nullptr;
        }
        if (ok && d->base != nullptr) {
          // Base members and own members form one list, so the base is told to leave out its list
          // end. A structure type writes members 0 and 1 from the base, then 100 and 101, then a
          // single end.
          s->_skipListEnd = 1;
          ok = serialize(d->base, v, s, id);
          s->_skipListEnd = 0;
        }
        for (uint32_t i = 0; ok && i < d->fieldCount; ++i) {
          const Field &f = d->fields[i];
          ok = writeMember(s, f.id, isShortMember(f.type), [&] { return writeField(f, v, s, id); });
        }
      }
      // The end is written by the most derived level. A set saved flag means the caller will go on
      // with the same list.
      if (ok && !saved) ok = QEXCdrStream_serializeParameterHeader(s, nullptr, 0, QEX_CDR_PID_LIST_END, 1) != nullptr;
      // Put back on failure too, so the enclosing value gets the flag it had.
      s->_skipListEnd = saved;
      return ok;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Serialized sizes
// ---------------------------------------------------------------------------------------------
enum class Size { MAXIMUM, MINIMUM, SAMPLE };

uint64_t size(Size k, const Desc *d, uint64_t o, const void *v);

uint64_t listSize(Size k, const Field &f, uint64_t o, const void *v) {
  // x is an absolute offset, because padding depends on where the data lies; the differences x - o
  // are what gets returned. From offset 6, the length word costs 2 bytes of padding and 4 of its
  // own.
  uint64_t x = o + pad(o, 4) + 4;
  // The smallest list is an empty one, just its length word.
  if (k == Size::MINIMUM) return x - o;
  // An element's size is taken at offset 0 and 7 is added, the most padding that alignment to 8
  // can cost, since the real offsets of the elements are not known.
  if (k == Size::MAXIMUM) return capped(x - o + kListMaximum * (size(k, f.type, 0, nullptr) + 7));
  void *list = const_cast<char *>(at(v, f.offset));
  const int32_t length = f.list->length(list);
  const char *contiguous = static_cast<const char *>(f.list->contiguous(list));
  void *const *pointers = f.list->discontiguous(list);
  // Stops once the sum is past the 32-bit limit; the result is capped there, so further elements
  // could not change it.
  for (int32_t e = 0; e < length && x <= kUnbounded; ++e) {
    const void *element =
        contiguous != nullptr ? contiguous + static_cast<size_t>(e) * f.type->size : (pointers ? pointers[e] : nullptr);
    // A missing element gives the whole list size 0; writeList refuses such a list.
    if (element == nullptr) return 0;
    x += size(k, f.type, x, element);
  }
  return capped(x - o);
}

uint64_t fieldSize(Size k, const Field &f, uint64_t o, const void *v) {
  if (f.hold == Hold::LIST) return listSize(k, f, o, v);
  const void *target = at(v, f.offset);
  // Follows the pointer when there is a value. For the bounds target is null, and the pointed-to
  // type is measured without a record.
  if (f.hold == Hold::POINTER && target != nullptr) target = *reinterpret_cast<const void *const *>(target);
  return size(k, f.type, o, target);
}

// The bytes the value adds at offset o (from the alignment origin); v is null for the bounds.
uint64_t size(Size k, const Desc *d, uint64_t o, const void *v) {
  const bool sample = k == Size::SAMPLE && v != nullptr;
  switch (d->form) {
    case Form::I32:
    case Form::U32:
      return pad(o, 4) + 4;
    case Form::I16:
    case Form::F16:
    case Form::KIND:
      return pad(o, 2) + 2;
    case Form::BOOL:
      return 1;
    case Form::NAME: {
      const char *name = sample ? *static_cast<const char *const *>(v) : nullptr;
      // The body counts the terminator: an empty name has 1 byte, so "abc" at offset 0 comes to 4
      // + 4 = 8. A null name adds nothing after its length word.
      const uint64_t body = k == Size::MAXIMUM ? kNameMaximum : k == Size::MINIMUM ? 1 : name ? strlen(name) + 1 : 0;
      return pad(o, 4) + 4 + body;
    }
    case Form::TYPEID: {
      const uint64_t x = o + pad(o, 2) + 2;
      // At offset 0, the kind ends at 2: a primitive id makes 4 bytes in total, while a 64-bit id
      // needs 6 bytes of padding and makes 16.
      const uint64_t primitive = pad(x, 2) + 2, constructed = pad(x, 8) + 8;
      if (sample) {
        return x - o + (isPrimitiveKind(static_cast<const QEXCdrTypeObjectTypeId *>(v)->_d) ? primitive : constructed);
      }
      return x - o + (k == Size::MAXIMUM ? constructed : primitive);
    }
    case Form::VALUE: {
      const uint64_t x = o + pad(o, 2) + 2;
      const auto armSize = [&](int16_t kind, const QEXCdrTypeObjectAnnotationMemberValue *value) -> uint64_t {
        if (kind == kStringArm) {
          uint64_t characters = kNameMaximum;
          if (value != nullptr) {
            characters = value->_u.string_value == nullptr ? 1 : QEXCdrType_getWstringLength(value->_u.string_value) + 1;
          }
          // A length word, then 4 bytes for each character, with the terminator included in the
          // count.
          return pad(x, 4) + 4 + 4 * characters;
        }
        const int width = valueArmWidth(kind);
        return width == 0 ? 0 : pad(x, static_cast<uint64_t>(valueArmAlignment(kind))) + static_cast<uint64_t>(width);
      };
      if (sample) {
        const auto *value = static_cast<const QEXCdrTypeObjectAnnotationMemberValue *>(v);
        return x - o + armSize(value->_d, value);
      }
      // The search starts from the opposite extreme, so the first arm measured replaces it.
      uint64_t best = k == Size::MAXIMUM ? 0 : kUnbounded;
      for (int16_t kind = 1; kind <= kStringArm; ++kind) {
        // Leaves out the numbers that have no arm; the string is let through although its width is
        // 0. At offset 0 the minimum becomes 3: two bytes of kind and a one-byte arm.
        if (kind != kStringArm && valueArmWidth(kind) == 0) continue;
        const uint64_t arm = armSize(kind, nullptr);
        best = k == Size::MAXIMUM ? (arm > best ? arm : best) : (arm < best ? arm : best);
      }
      return x - o + best;
    }
    case Form::FINAL: {
      if (k == Size::MAXIMUM && isModule(d)) return kUnbounded;  // a module may hold any depth
      uint64_t x = o;
      for (uint32_t i = 0; i < d->fieldCount && x <= kUnbounded; ++i) x += fieldSize(k, d->fields[i], x, v);
      return capped(x - o);
    }
    case Form::MUTABLE:
    case Form::ELEMENT: {
      uint64_t x = o;
      // Header sizes: 12 bytes extended and 4 short. The maximum counts 12 for short members as
      // well, so it stays an upper bound whichever header is used.
      const uint64_t extendedHeader = 12, shortHeader = k == Size::MAXIMUM ? 12 : 4;
      if (d->form == Form::ELEMENT) {
        x += pad(x, 4) + shortHeader + 2;
        x += pad(x, 4) + extendedHeader;
        if (sample) {
          const Field *arm = armFor(d, static_cast<const QEXCdrTypeObjectTypeLibraryElement *>(v)->_d);
          // Measured from offset 0, because alignment is taken to start afresh at each member's
          // data.
          if (arm != nullptr) x += size(k, arm->type, 0, at(v, arm->offset));
        } else {
          uint64_t best = k == Size::MAXIMUM ? 0 : kUnbounded;
          for (uint32_t i = 0; i < d->fieldCount; ++i) {
            // The arms are compared without a value; the largest serves the maximum and the
            // smallest the minimum. The module arm makes the maximum unbounded, so the cap is
            // reached.
            const uint64_t arm = size(k, d->fields[i].type, 0, nullptr);
            best = k == Size::MAXIMUM ? (arm > best ? arm : best) : (arm < best ? arm : best);
          }
          x += best;
        }
      } else {
        if (d->base != nullptr) x += size(k, d->base, x, v);
        for (uint32_t i = 0; i < d->fieldCount && x <= kUnbounded; ++i) {
          const Field &f = d->fields[i];
          x += pad(x, 4) + (isShortMember(f.type) ? shortHeader : extendedHeader);
          x += fieldSize(k, f, 0, k == Size::SAMPLE ? v : nullptr);
        }
      }
      // The list end is a header too, aligned to 4 like the others.
      x += pad(x, 4) + shortHeader;
      return capped(x - o);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------------------------
void printHeading(const char *desc, int indent) {
  QEXCdrType_printIndent(indent);
  if (desc != nullptr) {
    QEXLog_printf("%s:\n", desc);
  } else {
    QEXLog_printf("\n");
  }
}

// Null tells the caller that the form has no printer of its own and has to go through print().
QEXCdrTypePrintFunction scalarPrinter(Form form) {
  switch (form) {
    case Form::I32: return &QEXCdrType_printLong;
    case Form::U32: return &QEXCdrType_printUnsignedLong;
    case Form::I16: return &QEXCdrType_printShort;
    case Form::F16: return &QEXCdrType_printUnsignedShort;
    case Form::BOOL: return &QEXCdrType_printBoolean;
    default: return nullptr;
  }
}

void print(const Desc *d, const void *v, const char *desc, int indent);

void printField(const Field &f, const void *v, int indent) {
  const void *target = at(v, f.offset);
  if (f.hold == Hold::LIST) {
    void *list = const_cast<void *>(target);
    const int32_t length = f.list->length(list);
    const void *contiguous = f.list->contiguous(list);
    // Without either buffer the list goes to the contiguous printer, with a null pointer and its
    // length.
    if (contiguous != nullptr || f.list->discontiguous(list) == nullptr) {
      QEXCdrType_printArray(contiguous, static_cast<uint32_t>(length), f.type->size, f.type->print, f.name, indent);
    } else {
      QEXCdrType_printPointerArray(const_cast<const void *const *>(f.list->discontiguous(list)),
                                   static_cast<uint32_t>(length), f.type->print, f.name, indent);
    }
    return;
  }
  // The pointer may be null; print() then writes NULL under the member's heading.
  if (f.hold == Hold::POINTER) target = *reinterpret_cast<const void *const *>(target);
  QEXCdrTypePrintFunction scalar = scalarPrinter(f.type->form);
  if (scalar != nullptr) {
    scalar(target, f.name, indent);
  } else {
    print(f.type, target, f.name, indent);
  }
}

void print(const Desc *d, const void *v, const char *desc, int indent) {
  // These two forms label their number with the type's name, so the heading is left out when no
  // description is given. The forms below print a heading line in either case.
  if (d->form == Form::F16 || d->form == Form::KIND) {
    if (desc != nullptr) printHeading(desc, indent);
    if (v == nullptr) {
      QEXCdrType_printIndent(indent + 1);
      QEXLog_printf("NULL\n");
    } else if (d->form == Form::KIND) {
      const int16_t kind = static_cast<int16_t>(*static_cast<const QEXCdrTypeObjectTypeLibraryElementKind *>(v));
      QEXCdrType_printShort(&kind, d->name, indent + 1);
    } else {
      QEXCdrType_printUnsignedShort(v, d->name, indent + 1);
    }
    return;
  }
  printHeading(desc, indent);
  if (v == nullptr) {
    QEXCdrType_printIndent(indent);
    QEXLog_printf("NULL\n");
    return;
  }
  switch (d->form) {
    case Form::NAME:
      QEXCdrType_printString(*static_cast<const char *const *>(v), "", indent + 1);
      return;
    case Form::TYPEID: {
      const auto *t = static_cast<const QEXCdrTypeObjectTypeId *>(v);
      QEXCdrType_printShort(&t->_d, "_d", indent + 1);
      if (isPrimitiveKind(t->_d)) {
        QEXCdrType_printShort(&t->_u.primitive_type_id, "_u.primitive_type_id", indent + 1);
      } else {
        QEXCdrType_printUnsignedLongLong(&t->_u.constructed_type_id, "_u.constructed_type_id", indent + 1);
      }
      return;
    }
    case Form::VALUE: {
      // Indexed by the discriminator, in step with kArms below. Kinds start at 1, so slot 0 is a
      // placeholder; a new arm needs an entry in both tables.
      static const QEXCdrTypePrintFunction kPrinters[] = {
          nullptr, &QEXCdrType_printBoolean, &QEXCdrType_printOctet, &QEXCdrType_printShort,
          &QEXCdrType_printUnsignedShort, &QEXCdrType_printLong, &QEXCdrType_printUnsignedLong,
          &QEXCdrType_printLongLong, &QEXCdrType_printUnsignedLongLong, &QEXCdrType_printFloat,
          &QEXCdrType_printDouble, &QEXCdrType_printLongDouble, &QEXCdrType_printChar, &QEXCdrType_printWchar,
          &QEXCdrType_printLong};
      static const char *const kArms[] = {
          nullptr, "_u.boolean_value", "_u.byte_value", "_u.int_16_value", "_u.uint_16_value", "_u.int_32_value",
          "_u.uint_32_value", "_u.int_64_value", "_u.uint_64_value", "_u.float_32_value", "_u.float_64_value",
          "_u.float_128_value", "_u.character_value", "_u.wide_character_value", "_u.enumeration_value"};
      const auto *value = static_cast<const QEXCdrTypeObjectAnnotationMemberValue *>(v);
      QEXCdrType_printShort(&value->_d, "_d", indent + 1);
      if (value->_d == kStringArm) {
        // The range keeps the index inside the two tables; other kinds print their discriminator
        // alone. The arms share the start of the union, so one address serves all the printers.
        QEXCdrType_printWstring(value->_u.string_value, "_u.string_value", indent + 1);
      } else if (value->_d >= 1 && value->_d <= 14) {
        kPrinters[value->_d](&value->_u, kArms[value->_d], indent + 1);
      }
      return;
    }
    case Form::FINAL:
    case Form::MUTABLE:
      // The base part is printed from the same address and without further indentation, under an
      // empty description.
      if (d->base != nullptr) print(d->base, v, "", indent);
      for (uint32_t i = 0; i < d->fieldCount; ++i) printField(d->fields[i], v, indent + 1);
      return;
    case Form::ELEMENT: {
      const auto *element = static_cast<const QEXCdrTypeObjectTypeLibraryElement *>(v);
      const int16_t kind = static_cast<int16_t>(element->_d);
      QEXCdrType_printShort(&kind, "_d", indent + 1);
      const Field *arm = armFor(d, element->_d);
      if (arm != nullptr) print(arm->type, at(v, arm->offset), arm->name, indent + 1);
      return;
    }
    default: {
      QEXCdrTypePrintFunction scalar = scalarPrinter(d->form);
      if (scalar != nullptr) scalar(v, "", indent + 1);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The slot routines over a description
// ---------------------------------------------------------------------------------------------
// Encapsulation passed over by the operations that do not read it.
template <typename F>
bool passingOverEncapsulation(Stream *s, bool encapsulation, F body) {
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encapsulation) {
    // The encapsulation header is 4 bytes long and is not interpreted here; the byte order has to
    // be known from elsewhere.
    if (!pass(s, 4, 4)) return false;
    // Padding in the value counts from the end of the header. With the old origin, values aligned
    // to 8 would be looked for in the wrong place.
    origin = QEXCdrStream_resetAlignment(s);
  }
  if (!body()) return false;
  if (encapsulation) QEXCdrStream_restoreAlignment(s, origin);
  return true;
}

int serializeSlot(const Desc *d, const void *v, Stream *s, int encapsulation, QEXEncapsulationId id, int sample) {
  if (s == nullptr) return 0;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encapsulation) {
    // Plain ids 0 and 1 become the parameter-list ids 2 and 3 for mutable types. Adding 2 keeps
    // the byte order: little-endian 1 becomes 3.
    if (isMutable(d) && id < 2) id = static_cast<QEXEncapsulationId>(id + 2);
    if (id > 3 || !QEXCdrStream_setEncapsulationKind(s, id) || !QEXCdrStream_serializeEncapsulationHeader(s)) return 0;
    origin = QEXCdrStream_resetAlignment(s);
  }
  // With sample unset the value may be null, and just the header is written.
  if (sample && (v == nullptr || !serialize(d, v, s, id))) return 0;
  if (encapsulation) QEXCdrStream_restoreAlignment(s, origin);
  return 1;
}

int deserializeSlot(const Desc *d, void *v, Stream *s, int encapsulation, int sample) {
  if (s == nullptr) return 0;
  QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
  if (encapsulation) {
    if (!QEXCdrStream_deserializeEncapsulationHeader(s)) return 0;
    origin = QEXCdrStream_resetAlignment(s);
  }
  // The walk has no carver, since reading takes no areas: the value must come with its buffers in
  // place.
  if (sample && (v == nullptr || !walk(Walk{Read::DESERIALIZE, nullptr}, d, v, s))) return 0;
  if (encapsulation) QEXCdrStream_restoreAlignment(s, origin);
  return 1;
}

int skipSlot(const Desc *d, Stream *s, int encapsulation, int sample) {
  if (s == nullptr) return 0;
  return passingOverEncapsulation(s, encapsulation, [&] {
    // A null record is fine for skipping, because the walk then passes over bytes and stores
    // nothing.
    return !sample || walk(Walk{Read::SKIP, nullptr}, d, nullptr, s);
  });
}

uint32_t sizeSlot(Size k, const Desc *d, int encapsulation, QEXEncapsulationId id, uint32_t o, const void *v) {
  if (k == Size::SAMPLE && v == nullptr) return 0;
  // Without a header the value is measured from the caller's offset, so its padding depends on
  // what comes before it.
  if (!encapsulation) return static_cast<uint32_t>(capped(size(k, d, o, v)));
  // An unknown encapsulation id gives 1 as the size; serializeSlot refuses the same ids.
  if (id > 3) return 1;
  // The header is two 16-bit fields, each aligned to 2. From offset 0 it takes 4 bytes, from
  // offset 5 it takes 1 + 2 + 2 = 5.
  uint64_t header = pad(o, 2) + 2;
  header += pad(o + header, 2) + 2;
  // Measured from 0, because serializeSlot resets the alignment behind the header.
  return static_cast<uint32_t>(capped(header + size(k, d, 0, v)));
}

uint32_t fixedSizeSlot(const Desc *d, uint32_t current, int counted) {
  // Starts at the caller's offset, so the padding in front of the first area is included in the
  // result. From offset 4, a record of 16 bytes aligned to 8 counts as 20.
  Carver c{nullptr, current};
  char *area = nullptr;
  // A flag set or kind counts at its own width; every other record at 8.
  const uint32_t alignment = d->form == Form::F16 || d->form == Form::KIND ? d->size : 8;
  // With counted set, the caller has already added the record itself and just the areas behind it
  // are summed. A failure is reported as 0.
  if ((!counted && !c.take(d->size, alignment, &area)) || !setUp(d, nullptr, c)) return 0;
  return static_cast<uint32_t>(capped(c.offset - current));
}

int sizeFromStreamSlot(const Desc *d, uint32_t *out, int encapsulation, int sample, uint32_t current, int counted,
                       Stream *s) {
  if (out == nullptr || s == nullptr) return 0;
  Carver c{nullptr, current};
  char *area = nullptr;
  // The record comes first and is aligned to 8, exactly as blockRecord takes it, so a block of the
  // reported size fits the later read.
  if (!counted && !c.take(d->size, 8, &area)) return 0;
  // The same walk as the real set-up, with a null record and a counting carver. The output is
  // written after it succeeds, so a refused stream leaves it alone.
  if (!passingOverEncapsulation(s, encapsulation, [&] {
        return !sample || walk(Walk{Read::SET_UP, &c}, d, nullptr, s);
      }) ||
      c.offset > kUnbounded) {
    return 0;
  }
  *out = static_cast<uint32_t>(c.offset - current);
  return 1;
}

int setUpSlot(const Desc *d, void *v, REDABufferManager *m) {
  Carver c{m, 0};
  // A null manager has to be refused here, because the carver would take it as a request to count
  // and report success without setting up anything.
  return v != nullptr && m != nullptr && setUp(d, v, c);
}

int setUpFromSampleSlot(const Desc *d, void *v, REDABufferManager *m, const void *src) {
  Carver c{m, 0};
  return v != nullptr && m != nullptr && src != nullptr && setUpFromSample(d, v, c, src);
}

int setUpFromStreamSlot(const Desc *d, void *v, int encapsulation, int sample, REDABufferManager *m, Stream *s) {
  if (v == nullptr || m == nullptr || s == nullptr) return 0;
  Carver c{m, 0};
  // Moves the stream to the end of the value, so a caller that wants to read the value next has to
  // rewind first.
  return passingOverEncapsulation(s, encapsulation, [&] { return !sample || walk(Walk{Read::SET_UP, &c}, d, v, s); });
}

// The value record at the start of the zeroed block.
void *blockRecord(const Desc *d, REDABufferManager *m) {
  if (m == nullptr || m->_buffer == nullptr) return nullptr;
  // Zeroing comes before the first area is taken. The set-up treats a null pointer as a buffer
  // still to be provided, and empty names get their terminator from these zeros.
  if (m->_length > 0) memset(m->_buffer, 0, static_cast<size_t>(m->_length));
  // The manager keeps the running position, so the offset of 0 is not used in this mode, and the
  // next carver on the same manager goes on behind the record.
  Carver c{m, 0};
  char *area = nullptr;
  return c.take(d->size, 8, &area) ? area : nullptr;
}

int copyIntoBlockSlot(const Desc *d, void **out, const void *src, REDABufferManager *m) {
  if (out == nullptr || src == nullptr) return 0;
  void *v = blockRecord(d, m);
  // First the areas are taken in the sizes of the source, then the copy fills them. The caller's
  // pointer is set after both have succeeded.
  if (v == nullptr || !setUpFromSampleSlot(d, v, m, src) || !d->copy(v, src)) return 0;
  *out = v;
  return 1;
}

int deserializeIntoBlockSlot(const Desc *d, void **out, Stream *s, int encapsulation, int sample,
                             REDABufferManager *m) {
  if (out == nullptr || s == nullptr) return 0;
  void *v = blockRecord(d, m);
  // The first of two passes over the stream: it gives names, lists and records their areas and
  // leaves the values to the second.
  if (v == nullptr || !setUpFromStreamSlot(d, v, encapsulation, sample, m, s)) return 0;
  // Back to the start for the second pass, which reads the encapsulation header again, and this
  // time interprets it. The mark left on the stream is cleared along with it.
  QEXCdrStream_resetPosition(s);
  QEXCdrStream_setDirtyBit(s, 0);
  if (!deserializeSlot(d, v, s, encapsulation, sample)) return 0;
  *out = v;
  return 1;
}

void *createSlot(const Desc *d, bool allocatePointers) {
  void *block = nullptr;
  void *v = QEXOsapiHeap_reallocateMemoryInternal(&block, d->size, -1, 0, 0, "QEXOsapiHeap_allocateStructure",
                                                  QEXOsapiHeap_KIND_STRUCTURE, d->name);
  if (v == nullptr) return nullptr;
  // If this fails, the structure itself is freed, and what initialize may have obtained is up to
  // that function.
  if (!d->initialize(v, allocatePointers, true)) {
    QEXOsapiHeap_freeStructure(v);
    return nullptr;
  }
  return v;
}

void destroySlot(const Desc *d, void *v, bool deletePointers) {
  if (v == nullptr) return;
  // What the value owns has to be released while its fields can still be read, so the structure
  // goes last.
  d->finalize(v, deletePointers);
  QEXOsapiHeap_freeStructure(v);
}

// ---------------------------------------------------------------------------------------------
// The description tables
// ---------------------------------------------------------------------------------------------
template <typename T, bool (*F)(T *, bool, bool)>
bool initializeAs(void *v, bool a, bool m) {
  return F(static_cast<T *>(v), a, m);
}
template <typename T, bool (*F)(T *, const T *)>
bool copyAs(void *d, const void *s) {
  return F(static_cast<T *>(d), static_cast<const T *>(s));
}
template <typename T, void (*F)(T *, bool)>
void finalizeAs(void *v, bool p) {
  F(static_cast<T *>(v), p);
}
// The description is fixed at compile time, because a print function receives no description among
// its arguments.
template <const Desc *D>
void printAs(const void *v, const char *desc, int indent) {
  print(D, v, desc, indent);
}

// Builds the ListOps for one sequence family. The lambdas capture nothing and so convert to plain
// function pointers; they fill the struct by position and must stay in the order of its fields.
#define TO_LIST_OPS(FAMILY, ELEMENT)                                                                            \
  const ListOps k##FAMILY##Ops = {                                                                              \
      [](void *s) { return FAMILY##_get_length(static_cast<FAMILY *>(s)); },                                     \
      [](void *s) { return FAMILY##_get_maximum(static_cast<FAMILY *>(s)); },                                    \
      [](void *s) { return static_cast<void *>(FAMILY##_get_contiguous_bufferI(static_cast<FAMILY *>(s))); },     \
      [](void *s) { return reinterpret_cast<void **>(FAMILY##_get_discontiguous_bufferI(static_cast<FAMILY *>(s))); }, \
      [](void *s, int32_t n) { return FAMILY##_set_length(static_cast<FAMILY *>(s), n); },                       \
      [](void *s, void *b, int32_t n, int32_t m) {                                                               \
        return FAMILY##_loan_contiguous(static_cast<FAMILY *>(s), static_cast<ELEMENT *>(b), n, m);              \
      }}

// TO_SEQ forms the name of these tables from the element type, so a list of Long looks for
// kQEXCdrTypeObjectLongSeqOps. A new element type needs a line here before a field row can use it.
TO_LIST_OPS(QEXCdrTypeObjectLongSeq, QEXCdrTypeObjectLong);
TO_LIST_OPS(QEXCdrTypeObjectBoundSeq, QEXCdrTypeObjectBound);
TO_LIST_OPS(QEXCdrTypeObjectAnnotationUsageMemberSeq, QEXCdrTypeObjectAnnotationUsageMember);
TO_LIST_OPS(QEXCdrTypeObjectAnnotationUsageSeq, QEXCdrTypeObjectAnnotationUsage);
TO_LIST_OPS(QEXCdrTypeObjectAnnotationMemberSeq, QEXCdrTypeObjectAnnotationMember);
TO_LIST_OPS(QEXCdrTypeObjectMemberSeq, QEXCdrTypeObjectMember);
TO_LIST_OPS(QEXCdrTypeObjectUnionMemberSeq, QEXCdrTypeObjectUnionMember);
TO_LIST_OPS(QEXCdrTypeObjectEnumeratedConstantSeq, QEXCdrTypeObjectEnumeratedConstant);
TO_LIST_OPS(QEXCdrTypeObjectBitSeq, QEXCdrTypeObjectBit);
TO_LIST_OPS(QEXCdrTypeObjectTypeLibraryElementSeq, QEXCdrTypeObjectTypeLibraryElement);

// The tables refer to one another and printAs takes their addresses, so they are declared ahead of
// their definitions. With extern the const objects can be named before they are defined.
#define TO_DESC_DECLARE(T) extern const Desc kDesc##T;
#define TO_DESC_DECLARE_ALL(T) TO_DESC_DECLARE(T)
QEX_CDR_TYPE_OBJECT_PLUGIN_TYPES(TO_DESC_DECLARE_ALL, TO_DESC_DECLARE_ALL, TO_DESC_DECLARE_ALL)

#define TO_VALUE_OPS(T)                                                                                   \
  &initializeAs<QEXCdrTypeObject##T, &QEXCdrTypeObject##T##_initialize_ex>,                               \
      &copyAs<QEXCdrTypeObject##T, &QEXCdrTypeObject##T##_copy>,                                          \
      &finalizeAs<QEXCdrTypeObject##T, &QEXCdrTypeObject##T##_finalize_ex>, &printAs<&kDesc##T>
#define TO_DESC(T, FORM, BASE, FIELDS, COUNT)                                                                  \
  const Desc kDesc##T = {"QEXCdrTypeObject" #T, Form::FORM, sizeof(QEXCdrTypeObject##T), BASE, FIELDS, COUNT, \
                         TO_VALUE_OPS(T)}
#define TO_LEAF(T, FORM) TO_DESC(T, FORM, nullptr, nullptr, 0)
#define TO_VAL(OWNER, NAME, TYPE, ID) \
  {#NAME, offsetof(QEXCdrTypeObject##OWNER, NAME), &kDesc##TYPE, Hold::VALUE, ID, 0, nullptr}
#define TO_SEQ(OWNER, NAME, TYPE, ID)                                                                     \
  {#NAME, offsetof(QEXCdrTypeObject##OWNER, NAME), &kDesc##TYPE, Hold::LIST, ID, 0,                       \
   &kQEXCdrTypeObject##TYPE##SeqOps}
#define TO_PTR(OWNER, NAME, TYPE, ID) \
  {#NAME, offsetof(QEXCdrTypeObject##OWNER, NAME), &kDesc##TYPE, Hold::POINTER, ID, 0, nullptr}
#define TO_ARM(NAME, TYPE, LABEL, ID) \
  {"_u." #NAME, offsetof(QEXCdrTypeObjectTypeLibraryElement, _u), &kDesc##TYPE, Hold::VALUE, ID, LABEL, nullptr}
#define TO_COUNT(A) static_cast<uint32_t>(sizeof(A) / sizeof((A)[0]))

TO_LEAF(Long, I32);
// Leaves have no field rows; types with the same form, such as this one and Bound, differ in name
// and value functions.
TO_LEAF(MemberId, U32);
TO_LEAF(Bound, U32);
TO_LEAF(TypeKind, I16);
TO_LEAF(PrimitiveTypeId, I16);
TO_LEAF(ObjectName, NAME);
TO_LEAF(MemberFlag, F16);
TO_LEAF(TypeFlag, F16);
TO_LEAF(TypeLibraryElementKind, KIND);
TO_LEAF(TypeId, TYPEID);
TO_LEAF(AnnotationMemberValue, VALUE);

// For final structures the rows are the wire layout. The ids in the last column are not looked at
// when such a type is read or written.
const Field kEnumeratedConstantFields[] = {TO_VAL(EnumeratedConstant, value, Long, 0),
                                           TO_VAL(EnumeratedConstant, name, ObjectName, 1)};
TO_DESC(EnumeratedConstant, FINAL, nullptr, kEnumeratedConstantFields, 2);
const Field kBitFields[] = {TO_VAL(Bit, index, Long, 0), TO_VAL(Bit, name, ObjectName, 1)};
TO_DESC(Bit, FINAL, nullptr, kBitFields, 2);
const Field kTypePropertyFields[] = {TO_VAL(TypeProperty, flag, TypeFlag, 0), TO_VAL(TypeProperty, type_id, TypeId, 1),
                                     TO_VAL(TypeProperty, name, ObjectName, 2)};
TO_DESC(TypeProperty, FINAL, nullptr, kTypePropertyFields, 3);
const Field kMemberPropertyFields[] = {
    TO_VAL(MemberProperty, flag, MemberFlag, 0), TO_VAL(MemberProperty, member_id, MemberId, 1),
    TO_VAL(MemberProperty, type_id, TypeId, 2), TO_VAL(MemberProperty, name, ObjectName, 3)};
TO_DESC(MemberProperty, FINAL, nullptr, kMemberPropertyFields, 4);
const Field kAnnotationUsageMemberFields[] = {TO_VAL(AnnotationUsageMember, member_id, MemberId, 0),
                                              TO_VAL(AnnotationUsageMember, value, AnnotationMemberValue, 1)};
TO_DESC(AnnotationUsageMember, FINAL, nullptr, kAnnotationUsageMemberFields, 2);
const Field kAnnotationUsageFields[] = {TO_VAL(AnnotationUsage, type_id, TypeId, 0),
                                        TO_SEQ(AnnotationUsage, member, AnnotationUsageMember, 1)};
TO_DESC(AnnotationUsage, FINAL, nullptr, kAnnotationUsageFields, 2);
// Ids of inherited members must differ from those of the types derived from them, because both lie
// in one list and each level picks its members by id. Hence 0 and 1 here, 100 and up one level
// further, and 200 and up below the collection type.
const Field kTypeFields[] = {TO_VAL(Type, property, TypeProperty, 0), TO_SEQ(Type, annotation, AnnotationUsage, 1)};
TO_DESC(Type, MUTABLE, nullptr, kTypeFields, 2);
const Field kMemberFields[] = {TO_VAL(Member, property, MemberProperty, 0),
                               TO_SEQ(Member, annotation, AnnotationUsage, 1)};
TO_DESC(Member, MUTABLE, nullptr, kMemberFields, 2);
const Field kAliasTypeFields[] = {TO_VAL(AliasType, base_type, TypeId, 100)};
TO_DESC(AliasType, MUTABLE, &kDescType, kAliasTypeFields, 1);
const Field kUnionMemberFields[] = {TO_SEQ(UnionMember, label, Long, 100)};
TO_DESC(UnionMember, MUTABLE, &kDescMember, kUnionMemberFields, 1);
const Field kUnionTypeFields[] = {TO_SEQ(UnionType, member, UnionMember, 100)};
TO_DESC(UnionType, MUTABLE, &kDescType, kUnionTypeFields, 1);
const Field kStructureTypeFields[] = {TO_VAL(StructureType, base_type, TypeId, 100),
                                      TO_SEQ(StructureType, member, Member, 101)};
TO_DESC(StructureType, MUTABLE, &kDescType, kStructureTypeFields, 2);
const Field kEnumerationTypeFields[] = {TO_VAL(EnumerationType, bit_bound, Bound, 100),
                                        TO_SEQ(EnumerationType, constant, EnumeratedConstant, 101)};
TO_DESC(EnumerationType, MUTABLE, &kDescType, kEnumerationTypeFields, 2);
const Field kBitSetTypeFields[] = {TO_VAL(BitSetType, bit_bound, Bound, 100), TO_SEQ(BitSetType, bit, Bit, 101)};
TO_DESC(BitSetType, MUTABLE, &kDescType, kBitSetTypeFields, 2);
// Has no value functions and no printer. It is used for a member held by value, which the routines
// read, size and write by its form, and scalarPrinter covers its printing. It could not serve as
// the element type of a list, which prints through the description.
const Desc kDescBoolean = {"DDS_Boolean", Form::BOOL, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
const Field kCollectionTypeFields[] = {
    TO_VAL(CollectionType, element_type, TypeId, 100),
    {"element_shared", offsetof(QEXCdrTypeObjectCollectionType, element_shared), &kDescBoolean, Hold::VALUE, 101, 0,
     nullptr}};
TO_DESC(CollectionType, MUTABLE, &kDescType, kCollectionTypeFields, 2);
const Field kArrayTypeFields[] = {TO_SEQ(ArrayType, bound, Bound, 200)};
TO_DESC(ArrayType, MUTABLE, &kDescCollectionType, kArrayTypeFields, 1);
const Field kSequenceTypeFields[] = {TO_VAL(SequenceType, bound, Bound, 200)};
TO_DESC(SequenceType, MUTABLE, &kDescCollectionType, kSequenceTypeFields, 1);
const Field kStringTypeFields[] = {TO_VAL(StringType, bound, Bound, 200)};
TO_DESC(StringType, MUTABLE, &kDescCollectionType, kStringTypeFields, 1);
const Field kMapTypeFields[] = {TO_VAL(MapType, key_element_type, TypeId, 200), TO_VAL(MapType, bound, Bound, 201)};
TO_DESC(MapType, MUTABLE, &kDescCollectionType, kMapTypeFields, 2);
const Field kAnnotationMemberFields[] = {TO_VAL(AnnotationMember, default_value, AnnotationMemberValue, 100)};
TO_DESC(AnnotationMember, MUTABLE, &kDescMember, kAnnotationMemberFields, 1);
const Field kAnnotationTypeFields[] = {TO_VAL(AnnotationType, base_type, TypeId, 100),
                                       TO_SEQ(AnnotationType, member, AnnotationMember, 101)};
TO_DESC(AnnotationType, MUTABLE, &kDescType, kAnnotationTypeFields, 2);
// The library is held by pointer because a library can contain modules in turn; a module could not
// hold it by value.
const Field kModuleFields[] = {TO_VAL(Module, name, ObjectName, 0), TO_PTR(Module, library, TypeLibrary, 1)};
TO_DESC(Module, FINAL, nullptr, kModuleFields, 2);
const Field kTypeLibraryFields[] = {TO_SEQ(TypeLibrary, element, TypeLibraryElement, 0)};
TO_DESC(TypeLibrary, FINAL, nullptr, kTypeLibraryFields, 1);
// The discriminator first (member 0), then the arms with their discriminator values and ids.
const Field kTypeLibraryElementFields[] = {
    {"_d", offsetof(QEXCdrTypeObjectTypeLibraryElement, _d), &kDescTypeLibraryElementKind, Hold::VALUE, 0, -1,
     nullptr},
    TO_ARM(enumeration_type, EnumerationType, 14, 5), TO_ARM(bitset_type, BitSetType, 15, 4),
    TO_ARM(alias_type, AliasType, 16, 1),           TO_ARM(array_type, ArrayType, 17, 3),
    TO_ARM(sequence_type, SequenceType, 18, 7),     TO_ARM(string_type, StringType, 19, 8),
    TO_ARM(map_type, MapType, 20, 6),               TO_ARM(union_type, UnionType, 21, 10),
    TO_ARM(structure_type, StructureType, 22, 9),   TO_ARM(annotation_type, AnnotationType, 23, 2),
    TO_ARM(mod, Module, 24, 100)};
// Skips the first row and counts one less, so armFor and the loops over arms do not meet the
// discriminator. The discriminator is handled by name in walkElement and serialize.
TO_DESC(TypeLibraryElement, ELEMENT, nullptr, kTypeLibraryElementFields + 1, TO_COUNT(kTypeLibraryElementFields) - 1);
// The owner argument is empty for the top-level type, whose name has no suffix. Its library is the
// pointer record that a mutable set-up takes before the list is walked.
const Field kTypeObjectFields[] = {TO_PTR(, library, TypeLibrary, 0), TO_VAL(, the_type, TypeId, 1)};
TO_DESC(, MUTABLE, nullptr, kTypeObjectFields, 2);

// Compares addresses, which works because there is one description per type.
bool isModule(const Desc *d) { return d == &kDescModule; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The named slot functions of every type
// ---------------------------------------------------------------------------------------------
#define TO_STREAM_DEFINE(T)                                                                                         \
  void QEXCdrTypeObject##T##PluginSupport_print_data(const QEXCdrTypeObject##T *value, const char *desc,         \
                                                      int indent) {                                               \
    print(&kDesc##T, value, desc, indent);                                                                       \
  }                                                                                                               \
  int QEXCdrTypeObject##T##Plugin_deserialize_sample(PRESTypePluginEndpointData, QEXCdrTypeObject##T *sample,     \
                                                     QEXCdrStream *stream, int deserializeEncapsulation,         \
                                                     int deserializeSample, void *) {                            \
    return deserializeSlot(&kDesc##T, sample, stream, deserializeEncapsulation, deserializeSample);              \
  }                                                                                                               \
  uint32_t QEXCdrTypeObject##T##Plugin_get_fixed_buffer_size(PRESTypePluginEndpointData, uint32_t currentSize,    \
                                                             int alreadyCounted) {                               \
    return fixedSizeSlot(&kDesc##T, currentSize, alreadyCounted);                                                \
  }                                                                                                               \
  int QEXCdrTypeObject##T##Plugin_get_buffer_size_from_stream(PRESTypePluginEndpointData, uint32_t *size,        \
                                                              int skipEncapsulation, int skipSample,             \
                                                              uint32_t currentSize, int alreadyCounted,          \
                                                              QEXCdrStream *stream, void *) {                    \
    return sizeFromStreamSlot(&kDesc##T, size, skipEncapsulation, skipSample, currentSize, alreadyCounted,      \
                              stream);                                                                            \
  }                                                                                                               \
  uint32_t QEXCdrTypeObject##T##Plugin_get_serialized_sample_max_size(                                           \
      PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId encapsulationId,                  \
      uint32_t currentAlignment) {                                                                                \
    return sizeSlot(Size::MAXIMUM, &kDesc##T, includeEncapsulation, encapsulationId, currentAlignment, nullptr);  \
  }                                                                                                               \
  uint32_t QEXCdrTypeObject##T##Plugin_get_serialized_sample_min_size(                                           \
      PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId encapsulationId,                  \
      uint32_t currentAlignment) {                                                                                \
    return sizeSlot(Size::MINIMUM, &kDesc##T, includeEncapsulation, encapsulationId, currentAlignment, nullptr);  \
  }                                                                                                               \
  uint32_t QEXCdrTypeObject##T##Plugin_get_serialized_sample_size(                                               \
      PRESTypePluginEndpointData, int includeEncapsulation, QEXEncapsulationId encapsulationId,                  \
      uint32_t currentAlignment, const QEXCdrTypeObject##T *sample) {                                            \
    return sizeSlot(Size::SAMPLE, &kDesc##T, includeEncapsulation, encapsulationId, currentAlignment, sample);    \
  }                                                                                                               \
  int QEXCdrTypeObject##T##Plugin_initialize_buffer_pointers(PRESTypePluginEndpointData,                          \
                                                             QEXCdrTypeObject##T *sample,                         \
                                                             REDABufferManager *bufferManager, void *) {          \
    return setUpSlot(&kDesc##T, sample, bufferManager);                                                          \
  }                                                                                                               \
  int QEXCdrTypeObject##T##Plugin_initialize_buffer_pointers_from_sample(                                        \
      PRESTypePluginEndpointData, QEXCdrTypeObject##T *destination, REDABufferManager *bufferManager,           \
      const QEXCdrTypeObject##T *source) {                                                                        \
    return setUpFromSampleSlot(&kDesc##T, destination, bufferManager, source);                                   \
  }                                                                                                               \
  int QEXCdrTypeObject##T##Plugin_initialize_buffer_pointers_from_stream(                                        \
      PRESTypePluginEndpointData, QEXCdrTypeObject##T *sample, int skipEncapsulation, int skipSample,            \
      REDABufferManager *bufferManager, QEXCdrStream *stream, void *) {                                          \
    return setUpFromStreamSlot(&kDesc##T, sample, skipEncapsulation, skipSample, bufferManager, stream);         \
  }                                                                                                               \
  int QEXCdrTypeObject##T##Plugin_serialize(PRESTypePluginEndpointData, const QEXCdrTypeObject##T *sample,       \
                                            QEXCdrStream *stream, int serializeEncapsulation,                    \
                                            QEXEncapsulationId encapsulationId, int serializeSample, void *) {   \
    return serializeSlot(&kDesc##T, sample, stream, serializeEncapsulation, encapsulationId, serializeSample);   \
  }                                                                                                               \
  int QEXCdrTypeObject##T##Plugin_skip(PRESTypePluginEndpointData, QEXCdrStream *stream, int skipEncapsulation,  \
                                       int skipSample, void *) {                                                  \
    return skipSlot(&kDesc##T, stream, skipEncapsulation, skipSample);                                           \
  }

// Values that can be created and destroyed on the heap. The null checks sit in the copy function
// here, and the variants without a suffix pass true, so that pointers are allocated and released
// along with the value.
#define TO_VALUE_DEFINE(T)                                                                                       \
  bool QEXCdrTypeObject##T##PluginSupport_copy_data(QEXCdrTypeObject##T *destination,                          \
                                                    const QEXCdrTypeObject##T *source) {                        \
    return destination != nullptr && source != nullptr && QEXCdrTypeObject##T##_copy(destination, source);     \
  }                                                                                                              \
  QEXCdrTypeObject##T *QEXCdrTypeObject##T##PluginSupport_create_data_ex(bool allocatePointers) {              \
    return static_cast<QEXCdrTypeObject##T *>(createSlot(&kDesc##T, allocatePointers));                         \
  }                                                                                                              \
  QEXCdrTypeObject##T *QEXCdrTypeObject##T##PluginSupport_create_data() {                                      \
    return QEXCdrTypeObject##T##PluginSupport_create_data_ex(true);                                             \
  }                                                                                                              \
  void QEXCdrTypeObject##T##PluginSupport_destroy_data_ex(QEXCdrTypeObject##T *value, bool deletePointers) {   \
    destroySlot(&kDesc##T, value, deletePointers);                                                              \
  }                                                                                                              \
  void QEXCdrTypeObject##T##PluginSupport_destroy_data(QEXCdrTypeObject##T *value) {                           \
    QEXCdrTypeObject##T##PluginSupport_destroy_data_ex(value, true);                                            \
  }                                                                                                              \
  int QEXCdrTypeObject##T##Plugin_copy_sample(PRESTypePluginEndpointData, QEXCdrTypeObject##T *destination,    \
                                              const QEXCdrTypeObject##T *source) {                              \
    return QEXCdrTypeObject##T##PluginSupport_copy_data(destination, source);                                   \
  }

// Block functions for types that can be laid out in one buffer. Plain deserialize fills the value
// that the caller's pointer already refers to, while deserialize_into_buffer makes it point to a
// record in the block. The drop-sample argument has no name because it is not used.
#define TO_BLOCK_DEFINE(T)                                                                                         \
  int QEXCdrTypeObject##T##Plugin_copy_sample_into_buffer(PRESTypePluginEndpointData, QEXCdrTypeObject##T **value, \
                                                          const QEXCdrTypeObject##T *source,                       \
                                                          REDABufferManager *bufferManager) {                      \
    return copyIntoBlockSlot(&kDesc##T, reinterpret_cast<void **>(value), source, bufferManager);                 \
  }                                                                                                                \
  int QEXCdrTypeObject##T##Plugin_deserialize(PRESTypePluginEndpointData endpointData,                             \
                                              QEXCdrTypeObject##T **sample, int *, QEXCdrStream *stream,           \
                                              int deserializeEncapsulation, int deserializeSample,                 \
                                              void *endpointPluginQos) {                                           \
    return sample != nullptr &&                                                                                    \
           QEXCdrTypeObject##T##Plugin_deserialize_sample(endpointData, *sample, stream, deserializeEncapsulation, \
                                                          deserializeSample, endpointPluginQos);                   \
  }                                                                                                                \
  int QEXCdrTypeObject##T##Plugin_deserialize_into_buffer(                                                         \
      PRESTypePluginEndpointData, QEXCdrTypeObject##T **value, int *, QEXCdrStream *stream,                        \
      int deserializeEncapsulation, int deserializeSample, REDABufferManager *bufferManager, void *) {             \
    return deserializeIntoBlockSlot(&kDesc##T, reinterpret_cast<void **>(value), stream, deserializeEncapsulation, \
                                    deserializeSample, bufferManager);                                             \
  }

// The type list sorts its entries into three groups, and each group gets the functions of the one
// before plus its own: stream functions, then value handling, then block handling.
#define TO_X_FLAG(T) TO_STREAM_DEFINE(T)
#define TO_X_VALUE(T) TO_STREAM_DEFINE(T) TO_VALUE_DEFINE(T)
#define TO_X_FULL(T) TO_STREAM_DEFINE(T) TO_VALUE_DEFINE(T) TO_BLOCK_DEFINE(T)
QEX_CDR_TYPE_OBJECT_PLUGIN_TYPES(TO_X_FLAG, TO_X_VALUE, TO_X_FULL)

uint32_t QEXCdrTypeObjectPlugin_getSerializedSampleSize(PRESTypePluginEndpointData endpointData,
                                                        int includeEncapsulation,
                                                        QEXEncapsulationId encapsulationId,
                                                        uint32_t currentAlignment, const QEXCdrTypeObject *sample) {
  return QEXCdrTypeObjectPlugin_get_serialized_sample_size(endpointData, includeEncapsulation, encapsulationId,
                                                           currentAlignment, sample);
}

// Forwards to the sizing from the stream; the include flags take the place of the skip flags, so a
// zero includeSample leaves the value itself out of the count.
int QEXCdrTypeObjectPlugin_getDeserializedSampleSize(PRESTypePluginEndpointData endpointData, uint32_t *size,
                                                     int includeEncapsulation, int includeSample,
                                                     uint32_t currentAlignment, int alreadyCounted,
                                                     QEXCdrStream *stream, void *endpointPluginQos) {
  return QEXCdrTypeObjectPlugin_get_buffer_size_from_stream(endpointData, size, includeEncapsulation,
                                                            includeSample, currentAlignment, alreadyCounted, stream,
                                                            endpointPluginQos);
}

// Forwards to the block variant, which makes two passes over the stream and so needs one that can
// be rewound.
int QEXCdrTypeObjectPlugin_deserializeToBuffer(PRESTypePluginEndpointData endpointData, QEXCdrTypeObject **value,
                                               int *dropSample, QEXCdrStream *stream,
                                               int deserializeEncapsulation, int deserializeSample,
                                               REDABufferManager *bufferManager, void *endpointPluginQos) {
  return QEXCdrTypeObjectPlugin_deserialize_into_buffer(endpointData, value, dropSample, stream,
                                                        deserializeEncapsulation, deserializeSample, bufferManager,
                                                        endpointPluginQos);
}

int QEXCdrTypeObjectPlugin_copyToBuffer(PRESTypePluginEndpointData endpointData, QEXCdrTypeObject **value,
                                        const QEXCdrTypeObject *source, REDABufferManager *bufferManager) {
  // These tests guard the clearing alone. A missing manager or buffer is still passed on and
  // refused by blockRecord, so the call returns 0.
  if (bufferManager != nullptr && bufferManager->_buffer != nullptr && bufferManager->_length > 0) {
    std::memset(bufferManager->_buffer, 0, static_cast<size_t>(bufferManager->_length));
  }
  return QEXCdrTypeObjectPlugin_copy_sample_into_buffer(endpointData, value, source, bufferManager);
}
