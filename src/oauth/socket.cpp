/*
 * Empties the holder before closing, so a second close() does nothing.
 */
#include "oauth/socket.h"

#include <unistd.h>

namespace tavimore::oauth {

void Socket::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace tavimore::oauth
