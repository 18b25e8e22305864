#pragma once

#include "ScriptedHttpServer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hc::test {

// What a hostile server's answer should be taken for, whichever exchange it answers.
enum class HostileKind
{
  RefusedCoding, // a transfer coding other than chunked: refused before a byte is decoded
  NotHttp,       // no status line, or a status that is none
  TooLarge       // a head past any bound: one endless line, endless lines, endless interim answers
};

struct HostileAnswer
{
  const char* m_name;
  HostileKind m_kind;
  AnswerScript m_script;
};

// The answers of a hostile crash or update server, each sent after the whole request was read.
std::vector<HostileAnswer> HostileAnswers();

// An HTTP/2 server's answer of 100 KB of header lines: its preface and the answer's head, in frames.
AnswerScript Http2HeadOf100KB();

// Ten mebibytes of answer after `start`: line feeds when start is empty, '|' after a line of its own.
AnswerScript TenMebibyteVersionAnswer(const std::string& start);

// A chain of servers, the first at [0]: each of the first `redirects` sends the request on to the next
// with a 307 (path kept), and the last answers with finalAnswer.
std::vector<std::unique_ptr<ScriptedHttpServer>> RedirectChain(int redirects, const std::string& path,
                                                              const std::string& finalAnswer);

} // namespace hc::test
