/* A library that someone could leave where a careless host would load it: as soon as it is
   loaded, before anyone looks at what it exports, it creates the file that PLANTED_MARKER names.
   A test that finds no such file knows the library's code never ran. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void Planted(void) {
  const char* marker = getenv("PLANTED_MARKER");
  if (marker && *marker) {
    int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
}
