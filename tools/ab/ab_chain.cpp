// A build of the plug-in's chain behind a C interface: the only symbols its shared object
// shows, so that two builds (two trees) load side by side in one process, each with its
// own copy of everything, and run block for block in turn (ab_driver.cpp).
#include "bench/HostChain.h"

#define QX_AB_EXPORT extern "C" __attribute__((visibility("default")))

QX_AB_EXPORT void* qx_ab_create(double rate, int frames, int setting, int program)
{
  auto* chain = new bench::HostChain(rate, frames, bench::ChainSetting(setting), program);
  // The host path of an older tree left the channels unconnected, so that its chain ran
  // on silence and wrote nothing out: both sides connect them here alike.
  Quarnix& q = chain->Plug();
  q.ConnectInputChannels(0, q.NInChannels(), true);
  q.ConnectOutputChannels(0, q.NOutChannels(), true);
  return chain;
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
