/*
 * Creates, tears down and writes back the module and typedef elements of a type file. For both,
 * the new function allocates the object and runs its initialize function, which sets up the
 * embedded base first and then interprets the attributes; a failure there undoes the base, leaving
 * just the memory to release. The tag handlers are empty because the attributes are taken in at
 * creation. The save functions turn an object back into XML: a module writes its children between
 * its tags, a typedef works out a type name from its type code. The marker in the base object
 * tells initialize and finalize whether there is work to do.
 */
#include "api/xml/xml_type_module.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_type_element_life.h"
#include "api/xml/xml_type_struct.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
// Value of initializationMarker in an object that has been set up; the initialize and finalize
// functions below compare against it.
constexpr uint32_t kInitialized = 0x7344;
// Alias chains longer than this are not followed when a typedef is written (the type-code walks
// stop long before).
constexpr int kAliasHopLimit = 1024;

// The type a typedef's nonBasicTypeName names: the aliased type, or, for an alias of a sequence
// or an array, the named type it holds.
const char *namedContentName(const DDS_TypeCode *alias) {
  // For an alias of a struct Foo the first content type is Foo itself, so its name comes back at
  // once. For an alias of a sequence of arrays of Foo the loop unwraps the sequence, then the
  // array, and then returns "Foo". An alias met on the way is not unwrapped: its own name is the
  // answer.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *content = DDS_TypeCode_content_type(alias, &ex);
  for (int hops = 0; content != nullptr && hops < kAliasHopLimit; ++hops) {
    const DDS_TCKind kind = DDS_TypeCode_kind(content, &ex);
    if (ex != DDS_EXCEPTION_NONE) return nullptr;
    if (kind != DDS_TK_SEQUENCE && kind != DDS_TK_ARRAY) {
      return DDS_TypeCode_name(content, &ex);
    }
    content = DDS_TypeCode_content_type(content, &ex);
  }
  // Reached when there is no content type to look at or the hop limit is used up; the caller must
  // cope with null.
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// module
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLModule_initialize(DDS_XMLModule *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLModule_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  // A second call succeeds without looking at the attributes again, so the name and autoid of the
  // first call stay in force.
  if (self->parent.initializationMarker == kInitialized) {
    return 1;
  }
  const char *name = DDS_XMLHelper_get_attribute_value(attr, "name");
  const char *autoid = DDS_XMLHelper_get_attribute_value(attr, "autoid");
  // The structure comes from a raw heap allocation, so the base object has to be constructed in
  // place before its fields are used.
  new (&self->parent) DDS_XMLObject();
  self->autoidKind = 0;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML module object");
    return 0;
  }
  // This test comes after the base object was initialized, so the failure path has to finalize it.
  // DDS_XMLModule_new refuses a null parent earlier; this guards direct callers.
  if (parentObject == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "parent's tag name");
    DDS_XMLObject_finalize(&self->parent);
    return 0;
  }
  // The parent goes along with the attribute text, which is null when the element has no autoid.
  // It must be non-null here, hence the check above.
  if (!DDS_XMLTypeCode_parseAutoidKind(autoid, parentObject, context, &self->autoidKind)) {
    DDS_XMLObject_finalize(&self->parent);
    return 0;
  }
  return 1;
}

void DDS_XMLModule_finalize(DDS_XMLModule *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLModule_finalize", self == ((void *)0), return);
  // Without the marker there is nothing to take down, which lets this be called on an object whose
  // initialization did not complete.
  if (self->parent.initializationMarker == kInitialized) {
    DDS_XMLObject_finalize(&self->parent);
  }
}

DDS_XMLObject *DDS_XMLModule_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLModule_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLModule *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLModule", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // The initialize function finalizes whatever it had set up before it returns false, so freeing
  // the memory is all that remains here.
  if (!DDS_XMLModule_initialize(self, extensionClass, parentObject, attr, context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML module object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLModule_delete(DDS_XMLObject *self) {
  // The shared release helper receives the finalizer as an argument, so any resource added to the
  // module must be given up in DDS_XMLModule_finalize.
  DDS_XMLTypeElement_release(self, "DDS_XMLModule_delete", DDS_XMLModule_finalize);
}

void DDS_XMLModule_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLModule_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLModule_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLModule_save", self == ((void *)0) || dst == ((void *)0), return);
  // A context that has failed gets no more output, and an object with a suppression mark is
  // skipped together with its children, since they are written further down.
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"", "module");
  DDS_XMLHelper_save_attribute_textI(dst, QEXXMLObject_getName(self));
  DDS_XMLHelper_save_freeform(dst, "\">\n");
  DDS_XMLObject_save_children(self, dst);
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</%s>\n", "module");
}

// ---------------------------------------------------------------------------------------------
// typedef
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLTypedef_initialize(DDS_XMLTypedef *self, DDS_XMLExtensionClass *extensionClass,
                                      DDS_XMLObject *parentObject, const char *name, const char **attr,
                                      DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypedef_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  // The marker sits two levels down: the typedef embeds a type-code element, which embeds the XML
  // object.
  if (self->parent.parent.initializationMarker == kInitialized) {
    return 1;
  }
  if (!DDS_XMLTypeCode_initialize(&self->parent, extensionClass, parentObject, name)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML typedef object");
    return 0;
  }
  // The type-code element must be initialized first, because member processing works on it. On
  // failure the context's error flag is raised here, and the element is finalized so that the
  // caller has no half-built typedef to clean up.
  if (!DDS_XMLTypeCode_process_member(&self->parent, attr, context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "error processing typedef");
    if (context != nullptr) context->error = 1;
    DDS_XMLTypeCode_finalize(&self->parent);
    return 0;
  }
  return 1;
}

void DDS_XMLTypedef_finalize(DDS_XMLTypedef *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypedef_finalize", self == ((void *)0), return);
  if (self->parent.parent.initializationMarker == kInitialized) {
    DDS_XMLTypeCode_finalize(&self->parent);
  }
}

DDS_XMLObject *DDS_XMLTypedef_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                  const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypedef_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  // The lambda carries the arguments of this call into the allocation helper, which knows just the
  // object type. The name is looked up here because DDS_XMLTypedef_initialize takes it as a
  // separate parameter.
  DDS_XMLTypedef *self = DDS_XMLTypeElement_allocate<DDS_XMLTypedef>(
      "struct DDS_XMLTypedef", METHOD_NAME, "XML typedef object", context, [&](DDS_XMLTypedef *object) {
        return DDS_XMLTypedef_initialize(object, extensionClass, parentObject,
                                         DDS_XMLHelper_get_attribute_value(attr, "name"), attr, context);
      });
  return self == nullptr ? nullptr : &self->parent.parent;
}

void DDS_XMLTypedef_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLTypedef_delete", DDS_XMLTypedef_finalize);
}

void DDS_XMLTypedef_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLTypedef_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLTypedef_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypedef_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  // A typedef without a type code has nothing to describe, so it is left out before any output has
  // been written.
  const DDS_TypeCode *alias = reinterpret_cast<DDS_XMLTypeCode *>(self)->typeCode;
  if (alias == nullptr) {
    return;
  }
  // The type is named by the first type behind all the aliases when it is basic; otherwise the
  // element names the type it aliases directly.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *resolved = DDS_TypeCode_resolve_alias(alias, &ex);
  const char *basicName = nullptr;
  if (resolved != nullptr) {
    DDS_XMLTypeCode_get_basic_typename(resolved, &basicName);
  }
  // The direct name is looked up just when no basic name was found, so at most one of the two
  // names is set.
  const char *nonBasicName = basicName == nullptr ? namedContentName(alias) : nullptr;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"", "typedef");
  DDS_XMLHelper_save_attribute_textI(dst, QEXXMLObject_getName(self));
  // For a typedef Bar of a struct Foo this gives name="Bar" and type="nonBasic", and the block
  // below adds nonBasicTypeName="Foo". With a basic name that name is the type and the block is
  // skipped.
  DDS_XMLHelper_save_freeform(dst, "\" type=\"%s\"\n", basicName != nullptr ? basicName : "nonBasic");
  if (basicName == nullptr) {
    DDS_XMLHelper_save_freeform(dst, " nonBasicTypeName=\"");
    DDS_XMLHelper_save_attribute_textI(dst, nonBasicName != nullptr ? nonBasicName : "");
    DDS_XMLHelper_save_freeform(dst, "\"");
  }
  DDS_XMLHelper_save_freeform(dst, "/>\n");
}
