// The typed writer and reader classes of the built-in types come with their templates: no test
// may reach a type support's creation slots until then (no writer or reader wrapper exists).
#include <gtest/gtest.h>

#include "object_api/typesupport/builtin_type_supports.h"

DDSDataWriter *DDSBuiltinTypedWriter_createI(DDSBuiltinTypeKind, DDSDataWriter *) {
  ADD_FAILURE() << "typed writers are not made yet";
  return nullptr;
}
void DDSBuiltinTypedWriter_deleteI(DDSDataWriter *) { ADD_FAILURE() << "typed writers are not made yet"; }
