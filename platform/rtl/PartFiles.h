#pragma once
// Part names: what a process writes under a name of its own before it takes a file's name (a whole
// file saved anew, a download, a copy), or a private folder it works in. Each name says which
// process on which machine made it, so what a killed process left behind can be told from what a
// running one is still writing, here or on another machine that shares the folder:
//
//   FOLDER/.velmora-part.PID-HOST.XXXXXX     (HOST: eight hexadecimal digits of the machine's name)
//
// Names made by older versions, ".velmora-part.PID.XXXXXX", say no machine: such a file is taken
// for a leftover only on a local file system, where no other machine writes, and such a folder
// never.
#include <string>
#include <string_view>

extern const char* const PartFilePrefix;

// What follows the prefix of this process's part names, "PID-HOST.XXXXXX": a pattern for mkstemp,
// also for a temporary name of another prefix that is to be told in the same way.
std::string PartOwnerPattern();

// Whether Owner ("PID-HOST.XXXXXX", as PartOwnerPattern made it) names a process of this machine
// that has ended: a running process of that number, whichever it is, keeps it.
bool IsEndedPartOwner(std::string_view owner);

// The pattern of a new part name in Folder (empty: the current folder), for mkstemp or mkdtemp.
std::string PartNamePattern(const std::string& folder);

// Removes from Folder the part names of processes of this machine that have ended: regular files of
// the effective user, and folders of theirs that hold nothing but such files. Nothing else is
// touched: a name of another pattern, a running process's or another machine's, a link (never
// followed), a FIFO, a folder holding anything else.
void RemoveStaleParts(const std::string& folder);

// Removes, beside File, the temporaries "FILE.PID-HOST.XXXXXX" (File's name, a dot, then
// PartOwnerPattern's shape) of processes of this machine that have ended: regular files of the
// effective user only, a link never followed.
void RemoveEndedTemporaries(const std::string& file);
