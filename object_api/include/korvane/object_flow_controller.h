// A flow controller of the object interface: shapes the traffic of the asynchronous writers that
// name it.
//
// Ownership: a flow controller belongs to its participant; it is made, found and deleted through
// the participant (create_flowcontroller, lookup_flowcontroller, delete_flowcontroller) and goes
// with it at the latest. It is never deleted through this pointer. get_name's text belongs to the
// controller.
#pragma once

#include "korvane/dds_flow_controller.h"
#include "korvane/dds_types.h"

class DDSDomainParticipant;
class DDSFlowController_impl;

class DDSFlowController {
 public:
  DDSFlowController(const DDSFlowController &) = delete;
  DDSFlowController &operator=(const DDSFlowController &) = delete;

  virtual DDSFlowController_impl *get_implI() = 0;
  virtual DDS_ReturnCode_t set_property(const DDS_FlowControllerProperty_t &property) = 0;
  virtual DDS_ReturnCode_t get_property(DDS_FlowControllerProperty_t &property) = 0;
  virtual DDS_ReturnCode_t trigger_flow() = 0;
  virtual const char *get_name() = 0;
  virtual DDSDomainParticipant *get_participant() = 0;

 protected:
  DDSFlowController() = default;
  virtual ~DDSFlowController() = default;
};
