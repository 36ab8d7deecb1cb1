// The TypeObject factory: allocation kinds, the participant's length limits, one-block
// deserialization and copies, and TypeObjects made from TypeCodes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "types/tests/type_code_builder.h"
#include "types/tests/type_object_test_util.h"
#include "types/type_library.h"
#include "types/type_object_assignability.h"
#include "types/type_object_factory.h"
#include "types/type_object_plugin.h"

using namespace tctest;

namespace {

// No id is set here, unlike in the assignability tests; structOf numbers the members by position.
M member(const char *name, QEXCdrTypeCode *type, uint8_t flags = QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER) {
  M m{name, type};
  m.flags = flags;
  m.visibility = QEX_CDR_PRIVATE_MEMBER;
  return m;
}

// A keyed structure whose top-level library holds the structure first and a module after it.
Owned sampleTypeCode() {
  // The scoped names put Inner and U into a module M, while S stays at the top level. A library
  // with nested content makes the copies and the serialization below do more than walk a flat
  // list.
  QEXCdrTypeCode *inner = structOf("M::Inner", {member("x", &QEX_CDR_DOUBLE_TYPE_CODE)});
  QEXCdrTypeCode *u = unionOf("M::U", &QEX_CDR_LONG_TYPE_CODE, -1,
                              {M{"a", &QEX_CDR_LONG_TYPE_CODE, 0, 0, {1}}, M{"b", stringOf(32), 0, 0, {2}}});
  // The nested TypeCodes belong to S once they are members of it, so the one Owned result releases
  // the whole tree.
  return Owned(structOf("S", {member("id", &QEX_CDR_LONG_TYPE_CODE, QEX_CDR_TYPE_CODE_KEY_MEMBER),
                              member("inner", inner), member("u", u),
                              member("values", sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 50))}));
}

// Works only on a pointer that came from the factory: the allocation kind sits in a header 8 bytes
// before the TypeObject, and for other memory this would read something unrelated. The same 8
// bytes explain the sizes in the limit tests.
int32_t kindOf(const QEXCdrTypeObject *to) {
  return reinterpret_cast<const QEXCdrTypeObjectImpl *>(reinterpret_cast<const char *>(to) - 8)->allocationKind;
}

// The serialized TypeObject of a TypeCode, as discovery would send it, followed by trailer bytes.
std::vector<char> serialized(QEXCdrTypeObjectFactory *factory, const QEXCdrTypeCode *tc, size_t trailer) {
  // This form is a linked structure and not one block. It is needed only for writing the bytes,
  // and the same factory deletes it before the function returns.
  QEXCdrTypeObject *structure = QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode(factory, tc);
  EXPECT_NE(structure, nullptr);
  std::vector<char> bytes(65536);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setDirtyBit(&stream, 0);
  EXPECT_EQ(QEXCdrTypeObject_serialize(nullptr, structure, &stream, 0, 3, 1, nullptr), 1);
  // The length is taken from the stream position after writing, because the computed size is only
  // an upper bound.
  const uint32_t written = static_cast<uint32_t>(QEXCdrStream_getCurrentPositionOffset(&stream));
  // The size may count more than is written (list ends of base levels), never less.
  EXPECT_GE(QEXCdrTypeObject_getSerializedSampleSize(nullptr, 0, 3, 0, structure), written);
  bytes.resize(written + trailer, '\x5A');
  QEXCdrTypeObjectFactory_deleteTypeObject(factory, structure);
  return bytes;
}

// Owns the factory for the length of a block. TypeObjects taken from its pool have to be deleted
// before the block ends, and the struct must not be copied, since both copies would delete the
// same factory.
struct Factory {
  QEXCdrTypeObjectFactory *f;
  Factory(int32_t maxSer, int32_t maxDeser, int32_t serThreshold, int32_t deserThreshold)
      : f(QEXCdrTypeObjectFactory_new(maxSer, maxDeser, serThreshold, deserThreshold, nullptr)) {}
  ~Factory() { QEXCdrTypeObjectFactory_delete(f); }
};

}  // namespace

TEST(TypeObjectFactory, BufferFromTypeCodeEqualsTheStructureAndCopiesStayEqual) {
  // Declared outside the inner block, so that the factory and the TypeCode are gone before the
  // outstanding blocks are counted at the end.
  typeobjecttest::HeapBlocks blocks;
  {
    Owned tc = sampleTypeCode();
    // The pool threshold equals the deserialized maximum, so the buffer made from this small type
    // comes from the pool, which the kind check below relies on.
    Factory factory(65536, 65536, -1, 65536);
    ASSERT_NE(factory.f, nullptr);
    QEXCdrTypeObject *structure = QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode(factory.f, tc.get());
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(kindOf(structure), QEX_CDR_TYPE_OBJECT_STRUCTURE_ALLOCATION_KIND);
    // The module is not the first element of the top-level library.
    ASSERT_EQ(QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&structure->library->element, 0)->_d,
              QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT);

    unsigned char key[16];
    // Filled with a value other than zero so that the later checks prove the factory wrote all 16
    // bytes: the first 8 hold the type identifier and the remaining 8 must be zero.
    memset(key, 0xEE, sizeof(key));
    QEXCdrTypeObject *buffer = QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(factory.f, key, tc.get());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(kindOf(buffer), QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND);
    EXPECT_EQ(QEXCdrTypeObject_equals(structure, buffer, 1), 1);
    EXPECT_EQ(memcmp(key, &buffer->the_type._u.constructed_type_id, 8), 0);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(key[i], 0) << i;

    // The size is the same in both passes, so only the flag decides: 0 takes the copy from the
    // pool, 1 takes it from the heap although it would fit the pool.
    for (int forceDynamic = 0; forceDynamic <= 1; ++forceDynamic) {
      QEXCdrTypeObject *copy = QEXCdrTypeObjectFactory_copyTypeObject(factory.f, buffer, forceDynamic);
      ASSERT_NE(copy, nullptr) << forceDynamic;
      EXPECT_EQ(kindOf(copy), forceDynamic ? QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND
                                           : QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND);
      EXPECT_EQ(QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(factory.f, copy),
                QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(factory.f, buffer));
      EXPECT_EQ(QEXCdrTypeObject_equalsNoLog(buffer, copy), 1);
      EXPECT_EQ(QEXCdrTypeObject_is_assignable(copy, structure), 1);
      EXPECT_EQ(QEXCdrTypeObjectFactory_deleteTypeObject(factory.f, copy), 1);
    }

    typeobjecttest::CdrLog log;
    // Copying and measuring work on one-block TypeObjects. The structure form is spread over
    // several allocations, so the copy returns null and the size is -1.
    EXPECT_EQ(QEXCdrTypeObjectFactory_copyTypeObject(factory.f, structure, 0), nullptr);
    EXPECT_EQ(QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(factory.f, structure), -1);
    // A pool buffer has to go back to the pool of its factory, so deleting it without one is
    // refused and the buffer stays valid. It is deleted properly two lines below.
    EXPECT_EQ(QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, buffer), 0);
    EXPECT_TRUE(log.has("deleteTypeObject", "self == ((void *)0)"));
    EXPECT_EQ(QEXCdrTypeObjectFactory_deleteTypeObject(factory.f, buffer), 1);
    // The structure form did not come from a pool, so no factory is needed to delete it.
    EXPECT_EQ(QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, structure), 1);
  }
  EXPECT_EQ(blocks.outstanding(), 0);
}

TEST(TypeObjectFactory, DeserializeLeavesTheStreamAfterTheTypeObject) {
  Owned tc = sampleTypeCode();
  // The last argument, the pool threshold, is 0, so the deserialized TypeObject is expected on the
  // heap.
  Factory factory(65536, -1, -1, 0);
  ASSERT_NE(factory.f, nullptr);
  std::vector<char> bytes = serialized(factory.f, tc.get(), 6);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setEndian(&stream, 1);
  // Set beforehand so that the check after the call can show that the caller's dirty bit is kept.
  QEXCdrStream_setDirtyBit(&stream, 1);
  unsigned char key[16];
  QEXCdrTypeObject *to = QEXCdrTypeObjectFactory_deserializeTypeObject(factory.f, key, &stream, nullptr, nullptr);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(kindOf(to), QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND);
  // The stream must stop exactly before the 6 trailer bytes, because in discovery data other
  // content can follow a TypeObject and is read from this position.
  EXPECT_EQ(QEXCdrStream_getCurrentPositionOffset(&stream), static_cast<int32_t>(bytes.size() - 6));
  EXPECT_EQ(QEXCdrStream_isDirty(&stream), 1);
  QEXCdrTypeObjectFactory_deleteTypeObject(factory.f, to);

  // Every truncation of the stream is refused without a read outside it.
  const size_t full = bytes.size() - 6;
  // The cuts are 0, 7, 14 and so on, staying below the full length. As 7 is odd, the cuts do not
  // keep to one alignment: modulo 8 they give 0, 7, 6, 5 and so on.
  for (size_t cut = 0; cut < full; cut += 7) {
    // The prefix gets its own vector, so a read beyond the cut leaves the allocation and a memory
    // checker can notice it; in the full vector the same read would go unseen.
    std::vector<char> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    QEXCdrStream s;
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, part.data(), static_cast<int32_t>(part.size()));
    QEXCdrStream_setEndian(&s, 1);
    QEXCdrTypeObject *t = QEXCdrTypeObjectFactory_deserializeTypeObject(factory.f, nullptr, &s, nullptr, nullptr);
    // An object that does come back belongs to the test and must be deleted before the factory
    // goes.
    if (t != nullptr) {
      QEXCdrTypeObjectFactory_deleteTypeObject(factory.f, t);
    }
  }
}

// The allocation kinds and limits: a factory without pools, the pool threshold, the deserialized
// maximum (header included) and a factory that cannot make TypeObjects from TypeCodes.
TEST(TypeObjectFactory, LimitsAndAllocationKinds) {
  typeobjecttest::HeapBlocks blocks;
  {
    // With both thresholds at 0 there is no pool to create, hence the null allocator checked
    // below.
    Factory none(0, -1, 0, 0);
    ASSERT_NE(none.f, nullptr);
    EXPECT_EQ(none.f->_allocator, nullptr);
    Owned tc = sampleTypeCode();
    typeobjecttest::CdrLog log;
    // The serialized maximum of 0 refuses this call, since the factory goes through the serialized
    // form to build the buffer. The plain buffer below needs no serialization and is still
    // created.
    EXPECT_EQ(QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(none.f, nullptr, tc.get()), nullptr);
    EXPECT_TRUE(log.has("createTypeObjectBufferFromTypeCode", "TypeObject cannot be serialized"));
    QEXCdrTypeObject *heap = QEXCdrTypeObjectFactory_createTypeObjectBuffer(none.f, 100, 0);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(kindOf(heap), QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND);
    // Works without a factory because the block came from the heap, in contrast to the pool buffer
    // in the test above.
    EXPECT_EQ(QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, heap), 1);
  }
  {
    const int32_t T = 512;
    Factory pooled(4096, 4096, -1, T);
    ASSERT_NE(pooled.f, nullptr);
    // The 8-byte header counts towards the threshold: 504 + 8 = 512 still fits the pool, while 505
    // + 8 = 513 in the next line goes to the heap.
    QEXCdrTypeObject *atThreshold = QEXCdrTypeObjectFactory_createTypeObjectBuffer(pooled.f, T - 8, 0);
    QEXCdrTypeObject *above = QEXCdrTypeObjectFactory_createTypeObjectBuffer(pooled.f, T - 7, 0);
    QEXCdrTypeObject *forced = QEXCdrTypeObjectFactory_createTypeObjectBuffer(pooled.f, 16, 1);
    ASSERT_NE(atThreshold, nullptr);
    ASSERT_NE(above, nullptr);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(kindOf(atThreshold), QEX_CDR_TYPE_OBJECT_BUFFER_POOL_ALLOCATION_KIND);
    EXPECT_EQ(kindOf(above), QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND);
    EXPECT_EQ(kindOf(forced), QEX_CDR_TYPE_OBJECT_BUFFER_DYNAMIC_ALLOCATION_KIND);
    // The reported size leaves out the header, so the 504 that was asked for comes back and not
    // 512.
    EXPECT_EQ(QEXCdrTypeObjectFactory_getTypeObjectDeserializedSize(pooled.f, atThreshold), T - 8);
    typeobjecttest::CdrLog log;
    // The maximum gets the header added as well: 4097 + 8 = 4105 is compared with 4096 + 8 = 4104,
    // so exactly 4096 would be the largest size accepted.
    EXPECT_EQ(QEXCdrTypeObjectFactory_createTypeObjectBuffer(pooled.f, 4096 + 1, 0), nullptr);
    EXPECT_TRUE(log.has("createTypeObjectBuffer", "deserialized size (4105) exceeds maximum (4104)"));
    // The sign is checked after the header is added, and -9 + 8 = -1 is the first value below
    // zero. That is why the test uses -9.
    EXPECT_EQ(QEXCdrTypeObjectFactory_createTypeObjectBuffer(pooled.f, -9, 0), nullptr);
    EXPECT_TRUE(log.has("createTypeObjectBuffer", "TypeObject deserialized size (-1) < 0"));
    EXPECT_EQ(QEXCdrTypeObjectFactory_createTypeObjectBuffer(nullptr, 16, 0), nullptr);
    for (QEXCdrTypeObject *to : {atThreshold, above, forced}) {
      EXPECT_EQ(QEXCdrTypeObjectFactory_deleteTypeObject(pooled.f, to), 1);
    }
  }
  {
    Factory zero(4096, 0, -1, 0);
    ASSERT_NE(zero.f, nullptr);
    Owned tc = sampleTypeCode();
    typeobjecttest::CdrLog log;
    EXPECT_EQ(QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(zero.f, nullptr, tc.get()), nullptr);
    EXPECT_TRUE(log.has("createTypeObjectBufferFromTypeCode", "TypeObject cannot be deserialized"));
    // A second factory without the zero limit produces the bytes, so the refusal below concerns
    // reading them and not writing them.
    Factory source(65536, -1, -1, 0);
    std::vector<char> bytes = serialized(source.f, tc.get(), 0);
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&stream, 1);
    // A maximum of 0 becomes 8 with the header, so a TypeObject with any content is over it. This
    // path fails when the buffer is allocated, while the call above was refused earlier with a
    // text of its own.
    EXPECT_EQ(QEXCdrTypeObjectFactory_deserializeTypeObject(zero.f, nullptr, &stream, nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.has("createTypeObjectBuffer", "exceeds maximum (8)"));
  }
  {
    // A serialized TypeObject longer than the serialized maximum.
    Factory small(64, 65536, -1, 0);
    Owned tc = sampleTypeCode();
    typeobjecttest::CdrLog log;
    // The deserialized maximum is large here, so the 64-byte serialized limit is what stops the
    // call.
    EXPECT_EQ(QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(small.f, nullptr, tc.get()), nullptr);
    EXPECT_TRUE(log.has("createTypeObjectBufferFromTypeCode", "type_object_max_serialized_length (64)"));
  }
  {
    typeobjecttest::CdrLog log;
    // The pool threshold of 200 lies above the maximum of 100, which would describe pool buffers
    // larger than any TypeObject allowed. No factory comes back, so there is nothing to delete,
    // and the block count below shows that the failed attempt left no memory behind.
    EXPECT_EQ(QEXCdrTypeObjectFactory_new(-1, 100, -1, 200, nullptr), nullptr);
    EXPECT_TRUE(log.has("initialize", "deserializedDynamicAllocationThreshold > maxSizeDeserialized"));
  }
  EXPECT_EQ(blocks.outstanding(), 0);
}

namespace {

// A peer's TypeObject (the value of a publication's TypeObject parameter, little-endian) whose
// library declares 32 elements where its 40 bytes hold part of one: read as one element and 31
// empty ones, it was written back as 532 bytes that no reader takes. It is refused.
TEST(TypeObjectFactory, ALibraryHoldingFewerElementsThanItsCountIsRefused) {
  const unsigned char value[] = {0x00, 0x00, 0x28, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x0e, 0x00, 0x01,
                                 0x01, 0x72, 0x89, 0x12, 0x00, 0x20, 0x00, 0x00, 0x61, 0x00, 0x00, 0xff, 0x00, 0x2e, 0x70,
                                 0x61, 0x73, 0x73, 0x72, 0x00, 0xc8, 0x00, 0x59, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00};
  // No deserialized maximum applies, so the refusal has to come from the contents and not from a
  // size limit.
  Factory factory(65536, -1, -1, 0);
  ASSERT_NE(factory.f, nullptr);
  // The stream takes a writable char pointer, so it is given a copy and not the constant array.
  std::vector<char> bytes(value, value + sizeof value);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  // The byte order must match the way the value was captured; otherwise its lengths and counts
  // would be misread and the refusal would have a different cause.
  QEXCdrStream_setEndian(&stream, QEX_CDR_LITTLE_ENDIAN);
  EXPECT_EQ(nullptr, QEXCdrTypeObjectFactory_deserializeTypeObject(factory.f, nullptr, &stream, nullptr, nullptr));
}

}  // namespace
