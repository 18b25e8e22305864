/*
 * Checks how a tree of Object nodes handles ownership: which parent a child gets, what a deleted
 * child leaves behind and in what order a tree is destroyed. Nodes with relations are made with
 * new, because deleting a parent deletes its children; a test deletes the roots and the rest go
 * with them. The logging subclass writes its name to the test's vector on destruction, so
 * comparing that vector at the end also shows that no node was deleted twice or left over.
 */
#include "Util/Object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the order of destruction in a log shared by a tree.
class LoggedObject : public Object
{
public:
  LoggedObject(const char* name, std::vector<std::string>& log)
    : Object(String(name))
    , m_log(log)
  {
  }
  // The base part is still whole while this body runs, so GetName() can be used here.
  ~LoggedObject() override { m_log.push_back(GetName().c_str()); }

private:
  // A reference, so that one tree fills one log; the vector has to outlive its objects.
  std::vector<std::string>& m_log;
};

TEST(ObjectTest, NewObjectHasNameAndNoRelations)
{
  Object o(String("Application"));
  EXPECT_STREQ("Application", o.GetName().c_str());
  EXPECT_EQ(nullptr, o.GetParent());
  EXPECT_TRUE(o.GetChildren().empty());
}

TEST(ObjectTest, AddChildTakesOwnershipOnce)
{
  std::vector<std::string> log;
  auto* parent = new LoggedObject("parent", log);
  auto* other = new LoggedObject("other", log);
  auto* child = new LoggedObject("child", log);

  parent->AddChild(child);
  parent->AddChild(child);
  parent->AddChild(nullptr);
  // The child already has a parent, so this call changes nothing: the first owner keeps it.
  other->AddChild(child);
  ASSERT_EQ(1u, parent->GetChildren().size());
  EXPECT_EQ(child, parent->GetChildren()[0]);
  EXPECT_EQ(parent, child->GetParent());
  EXPECT_TRUE(other->GetChildren().empty());

  delete other;
  delete parent;
  EXPECT_EQ((std::vector<std::string>{ "other", "parent", "child" }), log);
}

TEST(ObjectTest, DeletingAChildLeavesANullEntry)
{
  std::vector<std::string> log;
  auto* parent = new LoggedObject("parent", log);
  auto* first = new LoggedObject("first", log);
  auto* second = new LoggedObject("second", log);
  auto* third = new LoggedObject("third", log);
  parent->AddChild(first);
  parent->AddChild(second);
  parent->AddChild(third);

  // The slot of a deleted child becomes null instead of closing up, so "third" stays at index 2.
  delete second;
  ASSERT_EQ(3u, parent->GetChildren().size());
  EXPECT_EQ(first, parent->GetChildren()[0]);
  EXPECT_EQ(nullptr, parent->GetChildren()[1]);
  EXPECT_EQ(third, parent->GetChildren()[2]);

  // A new object, possibly at the address of the deleted one, is a new child.
  auto* fourth = new LoggedObject("fourth", log);
  // The null slot is not used again: the new child goes to the end, which makes four entries.
  parent->AddChild(fourth);
  EXPECT_EQ(4u, parent->GetChildren().size());

  delete parent;
  EXPECT_EQ((std::vector<std::string>{ "second", "parent", "first", "third", "fourth" }), log);
}

TEST(ObjectTest, DestructionIsDepthFirstInOrderOfAddition)
{
  std::vector<std::string> log;
  auto* root = new LoggedObject("root", log);
  auto* a = new LoggedObject("a", log);
  auto* a1 = new LoggedObject("a1", log);
  auto* a2 = new LoggedObject("a2", log);
  auto* b = new LoggedObject("b", log);
  auto* b1 = new LoggedObject("b1", log);
  root->AddChild(a);
  root->AddChild(b);
  a->AddChild(a1);
  a->AddChild(a2);
  b->AddChild(b1);

  delete root;
  // Each destructor logs before the base deletes its children.
  EXPECT_EQ((std::vector<std::string>{ "root", "a", "a1", "a2", "b", "b1" }), log);
}

TEST(ObjectTest, ChildOfADeletedParentCannotBeAttachedAgain)
{
  std::vector<std::string> log;
  auto* parent = new LoggedObject("parent", log);
  auto* child = new LoggedObject("child", log);
  auto* grandChild = new LoggedObject("grandChild", log);
  parent->AddChild(child);
  child->AddChild(grandChild);

  // grandChild still belongs to child, so the adopter gets nothing and its deletion leaves the
  // tree whole. With two owners it would be deleted twice.
  auto* adopter = new LoggedObject("adopter", log);
  adopter->AddChild(grandChild);
  EXPECT_TRUE(adopter->GetChildren().empty());
  delete adopter;
  delete parent;
  EXPECT_EQ((std::vector<std::string>{ "adopter", "parent", "child", "grandChild" }), log);
}

TEST(ObjectTest, AnObjectCannotOwnItself)
{
  std::vector<std::string> log;
  auto* object = new LoggedObject("self", log);
  // An object in its own list would be deleted again by its own destructor. The refused call sets
  // no parent, so a real one can still take the object below.
  object->AddChild(object);
  EXPECT_TRUE(object->GetChildren().empty());
  EXPECT_EQ(nullptr, object->GetParent());
  auto* parent = new LoggedObject("parent", log);
  parent->AddChild(object);
  EXPECT_EQ(parent, object->GetParent());
  delete parent;
  EXPECT_EQ((std::vector<std::string>{ "parent", "self" }), log);
}

} // namespace
