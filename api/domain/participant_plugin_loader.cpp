#include "api/domain/participant_plugin_loader.h"

#include <cstdio>

#include "api/base/api_log.h"
#include "platform/string_utility.h"

namespace {

// The value of the entry's property suffix (written into text), or null when it is missing.
const char *lookup(const DDS_PropertyQosPolicy *properties, const char *entry, const char *suffix, char *text,
                   size_t textSize) {
  std::snprintf(text, textSize, "%s%s", entry, suffix);
  // The lookup only reads the list.
  const DDS_Property_t *p =
      DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(properties), text);
  return p == nullptr ? nullptr : p->value;
}

void logFailure(const DDS_PluginLoaderLog *log, const QEXLogMessage *message, const char *what, const char *text) {
  DDSLog_error(log->submodule, log->method, message, what != nullptr ? what : text);
}

}  // namespace

namespace {

// The create function at the address of the entry's ".create_function_ptr" (written into text).
void *fromPointer(const DDS_Property_t *pointer, const DDS_PluginLoaderLog *log, const char *text) {
  void *address = nullptr;
  // An address arrives as text: it is called only when it lies in loaded code, never when it is
  // a heap, stack or data address.
  if (pointer->value == nullptr || !QEXOsapiUtility_hexStringToPointer(pointer->value, &address) ||
      !QEXOsapiLibrary_isCodeAddress(address)) {
    logFailure(log, log->badPointer, log->badPointerText, text);
    return nullptr;
  }
  return address;
}

const DDS_Property_t *pointerProperty(const DDS_PropertyQosPolicy *properties, const char *entry, char *text,
                                      size_t textSize) {
  std::snprintf(text, textSize, "%s.create_function_ptr", entry);
  // The lookup only reads the list.
  return DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(properties), text);
}

}  // namespace

void *DDS_PluginLoader_findCreateFunction(const DDS_PropertyQosPolicy *properties, const char *entry, char *text,
                                          size_t textSize, const DDS_PluginLoaderLog *log,
                                          QEXOsapiLibrary *library_out, bool named_function_first) {
  *library_out = nullptr;
  if (named_function_first) {
    if (lookup(properties, entry, ".create_function", text, textSize) == nullptr) {
      if (const DDS_Property_t *pointer = pointerProperty(properties, entry, text, textSize)) {
        return fromPointer(pointer, log, text);
      }
      std::snprintf(text, textSize, "%s.create_function", entry);
      logFailure(log, log->noFunction, log->noFunctionText, text);
      return nullptr;
    }
  } else if (const DDS_Property_t *pointer = pointerProperty(properties, entry, text, textSize)) {
    return fromPointer(pointer, log, text);
  }
  const char *library = lookup(properties, entry, ".library", text, textSize);
  if (library == nullptr) {
    logFailure(log, log->noLibrary, log->noLibraryText, text);
    return nullptr;
  }
  QEXOsapiLibrary handle = QEXOsapiLibrary_open(library, QEXOsapiLibrary_MODE_NOW);
  if (handle == nullptr) {
    logFailure(log, log->openFailure, log->openFailureText, text);
    return nullptr;
  }
  const char *function = lookup(properties, entry, ".create_function", text, textSize);
  if (function == nullptr) {
    logFailure(log, log->noFunction, log->noFunctionText, text);
    QEXOsapiLibrary_close(handle);
    return nullptr;
  }
  void *symbol = QEXOsapiLibrary_getSymbolAddress(handle, function);
  if (symbol == nullptr) {
    logFailure(log, log->noSymbol, log->noSymbolText, text);
    QEXOsapiLibrary_close(handle);
    return nullptr;
  }
  *library_out = handle;
  return symbol;
}
