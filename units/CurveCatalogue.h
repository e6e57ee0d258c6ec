// The one catalogue of the 43 distortion-curve names and the tree in which the curve
// menu groups them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvaren
{
constexpr int32_t kCurveTypeCount = 43;
// The last type plays the curve of type 12 (the two share one curve object).
constexpr int32_t kCurveTypeSharedSource = 12;
constexpr int32_t kCurveTypeShared = 42;

// The display name of a curve type; "Distortion" for any id outside 0-42. Static text.
const char* GetDistortionTypeName(int32_t id);

// The menu label of a curve type: id + 1 with at least two digits, ": ", the name.
std::string MakeCurveItemText(int32_t id);

struct CurveMenuEntry
{
  int32_t id = 0;
  std::string name;
};

struct CurveMenuCategory
{
  std::string name;
  // The flat position of the category's first item when the top level is counted
  // first and then every category in order.
  int32_t firstItemIndex = 0;
  std::vector<CurveMenuEntry> entries;
};

// The top level is itself a category ("Basic Section"); the submenus hang below it.
struct CurveMenuTree : CurveMenuCategory
{
  std::vector<std::unique_ptr<CurveMenuCategory>> categories;

  CurveMenuTree() { name = "Basic Section"; }
  // Fills an empty tree with the fixed top level and the eight submenus.
  void Build();
  int32_t CountItems() const;
};
} // namespace Halvaren
