/*
 * Checks the distortion curve catalogue. It covers the type names by index, with a generic name
 * for indices outside 0 to 42, and the numbered menu labels. It also checks the menu tree, whose
 * top level and eight categories must together hold each of the 43 types once, in menu order. Each
 * category's firstItemIndex must equal the count of items before it: 12, then 12 + 1 = 13, then 13
 * + 7 = 20, and so on.
 */
#include "units/CurveCatalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace Halvaren;

TEST(CurveCatalogue, NamesAndLabels)
{
  EXPECT_STREQ(GetDistortionTypeName(0), "Linear");
  EXPECT_STREQ(GetDistortionTypeName(12), "Morv-Fuzz");
  EXPECT_STREQ(GetDistortionTypeName(40), "Public Enemy/Y:ARN");
  EXPECT_STREQ(GetDistortionTypeName(42), "More in PRO version");
  EXPECT_STREQ(GetDistortionTypeName(43), "Distortion");
  // Both 43 and -1 fall outside the table and get the generic name.
  EXPECT_STREQ(GetDistortionTypeName(-1), "Distortion");
  // A label is the index plus one, padded to two digits, then a colon and the name; index 8 gives
  // "09".
  EXPECT_EQ(MakeCurveItemText(0), "01: Linear");
  EXPECT_EQ(MakeCurveItemText(8), "09: HVSigmoid1-Drive");
  EXPECT_EQ(MakeCurveItemText(9), "10: HVSigmoid2-Drive");
  EXPECT_EQ(MakeCurveItemText(42), "43: More in PRO version");
}

TEST(CurveCatalogue, MenuTreeHoldsEveryTypeOnceInMenuOrder)
{
  CurveMenuTree tree;
  tree.Build();
  EXPECT_EQ(tree.name, "Basic Section");
  EXPECT_EQ(tree.firstItemIndex, 0);
  EXPECT_EQ(tree.CountItems(), 43);

  const std::vector<int32_t> top = {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 7, 18};
  ASSERT_EQ(tree.entries.size(), top.size());
  for (size_t i = 0; i < top.size(); ++i)
    EXPECT_EQ(tree.entries[i].id, top[i]);

  const struct
  {
    const char* name;
    int32_t first;
    std::vector<int32_t> ids;
  } expected[] = {
    {"Fuzzy", 12, {19}},
    {"Hardcore", 13, {20, 21, 22, 23, 12, 13, 14}},
    {"Industrial", 20, {24}},
    {"Crunchy", 21, {33, 34, 38, 35, 36, 37}},
    {"Experimental", 27, {11, 8, 9, 10, 25, 26, 27, 28, 32}},
    {"Noisy", 36, {29, 30, 31}},
    {"Producer's", 39, {39, 40, 41}},
    {"More in PRO version", 42, {42}},
  };
  ASSERT_EQ(tree.categories.size(), 8u);
  // seen starts with the 12 top-level ids and the categories add 31 entries; a set of 43 therefore
  // means no id is missing and none repeats.
  std::set<int32_t> seen(top.begin(), top.end());
  for (size_t c = 0; c < 8; ++c)
  {
    const CurveMenuCategory& cat = *tree.categories[c];
    EXPECT_EQ(cat.name, expected[c].name);
    EXPECT_EQ(cat.firstItemIndex, expected[c].first);
    ASSERT_EQ(cat.entries.size(), expected[c].ids.size()) << cat.name;
    for (size_t i = 0; i < cat.entries.size(); ++i)
    {
      EXPECT_EQ(cat.entries[i].id, expected[c].ids[i]);
      // Each entry's name must be the catalogue's name for its id.
      EXPECT_EQ(cat.entries[i].name, GetDistortionTypeName(cat.entries[i].id));
      seen.insert(cat.entries[i].id);
    }
  }
  EXPECT_EQ(seen.size(), 43u);
}
} // namespace
