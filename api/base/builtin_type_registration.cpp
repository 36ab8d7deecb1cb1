/*
 * Walks a constant table of the built-in types and registers each with the participant under the
 * name its own type support reports, stopping at the first failure.
 */
#include "api/base/builtin_type_registration.h"

#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"

DDS_ReturnCode_t DDS_DomainParticipant_register_builtin_typesI(DDS_DomainParticipant *participant) {
  using Register = DDS_ReturnCode_t (*)(DDS_DomainParticipant *, const char *);
  // Holds the function that gives the name, not the name itself, so the table can be constexpr and
  // the name is fetched at registration.
  struct BuiltinType {
    Register registerType;
    const char *(*typeName)();
  };
  static constexpr BuiltinType kTypes[] = {
      {DDS_StringTypeSupport_register_type, DDS_StringTypeSupport_get_type_name},
      {DDS_OctetsTypeSupport_register_type, DDS_OctetsTypeSupport_get_type_name},
      {DDS_KeyedStringTypeSupport_register_type, DDS_KeyedStringTypeSupport_get_type_name},
      {DDS_KeyedOctetsTypeSupport_register_type, DDS_KeyedOctetsTypeSupport_get_type_name},
  };
  for (const BuiltinType &type : kTypes) {
    const DDS_ReturnCode_t result = type.registerType(participant, type.typeName());
    if (result != DDS_RETCODE_OK) {
      // Types registered earlier in the walk are not unregistered here; the caller gets a
      // participant with only some of them.
      return result;
    }
  }
  return DDS_RETCODE_OK;
}
