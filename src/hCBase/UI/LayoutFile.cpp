#include "UI/LayoutFile.h"

#include "UI/Canvas.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/PixmapButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/DialogBase.h"
#include "UI/Frame.h"
#include "UI/Window.h"
#include "UI/WindowFactory.h"
#include "Util/FilePath.h"
#include "Util/NamedFile.h"
#include "Util/PropertyTypeRegistry.h"
#include "Util/ResourceManager.h"
#include "Util/ShownName.h"
#include "Util/TinyXML/tinyxml.h"

#include "Util/ConfigFile.h"
#include "Util/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace UI {

namespace {

// There is no log: a message is composed for a debugger and dropped.
void Drop(const String& message)
{
  (void)message;
}

// The largest layout file read: a window's layout, even with every child written in full, is a
// small fraction of it.
const unsigned long long kMostFileBytes = 4ull * 1024 * 1024;

bool Fail(const std::string& what, const std::string& path, int error)
{
  Util::SayLine("Layout file %s: %s failed: %s", Util::ShownPath(path).c_str(), what.c_str(), std::strerror(error));
  return false;
}

// Makes every missing folder of the path; false when one cannot be made or a file stands in the way.
bool MakeFolders(const std::string& folder)
{
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
  {
    const std::string part = folder.substr(0, slash);
    struct stat info;
    if (::stat(part.c_str(), &info) == 0)
    {
      if (!S_ISDIR(info.st_mode))
        return Fail("making the folder", part, ENOTDIR);
    }
    else if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
    {
      return Fail("making the folder", part, errno);
    }
    if (slash == std::string::npos)
      return true;
  }
}

// The text goes to a temporary file beside the target, which replaces the target only once all of it
// is on disk: a failure at any step leaves the old file as it was and no other file behind, and a
// name that holds anything but a regular file is left as it is.
bool WriteAtomically(const std::string& path, const std::string& text)
{
  String reason;
  const Util::NamedFile::State state =
    Util::NamedFile::ReplaceWhole(String(path.c_str()), text.data(), text.size(), 0644, &reason);
  if (state == Util::NamedFile::State::Open)
    return true;
  Util::SayLine("Layout file %s not written: %s", Util::ShownPath(path).c_str(), reason.c_str());
  return false;
}

bool IsAlwaysWrittenInFull(Window* window)
{
  return dynamic_cast<CheckBox*>(window) || dynamic_cast<ComboBox*>(window) || dynamic_cast<Edit*>(window) ||
         dynamic_cast<ListBox*>(window) || dynamic_cast<PixmapButton*>(window) || dynamic_cast<PushButton*>(window);
}

bool IsDialog(Window* window)
{
  return dynamic_cast<Dialog::Base*>(window) != nullptr;
}

Util::PropertyTypeRegistry* GetRegistry(Frame* frame)
{
  Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
  return canvas ? canvas->GetPropertyTypes() : nullptr;
}

// A decimal number; absent for a missing, empty or non-numeric text.
checked_value<int> ReadInt(const hCTiXmlElement* element, const char* name)
{
  const String text = element->GetAttributeString(name, true);
  if (text.IsEmpty())
    return checked_value<int>();
  return text.ToInt(10);
}

} // namespace

String LayoutFile::GetRootElementName()
{
  return String("%1-%2").Arg("hCCanvasLayout").Arg(kFormatVersion);
}

// --- writing ------------------------------------------------------------------------------------------

bool LayoutFile::Write(const Util::FolderPath& folder, const String& fileName, Frame* frame, Window* root,
                       bool withRect)
{
  hCTiXmlDocument document;
  document.LinkEndChild(new hCTiXmlDeclaration("1.0", "", "yes"));
  hCTiXmlElement* rootElement = static_cast<hCTiXmlElement*>(
    document.LinkEndChild(new hCTiXmlElement(GetRootElementName().c_str())));
  if (!rootElement)
    return false;

  std::vector<Window*> windows;
  if (root)
  {
    if (withRect && root->m_layoutMode != 3)
      WriteRect(root, rootElement);
    WriteMetrics(root, rootElement);
    WriteProperties(frame, root, rootElement);
    windows = root->m_children;
  }
  else if (frame)
  {
    windows = frame->GetWindows();
  }
  for (Window* window : windows)
  {
    if (window && !IsDialog(window) && window->m_layoutMode != 4)
      WriteChild(frame, window, rootElement, true);
  }

  if (folder.IsEmpty())
    return false;
  // The folder as the system reads its text: the canonical text would turn a backslash in a name into
  // a separator and write the layout somewhere else.
  const std::string base = Util::Path::GetSystemText(folder).c_str();
  const std::string path = base + fileName.c_str();
  char* text = nullptr;
  size_t size = 0;
  FILE* memory = ::open_memstream(&text, &size);
  if (!memory)
    return false;
  document.Print(memory, 0);
  const bool printed = std::ferror(memory) == 0;
  std::fclose(memory);
  const std::string content(text ? text : "", size);
  std::free(text);
  // The folders the file name adds below the folder are made; the folder itself must exist.
  struct stat info;
  const bool baseExists = ::stat(base.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  if (!printed || !baseExists || !MakeFolders(path.substr(0, path.rfind('/'))) || !WriteAtomically(path, content))
  {
    Drop(String("Can't save XML file %1").Arg(path.c_str()));
    return false;
  }
  return true;
}

Util::FolderPath LayoutFile::GetDesignFolder()
{
  const String chosen = Util::ConfigFile("com.halcyra").GetString("RuntimeDesignLayoutFolder", String(""));
  if (!chosen.IsEmpty())
  {
    struct stat info;
    if (chosen.StartsWith("/") && ::stat(chosen.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      return Util::FolderPath(chosen);
    return Util::FolderPath();
  }
  const Util::FolderPath source = Util::Path::GetSourceFolder();
  if (source.IsEmpty())
    return Util::FolderPath();
  return source.GetSubFolder("resources");
}

void LayoutFile::WriteChild(Frame* frame, Window* window, hCTiXmlElement* parent, bool topLevel)
{
  const int mode = window->m_layoutMode;
  bool full;
  if (topLevel)
    full = true;
  else if (mode == 4)
    full = false;
  else if (IsAlwaysWrittenInFull(window))
    full = true;
  else
    full = mode == 1 || mode == 2 || mode == 3 || mode == 5;

  checked_value<String> typeName;
  if (full && mode == 5)
  {
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (canvas && canvas->GetWindowFactory())
      typeName = canvas->GetWindowFactory()->GetTypeName(window);
    if (!typeName.IsValid())
      Drop(String("Child %1 did not have its type registered with the WindowFactory").Arg(window->GetName()));
  }

  // A run-time window whose class the factory does not know cannot be created again by a reader, so it
  // is written as a plain full "Child".
  const bool newChild = full && mode == 5 && typeName.IsValid();
  hCTiXmlElement* element =
    static_cast<hCTiXmlElement*>(parent->LinkEndChild(new hCTiXmlElement(newChild ? "NewChild" : "Child")));
  element->SetAttribute("Name", window->GetName().c_str());
  if (full)
  {
    if (newChild)
      element->SetAttribute("Type", typeName.GetValue().c_str());
    WriteRect(window, element);
    if (mode != 3)
    {
      WriteMetrics(window, element);
      WriteProperties(frame, window, element);
    }
  }
  if (mode != 3 && mode != 4)
  {
    for (Window* child : window->m_children)
    {
      if (child && !IsDialog(child))
        WriteChild(frame, child, element, false);
    }
  }
  if (element->GetAttributeString("X", true).IsEmpty() && !element->FirstChildElement())
    parent->RemoveChild(element);
}

void LayoutFile::WriteRect(Window* window, hCTiXmlElement* element)
{
  const Rect& rect = window->m_rect;
  element->SetAttribute("X", rect.left);
  element->SetAttribute("Y", rect.top);
  element->SetAttribute("Width", rect.right - rect.left + 1);
  element->SetAttribute("Height", rect.bottom - rect.top + 1);
}

void LayoutFile::WriteMetrics(Window* window, hCTiXmlElement* element)
{
  for (size_t i = 0; i < window->m_metrics.size(); ++i)
    element->SetAttribute(String("Metric%1").Arg(static_cast<unsigned int>(i)).c_str(), window->m_metrics[i]);
}

void LayoutFile::WriteProperties(Frame* frame, Window* window, hCTiXmlElement* element)
{
  Util::PropertyTypeRegistry* registry = GetRegistry(frame ? frame : window->GetFrame());
  if (!registry)
    return;
  std::vector<Util::PropertyTypeRegistry::SerializedProperty> properties;
  registry->SerializeAll(*window, properties);
  for (const auto& property : properties)
  {
    if (property.name.IsEmpty() || property.typeName.IsEmpty())
      continue;
    hCTiXmlElement* entry = static_cast<hCTiXmlElement*>(element->LinkEndChild(new hCTiXmlElement("Property")));
    entry->SetAttribute("Name", property.name.c_str());
    entry->SetAttribute("Type", property.typeName.c_str());
    entry->SetAttribute("Value", property.value.IsNull() ? "" : property.value.c_str());
  }
}

// --- reading ------------------------------------------------------------------------------------------

bool LayoutFile::Read(const Util::FolderPath& folder, const String& fileName, Frame* frame, Window* root)
{
  std::vector<char> buffer;
  const String path = Util::Path::GetSystemText(folder) + fileName;
  std::string bytes;
  String reason;
  const Util::NamedFile::State state =
    folder.IsEmpty() ? Util::NamedFile::State::Missing
                     : Util::NamedFile::ReadWhole(path, kMostFileBytes, bytes, &reason);
  if (state == Util::NamedFile::State::Open)
  {
    if (bytes.empty())
      return false;
    buffer.assign(bytes.begin(), bytes.end());
    buffer.push_back('\0');
  }
  else if (state != Util::NamedFile::State::Missing)
  {
    Util::SayLine("Layout file %s not read: %s", Util::ShownPath(path).c_str(), reason.c_str());
    return false;
  }
  else
  {
    const char* data = nullptr;
    uint32_t size = 0;
    Util::ResourceManager::Instance().Get(fileName, data, size);
    if (!data || size == 0)
      return false;
    buffer.assign(data, data + size);
    buffer.push_back('\0');
  }
  return ReadFromText(buffer.data(), frame, root);
}

bool LayoutFile::ReadFromText(const char* text, Frame* frame, Window* root)
{
  hCTiXmlDocument document;
  document.Parse(text);
  if (document.Error())
    return false;
  const hCTiXmlElement* rootElement = document.FirstChildElement();
  if (!rootElement)
    return false;
  if (GetRootElementName() != rootElement->Value())
  {
    Drop(String("Invalid document type: %1").Arg(rootElement->Value()));
    return false;
  }

  if (root)
  {
    ReadMetrics(root, rootElement);
    if (!rootElement->GetAttributeString("X", true).IsEmpty())
      ReadRect(root, rootElement);
  }
  for (const hCTiXmlElement* element = rootElement->FirstChildElement(); element;
       element = element->NextSiblingElement())
  {
    const char* name = element->Value();
    if (std::strcmp(name, "Child") == 0 || std::strcmp(name, "NewChild") == 0)
      ReadChild(frame, root, element);
    else if (std::strcmp(name, "Property") == 0)
    {
      // A frame's layout has no window to hold a property of the root.
      if (root)
        ReadProperty(frame, root, element);
    }
    else
      Drop(String("Unknown element \"%1\"").Arg(name));
  }
  return true;
}

void LayoutFile::ReadChild(Frame* frame, Window* parent, const hCTiXmlElement* element)
{
  String name = element->GetAttributeString("Name", true);
  if (name.IsEmpty())
  {
    const hCTiXmlNode* first = element->FirstChild();
    if (first && first->Type() == hCTiXmlNode::TEXT)
      name = String(first->Value());
    if (name.IsEmpty())
      return;
  }

  Window* window = nullptr;
  if (std::strcmp(element->Value(), "Child") == 0)
  {
    window = parent ? parent->FindChild(name) : (frame ? frame->FindWindow(name) : nullptr);
    if (!window)
    {
      Drop(String("Child %1 not found").Arg(name));
      return;
    }
  }
  else
  {
    const String type = element->GetAttributeString("Type", true);
    if (type.IsEmpty())
      return;
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    WindowFactory* factory = canvas ? canvas->GetWindowFactory() : nullptr;
    // A reload over windows made earlier (from this file or at run time) keeps the one of that name,
    // so that the tree never holds two and the next save writes it once.
    window = parent ? parent->FindChild(name) : (frame ? frame->FindWindow(name) : nullptr);
    if (!window)
    {
      try
      {
        if (factory)
          window = factory->Create(type, frame, parent, &name);
      }
      catch (const std::exception&)
      {
        // A broken creator costs its child, like an unknown type, not the rest of the layout.
        window = nullptr;
      }
      if (!window)
      {
        Drop(String("Could not create child %1 of type %2").Arg(name).Arg(type));
        return;
      }
      window->m_layoutMode = 5;
    }
  }

  if (!element->GetAttributeString("X", true).IsEmpty())
  {
    ReadRect(window, element);
    ReadMetrics(window, element);
  }

  std::vector<const hCTiXmlElement*> properties;
  for (const hCTiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
  {
    const char* childName = child->Value();
    if (std::strcmp(childName, "Child") == 0 || std::strcmp(childName, "NewChild") == 0)
      ReadChild(frame, window, child);
    else if (std::strcmp(childName, "Property") == 0)
      properties.push_back(child);
  }
  for (const hCTiXmlElement* property : properties)
    ReadProperty(frame, window, property);
}

void LayoutFile::ReadRect(Window* window, const hCTiXmlElement* element)
{
  const int x = ReadInt(element, "X").GetValueOr(0);
  const int y = ReadInt(element, "Y").GetValueOr(0);
  const int width = ReadInt(element, "Width").GetValueOr(0);
  const int height = ReadInt(element, "Height").GetValueOr(0);
  window->SetRect(x, y, width, height);
  window->m_layoutRect = window->m_rect;
}

void LayoutFile::ReadMetrics(Window* window, const hCTiXmlElement* element)
{
  for (unsigned int i = 0;; ++i)
  {
    const checked_value<int> value = ReadInt(element, String("Metric%1").Arg(i).c_str());
    if (!value.IsValid())
      return;
    window->SetMetric(i, value.GetValue(), true);
  }
}

void LayoutFile::ReadProperty(Frame* frame, Window* window, const hCTiXmlElement* element)
{
  if (!window)
    return;
  const String type = element->GetAttributeString("Type", true);
  const String name = element->GetAttributeString("Name", true);
  if (type.IsEmpty() || name.IsEmpty())
    return;
  Util::PropertyTypeRegistry* registry = GetRegistry(frame ? frame : window->GetFrame());
  if (!registry)
    return;
  if (!registry->Deserialize(*window, name, type, element->GetAttributeString("Value", true)))
    Drop(String("Unhandled property type \"%1\"").Arg(type));
}

} // namespace UI
