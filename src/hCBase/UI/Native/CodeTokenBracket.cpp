/*
 * Pairs Enter with Leave through object lifetime; the shared pointer keeps the token alive in
 * between.
 */
#include "UI/Native/CodeTokenBracket.h"

#include "UI/CanvasUICodeToken.h"

namespace UI::Native {

CodeTokenBracket::CodeTokenBracket(boost::shared_ptr<CanvasUICodeToken> token)
  : m_pToken(std::move(token))
{
  if (m_pToken)
    m_pToken->Enter();
}

CodeTokenBracket::~CodeTokenBracket()
{
  if (m_pToken)
    m_pToken->Leave();
}

} // namespace UI::Native
