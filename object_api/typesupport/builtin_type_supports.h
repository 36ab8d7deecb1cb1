// The type supports of the built-in types: the four discovery types and the service request
// (registered with every participant at creation) and the four built-in data types (registered
// unless the participant's "dds.builtin_type.auto_register" property says otherwise). Each is a
// class of its own over one template; an object of it is the link between the type's registration
// with a participant and the typed writers and readers of its topics.
#pragma once

#include "korvane/dds_types.h"
#include "korvane/object_type_support.h"

struct PRESTypePlugin;
class DDSDomainParticipant;

// Which typed writer and reader classes a type support makes (defined with those classes).
enum class DDSBuiltinTypeKind {
  ParticipantBuiltinTopicData,
  TopicBuiltinTopicData,
  PublicationBuiltinTopicData,
  SubscriptionBuiltinTopicData,
  ServiceRequest,
  String,
  Octets,
  KeyedString,
  KeyedOctets,
};
DDSDataReader *DDSBuiltinTypedReader_createI(DDSBuiltinTypeKind kind, DDSDataReader *untyped_reader);
DDSDataWriter *DDSBuiltinTypedWriter_createI(DDSBuiltinTypeKind kind, DDSDataWriter *untyped_writer);
void DDSBuiltinTypedReader_deleteI(DDSDataReader *typed_reader);
void DDSBuiltinTypedWriter_deleteI(DDSDataWriter *typed_writer);

template <typename Traits>
class TTypeSupport : public DDSTypeSupport {
 public:
  TTypeSupport() = default;
  ~TTypeSupport() override = default;

  static const char *get_type_name();
  // Registers the type with participant under type_name. The participant keeps the object of
  // the first registration of a name; a later one's object is deleted before this returns.
  static DDS_ReturnCode_t register_type(DDSDomainParticipant *participant, const char *type_name);
  // Unregisters type_name, deleting the object the participant kept; OK for a name never
  // registered.
  static DDS_ReturnCode_t unregister_type(DDSDomainParticipant *participant, const char *type_name);

  DDSDataReader *create_datareaderI(DDSDataReader *reader) override {
    return DDSBuiltinTypedReader_createI(Traits::kKind, reader);
  }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *reader) override {
    if (reader != nullptr) DDSBuiltinTypedReader_deleteI(reader);
    return DDS_RETCODE_OK;
  }
  DDSDataWriter *create_datawriterI(DDSDataWriter *writer) override {
    return DDSBuiltinTypedWriter_createI(Traits::kKind, writer);
  }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *writer) override {
    if (writer != nullptr) DDSBuiltinTypedWriter_deleteI(writer);
    return DDS_RETCODE_OK;
  }
};

struct DDSParticipantBuiltinTopicDataTypeTraits;
struct DDSTopicBuiltinTopicDataTypeTraits;
struct DDSPublicationBuiltinTopicDataTypeTraits;
struct DDSSubscriptionBuiltinTopicDataTypeTraits;
struct DDSServiceRequestTypeTraits;
struct DDSStringTypeTraits;
struct DDSOctetsTypeTraits;
struct DDSKeyedStringTypeTraits;
struct DDSKeyedOctetsTypeTraits;

using DDSParticipantBuiltinTopicDataTypeSupport = TTypeSupport<DDSParticipantBuiltinTopicDataTypeTraits>;
using DDSTopicBuiltinTopicDataTypeSupport = TTypeSupport<DDSTopicBuiltinTopicDataTypeTraits>;
using DDSPublicationBuiltinTopicDataTypeSupport = TTypeSupport<DDSPublicationBuiltinTopicDataTypeTraits>;
using DDSSubscriptionBuiltinTopicDataTypeSupport = TTypeSupport<DDSSubscriptionBuiltinTopicDataTypeTraits>;
using DDSServiceRequestTypeSupport = TTypeSupport<DDSServiceRequestTypeTraits>;
using DDSStringTypeSupport = TTypeSupport<DDSStringTypeTraits>;
using DDSOctetsTypeSupport = TTypeSupport<DDSOctetsTypeTraits>;
using DDSKeyedStringTypeSupport = TTypeSupport<DDSKeyedStringTypeTraits>;
using DDSKeyedOctetsTypeSupport = TTypeSupport<DDSKeyedOctetsTypeTraits>;

// The nine are made once, with the built-in types.
extern template class TTypeSupport<DDSParticipantBuiltinTopicDataTypeTraits>;
extern template class TTypeSupport<DDSTopicBuiltinTopicDataTypeTraits>;
extern template class TTypeSupport<DDSPublicationBuiltinTopicDataTypeTraits>;
extern template class TTypeSupport<DDSSubscriptionBuiltinTopicDataTypeTraits>;
extern template class TTypeSupport<DDSServiceRequestTypeTraits>;
extern template class TTypeSupport<DDSStringTypeTraits>;
extern template class TTypeSupport<DDSOctetsTypeTraits>;
extern template class TTypeSupport<DDSKeyedStringTypeTraits>;
extern template class TTypeSupport<DDSKeyedOctetsTypeTraits>;
