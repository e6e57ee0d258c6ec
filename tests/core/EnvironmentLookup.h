// A made-up environment for the functions that read the user's folders from one.
#pragma once

#include "core/UserFolders.h"

#include <map>
#include <string>

namespace qxtest
{
using Environment = std::map<std::string, std::string>;

// Looks names up in env, which must outlive the lookup.
inline EnvironmentLookup Lookup(const Environment& env)
{
  return [&env](const char* name) -> const char* {
    const auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
  };
}
} // namespace qxtest
