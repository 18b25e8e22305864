// The system's fonts for the two renderers: the lookup of a description's native font and the file
// behind a native font.

#include "UI/Text/FreeTypeFont.h"

#include "Platform/FontLookup.h"
#include "Util/File.h"

namespace UI {
namespace {

// A null or empty name gives an empty string, so callers can test the result with IsEmpty.
// "Courier New" becomes "CourierNew".
String WithoutBlanks(const String& name)
{
  return name.IsEmpty() ? String("") : name.Replace(String(" "), String(""));
}

// "Family-[Condensed][Bold][Italic|Oblique][MT]"
String SynthesizePostScriptName(const String& family, const FontDescription& description)
{
  // The order of the parts is part of the name: Arial with bold and italic gives
  // "Arial-BoldItalicMT", Helvetica with italic gives "Helvetica-Oblique".
  String name = family;
  name += "-";
  if (description.m_bCondensed)
    name += "Condensed";
  if (description.m_bBold)
    name += "Bold";
  if (description.m_bItalic)
    name += (family == "Courier" || family == "Helvetica") ? "Oblique" : "Italic";
  if (family == "Arial")
    name += "MT";
  return name;
}

} // namespace

NSFont* CreateNSFont(const FontDescription& description)
{
  String family = WithoutBlanks(description.m_sFontName);
  String fallbackFamily = WithoutBlanks(description.m_sFallbackFontName);
  float size = description.m_fPointSize;

  // Registration comes before the lookups below, which search by name alone and never see the
  // path.
  if (!description.m_sFilePath.IsEmpty())
    Platform::FontLookup::RegisterFontFile(description.m_sFilePath.GetStoredString());

  NSFont* font = nullptr;
  // Style outranks family here: the styled fallback is tried before the plain requested family,
  // whose lookup drops the bold and italic request.
  if (description.m_bBold || description.m_bItalic)
  {
    font = Platform::FontLookup::FontWithName(SynthesizePostScriptName(family, description), size);
    if (font == nullptr && !fallbackFamily.IsEmpty())
      font = Platform::FontLookup::FontWithName(SynthesizePostScriptName(fallbackFamily, description), size);
  }
  if (font == nullptr)
    font = Platform::FontLookup::FontWithName(family, size);
  if (font == nullptr && !fallbackFamily.IsEmpty())
    font = Platform::FontLookup::FontWithName(fallbackFamily, size);
  // Last resort when no name was found; only the size of the description survives.
  if (font == nullptr)
    font = Platform::FontLookup::SystemFontOfSize(size);
  return font;
}

// A null font leaves postScriptName untouched. Otherwise the name is set even when the returned
// path is empty, so an empty path does not mean there is no name.
Util::FilePath CopyFontFileFromCoreText(NSFont* font, String& postScriptName)
{
  if (font == nullptr)
    return Util::FilePath();
  postScriptName = font->GetPostScriptName().IsNull() ? String("") : font->GetPostScriptName();
  Util::FilePath path(font->GetFilePath());
  if (path.IsEmpty() || !Util::File::Exists(path))
    return Util::FilePath();
  return path;
}

} // namespace UI
