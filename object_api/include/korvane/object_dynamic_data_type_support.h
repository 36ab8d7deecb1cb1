// The DynamicData type support of the object interface: the link between a type known only at run
// time (a type code, or raw bytes of a maximum size) and the participants it is registered with,
// and the sample operations for DDS_DynamicData samples of that type.
//
// Ownership: unlike the type supports of the built-in types, a DDSDynamicDataTypeSupport stays its
// creator's. Registration stores the object in the registered plug-in and leaves it where it is;
// the participant never deletes it. Keep it alive while the type is registered and while writers
// or readers of its topics exist; unregister the type (or delete the participant) before deleting
// it. A second registration of a name already registered leaves the first one, and its object, in
// force.
//
// DynamicDataProxyTypeSupport is the one the participant factory makes for a type a configuration
// defines in XML; its record (see ProxyTypeSupport::create) owns it.
#pragma once

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"
#include "korvane/object_proxy_type_support.h"
#include "korvane/object_type_support.h"

class DDSDomainParticipant;

class DDSDynamicDataTypeSupport : public DDSTypeSupport {
 public:
  // A support for type (copied) with the property. When the type cannot be held by a sample (a
  // primitive or string kind) or the property is invalid, the object has no support: is_valid is
  // false and every operation gives its answer for a missing support.
  DDSDynamicDataTypeSupport(const DDS_TypeCode *type, const DDS_DynamicDataTypeProperty_t &props);
  // A support over raw bytes of at most max_size bytes, keyed or not: no type code, no type name.
  DDSDynamicDataTypeSupport(DDS_UnsignedLong max_size, DDS_Boolean keyed, const DDS_DynamicDataTypeProperty_t &props);
  ~DDSDynamicDataTypeSupport() override;

  // Registers the type under type_name with participant. BAD_PARAMETER for a null argument (no
  // message), PRECONDITION_NOT_MET without a support, ERROR when no plug-in can be made, else the
  // participant's result.
  DDS_ReturnCode_t register_type(DDSDomainParticipant *participant, const char *type_name);
  // Unregisters type_name from participant; this object stays.
  DDS_ReturnCode_t unregister_type(DDSDomainParticipant *participant, const char *type_name);

  DDS_Boolean is_valid() const;
  // Null without a support and for a raw-bytes type.
  const DDS_TypeCode *get_typecode() const;
  const char *get_type_name() const;

  // A new sample of the type and property; null without a support.
  DDS_DynamicData *create_data();
  DDS_DynamicData *create_data_ex(DDS_Boolean allocate_pointers);
  // OK; BAD_PARAMETER for a null sample; PRECONDITION_NOT_MET without a support.
  DDS_ReturnCode_t delete_data(DDS_DynamicData *sample);
  DDS_ReturnCode_t delete_data_ex(DDS_DynamicData *sample, DDS_Boolean delete_pointers);
  // OK; ERROR when the sample cannot be initialized; BAD_PARAMETER for null; PRECONDITION_NOT_MET
  // without a support.
  DDS_ReturnCode_t initialize_data(DDS_DynamicData *sample);
  DDS_ReturnCode_t initialize_data_ex(DDS_DynamicData *sample, DDS_Boolean allocate_pointers);
  DDS_ReturnCode_t finalize_data(DDS_DynamicData *sample);
  DDS_ReturnCode_t finalize_data_ex(DDS_DynamicData *sample, DDS_Boolean delete_pointers);
  // What DDS_DynamicData_copy gives; PRECONDITION_NOT_MET without a support.
  DDS_ReturnCode_t copy_data(DDS_DynamicData *dst, const DDS_DynamicData *src);
  // The sample on standard output; nothing without a support.
  void print_data(const DDS_DynamicData *sample);

  // The typed DynamicData reader and writer over the untyped ones: null without a support.
  DDSDataReader *create_datareaderI(DDSDataReader *reader) override;
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *reader) override;
  DDSDataWriter *create_datawriterI(DDSDataWriter *writer) override;
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *writer) override;

  // The function-interface support; null when its creation failed.
  DDS_DynamicDataTypeSupport *get_c_type_supportI() const { return support_; }

 private:
  DDS_DynamicDataTypeSupport *support_;
};

class DynamicDataProxyTypeSupport : public ProxyTypeSupport, private DDSDynamicDataTypeSupport {
 public:
  DynamicDataProxyTypeSupport(const DDS_TypeCode *type, const DDS_DynamicDataTypeProperty_t &props)
      : DDSDynamicDataTypeSupport(type, props) {}
  ~DynamicDataProxyTypeSupport() override = default;

  using ProxyTypeSupport::registerType;
  // Registers the DynamicData type under type_name with the participant's object-interface
  // wrapper; ERROR for a participant without one.
  DDS_ReturnCode_t registerType(DDS_DomainParticipant *participant, const char *type_name) override;

  // The DynamicData type support inside, as the participant's plug-in names it.
  DDSDynamicDataTypeSupport *get_dynamic_data_type_supportI() { return this; }
};
