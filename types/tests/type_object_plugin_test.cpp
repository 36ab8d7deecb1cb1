// The TypeObject plug-ins: a TypeObject built by hand against its bytes written out here from the
// encoding rules (extended and short member headers, list ends, member ids), tolerant reading of
// member lists, one-block deserialization and copy (a module that is not first in its library
// included), the limits on counts, nesting and lengths read from a stream, and the short form's
// 16-bit length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "types/tests/type_object_test_util.h"
#include "types/type_object_plugin.h"

namespace {

using typeobjecttest::constructedId;
using typeobjecttest::HeapBlocks;
using typeobjecttest::primitiveId;

// ---- Bytes written from the rules (big-endian, the origin at the first byte) ----

struct Bytes {
  // Alignment counts from the first byte of this vector. A member body built in a Bytes of its own
  // therefore keeps its own origin, and its padding isn't worked out again when it is added to
  // another list.
  std::vector<uint8_t> b;
  // Pads with zeros up to the next multiple of n and adds nothing when the size already is one:
  // five bytes become eight under align(4).
  Bytes &align(size_t n) {
    while (b.size() % n) b.push_back(0);
    return *this;
  }
  Bytes &u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes &u16(uint16_t v) {
    align(2);
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes &u32(uint32_t v) {
    align(4);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    return *this;
  }
  // Pads to 8 before writing, most significant byte first, so the 64-bit id 0x10 comes out as
  // seven zero bytes and then 10.
  Bytes &u64(uint64_t v) {
    align(8);
    for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    return *this;
  }
  // The length counts the closing zero: "RED" gives 00 00 00 04 52 45 44 00, and an empty string
  // gives length 1 and one zero byte. No padding follows; the next aligned write supplies it.
  Bytes &str(const std::string &s) {
    u32(static_cast<uint32_t>(s.size() + 1));
    for (char c : s) b.push_back(static_cast<uint8_t>(c));
    b.push_back(0);
    return *this;
  }
  // Appends the bytes as they are, without alignment, so the caller has to be at a multiple of 4
  // before adding a list or a library.
  Bytes &add(const Bytes &o) {
    b.insert(b.end(), o.b.begin(), o.b.end());
    return *this;
  }
  // A member with the extended header: 0x7F01, 8, id (must-understand in bit 30), length.
  Bytes &ext(uint32_t id, Bytes body, bool mustUnderstand = false) {
    // The body is padded before its size is taken, so the length in the header includes the
    // padding and the next header starts at a multiple of 4.
    body.align(4);
    // Twelve bytes in all: the 8 counts the two 32-bit words after it, id and length. The header
    // has to start at a multiple of 4, or the alignment in u32 would put padding inside it.
    u16(0x7F01).u16(8).u32(id | (mustUnderstand ? 0x40000000u : 0)).u32(static_cast<uint32_t>(body.b.size()));
    return add(body);
  }
  // A member with the short header: id (must-understand in bit 14), 16-bit length.
  Bytes &shortMember(uint16_t id, Bytes body, bool mustUnderstand = false) {
    // Padded first, as in the extended form: a 16-bit kind of 16 is written as 00 00 00 04 00 10
    // 00 00, with a length of 4 for two bytes of value. The length field has 16 bits, so a body
    // must stay below 65536 bytes.
    body.align(4);
    u16(static_cast<uint16_t>(id | (mustUnderstand ? 0x4000 : 0))).u16(static_cast<uint16_t>(body.b.size()));
    return add(body);
  }
  // Four bytes, 7F 02 00 00. Each nested list needs its own end, so several can follow one another
  // where lists close together.
  Bytes &listEnd() { return u16(0x7F02).u16(0); }
  // Type identifiers, written in place (their 8-byte arm aligns to this origin).
  Bytes &cid(uint64_t id) { return u16(22).u64(id); }
  // The kind is written twice, as the discriminator and as the value of the short arm. Kind 5
  // gives 00 05 00 05, four bytes with no padding.
  Bytes &pid(uint16_t kind) { return u16(kind).u16(kind); }
};

// Starts at a fresh origin, so the result is 16 bytes: 00 16, six bytes of padding, then the
// 8-byte id.
Bytes constructedIdBytes(uint64_t id) { return Bytes().cid(id); }
Bytes primitiveIdBytes(uint16_t kind) { return Bytes().pid(kind); }

// A type header's two members: property (flag, type id, name) and annotations.
Bytes typeHeader(uint16_t flag, uint64_t typeId, const std::string &name, const Bytes &annotations) {
  // The flag takes two bytes and the discriminator two, then four bytes of padding bring the id to
  // offset 8 and the name to offset 16. For "Lot" the whole property is 24 bytes.
  Bytes property = Bytes().u16(flag).cid(typeId);
  property.str(name);
  // The list is left open: callers chain the members of the particular type, with ids from 100 up,
  // and then write the one list end themselves.
  return Bytes().ext(0, property).ext(1, annotations);
}
Bytes noAnnotations() { return Bytes().u32(0); }

// A member's type: a primitive kind below 14, else a constructed id.
Bytes memberHeader(uint16_t flag, uint32_t memberId, uint64_t type, const std::string &name) {
  Bytes property = Bytes().u16(flag).u32(memberId);
  // A constructed id below 14 would be taken for a primitive kind, so ids passed here have to be
  // 14 or more. Type 5 gives a four-byte primitive id, while 0x11 is 17 and gives a constructed
  // one.
  if (type < 14) {
    property.pid(static_cast<uint16_t>(type));
  } else {
    property.cid(type);
  }
  property.str(name);
  return Bytes().ext(0, property).ext(1, noAnnotations());
}

// A library element: its discriminator as a short member 0, then the arm.
Bytes element(uint16_t kind, uint32_t armId, const Bytes &arm) {
  // The arm passed in already ends its own list; the list end here closes the element around it.
  return Bytes().shortMember(0, Bytes().u16(kind)).ext(armId, arm).listEnd();
}

// The count comes first and the elements follow without gaps. That works because headers, padded
// bodies and list ends make each element a multiple of 4 bytes long.
Bytes library(const std::vector<Bytes> &elements) {
  Bytes l = Bytes().u32(static_cast<uint32_t>(elements.size()));
  for (const Bytes &e : elements) l.add(e);
  return l;
}

// A module is a plain record without member headers or a list end: its name, then its library in
// place. The name "line" takes nine bytes, so three bytes of padding bring the library's count to
// offset 12.
Bytes module(const std::string &name, const std::vector<Bytes> &elements) {
  Bytes m = Bytes().str(name);
  m.align(4);
  return m.add(library(elements));
}

// ---- The same TypeObject as values ----


void setName(char *name, const char *text) { strcpy(name, text); }

// Fills the property part alone. The annotations keep their initialized state, which is what
// noAnnotations() spells on the byte side.
void header(QEXCdrTypeObjectType *t, uint16_t flag, uint64_t id, const char *name) {
  t->property.flag = flag;
  t->property.type_id = constructedId(id);
  setName(t->property.name, name);
}

// Serves structure members and union members alike, since both carry the same property part;
// HandBuilt adds a union member's labels separately.
void member(QEXCdrTypeObjectMember *m, uint16_t flag, uint32_t id, QEXCdrTypeObjectTypeId type, const char *name) {
  m->property.flag = flag;
  m->property.member_id = id;
  m->property.type_id = type;
  setName(m->property.name, name);
}

// Turns an element of whatever kind into a freshly initialized one of the given kind and returns
// it, so that the caller can reach into the new arm in the same expression.
QEXCdrTypeObjectTypeLibraryElement *become(QEXCdrTypeObjectTypeLibraryElement *e, int kind) {
  // Has to run while _d still names the old arm. Clearing the element first would lose the blocks
  // that arm holds, and the tests that count outstanding heap blocks would fail.
  QEXCdrTypeObjectTypeLibraryElement_finalize(e);
  memset(static_cast<void *>(e), 0, sizeof(*e));
  e->_d = static_cast<QEXCdrTypeObjectTypeLibraryElementKind>(kind);
  // Stays false for a kind that has no case below, so asking for such a kind fails the expectation
  // instead of handing back an element without an initialized arm.
  bool ok = false;
  switch (kind) {
    case 14: ok = QEXCdrTypeObjectEnumerationType_initialize(&e->_u.enumeration_type); break;
    case 16: ok = QEXCdrTypeObjectAliasType_initialize(&e->_u.alias_type); break;
    case 18: ok = QEXCdrTypeObjectSequenceType_initialize(&e->_u.sequence_type); break;
    case 21: ok = QEXCdrTypeObjectUnionType_initialize(&e->_u.union_type); break;
    case 22: ok = QEXCdrTypeObjectStructureType_initialize(&e->_u.structure_type); break;
    case 24: ok = QEXCdrTypeObjectModule_initialize(&e->_u.mod); break;
    default: break;
  }
  EXPECT_TRUE(ok);
  return e;
}

// root: [enumeration Color, module line: [module station: [structure Lot]], union Reading,
//        sequence of short (bound 10), alias Count of long]
struct HandBuilt {
  QEXCdrTypeObject to{};
  HandBuilt() {
    EXPECT_TRUE(QEXCdrTypeObject_initialize(&to));
    // This id belongs to none of the five elements, whose types use 0x11 to 0x15. It merely has to
    // come back as member 1 of the TypeObject.
    to.the_type = constructedId(0x10);
    // The five elements are filled by index, and their order has to match the root list in
    // expected(). innerStructure and EncapsulationAndSizes also rely on the positions 1 and 3.
    QEXCdrTypeObjectTypeLibraryElement *e = ROOM(QEXCdrTypeObjectTypeLibraryElementSeq, &to.library->element, 5);

    QEXCdrTypeObjectEnumerationType *color = &become(&e[0], 14)->_u.enumeration_type;
    header(color, 0, 0x11, "Color");
    color->bit_bound = 32;
    QEXCdrTypeObjectEnumeratedConstant *c = ROOM(QEXCdrTypeObjectEnumeratedConstantSeq, &color->constant, 2);
    c[0].value = 0;
    setName(c[0].name, "RED");
    c[1].value = 1;
    setName(c[1].name, "GREEN");

    // Each module owns a library of its own, so Lot sits two modules below the root. The outer
    // module is deliberately the second element, which puts its records behind another type's data
    // in a block.
    QEXCdrTypeObjectModule *line = &become(&e[1], 24)->_u.mod;
    setName(line->name, "line");
    QEXCdrTypeObjectModule *station =
        &become(ROOM(QEXCdrTypeObjectTypeLibraryElementSeq, &line->library->element, 1), 24)->_u.mod;
    setName(station->name, "station");
    QEXCdrTypeObjectStructureType *lot =
        &become(ROOM(QEXCdrTypeObjectTypeLibraryElementSeq, &station->library->element, 1), 22)->_u.structure_type;
    header(lot, QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE, 0x12, "Lot");
    // Kind 0 stands for no base type and still travels as a member, as four zero bytes.
    lot->base_type = primitiveId(0);
    QEXCdrTypeObjectAnnotationUsage *a = ROOM(QEXCdrTypeObjectAnnotationUsageSeq, &lot->annotation, 1);
    a->type_id = constructedId(0x99);
    QEXCdrTypeObjectAnnotationUsageMember *am = ROOM(QEXCdrTypeObjectAnnotationUsageMemberSeq, &a->member, 1);
    am->member_id = 7;
    // The discriminator 5 selects the 32-bit integer arm, so the value is written as 00 05, two
    // bytes of padding and then 42 in four bytes.
    am->value._d = 5;
    am->value._u.int_32_value = 42;
    QEXCdrTypeObjectMember *m = ROOM(QEXCdrTypeObjectMemberSeq, &lot->member, 2);
    member(&m[0], QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY, 0, primitiveId(5), "id");
    member(&m[1], 0, 1, constructedId(0x11), "color");

    QEXCdrTypeObjectUnionType *reading = &become(&e[2], 21)->_u.union_type;
    header(reading, 0, 0x13, "Reading");
    QEXCdrTypeObjectUnionMember *u = ROOM(QEXCdrTypeObjectUnionMemberSeq, &reading->member, 2);
    // The discriminator is the first entry of the member list. It has no labels, so its label
    // member carries a count of 0.
    member(&u[0], 0, 0, primitiveId(5), "discriminator");
    member(&u[1], 0, 1, primitiveId(10), "celsius");
    int32_t *labels = ROOM(QEXCdrTypeObjectLongSeq, &u[1].label, 2);
    labels[0] = 1;
    // A negative label checks the sign on its way through: -2 has to appear as FF FF FF FE.
    labels[1] = -2;

    QEXCdrTypeObjectSequenceType *seq = &become(&e[3], 18)->_u.sequence_type;
    header(seq, 0, 0x14, "");
    // element_shared isn't set here, so the value left by the initializer is what expected()
    // writes as a zero byte.
    seq->element_type = primitiveId(3);
    seq->bound = 10;

    QEXCdrTypeObjectAliasType *count = &become(&e[4], 16)->_u.alias_type;
    header(count, 0, 0x15, "Count");
    count->base_type = primitiveId(5);
  }
  ~HandBuilt() { QEXCdrTypeObject_finalize(&to); }

  // Spells the constructor's value from the innermost types outwards, without using any plug-in. A
  // change to a value in the constructor needs the same change here.
  static Bytes expected() {
    Bytes color = typeHeader(0, 0x11, "Color", noAnnotations());
    Bytes constants = Bytes().u32(2).u32(0).str("RED");
    constants.u32(1).str("GREEN");
    color.ext(100, Bytes().u32(32)).ext(101, constants).listEnd();

    // The count fills four bytes, so the id's discriminator lands at offset 4 and the id itself at
    // 8. With member count, member id, kind, padding and value behind it, the whole annotation
    // list is 32 bytes.
    Bytes annotation = Bytes().u32(1).cid(0x99);
    annotation.u32(1).u32(7).u16(5).u32(42);
    Bytes lot = typeHeader(QEX_CDR_TYPE_OBJECT_TYPE_FLAG_MUTABLE, 0x12, "Lot", annotation);
    Bytes members = Bytes().u32(2);
    members.add(memberHeader(QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_KEY, 0, 5, "id").listEnd());
    members.add(memberHeader(0, 1, 0x11, "color").listEnd());
    // The derived part follows the two header members: base type as 100, then member list as 101.
    // Each entry of that member list is a list with its own end.
    lot.ext(100, primitiveIdBytes(0)).ext(101, members).listEnd();

    Bytes cases = Bytes().u32(2);
    cases.add(memberHeader(0, 0, 5, "discriminator").ext(100, Bytes().u32(0)).listEnd());
    cases.add(memberHeader(0, 1, 10, "celsius")
                  .ext(100, Bytes().u32(2).u32(1).u32(0xFFFFFFFE))
                  .listEnd());
    Bytes reading = typeHeader(0, 0x13, "Reading", noAnnotations()).ext(100, cases).listEnd();

    // The collection type's one-byte element_shared travels under a short header.
    Bytes seq = typeHeader(0, 0x14, "", noAnnotations())
                    .ext(100, primitiveIdBytes(3))
                    .shortMember(101, Bytes().u8(0))
                    .ext(200, Bytes().u32(10))
                    .listEnd();
    Bytes count = typeHeader(0, 0x15, "Count", noAnnotations()).ext(100, primitiveIdBytes(5)).listEnd();

    // The second argument is the member id of the arm, which differs from the kind: an enumeration
    // is kind 14 under id 5, a sequence kind 18 under id 7, and a module kind 24 under id 100.
    Bytes root = library({element(14, 5, color),
                          element(24, 100, module("line", {element(24, 100, module("station", {element(22, 9, lot)}))})),
                          element(21, 10, reading), element(18, 7, seq), element(16, 1, count)});
    // The encapsulation header (id 0 becomes 2 for a mutable type), then the TypeObject's list.
    Bytes all = Bytes().u16(2).u16(0);
    // Built apart from the header so that its alignment counts from the first byte after those
    // four bytes.
    Bytes body = Bytes().ext(0, root).ext(1, constructedIdBytes(0x10)).listEnd();
    return all.add(body);
  }
};

// Follows the fixed path through HandBuilt: root element 1 is "line", its element 0 is "station",
// and that module's element 0 is Lot. No kind is checked on the way, so it fits that layout alone.
const QEXCdrTypeObjectStructureType &innerStructure(QEXCdrTypeObject *to) {
  QEXCdrTypeObjectTypeLibraryElement *line = QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&to->library->element, 1);
  QEXCdrTypeObjectTypeLibraryElement *station =
      QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&line->_u.mod.library->element, 0);
  return QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&station->_u.mod.library->element, 0)->_u.structure_type;
}

// A block of caller-owned memory with a manager that hands out pieces of it. Values read or copied
// into it point into memory, so they are gone once the Block is.
struct Block {
  std::vector<uint64_t> memory;  // 8-byte aligned
  REDABufferManager manager{};
  explicit Block(uint32_t size) : memory(size / 8 + 1) {
    // The manager is told the exact size although the vector rounds up: a size of 20 gets three
    // words, 24 bytes, but a request past 20 is still refused. A size of 0 keeps one word, so the
    // pointer stays valid.
    REDABufferManager_init(&manager, reinterpret_cast<char *>(memory.data()), static_cast<int32_t>(size));
  }
};

// Keeps its own copy of the bytes, since the stream points into data; the stream must not be used
// after the Reader is gone.
struct Reader {
  std::vector<char> data;
  QEXCdrStream stream{};
  explicit Reader(const std::vector<uint8_t> &bytes, uint8_t endian = QEX_CDR_BIG_ENDIAN)
      : data(bytes.begin(), bytes.end()) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, data.data(), static_cast<int32_t>(data.size()));
    // Bytes writes big-endian, and a list without an encapsulation header has nothing in it that
    // names the byte order, so the Reader has to set it.
    QEXCdrStream_setEndian(&stream, endian);
  }
};

// Writes with an encapsulation header by default. Read such bytes back with encapsulated set to 1;
// the lists that tests build straight from Bytes have no header and take 0.
std::vector<uint8_t> serialized(const QEXCdrTypeObject *to, int encapsulate = 1, QEXEncapsulationId id = 0,
                                int dirty = 0) {
  const uint32_t size = QEXCdrTypeObjectPlugin_get_serialized_sample_size(nullptr, encapsulate, id, 0, to);
  // The 16 spare bytes let a sample size that is slightly too small show up in the comparison
  // below, instead of as a write that runs out of room.
  std::vector<char> buffer(size + 16);
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, buffer.data(), static_cast<int32_t>(buffer.size()));
  QEXCdrStream_setEndian(&s, QEX_CDR_BIG_ENDIAN);
  // Clear by default, which gives the extended headers that expected() spells; a set bit asks for
  // short ones.
  QEXCdrStream_setDirtyBit(&s, dirty);
  EXPECT_TRUE(QEXCdrTypeObjectPlugin_serialize(nullptr, to, &s, encapsulate, id, 1, nullptr));
  const size_t written = static_cast<size_t>(QEXCdrStream_getCurrentPosition(&s) - buffer.data());
  EXPECT_LE(written, size);  // the sample size covers what is written
  return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(written));
}

// Sizes a block from the stream, then reads the TypeObject into exactly that block.
QEXCdrTypeObject *readIntoBlock(const std::vector<uint8_t> &bytes, std::unique_ptr<Block> *block, int encapsulated,
                                uint32_t *recorded = nullptr) {
  // This Reader ends with the function, so the value returned must lie wholly in the block and not
  // point back into the stream's bytes.
  Reader r(bytes);
  uint32_t size = 0;
  // The sizing pass walks the whole stream first, so malformed input can be refused before a block
  // exists. In that case *block stays as it was.
  if (!QEXCdrTypeObjectPlugin_get_buffer_size_from_stream(nullptr, &size, encapsulated, 1, 0, 0, &r.stream, nullptr)) {
    return nullptr;
  }
  // Sizing has moved the position through the value; the second pass has to start at the first
  // byte again.
  QEXCdrStream_resetPosition(&r.stream);
  *block = std::make_unique<Block>(size);
  QEXCdrTypeObject *to = nullptr;
  if (!QEXCdrTypeObjectPlugin_deserialize_into_buffer(nullptr, &to, nullptr, &r.stream, encapsulated, 1,
                                                       &(*block)->manager, nullptr)) {
    return nullptr;
  }
  // Written on success alone, so a caller that starts with 0 still has 0 after a refused stream.
  if (recorded != nullptr) *recorded = size;
  return to;
}

TEST(TypeObjectPlugin, AHandBuiltTypeObjectSerializesToTheBytesOfTheRules) {
  // Declared outside the inner scope so that HandBuilt's destructor has run before the outstanding
  // blocks are counted.
  HeapBlocks blocks;
  {
    HandBuilt built;
    const std::vector<uint8_t> bytes = serialized(&built.to);
    const std::vector<uint8_t> expected = HandBuilt::expected().b;
    EXPECT_EQ(expected, bytes);
    // The comparison above already decides the test, a difference in length included; this loop
    // merely points to the first byte that differs, and stops there.
    for (size_t i = 0; i < expected.size() && i < bytes.size(); ++i) {
      if (expected[i] != bytes[i]) {
        ADD_FAILURE() << "first difference at byte " << i << " of " << expected.size() << "/" << bytes.size();
        break;
      }
    }
  }
  EXPECT_EQ(0, blocks.outstanding());
}

TEST(TypeObjectPlugin, OneBlockDeserializationAndCopyGiveEqualValues) {
  HandBuilt built;
  const std::vector<uint8_t> bytes = serialized(&built.to);
  std::unique_ptr<Block> block;
  uint32_t recorded = 0;
  QEXCdrTypeObject *read = readIntoBlock(bytes, &block, 1, &recorded);
  ASSERT_NE(nullptr, read);
  // The TypeObject record itself is the first thing taken from the block, so the value's address
  // is the start of the memory.
  EXPECT_EQ(reinterpret_cast<char *>(block->memory.data()), reinterpret_cast<char *>(read));
  // Equality is judged by writing the value again: names, nested lists and flags all have to come
  // out as the same bytes.
  EXPECT_EQ(bytes, serialized(read));
  // The module "line" is the second element of its library; the copy fits the recorded size.
  Block copyBlock(recorded);
  QEXCdrTypeObject *copy = nullptr;
  ASSERT_TRUE(QEXCdrTypeObjectPlugin_copy_sample_into_buffer(nullptr, &copy, read, &copyBlock.manager));
  EXPECT_EQ(bytes, serialized(copy));
  // A copy from the heap value fits too, and deserializing into too small a block fails.
  Block heapCopy(recorded);
  ASSERT_TRUE(QEXCdrTypeObjectPlugin_copy_sample_into_buffer(nullptr, &copy, &built.to, &heapCopy.manager));
  EXPECT_EQ(bytes, serialized(copy));
  Reader r(bytes);
  // Eight bytes less must already fail, which keeps the sizing honest: a computed size with eight
  // or more bytes to spare would let this read succeed.
  Block small(recorded - 8);
  EXPECT_FALSE(QEXCdrTypeObjectPlugin_deserialize_into_buffer(nullptr, &copy, nullptr, &r.stream, 1, 1,
                                                               &small.manager, nullptr));
}

// Reads the TypeObject's bytes into a block of the size computed from them, copies that value
// into a block of the same size, and compares what the copy writes.
bool copiesWithinTheRecordedSize(const QEXCdrTypeObject *to) {
  const std::vector<uint8_t> bytes = serialized(to);
  std::unique_ptr<Block> block;
  uint32_t recorded = 0;
  QEXCdrTypeObject *read = readIntoBlock(bytes, &block, 1, &recorded);
  // After a refused read this is a block of size 0, but the return expression tests read first and
  // then makes no copy.
  Block copyBlock(recorded);
  QEXCdrTypeObject *copy = nullptr;
  return read != nullptr && QEXCdrTypeObjectPlugin_copy_sample_into_buffer(nullptr, &copy, read, &copyBlock.manager) &&
         serialized(copy) == bytes;
}

TEST(TypeObjectPlugin, AModuleAtAnyOffsetCopiesIntoTheRecordedSize) {
  // A constant name of 1 to 16 characters puts the module's name and library record that follow
  // at every offset from an 8-byte boundary (7 past one among them).
  for (size_t n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    QEXCdrTypeObject to{};
    ASSERT_TRUE(QEXCdrTypeObject_initialize(&to));
    QEXCdrTypeObjectTypeLibraryElement *e = ROOM(QEXCdrTypeObjectTypeLibraryElementSeq, &to.library->element, 2);
    QEXCdrTypeObjectEnumerationType *enumeration = &become(&e[0], 14)->_u.enumeration_type;
    QEXCdrTypeObjectEnumeratedConstant *c = ROOM(QEXCdrTypeObjectEnumeratedConstantSeq, &enumeration->constant, 1);
    // The name takes n + 1 bytes with its closing zero, from 2 to 17, so each remainder modulo 8
    // comes up twice.
    setName(c->name, std::string(n, 'A').c_str());
    setName(become(&e[1], 24)->_u.mod.name, "m");
    EXPECT_TRUE(copiesWithinTheRecordedSize(&to));
    // No owner like HandBuilt stands behind this value, so each round releases its own.
    QEXCdrTypeObject_finalize(&to);
  }
}

// ---- Tolerant reading of one structure description ----

QEXCdrTypeObjectStructureType *readStructure(const Bytes &list, std::unique_ptr<Block> *block) {
  // The list is read without encapsulation, so its first byte is the first member header. As in
  // readIntoBlock, the value outlives this Reader and has to lie in the block.
  Reader r(list.b);
  uint32_t size = 0;
  if (!QEXCdrTypeObjectStructureTypePlugin_get_buffer_size_from_stream(nullptr, &size, 0, 1, 0, 0, &r.stream,
                                                                        nullptr)) {
    return nullptr;
  }
  QEXCdrStream_resetPosition(&r.stream);
  *block = std::make_unique<Block>(size);
  QEXCdrTypeObjectStructureType *s = nullptr;
  if (!QEXCdrTypeObjectStructureTypePlugin_deserialize_into_buffer(nullptr, &s, nullptr, &r.stream, 0, 1,
                                                                    &(*block)->manager, nullptr)) {
    return nullptr;
  }
  // The skip accepts exactly what the reader accepts.
  Reader again(list.b);
  EXPECT_TRUE(QEXCdrTypeObjectStructureTypePlugin_skip(nullptr, &again.stream, 0, 1, nullptr));
  return s;
}

// A list with one member of id 3 and primitive type 5. Only the name varies between the cases,
// which is how the test tells which of two duplicates was kept.
Bytes structureMembers(const std::string &name) {
  return Bytes().u32(1).add(memberHeader(0, 3, 5, name).listEnd());
}

TEST(TypeObjectPlugin, MemberListsAreReadTolerantly) {
  // Each case appends to a copy of this open header, so head itself stays unchanged from one case
  // to the next.
  const Bytes head = typeHeader(0, 0x21, "S", noAnnotations());
  struct Case {
    const char *what;
    Bytes list;
    // False means that the whole structure is refused. An unknown member is stepped over by its
    // length, but the same member with the must-understand bit ends the read, and so does a length
    // of 1000 with no bytes behind it.
    bool ok;
    const char *name;      // the name of the structure's one member
    uint64_t baseType;     // base_type's constructed id (0: the initial value)
  } cases[] = {
      {"in order", Bytes(head).ext(100, constructedIdBytes(7)).ext(101, structureMembers("a")).listEnd(), true, "a", 7},
      {"out of order", Bytes(head).ext(101, structureMembers("b")).ext(100, constructedIdBytes(8)).listEnd(), true, "b", 8},
      {"unknown id skipped", Bytes(head).ext(555, Bytes().u32(1)).ext(101, structureMembers("c")).listEnd(), true, "c", 0},
      {"unknown short id skipped", Bytes(head).shortMember(77, Bytes().u32(1)).ext(101, structureMembers("d")).listEnd(),
       true, "d", 0},
      {"filler skipped", Bytes(head).shortMember(0x3F03, Bytes()).ext(101, structureMembers("e")).listEnd(), true, "e", 0},
      {"duplicate: the last counts",
       Bytes(head).ext(101, structureMembers("longer-name")).ext(101, structureMembers("f")).listEnd(), true, "f", 0},
      {"duplicate: the last counts, growing",
       Bytes(head).ext(101, structureMembers("g")).ext(101, structureMembers("much-longer-name")).listEnd(), true,
       "much-longer-name", 0},
      {"no list end", Bytes(head).ext(101, structureMembers("h")), true, "h", 0},
      {"unknown must-understand", Bytes(head).ext(555, Bytes().u32(1), true).listEnd(), false, nullptr, 0},
      {"unknown short must-understand", Bytes(head).shortMember(77, Bytes().u32(1), true).listEnd(), false, nullptr, 0},
      {"declared member must-understand", Bytes(head).ext(100, constructedIdBytes(7), true).listEnd(), false, nullptr, 0},
      {"length past the end", Bytes(head).u16(0x7F01).u16(8).u32(100).u32(1000), false, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Block> block;
    QEXCdrTypeObjectStructureType *s = readStructure(c.list, &block);
    if (!c.ok) {
      EXPECT_EQ(nullptr, s);
      continue;
    }
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("S", s->property.name);
    // A base_type that was not in the list keeps its initial value, kind 14 with id 0; one that
    // was read has kind 22, the discriminator that cid writes.
    EXPECT_EQ(c.baseType == 0 ? 14 : 22, s->base_type._d);
    EXPECT_EQ(c.baseType, s->base_type._u.constructed_type_id);
    // Still one member after a duplicate list: the later list replaces the earlier one and is not
    // appended to it.
    ASSERT_EQ(1, QEXCdrTypeObjectMemberSeq_get_length(&s->member));
    EXPECT_STREQ(c.name, QEXCdrTypeObjectMemberSeq_get_reference(&s->member, 0)->property.name);
    EXPECT_EQ(3u, QEXCdrTypeObjectMemberSeq_get_reference(&s->member, 0)->property.member_id);
  }
}

TEST(TypeObjectPlugin, LibraryElementsNeedTheirDiscriminatorFirst) {
  const Bytes alias = typeHeader(0, 0x31, "A", noAnnotations()).ext(100, primitiveIdBytes(5)).listEnd();
  // The kinds 13 and 25 lie just outside the range 14 to 24 that become() works in. With two
  // discriminators, 22 and then 16, the arm has to be read as an alias and not as a structure.
  struct Case {
    const char *what;
    Bytes element;
    bool ok;
  } cases[] = {
      {"alias under any arm id", Bytes().shortMember(0, Bytes().u16(16)).ext(9, alias).listEnd(), true},
      {"arm before discriminator", Bytes().ext(1, alias).shortMember(0, Bytes().u16(16)).listEnd(), false},
      {"arm without discriminator", Bytes().ext(1, alias).listEnd(), false},
      {"kind 13", Bytes().shortMember(0, Bytes().u16(13)).listEnd(), false},
      {"kind 25", Bytes().shortMember(0, Bytes().u16(25)).listEnd(), false},
      {"the second discriminator decides", Bytes().shortMember(0, Bytes().u16(22)).shortMember(0, Bytes().u16(16))
                                                .ext(1, alias).listEnd(), true},
      {"no discriminator and no arm", Bytes().listEnd(), false},
      {"nothing but a filler", Bytes().shortMember(0x3F03, Bytes()).listEnd(), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The element under test is the sole entry of a library, so refusing it has to refuse the
    // whole TypeObject.
    const Bytes to = Bytes().ext(0, library({c.element})).ext(1, constructedIdBytes(0x31)).listEnd();
    std::unique_ptr<Block> block;
    QEXCdrTypeObject *read = readIntoBlock(to.b, &block, 0);
    EXPECT_EQ(c.ok, read != nullptr);
    if (read != nullptr) {
      const QEXCdrTypeObjectTypeLibraryElement *e =
          QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&read->library->element, 0);
      // Holds for each accepted case, whether the arm came under id 9 or id 1: the discriminator
      // chooses the arm, not the member id.
      EXPECT_EQ(16, e->_d);
      EXPECT_STREQ("A", e->_u.alias_type.property.name);
      EXPECT_EQ(5, e->_u.alias_type.base_type._d);
    }
  }
}

TEST(TypeObjectPlugin, AnyNonZeroElementSharedByteReadsAsTrue) {
  // The value 254 is neither 0 nor 1, so a reader that compares with 1 or keeps just the lowest
  // bit would get false.
  const Bytes seq = typeHeader(0, 0x61, "", noAnnotations())
                        .ext(100, primitiveIdBytes(3))
                        .shortMember(101, Bytes().u8(254))
                        .ext(200, Bytes().u32(5))
                        .listEnd();
  const Bytes to = Bytes().ext(0, library({element(18, 7, seq)})).ext(1, constructedIdBytes(0x61)).listEnd();
  std::unique_ptr<Block> block;
  QEXCdrTypeObject *read = readIntoBlock(to.b, &block, 0);
  ASSERT_NE(nullptr, read);
  const QEXCdrTypeObjectSequenceType &s =
      QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&read->library->element, 0)->_u.sequence_type;
  EXPECT_TRUE(s.element_shared);
  // Shows that the reader went on at the right place after the one-byte member, whose body is
  // padded to four bytes.
  EXPECT_EQ(5u, s.bound);
}

// ---- Limits on what a stream may ask for ----

TEST(TypeObjectPlugin, CountsAboveTheListBoundOrTheBytesLeftAreRefused) {
  // The declared count and the number of bounds really written are set apart, so a case can break
  // the limit on the count or the limit on the bytes left without breaking the other.
  auto arrayWith = [](uint32_t count, uint32_t present) {
    Bytes bounds = Bytes().u32(count);
    for (uint32_t i = 0; i < present; ++i) bounds.u32(i + 1);
    Bytes e = typeHeader(0, 0x41, "", noAnnotations())
                  .ext(100, primitiveIdBytes(5))
                  .shortMember(101, Bytes().u8(0))
                  .ext(200, bounds)
                  .listEnd();
    return Bytes().ext(0, library({element(17, 3, e)})).ext(1, constructedIdBytes(0x41)).listEnd();
  };
  std::unique_ptr<Block> block;
  // The highest count accepted. The next case declares 10001 and also supplies them all, so the
  // list bound alone can refuse it; 4000 is within the bound, so there the ten bounds present
  // decide.
  QEXCdrTypeObject *read = readIntoBlock(arrayWith(10000, 10000).b, &block, 0);
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(10000, QEXCdrTypeObjectBoundSeq_get_length(
                       &QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&read->library->element, 0)
                            ->_u.array_type.bound));
  EXPECT_EQ(nullptr, readIntoBlock(arrayWith(10001, 10001).b, &block, 0));
  // A count far above the bytes that follow is refused before anything is sized from it.
  EXPECT_EQ(nullptr, readIntoBlock(arrayWith(4000, 10).b, &block, 0));
  // The largest 32-bit count, with nothing behind it. It would be -1 in a signed 32-bit length, so
  // the refusal has to come before it is used as one.
  const Bytes huge = Bytes().ext(0, Bytes().u32(0xFFFFFFFF)).ext(1, constructedIdBytes(1)).listEnd();
  EXPECT_EQ(nullptr, readIntoBlock(huge.b, &block, 0));
  Reader r(huge.b);
  // Skipping builds no value, yet it has to apply the same limit to the count.
  EXPECT_FALSE(QEXCdrTypeObjectPlugin_skip(nullptr, &r.stream, 0, 1, nullptr));
}

// Every element that a list's count declares lies inside the list's window; a list whose window
// ends first is refused, however its missing elements would read from no bytes. What is taken
// writes bytes that read back and write the same.
TEST(TypeObjectPlugin, ListsHoldEveryElementTheirCountDeclares) {
  const Bytes alias = typeHeader(0, 0x31, "A", noAnnotations()).ext(100, primitiveIdBytes(5)).listEnd();
  // Splits declared and present members in the same way as arrayWith above. The base type is left
  // out, which the reader tolerates, so the member list is the sole reason for a refusal.
  auto structureWith = [](uint32_t count, int present) {
    Bytes members = Bytes().u32(count);
    for (int i = 0; i < present; ++i) members.add(memberHeader(0, static_cast<uint32_t>(i), 5, "m").listEnd());
    return typeHeader(0, 0x21, "S", noAnnotations()).ext(101, members).listEnd();
  };
  struct Case {
    const char *what;
    Bytes library;  // the member of the TypeObject that holds its library
    bool ok;
  } cases[] = {
      {"two elements, both there", library({element(16, 9, alias), element(16, 9, alias)}), true},
      {"no elements", library({}), true},
      {"two elements declared, one there", Bytes().u32(2).add(element(16, 9, alias)), false},
      {"one element declared, none there", Bytes().u32(1), false},
      {"a structure's two members, both there", library({element(22, 9, structureWith(2, 2))}), true},
      {"a structure's two members declared, one there", library({element(22, 9, structureWith(2, 1))}), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes to = Bytes().ext(0, c.library).ext(1, constructedIdBytes(0x31)).listEnd();
    std::unique_ptr<Block> block;
    QEXCdrTypeObject *read = readIntoBlock(to.b, &block, 0);
    EXPECT_EQ(c.ok, read != nullptr);
    // Skipping runs on a fresh stream and must reach the same verdict as reading, for refused
    // lists as well as accepted ones.
    Reader skipped(to.b);
    EXPECT_EQ(c.ok, QEXCdrTypeObjectPlugin_skip(nullptr, &skipped.stream, 0, 1, nullptr) != 0);
    if (read == nullptr) continue;
    const std::vector<uint8_t> written = serialized(read);
    std::unique_ptr<Block> again;
    // The bytes came from serialized(), which puts an encapsulation header in front, hence the 1
    // here against the 0 for the hand-written list.
    QEXCdrTypeObject *back = readIntoBlock(written, &again, 1);
    ASSERT_NE(nullptr, back) << "what was written reads back";
    EXPECT_EQ(written, serialized(back));
  }
}

TEST(TypeObjectPlugin, ModulesNestAtMostThirtyTwoDeep) {
  // Builds from the inside out: the innermost library is empty, and each round wraps the current
  // library in a module "m" that becomes the one element of a new library. A depth of 1 gives a
  // root library with one empty module.
  auto chain = [](int depth) {
    Bytes lib = library({});
    for (int i = 0; i < depth; ++i) {
      Bytes m = Bytes().str("m");
      // The name "m" takes six bytes with its length, so two bytes of padding come before the
      // library's count.
      m.align(4);
      m.add(lib);
      lib = library({element(24, 100, m)});
    }
    return Bytes().ext(0, lib).ext(1, constructedIdBytes(1)).listEnd();
  };
  std::unique_ptr<Block> block;
  EXPECT_NE(nullptr, readIntoBlock(chain(32).b, &block, 0));
  EXPECT_EQ(nullptr, readIntoBlock(chain(33).b, &block, 0));
  // The skip recurses through the modules too, so it needs the same depth limit as the read.
  Reader r(chain(33).b);
  EXPECT_FALSE(QEXCdrTypeObjectPlugin_skip(nullptr, &r.stream, 0, 1, nullptr));
}

TEST(TypeObjectPlugin, AMemberTooLongForTheShortFormTakesTheExtendedForm) {
  HeapBlocks blocks;
  {
    // Annotations of 70 wide strings of 256 characters: the annotation member exceeds 65535 bytes.
    QEXCdrTypeObjectType t{};
    ASSERT_TRUE(QEXCdrTypeObjectType_initialize(&t));
    setName(t.property.name, "big");
    // Each string has 256 characters of four bytes, 1024 bytes, and 70 of them make 71680, which a
    // 16-bit length can't hold.
    QEXCdrTypeObjectAnnotationUsage *a = ROOM(QEXCdrTypeObjectAnnotationUsageSeq, &t.annotation, 70);
    for (int i = 0; i < 70; ++i) {
      QEXCdrTypeObjectAnnotationUsageMember *m = ROOM(QEXCdrTypeObjectAnnotationUsageMemberSeq, &a[i].member, 1);
      m->value._d = 19;
      // Each annotation starts one letter further on than the one before, so a mix-up between
      // neighbours would change the text.
      for (int c = 0; c < 256; ++c) m->value._u.string_value[c] = static_cast<QEXCdrWchar>('a' + (c + i) % 26);
      m->value._u.string_value[256] = 0;
    }
    const uint32_t size = QEXCdrTypeObjectTypePlugin_get_serialized_sample_size(nullptr, 0, 0, 0, &t);
    std::vector<char> buffer(size + 16);
    QEXCdrStream s{};
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, buffer.data(), static_cast<int32_t>(buffer.size()));
    QEXCdrStream_setDirtyBit(&s, 1);  // a dirty stream: short headers
    ASSERT_TRUE(QEXCdrTypeObjectTypePlugin_serialize(nullptr, &t, &s, 0, 0, 1, nullptr));
    const int32_t written = static_cast<int32_t>(QEXCdrStream_getCurrentPosition(&s) - buffer.data());
    EXPECT_LE(static_cast<uint32_t>(written), size);
    // Member 0 short, member 1 extended (0x7F01, 8, id 1, the true length).
    uint16_t first = 0;
    memcpy(&first, buffer.data(), 2);
    EXPECT_EQ(0, first);
    // Steps over the four-byte short header and the length it gives, read low byte first; a first
    // member of 24 bytes would put the second at offset 28.
    const size_t second = 4 + (static_cast<uint8_t>(buffer[2]) | static_cast<uint8_t>(buffer[3]) << 8);
    uint16_t escape = 0;
    uint32_t id = 0, length = 0;
    memcpy(&escape, buffer.data() + second, 2);
    memcpy(&id, buffer.data() + second + 4, 4);
    memcpy(&length, buffer.data() + second + 8, 4);
    EXPECT_EQ(0x7F01, escape);
    EXPECT_EQ(1u, id);
    EXPECT_GT(length, 0xFFFFu);
    // Twelve bytes of extended header, the body and four bytes of list end account for the rest of
    // the output, so the 32-bit length has to be the true one and not a value cut to 16 bits.
    EXPECT_EQ(static_cast<size_t>(written), second + 12 + length + 4);  // then the list end

    // The window shrinks to the bytes written, so the spare room at the end of the buffer can't be
    // read as part of the value.
    QEXCdrStream_set(&s, buffer.data(), written);
    uint32_t blockSize = 0;
    ASSERT_TRUE(QEXCdrTypeObjectTypePlugin_get_buffer_size_from_stream(nullptr, &blockSize, 0, 1, 0, 0, &s, nullptr));
    QEXCdrStream_resetPosition(&s);
    Block block(blockSize);
    QEXCdrTypeObjectType *read = nullptr;
    ASSERT_TRUE(QEXCdrTypeObjectTypePlugin_deserialize_into_buffer(nullptr, &read, nullptr, &s, 0, 1, &block.manager,
                                                                   nullptr));
    ASSERT_EQ(70, QEXCdrTypeObjectAnnotationUsageSeq_get_length(&read->annotation));
    const QEXCdrTypeObjectAnnotationUsage *last = QEXCdrTypeObjectAnnotationUsageSeq_get_reference(&read->annotation, 69);
    // The last character of the last string: 255 + 69 is 324, which leaves 12 modulo 26, so an
    // 'm'. It can be right only if the read got through the whole long member.
    EXPECT_EQ(static_cast<QEXCdrWchar>('a' + (255 + 69) % 26),
              QEXCdrTypeObjectAnnotationUsageMemberSeq_get_reference(
                  const_cast<QEXCdrTypeObjectAnnotationUsageMemberSeq *>(&last->member), 0)
                  ->value._u.string_value[255]);
    QEXCdrTypeObjectType_finalize(&t);
  }
  EXPECT_EQ(0, blocks.outstanding());
}

TEST(TypeObjectPlugin, ANullNameWrittenAsLengthZeroIsSkippedAndReadAsEmpty) {
  QEXCdrTypeObjectModule m{};
  ASSERT_TRUE(QEXCdrTypeObjectModule_initialize(&m));
  // Kept aside so that the buffer can go back into the module before it is read into and
  // finalized.
  char *name = m.name;
  m.name = nullptr;
  char buffer[64] = {};
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, buffer, sizeof(buffer));
  ASSERT_TRUE(QEXCdrTypeObjectModulePlugin_serialize(nullptr, &m, &s, 0, 0, 1, nullptr));
  // Four bytes for the length and four for the library's count of 0. An empty string would have
  // had length 1 and a zero byte instead.
  EXPECT_EQ(8, QEXCdrStream_getCurrentPosition(&s) - buffer);  // length 0, then an empty library
  m.name = name;
  QEXCdrStream_set(&s, buffer, 8);
  EXPECT_TRUE(QEXCdrTypeObjectModulePlugin_skip(nullptr, &s, 0, 1, nullptr));
  QEXCdrStream_set(&s, buffer, 8);
  // Puts something in the buffer first, so the empty name below shows that the read cleared it.
  strcpy(m.name, "x");
  EXPECT_TRUE(QEXCdrTypeObjectModulePlugin_deserialize_sample(nullptr, &m, &s, 0, 1, nullptr));
  EXPECT_STREQ("", m.name);
  QEXCdrTypeObjectModule_finalize(&m);
}

TEST(TypeObjectPlugin, EncapsulationAndSizes) {
  HandBuilt built;
  // Id 1 becomes 3 for a mutable type; an id above 3 fails and makes the sizes 1.
  EXPECT_EQ(0x03, serialized(&built.to, 1, 1)[1]);
  char buffer[16];
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, buffer, sizeof(buffer));
  EXPECT_FALSE(QEXCdrTypeObjectPlugin_serialize(nullptr, &built.to, &s, 1, 4, 1, nullptr));
  EXPECT_EQ(1u, QEXCdrTypeObjectPlugin_get_serialized_sample_size(nullptr, 1, 4, 0, &built.to));
  // A final type keeps its id: a TypeId under id 0 is big-endian with the header 00 00 00 00.
  QEXCdrTypeObjectTypeId id = constructedId(0x0102030405060708ull);
  QEXCdrStream_set(&s, buffer, sizeof(buffer));
  ASSERT_TRUE(QEXCdrTypeObjectTypeIdPlugin_serialize(nullptr, &id, &s, 0, 0, 1, nullptr));
  // Two bytes of discriminator, six of padding and eight of id; without the encapsulation, which
  // is off here, there are no header bytes in the count.
  EXPECT_EQ(16, QEXCdrStream_getCurrentPosition(&s) - buffer);
  EXPECT_EQ(16u, QEXCdrTypeObjectTypeIdPlugin_get_serialized_sample_max_size(nullptr, 0, 0, 0));
  EXPECT_EQ(4u, QEXCdrTypeObjectTypeIdPlugin_get_serialized_sample_min_size(nullptr, 0, 0, 0));
  EXPECT_EQ(1036u, QEXCdrTypeObjectAnnotationMemberValuePlugin_get_serialized_sample_max_size(nullptr, 0, 0, 0));
  EXPECT_EQ(3u, QEXCdrTypeObjectAnnotationMemberValuePlugin_get_serialized_sample_min_size(nullptr, 0, 0, 0));
  // Fixed parts: the record at its alignment, and a one-byte placeholder per name.
  EXPECT_EQ(3u, QEXCdrTypeObjectMemberFlagPlugin_get_fixed_buffer_size(nullptr, 1, 0));
  EXPECT_EQ(7u, QEXCdrTypeObjectTypeLibraryElementKindPlugin_get_fixed_buffer_size(nullptr, 1, 0));
  EXPECT_EQ(11u, QEXCdrTypeObjectLongPlugin_get_fixed_buffer_size(nullptr, 1, 0));
  EXPECT_EQ(0u, QEXCdrTypeObjectLongPlugin_get_fixed_buffer_size(nullptr, 1, 1));
  EXPECT_EQ(1u, QEXCdrTypeObjectObjectNamePlugin_get_fixed_buffer_size(nullptr, 0, 1));
  EXPECT_EQ(sizeof(QEXCdrTypeObjectEnumeratedConstant) + 1,
            QEXCdrTypeObjectEnumeratedConstantPlugin_get_fixed_buffer_size(nullptr, 0, 0));
  // The library record is part of the fixed size because each TypeObject has one, even with no
  // elements in it.
  EXPECT_EQ(sizeof(QEXCdrTypeObject) + sizeof(QEXCdrTypeObjectTypeLibrary),
            QEXCdrTypeObjectPlugin_get_fixed_buffer_size(nullptr, 0, 0));
  // The exact size of a derived type counts one list end per level of derivation.
  const QEXCdrTypeObjectTypeLibraryElement *seq =
      QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&built.to.library->element, 3);
  // The 16-byte buffer used so far is too small for a whole sequence type, so the stream moves to
  // a larger one.
  QEXCdrStream_set(&s, nullptr, 0);
  std::vector<char> out(512);
  QEXCdrStream_set(&s, out.data(), static_cast<int32_t>(out.size()));
  ASSERT_TRUE(QEXCdrTypeObjectSequenceTypePlugin_serialize(nullptr, &seq->_u.sequence_type, &s, 0, 0, 1, nullptr));
  // The computed size is eight bytes more than what is written: two further list ends of four
  // bytes each, although the output closes its list once.
  EXPECT_EQ(QEXCdrStream_getCurrentPosition(&s) - out.data() + 8,
            QEXCdrTypeObjectSequenceTypePlugin_get_serialized_sample_size(nullptr, 0, 0, 0, &seq->_u.sequence_type));
}

// Global because the print function is a plain function pointer with no argument for a test's own
// state. Output may arrive in several pieces, so they are collected and the tests clear the string
// between prints.
std::string g_printed;
int capturePrint(const char *text) {
  g_printed += text;
  return 0;
}

TEST(TypeObjectPlugin, PrintedLayout) {
  g_printed.clear();
  // This setting reaches beyond the test, so it is put back to null at the end; otherwise later
  // log output would go on collecting in g_printed.
  QEXLog_setPrintFunction(&capturePrint);
  QEXCdrTypeObjectEnumeratedConstant c{};
  ASSERT_TRUE(QEXCdrTypeObjectEnumeratedConstant_initialize(&c));
  c.value = 3;
  setName(c.name, "RED");
  QEXCdrTypeObjectEnumeratedConstantPluginSupport_print_data(&c, "c", 0);
  // Each level indents by three spaces, and a name's text stands on a line of its own, one level
  // below its label.
  EXPECT_EQ("c:\n   value: 3\n   name:\n      : \"RED\"\n", g_printed);
  QEXCdrTypeObjectEnumeratedConstant_finalize(&c);
  // A flag set without a description prints no heading; a structure prints its base part first.
  g_printed.clear();
  QEXCdrTypeObjectMemberFlag flag = 3;
  QEXCdrTypeObjectMemberFlagPluginSupport_print_data(&flag, nullptr, 0);
  EXPECT_EQ("   QEXCdrTypeObjectMemberFlag: 3\n", g_printed);
  g_printed.clear();
  QEXCdrTypeObjectAliasType alias{};
  ASSERT_TRUE(QEXCdrTypeObjectAliasType_initialize(&alias));
  setName(alias.property.name, "Count");
  QEXCdrTypeObjectAliasTypePluginSupport_print_data(&alias, "x", 0);
  // The lone colon on the second line is the heading of the base part, which is printed with an
  // empty description. Position 0 makes sure that nothing comes before it.
  EXPECT_EQ(0u, g_printed.find("x:\n:\n   property:\n"));
  EXPECT_NE(std::string::npos, g_printed.find("      name:\n         : \"Count\"\n"));
  // The base type was not set, so this shows the initial type id, kind 14 with id 0.
  EXPECT_NE(std::string::npos, g_printed.find("   base_type:\n      _d: 14\n      _u.constructed_type_id: 0\n"));
  QEXCdrTypeObjectAliasType_finalize(&alias);
  QEXLog_setPrintFunction(nullptr);
}

TEST(TypeObjectPlugin, AFinalStructureCutShortAtTheEndOfItsWindowKeepsWhatItRead) {
  QEXCdrTypeObjectEnumeratedConstant c{};
  ASSERT_TRUE(QEXCdrTypeObjectEnumeratedConstant_initialize(&c));
  // An old name that the read has to replace: the stream ends before the name, and the expected
  // result is an empty string and not "OLD".
  setName(c.name, "OLD");
  const Bytes valueOnly = Bytes().u32(7);
  Reader r(valueOnly.b);
  EXPECT_TRUE(QEXCdrTypeObjectEnumeratedConstantPlugin_deserialize_sample(nullptr, &c, &r.stream, 0, 1, nullptr));
  EXPECT_EQ(7, c.value);
  EXPECT_STREQ("", c.name);
  Reader skipped(valueOnly.b);
  EXPECT_TRUE(QEXCdrTypeObjectEnumeratedConstantPlugin_skip(nullptr, &skipped.stream, 0, 1, nullptr));
  // Two stray bytes after the value are not a clean end; the one-block sizing needs every member.
  Reader stray(Bytes().u32(7).u16(1).b);
  // Six bytes: after the value two are left, too few for the length of a name, so the read fails
  // instead of counting as a short but finished record.
  EXPECT_FALSE(QEXCdrTypeObjectEnumeratedConstantPlugin_deserialize_sample(nullptr, &c, &stray.stream, 0, 1, nullptr));
  uint32_t size = 0;
  Reader sized(valueOnly.b);
  // The same four bytes that reading into an existing value accepts are refused here.
  EXPECT_FALSE(QEXCdrTypeObjectEnumeratedConstantPlugin_get_buffer_size_from_stream(nullptr, &size, 0, 1, 0, 0,
                                                                                    &sized.stream, nullptr));
  QEXCdrTypeObjectEnumeratedConstant_finalize(&c);
}

TEST(TypeObjectPlugin, HeapValuesReadIntoTheRoomTheyHave) {
  HeapBlocks blocks;
  {
    HandBuilt built;
    const std::vector<uint8_t> bytes = serialized(&built.to);
    QEXCdrTypeObjectStructureType *fresh = QEXCdrTypeObjectStructureTypePluginSupport_create_data();
    ASSERT_NE(nullptr, fresh);
    const QEXCdrTypeObjectStructureType &lot = innerStructure(&built.to);
    // A created value holds lists of one slot: the two members do not fit, copy and read alike.
    EXPECT_FALSE(QEXCdrTypeObjectStructureTypePluginSupport_copy_data(fresh, &lot));
    // The refused copy leaves the value usable: with two slots in its member list, the same copy
    // succeeds.
    ASSERT_TRUE(QEXCdrTypeObjectMemberSeq_set_maximum(&fresh->member, 2));
    ASSERT_TRUE(QEXCdrTypeObjectStructureTypePluginSupport_copy_data(fresh, &lot));
    EXPECT_STREQ("color", QEXCdrTypeObjectMemberSeq_get_reference(&fresh->member, 1)->property.name);
    // Read back into a heap value with room for what arrives, it writes the same bytes.
    std::vector<char> out(1024);
    QEXCdrStream s{};
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, out.data(), static_cast<int32_t>(out.size()));
    // Written with an encapsulation header this time, so the read and the second write below pass
    // 1 for it as well.
    ASSERT_TRUE(QEXCdrTypeObjectStructureTypePlugin_serialize(nullptr, &lot, &s, 1, 1, 1, nullptr));
    const int32_t written = static_cast<int32_t>(QEXCdrStream_getCurrentPosition(&s) - out.data());
    QEXCdrTypeObjectStructureType *again = QEXCdrTypeObjectStructureTypePluginSupport_create_data();
    // Same preparation as for the copy: a read into a heap value fills the slots it finds and
    // doesn't add any.
    ASSERT_TRUE(QEXCdrTypeObjectMemberSeq_set_maximum(&again->member, 2));
    QEXCdrStream_set(&s, out.data(), written);
    ASSERT_TRUE(QEXCdrTypeObjectStructureTypePlugin_deserialize_sample(nullptr, again, &s, 1, 1, nullptr));
    std::vector<char> back(1024);
    QEXCdrStream_set(&s, back.data(), static_cast<int32_t>(back.size()));
    ASSERT_TRUE(QEXCdrTypeObjectStructureTypePlugin_serialize(nullptr, again, &s, 1, 1, 1, nullptr));
    // Compares the bytes written the first time; what lies behind them in the two buffers plays no
    // part.
    EXPECT_EQ(0, memcmp(out.data(), back.data(), static_cast<size_t>(written)));
    QEXCdrTypeObjectStructureTypePluginSupport_destroy_data(again);
    QEXCdrTypeObjectStructureTypePluginSupport_destroy_data(fresh);
    // An element holding an enumeration that reads a structure becomes a structure, leaking nothing.
    QEXCdrTypeObjectTypeLibraryElement *held = QEXCdrTypeObjectTypeLibraryElementPluginSupport_create_data();
    ASSERT_NE(nullptr, held);
    // A created element starts as an enumeration, so the read below has to release that arm and
    // set up a structure in its place.
    EXPECT_EQ(14, held->_d);
    const Bytes e = element(22, 9, typeHeader(0, 0x71, "T", noAnnotations()).ext(100, primitiveIdBytes(0)).listEnd());
    Reader r(e.b);
    ASSERT_TRUE(QEXCdrTypeObjectTypeLibraryElementPlugin_deserialize_sample(nullptr, held, &r.stream, 0, 1, nullptr));
    EXPECT_EQ(22, held->_d);
    EXPECT_STREQ("T", held->_u.structure_type.property.name);
    QEXCdrTypeObjectTypeLibraryElementPluginSupport_destroy_data(held);
  }
  // Counted after the inner scope, when the created values are destroyed and built is finalized. A
  // block left from the enumeration that held started with would show here.
  EXPECT_EQ(0, blocks.outstanding());
}

}  // namespace
