// The editor's image table against the files the two builds embed: the resource script
// lists exactly the table's images, in its order, each under its id and file; every file
// is a PNG of the table's size, its height a whole number of frames of the count the
// editor loads it with. A resource script behind the table would embed the wrong images;
// a redrawn image of the wrong size would shift every frame of its strip.
#include "graphics/GraphicsTestSupport.h"
#include "editor/EditorImages.h"
#include "graphics/pix/PIX_Bitmap.h"
#include "graphics/pix/PIX_Png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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
  for (const EditorImage* image : kEditorImages)
    expected.push_back(std::to_string(image->id) + " PNG \"" + image->file + "\"");
  EXPECT_EQ(lines, expected) << "resources/images.rc is behind editor/EditorImages.h: run tools/make_images.py";
}

TEST(EditorImages, IdsAscendAndEveryImageHasAFileOfItsOwn)
{
  std::set<std::string> files;
  int32_t previous = 0;
  for (const EditorImage* image : kEditorImages)
  {
    EXPECT_GT(image->id, previous) << image->file;
    previous = image->id;
    EXPECT_TRUE(files.insert(image->file).second) << image->file << " serves two ids";
  }
}

TEST(EditorImages, EveryImageHasItsSizeAndFrames)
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
  // The equaliser's high band and the low-pass/high-pass knob look alike, yet are two
  // images.
  EXPECT_NE(FileBytes(files.at(Images::kEqHighKnob.id)), FileBytes(files.at(Images::kDumpExpandKnob.id)));
}
} // namespace
