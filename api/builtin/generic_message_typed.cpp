// The typed reader, writer and type support of the participant generic message.
#include "api/builtin/generic_message.h"
#include "api/builtin/typed_endpoints.h"
#include "korvane/dds_generic_message_endpoints.h"

namespace {
struct GenericMessageReaderTraits {
  using Reader = DDS_ParticipantGenericMessageDataReader;
  using Sample = DDS_ParticipantGenericMessage;
  using Seq = DDS_ParticipantGenericMessageSeq;
  static constexpr const char *kTypeName = "ParticipantGenericMessage";
  static constexpr const TDataReaderLogNames *kLogNames = &kTDataReaderLogNames;
  static constexpr bool kNextSampleIsText = false;
  DDS_TYPED_SEQUENCE_TRAITS(DDS_ParticipantGenericMessageSeq)
};

struct GenericMessageWriterTraits {
  using Writer = DDS_ParticipantGenericMessageDataWriter;
  using Sample = DDS_ParticipantGenericMessage;
  static constexpr const char *kTypeName = "ParticipantGenericMessage";
};

struct GenericMessageSupportTraits {
  DDS_TYPED_TYPE_SUPPORT_TRAITS(DDS_ParticipantGenericMessage)
};
}  // namespace

DDS_TYPED_DATA_READER_DEFINE_COMMON(DDS_ParticipantGenericMessageDataReader, GenericMessageReaderTraits)
DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DEFINE(DDS_ParticipantGenericMessageDataReader,
                                                 GenericMessageReaderTraits)
DDS_TYPED_DATA_WRITER_DEFINE(DDS_ParticipantGenericMessageDataWriter, GenericMessageWriterTraits)
DDS_TYPED_TYPE_SUPPORT_DEFINE(DDS_ParticipantGenericMessageTypeSupport, GenericMessageSupportTraits)
