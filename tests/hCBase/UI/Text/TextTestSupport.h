#pragma once

#include "FixtureFonts.h"

#include "UI/Canvas.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdlib>
#include <memory>
#include <vector>
#include <string>
#include <unistd.h>

namespace hc::test {

// Every text test sees the fixture fonts only and has a canvas without a width cache.
class TextTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    UseFixtureFonts();
    m_canvas.reset(new UI::Canvas(String("Test"), 0, 0, String(""), String("")));
  }

  static UI::FontDescription Named(const char* name, float size, int antialias = 0, int smoothing = 0)
  {
    UI::FontDescription d;
    d.m_sFontName = String(name);
    d.m_fPointSize = size;
    d.m_nAntialias = antialias;
    d.m_nSmoothing = smoothing;
    return d;
  }

  boost::shared_ptr<UI::Font> MakeFont(const UI::FontDescription& description)
  {
    return boost::shared_ptr<UI::Font>(new UI::Font(m_canvas.get(), description));
  }

  static std::string Liberation(const char* style = "Regular")
  {
    return FixtureFontPath(std::string("LiberationSans-") + style + ".ttf");
  }

  // A path for a font file that the test registers with the font lookup. Registration lasts for the
  // process, so the file must too: it lives in a folder removed only when the process ends.
  static std::string RegisteredFontPath(const std::string& name)
  {
    struct Folder
    {
      Folder()
      {
        std::string base = ::getenv("TMPDIR") ? ::getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/hctext-fonts-XXXXXX";
        if (::mkdtemp(&pattern[0]) != nullptr)
          path = pattern;
      }
      ~Folder()
      {
        for (const std::string& file : files)
          ::unlink(file.c_str());
        ::rmdir(path.c_str());
      }
      std::string path;
      std::vector<std::string> files;
    };
    static Folder folder;
    std::string file = folder.path + "/" + name;
    folder.files.push_back(file);
    return file;
  }

  std::unique_ptr<UI::Canvas> m_canvas;
};

} // namespace hc::test
