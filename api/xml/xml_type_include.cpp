#include "api/xml/xml_type_include.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_type_element_life.h"
#include "api/xml/xml_type_parser.h"
#include "cdr/md5.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/save_context.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
constexpr uint32_t kInitialized = 0x7344;
constexpr size_t kDigestBlockSize = 1024;
// Longest name tried as written when no include directory holds the file.
constexpr size_t kNameMaxLength = 4096;

}  // namespace

FILE *DDS_XMLInclude_openRegularFile(const char *path) {
  if (path == nullptr) {
    return nullptr;
  }
  // Non-blocking, so that opening a FIFO without a writer returns at once; only a regular file
  // is read (a FIFO, a device such as /dev/zero or a directory could block or never end).
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  FILE *file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
  }
  return file;
}

DDS_Boolean DDS_XMLInclude_findPath(const char *const *includePaths, const char *fileName, char *buffer,
                                    size_t bufferSize) {
  const char *const METHOD_NAME = "DDS_XMLInclude_findPath";
  DDSLog_precondition(kSubmodule, METHOD_NAME, fileName == ((void *)0) || buffer == ((void *)0) || bufferSize == 0,
                      return 0);
  const size_t nameLength = std::strlen(fileName);
  if (includePaths != nullptr) {
    for (int i = 0; includePaths[i] != nullptr; ++i) {
      const size_t directoryLength = std::strlen(includePaths[i]);
      // A directory whose joined path would be too long cannot hold the file: it is passed
      // over and the search goes on with the others.
      if (directoryLength + nameLength + 1 >= static_cast<size_t>(DDS_XMLInclude_PATH_MAX_LENGTH) ||
          directoryLength + nameLength + 2 > bufferSize) {
        DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "filename too long: include directory skipped");
        continue;
      }
      std::snprintf(buffer, bufferSize, "%s/%s", includePaths[i], fileName);
      FILE *probe = DDS_XMLInclude_openRegularFile(buffer);
      if (probe != nullptr) {
        std::fclose(probe);
        return 1;
      }
    }
  }
  if (nameLength + 1 > bufferSize) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "filename too long");
    return 0;
  }
  std::memcpy(buffer, fileName, nameLength + 1);
  return 1;
}

// ---- the included-file list ----

DDS_Boolean DDS_XMLFileInfoList_initialize(DDS_XMLFileInfoList *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLFileInfoList_initialize", self == ((void *)0), return 0);
  if (self->initialized == DDS_XMLFileInfoList_INITIALIZED) {
    return 1;
  }
  std::memset(static_cast<void *>(self), 0, sizeof(*self));
  for (DDS_XMLFileInfo &entry : self->pool) {
    REDAInlineListNode_init(&entry.node);
    entry.fromPool = 1;
  }
  REDAInlineList_init(&self->list);
  self->initialized = DDS_XMLFileInfoList_INITIALIZED;
  return 1;
}

void DDS_XMLFileInfoList_clear(DDS_XMLFileInfoList *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLFileInfoList_clear", self == ((void *)0), return);
  if (self->initialized != DDS_XMLFileInfoList_INITIALIZED) {
    return;
  }
  REDAInlineListNode *node = REDAInlineList_getFirst(&self->list);
  while (node != nullptr) {
    REDAInlineListNode *next = node->next;
    REDAInlineList_removeNodeEA(&self->list, node);
    auto *entry = reinterpret_cast<DDS_XMLFileInfo *>(node);
    if (!entry->fromPool) {
      QEXOsapiHeap_freeStructure(entry);
    }
    node = next;
  }
  self->poolEntriesInUse = 0;
}

void DDS_XMLFileInfoList_finalize(DDS_XMLFileInfoList *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLFileInfoList_finalize", self == ((void *)0), return);
  if (self->initialized != DDS_XMLFileInfoList_INITIALIZED) {
    return;
  }
  DDS_XMLFileInfoList_clear(self);
  self->initialized = 0;
}

DDS_XMLFileInfoList *DDS_XMLFileInfoList_new() {
  const char *const METHOD_NAME = "DDS_XMLFileInfoList_new";
  DDS_XMLFileInfoList *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLFileInfoList", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  self->initialized = 0;
  if (!DDS_XMLFileInfoList_initialize(self)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML file info list");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void DDS_XMLFileInfoList_delete(DDS_XMLFileInfoList *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLFileInfoList_delete", self == ((void *)0), return);
  DDS_XMLFileInfoList_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_Boolean DDS_XMLFileInfoList_assertFile(DDS_XMLFileInfoList *self, DDS_Boolean *fileExists,
                                           const char *fileName) {
  const char *const METHOD_NAME = "DDS_XMLFileInfoList_assertFile";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || fileExists == ((void *)0) || fileName == ((void *)0), return 0);
  *fileExists = 0;
  FILE *file = DDS_XMLInclude_openRegularFile(fileName);
  if (file == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "open file");
    return 0;
  }
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  unsigned char block[kDigestBlockSize];
  for (;;) {
    size_t count = std::fread(block, 1, sizeof(block), file);
    if (count > 0) {
      QEXCdrMD5_update(&state, block, static_cast<int32_t>(count));
    }
    if (std::ferror(file)) {
      std::fclose(file);
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "read file");
      return 0;
    }
    if (count < sizeof(block)) {
      break;
    }
  }
  std::fclose(file);
  unsigned char digest[16];
  QEXCdrMD5_final(&state, digest);

  for (REDAInlineListNode *node = REDAInlineList_getFirst(&self->list); node != nullptr; node = node->next) {
    if (std::memcmp(reinterpret_cast<DDS_XMLFileInfo *>(node)->digest, digest, sizeof(digest)) == 0) {
      *fileExists = 1;
      return 1;
    }
  }
  DDS_XMLFileInfo *entry = nullptr;
  if (self->poolEntriesInUse < DDS_XMLFileInfoList_POOL_SIZE) {
    entry = &self->pool[self->poolEntriesInUse++];
  } else {
    if (QEXOsapiHeap_allocateStructureOrLog(&entry, "struct DDS_XMLFileInfo", DDSLog_g_module, kSubmodule,
                                            METHOD_NAME) == nullptr) {
      return 0;
    }
    entry->fromPool = 0;
  }
  REDAInlineListNode_init(&entry->node);
  std::memcpy(entry->digest, digest, sizeof(digest));
  REDAInlineList_addNodeToBackEA(&self->list, &entry->node);
  return 1;
}

// ---- the include element ----

namespace {

void logIncludeParseFailure(const DDS_XMLInclude *self, DDS_XMLContext *context, const char *method) {
  char text[300];
  if (std::strlen(self->fileName) >= static_cast<size_t>(DDS_XMLInclude_PATH_MAX_LENGTH)) {
    std::snprintf(text, sizeof(text), "error parsing included file");
  } else {
    std::snprintf(text, sizeof(text), "error parsing '%s'", self->fileName);
  }
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, QEXXMLContext_getCurrentLineNumber(context),
               text);
}

// Reads the included file into parentObject; false on failure (logged).
bool performInclude(DDS_XMLInclude *self, DDS_XMLObject *parentObject, DDS_XMLIncludeContext *includeContext,
                    DDS_XMLContext *context, const char *method) {
  if (includeContext == nullptr || includeContext->fileInfoList == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_GET_FAILURE_s, "include context");
    return false;
  }
  char path[kNameMaxLength + 1];
  if (!DDS_XMLInclude_findPath(includeContext->includePaths, self->fileName, path, sizeof(path))) {
    return false;
  }
  DDS_Boolean fileExists = 0;
  if (!DDS_XMLFileInfoList_assertFile(includeContext->fileInfoList, &fileExists, path)) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_ASSERT_FAILURE_s, "file info");
    return false;
  }
  if (fileExists) {
    return true;
  }
  DDS_XMLFileInfoList *fileInfoList = includeContext->fileInfoList;
  if (fileInfoList->includeDepth >= DDS_XMLInclude_MAX_NESTING) {
    DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, QEXXMLContext_getCurrentLineNumber(context),
                 "includes nested too deeply");
    return false;
  }
  DDS_XMLTypeCodeParser *nested =
      DDS_XMLTypeCodeParser_new_ex(includeContext->defaultStringMaxLength, includeContext->defaultSequenceMaxLength,
                                   includeContext->includePaths, includeContext->typeClasses, fileInfoList);
  if (nested == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "XML type definition parser");
    return false;
  }
  DDS_XMLTypeCodeParser_get_core_parser(nested)->objectMark = 1;

  // The nested parse adopts the parent as its root and links it into its own list of open
  // objects: the parent's place in this parse's list is kept aside and put back afterwards. The
  // adoption also marks the parent reopened, which would keep a failing parse of this document
  // from deleting it: that mark is put back too.
  const REDAInlineListNode savedNode = parentObject->processingNode;
  const int32_t savedReopened = parentObject->reopened;
  REDAInlineListNode_init(&parentObject->processingNode);
  ++fileInfoList->includeDepth;
  // The file digested above is the one read: the path found is parsed as it stands, with no
  // second search along the include paths.
  DDS_XMLObject *root =
      DDS_XMLTypeCodeParser_parse_from_located_fileI(nested, nullptr, 0, path, parentObject, context->userData);
  --fileInfoList->includeDepth;
  parentObject->processingNode = savedNode;
  parentObject->reopened = savedReopened;
  DDS_XMLTypeCodeParser_delete(nested);
  if (root == nullptr) {
    logIncludeParseFailure(self, context, method);
    return false;
  }
  return true;
}

}  // namespace

DDS_Boolean DDS_XMLInclude_initialize(DDS_XMLInclude *self, DDS_XMLExtensionClass *extensionClass,
                                      DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLInclude_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || extensionClass == ((void *)0) || parentObject == ((void *)0) ||
                          attr == ((void *)0) || context == ((void *)0),
                      return 0);
  if (self->parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (&self->parent) DDS_XMLObject();
  self->fileName = nullptr;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject,
                                DDS_XMLHelper_get_attribute_value(attr, "name"), nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML include object");
    context->error = 1;
    return 0;
  }
  bool ok = false;
  const char *file = DDS_XMLHelper_get_attribute_value(attr, "file");
  if (file == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds,
                 QEXXMLContext_getCurrentLineNumber(context), "file");
  } else {
    const size_t length = std::strlen(file);
    if (QEXOsapiHeap_allocateString(&self->fileName, length) == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(length));
    } else {
      std::memcpy(self->fileName, file, length + 1);
      ok = performInclude(self, parentObject,
                          static_cast<DDS_XMLIncludeContext *>(DDS_XMLExtensionClass_get_user_data(extensionClass)),
                          context, METHOD_NAME);
    }
  }
  if (!ok) {
    context->error = 1;
    DDS_XMLInclude_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLInclude_finalize(DDS_XMLInclude *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLInclude_finalize", self == ((void *)0), return);
  QEXOsapiHeap_freeString(self->fileName);
  self->fileName = nullptr;
  if (self->parent.initializationMarker == kInitialized) {
    DDS_XMLObject_finalize(&self->parent);
  }
}

DDS_XMLObject *DDS_XMLInclude_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                  const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLInclude_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLInclude *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLInclude", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    context->error = 1;
    return nullptr;
  }
  self->parent.initializationMarker = 0;
  if (!DDS_XMLInclude_initialize(self, extensionClass, parentObject, attr, context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML include object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLInclude_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLInclude_delete", DDS_XMLInclude_finalize);
}

void DDS_XMLInclude_save(DDS_XMLObject *self, QEXXMLSaveContext *saveContext) {
  DDSLog_precondition(kSubmodule, "DDS_XMLInclude_save", self == ((void *)0) || saveContext == ((void *)0), return);
  if (saveContext->failed || self->saveSuppressionMark != 0) {
    return;
  }
  const DDS_XMLInclude *include = reinterpret_cast<const DDS_XMLInclude *>(self);
  // The file name is escaped, so that a name with a quote or an ampersand reads back as itself.
  QEXXMLSaveContext_indent(saveContext);
  DDS_XMLHelper_save_freeform(saveContext, "<%s file=\"", "include");
  DDS_XMLHelper_save_attribute_textI(saveContext, include->fileName != nullptr ? include->fileName : "");
  DDS_XMLHelper_save_freeform(saveContext, "\"/>\n");
}

void DDS_XMLInclude_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLInclude_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}
