#pragma once
// velmora-xml's commands, apart from the program's start-up: the program runs them on its own
// standard output and error, a test in its own process on files of its own.
#include "rtl/XmlParsers_Outline.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora::tools {

// A typed document is read whole, as a tree, and written back from a second one: it is bounded as
// every document read whole is.
using ::velmora::MaxTypedDocumentAttributes;
using ::velmora::MaxTypedDocumentNodes;

// Runs the command Args names (without the program's name) as velmora-xml does, writing to Out
// and Err; answers the exit code. The classes the files name must be registered.
int RunXmlTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace velmora::tools
