#pragma once

namespace lwtest
{
// Counts the heap allocations the calling thread makes while it is alive.
class CountAllocations
{
public:
    CountAllocations();
    ~CountAllocations();
    int count() const;

    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
};
} // namespace lwtest
