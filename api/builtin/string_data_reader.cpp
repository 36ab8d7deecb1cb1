// The typed reader of "DDS::String". Its operations log under their own names, and its
// next-sample pair refuses a null character buffer itself before the reader copies the text
// into it.
#include "api/builtin/typed_endpoints.h"
#include "api/seq/string_seq.h"
#include "korvane/dds_string_data_reader.h"

const QEXLogMessage dds_typed_detail::FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0xB0, 0x00), "!%s\n"};

namespace {
constexpr TDataReaderLogNames kStringReaderLogNames = {
    "DDS_StringDataReader_narrow",
    "DDS_StringDataReader_as_datareader",
    "DDS_StringDataReader_return_loan",
    "DDS_StringDataReader_read_or_take",
    "DDS_StringDataReader_read_or_take_w_conditionI",
    "DDS_StringDataReader_read_or_take_next_sampleI",
    "DDS_StringDataReader_read_or_take_instanceI",
    "DDS_StringDataReader_read_or_take_instance_w_conditionI",
    "DDS_StringDataReader_read_or_take_next_instanceI",
    "DDS_StringDataReader_read_or_take_next_instance_w_conditionI",
};

struct StringReaderTraits {
  using Reader = DDS_StringDataReader;
  using Sample = char *;
  using Seq = DDS_StringSeq;
  static constexpr const char *kTypeName = "DDS::String";
  static constexpr const TDataReaderLogNames *kLogNames = &kStringReaderLogNames;
  static constexpr bool kNextSampleIsText = true;
  DDS_TYPED_SEQUENCE_TRAITS(DDS_StringSeq)
};
}  // namespace

DDS_TYPED_DATA_READER_DEFINE_COMMON(DDS_StringDataReader, StringReaderTraits)
