#pragma once

#include <boost/shared_ptr.hpp>

namespace UI {

class CanvasUICodeToken;

namespace Native {

// Enters the framework's code token for a callback from the window system and leaves it on every way
// out. Without a token it does nothing.
class CodeTokenBracket
{
public:
  explicit CodeTokenBracket(boost::shared_ptr<CanvasUICodeToken> token);
  ~CodeTokenBracket();
  CodeTokenBracket(const CodeTokenBracket&) = delete;
  CodeTokenBracket& operator=(const CodeTokenBracket&) = delete;

private:
  boost::shared_ptr<CanvasUICodeToken> m_pToken;
};

} // namespace Native
} // namespace UI
