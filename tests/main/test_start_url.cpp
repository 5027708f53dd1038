#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <tavro/product.hpp>

#include "main/startup.hpp"

namespace {

using tavro::choose_start_url;

const std::string kPanel(tavro::product::panel_start_address);
const std::string kHost(tavro::product::panel_host);

TEST(ChooseStartUrl, FirstArgumentOnThePanelHostIsKeptUnchanged) {
    struct Case {
        std::vector<std::string> args;
        std::string expect;
    };
    const std::string other = "https://" + kHost + "/app/other?x=1#f";
    std::string upper = "HTTPS://" + kHost + "/App/Other?Q";
    for (auto& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    const Case cases[] = {
        {{"prog", other}, other},
        {{"prog", upper}, upper},  // scheme and host are compared after parsing
        {{"prog", "https://" + kHost + ":8443/x"}, "https://" + kHost + ":8443/x"},
        {{"prog", "https://user:pw@" + kHost + "/x"}, "https://user:pw@" + kHost + "/x"},
        {{"prog", other, "ignored"}, other},
        {{"prog"}, kPanel},
        {{}, kPanel},
        {{"prog", "http://" + kHost + "/app/x"}, kPanel},
        {{"prog", "https://foreign.example.test/app/x"}, kPanel},
        {{"prog", "https://sub." + kHost + "/app/x"}, kPanel},
        {{"prog", "https://" + kHost + ".evil.test/"}, kPanel},
        {{"prog", "not an address", other}, kPanel},  // argument 2 is never looked at
        {{"prog", "", other}, kPanel},
        {{"prog", "--TAVRO-SIGNOUT"}, kPanel},
        {{"prog", "wss://" + kHost + "/"}, kPanel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_start_url(*tavro::build_panel(), c.args), c.expect) << (c.args.size() > 1 ? c.args[1] : "(none)");
    }
}

class LanguageEnv : public testing::Test {
protected:
    static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (const char* v : kVars) {
            const char* old = std::getenv(v);
            saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) set(kVars[i], saved_[i]);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LanguageEnv, TitleFollowsTheUsersLanguage) {
    using O = std::optional<std::string>;
    struct Case {
        O language, lc_all, lc_messages, lang;
        bool persian;
    };
    const Case cases[] = {
        {{}, {}, {}, {}, false},
        {{}, {}, {}, "fa_IR.UTF-8", true},
        {{}, {}, {}, "fa", true},
        {{}, {}, {}, "fa-IR", true},
        {{}, {}, {}, "fa.UTF-8", true},
        {{}, {}, {}, "fa@latin", true},
        {{}, {}, {}, "far_XX", false},
        {{}, {}, {}, "FA_IR", false},
        {{}, {}, {}, "ar_SA.UTF-8", false},
        {{}, {}, {}, "C", false},
        {"fa:en", {}, {}, "en_US.UTF-8", true},
        {"en:fa", {}, {}, "fa_IR.UTF-8", false},
        {":fa", "fa_IR", {}, "en_US", true},  // an empty first entry does not count
        {"", "", "fa_IR", "en_US", true},
        {{}, "en_US", "fa_IR", "fa_IR", false},
        {{}, "fa_IR", "en_US", "en_US", true},
    };
    const std::string fa(tavro::product::display_name_fa), en(tavro::product::display_name_en);
    for (const auto& c : cases) {
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lc_all);
        set("LC_MESSAGES", c.lc_messages);
        set("LANG", c.lang);
        EXPECT_EQ(tavro::app_display_title(), c.persian ? fa : en)
            << c.language.value_or("-") << " " << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-")
            << " " << c.lang.value_or("-");
    }
}

}  // namespace
