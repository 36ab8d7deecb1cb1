// The wrapper of a function-interface flow controller. It lives in the user-object area the
// function-interface controller reserves in its own record (the participant declares the size and
// alignment given here) and goes with that record: its destructor does not run then.
#pragma once

#include <cstddef>

#include "korvane/object_flow_controller.h"

struct DDS_DomainParticipant;
struct REDAWorker;

class DDSFlowController_impl : public DDSFlowController {
 public:
  DDSFlowController_impl() = default;
  ~DDSFlowController_impl() override { flowController_ = nullptr; }

  // The controller's area, marked as taken by the wrapper; null when the participant reserved
  // none. The area goes with the controller, so nothing is freed here.
  static void *operator new(std::size_t size, DDS_FlowController *flow_controller) noexcept;
  static void operator delete(void *, DDS_FlowController *) noexcept {}
  static void operator delete(void *) noexcept {}

  // A new controller of the participant and its wrapper; null when either cannot be made (the
  // controller is then deleted again).
  static DDSFlowController_impl *createI(DDS_DomainParticipant *participant, const char *name, DDS_Boolean is_builtin,
                                         const DDS_FlowControllerProperty_t &property);
  // The wrapper built in flow_controller's area, or null.
  static DDSFlowController_impl *wrapI(DDS_FlowController *flow_controller);
  static DDS_ReturnCode_t deleteI(DDS_DomainParticipant *participant, DDSFlowController_impl *flow_controller);
  // The wrapper of flow_controller once built, else null (and null for null).
  static DDSFlowController_impl *get_wrapperI(DDS_FlowController *flow_controller);
  static std::size_t get_user_object_sizeI() { return sizeof(DDSFlowController_impl); }
  static std::size_t get_user_object_alignmentI() { return 8; }
  // The factory's finalize hook of flow controllers: the wrapper holds nothing outside its area.
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);

  DDSFlowController_impl *get_implI() override { return this; }
  DDS_ReturnCode_t set_property(const DDS_FlowControllerProperty_t &property) override;
  DDS_ReturnCode_t get_property(DDS_FlowControllerProperty_t &property) override;
  DDS_ReturnCode_t trigger_flow() override;
  const char *get_name() override;
  DDSDomainParticipant *get_participant() override;
  virtual DDSFlowController *get_impl2I() { return this; }

  DDS_FlowController *get_c_flowcontrollerI() const { return flowController_; }

 private:
  DDS_FlowController *flowController_ = nullptr;
};

static_assert(alignof(DDSFlowController_impl) <= 8, "the participant reserves flow-controller areas aligned to 8");
