#pragma once
// velmora-xml's commands, apart from the program's start-up: the program runs them on its own
// standard output and error, a test in its own process on files of its own.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora::tools {

// How many elements, comments and sections, and how many attributes, a typed document may hold:
// it is read whole, as a tree, and written back from a second one. Its markup is bounded as a
// cache list's is (no tag longer than MaxXMLTagLength). The system's documents give an element a
// type, a namespace declaration or a few short attributes of a schema: at most about one each.
inline constexpr int64_t MaxTypedDocumentNodes = 1000000;
inline constexpr int64_t MaxTypedDocumentAttributes = 1000000;

// Runs the command Args names (without the program's name) as velmora-xml does, writing to Out
// and Err; answers the exit code. The classes the files name must be registered.
int RunXmlTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace velmora::tools
