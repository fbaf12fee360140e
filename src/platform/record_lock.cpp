#include "platform/record_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace tw {

namespace {

ExtendedError FromErrno(int e) {
  ExtendedError x;
  x.systemErrno = e;
  switch (e) {
    case EAGAIN:
    case EACCES:
      x = {33, 10, 2, 2, e};  // lock violation: locked, retry later
      break;
    case EBADF:
      x = {6, 7, 4, 1, e};  // invalid handle: application error
      break;
    case ENOLCK:
      x = {36, 1, 2, 3, e};  // sharing buffer exceeded: out of resource
      break;
    default:
      x = {31, 13, 4, 1, e};  // general failure
      break;
  }
  return x;
}

}  // namespace

LockResult LockRegion(int fd, int64_t offset, int64_t length, bool unlock) {
  struct flock fl {};
  fl.l_type = unlock ? F_UNLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;  // required for OFD locks
  LockResult r;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) {
    r.ok = true;
  } else {
    r.error = FromErrno(errno);
  }
  return r;
}

}  // namespace tw
