// The typed readers of the built-in topics ("DCPSParticipant", "DCPSTopic", "DCPSPublication",
// "DCPSSubscription"), of the topic queries' service requests and of the built-in Octets,
// KeyedString and KeyedOctets types. An application gets a built-in topic's reader from the
// participant's built-in subscriber (lookup_datareader) and narrows it with its class's narrow.
//
// Ownership: as for every typed reader (korvane/object_typed_data_reader.h): each goes with its
// reader; lent samples stay the reader's until return_loan.
#pragma once

#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_topic_data_seq.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_service_request.h"
#include "korvane/object_typed_data_reader.h"

struct DDSParticipantBuiltinTopicDataReaderTraits {
  using Sample = DDS_ParticipantBuiltinTopicData;
  using Seq = DDS_ParticipantBuiltinTopicDataSeq;
  static constexpr const char *kTypeName = "DDS_ParticipantBuiltinTopicData";
};
struct DDSTopicBuiltinTopicDataReaderTraits {
  using Sample = DDS_TopicBuiltinTopicData;
  using Seq = DDS_TopicBuiltinTopicDataSeq;
  static constexpr const char *kTypeName = "DDS_TopicBuiltinTopicData";
};
struct DDSPublicationBuiltinTopicDataReaderTraits {
  using Sample = DDS_PublicationBuiltinTopicData;
  using Seq = DDS_PublicationBuiltinTopicDataSeq;
  static constexpr const char *kTypeName = "DDS_PublicationBuiltinTopicData";
};
struct DDSSubscriptionBuiltinTopicDataReaderTraits {
  using Sample = DDS_SubscriptionBuiltinTopicData;
  using Seq = DDS_SubscriptionBuiltinTopicDataSeq;
  static constexpr const char *kTypeName = "DDS_SubscriptionBuiltinTopicData";
};
struct DDSServiceRequestReaderTraits {
  using Sample = DDS_ServiceRequest;
  using Seq = DDS_ServiceRequestSeq;
  static constexpr const char *kTypeName = "DDS_ServiceRequest";
};
struct DDSOctetsReaderTraits {
  using Sample = DDS_Octets;
  using Seq = DDS_OctetsSeq;
  static constexpr const char *kTypeName = "DDS::Octets";
};
struct DDSKeyedStringReaderTraits {
  using Sample = DDS_KeyedString;
  using Seq = DDS_KeyedStringSeq;
  static constexpr const char *kTypeName = "DDS::KeyedString";
};
struct DDSKeyedOctetsReaderTraits {
  using Sample = DDS_KeyedOctets;
  using Seq = DDS_KeyedOctetsSeq;
  static constexpr const char *kTypeName = "DDS::KeyedOctets";
};

using DDSParticipantBuiltinTopicDataDataReader = TDataReader<DDSParticipantBuiltinTopicDataReaderTraits>;
using DDSTopicBuiltinTopicDataDataReader = TDataReader<DDSTopicBuiltinTopicDataReaderTraits>;
using DDSPublicationBuiltinTopicDataDataReader = TDataReader<DDSPublicationBuiltinTopicDataReaderTraits>;
using DDSSubscriptionBuiltinTopicDataDataReader = TDataReader<DDSSubscriptionBuiltinTopicDataReaderTraits>;
using DDSServiceRequestDataReader = TDataReader<DDSServiceRequestReaderTraits>;
using DDSOctetsDataReader = TDataReader<DDSOctetsReaderTraits>;

extern template class TDataReader<DDSParticipantBuiltinTopicDataReaderTraits>;
extern template class TDataReader<DDSTopicBuiltinTopicDataReaderTraits>;
extern template class TDataReader<DDSPublicationBuiltinTopicDataReaderTraits>;
extern template class TDataReader<DDSSubscriptionBuiltinTopicDataReaderTraits>;
extern template class TDataReader<DDSServiceRequestReaderTraits>;
extern template class TDataReader<DDSOctetsReaderTraits>;
extern template class TDataReader<DDSKeyedStringReaderTraits>;
extern template class TDataReader<DDSKeyedOctetsReaderTraits>;

// The keyed readers also name an instance by its key text alone: lookup_instance gives the handle
// of the key's instance (nil when there is none), get_key_value fills the caller's buffer, which
// must have room for the type's allocated key size (a null buffer: BAD_PARAMETER, nothing asked
// of the reader). The caller's key is only borrowed for the call.
class DDSKeyedStringDataReader : public TDataReader<DDSKeyedStringReaderTraits> {
 public:
  using Base = TDataReader<DDSKeyedStringReaderTraits>;
  explicit DDSKeyedStringDataReader(DDSDataReader *untyped_reader) : Base(untyped_reader) {}
  ~DDSKeyedStringDataReader() override = default;

  // The same object as a KeyedString reader; null (logged) for null and another type's reader.
  static DDSKeyedStringDataReader *narrow(DDSDataReader *reader);
  static DDSKeyedStringDataReader *createI(DDSDataReader *untyped_reader);
  static DDS_ReturnCode_t deleteI(DDSDataReader *reader);

  using Base::get_key_value;
  using Base::lookup_instance;
  virtual DDS_ReturnCode_t get_key_value(char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_InstanceHandle_t lookup_instance(const char *key);
};

class DDSKeyedOctetsDataReader : public TDataReader<DDSKeyedOctetsReaderTraits> {
 public:
  using Base = TDataReader<DDSKeyedOctetsReaderTraits>;
  explicit DDSKeyedOctetsDataReader(DDSDataReader *untyped_reader) : Base(untyped_reader) {}
  ~DDSKeyedOctetsDataReader() override = default;

  static DDSKeyedOctetsDataReader *narrow(DDSDataReader *reader);
  static DDSKeyedOctetsDataReader *createI(DDSDataReader *untyped_reader);
  static DDS_ReturnCode_t deleteI(DDSDataReader *reader);

  using Base::get_key_value;
  using Base::lookup_instance;
  virtual DDS_ReturnCode_t get_key_value(char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_InstanceHandle_t lookup_instance(const char *key);
};
