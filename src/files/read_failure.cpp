#include "files/read_failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string ReadFailure(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::strerror(errno);
    char byte;
    const bool readable = ::read(fd, &byte, 1) >= 0;  // a folder opens, but does not read
    const int readErrno = errno;
    ::close(fd);
    return readable ? "" : std::strerror(readErrno);
}
