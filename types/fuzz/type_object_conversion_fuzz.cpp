// Fuzz target over TypeObjects as a peer sends them, past the one-block deserializer: the first
// input byte picks the byte order (bit 0 set: little-endian), the rest is the TypeObject. What the
// factory reads is converted to a TypeCode, named, compared and matched against a local type, all
// of which must end and stay inside what was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "types/type_code.h"
#include "types/type_library.h"
#include "types/type_object_assignability.h"
#include "types/type_object_conversion.h"
#include "types/type_object_factory.h"

namespace {

int discard(const char *) { return 0; }

QEXCdrTypeObjectFactory *g_factory = nullptr;
QEXCdrTypeObject *g_local = nullptr;

// A local keyed type to match received TypeObjects against.
QEXCdrTypeObject *localType() {
  static QEXCdrTypeCodeMember members[2] = {};
  static char idName[] = "id";
  static char valueName[] = "value";
  static char typeName[] = "M::S";
  members[0]._name = idName;
  members[0]._typeCode = &QEX_CDR_LONG_TYPE_CODE;
  members[0]._flags = QEX_CDR_TYPE_CODE_KEY_MEMBER;
  members[0]._bits = QEX_CDR_NOT_BITFIELD;
  members[0]._representationCount = 1;
  members[1] = members[0];
  members[1]._name = valueName;
  members[1]._id = 1;
  members[1]._typeCode = &QEX_CDR_DOUBLE_TYPE_CODE;
  members[1]._flags = QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER;
  static QEXCdrTypeCode tc = {QEX_CDR_TK_STRUCT | QEX_CDR_TYPE_CODE_MUTABLE, 0, -1, typeName, nullptr, 0, 0, nullptr,
                              2, members, 0, nullptr};
  return QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode(nullptr, &tc);
}

// A serializable TypeCode is written to exactly its announced size, in both byte orders, and the
// bytes pass the check that a peer's type code gets. (They need not compare equal: a struct's
// written form carries no member ids, and the ids a peer gave need not be the positional ones.)
void writtenAgain(const QEXCdrTypeCode *tc) {
  uint32_t body = 0;
  if (!QEXCdrTypeCode_getSerializedBodySize(tc, 6, &body)) {
    __builtin_trap();  // serializable, so its size is known
  }
  std::vector<uint64_t> out((6u + body) / 8 + 1);  // 8-byte aligned
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    QEXCdrStream s;
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, reinterpret_cast<char *>(out.data()), static_cast<int32_t>(6u + body));
    QEXCdrStream_setEndian(&s, endian);
    uint32_t maxSize = 6u + body;
    uint32_t total = 0;
    if (!QEXCdrTypeCode_serializeTypeCode(nullptr, tc, &s, 0, 3, 1, &maxSize) ||
        QEXCdrStream_getCurrentPositionOffset(&s) != static_cast<int32_t>(6u + body) ||
        !QEXCdrTypeCode_validateStream(out.data(), 6u + body, &total) || total != 6u + body) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  QEXLog_setPrintFunction(&discard);
  g_factory = QEXCdrTypeObjectFactory_new(0, 1 << 20, 0, 0, nullptr);
  g_local = localType();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 0x10000) {
    return 0;
  }
  // The TypeObject's bytes in a block of exactly their length.
  std::vector<char> bytes(data + 1, data + size);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setEndian(&stream, data[0] & 1);
  unsigned char key[16];
  QEXCdrTypeObject *to = QEXCdrTypeObjectFactory_deserializeTypeObject(g_factory, key, &stream, nullptr, nullptr);
  if (to == nullptr) {
    return 0;
  }
  QEXCdrTypeCode *tc = nullptr;
  if (QEXCdrTypeObject_convertToTypeCode(to, &tc)) {
    uint8_t serializable = 0;
    if (QEXCdrTypeCode_is_serializable(tc, &serializable) && serializable) {
      writtenAgain(tc);
    }
    QEXCdrTypeCode_destroyTypeCode(tc);
  } else if (tc != nullptr) {
    __builtin_trap();  // a failed conversion hands nothing out
  }
  char name[QEX_CDR_TYPE_OBJECT_QUALIFIED_NAME_SIZE] = "";
  QEXCdrTypeObject_getQualifiedTypeName(to, name, QEX_CDR_TYPE_OBJECT_QUALIFIED_NAME_SIZE - 1);
  QEXCdrTypeObject_equals(to, to, 1);
  QEXCdrTypeObject_is_assignable(to, g_local);
  QEXCdrTypeObject_is_assignable(g_local, to);
  QEXCdrTypeObject *copy = QEXCdrTypeObjectFactory_copyTypeObject(g_factory, to, 1);
  if (copy != nullptr) {
    QEXCdrTypeObjectFactory_deleteTypeObject(g_factory, copy);
  }
  QEXCdrTypeObjectFactory_deleteTypeObject(g_factory, to);
  return 0;
}
