#pragma once

#include "FixtureFonts.h"

#include "UI/Canvas.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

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

  std::unique_ptr<UI::Canvas> m_canvas;
};

} // namespace hc::test
