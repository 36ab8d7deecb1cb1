// Test fixture for the struct, value-type, module and typedef classes: a type parser that knows
// `types` (the root, written back with its children), `const`, `module`, `enum`, `struct`,
// `valuetype`, `sparse_valuetype` and `typedef`, with the helper's defaults record as user data where the type
// classes take one. Every test checks that a freed tree leaves no heap block behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_type_test_parser.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_module.h"
#include "api/xml/xml_type_struct.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

namespace korvane::test {

// Heap monitoring must be on before the middleware allocates anything.
inline const bool g_xmlTypeStructMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

inline std::vector<XmlTypeClassRow> structTestRows() {
  std::vector<XmlTypeClassRow> rows;
  rows.push_back({"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new, DDS_XMLTypes_delete,
                  DDS_XMLTypes_save, nullptr, true, true, true});
  rows.push_back({"const", DDS_XMLConst_on_start_tag, DDS_XMLConst_on_end_tag, DDS_XMLConst_new, DDS_XMLConst_delete,
                  DDS_XMLConst_save, nullptr, true, false, false});
  rows.push_back({"module", DDS_XMLModule_on_start_tag, DDS_XMLModule_on_end_tag, DDS_XMLModule_new,
                  DDS_XMLModule_delete, DDS_XMLModule_save, nullptr, true, false, false});
  rows.push_back({"enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new, DDS_XMLEnum_delete,
                  DDS_XMLEnum_save, nullptr, true, false, false});
  rows.push_back({"struct", DDS_XMLStruct_on_start_tag, DDS_XMLStruct_on_end_tag, DDS_XMLStruct_new,
                  DDS_XMLStruct_delete, DDS_XMLStruct_save, nullptr, true, false, true});
  rows.push_back({"valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
                  DDS_XMLValueType_delete, DDS_XMLValueType_save, nullptr, true, false, true});
  rows.push_back({"sparse_valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag,
                  DDS_XMLValueType_new, DDS_XMLValueType_delete, DDS_XMLValueType_save, nullptr, true, false, true});
  rows.push_back({"typedef", DDS_XMLTypedef_on_start_tag, DDS_XMLTypedef_on_end_tag, DDS_XMLTypedef_new,
                  DDS_XMLTypedef_delete, DDS_XMLTypedef_save, nullptr, true, false, true});
  return rows;
}

class XmlTypeStructFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_xmlTypeStructMonitoring);
    // The placeholder type is made once, on first use, and lives as long as the process.
    ASSERT_NE(DDS_XMLTypeCode_get_unresolved_typecode(), nullptr);
    baseline_ = xmlTypeHeapBlocksInUse();
    parser_ = new XmlTypeTestParser(structTestRows());
    ASSERT_TRUE(parser_->ok());
  }
  void TearDown() override {
    delete parser_;
    parser_ = nullptr;
    EXPECT_EQ(xmlTypeHeapBlocksInUse(), baseline_);
  }

  // Parses "<types>" + body + "</types>"; the root or null.
  DDS_XMLObject *parseTypes(const std::string &body) {
    const std::string document = "<types>" + body + "</types>";
    return parser_->parse(document.c_str());
  }
  DDS_TypeCode *typeCode(const char *name) const { return parser_->typeCode(name); }
  DDS_XMLTypeCode *typeObject(const char *name) const {
    return reinterpret_cast<DDS_XMLTypeCode *>(parser_->lookup(name));
  }
  // The whole tree written back.
  std::string saveTree() const {
    SaveBuffer out;
    DDS_XMLObject_save(parser_->root(), &out.context);
    EXPECT_EQ(out.context.failed, 0);
    return out.text();
  }

  DDS_TypeCodeFactory *factory() const { return DDS_TypeCodeFactory_get_instance(); }

  XmlTypeTestParser *parser_ = nullptr;
  int64_t baseline_ = 0;
};

// Owns a type code made by the test with the factory.
struct OwnedTypeCode {
  explicit OwnedTypeCode(DDS_TypeCode *tc = nullptr) : typeCode(tc) {}
  ~OwnedTypeCode() {
    if (typeCode != nullptr) DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), typeCode, nullptr);
  }
  OwnedTypeCode(const OwnedTypeCode &) = delete;
  OwnedTypeCode &operator=(const OwnedTypeCode &) = delete;
  DDS_TypeCode *typeCode;
};

inline bool typeCodesEqual(const DDS_TypeCode *left, const DDS_TypeCode *right) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  return left != nullptr && right != nullptr && DDS_TypeCode_equal(left, right, &ex) && ex == DDS_EXCEPTION_NONE;
}

}  // namespace korvane::test
