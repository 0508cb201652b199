// Preloaded into the command-line grader by a test: operator new throws std::bad_alloc for
// every block of CENTROVA_FAIL_NEW_BYTES or more, as it would when memory runs out on a large
// scan, while small scans get all they ask for.

#include <cstdlib>
#include <new>

namespace {

std::size_t Limit() {
  static const std::size_t nLimit = [] {
    const char* pszLimit = std::getenv("CENTROVA_FAIL_NEW_BYTES");
    return pszLimit != nullptr ? static_cast<std::size_t>(std::strtoull(pszLimit, nullptr, 10))
                               : std::size_t{0};
  }();
  return nLimit;
}

}  // namespace

void* operator new(std::size_t nBytes) {
  if (Limit() != 0 && nBytes >= Limit())
    throw std::bad_alloc();
  if (void* p = std::malloc(nBytes != 0 ? nBytes : 1))
    return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t nBytes) { return operator new(nBytes); }
