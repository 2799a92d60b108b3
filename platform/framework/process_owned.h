// One object of a type for the whole process, made on first use and
// destroyed with the library. A child forked from the owning process leaves
// its copy to the system: the threads the object may run, and the locks
// they may have held at the fork, did not come with it.
#pragma once

#include <unistd.h>

namespace zfw {

template <class T>
T& ProcessOwned() {
  struct Owner {
    T* object = new T;
    const pid_t pid = getpid();
    ~Owner() {
      if (getpid() == pid) delete object;
    }
  };
  static Owner owner;
  return *owner.object;
}

}  // namespace zfw
