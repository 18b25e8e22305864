// Renders the results window for a crash ID and an error message offscreen, as the reporter's dialog
// shows it, into raw RGB bytes (446 x 271, three bytes a pixel, rows top down). The end-to-end test
// compares the dialog on the screen with it.
//
// usage: render-results CRASH-ID MESSAGE OUT.rgb
#include "CrashReporter/App/ButtonColors.h"
#include "CrashReporter/App/FocusRing.h"
#include "CrashReporter/App/RegisterCanvasFonts.h"
#include "CrashReporter/App/ResultsWindow.h"
#include "UI/Application.h"
#include "UI/Canvas.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Util/ResourceManager.h"

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
  if (argc != 4)
  {
    std::fprintf(stderr, "usage: render-results CRASH-ID MESSAGE OUT.rgb\n");
    return 2;
  }
  if (!Util::ResourceManager::Instance().Load(Util::FolderPath(Util::Path::GetApplicationFolder(true))))
  {
    std::fprintf(stderr, "render-results: no resource container beside the executable\n");
    return 1;
  }
  auto application = std::make_shared<Application>("Halcyra", "CrashReporter");
  int status = 0;
  {
    UI::Canvas canvas("CrashReporter", 1000, 5, "CrashReporter/app/resources", "UI/Layout");
    UI::UseFocusRing(&canvas);
    UI::RegisterButtonColors(&canvas);
    UI::RegisterCanvasFonts(&canvas);

    UI::MemoryDrawContext dc("Results");
    UI::Frame frame(&canvas, nullptr, &dc, UI::Point(0, 0), "Results Frame", UI::Rect(0, 445, 0, 270));
    UI::ResultsWindow* results = new UI::ResultsWindow(&frame, nullptr, "Results", argv[1], argv[2]);
    frame.SetRootWindow(results);
    frame.SetDrawingEnabled(true);
    frame.Invalidate(UI::Rect(0, 445, 0, 270), false);
    frame.Paint(true);

    boost::shared_ptr<UI::Native::DIBSection> surface = dc.GetDIBSection();
    std::vector<unsigned char> rgb;
    for (int y = 0; surface && y < surface->GetHeight(); ++y)
    {
      const uint32* row = surface->GetPixels() + size_t(y) * surface->GetStride();
      for (int x = 0; x < surface->GetWidth(); ++x)
      {
        rgb.push_back((row[x] >> 16) & 0xFF);
        rgb.push_back((row[x] >> 8) & 0xFF);
        rgb.push_back(row[x] & 0xFF);
      }
    }
    FILE* out = std::fopen(argv[3], "wb");
    if (!out || rgb.size() != size_t(446) * 271 * 3 || std::fwrite(rgb.data(), 1, rgb.size(), out) != rgb.size())
      status = 1;
    if (out)
      std::fclose(out);
  }
  return status;
}
