// A participant's registered types: the names whose type-support objects the participant owns,
// each stored as the user data of the type plug-in that the function interface keeps under that
// name. Every operation runs under the participant's entity lock (which nests, so a type support
// that already holds it may call in).
#pragma once

#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

class DDSRegisteredTypesI {
 public:
  explicit DDSRegisteredTypesI(DDS_DomainParticipant *participant) : participant_(participant) {}
  // The list's nodes go with unregister_all_types; a list still holding nodes frees them only.
  ~DDSRegisteredTypesI();
  DDSRegisteredTypesI(const DDSRegisteredTypesI &) = delete;
  DDSRegisteredTypesI &operator=(const DDSRegisteredTypesI &) = delete;

  // Registers plugin under type_name with the function interface; with record set the
  // participant takes the type-support object that plugin's user data names (one node per name).
  // OUT_OF_RESOURCES when the node cannot be made: the type is then not registered and the
  // object stays the caller's.
  DDS_ReturnCode_t register_type(const char *type_name, const PRESTypePlugin *plugin, void *registration_data,
                                 bool record, const char *method);
  // A type support's registration: under one hold of the lock, whether the name is registered
  // yet, then register_type recording the name exactly when it was not. *recorded tells the
  // caller whether the participant took the object plugin names (else the caller deletes it).
  DDS_ReturnCode_t register_type_support(const char *type_name, const PRESTypePlugin *plugin,
                                         void *registration_data, bool *recorded, const char *method);
  // With unregister_c set the function interface unregisters the type first; only when it did
  // is the owned type-support object deleted and the name forgotten (a refusal, for example
  // while a topic of the type exists, gives ERROR with everything kept). With it clear the
  // object is deleted and the name forgotten, the function interface not told. OK for a name that
  // is not registered.
  DDS_ReturnCode_t unregister_typeI(const char *type_name, bool unregister_c, const char *method);
  // Deletes every owned type-support object, the function interface not told (the participant
  // is about to go); the first failure stops and is returned.
  DDS_ReturnCode_t unregister_all_types(const char *method);
  // The number of names in the list.
  int count() const;

 private:
  struct Node {
    Node *next;
    char *name;
  };
  DDS_ReturnCode_t lock(const char *method);
  DDS_ReturnCode_t unlock(const char *method);

  DDS_DomainParticipant *participant_;
  Node *head_ = nullptr;
};
