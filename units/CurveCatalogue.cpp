/*
 * Holds the names of the 43 curve types and builds the curve menu from them: a fixed top level of
 * twelve ids, then eight named categories with their own ids. Each category records where its
 * items start when the whole menu is counted flat.
 */
#include "units/CurveCatalogue.h"

#include <cstdio>

namespace Halvaren
{
namespace
{
// Indexed by curve type id; the array bound ties the number of names to kCurveTypeCount.
const char* const kNames[kCurveTypeCount] = {
  "Linear",           "Compressor",         "Soft-Knee Compressor", "Limiter",
  "Soft-Knee Limiter", "Warm Saturation",   "Classic Saturation",   "Hard-Overload",
  "HVSigmoid1-Drive", "HVSigmoid2-Drive",   "HVSigmoid3-Drive",     "Squallor-Fuzz",
  "Morv-Fuzz",        "RZV-Fuzz 1",         "RZV-Fuzz 2",           "Soft-Tube-Distort",
  "Tube-Distort",     "Transistor",         "Full-Clip",            "Fuzz-Drive1",
  "Hardcore-Fuzz1",   "Hardcore-Fuzz2",     "Hardcore-Fuzz3",       "Hardcore-Fuzz4",
  "Industrial-Fuzz1", "Halvaren-Drive1",    "Halvaren-Drive2",      "Halvaren-Drive3",
  "Halvaren-Drive4",  "Krakmoth-Fuzz 1",    "Krakmoth-Fuzz 2",      "Krakmoth-Fuzz 3",
  "Invert-and-Drive", "Big-Bad-Drive",      "Big-Fat-Drive",        "ViciousViper",
  "AssKicking",       "TigersBlood",        "MadCat",               "Gabber Heritage",
  "Public Enemy/Y:ARN", "Thrashcore/RZV",   "More in PRO version",
};

struct CategoryRow
{
  const char* name;
  std::vector<int32_t> ids;
};

// The top-level ids in display order; together with the category rows in Build, each of the 43 ids
// appears exactly once.
const int32_t kTopLevel[] = {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 7, 18};
} // namespace

const char* GetDistortionTypeName(int32_t id)
{
  // Any id outside the table gets a fixed fallback label instead of reading past the array.
  if (id < 0 || id >= kCurveTypeCount)
    return "Distortion";
  return kNames[id];
}

std::string MakeCurveItemText(int32_t id)
{
  char number[16];
  // Only pads to two digits: id 4 gives "05: " and id 42 gives "43: ".
  std::snprintf(number, sizeof number, "%02d: ", id + 1);
  return std::string(number) + GetDistortionTypeName(id);
}

void CurveMenuTree::Build()
{
  static const CategoryRow kCategories[] = {
    {"Fuzzy", {19}},
    {"Hardcore", {20, 21, 22, 23, 12, 13, 14}},
    {"Industrial", {24}},
    {"Crunchy", {33, 34, 38, 35, 36, 37}},
    {"Experimental", {11, 8, 9, 10, 25, 26, 27, 28, 32}},
    {"Noisy", {29, 30, 31}},
    {"Producer's", {39, 40, 41}},
    {"More in PRO version", {42}},
  };
  // Build appends without clearing, so it expects an empty tree; a second call would duplicate
  // every entry.
  for (int32_t id : kTopLevel)
    entries.push_back({id, GetDistortionTypeName(id)});
  for (const CategoryRow& row : kCategories)
  {
    auto category = std::make_unique<CurveMenuCategory>();
    category->name = row.name;
    // CountItems is read before this category is pushed, so it counts the top level and all
    // earlier categories: the first category starts at 12, and the second at 13.
    category->firstItemIndex = CountItems();
    for (int32_t id : row.ids)
      category->entries.push_back({id, GetDistortionTypeName(id)});
    categories.push_back(std::move(category));
  }
}

int32_t CurveMenuTree::CountItems() const
{
  size_t n = entries.size();
  for (const auto& category : categories)
    n += category->entries.size();
  return static_cast<int32_t>(n);
}
} // namespace Halvaren
