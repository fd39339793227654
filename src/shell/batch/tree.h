// Converting a folder tree: every Guitar Pro file found in the folder and its
// subfolders, mirrored under the destination in a folder named after the source folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/convert_file.h"
#include "shell/batch/batch_run.h"
#include "shell/batch/file_system.h"
#include "shell/batch/progress.h"

namespace lorvane {

// Room of the source and destination texts that grow and shrink with the walk.
inline constexpr size_t kWalkRoom = kMaxPath + 2;

// Converts the tree of `source` into its mirror folder under `dest`, or straight into
// `dest` when the source is the root. Returns 0 when the walk went through (whatever
// became of single files), 1 when the tree could not be set up or walked (reported),
// ResHalted when the callback halted it. Leaves the current directory as it found it.
// The files go through `run`, which counts them and hands on what is said about them.
[[nodiscard]] uint16_t ConvertTree(const char* source, const char* dest, BatchRun* run);

// The same as a batch of its own, one file after another, counted into `tally`.
[[nodiscard]] uint16_t ConvertTree(const char* source, const char* dest, const char* options,
                                   const Progress& progress, BatchTally* tally);

// The order in which the walk takes a folder's entries, the same on every system and file
// system: by the names' UTF-8 bytes with the letters a to z taken as A to Z, names equal
// so ("Song.gp4", "song.GP4") by their bytes unchanged.
[[nodiscard]] bool WalkOrderBefore(std::string_view a, std::string_view b);

// Whether the walk takes a file of this name: a Guitar Pro extension, in any case.
[[nodiscard]] bool IsGuitarProName(const char* name, size_t length);

// The part of a full source path that names its mirror folder: from its last separator
// on, a trailing separator aside ("/music/rock/" gives "/rock/"); none for the root,
// whose tree goes straight into the destination.
[[nodiscard]] const char* MirrorTail(const char* fullSource);

// Converts one folder level and walks its subfolders. `source` (absolute) and `dest` are
// texts of `sourceLength` and `destLength` characters in buffers of kWalkRoom; each
// level appends a separator and a name and cuts them back when done. `destFolder` holds
// the folder `dest` names open: every mirror folder and document is made relative to
// it, never through its path. Changes the current directory. Returns 0, 1 or ResHalted,
// as ConvertTree.
[[nodiscard]] uint16_t WalkTree(char* source, size_t sourceLength, char* dest, size_t destLength,
                                const SharedFolder& destFolder, BatchRun* run);

}  // namespace lorvane
