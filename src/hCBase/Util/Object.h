#pragma once

#include "Util/Noncopyable.h"
#include "Util/String.h"
#include "Util/Trackable.h"

#include <vector>

// Named base of the long-lived objects of the system. An Object may become the child of one parent,
// once in its life, and then is deleted with it; it deletes its own children when it dies.
class Object : public Trackable, private noncopyable
{
public:
  explicit Object(const String& name);
  virtual ~Object();

  // Takes ownership of the child. Ignored for null, for a child that has or had a parent, and for one
  // already listed.
  void AddChild(Object* child);

  const String& GetName() const { return m_sName; }
  Object* GetParent() const { return m_pParent; }
  // In order of addition. An entry is null where its child was deleted directly; the list is never
  // compacted, so the indices of the other children stay valid.
  const std::vector<Object*>& GetChildren() const { return m_children; }

protected:
  // Only a window renames itself, keeping its parent's name index right.
  void SetName(const String& name) { m_sName = name; }

private:
  String m_sName;
  bool m_bDestroying = false;
  bool m_bAttached = false;
  Object* m_pParent = nullptr;
  std::vector<Object*> m_children;
};
