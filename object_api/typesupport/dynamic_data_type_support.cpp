/*
 * Wraps a C DynamicData type support in an object that registers its type, handles samples and
 * makes typed endpoints. The constructors create support_ and the destructor frees it; if creation
 * fails it stays null, and the methods that need it answer with null or "precondition not met".
 * Registration stores a pointer to this object with the participant, so the object must outlive
 * the use of that registration. The proxy at the end offers the same registration to callers that
 * hold only a C participant.
 */
#include "korvane/object_dynamic_data_type_support.h"

#include <new>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_plugin.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_proxy_type_support.h"
#include "korvane/object_domain_participant.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/typesupport/dynamic_data_endpoints.h"

// A failed creation raises no error here; support_ is then null, and is_valid is how the caller
// finds out.
DDSDynamicDataTypeSupport::DDSDynamicDataTypeSupport(const DDS_TypeCode *type,
                                                     const DDS_DynamicDataTypeProperty_t &props)
    : support_(DDS_DynamicDataTypeSupport_new(type, &props)) {}

// Makes the support without a type code, from a maximum size and a keyed flag instead.
DDSDynamicDataTypeSupport::DDSDynamicDataTypeSupport(DDS_UnsignedLong max_size, DDS_Boolean keyed,
                                                     const DDS_DynamicDataTypeProperty_t &props)
    : support_(DDS_DynamicDataTypeSupport_new_raw(max_size, keyed, &props)) {}

DDSDynamicDataTypeSupport::~DDSDynamicDataTypeSupport() {
  // support_ is null when creation failed in the constructor, and then there is nothing to free.
  if (support_ != nullptr) {
    DDS_DynamicDataTypeSupport_delete(support_);
    support_ = nullptr;
  }
}

// Builds a temporary plugin, attaches this object to it and registers the plugin under type_name.
// The object is attached as a DDSTypeSupport pointer, so code that fetches it must read it back as
// that type.
DDS_ReturnCode_t DDSDynamicDataTypeSupport::register_type(DDSDomainParticipant *participant, const char *type_name) {
  if (participant == nullptr || type_name == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  // The plugin is built from the same plugin support that is passed to the registration call
  // below; the two have to belong together.
  PRESTypePlugin *plugin = DDS_DynamicDataTypePlugin_new(type_name, support_->_plugin_support);
  if (plugin == nullptr) return DDS_RETCODE_ERROR;
  // The participant copies the record, user data and all: its writers and readers find this
  // object there. It records no name and never deletes the object.
  PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(this));
  const DDS_ReturnCode_t result = DDS_DomainParticipant_register_type(participant->get_c_participantI(), type_name,
                                                                      plugin, support_->_plugin_support);
  // The plugin is deleted after success and failure alike, since the participant keeps its own
  // copy. It must live until the registration call has returned.
  DDS_DynamicDataTypePlugin_delete(plugin);
  return result;
}

// Leaves support_ in place, so the object can still make samples and be registered again.
DDS_ReturnCode_t DDSDynamicDataTypeSupport::unregister_type(DDSDomainParticipant *participant,
                                                            const char *type_name) {
  if (participant == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  return DDS_DynamicDataTypeSupport_unregister_type(support_, participant->get_c_participantI(), type_name);
}

DDS_Boolean DDSDynamicDataTypeSupport::is_valid() const {
  return support_ != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

const DDS_TypeCode *DDSDynamicDataTypeSupport::get_typecode() const {
  return support_ != nullptr ? DDS_DynamicDataTypeSupport_get_data_type(support_) : nullptr;
}

const char *DDSDynamicDataTypeSupport::get_type_name() const {
  return support_ != nullptr ? DDS_DynamicDataTypeSupport_get_type_name(support_) : nullptr;
}

// Samples made here go back through delete_data, which hands them to the same support.
DDS_DynamicData *DDSDynamicDataTypeSupport::create_data() {
  return support_ != nullptr ? DDS_DynamicDataTypeSupport_create_data(support_) : nullptr;
}

// The flag is ignored, as it is in the other _ex methods: each does exactly what its plain form
// does.
DDS_DynamicData *DDSDynamicDataTypeSupport::create_data_ex(DDS_Boolean) { return create_data(); }

DDS_ReturnCode_t DDSDynamicDataTypeSupport::delete_data(DDS_DynamicData *sample) {
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  return DDS_DynamicDataTypeSupport_delete_data(support_, sample);
}

DDS_ReturnCode_t DDSDynamicDataTypeSupport::delete_data_ex(DDS_DynamicData *sample, DDS_Boolean) {
  return delete_data(sample);
}

DDS_ReturnCode_t DDSDynamicDataTypeSupport::initialize_data(DDS_DynamicData *sample) {
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  return DDS_DynamicDataTypeSupport_initialize_data(support_, sample);
}

DDS_ReturnCode_t DDSDynamicDataTypeSupport::initialize_data_ex(DDS_DynamicData *sample, DDS_Boolean) {
  return initialize_data(sample);
}

DDS_ReturnCode_t DDSDynamicDataTypeSupport::finalize_data(DDS_DynamicData *sample) {
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  return DDS_DynamicDataTypeSupport_finalize_data(support_, sample);
}

DDS_ReturnCode_t DDSDynamicDataTypeSupport::finalize_data_ex(DDS_DynamicData *sample, DDS_Boolean) {
  return finalize_data(sample);
}

// The destination comes first and the source second, in this method as in the C call.
DDS_ReturnCode_t DDSDynamicDataTypeSupport::copy_data(DDS_DynamicData *dst, const DDS_DynamicData *src) {
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  return DDS_DynamicDataTypeSupport_copy_data(support_, dst, src);
}

// There is no return value, so on an object without a support the call prints nothing and does not
// report it.
void DDSDynamicDataTypeSupport::print_data(const DDS_DynamicData *sample) {
  if (support_ == nullptr) return;
  // Printing reads the sample only.
  DDS_DynamicDataTypeSupport_print_data(support_, const_cast<DDS_DynamicData *>(sample));
}

// Puts a typed reader over the given untyped one. Null means either that this object has no
// support or that the allocation failed.
DDSDataReader *DDSDynamicDataTypeSupport::create_datareaderI(DDSDataReader *reader) {
  if (support_ == nullptr) return nullptr;
  return DDSDynamicDataTypedReader_createI(reader);
}

// The support is checked before the reader, so an object without one refuses even a null reader;
// otherwise null gives OK and nothing is deleted.
DDS_ReturnCode_t DDSDynamicDataTypeSupport::delete_datareaderI(DDSDataReader *reader) {
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  if (reader != nullptr) DDSDynamicDataTypedReader_deleteI(reader);
  return DDS_RETCODE_OK;
}

DDSDataWriter *DDSDynamicDataTypeSupport::create_datawriterI(DDSDataWriter *writer) {
  if (support_ == nullptr) return nullptr;
  return DDSDynamicDataTypedWriter_createI(writer);
}

// Follows the same order as delete_datareaderI: first the support, then a null writer, which
// counts as success.
DDS_ReturnCode_t DDSDynamicDataTypeSupport::delete_datawriterI(DDSDataWriter *writer) {
  if (support_ == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  if (writer != nullptr) DDSDynamicDataTypedWriter_deleteI(writer);
  return DDS_RETCODE_OK;
}

// Goes from the C participant to its implementation object and from there to the C++ interface,
// because register_type works on the latter. Each step that yields null is logged under its own
// name and ends in an error.
DDS_ReturnCode_t DynamicDataProxyTypeSupport::registerType(DDS_DomainParticipant *participant,
                                                           const char *type_name) {
  static const char *const METHOD = "DDSDynamicDataProxyTypeSupport::registerType";
  constexpr uint32_t SUB = DDS_SUBMODULE_MASK_XML_ENTITY;
  DDSDomainParticipant_impl *impl = DDSDomainParticipant_impl::get_participant_implI(participant);
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DomainParticipant_Impl");
    return DDS_RETCODE_ERROR;
  }
  DDSDomainParticipant *wrapper = impl->as_interfaceI();
  if (wrapper == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DomainParticipant");
    return DDS_RETCODE_ERROR;
  }
  // The qualified name calls the base class version directly, without virtual dispatch. A null
  // type_name is turned away there as a bad parameter.
  return DDSDynamicDataTypeSupport::register_type(wrapper, type_name);
}

// On success the caller gets only the C record, and the proxy object behind it stays alive; on
// failure nothing is left allocated by this function's new.
DDS_ProxyTypeSupport *DDSDynamicDataProxyTypeSupport::createDynamicDataProxyTypeSupport(
    const DDS_TypeCode *type_code, const DDS_DynamicDataTypeProperty_t *property) {
  static const char *const METHOD = "DDSDynamicDataProxyTypeSupport::createDynamicDataProxyTypeSupport";
  constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
  // Without a property there is nothing to make the support from.
  DynamicDataProxyTypeSupport *proxy =
      property != nullptr ? new (std::nothrow) DynamicDataProxyTypeSupport(type_code, *property) : nullptr;
  DDS_ProxyTypeSupport *record = proxy != nullptr ? proxy->create() : nullptr;
  // One test covers three failures: no property, no memory for the proxy, or a create() that gave
  // null. With a null property, for example, proxy and record are both null, the delete does
  // nothing, and the failure is logged.
  if (record == nullptr) {
    delete static_cast<ProxyTypeSupport *>(proxy);
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DynamicDataProxyTypeSupport");
    return nullptr;
  }
  return record;
}
