#include "UI/Native/Accessibility/FrameViewAccessible.h"

#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/FrameView.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <vector>

namespace UI::Native {

namespace {

struct HCFrameViewAccessible
{
  GtkContainerAccessible parent;
};

struct HCFrameViewAccessibleClass
{
  GtkContainerAccessibleClass parent_class;
};

struct HCFrameViewFixed
{
  GtkFixed parent;
};

struct HCFrameViewFixedClass
{
  GtkFixedClass parent_class;
};

AtkObjectClass* g_pAccessibleParentClass = nullptr;
AtkComponentIface* g_pParentComponent = nullptr;

GtkWidget* WidgetOf(AtkObject* atk)
{
  return gtk_accessible_get_widget(GTK_ACCESSIBLE(atk));
}

// The exposed top-level nodes, with the canvas's code token held while they are gathered. A client
// that reads them is told each change of them from then on.
std::vector<AccessibleNode*> ExposedNodes(GtkWidget* widget)
{
  FrameView* view = FrameView::FromWidget(widget);
  if (!view || !view->GetHost() || !view->GetHost()->IsAccessible())
    return {};
  FrameView::HeldFrame held(*view);
  Frame* frame = held.Get();
  auto* root = frame ? dynamic_cast<AccessibilityServerRootCocoa*>(frame->GetAccessibilityRoot()) : nullptr;
  if (!root)
    return {};
  root->LearnChildren(nullptr);
  return root->GetExposedChildren();
}

// GTK tells nothing of a native child the view takes (it is put, not added), and a child that goes at
// the place it had among the widgets alone: the root tells both, at their places after the nodes.
gint TellNoNative(GtkContainer*, GtkWidget*, gpointer)
{
  return 1;
}

GType FixedType();

AccessibilityServerRootCocoa* ExistingRoot(GtkWidget* view)
{
  FrameView* frameView = FrameView::FromWidget(view);
  if (!frameView)
    return nullptr;
  FrameView::HeldFrame held(*frameView);
  Frame* frame = held.Get();
  return frame ? dynamic_cast<AccessibilityServerRootCocoa*>(frame->m_pAccessibilityRoot.get()) : nullptr;
}

// A native child shown or hidden comes into the tree or leaves it, told as one put or taken away.
gboolean ShownOrHidden(GSignalInvocationHint*, guint, const GValue* values, gpointer)
{
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  GtkWidget* parent = widget ? gtk_widget_get_parent(widget) : nullptr;
  if (parent && G_TYPE_CHECK_INSTANCE_TYPE(parent, FixedType()))
  {
    if (AccessibilityServerRootCocoa* root = ExistingRoot(parent))
      root->OnNativeChildrenChanged();
  }
  return TRUE;
}

gboolean ParentSet(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  GtkWidget* previous = count > 1 ? static_cast<GtkWidget*>(g_value_get_object(&values[1])) : nullptr;
  for (GtkWidget* parent : {previous, widget ? gtk_widget_get_parent(widget) : nullptr})
  {
    if (!parent || !G_TYPE_CHECK_INSTANCE_TYPE(parent, FixedType()))
      continue;
    if (AccessibilityServerRootCocoa* root = ExistingRoot(parent))
      root->OnNativeChildrenChanged();
  }
  return TRUE;
}

gint GetNChildren(AtkObject* atk)
{
  GtkWidget* widget = WidgetOf(atk);
  if (!widget)
    return 0;
  return static_cast<gint>(ExposedNodes(widget).size() + FrameViewAccessible::GetShownNativeChildren(widget).size());
}

AtkObject* RefChild(AtkObject* atk, gint index)
{
  GtkWidget* widget = WidgetOf(atk);
  if (!widget || index < 0)
    return nullptr;
  const std::vector<AccessibleNode*> nodes = ExposedNodes(widget);
  if (static_cast<size_t>(index) < nodes.size())
    return ATK_OBJECT(g_object_ref(nodes[static_cast<size_t>(index)]->GetAtk()));
  const std::vector<GtkWidget*> natives = FrameViewAccessible::GetShownNativeChildren(widget);
  const size_t native = static_cast<size_t>(index) - nodes.size();
  if (native >= natives.size())
    return nullptr;
  AtkObject* child = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(natives[native])));
  // GTK counts a native child's index among the view's widgets alone; with its parent set, it asks the
  // parent's children, which list the nodes first.
  if (child->accessible_parent != atk)
    atk_object_set_parent(child, atk);
  return child;
}

AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType type)
{
  GtkWidget* widget = WidgetOf(ATK_OBJECT(component));
  if (widget)
  {
    Point pixel(x, y);
    if (type == ATK_XY_WINDOW || type == ATK_XY_PARENT)
    {
      gint wx = 0, wy = 0;
      atk_component_get_extents(component, &wx, &wy, nullptr, nullptr, ATK_XY_SCREEN);
      gint ox = 0, oy = 0;
      atk_component_get_extents(component, &ox, &oy, nullptr, nullptr, type);
      pixel = Point(x + wx - ox, y + wy - oy);
    }
    for (AccessibleNode* node : ExposedNodes(widget))
    {
      // A hidden element keeps its place in the list, but is never what the pointer is over.
      if (!node->IsShowing())
        continue;
      const Rect rect = node->GetScreenRect();
      if (pixel.x >= rect.left && pixel.x <= rect.right && pixel.y >= rect.top && pixel.y <= rect.bottom)
      {
        AccessibleNode* hit = node->HitTest(pixel);
        return ATK_OBJECT(g_object_ref(hit->GetAtk()));
      }
    }
  }
  return g_pParentComponent && g_pParentComponent->ref_accessible_at_point
           ? g_pParentComponent->ref_accessible_at_point(component, x, y, type)
           : nullptr;
}

// The view holds GTK's focus for every window of the frame: while one of them has the frame's focus,
// assistive technology hears that element gain and lose it, not the view, which shows nothing itself.
void FocusEvent(AtkObject* atk, gboolean focusIn)
{
  GtkWidget* widget = WidgetOf(atk);
  FrameView* view = widget ? FrameView::FromWidget(widget) : nullptr;
  if (view && view->GetHost() && view->GetHost()->IsAccessible())
  {
    FrameView::HeldFrame held(*view);
    Frame* frame = held.Get();
    auto* root = frame ? dynamic_cast<AccessibilityServerRootCocoa*>(frame->GetAccessibilityRoot()) : nullptr;
    if (root && root->OnViewFocusChanged(focusIn))
      return;
  }
  if (g_pAccessibleParentClass->focus_event)
    g_pAccessibleParentClass->focus_event(atk, focusIn);
}

void ComponentInit(gpointer data, gpointer)
{
  auto* iface = static_cast<AtkComponentIface*>(data);
  g_pParentComponent = static_cast<AtkComponentIface*>(g_type_interface_peek_parent(iface));
  iface->ref_accessible_at_point = &RefAccessibleAtPoint;
}

void AccessibleClassInit(gpointer klass, gpointer)
{
  g_pAccessibleParentClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
  AtkObjectClass* atkClass = ATK_OBJECT_CLASS(klass);
  atkClass->get_n_children = &GetNChildren;
  atkClass->ref_child = &RefChild;
  atkClass->focus_event = &FocusEvent;
  auto* containerClass = reinterpret_cast<GtkContainerAccessibleClass*>(klass);
  containerClass->add_gtk = &TellNoNative;
  containerClass->remove_gtk = &TellNoNative;
  g_signal_add_emission_hook(g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, &ParentSet, nullptr, nullptr);
  for (const char* signal : {"show", "hide"})
    g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, &ShownOrHidden, nullptr, nullptr);
}

GType AccessibleType()
{
  static GType type = 0;
  if (!type)
  {
    const GTypeInfo info = {sizeof(HCFrameViewAccessibleClass), nullptr, nullptr,
                            &AccessibleClassInit, nullptr, nullptr,
                            sizeof(HCFrameViewAccessible), 0, nullptr, nullptr};
    type = g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "HCFrameViewAccessible", &info,
                                  static_cast<GTypeFlags>(0));
    const GInterfaceInfo component = {&ComponentInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
  }
  return type;
}

void FixedClassInit(gpointer klass, gpointer)
{
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), AccessibleType());
}

GType FixedType()
{
  static GType type = 0;
  if (!type)
  {
    const GTypeInfo info = {sizeof(HCFrameViewFixedClass), nullptr, nullptr,
                            &FixedClassInit, nullptr, nullptr,
                            sizeof(HCFrameViewFixed), 0, nullptr, nullptr};
    type = g_type_register_static(GTK_TYPE_FIXED, "HCFrameViewFixed", &info, static_cast<GTypeFlags>(0));
  }
  return type;
}

} // namespace

GtkWidget* FrameViewAccessible::NewViewWidget()
{
  return GTK_WIDGET(g_object_new(FixedType(), nullptr));
}

AccessibilityServerRootCocoa* FrameViewAccessible::GetRoot(GtkWidget* view)
{
  FrameView* frameView = FrameView::FromWidget(view);
  if (!frameView)
    return nullptr;
  FrameView::HeldFrame held(*frameView);
  Frame* frame = held.Get();
  return frame ? dynamic_cast<AccessibilityServerRootCocoa*>(frame->GetAccessibilityRoot()) : nullptr;
}

std::vector<GtkWidget*> FrameViewAccessible::GetShownNativeChildren(GtkWidget* view)
{
  std::vector<GtkWidget*> shown;
  GList* widgets = gtk_container_get_children(GTK_CONTAINER(view));
  for (GList* item = widgets; item; item = item->next)
  {
    if (gtk_widget_get_visible(GTK_WIDGET(item->data)))
      shown.push_back(GTK_WIDGET(item->data));
  }
  g_list_free(widgets);
  return shown;
}

} // namespace UI::Native

