#include "Platform/FontLookup.h"

#include "Platform/Display.h"
#include "Util/AsideCall.h"
#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------------------------------
// NSFont

NSFont::NSFont(const Face& face, float pointSize)
  : m_face(face)
  , m_fPointSize(pointSize)
  , m_pPangoDescription(pango_font_description_new())
{
  pango_font_description_set_family(m_pPangoDescription, face.m_sFamily.c_str());
  pango_font_description_set_weight(m_pPangoDescription, face.m_bBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(m_pPangoDescription, face.m_bItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(m_pPangoDescription,
                                     face.m_bCondensed ? PANGO_STRETCH_CONDENSED : PANGO_STRETCH_NORMAL);
  // 72 dpi: a point is a pixel.
  pango_font_description_set_absolute_size(m_pPangoDescription, static_cast<double>(pointSize) * PANGO_SCALE);
}

NSFont::~NSFont()
{
  pango_font_description_free(m_pPangoDescription);
}

NSFont* NSFont::Create(const Face& face, float pointSize)
{
  return new NSFont(face, pointSize);
}

void NSFont::Retain()
{
  m_nReferences.fetch_add(1);
}

void NSFont::Release()
{
  if (m_nReferences.fetch_sub(1) == 1)
    delete this;
}

// ---------------------------------------------------------------------------------------------------
// The lookup

namespace Platform {
namespace FontLookup {
namespace {

// Names the system's callers use that the installed packages answer under other families. An installed
// font of the asked family always wins over its alias.
struct Alias
{
  const char* name;
  const char* family;
};
// The largest font file registered, as FontFile maps at most.
const unsigned long long kMostFontBytes = 256ull * 1024 * 1024;
// The largest configuration file FONTCONFIG_FILE may name: the desktop's own hold a few kilobytes each.
const unsigned long long kMostConfigBytes = 16ull * 1024 * 1024;

const Alias kAliases[] = {
  {"arial", "Liberation Sans"},
  {"helvetica", "Liberation Sans"},
  {"courier", "Liberation Mono"},
  {"arialunicodems", "DejaVu Sans"},
  {"newgulim", "Droid Sans Fallback"},
  {"microsoftjhenghei", "Droid Sans Fallback"},
};

// The same table for fontconfig's own matching (Pango asks it by family).
const char kAliasConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>
  <alias binding="same"><family>Helvetica</family><accept><family>Liberation Sans</family></accept></alias>
  <alias binding="same"><family>Courier</family><accept><family>Liberation Mono</family></accept></alias>
  <alias binding="same"><family>Arial Unicode MS</family><accept><family>DejaVu Sans</family></accept></alias>
  <alias binding="same"><family>New Gulim</family><accept><family>Droid Sans Fallback</family></accept></alias>
  <alias binding="same"><family>Microsoft JhengHei</family><accept><family>Droid Sans Fallback</family></accept></alias>
</fontconfig>
)";

struct FaceRecord
{
  NSFont::Face face;
  std::vector<std::string> families; // normalised
  std::string postScriptName;        // normalised
  int weight = FC_WEIGHT_REGULAR;
  int width = FC_WIDTH_NORMAL;
};

// fontconfig's configuration as a thread of its own reads it: the thread and the lookup share this
// record, so either may finish first.
class PendingConfig
{
public:
  void Finish(FcConfig* config)
  {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_pConfig = config;
      m_bFinished = true;
    }
    m_finished.notify_all();
  }

  FcConfig* Wait()
  {
    std::unique_lock<std::mutex> guard(m_lock);
    m_finished.wait(guard, [this] { return m_bFinished; });
    return m_pConfig;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_finished;
  bool m_bFinished = false;
  FcConfig* m_pConfig = nullptr;
};

struct State
{
  std::recursive_mutex lock;
  bool configNameJudged = false;
  std::shared_ptr<PendingConfig> pendingConfig;
  FcConfig* config = nullptr;
  PangoFontMap* fontMap = nullptr;
  std::vector<FaceRecord> faces;
  bool facesValid = false;
  std::vector<std::string> registeredFiles;
};

State& GetState()
{
  static State state;
  return state;
}

// Blanks removed, ASCII lower-cased: how names are compared.
std::string Normalize(const char* text)
{
  std::string out;
  for (const char* p = text; p != nullptr && *p != 0; ++p)
  {
    char c = *p;
    if (c == ' ' || c == '\t')
      continue;
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    out.push_back(c);
  }
  return out;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Why the file FONTCONFIG_FILE names must not reach fontconfig, empty when it may: read once here,
// without waiting, as every named file is (a regular file whose read waits for more to come, the
// kernel's log, would hold fontconfig's own read as a FIFO does).
std::string ConfigFileProblem(const std::string& path)
{
  Util::NamedFile file = Util::NamedFile::OpenToRead(String(path.c_str()), kMostConfigBytes);
  std::string bytes;
  if (file.IsOpen())
    file.ReadRest(bytes);
  const Util::NamedFile::State judged = file.GetState();
  const bool wouldWait = judged == Util::NamedFile::State::Refused && file.GetError() == EAGAIN;
  if (judged != Util::NamedFile::State::TooLarge && !wouldWait &&
      (judged != Util::NamedFile::State::NotAFile || S_ISDIR(file.GetType())))
    return std::string();
  return file.DescribeProblem().c_str();
}

// The look is made on a thread of its own and waited for this long: the name may lie on a file system
// that stopped answering, and the program's start, where no watch bounds a wait yet, must not wait with
// it. A look that does not come back leaves the file to fontconfig, whose wait the program's watches
// bound.
const std::chrono::seconds kConfigLookPatience(2);

// The look's answer and the thread it ran on, whose end the kernel tells.
struct ConfigLook
{
  std::string problem;
  pid_t thread = 0;
};

// Once the look came back its thread is gone for the kernel too (a program counts its threads before it
// changes its environment), or a second has passed.
void WaitUntilGone(pid_t thread)
{
  const std::string task = "/proc/self/task/" + std::to_string(thread);
  for (int look = 0; look < 1000 && ::access(task.c_str(), F_OK) == 0; ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string ConfigFileProblemAside(const std::string& path)
{
  Util::AsideCallOf<ConfigLook> look;
  const auto judge = [path] { return ConfigLook{ConfigFileProblem(path), static_cast<pid_t>(::gettid())}; };
  if (!look.Start(judge))
    return ConfigFileProblem(path);
  if (!look.WaitFor(kConfigLookPatience))
    return std::string();
  const ConfigLook answer = look.TakeResult();
  WaitUntilGone(answer.thread);
  return answer.problem;
}

// fontconfig opens and reads the file FONTCONFIG_FILE names with a plain open and read: a FIFO would keep
// it, and every lookup and the toolkit's own text after it, waiting for good; /dev/zero would feed it
// memory without end. So the name is judged before fontconfig first reads its configuration, as every
// named file is, and one that is no regular file (nor a folder of them, which fontconfig takes too) is
// set aside for the process, as is one whose read would wait: the desktop's configuration is read
// instead, and a line says so. A name without a folder is looked for in fontconfig's own folders and
// left to it.
std::string JudgeConfigName(State& state)
{
  if (state.configNameJudged)
    return std::string();
  state.configNameJudged = true;
  const char* named = std::getenv("FONTCONFIG_FILE");
  if (named == nullptr || named[0] == '\0')
    return std::string();
  std::string path = named;
  if (path[0] == '~' && (path.size() == 1 || path[1] == '/'))
  {
    const char* home = std::getenv("HOME");
    if (home == nullptr)
      return std::string();
    path = home + path.substr(1);
  }
  if (path[0] != '/')
    return std::string();
  const std::string problem = ConfigFileProblemAside(path);
  if (problem.empty())
    return std::string();
  const std::string line = std::string("Fonts: FONTCONFIG_FILE names ") + Util::ShownPath(named).c_str() + ", which " +
                           problem + "; the desktop's font configuration is used instead";
  ::unsetenv("FONTCONFIG_FILE");
  return line;
}

// The same, its line said at once.
void JudgeConfigNameAndSay(State& state)
{
  const std::string line = JudgeConfigName(state);
  if (!line.empty())
    Util::SayLine("%s", line.c_str());
}

FcConfig* EnsureConfig(State& state)
{
  if (state.config == nullptr)
  {
    JudgeConfigNameAndSay(state);
    // The process's current configuration (FONTCONFIG_FILE's when it is set, else the desktop's), the
    // one the toolkit's own text uses: fontconfig reads and parses it once for both. Our aliases are
    // added here, on the caller's thread, never while the toolkit may be matching fonts on another.
    state.config = state.pendingConfig ? state.pendingConfig->Wait() : FcConfigReference(nullptr);
    state.pendingConfig.reset();
    if (state.config != nullptr)
      FcConfigParseAndLoadFromMemory(state.config, reinterpret_cast<const FcChar8*>(kAliasConfig), FcFalse);
  }
  return state.config;
}

void LoadFaces(State& state)
{
  if (state.facesValid)
    return;
  state.faces.clear();
  state.facesValid = true;
  FcConfig* config = EnsureConfig(state);
  if (config == nullptr)
    return;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT,
                                          FC_WIDTH, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (set == nullptr)
    return;
  for (int i = 0; i < set->nfont; ++i)
  {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
      continue;
    FaceRecord record;
    record.face.m_sFile = String(reinterpret_cast<const char*>(file));
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch)
      record.face.m_nFaceIndex = index;
    FcChar8* family = nullptr;
    for (int f = 0; FcPatternGetString(font, FC_FAMILY, f, &family) == FcResultMatch; ++f)
    {
      if (f == 0)
        record.face.m_sFamily = String(reinterpret_cast<const char*>(family));
      record.families.push_back(Normalize(reinterpret_cast<const char*>(family)));
    }
    FcChar8* postScript = nullptr;
    if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &postScript) == FcResultMatch)
    {
      record.face.m_sPostScriptName = String(reinterpret_cast<const char*>(postScript));
      record.postScriptName = Normalize(reinterpret_cast<const char*>(postScript));
    }
    FcPatternGetInteger(font, FC_WEIGHT, 0, &record.weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &record.width);
    record.face.m_bBold = record.weight >= FC_WEIGHT_DEMIBOLD;
    record.face.m_bItalic = slant != FC_SLANT_ROMAN;
    record.face.m_bCondensed = record.width < FC_WIDTH_NORMAL;
    state.faces.push_back(record);
  }
  FcFontSetDestroy(set);
  // A file the program registered itself comes before the installed ones (it registered the file to
  // use it), the latest registration first; otherwise fontconfig lists in no promised order, so ties go
  // by file and face.
  const std::vector<std::string>& registered = state.registeredFiles;
  auto rank = [&registered](const FaceRecord& record) -> long {
    auto found = std::find(registered.begin(), registered.end(), std::string(record.face.m_sFile.c_str()));
    return found == registered.end() ? -1 : static_cast<long>(found - registered.begin());
  };
  std::stable_sort(state.faces.begin(), state.faces.end(), [&rank](const FaceRecord& a, const FaceRecord& b) {
    long rankA = rank(a);
    long rankB = rank(b);
    if (rankA != rankB)
      return rankA > rankB;
    int c = std::strcmp(a.face.m_sFile.c_str(), b.face.m_sFile.c_str());
    return c != 0 ? c < 0 : a.face.m_nFaceIndex < b.face.m_nFaceIndex;
  });
}

// A file removed since the list was made (a registered file, say) cannot be opened any more.
bool FileExists(const FaceRecord& record)
{
  return ::access(record.face.m_sFile.c_str(), R_OK) == 0;
}

struct Style
{
  bool bold = false;
  bool italic = false;
  bool condensed = false;
};

// The face of a family with exactly the asked style, the closest weight and width winning.
const FaceRecord* FindInFamily(const State& state, const std::string& family, const Style& style)
{
  const FaceRecord* best = nullptr;
  int bestScore = INT_MAX;
  for (const FaceRecord& record : state.faces)
  {
    if (std::find(record.families.begin(), record.families.end(), family) == record.families.end())
      continue;
    if (record.face.m_bBold != style.bold || record.face.m_bItalic != style.italic ||
        record.face.m_bCondensed != style.condensed || !FileExists(record))
      continue;
    int weightTarget = style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    int widthTarget = style.condensed ? FC_WIDTH_SEMICONDENSED : FC_WIDTH_NORMAL;
    int score = std::abs(record.weight - weightTarget) * 1000 + std::abs(record.width - widthTarget);
    if (score < bestScore)
    {
      best = &record;
      bestScore = score;
    }
  }
  return best;
}

bool FamilyExists(const State& state, const std::string& family)
{
  for (const FaceRecord& record : state.faces)
    if (std::find(record.families.begin(), record.families.end(), family) != record.families.end())
      return true;
  return false;
}

// "Bold", "Italic", "Oblique", "Condensed" in any order; false for any other word.
bool ParseStyle(std::string text, Style& style)
{
  if (EndsWith(text, "mt"))
    text.resize(text.size() - 2);
  static const char* const words[] = {"condensed", "bold", "italic", "oblique", "regular", "roman"};
  while (!text.empty())
  {
    bool matched = false;
    for (const char* word : words)
    {
      size_t length = std::strlen(word);
      if (text.compare(0, length, word) == 0)
      {
        std::string w(word);
        if (w == "condensed")
          style.condensed = true;
        else if (w == "bold")
          style.bold = true;
        else if (w == "italic" || w == "oblique")
          style.italic = true;
        text.erase(0, length);
        matched = true;
        break;
      }
    }
    if (!matched)
      return false;
  }
  return true;
}

const FaceRecord* FindFamilyOrAlias(const State& state, std::string family, const Style& style)
{
  if (FamilyExists(state, family))
    return FindInFamily(state, family, style);
  for (const Alias& alias : kAliases)
    if (family == alias.name)
      return FindInFamily(state, Normalize(alias.family), style);
  return nullptr;
}

const FaceRecord* Find(const State& state, const std::string& name)
{
  if (name.empty())
    return nullptr;
  for (const FaceRecord& record : state.faces)
    if (!record.postScriptName.empty() && record.postScriptName == name && FileExists(record))
      return &record;

  size_t dash = name.find('-');
  if (dash != std::string::npos)
  {
    Style style;
    if (!ParseStyle(name.substr(dash + 1), style))
      return nullptr;
    return FindFamilyOrAlias(state, name.substr(0, dash), style);
  }
  if (const FaceRecord* found = FindFamilyOrAlias(state, name, Style()))
    return found;
  // "ArialMT": the PostScript name of a family's regular face.
  if (EndsWith(name, "mt") && name.size() > 2)
    return FindFamilyOrAlias(state, name.substr(0, name.size() - 2), Style());
  return nullptr;
}

} // namespace

std::string SetAsideHostileConfigName()
{
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  return JudgeConfigName(state);
}

void LoadConfigInBackground()
{
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  if (state.config != nullptr || state.pendingConfig)
    return;
  JudgeConfigNameAndSay(state);
  std::shared_ptr<PendingConfig> pending = std::make_shared<PendingConfig>();
  // Loading the configuration is safe on any thread (fontconfig installs it atomically); the thread is
  // never joined, so it holds the record it reports to. Without a thread to spare, the first lookup
  // reads the configuration itself.
  Util::AsideCall load;
  if (load.Start([pending] { pending->Finish(FcConfigReference(nullptr)); }))
    state.pendingConfig = pending;
}

FcConfig* GetConfig()
{
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  return EnsureConfig(state);
}

PangoFontMap* GetPangoFontMap()
{
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  if (state.fontMap == nullptr)
  {
    state.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (state.fontMap != nullptr && PANGO_IS_FC_FONT_MAP(state.fontMap) && EnsureConfig(state) != nullptr)
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(state.fontMap), state.config);
  }
  return state.fontMap;
}

NSFont* FontWithName(const String& name, float pointSize)
{
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  LoadFaces(state);
  const FaceRecord* found = Find(state, Normalize(name.c_str()));
  return found != nullptr ? NSFont::Create(found->face, pointSize) : nullptr;
}

String GetSystemFontFamily()
{
  String family("Sans");
  if (Platform::HasDisplay())
  {
    GtkSettings* settings = gtk_settings_get_default();
    gchar* fontName = nullptr;
    if (settings != nullptr)
      g_object_get(settings, "gtk-font-name", &fontName, nullptr);
    if (fontName != nullptr)
    {
      PangoFontDescription* description = pango_font_description_from_string(fontName);
      const char* named = pango_font_description_get_family(description);
      if (named != nullptr && *named != 0)
        family = String(named);
      pango_font_description_free(description);
      g_free(fontName);
    }
  }
  return family;
}

NSFont* SystemFontOfSize(float pointSize)
{
  String family = GetSystemFontFamily();
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  LoadFaces(state);
  if (const FaceRecord* found = FindFamilyOrAlias(state, Normalize(family.c_str()), Style()))
    return NSFont::Create(found->face, pointSize);
  // A generic name such as "Sans": fontconfig's own substitution decides, as for every desktop program.
  FcConfig* config = EnsureConfig(state);
  if (config == nullptr)
    return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  NSFont* font = nullptr;
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
  {
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    for (const FaceRecord& record : state.faces)
      if (record.face.m_sFile == String(reinterpret_cast<const char*>(file)) && record.face.m_nFaceIndex == index)
      {
        font = NSFont::Create(record.face, pointSize);
        break;
      }
  }
  if (match != nullptr)
    FcPatternDestroy(match);
  if (font == nullptr && !state.faces.empty())
    font = NSFont::Create(state.faces.front().face, pointSize);
  return font;
}

bool RegisterFontFile(const String& path)
{
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  FcConfig* config = EnsureConfig(state);
  if (config == nullptr || path.IsEmpty())
    return false;
  std::string file(path.c_str());
  if (std::find(state.registeredFiles.begin(), state.registeredFiles.end(), file) != state.registeredFiles.end())
    return true;
  // fontconfig takes a name, not a descriptor: the file is judged through the primitive first, so a
  // FIFO, a device or a folder named as a font, or a file too large to be one, is refused here without
  // being opened. fontconfig then opens the name itself to scan its faces, and the faces are read
  // later through FontFile by that name again, judged afresh; only an item swapped in between the
  // judging and fontconfig's own open reaches fontconfig unjudged.
  if (!Util::NamedFile::OpenToRead(path, kMostFontBytes).IsOpen())
    return false;
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
    return false;
  state.registeredFiles.push_back(file);
  state.facesValid = false;
  if (state.fontMap != nullptr && PANGO_IS_FC_FONT_MAP(state.fontMap))
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(state.fontMap));
  return true;
}

} // namespace FontLookup
} // namespace Platform
