// velmora-xml: inspects and repairs the module's XML files.
//
//   velmora-xml roundtrip IN OUT   reads IN and writes it back to OUT, naming what it drops
//                                  (elements, texts, CDATA sections, attributes, fields given
//                                  twice: the first 20, then how many more) and the values
//                                  read as 0
//   velmora-xml check IN           reports the first error with its line, the values that
//                                  had to be read as 0, and what roundtrip would drop
//   velmora-xml --help             usage on standard output
//
// IN is a cache-list file (its list class named by the root, "Cache_" and the class name) or a
// typed document (a root holding one element with xsi:type, read as the registered class it
// names and written back under the same root and element names). IN is a regular file, opened
// once and refused (never waited on) when it is a FIFO, a device or a folder, and when it is
// larger than the reader's limit. The commands are in XmlTool.cpp.
#include "rtl/ModuleStartupsThrough.h"
#include "tools/ToolOutput.h"
#include "tools/velmora-xml/XmlTool.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return velmora::tools::RunTool("velmora-xml", [&] {
        // The XML unit and the classes the files name; the module's own folders are made when the
        // module loads, never by a tool that reads and writes the files it is given.
        velmora::RunUnitStartupsThrough(velmora::TStartupStep::PortalClasses);
        const int code = velmora::tools::RunXmlTool(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
        velmora::RunUnitFinalizations();
        return code;
    });
}
