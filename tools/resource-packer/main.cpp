// resource-packer <resource folder> <container file>
//
// Packs every file below the folder into one resource container, named by its path relative to the
// folder ("UI/Layout/MainWindow.layout").
#include "ResourcePacker.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: %s <resource folder> <container file>\n", argv[0]);
    return 2;
  }
  try
  {
    const std::vector<ResourcePacker::Resource> resources = ResourcePacker::CollectFolder(argv[1]);
    ResourcePacker::WriteContainer(argv[2], ResourcePacker::Pack(resources));
  }
  catch (const std::exception& error)
  {
    std::fprintf(stderr, "resource-packer: %s\n", error.what());
    return 1;
  }
  return 0;
}
