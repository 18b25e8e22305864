/*
 * Exercises Signal and the SignalConnection handles that its Connect returns: slot order, argument
 * passing, blocking, forwarding between signals, lifetimes and use from several threads. A test
 * connects methods, functions, bind expressions, lambdas or other signals, emits, and compares
 * counters, value vectors or a shared text log with the expected calls. The lifetime tests delete
 * a target, a signal or the owner of a signal, either between emissions or inside a running slot.
 * In those, a call into a dead object may show only as a memory error, so a few of them have
 * hardly any assertions.
 */
#include "Util/Object.h"
#include "Util/Point.h"
#include "Util/Signal.h"

#include <boost/bind/bind.hpp>
#include <boost/ref.hpp>
#include <boost/signals2/shared_connection_block.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Target that keeps what each of its slots received, so a test can tell both that a slot ran and
// with what. Several receivers may share one log, which shows the order of calls across objects;
// the log is not owned and has to outlive the last logged call.
class Receiver : public Object
{
public:
  Receiver(const char* name, std::vector<std::string>* log = nullptr)
    : Object(String(name))
    , m_pLog(log)
  {
  }

  void OnEvent()
  {
    ++m_nCalls;
    // Without a log only the counter tells of the call.
    if (m_pLog)
      m_pLog->push_back(GetName().c_str());
  }
  void OnValue(int value) { m_values.push_back(value); }
  void OnText(int code, const String& text)
  {
    m_nCode = code;
    m_sText = text;
  }
  void OnConstEvent() const { ++m_nConstCalls; }

  int m_nCalls = 0;
  // Mutable so that the const slot can count when it is connected through a pointer to const.
  mutable int m_nConstCalls = 0;
  std::vector<int> m_values;
  int m_nCode = 0;
  String m_sText;

private:
  std::vector<std::string>* m_pLog;
};

// A Trackable that is not an Object, as the native popup menu is.
class PlainTrackable : public Trackable
{
public:
  void OnEvent() { ++m_nCalls; }
  int m_nCalls = 0;
};

// Free function used as a slot, with its first argument bound to the receiver at connection time.
// The factor 10 marks the route: 4 is stored as 40, where OnValue would store 4.
void CountInto(Receiver* receiver, int value)
{
  receiver->m_values.push_back(value * 10);
}

// Same as CountInto but takes the object by reference, for a bind through boost::ref; the factor
// 100 keeps its entries apart from the other two routes.
void CountIntoReference(Receiver& receiver, int value)
{
  receiver.m_values.push_back(value * 100);
}

TEST(SignalTest, EmittingWithoutSlotsDoesNothing)
{
  Signal<> signal;
  // Emit and the call operator are two spellings of an emission, and both must cope with an empty
  // slot list.
  signal.Emit();
  signal();
  EXPECT_EQ(0u, signal.GetSlotCount());
}

TEST(SignalTest, SlotsRunInConnectionOrder)
{
  std::vector<std::string> log;
  Receiver a("a", &log);
  Receiver b("b", &log);
  Receiver c("c", &log);
  Signal<> signal;
  // b is connected before a, so neither the order of construction nor that of names can give the
  // expected result by chance.
  signal.Connect(&b, &Receiver::OnEvent);
  signal.Connect(&a, &Receiver::OnEvent);
  signal.Connect([&log] { log.push_back("lambda"); });
  signal.Connect(&c, &Receiver::OnEvent);
  signal.Emit();
  signal();
  // One emission logs b, a, lambda, c; the sequence appears twice because Emit and the call
  // operator each ran the slots once.
  EXPECT_EQ((std::vector<std::string>{ "b", "a", "lambda", "c", "b", "a", "lambda", "c" }), log);
}

TEST(SignalTest, ArgumentsReachTheSlots)
{
  Receiver r("r");
  Signal<int, const String&> signal;
  signal.Connect(&r, &Receiver::OnText);
  // The temporary String lives until Emit returns, which is long enough because OnText copies it
  // into the receiver.
  signal.Emit(404, String("Not found"));
  EXPECT_EQ(404, r.m_nCode);
  EXPECT_STREQ("Not found", r.m_sText.c_str());

  Signal<int> values;
  values.Connect(&r, &Receiver::OnValue);
  values(3);
  values(-4);
  EXPECT_EQ((std::vector<int>{ 3, -4 }), r.m_values);

  Signal<> constSignal;
  const Receiver& constReceiver = r;
  // Connect has to accept a pointer to a const object together with a const method.
  constSignal.Connect(&constReceiver, &Receiver::OnConstEvent);
  constSignal();
  EXPECT_EQ(1, r.m_nConstCalls);
}

// A slot that changes or moves from what the signal takes by value does so to its own copy: the slots
// after it get the value as it was emitted.
TEST(SignalTest, EachSlotGetsItsOwnCopyOfAnArgumentTakenByValue)
{
  Signal<std::vector<int>> signal;
  std::vector<std::vector<int>> seen;
  signal.Connect([&seen](std::vector<int> values) {
    values.push_back(99);
    seen.push_back(values);
  });
  // This slot empties the vector it is given. If the slots shared one object, the third slot would
  // see an empty vector instead of 1, 2.
  signal.Connect([&seen](std::vector<int>&& values) { seen.push_back(std::move(values)); });
  signal.Connect([&seen](std::vector<int> values) { seen.push_back(values); });
  const std::vector<int> sent{ 1, 2 };
  signal(sent);
  ASSERT_EQ(3u, seen.size());
  // Only the first slot's own copy carries the added 99.
  EXPECT_EQ((std::vector<int>{ 1, 2, 99 }), seen[0]);
  EXPECT_EQ(sent, seen[1]);
  EXPECT_EQ(sent, seen[2]);
}

TEST(SignalTest, SevenArguments)
{
  int sum = 0;
  Signal<int, int, int, int, int, int, int> signal;
  signal.Connect([&sum](int a, int b, int c, int d, int e, int f, int g) { sum = a + b + c + d + e + f + g; });
  signal.Emit(1, 2, 3, 4, 5, 6, 7);
  // 1 + 2 + ... + 7 is 28, so an argument lost on the way would make the sum too small.
  EXPECT_EQ(28, sum);
}

TEST(SignalTest, ConnectionEndsWhenTheTargetDies)
{
  Signal<> signal;
  auto* r = new Receiver("r");
  SignalConnection connection = signal.Connect(r, &Receiver::OnEvent);
  signal();
  EXPECT_EQ(1, r->m_nCalls);
  EXPECT_TRUE(connection.connected());

  delete r;
  // The handle reports the end as soon as the target is deleted, with no emission needed in
  // between.
  EXPECT_FALSE(connection.connected());
  // The dead receiver must not be called here, and its slot must no longer be counted afterwards.
  signal();
  EXPECT_EQ(0u, signal.GetSlotCount());
}

TEST(SignalTest, PlainTrackableIsTrackedToo)
{
  Signal<> signal;
  auto target = std::make_unique<PlainTrackable>();
  signal.Connect(target.get(), &PlainTrackable::OnEvent);
  signal();
  EXPECT_EQ(1, target->m_nCalls);
  target.reset();
  // Nothing is left to assert, since the counter died with the target; the emission simply must
  // not reach the freed object.
  signal();
}

TEST(SignalTest, DroppedConnectionStaysActive)
{
  Receiver r("r");
  Signal<> signal;
  {
    // The handle goes out of scope at once. It is no scoped connection: its destructor leaves the
    // slot connected, so with the second Connect one emission makes two calls.
    SignalConnection dropped = signal.Connect(&r, &Receiver::OnEvent);
  }
  signal.Connect(&r, &Receiver::OnEvent);
  signal();
  EXPECT_EQ(2, r.m_nCalls);
}

TEST(SignalTest, DisconnectEndsOnlyThatConnection)
{
  std::vector<std::string> log;
  Receiver a("a", &log);
  Receiver b("b", &log);
  Signal<> signal;
  SignalConnection first = signal.Connect(&a, &Receiver::OnEvent);
  signal.Connect(&b, &Receiver::OnEvent);
  // Ends the connection of a while its object lives on; b, connected separately, is still called.
  first.disconnect();
  EXPECT_FALSE(first.connected());
  signal();
  EXPECT_EQ((std::vector<std::string>{ "b" }), log);
}

TEST(SignalTest, BlockedConnectionSkipsItsSlot)
{
  std::vector<std::string> log;
  Receiver a("a", &log);
  Receiver b("b", &log);
  Signal<> signal;
  SignalConnection connection = signal.Connect(&a, &Receiver::OnEvent);
  signal.Connect(&b, &Receiver::OnEvent);

  EXPECT_FALSE(connection.blocked());
  connection.block();
  // The copy is taken after the block and must report it, so the blocked state belongs to the
  // connection and not to one handle.
  SignalConnection copy = connection;
  EXPECT_TRUE(copy.blocked());
  // Blocking is not disconnecting: the slot is skipped but stays in the list.
  EXPECT_TRUE(connection.connected());
  signal();
  EXPECT_EQ((std::vector<std::string>{ "b" }), log);

  // Copies share the switch.
  copy.unblock();
  EXPECT_FALSE(connection.blocked());
  signal();
  // The first b is from the blocked emission. The second emission adds a, then b, so an unblocked
  // slot runs at its old place in the order.
  EXPECT_EQ((std::vector<std::string>{ "b", "a", "b" }), log);
}

TEST(SignalTest, BlockedSwitchSetInsideAnotherSlot)
{
  // A slot that blocks a later slot while the signal runs, as a control does to keep its own move
  // from coming back as input.
  Receiver r("r");
  Signal<int> signal;
  // Declared ahead of the lambda, which captures it by reference, and filled in by the second
  // Connect. No emission happens before that, so the lambda never uses an empty handle.
  SignalConnection later;
  signal.Connect([&later](int value) {
    if (value < 0)
      later.block();
  });
  later = signal.Connect(&r, &Receiver::OnValue);
  signal(1);
  // The first slot blocks the second during this very emission, so the blocked state must be
  // looked at when each slot's turn comes. With a check made once at the start, -1 would end up in
  // the receiver.
  signal(-1);
  later.unblock();
  signal(2);
  EXPECT_EQ((std::vector<int>{ 1, 2 }), r.m_values);
}

TEST(SignalTest, FreeFunctionWithBoundObject)
{
  Signal<int> signal;
  auto* r = new Receiver("r");
  // The receiver is only an argument of a plain function here, yet it is tracked: deleting it ends
  // the connection just as for a method slot.
  SignalConnection connection = signal.Connect(&CountInto, r);
  signal(4);
  EXPECT_EQ((std::vector<int>{ 40 }), r->m_values);
  delete r;
  EXPECT_FALSE(connection.connected());
  signal(5);
}

TEST(SignalTest, MemberFunctionFirstThenBoundObject)
{
  Signal<int> signal;
  auto* r = new Receiver("r");
  // Method first, object second, the reverse of the other Connect form; calls and tracking must
  // come out the same.
  SignalConnection connection = signal.Connect(&Receiver::OnValue, r);
  signal(6);
  EXPECT_EQ((std::vector<int>{ 6 }), r->m_values);
  delete r;
  EXPECT_FALSE(connection.connected());
  signal(7);
}

// A bind expression that holds an object by pointer or by reference tracks it, as the library's own
// trackable objects are tracked: after the object dies the slot is not called into it.
TEST(SignalTest, BindExpressionTracksItsBoundObjects)
{
  using namespace boost::placeholders;
  Signal<int> signal;
  auto* byPointer = new Receiver("byPointer");
  auto* memberBound = new Receiver("memberBound");
  auto* byReference = new Receiver("byReference");
  auto* plain = new PlainTrackable();
  // Sum kept by the one slot that is bound to no object. It survives the deletions below and gets
  // 1 and then 2, hence 3.
  int untracked = 0;
  SignalConnection first = signal.Connect(boost::bind(&CountInto, byPointer, _1));
  SignalConnection second = signal.Connect(boost::bind(&Receiver::OnValue, memberBound, _1));
  // boost::ref makes bind hold a reference to the receiver instead of a copy, so the slot fills
  // the object that the test looks at and later deletes.
  SignalConnection third = signal.Connect(boost::bind(&CountIntoReference, boost::ref(*byReference), _1));
  // No placeholder is given, so bind drops the emitted int and a method without parameters can
  // serve a Signal<int>.
  SignalConnection fourth = signal.Connect(boost::bind(&PlainTrackable::OnEvent, plain));
  // The result type is spelled out as void because a lambda has no result_type from which bind
  // could take it.
  signal.Connect(boost::bind<void>([&untracked](int value) { untracked += value; }, _1));
  signal(1);
  EXPECT_EQ((std::vector<int>{ 10 }), byPointer->m_values);
  EXPECT_EQ((std::vector<int>{ 1 }), memberBound->m_values);
  EXPECT_EQ((std::vector<int>{ 100 }), byReference->m_values);
  EXPECT_EQ(1, plain->m_nCalls);

  delete byPointer;
  delete memberBound;
  delete byReference;
  delete plain;
  EXPECT_FALSE(first.connected());
  EXPECT_FALSE(second.connected());
  EXPECT_FALSE(third.connected());
  EXPECT_FALSE(fourth.connected());
  // Four of the five targets are gone, so only the lambda may run, and it is the one slot still
  // counted.
  signal(2);
  EXPECT_EQ(3, untracked);
  EXPECT_EQ(1u, signal.GetSlotCount());
}

TEST(SignalTest, ConnectionHandleForms)
{
  Receiver r("r");
  Signal<> signal;
  SignalConnection connection = signal.Connect(&r, &Receiver::OnEvent);
  // With a bool argument, block also unblocks: true skips the first emission and false lets the
  // second one through, which makes one call.
  connection.block(true);
  signal();
  connection.block(false);
  signal();
  EXPECT_EQ(1, r.m_nCalls);

  // The library's handle of the same connection works too.
  boost::signals2::connection library = connection;
  EXPECT_TRUE(library.connected());
  {
    // Blocks the connection until the end of this scope. The emission inside is skipped and the
    // one after it counts, taking the total from 1 to 2.
    boost::signals2::shared_connection_block block(library);
    signal();
  }
  signal();
  EXPECT_EQ(2, r.m_nCalls);
  // Ending the connection through the library's handle must show in ours, since both refer to the
  // same connection.
  library.disconnect();
  EXPECT_FALSE(connection.connected());
}

TEST(SignalTest, ForwardingToASignalGivenByPointer)
{
  Receiver r("r");
  Signal<> click;
  Signal<> windowSignal;
  windowSignal.Connect(&r, &Receiver::OnEvent);
  // A signal may be the slot of another one, here given by pointer: emitting click emits
  // windowSignal, which calls the receiver.
  click.Connect(&windowSignal);
  click();
  EXPECT_EQ(1, r.m_nCalls);
}

TEST(SignalTest, ForwardingReemitsOnTheOtherSignal)
{
  Receiver r("r");
  Signal<> click;
  Signal<> windowSignal;
  windowSignal.Connect(&r, &Receiver::OnEvent);
  // The handle stands for the link between the two signals, so it can block the forwarding while
  // windowSignal keeps its own connection to the receiver.
  SignalConnection forward = click.Connect(windowSignal);
  click();
  EXPECT_EQ(1, r.m_nCalls);

  forward.block();
  click();
  EXPECT_EQ(1, r.m_nCalls);
  forward.unblock();

  // Forwarding also has to carry arguments, so the value 9 must arrive through both signals.
  Signal<int> values;
  Signal<int> forwardedValues;
  forwardedValues.Connect(&r, &Receiver::OnValue);
  values.Connect(forwardedValues);
  values(9);
  EXPECT_EQ((std::vector<int>{ 9 }), r.m_values);
}

TEST(SignalTest, ForwardingEndsWhenTheTargetSignalDies)
{
  Signal<> source;
  int calls = 0;
  auto target = std::make_unique<Signal<>>();
  target->Connect([&calls] { ++calls; });
  SignalConnection forward = source.Connect(*target);
  source();
  EXPECT_EQ(1, calls);

  // A signal that is forwarded to is tracked like any other target. Its death ends the link, and
  // the next emission of the source must not touch it.
  target.reset();
  EXPECT_FALSE(forward.connected());
  source();
  EXPECT_EQ(1, calls);
}

TEST(SignalTest, ForwardingEndsWhenTheSourceDies)
{
  int calls = 0;
  Signal<> target;
  target.Connect([&calls] { ++calls; });
  SignalConnection forward;
  {
    Signal<> source;
    forward = source.Connect(target);
    source();
  }
  EXPECT_FALSE(forward.connected());
  target();
  // One call came through source and one from emitting target directly; the death of source takes
  // nothing from target.
  EXPECT_EQ(2, calls);
}

TEST(SignalTest, SignalDeathEndsItsConnections)
{
  Receiver r("r");
  SignalConnection connection;
  {
    Signal<> signal;
    connection = signal.Connect(&r, &Receiver::OnEvent);
    EXPECT_TRUE(connection.connected());
  }
  EXPECT_FALSE(connection.connected());
  // A handle may outlive its signal, so disconnecting or blocking through it then must do no harm.
  connection.disconnect();
  connection.block();
}

TEST(SignalTest, SharedSignalOutlivesOneOwner)
{
  Receiver r("r");
  auto shared = std::make_shared<Signal<int>>();
  std::shared_ptr<Signal<int>> second = shared;
  shared->Connect(&r, &Receiver::OnValue);
  // The connection belongs to the signal and not to the pointer it was made through, so it holds
  // as long as one owner is left.
  shared.reset();
  (*second)(1);
  EXPECT_EQ((std::vector<int>{ 1 }), r.m_values);
}

TEST(SignalTest, TargetDeletedByAnEarlierSlotIsNotCalled)
{
  Signal<> signal;
  auto* victim = new Receiver("victim");
  // Captures the pointer by reference so that it can be cleared, which lets the last check see
  // that this slot ran.
  signal.Connect([&victim] {
    delete victim;
    victim = nullptr;
  });
  signal.Connect(victim, &Receiver::OnEvent);
  // Whether a target still lives must be decided right before its slot is called. A check made for
  // all slots at the start would let the second one run on the deleted receiver.
  signal();
  EXPECT_EQ(nullptr, victim);
}

// A child that announces its end: its signal is connected to its parent.
class Announcer : public Object
{
public:
  Announcer()
    : Object(String("child"))
  {
  }
  // The signal is a member and still whole while the destructor body runs, so it can be emitted
  // here.
  ~Announcer() override { m_sigClosing(); }
  Signal<> m_sigClosing;
};

TEST(SignalTest, ParentIsNotCalledWhileItDeletesItsChildren)
{
  auto* parent = new Receiver("parent");
  auto* child = new Announcer();
  // From here on the parent deletes the child along with itself, which makes the child emit in the
  // middle of the parent's destruction.
  parent->AddChild(child);
  child->m_sigClosing.Connect(parent, &Receiver::OnEvent);
  // The parent's own part is already destroyed when the child goes; the child's signal must not
  // reach it (ASan reports the call otherwise).
  delete parent;
}

TEST(SignalTest, EmissionFromSeveralThreads)
{
  const int kThreads = 6;
  const int kEmissions = 2000;
  // Atomic because slots run on the emitting threads, several of them at the same time.
  std::atomic<int> first{ 0 };
  std::atomic<int> second{ 0 };
  Signal<int> signal;
  signal.Connect([&first](int v) { first += v; });
  signal.Connect([&second](int) { ++second; });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back([&signal] {
      for (int i = 0; i < kEmissions; ++i)
        signal(2);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // 6 threads emit 2000 times each with the value 2: the first slot adds up 24000 and the second
  // counts 12000 calls. A lost or doubled call changes one of these totals.
  EXPECT_EQ(2 * kThreads * kEmissions, first.load());
  EXPECT_EQ(kThreads * kEmissions, second.load());
}

TEST(SignalTest, ConnectAndDisconnectWhileOtherThreadsEmit)
{
  std::atomic<bool> stop{ false };
  std::atomic<int> steady{ 0 };
  Signal<> signal;
  // Connected before the emitters start and never disconnected, so each emission has to call it
  // exactly once, whatever is connected or removed meanwhile.
  signal.Connect([&steady] { ++steady; });

  std::vector<std::thread> emitters;
  std::atomic<int> emissions{ 0 };
  for (int t = 0; t < 3; ++t)
  {
    emitters.emplace_back([&] {
      while (!stop.load())
      {
        signal();
        // Counted after the signal has returned. Once the threads are joined, this total and the
        // calls of the steady slot must therefore be equal.
        ++emissions;
      }
    });
  }
  std::atomic<int> transient{ 0 };
  for (int i = 0; i < 500; ++i)
  {
    // Each round adds a slot and removes it while emissions run; every odd round also blocks it
    // first, so that a blocked connection is removed too.
    SignalConnection c = signal.Connect([&transient] { ++transient; });
    if (i % 2)
      c.block();
    c.disconnect();
  }
  // Let every emitter run at least once more after the churn.
  int seen = emissions.load();
  // The count is shared by the emitters, so three further emissions in total end the wait.
  while (emissions.load() < seen + 3)
    std::this_thread::yield();
  stop = true;
  for (std::thread& thread : emitters)
    thread.join();
  // Compared only after the join, when no emission can be half done.
  EXPECT_EQ(emissions.load(), steady.load());
  EXPECT_EQ(1u, signal.GetSlotCount());
}

// A window whose button click is forwarded as the window's own signal; a handler of it may close
// (delete) the window while the click is still being emitted.
class ClosingWindow : public Object
{
public:
  ClosingWindow()
    : Object(String("window"))
  {
    // Both ends of the link are members of the same window, so deleting the window destroys the
    // forwarding signal and its target together.
    m_sigClick.Connect(m_sigClicked);
  }
  // Declared first and therefore destroyed last: the target of the forwarding goes while this
  // signal still exists.
  Signal<> m_sigClick;
  Signal<> m_sigClicked;
};

struct DeleteDuringEmissionCase
{
  // Becomes the last part of the test's name, for which googletest accepts only letters, digits
  // and underscores.
  const char* name;
  bool viaForward; // emit the forwarding signal rather than the one whose owner dies
};

class SignalDeletedDuringEmissionTest : public ::testing::TestWithParam<DeleteDuringEmissionCase>
{
};

TEST_P(SignalDeletedDuringEmissionTest, LaterSlotsAreSkippedAndNothingIsTouched)
{
  std::vector<std::string> log;
  auto* window = new ClosingWindow();
  // Refers into the window, so it dangles once the closing slot has run; nothing may use it after
  // the emission returns.
  Signal<>& emitted = GetParam().viaForward ? window->m_sigClick : window->m_sigClicked;
  window->m_sigClicked.Connect([&log] { log.push_back("before"); });
  window->m_sigClicked.Connect([&log, &window] {
    log.push_back("close");
    // Destroys the signal that is calling this slot. The line after it still goes through the
    // lambda's capture, so the slot itself must stay alive until it returns.
    delete window;
    window = nullptr;
  });
  window->m_sigClicked.Connect([&log] { log.push_back("after"); });
  window->m_sigClick.Connect([&log] { log.push_back("click after forward"); });
  emitted();
  EXPECT_EQ(nullptr, window);
  // Both cases give the same log. Emitted directly, the "after" slot is dropped because its signal
  // died; when forwarded, the rest of m_sigClick is dropped as well, because that signal died with
  // the window.
  EXPECT_EQ((std::vector<std::string>{ "before", "close" }), log);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalDeletedDuringEmissionTest,
                         ::testing::Values(DeleteDuringEmissionCase{ "Direct", false },
                                           DeleteDuringEmissionCase{ "Forwarded", true }),
                         [](const ::testing::TestParamInfo<DeleteDuringEmissionCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SignalTest, ManySlotsOfASignalDeletedInItsFirstSlot)
{
  auto* signal = new Signal<int>();
  int calls = 0;
  signal->Connect([&signal, &calls](int) {
    ++calls;
    delete signal;
    signal = nullptr;
  });
  for (int i = 0; i < 8; ++i)
    signal->Connect([&calls](int) { ++calls; });
  (*signal)(1);
  // Nine slots are connected, but the first deletes the signal, so the eight waiting behind it
  // must not run.
  EXPECT_EQ(1, calls);
}

TEST(SignalTest, ForwardingKeepsConnectionOrderAcrossSignals)
{
  std::vector<std::string> log;
  Signal<int> source;
  Signal<int> target;
  target.Connect([&log](int v) { log.push_back("target " + std::to_string(v)); });
  source.Connect([&log](int v) { log.push_back("first " + std::to_string(v)); });
  // The forwarding takes a place among the source's slots like any other: target's slot runs after
  // "first" and before "last".
  source.Connect(target);
  source.Connect([&log](int v) { log.push_back("last " + std::to_string(v)); });
  source.Emit(4);
  EXPECT_EQ((std::vector<std::string>{ "first 4", "target 4", "last 4" }), log);
}

TEST(SignalTest, ForwardingChainEndsWhereASignalDied)
{
  int calls = 0;
  Signal<> first;
  auto middle = std::make_unique<Signal<>>();
  Signal<> last;
  last.Connect([&calls] { ++calls; });
  first.Connect(*middle);
  middle->Connect(last);
  first();
  EXPECT_EQ(1, calls);
  middle.reset();
  // Reaches nothing, since the middle link is gone; the second call comes from emitting last
  // directly.
  first();
  last();
  EXPECT_EQ(2, calls);
}

// Target whose slots take references: one changes the emitter's object, the other keeps a copy of
// what it is shown.
struct Mutator : public Object
{
  Mutator()
    : Object(String("mutator"))
  {
  }
  void Move(UI::Point& point) { point.x += 1; }
  void Note(const checked_value<unsigned int>& value) { m_seen = value; }
  checked_value<unsigned int> m_seen;
};

TEST(SignalTest, ReferenceArgumentsReachTheCaller)
{
  Mutator m;
  Signal<UI::Point&> moved;
  moved.Connect(&m, &Mutator::Move);
  moved.Connect(&m, &Mutator::Move);
  UI::Point point{ 1, 2 };
  moved(point);
  // Both connections add 1 to the caller's own point, taking x from 1 to 3. A copy made on the way
  // would leave it at 1.
  EXPECT_EQ(3, point.x);

  Signal<const checked_value<unsigned int>&> values;
  values.Connect(&m, &Mutator::Note);
  values.Emit(checked_value<unsigned int>(7u));
  EXPECT_TRUE(m.m_seen.m_bValid);
  EXPECT_EQ(7u, m.m_seen.m_val);
}

TEST(SignalTest, SameSlotConnectedTwiceRunsTwice)
{
  Receiver r("r");
  Signal<> signal;
  SignalConnection first = signal.Connect(&r, &Receiver::OnEvent);
  signal.Connect(&r, &Receiver::OnEvent);
  signal();
  EXPECT_EQ(2, r.m_nCalls);
  first.disconnect();
  signal();
  // The same method on the same object makes two separate connections. Both run at first, which
  // gives 2; after one is disconnected the other adds the third call.
  EXPECT_EQ(3, r.m_nCalls);
}

TEST(SignalTest, SlotDisconnectingItselfRunsOnce)
{
  Signal<> signal;
  int calls = 0;
  // The lambda needs the handle that exists only once Connect has returned. It shares an empty
  // one, which is filled in before the first emission.
  auto connection = std::make_shared<SignalConnection>();
  *connection = signal.Connect([&calls, connection] {
    ++calls;
    connection->disconnect();
  });
  signal();
  signal();
  EXPECT_EQ(1, calls);
  EXPECT_FALSE(connection->connected());
}

TEST(SignalTest, BlockingThroughACopyOfTheHandle)
{
  Receiver r("r");
  Signal<> signal;
  SignalConnection original = signal.Connect(&r, &Receiver::OnEvent);
  SignalConnection copy = original;
  // Blocks through the copy and reads through the original; the unblocking below goes the other
  // way round.
  copy.block();
  EXPECT_TRUE(original.blocked());
  signal();
  EXPECT_EQ(0, r.m_nCalls);
  EXPECT_TRUE(original.connected());
  original.unblock();
  EXPECT_FALSE(copy.blocked());
  signal();
  EXPECT_EQ(1, r.m_nCalls);
}

TEST(SignalTest, ReentrantEmissionRunsEverySlotEachTime)
{
  Signal<int> signal;
  std::vector<int> seen;
  signal.Connect([&signal, &seen](int depth) {
    seen.push_back(depth);
    // Ends the recursion: the emissions nest for depths 0, 1 and 2 and go no deeper.
    if (depth < 2)
      signal(depth + 1);
  });
  signal.Connect([&seen](int depth) { seen.push_back(100 + depth); });
  signal(0);
  // The first slot emits again before the second has had its turn, so 0, 1, 2 are logged on the
  // way in. The second slot then runs for the innermost emission first, giving 102, 101, 100.
  EXPECT_EQ((std::vector<int>{ 0, 1, 2, 102, 101, 100 }), seen);
}

TEST(SignalTest, ArgumentsByValueReachEverySlotIntact)
{
  Signal<std::string, String> signal;
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i)
    signal.Connect([&seen](std::string text, String other) { seen.push_back(text + "/" + other.c_str()); });
  Signal<std::string, String> forwarded;
  // The forwarding is connected before the target has a slot; the slot added to it on the next
  // line must be reached all the same.
  signal.Connect(forwarded);
  forwarded.Connect([&seen](std::string text, String other) { seen.push_back(text + "|" + other.c_str()); });
  // The text is long so that moving from it would leave a visibly changed string. Each of the four
  // receivers, the last one behind the forwarding, has to get it whole.
  signal(std::string("a long enough text to live on the heap"), String("b"));
  ASSERT_EQ(4u, seen.size());
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ("a long enough text to live on the heap/b", seen[i]);
  EXPECT_EQ("a long enough text to live on the heap|b", seen[3]);
}

} // namespace
