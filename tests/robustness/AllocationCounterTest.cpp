// The counter sees every form of new, and the memory each form hands out is
// freed by its matching delete without a mismatch (AddressSanitizer checks).

#include "tests/kit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

namespace
{
// Escapes each pointer, so the compiler cannot drop a new and delete pair.
void* volatile lastAllocation = nullptr;

// When 64 exceeds __STDCPP_DEFAULT_NEW_ALIGNMENT__, new and delete of Wide go through the
// std::align_val_t overloads, which the aligned cases need.
struct alignas(64) Wide
{
    char bytes[64];
};

// Each case's function must make exactly one allocation and free it with the matching form.
struct FormCase
{
    const char* name;
    void (*allocateAndFree)();
};

// The first eight cases reach operator new through new-expressions. The last four call the nothrow
// operators directly, since a delete-expression never selects a nothrow operator delete.
const FormCase formCases[] = {
    { "new",
      []
      {
          auto* p = new int(1);
          lastAllocation = p;
          delete p;
      } },
    { "new[]",
      []
      {
          auto* p = new int[4];
          lastAllocation = p;
          delete[] p;
      } },
    { "aligned new",
      []
      {
          auto* p = new Wide;
          lastAllocation = p;
          delete p;
      } },
    { "aligned new[]",
      []
      {
          auto* p = new Wide[3];
          lastAllocation = p;
          delete[] p;
      } },
    { "nothrow new",
      []
      {
          // A nothrow new-expression is still freed by a plain delete-expression, so the counter
          // must accept that pairing.
          auto* p = new (std::nothrow) int(1);
          lastAllocation = p;
          delete p;
      } },
    { "nothrow new[]",
      []
      {
          auto* p = new (std::nothrow) int[4];
          lastAllocation = p;
          delete[] p;
      } },
    { "nothrow aligned new",
      []
      {
          auto* p = new (std::nothrow) Wide;
          lastAllocation = p;
          delete p;
      } },
    { "nothrow aligned new[]",
      []
      {
          auto* p = new (std::nothrow) Wide[3];
          lastAllocation = p;
          delete[] p;
      } },
    { "nothrow new, nothrow delete",
      []
      {
          // Sizes here are raw byte counts, and no constructor runs.
          void* p = operator new(16, std::nothrow);
          lastAllocation = p;
          operator delete(p, std::nothrow);
      } },
    { "nothrow new[], nothrow delete[]",
      []
      {
          void* p = operator new[](16, std::nothrow);
          lastAllocation = p;
          operator delete[](p, std::nothrow);
      } },
    { "nothrow aligned new, nothrow delete",
      []
      {
          // The aligned direct calls ask for 64 bytes at 64-byte alignment, matching Wide.
          void* p = operator new(64, std::align_val_t(64), std::nothrow);
          lastAllocation = p;
          operator delete(p, std::align_val_t(64), std::nothrow);
      } },
    { "nothrow aligned new[], nothrow delete[]",
      []
      {
          void* p = operator new[](64, std::align_val_t(64), std::nothrow);
          lastAllocation = p;
          operator delete[](p, std::align_val_t(64), std::nothrow);
      } },
};
} // namespace

// Each case gets its own counter, so a form that is counted twice or missed shows under its own
// name.
TEST(AllocationCounter, CountsEveryFormOfNewOnce)
{
    for (const FormCase& c : formCases)
    {
        SCOPED_TRACE(c.name);
        lwtest::CountAllocations counter;
        c.allocateAndFree();
        EXPECT_EQ(counter.count(), 1);
    }
}

// The standard library's temporary buffers come from the nothrow form.
TEST(AllocationCounter, CountsAStableSortBuffer)
{
    // 7919 shares no factor with 1000, so the values are a permutation of 0 to 999 in scrambled
    // order.
    std::vector<int> values(1000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>((i * 7919) % 1000);
    int allocations = 0;
    {
        lwtest::CountAllocations counter;
        std::stable_sort(values.begin(), values.end());
        // Read while the counter is still alive.
        allocations = counter.count();
    }
    // The test expects at least one allocation, not exactly one, because how many buffer requests
    // the sort makes is the library's choice.
    EXPECT_GE(allocations, 1);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}
