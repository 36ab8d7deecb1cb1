#include "api/filter/sql_deserialize.h"

#include <cstring>

#include "api/base/api_log.h"
#include "korvane/dds_dynamic_data_utility.h"

namespace {

constexpr uint32_t SQL = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr uint32_t P = DDS_SQL_LAYOUT_POINTER_SIZE;
constexpr int32_t STORAGE_ALIGNMENT = 8;

using Plugin = DDS_SqlTypePlugin;

template <typename T>
void put(char *at, T value) {
  memcpy(at, &value, sizeof(T));
}
template <typename T>
T get(const char *at) {
  T value;
  memcpy(&value, at, sizeof(T));
  return value;
}

// The storage a value lies in: in place, or where the pointer stored there points.
bool resolve(char **buffer, size_t *offset, DDS_Boolean isPointer) {
  if (!isPointer) return true;
  char *target = get<char *>(*buffer + *offset);
  if (target == nullptr) return false;
  *buffer = target;
  *offset = 0;
  return true;
}

// Separately stored room of size bytes for a value stored through a pointer: the pointer at
// buffer + offset is set to it; then buffer and offset name the new storage.
bool reserve(const Plugin *plugin, char **buffer, size_t *offset, size_t size, int32_t alignment) {
  if (size > static_cast<size_t>(INT32_MAX)) return false;
  char *room = REDADynamicBufferManager_getBuffer(plugin->buffer_manager, static_cast<int32_t>(size), alignment);
  if (room == nullptr) return false;
  put(*buffer + *offset, room);
  *buffer = room;
  *offset = 0;
  return true;
}

size_t remainder(const QEXCdrStream *stream) {
  int32_t r = QEXCdrStream_getRemainder(stream);
  return r > 0 ? static_cast<size_t>(r) : 0;
}

// ---------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------
int primitiveWidth(DDS_TCKind k) {
  switch (k) {
    case DDS_TK_BOOLEAN: case DDS_TK_CHAR: case DDS_TK_OCTET: return 1;
    case DDS_TK_SHORT: case DDS_TK_USHORT: return 2;
    case DDS_TK_LONG: case DDS_TK_ULONG: case DDS_TK_ENUM: case DDS_TK_WCHAR: case DDS_TK_FLOAT: return 4;
    case DDS_TK_LONGLONG: case DDS_TK_ULONGLONG: case DDS_TK_DOUBLE: return 8;
    case DDS_TK_LONGDOUBLE: return 16;
    default: return 0;
  }
}

DDS_Boolean deserializePrimitive(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                                 DDS_Boolean isPointer) {
  if (!resolve(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  int width = primitiveWidth(plugin->kind);
  if (!QEXCdrStream_align(stream, width > 8 ? 8 : width) || !QEXCdrStream_checkSize(stream, width)) {
    return DDS_BOOLEAN_FALSE;
  }
  char *at = buffer + offset;
  switch (width) {
    case 1: QEXCdrStream_deserialize1ByteFast(stream, at); break;
    case 2: QEXCdrStream_deserialize2ByteFast(stream, at); break;
    case 4: QEXCdrStream_deserialize4ByteFast(stream, at); break;
    case 8: QEXCdrStream_deserialize8ByteFast(stream, at); break;
    default: QEXCdrStream_deserialize16ByteFast(stream, at); break;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean getBufferPrimitive(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (!isPointer) return DDS_BOOLEAN_TRUE;
  return reserve(plugin, &buffer, &offset, plugin->size, STORAGE_ALIGNMENT) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------
// The cell that holds a string's character pointer.
bool stringCell(char **buffer, size_t *offset, DDS_Boolean isPointer) { return resolve(buffer, offset, isPointer); }

DDS_Boolean getBufferString(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (isPointer && !reserve(plugin, &buffer, &offset, P, STORAGE_ALIGNMENT)) return DDS_BOOLEAN_FALSE;
  put(buffer + offset, static_cast<char *>(nullptr));
  return DDS_BOOLEAN_TRUE;
}

// A length word that the bytes after it can hold, within the bound: the characters are reserved
// only once the data shows they are there.
bool peekLength(QEXCdrStream *stream, uint32_t characterSize, uint32_t bound, uint32_t *length) {
  char *position = QEXCdrStream_getCurrentPosition(stream);
  uint32_t word = 0;
  if (!QEXCdrStream_readLengthWord(stream, &word)) return false;
  size_t left = remainder(stream);
  QEXCdrStream_setCurrentPosition(stream, position);
  if (uint64_t{word} * characterSize > left) return false;
  if (bound != 0 && uint64_t{word} > uint64_t{bound} + 1) return false;
  *length = word;
  return true;
}

DDS_Boolean deserializeString(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                              DDS_Boolean isPointer) {
  if (!stringCell(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  uint32_t length = 0;
  if (!peekLength(stream, 1, plugin->count_or_bound, &length)) return DDS_BOOLEAN_FALSE;
  char *chars = REDADynamicBufferManager_getBuffer(plugin->buffer_manager, static_cast<int32_t>(length) + 1, 1);
  if (chars == nullptr) return DDS_BOOLEAN_FALSE;
  chars[0] = 0;
  put(buffer + offset, chars);
  return QEXCdrStream_deserializeString(stream, chars, length + 1) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean getBufferWstring(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (isPointer && !reserve(plugin, &buffer, &offset, P, STORAGE_ALIGNMENT)) return DDS_BOOLEAN_FALSE;
  // The empty value; the characters of a received string are reserved by the length it gives.
  char *chars = REDADynamicBufferManager_getBuffer(plugin->buffer_manager, sizeof(DDS_Wchar), alignof(DDS_Wchar));
  if (chars == nullptr) return DDS_BOOLEAN_FALSE;
  put(chars, DDS_Wchar{0});
  put(buffer + offset, chars);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean deserializeWstring(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                               DDS_Boolean isPointer) {
  if (!stringCell(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  uint32_t length = 0;
  if (!peekLength(stream, sizeof(DDS_Wchar), plugin->count_or_bound, &length)) return DDS_BOOLEAN_FALSE;
  size_t bytes = (size_t{length} + 1) * sizeof(DDS_Wchar);
  char *chars = REDADynamicBufferManager_getBuffer(plugin->buffer_manager, static_cast<int32_t>(bytes),
                                                   alignof(DDS_Wchar));
  if (chars == nullptr) return DDS_BOOLEAN_FALSE;
  put(chars, DDS_Wchar{0});
  put(buffer + offset, chars);
  return QEXCdrStream_deserializeWstring(stream, reinterpret_cast<QEXCdrWchar *>(chars), length + 1)
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Sequences and arrays
// ---------------------------------------------------------------------------------------------
// A lower bound of the bytes one value of the type takes on the wire, at least 1, so that a
// count is checked against the bytes left before its elements are reserved.
uint64_t minimumSerializedSize(const Plugin *plugin, int depth) {
  if (depth > 50) return 1;
  int width = primitiveWidth(plugin->kind);
  if (width > 0) return static_cast<uint64_t>(width);
  switch (plugin->kind) {
    case DDS_TK_STRING: case DDS_TK_WSTRING: case DDS_TK_SEQUENCE: return 4;
    case DDS_TK_ALIAS: return minimumSerializedSize(plugin->contained_plugin, depth + 1);
    case DDS_TK_ARRAY: {
      uint64_t n = minimumSerializedSize(plugin->contained_plugin, depth + 1) * plugin->element_count;
      return n == 0 ? 1 : (n > DDS_SQL_LAYOUT_SIZE_MAX ? DDS_SQL_LAYOUT_SIZE_MAX : n);
    }
    default: return 1;  // aggregates: a member or a parameter header at least
  }
}

char *sequenceHeader(char *buffer, size_t offset) { return buffer + offset; }

DDS_Boolean getBufferSequence(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (isPointer && !reserve(plugin, &buffer, &offset, DDS_SQL_LAYOUT_SEQUENCE_SIZE, STORAGE_ALIGNMENT)) {
    return DDS_BOOLEAN_FALSE;
  }
  char *h = sequenceHeader(buffer, offset);
  put(h + DDS_SQL_LAYOUT_SEQUENCE_BUFFER_OFFSET, static_cast<void *>(nullptr));
  put(h + DDS_SQL_LAYOUT_SEQUENCE_MAXIMUM_OFFSET, uint32_t{0});
  put(h + DDS_SQL_LAYOUT_SEQUENCE_LENGTH_OFFSET, uint32_t{0});
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean deserializeSequence(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                                DDS_Boolean isPointer) {
  if (stream == nullptr) {
    DDSLog_error(SQL, "DDS_SqlTypePlugin_deserializeSequence", &QEX_LOG_PRECONDITION_s, "stream == (0)");
    return DDS_BOOLEAN_FALSE;
  }
  if (!resolve(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  char *position = QEXCdrStream_getCurrentPosition(stream);
  uint32_t count = 0;
  if (!QEXCdrStream_readLengthWord(stream, &count)) return DDS_BOOLEAN_FALSE;
  const Plugin *element = plugin->contained_plugin;
  // Refused before anything is reserved: above the bound, or more elements than the bytes left
  // can hold.
  if (plugin->count_or_bound != 0 && count > plugin->count_or_bound) return DDS_BOOLEAN_FALSE;
  if (uint64_t{count} * minimumSerializedSize(element, 0) > remainder(stream)) return DDS_BOOLEAN_FALSE;
  QEXCdrStream_setCurrentPosition(stream, position);
  uint64_t bytes = uint64_t{count} * element->size;
  if (bytes > DDS_SQL_LAYOUT_SIZE_MAX) return DDS_BOOLEAN_FALSE;
  char *storage = nullptr;
  if (count > 0) {
    storage = REDADynamicBufferManager_getBuffer(plugin->buffer_manager, static_cast<int32_t>(bytes), STORAGE_ALIGNMENT);
    if (storage == nullptr) return DDS_BOOLEAN_FALSE;
    for (uint32_t i = 0; i < count; ++i) {
      size_t at = size_t{i} * element->size;
      if (!element->get_buffer(element, storage, at, DDS_BOOLEAN_FALSE) ||
          !DDS_SqlTypeSupport_initialize_sample(element, storage, at, DDS_BOOLEAN_FALSE)) {
        return DDS_BOOLEAN_FALSE;
      }
    }
  }
  char *h = sequenceHeader(buffer, offset);
  put(h + DDS_SQL_LAYOUT_SEQUENCE_BUFFER_OFFSET, static_cast<void *>(storage));
  put(h + DDS_SQL_LAYOUT_SEQUENCE_MAXIMUM_OFFSET, count);
  put(h + DDS_SQL_LAYOUT_SEQUENCE_LENGTH_OFFSET, uint32_t{0});
  if (!QEXCdrStream_readLengthWord(stream, &count)) return DDS_BOOLEAN_FALSE;
  for (uint32_t i = 0; i < count; ++i) {
    if (!element->deserialize(element, stream, storage, size_t{i} * element->size, DDS_BOOLEAN_FALSE)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  put(h + DDS_SQL_LAYOUT_SEQUENCE_LENGTH_OFFSET, count);
  return DDS_BOOLEAN_TRUE;
}

size_t arrayStride(const Plugin *plugin) { return plugin->is_pointer ? P : plugin->contained_plugin->size; }

DDS_Boolean getBufferArray(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (isPointer && !reserve(plugin, &buffer, &offset, plugin->size, STORAGE_ALIGNMENT)) return DDS_BOOLEAN_FALSE;
  const Plugin *element = plugin->contained_plugin;
  for (DDS_UnsignedLong i = 0; i < plugin->element_count; ++i) {
    if (!element->get_buffer(element, buffer, offset + i * arrayStride(plugin), plugin->is_pointer)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean deserializeArray(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                             DDS_Boolean isPointer) {
  if (!resolve(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  const Plugin *element = plugin->contained_plugin;
  for (DDS_UnsignedLong i = 0; i < plugin->element_count; ++i) {
    if (!element->deserialize(element, stream, buffer, offset + i * arrayStride(plugin), plugin->is_pointer)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// ---------------------------------------------------------------------------------------------
// Alias
// ---------------------------------------------------------------------------------------------
DDS_Boolean getBufferAlias(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (isPointer && !reserve(plugin, &buffer, &offset, plugin->size, STORAGE_ALIGNMENT)) return DDS_BOOLEAN_FALSE;
  const Plugin *base = plugin->contained_plugin;
  return base->get_buffer(base, buffer, offset, plugin->is_pointer);
}

DDS_Boolean deserializeAlias(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                             DDS_Boolean isPointer) {
  if (!resolve(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  const Plugin *base = plugin->contained_plugin;
  return base->deserialize(base, stream, buffer, offset, plugin->is_pointer);
}

// ---------------------------------------------------------------------------------------------
// Aggregates
// ---------------------------------------------------------------------------------------------
bool prepare(const DDS_SqlTypePluginMember *m, char *buffer, size_t at) {
  const Plugin *t = m->type_plugin;
  return t->get_buffer(t, buffer, at, m->is_pointer) && DDS_SqlTypeSupport_initialize_sample(t, buffer, at, m->is_pointer);
}

DDS_Boolean getBufferStruct(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (isPointer && !reserve(plugin, &buffer, &offset, plugin->size, STORAGE_ALIGNMENT)) return DDS_BOOLEAN_FALSE;
  size_t membersAt = offset;
  if (plugin->parent_plugin != nullptr) {
    const Plugin *base = plugin->parent_plugin;
    if (!base->get_buffer(base, buffer, offset, DDS_BOOLEAN_FALSE)) return DDS_BOOLEAN_FALSE;
    membersAt += base->size;
  }
  for (DDS_UnsignedLong i = 0; i < plugin->count_or_bound; ++i) {
    const DDS_SqlTypePluginMember *m = plugin->member[i];
    if (m->is_optional) continue;
    if (!m->type_plugin->get_buffer(m->type_plugin, buffer, membersAt + m->offset, m->is_pointer)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// The member of a mutable type with the id, by binary search (the members are sorted by id).
const DDS_SqlTypePluginMember *findById(const Plugin *plugin, DDS_UnsignedLong id, DDS_Long *position) {
  DDS_UnsignedLong lo = 0, hi = plugin->count_or_bound;
  while (lo < hi) {
    DDS_UnsignedLong mid = lo + (hi - lo) / 2;
    const DDS_SqlTypePluginMember *m = plugin->member[mid];
    DDS_UnsignedLong mid_id = static_cast<DDS_UnsignedLong>(m->id);
    if (mid_id == id) {
      if (position != nullptr) *position = static_cast<DDS_Long>(mid);
      return m;
    }
    if (mid_id < id) lo = mid + 1; else hi = mid;
  }
  return nullptr;
}

DDS_Boolean deserializeStruct(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                              DDS_Boolean isPointer) {
  if (!resolve(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  const bool mutableType = plugin->extensibility == DDS_MUTABLE_EXTENSIBILITY;
  size_t membersAt = offset;
  if (plugin->parent_plugin != nullptr) {
    const Plugin *base = plugin->parent_plugin;
    QEXCdrStream saved = *stream;
    if (!base->deserialize(base, stream, buffer, offset, DDS_BOOLEAN_FALSE)) return DDS_BOOLEAN_FALSE;
    membersAt += base->size;
    // A mutable type's own members lie in the same parameter list as its base's.
    if (mutableType) *stream = saved;
  }
  if (mutableType) {
    QEXCdrStreamState state{};
    DDS_SqlTypePlugin_CdrParseParam param{stream, 0, 0, &state};
    DDS_Boolean found = DDS_BOOLEAN_FALSE, end = DDS_BOOLEAN_FALSE;
    for (DDS_Boolean first = DDS_BOOLEAN_TRUE;; first = DDS_BOOLEAN_FALSE) {
      DDS_SqlTypePlugin_gotoNextMember(&found, &end, &param, first);
      if (!found || end) return DDS_BOOLEAN_TRUE;
      const DDS_SqlTypePluginMember *m = findById(plugin, param.member_id, nullptr);
      if (m == nullptr) continue;
      size_t at = membersAt + m->offset;
      if (m->is_optional && !prepare(m, buffer, at)) return DDS_BOOLEAN_FALSE;
      if (!m->type_plugin->deserialize(m->type_plugin, stream, buffer, at, m->is_pointer)) return DDS_BOOLEAN_FALSE;
    }
  }
  const bool extensible = plugin->extensibility == DDS_EXTENSIBLE_EXTENSIBILITY;
  for (DDS_UnsignedLong i = 0; i < plugin->count_or_bound; ++i) {
    if (remainder(stream) == 0) return DDS_BOOLEAN_TRUE;  // trailing members keep their defaults
    const DDS_SqlTypePluginMember *m = plugin->member[i];
    size_t at = membersAt + m->offset;
    if (!m->is_optional) {
      if (!m->type_plugin->deserialize(m->type_plugin, stream, buffer, at, m->is_pointer)) {
        return (extensible && remainder(stream) < 4) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
      }
      continue;
    }
    QEXCdrStreamState state{};
    DDS_SqlTypePlugin_CdrParseParam param{stream, 0, 0, &state};
    DDS_Boolean found = DDS_BOOLEAN_FALSE, end = DDS_BOOLEAN_FALSE;
    DDS_SqlTypePlugin_gotoNextMember(&found, &end, &param, DDS_BOOLEAN_TRUE);
    if (!found || end) return DDS_BOOLEAN_FALSE;
    if (param.length == 0) {
      QEXCdrStream_moveToNextParameterHeader(stream, &state, 0);
      continue;
    }
    if (!prepare(m, buffer, at)) return DDS_BOOLEAN_FALSE;
    if (!m->type_plugin->deserialize(m->type_plugin, stream, buffer, at, m->is_pointer)) {
      if (extensible && remainder(stream) < 4) {
        QEXCdrStream_popStateKeepAlignment(stream, &state);
        return DDS_BOOLEAN_TRUE;
      }
      return DDS_BOOLEAN_FALSE;
    }
    QEXCdrStream_moveToNextParameterHeader(stream, &state, param.length);
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean deserializeSparse(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                              DDS_Boolean isPointer) {
  if (!resolve(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  char *start = QEXCdrStream_getCurrentPosition(stream);
  size_t membersAt = offset;
  if (plugin->parent_plugin != nullptr) {
    const Plugin *base = plugin->parent_plugin;
    if (!deserializeSparse(base, stream, buffer, offset, DDS_BOOLEAN_FALSE)) return DDS_BOOLEAN_FALSE;
    membersAt += base->size;
  }
  bool ok = true;
  for (DDS_UnsignedLong i = 0; i < plugin->count_or_bound; ++i) {
    const DDS_SqlTypePluginMember *m = plugin->member[i];
    QEXCdrStream_setCurrentPosition(stream, start);
    DDS_UnsignedShort length = 0;
    if (!DDS_DynamicDataUtility_goto_sparse_member_id(stream, m->sparse_id, &length, nullptr)) {
      DDSLog_error(SQL, "DDS_SqlTypePlugin_deserializeSparse", &QEX_LOG_ANY_FAILURE_s, "CAN'T FIND MEMBER ID!!!!");
      ok = false;
      continue;
    }
    QEXCdrStreamOrigin origin = QEXCdrStream_resetAlignment(stream);
    if (!m->type_plugin->deserialize(m->type_plugin, stream, buffer, membersAt + m->offset, m->is_pointer)) ok = false;
    QEXCdrStream_restoreAlignment(stream, origin);
  }
  // Leave the stream after the list's end marker.
  QEXCdrStream_setCurrentPosition(stream, start);
  DDS_UnsignedLong endAt = 0;
  endAt = 0xFFFFFFFFu;
  DDS_DynamicDataUtility_goto_sparse_member_id(stream, 0, nullptr, &endAt);
  if (endAt != 0xFFFFFFFFu && QEXCdrStream_setCurrentPositionOffset(stream, static_cast<int32_t>(endAt) + 4) == 0) {
    ok = false;
  }
  return ok ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Union
// ---------------------------------------------------------------------------------------------
// The discriminator value read at the union's start, as a 64-bit number (signed kinds extended).
bool readDiscriminator(const Plugin *disc, const char *at, int64_t *value, DDS_TCKind *kind) {
  while (disc != nullptr && disc->kind == DDS_TK_ALIAS) disc = disc->contained_plugin;
  if (disc == nullptr) return false;
  *kind = disc->kind;
  switch (disc->kind) {
    case DDS_TK_BOOLEAN: case DDS_TK_OCTET: *value = get<uint8_t>(at); return true;
    case DDS_TK_CHAR: *value = get<int8_t>(at); return true;
    case DDS_TK_SHORT: *value = get<int16_t>(at); return true;
    case DDS_TK_USHORT: *value = get<uint16_t>(at); return true;
    case DDS_TK_LONG: case DDS_TK_ENUM: *value = get<int32_t>(at); return true;
    case DDS_TK_ULONG: case DDS_TK_WCHAR: *value = get<uint32_t>(at); return true;
    case DDS_TK_LONGLONG: case DDS_TK_ULONGLONG: *value = get<int64_t>(at); return true;
    default: return false;
  }
}

bool labelMatches(DDS_TCKind kind, int64_t value, DDS_Long label) {
  if (kind == DDS_TK_LONGLONG) return value == static_cast<int64_t>(label);
  if (kind == DDS_TK_ULONGLONG) return static_cast<uint64_t>(value) == static_cast<uint32_t>(label);
  return static_cast<uint32_t>(value) == static_cast<uint32_t>(label);
}

DDS_Long selectMember(const Plugin *plugin, DDS_TCKind kind, int64_t value) {
  for (DDS_UnsignedLong i = 0; i < plugin->count_or_bound; ++i) {
    const DDS_SqlTypePluginMember *m = plugin->member[i];
    for (DDS_UnsignedLong j = 0; j < m->label_count; ++j) {
      if (labelMatches(kind, value, m->labels != nullptr ? m->labels[j] : m->label)) return static_cast<DDS_Long>(i);
    }
  }
  return plugin->default_index;
}

DDS_Boolean getBufferUnion(const Plugin *plugin, char *buffer, size_t offset, DDS_Boolean isPointer) {
  if (isPointer && !reserve(plugin, &buffer, &offset, plugin->size, STORAGE_ALIGNMENT)) return DDS_BOOLEAN_FALSE;
  if (plugin->initial_member < 0) return DDS_BOOLEAN_TRUE;
  const DDS_SqlTypePluginMember *m = plugin->member[plugin->initial_member];
  return m->type_plugin->get_buffer(m->type_plugin, buffer, offset + m->offset, m->is_pointer);
}

DDS_Boolean deserializeUnion(const Plugin *plugin, QEXCdrStream *stream, char *buffer, size_t offset,
                             DDS_Boolean isPointer) {
  const char *const METHOD = "DDS_SqlTypePlugin_deserializeUnion";
  if (!resolve(&buffer, &offset, isPointer)) return DDS_BOOLEAN_FALSE;
  const Plugin *disc = plugin->contained_plugin;
  auto member = [&](DDS_Long index) -> bool {
    if (index < 0) return true;
    const DDS_SqlTypePluginMember *m = plugin->member[index];
    size_t at = offset + m->offset;
    if (index != plugin->initial_member && !prepare(m, buffer, at)) return false;
    return m->type_plugin->deserialize(m->type_plugin, stream, buffer, at, m->is_pointer) != 0;
  };
  if (plugin->extensibility != DDS_MUTABLE_EXTENSIBILITY) {
    if (!disc->deserialize(disc, stream, buffer, offset, DDS_BOOLEAN_FALSE)) return DDS_BOOLEAN_FALSE;
    int64_t value = 0;
    DDS_TCKind kind = DDS_TK_NULL;
    if (!readDiscriminator(disc, buffer + offset, &value, &kind)) return DDS_BOOLEAN_FALSE;
    return member(selectMember(plugin, kind, value)) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  QEXCdrStreamState state{};
  DDS_SqlTypePlugin_CdrParseParam param{stream, 0, 0, &state};
  DDS_Boolean found = DDS_BOOLEAN_FALSE, end = DDS_BOOLEAN_FALSE;
  DDS_SqlTypePlugin_gotoNextMember(&found, &end, &param, DDS_BOOLEAN_TRUE);
  if (!found || end) return DDS_BOOLEAN_FALSE;
  if (!disc->deserialize(disc, stream, buffer, offset, DDS_BOOLEAN_FALSE)) return DDS_BOOLEAN_FALSE;
  DDS_SqlTypePlugin_gotoNextMember(&found, &end, &param, DDS_BOOLEAN_FALSE);
  if (!found || end) return DDS_BOOLEAN_TRUE;
  DDS_Long index = -1;
  if (findById(plugin, param.member_id, &index) == nullptr) index = plugin->default_index;
  if (!member(index)) return DDS_BOOLEAN_FALSE;
  DDS_SqlTypePlugin_gotoNextMember(&found, &end, &param, DDS_BOOLEAN_FALSE);
  if (found && !end) {
    DDSLog_error(SQL, METHOD, &QEX_LOG_ANY_FAILURE_s, "deserializing union type");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

}  // namespace

int DDS_SqlTypePlugin_gotoNextMember(DDS_Boolean *elemHeaderRead, DDS_Boolean *end,
                                     DDS_SqlTypePlugin_CdrParseParam *cdrParseParam, DDS_Boolean firstCall) {
  if (elemHeaderRead == nullptr || cdrParseParam == nullptr || cdrParseParam->stream == nullptr ||
      cdrParseParam->state == nullptr || end == nullptr) {
    DDSLog_error(SQL, "DDS_SqlTypePlugin_gotoNextMember", &QEX_LOG_PRECONDITION_s,
                 "elemHeaderRead == (0) || cdrParseParam == (0) || cdrParseParam->stream == (0) || "
                 "cdrParseParam->state == (0) || end == (0)");
    return 0;
  }
  QEXCdrStream *stream = cdrParseParam->stream;
  *elemHeaderRead = DDS_BOOLEAN_FALSE;
  if (!firstCall) QEXCdrStream_moveToNextParameterHeader(stream, cdrParseParam->state, cdrParseParam->length);
  while (!*end && remainder(stream) > 0 && !*elemHeaderRead) {
    uint32_t id = 0, length = 0;
    int extended = 0;
    if (!QEXCdrStream_deserializeParameterHeader(stream, cdrParseParam->state, &id, &length, &extended, nullptr)) {
      break;
    }
    if (!extended && id == QEX_CDR_PID_LIST_END) {
      *end = DDS_BOOLEAN_TRUE;
      QEXCdrStream_moveToNextParameterHeader(stream, cdrParseParam->state, length);
      cdrParseParam->length = 0;
      break;
    }
    if (!extended && id == QEX_CDR_PID_IGNORE) {
      QEXCdrStream_moveToNextParameterHeader(stream, cdrParseParam->state, length);
      continue;
    }
    cdrParseParam->member_id = id;
    cdrParseParam->length = length;
    *elemHeaderRead = DDS_BOOLEAN_TRUE;
  }
  return 1;
}

bool DDS_SqlTypePlugin_get_kind_operations(DDS_TCKind kind, DDS_SqlTypePlugin_DeserializeFunction *deserialize,
                                           DDS_SqlTypePlugin_GetBufferFunction *get_buffer) {
  switch (kind) {
    case DDS_TK_SHORT: case DDS_TK_LONG: case DDS_TK_USHORT: case DDS_TK_ULONG: case DDS_TK_FLOAT:
    case DDS_TK_DOUBLE: case DDS_TK_BOOLEAN: case DDS_TK_CHAR: case DDS_TK_OCTET: case DDS_TK_ENUM:
    case DDS_TK_LONGLONG: case DDS_TK_ULONGLONG: case DDS_TK_LONGDOUBLE: case DDS_TK_WCHAR:
      *deserialize = deserializePrimitive;
      *get_buffer = getBufferPrimitive;
      return true;
    case DDS_TK_STRING: *deserialize = deserializeString; *get_buffer = getBufferString; return true;
    case DDS_TK_WSTRING: *deserialize = deserializeWstring; *get_buffer = getBufferWstring; return true;
    case DDS_TK_SEQUENCE: *deserialize = deserializeSequence; *get_buffer = getBufferSequence; return true;
    case DDS_TK_ARRAY: *deserialize = deserializeArray; *get_buffer = getBufferArray; return true;
    case DDS_TK_ALIAS: *deserialize = deserializeAlias; *get_buffer = getBufferAlias; return true;
    case DDS_TK_STRUCT: case DDS_TK_VALUE: *deserialize = deserializeStruct; *get_buffer = getBufferStruct; return true;
    case DDS_TK_SPARSE: *deserialize = deserializeSparse; *get_buffer = getBufferStruct; return true;
    case DDS_TK_UNION: *deserialize = deserializeUnion; *get_buffer = getBufferUnion; return true;
    default: return false;
  }
}
