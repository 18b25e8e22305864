/*
 * Presents AccessibleNode objects to assistive technology as ATK objects. Attach makes a GObject
 * whose type carries the ATK interfaces the node asks for, and that object then owns the node.
 * Requests arrive through the functions that ClassInit and the interface initialisers install;
 * they open an Entry, which finds the node and holds the canvas's code token, and forward to the
 * node or give a neutral answer when it is detached. In the other direction, PostValueChanged and
 * PostTextChanged emit signals to clients, with lastText remembering the text they were last told.
 */
#include "UI/Native/Accessibility/AccessibleAtkObject.h"

#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleAtkEntry.h"
#include "UI/Native/Accessibility/AccessibleAtkHyperlink.h"
#include "UI/Native/Accessibility/AccessibleAtkText.h"
#include "UI/Native/Accessibility/AccessibleLabels.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/Accessibility/AccessibleValueNode.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>

namespace UI::Native {

namespace {

struct HCAccessible
{
  // Must stay the first member: Self casts the ATK object's pointer straight to this struct.
  AtkObject parent;
  // Owned: the node lives as long as its ATK object and is deleted in Finalize. It may be detached
  // long before that, so requests reach it through an Entry.
  AccessibleNode* node;
  // Backing store for the string GetName returns; description does the same for GetDescription.
  gchar* name;
  gchar* description;
  // The text clients were last told of, set for nodes with the text interface. TellText needs it
  // to say what was removed, because the node itself knows only its present text.
  gchar* lastText;
  // A link's hyperlink, made when first asked for (reference held).
  AtkHyperlink* hyperlink;
};

struct HCAccessibleClass
{
  AtkObjectClass parent_class;
};

// Shared by every type TypeFor registers. ClassInit sets it once per type, but they all derive
// directly from ATK_TYPE_OBJECT, so the value is the same each time.
AtkObjectClass* g_pParentClass = nullptr;

HCAccessible* Self(gpointer object)
{
  return reinterpret_cast<HCAccessible*>(object);
}

using Entry = AccessibleAtkEntry;

// ATK's getters return strings the caller does not free, so the copy stays in the object's slot.
// The pointer returned is good until the same slot is filled again or the object is finalized.
const gchar* Keep(gchar*& slot, const std::string& text)
{
  g_free(slot);
  slot = g_strdup(text.c_str());
  return slot;
}

// --- AtkObject ---------------------------------------------------------------------------------------

void Finalize(GObject* object)
{
  HCAccessible* self = Self(object);
  // The last reference is gone, so no entry can still be using the node: an entry holds a
  // reference on the object for its whole length.
  delete self->node;
  self->node = nullptr;
  g_free(self->name);
  g_free(self->description);
  g_free(self->lastText);
  if (self->hyperlink)
    g_object_unref(self->hyperlink);
  G_OBJECT_CLASS(g_pParentClass)->finalize(object);
}

const gchar* GetName(AtkObject* atk)
{
  Entry node(atk);
  return Keep(Self(atk)->name, node ? node->GetAtkName() : std::string());
}

const gchar* GetDescription(AtkObject* atk)
{
  Entry node(atk);
  return Keep(Self(atk)->description, node ? node->GetAtkDescription() : std::string());
}

// The exposed parent may be further up than the direct one. A node with none is at the top level,
// and its parent is then the frame view's own accessible, which joins this tree to GTK's.
AtkObject* GetParent(AtkObject* atk)
{
  Entry node(atk);
  if (!node)
    return nullptr;
  if (AccessibleNode* parent = node->GetExposedParent())
    return parent->GetAtk();
  return node->GetRoot() ? node->GetRoot()->GetViewAccessible() : nullptr;
}

// A client that reads a node's children is told each change of them from then on.
void LearnChildren(AccessibleNode* node)
{
  if (node->GetRoot())
    node->GetRoot()->LearnChildren(node);
}

gint GetNChildren(AtkObject* atk)
{
  Entry node(atk);
  if (!node)
    return 0;
  // Learned before the answer is given, so the list the client starts from is the one later
  // changes are measured against.
  LearnChildren(node.Get());
  return static_cast<gint>(node->GetExposedChildren().size());
}

AtkObject* RefChild(AtkObject* atk, gint index)
{
  Entry node(atk);
  if (!node || index < 0)
    return nullptr;
  LearnChildren(node.Get());
  const std::vector<AccessibleNode*> children = node->GetExposedChildren();
  if (static_cast<size_t>(index) >= children.size())
    return nullptr;
  // The caller owns the result of ref_child, so the child is returned with an added reference.
  return ATK_OBJECT(g_object_ref(children[static_cast<size_t>(index)]->GetAtk()));
}

// Counts among the same exposed children that GetNChildren and RefChild use, so that index and
// child agree. A top-level node is looked up in the root's list; a node that its parent's list
// does not hold answers -1.
gint GetIndexInParent(AtkObject* atk)
{
  Entry node(atk);
  if (!node)
    return -1;
  AccessibleNode* parent = node->GetExposedParent();
  const std::vector<AccessibleNode*> siblings =
    parent ? parent->GetExposedChildren()
           : (node->GetRoot() ? node->GetRoot()->GetExposedChildren() : std::vector<AccessibleNode*>());
  for (size_t i = 0; i < siblings.size(); ++i)
  {
    if (siblings[i] == node.Get())
      return static_cast<gint>(i);
  }
  return -1;
}

// A detached node reports defunct and no other state, which tells a client still holding the
// object to let go of it. The caller owns the returned set.
AtkStateSet* RefStateSet(AtkObject* atk)
{
  AtkStateSet* states = atk_state_set_new();
  Entry node(atk);
  if (node)
    node->AddStates(states);
  else
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
  return states;
}

AtkRelationSet* RefRelationSet(AtkObject* atk)
{
  Entry node(atk);
  return node ? AccessibleLabels::NewRelationSet(node->GetUIWindow()) : atk_relation_set_new();
}

AtkRole GetRole(AtkObject* atk)
{
  Entry node(atk);
  return node ? node->GetRole() : ATK_ROLE_UNKNOWN;
}

// Empty values are left out, so a client sees an attribute only when there is something to read.
// The struct and both strings come from GLib's allocator because atk_attribute_set_free releases
// them with g_free.
AtkAttributeSet* AddAttribute(AtkAttributeSet* set, const char* name, const std::string& value)
{
  if (value.empty())
    return set;
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value.c_str());
  // Appending to an empty list creates its head, so callers must go on with the returned pointer.
  return g_slist_append(set, attribute);
}

AtkAttributeSet* GetAttributes(AtkObject* atk)
{
  Entry node(atk);
  if (!node)
    return nullptr;
  AtkAttributeSet* set = nullptr;
  // The framework's name, for tools: no screen reader speaks an attribute of this name.
  set = AddAttribute(set, "id", node->GetName());
  set = AddAttribute(set, "roledescription", node->GetRoleDescription());
  set = AddAttribute(set, "HCWindowType", AccessibleNode::ToUTF8(AccessibilityServerRoot::GetWindowTypeName(node->GetUIWindow())));
  set = AddAttribute(set, "HCBoundParameter",
                     AccessibleNode::ToUTF8(AccessibilityServerRoot::GetBoundParameterName(node->GetUIWindow())));
  return set;
}

void ClassInit(gpointer klass, gpointer)
{
  g_pParentClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = &Finalize;
  AtkObjectClass* atkClass = ATK_OBJECT_CLASS(klass);
  atkClass->get_name = &GetName;
  atkClass->get_description = &GetDescription;
  atkClass->get_parent = &GetParent;
  atkClass->get_n_children = &GetNChildren;
  atkClass->ref_child = &RefChild;
  atkClass->get_index_in_parent = &GetIndexInParent;
  atkClass->ref_state_set = &RefStateSet;
  atkClass->ref_relation_set = &RefRelationSet;
  atkClass->get_role = &GetRole;
  atkClass->get_attributes = &GetAttributes;
}

// --- AtkComponent ------------------------------------------------------------------------------------

// The screen position of the top-level window that shows the node, for window-relative coordinates.
Point WindowOrigin(AccessibleNode* node)
{
  Point origin(0, 0);
  void* view = node->GetRoot() ? node->GetRoot()->GetView() : nullptr;
  if (!view || !GTK_IS_WIDGET(view))
    return origin;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // A top-level widget that is not realized has no GdkWindow; the origin then stays at (0, 0).
  if (GdkWindow* window = gtk_widget_get_window(toplevel))
    gdk_window_get_origin(window, &origin.x, &origin.y);
  return origin;
}

// Mirrors GetParent: the exposed parent's top-left corner, or for a top-level node the corner of
// the frame's client area.
Point ParentOrigin(AccessibleNode* node)
{
  if (AccessibleNode* parent = node->GetExposedParent())
  {
    const Rect rect = parent->GetExtents();
    return Point(rect.left, rect.top);
  }
  Frame* frame = node->GetFrame();
  return frame ? frame->GetScreenOrigin() : Point(0, 0);
}

} // namespace

// Gives the screen position of the point that coordinates of the given type count from. Node
// extents are in screen coordinates, so answers subtract this origin and incoming points add it.
// With a window at x = 100, an element at screen x = 130 is reported at 30, and a hit test at 30
// looks at 130. Types other than window and parent count from the screen's own corner.
Point AccessibleAtkObject::GetCoordOrigin(AccessibleNode* node, AtkCoordType type)
{
  if (type == ATK_XY_WINDOW)
    return WindowOrigin(node);
  if (type == ATK_XY_PARENT)
    return ParentOrigin(node);
  return Point(0, 0);
}

namespace {

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type)
{
  Entry node(component);
  Rect rect(0, -1, 0, -1);
  Point origin(0, 0);
  if (node)
  {
    rect = node->GetExtents();
    origin = AccessibleAtkObject::GetCoordOrigin(node.Get(), type);
  }
  // Each out pointer may be null when the caller does not want that number.
  if (x)
    *x = node ? rect.left - origin.x : 0;
  if (y)
    *y = node ? rect.top - origin.y : 0;
  // Right and bottom are inclusive, hence the added one: left 10 and right 19 make a width of 10.
  if (width)
    *width = node ? rect.right - rect.left + 1 : 0;
  if (height)
    *height = node ? rect.bottom - rect.top + 1 : 0;
}

AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType type)
{
  Entry node(component);
  if (!node)
    return nullptr;
  const Point origin = AccessibleAtkObject::GetCoordOrigin(node.Get(), type);
  AccessibleNode* hit = node->HitTest(Point(x + origin.x, y + origin.y));
  // A hit on the node itself means that no descendant lies at the point, which is answered as
  // null.
  if (!hit || hit == node.Get())
    return nullptr;
  return ATK_OBJECT(g_object_ref(hit->GetAtk()));
}

gboolean GrabFocus(AtkComponent* component)
{
  Entry node(component);
  // CanAct guards the requests for focus, actions and selection, so that a node which cannot act
  // now refuses them.
  if (!node || !node->CanAct())
    return FALSE;
  node->SetFocused();
  return TRUE;
}

void ComponentInit(gpointer iface, gpointer)
{
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = &GetExtents;
  component->ref_accessible_at_point = &RefAccessibleAtPoint;
  component->grab_focus = &GrabFocus;
}

// --- AtkAction -----------------------------------------------------------------------------------------

gint GetNActions(AtkAction* action)
{
  Entry node(action);
  return node ? static_cast<gint>(node->GetActionNames().size()) : 0;
}

const gchar* GetActionName(AtkAction* action, gint index)
{
  Entry node(action);
  if (!node || index < 0)
    return nullptr;
  const std::vector<const char*> names = node->GetActionNames();
  // The vector is a temporary, but it holds only pointers; the name returned is the node's own
  // string, not a copy.
  return static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : nullptr;
}

// An action waiting for the main loop. It holds a reference on the object, while the name is a
// bare pointer that must stay valid until the idle has run.
struct PendingAction
{
  AtkObject* atk;
  const char* name;
};

// A press may open a modal dialog whose loop runs until the user closes it: the request answers at
// once and the control acts from the main loop, unless its node was dropped meanwhile.
gboolean RunPendingAction(gpointer data)
{
  auto* pending = static_cast<PendingAction*>(data);
  {
    // The inner block ends the entry, and so leaves the code token, before the request's own
    // reference is released.
    Entry node(pending->atk);
    // Asked again because the state may have changed since DoAction accepted the request: the node
    // may be detached, or may no longer be able to act.
    if (node && node->CanAct())
      node->PerformAction(pending->name);
  }
  g_object_unref(pending->atk);
  delete pending;
  return G_SOURCE_REMOVE;
}

gboolean DoAction(AtkAction* action, gint index)
{
  // Also checks the index: a negative one or one past the last action gives no name, and the
  // request is refused.
  const char* name = GetActionName(action, index);
  Entry node(action);
  if (!name || !node || !node->CanAct())
    return FALSE;
  // RunPendingAction frees the request and drops the reference taken here. TRUE therefore means
  // that the action was queued, not that it has been carried out.
  g_idle_add(&RunPendingAction, new PendingAction{ATK_OBJECT(g_object_ref(action)), name});
  return TRUE;
}

void ActionInit(gpointer iface, gpointer)
{
  auto* action = static_cast<AtkActionIface*>(iface);
  action->get_n_actions = &GetNActions;
  action->get_name = &GetActionName;
  action->do_action = &DoAction;
}

// --- AtkValue ------------------------------------------------------------------------------------------

// The value node of an entry, or null for a detached node.
AccessibleValueNode* ValueNode(const Entry& node)
{
  return node ? dynamic_cast<AccessibleValueNode*>(node.Get()) : nullptr;
}

void GetValueAndText(AtkValue* object, gdouble* value, gchar** text)
{
  Entry node(object);
  AccessibleValueNode* valueNode = ValueNode(node);
  if (value)
    *value = valueNode ? valueNode->GetCurrentValue() : 0.0;
  if (text)
  {
    // A value without words of its own gives a null text, so the client falls back on the number.
    // Otherwise the caller frees the copy.
    const std::string description = valueNode ? valueNode->GetValueText() : std::string();
    *text = description.empty() ? nullptr : g_strdup(description.c_str());
  }
}

AtkRange* GetRange(AtkValue* object)
{
  Entry node(object);
  AccessibleValueNode* valueNode = ValueNode(node);
  if (!valueNode)
    return nullptr;
  return atk_range_new(valueNode->GetMinimumValue(), valueNode->GetMaximumValue(), nullptr);
}

gdouble GetIncrement(AtkValue* object)
{
  Entry node(object);
  AccessibleValueNode* valueNode = ValueNode(node);
  return valueNode ? valueNode->GetIncrement() : 0.0;
}

void SetValue(AtkValue* object, gdouble value)
{
  Entry node(object);
  if (AccessibleValueNode* valueNode = ValueNode(node))
    valueNode->SetCurrentValue(value);
}

// The older entries, which clients still use.
void ReadValue(AtkValue* object, double (AccessibleValueNode::*read)(), GValue* out)
{
  Entry node(object);
  AccessibleValueNode* valueNode = ValueNode(node);
  // Initialised even without a value node, so the caller gets a readable double, 0.0, in that case
  // too. g_value_init needs a zeroed value, so it must not have been initialised before.
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, valueNode ? (valueNode->*read)() : 0.0);
}

void GetCurrentValue(AtkValue* object, GValue* out)
{
  ReadValue(object, &AccessibleValueNode::GetCurrentValue, out);
}

void GetMinimumValue(AtkValue* object, GValue* out)
{
  ReadValue(object, &AccessibleValueNode::GetMinimumValue, out);
}

void GetMaximumValue(AtkValue* object, GValue* out)
{
  ReadValue(object, &AccessibleValueNode::GetMaximumValue, out);
}

void GetMinimumIncrement(AtkValue* object, GValue* out)
{
  ReadValue(object, &AccessibleValueNode::GetIncrement, out);
}

gboolean SetCurrentValue(AtkValue* object, const GValue* value)
{
  // Clients may send other number types: an integer 5 is transformed to 5.0 below. A type GObject
  // cannot turn into a double is refused before the node is touched.
  if (!G_VALUE_HOLDS(value, G_TYPE_DOUBLE) && !g_value_type_transformable(G_VALUE_TYPE(value), G_TYPE_DOUBLE))
    return FALSE;
  GValue number = G_VALUE_INIT;
  g_value_init(&number, G_TYPE_DOUBLE);
  g_value_transform(value, &number);
  Entry node(object);
  AccessibleValueNode* valueNode = ValueNode(node);
  return valueNode && valueNode->SetCurrentValue(g_value_get_double(&number));
}

void ValueInit(gpointer iface, gpointer)
{
  auto* value = static_cast<AtkValueIface*>(iface);
  value->get_value_and_text = &GetValueAndText;
  value->get_range = &GetRange;
  value->get_increment = &GetIncrement;
  value->set_value = &SetValue;
  value->get_current_value = &GetCurrentValue;
  value->get_minimum_value = &GetMinimumValue;
  value->get_maximum_value = &GetMaximumValue;
  value->get_minimum_increment = &GetMinimumIncrement;
  value->set_current_value = &SetCurrentValue;
}

// --- AtkSelection ----------------------------------------------------------------------------------------

AccessibleNode* ExposedChild(AccessibleNode* node, gint index)
{
  if (index < 0)
    return nullptr;
  const std::vector<AccessibleNode*> children = node->GetExposedChildren();
  return static_cast<size_t>(index) < children.size() ? children[static_cast<size_t>(index)] : nullptr;
}

// ATK counts the index differently per request: here among the selected children, in ExposedChild
// among all exposed ones. With children A, B, C, D of which B and D are selected, removing
// selection 1 deselects D, while adding selection 1 selects B.
AccessibleNode* SelectedChild(AccessibleNode* node, gint index)
{
  if (index < 0)
    return nullptr;
  const std::vector<AccessibleNode*> selected = node->GetSelectedChildren();
  return static_cast<size_t>(index) < selected.size() ? selected[static_cast<size_t>(index)] : nullptr;
}

gboolean AddSelection(AtkSelection* selection, gint index)
{
  Entry node(selection);
  AccessibleNode* child = node ? ExposedChild(node.Get(), index) : nullptr;
  return child && node->CanAct() && node->SetChildSelected(child, true);
}

gboolean RemoveSelection(AtkSelection* selection, gint index)
{
  Entry node(selection);
  // The index is a place in the selection, not among the children, as in RefSelection.
  AccessibleNode* child = node ? SelectedChild(node.Get(), index) : nullptr;
  return child && node->CanAct() && node->SetChildSelected(child, false);
}

gboolean ClearSelection(AtkSelection* selection)
{
  Entry node(selection);
  return node && node->CanAct() && node->SetAllChildrenSelected(false);
}

gboolean SelectAllSelection(AtkSelection* selection)
{
  Entry node(selection);
  return node && node->CanAct() && node->SetAllChildrenSelected(true);
}

AtkObject* RefSelection(AtkSelection* selection, gint index)
{
  Entry node(selection);
  AccessibleNode* child = node ? SelectedChild(node.Get(), index) : nullptr;
  return child ? ATK_OBJECT(g_object_ref(child->GetAtk())) : nullptr;
}

gint GetSelectionCount(AtkSelection* selection)
{
  Entry node(selection);
  return node ? static_cast<gint>(node->GetSelectedChildren().size()) : 0;
}

gboolean IsChildSelected(AtkSelection* selection, gint index)
{
  Entry node(selection);
  AccessibleNode* child = node ? ExposedChild(node.Get(), index) : nullptr;
  if (!child)
    return FALSE;
  // Compared by pointer, so the node must list the same child objects as exposed and as selected.
  const std::vector<AccessibleNode*> selected = node->GetSelectedChildren();
  return std::find(selected.begin(), selected.end(), child) != selected.end();
}

void SelectionInit(gpointer iface, gpointer)
{
  auto* selection = static_cast<AtkSelectionIface*>(iface);
  selection->add_selection = &AddSelection;
  selection->remove_selection = &RemoveSelection;
  selection->clear_selection = &ClearSelection;
  selection->select_all_selection = &SelectAllSelection;
  selection->ref_selection = &RefSelection;
  selection->get_selection_count = &GetSelectionCount;
  selection->is_child_selected = &IsChildSelected;
}

// The registered types by interface mask. Registered static types stay for the life of the
// process, so entries are not removed; GetNode also uses the map to recognise this code's own
// objects.
std::map<unsigned, GType>& Types()
{
  static std::map<unsigned, GType> types;
  return types;
}

// GObject ties interfaces to a type, not to an instance, and clients find out what an element can
// do from its type. So each combination of interface bits gets its own type, registered when first
// needed: a mask of 5 becomes "HCAccessible5". All share one instance layout and one ClassInit and
// differ only in the interfaces added.
GType TypeFor(unsigned interfaces)
{
  std::map<unsigned, GType>& types = Types();
  auto found = types.find(interfaces);
  if (found != types.end())
    return found->second;
  const GTypeInfo info = {sizeof(HCAccessibleClass), nullptr, nullptr, &ClassInit, nullptr, nullptr,
                          sizeof(HCAccessible), 0, nullptr, nullptr};
  const std::string name = "HCAccessible" + std::to_string(interfaces);
  GType type = g_type_register_static(ATK_TYPE_OBJECT, name.c_str(), &info, static_cast<GTypeFlags>(0));
  // This bit works the other way round from the rest: the component interface is there unless the
  // bit is set.
  if (!(interfaces & AccessibleNode::kNoComponent))
  {
    const GInterfaceInfo component = {&ComponentInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
  }
  if (interfaces & AccessibleNode::kAction)
  {
    const GInterfaceInfo action = {&ActionInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
  }
  if (interfaces & AccessibleNode::kValue)
  {
    const GInterfaceInfo value = {&ValueInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_VALUE, &value);
  }
  if (interfaces & AccessibleNode::kText)
  {
    const GInterfaceInfo text = {&AccessibleAtkText::TextInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
  }
  if (interfaces & AccessibleNode::kEditableText)
  {
    const GInterfaceInfo editable = {&AccessibleAtkText::EditableTextInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_EDITABLE_TEXT, &editable);
  }
  if (interfaces & AccessibleNode::kHypertext)
  {
    const GInterfaceInfo hypertext = {&AccessibleAtkText::HypertextInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_HYPERTEXT, &hypertext);
  }
  if (interfaces & AccessibleNode::kHyperlink)
  {
    const GInterfaceInfo hyperlink = {&AccessibleAtkHyperlink::ImplInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_HYPERLINK_IMPL, &hyperlink);
  }
  if (interfaces & AccessibleNode::kSelection)
  {
    const GInterfaceInfo selection = {&SelectionInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_SELECTION, &selection);
  }
  // Stored after the interfaces are added, so later nodes with the same mask find a complete type
  // and do not register the name twice.
  types[interfaces] = type;
  return type;
}

} // namespace

// From here the ATK object owns the node. The interface mask is read now and fixes the object's
// type, so interfaces a node gains later would not show. The reference from g_object_new is not
// released here.
void AccessibleAtkObject::Attach(AccessibleNode* node)
{
  auto* atk = ATK_OBJECT(g_object_new(TypeFor(node->GetInterfaces()), nullptr));
  Self(atk)->node = node;
  node->SetAtk(atk);
  // Remembers the starting text, so that the first change can name what it replaces and
  // PostTextChanged can tell whether anything changed.
  if (node->GetInterfaces() & AccessibleNode::kText)
    Self(atk)->lastText = g_strdup(node->GetTextValue().c_str());
}

// Returns the object's own reference, so a caller that passes the hyperlink on must add one.
// Repeated requests get the same hyperlink, and an object not made here gets null.
AtkHyperlink* AccessibleAtkObject::GetHyperlink(AtkObject* atk)
{
  if (!GetNode(atk))
    return nullptr;
  HCAccessible* self = Self(atk);
  if (!self->hyperlink)
    self->hyperlink = AccessibleAtkHyperlink::New(atk);
  return self->hyperlink;
}

// Checks the object's type before casting, because ATK objects from elsewhere, such as a native
// widget's, do not have this struct's layout. The node returned may be detached; Entry makes that
// check.
AccessibleNode* AccessibleAtkObject::GetNode(AtkObject* atk)
{
  if (!atk)
    return nullptr;
  for (const auto& entry : Types())
  {
    if (G_TYPE_CHECK_INSTANCE_TYPE(atk, entry.second))
      return Self(atk)->node;
  }
  return nullptr;
}

namespace {

// Tells that the node's text was replaced by its present one.
void TellText(AccessibleNode* node)
{
  // The whole text is replaced, not the differing part: going from "50" to "75" sends a removal of
  // 2 characters at 0, then an insertion of 2 at 0. The removal comes first so that a client
  // mirroring the text ends with the new one.
  HCAccessible* self = Self(node->GetAtk());
  const std::string text = node->GetTextValue();
  // Nothing is removed when the old text was empty. Lengths are in characters, not UTF-8 bytes, as
  // ATK's text offsets are.
  if (self->lastText && *self->lastText)
    g_signal_emit_by_name(node->GetAtk(), "text-remove", 0, static_cast<gint>(g_utf8_strlen(self->lastText, -1)),
                          self->lastText);
  if (!text.empty())
    g_signal_emit_by_name(node->GetAtk(), "text-insert", 0, static_cast<gint>(g_utf8_strlen(text.c_str(), -1)),
                          text.c_str());
  // Replaced only after the signals, since the removal passes the old string to its listeners.
  g_free(self->lastText);
  self->lastText = g_strdup(text.c_str());
}

} // namespace

// Does not compare with the last text, so the text signals are sent again even when the words are
// the same. The text goes first, then the value notification, which nodes without the text
// interface get as well.
void AccessibleAtkObject::PostValueChanged(AccessibleNode* node)
{
  AtkObject* atk = node->GetAtk();
  if (!atk || node->IsDetached())
    return;
  if (node->GetInterfaces() & AccessibleNode::kText)
    TellText(node);
  g_object_notify(G_OBJECT(atk), "accessible-value");
}

// For a text that may have changed: unlike PostValueChanged it stays silent when the text equals
// the one last told, so it can be called repeatedly. A real change is also announced as a change
// of name.
void AccessibleAtkObject::PostTextChanged(AccessibleNode* node)
{
  AtkObject* atk = node->GetAtk();
  if (!atk || node->IsDetached() || !(node->GetInterfaces() & AccessibleNode::kText))
    return;
  const char* told = Self(atk)->lastText;
  if (told && node->GetTextValue() == told)
    return;
  TellText(node);
  g_object_notify(G_OBJECT(atk), "accessible-name");
}

} // namespace UI::Native
