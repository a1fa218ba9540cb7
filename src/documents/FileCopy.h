#pragma once
// Copying a file over another without trusting what stands at the target's name.
#include "src/documents/AmazonS3Rest.h"

#include <time.h>

#include <functional>
#include <string>

namespace velmora {

// Copies Source over Target: into a part file of its own beside Target, which takes Target's
// name once whole, so whatever stood at a name there (a link, a FIFO, a folder, someone's file)
// is neither written through nor removed, and a copy that fails leaves Target as it was. Source
// must be a regular file, opened as OpenRegularFile opens it (a FIFO or a device is refused
// without waiting or reading). False with the reason in Error. Into a folder of this process's own
// (TPartFolder::Own), the copy is not flushed to the disk: nothing reads it after a crash.
bool CopyFileOver(const std::string& Source, const std::string& Target, std::string& Error,
                  TPartFolder Folder = TPartFolder::Shared);

// Copies all of the open regular file Source (SourceName names it in errors) from its start into
// a new part file beside Target (CreatePartFile), flushed to the disk (unless the folder is this
// process's own) with Time, when given, as its modification time; its name in PartFile. False with
// the reason in Error and no part file.
bool CopyOpenFileToPart(int Source, const std::string& SourceName, const std::string& Target, std::string& PartFile,
                        std::string& Error, const timespec* Time = nullptr, TPartFolder Folder = TPartFolder::Shared);

// The same from the open regular file Source (SourceName names it in errors), all of it from its
// start whatever its position. Keep, when given, runs once the copy is whole and before it takes
// Target's name: false from it (with its reason in Error) leaves Target as it was and no part file.
bool CopyOpenFileOver(int Source, const std::string& SourceName, const std::string& Target, std::string& Error,
                      const std::function<bool(std::string& Error)>& Keep = {},
                      TPartFolder Folder = TPartFolder::Shared);

}  // namespace velmora
