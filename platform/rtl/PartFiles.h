#pragma once
// Part names: what a process writes under a name of its own before it takes a file's name (a whole
// file saved anew, a download, a copy), or a private folder it works in. Each name says which
// process on which machine made it, so what a killed process left behind can be told from what a
// running one is still writing, here or on another machine that shares the folder:
//
//   FOLDER/.velmora-part.PID-HOST.XXXXXX     (HOST: eight hexadecimal digits of the machine's name)
//
// A part of this version says it is alive by a lock (flock) on its own file or folder, taken when it
// is made and held while its name leads to it: every process of the machine sees that lock, also
// one in another PID namespace (a sandboxed host sharing the home folder), where its number says
// nothing. A sweep removes only what it can lock itself, and holds the lock while it removes; a file
// system that refuses locks keeps every part. On a file system other machines may share, where a
// lock may stay on one machine, a part goes only when its process number has ended here too.
//
// Names made by older versions, ".velmora-part.PID.XXXXXX", say no machine and hold no lock: such a
// file is taken for a leftover only on a local file system, where no other machine writes, when its
// process has ended, and such a folder never.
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

// Makes a new part file from Pattern (mkstemp's, ending in XXXXXX; the name is left in it) and takes
// its lock, held while the name leads to the file. Answers its descriptor (O_CLOEXEC), or -1 with
// errno set.
int MakePartFile(std::string& pattern);
// The same for a part folder (mkdtemp); false with errno set.
bool MakePartFolder(std::string& pattern);
// Where a part's name is given to another file in place (an exchange of names): the lock of Name
// goes with the file that now stands there when that is a part file of this process (File's lock
// held under File's old name), so a part never stands unlocked while it is still at work.
void PartTookName(const std::string& file, const std::string& name);
// Lets go of the locks of parts that took their final name or went: whoever ends a part calls it,
// since a descriptor left open on a file renamed over or removed keeps that file on a network or
// FUSE file system (as .nfs* or .fuse_hidden*), and its folder cannot be removed. A part still under
// its name keeps its lock.
void ReleaseTakenParts();
// Calls ReleaseTakenParts when its scope ends, however it ends: declared before a part is made, it
// lets go of the part's lock once the part took its name or was removed.
class TTakenPartsRelease {
public:
    TTakenPartsRelease() = default;
    ~TTakenPartsRelease() { ReleaseTakenParts(); }
    TTakenPartsRelease(const TTakenPartsRelease&) = delete;
    TTakenPartsRelease& operator=(const TTakenPartsRelease&) = delete;
};
// Takes the lock of the file at Path before its name is moved to a part name; KeepPartLock then
// holds it under that name (Fd closed when the name does not lead to that file). -1 when it
// cannot be taken (held, or a file system without locks).
int LockForPart(const std::string& path);
void KeepPartLock(int fd, const std::string& name);

// Removes from Folder the part names of processes of this machine that have ended: regular files of
// the effective user, and folders of theirs that hold nothing but such files. Nothing else is
// touched: a name of another pattern, a running process's or another machine's, a link (never
// followed), a FIFO, a folder holding anything else.
void RemoveStaleParts(const std::string& folder);

// Removes, beside File, the temporaries "FILE.PID-HOST.XXXXXX" (File's name, a dot, then
// PartOwnerPattern's shape) of processes of this machine that have ended: regular files of the
// effective user only, a link never followed.
void RemoveEndedTemporaries(const std::string& file);
