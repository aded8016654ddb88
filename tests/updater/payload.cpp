// Stands in for a newer build of the program in update tests: an ELF file for this machine that prints the
// version it was built as, and carries it as the program does, for tools/sign-update.
#include <cstdio>

namespace {
[[gnu::used]] const char kVersionMark[] = "TAVIMORE_VERSION=" TAVIMORE_PAYLOAD_VERSION;
}

int main() {
    std::puts(kVersionMark + sizeof("TAVIMORE_VERSION=") - 1);
    return 0;
}
