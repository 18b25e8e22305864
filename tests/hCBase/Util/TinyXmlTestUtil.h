#pragma once

#include "Util/TinyXML/tinyxml.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// What Print writes for the node at that depth.
inline std::string Printed(const hCTiXmlNode& node, int depth = 0)
{
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file = ::open_memstream(&buffer, &size);
  node.Print(file, depth);
  std::fclose(file);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The node's compact form.
inline std::string Streamed(const hCTiXmlNode& node)
{
  hCTiXmlString out;
  out << node;
  return std::string(out.c_str(), out.length());
}
