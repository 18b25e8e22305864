#include "CrashReporter/App/MainWindowLayout.h"

#include "UI/LayoutFile.h"
#include "Util/CheckedValue.h"
#include "Util/ResourceManager.h"
#include "Util/TinyXML/tinyxml.h"

#include <cstring>
#include <map>

namespace UI {

const char* const kMainWindowLayoutResource = "UI/Layout/MainWindow.layout";
const char* const kMainWindowControls[5] = {"Program Crashed Explanation", "Comments Box", "Email Edit",
                                            "Submit Button", "Ignore Button"};

namespace {

struct Placed
{
  long long m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  // Every number was there and decimal: a missing or damaged one reads as 0, which piles the control
  // into the corner.
  bool m_bWhole = true;
};

checked_value<int> Number(const hCTiXmlElement* element, const char* name)
{
  const String text = element->GetAttributeString(name, true);
  return text.IsEmpty() ? checked_value<int>() : text.ToInt(10);
}

// The rectangle as the layout reader takes it: a child without "X" keeps the one it had.
bool ReadRect(const hCTiXmlElement* element, Placed& placed)
{
  if (element->GetAttributeString("X", true).IsEmpty())
    return false;
  placed = Placed();
  long long* const fields[] = {&placed.m_x, &placed.m_y, &placed.m_width, &placed.m_height};
  const char* const names[] = {"X", "Y", "Width", "Height"};
  for (int i = 0; i < 4; ++i)
  {
    const checked_value<int> value = Number(element, names[i]);
    placed.m_bWhole = placed.m_bWhole && value.IsValid();
    *fields[i] = value.GetValueOr(0);
  }
  return true;
}

// The name as the layout reader finds it: the attribute, else the element's first text.
String ChildName(const hCTiXmlElement* element)
{
  String name = element->GetAttributeString("Name", true);
  const hCTiXmlNode* first = element->FirstChild();
  if (name.IsEmpty() && first != nullptr && first->Type() == hCTiXmlNode::TEXT)
    name = String(first->Value());
  return name;
}

bool Inside(const Placed& placed)
{
  return placed.m_bWhole && placed.m_width > 0 && placed.m_height > 0 && placed.m_x >= 0 && placed.m_y >= 0 &&
         placed.m_x + placed.m_width <= kMainWindowClientWidth && placed.m_y + placed.m_height <= kMainWindowClientHeight;
}

} // namespace

String CheckMainWindowLayout(const Util::ResourceManager& resources)
{
  const char* data = nullptr;
  uint32_t size = 0;
  resources.GetEmbedded(kMainWindowLayoutResource, data, size);
  return CheckMainWindowLayout(data, size);
}

String CheckMainWindowLayout(const char* data, uint32_t size)
{
  if (data == nullptr || size == 0)
    return "holds no layout of the main window";
  // The parser refuses elements nested deeper than it allows, so a deep layout costs no stack.
  hCTiXmlDocument document;
  document.LoadBuffer(size, data);
  const hCTiXmlElement* root = document.FirstChildElement();
  if (document.Error() || root == nullptr || LayoutFile::GetRootElementName() != root->Value())
    return "holds a layout of the main window that cannot be read";
  // The window itself keeps the client area, or the layout moves everything with it.
  Placed window;
  if (ReadRect(root, window) && !(Inside(window) && window.m_x == 0 && window.m_y == 0 &&
                                  window.m_width == kMainWindowClientWidth &&
                                  window.m_height == kMainWindowClientHeight))
    return "holds a layout of the main window that moves the window's own area";

  std::map<String, Placed> placed;
  for (const hCTiXmlElement* element = root->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement())
  {
    if (std::strcmp(element->Value(), "Child") != 0 && std::strcmp(element->Value(), "NewChild") != 0)
      continue;
    Placed rect;
    if (ReadRect(element, rect))
      placed[ChildName(element)] = rect;
  }
  for (const char* control : kMainWindowControls)
  {
    const auto found = placed.find(String(control));
    if (found == placed.end() || !Inside(found->second))
      return String("holds a layout of the main window that does not place \"%1\" inside the window").Arg(control);
  }
  return String();
}

} // namespace UI
