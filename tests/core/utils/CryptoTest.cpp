#include "core/utils/Base64.h"
#include "core/utils/Crypto.h"

#include <gtest/gtest.h>

#include <string>

using Core::Utils::Base64;
using Core::Utils::Crypto;

namespace
{

std::string Hex(const std::string& base64)
{
    auto bytes = Base64::Decode(base64);
    EXPECT_TRUE(bytes.has_value()) << base64;
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : bytes.value_or(std::vector<uint8_t>{}))
    {
        hex.push_back(DIGITS[byte >> 4]);
        hex.push_back(DIGITS[byte & 0xF]);
    }
    return hex;
}

// The UTF-8 text of `count` copies of one character.
std::string Repeat(const std::string& character, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += character;
    }
    return text;
}

} // namespace

TEST(CryptoTest, HmacSha256TestVectors)
{
    // The vectors whose key and data are ASCII text.
    struct Case
    {
        std::string key;
        std::string data;
        std::string hex;
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"}, // truncated to 128 bits
        {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const Case& c : cases)
    {
        const std::string mac = Crypto::GetHMAC(c.key, c.data);
        EXPECT_EQ(mac.size(), 44u);
        EXPECT_EQ(mac.back(), '=');
        EXPECT_EQ(Hex(mac).substr(0, c.hex.size()), c.hex) << c.data;
    }
    EXPECT_EQ(Crypto::GetHMAC("Jefe", "what do ya want for nothing?"), "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
}

TEST(CryptoTest, CharactersAboveAsciiHashAsQuestionMarks)
{
    // Bytes above 127 of the remaining vectors cannot be given as text: U+00AA, U+00DD and U+00CD
    // hash as "?", so these are the vectors' shapes with "?" in their place (the long-key ones
    // still take the hashed-key path).
    struct Case
    {
        std::string key;
        std::string data;
        std::string expected;
    };
    std::string counting;
    for (char c = 1; c <= 25; ++c)
    {
        counting.push_back(c);
    }
    const std::string longData = "This is a test using a larger than block-size key and a larger than block-size data. The key "
                                 "needs to be hashed before being used by the HMAC algorithm.";
    const Case cases[] = {
        {Repeat("\xC2\xAA", 20), Repeat("\xC3\x9D", 50), "IEwoP5l7JlZgZmVoRdgvpKR+Eb9u2qx6MvRbXSB/prI="},
        {counting, Repeat("\xC3\x8D", 50), "9GiPHalAKo5+bayqxldW3pFYRwusbUQPTefLjp3YLyA="},
        {Repeat("\xC2\xAA", 131), "Test Using Larger Than Block-Size Key - Hash Key First",
         "vQHyDd5MCYJSUSlIAWxFDmtKEj/33KT/OVOJEIcJPoQ="},
        {Repeat("\xC2\xAA", 131), longData, "1XBgXhDUttNtaU0NUCwIaD0KdHvCUTUixHFulfd9uHY="},
        {"key", "\xC3\xA9", "j9oUZoehChDTq5AfP4J3JEZ/7Kq+OoCiRTDg4d0T7xA="},
        {"key", "\xF0\x9F\x98\x80", "8g11BH6zpdZ7u+knzCCRAzAjRVmDHdbeiyalC53aWbU="}, // two UTF-16 units
        {"\xE2\x82\xAC", "data", "6kzWZfwuxr0aCa4+FdPwvWqMNgpVQBbr+LFjragMKnI="},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Crypto::GetHMAC(c.key, c.data), c.expected) << c.data;
    }
    EXPECT_EQ(Crypto::GetHMAC("k", "caf\xC3\xA9"), Crypto::GetHMAC("k", "caf\xC3\xBC"));
    EXPECT_NE(Crypto::GetHMAC("k", "a"), Crypto::GetHMAC("k", "b"));
}

TEST(CryptoTest, Base64Vectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases)
    {
        EXPECT_EQ(Base64::Encode(bytes), text);
        EXPECT_EQ(Base64::DecodeToString(text), bytes) << text;
    }
    std::vector<uint8_t> all;
    for (int i = 0; i < 256 * 3 + 1; ++i)
    {
        all.push_back(static_cast<uint8_t>(i * 7));
        EXPECT_EQ(Base64::Decode(Base64::Encode(all)), all) << i;
    }
}

TEST(CryptoTest, Base64RejectsBadInput)
{
    const char* cases[] = {"Zg", "Zg=", "Z", "Zm9v\n", "Zm 9v", " Zm9v", "Zm9v====", "Z===", "====", "Z=g=",
                           "=Zm9", "Zm9*", "Zm-_", "Zg==Zg==", "Zm9vYg=\n",
                           // Non-zero bits under the padding: "QQ==" and "Zm8=" are the canonical forms.
                           "QR==", "QX==", "Zm9=", "Zm/=", "Zm9vYh=="};
    for (const char* text : cases)
    {
        EXPECT_FALSE(Base64::Decode(text).has_value()) << text;
    }
}
