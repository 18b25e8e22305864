#pragma once

#include "UI/Native/FileDialog.h"
#include "UI/Native/FileDialogTypes.h"

#include <memory>
#include <vector>

typedef struct _GtkFileChooser GtkFileChooser;
typedef struct _GtkWidget GtkWidget;

namespace UI::Native {

// Turns the actions of a chooser's extra widgets (check boxes, the format row) and its selection changes
// into calls of the caller's plain callbacks. It works on its own copies of the records, so the caller's
// need not outlive the dialog. Lives while its chooser runs.
class HCNavWidgetActionReceiver
{
public:
  HCNavWidgetActionReceiver(GtkFileChooser* panel, void* parent,
                            const std::vector<FileDialog::CheckboxWidget>* checkboxes,
                            const FileDialog::OutputOptionsWidget& outputOptions, void* selectionChangedInstance,
                            FileDialog::SelectionChangedCallback selectionChangedCallback);
  ~HCNavWidgetActionReceiver();
  HCNavWidgetActionReceiver(const HCNavWidgetActionReceiver&) = delete;
  HCNavWidgetActionReceiver& operator=(const HCNavWidgetActionReceiver&) = delete;

  // The format row (when there are choices) above the check boxes, the first check box lowest; null
  // when there is neither. Its controls are connected to this receiver.
  GtkWidget* CreateAccessoryView();
  // Feeds the selection callback from the chooser's "selection-changed".
  void ConnectSelection();

  void CheckboxClicked(GtkWidget* sender);
  void OutputOptionsButtonClicked(GtkWidget* sender);
  void OutputOptionsTypeChanged(GtkWidget* sender);
  void PanelSelectionDidChange();

  // The chooser admits only names with one of the types (every file when none); the filter is named by
  // the description, else by the "*.ext" list. The chooser keeps the types for the check on Accept.
  static void SetAllowedTypes(GtkFileChooser* panel, const FileDialog::FileTypes& types, const String& description);
  static const FileDialog::FileTypes& GetAllowedTypes(GtkFileChooser* panel);

  GtkFileChooser* m_pPanel;
  void* m_hwndParent;
  std::unique_ptr<std::vector<FileDialog::CheckboxWidget>> m_checkboxWidgets;
  std::unique_ptr<FileDialog::OutputOptionsWidget> m_outputOptionsWidget;
  void* m_pSelectionChangedInstance;
  FileDialog::SelectionChangedCallback m_fnSelectionChangedCallback;

private:
  GtkWidget* CreateFormatRow();
};

} // namespace UI::Native
