// The framework's public headers name nothing of the product built on it: no type, header or
// namespace of the shell or its sign-in library.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

TEST(PublicHeaders, NameNothingOfTheProduct) {
    const std::filesystem::path include = std::filesystem::path(WEFT_SOURCE_DIR) / "include";
    std::size_t headers = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(include)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        std::string lower = text.str();
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        ++headers;
        for (const char* word : {"tavro", "url/url.hpp", "shared_signin", "shared-signin"})
            EXPECT_EQ(lower.find(word), std::string::npos) << entry.path() << " names " << word;
    }
    EXPECT_GT(headers, 5u);
}
