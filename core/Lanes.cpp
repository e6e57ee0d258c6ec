#include "core/Lanes.h"

#include <atomic>

namespace Halvaren
{
namespace
{
bool ProcessorHasAvx2()
{
  // The check runs during the module's static initialisation, possibly before the
  // runtime's own set-up of the processor model.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
} // namespace

const bool kProcessorHasAvx2 = ProcessorHasAvx2();
std::atomic<bool> forcedTwoLanes{false};

void ForceTwoLanes(bool force)
{
  forcedTwoLanes.store(force, std::memory_order_relaxed);
}
} // namespace Halvaren
