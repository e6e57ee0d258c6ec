// A build of the plug-in's chain behind a C interface: the only symbols its shared object
// shows, so that two builds (two trees) load side by side in one process, each with its
// own copy of everything, and run block for block in turn (ab_driver.cpp).
#include "bench/HostChain.h"

#define QX_AB_EXPORT extern "C" __attribute__((visibility("default")))

QX_AB_EXPORT void* qx_ab_create(double rate, int frames, int setting, int program)
{
  return new bench::HostChain(rate, frames, bench::ChainSetting(setting), program);
}

QX_AB_EXPORT void qx_ab_settle(void* chain, double seconds, double rate)
{
  static_cast<bench::HostChain*>(chain)->Settle(seconds, rate);
}

QX_AB_EXPORT void qx_ab_run(void* chain) { static_cast<bench::HostChain*>(chain)->Run(); }

QX_AB_EXPORT const float* qx_ab_output(void* chain, int channel)
{
  auto* c = static_cast<bench::HostChain*>(chain);
  return channel == 0 ? c->OutLeft() : c->OutRight();
}

QX_AB_EXPORT void qx_ab_destroy(void* chain) { delete static_cast<bench::HostChain*>(chain); }
