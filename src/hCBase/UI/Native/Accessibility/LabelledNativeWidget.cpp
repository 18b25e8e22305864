#include "UI/Native/Accessibility/LabelledNativeWidget.h"

#include "UI/Native/Accessibility/AccessibleLabels.h"
#include "UI/Native/FrameView.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace UI::Native {

namespace {

const char kNameKey[] = "hc-label-name";
// Set while GTK's own code of the element asks for its relations.
const char kGtkAsksKey[] = "hc-gtk-asks";

// The frame's window that the accessible's widget stands for, with the canvas's code token held for
// as long as this lives; null once the widget or its view is gone.
class HeldWindow
{
public:
  explicit HeldWindow(AtkObject* atk)
  {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(atk));
    FrameView* view = nullptr;
    for (GtkWidget* ancestor = widget; ancestor && !view; ancestor = gtk_widget_get_parent(ancestor))
      view = FrameView::FromWidget(ancestor);
    if (!view)
      return;
    m_pHeld.reset(new FrameView::HeldFrame(*view));
    m_pWindow = AccessibleLabels::FindWindowOfWidget(m_pHeld->Get(), widget);
  }

  Window* Get() const { return m_pWindow; }

private:
  std::unique_ptr<FrameView::HeldFrame> m_pHeld;
  Window* m_pWindow = nullptr;
};

AtkObjectClass* ParentClass(AtkObject* atk)
{
  return ATK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(atk)));
}

const gchar* GetName(AtkObject* atk)
{
  // A name given to the element itself wins, as it does for every GTK element.
  if (atk->name)
    return atk->name;
  std::string label;
  {
    HeldWindow window(atk);
    if (window.Get())
      label = AccessibleLabels::GetLabelText(window.Get());
  }
  if (label.empty())
    return ParentClass(atk)->get_name(atk);
  g_object_set_data_full(G_OBJECT(atk), kNameKey, g_strdup(label.c_str()), g_free);
  return static_cast<const gchar*>(g_object_get_data(G_OBJECT(atk), kNameKey));
}

AtkRelationSet* RefRelationSet(AtkObject* atk)
{
  if (g_object_get_data(G_OBJECT(atk), kGtkAsksKey))
  {
    AtkRelationSet* own = ParentClass(atk)->ref_relation_set(atk);
    return own ? own : atk_relation_set_new();
  }
  AtkRelationSet* set = nullptr;
  {
    HeldWindow window(atk);
    set = window.Get() ? AccessibleLabels::NewRelationSet(window.Get()) : atk_relation_set_new();
  }
  // GTK's own relations (a mnemonic label, relations others added) come along, unless ours are of
  // their kind.
  AtkRelationSet* own = ParentClass(atk)->ref_relation_set(atk);
  for (gint i = 0; own && i < atk_relation_set_get_n_relations(own); ++i)
  {
    AtkRelation* relation = atk_relation_set_get_relation(own, i);
    if (!atk_relation_set_contains(set, atk_relation_get_relation_type(relation)))
      atk_relation_set_add(set, relation);
  }
  if (own)
    g_object_unref(own);
  return set;
}

// GTK finds an element's key binding through the element that labels it, which it takes for a GTK
// widget's (a label's mnemonic): our prompts are none, so GTK is asked with its own relations alone, as
// a field without a mnemonic label has no key binding.
const gchar* GetKeybinding(AtkAction* action, gint index)
{
  auto* parent = static_cast<AtkActionIface*>(g_type_interface_peek_parent(ATK_ACTION_GET_IFACE(action)));
  if (!parent || !parent->get_keybinding)
    return nullptr;
  g_object_set_data(G_OBJECT(action), kGtkAsksKey, GINT_TO_POINTER(1));
  const gchar* binding = parent->get_keybinding(action, index);
  g_object_set_data(G_OBJECT(action), kGtkAsksKey, nullptr);
  return binding;
}

void ActionInit(gpointer iface, gpointer)
{
  static_cast<AtkActionIface*>(iface)->get_keybinding = &GetKeybinding;
}

void AccessibleClassInit(gpointer klass, gpointer)
{
  AtkObjectClass* atkClass = ATK_OBJECT_CLASS(klass);
  atkClass->get_name = &GetName;
  atkClass->ref_relation_set = &RefRelationSet;
}

void WidgetClassInit(gpointer klass, gpointer accessibleType)
{
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), static_cast<GType>(GPOINTER_TO_SIZE(accessibleType)));
}

// A subclass of the widget type whose accessible is a subclass of the widget's accessible type, with
// the name, the relations and the key binding above.
GType LabelledType(GType widgetType, GType accessibleType, const char* name)
{
  GTypeQuery accessibleQuery;
  g_type_query(accessibleType, &accessibleQuery);
  const std::string accessibleName = std::string(name) + "Accessible";
  const GTypeInfo accessibleInfo = {static_cast<guint16>(accessibleQuery.class_size), nullptr, nullptr,
                                    &AccessibleClassInit, nullptr, nullptr,
                                    static_cast<guint16>(accessibleQuery.instance_size), 0, nullptr, nullptr};
  const GType labelledAccessible =
    g_type_register_static(accessibleType, accessibleName.c_str(), &accessibleInfo, static_cast<GTypeFlags>(0));
  if (g_type_is_a(accessibleType, ATK_TYPE_ACTION))
  {
    const GInterfaceInfo action = {&ActionInit, nullptr, nullptr};
    g_type_add_interface_static(labelledAccessible, ATK_TYPE_ACTION, &action);
  }

  GTypeQuery widgetQuery;
  g_type_query(widgetType, &widgetQuery);
  const GTypeInfo widgetInfo = {static_cast<guint16>(widgetQuery.class_size), nullptr, nullptr,
                                &WidgetClassInit, nullptr, GSIZE_TO_POINTER(labelledAccessible),
                                static_cast<guint16>(widgetQuery.instance_size), 0, nullptr, nullptr};
  return g_type_register_static(widgetType, name, &widgetInfo, static_cast<GTypeFlags>(0));
}

} // namespace

GtkWidget* LabelledNativeWidget::NewTextView()
{
  static const GType type = LabelledType(GTK_TYPE_TEXT_VIEW, GTK_TYPE_TEXT_VIEW_ACCESSIBLE, "HCLabelledTextView");
  return GTK_WIDGET(g_object_new(type, nullptr));
}

GtkWidget* LabelledNativeWidget::NewEntry()
{
  static const GType type = LabelledType(GTK_TYPE_ENTRY, GTK_TYPE_ENTRY_ACCESSIBLE, "HCLabelledEntry");
  return GTK_WIDGET(g_object_new(type, nullptr));
}

} // namespace UI::Native
