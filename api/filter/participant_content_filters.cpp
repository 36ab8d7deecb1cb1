// The participant's content filter operations: registering, looking up, listing and
// unregistering filter classes, the built-in classes, content-filtered topics and multitopics.
#include "api/filter/participant_content_filters.h"

#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity_listing.h"
#include "api/domain/entity.h"
#include "api/domain/participant_deletion.h"
#include "api/filter/content_filter_names.h"
#include "api/filter/content_filtered_topic.h"
#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_priority.h"
#include "api/filter/sql_symbol.h"
#include "api/filter/sql_writer.h"
#include "containers/logger.h"
#include "containers/string.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_sql_filter.h"
#include "platform/heap.h"
#include "platform/string_utility.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/topics/participant_local_topics.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The participant's content filter operations' own log group.
constexpr uint32_t GROUP = 0x9A;

const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, GROUP, 0x00), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_TWO_TEXTS_ss = {QEXLog_makeId(M, GROUP, 0x01), "!%s%s\n"};
const QEXLogMessage LOG_CREATED_TOPIC_ss = {QEXLog_makeId(M, GROUP, 0x02), "created topic: topic=%s, type=%s\n"};
const QEXLogMessage LOG_UNSUPPORTED = {QEXLog_makeId(M, GROUP, 0x03), "unsupported\n"};
const QEXLogMessage LOG_NOT_ENABLED = {QEXLog_makeId(M, GROUP, 0x04), "not enabled\n"};
const QEXLogMessage LOG_NAME_IN_USE_s = {QEXLog_makeId(M, GROUP, 0x05), "ERROR: topic name in use: %s\n"};

const char *const MIN_BUFFER_SIZE_PROPERTY = "dds.content_filter.sql.deserialized_sample.min_buffer_size";
const char *const TRIM_TO_SIZE_PROPERTY = "dds.content_filter.sql.deserialized_sample.trim_to_size";

// A name of exactly the maximum length passes. The name must not be null; callers test for null
// and for an empty name first in the same condition, so the short circuit protects strlen.
bool nameTooLong(const char *name) {
  return std::strlen(name) > static_cast<size_t>(DDS_CONTENT_FILTER_NAME_MAX_LENGTH);
}

// Whether a topic or a content-filtered topic of the participant already goes by name: a topic
// description's name is its own within the participant, for a look-up finds it by that name.
bool topicNameInUse(DDS_DomainParticipant *self, const char *name, REDAWorker *worker) {
  // Without a presentation participant the answer is false and no look-up is made. Topics and
  // content-filtered topics are looked up separately, so both must miss before a name counts as
  // free.
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  return presentation != nullptr && (PRESParticipant_lookupTopic(presentation, name, worker) != nullptr ||
                                     PRESParticipant_lookupContentFilteredTopic(presentation, name, worker) != nullptr);
}

// The entry "CREATE CFTopic" or "DELETE CFTopic" of an activity context.
void enterResource(REDAWorker *context, const QEXLogMessage *entry) {
  ADVLOGContext_enter(context, entry, 101, "CFTopic");
}

// The SQL filter's writer operations under the registry's signatures.
DDS_ReturnCode_t sqlWriterCompile(void *filter_data, void *writer_filter_data, DDS_ExpressionProperty *property,
                                  const char *expression, const DDS_StringSeq *parameters,
                                  const DDS_TypeCode *type_code, const char *type_class_name,
                                  const DDS_Cookie_t *reader_cookie) {
  // The SQL filter fills a property type of its own, so a local record stands between the two and
  // its flags are carried over one by one. They are copied whatever the return code; the zero
  // initialization keeps them defined when the call sets nothing.
  DDS_SqlFilterExpressionProperty sqlProperty{};
  const DDS_ReturnCode_t rc = DDS_SqlFilter_writerCompile(filter_data, writer_filter_data, &sqlProperty, expression,
                                                          parameters, type_code, type_class_name, reader_cookie);
  if (property != nullptr) {
    property->key_only_filter = sqlProperty.key_only_filter;
    property->writer_side_filter_optimization = sqlProperty.writer_side_filter;
  }
  return rc;
}

DDS_ReturnCode_t sqlWriterAttach(void *filter_data, void **writer_filter_data, void *reserved) {
  return DDS_SqlFilter_writerAttach(filter_data, writer_filter_data, reserved) == 0 ? DDS_RETCODE_OK
                                                                                    : DDS_RETCODE_ERROR;
}

// The priority filter reads only the sample information, so a serialized sample evaluates as any.
DDS_Boolean priorityEvaluateOnSerialized(void *filter_data, void *compile_data, QEXCdrStream *stream,
                                         const DDS_FilterSampleInfo *sample_info) {
  // The stream pointer goes where evaluate takes a sample pointer. This holds only as long as
  // evaluate does not read the sample.
  return DDS_PriFilter_evaluate(filter_data, compile_data, stream, sample_info);
}

DDS_Boolean priorityKeyOnly(void *, void *) { return DDS_BOOLEAN_FALSE; }

// Both SQL-based classes share these functions and differ only in name and settings. The settings
// pointer travels as filter_data, so the record must outlive the registration: registerSqlClass
// frees it when registering fails, and unregister_builtin_content_filtersI frees it after a
// successful unregistration.
DDS_ContentFilter sqlFilterRecord(DDS_SqlFilterGeneratorQos *settings) {
  DDS_ContentFilter f{};
  f.compile = &DDS_SqlFilter_compile;
  f.writer_compile = &sqlWriterCompile;
  f.evaluate = &DDS_SqlFilter_evaluate;
  f.writer_evaluate = &DDS_SqlFilter_writerEvaluate;
  f.finalize = &DDS_SqlFilter_finalize;
  f.writer_finalize = &DDS_SqlFilter_writerFinalize;
  f.writer_attach = &sqlWriterAttach;
  f.writer_detach = &DDS_SqlFilter_writerDetach;
  f.writer_return_loan = &DDS_SqlFilter_writerReturnLoan;
  f.filter_data = settings;
  return f;
}

// A new settings record for an SQL-based class, from the library defaults; null when it cannot be
// allocated.
DDS_SqlFilterGeneratorQos *newSqlSettings() {
  DDS_SqlFilterGeneratorQos *settings = nullptr;
  if (QEXOsapiHeap_allocateStructure(&settings, "struct DDS_SqlFilterGeneratorQos") == nullptr) {
    return nullptr;
  }
  *settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  // The look-up functions must be set after the assignment of the defaults, which overwrites the
  // whole record.
  settings->symbol_lookup = &DDS_SqlFilter_symbol_lookup;
  settings->enum_lookup = &DDS_SqlFilter_enum_lookup;
  settings->free_symbol = &DDS_SqlFilter_free_symbol;
  return settings;
}

// Takes over settings: after this call the caller must not use or free the pointer, whether it
// succeeded or not. The flag is raised only on success, because
// unregister_builtin_content_filtersI skips a class whose flag is 0 and so never tries to remove
// one that was not registered. Any registry error is reduced to DDS_RETCODE_ERROR.
DDS_ReturnCode_t registerSqlClass(DDS_DomainParticipant *self, const char *name, DDS_SqlFilterGeneratorQos *settings,
                                  DDS_Long *flag, const char *method) {
  const DDS_ContentFilter f = sqlFilterRecord(settings);
  const DDS_ReturnCode_t rc = DDS_ContentFilter_register_filter(
      self, name, &f, &DDS_SqlFilter_evaluateOnSerialized, &DDS_SqlFilter_writerEvaluateOnSerialized,
      &DDS_SqlFilter_is_key_only, DDS_BOOLEAN_TRUE);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "sqlfilter");
    QEXOsapiHeap_freeStructure(settings);
    return DDS_RETCODE_ERROR;
  }
  *flag = 1;
  return DDS_RETCODE_OK;
}

bool isPublicBuiltinName(const char *name) {
  return std::strcmp(name, DDS_SQLFILTER_NAME) == 0 || std::strcmp(name, DDS_STRINGMATCHFILTER_NAME) == 0 ||
         std::strcmp(name, DDS_PRIFILTER_NAME) == 0;
}

}  // namespace

// Registers a filter class between a matching enter and leave of the participant's context. The
// parameter checks return before the context is entered, so they have nothing to leave; code added
// after the enter must reach both leave calls. The registry's return code is passed on unchanged.
DDS_ReturnCode_t DDS_DomainParticipant_register_contentfilterI(
    DDS_DomainParticipant *self, const char *filter_name, const DDS_ContentFilter *contentFilter,
    DDS_ContentFilterEvaluateOnSerializedFunction evaluate_on_serialized,
    DDS_ContentFilterWriterEvaluateOnSerializedFunction writer_evaluate_on_serialized,
    DDS_ContentFilterKeyOnlyQueryFunction key_only_query, DDS_Boolean serialized) {
  static const char *const METHOD = "DDS_DomainParticipant_register_contentfilterI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, filter_name == nullptr || filter_name[0] == '\0' || nameTooLong(filter_name),
                        "filter_name", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, contentFilter == nullptr, "contentFilter", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_REGISTER_CF_s, 0, filter_name);
  const DDS_ReturnCode_t rc =
      DDS_ContentFilter_register_filter(self, filter_name, contentFilter, evaluate_on_serialized,
                                        writer_evaluate_on_serialized, key_only_query, serialized);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_REGISTER_CF_s);
  DDS_DomainParticipant_leave_contextI(context);
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipant_register_contentfilter(DDS_DomainParticipant *self, const char *filter_name,
                                                              const DDS_ContentFilter *contentFilter) {
  // An application's class comes without functions for serialized samples and without a key-only
  // query, so these are null and the last argument is false.
  return DDS_DomainParticipant_register_contentfilterI(self, filter_name, contentFilter, nullptr, nullptr, nullptr,
                                                       DDS_BOOLEAN_FALSE);
}

void *DDS_DomainParticipant_lookup_contentfilter(DDS_DomainParticipant *self, const char *filter_name) {
  static const char *const METHOD = "DDS_DomainParticipant_lookup_contentfilter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, filter_name == nullptr, "_name", return nullptr);
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_LOOKUP_CF_s, 0, filter_name);
  void *data = DDS_ContentFilter_lookup_filter(self, filter_name);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_LOOKUP_CF_s);
  DDS_DomainParticipant_leave_contextI(context);
  return data;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_registered_contentfilters(DDS_DomainParticipant *self,
                                                                     DDS_StringSeq *filter_names) {
  static const char *const METHOD = "DDS_DomainParticipant_get_registered_contentfilters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, filter_names == nullptr, "filter_names", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_LOOKUP_CF_s, 0, "all filters");
  const DDS_ReturnCode_t rc = DDS_ContentFilter_get_registered_filters(self, filter_names);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_LOOKUP_CF_s);
  DDS_DomainParticipant_leave_contextI(context);
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipant_unregister_contentfilter(DDS_DomainParticipant *self, const char *filter_name) {
  static const char *const METHOD = "DDS_DomainParticipant_unregister_contentfilter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, filter_name == nullptr, "_name", return DDS_RETCODE_BAD_PARAMETER);
  // The built-in classes are refused because this path passes null for the filter data: removing
  // an SQL-based class here would lose the pointer to its heap settings and leave its registered
  // flag at 1. Only unregister_builtin_content_filtersI takes care of both.
  if (isPublicBuiltinName(filter_name)) {
    DDSLog_error(SUB, METHOD, &LOG_TWO_TEXTS_ss, "Cannot unregister builtin filter: ", filter_name);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_UNREGISTER_CF_s, 0, filter_name);
  const DDS_ReturnCode_t rc = DDS_ContentFilter_unregister_filter(self, filter_name, nullptr);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_UNREGISTER_CF_s);
  DDS_DomainParticipant_leave_contextI(context);
  return rc;
}

// Takes the list of names first and unregisters one class at a time from that list, so the
// registry is not being listed while it changes. The sequence is finalized on each path after its
// declaration.
DDS_ReturnCode_t DDS_DomainParticipant_unregister_all_content_filtersI(DDS_DomainParticipant *ddsParticipant) {
  static const char *const METHOD = "DDS_DomainParticipant_unregister_all_content_filtersI";
  DDSLog_precondition(SUB, METHOD, ddsParticipant == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_StringSeq names;
  if (DDS_DomainParticipant_get_registered_contentfilters(ddsParticipant, &names) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "lookup content filters");
    DDS_StringSeq_finalize(&names);
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  const DDS_Long length = DDS_StringSeq_get_length(&names);
  for (DDS_Long i = 0; i < length; ++i) {
    const char *name = *DDS_StringSeq_get_reference(&names, i);
    // Built-in classes must be skipped here: unregister_contentfilter refuses the public built-in
    // names with BAD_PARAMETER, which would end the loop with an error while application classes
    // were still registered.
    if (name == nullptr || DDS_ContentFilter_is_builtin_nameI(name)) {
      continue;
    }
    if (DDS_DomainParticipant_unregister_contentfilter(ddsParticipant, name) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unregister content filters");
      // The first failure ends the loop. With classes A, B and C where B fails, A is gone, B and C
      // stay registered, and the caller gets DDS_RETCODE_ERROR.
      rc = DDS_RETCODE_ERROR;
      break;
    }
  }
  DDS_StringSeq_finalize(&names);
  return rc;
}

// Removes the built-in classes through the registry itself, since the public unregister call
// refuses them. Each class is handled on its own: a failure is a warning, keeps the flag at 1 and
// moves on to the next, so a later call tries that class again. A class with flag 0 is passed
// over, so a repeated call does nothing for it.
void DDS_DomainParticipant_unregister_builtin_content_filtersI(DDS_DomainParticipant *ddsParticipant) {
  static const char *const METHOD = "DDS_DomainParticipant_unregister_builtin_content_filtersI";
  DDSLog_precondition(SUB, METHOD, ddsParticipant == ((void *)0), return);
  struct Builtin {
    const char *name;
    DDS_Long *flag;
    const char *what;
  };
  const Builtin builtins[] = {
      {DDS_SQLFILTER_NAME, &ddsParticipant->_sqlFilterRegistered, "sqlfilter"},
      {DDS_STRINGMATCHFILTER_NAME, &ddsParticipant->_stringMatchFilterRegistered, "stringmatchfilter"},
      {DDS_PRIFILTER_NAME, &ddsParticipant->_priorityFilterRegistered, "priorityfilter"},
  };
  for (const Builtin &b : builtins) {
    if (*b.flag == 0) {
      continue;
    }
    void *data = nullptr;
    if (DDS_ContentFilter_unregister_filter(ddsParticipant, b.name, &data) != DDS_RETCODE_OK) {
      DDSLog_warning(SUB, METHOD, &DDS_LOG_DELETE_FAILURE_s, b.what);
      continue;
    }
    *b.flag = 0;
    // For the two SQL-based classes this is the settings record from newSqlSettings. The priority
    // class is registered with null filter data, so there is nothing to free for it.
    if (data != nullptr) {
      QEXOsapiHeap_freeStructure(data);
    }
  }
}

// Reads the two memory settings of the SQL filter from the participant's properties. The defaults
// are written first, so a failure after the parameter checks leaves settings usable. False means a
// null argument or a bad buffer size; in the latter case the trim property is not looked at and
// stays at its default.
DDS_Boolean DDS_DomainParticipantFactory_get_sqlfilter_memory_magement_property(DDS_SqlFilterGeneratorQos *settings,
                                                                               const DDS_DomainParticipantQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_sqlfilter_memory_magement_property";
  DDSLog_checkParameter(SUB, METHOD, settings == nullptr, "settings", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_BOOLEAN_FALSE);
  settings->deserialized_sample.min_buffer_size = 32768;
  settings->deserialized_sample.trim_to_size = DDS_BOOLEAN_FALSE;
  auto *policy = const_cast<DDS_PropertyQosPolicy *>(&qos->property);
  if (const DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property(policy, MIN_BUFFER_SIZE_PROPERTY);
      p != nullptr && p->value != nullptr) {
    const char *text = p->value;
    // An empty or blank value converts nothing without being an error: the default stays.
    if (text[std::strspn(text, " \t\n\r\f\v")] != '\0') {
      // A leading decimal integer (what follows it is ignored); -1 stands for the largest size. A
      // value outside the 32-bit range is refused rather than wrapped.
      int64_t value = 0;
      // The value is read into 64 bits so that the range can be tested before narrowing. For
      // example "3000000000" converts but exceeds 2147483647, so it is logged and the default of
      // 32768 stays.
      if (!QEXOsapiUtility_strToLongLong(text, &value) || value < INT32_MIN || value > INT32_MAX) {
        DDSLog_error(SUB, METHOD, &LOG_TWO_TEXTS_ss, "Error reading property ", MIN_BUFFER_SIZE_PROPERTY);
        return DDS_BOOLEAN_FALSE;
      }
      // Going through int32_t and then to the unsigned type maps -1 to 4294967295; any other
      // negative value wraps in the same way, so -2 gives 4294967294.
      settings->deserialized_sample.min_buffer_size = static_cast<DDS_UnsignedLong>(static_cast<int32_t>(value));
    }
  }
  if (const DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property(policy, TRIM_TO_SIZE_PROPERTY);
      p != nullptr && p->value != nullptr) {
    // Only a true word sets the flag; a false word or any other text leaves it false.
    int trim = 0;
    // The flag is read only after a successful conversion, and an unrecognized word is not an
    // error, unlike a bad buffer size.
    if (REDAString_strToBoolean(p->value, &trim) && trim != 0) {
      settings->deserialized_sample.trim_to_size = DDS_BOOLEAN_TRUE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Allocates the settings, applies the participant's properties to them and registers the class.
// The properties must be read before registerSqlClass, which takes the record over and may already
// have freed it when it returns.
DDS_ReturnCode_t DDS_DomainParticipant_register_sql_filterI(DDS_DomainParticipant *ddsParticipant,
                                                            const DDS_DomainParticipantQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipant_register_sql_filterI";
  DDSLog_precondition(SUB, METHOD, ddsParticipant == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_SqlFilterGeneratorQos *settings = newSqlSettings();
  if (settings == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  // A bad value is logged and leaves the default.
  (void)DDS_DomainParticipantFactory_get_sqlfilter_memory_magement_property(settings, qos);
  return registerSqlClass(ddsParticipant, DDS_SQLFILTER_NAME, settings, &ddsParticipant->_sqlFilterRegistered,
                          METHOD);
}

// Uses the SQL functions under a second name. It needs a settings record of its own because each
// class's record is freed when that class is unregistered; a shared one would be freed twice.
// There is no QoS argument, so the two memory properties do not influence this class.
DDS_ReturnCode_t DDS_DomainParticipant_register_stringmatch_filterI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_register_stringmatch_filterI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_SqlFilterGeneratorQos *settings = newSqlSettings();
  if (settings == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  return registerSqlClass(self, DDS_STRINGMATCHFILTER_NAME, settings, &self->_stringMatchFilterRegistered, METHOD);
}

// Unlike the SQL-based classes, this one has no settings record and no writer functions: the
// fields not set here stay null from the initialization, and a failed registration has nothing to
// free. The flag is again raised only on success.
DDS_ReturnCode_t DDS_DomainParticipant_register_priority_filterI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_register_priority_filterI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_ContentFilter f{};
  f.compile = &DDS_PriFilter_compile;
  f.evaluate = &DDS_PriFilter_evaluate;
  f.finalize = &DDS_PriFilter_delete;
  if (DDS_ContentFilter_register_filter(self, DDS_PRIFILTER_NAME, &f, &priorityEvaluateOnSerialized, nullptr,
                                        &priorityKeyOnly, DDS_BOOLEAN_TRUE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "priority filter");
    return DDS_RETCODE_ERROR;
  }
  self->_priorityFilterRegistered = 1;
  return DDS_RETCODE_OK;
}

// Creation runs in stages: argument checks without any lock or context, then the legality check,
// then the participant's lock, under which the check for destruction, the name check and the
// creation itself take place. Null is the answer for each failure, and the log has to tell them
// apart. From enter_contextI on there is no early return, so the context entries are always left.
DDS_ContentFilteredTopic *DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
    DDS_DomainParticipant *self, const char *name, DDS_Topic *related_topic, const char *filter_expression,
    const DDS_StringSeq *filter_parameters, const char *filter_name) {
  static const char *const METHOD = "DDS_DomainParticipant_create_contentfilteredtopic_with_filter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr || name[0] == '\0' || nameTooLong(name), "name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, related_topic == nullptr, "related_topic", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, filter_expression == nullptr, "filter_expression", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, filter_parameters == nullptr, "filter_parameters", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, filter_name == nullptr, "filter_name", return nullptr);
  const bool sqlClass =
      std::strcmp(filter_name, DDS_SQLFILTER_NAME) == 0 || std::strcmp(filter_name, DDS_STRINGMATCHFILTER_NAME) == 0;
  // Only the SQL-based classes need an expression; for another class an empty string passes, as
  // its meaning is up to that class. Null is refused for every class.
  DDSLog_checkParameter(SUB, METHOD, sqlClass && filter_expression[0] == '\0', "filter_expression empty",
                        return nullptr);
  const DDS_Long count = DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(filter_parameters));
  // Both ends of the range are allowed; an expression without parameters thus takes an empty
  // sequence, not null.
  DDSLog_checkParameter(SUB, METHOD, count < 0 || count > DDS_CONTENT_FILTER_PARAMETERS_MAX,
                        "filter_parameters length not in range [0,100]", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, related_topic->_description._participant != self, "not in same participant",
                        return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, worker);
  enterResource(context, &DDS_ACTIVITY_CREATE_s);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_TOPIC_s, 0, name);
  DDS_ContentFilteredTopic *topic = nullptr;
  if (worker == nullptr ||
      !DDS_DomainParticipant_is_operation_legalI(self, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
  } else if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_LOCK_ENTITY);
  } else {
    // Under the participant's lock, so that a deletion that has passed its check for the
    // application's entities never meets this one.
    const bool refused =
        DDS_DomainParticipant_check_not_being_destroyedI(self, METHOD, "content filtered topic") != DDS_RETCODE_OK;
    // The name check and the creation share one hold of the lock, so of two calls here with the
    // same name, the second finds the topic the first one made.
    if (!refused && topicNameInUse(self, name, worker)) {
      DDSLog_error(SUB, METHOD, &LOG_NAME_IN_USE_s, name);
    } else if (!refused) {
      topic = DDS_ContentFilteredTopic_createI(self, name, related_topic, filter_expression, filter_parameters,
                                               filter_name);
    }
    // The unlock runs whether or not a topic was created. Its failure is only logged; a topic that
    // was made is still returned.
    if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_DELETION_UNLOCK_ENTITY);
    }
    // The refused flag keeps the general error from following a refusal for destruction. A name in
    // use does not set it, so that case logs two messages: the name, then the failed creation.
    if (topic != nullptr) {
      DDSLog_local(SUB, METHOD, &LOG_CREATED_TOPIC_ss, name, "");
    } else if (!refused) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "content filtered topic");
    }
  }
  // Entries are left in the reverse of the order they were entered: the topic, then the CFTopic
  // activity, then the context.
  ADVLOGContext_leave(context, &DDS_ACTIVITY_TOPIC_s);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_CREATE_s);
  DDS_DomainParticipant_leave_contextI(context);
  return topic;
}

DDS_ContentFilteredTopic *DDS_DomainParticipant_create_contentfilteredtopic(DDS_DomainParticipant *self,
                                                                            const char *name,
                                                                            DDS_Topic *related_topic,
                                                                            const char *filter_expression,
                                                                            const DDS_StringSeq *filter_parameters) {
  return DDS_DomainParticipant_create_contentfilteredtopic_with_filter(self, name, related_topic, filter_expression,
                                                                       filter_parameters, DDS_SQLFILTER_NAME);
}

// Deletes a topic of this participant. A null topic is nothing to delete and returns OK without a
// log entry, while a topic of another participant is refused with ILLEGAL_OPERATION before
// anything is changed. The context is entered only after the checks, so their returns have nothing
// to undo.
DDS_ReturnCode_t DDS_DomainParticipant_delete_contentfilteredtopic(DDS_DomainParticipant *self,
                                                                   DDS_ContentFilteredTopic *topic) {
  static const char *const METHOD = "DDS_DomainParticipant_delete_contentfilteredtopic";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (topic == nullptr) {
    return DDS_RETCODE_OK;
  }
  if (topic->_description._participant != self) {
    DDSLog_warning(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr ||
      !DDS_DomainParticipant_is_operation_legalI(self, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  REDAWorker *context = DDS_DomainParticipant_enter_contextI(self, worker);
  // The topic's own entry: its name, "" when it has none.
  auto *presentationTopic = static_cast<PRESContentFilteredTopic *>(topic->_description._presentationTopic);
  // The name is read while the topic still exists; the leave calls after the deletion do not use
  // it.
  const char *topicName =
      presentationTopic != nullptr ? PRESContentFilteredTopic_getTopicName(presentationTopic, worker) : nullptr;
  ADVLOGContext_enter(context, &DDS_ACTIVITY_TOPIC_s, 0, topicName != nullptr ? topicName : "");
  enterResource(context, &DDS_ACTIVITY_DELETE_s);
  const DDS_ReturnCode_t rc = DDS_ContentFilteredTopic_deleteI(self, topic);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_DELETE_s);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_TOPIC_s);
  DDS_DomainParticipant_leave_contextI(context);
  return rc;
}

// Fills the sequence with the participant's content-filtered topics under the topics lock. Before
// the lock is held, failures return at once; afterwards they go into rc, so that an iterator that
// was obtained is returned and the unlock is reached on each path.
DDS_ReturnCode_t DDS_DomainParticipant_get_contentfilteredtopics(DDS_DomainParticipant *self,
                                                                 DDS_ContentFilteredTopicSeq *content_filtered_topics) {
  static const char *const METHOD = "DDS_DomainParticipant_get_contentfilteredtopics";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, content_filtered_topics == nullptr, "content_filtered_topics",
                        return DDS_RETCODE_BAD_PARAMETER);
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self);
  if (presentation == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presentation participant");
    return DDS_RETCODE_ERROR;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(self, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // Ownership decides whether the sequence may grow. One that owns its buffer is enlarged to the
  // count, so with maximum 4 and 7 topics it becomes 7; one with a loaned buffer keeps its
  // maximum, and that limit goes to the append helper.
  const bool owns = DDS_ContentFilteredTopicSeq_has_ownership(content_filtered_topics) != DDS_BOOLEAN_FALSE;
  DDS_Long maximum = DDS_ContentFilteredTopicSeq_get_maximum(content_filtered_topics);
  int failReason = 0;
  if (!PRESParticipant_lockTopics(presentation, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "lock");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDACursor *iterator = nullptr;
  const int32_t count = PRESParticipant_getCFTCount(presentation, worker);
  if (owns && count > maximum) {
    if (!DDS_ContentFilteredTopicSeq_set_maximum(content_filtered_topics, count)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
      rc = DDS_RETCODE_ERROR;
    } else {
      maximum = count;
    }
  }
  if (rc == DDS_RETCODE_OK) {
    iterator = PRESParticipant_getCFTIterator(presentation, &failReason, worker);
    if (iterator == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "iterator");
      rc = DDS_RETCODE_ERROR;
    } else {
      // The length is reset only once the iterator exists, so a failure before this point does not
      // reset the caller's list to empty.
      DDS_ContentFilteredTopicSeq_set_length(content_filtered_topics, 0);
    }
  }
  if (rc == DDS_RETCODE_OK) {
    DDS_Long i = 0;
    for (PRESContentFilteredTopic *t = PRESParticipant_getNextCFT(presentation, &failReason, iterator, worker);
         t != nullptr; t = PRESParticipant_getNextCFT(presentation, &failReason, iterator, worker)) {
      rc = DDSEntityListing_appendI(
          SUB, METHOD, content_filtered_topics, &DDS_ContentFilteredTopicSeq_set_length,
          &DDS_ContentFilteredTopicSeq_get_reference, &i, maximum, owns,
          [t] { return static_cast<DDS_ContentFilteredTopic *>(PRESContentFilteredTopic_getUserObject(t)); },
          "dds CFT", "dds CFT conversion");
      if (rc != DDS_RETCODE_OK) {
        break;
      }
    }
    // Reached both after the last topic and after a failed append. When no iterator was obtained,
    // rc is already an error and this block is skipped.
    PRESParticipant_returnCFTIterator(presentation, iterator);
  }
  // A failed unlock makes the result an error even when the listing is complete; the sequence is
  // then already filled.
  if (!PRESParticipant_unlockTopics(presentation, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "unlock");
    rc = DDS_RETCODE_ERROR;
  }
  return rc;
}

// Multitopics are never created: after the parameter checks the result is null in both branches,
// and the enabled state only chooses the message, "unsupported" or "not enabled". The expression
// and its parameters are ignored, so null is accepted for them.
DDS_MultiTopic *DDS_DomainParticipant_create_multitopic(DDS_DomainParticipant *self, const char *name,
                                                        const char *type_name, const char *,
                                                        const DDS_StringSeq *) {
  static const char *const METHOD = "DDS_DomainParticipant_create_multitopic";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, type_name == nullptr, "type_name", return nullptr);
  if (DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, METHOD, &LOG_UNSUPPORTED);
  } else {
    DDSLog_error(SUB, METHOD, &LOG_NOT_ENABLED);
  }
  return nullptr;
}

// Never returns OK, and the multitopic argument is ignored, null included. A participant that is
// not enabled gets NOT_ENABLED, an enabled one UNSUPPORTED.
DDS_ReturnCode_t DDS_DomainParticipant_delete_multitopic(DDS_DomainParticipant *self, DDS_MultiTopic *) {
  static const char *const METHOD = "DDS_DomainParticipant_delete_multitopic";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, METHOD, &LOG_NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  DDSLog_error(SUB, METHOD, &LOG_UNSUPPORTED);
  return DDS_RETCODE_UNSUPPORTED;
}
