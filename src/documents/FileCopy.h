#pragma once
// Copying a file over another without trusting what stands at the target's name.
#include "src/documents/AmazonS3Rest.h"

#include <time.h>

#include <functional>
#include <string>

namespace velmora {

// What a copy is for: a file that is to outlive a crash (flushed to the disk before it takes its
// name); a throwaway one that nothing reads after a crash (a preview's copy of the shown file); or
// one into a folder of this process's own, made for one piece of work and removed with it (a
// conversion's work folder), thrown away as well and never swept for others' part files.
enum class TCopyUse { Kept, Throwaway, InOwnFolder };

// Copies Source over Target: into a part file of its own beside Target, which takes Target's
// name once whole, so whatever stood at a name there (a link, a FIFO, a folder, someone's file)
// is neither written through nor removed, and a copy that fails leaves Target as it was. Source
// must be a regular file, opened as OpenRegularFile opens it (a FIFO or a device is refused
// without waiting or reading). False with the reason in Error.
bool CopyFileOver(const std::string& Source, const std::string& Target, std::string& Error,
                  TCopyUse Use = TCopyUse::Kept);

// Copies all of the open regular file Source (SourceName names it in errors) from its start into
// a new part file beside Target (CreatePartFile) with the permissions of a new file, flushed to the
// disk (unless Use says it is thrown away) with Time, when given, as its modification time; its name
// in PartFile. False with the reason in Error and no part file.
bool CopyOpenFileToPart(int Source, const std::string& SourceName, const std::string& Target, std::string& PartFile,
                        std::string& Error, const timespec* Time = nullptr, TCopyUse Use = TCopyUse::Kept);

// The same from the open regular file Source (SourceName names it in errors), all of it from its
// start whatever its position. Keep, when given, runs once the copy is whole and before it takes
// Target's name: false from it (with its reason in Error) leaves Target as it was and no part file.
bool CopyOpenFileOver(int Source, const std::string& SourceName, const std::string& Target, std::string& Error,
                      const std::function<bool(std::string& Error)>& Keep = {}, TCopyUse Use = TCopyUse::Kept);

}  // namespace velmora
