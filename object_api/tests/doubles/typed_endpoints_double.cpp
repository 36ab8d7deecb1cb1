// The typed reader classes of the built-in types come with their template: no test may reach a
// type support's reader slots until then (no reader wrapper exists).
#include <gtest/gtest.h>

#include "object_api/typesupport/builtin_type_supports.h"

DDSDataReader *DDSBuiltinTypedReader_createI(DDSBuiltinTypeKind, DDSDataReader *) {
  ADD_FAILURE() << "typed readers are not made yet";
  return nullptr;
}
void DDSBuiltinTypedReader_deleteI(DDSDataReader *) { ADD_FAILURE() << "typed readers are not made yet"; }
