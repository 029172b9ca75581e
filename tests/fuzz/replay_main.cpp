// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target once over each given file and each file in the given
// folders, in name order: the corpus replay of the normal and sanitizer
// builds, where libFuzzer is not there.
//
// Every input goes into a heap block of exactly its size. A read one past the
// end of a QByteArray that owns its bytes lands on its terminator, which
// AddressSanitizer does not see; one past this block is reported.

#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

std::vector<std::filesystem::path> input_files(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (std::filesystem::is_directory(given)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(given)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
        } else {
            files.push_back(given);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const auto files = input_files(argc, argv);
    if (files.empty()) {
        // A target whose corpus went missing must not pass as if it ran.
        std::fprintf(stderr, "usage: %s corpus-folder-or-file...; no input found\n", argv[0]);
        return 1;
    }
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        auto block = std::make_unique<std::uint8_t[]>(bytes.size());
        if (!bytes.empty())
            std::memcpy(block.get(), bytes.data(), bytes.size());
        std::fprintf(stderr, "%s (%zu bytes)\n", file.string().c_str(), bytes.size());
        LLVMFuzzerTestOneInput(block.get(), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}
