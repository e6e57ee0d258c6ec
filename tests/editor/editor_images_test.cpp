// The editor's image table against the files the two builds embed: the resource script
// lists exactly the table's images, in its order, each under its id and file, at 1x and
// then at each larger scale under the scaled id and file; every file is a PNG of the
// table's size at its scale, its height a whole number of frames of the count the editor
// loads it with. A resource script behind the table would embed the wrong images; a
// redrawn image of the wrong size would shift every frame of its strip; a scaled image
// that is only the 1x one enlarged would look blurred on the screens it is for.
#include "graphics/GraphicsTestSupport.h"
#include "editor/EditorImages.h"
#include "graphics/pix/PIX_Bitmap.h"
#include "graphics/pix/PIX_Png.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Halvaren::EditorImage;
using Halvaren::kEditorImages;
namespace Images = Halvaren::Images;

const std::string kScript = QX_SOURCE_DIR "/resources/images.rc";

// The scales images are drawn at, in percent, in the order the resource script lists them.
constexpr int kScales[] = {100, 150, 200};

// An image's file at a scale: the 1x name with "@150" or "@200" before ".png".
std::string ScaledFile(const EditorImage& image, int scalePercent)
{
  const std::string file = image.file;
  if (scalePercent == 100)
    return file;
  return file.substr(0, file.size() - 4) + "@" + std::to_string(scalePercent) + ".png";
}

// An image's strip at a scale, as the resource script embeds it; null (and a failure) when
// it is missing or not a PNG.
std::unique_ptr<PIX_IBitmap> LoadScaled(const EditorImage& image, int scalePercent)
{
  static const std::map<int32_t, std::string> files = [] {
    EXPECT_TRUE(gfxtest::TestGraphics::UseImages(kScript));
    return gfxtest::TestGraphics::ImageTable();
  }();
  auto it = files.find(Halvaren::ScaledImageId(image.id, scalePercent));
  if (it == files.end())
  {
    ADD_FAILURE() << image.file << " at " << scalePercent << " % is not embedded";
    return nullptr;
  }
  std::unique_ptr<PIX_IBitmap> bitmap(PIX_LoadPNG(it->second.c_str(), nullptr));
  EXPECT_NE(bitmap, nullptr) << it->second;
  return bitmap;
}

// The pixel at (x, y) as four channels with the colour weighted by alpha, so that colours
// under no coverage do not count.
struct Premultiplied
{
  double c[4];
};
Premultiplied At(PIX_IBitmap& bitmap, int32_t x, int32_t y)
{
  const PIX_Pixel p = bitmap.GetBits()[y * bitmap.GetRowSpan() + x];
  const double a = double(p >> 24) / 255.0;
  return {{double((p >> 16) & 0xFF) * a, double((p >> 8) & 0xFF) * a, double(p & 0xFF) * a, double(p >> 24)}};
}

std::string FileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(EditorImages, TheResourceScriptEmbedsTheTableInItsOrder)
{
  std::ifstream script(kScript);
  ASSERT_TRUE(script) << kScript;
  std::vector<std::string> lines;
  for (std::string line; std::getline(script, line);)
    if (!line.empty() && line.rfind("//", 0) != 0)
      lines.push_back(line);
  std::vector<std::string> expected;
  for (int scale : kScales)
    for (const EditorImage* image : kEditorImages)
      expected.push_back(std::to_string(Halvaren::ScaledImageId(image->id, scale)) + " PNG \"" +
                         ScaledFile(*image, scale) + "\"");
  EXPECT_EQ(lines, expected) << "resources/images.rc is behind editor/EditorImages.h: run tools/make_images.py";
}

TEST(EditorImages, IdsAscendAndEveryImageHasAFileOfItsOwn)
{
  // Across all three sets: one file and one id each, the ids ascending in the script's
  // order and within what a Windows resource id holds (the loader keeps its low 16 bits).
  std::set<std::string> files;
  int32_t previous = 0;
  for (int scale : kScales)
    for (const EditorImage* image : kEditorImages)
    {
      const int32_t id = Halvaren::ScaledImageId(image->id, scale);
      EXPECT_GT(id, previous) << image->file << " at " << scale << " %";
      EXPECT_LT(id, 65536) << image->file << " at " << scale << " %";
      previous = id;
      EXPECT_TRUE(files.insert(ScaledFile(*image, scale)).second) << ScaledFile(*image, scale) << " serves two ids";
    }
  // A scale no images are drawn for finds none, rather than a 1x image of the wrong size.
  for (int scale : {0, 125, 175, 300})
    EXPECT_EQ(Halvaren::ScaledImageId(Images::kFilterKnob.id, scale), -1) << scale;
}

TEST(EditorImages, EveryImageHasItsSizeAndFramesAtEveryScale)
{
  ASSERT_TRUE(gfxtest::TestGraphics::UseImages(kScript));
  const std::map<int32_t, std::string>& files = gfxtest::TestGraphics::ImageTable();
  for (const EditorImage* image : kEditorImages)
  {
    SCOPED_TRACE(image->file);
    auto it = files.find(image->id);
    ASSERT_NE(it, files.end()) << image->id << " is not embedded";
    std::unique_ptr<PIX_IBitmap> bitmap(PIX_LoadPNG(it->second.c_str(), nullptr));
    ASSERT_NE(bitmap, nullptr) << it->second;
    EXPECT_EQ(bitmap->GetWidth(), image->width);
    EXPECT_EQ(bitmap->GetHeight(), image->height);
    ASSERT_GT(image->frames, 0);
    EXPECT_EQ(image->height % image->frames, 0);
  }
  for (int scale : {150, 200})
    for (const EditorImage* image : kEditorImages)
    {
      SCOPED_TRACE(ScaledFile(*image, scale));
      std::unique_ptr<PIX_IBitmap> bitmap = LoadScaled(*image, scale);
      if (!bitmap)
        continue;
      EXPECT_EQ(bitmap->GetWidth(), Halvaren::ScaledLength(image->width, scale));
      EXPECT_EQ(bitmap->GetHeight(), Halvaren::ScaledHeight(*image, scale));
      EXPECT_EQ(bitmap->GetHeight(), image->frames * Halvaren::ScaledLength(image->height / image->frames, scale));
    }
  // The equaliser's high band and the low-pass/high-pass knob look alike, yet are two
  // images.
  EXPECT_NE(FileBytes(files.at(Images::kEqHighKnob.id)), FileBytes(files.at(Images::kDumpExpandKnob.id)));
}
// Every frame of a strip is drawn at its own offset, frame f at f x the scaled frame
// height: each frame's first and last rows are clear and its middle is opaque. A strip
// whose frames were placed at 1x offsets times the scale would drift by half a pixel a
// frame where that is not whole, and the editor would show two frames cut together.
TEST(EditorImages, EachFrameOfAScaledStripLiesAtItsOwnOffset)
{
  for (int scale : kScales)
    for (const EditorImage* image : kEditorImages)
    {
      if (image->frames < 2)
        continue;
      SCOPED_TRACE(ScaledFile(*image, scale));
      std::unique_ptr<PIX_IBitmap> bitmap = LoadScaled(*image, scale);
      if (!bitmap)
        continue;
      const int32_t width = bitmap->GetWidth();
      const int32_t frameHeight = Halvaren::ScaledLength(image->height / image->frames, scale);
      ASSERT_EQ(bitmap->GetHeight(), frameHeight * image->frames);
      for (int32_t f = 0; f < image->frames; ++f)
      {
        const int32_t top = f * frameHeight;
        int32_t covered = 0;
        for (int32_t x = 0; x < width; ++x)
          covered += (At(*bitmap, x, top).c[3] > 0) + (At(*bitmap, x, top + frameHeight - 1).c[3] > 0);
        EXPECT_EQ(covered, 0) << "frame " << f << " reaches its neighbour";
        EXPECT_EQ(At(*bitmap, width / 2, top + frameHeight / 2).c[3], 255.0) << "frame " << f;
      }
    }
}

// The 2x images are drawn at their resolution: averaged down two by two they come close
// to the 1x frame, yet they are not the 1x frame with every pixel doubled, and their soft
// edges stay one device pixel wide, so that a shape's edge has about twice as many partly
// covered pixels as at 1x, where an enlarged image would have four times as many or more.
TEST(EditorImages, TheTwoTimesImagesAreDrawnSharpNotEnlarged)
{
  struct Case
  {
    const EditorImage& image;
    int32_t frame;
    bool softEdges; // whether its edges are anti-aliased shapes (the backgrounds have none)
  };
  const Case cases[] = {
      {Images::kVolumeKnob, 64, true},      {Images::kFilterKnob, 100, true},  {Images::kGateKnob, 0, true},
      {Images::kTenStepKnob, 4, true},      {Images::kLinkIcon, 0, true},      {Images::kPlugInTabButton, 1, false},
      {Images::kChannelModeButton, 3, false}, {Images::kEditorBackground, 0, false},
      {Images::kControlsBackground, 0, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.image.file);
    std::unique_ptr<PIX_IBitmap> one = LoadScaled(c.image, 100);
    std::unique_ptr<PIX_IBitmap> two = LoadScaled(c.image, 200);
    ASSERT_TRUE(one && two);
    const int32_t w = c.image.width, h = c.image.height / c.image.frames;
    ASSERT_EQ(two->GetWidth(), 2 * w);
    double difference = 0;
    int32_t unlikeDoubled = 0, softOne = 0, softTwo = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
      {
        const Premultiplied p = At(*one, x, c.frame * h + y);
        softOne += p.c[3] > 0 && p.c[3] < 255;
        double box[4] = {};
        for (int32_t dy = 0; dy < 2; ++dy)
          for (int32_t dx = 0; dx < 2; ++dx)
          {
            const Premultiplied q = At(*two, 2 * x + dx, 2 * (c.frame * h + y) + dy);
            softTwo += q.c[3] > 0 && q.c[3] < 255;
            bool same = true;
            for (int i = 0; i < 4; ++i)
            {
              box[i] += q.c[i] / 4;
              same = same && std::abs(q.c[i] - p.c[i]) < 0.5;
            }
            unlikeDoubled += !same;
          }
        for (int i = 0; i < 4; ++i)
          difference += std::abs(box[i] - p.c[i]) / 4;
      }
    const int32_t pixels = w * h;
    EXPECT_LT(difference / pixels, 6.0) << "the 2x frame does not show the 1x frame";
    EXPECT_GT(unlikeDoubled, pixels / 4) << "the 2x frame is the 1x frame with its pixels doubled";
    if (c.softEdges)
    {
      ASSERT_GT(softOne, 0);
      EXPECT_LT(softTwo, 3 * softOne) << "the 2x edges are wider than one pixel";
    }
  }
}
} // namespace
