#pragma once

// The allocation and release every type-file element class shares: each class's own _new and
// _delete keep their exported names and arguments and hand the common steps to these.

#include "api/base/api_log.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

// Allocates a T and runs initialize(T *) on it. A failed allocation (already logged by the heap)
// or a failed initialization ("!init <description>") marks the context in error and gives null,
// the storage freed; a success gives the initialized object.
template <typename T, typename Initialize>
T *DDS_XMLTypeElement_allocate(const char *structName, const char *methodName, const char *description,
                               DDS_XMLContext *context, Initialize &&initialize) {
  T *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, structName, DDSLog_g_module, DDS_SUBMODULE_MASK_XML, methodName) ==
      nullptr) {
    context->error = 1;
    return nullptr;
  }
  if (!initialize(self)) {
    DDSLog_error(DDS_SUBMODULE_MASK_XML, methodName, &QEX_LOG_INIT_FAILURE_s, description);
    context->error = 1;
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

// Finalizes the T behind an element object and frees it; a null object is refused with the
// precondition message quoting methodName.
template <typename T>
void DDS_XMLTypeElement_release(DDS_XMLObject *self, const char *methodName, void (*finalize)(T *)) {
  DDSLog_precondition(DDS_SUBMODULE_MASK_XML, methodName, self == ((void *)0), return);
  T *object = reinterpret_cast<T *>(self);
  finalize(object);
  QEXOsapiHeap_freeStructure(object);
}
