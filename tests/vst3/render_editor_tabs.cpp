// Renders each tab of the editor on the headless graphics object, text and all, as the
// Windows editor host test shows it (the same host, session and signal), into
// OUTDIR/editor-{plugin,scope,about}.png. Given a folder of screenshots of the same names
// (tools/screenshot-editor.sh), it also counts the pixels in which each tab differs from
// its screenshot, prints the count and its share of the tab, and writes the differing
// pixels as OUTDIR/diff-TAB.png (red where they differ, the render in dim grey elsewhere);
// it fails when a tab's share exceeds LIMIT per cent (1.5 unless given). With
// QX_RENDER_SCALE=150 or 200 in the environment the tabs are drawn at that scale, and the
// files are named editor-TAB@150.png and so on.
//
//   render_editor_tabs OUTDIR [SCREENSHOTS [LIMIT]]
// The plug-in's header first: the SDK's single-component header must precede every
// other declaration of the controller interface.
#include "plugin/Quarnix.h"

#include "QuarnixScenario.h"
#include "graphics/GraphicsTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
const char* const kTabNames[] = {"plugin", "scope", "about"};
// The tab buttons, as a user clicks them.
constexpr int32_t kTabX[] = {210, 290, 370};
constexpr int32_t kTabY = 717;

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out) && !bytes.empty();
}

std::vector<uint32_t> Pixels(PIX_IBitmap* bitmap)
{
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < bitmap->GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
      out.push_back(gfxtest::PixelAt(bitmap, x, y) | 0xFF000000u);
  return out;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
  {
    std::fprintf(stderr, "usage: %s OUTDIR [SCREENSHOTS [LIMIT]]\n", argv[0]);
    return 2;
  }
  const std::string outDir = argv[1];
  const std::string shotDir = argc > 2 ? argv[2] : "";
  const double limit = argc > 3 ? std::atof(argv[3]) : 1.5;
  // The plug-in as the Windows editor host test makes it: through the VST 3 factory, for a
  // host of the same name, its editor on the headless graphics object.
  gfxtest::TestGraphics::UseImages(std::string(QX_SOURCE_DIR) + "/resources/images.rc");
  gfxtest::TestGraphics::Install();
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  qxtest::NamedHost host(u"Quarnix Editor Host");
  qxtest::ScenarioInstance instance = qxtest::CreateScenarioInstance(factory, &host, Steinberg::Vst::kSample32);
  auto* plug = dynamic_cast<IEffectBase*>(instance.component);
  auto* gui = plug ? static_cast<gfxtest::TestGraphics*>(plug->GetGraphics()) : nullptr;
  if (!gui)
  {
    std::fprintf(stderr, "no editor\n");
    return 1;
  }
  const char* scaleText = std::getenv("QX_RENDER_SCALE");
  const int32_t scale = scaleText && *scaleText ? DrawScale(std::atoi(scaleText)).percent : 100;
  std::string suffix;
  if (scale != 100)
    suffix.append("@").append(std::to_string(scale));
  gui->SetDrawScale(scale);
  gui->OpenWindow(nullptr);
  plug->OnEditorOpen();
  int status = 0, frame = 0;
  for (int tab = 0; tab < 3; ++tab)
  {
    gui->Click(kTabX[tab], kTabY);
    // Bursts of the test signal with a timer tick of the editor between them.
    for (int burst = 0; burst < 12; ++burst)
    {
      for (int k = 0; k < 8; ++k, frame += qxtest::kScenarioBlock)
        qxtest::ScenarioBlock<float>(instance, frame, nullptr, nullptr);
      gui->Tick();
    }
    gui->RenderAll();
    PIX_IBitmap* back = gui->GetDrawBitmap();
    const int32_t w = back->GetWidth(), h = back->GetHeight();
    const std::vector<uint32_t> render = Pixels(back);
    const std::string name = std::string("editor-") + kTabNames[tab] + suffix + ".png";
    if (!WriteFile(outDir + "/" + name, gfxtest::EncodePng(w, h, render)))
    {
      std::fprintf(stderr, "cannot write %s/%s\n", outDir.c_str(), name.c_str());
      return 1;
    }
    if (shotDir.empty())
      continue;

    std::ifstream in(shotDir + "/" + name, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PIX_IBitmap* shot = data.empty() ? nullptr : PIX_LoadPNGFromMemory(data.data(), int32_t(data.size()));
    if (!shot || shot->GetWidth() != w || shot->GetHeight() != h)
    {
      std::fprintf(stderr, "%s/%s: missing, unreadable or not %dx%d\n", shotDir.c_str(), name.c_str(), w, h);
      delete shot;
      status = 1;
      continue;
    }
    const std::vector<uint32_t> other = Pixels(shot);
    delete shot;
    std::vector<uint32_t> diff(render.size());
    size_t differing = 0;
    for (size_t i = 0; i < render.size(); ++i)
    {
      const bool differs = render[i] != other[i];
      differing += differs;
      const uint32_t grey = (((render[i] >> 16) & 0xFF) + ((render[i] >> 8) & 0xFF) + (render[i] & 0xFF)) / 12;
      diff[i] = differs ? 0xFFFF0000u : 0xFF000000u | grey * 0x010101u;
    }
    WriteFile(outDir + "/diff-" + kTabNames[tab] + suffix + ".png", gfxtest::EncodePng(w, h, diff));
    const double share = 100.0 * double(differing) / double(render.size());
    std::printf("%s: %zu of %zu pixels differ (%.2f %%)\n", kTabNames[tab], differing, render.size(), share);
    if (share > limit)
      status = 1;
  }
  plug->OnEditorClose();
  gui->CloseWindow();
  qxtest::ReleaseScenarioInstance(instance);
  factory->release();
  return status;
}
