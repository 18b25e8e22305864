/*
 * Checks a factory that maps a name to a creator and a C++ class to that name. Registration feeds
 * both lookups: Create finds the creator by name and passes its arguments on, while GetTypeName
 * goes from an object's run-time class back to the name. A refused registration must leave neither
 * lookup changed.
 */
#include "UI/WindowFactory.h"

#include <boost/function.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Small polymorphic classes stand for window classes: the factory only needs their run-time types.
struct TestWindow
{
  // The virtual destructor makes the class polymorphic; without it typeid through a base pointer
  // would give the static type.
  virtual ~TestWindow() = default;
};
struct TestButton : TestWindow
{
};
struct TestFancyButton : TestButton
{
};

UI::Window* Marker(int n)
{
  // Non-null and distinct for each n, for comparison only; no window exists at the address.
  return reinterpret_cast<UI::Window*>(static_cast<uintptr_t>(0x1000 + n));
}

} // namespace

TEST(WindowFactoryTest, CreateCallsTheRegisteredCreatorWithItsArguments)
{
  WindowFactory factory;
  std::vector<std::string> calls;
  // An unknown name gives null and does not throw.
  EXPECT_EQ(factory.Create("Button", nullptr, nullptr, nullptr), nullptr);

  ASSERT_TRUE(factory.Register<TestButton>("Button", [&](UI::Frame* frame, UI::Window* parent, void* data) {
    // The data pointer is untyped, so the cast holds only because the successful Create below
    // passes a String.
    calls.push_back(static_cast<String*>(data)->c_str());
    EXPECT_EQ(frame, reinterpret_cast<UI::Frame*>(0x10));
    EXPECT_EQ(parent, nullptr);
    return Marker(1);
  }));
  EXPECT_TRUE(factory.IsRegistered("Button"));
  EXPECT_FALSE(factory.IsRegistered("button"));

  String name("OK Button");
  EXPECT_EQ(factory.Create("Button", reinterpret_cast<UI::Frame*>(0x10), nullptr, &name), Marker(1));
  EXPECT_EQ(factory.Create("button", nullptr, nullptr, &name), nullptr);
  // One entry proves that the misspelt name ran no creator.
  EXPECT_EQ(calls, std::vector<std::string>{ "OK Button" });
}

TEST(WindowFactoryTest, ANameAndAClassAreRegisteredOnceEach)
{
  WindowFactory factory;
  WindowFactory::Creator creator = [](UI::Frame*, UI::Window*, void*) { return Marker(1); };
  EXPECT_TRUE(factory.Register<TestButton>("Button", creator));
  // Refused because the class already has a name; the next line is refused because the name
  // already has a class.
  EXPECT_FALSE(factory.Register<TestButton>("Other Button", creator));
  EXPECT_FALSE(factory.Register<TestWindow>("Button", creator));
  // Names differ by case.
  EXPECT_TRUE(factory.Register<TestWindow>("button", creator));
  EXPECT_FALSE(factory.IsRegistered("Other Button"));

  std::vector<std::string> names;
  auto range = factory.GetCreators();
  for (auto it = range.first; it != range.second; ++it)
    names.push_back(it->first.c_str());
  // This order fits both the order of registration and byte order, where capitals come first.
  EXPECT_EQ(names, (std::vector<std::string>{ "Button", "button" }));
}

TEST(WindowFactoryTest, TypeNamesFollowTheExactDynamicClass)
{
  WindowFactory factory;
  factory.Register<TestButton>("Button", [](UI::Frame*, UI::Window*, void*) { return nullptr; });
  TestButton button;
  TestFancyButton fancy;
  TestWindow plain;
  // The static type is the unregistered base, so a match can come only from the dynamic type.
  const TestWindow* seenAsBase = &button;
  EXPECT_STREQ(factory.GetTypeName(seenAsBase).GetValue().c_str(), "Button");
  // A class derived from a registered one does not inherit its name.
  EXPECT_FALSE(factory.GetTypeName(static_cast<const TestWindow*>(&fancy)).IsValid());
  EXPECT_FALSE(factory.GetTypeName(&plain).IsValid());
  EXPECT_FALSE(factory.GetTypeName(static_cast<const TestWindow*>(nullptr)).IsValid());
}

TEST(WindowFactoryTest, ARegisteredEmptyCreatorThrows)
{
  WindowFactory factory;
  // Registering an empty creator is accepted; the failure comes when Create calls it, unlike an
  // unknown name, which returns null.
  factory.Register<TestButton>("Button", WindowFactory::Creator());
  EXPECT_THROW(factory.Create("Button", nullptr, nullptr, nullptr), boost::bad_function_call);
}
