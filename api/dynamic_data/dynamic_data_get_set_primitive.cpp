// The end of a member path: one get or set of a primitive, enumeration, string or wide-string
// member, through the typed operation the operation record names.
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_log.h"

namespace {

// Turns an operation record chosen at run time into a call on the typed accessor of its kind, and
// passes that accessor's return code back unchanged. The switch in the entry function fixes the C
// type and the getter and setter pair. getSet then picks the direction and moves one value through
// slot 0 of the output or input array. Strings and wide strings bypass getSet, because their
// values travel as pointers and a get also needs a size slot. Kinds with no single value end in an
// error before the sample is touched.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

// Slot 0 of a value array (null for a missing array: the typed operation reports the null value).
void *slot(void **params) { return params != nullptr ? params[0] : nullptr; }
// The input overload keeps the const, so a set cannot write through the caller's value.
const void *slot(const void **params) { return params != nullptr ? params[0] : nullptr; }

// T must fit both function pointer types, so a getter paired with the setter of another type does
// not compile. A get lets the accessor write straight into the caller's slot, which must therefore
// have room for a whole T.
template <typename T>
DDS_ReturnCode_t getSet(DDS_DynamicData *self, void **outParams, const void **inParams, const char *member_name,
                        DDS_Long member_id, bool get,
                        DDS_ReturnCode_t (*getter)(DDS_DynamicData *, T *, const char *, DDS_Long),
                        DDS_ReturnCode_t (*setter)(DDS_DynamicData *, const char *, DDS_Long, T)) {
  if (get) {
    return getter(self, static_cast<T *>(slot(outParams)), member_name, member_id);
  }
  // The setter takes its value by copy, so a null has to be caught here, before the read. The get
  // branch can pass a null on, because the getter checks its output pointer itself.
  const void *in = slot(inParams);
  if (in == nullptr) {
    DDSLog_error(SUB, "DDS_DynamicData_getSetPrimitive", &DDS_LOG_BAD_PARAMETER_s, "value");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  T value;
  // Copying bytes instead of dereferencing a cast pointer keeps this valid when the void pointer
  // is not aligned for T.
  memcpy(&value, in, sizeof(T));  // the value at its kind's width
  return setter(self, member_name, member_id, value);
}

}  // namespace

DDS_ReturnCode_t DDS_DynamicData_getSetPrimitive(DDS_DynamicData *self, void **outParams, void **inOutParams,
                                                 const void **inParams, const char *member_name,
                                                 DDS_Long member_id, DDS_DynamicDataOperation opKind) {
  // Each operation code other than GET is carried out as a set, so a new operation would need its
  // own branch here.
  const bool get = opKind.operation == DDS_DYNAMIC_DATA_OPERATION_GET;
  // The kind selects the accessor and need not equal the member's stored kind. For example, a LONG
  // get on a short member calls DDS_DynamicData_get_long, which accepts the short and widens it.
  switch (opKind.kind) {
    case DDS_TK_SHORT:
      return getSet<DDS_Short>(self, outParams, inParams, member_name, member_id, get, &DDS_DynamicData_get_short,
                               &DDS_DynamicData_set_short);
    case DDS_TK_LONG:
    // Enumerations share the long accessors: the value is handled as a DDS_Long, and the long
    // getter also accepts members of enumeration kind.
    case DDS_TK_ENUM:
      return getSet<DDS_Long>(self, outParams, inParams, member_name, member_id, get, &DDS_DynamicData_get_long,
                              &DDS_DynamicData_set_long);
    case DDS_TK_USHORT:
      return getSet<DDS_UnsignedShort>(self, outParams, inParams, member_name, member_id, get,
                                       &DDS_DynamicData_get_ushort, &DDS_DynamicData_set_ushort);
    case DDS_TK_ULONG:
      return getSet<DDS_UnsignedLong>(self, outParams, inParams, member_name, member_id, get,
                                      &DDS_DynamicData_get_ulong, &DDS_DynamicData_set_ulong);
    case DDS_TK_FLOAT:
      return getSet<DDS_Float>(self, outParams, inParams, member_name, member_id, get, &DDS_DynamicData_get_float,
                               &DDS_DynamicData_set_float);
    case DDS_TK_DOUBLE:
      return getSet<DDS_Double>(self, outParams, inParams, member_name, member_id, get, &DDS_DynamicData_get_double,
                                &DDS_DynamicData_set_double);
    case DDS_TK_BOOLEAN:
      return getSet<DDS_Boolean>(self, outParams, inParams, member_name, member_id, get,
                                 &DDS_DynamicData_get_boolean, &DDS_DynamicData_set_boolean);
    case DDS_TK_CHAR:
      return getSet<DDS_Char>(self, outParams, inParams, member_name, member_id, get, &DDS_DynamicData_get_char,
                              &DDS_DynamicData_set_char);
    case DDS_TK_OCTET:
      return getSet<DDS_Octet>(self, outParams, inParams, member_name, member_id, get, &DDS_DynamicData_get_octet,
                               &DDS_DynamicData_set_octet);
    case DDS_TK_LONGLONG:
      return getSet<DDS_LongLong>(self, outParams, inParams, member_name, member_id, get,
                                  &DDS_DynamicData_get_longlong, &DDS_DynamicData_set_longlong);
    case DDS_TK_ULONGLONG:
      return getSet<DDS_UnsignedLongLong>(self, outParams, inParams, member_name, member_id, get,
                                          &DDS_DynamicData_get_ulonglong, &DDS_DynamicData_set_ulonglong);
    case DDS_TK_LONGDOUBLE:
      return getSet<DDS_LongDouble>(self, outParams, inParams, member_name, member_id, get,
                                    &DDS_DynamicData_get_longdouble, &DDS_DynamicData_set_longdouble);
    case DDS_TK_WCHAR:
      return getSet<DDS_Wchar>(self, outParams, inParams, member_name, member_id, get, &DDS_DynamicData_get_wchar,
                               &DDS_DynamicData_set_wchar);
    // A string get uses two arrays: the output slot is the address of the caller's string pointer,
    // and the in-out slot is the address of the size. The cases outside the two string kinds
    // ignore inOutParams.
    case DDS_TK_STRING:
      if (get) {
        return DDS_DynamicData_get_string(self, static_cast<char **>(slot(outParams)),
                                          static_cast<DDS_UnsignedLong *>(slot(inOutParams)), member_name, member_id);
      }
      // For a set the slot is the string pointer itself, not the address of one, so nothing is
      // copied here, and a null goes on to the setter unchecked.
      return DDS_DynamicData_set_string(self, member_name, member_id, static_cast<const char *>(slot(inParams)));
    case DDS_TK_WSTRING:
      if (get) {
        return DDS_DynamicData_get_wstring(self, static_cast<DDS_Wchar **>(slot(outParams)),
                                           static_cast<DDS_UnsignedLong *>(slot(inOutParams)), member_name,
                                           member_id);
      }
      return DDS_DynamicData_set_wstring(self, member_name, member_id, static_cast<const DDS_Wchar *>(slot(inParams)));
    // The kinds listed here fail without a log entry, while the default branch logs before it
    // returns the same code. Moving a kind between the two groups changes only what is logged.
    case DDS_TK_NULL:
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
    case DDS_TK_ALIAS:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE:
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
    case 0x2000:
    case 0x4000:
      return DDS_RETCODE_ERROR;
    default:
      DDSLog_error(SUB, "DDS_DynamicData_getSetPrimitive", &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s,
                   "not a primitive");
      return DDS_RETCODE_ERROR;
  }
}
