// The compiled form of an SQL filter expression, as the generator writes it and the evaluator runs
// it: a head, then one variable area holding the string and octet constants, the code (32-bit
// instruction words in host order, with forward branches resolved to word distances) and the path
// records that locate sample members.
//
// Instruction words (opcode in bits 28-31):
//   1 end              bits 0-27: the result (0 false, 1 true)
//   2 branch on true   bits 25-27 relation, bits 0-24 forward distance in words from this word
//   3 compare          bits 17-27 left kind, 6-16 right kind, 3-5 left form, 0-2 right form;
//                      followed by the left operand, then the right operand
//   4 pattern compare  as compare (LIKE and MATCH)
//   5 branch unless true  as branch on true
// A compare leaves for the next branch whether both values were present and their ordering. After a
// determinate comparison a branch jumps when the ordering satisfies its relation; after an
// indeterminate one "branch on true" falls through and "branch unless true" jumps. Relation 0 jumps
// whatever the comparison gave.
//
// Operand words by form:
//   0 immediate  kinds 5 and 6: a double at the next 8-byte-aligned address of the code (a zero
//                padding word first when needed); kinds 17 and 18: two words, low word first;
//                every other kind one word (boolean in its low byte, NULL 0)
//   1 offset     one word: byte offset of the value from the start of the FilterSample record
//   2 address    not produced and refused by the evaluator (a word cannot hold an address)
//   3 constant   one word: byte offset of the constant from the program's data
//   4 path       one word: byte offset of the path record from the program's paths
// An operand of kind DDS_SQLFILTER_KIND_OCTETS has one more word: its octet count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/filter/sql_layout.h"
#include "containers/buffer_manager.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_types.h"

// The record every field path starts from: the user sample and its filter sample information.
struct FilterSample {
  void *__data;
  void *__info;
};

// Opcodes.
inline constexpr uint32_t DDS_SQLFILTER_OP_END = 1;
inline constexpr uint32_t DDS_SQLFILTER_OP_BRANCH_TRUE = 2;
inline constexpr uint32_t DDS_SQLFILTER_OP_COMPARE = 3;
inline constexpr uint32_t DDS_SQLFILTER_OP_PATTERN = 4;
inline constexpr uint32_t DDS_SQLFILTER_OP_BRANCH_UNLESS_TRUE = 5;

// The two end words.
inline constexpr uint32_t DDS_SQLFILTER_WORD_END_FALSE = 0x10000000;
inline constexpr uint32_t DDS_SQLFILTER_WORD_END_TRUE = 0x10000001;

// Relation codes beside the six of the comparisons (api/filter/sql_parser.h).
inline constexpr uint32_t DDS_SQLFILTER_RELATION_ALWAYS = 0;
inline constexpr uint32_t DDS_SQLFILTER_RELATION_INVALID = 7;

// Operand forms.
inline constexpr uint32_t DDS_SQLFILTER_FORM_IMMEDIATE = 0;
inline constexpr uint32_t DDS_SQLFILTER_FORM_OFFSET = 1;
inline constexpr uint32_t DDS_SQLFILTER_FORM_ADDRESS = 2;
inline constexpr uint32_t DDS_SQLFILTER_FORM_CONSTANT = 3;
inline constexpr uint32_t DDS_SQLFILTER_FORM_PATH = 4;

// The kind of an octet string (an array of octets or a &hex constant); kind 0 is NULL.
inline constexpr uint32_t DDS_SQLFILTER_KIND_NULL = 0;
inline constexpr uint32_t DDS_SQLFILTER_KIND_OCTETS = 0x409;
// The operand type word: the kind in bits 0-29, and a mark of who owns the operand.
inline constexpr uint32_t DDS_SQLFILTER_TYPE_KIND_MASK = 0x3FFFFFFF;
inline constexpr uint32_t DDS_SQLFILTER_TYPE_LITERAL = 0x40000000;
inline constexpr uint32_t DDS_SQLFILTER_TYPE_PARAMETER = 0x80000000;

// Word fields.
inline constexpr uint32_t DDS_SqlFilterWord_opcode(uint32_t w) { return w >> 28; }
inline constexpr uint32_t DDS_SqlFilterWord_result(uint32_t w) { return w & 0x0FFFFFFFu; }
inline constexpr uint32_t DDS_SqlFilterWord_relation(uint32_t w) { return (w >> 25) & 0x7u; }
inline constexpr uint32_t DDS_SqlFilterWord_distance(uint32_t w) { return w & 0x01FFFFFFu; }
inline constexpr uint32_t DDS_SqlFilterWord_typel(uint32_t w) { return (w >> 17) & 0x7FFu; }
inline constexpr uint32_t DDS_SqlFilterWord_typer(uint32_t w) { return (w >> 6) & 0x7FFu; }
inline constexpr uint32_t DDS_SqlFilterWord_opl(uint32_t w) { return (w >> 3) & 0x7u; }
inline constexpr uint32_t DDS_SqlFilterWord_opr(uint32_t w) { return w & 0x7u; }

inline constexpr uint32_t DDS_SqlFilterWord_compare(uint32_t opcode, uint32_t typel, uint32_t typer, uint32_t opl,
                                                    uint32_t opr) {
  return opcode << 28 | (typel & 0x7FFu) << 17 | (typer & 0x7FFu) << 6 | (opl & 0x7u) << 3 | (opr & 0x7u);
}
inline constexpr uint32_t DDS_SqlFilterWord_branch(uint32_t opcode, uint32_t relation, uint32_t distance) {
  return opcode << 28 | (relation & 0x7u) << 25 | (distance & 0x01FFFFFFu);
}

// Path steps. A walk starts at the address of the FilterSample record; a null address, a failed
// union check or a too short sequence makes the value absent.
inline constexpr uint16_t DDS_SQLFILTER_STEP_DEREFERENCE = 1;  // follow a pointer `count` times
inline constexpr uint16_t DDS_SQLFILTER_STEP_LOAD = 2;         // the pointer stored at small_offset
inline constexpr uint16_t DDS_SQLFILTER_STEP_OFFSET = 3;       // add a
inline constexpr uint16_t DDS_SQLFILTER_STEP_UNION = 4;        // union check
inline constexpr uint16_t DDS_SQLFILTER_STEP_SEQUENCE = 6;     // the sequence holds more than c elements
inline constexpr uint16_t DDS_SQLFILTER_STEP_UNUSED = 0xF;
inline constexpr int DDS_SQLFILTER_PATH_MAX_STEPS = 32;

struct DDS_SqlFilterPathStep {
  uint16_t kind_and_count;  // bits 12-15 the step kind, bits 0-11 a count
  int16_t small_offset;
  uint32_t a;               // offset to add; union check: the discriminator's kind
  // Union check: the union's label table (in the program's union map).
  const DDS_SqlTypeSupport_DynamicTypeLabel *b;
  int32_t c;                // union check: the member index to be selected; sequence: the index
  DDS_Boolean flag;         // union check: that member is the union's default member
  uint8_t padding[3];       // zero
};
static_assert(sizeof(DDS_SqlFilterPathStep) == 24, "path steps are 24 bytes on 64-bit hosts");

inline constexpr uint16_t DDS_SqlFilterPathStep_kind(const DDS_SqlFilterPathStep &s) {
  return static_cast<uint16_t>(s.kind_and_count >> 12);
}
inline constexpr uint16_t DDS_SqlFilterPathStep_count(const DDS_SqlFilterPathStep &s) {
  return static_cast<uint16_t>(s.kind_and_count & 0xFFFu);
}
inline constexpr uint16_t DDS_SqlFilterPathStep_kindAndCount(uint16_t kind, uint16_t count) {
  return static_cast<uint16_t>(kind << 12 | (count & 0xFFFu));
}

// A path record in the paths area: the step count minus one, a zero word, then the steps. Records
// are 8-byte aligned.
struct DDS_SqlFilterPathRecord {
  uint32_t last_step;
  uint32_t padding;
};
inline const DDS_SqlFilterPathStep *DDS_SqlFilterPathRecord_steps(const DDS_SqlFilterPathRecord *record) {
  return reinterpret_cast<const DDS_SqlFilterPathStep *>(record + 1);
}
inline constexpr size_t DDS_SqlFilterPathRecord_size(uint32_t stepCount) {
  return sizeof(DDS_SqlFilterPathRecord) + stepCount * sizeof(DDS_SqlFilterPathStep);
}

// An immediate value.
union DDS_SqlFilterValue {
  DDS_Long l;
  DDS_UnsignedLong ul;
  DDS_LongLong ll;
  DDS_UnsignedLongLong ull;
  DDS_Double d;
};

// Key status of an operand.
inline constexpr DDS_Long DDS_SQLFILTER_KEY_UNKNOWN = -1;
inline constexpr DDS_Long DDS_SQLFILTER_KEY_NO = 0;
inline constexpr DDS_Long DDS_SQLFILTER_KEY_YES = 1;

// Related GUIDs of the filter sample information an operand can read.
inline constexpr DDS_Long DDS_SQLFILTER_RELATED_GUID_NONE = 0;
inline constexpr DDS_Long DDS_SQLFILTER_RELATED_GUID_WRITER = 1;  // related_sample_identity.writer_guid
inline constexpr DDS_Long DDS_SQLFILTER_RELATED_GUID_SOURCE = 2;  // related_source_guid
inline constexpr DDS_Long DDS_SQLFILTER_RELATED_GUID_READER = 3;  // related_reader_guid

// One value of a comparison. Literals and parameters belong to the generator; an operand without
// either mark came from field resolution and is released through the settings' free_symbol.
struct DDS_SqlFilterOperand {
  DDS_UnsignedLong type;    // kind | DDS_SQLFILTER_TYPE_LITERAL | DDS_SQLFILTER_TYPE_PARAMETER
  DDS_UnsignedLong length;  // octet strings: the octet count
  DDS_Long form;            // DDS_SQLFILTER_FORM_*
  // Immediate: the value. Offset: the offset. Constant: the offset from the program's data.
  // Path: value.l is the index of the last used step.
  DDS_SqlFilterValue value;
  DDS_SqlFilterPathStep path[DDS_SQLFILTER_PATH_MAX_STEPS];
  DDS_SqlFilterOperand *range;  // a range's upper bound
  DDS_SqlTypeSupport_DynamicType *member_type;  // the resolved member's node
  DDS_Long is_key;              // DDS_SQLFILTER_KEY_*
  DDS_Long related_guid_kind;   // DDS_SQLFILTER_RELATED_GUID_*
};

inline constexpr uint32_t DDS_SqlFilterOperand_kind(const DDS_SqlFilterOperand *o) {
  return o->type & DDS_SQLFILTER_TYPE_KIND_MASK;
}

// The deserialization support of a program (and of a writer's per-reader filtering): the layout's
// union map and plug-in tree, the buffer a serialized sample is read into, and its limits.
struct DDS_SqlTypeSupport {
  DDS_SqlTypeSupportGlobalUnionMap *union_map;  // owned
  DDS_SqlTypePlugin *type_plugin;               // root plug-in of FilterSample, or null
  char *sample;                                 // the deserialized user sample, or null
  REDADynamicBufferManager buffer_manager;
  DDS_UnsignedLong max_buffer_size;  // the type's inline size plus its heap maximum, capped
  DDS_UnsignedLong min_buffer_size;  // the initial buffer size in use
  DDS_Long same_guid_only;           // every comparison tests one related GUID: the data is not read
};

// A compiled expression. One allocation: this head, then the variable area (constants, code,
// paths), the head's size being a multiple of 8 so that the area starts 8-byte aligned.
struct DDS_SqlFilterProgram {
  DDS_SqlTypeSupport type_support;
  DDS_UnsignedLong *code;  // the first instruction word
  char *data;              // the constants (start of the variable area)
  char *paths;             // the path records
  DDS_Boolean key_only;    // every member the expression reads is a key member
  // Every comparison tests one related GUID of the sample information, all of one kind.
  DDS_Boolean writer_side_optimizable;
  DDS_Long related_guid_kind;  // that kind, DDS_SQLFILTER_RELATED_GUID_*
};
static_assert(sizeof(DDS_SqlFilterProgram) % 8 == 0, "the variable area starts 8-byte aligned");

inline char *DDS_SqlFilterProgram_variableArea(DDS_SqlFilterProgram *program) {
  return reinterpret_cast<char *>(program + 1);
}
