// The key under which the built-in resource files are signed: a value of the installation, not of a
// settings file, so that it holds before any settings file is read.
#pragma once

#include <mutex>
#include <string>

namespace resources {

// The key of the resource signatures: 32 bytes held as 64 upper-case hexadecimal digits. The
// built-in default serves until start-up sets another from the installation settings file
// (app/installation_file.h), or a test does; every signature file shipped with the resources must be
// made with the key in force. One process-wide instance (instance()); any thread may read and set
// it, under its own lock.
//
// The build reads defaultKeyHex from this header to sign the resources it lays out: keep it on one
// line in this form.
class SigningKey {
public:
    static constexpr char defaultKeyHex[] = "5A3C9E1F7B2D4A6081C3E5F7092B4D6F8A1C3E5071928374A5B6C7D8E9F00112";
    static constexpr std::size_t keyLength = 32;

    static_assert(sizeof(defaultKeyHex) == keyLength * 2 + 1);

    // The process-wide key, made on first use with the default.
    static SigningKey& instance();

    // Whether hex can be a key: exactly 64 hexadecimal digits, in either letter case.
    static bool isValidHex(std::string const& hex);

    // The key as 64 upper-case hexadecimal digits.
    std::string hex() const;
    // Takes the key when it is valid (isValidHex; stored in upper case) and answers true; otherwise
    // changes nothing and answers false.
    bool setHex(std::string const& hex);
    // Back to the built-in key.
    void restoreDefault();

private:
    SigningKey() = default;

    mutable std::mutex m_lock;
    std::string m_hex = defaultKeyHex;
};

} // namespace resources
