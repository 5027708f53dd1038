// Test entry. Started with TAVRO_TEST_ARGV_RECORD set, the binary is a stand-in for a second
// instance of the program: it writes its arguments (one a line) to that file and ends.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const char* record = std::getenv("TAVRO_TEST_ARGV_RECORD")) {
        std::string tmp = std::string(record) + ".part";
        {
            std::ofstream out(tmp);
            for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
        }
        std::rename(tmp.c_str(), record);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
