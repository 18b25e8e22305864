#pragma once

#include "Util/String.h"

#include <atomic>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _FcConfig FcConfig;

// The native font: one face that the font lookup matched (its file, face index, names and style) at a
// size, with a Pango description of it at that absolute size (72 dpi: points x PANGO_SCALE).
// Reference-counted: whoever is handed one owns a reference and releases it.
class NSFont
{
public:
  struct Face
  {
    String m_sFile;
    int m_nFaceIndex = 0;
    String m_sFamily;
    String m_sPostScriptName;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bCondensed = false;
  };

  // A new font with one reference.
  static NSFont* Create(const Face& face, float pointSize);
  void Retain();
  void Release();

  const Face& GetFace() const { return m_face; }
  const String& GetFilePath() const { return m_face.m_sFile; }
  int GetFaceIndex() const { return m_face.m_nFaceIndex; }
  const String& GetFamily() const { return m_face.m_sFamily; }
  const String& GetPostScriptName() const { return m_face.m_sPostScriptName; }
  float GetPointSize() const { return m_fPointSize; }
  PangoFontDescription* GetPangoFontDescription() const { return m_pPangoDescription; }

private:
  NSFont(const Face& face, float pointSize);
  ~NSFont();

  Face m_face;
  float m_fPointSize;
  PangoFontDescription* m_pPangoDescription;
  std::atomic<int> m_nReferences{1};
};

namespace Platform {
namespace FontLookup {

// The font named by a family or a PostScript name ("Family-Style", style words Condensed, Bold, Italic,
// Oblique; a trailing "MT" dropped) at the size, with a reference for the caller. fontconfig always
// offers some font, so a name counts only when the match's family or PostScript name equals the name or
// its alias (blanks and case ignored) with the asked style; otherwise null.
NSFont* FontWithName(const String& name, float pointSize);
// The desktop's interface font at the size (GTK's "gtk-font-name" with a display, else "Sans"); null
// only when no font is installed at all.
NSFont* SystemFontOfSize(float pointSize);
// The family of the system font.
String GetSystemFontFamily();
// Makes a font file known to the lookup for the process; false when fontconfig refuses it.
bool RegisterFontFile(const String& path);

// Judges FONTCONFIG_FILE as LoadConfigInBackground does, and takes it out of the environment where it
// names no file to read. Changes the environment: a program calls it while it has one thread, before
// the threads that read the environment start (LoadConfigInBackground and the toolkit's own). Answers
// the line that says so, empty when there is none, for the caller to say once every change is made (a
// line may start the writer of standard error).
std::string SetAsideHostileConfigName();
// Starts reading fontconfig's configuration (dozens of files) on a thread of its own, so that a
// program can go on starting meanwhile; the first lookup waits for it. The environment
// (FONTCONFIG_FILE) is read by that thread; a FONTCONFIG_FILE that names a FIFO, a device, a socket or
// a file larger than 16 MiB is set aside first (one line on standard error), and the desktop's
// configuration read instead. Does nothing once the configuration is read or being read.
void LoadConfigInBackground();
// The process's one fontconfig configuration (FONTCONFIG_FILE's or the desktop's, with our aliases).
FcConfig* GetConfig();
// A Pango font map over that same configuration.
PangoFontMap* GetPangoFontMap();

} // namespace FontLookup
} // namespace Platform
