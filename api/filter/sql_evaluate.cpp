// The SQL filter's evaluator: one forward pass over a compiled program's instruction words, with
// three-valued comparisons (a value that is absent makes its comparison neither true nor false).
// It reads the program, the sample and the sample information and writes nothing but its locals.
#include "api/filter/sql_evaluate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "api/base/api_log.h"
#include "api/filter/sql_layout.h"
#include "containers/string.h"
#include "korvane/dds_log.h"

namespace {

// Runs a compiled filter program against one sample and gives a yes or no. DDS_SqlFilter_evaluate
// sets up an Evaluation on the stack, and its run() loop follows pc: a compare word hands over to
// compare(), which fetches two operands from the words after it and leaves the outcome in known
// and result. Later branch words test those two fields to choose the next word, and an end word
// carries the verdict. Operands come from the code itself, the program's constant data, the
// record, or a path walked from the record. A failure on the way makes the verdict false, so the
// caller cannot tell it from a sample that does not pass.
const char *const kEvaluateMethod = "DDS_SqlFilter_evaluate";

constexpr uint32_t kKindNull = DDS_TK_NULL;
constexpr uint32_t kKindShort = DDS_TK_SHORT;
constexpr uint32_t kKindLong = DDS_TK_LONG;
constexpr uint32_t kKindUShort = DDS_TK_USHORT;
constexpr uint32_t kKindULong = DDS_TK_ULONG;
constexpr uint32_t kKindFloat = DDS_TK_FLOAT;
constexpr uint32_t kKindDouble = DDS_TK_DOUBLE;
constexpr uint32_t kKindBoolean = DDS_TK_BOOLEAN;
constexpr uint32_t kKindChar = DDS_TK_CHAR;
constexpr uint32_t kKindOctet = DDS_TK_OCTET;
constexpr uint32_t kKindEnum = DDS_TK_ENUM;
constexpr uint32_t kKindString = DDS_TK_STRING;
constexpr uint32_t kKindLongLong = DDS_TK_LONGLONG;
constexpr uint32_t kKindULongLong = DDS_TK_ULONGLONG;
constexpr uint32_t kKindWChar = DDS_TK_WCHAR;
constexpr uint32_t kKindWString = DDS_TK_WSTRING;
constexpr uint32_t kKindOctets = DDS_SQLFILTER_KIND_OCTETS;

// The groups of kinds the comparison rules distinguish.
enum class Group { Signed, Unsigned, Float, Double, LongLong, ULongLong, Text, Boolean, Octets, Other };

// Octets and enumerations count as unsigned integers, and single characters as text, so a char can
// be compared with a string. NULL and aggregates fall into Other; compare() deals with both before
// any value comparison.
Group groupOf(uint32_t kind) {
  switch (kind) {
    case kKindShort:
    case kKindLong:
      return Group::Signed;
    case kKindUShort:
    case kKindULong:
    case kKindOctet:
    case kKindEnum:
      return Group::Unsigned;
    case kKindFloat:
      return Group::Float;
    case kKindDouble:
      return Group::Double;
    case kKindLongLong:
      return Group::LongLong;
    case kKindULongLong:
      return Group::ULongLong;
    case kKindChar:
    case kKindString:
    case kKindWChar:
    case kKindWString:
      return Group::Text;
    case kKindBoolean:
      return Group::Boolean;
    case kKindOctets:
      return Group::Octets;
    default:
      return Group::Other;
  }
}

// The right groups each left group is compared with (besides NULL).
bool pairs(Group left, Group right) {
  // The table is not the same for all integers: 16- and 32-bit signed integers are the only ones
  // paired with float and double. A double against a long long, or an unsigned long against a
  // float, is refused here and ends the evaluation with a logged error. A new pair needs a
  // matching branch in compareValues(), which assumes this check has passed.
  switch (left) {
    case Group::Signed:
      return right == Group::Signed || right == Group::Unsigned || right == Group::Float ||
             right == Group::Double || right == Group::LongLong || right == Group::ULongLong;
    case Group::Unsigned:
      return right == Group::Signed || right == Group::Unsigned || right == Group::LongLong ||
             right == Group::ULongLong;
    case Group::Double:
      return right == Group::Signed || right == Group::Float || right == Group::Double;
    case Group::Float:
      return right == Group::Signed || right == Group::Float || right == Group::Double;
    case Group::LongLong:
    case Group::ULongLong:
      return right == Group::Signed || right == Group::Unsigned || right == Group::LongLong ||
             right == Group::ULongLong;
    case Group::Text:
      return right == Group::Text;
    case Group::Boolean:
      return right == Group::Boolean;
    case Group::Octets:
      return right == Group::Octets;
    case Group::Other:
      return false;
  }
  return false;
}

// One fetched operand.
struct Operand {
  uint32_t kind = 0;
  // Cleared when a path does not reach the value or a string pointer is null. The other fields say
  // nothing about a value then, so test this first.
  bool present = true;
  // An unsigned 64-bit value is kept here as its bit pattern, so it has to be cast back to
  // uint64_t before it is ordered.
  int64_t i = 0;    // signed and unsigned integers, booleans, chars (widened by their kind's rule)
  double d = 0.0;   // float and double values
  // For a single character this points into the operand's own buf or wbuf. A copied Operand would
  // still point into the original, which is why operands are passed by pointer or reference.
  const void *text = nullptr;  // strings, chars (through buf/wbuf) and octet blocks
  bool wide = false;
  uint32_t size = 0;           // octet count of an octet block
  // The second element stays 0 and ends the text, so a lone character reads as a string of length
  // one.
  char buf[2] = {0, 0};
  uint32_t wbuf[2] = {0, 0};
};

uint32_t readWord(const uint32_t *pc) { return *pc; }

template <typename T>
T readAt(const char *address) {
  T value;
  // Copying the bytes puts no alignment demand on the address and avoids reading memory through a
  // pointer of another type.
  std::memcpy(&value, address, sizeof value);
  return value;
}

const char *readPointer(const char *address) { return readAt<const char *>(address); }

// Reads a discriminator of KIND at ADDRESS, widened to 64 bits the way the label table holds its
// labels (32-bit kinds as signed 32-bit values). False for a kind without a reader.
bool readDiscriminator(uint32_t kind, const char *address, int64_t *value) {
  // The widening must agree with the label table or the search misses: an unsigned long
  // discriminator of 0xFFFFFFFF becomes -1 here, not 4294967295.
  switch (kind) {
    case kKindShort:
      *value = readAt<int16_t>(address);
      return true;
    case kKindUShort:
      *value = readAt<uint16_t>(address);
      return true;
    case kKindLong:
    case kKindULong:
    case kKindEnum:
    case kKindWChar:
      *value = readAt<int32_t>(address);
      return true;
    case kKindBoolean:
    case kKindOctet:
      *value = readAt<uint8_t>(address);
      return true;
    case kKindChar:
      *value = readAt<int8_t>(address);
      return true;
    case kKindLongLong:
    case kKindULongLong:
      *value = readAt<int64_t>(address);
      return true;
    default:
      return false;
  }
}

// The member index a label selects in a union's label table (entry 0 holds the count, the labels
// follow sorted ascending); false when no label matches.
bool lookupLabel(const DDS_SqlTypeSupport_DynamicTypeLabel *table, int64_t value, uint32_t *memberIndex) {
  if (table == nullptr) {
    return false;
  }
  // The bounds are 64-bit and signed so that high can drop to 0 when the value is below the first
  // label. With a count of 0 the loop does not run at all. For labels 1, 5, 9 the count is 3, so
  // the search starts at entry 2 and finds 5 at once.
  int64_t low = 1;
  int64_t high = static_cast<uint32_t>(table[0].label);
  while (low <= high) {
    const int64_t middle = low + (high - low) / 2;
    const int64_t label = table[middle].label;
    if (label == value) {
      *memberIndex = table[middle].member_index;
      return true;
    }
    if (label < value) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return false;
}

// Walks a path record from the filter sample record; null when the value is absent.
const char *walkPath(const DDS_SqlFilterPathRecord *path, const char *start) {
  const char *current = start;
  // last_step is the index of the last step, not a count, so a path has at least one step. The
  // address after the final step is the result, and a null pointer loaded there also means that
  // the value is absent.
  for (uint32_t s = 0; s <= path->last_step; ++s) {
    const DDS_SqlFilterPathStep &step = DDS_SqlFilterPathRecord_steps(path)[s];
    switch (DDS_SqlFilterPathStep_kind(step)) {
      case DDS_SQLFILTER_STEP_DEREFERENCE:
        // Follows count pointers in a row, testing before each load. A null produced by the last
        // load is caught by the next step or returned as absent.
        for (uint32_t n = DDS_SqlFilterPathStep_count(step); n > 0; --n) {
          if (current == nullptr) {
            return nullptr;
          }
          current = readPointer(current);
        }
        break;
      case DDS_SQLFILTER_STEP_LOAD:
        if (current == nullptr) {
          return nullptr;
        }
        current = readPointer(current + step.small_offset);
        break;
      case DDS_SQLFILTER_STEP_OFFSET:
        if (current == nullptr) {
          return nullptr;
        }
        current += step.a;
        break;
      case DDS_SQLFILTER_STEP_UNION: {
        if (current == nullptr) {
          return nullptr;
        }
        // At this point current already stands at the member's place, so the discriminator is
        // found by going back small_offset bytes. The step only checks that the member is selected
        // and leaves current where it is.
        int64_t discriminator = 0;
        if (!readDiscriminator(step.a, current - step.small_offset, &discriminator)) {
          return nullptr;
        }
        uint32_t memberIndex = 0;
        // A label that matches must select this very member. When no label matches, only a step
        // with a nonzero flag lets the walk go on, which is how a union's default member is
        // reached.
        if (lookupLabel(step.b, discriminator, &memberIndex)) {
          if (static_cast<int64_t>(memberIndex) != static_cast<int64_t>(step.c)) {
            return nullptr;
          }
        } else if (step.flag == 0) {
          return nullptr;
        }
        break;
      }
      case DDS_SQLFILTER_STEP_SEQUENCE: {
        if (current == nullptr) {
          return nullptr;
        }
        // Element c exists only if the length is at least c + 1: for c = 2 a sequence of 2
        // elements gives absent and one of 3 passes. The sum is done in 64 bits so that it cannot
        // wrap to 0. The step does not move to the element; a later step has to.
        const uint32_t length = readAt<uint32_t>(current + DDS_SQL_LAYOUT_SEQUENCE_LENGTH_OFFSET);
        if (static_cast<int64_t>(length) < static_cast<int64_t>(step.c) + 1) {
          return nullptr;
        }
        break;
      }
      default:
        break;
    }
  }
  return current;
}

// Reads the value of KIND stored at ADDRESS into the operand.
void readValue(Operand *o, const char *address) {
  // Signed kinds are sign-extended and unsigned ones zero-extended into i, which the casts in
  // compareValues() rely on. Strings are stored as a pointer in the layout, so one more load is
  // needed and a null pointer makes the operand absent. Octet blocks lie in place; their size is
  // not known here and is set by fetch().
  switch (o->kind) {
    case kKindNull:
      o->i = 0;
      break;
    case kKindShort:
      o->i = readAt<int16_t>(address);
      break;
    case kKindLong:
      o->i = readAt<int32_t>(address);
      break;
    case kKindUShort:
      o->i = readAt<uint16_t>(address);
      break;
    case kKindULong:
    case kKindEnum:
      o->i = readAt<uint32_t>(address);
      break;
    case kKindLongLong:
    case kKindULongLong:
      o->i = readAt<int64_t>(address);
      break;
    case kKindFloat:
      o->d = readAt<float>(address);
      break;
    case kKindDouble:
      o->d = readAt<double>(address);
      break;
    case kKindBoolean:
    case kKindOctet:
      o->i = readAt<uint8_t>(address);
      break;
    case kKindChar:
      o->buf[0] = readAt<char>(address);
      o->text = o->buf;
      break;
    case kKindWChar:
      o->wbuf[0] = readAt<uint32_t>(address);
      o->text = o->wbuf;
      o->wide = true;
      break;
    case kKindString:
      o->text = readPointer(address);
      o->present = o->text != nullptr;
      break;
    case kKindWString:
      o->text = readPointer(address);
      o->wide = true;
      o->present = o->text != nullptr;
      break;
    case kKindOctets:
      o->text = address;
      break;
    default:
      // An aggregate or another kind without a value: only its presence counts.
      break;
  }
}

// Reads an immediate of KIND from the words at *PC and advances *PC past it.
void readImmediate(Operand *o, const uint32_t **pc) {
  const uint32_t *p = *pc;
  switch (o->kind) {
    case kKindFloat:
    case kKindDouble: {
      // The double sits on an 8-byte boundary, so one padding word is skipped when p is only
      // 4-byte aligned. The test uses the real address, so code placed at a different alignment
      // modulo 8 than it was laid out for would be read one word off.
      if ((reinterpret_cast<uintptr_t>(p) & 7) != 0) {
        ++p;
      }
      double value;
      std::memcpy(&value, p, sizeof value);
      // A float literal is stored as a double and rounded here, so that 0.1 as a float immediate
      // has the same value as a float member holding 0.1.
      o->d = o->kind == kKindFloat ? static_cast<double>(static_cast<float>(value)) : value;
      p += 2;
      break;
    }
    case kKindLongLong:
    case kKindULongLong: {
      // The low word comes first, and unlike a double there is no padding word before the pair.
      const uint64_t low = p[0];
      const uint64_t high = p[1];
      o->i = static_cast<int64_t>(low | (high << 32));
      p += 2;
      break;
    }
    case kKindShort:
      // Only the low 16 bits count, and the cast brings the sign back: 0x0000FFFF gives -1.
      o->i = static_cast<int16_t>(p[0] & 0xFFFFu);
      ++p;
      break;
    case kKindUShort:
      o->i = p[0] & 0xFFFFu;
      ++p;
      break;
    case kKindLong:
      o->i = static_cast<int32_t>(p[0]);
      ++p;
      break;
    case kKindBoolean:
    case kKindOctet:
      o->i = p[0] & 0xFFu;
      ++p;
      break;
    case kKindChar:
      o->buf[0] = static_cast<char>(p[0] & 0xFFu);
      o->text = o->buf;
      ++p;
      break;
    case kKindWChar:
      o->wbuf[0] = p[0];
      o->text = o->wbuf;
      o->wide = true;
      ++p;
      break;
    default:  // NULL, unsigned long, enumeration: one word
      // NULL has no value but still takes a word, which must be passed over or the next
      // instruction would be read from the wrong place.
      o->i = p[0];
      ++p;
      break;
  }
  *pc = p;
}

// The state of one run. pc is shared by run(), compare() and fetch(), so operands must be fetched
// in the order in which their words stand in the code.
struct Evaluation {
  const DDS_SqlFilterProgram *program;
  FilterSample record;
  const uint32_t *pc;
  int result = 0;
  // False until the first compare, and again after a compare with an absent value. result is not
  // reset in that case and keeps an older number, so known has to be tested first.
  bool known = false;

  bool fail(const char *text) {
    DDSLog_error(DDS_SUBMODULE_MASK_SQL_FILTER, kEvaluateMethod, &DDS_LOG_ANY_s, text);
    return false;
  }

  // Fetches one operand of KIND in FORM from the words at pc; false (logged) for a form the
  // evaluator does not read.
  bool fetch(Operand *o, uint32_t kind, uint32_t form) {
    o->kind = kind;
    o->present = true;
    // Offsets and paths start at the record of two pointers, not at the sample; a path gets to the
    // sample by loading the record's data pointer.
    const char *base = reinterpret_cast<const char *>(&record);
    switch (form) {
      case DDS_SQLFILTER_FORM_IMMEDIATE:
        if (kind == kKindString || kind == kKindWString || kind == kKindOctets) {
          return fail("unrecognized operand form");
        }
        readImmediate(o, &pc);
        return true;
      case DDS_SQLFILTER_FORM_OFFSET:
        readValue(o, base + readWord(pc++));
        break;
      case DDS_SQLFILTER_FORM_CONSTANT: {
        const char *address = reinterpret_cast<const char *>(program->data) + readWord(pc++);
        // Constant strings lie directly in the program's data, while readValue() would expect a
        // pointer to the characters at that address.
        if (kind == kKindString || kind == kKindWString) {
          o->text = address;
          o->wide = kind == kKindWString;
        } else {
          readValue(o, address);
        }
        break;
      }
      case DDS_SQLFILTER_FORM_PATH: {
        const char *path = reinterpret_cast<const char *>(program->paths) + readWord(pc++);
        const char *address = walkPath(reinterpret_cast<const DDS_SqlFilterPathRecord *>(path), base);
        if (address == nullptr) {
          o->present = false;
        } else {
          readValue(o, address);
        }
        break;
      }
      default:
        // Absolute addresses (form 2) are not read: a program holds offsets only.
        return fail("unrecognized operand form");
    }
    // The size word follows the operand's own word and is consumed even when the block is absent,
    // which keeps pc on the next operand or instruction.
    if (kind == kKindOctets) {
      o->size = readWord(pc++);
    }
    if (!o->present) {
      o->i = 0;
      o->d = 0.0;
    }
    return true;
  }

  bool compare(uint32_t word);
  bool run();
};

// These helpers compare instead of subtracting, since a difference could overflow or lose its
// sign. The choice among them decides the meaning: -1 against 1 gives -1 with sign32 but 1 with
// signU32, where -1 becomes 4294967295.
int sign64(int64_t l, int64_t r) { return l < r ? -1 : (l > r ? 1 : 0); }
int signU64(uint64_t l, uint64_t r) { return l < r ? -1 : (l > r ? 1 : 0); }
int signU32(uint32_t l, uint32_t r) { return l < r ? -1 : (l > r ? 1 : 0); }
int sign32(int32_t l, int32_t r) { return l < r ? -1 : (l > r ? 1 : 0); }

int floatingResult(double difference) {
  if (difference == 0.0) {
    return 0;
  }
  return difference < 0.0 ? -1 : 1;
}

// Works in float precision, unlike floatingResult(), so values that differ only beyond it come out
// equal: the long 16777217 rounds to 16777216 and equals the float 16777216.
int compareFloat(float l, float r) {
  const float difference = l - r;
  if (difference == 0.0f) {
    return 0;
  }
  return difference < 0.0f ? -1 : 1;
}

// The value of a float, double or integer operand as a double.
double asDouble(const Operand &o) {
  const Group g = groupOf(o.kind);
  if (g == Group::Float || g == Group::Double) {
    return o.d;
  }
  return static_cast<double>(o.i);
}

int32_t characterAt(const Operand &o, size_t index) {
  if (o.wide) {
    uint32_t c;
    std::memcpy(&c, static_cast<const char *>(o.text) + index * 4, 4);
    return static_cast<int32_t>(c);
  }
  // Narrow characters are sign-extended whatever the platform's char is, so bytes from 0x80 up are
  // negative and order below ASCII: 0xE9 gives -23.
  return static_cast<signed char>(static_cast<const char *>(o.text)[index]);
}

int compareText(const Operand &l, const Operand &r) {
  for (size_t index = 0;; ++index) {
    const int64_t a = characterAt(l, index);
    const int64_t b = characterAt(r, index);
    // The end of the text is tested before the characters are ordered because a character can be
    // negative; comparing first would put -23 before the terminator 0. This way a shorter text
    // comes before any longer one it begins: "ab" against "abc" gives -1.
    if (a == 0 && b == 0) {
      return 0;
    }
    if (a == 0) {
      return -1;
    }
    if (b == 0) {
      return 1;
    }
    if (a != b) {
      return a < b ? -1 : 1;
    }
  }
}

// A text operand as 8-bit characters: wide characters are written as UTF-8 into STORAGE.
const char *narrowText(const Operand &o, std::string *storage) {
  // A narrow text is returned as it is, without a copy. Otherwise the result points into storage,
  // which must start out empty and outlive the use of the pointer.
  if (!o.wide) {
    return static_cast<const char *>(o.text);
  }
  for (size_t index = 0;; ++index) {
    uint32_t c;
    std::memcpy(&c, static_cast<const char *>(o.text) + index * 4, 4);
    if (c == 0) {
      break;
    }
    // The four ranges give one to four bytes. 0xE9 becomes 0xC3 0xA9, as 0xE9 >> 6 is 3 and the
    // low six bits are 0x29; 0x20AC becomes 0xE2 0x82 0xAC.
    if (c < 0x80) {
      storage->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      storage->push_back(static_cast<char>(0xC0 | (c >> 6)));
      storage->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      storage->push_back(static_cast<char>(0xE0 | (c >> 12)));
      storage->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      storage->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      storage->push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
      storage->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      storage->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      storage->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return storage->c_str();
}

// 0 when some element of the sample's list matches some element of the pattern list, else 1.
int matchPattern(const Operand &l, const Operand &r) {
  // Two separate buffers are needed because both texts may be wide and both pointers must stay
  // valid during the match.
  std::string leftStorage;
  std::string rightStorage;
  const char *text = narrowText(l, &leftStorage);
  const char *pattern = narrowText(r, &rightStorage);
  int flags = REDA_FNMATCH_NOESCAPE | REDA_FNMATCH_PATHNAME;
  // Both sides are split at commas. A match gives 0 so that a branch can test it with the relation
  // for equality; 1 only means no match and carries no order.
  return REDAString_hasMatchingFnmatchElement(text, pattern, ',', &flags) ? 0 : 1;
}

// The ordering of two present values whose groups pair (pairs()).
int compareValues(const Operand &l, const Operand &r, bool pattern) {
  const Group lg = groupOf(l.kind);
  const Group rg = groupOf(r.kind);
  const bool unsignedRight = rg == Group::Unsigned || rg == Group::ULongLong;
  // The left group picks the rule and the right one refines it. Mixed signed and unsigned integers
  // are compared as unsigned, so a short of -1 is greater than an unsigned long of 1. A signed 16-
  // or 32-bit value against a long long keeps its sign.
  switch (lg) {
    case Group::Signed:
      if (rg == Group::Double) return floatingResult(static_cast<double>(l.i) - r.d);
      if (rg == Group::Float) return compareFloat(static_cast<float>(l.i), static_cast<float>(r.d));
      if (rg == Group::Unsigned) return signU32(static_cast<uint32_t>(l.i), static_cast<uint32_t>(r.i));
      if (rg == Group::LongLong) return sign64(l.i, r.i);
      if (rg == Group::ULongLong) return signU64(static_cast<uint64_t>(l.i), static_cast<uint64_t>(r.i));
      return sign32(static_cast<int32_t>(l.i), static_cast<int32_t>(r.i));
    case Group::Unsigned:
      if (rg == Group::LongLong || rg == Group::ULongLong) {
        return signU64(static_cast<uint64_t>(l.i), static_cast<uint64_t>(r.i));
      }
      return signU32(static_cast<uint32_t>(l.i), static_cast<uint32_t>(r.i));
    case Group::Double:
      // A double meeting a float is rounded to float first, in either order. The double 0.1
      // therefore equals a float member holding 0.1, which it would not in double precision.
      if (rg == Group::Float) return compareFloat(static_cast<float>(l.d), static_cast<float>(r.d));
      return floatingResult(l.d - asDouble(r));
    case Group::Float:
      return compareFloat(static_cast<float>(l.d), static_cast<float>(asDouble(r)));
    case Group::ULongLong:
      return signU64(static_cast<uint64_t>(l.i), static_cast<uint64_t>(r.i));
    case Group::LongLong:
      if (unsignedRight) return signU64(static_cast<uint64_t>(l.i), static_cast<uint64_t>(r.i));
      return sign64(l.i, r.i);
    case Group::Text:
      return pattern ? matchPattern(l, r) : compareText(l, r);
    case Group::Boolean:
      // Gives only equal or different: false against true is 1, and so is true against false.
      return ((l.i != 0) == (r.i != 0)) ? 0 : 1;
    case Group::Octets:
      // Size decides before content, so a shorter block comes first whatever its bytes are, and
      // memcmp runs only on equal sizes.
      if (l.size != r.size) {
        return static_cast<int64_t>(l.size) < static_cast<int64_t>(r.size) ? -1 : 1;
      } else {
        const int c = std::memcmp(l.text, r.text, l.size);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
    case Group::Other:
      break;
  }
  return 0;
}

bool Evaluation::compare(uint32_t word) {
  // run() has already moved pc past this word, so pc stands at the left operand's first word. The
  // word itself is checked before anything is fetched.
  const bool pattern = DDS_SqlFilterWord_opcode(word) == DDS_SQLFILTER_OP_PATTERN;
  const uint32_t typel = DDS_SqlFilterWord_typel(word);
  const uint32_t typer = DDS_SqlFilterWord_typer(word);
  const uint32_t opl = DDS_SqlFilterWord_opl(word);
  const uint32_t opr = DDS_SqlFilterWord_opr(word);
  const Group lg = groupOf(typel);
  DDSLog_precondition(DDS_SUBMODULE_MASK_SQL_FILTER, kEvaluateMethod, (typel == DDS_TK_NULL), return false);
  if (pattern && lg != Group::Text) {
    return fail("special compare on non-string operand");
  }
  if (lg == Group::Other) {
    // A member without a comparable value: only whether the path reaches it.
    DDSLog_precondition(DDS_SUBMODULE_MASK_SQL_FILTER, kEvaluateMethod, opl != 4, return false);
    DDSLog_precondition(DDS_SUBMODULE_MASK_SQL_FILTER, kEvaluateMethod, !(typer == DDS_TK_NULL), return false);
  } else if (typer != kKindNull && !pairs(lg, groupOf(typer))) {
    return fail("unrecognized right operand");
  }
  Operand left;
  Operand right;
  // The right operand is fetched even when it is NULL or the left one is absent, because that is
  // what moves pc to the next instruction.
  if (!fetch(&left, typel, opl) || !fetch(&right, typer, opr)) {
    return false;
  }
  if (lg == Group::Other) {
    known = true;
    result = left.present ? 1 : 0;
    return true;
  }
  // A comparison with NULL has a definite answer even for an absent value: 0 means absent and -1
  // present, so the relation for equality holds exactly when the value is missing.
  if (typer == kKindNull) {
    known = true;
    result = left.present ? -1 : 0;
    return true;
  }
  // Not an error: the evaluation goes on, and the next conditional branch decides by its opcode
  // what an unknown outcome leads to.
  if (!left.present || !right.present) {
    known = false;
    return true;
  }
  known = true;
  result = compareValues(left, right, pattern);
  return true;
}

// Turns the three-way result into a yes or no. run() handles relations 0 and 7 itself and does not
// pass them on.
bool relationHolds(uint32_t relation, int result) {
  switch (relation) {
    case 1:
      return result != 0;
    case 2:
      return result <= 0;
    case 3:
      return result < 0;
    case 4:
      return result >= 0;
    case 5:
      return result > 0;
    case 6:
      return result == 0;
    default:
      return true;
  }
}

bool Evaluation::run() {
  for (;;) {
    const uint32_t word = *pc;
    const uint32_t opcode = DDS_SqlFilterWord_opcode(word);
    switch (opcode) {
      case DDS_SQLFILTER_OP_END:
        // The low 28 bits hold the verdict, so a program can have several end words, some passing
        // and some rejecting.
        return (word & 0x0FFFFFFFu) != 0;
      case DDS_SQLFILTER_OP_BRANCH_TRUE:
      case DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE: {
        const uint32_t relation = DDS_SqlFilterWord_relation(word);
        const uint32_t distance = DDS_SqlFilterWord_distance(word);
        bool jump;
        // With a known result both opcodes jump when the relation holds; they differ only when it
        // is unknown, where the unless-true form jumps and the other falls through. To skip when x
        // > 5 is not true, a program uses the unless-true form with the opposite relation 2 (<=):
        // x = 3 gives -1 and jumps, x = 7 gives 1 and falls through, and an absent x jumps.
        if (relation == 0) {
          jump = true;
        } else if (!known) {
          jump = opcode == DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE;
        } else if (relation == 7) {
          return fail("unknown compare relationship");
        } else {
          jump = relationHolds(relation, result);
        }
        // The distance is counted in words from the branch word itself, so it has to be at least 1
        // for a taken branch to move on. Branching leaves known and result alone, so several
        // branches can test one compare.
        pc += jump ? distance : 1;
        break;
      }
      case DDS_SQLFILTER_OP_COMPARE:
      case DDS_SQLFILTER_OP_PATTERN:
        ++pc;
        if (!compare(word)) {
          return false;
        }
        break;
      default:
        return fail("unrecognized opcode");
    }
  }
}

}  // namespace

DDS_Boolean DDS_SqlFilter_evaluate(void *filter_data, void *compile_data, const void *sample,
                                   const DDS_FilterSampleInfo *meta_data) {
  (void)filter_data;
  const DDS_SqlFilterProgram *program = static_cast<const DDS_SqlFilterProgram *>(compile_data);
  if (program == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  Evaluation e;
  e.program = program;
  // The record's fields are not const, so the casts are needed to fill them; the evaluation only
  // reads through them.
  e.record.__data = const_cast<void *>(sample);
  e.record.__info = const_cast<DDS_FilterSampleInfo *>(meta_data);
  e.pc = reinterpret_cast<const uint32_t *>(program->code);
  return e.run() ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// The result points into meta_data and is valid only as long as that is. Null information is
// logged and gives null; an unknown kind gives null without a message.
const DDS_GUID_t *DDS_FilterSampleInfo_getGuid(const DDS_FilterSampleInfo *meta_data, DDS_Long kind) {
  DDSLog_precondition(DDS_SUBMODULE_MASK_SQL_FILTER, "DDS_FilterSampleInfo_getGuid", meta_data == ((void *)0),
                      return nullptr);
  switch (kind) {
    case DDS_SQLFILTER_RELATED_GUID_WRITER:
      return &meta_data->related_sample_identity.writer_guid;
    case DDS_SQLFILTER_RELATED_GUID_SOURCE:
      return &meta_data->related_source_guid;
    case DDS_SQLFILTER_RELATED_GUID_READER:
      return &meta_data->related_reader_guid;
    default:
      return nullptr;
  }
}
