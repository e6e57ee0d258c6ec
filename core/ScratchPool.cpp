/*
 * Gives the pool's sixteen slots their one definition, shared by every lease in the program.
 */
#include "core/ScratchPool.h"

ScratchPool::Slot ScratchPool::slots_[ScratchPool::kSlots];
