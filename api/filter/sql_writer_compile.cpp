// Writer compile: the reader's expression compiled by the SQL filter's own compile entry, then
// kept as that reader's writer-side filter when it qualifies. The first compilation also gives the
// writer a deserialization support of its own when the settings ask for type plug-ins: its
// presence is what lets the writer answer for serialized samples.
#include "api/filter/sql_writer.h"

#include <new>

#include "api/base/api_log.h"
#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_layout.h"
#include "api/filter/sql_program.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr const char *COMPILE = "DDS_SqlFilter_writerCompile";

const QEXLogMessage WRITER_COMPILE_FAILURE_d = {QEXLog_makeId(M, 0x2C, 0x20),
                                                "SQL compiler failed with error-code: %d\n"};
const QEXLogMessage WRITER_COMPILE_CREATE_FAILURE_s = {QEXLog_makeId(M, 0x2C, 0x21), "!create %s\n"};
const QEXLogMessage WRITER_COMPILE_GET_FAILURE_s = {QEXLog_makeId(M, 0x2C, 0x22), "!get %s\n"};

// The layout's alignments from the settings, a zero entry standing for its default. The settings
// are shared by every compilation of the class: they are only read.
DDS_SqlTypeSupportAlignmentQos alignmentOf(const DDS_SqlFilterGeneratorQos *settings) {
  DDS_UnsignedShort a[8];
  for (int i = 0; i < 8; ++i) {
    a[i] = settings->align_qos[i] != 0 ? settings->align_qos[i] : DDS_SQLFILTER_ALIGNMENT_DEFAULTS[i];
  }
  return DDS_SqlTypeSupportAlignmentQos{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
}

// Gives the buffer's sample the user type's default value.
bool initializeSample(DDS_SqlTypeSupport *support) {
  const DDS_SqlTypePlugin *user = support->type_plugin->sample_plugin;
  char *sample = support->sample;
  return user != nullptr && sample != nullptr && user->get_buffer(user, sample, 0, DDS_BOOLEAN_FALSE) &&
         DDS_SqlTypeSupport_initialize_sample(user, sample, 0, DDS_BOOLEAN_FALSE);
}

// The writer's deserialization support for the filter sample of type_code; null (logged) on
// failure, with everything made on the way released.
DDS_SqlTypeSupport *newTypeSupport(const DDS_SqlFilterGeneratorQos *settings, const DDS_TypeCode *type_code) {
  DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
  if (map == nullptr) {
    DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_CREATE_FAILURE_s, "global_map");
    return nullptr;
  }
  DDS_SqlTypeSupport *support = nullptr;
  if (QEXOsapiHeap_allocateStructure(&support, "struct DDS_SqlTypeSupport") == nullptr) {
    DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_CREATE_FAILURE_s, "sql type plugin");
    DDS_SqlTypeSupportGlobalUnionMap_delete(map);
    return nullptr;
  }
  new (support) DDS_SqlTypeSupport();
  DDS_TypeCodeFactory *factory = DDS_TypeCodeFactory_get_instance();
  DDS_TypeCode *filterSample = nullptr;
  DDS_SqlTypeSupport_DynamicType *type = nullptr;
  bool made = false;
  if (factory == nullptr) {
    DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_GET_FAILURE_s, "typecode factory");
  } else if ((filterSample = DDS_SqlFilter_create_filter_sample_typecode(type_code)) == nullptr) {
    DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_GET_FAILURE_s, "filter sample typeCode");
  } else {
    const DDS_SqlTypeSupportAlignmentQos align = alignmentOf(settings);
    if ((type = DDS_SqlTypeSupport_create_dynamic_type(filterSample, &align, map)) == nullptr) {
      DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_CREATE_FAILURE_s, "dynamic type");
    } else if (!DDS_SqlTypeSupport_create_for_filter_sample(support, map, type, &settings->deserialized_sample)) {
      DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_CREATE_FAILURE_s, "dynamic type plugin");
    } else if (!initializeSample(support)) {
      DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_CREATE_FAILURE_s, "dynamic type plugin");
      DDS_SqlTypeSupport_finalize(support);
    } else {
      made = true;
    }
  }
  if (type != nullptr) {
    DDS_SqlTypeSupport_delete_dynamic_type(type);
  }
  if (filterSample != nullptr) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(factory, filterSample, &ex);
  }
  if (!made) {
    support->~DDS_SqlTypeSupport();
    QEXOsapiHeap_freeStructure(support);
    DDS_SqlTypeSupportGlobalUnionMap_delete(map);
    return nullptr;
  }
  support->union_map = map;
  return support;
}

}  // namespace

void DDS_SqlFilterWriter_deleteTypeSupportI(DDS_SqlTypeSupport *support) {
  if (support == nullptr) {
    return;
  }
  DDS_SqlTypeSupportGlobalUnionMap *map = support->union_map;
  DDS_SqlTypeSupport_finalize(support);
  support->~DDS_SqlTypeSupport();
  QEXOsapiHeap_freeStructure(support);
  if (map != nullptr) {
    DDS_SqlTypeSupportGlobalUnionMap_delete(map);
  }
}

DDS_ReturnCode_t DDS_SqlFilter_writerCompile(void *filter_data, void *writer_filter_data,
                                             DDS_SqlFilterExpressionProperty *property, const char *expression,
                                             const DDS_StringSeq *parameters, const DDS_TypeCode *type_code,
                                             const char *type_class_name, const DDS_Cookie_t *cookie) {
  auto *writer = static_cast<DDS_SqlFilterWriterFilterData *>(writer_filter_data);
  void *compiled = nullptr;
  const DDS_ReturnCode_t result =
      DDS_SqlFilter_compile(filter_data, &compiled, expression, parameters, type_code, type_class_name, nullptr);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, COMPILE, &WRITER_COMPILE_FAILURE_d, static_cast<int>(result));
    compiled = nullptr;
  }
  const auto *settings = static_cast<const DDS_SqlFilterGeneratorQos *>(filter_data);
  if (compiled != nullptr && writer != nullptr && writer->type_support == nullptr && settings != nullptr &&
      settings->create_type_plugin != 0) {
    writer->type_support = newTypeSupport(settings, type_code);
    if (writer->type_support == nullptr) {
      DDS_SqlFilter_finalize(filter_data, compiled);
      compiled = nullptr;
    }
  }
  return DDS_SqlFilter_writerAdoptProgramI(filter_data, writer, property,
                                           static_cast<DDS_SqlFilterProgram *>(compiled), cookie);
}
