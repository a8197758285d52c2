// Replaces the global allocation functions of the test program it is built
// into, so a test can see whether the audio path touches the heap.
#include "tests/kit/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Per thread, so allocations made by other threads never reach the count of the thread under test.
thread_local bool counting = false;
thread_local int allocations = 0;

// Zero bytes are rounded up to one, because malloc(0) may return null, and operator new must
// return a distinct non-null pointer even for size zero.
void* allocate(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
    if (counting)
        ++allocations;
    const auto alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants the size to be a multiple of the alignment, so it is rounded up: 10
    // bytes at alignment 64 become 64.
    if (void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Starting a counter resets the thread's count to zero, so a counter created inside another one
// clears the outer one's count too.
lwtest::CountAllocations::CountAllocations()
{
    allocations = 0;
    counting = true;
}

// Only counting is switched off; the number stays in place until the next counter resets it.
lwtest::CountAllocations::~CountAllocations()
{
    counting = false;
}

int lwtest::CountAllocations::count() const
{
    return allocations;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
// The nothrow forms too: left to the runtime (a sanitizer's, say), they would
// hand out memory that the replaced delete frees, and go uncounted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms must return null on failure instead of throwing, so the bad_alloc from the
    // shared path is caught here.
    try
    {
        return allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    // The array form forwards to the scalar nothrow form, so it is counted once, there.
    return operator new(size, nothrow);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned(size, align);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, align, nothrow);
}
// Every replaced new takes its memory from malloc or aligned_alloc, both of which free releases,
// so every delete form can end in free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
