// Small file helpers shared by the stores of this layer: whole-file reads and crash-safe replacement.
#pragma once

#include <string>
#include <string_view>

namespace sys {

// Reads the whole file. False (and `error` set when given) when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);

// Replaces `path` by `bytes` so that a reader or a crash sees either the old file or the new one, whole:
// a temporary file in the same folder, written, flushed to disk, renamed over the target, then the folder
// flushed. `mode` is the new file's permission bits. On failure the old file is left as it was.
bool writeFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0600,
                     std::string* error = nullptr);

// Creates the folder and every missing parent (permission bits `mode` for the new ones). True when it exists.
bool makeFolders(const std::string& path, unsigned mode = 0700);

// The folder part of a path ("." when it has none).
std::string folderOf(const std::string& path);

// The folder of the per-user configuration: $XDG_CONFIG_HOME/TAVELIN, else $HOME/.config/TAVELIN.
// Empty when neither variable gives an absolute path.
std::string userConfigFolder();

}  // namespace sys
