// The create function of a plug-in that the participant loads from its properties. Under the
// entry's prefix, ".create_function_ptr" is an address set in code (taken only when it is the
// address of loaded code), else ".library" names the library to open and ".create_function" the
// symbol in it. The custom transports, the discovery plug-ins and the security suite all find
// theirs this way; each logs its own texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "korvane/dds_property_qos_policy.h"
#include "platform/library.h"
#include "platform/log.h"

// What the loader logs for each way the create function is not found: a message and its text;
// a null text logs the name of the property that is missing instead.
struct DDS_PluginLoaderLog {
  uint32_t submodule;
  const char *method;
  const QEXLogMessage *badPointer;  // ".create_function_ptr" is no address of loaded code
  const char *badPointerText;
  const QEXLogMessage *noLibrary;  // no ".library"
  const char *noLibraryText;
  const QEXLogMessage *openFailure;  // the library does not open
  const char *openFailureText;
  const QEXLogMessage *noFunction;  // no ".create_function"
  const char *noFunctionText;
  const QEXLogMessage *noSymbol;  // the library has no such symbol
  const char *noSymbolText;
};

// The create function of entry (the property prefix, without its final dot). text is the caller's
// working text, at least strlen(entry) + 21 characters with its terminator, in which the property
// names are written. On success *library_out is the library the function came from (null for an
// address set in code), which the caller then owns. Null after the log of what failed, with
// *library_out null: a library opened on the way is closed again. With named_function_first a
// ".create_function" wins over ".create_function_ptr", and with neither the no-function message
// is logged.
void *DDS_PluginLoader_findCreateFunction(const DDS_PropertyQosPolicy *properties, const char *entry, char *text,
                                          size_t textSize, const DDS_PluginLoaderLog *log,
                                          QEXOsapiLibrary *library_out, bool named_function_first = false);
