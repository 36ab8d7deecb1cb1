// Includes of type files. An include element inside a types element (or a module) reads another
// type file in place: its definitions become children of the element holding the include and
// join the same resolution of unresolved symbols. The file is read by a nested type-file parser
// that shares the element classes, the defaults, the include paths and the list of files read so
// far. Files are told apart by the MD5 digest of their contents, so a file that includes itself,
// or two files that include each other, are read once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "api/xml/xml_element_class.h"
#include "containers/inline_list.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

// The user data of the include class. Its first two fields have the layout of the type element
// classes' defaults, so that one record can serve both.
struct DDS_XMLIncludeContext {
  int32_t defaultStringMaxLength;
  int32_t defaultSequenceMaxLength;
  const char *const *includePaths;     // null-terminated directory names, or null
  DDS_XMLExtensionClass **typeClasses;  // null-terminated: the classes a nested parser registers
  struct DDS_XMLFileInfoList *fileInfoList;
};

// The object of an include element.
struct DDS_XMLInclude {
  DDS_XMLObject parent;
  char *fileName;  // owned copy of the file attribute
};

// Entries of a file info list kept inside the list itself.
constexpr int DDS_XMLFileInfoList_POOL_SIZE = 32;
// The marker of an initialized file info list.
constexpr int32_t DDS_XMLFileInfoList_INITIALIZED = 123456;
// Includes read one inside the other at most: each level is a nested parse on the stack.
constexpr int32_t DDS_XMLInclude_MAX_NESTING = 64;
// Length an include directory, "/" and a file name must stay below.
constexpr int DDS_XMLInclude_PATH_MAX_LENGTH = 255;

struct DDS_XMLFileInfo {
  REDAInlineListNode node;
  int32_t fromPool;  // 1: one of the list's pool entries; 0: allocated on its own
  unsigned char digest[16];
};

struct DDS_XMLFileInfoList {
  int32_t initialized;
  DDS_XMLFileInfo pool[DDS_XMLFileInfoList_POOL_SIZE];
  int32_t poolEntriesInUse;
  REDAInlineList list;  // in the order the files were recorded
  int32_t includeDepth;  // includes being read at this moment, one inside the other
};

DDS_XMLObject *DDS_XMLInclude_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                  const char **attr, DDS_XMLContext *context);
// Reads the file attribute and performs the include; false (with the context's error flag) on
// failure.
DDS_Boolean DDS_XMLInclude_initialize(DDS_XMLInclude *self, DDS_XMLExtensionClass *extensionClass,
                                      DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context);
void DDS_XMLInclude_finalize(DDS_XMLInclude *self);
void DDS_XMLInclude_delete(DDS_XMLObject *self);
// The class's start-tag and end-tag handlers: an include has no content.
void DDS_XMLInclude_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                 DDS_XMLContext *context);
void DDS_XMLInclude_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                               DDS_XMLContext *context);
// Writes <include file="..."/> unless the save has failed or the object came from an included file.
void DDS_XMLInclude_save(DDS_XMLObject *self, QEXXMLSaveContext *saveContext);

DDS_XMLFileInfoList *DDS_XMLFileInfoList_new();
DDS_Boolean DDS_XMLFileInfoList_initialize(DDS_XMLFileInfoList *self);
void DDS_XMLFileInfoList_finalize(DDS_XMLFileInfoList *self);
void DDS_XMLFileInfoList_delete(DDS_XMLFileInfoList *self);
// Forgets every file; entries not from the pool are freed.
void DDS_XMLFileInfoList_clear(DDS_XMLFileInfoList *self);
// Records the digest of the file's contents; *fileExists tells whether it was recorded already.
// Only a regular file is read (it is opened without blocking): anything else fails "open file".
DDS_Boolean DDS_XMLFileInfoList_assertFile(DDS_XMLFileInfoList *self, DDS_Boolean *fileExists, const char *fileName);

// Opens path for reading without blocking on it, and only when it names a regular file: a FIFO,
// a device or a directory gives null. The stream is in blocking mode again when returned.
FILE *DDS_XMLInclude_openRegularFile(const char *path);
// The path under which fileName is read: the first "directory/fileName" of includePaths that
// opens as a regular file, else fileName itself, written into buffer (of bufferSize bytes).
// False, with "filename too long", when a directory and the name reach the path limit.
DDS_Boolean DDS_XMLInclude_findPath(const char *const *includePaths, const char *fileName, char *buffer,
                                    size_t bufferSize);
