#pragma once

#include <cstddef>
#include <cstdint>

namespace vqx::base {

// The 64-bit FNV-1a hash: quick, and enough to tell a file the program wrote from one damaged or of
// another kind, or to name a file after a path. It stands up to no one who means to collide it.
class Fnv {
public:
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash_ = (hash_ ^ bytes[i]) * 0x100000001B3ull;
    }
    template <typename T>
    void AddValue(const T& value)
    {
        Add(&value, sizeof value);
    }
    uint64_t Value() const { return hash_; }

    static uint64_t Of(const void* data, size_t size)
    {
        Fnv hash;
        hash.Add(data, size);
        return hash.Value();
    }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace vqx::base
