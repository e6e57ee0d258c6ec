// Every image the two builds load, as the resource script embeds it: present under its id,
// a PNG of the fixed size, its height a whole number of frames of the count the editor
// loads it with. A redrawn image of the wrong size would shift every frame of its strip.
#include "HeadlessGraphics.h"
#include "graphics/pix/PIX_Bitmap.h"
#include "graphics/pix/PIX_Png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace
{
struct Image
{
  int id;
  int frames;
  int width;
  int height;
};

// Id, frames as loaded, whole image size. 10009 is the VST 2 build's format logo.
const Image kLoaded[] = {
    {1000, 2, 84, 60},      {1001, 5, 48, 100},     {1002, 4, 48, 80},      {1004, 2, 84, 70},
    {1005, 3, 64, 75},      {1007, 2, 64, 50},      {1008, 2, 48, 40},      {1009, 2, 48, 40},
    {1010, 2, 48, 40},      {1012, 2, 48, 40},      {1013, 2, 48, 40},      {1014, 2, 20, 40},
    {1015, 2, 64, 50},      {1016, 2, 48, 40},      {1017, 3, 48, 60},      {1018, 3, 48, 60},
    {1019, 2, 20, 40},      {1020, 3, 48, 60},      {1021, 2, 48, 40},      {1022, 2, 48, 40},
    {1023, 3, 48, 60},      {1024, 2, 48, 40},      {1025, 2, 80, 50},      {1026, 2, 80, 50},
    {1027, 2, 80, 50},      {1028, 2, 80, 50},      {1032, 2, 20, 40},      {2001, 1, 140, 140},
    {2002, 1, 131, 47},     {2003, 1, 140, 20},     {2004, 1, 50, 40},      {2005, 1, 226, 20},
    {2006, 1, 62, 20},      {2007, 1, 510, 40},     {2008, 1, 214, 20},     {2011, 1, 531, 210},
    {2012, 1, 110, 30},     {3001, 128, 40, 5120},  {3002, 128, 35, 4480},  {3003, 128, 30, 3840},
    {3004, 128, 30, 3840},  {3006, 128, 40, 5120},  {3007, 128, 30, 3840},  {3008, 128, 35, 4480},
    {3009, 128, 30, 3840},  {3010, 3, 40, 120},     {3012, 128, 35, 4480},  {3013, 128, 30, 3840},
    {3014, 128, 30, 3840},  {3015, 128, 30, 3840},  {3016, 128, 30, 3840},  {3017, 3, 30, 90},
    {3022, 128, 35, 4480},  {3023, 10, 30, 300},    {3024, 128, 30, 3840},  {3025, 128, 30, 3840},
    {3026, 5, 30, 150},     {3030, 128, 35, 4480},  {3031, 128, 40, 5120},  {3032, 128, 35, 4480},
    {3033, 128, 50, 6400},  {4000, 1, 104, 10},     {4001, 1, 17, 13},      {5000, 3, 48, 60},
    {5001, 2, 25, 50},      {5002, 2, 48, 40},      {5003, 2, 25, 50},      {10002, 1, 408, 143},
    {10003, 1, 100, 100},   {10004, 1, 570, 380},   {10005, 1, 580, 750},   {10006, 1, 580, 670},
    {10009, 1, 125, 77},    {10010, 1, 100, 64},    {10011, 1, 110, 30},
};

TEST(EditorImages, EveryLoadedIdHasItsSizeAndFrames)
{
  ASSERT_TRUE(HeadlessGraphics::UseImages(QX_SOURCE_DIR "/resources/images.rc"));
  const std::map<int32_t, std::string>& files = HeadlessGraphics::ImageTable();
  for (const Image& image : kLoaded)
  {
    auto it = files.find(image.id);
    ASSERT_NE(it, files.end()) << image.id << " is not embedded";
    std::unique_ptr<PIX_IBitmap> bitmap(PIX_LoadPNG(it->second.c_str(), nullptr));
    ASSERT_NE(bitmap, nullptr) << it->second;
    EXPECT_EQ(bitmap->GetWidth(), image.width) << image.id;
    EXPECT_EQ(bitmap->GetHeight(), image.height) << image.id;
    EXPECT_EQ(image.height % image.frames, 0) << image.id;
  }
  // 3009 and 3013 are loaded under one name, yet are two images.
  std::ifstream a(files.at(3009), std::ios::binary), b(files.at(3013), std::ios::binary);
  const std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  EXPECT_NE(first, second);
}
} // namespace
