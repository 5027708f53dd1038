// A throwaway folder tree and the test string, for the scan and quarantine tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace sectest {

namespace fs = std::filesystem;

// The 68-byte test string, put together here so no source file starts with it.
inline std::string eicar() {
    return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
}

using tavro::test::TempDir;

inline std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using EnvVar = tavro::test::ScopedEnv;

}  // namespace sectest
