/*
 * Implements the AtkHyperlink that a link's ATK object hands out, as a GObject subclass whose
 * class functions ClassInit installs. Queries for the address, the span and validity go through a
 * weak back pointer to the ATK object, open an AccessibleAtkEntry on it and ask the link node
 * found there. Once the object is gone or its node is detached, the address is null, both indices
 * are -1 and the link reports itself invalid.
 */
#include "UI/Native/Accessibility/AccessibleAtkHyperlink.h"

#include "UI/Native/Accessibility/AccessibleAtkEntry.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleHyperlink.h"

#include <string>
#include <utility>

namespace UI::Native {

namespace {

struct HCHyperlink
{
  // Must stay the first member: Self reinterprets the GObject pointer as a pointer to this struct.
  AtkHyperlink parent;
  // The link's ATK object, not held: it owns this hyperlink, and a client may keep the hyperlink longer.
  AtkObject* object;
};

struct HCHyperlinkClass
{
  AtkHyperlinkClass parent_class;
};

GObjectClass* g_pParentClass = nullptr;

HCHyperlink* Self(gpointer link)
{
  return reinterpret_cast<HCHyperlink*>(link);
}

void Dispose(GObject* object)
{
  HCHyperlink* self = Self(object);
  if (self->object)
  {
    // Without this, GObject would write null into this hyperlink's freed memory when the link's
    // object goes later. Clearing the field also makes a repeated dispose harmless.
    g_object_remove_weak_pointer(G_OBJECT(self->object), reinterpret_cast<gpointer*>(&self->object));
    self->object = nullptr;
  }
  g_pParentClass->dispose(object);
}

// The link node of an entry, or null for a detached one or an object gone.
AccessibleHyperlink* LinkOf(const AccessibleAtkEntry& node)
{
  return node ? dynamic_cast<AccessibleHyperlink*>(node.Get()) : nullptr;
}

gchar* GetUri(AtkHyperlink* link, gint anchor)
{
  // A link has one anchor, so only index 0 has an address.
  if (anchor != 0 || !Self(link)->object)
    return nullptr;
  AccessibleAtkEntry node(Self(link)->object);
  AccessibleHyperlink* hyperlink = LinkOf(node);
  return hyperlink ? g_strdup(hyperlink->GetUri().c_str()) : nullptr;
}

AtkObject* GetObject(AtkHyperlink* link, gint anchor)
{
  return anchor == 0 ? Self(link)->object : nullptr;
}

// Both index getters take their half of this one lookup.
std::pair<int, int> Span(AtkHyperlink* link)
{
  if (!Self(link)->object)
    return {-1, -1};
  AccessibleAtkEntry node(Self(link)->object);
  AccessibleHyperlink* hyperlink = LinkOf(node);
  return hyperlink ? hyperlink->GetSpan() : std::pair<int, int>(-1, -1);
}

gint GetStartIndex(AtkHyperlink* link)
{
  return Span(link).first;
}

gint GetEndIndex(AtkHyperlink* link)
{
  return Span(link).second;
}

gboolean IsValid(AtkHyperlink* link)
{
  if (!Self(link)->object)
    return FALSE;
  AccessibleAtkEntry node(Self(link)->object);
  return LinkOf(node) != nullptr;
}

gint GetNAnchors(AtkHyperlink*)
{
  return 1;
}

void ClassInit(gpointer klass, gpointer)
{
  g_pParentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->dispose = &Dispose;
  AtkHyperlinkClass* linkClass = ATK_HYPERLINK_CLASS(klass);
  linkClass->get_uri = &GetUri;
  linkClass->get_object = &GetObject;
  linkClass->get_start_index = &GetStartIndex;
  linkClass->get_end_index = &GetEndIndex;
  linkClass->is_valid = &IsValid;
  linkClass->get_n_anchors = &GetNAnchors;
}

// Registers the type on the first call and returns the kept id afterwards, since a type name can
// be registered only once. GObject zero-fills instances, so object starts null without an instance
// initialiser.
GType Type()
{
  static GType type = 0;
  if (!type)
  {
    const GTypeInfo info = {sizeof(HCHyperlinkClass), nullptr, nullptr, &ClassInit, nullptr, nullptr,
                            sizeof(HCHyperlink), 0, nullptr, nullptr};
    type = g_type_register_static(ATK_TYPE_HYPERLINK, "HCAccessibleHyperlink", &info, static_cast<GTypeFlags>(0));
  }
  return type;
}

// The cached hyperlink belongs to the ATK object, so the caller gets a reference of its own.
AtkHyperlink* GetHyperlink(AtkHyperlinkImpl* impl)
{
  AtkHyperlink* link = AccessibleAtkObject::GetHyperlink(ATK_OBJECT(impl));
  return link ? ATK_HYPERLINK(g_object_ref(link)) : nullptr;
}

} // namespace

AtkHyperlink* AccessibleAtkHyperlink::New(AtkObject* link)
{
  auto* hyperlink = static_cast<HCHyperlink*>(g_object_new(Type(), nullptr));
  hyperlink->object = link;
  // GObject nulls the field when the link's object is disposed; the null tests in the getters rely
  // on it.
  g_object_add_weak_pointer(G_OBJECT(link), reinterpret_cast<gpointer*>(&hyperlink->object));
  return ATK_HYPERLINK(hyperlink);
}

void AccessibleAtkHyperlink::ImplInit(gpointer iface, gpointer)
{
  static_cast<AtkHyperlinkImplIface*>(iface)->get_hyperlink = &GetHyperlink;
}

} // namespace UI::Native
