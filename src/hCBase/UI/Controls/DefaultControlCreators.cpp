/*
 * Registers the factory functions of the stock controls in the shared default widget creator
 * table, among them the one that builds the combo box's list.
 */
#include "UI/Controls/DefaultControlCreators.h"

#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/FocusIndicator.h"
#include "UI/Controls/SimpleCheckBox.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/SimpleScrollBar.h"
#include "UI/Controls/SimpleSplitter.h"
#include "UI/Controls/SimpleToolTip.h"
#include "UI/WidgetCreatorTable.h"

namespace UI {

void InstallDefaultControlCreators()
{
  // Only function addresses are handed over, so no control is built here; each function must have
  // the signature its setter takes.
  GetDefaultWidgetCreators().SetFocusIndicatorCreator(&NewFocusIndicator).SetPushButtonCreator(&NewSimplePushButton);
  GetDefaultWidgetCreators().SetCheckBoxCreator(&NewSimpleCheckBox);
  GetDefaultWidgetCreators().SetScrollBarCreator(&NewSimpleScrollBar).SetSplitterCreator(&NewSimpleSplitter);
  GetDefaultWidgetCreators().SetToolTipCreator(&NewSimpleToolTip);
  GetDefaultWidgetCreators().SetComboBoxCreator(&NewComboBox).SetComboBoxPopupCreator(&NewComboBoxPopup);
}

} // namespace UI
