// Test helper: the class rows of the type elements for XmlTypeTestParser, and a plain root class
// standing in for a configuration document's root (not a `types` element).
#pragma once

#include <vector>

#include "api/tests/xml/xml_type_test_parser.h"
#include "api/tests/xml/xml_test_classes.h"
#include "api/xml/xml_type_enum.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_module.h"
#include "api/xml/xml_type_struct.h"
#include "api/xml/xml_type_union.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"

namespace korvane::test {

// Builds the rows that tell an XmlTypeTestParser how to handle an element: its tag, the functions
// run at its start and end tags, the ones that create, delete and save its object, and a few
// flags. typesRow and constRow give single rows, and allTypeRows starts from those two, appends
// the type elements and ends with a plain root. The two empty callbacks let that root be opened
// and closed without effect.
inline void ignoreStartTag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}
inline void ignoreEndTag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

// The flags are set by field name after the callbacks, so the row does not depend on the order in
// which the struct declares them.
inline XmlTypeClassRow typesRow() {
  XmlTypeClassRow row{"types", DDS_XMLTypes_on_start_tag, DDS_XMLTypes_on_end_tag, DDS_XMLTypes_new,
                      DDS_XMLTypes_delete, DDS_XMLTypes_save};
  row.reopenable = true;
  row.root = true;
  row.useDefaults = true;
  return row;
}

// Leaves the flags at the defaults of XmlTypeClassRow, unlike typesRow.
inline XmlTypeClassRow constRow() {
  return XmlTypeClassRow{"const", DDS_XMLConst_on_start_tag, DDS_XMLConst_on_end_tag, DDS_XMLConst_new,
                         DDS_XMLConst_delete, DDS_XMLConst_save};
}

// Every type class of a type file, with saves, and a plain "root" class.
inline std::vector<XmlTypeClassRow> allTypeRows() {
  std::vector<XmlTypeClassRow> rows{typesRow(), constRow()};
  // Captures rows by reference, so a call appends to the vector being returned. The last two
  // parameters are both bool: swapping them still compiles and gives the class the wrong
  // behaviour.
  auto add = [&rows](const char *tag, DDS_XMLExtensionClass_OnStartTagFunction start,
                     DDS_XMLExtensionClass_OnEndTagFunction end, DDS_XMLExtensionClass_NewObjectFunction create,
                     DDS_XMLExtensionClass_DeleteObjectFunction destroy, DDS_XMLExtensionClass_SaveFunction save,
                     bool defaults, bool reopenable) {
    XmlTypeClassRow row{tag, start, end, create, destroy, save};
    row.useDefaults = defaults;
    row.reopenable = reopenable;
    rows.push_back(row);
  };
  add("struct", DDS_XMLStruct_on_start_tag, DDS_XMLStruct_on_end_tag, DDS_XMLStruct_new, DDS_XMLStruct_delete,
      DDS_XMLStruct_save, true, false);
  add("valuetype", DDS_XMLValueType_on_start_tag, DDS_XMLValueType_on_end_tag, DDS_XMLValueType_new,
      DDS_XMLValueType_delete, DDS_XMLValueType_save, true, false);
  add("union", DDS_XMLUnion_on_start_tag, DDS_XMLUnion_on_end_tag, DDS_XMLUnion_new, DDS_XMLUnion_delete,
      DDS_XMLUnion_save, true, false);
  add("enum", DDS_XMLEnum_on_start_tag, DDS_XMLEnum_on_end_tag, DDS_XMLEnum_new, DDS_XMLEnum_delete,
      DDS_XMLEnum_save, false, false);
  add("typedef", DDS_XMLTypedef_on_start_tag, DDS_XMLTypedef_on_end_tag, DDS_XMLTypedef_new, DDS_XMLTypedef_delete,
      DDS_XMLTypedef_save, true, false);
  add("module", DDS_XMLModule_on_start_tag, DDS_XMLModule_on_end_tag, DDS_XMLModule_new, DDS_XMLModule_delete,
      DDS_XMLModule_save, false, true);
  // The save pointer is null, so this class brings no save function of its own.
  XmlTypeClassRow root{"root", ignoreStartTag, ignoreEndTag, newPlainTestObject, deletePlainTestObject, nullptr};
  root.root = true;
  rows.push_back(root);
  return rows;
}

}  // namespace korvane::test
