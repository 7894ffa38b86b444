#pragma once
#include <string>

// Why a file cannot be read ("No such file or directory", "Is a directory"), or "" when it can.
// The messages of every reader that names the cause of a refused file come from here.
std::string ReadFailure(const std::string& path);
