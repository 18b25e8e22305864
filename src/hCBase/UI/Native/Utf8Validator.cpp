#include "UI/Native/Utf8Validator.h"

#include <array>
#include <cstdint>

namespace UI {
namespace Native {

namespace {

// An automaton that accepts exactly the valid UTF-8 texts, as one table indexed by state and byte.
class Utf8Automaton
{
public:
  enum
  {
    kAccept = 0,
    kReject = 8,
    kStates = 9
  };

  Utf8Automaton()
  {
    m_next.fill(kReject);
    // States: 0 between characters, 1-3 that many continuation bytes to come, 4 after E0 (A0-BF next),
    // 5 after ED (80-9F next), 6 after F0 (90-BF next), 7 after F4 (80-8F next); 8 rejects for good.
    Set(0, 0x00, 0x7F, 0);
    Set(0, 0xC2, 0xDF, 1);
    Set(0, 0xE0, 0xE0, 4);
    Set(0, 0xE1, 0xEC, 2);
    Set(0, 0xED, 0xED, 5);
    Set(0, 0xEE, 0xEF, 2);
    Set(0, 0xF0, 0xF0, 6);
    Set(0, 0xF1, 0xF3, 3);
    Set(0, 0xF4, 0xF4, 7);
    for (int state = 1; state <= 3; ++state)
      Set(state, 0x80, 0xBF, state - 1);
    Set(4, 0xA0, 0xBF, 1);
    Set(5, 0x80, 0x9F, 1);
    Set(6, 0x90, 0xBF, 2);
    Set(7, 0x80, 0x8F, 2);
  }

  unsigned Next(unsigned state, unsigned char byte) const { return m_next[state * 256 + byte]; }

private:
  void Set(int state, int first, int last, int to)
  {
    for (int byte = first; byte <= last; ++byte)
      m_next[state * 256 + byte] = static_cast<uint8_t>(to);
  }

  std::array<uint8_t, kStates * 256> m_next;
};

} // namespace

bool Utf8Validator::IsValid(const char* bytes, size_t length)
{
  static const Utf8Automaton automaton;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  // Two halves, the second starting at a character's first byte, run side by side: each step of the
  // automaton waits for the one before, the halves do not wait for each other.
  size_t middle = length / 2;
  for (int i = 0; i < 3 && middle < length && (p[middle] & 0xC0) == 0x80; ++i)
    ++middle;
  const unsigned char* a = p;
  const unsigned char* aEnd = p + middle;
  const unsigned char* b = aEnd;
  const unsigned char* bEnd = p + length;
  unsigned stateA = Utf8Automaton::kAccept;
  unsigned stateB = Utf8Automaton::kAccept;
  while (a < aEnd && b < bEnd)
  {
    stateA = automaton.Next(stateA, *a++);
    stateB = automaton.Next(stateB, *b++);
  }
  while (a < aEnd)
    stateA = automaton.Next(stateA, *a++);
  while (b < bEnd)
    stateB = automaton.Next(stateB, *b++);
  return stateA == Utf8Automaton::kAccept && stateB == Utf8Automaton::kAccept;
}

} // namespace Native
} // namespace UI
