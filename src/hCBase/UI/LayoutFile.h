#pragma once

#include "Util/FolderPath.h"
#include "Util/String.h"

class hCTiXmlElement;

namespace UI {

class Frame;
class Window;

// Layout files: where the windows of a tree sit and how they are set up (rectangles, numbered metrics,
// serialisable properties), and which windows were created at run time by type name.
class LayoutFile
{
public:
  static const int kFormatVersion = 1;

  // The root element's name, "hCCanvasLayout-1".
  static String GetRootElementName();

  // Writes the root window's subtree, or without a root the frame's top-level windows, to fileName in
  // folder. True when the file was saved.
  static bool Write(const Util::FolderPath& folder, const String& fileName, Frame* frame, Window* root, bool withRect);
  // Applies the layout from fileName in folder (an empty folder: the embedded resource of that name) to
  // the root window's subtree, or to the frame's top-level windows. True when the document was read and
  // its root element had the right name.
  static bool Read(const Util::FolderPath& folder, const String& fileName, Frame* frame, Window* root);
  // The same on a document already in memory.
  // Where the designer saves layouts and reloads them from: the folder of the maker-wide preference
  // "RuntimeDesignLayoutFolder" (an absolute path of an existing folder), else the source tree's
  // resources folder in builds that know it, else none (empty).
  static Util::FolderPath GetDesignFolder();
  static bool ReadFromText(const char* text, Frame* frame, Window* root);

  static void WriteChild(Frame* frame, Window* window, hCTiXmlElement* parent, bool topLevel);
  static void WriteRect(Window* window, hCTiXmlElement* element);
  static void WriteMetrics(Window* window, hCTiXmlElement* element);
  static void WriteProperties(Frame* frame, Window* window, hCTiXmlElement* element);
  static void ReadChild(Frame* frame, Window* parent, const hCTiXmlElement* element);
  static void ReadRect(Window* window, const hCTiXmlElement* element);
  static void ReadMetrics(Window* window, const hCTiXmlElement* element);
  static void ReadProperty(Frame* frame, Window* window, const hCTiXmlElement* element);
};

} // namespace UI
