// Proxy type supports: objects of the object interface behind the function interface's proxy
// record, so that a participant configured from XML can register, by name, a type whose code lives
// in the object interface.
//
// Ownership: create returns a record that owns the object from then on; deleting the record
// (DDS_ProxyTypeSupport_delete) deletes the object once, through its virtual destructor. A proxy
// whose create failed stays its creator's.
#pragma once

#include "korvane/dds_proxy_type_support.h"
#include "korvane/dds_types.h"

class DDSDomainParticipant;

// An application's register function for a type name: what a type support's register_type does.
typedef DDS_ReturnCode_t (*DDSRegisterTypeFunction)(DDSDomainParticipant *participant, const char *type_name);

class ProxyTypeSupport {
 public:
  // Registers the type under type_name with the participant's object-interface wrapper.
  virtual DDS_ReturnCode_t registerType(DDS_DomainParticipant *participant, const char *type_name) = 0;
  virtual ~ProxyTypeSupport() = default;
  // A new record bound to this object (which the record then owns), or null.
  virtual DDS_ProxyTypeSupport *create();

  // The record's functions: registration through the object given as user data, and its deletion.
  static DDS_ReturnCode_t registerType(DDS_DomainParticipant *participant, const char *type_name, void *userData);
  static void deleteProxy(void *userData);

 protected:
  ProxyTypeSupport() = default;
  ProxyTypeSupport(const ProxyTypeSupport &) = delete;
  ProxyTypeSupport &operator=(const ProxyTypeSupport &) = delete;
};

class UserProxyTypeSupport : public ProxyTypeSupport {
 public:
  explicit UserProxyTypeSupport(DDSRegisterTypeFunction registerTypeFcn) : registerTypeFcn(registerTypeFcn) {}
  ~UserProxyTypeSupport() override { registerTypeFcn = nullptr; }
  using ProxyTypeSupport::registerType;
  // The application's function with the participant's wrapper; ERROR for a participant without
  // one, PRECONDITION_NOT_MET without a function.
  DDS_ReturnCode_t registerType(DDS_DomainParticipant *participant, const char *type_name) override;

 private:
  DDSRegisterTypeFunction registerTypeFcn;
};
