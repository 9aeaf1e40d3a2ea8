#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "base/exception.h"
#include "base/stream.h"
#include "package/package_writer.h"
#include "tests/support/scratch_folder.h"

namespace vqx::package::testing {

// Each test gets a folder of its own under the temporary folder, removed afterwards.
class PackageTest : public ::testing::Test {
protected:

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // Writes a package with the writer into a file: prefix first (an executable), then the package.
    std::string Make(const std::string& name, const std::function<void(PackageWriter&)>& fill,
                     bool embedded = false, const std::string& prefix = "")
    {
        base::MemoryStream bytes;
        bytes.WriteBuffer(prefix.data(), prefix.size());
        PackageWriter writer(bytes);
        writer.Settings.HomePage = "INDEX.HTML";
        fill(writer);
        writer.Finish(embedded);
        Write(name, bytes.Bytes());
        return PathOf(name);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        Write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    std::vector<uint8_t> Read(const std::string& name) const { return base::ReadWholeFile(PathOf(name)); }

    // Changes four bytes of a file in place, little-endian.
    void Patch32(const std::string& name, int64_t at, uint32_t value) const
    {
        std::vector<uint8_t> bytes = Read(name);
        if (at < 0)
            at += static_cast<int64_t>(bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes.at(static_cast<size_t>(at) + i) = static_cast<uint8_t>(value >> (8 * i));
        Write(name, bytes);
    }

    vqx::test_support::ScratchFolder scratch_;
    const std::filesystem::path& dir_ = scratch_.Path();
};

// The message of the exception f raises, or "no exception".
inline std::string Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const base::Exception& e) {
        return e.what();
    }
    return "no exception";
}

// A viewer executable that carries no document ends in four zero bytes.
inline std::string FakeViewer() { return std::string("\x7F" "ELF pretend viewer code", 24) + std::string(4, '\0'); }

}  // namespace vqx::package::testing
