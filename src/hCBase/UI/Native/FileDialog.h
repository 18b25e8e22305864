#pragma once

#include "Util/CheckedValue.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <vector>

// The modal file choosers: save (with check boxes and a format row), open (check boxes, multiple
// selection, a selection callback) and folder. Each call returns the chosen path, empty when the user
// cancelled or no display runs. Paths are the file system's bytes, whatever their encoding.
namespace UI::Native::FileDialog {

typedef void (*CheckboxCallback)(void* instance, bool checked);
// button: the "Set Output Options…" GtkButton.
typedef void (*OptionsButtonCallback)(void* instance, void* parentView, void* button);
typedef void (*TypeChangedCallback)(void* instance, unsigned index);
typedef void (*SelectionChangedCallback)(void* instance, const String& path);

struct CheckboxWidget
{
  String m_label;
  void* m_pInstance = nullptr;
  CheckboxCallback m_fnCallback = nullptr;
  bool m_bChecked = false;
  bool m_bEnabled = false;
};

struct OutputFileTypeChoice
{
  String m_name;
  // The extension is the text after its last '.'.
  String m_pattern;
};

struct OutputOptionsWidget
{
  void* m_pInstance = nullptr;
  // Null: no "Set Output Options…" button.
  OptionsButtonCallback m_fnOptionsButtonCallback = nullptr;
  TypeChangedCallback m_fnTypeChangedCallback = nullptr;
  // Empty: no format row.
  std::vector<OutputFileTypeChoice> m_choices;
  // Receives the index of the format shown, at start and after every change.
  unsigned* m_pSelectedIndex = nullptr;
  unsigned m_uInitialIndex = 0;
};

struct SaveDialogParams
{
  Util::FolderPath m_folder;
  String m_fileName;
  String m_filterDescription;
  String m_filter;
  String m_title;
  // The native view of the calling frame: the chooser is transient for its window.
  void* m_pParentView = nullptr;
  OutputOptionsWidget m_outputOptions;
  std::vector<CheckboxWidget> m_checkboxes;
  // Off: the chooser does not ask before replacing a file (the caller asks itself, once).
  bool m_bConfirmReplace = true;
};

struct OpenDialogParams
{
  Util::FolderPath m_folder;
  String m_fileName;
  // Not used on this platform: files are admitted by their extension only.
  checked_value<uint32> m_typeCode;
  // One extension a line.
  String m_filter;
  String m_title;
  void* m_pParentView = nullptr;
  std::vector<CheckboxWidget> m_checkboxes;
  // Given: several files may be chosen, each is appended here.
  std::vector<Util::FilePath>* m_pPaths = nullptr;
  void* m_pSelectionChangedInstance = nullptr;
  SelectionChangedCallback m_fnSelectionChangedCallback = nullptr;
  // Not used on this platform.
  bool m_bTreatPackagesAsFolders = false;
};

// With an options-button callback the format row offers "WAVE" (*.wav) and "AIFF" (*.aif).
Util::FilePath ShowSaveDialog(const Util::FolderPath& folder, const String& fileName, const String& filterDescription,
                              const String& filter, unsigned initialFormatIndex, const String& title, void* parentView,
                              unsigned* selectedFormatIndex, OptionsButtonCallback optionsCallback,
                              void* optionsInstance);
Util::FilePath RunSavePanel(const SaveDialogParams& params);

// The first chosen file; every chosen file is appended to paths when given.
Util::FilePath ShowOpenDialog(const Util::FolderPath& folder, const String& fileName, checked_value<uint32> typeCode,
                              const String& filter, const String& title, std::vector<Util::FilePath>* paths);
Util::FilePath RunOpenPanel(const OpenDialogParams& params);

Util::FolderPath ShowSelectFolderDialog(const Util::FolderPath& folder);

} // namespace UI::Native::FileDialog
