#pragma once

// The inputs the encoder is measured on, made the same way on every run: English-like text, HTML
// pages around such text, and machine code from the system's Qt libraries.
#include <cstdint>
#include <string>
#include <vector>

namespace vqx::bench {

std::vector<uint8_t> MakeText(size_t size);
std::vector<uint8_t> MakeHtml(size_t size);
// The Qt libraries this program is linked with, then the other shared libraries beside them, one
// after another; empty when none can be found.
std::vector<uint8_t> MakeBinary(size_t size);

}  // namespace vqx::bench
