#pragma once
#include <string>
#include <string_view>

// Writes `contents` as the whole file at `path` through a temporary file in the same folder that is
// renamed over the old one, so that a failed write never leaves a half-written or emptied file.
// A symbolic link is followed and stays a link; an existing file keeps its permissions, and one the
// user may not write is not replaced. Returns false, with the cause in `cause` when given, on failure.
bool WriteFileReplacing(const std::string& path, std::string_view contents, std::string* cause = nullptr);

// Like WriteFileReplacing where the folder allows it, and the replacement keeps the file's owner and
// group as well. Where it does not (a folder the user may not write holding a file the user may, a
// file of another owner, a file mounted on its own), an existing file is rewritten in place instead:
// owner and permissions stay as they are, though a failure halfway through can leave it damaged.
bool WriteFileReplacingOrInPlace(const std::string& path, std::string_view contents, std::string* cause = nullptr);
