// Stands in for a newer build of the program in update tests: an ELF file for this machine that prints the
// version it was built as.
#include <cstdio>

int main() {
    std::puts(TAVIMORE_PAYLOAD_VERSION);
    return 0;
}
