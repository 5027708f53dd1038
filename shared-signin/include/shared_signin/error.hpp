// The error words of the sign-in operations.
#pragma once

#include <string>

namespace tavro::shared_signin {

// The failure of one exchange with the web service.
enum class NetError {
    Refused,      // HTTP 401 or 403
    Unavailable,  // not sent, no reply head in time, or another status outside 200-299
    BadReply,     // a 2xx reply whose body was not read in time, is not JSON or lacks a field
};

class SigninError {
public:
    enum class Kind { Busy, Refused, NoVault, Other };

    static SigninError busy() { return {Kind::Busy, "busy"}; }
    static SigninError refused() { return {Kind::Refused, "refused"}; }
    static SigninError no_vault() { return {Kind::NoVault, "no-vault"}; }
    static SigninError other(std::string word) { return {Kind::Other, std::move(word)}; }
    // As the sign-in commands map a failed exchange.
    static SigninError from_net(NetError e);

    Kind kind() const { return kind_; }
    // What reaches the page, the log and the command line.
    const std::string& word() const { return word_; }

private:
    SigninError(Kind kind, std::string word) : kind_(kind), word_(std::move(word)) {}
    Kind kind_;
    std::string word_;
};

}  // namespace tavro::shared_signin
