#pragma once
// The compiled libraries of the host's Quillmark library module, ".QMARK" files, in a text
// container of the stand-in's own:
//
//   QMARK 1
//   >FILE Caps.SymLib
//   [C100N]
//   Description=Capacitor
//   >FILE Caps.FpLib
//   [C0603]
//   Pads=2
//   >COMPONENT Library Ref=C100N|Footprint Ref=C0603|Value=100n
//   >END
//
// The first line names the format. Each ">FILE NAME" line starts a library file in the servers'
// library format (HostLibraryServers.h), whose lines follow it up to the next ">" line; each
// ">COMPONENT" line gives the parameter string of one component (possibly empty). ">END" closes
// the container: a file without it is truncated. Lines may end in CR LF. A file name is a plain
// name (no folder, not "." or "..", no control character) and names one file only, ignoring
// case. Content lines cannot begin with ">".
//
// Extraction writes each library file into the target folder (its lines with LF line ends) and
// answers the component lines joined by CR LF; an error text names the line where the container
// went wrong, and then nothing is written.
#include "platform/com/ComPtr.h"
#include "rtl/RT_HostLibraryDocuments.h"

#include <string>
#include <utility>
#include <vector>

struct TQmarkContainer {
    std::vector<std::pair<std::string, std::string>> Files;  // name, content
    std::vector<std::string> Components;
};

// False with Error set when Text is not a whole container.
bool ParseQmarkContainer(const std::string& Text, TQmarkContainer& Container, std::string& Error);
// Reads Path and writes its files into Folder; false with Error set on any failure.
bool ExtractQmarkLibrary(const std::string& Path, const std::string& Folder, std::string& ComponentParameters,
                         std::string& Error);

// The file name the stand-in's servers give a split component: the component's name with
// " * . / : < > ? \ | made "_", and the extension. When the target folder holds a file of that
// name already (components "A/B" and "A_B" both make "A_B"), the split names the later one
// "A_B (2)", "A_B (3)"... instead of overwriting the first.
std::string SplitComponentFileName(const std::string& Component, const std::string& Extension);

// The schematic server's document of a schematic library file; nil when the file holds no
// component. The PCB server's library of a footprint library file, the same.
ComPtr<ISymLibDocument> ReadHostSymLib(const std::string& Path);
ComPtr<IPCB_Library> ReadHostFpLib(const std::string& Path);
