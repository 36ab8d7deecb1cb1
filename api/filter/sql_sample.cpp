// The deserialization buffer of a compiled SQL filter and its evaluate-on-serialized operation.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_evaluate.h"

namespace {

// Builds and runs the sample side of a compiled SQL filter: a plugin tree for the type, one
// growable buffer that holds the decoded sample, and the step that decodes a CDR stream into it
// before the filter is evaluated. Creation fixes the starting size and the ceiling of the buffer,
// and decoding doubles the buffer and starts over whenever a sample does not fit. The decoded
// sample lives inside that shared buffer, so the next decode or the finalize call invalidates it.
// Creation has to succeed first, and a null type_plugin marks an object that is not ready.
constexpr uint32_t SQL = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr int32_t SAMPLE_ALIGNMENT = 8;

// The letters that end the name follow the format arguments in order: one string, then two signed
// integers.
const QEXLogMessage DDS_SQL_SAMPLE_LOG_BUFFER_TOO_SMALL_sdd = {
    QEXLog_makeId(QEXLog_MODULE_DDS, 0x2A, 0x10), "%s:Buffer max size of %d is too small; using %d\n"};
const QEXLogMessage DDS_SQL_SAMPLE_LOG_NEW_SIZE_su = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2A, 0x11),
                                                      "%s: new size is %u bytes\n"};

// Returns void, so callers can join it to their failure value with the comma operator in a single
// return statement.
void precondition(const char *method, const char *text) {
  DDSLog_error(SQL, method, &QEX_LOG_PRECONDITION_s, text);
}

}  // namespace

// Sizes are computed from the plugin tree, so the tree is built before the buffer manager is
// initialized, although it already receives the manager's address. Once the arguments pass, a
// failure leaves type_plugin null and releases what was built so far.
DDS_Boolean DDS_SqlTypeSupport_create(DDS_SqlTypeSupport *self, DDS_SqlTypeSupportGlobalUnionMap *union_map,
                                      DDS_SqlTypeSupport_DynamicType *type,
                                      const DDS_SqlFilterMemoryManagementQos *memory_management,
                                      DDS_Boolean deserialize_first_member) {
  const char *const METHOD = "DDS_SqlTypeSupport_create";
  if (self == nullptr) return precondition(METHOD, "self == (0)"), DDS_BOOLEAN_FALSE;
  if (union_map == nullptr) return precondition(METHOD, "union_map == (0)"), DDS_BOOLEAN_FALSE;
  if (type == nullptr) return precondition(METHOD, "type == (0)"), DDS_BOOLEAN_FALSE;
  if (memory_management == nullptr) return precondition(METHOD, "memory_management == (0)"), DDS_BOOLEAN_FALSE;

  self->union_map = union_map;
  self->type_plugin = nullptr;
  self->sample = nullptr;
  self->buffer_manager = REDADynamicBufferManager{};
  DDS_SqlTypePlugin *root = DDS_SqlTypeSupport_create_dynamic_plugin(type, &self->buffer_manager);
  if (root == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_SqlTypePlugin *user = root;
  // The decoded type is then the first member of the given type. The root still owns the tree,
  // which is why cleanup deletes root and not user. A type without members is refused.
  if (deserialize_first_member) {
    user = root->member != nullptr && root->count_or_bound > 0 ? root->member[0]->type_plugin : nullptr;
    if (user == nullptr) {
      DDSLog_error(SQL, METHOD, &QEX_LOG_GET_FAILURE_s, "sample type");
      DDS_SqlTypeSupport_delete_dynamic_plugin(root);
      return DDS_BOOLEAN_FALSE;
    }
  }
  // Deserialization reads this field to learn which plugin decodes the sample, the root itself or
  // its first member.
  root->sample_plugin = user;

  const uint64_t inlineSize = user->size;
  // The ceiling is the inline structure plus the most heap data its members can need, clamped to
  // the layout limit.
  uint64_t maximum = inlineSize + DDS_SqlTypeSupport_DynamicType_calculate_heap_max_size(user, DDS_BOOLEAN_FALSE);
  if (maximum > DDS_SQL_LAYOUT_SIZE_MAX) maximum = DDS_SQL_LAYOUT_SIZE_MAX;
  // A minimum of 0xFFFFFFFF means starting at the ceiling, which leaves nothing to grow later.
  uint64_t initial = memory_management->min_buffer_size == 0xFFFFFFFFu ? maximum : memory_management->min_buffer_size;
  // The inline structure has to fit from the start: with an inline size of 40 and a configured
  // minimum of 16, the buffer begins at 40 and the change is logged.
  if (initial < inlineSize) {
    DDSLog_local(SQL, METHOD, &DDS_SQL_SAMPLE_LOG_BUFFER_TOO_SMALL_sdd, METHOD,
                 static_cast<int>(memory_management->min_buffer_size), static_cast<int>(inlineSize));
    initial = inlineSize;
  }
  if (initial > DDS_SQL_LAYOUT_SIZE_MAX) initial = DDS_SQL_LAYOUT_SIZE_MAX;

  REDADynamicBufferManagerProperty property{static_cast<int32_t>(initial), memory_management->trim_to_size ? 1 : 0};
  if (!REDADynamicBufferManager_initialize(&self->buffer_manager, &property)) {
    DDSLog_error(SQL, METHOD, &QEX_LOG_CREATION_FAILURE_s, "allocator manager");
    DDS_SqlTypeSupport_delete_dynamic_plugin(root);
    self->buffer_manager = REDADynamicBufferManager{};
    return DDS_BOOLEAN_FALSE;
  }
  char *sample = REDADynamicBufferManager_getBuffer(&self->buffer_manager, static_cast<int32_t>(inlineSize),
                                                    SAMPLE_ALIGNMENT);
  if (sample == nullptr) {
    DDS_SqlTypeSupport_delete_dynamic_plugin(root);
    REDADynamicBufferManager_finalize(&self->buffer_manager);
    DDSLog_error(SQL, METHOD, &QEX_LOG_GET_FAILURE_s, "buffer");
    return DDS_BOOLEAN_FALSE;
  }
  // Published last, because a non-null type_plugin is what the other functions take as proof of a
  // complete object.
  self->type_plugin = root;
  self->sample = sample;
  self->max_buffer_size = static_cast<DDS_UnsignedLong>(maximum);
  self->min_buffer_size = static_cast<DDS_UnsignedLong>(initial);
  return DDS_BOOLEAN_TRUE;
}

// Selects the first member of the type as the sample to decode, instead of the whole type.
DDS_Boolean DDS_SqlTypeSupport_create_for_filter_sample(DDS_SqlTypeSupport *self,
                                                        DDS_SqlTypeSupportGlobalUnionMap *union_map,
                                                        DDS_SqlTypeSupport_DynamicType *type,
                                                        const DDS_SqlFilterMemoryManagementQos *memory_management) {
  return DDS_SqlTypeSupport_create(self, union_map, type, memory_management, DDS_BOOLEAN_TRUE);
}

void DDS_SqlTypeSupport_finalize(DDS_SqlTypeSupport *self) {
  // A failed creation has already cleaned up and left type_plugin null, so there is nothing to
  // release here; a repeated call ends here too.
  if (self == nullptr || self->type_plugin == nullptr) return;
  DDS_SqlTypeSupport_delete_dynamic_plugin(self->type_plugin);
  self->type_plugin = nullptr;
  self->sample = nullptr;
  REDADynamicBufferManager_finalize(&self->buffer_manager);
}

DDS_Boolean DDS_SqlFilter_grow_deserialization_buffer(DDS_SqlTypeSupport *self) {
  const char *const METHOD = "DDS_SqlFilter_grow_deserialization_buffer";
  if (self == nullptr || self->type_plugin == nullptr) {
    precondition(METHOD, "type_plugin == ((void *)0)");
    return DDS_BOOLEAN_FALSE;
  }
  const uint64_t capacity = static_cast<uint64_t>(REDADynamicBufferManager_getCapacity(&self->buffer_manager));
  const uint64_t maximum = self->max_buffer_size;
  // At the ceiling a larger buffer is refused, which also ends the retry loop in
  // DDS_SqlFilter_deserialize.
  if (capacity >= maximum) {
    DDSLog_error(SQL, METHOD, &QEX_LOG_ANY_FAILURE_s, "sample exceeds maximum total length");
    return DDS_BOOLEAN_FALSE;
  }
  // Doubles the capacity up to the ceiling: with 48 bytes and a maximum of 100, successive calls
  // give 96, then 100, then fail. An empty buffer starts from 32, since doubling zero would never
  // grow.
  uint64_t size = capacity == 0 ? 32 : capacity * 2;
  if (size > maximum) size = maximum;
  if (!REDADynamicBufferManager_ensureCapacity(&self->buffer_manager, static_cast<int32_t>(size))) {
    DDSLog_error(SQL, METHOD, &QEX_LOG_ANY_FAILURE_s, "grow buffer");
    return DDS_BOOLEAN_FALSE;
  }
  DDSLog_local(SQL, METHOD, &DDS_SQL_SAMPLE_LOG_NEW_SIZE_su, METHOD, static_cast<unsigned>(size));
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_SqlFilter_deserialize(DDS_SqlTypeSupport *self, QEXCdrStream *stream) {
  const char *const METHOD = "DDS_SqlFilter_deserialize";
  if (self == nullptr || self->type_plugin == nullptr) {
    precondition(METHOD, "type_plugin == ((void *)0)");
    return DDS_BOOLEAN_FALSE;
  }
  if (stream == nullptr) {
    precondition(METHOD, "stream == ((void *)0)");
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_SqlTypePlugin *user = self->type_plugin->sample_plugin;
  REDADynamicBufferManager *bm = &self->buffer_manager;
  // Done once per sample, ahead of the loop, so that a retry does not undo the growth it has just
  // obtained.
  REDADynamicBufferManager_trim(bm);
  // A failed attempt may have consumed part of the stream, so each retry starts again from this
  // copy.
  const QEXCdrStream saved = *stream;
  for (;;) {
    enum { DONE, FAILED, TOO_SMALL } outcome;
    // Every attempt lays out the sample from the beginning, as growing may move the storage and
    // pointers from the previous attempt cannot be reused.
    REDADynamicBufferManager_reset(bm);
    char *sample = REDADynamicBufferManager_getBuffer(bm, static_cast<int32_t>(user->size), SAMPLE_ALIGNMENT);
    if (sample == nullptr || !user->get_buffer(user, sample, 0, DDS_BOOLEAN_FALSE)) {
      outcome = TOO_SMALL;
    } else if (!DDS_SqlTypeSupport_initialize_sample(user, sample, 0, DDS_BOOLEAN_FALSE)) {
      outcome = FAILED;
    } else if (user->deserialize(user, stream, sample, 0, DDS_BOOLEAN_FALSE)) {
      outcome = DONE;
    } else {
      // A refused buffer request means more room may help; without one the data itself could not
      // be decoded, and growing would not change that.
      outcome = REDABufferManager_getFailedRequestCount(&bm->_bufferManager) > 0 ? TOO_SMALL : FAILED;
    }
    if (outcome == DONE) {
      self->sample = sample;
      return DDS_BOOLEAN_TRUE;
    }
    // Cleared before growing, so no pointer into the old storage remains after a failure.
    self->sample = nullptr;
    if (outcome == FAILED || !DDS_SqlFilter_grow_deserialization_buffer(self)) return DDS_BOOLEAN_FALSE;
    *stream = saved;
  }
}

DDS_Boolean DDS_SqlFilter_evaluateOnSerialized(void *filter_data, void *compile_data, QEXCdrStream *stream,
                                               const DDS_FilterSampleInfo *meta_data) {
  DDS_SqlFilterProgram *program = static_cast<DDS_SqlFilterProgram *>(compile_data);
  if (program == nullptr || program->type_support.type_plugin == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_SqlTypeSupport *support = &program->type_support;
  // Such a filter is evaluated from the metadata with a null sample. The stream is not read, so
  // its null check comes only afterwards.
  if (support->same_guid_only) {
    support->sample = nullptr;
    return DDS_SqlFilter_evaluate(filter_data, program, nullptr, meta_data);
  }
  if (stream == nullptr) {
    precondition("DDS_SqlFilter_evaluateOnSerialized", "stream == ((void *)0)");
    return DDS_BOOLEAN_FALSE;
  }
  // Lets the caller's stream return to its starting position after a successful decode, before
  // evaluation.
  const QEXCdrStream saved = *stream;
  if (!DDS_SqlFilter_deserialize(support, stream)) {
    DDSLog_error(SQL, "DDS_SqlFilter_evaluateOnSerialized", &DDS_LOG_DESERIALIZATION_ERROR_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  *stream = saved;
  return DDS_SqlFilter_evaluate(filter_data, program, support->sample, meta_data);
}
