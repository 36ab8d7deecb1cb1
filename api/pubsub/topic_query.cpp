// The topic queries of a data reader: the record, its creation, enabling (the announcement as a
// service request), finding and deletion (the announcement disposed), and the presentation
// layer's enable and finalize hooks.
#include "api/pubsub/topic_query.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_write.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_string.h"
#include "korvane/dds_write_params.h"
#include "platform/heap.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/service_listener_records.h"

namespace {

// Ties each topic query's public record to a query in the presentation layer, which holds its GUID
// and selection. Creation resolves the selection, derives a GUID, builds the record, makes it the
// presentation query's user object and, on an enabled reader, enables it. Enabling comes back
// through a hook that writes the query as a service request on a built-in writer. Deletion goes
// down the same way, and the finalize hook disposes that request and frees the record. The record
// must therefore not be touched once its presentation query has been deleted.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr const char *kServiceRequestTopic = "DDSServiceRequest";
constexpr const char *kServiceRequestType = "DDS_ServiceRequest";
// Doubles as the starting value of a fail reason, so that a failed call which reported no reason
// can be told from one that did.
constexpr int32_t kPresentationOk = 0x020D1000;

const QEXLogMessage ILLEGAL_OPERATION = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x7E, 0x01),
                                         "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOCK_ENTITY_FAILURE = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x7E, 0x02),
                                           "ERROR: failed to lock entity\n"};
const QEXLogMessage UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x7E, 0x03),
                                             "ERROR: failed to unlock entity\n"};
const QEXLogMessage STRING_NO_SPACE_d = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x7E, 0x04),
                                         "no space on heap for string of %d characters\n"};

// Both a missing factory and a missing worker come back as null, so callers have one case to test.
REDAWorker *factoryWorkerOf(DDS_DataReader *reader) {
  DDS_DomainParticipantFactory *factory = DDS_Entity_get_participant_factoryI(&reader->_entity);
  return factory != nullptr ? DDS_DomainParticipantFactory_get_workerI(factory) : nullptr;
}

// Reinterprets the 16 octets in place without a copy, so the result is valid only as long as the
// GUID passed in.
const PRESOctetGuid *presGuidOf(const DDS_GUID_t *guid) { return reinterpret_cast<const PRESOctetGuid *>(guid->value); }

// The participant's built-in service-request writer the reader's queries go out on, when it is
// one of service requests.
DDS_DataWriter *serviceRequestWriterOf(DDS_DataReader *reader) {
  DDS_DomainParticipant *participant = reader->_entity._participant;
  if (participant == nullptr) return nullptr;
  // The reader's secure flag goes into the lookup with the topic name, so announcing and disposing
  // for the same reader ask for the same writer.
  DDS_DataWriter *writer =
      DDS_DomainParticipant_get_builtin_datawriterI(participant, kServiceRequestTopic, reader->_secureServiceRequest);
  // The request is later handed to this writer through untyped calls, which take a bare pointer.
  // The type name is checked here because the compiler cannot catch a writer of another type.
  if (writer == nullptr || !DDS_DataWriter_check_type_nameI(writer, kServiceRequestType)) return nullptr;
  return writer;
}

// The selection's parameters back from the presentation text: the zero-terminated strings inside
// its counted octets (a last string without its zero ends at the count).
DDS_ReturnCode_t parametersFromPres(DDS_StringSeq *parameters, const PRESSequenceString &text) {
  const char *buffer = text.buffer;
  // Bounds the scan: a null buffer or a length of zero or less gives 0, and a length beyond the
  // buffer is cut to bufferLength. The sign is tested first, so the cast to unsigned never sees a
  // negative length.
  const size_t size = buffer == nullptr || text.length <= 0 ? 0
                      : static_cast<uint32_t>(text.length) > text.bufferLength ? text.bufferLength
                                                                                : static_cast<size_t>(text.length);
  // A first pass only counts the strings, so the sequence is sized once. With the 4 octets 'a', 0,
  // 'b', 'c', the scan moves from 0 to 2 and then, finding no zero, to 4, which gives a count of
  // 2.
  DDS_Long count = 0;
  for (size_t at = 0; at < size; ++count) {
    const void *end = std::memchr(buffer + at, '\0', size - at);
    at = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - buffer) + 1 : size;
  }
  if (!DDS_StringSeq_ensure_length(parameters, count, count)) return DDS_RETCODE_OUT_OF_RESOURCES;
  // The second pass walks the same boundaries and copies. In the example above it takes n = 1 at
  // offset 0 and n = 2 at offset 2. Two adjacent zeros yield an empty string, not a skipped one.
  size_t at = 0;
  for (DDS_Long i = 0; i < count; ++i) {
    const void *end = std::memchr(buffer + at, '\0', size - at);
    const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - (buffer + at)) : size - at;
    char **slot = DDS_StringSeq_get_reference(parameters, i);
    if (slot == nullptr) return DDS_RETCODE_ERROR;
    // The copy is made before the slot's old string is freed, so a failed allocation leaves that
    // slot as it was. Slots already filled keep their new strings, and the caller has to release
    // them.
    char *piece = nullptr;
    if (QEXOsapiHeap_allocateString(&piece, n) == nullptr) return DDS_RETCODE_OUT_OF_RESOURCES;
    std::memcpy(piece, buffer + at, n);
    piece[n] = '\0';
    DDS_String_free(*slot);
    *slot = piece;
    // Steps over the terminator too. After a last string without one this lands one past size, but
    // the loop ends by count, so the offset is not used again.
    at += n + 1;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_TopicQuery_initialize(DDS_TopicQuery *self, DDS_Boolean *is_pres_topic_query_created,
                                           DDS_DataReader *reader, const DDS_GUID_t *guid,
                                           const DDS_GUID_t *original_reader_guid,
                                           const DDS_TopicQuerySelection *selection) {
  const char *const METHOD = "DDS_TopicQuery_initialize";
  // The out flag tells the caller who must free the record after a failure: false means the caller
  // still does, true means the finalize hook does. It is cleared before anything that can fail
  // after the argument checks.
  DDS_Boolean *isPresTopicQueryCreated = is_pres_topic_query_created;
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, isPresTopicQueryCreated == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, reader == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, selection == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, original_reader_guid == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, guid == (0), return DDS_RETCODE_BAD_PARAMETER);
  *is_pres_topic_query_created = DDS_BOOLEAN_FALSE;
  *self = DDS_TopicQuery{};
  // A nil handle marks the query as not announced, which makes a later dispose succeed without
  // writing.
  self->_announcementHandle = DDS_HANDLE_NIL;
  // The reader is stored before the first step that can fail, because DDS_TopicQuery_finalize
  // reads it to find the worker even for a half-built record.
  self->_reader = reader;
  self->_originalReaderGuid = *original_reader_guid;
  REDAWorker *worker = factoryWorkerOf(reader);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  PRESTopicQuerySelection presSelection;
  PRESTopicQuerySelection_initialize(&presSelection);
  // Starts as an error and becomes OK only once the presentation query exists, so both failure
  // branches can fall through to the shared cleanup.
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;
  if (!DDS_TopicQuerySelection_to_pres(selection, &presSelection)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "pres selection");
  } else {
    self->_presentationQuery = PRESPsReader_createTopicQuery(DDS_DataReader_get_presentation_readerI(reader),
                                                             presGuidOf(guid), &presSelection, worker);
    if (self->_presentationQuery == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "TopicQuery");
    } else {
      *is_pres_topic_query_created = DDS_BOOLEAN_TRUE;
      // The link back from the presentation query to this record. Lookup and enumeration return
      // this pointer, and the enable and finalize hooks work on it, so it has to be set before the
      // query is enabled or deleted.
      PRESTopicQuery_setUserObject(self->_presentationQuery, self);
      result = DDS_RETCODE_OK;
    }
  }
  // The converted selection is released whether or not the query was created. From here on the
  // selection is read back from the presentation query.
  PRESTopicQuerySelection_finalize(&presSelection);
  return result;
}

DDS_ReturnCode_t DDS_TopicQuery_enable(DDS_TopicQuery *self) {
  const char *const METHOD = "DDS_TopicQuery_enable";
  DDS_TopicQuery *query = self;
  DDSLog_precondition(SUB, METHOD, query == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  REDAWorker *worker = factoryWorkerOf(self->_reader);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // Does not announce anything itself: the presentation layer's enable hook,
  // DDS_DataReader_enable_topic_queryI, writes the service request.
  if (!PRESTopicQuery_enable(self->_presentationQuery, worker)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "enable TopicQuery");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Deletes the presentation query but does not free the record itself. The finalize hook does that,
// so after a successful deletion self must be treated as gone.
DDS_ReturnCode_t DDS_TopicQuery_finalize(DDS_TopicQuery *self) {
  const char *const METHOD = "DDS_TopicQuery_finalize";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  REDAWorker *worker = factoryWorkerOf(self->_reader);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // Nothing was created below, so no hook will run and the record still belongs to the caller.
  if (self->_presentationQuery == nullptr) return DDS_RETCODE_OK;
  int failReason = kPresentationOk;
  if (!PRESPsReader_deleteTopicQuery(DDS_DataReader_get_presentation_readerI(self->_reader), &failReason,
                                     self->_presentationQuery, worker)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "TopicQuery");
    // A reason still at its starting value means the deletion gave none, and a plain error is
    // returned. Otherwise the presentation code is translated to a DDS return code.
    return failReason == kPresentationOk ? DDS_RETCODE_ERROR : DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TopicQuery_get_guid(DDS_TopicQuery *self, DDS_GUID_t *guid) {
  const char *const METHOD = "DDS_TopicQuery_get_guid";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, guid == nullptr, "guid", return DDS_RETCODE_BAD_PARAMETER);
  // The record keeps no copy of the GUID. It is read from the presentation query, so without one
  // there is nothing to return.
  if (self->_presentationQuery == nullptr) return DDS_RETCODE_ERROR;
  std::memcpy(guid->value, PRESTopicQuery_getQueryGuid(self->_presentationQuery)->value, 16);
  return DDS_RETCODE_OK;
}

// Copies the presentation query's selection into strings the caller owns. The target must already
// be initialized, since its present strings are freed or replaced.
DDS_ReturnCode_t DDS_TopicQuery_get_selection(DDS_TopicQuery *self, DDS_TopicQuerySelection *selection) {
  const char *const METHOD = "DDS_TopicQuery_get_selection";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, selection == nullptr, "selection", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_presentationQuery == nullptr) return DDS_RETCODE_ERROR;
  const PRESTopicQuerySelection *source = PRESTopicQuery_getSelection(self->_presentationQuery);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // Treats the class name and the expression alike by pairing each target field with its source
  // text.
  for (auto [target, text] : {std::pair<char **, const char *>{&selection->filter_class_name, source->filterClassName},
                              {&selection->filter_expression, source->filterExpression}}) {
    // An absent source text stays null in the copy and does not become an empty string.
    if (text == nullptr) {
      DDS_String_free(*target);
      *target = nullptr;
    } else if (DDS_String_replace(target, text) == nullptr) {
      // The message format takes an int, so the length is narrowed for the log only.
      DDSLog_error(SUB, METHOD, &STRING_NO_SPACE_d, static_cast<int>(std::strlen(text)));
      result = DDS_RETCODE_OUT_OF_RESOURCES;
      break;
    }
  }
  if (result == DDS_RETCODE_OK) {
    result = parametersFromPres(&selection->filter_parameters, source->filterParameters);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "TopicQuery selection filter parameters");
    }
  }
  // A failure part way may leave some fields copied and others not, so the whole selection is
  // finalized and the caller does not receive a mixture.
  if (result != DDS_RETCODE_OK) DDS_TopicQuerySelection_finalize(selection);
  return result;
}

DDS_DataReader *DDS_TopicQuery_get_datareader(DDS_TopicQuery *self) {
  DDSLog_checkParameter(SUB, "DDS_TopicQuery_get_datareader", self == nullptr, "topic query", return nullptr);
  return self->_reader;
}

void *DDS_TopicQuery_get_user_object(DDS_TopicQuery *self) {
  DDSLog_precondition(SUB, "DDS_TopicQuery_get_user_object", self == (0), return nullptr);
  return self->_userObject;
}

// Replaces the pointer without finalizing the object held before. Only the object present when the
// finalize hook runs is handed to the finalizer.
void DDS_TopicQuery_set_user_object(DDS_TopicQuery *self, void *object) {
  DDSLog_precondition(SUB, "DDS_TopicQuery_set_user_object", self == (0), return);
  self->_userObject = object;
}

// Returns the presentation query, not a reader, and accepts a null record without logging.
PRESTopicQuery *DDS_TopicQuery_get_presentation_readerI(DDS_TopicQuery *self) {
  return self != nullptr ? self->_presentationQuery : nullptr;
}

// Fills the sequence with pointers to the reader's own records, not copies, so an entry is good
// only until its query is deleted. An error part way leaves the entries added so far in the
// sequence.
DDS_ReturnCode_t DDS_TopicQuery_getAllTopicQueriesI(DDS_TopicQuerySeq *topic_queries, DDS_DataReader *reader) {
  const char *const METHOD = "DDS_TopicQuery_getAllTopicQueriesI";
  DDSLog_precondition(SUB, METHOD, topic_queries == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, reader == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  PRESPsReader *presReader = DDS_DataReader_get_presentation_readerI(reader);
  DDSLog_precondition(SUB, METHOD, presReader == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DomainParticipantFactory *factory = DDS_Entity_get_participant_factoryI(&reader->_entity);
  DDSLog_precondition(SUB, METHOD, factory == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  const DDS_Long count = PRESPsReader_getTopicQueryCount(presReader, worker);
  // Only a sequence that owns its buffer may be enlarged. One on a loaned buffer has to make do
  // with the maximum it has.
  const bool owner = DDS_TopicQuerySeq_has_ownership(topic_queries) != 0;
  if (owner && DDS_TopicQuerySeq_get_maximum(topic_queries) < count &&
      !DDS_TopicQuerySeq_set_maximum(topic_queries, count)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "sequence maximum");
    return DDS_RETCODE_ERROR;
  }
  // Read after the possible growth, so it is the real limit for the walk below.
  const DDS_Long capacity = DDS_TopicQuerySeq_get_maximum(topic_queries);
  if (!DDS_TopicQuerySeq_set_length(topic_queries, 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
    return DDS_RETCODE_ERROR;
  }
  DDS_Long position = 0;
  for (PRESTopicQuery *q = PRESPsReader_getFirstTopicQuery(presReader, worker); q != nullptr;
       q = PRESPsReader_getNextTopicQuery(presReader, q, worker)) {
    // An owned sequence was sized from the count, so running out means the walk found more queries
    // than were counted, which is an error. A loaned one may simply be too small: with a maximum
    // of 2 and three queries, the first two are stored and the third ends the call with a warning
    // and DDS_RETCODE_OUT_OF_RESOURCES.
    if (position >= capacity) {
      if (owner) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "length inconsistent with max_length");
        return DDS_RETCODE_ERROR;
      }
      DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "sequence out of space");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    // The length grows by one before the slot is fetched, so the index is within the sequence's
    // length when its reference is taken.
    if (!DDS_TopicQuerySeq_set_length(topic_queries, position + 1)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
      return DDS_RETCODE_ERROR;
    }
    DDS_TopicQuery **ddsTopicQuery = DDS_TopicQuerySeq_get_reference(topic_queries, position);
    DDSLog_precondition(SUB, METHOD, ddsTopicQuery == (0), return DDS_RETCODE_ERROR);
    *ddsTopicQuery = static_cast<DDS_TopicQuery *>(PRESTopicQuery_getUserObject(q));
    // A query without a user object has no record to hand out. The length already includes this
    // slot, so the null entry stays in the sequence on this return.
    if (*ddsTopicQuery == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "ddsTopicQuery conversion");
      return DDS_RETCODE_ERROR;
    }
    ++position;
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// The reader's operations
// ---------------------------------------------------------------------------------------------

DDS_TopicQuery *DDS_DataReader_create_topic_query(DDS_DataReader *self, const DDS_TopicQuerySelection *selection) {
  const char *const METHOD = "DDS_DataReader_create_topic_query";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, selection == nullptr, "selection", return nullptr);
  // A query made directly on this reader is its own origin, so the reader's GUID serves as both
  // the original reader and the related subscription.
  DDS_GUID_t guid{};
  DDS_Entity_get_guid(&self->_entity, &guid);
  return DDS_DataReader_create_topic_queryI(self, selection, &guid, &guid);
}

DDS_TopicQuery *DDS_DataReader_create_topic_queryI(DDS_DataReader *self, const DDS_TopicQuerySelection *selection,
                                                   const DDS_GUID_t *original_reader_guid,
                                                   const DDS_GUID_t *related_subscription_guid) {
  const char *const METHOD = "DDS_DataReader_create_topic_queryI";
  const DDS_GUID_t *originalReaderGuid = original_reader_guid;
  const DDS_GUID_t *relatedSubscriptionGuid = related_subscription_guid;
  DDSLog_precondition(SUB, METHOD, self == (0), return nullptr);
  DDSLog_precondition(SUB, METHOD, selection == (0), return nullptr);
  DDSLog_precondition(SUB, METHOD, originalReaderGuid == (0), return nullptr);
  DDSLog_precondition(SUB, METHOD, relatedSubscriptionGuid == (0), return nullptr);
  // Checked before the count is raised or memory is taken, so an inconsistent selection leaves no
  // trace on the reader.
  if (!DDS_TopicQueryHelper_topic_query_selection_is_consistentI(selection)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "selection");
    return nullptr;
  }
  DDS_GUID_t readerGuid{};
  DDS_Entity_get_guid(&self->_entity, &readerGuid);

  // The reader's own filter, resolved; the copies made here are released on every path.
  DDS_TopicQuerySelection filterCopy;
  const DDS_TopicQuerySelection *effective = selection;
  // The constant is recognized by its address, not its contents. A copy of it would be taken as an
  // ordinary selection.
  if (selection == &DDS_TOPIC_QUERY_READER_FILTER_SELECTION) {
    // Narrowing gives null when the reader's topic is not a content-filtered one. Such a reader
    // has no filter to copy, so the query asks for everything.
    DDS_ContentFilteredTopic *filtered = DDS_ContentFilteredTopic_narrow(self->_topicDescription);
    if (filtered == nullptr) {
      effective = &DDS_TOPIC_QUERY_ALL_SELECTION;
    } else {
      const char *expression = nullptr;
      const char *className = nullptr;
      if (DDS_ContentFilteredTopic_get_expression_parameters(filtered, &filterCopy.filter_parameters) !=
          DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "expression parameters");
        return nullptr;
      }
      if ((expression = DDS_ContentFilteredTopic_get_filter_expression(filtered)) == nullptr ||
          (filterCopy.filter_expression = DDS_String_dup(expression)) == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "filter expression");
        return nullptr;
      }
      if ((className = DDS_ContentFilteredTopic_get_filter_class_name(filtered)) == nullptr ||
          (filterCopy.filter_class_name = DDS_String_dup(className)) == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "filter name");
        return nullptr;
      }
      effective = &filterCopy;
    }
  }

  // The count goes into the GUID digest, so two queries with the same selection on the same reader
  // still get different GUIDs. The increment is atomic, so concurrent callers do not share a
  // value. A creation that fails later still uses up its count.
  int64_t count = 0;
  if (!REDAAtomicLongLong_increment(&self->_topicQueryCount, &count,
                                    DDS_DomainParticipant_get_workerI(self->_entity._participant))) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "increment and read TopicQuery creation count");
    return nullptr;
  }
  DDS_GUID_t guid{};
  // Hashes the effective selection, so for the reader-filter constant the filter's actual text
  // enters the GUID and not the constant itself.
  if (DDS_TopicQueryHelper_compute_topic_query_guid(&guid, effective, &readerGuid, related_subscription_guid, count) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "TopicQuery GUID");
    return nullptr;
  }
  DDS_TopicQuery *query = nullptr;
  if (QEXOsapiHeap_allocateStructure(&query, "struct DDS_TopicQueryImpl") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "TopicQuery");
    return nullptr;
  }
  // The heap call returns raw storage, so the object is constructed in place. Each release must
  // match this with an explicit destructor call followed by QEXOsapiHeap_freeStructure.
  new (query) DDS_TopicQuery();
  DDS_Boolean created = DDS_BOOLEAN_FALSE;
  bool ok = true;
  // On a reader that is not enabled yet the query is created but left unannounced, and that counts
  // as success.
  if (DDS_TopicQuery_initialize(query, &created, self, &guid, original_reader_guid, effective) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "TopicQuery");
    ok = false;
  } else if (DDS_Entity_is_enabled(&self->_entity) && DDS_TopicQuery_enable(query) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "enable TopicQuery");
    ok = false;
  }
  if (ok) return query;
  // The presentation layer's finalize hook frees a record whose presentation query existed.
  (void)DDS_TopicQuery_finalize(query);
  // Tests the local flag and not the record, because the finalize call above may already have
  // freed it through the hook.
  if (!created) {
    query->~DDS_TopicQuery();
    QEXOsapiHeap_freeStructure(query);
  }
  return nullptr;
}

DDS_ReturnCode_t DDS_DataReader_delete_topic_query(DDS_DataReader *self, DDS_TopicQuery *topic_query) {
  const char *const METHOD = "DDS_DataReader_delete_topic_query";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_query == nullptr, "topic_query", return DDS_RETCODE_BAD_PARAMETER);
  // Deletion works through the reader stored in the query, so without this check a call on one
  // reader could delete another reader's query.
  if (topic_query->_reader != self) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "DataReader is not owner of the specified TopicQuery");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // On success the finalize hook has freed the record, so from here on only the result is used.
  const DDS_ReturnCode_t result = DDS_TopicQuery_finalize(topic_query);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "TopicQuery");
  return result;
}

DDS_TopicQuery *DDS_DataReader_lookup_topic_query(DDS_DataReader *self, const DDS_GUID_t *guid) {
  const char *const METHOD = "DDS_DataReader_lookup_topic_query";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr || guid == nullptr, "self", return nullptr);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // Asks the participant whether the call is allowed, given the reader's exclusive area and this
  // worker, before the presentation reader is searched.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return nullptr;
  }
  PRESTopicQuery *found =
      PRESPsReader_lookupTopicQuery(DDS_DataReader_get_presentation_readerI(self), presGuidOf(guid), worker);
  // Maps the presentation query back to its public record. A GUID that matches nothing gives null
  // without a log entry, as this is an ordinary outcome.
  return found != nullptr ? static_cast<DDS_TopicQuery *>(PRESTopicQuery_getUserObject(found)) : nullptr;
}

DDS_ReturnCode_t DDS_DataReader_get_all_topic_queries(DDS_DataReader *self, DDS_TopicQuerySeq *topic_queries) {
  const char *const METHOD = "DDS_DataReader_get_all_topic_queries";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_queries == nullptr, "topic_queries", return DDS_RETCODE_BAD_PARAMETER);
  // The entity lock is held over both the count and the walk that follows in
  // DDS_TopicQuery_getAllTopicQueriesI, which takes no lock itself.
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOCK_ENTITY_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t result = DDS_TopicQuery_getAllTopicQueriesI(topic_queries, self);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "get all topic queries");
  // Runs whatever the enumeration returned. A failed unlock is logged but does not replace the
  // result.
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &UNLOCK_ENTITY_FAILURE);
  return result;
}

DDS_ReturnCode_t DDS_DataReader_initialize_service_request_for_topic_query(DDS_DataReader *self,
                                                                           DDS_ServiceRequest *service_request,
                                                                           DDS_TopicQuery *topic_query,
                                                                           const DDS_TopicQuerySelection *selection) {
  const char *const METHOD = "DDS_DataReader_initialize_service_request_for_topic_query";
  DDS_ServiceRequest *serviceRequest = service_request;
  DDS_TopicQuery *topicQuery = topic_query;
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, serviceRequest == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, topicQuery == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // Used only when the caller passes no selection, in which case the query's own one is read back
  // from the presentation layer. The enable hook relies on this, since it passes null.
  DDS_TopicQuerySelection own;
  if (selection == nullptr) {
    if (!DDS_TopicQuerySelection_initialize(&own)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "TopicQuery selection");
      DDS_TopicQuerySelection_finalize(&own);
      return DDS_RETCODE_ERROR;
    }
    if (DDS_TopicQuery_get_selection(topic_query, &own) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "TopicQuery selection");
      DDS_TopicQuerySelection_finalize(&own);
      return DDS_RETCODE_ERROR;
    }
    selection = &own;
  }
  DDS_TopicQueryData data;
  DDS_ReturnCode_t result =
      DDS_TopicQueryHelper_initialize_topic_query_data(&data, self, selection, &topic_query->_originalReaderGuid);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "topic query data");
  } else {
    // The query's GUID goes into the request along with the topic query data, so the request
    // carries the same identity that lookup uses.
    DDS_GUID_t guid{};
    if (DDS_TopicQuery_get_guid(topic_query, &guid) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "TopicQuery guid");
      result = DDS_RETCODE_ERROR;
    } else if ((result = DDS_TopicQueryHelper_initialize_service_request(&data, service_request, &guid)) !=
               DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "service request");
    }
  }
  // Reached after success and after every failure in the steps above, so the temporary data and
  // the local selection are released in one place.
  DDS_TopicQueryData_finalize(&data);
  DDS_TopicQuerySelection_finalize(&own);
  return result;
}

DDS_ReturnCode_t DDS_DataReader_announce_topic_query(DDS_DataReader *self, DDS_TopicQuery *topic_query,
                                                     const DDS_TopicQuerySelection *selection) {
  const char *const METHOD = "DDS_DataReader_announce_topic_query";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, topic_query == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_ServiceRequest request;
  if (!DDS_ServiceRequest_initialize(&request)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "service request");
    return DDS_RETCODE_ERROR;
  }
  DDS_WriteParams_t params;
  DDS_WriteParams_t_initialize(&params);
  // Puts this reader's GUID in the write parameters as the related reader, so the written sample
  // refers to the reader that issued the query.
  DDS_Entity_get_guid(&self->_entity, &params.related_reader_guid);
  DDS_ReturnCode_t result =
      DDS_DataReader_initialize_service_request_for_topic_query(self, &request, topic_query, selection);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "service request");
    return result;
  }
  DDS_DataWriter *writer = serviceRequestWriterOf(self);
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "service request writer");
    return DDS_RETCODE_ERROR;
  }
  // Registering first yields the instance handle that is needed later to dispose this same
  // request.
  const DDS_InstanceHandle_t handle = DDS_DataWriter_register_instance_untypedI(writer, &request);
  result = DDS_DataWriter_write_w_params_untyped_generalI(writer, nullptr, &request, &params);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "service request write");
    return result;
  }
  // Stored only once the write has succeeded. If it fails the handle keeps its old value, so for a
  // first announcement a later dispose finds nil and has nothing to withdraw.
  topic_query->_announcementHandle = handle;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataReader_dispose_topic_query(DDS_DataReader *self, DDS_TopicQuery *topic_query) {
  const char *const METHOD = "DDS_DataReader_dispose_topic_query";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, topic_query == (0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // Covers a query that was never announced and one already disposed, so calling this again is
  // harmless and returns OK.
  if (!topic_query->_announcementHandle.isValid) return DDS_RETCODE_OK;
  DDS_DataWriter *writer = serviceRequestWriterOf(self);
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "service request writer");
    return DDS_RETCODE_ERROR;
  }
  // No sample is passed: the stored handle alone identifies the instance to dispose.
  const DDS_ReturnCode_t result =
      DDS_DataWriter_dispose_untyped_generalI(writer, nullptr, nullptr, nullptr, &topic_query->_announcementHandle);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "cancel service request");
    return result;
  }
  // Cleared only after a successful dispose. After a failure the handle remains valid and the call
  // can be made again while the record exists.
  topic_query->_announcementHandle = DDS_HANDLE_NIL;
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// The presentation layer's hooks
// ---------------------------------------------------------------------------------------------

int DDS_DataReader_enable_topic_queryI(void *, void *topic_query, REDAWorker *worker) {
  const char *const METHOD = "DDS_DataReader_enable_topic_queryI";
  void *userObject = topic_query;
  DDSLog_precondition(SUB, METHOD, userObject == (0), return 0);
  DDSLog_precondition(SUB, METHOD, worker == (0), return 0);
  auto *query = static_cast<DDS_TopicQuery *>(topic_query);
  // The null selection makes the announcement read the selection from the presentation query,
  // which is already linked to the record when this hook runs. The DDS return code is reduced to 1
  // for success and 0 for failure.
  if (DDS_DataReader_announce_topic_query(query->_reader, query, nullptr) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "announce TopicQuery");
    return 0;
  }
  return 1;
}

void DDS_DataReader_finalize_topic_query(void *finalize_record, void *topic_query, REDAWorker *worker) {
  const char *const METHOD = "DDS_DataReader_finalize_topic_query";
  void *userObject = topic_query;
  DDSLog_precondition(SUB, METHOD, userObject == (0), return);
  DDSLog_precondition(SUB, METHOD, worker == (0), return);
  auto *query = static_cast<DDS_TopicQuery *>(topic_query);
  // Needed for the dispose, which finds its writer through the reader, so the reader must still
  // exist when this hook runs.
  DDS_DataReader *reader = query->_reader;
  DDSLog_precondition(SUB, METHOD, reader == (0), return);
  // A record nothing can reach any more must not stay: a failed dispose is logged and the
  // record still goes (the peers' copies of the query end with the reader's liveliness).
  if (DDS_DataReader_dispose_topic_query(reader, query) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "dispose TopicQuery");
  }
  // The user object is finalized while the record is still intact. The member pointer selects the
  // topic query callback within the listener that finalize_record describes.
  if (query->_userObject != nullptr) {
    DDS_WrapperFinalizeListener_callI(finalize_record, &DDS_WrapperFinalizeListener::topicQuery, query->_userObject,
                                      worker);
  }
  // Matches the placement new in DDS_DataReader_create_topic_queryI. After this, any pointer still
  // held to the query dangles, including those copied into a sequence.
  query->~DDS_TopicQuery();
  QEXOsapiHeap_freeStructure(query);
}
