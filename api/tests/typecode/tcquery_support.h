// Test helpers of the type-code queries: the record forms of a small set of types, built on the heap
// as the core builds run-time type codes (so that its destroyer frees them), each one's serialized
// form in both byte orders, and hand-written serialized type codes nested deeper than any writer
// would write them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvane/dds_typecode.h"
#include "types/tests/type_code_builder.h"

namespace tcquery {

using tctest::M;

// A sparse type code whose members carry representation arrays of their own, which the core's
// destroyer does not know: they are released first.
struct SparseDeleter {
  void operator()(QEXCdrTypeCode *tc) const {
    for (uint32_t i = 0; i < tc->_memberCount; ++i) {
      QEXCdrTypeCodeMember &m = tc->_members[i];
      if (m._representations != nullptr) {
        for (uint16_t j = 0; j < m._representationCount; ++j) {
          QEXCdrTypeCode *type = m._representations[j]._typeCode;
          if (type != m._typeCode && type != nullptr && !QEXCdrTypeCode_isPrimitive(type)) {
            QEXCdrTypeCode_destroyTypeCode(type);
          }
        }
        QEXOsapiHeap_freeArray(m._representations);
        m._representations = nullptr;
      }
    }
    QEXCdrTypeCode_destroyTypeCode(tc);
  }
};

struct Representation {
  int32_t id;
  QEXCdrTypeCode *type;
  int16_t bits = -1;
  uint8_t isPointer = 0;
};

// sparse name { one member per entry, each with its representations }.
inline QEXCdrTypeCode *sparseOf(const char *name, const std::vector<std::pair<const char *, std::vector<Representation>>> &members) {
  QEXCdrTypeCode *tc = tctest::newTypeCode(QEX_CDR_TK_SPARSE, name);
  tc->_typeCode = &QEX_CDR_NULL_TYPE_CODE;
  std::vector<M> plain;
  for (auto &m : members) {
    M d{m.first, m.second[0].type, m.second[0].id};
    d.bits = m.second[0].bits;
    d.isPointer = m.second[0].isPointer;
    plain.push_back(d);
  }
  tctest::setMembers(tc, plain);
  for (size_t i = 0; i < members.size(); ++i) {
    QEXCdrTypeCodeMember &m = tc->_members[i];
    const auto &reps = members[i].second;
    m._representationCount = static_cast<uint16_t>(reps.size());
    QEXOsapiHeap_allocateArray(&m._representations, reps.size(), "DDS_TypeCode_Representation");
    for (size_t j = 0; j < reps.size(); ++j) {
      m._representations[j]._id = reps[j].id;
      m._representations[j]._typeCode = reps[j].type;
      m._representations[j]._bits = reps[j].bits;
      m._representations[j]._isPointer = reps[j].isPointer;
    }
  }
  return tc;
}

// The three forms a query table runs on.
enum class Form { RECORD, SERIALIZED_LE, SERIALIZED_BE };
inline const char *formName(Form f) {
  return f == Form::RECORD ? "record" : f == Form::SERIALIZED_LE ? "serialized LE" : "serialized BE";
}

// Named type codes in record form and their serialized copies.
class TypeCodes {
 public:
  void add(const std::string &name, QEXCdrTypeCode *tc, bool sparse = false) {
    if (sparse) {
      sparse_[name] = std::unique_ptr<QEXCdrTypeCode, SparseDeleter>(tc);
    } else {
      owned_[name] = tctest::Owned(tc);
    }
    record_[name] = tc;
    int ok = 0;
    little_[name] = tctest::serialize(tc, 1, &ok);
    ASSERT_TRUE(ok) << "serializing " << name;
    big_[name] = tctest::serialize(tc, 0, &ok);
    ASSERT_TRUE(ok) << "serializing " << name;
  }
  // A type code that stays in record form only (a primitive's static record, or a part of another).
  void addRecordOnly(const std::string &name, QEXCdrTypeCode *tc) { record_[name] = tc; }

  QEXCdrTypeCode *record(const std::string &name) { return record_.at(name); }
  const DDS_TypeCode *get(const std::string &name, Form form) const {
    if (name == "null") return nullptr;
    if (form == Form::RECORD || little_.count(name) == 0) return record_.at(name);
    return tctest::asTypeCode(form == Form::SERIALIZED_LE ? little_.at(name) : big_.at(name));
  }
  std::vector<char> &serialized(const std::string &name) { return little_.at(name); }

 private:
  std::map<std::string, tctest::Owned> owned_;
  std::map<std::string, std::unique_ptr<QEXCdrTypeCode, SparseDeleter>> sparse_;
  std::map<std::string, QEXCdrTypeCode *> record_;
  std::map<std::string, std::vector<char>> little_;
  std::map<std::string, std::vector<char>> big_;
};

// A type code as a query answer: its kind and name, or "null".
inline std::string describe(const DDS_TypeCode *tc) {
  if (tc == nullptr) return "null";
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  if (!QEXCdrTypeCode_get_kind(tc, &kind)) return "?";
  std::string out = "tk" + std::to_string(static_cast<int>(kind));
  if (kind == QEX_CDR_TK_STRUCT || kind == QEX_CDR_TK_UNION || kind == QEX_CDR_TK_ENUM ||
      kind == QEX_CDR_TK_ALIAS || kind == QEX_CDR_TK_VALUE || kind == QEX_CDR_TK_SPARSE) {
    const char *name = QEXCdrTypeCode_get_name(tc);
    out += std::string(":") + (name != nullptr ? name : "?");
  }
  return out;
}
inline std::string describe(const char *text) { return text != nullptr ? text : "null"; }

// Serialized nesting written by hand, in the host's order: depth sequences of bound 5 around a long
// (or an unbounded string),
// each level a complete type code (kind word with the marker, 16-bit body length, bound, element),
// the element aligned to 4 from the start of the buffer.
inline std::vector<char> nestedSequences(int depth, QEXCdrTCKind innermost = QEX_CDR_TK_LONG) {
  // Built from the inside out: a long is 6 bytes; each sequence puts its kind word at 0, its body
  // length at 4, two bytes of padding, its bound at 8 and its element at 12.
  // The innermost type code: a primitive has an empty body; a string's body is its bound at 8.
  std::vector<char> inner(innermost == QEX_CDR_TK_STRING ? 12 : 6, 0);
  uint32_t word = static_cast<uint32_t>(innermost) | QEX_CDR_TYPE_CODE_STREAM_MARKER;
  memcpy(inner.data(), &word, 4);
  uint16_t body = static_cast<uint16_t>(inner.size() - 6);
  memcpy(inner.data() + 4, &body, 2);
  if (innermost == QEX_CDR_TK_STRING) {
    uint32_t bound = 0x7FFFFFFF;
    memcpy(inner.data() + 8, &bound, 4);
  }
  for (int level = 0; level < depth; ++level) {
    std::vector<char> outer(12, 0);
    uint32_t seq = QEX_CDR_TK_SEQUENCE | QEX_CDR_TYPE_CODE_STREAM_MARKER;
    memcpy(outer.data(), &seq, 4);
    uint32_t bound = 5;
    memcpy(outer.data() + 8, &bound, 4);
    outer.insert(outer.end(), inner.begin(), inner.end());
    uint16_t outerBody = static_cast<uint16_t>(outer.size() - 6);
    memcpy(outer.data() + 4, &outerBody, 2);
    inner.swap(outer);
  }
  return inner;
}

}  // namespace tcquery
